/*
 * fieldpos.cpp - field positions and squeeze editing.
 */
#include "fieldpos.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "edchars.h"
#include "editmask.h"
#include "korv/executive/gridservices.h"
#include "korv/model/containers.h"
#include "korv/model/fieldacc.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "maskref.h"

namespace {

// Finds which element lies at a screen position and edits the cursor's field by one character.
// Lookup and sorting both take the column from column_of, where a grid may override the element's
// own, so they agree on the place. Deleting and inserting copy the field's text out, through the
// edit mask if there is one, let squeeze shift characters within that copy, and store it as the
// last step; a refusal before then leaves the element as it was.
enum { KIND_BITS = 0x0f, FB2_RIGHT = 0x40 };

bool right_justified(const FIELD_REC *e) { return (e->flags[2] & FB2_RIGHT) != 0; }
int kind_of(const FIELD_REC *e) { return e->flags[0] & KIND_BITS; }

int column_of(FIELD_REC *e)
{
    auto grid = grid_services().cell_column;
    int c = grid ? grid(e) : -1;
    return c >= 0 ? c : e->column;
}

bool hidden(FIELD_REC *e)
{
    if (!e->widget)
        return false;
    if (e->widget->ext_bits & HIDDEN)
        return true;
    return container_first_hidden(e->widget) != 0;
}

// The end is inclusive, one column past the last character: an element at column 10 with length 5
// matches 10 to 15. Without a widget only its own column matches.
bool spans(FIELD_REC *e, int line, int column)
{
    int c = column_of(e);
    return e->row == line && column >= c && column <= c + (e->widget ? e->widget->elem_length : 0);
}

int shift_offset(WIDGET_REC *w)
{
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_SHIFT);
    return b ? ext_data<SHIFT_INFO>(b)->offset : 0;
}

bool stays(int c, int kind) { return (kind == 1 || kind == 3 || kind == 5) && is_punct_char(c); }

// A strict order: row, then column, then the grid's own order for ties. Elements that compare
// equal are not before each other, so the sort leaves them in their old sequence.
bool before(FIELD_REC *a, FIELD_REC *b)
{
    if (a->row != b->row)
        return a->row < b->row;
    int ca = column_of(a), cb = column_of(b);
    if (ca != cb)
        return ca < cb;
    auto order = grid_services().column_order;
    return order && order(a, b) < 0;
}

FIELD_REC *cursor_element()
{
    SCREEN_REC *s = model().current_screen;
    return s && s->cur_field && s->cur_field->widget ? s->cur_field : nullptr;
}

/* The cursor's field as data: its text, the data position of the cursor,
   and whether a mask stands between data and display. */
struct FieldData {
    FIELD_REC *element;
    std::string data;
    int position;
    const char *mask;
};

bool field_data(FieldData &f)
{
    f.element = cursor_element();
    if (!f.element || !f.element->text)
        return false;
    WIDGET_REC *w = f.element->widget;
    int length = widget_data_length(w);
    std::string text(f.element->text, strnlen(f.element->text, static_cast<size_t>(length)));
    text.resize(static_cast<size_t>(length), ' ');
    int display = w->cursor_offset + shift_offset(w);
    f.mask = field_mask(w, f.element->flags);
    if (f.mask) {
        // The mask's literals are stripped out; what follows the first NUL is then refilled with
        // blanks, so squeeze works on the full data width, as it does without a mask.
        std::string data(static_cast<size_t>(length) + 1, ' ');
        editmask_strip_into(f.mask, text.c_str(), data.data(), length, right_justified(f.element));
        data.resize(strnlen(data.c_str(), static_cast<size_t>(length)));
        data.resize(static_cast<size_t>(length), ' ');
        f.data = data;
        f.position = editmask_data_offset(f.element, display);
    } else {
        f.data = text;
        f.position = display;
    }
    // A cursor past the end counts as the last position, which keeps the squeeze indexes inside
    // the data.
    f.position = std::clamp(f.position, 0, std::max(length - 1, 0));
    return length > 0;
}

/* The data stored back; -1 when a mask refuses it. */
int field_data_store(const FieldData &f)
{
    WIDGET_REC *w = f.element->widget;
    int length = widget_data_length(w);
    if (f.mask && editmask_check_data(f.mask, f.data.c_str(), length, right_justified(f.element)) != 0)
        return -1;
    return element_putfield(f.element, f.data.c_str()) < 0 ? -1 : 0;
}

} // namespace

bool is_punct_char(int c) { return c != ' ' && ed_ispunct(c); }

bool field_edit_alnum(const FIELD_REC *element)
{
    int k = kind_of(element);
    return k == 1 || k == 3 || k == 5;
}

/* The field table keeps the elements of a widget together, so the columns
   of a table interleave by position: the table is scanned, not searched. */
int field_at_position(SCREEN_REC *screen, int line, int column)
{
    if (!screen || screen->field_count <= 0 || !screen->fields)
        return 0;
    /* Where an element of that position would go: the first element that
       lies after it; on a table sorted by position, the insertion index. */
    int after = screen->field_count;
    for (int i = 0; i < screen->field_count; ++i) {
        FIELD_REC *e = screen->fields[i];
        if (e->row > line || (e->row == line && column_of(e) > column)) {
            after = i;
            break;
        }
    }
    // The cursor's own widget is tried first, so where two elements share a column the current
    // field keeps it.
    if (FIELD_REC *cur = screen->cur_field; cur && cur->widget) {
        WIDGET_REC *w = cur->widget;
        for (int i = w->elem_count - 1; i >= 0; --i)
            if (spans(&w->elements[i], line, column) && !hidden(&w->elements[i]))
                return w->elements[i].field_no;
    }
    // Scanned from the end: in a sorted table, an element starting at a column wins over the one
    // whose inclusive end reaches it.
    for (int i = screen->field_count - 1; i >= 0; --i) {
        FIELD_REC *e = screen->fields[i];
        if (e->row == line && spans(e, line, column) && !hidden(e))
            return i + 1;
    }
    // The complement keeps a miss negative even at index 0: ~0 is -1, ~3 is -4, and applying ~
    // again gives the index back.
    return ~after;
}

bool entry::screen_fields_sort(SCREEN_REC *screen)
{
    if (!screen || !screen->fields)
        return false;
    bool moved = false;
    FIELD_REC **f = screen->fields;
    // Insertion sort over the pointers; the elements themselves, with their field_no, are not
    // touched.
    for (int i = 1; i < screen->field_count; ++i) {
        FIELD_REC *e = f[i];
        int j = i;
        while (j > 0 && before(e, f[j - 1])) {
            f[j] = f[j - 1];
            --j;
        }
        if (j != i) {
            f[j] = e;
            moved = true;
        }
    }
    return moved;
}

int field_first_column(FIELD_REC *element)
{
    if (!element || !element->widget)
        return 0;
    int shift = shift_offset(element->widget);
    int length = element->widget->elem_length;
    // An answer of 0 marks the column looked for. The shift is added only for the test, so the
    // result stays relative to the visible part; the last column is the fallback and is not
    // tested.
    for (int i = 0; i < length - 1; ++i)
        if (field_position_is_data(element, shift + i) == 0)
            return i;
    return length > 0 ? length - 1 : 0;
}

int field_last_column(FIELD_REC *element)
{
    if (!element || !element->widget)
        return 0;
    int shift = shift_offset(element->widget);
    int length = element->widget->elem_length;
    for (int i = length - 1; i > 0; --i)
        if (field_position_is_data(element, shift + i) == 0)
            return i;
    return 0;
}

int squeeze(char *text, int from, int to, int step, int kind)
{
    // The first movable character is taken out, each later one moves to where the previous movable
    // one stood, and a blank fills the last place. With kind 1 and '-' as punctuation, "12-34"
    // from 1 to 4 becomes "13-4 " and answers -1, since '2' was taken; "12-3 " from 4 back to 1
    // becomes "1 -23" and answers 0.
    int taken_at = -1, previous = -1;
    char taken = 0;
    for (int i = from; step > 0 ? i <= to : i >= to; i += step) {
        if (stays(static_cast<unsigned char>(text[i]), kind))
            continue;
        if (taken_at < 0) {
            taken_at = i;
            taken = text[i];
        } else {
            text[previous] = text[i];
        }
        previous = i;
    }
    if (taken_at < 0)
        return -1;
    text[previous] = ' ';
    return taken == ' ' ? 0 : -1;
}

int field_delete_at_cursor()
{
    FieldData f;
    if (!field_data(f))
        return -1;
    // Masked data has already lost its literals, so kind 0 lets every character move.
    int kind = f.mask ? 0 : kind_of(f.element);
    int last = static_cast<int>(f.data.size()) - 1;
    // Right-justified text closes up from the left: the character after the cursor position goes
    // and those before it move right. At the last position the index stays on the last character.
    int answer = right_justified(f.element)
                     ? squeeze(f.data.data(), std::min(f.position + 1, last), 0, -1, kind)
                     : squeeze(f.data.data(), f.position, last, 1, kind);
    if (field_data_store(f) != 0)
        return -1;
    // Taking out a nonblank also answers -1, so -1 does not mean the field is unchanged.
    return answer;
}

int field_insert_room(int store)
{
    FieldData f;
    if (!field_data(f))
        return -1;
    int kind = f.mask ? 0 : kind_of(f.element);
    int last = static_cast<int>(f.data.size()) - 1;
    // Room exists only if the character pushed off the far end is blank. Right-justified "  123"
    // with the cursor at 4 gives up its leading blank and becomes " 123 ".
    int answer = right_justified(f.element) ? squeeze(f.data.data(), 0, f.position, 1, kind)
                                            : squeeze(f.data.data(), last, f.position, -1, kind);
    if (answer != 0)
        return -1;
    // With store 0 the squeeze was a trial on the copy, and the field keeps its text.
    if (store && field_data_store(f) != 0)
        return -1;
    return 0;
}
