/*
 * indicators.cpp - scroll and shift indicators marked for redrawing: which
 * arrows are on and where the shift-bar thumb stands. Drawing them is the
 * display's.
 */
#include <cstring>

#include "arraystate.h"
#include "korv/foundation.h"
#include "korv/model/datacells.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/fieldacc.h"
#include "refinternal.h"

namespace {
enum { OPT_IND_OPTIONS = 29, OPT_READ = 65535, IND_SHIFT = 3 };
enum { SCREEN_NO_INDICATORS = 0x80 };
enum : uint16_t { WR_SCROLL_STATE = 2, WR_SHIFT_THUMB = 8, WR_SHIFT_ARROWS = 0x10, WR_SCROLL_BAR = 0x20 };
// The POS bits say where an arrow may stand and the ON bits whether it is lit, so an update can
// recompute ON without losing the layout.
enum { SHIFT_BAR = 1, IND_LEFT_POS = 0x10, IND_RIGHT_POS = 0x20, IND_LEFT_ON = 0x01, IND_RIGHT_ON = 0x02 };
enum { ATTR_BLANK = 8 };

bool ldb_screen(const WIDGET_REC *w) { return w->h.owner && (w->h.owner->flags & SF_LDB); }

// Bits are only ORed in, so requests pile up until something clears them. A widget with no owner
// keeps its bits but has no screen to flag.
void redraw(WIDGET_REC *w, uint16_t bits)
{
    w->widget_flags |= bits;
    if (w->h.owner)
        w->h.owner->flags |= SF_FIELDS_CHANGED;
}

/* The display last drew the element (its attribute lacks BLANK). */
bool displayed(FIELD_REC *e)
{
    // Without a field_display hook every element counts as not displayed, so no shift arrow is lit
    // and no scroll thumb is worked out.
    auto display = data_cells().field_display;
    return display && !(display(e) & ATTR_BLANK);
}
} // namespace

SHIFT_INFO *widget_shift(const WIDGET_REC *w)
{
    if (!w || !(w->ext_bits & 1))
        return nullptr;
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_SHIFT);
    return b ? ext_data<SHIFT_INFO>(b) : nullptr;
}

// A field outside an array marks only its own widget. Otherwise the whole ring is marked, because
// synchronised arrays scroll together; AF_NO_INDICATORS is tested only on the array of the given
// element.
void array_mark_scroll_redraw(FIELD_REC *e)
{
    if (!e || ldb_screen(e->widget))
        return;
    ARRAY_INFO *info = elem_array_info(e);
    if (!info) {
        redraw(e->widget, WR_SCROLL_STATE);
        return;
    }
    if (info->flags & AF_NO_INDICATORS)
        return;
    ARRAY_INFO *a = info;
    do {
        redraw(a->widget, WR_SCROLL_BAR);
        a = a->ring_next;
    } while (a != info);
}

// Recomputes the lit state of one element's arrows from the text hidden on each side. The element
// must lie in its widget's elements array, since its index is taken from the pointer distance.
static void element_shift_arrows(FIELD_REC *e, SHIFT_INFO *sh)
{
    WIDGET_REC *w = e->widget;
    SCREEN_REC *s = w->h.owner;
    if (sm_option(OPT_IND_OPTIONS, OPT_READ) == 0 || ldb_screen(w) || (s && (s->flags & SCREEN_NO_INDICATORS)) ||
        sh->increment == 0)
        return;
    int index = static_cast<int>(e - w->elements);
    uint8_t &cell = sh->indicators[index];
    bool shown = displayed(e);
    int full = sh->full_length, length = w->elem_length;
    if (cell & IND_LEFT_POS) {
        cell &= static_cast<uint8_t>(~IND_LEFT_ON);
        // The offset is the number of characters hidden on the left. In a right-justified field
        // leading blanks are padding and do not count: with offset 3 and two leading blanks, n
        // ends at 1 and the arrow is lit; with offset 2 it ends at 0.
        int n = sh->offset;
        if (element_rtjust(e))
            for (int i = 0; i < full && e->text[i] == ' ' && n > 0; ++i)
                --n;
        if (shown && n > 0)
            cell |= IND_LEFT_ON;
    }
    if (cell & IND_RIGHT_POS) {
        cell &= static_cast<uint8_t>(~IND_RIGHT_ON);
        // Characters hidden on the right: full length 20, element length 8 and offset 5 leave 7.
        // Unless the field is right-justified, trailing blanks are taken off, so seven or more of
        // them put the arrow out.
        int n = full - length - sh->offset;
        if (!element_rtjust(e))
            for (int i = full - 1; i >= 0 && e->text[i] == ' ' && n > 0; --i)
                --n;
        if (shown && n > 0)
            cell |= IND_RIGHT_ON;
    }
    redraw(w, WR_SHIFT_ARROWS);
}

void widget_shift_indicator_update(WIDGET_REC *w)
{
    SHIFT_INFO *sh = widget_shift(w);
    if (!sh || ldb_screen(w) || sh->increment == 0)
        return;
    int full = sh->full_length, length = w->elem_length;
    // Nothing can be shifted when the element shows the full length. The return also keeps the
    // divisor full - length below above zero.
    if (length >= full)
        return;
    if (!(sh->options & SHIFT_BAR)) {
        for (int k = 0; k < w->elem_count; ++k) {
            element_shift_arrows(&w->elements[k], sh);
            field_mark_changed(&w->elements[k]);
        }
        return;
    }
    if (length < 2)
        sh->indicator_pos = 255;
    else {
        // Maps the offset to 0 through length - 3, rounded to the nearest step. Length 13, full
        // length 33 and offset 10 give (100 + 10) / 20 = 5, and the last offset, 20, gives 10.
        // Length 2 with full length 3 and offset 1 gives -1, hence the clamp to 0.
        int thumb = ((length - 3) * sh->offset + (full - length) / 2) / (full - length);
        sh->indicator_pos = static_cast<uint8_t>(thumb < 0 ? 0 : thumb);
    }
    redraw(w, WR_SHIFT_THUMB);
}

namespace {
enum { OPT_IND_PLACEMENT = 30, IND_SCROLL = 12 };
enum { IND_FULL = 0, IND_FLDENTRY = 256, IND_FLDLEFT = 512, IND_FLDCENTER = 768, IND_FLDRIGHT = 1024 };
enum { UP_POS = 0x10, DOWN_POS = 0x20, UP_ON = 0x01, DOWN_ON = 0x02, BORDER_STYLE_LOST_EDGE = 128 };
enum : uint16_t { WR_SCROLL_ARROWS = 4 };

/* A screen cell that may hold an indicator. */
bool free_cell(SCREEN_REC *s, int row, int column)
{
    if (row < 0 || column < 0 || row >= s->lines || column >= s->columns)
        return false;
    // With this border style the outermost rows and columns are refused as well.
    if ((s->border_style & BORDER_STYLE_LOST_EDGE) &&
        (row == 0 || column == 0 || row == s->lines - 1 || column == s->columns - 1))
        return false;
    for (REGION_REC *r = s->regions; r; r = r->next)
        if (r->row == row && column >= r->column && column < r->column + r->length)
            return false;
    // Every element on the screen blocks its own cells, those of the array being laid out
    // included.
    for (int f = 0; f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        if (e->row == row && column >= e->column && column < e->column + e->widget->elem_length)
            return false;
    }
    return true;
}

// Lights or puts out the arrows at the positions that array_indicators_layout marked; a column
// without a position bit is left as it is.
void arrows(ARRAY_INFO *a)
{
    WIDGET_REC *w = a->widget;
    int elements = w->elem_count;
    bool up, down;
    // A full circular array can be scrolled on from either end, so both arrows are lit, except
    // when it can hold only one occurrence.
    if ((a->flags & AF_CIRCULAR) && a->held_count == static_cast<uint32_t>(a->maximum) && a->maximum != 1) {
        up = down = true;
    } else {
        up = a->first_shown != 1;
        // Something lies below when the occurrence after the last shown one exists: with
        // first_shown 3 and 5 elements, 3 to 7 are visible and held_count must be at least 8.
        down = static_cast<int64_t>(a->held_count) >= static_cast<int64_t>(a->first_shown) + elements;
    }
    int length = w->elem_length;
    int placement = sm_option(OPT_IND_PLACEMENT, OPT_READ);
    // The placement option narrows the full width to a single column; with length 8 the centre is
    // column 3. IND_FLDLEFT has no case of its own and takes the default, column 0.
    int from = 0, to = length - 1;
    switch (placement) {
    case IND_FULL: break;
    case IND_FLDENTRY: from = to = element_rtjust(&w->elements[0]) ? length - 1 : 0; break;
    case IND_FLDCENTER: from = to = (length - 1) / 2; break;
    case IND_FLDRIGHT: from = to = length - 1; break;
    default: from = to = 0; break;
    }
    uint8_t *cells = array_cells(a);
    for (int c = from; c <= to && c >= 0; ++c) {
        if (cells[c] & UP_POS)
            cells[c] = static_cast<uint8_t>(up ? cells[c] | UP_ON : cells[c] & ~UP_ON);
        if (cells[c] & DOWN_POS)
            cells[c] = static_cast<uint8_t>(down ? cells[c] | DOWN_ON : cells[c] & ~DOWN_ON);
    }
    redraw(w, WR_SCROLL_ARROWS);
}
} // namespace

// Gives 0 through elements - 3 for the thumb, or 255 when there are too few elements for one or
// exactly as many occurrences as elements, which would also make the divisor zero.
int array_thumb(ARRAY_INFO *a)
{
    int elements = a->widget->elem_count;
    int64_t held = a->held_count;
    if (elements <= 3 || held == elements)
        return 255;
    // Rounded to the nearest step: 10 elements, 30 occurrences and first_shown 11 give (70 + 10) /
    // 20 = 4, and first_shown 21, the last page, gives 7.
    return static_cast<int>(((elements - 3) * (static_cast<int64_t>(a->first_shown) - 1) + (held - elements) / 2) /
                            (held - elements));
}

void array_indicators_layout(WIDGET_REC *w)
{
    SCREEN_REC *s = w->h.owner;
    ARRAY_INFO *info = widget_array(w);
    if (!info || !s || ldb_screen(w))
        return;
    std::memset(array_cells(info), 0, w->elem_length);
    info->thumb = 0;
    FIELD_REC *first = &w->elements[0];
    if (info->flags & AF_VSCROLL_BAR) {
        info->thumb = 255;
        FIELD_REC *second = w->elem_count > 1 ? &w->elements[1] : nullptr;
        // A scroll bar needs the elements stacked in one column, which is judged by the first two.
        // Otherwise the array loses its scroll bar flag.
        if (!second || (second->column == first->column && second->row == first->row + 1))
            redraw(w, WR_SCROLL_BAR);
        else
            info->flags &= static_cast<uint8_t>(~AF_VSCROLL_BAR);
        return;
    }
    if (!(sm_option(OPT_IND_OPTIONS, OPT_READ) & IND_SCROLL) || (info->flags & AF_NO_INDICATORS))
        return;
    FIELD_REC *last = &w->elements[w->elem_count - 1];
    uint8_t *cells = array_cells(info);
    for (int c = 0; c < w->elem_length; ++c) {
        bool up = true, down = true;
        // A position needs three free cells in a row, its own and one on either side. For an array
        // at screen column 0, c = 0 is refused because column -1 is off the screen, while c = 1
        // tests columns 0 to 2.
        for (int d = -1; d <= 1; ++d) {
            up = up && free_cell(s, first->row - 1, first->column + c + d);
            down = down && free_cell(s, last->row + 1, last->column + c + d);
        }
        if (up)
            cells[c] |= UP_POS;
        if (down)
            cells[c] |= DOWN_POS;
    }
}

// Brings thumbs and arrows of the whole ring up to date. Arrays whose first element is not
// displayed keep their old values.
void array_indicators_update(WIDGET_REC *w)
{
    ARRAY_INFO *info = widget_array(w);
    SCREEN_REC *current = model().current_screen;
    if (!info || (current && (current->flags & SCREEN_NO_INDICATORS))) {
        redraw(w, WR_SCROLL_STATE);
        return;
    }
    ARRAY_INFO *a = info;
    do {
        // Drops the request left by array_mark_scroll_redraw, which is being answered here.
        a->widget->widget_flags &= static_cast<uint16_t>(~WR_SCROLL_BAR);
        if (displayed(&a->widget->elements[0])) {
            if (a->flags & AF_VSCROLL_BAR) {
                redraw(a->widget, WR_SCROLL_STATE);
                a->thumb = static_cast<uint8_t>(array_thumb(a));
            } else {
                redraw(a->widget, WR_SCROLL_STATE);
                a->thumb = 0;
                if (sm_option(OPT_IND_OPTIONS, OPT_READ) & IND_SCROLL)
                    arrows(a);
            }
        }
        a = a->ring_next;
    } while (a != info);
}
