/*
 * fieldacc.cpp - the field model as the platform layer reads it: texts,
 * lengths, occurrences, states and option lists of the fields its windows
 * show. Most answers are forwards to the screen model; the platform never
 * reads the model's records itself.
 */
#include "korv/pi/access.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korv/bitop.h"
#include "korv/executive/optmenu.h"
#include "korv/executive/scale.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/containers.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/inquiry.h"
#include "korv/model/ldb.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/reftypes.h"
#include "korv/model/wrap.h"
#include "displaytext.h"
#include "lookup.h"
#include "piscreen.h"
#include "piwidget.h"

namespace {

enum { EDIT_HELP_TOPIC = 71, HIDDEN_READ = -1, HIDDEN_INACTIVE = 2, VISIBILITY_OTHER = 3 };
enum { WT_HSCALE = 10, WT_VSCALE = 11, WT_OPTION = 8, WT_COMBO = 12 };

/* The screen model answers bit operations on its current screen: the
   field's own screen is made current for the call. */
class ScreenCurrent {
  public:
    // The old screen is saved even when the argument is null, so the destructor can restore it
    // without a condition; a null screen just keeps the current one.
    explicit ScreenCurrent(SCREEN_REC *screen) : saved_(model().current_screen)
    {
        if (screen)
            model().current_screen = screen;
    }
    ~ScreenCurrent() { model().current_screen = saved_; }
    // A copy would put the saved screen back a second time, possibly over a later change, so
    // copying is ruled out.
    ScreenCurrent(const ScreenCurrent &) = delete;
    ScreenCurrent &operator=(const ScreenCurrent &) = delete;

  private:
    SCREEN_REC *saved_;
};

// The result points into one string per thread, shared by every edit type. The next call on that
// thread overwrites it, so a caller that needs two texts must copy the first.
const char *edit_text(WIDGET_REC *w, int type)
{
    edit_item *item = w ? edit_find(&w->h.extensions, type) : nullptr;
    // The length counts its own byte and the type byte: an item of length 5 carries 3 characters.
    // Length 2 gives an empty string, whereas a missing item gives null.
    if (!item || item[0] < 2)
        return nullptr;
    /* the payload follows the length and type bytes; it is not terminated */
    static thread_local std::string text;
    text.assign(reinterpret_cast<const char *>(item + 2), item[0] - 2u);
    return text.c_str();
}

// A missing edit and text that doesn't start with a number both give 0.0, so the caller can't tell
// either from a real limit of 0.
double edit_number(PI_ELEMENT *e, int type)
{
    WIDGET_REC *w = e && e->widget ? e->widget->widget : nullptr;
    const char *t = edit_text(w, type);
    return t ? std::strtod(t, nullptr) : 0.0;
}

// The mode states the real type of object, which is cast without a check; each PIT_ value must
// come with its matching pointer. An unknown mode gives null.
FIELD_REC *field_of_mode(int mode, void *object)
{
    switch (mode) {
    case PIT_ELEMENT: return object ? static_cast<PI_ELEMENT *>(object)->field : nullptr;
    case PIT_FIELD:
    case PIT_FIELD_OCC: return static_cast<FIELD_REC *>(object);
    case PIT_REF:
    case PIT_REF_OCC: return object ? dataref_element(static_cast<DATA_REF *>(object)) : nullptr;
    default: return nullptr;
    }
}

/* The occurrence a mode asks for: 0 the element's own. */
int occurrence_of_mode(int mode, void *object, int occurrence)
{
    if (mode == PIT_REF)
        return object ? static_cast<DATA_REF *>(object)->occurrence : 0;
    // Here 0 means "the one the reference stands on": for a reference at occurrence 4, an argument
    // of 0 gives 4 and an argument of 2 gives 2. Plain PIT_REF ignores the argument altogether.
    if (mode == PIT_REF_OCC && occurrence == 0)
        return object ? static_cast<DATA_REF *>(object)->occurrence : 0;
    if (mode == PIT_ELEMENT || mode == PIT_FIELD)
        return 0;
    return occurrence;
}

// Longer text is cut to leave room for the terminator. The result lies in the shared scratch
// buffer, so it lasts only until that buffer is used again and must not be freed.
char *scratch_copy(const std::string &text)
{
    char *buffer = scratch_buffer();
    size_t n = std::min<size_t>(text.size(), SCRATCH_SIZE - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return buffer;
}

} // namespace

FIELD_REC *sm_pi_element_field(PI_ELEMENT *element) { return element ? element->field : nullptr; }

int sm_pi_element_kind(PI_ELEMENT *element) { return element ? element->kind : PK_NONE; }

void *sm_pi_element_widget_platform_rec(PI_ELEMENT *element)
{
    return element && element->widget ? element->widget->platform : nullptr;
}

double sm_pi_element_value_min(PI_ELEMENT *element) { return edit_number(element, RANGEL); }

double sm_pi_element_value_max(PI_ELEMENT *element) { return edit_number(element, RANGEH); }

// The number comes from scale_places, not from an edit text as the two limits above do.
int sm_pi_element_value_step(PI_ELEMENT *element)
{
    WIDGET_REC *w = element && element->widget ? element->widget->widget : nullptr;
    return w ? scale_places(w) : 0;
}

char *sm_pi_element_text(int mode, void *object, int occurrence)
{
    FIELD_REC *f = field_of_mode(mode, object);
    // Only an unknown mode gives null. A known mode whose object has no field gives an empty
    // string, so such callers get a usable text.
    if (!f && mode != PIT_ELEMENT && mode != PIT_FIELD && mode != PIT_REF && mode != PIT_REF_OCC &&
        mode != PIT_FIELD_OCC)
        return nullptr;
    return scratch_copy(f ? pi_occ_display_text(f, occurrence_of_mode(mode, object, occurrence), nullptr)
                          : std::string());
}

// Unlike sm_pi_element_text this refuses PIT_ELEMENT and answers null, not an empty string, when
// there is no field. The outputs are then left untouched.
const char *sm_pi_occ_display_text(uint32_t *attribute, int *length, int mode, void *object, int occurrence)
{
    if (mode == PIT_ELEMENT)
        return nullptr;
    FIELD_REC *f = field_of_mode(mode, object);
    if (!f)
        return nullptr;
    uint32_t attr = 0;
    std::string text = pi_occ_display_text(f, occurrence_of_mode(mode, object, occurrence), &attr);
    if (attribute)
        *attribute = attr;
    // Counts the padded display text, trailing blanks included.
    if (length)
        *length = static_cast<int>(text.size());
    return scratch_copy(text);
}

int sm_pi_field_inquire(SCREEN_REC *screen, int field_number, int code)
{
    // The reference lives only for this inquiry: the answer is taken before it is freed, and -1
    // tells that no such field could be resolved.
    DATA_REF *ref = sm_pi_ref_new(screen, nullptr, field_number, 0, 0, 0);
    if (!ref)
        return -1;
    int answer = field_inquire_ref(ref, code);
    sm_pi_ref_free(ref);
    return answer;
}

int sm_pi_field_bit_test(SCREEN_REC *screen, int field_number, int operation, int bit)
{
    // sm_bitop knows the field only by number, which would mean another field on another screen.
    // The guard lasts until the answer has been computed, then puts the old screen back.
    ScreenCurrent current(screen);
    return sm_bitop(field_number, operation, bit);
}

int sm_pi_ref_length(DATA_REF *ref) { return ref ? ref->length : 0; }

int sm_pi_field_length(FIELD_REC *field) { return field && field->widget ? widget_data_length(field->widget) : 0; }

int sm_pi_field_raw_length(FIELD_REC *field) { return field && field->widget ? field->widget->elem_length : 0; }

int sm_pi_field_number(FIELD_REC *field) { return field ? field->field_no : 0; }

WIDGET_REC *sm_pi_field_widget(FIELD_REC *field) { return field ? field->widget : nullptr; }

FIELD_REC *sm_pi_ref_field(DATA_REF *ref) { return ref ? dataref_element(ref) : nullptr; }

// An element number of 0 or less asks for the field found by number itself; from 1 on it selects
// an element of that field's widget.
FIELD_REC *sm_pi_screen_field_elem(SCREEN_REC *screen, int field_number, int element)
{
    FIELD_REC *f = sm_pi_screen_field(screen, field_number);
    if (!f || element <= 0)
        return f;
    return sm_pi_widget_element(f->widget, element);
}

// Elements are numbered from 1 but stored from 0: with an elem_count of 3, n = 3 gives
// elements[2], while 0 and 4 give null. The pointer goes into the widget's own array and is not to
// be freed.
FIELD_REC *sm_pi_widget_element(WIDGET_REC *widget, int n)
{
    return widget && n >= 1 && n <= widget->elem_count ? &widget->elements[n - 1] : nullptr;
}

int sm_pi_widget_element_count(WIDGET_REC *widget) { return widget ? widget->elem_count : 0; }

int sm_pi_field_occurrences_in_use(FIELD_REC *field)
{
    WIDGET_REC *w = field ? field->widget : nullptr;
    if (!w)
        return 0;
    // An array can hold more or fewer occurrences than it has elements on the screen, so its held
    // count is used; without one, each element is an occurrence.
    ARRAY_INFO *a = widget_array(w);
    return a ? static_cast<int>(a->held_count) : w->elem_count;
}

int sm_pi_field_occurrence_count(FIELD_REC *field)
{
    return field && field->widget ? widget_num_occurs(field->widget) : 0;
}

int sm_pi_field_is_right_justified(FIELD_REC *field) { return field && (field->flags[2] & FB2_RTJUST) ? 1 : 0; }

int sm_pi_field_is_wrapped(FIELD_REC *field)
{
    if (!field || !field->widget)
        return 0;
    return sm_pi_field_bit_test(field->widget->h.owner, field->field_no, BIT_TST, N_WRAP) == 1 ? 1 : 0;
}

// Tells only that a shift block exists, whatever its options; sm_pi_shift_flag0 tests the option
// bit.
int sm_pi_field_widget_flag1(FIELD_REC *field) { return field && field->widget && widget_shift(field->widget) ? 1 : 0; }

// The caller owns the result and gives it back through sm_pi_ref_free. A null screen stands for
// the current one.
DATA_REF *sm_pi_ref_new(SCREEN_REC *screen, const char *name, int field_number, int element, int occurrence,
                        int mode)
{
    DATA_REF *ref = dataref_new();
    if (!ref)
        return nullptr;
    /* a name must find the screen's field, not a local-data entry */
    bool &lookup = ldb_state().lookup_on;
    bool saved = lookup;
    lookup = false;
    DATA_REF *resolved = dataref_resolve_on_screen(ref, screen ? screen : model().current_screen, name,
                                                   field_number, element, occurrence, mode);
    // Put back before the result is tested, so that a failed lookup can't leave local-data lookup
    // switched off for the rest of the program.
    lookup = saved;
    if (!resolved) {
        dataref_release(ref, 1);
        return nullptr;
    }
    return ref;
}

void sm_pi_ref_free(DATA_REF *ref)
{
    if (ref)
        dataref_release(ref, 1);
}

// The text is the shared one of edit_text: asking for sm_pi_widget_ext1_text next overwrites it.
const char *sm_pi_widget_help_topic(WIDGET_REC *widget) { return edit_text(widget, EDIT_HELP_TOPIC); }

const char *sm_pi_widget_ext1_text(WIDGET_REC *widget) { return edit_text(widget, NAMED); }

// This is the reference's own pointer, not a copy, so it must not be used after the reference is
// freed.
char *sm_pi_field_data(DATA_REF *ref) { return ref ? ref->text : nullptr; }

FIELD_REC *sm_pi_current_field()
{
    SCREEN_REC *s = model().current_screen;
    return s ? s->cur_field : nullptr;
}

int sm_pi_widget_is_hidden(WIDGET_REC *widget)
{
    if (!widget)
        return 0;
    // A widget counts as hidden through its container or through its own state.
    // sm_pi_widget_visibility looks at its own state alone, so the two can differ for a widget
    // inside a hidden container.
    return obj_hidden_by_container(widget) || obj_hidden_state_set(widget, HIDDEN_READ) != 0 ? 1 : 0;
}

int sm_pi_widget_visibility(WIDGET_REC *widget)
{
    int state = widget ? obj_hidden_state_set(widget, HIDDEN_READ) : VISIBILITY_OTHER;
    // States 0 to 2 pass through; a negative or larger one, like a null widget, is reported as 3.
    return state >= 0 && state <= HIDDEN_INACTIVE ? state : VISIBILITY_OTHER;
}

// A group without GP_SINGLE allows several choices. A widget outside any group answers 0 both here
// and in sm_pi_widget_in_radio_group.
int sm_pi_widget_in_check_group(WIDGET_REC *widget)
{
    GROUP_MEMBER *m = widget ? widget_group_member(widget) : nullptr;
    return m && m->group && !(m->group->group_flags & GP_SINGLE) ? 1 : 0;
}

int sm_pi_widget_in_radio_group(WIDGET_REC *widget)
{
    GROUP_MEMBER *m = widget ? widget_group_member(widget) : nullptr;
    return m && m->group && (m->group->group_flags & GP_SINGLE) ? 1 : 0;
}

int sm_pi_field_max_occurrences(SCREEN_REC *screen, int field_number)
{
    FIELD_REC *f = sm_pi_screen_field(screen, field_number);
    return f && f->widget ? widget_max_occurrences(f->widget) : 0;
}

int sm_pi_widget_max_occurrences(WIDGET_REC *widget) { return widget ? widget_max_occurrences(widget) : 0; }

int sm_pi_ref_occurrence_count(DATA_REF *ref) { return ref ? dataref_num_occurs(ref) : 0; }

int sm_pi_occ_data_length(FIELD_REC *field, int occurrence)
{
    if (!field || !field->widget)
        return 0;
    // The length is asked for by field number too, so the field's own screen has to be current
    // during the call.
    ScreenCurrent current(field->widget->h.owner);
    return sm_o_dlength(field->field_no, occurrence);
}

int sm_pi_wrap_text_length(FIELD_REC *field)
{
    WW_STATE *state = field && field->widget ? widget_ww_state(field->widget) : nullptr;
    // -1 marks a field without a word-wrap state, which keeps it apart from a wrapped text of
    // length 0.
    return state ? ww_text_length(state) : -1;
}

void sm_pi_widget_set_list_pos(FIELD_REC *field, int value)
{
    // A value of 0 is ignored, so this call can't be used to reset the position.
    if (field && field->widget && value != 0)
        field->widget->list_position = value;
}

int sm_pi_widget_is_horizontal(WIDGET_REC *widget)
{
    // The first two elements decide: columns 5 and 15 mean a horizontal layout, 5 and 5 a vertical
    // one. A single element has nothing to compare and answers 0.
    return widget && widget->elem_count >= 2 && widget->elements[0].column != widget->elements[1].column ? 1 : 0;
}

int sm_pi_field_row(FIELD_REC *field) { return field ? field->row : 0; }

int sm_pi_field_column(FIELD_REC *field) { return field ? field->column : 0; }

int sm_pi_widget_type(WIDGET_REC *widget) { return widget ? widget->widget_type : 0; }

int sm_pi_array_flag0(WIDGET_REC *widget)
{
    ARRAY_INFO *a = widget ? widget_array(widget) : nullptr;
    return a && (a->flags & 1) ? 1 : 0;
}

// Tests the same bit as SHIFT_BAR in sm_pi_element_attr_flag, but without leaving out word-wrapped
// fields.
int sm_pi_shift_flag0(WIDGET_REC *widget)
{
    SHIFT_INFO *s = widget ? widget_shift(widget) : nullptr;
    return s && (s->options & 1) ? 1 : 0;
}

int sm_pi_option_is_plain(WIDGET_REC *widget) { return widget && optmenu_is_plain(widget) ? 1 : 0; }

int sm_pi_elem_fieldno_of_occ(SCREEN_REC *screen, int field_number, int occurrence)
{
    FIELD_REC *f = sm_pi_screen_field(screen, field_number);
    if (!f || !f->widget)
        return 0;
    ARRAY_INFO *a = widget_array(f->widget);
    int first = a ? a->first_shown : 1;
    // Turns an occurrence into a place on the screen: with first_shown 4, occurrence 6 is element
    // 3. One scrolled off either end falls outside 1 to elem_count, so sm_pi_widget_element gives
    // null and the answer is 0.
    int n = occurrence - first + 1;
    FIELD_REC *e = sm_pi_widget_element(f->widget, n);
    return e ? e->field_no : 0;
}

// Sizes are in character cells, the track being one cell thick: 20 cells give 20 by 1 across and 1
// by 20 upright. Any output may be null; for a widget that is not a scale the answer is 0 and none
// is written.
int sm_pi_slider_geometry(WIDGET_REC *widget, int *horizontal, int *width, int *height)
{
    if (!widget || (widget->widget_type != WT_HSCALE && widget->widget_type != WT_VSCALE))
        return 0;
    int cells = scale_track_cells(widget);
    bool across = widget->widget_type == WT_HSCALE;
    if (horizontal)
        *horizontal = across ? 1 : 0;
    if (width)
        *width = across ? cells : 1;
    if (height)
        *height = across ? 1 : cells;
    return 1;
}

int sm_pi_field_option_count(FIELD_REC *field)
{
    WIDGET_REC *w = field ? field->widget : nullptr;
    if (!w || (w->widget_type != WT_OPTION && w->widget_type != WT_COMBO))
        return 0;
    int n = optmenu_list_count(w);
    // A negative count from the list is turned into 0, so callers can loop up to the result.
    return n > 0 ? n : 0;
}
