/*
 * actions.cpp - cursor actions of the logical keys: back-tab and last
 * field, the arrow keys under IN_VARROW and IN_HARROW, word, line and data
 * moves, and first-letter selection.
 */
#include "actions.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "entrycells.h"
#include "fieldpos.h"
#include "exitstep.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "maskref.h"
#include "navigate.h"

namespace {

// Moves the cursor for the logical keys, first inside the current field or array, then to another
// field or a free screen position. The arrow keys search for a target twice: once without moving,
// to learn whether there is one, and again to go there after the field's exit step has agreed. A
// result of -1 from the arrow moves means that there is nowhere to go, while 0 also covers a move
// that the exit step stopped. The options IN_VARROW, IN_HARROW and IN_WRAP choose among the
// searches. Targets are zero-based field indexes, while the sm_ calls take field numbers from 1.
enum : uint32_t { SF_ZOOM_VIEW = 8 };
enum { FB1_WRAP = 0x40, WT_RADIO = 6, WT_CHECK = 7, WT_LIST_BOX = 9, ROUTE_NAV_MASK = 0xFC };

SCREEN_REC *current() { return model().current_screen; }
FIELD_REC *field_at(int index) { return current()->fields[index]; }
int width_of(const FIELD_REC *e) { return e->widget->elem_length; }
bool menu_mode() { return screen_menu_mode(); }
bool validates() { return option_value(IN_VALID) == 0; }
bool wraps() { return option_value(IN_WRAP) != 0; }

// Columns scrolled off to the left in a shifting widget, 0 when it does not shift. Adding it turns
// a shown column into an offset in the data.
int shift_of(WIDGET_REC *w)
{
    SHIFT_INFO *sh = widget_shift(w);
    return sh ? sh->offset : 0;
}

/* The cursor's screen column. */
int cursor_column()
{
    // Inside a field the position comes from the widget; the screen's own cursor fields count when
    // the cursor is on no field.
    SCREEN_REC *s = current();
    FIELD_REC *e = cursor_element();
    return e ? e->column + e->widget->cursor_offset : s->cursor_column;
}

int cursor_line()
{
    FIELD_REC *e = cursor_element();
    return e ? e->row : current()->cursor_line;
}

bool entered_group() { return screen_entered(current()).group != 0; }

/* The cursor onto a field at a screen column (clamped into it) and the
   screen's mode after the field. */
int move_to_column(int index, int column)
{
    FIELD_REC *e = field_at(index);
    // The inner max keeps the upper bound from falling below 0, which clamp does not allow. For a
    // field at column 10 of width 5, column 20 gives offset 4 and column 3 gives offset 0, before
    // the shift is added.
    int offset = std::clamp(column - e->column, 0, std::max(width_of(e) - 1, 0)) + shift_of(e->widget);
    int r = sm_off_gofield(e->field_no, offset);
    // Menu fields and data fields need different modes, so the mode follows the field just
    // reached.
    sm_mnutogl((e->flags[1] & FB1_MENU) ? 1 : 2);
    return r;
}

// Moves like TAB or back-tab. With move 0 it gives the index found; otherwise it gives the result
// of the move, so callers test just the sign.
int arrow_tab(int direction, int flags, int move, bool edits)
{
    FIELD_REC *e = cursor_element();
    if (!e)
        return -1;
    if (!edits)
        flags |= NV_NO_EDITS;
    int occ = 0;
    int found = field_search_enterable(e->field_no - 1, &occ, flags, direction);
    if (found < 0)
        return found;
    // The search runs around the ends by itself, so a hit on the wrong side of the cursor shows
    // that it wrapped. From index 4 going forward, index 1 is refused when wrapping is off.
    if (!wraps() && (direction > 0 ? found < e->field_no - 1 : found > e->field_no - 1))
        return -1;
    if (!move)
        return found;
    if (direction > 0)
        return sm_o_gofield(found + 1, occ);
    // Going backwards the cursor enters at the field's last column, as if it had walked in from
    // the right.
    FIELD_REC *f = field_at(found);
    return sm_off_gofield(f->field_no, field_last_column(f) + shift_of(f->widget));
}

// Finds the field above or below that suits the IN_VARROW mode. With move 0 it gives the index and
// touches nothing; otherwise it goes there, keeping the screen column as far as the field allows.
int vertical_target(int direction, int flags, int move)
{
    SCREEN_REC *s = current();
    FIELD_REC *e = cursor_element();
    int mode = option_value(IN_VARROW);
    if (mode == OK_TAB || mode == OK_RESTRICT || mode == OK_TABNXT)
        return arrow_tab(direction, flags, move, mode == OK_TABNXT);
    int col = cursor_column(), line = cursor_line();
    // The columns a target must touch: the cursor's own for OK_COLM, the current field's span for
    // OK_SWATH, and the full screen width otherwise.
    int left = 0, right = s->columns - 1;
    if (mode == OK_COLM)
        left = right = col;
    else if (mode == OK_SWATH && e)
        left = e->column, right = e->column + width_of(e) - 1;
    int count = s->field_count, start = e ? e->field_no - 1 : -1;
    int chosen = -1, ct = 0, cv = 0;
    for (int step = 1; step <= count; ++step) {
        int i = start + direction * step;
        if (i < 0 || i >= count) {
            if (!wraps())
                break;
            // A step goes at most one field count past either end, so adding the count once is
            // enough to bring the index back into range.
            i = (i + count) % count;
        }
        if (i == start)
            break;
        FIELD_REC *c = field_at(i);
        int c_right = c->column + width_of(c) - 1;
        if (c->row == line || c_right < left || c->column > right)
            continue;
        if (field_enterable(i, 0, flags | ((c->flags[1] & FB1_MENU) ? NV_MENU : 0)) != 1)
            continue;
        int t = (c->row - line) * direction;
        if (t < 0)
            t += s->lines;
        // Zero when the cursor's column falls inside the field, else the distance to its nearer
        // edge.
        int v = col >= c->column && col <= c_right ? 0 : std::min(std::abs(col - c->column), std::abs(col - c_right));
        if (chosen < 0) {
            chosen = i, ct = t, cv = v;
            continue;
        }
        if (mode == OK_NXTFLD) {
            bool nearer_both = t < ct && v < cv, farther_both = t >= ct && v >= cv;
            // Squared distance, with a line weighing more than a column. A field 1 line and 6
            // columns away scores 25 + 144 = 169 and loses to one 2 lines straight below, which
            // scores 100.
            if (nearer_both || (!farther_both && 25 * t * t + 4 * v * v < 25 * ct * ct + 4 * cv * cv))
                chosen = i, ct = t, cv = v;
            continue;
        }
        // The other modes keep to the row of the first hit and look there for a nearer column;
        // this depends on fields being stored row by row.
        if (t != ct)
            break;
        if (v < cv)
            chosen = i, cv = v;
    }
    if (chosen < 0)
        return -1;
    return move ? move_to_column(chosen, col) : chosen;
}

// The sideways counterpart of vertical_target, with the same meaning of move. It examines the
// other fields of the screen once and needs a current field to measure from.
int horizontal_target(int direction, int flags, int move)
{
    SCREEN_REC *s = current();
    FIELD_REC *e = cursor_element();
    int mode = option_value(IN_HARROW);
    if (mode == OK_TAB || mode == OK_RESTRICT || mode == OK_FREE || mode == OK_TABNXT)
        return arrow_tab(direction, flags, move, mode == OK_TABNXT);
    if (!e)
        return -1;
    int line = cursor_line();
    // Distances run from the edge that faces the direction of travel to the facing edge of the
    // candidate.
    int edge = direction > 0 ? e->column + width_of(e) - 1 : e->column;
    int count = s->field_count, start = e->field_no - 1;
    int chosen = -1, cv = 0, cw = 0;
    for (int step = 1; step < count; ++step) {
        // The second modulo makes the index positive when a leftward step passes the first field.
        int i = ((start + direction * step) % count + count) % count;
        FIELD_REC *c = field_at(i);
        if ((mode == OK_COLM || mode == OK_SWATH) && c->row != line)
            continue;
        if (c->widget == e->widget && c == e)
            continue;
        if (field_enterable(i, 0, flags) != 1)
            continue;
        int near = direction > 0 ? c->column : c->column + width_of(c) - 1;
        int v = (near - edge) * direction;
        bool overlap = c->column <= e->column + width_of(e) - 1 && c->column + width_of(c) - 1 >= e->column;
        // A field that overlaps the current one on the same line counts as directly adjacent.
        if (overlap && c->row == line)
            v = 1;
        // The candidate lies behind the cursor. With wrapping on it is measured around the edge:
        // from right edge 69 to column 5 on 80 columns is -64 + 80 = 16.
        if (v <= 0 && !overlap) {
            if (!wraps())
                continue;
            v += s->columns;
        }
        int w = std::abs(c->row - line);
        if (chosen < 0) {
            chosen = i, cv = v, cw = w;
            continue;
        }
        // A candidate that is better neither in columns nor in lines cannot win, so the scoring is
        // skipped.
        if (!(v < cv || w < cw))
            continue;
        // OK_NXTFLD weighs lines against columns as the vertical search does. In the other modes
        // columns decide, and on a tie the later candidate replaces the earlier one.
        bool take = mode == OK_NXTFLD ? (25 * w * w + 4 * v * v < 25 * cw * cw + 4 * cv * cv || (v <= cv && w <= cw))
                                      : v <= cv;
        if (take)
            chosen = i, cv = v, cw = w;
    }
    if (chosen < 0)
        return -1;
    if (!move)
        return chosen;
    FIELD_REC *c = field_at(chosen);
    // Moving right enters at the first column and moving left at the last, so the cursor seems to
    // travel on in a straight line.
    int offset = direction > 0 ? field_first_column(c) : field_last_column(c);
    int r = sm_off_gofield(c->field_no, offset + shift_of(c->widget));
    sm_mnutogl((c->flags[1] & FB1_MENU) ? 1 : 2);
    return r;
}

/* A free move to a screen position: the exit cascade when a field lies there. */
int free_move(int line, int column)
{
    SCREEN_REC *s = current();
    // A positive result is the number of the field at the position; other values mean open screen.
    int at = field_at_position(s, line, column);
    if (at > 0) {
        // The exit is not agreed to, so the cursor stays and the key counts as handled.
        if (field_exit_cascade(K_ARROW, validates(), s->fields[at - 1]) != 0)
            return 0;
        FIELD_REC *e = s->fields[at - 1];
        return sm_off_gofield(at, column - e->column + shift_of(e->widget));
    }
    // On open screen no field or group is current, and the position is kept on the screen record,
    // where cursor_line and cursor_column read it.
    s->cur_field = nullptr;
    s->cur_group = nullptr;
    s->cursor_line = static_cast<uint8_t>(line);
    s->cursor_column = static_cast<uint8_t>(column);
    return 0;
}

/* The next element of the cursor's widget in a direction that may take the
   cursor, occurrences walked past the shown ones; the field index or -1. */
int widget_step(FIELD_REC *e, int direction, int flags)
{
    WIDGET_REC *w = e->widget;
    ARRAY_INFO *info = widget_array(w);
    int occ = elem_occurrence(e);
    /* The rows of synchronised arrays are in use when any column holds
       data there. */
    int last = info ? sync_arrays_num_occurs(info) : w->elem_count;
    // An empty array still has a first row that may take the cursor.
    if (info && last < 1)
        last = 1;
    bool wrapped_once = false;
    for (int o = occ + direction;; o += direction) {
        if (o < 1 || o > last) {
            // Running off an end is final unless the array is circular, and then one wrap is
            // allowed. Together with the test for the starting occurrence this ends the loop even
            // when nothing can be entered.
            if (!info || !(info->flags & AF_CIRCULAR) || wrapped_once)
                return -1;
            wrapped_once = true;
            o = o < 1 ? last : 1;
        }
        if (o == occ)
            return -1;
        if (field_enterable(widget_fldno(w) - 1, o, flags | NV_OCCURRENCES) != 1)
            continue;
        int shown = o;
        int f = fldno_of_occurrence(widget_fldno(w), &shown);
        // A non-zero remainder means that the occurrence is not on the screen. It is scrolled in
        // at the edge element and its field is then looked up again, as the scroll changes which
        // element shows it.
        if (f <= 0 || shown != 0) {
            /* Shown by the element at the edge it came past: one line on,
               not a page. */
            FIELD_REC *edge = direction > 0 ? &w->elements[w->elem_count - 1] : &w->elements[0];
            sm_ascroll(edge->field_no, o);
            shown = o;
            f = fldno_of_occurrence(widget_fldno(w), &shown);
        }
        return f > 0 ? f - 1 : -1;
    }
}

} // namespace

// Tells back-tab whether the cursor still has to go to the start of its own field before leaving
// it. Menus, groups, right-justified and tab-protected fields, radio buttons and check boxes have
// no such stop.
int field_start_pending(int flags)
{
    (void)flags;
    SCREEN_REC *s = current();
    FIELD_REC *e = cursor_element();
    if (!e || menu_mode() || s->cur_group || (e->flags[2] & FB2_RTJUST))
        return 0;
    if (occurrence_protection(e->field_no, element_occurrence(e)) & TPROTECT)
        return 0;
    int type = e->widget->widget_type;
    if (type == WT_RADIO || type == WT_CHECK)
        return 0;
    // A shifted field is past its start even when the cursor stands in the first shown column.
    if (shift_of(e->widget) > 0)
        return 1;
    if (e->widget->cursor_offset > field_first_column(e))
        return 1;
    // When a wrapped array is taken as one text, its later lines count as past the start.
    return (e->flags[1] & FB1_WRAP) && (flags & NV_WRAP_AS_ONE) && e != &e->widget->elements[0];
}

int backtab_core(int flags)
{
    SCREEN_REC *s = current();
    if (!s || s->field_count <= 0)
        return -1;
    FIELD_REC *e = cursor_element();
    int start;
    if (e) {
        if (field_start_pending(flags)) {
            sm_gofield(e->field_no);
            return e->field_no;
        }
        start = e->field_no - 1;
    } else {
        int at = field_at_position(s, s->cursor_line, s->cursor_column);
        if (at > 0)
            return at;
        // When no field is hit, the complement of the result gives the index from which to search:
        // -3 becomes 2, and the backward search looks at the fields before it. Past the last field
        // it starts from 0 and so goes around.
        start = ~at;
        if (start >= s->field_count)
            start = 0;
    }
    int occ = 0;
    int found = field_search_enterable(start, &occ, flags, SEARCH_BACKWARD);
    return found < 0 ? found : sm_o_gofield(found + 1, occ);
}

extern "C" int sm_backtab(void) { return backtab_core(key_nav_flags(BACK)); }

extern "C" void sm_last(void)
{
    SCREEN_REC *s = current();
    if (!s)
        return;
    int occ = 0;
    // The field count is one past the last index, so the backward search looks at the last field
    // first.
    int found = field_search_enterable(s->field_count, &occ, 0, SEARCH_BACKWARD);
    if (found >= 0)
        sm_gofield(found + 1);
}

// Tries the widget's own occurrences first, then other fields, then a free position. EXTD and EXTU
// stay within the widget and give -1 at its end.
int vertical_move(int key, int flags)
{
    SCREEN_REC *s = current();
    if (!s)
        return -1;
    int mode = option_value(IN_VARROW);
    // Restricted arrows work in menus and entered groups; elsewhere the key is refused before
    // anything is searched.
    if (mode == OK_RESTRICT && !menu_mode() && !entered_group())
        return -1;
    FIELD_REC *e = cursor_element();
    bool restricted = key == EXTD || key == EXTU;
    // Without a current field there is nothing to search from, so the move is free whatever the
    // mode.
    bool free = !e || (!menu_mode() && !(s->flags & SF_ZOOM_VIEW) && mode == OK_FREE);
    if (menu_mode())
        flags |= NV_MENU;
    int direction = key == DARR || key == EXTD ? 1 : -1;
    if (e && (restricted || widget_array(e->widget))) {
        int column = e->widget->cursor_offset + shift_of(e->widget);
        int next = widget_step(e, direction, flags);
        if (next >= 0) {
            // Lines of a wrapped field are one text, so stepping between them skips the exit step
            // unless WW_COMPATIBLE is 1.
            if ((!(e->flags[1] & FB1_WRAP) || option_value(WW_COMPATIBLE) == 1) &&
                field_exit_step(K_ARROW, validates()) < 0)
                return 0;
            return sm_off_gofield(next + 1, column);
        }
        if (restricted)
            return -1;
    }
    if (!free) {
        // This trial search comes first so that the exit step does not run when the cursor has
        // nowhere to go.
        if (vertical_target(direction, flags, 0) < 0)
            return -1;
        if (e && (!(e->flags[1] & FB1_WRAP) || option_value(WW_COMPATIBLE) == 1) &&
            field_exit_step(K_ARROW, validates()) < 0)
            return 0;
        // The target is searched again instead of reusing the first result, because the exit step
        // may have changed which fields can be entered.
        return vertical_target(direction, flags, 1) < 0 ? -1 : 0;
    }
    int line = cursor_line() + direction;
    if (line < 0 || line >= s->lines) {
        if (!wraps())
            return -1;
        line = line < 0 ? s->lines - 1 : 0;
    }
    return free_move(line, cursor_column());
}

// Moves within the field's data first, shifting it where needed, and leaves the field only from
// the end of the data.
int horizontal_move(int key, int flags)
{
    SCREEN_REC *s = current();
    if (!s)
        return -1;
    int mode = option_value(IN_HARROW);
    FIELD_REC *e = cursor_element();
    bool free = !e || (!menu_mode() && !(s->flags & SF_ZOOM_VIEW) && mode == OK_FREE);
    if (menu_mode())
        flags |= NV_MENU;
    int direction = key == RARR ? 1 : -1;
    if (e) {
        WIDGET_REC *w = e->widget;
        int type = w->widget_type;
        bool text_widget = type == 2 || type == 3 || type == 12 || type == 15 || type == 21 ||
                           (type == 0 && !menu_mode() && !s->cur_group);
        bool tprot = (occurrence_protection(e->field_no, element_occurrence(e)) & TPROTECT) != 0;
        int length = widget_data_length(w);
        if (text_widget && !tprot) {
            int p = w->cursor_offset + shift_of(w) + direction;
            // Positions for which the test gives non-zero are stepped over, so the cursor does not
            // stop on them.
            while (p >= 0 && p < length && field_position_is_data(e, p) != 0)
                p += direction;
            if (p >= 0 && p < length) {
                int shown_first = shift_of(w), shown_last = shown_first + w->elem_length - 1;
                // The data position exists but is not shown, so the field is shifted. With width
                // 10 and shift 5 the shown positions are 5 to 14, and position 15 takes this path.
                if (p < shown_first || p > shown_last) {
                    field_shift(e, key);
                    return 0;
                }
                sm_off_gofield(e->field_no, p);
                return 0;
            }
        } else if (field_shift(e, key)) {
            return 0;
        }
        // Tested after the moves inside the field, so a restricted arrow still works there and is
        // refused just at the edges.
        if (mode == OK_RESTRICT && !menu_mode() && !entered_group())
            return -1;
    }
    if (!free) {
        if (horizontal_target(direction, flags, 0) < 0)
            return -1;
        if (field_exit_step(K_ARROW, validates()) < 0)
            return 0;
        return horizontal_target(direction, flags, 1) < 0 ? -1 : 0;
    }
    int line = cursor_line(), column = cursor_column() + direction;
    if (column < 0 || column >= s->columns) {
        if (!wraps())
            return -1;
        column = column < 0 ? s->columns - 1 : 0;
        line = (line + direction + s->lines) % s->lines;
    }
    return free_move(line, column);
}

int line_begin_end(int key)
{
    FIELD_REC *e = cursor_element();
    if (!e)
        return 0;
    WIDGET_REC *w = e->widget;
    int length = widget_data_length(w);
    std::string text(e->text ? e->text : "", e->text ? strnlen(e->text, static_cast<size_t>(length)) : 0);
    // Padding to the full data length makes offsets and text positions agree when the stored text
    // is shorter.
    text.resize(static_cast<size_t>(length), ' ');
    int first = field_first_column(e) + shift_of(w), last = field_last_column(e) + shift_of(w);
    int offset = key == BOLN ? first : last;
    bool right = (e->flags[2] & FB2_RTJUST) != 0;
    if (key == BOLN && right) {
        size_t start = text.find_first_not_of(' ');
        // In a right-justified field the cursor goes just before the first character: for "   42"
        // that is offset 2. A blank field gives the last column, and a full one gives 0.
        offset = start == std::string::npos ? last : (start == 0 ? 0 : static_cast<int>(start) - 1);
    } else if (key == EOLN && !right) {
        size_t end = text.find_last_not_of(' ');
        // The cursor goes just after the last character but stays in the field: "abc  " gives 3,
        // and a full field of length 5 gives 4.
        offset = end == std::string::npos ? first : std::min(static_cast<int>(end) + 1, length - 1);
    }
    return sm_off_gofield(e->field_no, offset);
}

// Treats runs of non-blanks as words within the current field; with no further word it goes to the
// end or the beginning of the line.
int word_move(int key)
{
    FIELD_REC *e = cursor_element();
    if (!e)
        return 0;
    WIDGET_REC *w = e->widget;
    int length = widget_data_length(w);
    std::string text(e->text ? e->text : "", e->text ? strnlen(e->text, static_cast<size_t>(length)) : 0);
    text.resize(static_cast<size_t>(length), ' ');
    int pos = w->cursor_offset + shift_of(w);
    auto blank = [&](int i) { return text[static_cast<size_t>(i)] == ' '; };
    if (key == RWRD) {
        // Leaves the present word, then skips the blanks after it. In "ab cd" position 0 leads to
        // 3.
        int i = pos;
        while (i < length && !blank(i))
            ++i;
        while (i < length && blank(i))
            ++i;
        if (i < length)
            return sm_off_gofield(e->field_no, i);
        return line_begin_end(EOLN);
    }
    // Starting one position back lets a cursor already at the start of a word reach the word
    // before it. In "ab cd" position 3 leads to 0.
    int i = pos - 1;
    while (i >= 0 && blank(i))
        --i;
    while (i > 0 && !blank(i - 1))
        --i;
    if (i >= 0 && i < pos)
        return sm_off_gofield(e->field_no, i);
    return line_begin_end(BOLN);
}

int field_data_begin_end(int key)
{
    FIELD_REC *e = cursor_element();
    if (!e)
        return 0;
    WIDGET_REC *w = e->widget;
    int base = widget_fldno(w);
    // The last occurrence holding data, or the first when the array is empty.
    int target = key == BOFD ? 1 : std::max(sm_num_occurs(base), 1);
    int occ = element_occurrence(e);
    // The exit step is skipped when the cursor is already on an enterable target, since it does
    // not leave the element.
    if (target != occ || field_enterable(base - 1, target, NV_OCCURRENCES) != 1) {
        if (field_exit_step(K_ARROW, validates()) < 0)
            return 0;
        int direction = key == BOFD ? 1 : -1;
        // Walks from the target back towards the cursor until an occurrence can be entered. From
        // occurrence 4 with 1 and 2 closed, the beginning key settles on 3.
        for (int o = target; o != occ + direction && o >= 1; o += direction)
            if (field_enterable(base - 1, o, NV_OCCURRENCES) == 1) {
                sm_o_gofield(base, o);
                break;
            }
    }
    return line_begin_end(key == BOFD ? BOLN : EOLN);
}

namespace {
/* The letter a candidate answers to, or 0. */
int candidate_letter(FIELD_REC *e, int key, int fold)
{
    WIDGET_REC *w = e->widget;
    int type = w->widget_type;
    if (type == 2 || type == 3 || (type >= 10 && type <= 13) || type == 20)
        return 0;
    char text[256] = {};
    sm_o_getfield(text, e->field_no, 0);
    // An accelerator edit names the letter by its position in the text and overrides the search; a
    // position outside the text gives no letter.
    if (const edit_item *accel = edit_find(obj_ext_chain(w), ACCEL)) {
        int at = accel[2];
        return at >= 0 && at < static_cast<int>(std::strlen(text)) ? static_cast<unsigned char>(text[at]) : 0;
    }
    if (type != 0 && type != WT_LIST_BOX)
        return 0;
    bool digit_key = key >= '0' && key <= '9';
    for (const char *p = text; *p; ++p) {
        int c = static_cast<unsigned char>(*p);
        if (c == ' ')
            continue;
        // With folding to upper case the lower-case letters are passed over, so "eXit" answers to
        // X; OK_LOWER works the other way round.
        if (fold == OK_UPPER && std::islower(c))
            continue;
        if (fold == OK_LOWER && std::isupper(c))
            continue;
        // A digit key accepts the first character that is not punctuation, other keys the first
        // letter. "1. Open" answers to 1 for a digit key and to O for a letter.
        if (digit_key ? std::ispunct(c) : !std::isalpha(c))
            continue;
        return c;
    }
    return 0;
}

// An exact match counts in every mode. A lower-case key also matches a capital unless folding is
// OK_LOWER, and a capital matches a lower-case letter unless it is OK_UPPER.
bool letter_matches(int key, int letter, int fold)
{
    if (!letter)
        return false;
    if (key == letter)
        return true;
    if (fold != OK_LOWER && std::islower(key) && std::toupper(key) == letter)
        return true;
    if (fold != OK_UPPER && std::isupper(key) && std::tolower(key) == letter)
        return true;
    return false;
}
} // namespace

// Puts the cursor on the next field answering to the key. It gives 0 when there is none, 1 when
// the match is the only one and -1 when there are several, so the caller can choose at once only
// when the choice is clear.
int first_letter_select(int key, int *field_out)
{
    SCREEN_REC *s = current();
    if (!s || s->field_count <= 0)
        return 0;
    int flags = NV_NO_EDITS | (menu_mode() ? NV_MENU : 0);
    FIELD_REC *e = cursor_element();
    int split = key_modifier_split(key);
    if (!menu_mode() && split >= 0 && (split & QK_ALT_1)) {
        key = key_modifier_join(split & ~(QK_ALT_1 | QK_SHFT_1));
        flags |= 0x42;
    } else if (e && e->widget->widget_type == WT_LIST_BOX) {
        flags |= NV_GROUP;
    } else {
        flags |= NV_LABELS;
    }
    if (option_value(IN_SEARCH) == 1)
        flags |= NV_OCCURRENCES;
    int fold = option_value(IN_MNUFOLD);
    // The search looks at the field after its start, so pressing the same letter again moves on to
    // the next match. Without a current field the start is set one before the index that the
    // position gives.
    int start = e ? e->field_no - 1 : ~field_at_position(s, s->cursor_line, s->cursor_column) - 1;
    int occ = e ? element_occurrence(e) : 0;
    int first = field_search_enterable(start, &occ, flags, SEARCH_FORWARD);
    if (first < 0)
        return 0;
    int first_occ = occ;
    int matched = -1, matched_occ = 0, matches = 0;
    int index = first;
    // The guard limits the walk if the search does not return to its first hit.
    for (int guard = 0; guard <= s->field_count + 1; ++guard) {
        FIELD_REC *c = field_at(index);
        if (letter_matches(key, candidate_letter(c, key, fold), fold)) {
            // The first match is the target; a second one just shows that the letter is not
            // unique, so the search can stop there.
            if (++matches == 1)
                matched = index, matched_occ = occ;
            else
                break;
        }
        index = field_search_enterable(index, &occ, flags, SEARCH_FORWARD);
        // The occurrence is compared too, because the same field may come up again for another
        // occurrence of an array.
        if (index < 0 || (index == first && occ == first_occ))
            break;
    }
    if (matches == 0)
        return 0;
    sm_o_gofield(matched + 1, matched_occ);
    if (field_out)
        *field_out = matched + 1;
    return matches > 1 ? -1 : 1;
}
