/*
 * layout.cpp - laying out a report-format screen: fields, labels and boxes
 * become elements in hundredths of a column and of a line (from character
 * cells, or from the platform's pixels on a GUI screen), clipped at the
 * area markers, and elements become output items.
 */
#include "rwlayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korv/bitop.h"
#include "korv/foundation/bigendian.h"
#include "korv/foundation/smmem.h"
#include "korv/model/addin.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/props/cells.h"
#include "korv/props/fonts.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "lineblock.h"
#include "rwalloc.h"
#include "korv/report/rwchart.h"
#include "rwdef.h"
#include "rwlinepos.h"
#include "rwpicture.h"
#include "rwscreen.h"
#include "rwwebtexts.h"

namespace {

// Turns the objects of a screen into a sorted array of elements, and single elements into output
// items. sm_rw_layout_screen has collect gather elements in screen units, where add clips them at
// the markers, then converts them to cells, sorts them and splits tall ones by line.
// sm_rw_element_query answers questions about one element, and sm_rw_layout_widget builds its item
// with the help of those answers. Elements point into the screen's own records, so they are valid
// only while the screen and its objects exist.
enum { CELL = 100, SETTINGS_EDIT = 61, CONTEXT_UNSET = 9999, PR_ACTIVE_PIXMAP = 3100, PICTURE_BOX_STYLE = 20 };

/* Add-in codes of the platform layout: sizes and positions in pixels,
   the screen's cell size in pixels. */
enum { ADDIN_WIDTH = 39, ADDIN_HEIGHT = 40, ADDIN_X = 41, ADDIN_Y = 42, ADDIN_GAP = 43, ADDIN_CELL_WIDTH = 44,
       ADDIN_CELL_HEIGHT = 45, ADDIN_Y2 = 46, ADDIN_X2 = 47 };

/* Positions are collected in hundredths of a screen unit (a character
   cell, or a pixel on a GUI screen), then converted to hundredths of a
   column and of a line. */
struct Collect {
    std::vector<RW_ELEMENT> elements;
    std::vector<int32_t> markers; /* marker lines in hundredths of a unit, ascending */
    bool pictures;                /* the output shows pictures */
    bool gui;                     /* positions from the add-in pixels */
    // On a GUI screen these are 100 times the cell's pixels: a cell 8 pixels wide gives cw 800.
    int32_t cw = CELL, ch = CELL; /* one column and one line */
    /* A character screen laid out for a graphic device: the markers'
       pixel lines, against which objects with pixel positions are
       clipped once more. */
    std::vector<int32_t> pixel_markers;
};

/* The add-in value of code as a whole number; false when absent. */
bool addin_number(void *object, int code, int32_t *out)
{
    const char *text = object ? addin_prop_get(obj_ext_chain(object), code, nullptr) : nullptr;
    if (!text || !*text)
        return false;
    char *end = nullptr;
    // Text that does not start with a number counts as absent, and so does a value beyond a
    // million, which keeps the later x 100 within 32 bits. Fractions are rounded: "12.6" gives 13.
    // *out is written only on success.
    double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v) || std::fabs(v) > 1e6)
        return false;
    *out = static_cast<int32_t>(std::lround(v));
    return true;
}

/* A GUI position overrides a character one (in pixels, so x 100). */
void gui_override(const Collect *c, void *object, int code, int32_t *value)
{
    // Without the add-in value the position worked out from character cells stays as it is; 24
    // pixels replace it with 2400.
    int32_t pixels = 0;
    if (c->gui && addin_number(object, code, &pixels))
        *value = pixels * CELL;
}

/* The active pixmap of the object, or empty. */
std::string active_pixmap(void *object)
{
    char *text = sm_prop_fetch_str(PROP_SPACE_API, sm_prop_objid_of(PROP_SPACE_API, object), 0, PR_ACTIVE_PIXMAP, 0);
    std::string name = text ? text : "";
    // Trailing blanks go, so a value of blanks only counts as no pixmap.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// These pieces have height 0 by design; clip and pixels_keep need to tell them from elements that
// were cut down to nothing.
bool horizontal_piece(const RW_ELEMENT &e) { return e.type == RW_BOX_HLINE; }

/* Cuts an element at every marker line; false when nothing is left. */
bool clip(RW_ELEMENT *e, const std::vector<int32_t> &markers, int32_t line)
{
    for (int32_t m : markers) {
        int32_t end = m + line;
        if (e->y < m && e->y + e->h > m) {
            e->h = m - e->y;
        } else if (e->y >= m && e->y < end) {
            e->h -= end - e->y;
            e->y = end;
        }
    }
    return e->h > 0 || (e->h == 0 && horizontal_piece(*e));
}

/* An element of an object with pixel positions, clipped at the markers'
   pixel lines as the object's pixels lie: one that lies on a marker line
   there is not printed, as the screen's pixels show it in no area. */
bool pixels_keep(const Collect *c, const RW_ELEMENT &e)
{
    int32_t y = 0, h = 0;
    if (c->pixel_markers.empty() || !addin_number(e.object, ADDIN_Y, &y))
        return true;
    // Only the verdict on this copy counts; the element itself keeps its character geometry.
    RW_ELEMENT g = e;
    g.y = y * CELL;
    // An object without a pixel height is tested as one pixel high.
    if (e.h == 0 && horizontal_piece(e))
        g.h = 0;
    else
        g.h = addin_number(e.object, ADDIN_HEIGHT, &h) && h > 0 ? h * CELL : CELL;
    return clip(&g, c->pixel_markers, CELL);
}

// Elements enter the list here, so the markers must be collected before the objects are visited.
// The clipped copy is what gets stored.
void add(Collect *c, RW_ELEMENT e)
{
    if (clip(&e, c->markers, c->ch) && pixels_keep(c, e))
        c->elements.push_back(e);
}

RW_ELEMENT element(int type, int32_t x, int32_t y, int32_t w, int32_t h, void *object, void *onscreen)
{
    RW_ELEMENT e{};
    e.type = static_cast<int16_t>(type);
    e.x = x;
    e.y = y;
    e.w = w;
    e.h = h;
    e.object = object;
    e.onscreen = onscreen;
    return e;
}

/* A box's edges, corners at the middle of their cells, or its pixels. */
struct Edges {
    int32_t L, T, R, B;
};

Edges box_edges(const Collect *c, BOX_REC *b)
{
    // A box from column 3 to column 10 runs from 350 to 1050 on a character screen. On a GUI
    // screen each edge is replaced on its own, so an edge without pixels keeps its cell position.
    Edges e{b->left * c->cw + c->cw / 2, b->top * c->ch + c->ch / 2, b->right * c->cw + c->cw / 2,
            b->bottom * c->ch + c->ch / 2};
    gui_override(c, b, ADDIN_X, &e.L);
    gui_override(c, b, ADDIN_Y, &e.T);
    gui_override(c, b, ADDIN_X2, &e.R);
    gui_override(c, b, ADDIN_Y2, &e.B);
    return e;
}

/* The pieces of a box or line, cut on cell boundaries. */
void box_pieces(Collect *c, BOX_REC *b)
{
    const int32_t cw = c->cw, ch = c->ch;
    auto [L, T, R, B] = box_edges(c, b);
    bool is_box = b->box_flags & BX_BOX;
    bool vertical = !is_box && (b->box_flags & BX_VERTICAL);
    if (!is_box && !vertical) {
        B = T;
        // f is the first column boundary after the left end, l the last one at or before the right
        // end. From 350 to 1050 the pieces are 350 to 400, 400 to 1000 and 1000 to 1050. A line
        // within one cell stays whole, as does any line while web_mode_set(-1) answers above 0.
        int32_t f = (L / cw + 1) * cw, l = (R / cw) * cw;
        if (l >= f && web_mode_set(-1) <= 0) {
            add(c, element(RW_BOX_HLINE, L, T, f - L, 0, b, b));
            if (f < l)
                add(c, element(RW_BOX_HLINE, f, T, l - f, 0, b, b));
            add(c, element(RW_BOX_HLINE, l, T, R - l, 0, b, b));
        } else {
            add(c, element(RW_BOX_HLINE, L, T, R - L, 0, b, b));
        }
        return;
    }
    // A vertical line is treated as the left side of a box without width, with its own types for
    // the two ends.
    if (vertical)
        R = L;
    int32_t f = (L / cw + 1) * cw, l = (R / cw) * cw;
    // The same cut by lines: from 250 to 650, t is 300 and bl is 600. The top corners are 50 high,
    // three side pieces start at 300, 400 and 500, and the bottom corners are 50 high.
    int32_t t = (T / ch + 1) * ch, bl = (B / ch) * ch;
    // When both edges lie in one column or line, the first corner takes the whole extent and the
    // opposite one gets 0.
    int32_t left_w = l < f ? R - L : f - L;
    int32_t top_h = bl < t ? B - T : t - T;
    add(c, element(vertical ? RW_BOX_VLINE2 : RW_BOX_TOP_LEFT, L, T, left_w, top_h, b, b));
    if (is_box) {
        add(c, element(RW_BOX_TOP_RIGHT, l, T, l < f ? 0 : R - l, top_h, b, b));
        if (f < l)
            add(c, element(RW_BOX_HLINE, f, T, l - f, 0, b, b));
    }
    // Height 0 makes add drop the bottom corners, as the top ones already reach down to B.
    int32_t bottom_h = bl < t ? 0 : B - bl;
    add(c, element(vertical ? RW_BOX_VLINE3 : RW_BOX_BOTTOM_LEFT, L, bl, left_w, bottom_h, b, b));
    if (is_box) {
        add(c, element(RW_BOX_BOTTOM_RIGHT, l, bl, l < f ? 0 : R - l, bottom_h, b, b));
        if (f < l)
            add(c, element(RW_BOX_HLINE, f, B, l - f, 0, b, b));
    }
    for (int32_t y = t; y < bl; y += ch) {
        add(c, element(RW_BOX_VLINE, L, y, 0, ch, b, b));
        if (is_box)
            add(c, element(RW_BOX_VLINE, R, y, 0, ch, b, b));
    }
}

/* One element per onscreen element of a widget: the first where it sits
   (or its pixels), the rest across or down by size and gap. */
void widget_elements(Collect *c, WIDGET_REC *w, int type)
{
    // A widget without onscreen elements adds nothing.
    if (w->elem_count < 1 || !w->elements)
        return;
    const FIELD_REC &first = w->elements[0];
    int32_t x = first.column * c->cw, y = first.row * c->ch;
    int32_t width = w->elem_length * c->cw, height = c->ch, gap = 0;
    bool across = true;
    if (w->elem_count > 1) {
        const FIELD_REC &second = w->elements[1];
        // The direction comes from the first and last element, the spacing from the first two.
        // With length 10 and columns 5 and 17 the gap is 2 columns; with rows 4 and 6 it is 1
        // line.
        across = first.row == w->elements[w->elem_count - 1].row;
        gap = across ? (second.column - first.column - w->elem_length) * c->cw
                     : (second.row - first.row - 1) * c->ch;
    }
    if (c->gui) {
        int32_t pixels = 0;
        bool has_x = addin_number(w, ADDIN_X, &pixels);
        gui_override(c, w, ADDIN_X, &x);
        gui_override(c, w, ADDIN_Y, &y);
        gui_override(c, w, ADDIN_WIDTH, &width);
        // These two types take their position and width from the pixels but keep the height of one
        // line and the gap from the rows or columns.
        if (w->widget_type != 3 && w->widget_type != 9) {
            gui_override(c, w, ADDIN_HEIGHT, &height);
            /* pixel positions without a gap of their own stand edge to edge */
            if (has_x && !addin_number(w, ADDIN_GAP, &pixels))
                gap = 0;
            gui_override(c, w, ADDIN_GAP, &gap);
        }
    }
    for (int i = 0; i < w->elem_count; ++i) {
        // Later elements are placed by even steps from the first, not by their own row and column:
        // width 1000 and gap 200 put the third at x + 2400.
        int32_t step = i * ((across ? width : height) + gap);
        add(c, element(type, across ? x + step : x, across ? y : y + step, width, height, w, &w->elements[i]));
    }
}

int collect(int kind, void *object, void *user)
{
    Collect *c = static_cast<Collect *>(user);
    if (kind == OBJ_WIDGET) {
        WIDGET_REC *w = static_cast<WIDGET_REC *>(object);
        int t = w->widget_type;
        // Other widget types leave no element.
        if (t > 3 && t != 9 && t != 12)
            return 0;
        // A pixmap turns the object into a picture only where the output shows pictures; otherwise
        // it prints as a field.
        widget_elements(c, w, c->pictures && !active_pixmap(w).empty() ? RW_ELEM_PICTURE : RW_ELEM_FIELD);
    } else if (kind == OBJ_REGION) {
        REGION_REC *r = static_cast<REGION_REC *>(object);
        int type = c->pictures && !active_pixmap(r).empty() ? RW_ELEM_PICTURE : RW_ELEM_LABEL;
        int32_t x = r->column * c->cw, y = r->row * c->ch, w = r->length * c->cw, h = c->ch;
        gui_override(c, r, ADDIN_X, &x);
        gui_override(c, r, ADDIN_Y, &y);
        gui_override(c, r, ADDIN_WIDTH, &w);
        gui_override(c, r, ADDIN_HEIGHT, &h);
        add(c, element(type, x, y, w, h, r, r));
    } else if (kind == OBJ_BOX) {
        BOX_REC *b = static_cast<BOX_REC *>(object);
        /* markers only divide; a box of a picture style is its picture */
        if (b->box_flags & (BX_LAYOUT | BX_GRID | BX_CONTAINER))
            return 0;
        // Tested before the line style, so a chart box is never cut into line pieces.
        if (b->box_flags & BX_CHART) {
            Edges e = box_edges(c, b);
            add(c, element(RW_ELEM_CHART, e.L, e.T, e.R - e.L, e.B - e.T, b, b));
        } else if (b->line_style <= PICTURE_BOX_STYLE) {
            // Styles up to 20 are drawn as lines. A higher style needs a pixmap, and without one
            // the box adds nothing.
            box_pieces(c, b);
        } else if (!active_pixmap(b).empty()) {
            Edges e = box_edges(c, b);
            add(c, element(RW_ELEM_PICTURE, e.L, e.T, e.R - e.L, e.B - e.T, b, b));
        }
    }
    return 0;
}

/* Hundredths of a screen unit to hundredths of a column or line. */
int32_t to_cells(int32_t value, int32_t cell) { return static_cast<int32_t>(int64_t{value} * CELL / cell); }

void convert_to_cells(Collect *c)
{
    for (RW_ELEMENT &e : c->elements) {
        e.x = to_cells(e.x, c->cw);
        e.w = to_cells(e.w, c->cw);
        e.y = to_cells(e.y, c->ch);
        e.h = to_cells(e.h, c->ch);
    }
}

/* Between two markers of a GUI screen the elements rise by the part of a
   line that the upper marker lies below its line's top. */
void align_to_markers(Collect *c)
{
    // The markers are brought to hundredths of a line to match the elements, so convert_to_cells
    // must have run.
    std::vector<int32_t> lines;
    for (int32_t m : c->markers)
        lines.push_back(to_cells(m, c->ch));
    for (size_t k = 1; k < lines.size(); ++k) {
        // With markers at 330 and 800 the rise is 30, and an element at 430 moves to 400. Elements
        // above the first marker or below the last stay where they are.
        int32_t rise = lines[k - 1] % CELL;
        for (RW_ELEMENT &e : c->elements)
            if (e.y > lines[k - 1] && e.y < lines[k])
                e.y -= rise;
    }
}

/* The cell size of a screen in hundredths of its unit: 100 a character,
   100 x the add-in pixels on a GUI screen. */
int32_t cell_of(SCREEN_REC *screen, int code)
{
    // A missing or non-positive size falls back to 100, so the cell sizes that positions are
    // divided by are never 0.
    int32_t pixels = 0;
    return sm_rw_layout_gui(screen) && addin_number(screen, code, &pixels) && pixels > 0 ? pixels * CELL : CELL;
}

/* A marker's top in hundredths of its screen's unit. */
int32_t marker_top(const Collect *c, BOX_REC *m)
{
    int32_t top = m->top * c->ch;
    gui_override(c, m, ADDIN_Y, &top);
    return top;
}

// Compares whole cells only: y 210 and y 290 are the same line, and their columns decide. Elements
// in the same cell count as equal, and the stable sort keeps them in the order collected.
bool by_line_then_column(const RW_ELEMENT &a, const RW_ELEMENT &b)
{
    if (a.y / CELL != b.y / CELL)
        return a.y / CELL < b.y / CELL;
    return a.x / CELL < b.x / CELL;
}

/* Continuation copies for the lower lines of tall elements. */
void split_tall(std::vector<RW_ELEMENT> *elements)
{
    // The count is taken beforehand so that the copies appended below are not split again.
    size_t n = elements->size();
    for (size_t i = 0; i < n; ++i) {
        // Taken by value, since push_back may move the vector's storage.
        RW_ELEMENT e = (*elements)[i];
        int32_t line_end = (e.y / CELL + 1) * CELL;
        if (e.y + e.h <= line_end)
            continue;
        // An element at 250 of height 220 gets copies at 300 with height 170 and at 400 with
        // height 70. The original keeps its full height, and each copy carries what remains from
        // its own line down.
        RW_ELEMENT copy = e;
        copy.flags |= RW_ELEMENT_CONTINUATION;
        copy.h = e.y + e.h - line_end;
        copy.y = line_end;
        for (;;) {
            elements->push_back(copy);
            if (copy.h <= CELL)
                break;
            copy.y += CELL;
            copy.h -= CELL;
        }
    }
}

// Text is read up to its 0 byte or the object's length, whichever comes first. Pictures, boxes and
// charts answer an empty string.
std::string element_text(const RW_ELEMENT &e)
{
    if (e.type == RW_ELEM_FIELD) {
        const FIELD_REC *f = static_cast<const FIELD_REC *>(e.onscreen);
        const WIDGET_REC *w = static_cast<const WIDGET_REC *>(e.object);
        return f->text ? std::string(f->text, strnlen(f->text, w->elem_length)) : std::string();
    }
    if (e.type == RW_ELEM_LABEL) {
        const REGION_REC *r = static_cast<const REGION_REC *>(e.object);
        return r->text ? std::string(r->text, strnlen(r->text, r->length)) : std::string();
    }
    return std::string();
}

// Other element types answer null, for which sm_rw_widget_settings_read gives its defaults.
EXT_BLOCK **settings_chain(const RW_ELEMENT &e)
{
    if (e.type == RW_ELEM_FIELD || e.type == RW_ELEM_LABEL)
        return obj_ext_chain(e.object);
    return nullptr;
}

/* The font a field or label prints in: its own settings with what they
   leave unset from its area and screen; empty face and 0 size leave the
   device's own. */
struct TextFont {
    std::string face;
    int32_t style = 0; /* two-bit tri-states: bold, italic, underline */
    int32_t size = 0;  /* twips */
};

TextFont text_font(const RW_ELEMENT &e)
{
    TextFont f;
    FONT_TEMPLATE t{e.type == RW_ELEM_FIELD ? OBJ_WIDGET : OBJ_REGION, e.object};
    int h = font_desc_of_widget(-1, &t);
    // Without a font description the empty face, style 0 and size 0 are returned.
    if (!h)
        return f;
    /* the screen's kept fonts go when it closes */
    if (SCREEN_REC *owner = static_cast<OBJ_HEADER *>(e.object)->owner)
        owner->flags |= SF_FONTS_TAKEN;
    const char *name = nullptr;
    font_desc_get(h, FA_NAME, nullptr, &name);
    // Copied before the description that supplied the name is released below.
    f.face = name ? name : "";
    int tenths = 0;
    font_desc_get(h, FA_SIZE, &tenths, nullptr);
    // A 12 point font is 120 tenths and gives 240.
    f.size = tenths * 2; /* tenths of a point to twips */
    const int styles[] = {FA_BOLD, FA_ITALIC, FA_UNDERLINE};
    for (int i = 0; i < 3; ++i) {
        int state = 0;
        font_desc_get(h, styles[i], &state, nullptr);
        // Bold takes bits 0 and 1, italic 2 and 3, underline 4 and 5, the layout sm_rw_font_switch
        // decodes: bold and underline at state 1 give 0x11.
        f.style |= (state & 3) << (2 * i);
    }
    font_desc_release(h);
    return f;
}

// Fills the lower lines of a tall box, picture or chart. The item and its text are both made or
// neither is kept.
RW_ITEM *blank_item()
{
    RW_ITEM *item = sm_rw_item_new(RW_ITEM_TEXT_KIND);
    RW_ITEM_TEXT *text = item ? sm_rw_blank_text() : nullptr;
    if (!text) {
        sm_rw_item_free(item);
        return nullptr;
    }
    item->payload = text;
    item->length = 1;
    return item;
}

// Copies up to the 0 byte, the end of the data or 255 bytes, so out needs room for 256.
void copy_text(char *out, const unsigned char *p, size_t left)
{
    size_t n = strnlen(reinterpret_cast<const char *>(p), std::min<size_t>(left, 255));
    std::memcpy(out, p, n);
    out[n] = '\0';
}

} // namespace

void sm_rw_widget_settings_read(EXT_BLOCK **chain, RW_WIDGET_SETTINGS *out)
{
    *out = RW_WIDGET_SETTINGS{};
    // The defaults are set before anything can return early, so callers may use *out whether or
    // not there are settings.
    out->context = CONTEXT_UNSET;
    int length = 0;
    const edit_item *p = chain ? edit_find_len(chain, SETTINGS_EDIT, &length) : nullptr;
    /* placement, value kind, context, then three texts with their 0 bytes */
    if (!p || length < 6)
        return;
    out->placement = be_get16(p, 0);
    out->value_kind = be_get16(p, 2);
    out->context = be_get16(p, 4);
    // Each text starts after the 0 byte of the one before. With length 11 and "ab", 0, "c", 0
    // after the numbers, source is "ab" from 6, init_in is "c" from 9, and update_in stays empty
    // as 11 is the end.
    size_t at = 6, n = static_cast<size_t>(length);
    char *texts[] = {out->source, out->init_in, out->update_in};
    for (char *t : texts) {
        if (at >= n)
            break;
        copy_text(t, p + at, n - at);
        at += std::strlen(t) + 1;
    }
}

int32_t sm_rw_widget_value_kind(void *object)
{
    RW_WIDGET_SETTINGS settings;
    sm_rw_widget_settings_read(object ? obj_ext_chain(object) : nullptr, &settings);
    return settings.value_kind;
}

bool sm_rw_layout_gui(SCREEN_REC *screen)
{
    // A positive cell height alone makes a GUI screen; a missing cell width is then replaced by
    // cell_of's fallback.
    int32_t pixels = 0;
    return screen && addin_number(screen, ADDIN_CELL_HEIGHT, &pixels) && pixels > 0;
}

RW_ELEMENT *sm_rw_layout_screen(SCREEN_REC *screen, int *count, int mode)
{
    *count = 0;
    if (!screen)
        return nullptr;
    Collect c;
    c.gui = sm_rw_layout_gui(screen);
    /* a device that prints in lines takes a GUI screen's rows whole */
    if (c.gui && mode == 1)
        sm_rw_line_snap(screen);
    c.cw = cell_of(screen, ADDIN_CELL_WIDTH);
    c.ch = cell_of(screen, ADDIN_CELL_HEIGHT);
    RW_REPORT_EXT *ext = sm_rw_report_ext(screen);
    // Pictures are taken in web mode, on a GUI screen, or when the report's flags include
    // RW_OPEN_CAP13.
    c.pictures = web_mode_set(-1) > 0 || c.gui || (ext && (ext->flags & RW_OPEN_CAP13));
    for (BOX_REC *m = sm_rw_area_marker_first(screen); m; m = sm_rw_area_marker_next(m))
        c.markers.push_back(marker_top(&c, m));
    // Markers come in the order of the box list, while clip and align_to_markers need them
    // ascending.
    std::sort(c.markers.begin(), c.markers.end());
    // Only a character screen laid out in mode 1 gets pixel markers; while the list is empty,
    // pixels_keep accepts everything.
    if (!c.gui && mode == 1) {
        for (BOX_REC *m = sm_rw_area_marker_first(screen); m; m = sm_rw_area_marker_next(m))
            if (int32_t pixels = 0; addin_number(m, ADDIN_Y, &pixels))
                c.pixel_markers.push_back(pixels * CELL);
        std::sort(c.pixel_markers.begin(), c.pixel_markers.end());
    }
    screen_visit_objects(screen, collect, &c);
    convert_to_cells(&c);
    // Done before sorting, as the rise can move an element to another line.
    if (c.gui)
        align_to_markers(&c);
    std::stable_sort(c.elements.begin(), c.elements.end(), by_line_then_column);
    split_tall(&c.elements);
    // The copies were appended at the end, so a second sort brings them to their lines. Being
    // stable, it leaves an original ahead of a copy in the same cell.
    std::stable_sort(c.elements.begin(), c.elements.end(), by_line_then_column);
    // No elements and a failed allocation look alike to the caller: null with a count of 0.
    if (c.elements.empty())
        return nullptr;
    // The caller owns the array and releases it with sm_rw_free, as sm_rw_area_table_free does.
    RW_ELEMENT *out = static_cast<RW_ELEMENT *>(sm_rw_alloc(sizeof(RW_ELEMENT) * c.elements.size()));
    if (!out)
        return nullptr;
    std::copy(c.elements.begin(), c.elements.end(), out);
    *count = static_cast<int>(c.elements.size());
    return out;
}

int32_t sm_rw_element_query(const RW_ELEMENT *elements, int index, int code, void *out)
{
    // The index is not checked here; sm_rw_table_query does that for callers with a table.
    const RW_ELEMENT &e = elements[index];
    RW_WIDGET_SETTINGS settings;
    switch (code) {
    case RW_EQ_COLUMN: return e.x / CELL;
    case RW_EQ_LINE: return e.y / CELL;
    case RW_EQ_LENGTH:
        if (e.type == RW_ELEM_FIELD)
            return static_cast<const WIDGET_REC *>(e.object)->elem_length;
        if (e.type == RW_ELEM_LABEL)
            return static_cast<const REGION_REC *>(e.object)->length;
        {
            const BOX_REC *b = static_cast<const BOX_REC *>(e.object);
            return b ? b->right - b->left + 1 : 0;
        }
    case RW_EQ_TEXT: {
        // The pointer handed out is good until the next text query, for whichever element that is.
        static std::string text;
        text = element_text(e);
        if (out)
            *static_cast<const char **>(out) = text.c_str();
        return 0;
    }
    case RW_EQ_HIDDEN:
        if (e.type == RW_ELEM_FIELD)
            return (static_cast<const FIELD_REC *>(e.onscreen)->flags[0] & 0x08) ? 1 : 0;
        return 0;
    case RW_EQ_FIELD:
        // Continuations answer 0, so a tall field reports its number on its first line only.
        return e.type == RW_ELEM_FIELD && !(e.flags & RW_ELEMENT_CONTINUATION)
                   ? static_cast<const FIELD_REC *>(e.onscreen)->field_no
                   : 0;
    case RW_EQ_BOTTOM: {
        // Measured from the top of the element's first line: y 250 and height 120 give 170.
        int32_t bottom = e.flags & RW_ELEMENT_CONTINUATION ? 0 : e.y % CELL + e.h;
        if (out)
            *static_cast<int32_t *>(out) = bottom;
        return 0;
    }
    case RW_EQ_PLACEMENT:
        sm_rw_widget_settings_read(settings_chain(e), &settings);
        return settings.placement;
    case RW_EQ_VALUE: return settings_chain(e) ? sm_rw_widget_value_kind(e.object) : 0;
    case RW_EQ_CONTEXT:
        sm_rw_widget_settings_read(settings_chain(e), &settings);
        // An element without settings answers 9999 here, not 0.
        return settings.context;
    case RW_EQ_SOURCE:
    case RW_EQ_INITIALIZE_IN:
    case RW_EQ_UPDATE_IN: {
        // One string serves all three codes, so asking for the next one overwrites the last
        // answer.
        static std::string text;
        sm_rw_widget_settings_read(settings_chain(e), &settings);
        text = code == RW_EQ_SOURCE ? settings.source : code == RW_EQ_INITIALIZE_IN ? settings.init_in
                                                                                      : settings.update_in;
        if (out)
            *static_cast<const char **>(out) = text.c_str();
        return 0;
    }
    default: return 0;
    }
}

RW_ITEM_TEXT *sm_rw_blank_text()
{
    RW_ITEM_TEXT *t = rw_new<RW_ITEM_TEXT>();
    // The text is an owned empty string rather than null, and a failed copy gives up the whole
    // record.
    char *empty = t ? sm_rw_strdup("") : nullptr;
    if (!empty) {
        sm_rw_free(t);
        return nullptr;
    }
    t->text = empty;
    t->style = RW_STYLE_BLANK | RW_STYLE_NO_SLACK;
    return t;
}

RW_ITEM *sm_rw_layout_widget(const RW_ELEMENT *elements, int index, int32_t right_limit)
{
    const RW_ELEMENT &e = elements[index];
    // Null means nothing to print as well as out of memory; the caller cannot tell the two apart.
    if (sm_rw_element_query(elements, index, RW_EQ_HIDDEN, nullptr))
        return nullptr;
    if (e.type == RW_ELEM_FIELD) {
        const WIDGET_REC *w = static_cast<const WIDGET_REC *>(e.object);
        // These bits hide the whole widget, while the query above looks at the single onscreen
        // field.
        if (w->ext_bits & (HIDDEN | HIDDEN_SECOND))
            return nullptr;
    }
    bool continuation = e.flags & RW_ELEMENT_CONTINUATION;
    RW_ITEM *item = nullptr;
    if (e.type == RW_ELEM_FIELD || e.type == RW_ELEM_LABEL) {
        int32_t column = e.x / CELL;
        std::string text = element_text(e);
        int32_t length = static_cast<int32_t>(text.size());
        // At column 70 with a limit of 80, a text of 20 keeps 10 characters. A limit of 0 or less
        // means no limit.
        if (right_limit > 0)
            length = std::min(length, right_limit - column);
        if (column < 0) {
            // The part left of column 0 is cut from the front: at column -3 an 8-character text
            // loses 3 and keeps 5.
            int32_t skip = std::min<int32_t>(-column, static_cast<int32_t>(text.size()));
            text.erase(0, static_cast<size_t>(skip));
            length -= skip;
        }
        if (length <= 0)
            return nullptr;
        text.resize(static_cast<size_t>(std::min<int32_t>(length, static_cast<int32_t>(text.size()))));
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
        int32_t placement = sm_rw_element_query(elements, index, RW_EQ_PLACEMENT, nullptr);
        int32_t lead = 0;
        if (placement != 0) {
            // Leading blanks are taken off a placed text, and their number is kept in the item's
            // lead.
            while (static_cast<size_t>(lead) < text.size() && (text[lead] == ' ' || text[lead] == '\t'))
                ++lead;
            text.erase(0, static_cast<size_t>(lead));
        }
        // Translation comes after the trimming, which must see blanks as they are before the table
        // changes any characters.
        if (const unsigned char *table = xlate_table_installed(XLATE_OUTPUT))
            for (char &c : text)
                c = static_cast<char>(table[static_cast<unsigned char>(c)]);
        TextFont font = text_font(e);
        // A continuation of a field or label stays a text item with its font, but is marked blank.
        item = sm_rw_text_item_new(text.c_str(), font.face.empty() ? nullptr : font.face.c_str(),
                                   (continuation ? RW_STYLE_BLANK : 0) | font.style, font.size);
        if (!item)
            return nullptr;
        item->placement = placement;
        item->lead = lead;
    } else if (e.type >= RW_BOX_HLINE && e.type <= RW_BOX_VLINE3) {
        // Tested on the right edge: an element that only starts left of column 0 is still printed.
        if (e.x + e.w < 0)
            return nullptr;
        // Returned at once, so the position, size and web texts set at the end are not filled in
        // for it.
        if (continuation)
            return blank_item();
        const BOX_REC *b = static_cast<const BOX_REC *>(e.object);
        item = sm_rw_box_item_new(e.type, b ? b->line_style : 0);
        if (!item)
            return nullptr;
        // A corner piece is often narrower than a column: width 50 would give 0, so at least 1 is
        // used.
        item->width = std::max(1, e.w / CELL);
        item->length = item->width;
    } else if (e.type == RW_ELEM_PICTURE || e.type == RW_ELEM_CHART) {
        if (e.x + e.w < 0)
            return nullptr;
        if (continuation)
            return blank_item();
        bool chart = e.type == RW_ELEM_CHART;
        item = sm_rw_item_new(chart ? RW_ITEM_CHART_KIND : RW_ITEM_PICTURE_KIND);
        if (!item)
            return nullptr;
        SCREEN_REC *screen = static_cast<OBJ_HEADER *>(e.object)->owner;
        if (chart)
            item->payload = sm_rw_chart_save(static_cast<BOX_REC *>(e.object));
        else
            item->payload = sm_rw_picture_load(active_pixmap(e.object).c_str(), screen);
        // Without its chart or picture the item is given up, and the element prints nothing.
        if (!item->payload) {
            sm_rw_item_free(item);
            return nullptr;
        }
        item->width = std::max(1, e.w / CELL);
        item->length = item->width;
    } else {
        return nullptr;
    }
    item->x = e.x;
    item->y = e.y;
    item->w = e.w;
    item->h = e.h;
    // The part left of the page is cut off: x -150 and w 400 become x 0 and w 250. This must come
    // before the column and the text width are derived.
    if (item->x < 0) {
        item->w += item->x;
        item->x = 0;
    }
    item->column = item->x / CELL;
    if (item->flags & RW_ITEM_TEXT_KIND)
        item->width = item->w / CELL;
    // Web texts go with the first line only, so a tall element does not carry them again on each
    // line.
    if (!continuation)
        item->web = sm_rw_web_texts_of_widget(&e);
    return item;
}

BOX_REC *sm_rw_area_marker_first(SCREEN_REC *screen)
{
    // Markers are the boxes flagged BX_LAYOUT, met in the order of the screen's box list; collect
    // skips them, so they print nothing themselves.
    BOX_REC *b = screen ? screen->boxes : nullptr;
    while (b && !(b->box_flags & BX_LAYOUT))
        b = b->next;
    return b;
}

BOX_REC *sm_rw_area_marker_next(BOX_REC *marker)
{
    BOX_REC *b = marker ? marker->next : nullptr;
    while (b && !(b->box_flags & BX_LAYOUT))
        b = b->next;
    return b;
}

// Answers the marker's line, and through out its exact position when what is RW_MARKER_POSITION. A
// null marker answers 0 and leaves out untouched.
int32_t sm_rw_area_marker_pos(BOX_REC *marker, int what, int32_t *out)
{
    if (!marker)
        return 0;
    Collect c;
    SCREEN_REC *screen = marker->h.owner;
    c.gui = sm_rw_layout_gui(screen);
    c.ch = cell_of(screen, ADDIN_CELL_HEIGHT);
    int32_t position = to_cells(marker_top(&c, marker), c.ch);
    if (what == RW_MARKER_POSITION && out)
        *out = position;
    return position / CELL;
}

const char *sm_rw_area_marker_name(BOX_REC *marker) { return marker ? obj_name(marker) : nullptr; }
