/*
 * charprev.cpp - a page of a report output file drawn on the character
 * terminal: texts as display-text regions, box pieces as line-drawing
 * characters, pictures and charts as boxes in their place.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "korv/display/window.h"
#include "korv/foundation.h"
#include "korv/foundation/video.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/regions.h"
#include "korv/model/runtime.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "metafile.h"
#include "rwcharprev.h"
#include "rwgui.h"

namespace {

/* blue text on white */
enum { BEGIN_LINES = 68, BEGIN_COLUMNS = 80, TEXT_ATTRIBUTE = 1793, HUNDREDTHS = 100 };
// The screen, and the box on it, that picture_box copies for a placeholder.
const char TEMPLATE_SCREEN[] = "rptvuetp";
const char BOX_TEMPLATE[] = "box_template";

// Handed to record through the player's user pointer: the page size that clips the drawing, the
// cell size that turns positions into cells, and the margins in whole cells.
struct Page {
    RW_CHAR_PREVIEW *size;
    int32_t cell_width, cell_height;
    int left_columns, top_lines;
};

/* The graphics character of a box piece, from the terminal's borders. */
char box_char(int kind)
{
    int index;
    switch (kind) {
    case RW_BOX_HLINE: index = 9; break;
    case RW_BOX_TOP_RIGHT: index = 10; break;
    case RW_BOX_TOP_LEFT: index = 8; break;
    case RW_BOX_BOTTOM_RIGHT: index = 15; break;
    case RW_BOX_BOTTOM_LEFT: index = 13; break;
    // Vertical lines and kinds not listed above share this entry.
    default: index = 11; break;
    }
    // When the border table is missing or too short for the index, plain characters stand in: a
    // dash, a bar or a plus.
    const unsigned char *p = video_entry(VC_BORDERS);
    if (p && video_entry_size(VC_BORDERS) > static_cast<size_t>(index))
        return static_cast<char>(p[index]);
    return kind == RW_BOX_HLINE ? '-' : kind == RW_BOX_VLINE || kind > RW_BOX_BOTTOM_LEFT ? '|' : '+';
}

/* row and column count from 0, the screen's own coordinates. */
void region_at(SCREEN_REC *s, const Page &p, int row, int column, const char *text, int length)
{
    /* nothing outside the page drawn */
    if (column < 0 || row < 0 || column >= p.size->columns || row >= p.size->lines)
        return;
    // Cuts the text at the right page edge: at column 70 of an 80-column page, 20 characters
    // shrink to 10.
    length = std::min({length, p.size->columns - column, 255});
    if (length > 0)
        region_new(s, row, column, length, TEXT_ATTRIBUTE, text);
}

// Copies the template box into s, then stretches it to the item's place. Without the template
// screen or its box, nothing is drawn.
void picture_box(SCREEN_REC *s, const Page &p, int row, int column, const RW_ITEM &item)
{
    if (column >= p.size->columns || row >= p.size->lines)
        return;
    // w and h count hundredths of a cell, so w 1250 gives 12 columns. A tiny picture still gets
    // one cell, and the page edge limits a large one.
    int width = std::min(std::max(1, item.w / HUNDREDTHS), p.size->columns - column);
    int height = std::min(std::max(1, item.h / HUNDREDTHS), p.size->lines - row);
    if (sm_r_at_cur(TEMPLATE_SCREEN) != 0)
        return;
    // The template is expected to be the current screen now; the test against s keeps the drawn
    // screen from serving as its own template. The copy is made before the template screen is
    // closed, while its box can still be read.
    SCREEN_REC *templ = model().current_screen;
    auto *from = static_cast<BOX_REC *>(screen_object_find(BOX_TEMPLATE, templ));
    BOX_REC *box = from && templ != s ? box_copy(s, from) : nullptr;
    sm_close_screen();
    if (!box)
        return;
    int id = sm_prop_objid_of(PROP_SPACE_API, box);
    sm_prop_set_int(id, sm_prop_name_to_id("start_row"), row);
    sm_prop_set_int(id, sm_prop_name_to_id("start_column"), column);
    sm_prop_set_int(id, sm_prop_name_to_id("end_row"), row + height);
    sm_prop_set_int(id, sm_prop_name_to_id("end_column"), column + width);
}

// The player's callback. It answers 0 throughout, since any other value would stop the playback.
// Line and end-page records carry no decoded data and are passed over by the null test.
int record(int type, void *data, void *user)
{
    const Page &p = *static_cast<Page *>(user);
    SCREEN_REC *s = model().current_screen;
    if (!data || !s)
        return 0;
    const RW_META_ITEM &m = *static_cast<RW_META_ITEM *>(data);
    const RW_ITEM &item = m.item;
    /* the page's cells from 0 */
    int row = m.position / p.cell_height + p.top_lines;
    // With x 1050, a left margin of 5 columns and lead 1, the column is 10 + 5 + 1 = 16.
    int column = item.x / HUNDREDTHS + p.left_columns + item.lead;
    switch (type) {
    case RW_META_TEXT: {
        auto *t = static_cast<RW_ITEM_TEXT *>(item.payload);
        if (t && t->text && !(t->style & RW_STYLE_BLANK))
            region_at(s, p, row, column, t->text, item.length);
        break;
    }
    case RW_META_BOX: {
        auto *b = static_cast<RW_ITEM_BOX *>(item.payload);
        if (!b)
            break;
        int run = b->box_kind == RW_BOX_HLINE ? std::max(1, item.w / HUNDREDTHS) : 1;
        char line[256];
        // Leaves room in line for the closing 0 byte.
        run = std::min(run, 255);
        std::memset(line, box_char(b->box_kind), static_cast<size_t>(run));
        line[run] = '\0';
        region_at(s, p, row, column, line, run);
        break;
    }
    case RW_META_CHART:
        // The placeholder needs no chart data, so the file the player extracted it to is removed
        // here.
        if (auto *c = static_cast<RW_ITEM_CHART *>(item.payload); c && c->file)
            sm_file_remove(c->file);
        picture_box(s, p, row + 2, column + 2, item);
        break;
    case RW_META_PICTURE: picture_box(s, p, row + 2, column + 2, item); break;
    default: break;
    }
    return 0;
}

/* Every display-text region and box of the screen goes. */
void page_clear(SCREEN_REC *s)
{
    // The loop relies on region_free taking the region off the screen's list; the box loop relies
    // on box_free likewise.
    while (s->regions)
        region_free(s->regions);
    while (s->boxes)
        box_free(s->boxes);
}

// Clears the screen before looking at the file, so a call without one leaves it empty. The size
// must be set before playback because the drawing functions clip against it. The result is 0 even
// when playback stops early.
int page_show(RW_METAFILE *file, RW_CHAR_PREVIEW *size)
{
    SCREEN_REC *s = model().current_screen;
    if (!s || !size)
        return 0;
    page_clear(s);
    if (!file)
        return 0;
    Page p{size, sm_rw_metafile_info(file, 7), sm_rw_metafile_info(file, 8), 0, 0};
    // The info call answers 0 when there is no current page, so this also guards the divisions
    // below.
    if (p.cell_width <= 0 || p.cell_height <= 0)
        return 0;
    p.left_columns = sm_rw_metafile_info(file, 5) / p.cell_width;
    p.top_lines = sm_rw_metafile_info(file, 6) / p.cell_height;
    // A width of 12240 with cells of 144 gives 85 columns; the remainder of a partial cell is
    // dropped.
    size->columns = sm_rw_metafile_info(file, 3) / p.cell_width;
    size->lines = sm_rw_metafile_info(file, 4) / p.cell_height;
    sm_window_resize(s, size->lines + 2, size->columns + 2);
    sm_rw_metafile_play_page(file, record, &p);
    return 0;
}

} // namespace

// BEGIN must come first: it takes the address of a pointer in state and stores a new size record
// there. PAGE, APPEND and END take that pointer itself, and END frees it.
int sm_rw_char_preview(int operation, RW_METAFILE *file, void *state)
{
    SCREEN_REC *s = model().current_screen;
    switch (operation) {
    case RW_PREVIEW_BEGIN: {
        auto **cell = static_cast<RW_CHAR_PREVIEW **>(state);
        if (s)
            sm_window_resize(s, BEGIN_LINES, BEGIN_COLUMNS);
        // If the allocation fails the caller gets null, which the other operations accept.
        if (cell)
            *cell = new (std::nothrow) RW_CHAR_PREVIEW{BEGIN_COLUMNS, BEGIN_LINES};
        return 0;
    }
    case RW_PREVIEW_PAGE: return page_show(file, static_cast<RW_CHAR_PREVIEW *>(state));
    case RW_PREVIEW_END: delete static_cast<RW_CHAR_PREVIEW *>(state); return 0;
    case RW_PREVIEW_APPEND: {
        auto *size = static_cast<RW_CHAR_PREVIEW *>(state);
        if (!file || !size)
            return 0;
        Page p{size, sm_rw_metafile_info(file, 7), sm_rw_metafile_info(file, 8), 0, 0};
        if (p.cell_width <= 0 || p.cell_height <= 0)
            return 0;
        p.left_columns = sm_rw_metafile_info(file, 5) / p.cell_width;
        p.top_lines = sm_rw_metafile_info(file, 6) / p.cell_height;
        // Plays on from where the stream stands, without clearing or resizing, so the additions
        // join what is already drawn and the size set by the last PAGE still clips them.
        sm_rw_metafile_play_rest(file, record, &p);
        return 0;
    }
    default: return 0;
    }
}
