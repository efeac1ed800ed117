/*
 * preview.cpp - a page of a report output file shown in the viewer screen
 * of a window system: texts as display-text regions at their exact places
 * in their fonts, box edges as line and box objects copied from the
 * template screen, pictures as labelled regions showing the picture,
 * charts in the template's chart object. The page fits the window or is
 * shown at its actual size.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "korv/display.h"
#include "korv/display/winops.h"
#include "korv/foundation.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/regions.h"
#include "korv/model/runtime.h"
#include "korv/pi/pi.h"
#include "korv/pi/winstate.h"
#include "korv/props.h"
#include "korv/props/chartdesc.h"
#include "korv/props/fonts.h"
#include "korv/props/objid.h"
#include "korv/report/chart.h"
#include "korv/wsrequests.h"
#include "metafile.h"
#include "rwalloc.h"
#include "rwdef.h"
#include "rwdevice.h"
#include "rwgeom.h"
#include "rwgui.h"
#include "rwmsg.h"
#include "rwplace.h"
#include "rwpreview.h"

struct RW_PREVIEW {
    std::vector<std::string> temporary; /* files made for the page on show */
};

namespace {

enum { TWIPS_PER_POINT = 20, TEXT_ATTRIBUTE = 1792, FIT_MARGIN = 20, PLATFORM_FONT_LIST = 3, UNDERLINE_SHIFT = 4, UNDERLINE_PLATFORM = 2 };
/* what a text without a size of its own or of its font is shown at */
constexpr double DEFAULT_TEXT_TWIPS = 200;
const char TEMPLATE_SCREEN[] = "rptvuetp";

struct Globals {
    double device_x = 0, device_y = 0;   /* pixels per twip */
    double current_x = 0, current_y = 0; /* with the zoom */
    double origin_x = 0, origin_y = 0;   /* the page's corner, pixels */
    int cell_width = 1, cell_height = 1; /* pixels */
    int zoom = RW_PREVIEW_FIT;
    SCREEN_REC *templ = nullptr;
    void *chart = nullptr, *box = nullptr, *hline = nullptr, *vline = nullptr;
    RW_PLACEMENT_CTX placement{};
    RW_PREVIEW *state = nullptr;
};

Globals &g()
{
    static Globals globals;
    return globals;
}

int prop(const char *name) { return sm_prop_name_to_id(name); }

bool fits() { return g().zoom == RW_PREVIEW_FIT; }

void temporary_drop(RW_PREVIEW *s)
{
    for (const std::string &name : s->temporary)
        sm_file_remove(name.c_str());
    s->temporary.clear();
}

/* A pixel rectangle as fractional grid units of the screen. */
void grid_place(int id, double x, double y, double width, double height)
{
    Globals &G = g();
    double column = x / G.cell_width, row = y / G.cell_height;
    double end_column = column, end_row = row;
    if (width > 0) {
        end_column = (x + width) / G.cell_width;
        if (static_cast<int>(end_column) == static_cast<int>(column))
            end_column += 1;
    }
    if (height > 0) {
        end_row = (y + height) / G.cell_height;
        if (static_cast<int>(end_row) == static_cast<int>(row))
            end_row += 1;
    }
    sm_prop_set_dbl(id, prop("gui_start_column"), column);
    sm_prop_set_dbl(id, prop("gui_start_row"), row);
    sm_prop_set_dbl(id, prop("gui_end_column"), end_column);
    sm_prop_set_dbl(id, prop("gui_end_row"), end_row);
}

/* A line, box or chart object copied from its template. */
BOX_REC *object_at(double x, double y, double width, double height, bool chart)
{
    Globals &G = g();
    SCREEN_REC *s = model().current_screen;
    void *from = chart ? G.chart : width > 0 && height > 0 ? G.box : width > 0 ? G.hline : height > 0 ? G.vline : nullptr;
    if (!s || !from || s == G.templ)
        return nullptr;
    BOX_REC *copy = box_copy(s, static_cast<BOX_REC *>(from));
    if (!copy)
        return nullptr;
    /* the box alone would be a chart without settings, which shows nothing */
    if (chart && chart_desc_copy_new(static_cast<BOX_REC *>(from), copy, 0) != 0) {
        box_free(copy);
        return nullptr;
    }
    grid_place(sm_prop_objid_of(PROP_SPACE_API, copy), x, y, width, height);
    return copy;
}

/* A font descriptor of a face, style word and size in twips. */
int font_of(const char *face, int32_t style, int32_t size)
{
    int h = font_desc_new();
    if (!h)
        return 0;
    if (face && *face) {
        font_desc_set(h, FA_NAME, 0, face);
        font_desc_set(h, FA_FACE, 0, face);
    }
    font_desc_set(h, FA_SIZE, size / 2, nullptr);
    font_desc_set(h, FA_BOLD, style & 3, nullptr);
    font_desc_set(h, FA_ITALIC, (style >> 2) & 3, nullptr);
    font_desc_set(h, FA_UNDERLINE, (style >> UNDERLINE_SHIFT) & 3, nullptr);
    font_desc_match(h, sm_rw_platform_type() == PLATFORM_FONT_LIST ? 1 : 0);
    ws_request(WSR_FONT_PARTS, h, nullptr);
    return h;
}

/* The same for a text of the page: a size of 0 becomes the matched
   font's own size (10 points when it has none) at the page's zoom, so
   that texts without a size shrink with the page too. */
int sm_rw_preview_font(const char *face, int32_t style, int32_t *size)
{
    int font = font_of(face, style, *size);
    if (*size == 0 && font) {
        Globals &G = g();
        int tenths = 0;
        const char *ignored = nullptr;
        font_desc_get(font, FA_SIZE, &tenths, &ignored);
        double twips = tenths > 0 ? tenths * 2.0 : DEFAULT_TEXT_TWIPS;
        if (G.device_y > 0)
            twips = twips * G.current_y / G.device_y;
        *size = std::max<int32_t>(1, static_cast<int32_t>(twips + 0.5));
        font_desc_set(font, FA_SIZE, *size / 2, nullptr);
    }
    return font;
}

/* The region's font: its face, size in points and styles. */
void font_apply(int id, const char *face, int32_t style, int32_t size)
{
    if (face && *face)
        sm_prop_set_str(id, prop("font_name"), face);
    if (size > 0)
        sm_prop_set_dbl(id, prop("point_size"), size / static_cast<double>(TWIPS_PER_POINT));
    const char *styles[] = {"bold", "italic", "underlined"};
    for (int i = 0; i < 3; ++i)
        if (int on = (style >> (2 * i)) & 3)
            sm_prop_set_int(id, prop(styles[i]), on == STYLE_ON ? 1 : 0);
}

/* A text's width in twips: measured by the window system, else a cell a
   character. */
int32_t sm_rw_text_width(int font, const char *text, int32_t length)
{
    Globals &G = g();
    RW_TEXT_EXTENT e{text, length, 0, 0};
    if (G.current_x > 0)
        e.width = static_cast<int32_t>(length * G.cell_width / G.current_x);
    if (sm_rw_gui_installed())
        sm_rw_gui_call(RW_GUI_TEXT_EXTENT, font, &e);
    return e.width;
}

/* One placed piece of text: a region at the cell holding it, put at its
   exact place, in its font. */
int region_step(void *, int32_t x, int32_t y, const char *text, const char *face, int32_t size, int32_t style)
{
    Globals &G = g();
    SCREEN_REC *s = model().current_screen;
    if (!s || !text)
        return 0;
    double px = G.origin_x + x * G.device_x, py = G.origin_y + y * G.device_y;
    int length = static_cast<int>(std::min<size_t>(std::strlen(text), 255));
    if (length == 0)
        return 0;
    REGION_REC *r = region_new(s, static_cast<int>(py / G.cell_height), static_cast<int>(px / G.cell_width), length,
                               TEXT_ATTRIBUTE, text);
    if (!r)
        return 0;
    int id = sm_prop_objid_of(PROP_SPACE_API, r);
    sm_prop_set_dbl(id, prop("gui_start_column"), px / G.cell_width);
    sm_prop_set_dbl(id, prop("gui_start_row"), py / G.cell_height);
    font_apply(id, face, style, size);
    int font = font_of(face, style, size);
    if (((style >> UNDERLINE_SHIFT) & 3) == 1 && sm_rw_platform_type() == UNDERLINE_PLATFORM) {
        double width = sm_rw_text_width(font, text, length) * G.current_x;
        object_at(px, py + size * G.current_y + 2, width, 0, false);
    }
    if (font)
        font_desc_release(font);
    return 0;
}

int edge(void *, int32_t x, int32_t y, int32_t length, int horizontal)
{
    Globals &G = g();
    double px = G.origin_x + x * G.current_x, py = G.origin_y + y * G.current_y;
    if (horizontal)
        object_at(px, py, length * G.current_x, 0, false);
    else
        object_at(px, py, 0, length * G.current_y, false);
    return 0;
}

/* A picture as a region naming it, showing the picture written to a
   bitmap file of its own. */
void picture_at(RW_ITEM &item, int32_t line)
{
    Globals &G = g();
    SCREEN_REC *s = model().current_screen;
    auto *p = static_cast<RW_ITEM_PICTURE *>(item.payload);
    if (!s || !p || !p->name)
        return;
    RW_RECT r = sm_rw_item_rect(&item);
    double x = G.origin_x + r.x * G.current_x, y = G.origin_y + (line + r.offset) * G.current_y;
    double width = r.width * G.current_x, height = r.height * G.current_y;
    int length = static_cast<int>(std::max<size_t>(1, std::min<size_t>(std::strlen(p->name), 255)));
    REGION_REC *region = region_new(s, static_cast<int>(y / G.cell_height), static_cast<int>(x / G.cell_width), length,
                                    TEXT_ATTRIBUTE, p->name);
    if (!region)
        return;
    int id = sm_prop_objid_of(PROP_SPACE_API, region);
    sm_prop_set_dbl(id, prop("gui_start_column"), x / G.cell_width);
    sm_prop_set_dbl(id, prop("gui_start_row"), y / G.cell_height);
    struct {
        double x, y, width, height;
        RW_ITEM_PICTURE *picture;
    } offer{x, y, width, height, p};
    if (sm_rw_gui_call(RW_GUI_PREVIEW_PICTURE, 0, &offer) == 0) {
        sm_prop_set_dbl(id, prop("gui_height"), height / G.cell_height);
        sm_prop_set_dbl(id, prop("gui_width"), width / G.cell_width);
    }
    char *name = sm_rw_add_extension(sm_tmpnam(), "bmp");
    if (!name)
        return;
    RW_GUI_FILE_PICTURE file{name, p};
    if (sm_rw_gui_call(RW_GUI_PICTURE_BMP, 0, &file) == 0) {
        G.state->temporary.push_back(name);
        sm_prop_set_str(id, prop("active_pixmap"), name);
        sm_prop_set_str(id, prop("label"), name);
    }
    sm_rw_free(name);
}

int record(int type, void *data, void *)
{
    Globals &G = g();
    if (!data)
        return 0;
    auto &m = *static_cast<RW_META_ITEM *>(data);
    RW_ITEM &item = m.item;
    switch (type) {
    case RW_META_TEXT: {
        auto *t = static_cast<RW_ITEM_TEXT *>(item.payload);
        if (!t || !t->text)
            break;
        int32_t line = m.position;
        /* A text that names no font is shown in the one a printer gives it. */
        if (!t->font || !*t->font) {
            sm_rw_free(t->font);
            t->font = sm_rw_strdup(RW_DEFAULT_FONT_NAME);
            if (t->size == 0)
                t->size = static_cast<int32_t>(RW_DEFAULT_FONT_POINTS) * TWIPS_PER_POINT;
        }
        if (!fits() || G.device_x <= 0 || G.device_y <= 0) {
        } else {
            /* Down, an item counts lines and hundredths of a line: the
               line shrinks with the page, not the count, whose hundredths
               would else reach into the next line. */
            double fx = G.current_x / G.device_x, fy = G.current_y / G.device_y;
            item.x = static_cast<int32_t>(item.x * fx);
            item.w = static_cast<int32_t>(item.w * fx);
            item.cell_height = static_cast<int32_t>(item.cell_height * fy);
            line = static_cast<int32_t>(line * fy);
            t->size = static_cast<int32_t>(t->size * fy);
        }
        int font = sm_rw_preview_font(t->font, t->style, &t->size);
        int32_t width = sm_rw_text_width(font, t->text, static_cast<int32_t>(std::strlen(t->text)));
        if (font)
            font_desc_release(font);
        sm_rw_text_place(&item, &G.placement, line, width, region_step, nullptr);
        break;
    }
    case RW_META_LINE: sm_rw_text_place(nullptr, &G.placement, 0, 0, region_step, nullptr); break;
    case RW_META_BOX:
        sm_rw_text_place(nullptr, &G.placement, 0, 0, region_step, nullptr);
        sm_rw_box_edges(&item, m.position, edge, nullptr);
        break;
    case RW_META_PICTURE: picture_at(item, m.position); break;
    case RW_META_CHART: {
        /* the chart file stays while the page shows: the page's, not the
           record's, which would remove it once played */
        auto *c = static_cast<RW_ITEM_CHART *>(item.payload);
        std::string file;
        if (c && c->file) {
            file = c->file;
            sm_rw_free(c->file);
            c->file = nullptr;
            G.state->temporary.push_back(file);
        }
        RW_RECT r = sm_rw_item_rect(&item);
        BOX_REC *chart = object_at(G.origin_x + r.x * G.current_x, G.origin_y + (m.position + r.offset) * G.current_y,
                                   r.width * G.current_x, r.height * G.current_y, true);
        if (chart && !file.empty())
            sm_chart_attach(chart, file.c_str(), CHART_FILE_DRIVER);
        break;
    }
    default: break;
    }
    return 0;
}

int begin(RW_PREVIEW **cell)
{
    Globals &G = g();
    if (sm_rw_gui_installed()) {
        sm_rw_gui_call(RW_GUI_RES_X, 0, &G.device_x);
        sm_rw_gui_call(RW_GUI_RES_Y, 0, &G.device_y);
    }
    G.current_x = G.device_x;
    G.current_y = G.device_y;
    sm_flush();
    int w = 0, h = 0;
    sm_translatecoords(1, 1, &w, &h);
    G.cell_width = std::max(1, w);
    G.cell_height = std::max(1, h);
    auto *state = new (std::nothrow) RW_PREVIEW;
    if (!state)
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_DETAIL, RW_MSG_NO_MEMORY));
    if (cell)
        *cell = state;
    G.templ = nullptr;
    G.chart = G.box = G.hline = G.vline = nullptr;
    if (sm_r_at_cur(TEMPLATE_SCREEN) == 0) {
        G.templ = model().current_screen;
        /* only its objects serve: the user does not see it */
        sm_prop_set_int(PR_CURSCREEN, prop("hidden"), 1);
        G.chart = screen_object_find("chart_template", G.templ);
        G.box = screen_object_find("box_template", G.templ);
        G.hline = screen_object_find("hline_template", G.templ);
        G.vline = screen_object_find("vline_template", G.templ);
        sm_rw_screen_pop();
    }
    return 0;
}

void page_clear(SCREEN_REC *s)
{
    while (s->regions)
        region_free(s->regions);
    while (s->boxes)
        box_free(s->boxes);
}

/* The zoom that fits the page in the window, the page centred across or
   down. */
void fit(int32_t width, int32_t height)
{
    Globals &G = g();
    double zoom = 1;
    if (fits() && ws_hook_on() && model().current_screen) {
        WINDOW_STATE w{};
        w.screen = model().current_screen;
        if (ws_request(WSR_WINDOW_STATE_GET, 0, &w) != 0) {
            sm_flush();
            w.screen = model().current_screen;
            ws_request(WSR_WINDOW_STATE_GET, 0, &w);
        }
        double available_x = std::max(1, w.width - FIT_MARGIN), available_y = std::max(1, w.height - FIT_MARGIN);
        if (G.device_x > 0 && G.device_y > 0) {
            double across = available_x / width / G.device_x, down = available_y / height / G.device_y;
            zoom = std::min(across, down);
            if (across > down)
                G.origin_x = (available_x - zoom * width * G.device_x) / 2;
            else
                G.origin_y = (available_y - zoom * height * G.device_y) / 2;
        }
    }
    G.current_x = zoom * G.device_x;
    G.current_y = zoom * G.device_y;
}

/* How far down the page's items reach, twips from its top margin. */
int reach(int type, void *data, void *deepest)
{
    if (!data || type == RW_META_PAGE || type == RW_META_END_PAGE || type == RW_META_LINE)
        return 0;
    auto &m = *static_cast<RW_META_ITEM *>(data);
    RW_RECT r = sm_rw_item_rect(&m.item);
    int32_t height = std::max(r.height, type == RW_META_TEXT ? m.item.cell_height : 0);
    auto &d = *static_cast<int32_t *>(deepest);
    d = std::max(d, m.position + r.offset + height);
    return 0;
}

/* The page down to its bottom margin below what it holds: a report
   without a page length is one page as long as that, and a page whose
   last lines reach into its bottom margin is shown with the margin
   below them rather than its edge through them. */
int32_t length_down(RW_METAFILE *file, int32_t height, int32_t top)
{
    int32_t deepest = 0;
    sm_rw_metafile_play_page(file, reach, &deepest);
    const RW_GEOMETRY &g = file->pages[file->current - 1].geometry;
    int32_t held = deepest > 0 ? top + deepest + (g.bottom > 0 ? g.bottom : top) : 0;
    return std::max(height, held);
}

int page_show(RW_METAFILE *file, RW_PREVIEW *state)
{
    Globals &G = g();
    SCREEN_REC *s = model().current_screen;
    if (!state || !s)
        return 0;
    temporary_drop(state);
    page_clear(s);
    if (!file)
        return 0;
    int32_t width = sm_rw_metafile_info(file, 3), height = sm_rw_metafile_info(file, 4);
    int32_t left = sm_rw_metafile_info(file, 5), top = sm_rw_metafile_info(file, 6);
    if (width > 0 && height >= 0)
        height = length_down(file, height, top);
    if (width <= 0 || height <= 0)
        return 0;
    G.origin_x = G.cell_width;
    G.origin_y = G.cell_height;
    fit(width, height);
    double w = width * G.current_x, h = height * G.current_y;
    object_at(G.origin_x, G.origin_y, w, 0, false);
    object_at(G.origin_x, G.origin_y + h, w, 0, false);
    object_at(G.origin_x, G.origin_y, 0, h, false);
    object_at(G.origin_x + w, G.origin_y, 0, h, false);
    G.origin_x += left * G.current_x;
    G.origin_y += top * G.current_y;
    G.state = state;
    sm_rw_placement_init(&G.placement);
    sm_rw_metafile_play_page(file, record, nullptr);
    sm_rw_text_place(nullptr, &G.placement, 0, 0, region_step, nullptr);
    return 0;
}

int append(RW_METAFILE *file, RW_PREVIEW *state)
{
    if (!file || !state)
        return 0;
    g().state = state;
    sm_rw_metafile_play_rest(file, record, nullptr);
    sm_rw_text_place(nullptr, &g().placement, 0, 0, region_step, nullptr);
    return 0;
}

int end(RW_PREVIEW *state)
{
    Globals &G = g();
    if (state) {
        temporary_drop(state);
        delete state;
    }
    G.state = nullptr;
    sm_rw_gui_call(RW_GUI_PREVIEW_END, 0, nullptr);
    if (G.templ) {
        sm_rw_screen_push(G.templ);
        sm_close_screen();
        G.templ = nullptr;
    }
    G.chart = G.box = G.hline = G.vline = nullptr;
    return 0;
}

} // namespace

int sm_rw_preview_callback(int operation, RW_METAFILE *file, void *state)
{
    switch (operation) {
    case RW_PREVIEW_BEGIN: return begin(static_cast<RW_PREVIEW **>(state));
    case RW_PREVIEW_PAGE: return page_show(file, static_cast<RW_PREVIEW *>(state));
    case RW_PREVIEW_END: return end(static_cast<RW_PREVIEW *>(state));
    case RW_PREVIEW_APPEND: return append(file, static_cast<RW_PREVIEW *>(state));
    case RW_PREVIEW_ACTUAL: g().zoom = RW_PREVIEW_ACTUAL; return 0;
    case RW_PREVIEW_FIT: g().zoom = RW_PREVIEW_FIT; return 0;
    case RW_PREVIEW_IS_FIT: return fits() ? 1 : 0;
    default: return 0;
    }
}
