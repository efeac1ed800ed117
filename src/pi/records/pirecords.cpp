/*
 * pirecords.cpp - the lifecycle of PI_WIDGET and its PI_ELEMENTs. A shared
 * kind (list box, multi-line text, grid column) shows every element in the
 * window of its first; only that element asks the platform for a window.
 */
#include "pirecords.h"

#include <algorithm>
#include <cstring>

#include "korv/model/addin.h"
#include "korv/model/arrays.h"
#include "korv/model/objects.h"
#include "korv/model/dataref.h"
#include "korv/pi/access.h"
#include "korv/platformops.h"
#include "colorrecs.h"
#include "length.h"
#include "piattrs.h"
#include "piframe.h"
#include "piscreen.h"
#include "pistate.h"
#include "updates.h"

namespace {

enum { HIDDEN_INACTIVE = 2, HIDDEN_READ = -1, ADDIN_CUSTOMER_DRAWN = 152 };
enum : uint32_t { SCREEN_DESIGN = 0x8000 };

/* Widget types of the screen model. */
enum {
    WT_DYNAMIC_LABEL = 1,
    WT_SINGLE_LINE = 2,
    WT_MULTI_LINE = 3,
    WT_BUTTON = 4,
    WT_TOGGLE = 5,
    WT_RADIO = 6,
    WT_CHECK = 7,
    WT_OPTION = 8,
    WT_LIST = 9,
    WT_HSCALE = 10,
    WT_VSCALE = 11,
    WT_COMBO = 12,
    WT_TAB_CARD = 15,
    WT_ACTIVEX = 20,
    WT_EDITOR_ONLY = 21,
};

bool in_design(const WIDGET_REC *w) { return w->h.owner && (w->h.owner->flags & SCREEN_DESIGN); }

/* A field whose widget names no kind gets the kind its own bits and
   group ask for. */
int field_kind(FIELD_REC *field)
{
    DATA_REF ref;
    dataref_init(&ref);
    // Both outcomes reach the release below: a field no reference can be made for gives PK_NONE,
    // the others the kind worked out from the reference.
    int kind = dataref_of_element(&ref, field, 0, DR_READ) ? sm_pi_ref_widget_kind(&ref) : PK_NONE;
    dataref_release(&ref, 0);
    return kind;
}

bool customer_drawn(WIDGET_REC *w)
{
    int flag = 0;
    addin_prop_get(&w->h.extensions, ADDIN_CUSTOMER_DRAWN, &flag);
    return flag != 0;
}

} // namespace

int sm_pi_widget_platform_kind(WIDGET_REC *w)
{
    if (!w)
        return PK_NONE;
    // Tested before the type, so an inactive widget gets no window whatever its type is; on a
    // screen in design it goes on to its real kind and stays visible to the designer.
    if (obj_hidden_state_set(w, HIDDEN_READ) == HIDDEN_INACTIVE && !in_design(w))
        return PK_NO_WINDOW;
    // Membership of a grid outranks the widget type: a single-line text that carries this
    // extension is a PK_GRID_COLUMN, and its elements share one window.
    if (pi_chain_find(w->h.extensions, EXT_GRID_COLUMN))
        return PK_GRID_COLUMN;
    switch (w->widget_type) {
    case WT_DYNAMIC_LABEL: return customer_drawn(w) ? PK_PICTURE_LABEL : PK_STATIC_TEXT;
    case WT_SINGLE_LINE: return PK_SINGLE_LINE;
    case WT_MULTI_LINE: return PK_MULTI_LINE;
    case WT_BUTTON: return customer_drawn(w) ? PK_PICTURE_BUTTON : PK_PUSH_BUTTON;
    case WT_TOGGLE: return customer_drawn(w) ? PK_PICTURE_BUTTON : PK_TOGGLE_BUTTON;
    case WT_RADIO: return PK_RADIO_BUTTON;
    case WT_CHECK: return PK_CHECK_BOX;
    case WT_OPTION: return PK_OPTION_MENU;
    case WT_LIST: return PK_LIST_BOX;
    case WT_HSCALE:
    case WT_VSCALE: return PK_SLIDER;
    case WT_COMBO: return PK_COMBO_BOX;
    case WT_TAB_CARD: return PK_NO_WINDOW;
    case WT_ACTIVEX: return PK_ACTIVEX;
    case WT_EDITOR_ONLY: return in_design(w) ? PK_STATIC_TEXT : PK_NO_WINDOW;
    default: return PK_NONE;
    }
}

PI_WIDGET *sm_pi_widget_new(PI_SCREEN *screen, WIDGET_REC *widget, int created_with_screen)
{
    if (!widget)
        return nullptr;
    auto *pw = static_cast<PI_WIDGET *>(pi_alloc(sizeof(PI_WIDGET)));
    // A widget that counts no elements still gets one record, so that &elements[0], which
    // sm_pi_widget_fit_rows takes unchecked, is there.
    size_t count = widget->elem_count ? widget->elem_count : 1;
    auto *elements = static_cast<PI_ELEMENT *>(pi_alloc(sizeof(PI_ELEMENT) * count));
    if (!pw || !elements) {
        pi_free(pw);
        pi_free(elements);
        return nullptr;
    }
    std::memset(pw, 0, sizeof *pw);
    std::memset(elements, 0, sizeof(PI_ELEMENT) * count);
    // The way from an element back to the kind and screen of its widget; sm_pi_element_destroy
    // keeps this pointer when it empties a slot.
    for (size_t i = 0; i < count; ++i)
        elements[i].widget = pw;
    pw->head.tag = EXT_PLATFORM;
    pw->widget = widget;
    pw->elements = elements;
    pw->screen = screen;
    pw->kind = sm_pi_widget_platform_kind(widget);
    if (created_with_screen)
        pw->flags |= PW_CREATED_WITH_SCREEN;
    // Hung on the chain last, when the record is filled: from here on sm_pi_widget_of finds it by
    // its tag.
    pi_chain_insert(&widget->h.extensions, &pw->head);
    return pw;
}

void sm_pi_widget_free(PI_WIDGET *pw)
{
    if (!pw)
        return;
    for (char *t : pw->texts)
        pi_free(t);
    if (pw->widget) {
        // The elements go while the record is still on the chain, because sm_pi_element_destroy
        // finds each one through that chain. Unlinked first, they would not be found, and their
        // platform records and colours would stay allocated.
        for (int i = 0; i < pw->widget->elem_count; ++i)
            sm_pi_element_destroy(&pw->widget->elements[i]);
        pi_chain_unlink(&pw->widget->h.extensions, &pw->head);
    }
    sm_pi_frame_release(pw, 0);
    pi_free(pw->elements);
    pi_free(pw);
}

int sm_pi_element_needs_window(PI_ELEMENT *element, int number)
{
    if (!element || element->kind == PK_NO_WINDOW)
        return 0;
    // In a list box number 1 gives 1 and number 2 gives 0; in a push button, which is not shared,
    // number 2 gives 1 as well.
    return sm_pi_element_is_shared(element) && number != 1 ? 0 : 1;
}

void sm_pi_element_set_platform_rec(PI_ELEMENT *element, void *record)
{
    if (element)
        element->platform = record;
}

int sm_pi_element_fieldno(PI_ELEMENT *element) { return element && element->field ? element->field->field_no : 0; }

PI_ELEMENT *sm_pi_element_create(PI_ELEMENT *element, FIELD_REC *field)
{
    if (!element || !field)
        return nullptr;
    element->field = field;
    // The widget's kind comes first; only a kind of 0 lets the field's own reference decide.
    element->kind = element->widget && element->widget->kind ? element->widget->kind : field_kind(field);
    if (!sm_pi_element_needs_window(element, pi_field_element_number(field))) {
        // Still a success: the slot keeps its field, so the element can be found and closed.
        // Sharing is judged by the widget's kind, so later elements of a list box count as shared
        // despite this kind of their own.
        element->kind = PK_NO_WINDOW;
        return element;
    }
    if (pi_platform(PO_ELEMENT_RECORD, 0, element) != 0) {
        // An empty field is what marks a slot as unused, so the next sm_pi_element_open tries
        // again from the start.
        element->field = nullptr;
        return nullptr;
    }
    return element;
}

int sm_pi_element_open(FIELD_REC *field)
{
    PI_ELEMENT *element = sm_pi_element_of_field(field);
    if (!element)
        return -1;
    // Remembers whether this call fills the slot. If the window then fails, only an element made
    // here is undone; one that existed before keeps its record.
    bool fresh = element->field == nullptr;
    if (fresh && !sm_pi_element_create(element, field))
        return -1;
    if (!sm_pi_element_needs_window(element, pi_field_element_number(field)))
        return 0;
    int made = pi_platform(PO_ELEMENT_WINDOW, element->kind, element);
    /* an element drawn by another window (a grid's column) makes none of
       its own, and stays for the clicks and keys that name its field */
    if (made != 0 && made != PI_NOT_SERVED) {
        if (fresh)
            sm_pi_element_destroy(field);
        return -1;
    }
    ARRAY_INFO *array = widget_array(field->widget);
    // Elements after the first of a shared widget have already returned above, so the window is
    // scrolled once. first_shown counts from 1 and the platform from 0: a first_shown of 5 scrolls
    // to 4. The remembered range is forgotten, as it described the window before the scroll.
    if (sm_pi_element_is_shared(element) && array && array->first_shown != 1) {
        pi_platform(PO_SCROLL_TO, array->first_shown - 1, element);
        sm_pi_widget_clear_visible_range(element);
    }
    return 0;
}

void sm_pi_element_close(FIELD_REC *field, int keep_updates)
{
    PI_ELEMENT *element = sm_pi_element_of_field(field);
    if (!element || !element->field)
        return;
    // The window goes first, while the element still has the kind and platform record that
    // sm_pi_element_destroy clears.
    if (element->kind != PK_NO_WINDOW)
        pi_platform(PO_ELEMENT_WINDOW_DESTROY, keep_updates, element);
    sm_pi_element_destroy(field);
}

void sm_pi_element_destroy(FIELD_REC *field)
{
    PI_ELEMENT *element = sm_pi_element_of_field(field);
    if (!element)
        return;
    sm_pi_updates_drop(element, -1);
    if (element->platform)
        pi_platform(PO_ELEMENT_RECORD_FREE, 0, element);
    // Emptying the slot would also cut it off from its widget, so the owner is saved and put back;
    // the slot can then be filled again by sm_pi_element_create.
    PI_WIDGET *owner = element->widget;
    pi_color_spec_free(element->colours);
    *element = PI_ELEMENT{};
    element->widget = owner;
}

namespace {

// The length in pixels along the axis, or the given fallback when the conversion reports an error.
int pixels_or(PI_WIDGET *pw, PI_LENGTH length, int axis, int otherwise)
{
    int px = 0;
    return sm_pi_length_to_pixels(pw->screen, pw, nullptr, length, axis, &px) == 0 ? px : otherwise;
}

int cell(const PI_WIDGET *pw, int axis)
{
    // Without a screen a cell counts as one pixel, so the products built on it keep their plain
    // number.
    if (!pw->screen)
        return 1;
    return axis == AXIS_HORIZONTAL ? pw->screen->cell_width : pw->screen->cell_height;
}

} // namespace

void pi_widget_take_over(PI_WIDGET *pw, PI_ATTRS *a)
{
    /* the texts of the attribute queries 10, 6, 7, 16 */
    constexpr int kept[4] = {1, 3, 4, 5};
    // The old text is freed, the new pointer moved and the record's own cleared, so that the
    // widget alone holds the text when the record is freed. The table pairs the places: texts[1]
    // takes strings[3].
    for (int i = 0; i < 4; ++i) {
        pi_free(pw->texts[i]);
        pw->texts[i] = a->strings[kept[i]];
        a->strings[kept[i]] = nullptr;
    }
    pi_frame_take_over(pw, a);
}

void pi_widget_measure(PI_WIDGET *pw, const PI_ATTRS *a)
{
    WIDGET_REC *w = pw->widget;
    pw->width = static_cast<int16_t>(pixels_or(pw, a->width, AXIS_HORIZONTAL, 0));
    pw->height = static_cast<int16_t>(pixels_or(pw, a->height, AXIS_VERTICAL, 0));
    // In the committed values -1 means none is stored, and the measured one stands in; the
    // position below follows the same rule.
    pw->committed_width = a->width_pixels != -1 ? a->width_pixels : pw->width;
    pw->committed_height = a->height_pixels != -1 ? a->height_pixels : pw->height;
    // Limits that do not convert leave the widget free: at least one cell, at most PI_PIXELS_MAX.
    pw->min_width = static_cast<int16_t>(pixels_or(pw, a->min_width, AXIS_HORIZONTAL, cell(pw, AXIS_HORIZONTAL)));
    pw->min_height = static_cast<int16_t>(pixels_or(pw, a->min_height, AXIS_VERTICAL, cell(pw, AXIS_VERTICAL)));
    pw->max_width = static_cast<int16_t>(pixels_or(pw, a->max_width, AXIS_HORIZONTAL, PI_PIXELS_MAX));
    pw->max_height = static_cast<int16_t>(pixels_or(pw, a->max_height, AXIS_VERTICAL, PI_PIXELS_MAX));
    pw->horizontal_anchor = a->horizontal_anchor;
    pw->vertical_anchor = a->vertical_anchor;
    const FIELD_REC &first = w->elements[0];
    // Without a start column of its own the widget stands at its place in the character grid:
    // column 10 with cells 8 pixels wide gives 80.
    pw->x = static_cast<int16_t>(
        pixels_or(pw, a->start_column, AXIS_HORIZONTAL, cell(pw, AXIS_HORIZONTAL) * first.column));
    pw->y = static_cast<int16_t>(pixels_or(pw, a->start_row, AXIS_VERTICAL, cell(pw, AXIS_VERTICAL) * first.row));
    pw->committed_x = a->committed_x != -1 ? a->committed_x : pw->x;
    pw->committed_y = a->committed_y != -1 ? a->committed_y : pw->y;
    pw->spacing = 0;
    if (w->elem_count > 1) {
        const FIELD_REC &second = w->elements[1];
        // The first two elements tell the direction: different rows mean the elements run down,
        // the same row that they run across.
        bool lines = second.row != first.row;
        int axis = lines ? AXIS_VERTICAL : AXIS_HORIZONTAL;
        int px = 0;
        if (sm_pi_length_to_pixels(pw->screen, pw, nullptr, a->spacing, axis, &px) == 0) {
            pw->spacing = px;
        } else {
            // The gap the screen model leaves between two elements, in characters. Rows 3 and 5
            // leave 5 - 3 - 1 = 1 line; columns 10 and 25 with a length of 12 leave 25 - 10 - 12 =
            // 3.
            int count = lines ? second.row - first.row - 1 : second.column - first.column - w->elem_length;
            PI_LENGTH characters{static_cast<float>(count), LU_CHARACTERS};
            pw->spacing = sm_pi_length_to_pixels(pw->screen, pw, nullptr, characters, axis, &px) == 0 ? px : 0;
        }
    }
    pw->committed_spacing = static_cast<int16_t>(pw->spacing);
    pi_frame_measure(pw, a);
}

int sm_pi_widget_fit_rows(WIDGET_REC *widget, int n)
{
    PI_WIDGET *pw = sm_pi_widget_of(widget);
    if (!pw)
        return PI_NO_RECORD;
    PI_ELEMENT *first = &pw->elements[0];
    if (pw->kind == PK_OPTION_MENU || pw->kind == PK_COMBO_BOX)
        return 0;
    if (pw->kind == PK_NO_WINDOW)
        return n;
    int height = 0;
    // A shared window is asked for the height of one line; separate elements take their own height
    // plus the spacing, where a negative spacing counts as 0.
    if (sm_pi_element_is_shared(first)) {
        height = pi_platform(PO_LINE_HEIGHT, pw->kind, first);
    } else {
        PI_SIZE_REQ req{first, 0, 0};
        if (pi_platform(PO_ELEMENT_SIZE, 0, &req) == 0)
            height = req.height + (pw->spacing >= 0 ? pw->spacing : 0);
    }
    // Covers a size the platform did not give and keeps the division below from a zero height; all
    // n rows then count as fitting.
    if (height <= 0)
        return n;
    // The room is n cells high. With n 10 and cells of 16, rows of 20 pixels give 160 / 20 = 8;
    // rows of 12 would give 13, which is held to 10.
    return std::min(n, n * cell(pw, AXIS_VERTICAL) / height);
}

int sm_pi_widget_fit_columns(WIDGET_REC *widget, int n)
{
    PI_WIDGET *pw = sm_pi_widget_of(widget);
    if (!pw || pw->kind == PK_NO_WINDOW)
        return n;
    int width = 0;
    if (sm_pi_length_to_pixels(pw->screen, pw, nullptr, PI_LENGTH{1, LU_CHARACTERS}, AXIS_HORIZONTAL, &width) != 0 ||
        width <= 0)
        return n;
    // The same sum across, with the width of one character converted for this widget: 20 columns
    // in cells of 8 and characters of 10 pixels give 160 / 10 = 16.
    return std::min(n, n * cell(pw, AXIS_HORIZONTAL) / width);
}
