/*
 * fields.cpp - painting a window's elements into the compose line: their
 * text or pad characters, the marks of radio buttons and check boxes, group
 * marks, mnemonics, drop-down markers and the shift and scroll indicators.
 * The current field's widget is painted last so that it wins.
 */
#include "korv/display/paint.h"

#include <algorithm>
#include <cstring>

#include "dispstate.h"
#include "korv/display/compose.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/rect.h"
#include "korv/foundation/options.h"
#include "korv/foundation/video.h"
#include "korv/model/edits.h"
#include "korv/model/containers.h"
#include "korv/model/objects.h"
#include "paintint.h"
#include "winstack.h"

namespace {
enum { VC_INDICATORS = 22, VC_DROPDOWN_MARK = 80, WT_CONTAINER_BOX = 15, GROUP_MARK_BOX = 0x04 };
enum { IND_BLANK = 0, IND_LEFT = 1, IND_RIGHT = 2, IND_UP = 5, IND_DOWN = 6 };
enum { SHIFT_BAR = 0x01, ARRAY_BAR = 0x01, NO_INDICATORS = 0x80 };

// A missing entry, an index past its end and a zero byte all give a space, which put_clipped then
// leaves unpainted.
unsigned char indicator(int i)
{
    const unsigned char *p = video_entry(VC_INDICATORS);
    return p && static_cast<size_t>(i) < video_entry_size(VC_INDICATORS) && p[i] ? p[i] : ' ';
}

bool hidden(WIDGET_REC *w)
{
    return (w->ext_bits & HIDDEN) || container_first_hidden(w);
}

SHIFT_INFO *shift_of(WIDGET_REC *w)
{
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_SHIFT);
    return b ? ext_data<SHIFT_INFO>(b) : nullptr;
}

/* The element's text from the shift offset. */
const char *shown_text(FIELD_REC *e)
{
    if (!e->text)
        return "";
    SHIFT_INFO *sh = shift_of(e->widget);
    // Without shift data the offset is 0. An offset at or past the end shows nothing: "ABCDEF"
    // from 2 gives "CDEF", from 6 gives an empty text.
    size_t offset = sh ? sh->offset : 0;
    size_t n = std::strlen(e->text);
    return offset < n ? e->text + offset : "";
}

uint32_t indicator_attr(FIELD_REC *e, SCREEN_REC *s, int active)
{
    auto flags = display_cells().app_property_flags;
    uint32_t attr;
    // With this property the indicator ignores the field's own look and takes the window's
    // background, with foreground 7, or 0 on backgrounds 3, 6 and 7. A background of 0x0100 gives
    // 0x0107, one of 0x0300 stays 0x0300.
    if (flags && (flags() & 0x40)) {
        uint32_t bg = s->attribute & A_BACKGROUND;
        uint32_t colour = bg >> 8;
        attr = bg | ((colour == 3 || colour == 6 || colour == 7) ? 0u : 7u);
    } else {
        // Blank and underline are dropped so that the mark shows beside a concealed field and is
        // not underlined with it.
        attr = field_effective_attr(e) & ~(A_BLANK | A_UNDERLN);
    }
    return attr_active_map(attr, active, 1);
}

// A space is not written, so whatever was composed in that cell earlier stays. The bounds test is
// what keeps the index inside the part of the line being composed.
void put_clipped(int col, int first, int last, unsigned char ch, uint32_t attr)
{
    if (col >= first && col <= last && ch != ' ') {
        dlines().compose_chars[col] = ch;
        dlines().compose_attrs[col] = attr;
    }
}

// Marks the cells just outside each element on this line. An element at column 10 with length 5
// has its left mark in column 9 and its right mark in column 15, before the window's origin is
// added.
void shift_indicators(WIDGET_REC *w, int line, int first, int last, int active)
{
    SHIFT_INFO *sh = shift_of(w);
    if (!sh || !sh->increment)
        return;
    SCREEN_REC *s = w->h.owner;
    int off_l = s->origin_line, off_c = s->origin_column;
    if (sh->options & SHIFT_BAR)
        return; /* the shift bar belongs to the scroll-bar painter */
    // A surrounding box takes up the cells beside the elements, so a boxed widget shows no
    // indicators; the option can also turn them all off.
    if (edit_find(&w->h.extensions, SURROUND_BOX_EDIT) || !option_value(IND_OPTIONS_OPT))
        return;
    for (int i = 0; i < w->elem_count; ++i) {
        FIELD_REC *e = &w->elements[i];
        if (e->row + off_l != line)
            continue;
        // The indicator bytes run parallel to the elements. Bits 0x10 and 0x20 choose the left and
        // right place, bits 0x01 and 0x02 choose the arrow there; without the lower bit the blank
        // indicator is used.
        int bits = sh->indicators[i];
        uint32_t attr = indicator_attr(e, s, active);
        if (bits & 0x10)
            put_clipped(e->column + off_c - 1, first, last, indicator(bits & 0x01 ? IND_LEFT : IND_BLANK), attr);
        if (bits & 0x20)
            put_clipped(e->column + off_c + w->elem_length, first, last,
                        indicator(bits & 0x02 ? IND_RIGHT : IND_BLANK), attr);
    }
}

// Works on two lines only, the one above the first element and the one below the last, and puts a
// mark over or under single columns of the element.
void scroll_indicators(WIDGET_REC *w, int line, int first, int last, int active)
{
    if (!w->array_info || w->widget_type == WT_OPTION_MENU || w->widget_type == WT_COMBO)
        return;
    ARRAY_INFO *a = ext_data<ARRAY_INFO>(w->array_info);
    if ((a->flags & ARRAY_BAR) || edit_find(&w->h.extensions, SURROUND_BOX_EDIT) || !option_value(IND_OPTIONS_OPT))
        return;
    SCREEN_REC *s = w->h.owner;
    FIELD_REC *firstel = &w->elements[0], *lastel = &w->elements[w->elem_count - 1];
    // The per-column bytes lie directly behind the ARRAY_INFO record, one for each column of the
    // element's length, so the two must stay in one block.
    const unsigned char *cells = reinterpret_cast<const unsigned char *>(a + 1);
    bool above = firstel->row + s->origin_line - 1 == line;
    bool below = lastel->row + s->origin_line + 1 == line;
    if (!above && !below)
        return;
    FIELD_REC *e = above ? firstel : lastel;
    uint32_t attr = indicator_attr(e, s, active);
    for (int k = 0; k < w->elem_length; ++k) {
        int bits = cells[k];
        int col = e->column + s->origin_column + k;
        // Place bit and arrow bit must both be set. Unlike the shift indicators, a place without
        // its arrow paints nothing.
        if (above && (bits & 0x10) && (bits & 0x01))
            put_clipped(col, first, last, indicator(IND_UP), attr);
        if (below && (bits & 0x20) && (bits & 0x02))
            put_clipped(col, first, last, indicator(IND_DOWN), attr);
    }
}

// Draws the selected or unselected mark of a group member at some distance from its text. It runs
// after the element's own cells are filled and so can overwrite them.
void group_mark(FIELD_REC *e, int first, int last, int active)
{
    WIDGET_REC *w = e->widget;
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_GROUP_MEMBER);
    GROUP_REC *g = b ? ext_data<GROUP_MEMBER>(b)->group : nullptr;
    if (!g || !(g->group_flags & GROUP_MARK_BOX))
        return;
    int len = 0;
    // The widget's own CKBOX edit comes first and the group's is the fallback. Three bytes are
    // needed: the distance to the left, then the attribute's high and low byte.
    edit_item *ck = edit_find_len(&w->h.extensions, CKBOX, &len);
    if (!ck)
        ck = edit_find_len(&g->h.extensions, CKBOX, &len);
    if (!ck || len < 3)
        return;
    // Elements without text, and those whose text is concealed, get no mark.
    if (paint_blank(e->text) || (field_effective_attr(e) & A_BLANK))
        return;
    SCREEN_REC *s = w->h.owner;
    const unsigned char *mark = video_entry((e->flags[2] & FB2_SELECTED) ? VC_GROUP_MARK : VC_GROUP_UNMARK);
    // With column 20 and a first byte of 4 the mark goes to column 16, plus the window's origin.
    // Bytes 0x01 and 0x07 make the attribute 0x0107.
    int col = e->column - ck[0] + s->origin_column;
    uint32_t attr = attr_active_map(static_cast<uint32_t>((ck[1] << 8) | ck[2]), active, 1);
    if (col >= first && col <= last && mark && *mark) {
        dlines().compose_chars[col] = *mark;
        dlines().compose_attrs[col] = attr;
    }
}
} // namespace

// A null text counts as blank, as does an empty one, so callers need not test the pointer first.
bool paint_blank(const char *text)
{
    if (!text)
        return true;
    for (; *text; ++text)
        if (*text != ' ')
            return false;
    return true;
}

// Paints one element on the line being composed; the caller has already matched the row. The data
// cells are filled first, and the mnemonic, group mark and drop-down mark are laid on top, so
// their order matters.
void element_paint(FIELD_REC *e, int first, int last, int active)
{
    WIDGET_REC *w = e->widget;
    SCREEN_REC *s = w->h.owner;
    DISPLAY_LINES &l = dlines();
    int col0 = e->column + s->origin_column;
    int len = w->elem_length;
    bool design = s->flags & SF_DESIGN;
    bool marked = w->widget_type == WT_RADIO || w->widget_type == WT_CHECK;
    int data_col = col0, data_len = len;
    uint32_t attr = attr_active_map(field_effective_attr(e), active, 1);
    auto replace = display_cells().text_replace_pending;
    // The selection look appears only while typing would replace the text: the element is the
    // current field of the top window, outside design mode, and the hook confirms it.
    if (s->cur_field == e && s == stack_top() && !design && replace && replace(e))
        attr = (attr & ~static_cast<uint32_t>(option_value(TXT_SELECT_MASK_OPT))) ^
               static_cast<uint32_t>(option_value(TXT_SELECT_ATTR_OPT));
    // Radio buttons and check boxes spend their first four cells on the mark and a space. With
    // length 10 the text gets six cells from col0 + 4; with length 3 only the mark fits and
    // data_len is 0.
    if (marked) {
        // Outside design mode an element without text loses its brackets too, so unused
        // occurrences leave no trace. In design mode they stay visible.
        bool empty = paint_blank(e->text) && !design;
        bool on = (e->flags[2] & FB2_SELECTED) && !empty;
        char cells[4] = {w->widget_type == WT_RADIO ? '(' : '[',
                         on ? (w->widget_type == WT_RADIO ? 'x' : 'X') : ' ',
                         w->widget_type == WT_RADIO ? ')' : ']', ' '};
        if (empty)
            cells[0] = cells[1] = cells[2] = ' ';
        for (int i = 0; i < 4 && i < len; ++i)
            line_fill_span(first, last, col0 + i, cells[i], 1, attr & ~A_BLANK);
        data_col += 4;
        data_len = std::max(len - 4, 0);
    }
    const char *text = shown_text(e);
    int n = static_cast<int>(std::min(std::strlen(text), static_cast<size_t>(data_len)));
    // Concealed text is shown as pad characters over its significant part. A left-justified "ab  "
    // gives two pads, then two spaces; a right-justified "  12" gives two spaces, then two pads.
    // Text of spaces only leaves lo above hi and gives no pads.
    if (attr & A_BLANK) {
        int lo = 0, hi = -1;
        if (e->flags[2] & FB2_RTJUST) {
            for (lo = 0; lo < n && text[lo] == ' '; ++lo) {
            }
            hi = n - 1;
        } else {
            for (hi = n - 1; hi >= 0 && text[hi] == ' '; --hi) {
            }
        }
        int pad = field_pad_char(e);
        for (int i = 0; i < data_len; ++i)
            line_fill_span(first, last, data_col + i, i >= lo && i <= hi ? pad : ' ', 1, attr & ~A_BLANK);
    } else {
        // The cast keeps character codes above 127 from becoming negative where char is signed.
        for (int i = 0; i < data_len; ++i)
            line_fill_span(first, last, data_col + i, i < n ? static_cast<unsigned char>(text[i]) : ' ', 1, attr);
    }
    int acc_len = 0;
    edit_item *acc = edit_find_len(&w->h.extensions, ACCEL, &acc_len);
    // The offset counts from the start of the text, behind any mark cells, and 255 means no
    // mnemonic is painted. Only the attribute is changed, so the character filled in above stays.
    if (acc && acc_len > 0 && acc[0] != 255) {
        int c = data_col + acc[0];
        if (c >= first && c <= last && acc[0] < data_len) {
            // A menu item's mnemonic is accented only while the item is not current; the current
            // one keeps its uniform look.
            if (e->flags[1] & FB1_MENU) {
                if (s->cur_field != e)
                    l.compose_attrs[c] = attr | static_cast<uint32_t>(option_value(MB_ACCATT_OPT));
            } else {
                auto can = display_cells().can_take_cursor;
                SCREEN_REC *saved = model().current_screen;
                // The question is asked with this element's window as the current screen. The
                // former one must be put back at once, since painting may be for a window that is
                // not current.
                model().current_screen = s;
                bool enterable = can && can(e, 0x42);
                model().current_screen = saved;
                if (enterable)
                    l.compose_attrs[c] = ((attr & static_cast<uint32_t>(option_value(AC_KEEPATTRS_OPT))) |
                                          static_cast<uint32_t>(option_value(AC_SETATTRS_OPT))) ^
                                         static_cast<uint32_t>(option_value(AC_SWATTRS_OPT));
            }
        }
    }
    if (w->widget_type == WT_FIELD)
        group_mark(e, first, last, active);
    // Only the first element carries the drop-down mark, in the cell just right of its data.
    if ((w->widget_type == WT_OPTION_MENU || w->widget_type == WT_COMBO) && e == &w->elements[0]) {
        const unsigned char *mark = video_entry(VC_DROPDOWN_MARK);
        if (mark && *mark)
            line_fill_span(first, last, col0 + len, *mark, 1, attr & ~A_BLANK);
    }
}

// Paints the part of one widget that falls on this line. The box comes first, then the indicators,
// then the elements, so that later layers win where they share cells.
void widget_paint(WIDGET_REC *w, int line, int first, int last, int active)
{
    SCREEN_REC *s = w->h.owner;
    int off_l = s->origin_line, off_c = s->origin_column;
    FIELD_REC *firstel = &w->elements[0], *lastel = &w->elements[w->elem_count - 1];
    // The early exits leave a margin of one cell on every side for box and indicators. A vertical
    // scale is exempt because its track runs down over more rows than its elements show.
    if (w->widget_type != WT_VSCALE) {
        if (line < firstel->row + off_l - 1 || line > lastel->row + off_l + 1)
            return;
        if (last < firstel->column + off_c - 1 || first > lastel->column + off_c + w->elem_length)
            return;
    }
    int box_len = 0;
    if (edit_item *box = edit_find_len(&w->h.extensions, SURROUND_BOX_EDIT, &box_len))
        surround_box_paint(w, box, box_len, line, first, last, active);
    if (!(s->flags & NO_INDICATORS)) {
        shift_indicators(w, line, first, last, active);
        scroll_indicators(w, line, first, last, active);
    }
    for (int i = 0; i < w->elem_count; ++i) {
        FIELD_REC *e = &w->elements[i];
        // Scales are called for each line without a row test: scale_paint itself decides between
        // bar, label and nothing.
        if (w->widget_type == WT_HSCALE || w->widget_type == WT_VSCALE)
            scale_paint(e, line, first, last, active);
        else if (e->row + off_l == line)
            element_paint(e, first, last, active);
    }
}

// Goes through the field table to find each widget once, at its first element, and holds back the
// current field's widget until the end. A window without a current field has just the one pass.
void window_fields_paint(SCREEN_REC *s, int line, int first, int last, int active)
{
    bool design = s->flags & SF_DESIGN;
    WIDGET_REC *current = s->cur_field ? s->cur_field->widget : nullptr;
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *e = s->fields[i];
        if (!e)
            continue;
        WIDGET_REC *w = e->widget;
        // Later occurrences are skipped because widget_paint handles the whole array in one call.
        if (e != &w->elements[0] || w == current)
            continue;
        if (!design && hidden(w))
            continue;
        if (w->widget_type == WT_CONTAINER_BOX && !design && hidden(w))
            continue;
        if (w->ext_bits & EXT_BITS_GRID_COLUMN) /* grid members are painted by their grid */
            continue;
        widget_paint(w, line, first, last, active);
    }
    if (!current || (!design && hidden(current)))
        return;
    // A current widget inside a grid cannot be painted alone, since its cells depend on the grid's
    // columns and scrolling; its whole grid is painted again over the others.
    if (!(current->ext_bits & EXT_BITS_GRID_COLUMN))
        widget_paint(current, line, first, last, active);
    else if (BOX_REC *grid = grid_of_member(current)) /* on top, with its current cell */
        grid_paint(grid, line, first, last, active);
}
