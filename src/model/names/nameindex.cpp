/*
 * nameindex.cpp - the sorted widget-name index of a screen and the lookups
 * that convert names, elements and occurrences into field numbers.
 */
#include "korv/model/nameindex.h"

#include <algorithm>
#include <cstring>

#include "korv/model/edits.h"
#include "korv/model.h"
#include "korv/model/objects.h"
#include "korv/foundation/smmem.h"

namespace {
// Keeps a screen's widget names sorted in one memory block and turns names, elements and
// occurrences into field numbers, with 0 for no field. name_index_state steers the lookups: a
// positive value counts the entries, 0 means no widget has a name, and a negative one means there
// is no index and the fields are scanned. The index holds copies of the names, so
// screen_name_index_build must run again after a name changes. The occurrence functions relate an
// array's first shown occurrence to its elements.
NAME_ENTRY *entries(SCREEN_REC *s) { return reinterpret_cast<NAME_ENTRY *>(s->name_index); }

// True for one field per widget, so loops over the fields meet an array once.
bool is_first_element(const FIELD_REC *e) { return e == &e->widget->elements[0]; }
} // namespace

void name_index_free(SCREEN_REC *s)
{
    sm_ffree(s->name_index);
    s->name_index = nullptr;
    // A state of -1 sends later lookups to the field scan instead of the freed block.
    s->name_index_state = -1;
}

void screen_name_index_build(SCREEN_REC *s)
{
    // Freed up front, so a failed allocation below leaves state -1 and lookups still work by
    // scanning.
    name_index_free(s);
    size_t count = 0, total = 0;
    for (int f = 0; f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        if (!is_first_element(e))
            continue;
        // The first pass only measures: names "a" and "bc" need two entries plus 2 + 3 bytes of
        // text.
        if (const char *name = obj_name(e->widget)) {
            ++count;
            total += std::strlen(name) + 1;
        }
    }
    if (count == 0) {
        // Tells lookups that there is nothing to find, so they return at once without a scan.
        s->name_index_state = 0;
        return;
    }
    auto *block = static_cast<unsigned char *>(malloc_or_warn(count * sizeof(NAME_ENTRY) + total));
    if (!block)
        return;
    auto *list = reinterpret_cast<NAME_ENTRY *>(block);
    // The text follows the entries in the same block, so one sm_ffree releases both.
    char *names = reinterpret_cast<char *>(block + count * sizeof(NAME_ENTRY));
    size_t i = 0;
    for (int f = 0; f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        if (!is_first_element(e))
            continue;
        if (const char *name = obj_name(e->widget)) {
            size_t n = std::strlen(name) + 1;
            std::memcpy(names, name, n);
            list[i++] = NAME_ENTRY{e->widget, names};
            names += n;
        }
    }
    // Uses the same strcmp order as the binary search, which would miss names otherwise. Equal
    // names stay in field order.
    std::stable_sort(list, list + count, [](const NAME_ENTRY &a, const NAME_ENTRY &b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    s->name_index = reinterpret_cast<NAME_INDEX *>(block);
    s->name_index_state = static_cast<int32_t>(count);
}

WIDGET_REC *screen_widget_by_name(const char *name, SCREEN_REC *s)
{
    if (!s || !name || s->name_index_state == 0)
        return nullptr;
    if (s->name_index_state > 0) {
        NAME_ENTRY *list = entries(s);
        // Searches the half-open range from lo up to but not including hi. With 5 entries the
        // first probe is entry 2, then entry 1 or 4.
        size_t lo = 0, hi = static_cast<size_t>(s->name_index_state);
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            int c = std::strcmp(name, list[mid].name);
            if (c == 0)
                return list[mid].widget;
            if (c < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        // A miss in the index is final; the scan below serves only a screen without an index.
        return nullptr;
    }
    // Scans from the last field down, so of several widgets with one name the later one is
    // returned.
    for (int f = s->field_count - 1; f >= 0; --f) {
        FIELD_REC *e = s->fields[f];
        if (!is_first_element(e))
            continue;
        const char *n = obj_name(e->widget);
        if (n && std::strcmp(n, name) == 0)
            return e->widget;
    }
    return nullptr;
}

int screen_fldno_by_name(const char *name, SCREEN_REC *s)
{
    WIDGET_REC *w = screen_widget_by_name(name, s);
    return w ? widget_fldno(w) : 0;
}

// Visits named widgets in name order when there is an index, otherwise from the last field down. A
// nonzero result from function ends the walk and is returned. function must not rebuild or free
// the index, since list points into it.
int name_index_foreach(SCREEN_REC *s, int (*function)(WIDGET_REC *, const char *, void *),
                       void *argument)
{
    if (!s || s->name_index_state == 0)
        return 0;
    if (s->name_index_state > 0) {
        NAME_ENTRY *list = entries(s);
        for (int i = 0; i < s->name_index_state; ++i)
            if (int r = function(list[i].widget, list[i].name, argument))
                return r;
        return 0;
    }
    for (int f = s->field_count - 1; f >= 0; --f) {
        FIELD_REC *e = s->fields[f];
        if (!is_first_element(e))
            continue;
        if (const char *n = obj_name(e->widget))
            if (int r = function(e->widget, n, argument))
                return r;
    }
    return 0;
}

// Elements count from 1, and element 0 gives the widget's first field. A negative element, one
// past the last or an unknown name gives 0.
int e_fldno_core(const char *name, int element, SCREEN_REC *s)
{
    if (element < 0)
        return 0;
    WIDGET_REC *w = screen_widget_by_name(name, s);
    if (!w)
        return 0;
    if (element == 0)
        return widget_fldno(w);
    return element <= w->elem_count ? w->elements[element - 1].field_no : 0;
}

int base_fldno_of(int field_number, SCREEN_REC *s)
{
    WIDGET_REC *w = screen_widget_of(s, field_number);
    return w ? widget_fldno(w) : 0;
}

// A widget without an array record does not scroll, so its first element is occurrence 1.
static int first_shown(const WIDGET_REC *w)
{
    return w->array_info ? ext_data<ARRAY_INFO>(w->array_info)->first_shown : 1;
}

// The index counts from 0 and can be negative or past the last element when the occurrence is
// scrolled off, so callers check it before use.
int occurrence_to_elem_index(const WIDGET_REC *w, int occurrence)
{
    return occurrence - first_shown(w);
}

int elem_occurrence(const FIELD_REC *e)
{
    if (!e)
        return 0;
    const WIDGET_REC *w = e->widget;
    // The element's position plus the first shown occurrence. In a circular array with a maximum
    // of 10 that starts at 9, the third element gives 2 + 9 = 11, which wraps to 1.
    int64_t n = static_cast<int64_t>(e - w->elements) + first_shown(w);
    /* a circular array wraps past its maximum */
    if (w->array_info) {
        int32_t maximum = ext_data<ARRAY_INFO>(w->array_info)->maximum;
        if (n > maximum)
            n -= maximum;
    }
    return static_cast<int>(n);
}

// Gives the field for an occurrence and changes *occurrence: 0 when it is on show, untouched when
// it is scrolled off. With 4 elements showing 5 to 8, occurrence 6 gives the second element and 0,
// while 10 gives the last element and stays 10. A bad field or occurrence returns 0.
int fldno_of_occurrence(int field_number, int *occurrence)
{
    WIDGET_REC *w = screen_widget_of(model().current_screen, field_number);
    if (!w)
        return 0;
    if (*occurrence == 0)
        return field_number;
    if (*occurrence < 0 || *occurrence > widget_max_occurrences(w))
        return 0;
    int k = occurrence_to_elem_index(w, *occurrence);
    if (k >= 0 && k < w->elem_count) {
        *occurrence = 0;
        return w->elements[k].field_no;
    }
    // Scrolled off before the first element gives the first field, scrolled off after the last
    // gives the last field.
    return k < 0 ? widget_fldno(w) : w->elements[w->elem_count - 1].field_no;
}

extern "C" int sm_n_fldno(const char *name)
{
    return screen_fldno_by_name(name, model().current_screen);
}

extern "C" int sm_e_fldno(const char *name, int element)
{
    return e_fldno_core(name, element, model().current_screen);
}

// Unlike fldno_of_occurrence, gives 0 for an occurrence that is scrolled off, and the widget's
// first field for occurrence 0.
extern "C" int sm_o_fldno(int field_number, int occurrence)
{
    WIDGET_REC *w = screen_widget_of(model().current_screen, field_number);
    if (!w)
        return 0;
    if (occurrence == 0)
        return widget_fldno(w);
    if (occurrence < 0 || occurrence > widget_max_occurrences(w))
        return 0;
    int k = occurrence_to_elem_index(w, occurrence);
    return k >= 0 && k < w->elem_count ? w->elements[k].field_no : 0;
}

extern "C" int sm_i_fldno(const char *name, int occurrence)
{
    return sm_o_fldno(sm_n_fldno(name), occurrence);
}

extern "C" int sm_base_fldno(int field_number)
{
    return base_fldno_of(field_number, model().current_screen);
}
