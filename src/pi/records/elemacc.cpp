/*
 * elemacc.cpp - the element and widget behind a platform record, as the
 * platform layer asks for them, and the kind of an element whose widget
 * type names none.
 */
#include "korv/pi/access.h"

#include <cstring>

#include "korv/bitop.h"
#include "korv/executive/optmenu.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/reftypes.h"
#include "korv/model/screen.h"
#include "lookup.h"
#include "piscreen.h"
#include "piwidget.h"

namespace {

enum { WT_OPTION = 8, WT_HSCALE = 10, WT_COMBO = 12 };
enum { ATTR_BLANK_VALUE = 8 };

// Goes through sm_pi_field_bit_test so that the number is looked up on the field's own screen. A
// field without a widget passes a null screen, which leaves the current one in force. An answer
// other than 1 counts as clear.
int bit(const FIELD_REC *f, int n)
{
    return sm_pi_field_bit_test(f->widget ? f->widget->h.owner : nullptr, f->field_no, BIT_TST, n) == 1 ? 1 : 0;
}

bool enterable(const FIELD_REC *f) { return !bit(f, N_TPROTECT); }

bool in_design(const FIELD_REC *f) { return f->widget && sm_pi_screen_in_design(f->widget->h.owner); }

} // namespace

PI_ELEMENT *sm_pi_element_of_ref(DATA_REF *ref) { return ref ? sm_pi_element_of_field(dataref_element(ref)) : nullptr; }

void *sm_pi_ref_platform_rec(DATA_REF *ref)
{
    PI_ELEMENT *e = sm_pi_element_of_ref(ref);
    return e ? e->platform : nullptr;
}

int sm_pi_element_type_is_10(PI_ELEMENT *element)
{
    return element && element->widget && element->widget->widget &&
                   element->widget->widget->widget_type == WT_HSCALE
               ? 1
               : 0;
}

// The kind decides what object is cast to: a PI_ELEMENT, or a PI_SCREEN whose field is then found
// by number. A caller that pairs them wrongly gets memory read as the other type. field_number
// matters only for the screen kind.
void *sm_pi_widget_platform_rec(int kind, void *object, int field_number)
{
    if (!object)
        return nullptr;
    if (kind == PI_OBJ_ELEMENT)
        return static_cast<PI_ELEMENT *>(object)->platform;
    if (kind == PI_OBJ_SCREEN_FIELD) {
        SCREEN_REC *s = static_cast<PI_SCREEN *>(object)->screen;
        PI_ELEMENT *e = sm_pi_element_of_field(sm_pi_screen_field(s, field_number));
        return e ? e->platform : nullptr;
    }
    return nullptr;
}

PI_ELEMENT *sm_pi_widget_first(PI_WIDGET *widget) { return widget ? widget->elements : nullptr; }

FIELD_REC *sm_pi_widget_first_field(PI_WIDGET *widget)
{
    return widget && widget->elements ? widget->elements[0].field : nullptr;
}

WIDGET_REC *sm_pi_widget_object(PI_WIDGET *widget) { return widget ? widget->widget : nullptr; }

int sm_pi_widget_is_flag4(PI_WIDGET *widget) { return widget && (widget->flags & PW_CREATED_WITH_SCREEN) ? 1 : 0; }

// The sizes are the committed ones kept in the record. Either output may be null when the caller
// wants just the other.
int sm_pi_widget_natural_sizes(PI_WIDGET *widget, int *width, int *height)
{
    if (!widget)
        return PI_NO_RECORD;
    if (width)
        *width = widget->committed_width;
    if (height)
        *height = widget->committed_height;
    return PI_OK;
}

int sm_pi_element_widget_6968(PI_ELEMENT *element)
{
    WIDGET_REC *w = element && element->widget ? element->widget->widget : nullptr;
    if (!w || (w->widget_type != WT_OPTION && w->widget_type != WT_COMBO))
        return 0;
    // The kind of source is known only from the list, so it is built here; the type test above
    // keeps other widgets from getting that far.
    OPTMENU_LIST *list = optmenu_build_list(w, 0);
    return list && list->kind == OPT_SOURCE_OCCURRENCES ? 1 : 0;
}

// The first match decides, so the order matters: word wrap, then menu field, then group member or
// protected blank field, then plain entry. A wrapped field in a group is therefore still
// multi-line.
int sm_pi_ref_widget_kind(DATA_REF *ref)
{
    FIELD_REC *f = ref ? dataref_element(ref) : nullptr;
    if (!f)
        return PK_NONE;
    if (bit(f, N_WRAP))
        return PK_MULTI_LINE;
    // A protected menu field can't be pushed: it gets no window at run time, but shows as static
    // text in design so that it can still be seen.
    if (bit(f, N_MENU))
        return enterable(f) ? PK_PUSH_BUTTON : in_design(f) ? PK_STATIC_TEXT : PK_NO_WINDOW;
    GROUP_MEMBER *m = f->widget ? widget_group_member(f->widget) : nullptr;
    // Both 0 and -1 mean that the element has no override; the base attribute then counts.
    uint32_t attribute = f->attr_override != static_cast<uint32_t>(-1) && f->attr_override ? f->attr_override
                                                                                           : f->base_attribute;
    if ((m && m->group) || (!enterable(f) && (attribute & ATTR_BLANK_VALUE))) {
        const char *text = ref->text ? ref->text : f->text;
        // strspn skips the leading spaces, so the test asks for a non-blank character: "  Yes"
        // stops at 'Y' and passes, "   " stops at the terminator and fails. A blank group member
        // thus falls through to the design or no-window answer.
        if (m && m->group && text && text[std::strspn(text, " ")]) {
            bool check = edit_find(&m->group->h.extensions, CKBOX) != nullptr;
            // Without the CKBOX edit the member is a toggle button even in a single-choice group;
            // GP_SINGLE only separates radio buttons from check boxes.
            if (!check)
                return PK_TOGGLE_BUTTON;
            return (m->group->group_flags & GP_SINGLE) ? PK_RADIO_BUTTON : PK_CHECK_BOX;
        }
        return in_design(f) ? PK_STATIC_TEXT : PK_NO_WINDOW;
    }
    // Protection from tabbing alone is not enough for static text: N_CPROTECT must be set as well,
    // otherwise the field stays a single-line entry.
    return enterable(f) || !bit(f, N_CPROTECT) ? PK_SINGLE_LINE : PK_STATIC_TEXT;
}
