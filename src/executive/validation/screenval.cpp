/*
 * screenval.cpp - validation on request: a field occurrence, an element
 * with the occurrences of its array, a container's members in ascending
 * field order, a group, a whole screen or an object; and the processing
 * cells of data entry filled with these.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cardjoin.h"
#include "entrycells.h"
#include "korv/executive/zoom.h"
#include "entryexit.h"
#include "fieldval.h"
#include "inputstate.h"
#include "korv/executive.h"
#include "korv/executive/execinstall.h"
#include "korv/executive/gridservices.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "selgroup.h"
#include "valstate.h"

namespace {

// Validates fields, groups, cards, grids and whole screens, stopping at the first failure. The
// entry points check their target and hand over to screen_validate, container_validate,
// group_validate or field_occ_validate. screen_validate and container_validate both go through
// element_validate, which decides what one element stands for: a card, a group, or itself plus
// array occurrences out of view. Failure is -1 throughout, and the entry points that look up a
// target answer -2 when it is missing or out of range.
enum { WT_PUSH = 4, WT_LIST_BOX = 9, WT_CARD = 15, FB1_MENU_FIELD = 0x01, FB1_WRAP = 0x40,
       WW_COMPATIBLE = 86, MEMBERS_MAX = 4096 };

ValidationCells &cells() { return validation_state().cells; }
SCREEN_REC *current() { return model().current_screen; }



// An empty range, with from above to, passes.
int occurrences_validate(int field, int from, int to, int context)
{
    for (int o = from; o <= to; ++o)
        if (field_occ_validate(field, o, context))
            return -1;
    return 0;
}

} // namespace

int element_validate(FIELD_REC *e, int context)
{
    WIDGET_REC *w = e->widget;
    if (w->widget_type == WT_CARD)
        return container_validate(w, context);
    if (GROUP_MEMBER *m = widget_group_member(w)) {
        // The group is validated once, at its first field; its other fields pass without work.
        // first_member counts from 0 and field_no from 1, so first_member 4 matches field 5.
        if (e->field_no - 1 == m->group->first_member && group_validate(m->group, context))
            return -1;
        return 0;
    }
    int base = widget_fldno(w);
    int after_from = 0, after_to = -1;
    bool skip_self = false;
    if (ARRAY_INFO *info = widget_array(w)) {
        int c = elem_occurrence(e);
        // A wrapped array is validated in one call at its first element, and its later elements do
        // nothing, unless the option is set to 1.
        bool whole = (e->flags[1] & FB1_WRAP) && option_value(WW_COMPATIBLE) != 1;
        if (e == &w->elements[0]) {
            if (whole)
                return field_occ_validate(e->field_no, 0, context) ? -1 : 0;
            // Occurrences out of view are covered by the end elements. With 10 occurrences and
            // three elements showing 4 to 6, the first element validates 1 to 3 and then 4, and
            // the last validates 6 and then 7 to 10.
            if (c > 1 && occurrences_validate(base, 1, c - 1, context))
                return -1;
        } else {
            if (whole)
                return 0;
            // Occurrences below first_shown are not repeated by a later element.
            skip_self = c < info->first_shown;
        }
        if (e == &w->elements[w->elem_count - 1]) {
            after_from = c + 1;
            after_to = widget_num_occurs(w);
        }
    }
    if (e->flags[1] & FB1_MENU_FIELD)
        skip_self = true;
    // An unset cell counts as "no". skip_self leaves out just this element's own occurrence; the
    // ranges before and after it and the grid are still validated.
    bool pushbuttons = cells().validate_pushbuttons && cells().validate_pushbuttons();
    if (!pushbuttons && (w->widget_type == WT_PUSH || (w->widget_type == WT_LIST_BOX && field_selection_kind(w) < 0)))
        skip_self = true;
    if (!skip_self && field_occ_validate(e->field_no, 0, context))
        return -1;
    if (after_to >= after_from && occurrences_validate(base, after_from, after_to, context))
        return -1;
    if (grid_holding(w) && grid_validate(e, context))
        return -1;
    return 0;
}

// Members go first in ascending field order, whatever order card_members gives, and the card's own
// field comes last. A card among the members comes back here through element_validate.
int container_validate(WIDGET_REC *container, int context)
{
    std::vector<WIDGET_REC *> members(MEMBERS_MAX);
    // Clamped because the count is used to index a vector of MEMBERS_MAX entries.
    int n = std::min(card_members(container, members.data(), MEMBERS_MAX), static_cast<int>(MEMBERS_MAX));
    std::vector<int> fields;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < members[static_cast<size_t>(i)]->elem_count; ++k)
            fields.push_back(members[static_cast<size_t>(i)]->elements[k].field_no);
    std::sort(fields.begin(), fields.end());
    SCREEN_REC *s = current();
    for (int f : fields)
        if (s && f >= 1 && f <= s->field_count && element_validate(s->fields[f - 1], context))
            return -1;
    return field_occ_validate(widget_fldno(container), 0, context) ? -1 : 0;
}

int screen_validate(SCREEN_REC *s, int context)
{
    if (!s)
        return 0;
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *e = s->fields[i];
        WIDGET_REC *w = e->widget;
        // Fields on a card, directly or through a grid, are passed over here; the card's own field
        // brings in its members through container_validate.
        if (card_holding(w) || card_holding(grid_holding(w)))
            continue;
        if (element_validate(e, context))
            return -1;
        // Validating an element may make another screen current. The walk then ends as a failure
        // before s is read again.
        if (current() != s)
            return -1;
    }
    return 0;
}

extern "C" int sm_o_fval(int field, int occurrence)
{
    SCREEN_REC *s = current();
    if (!s || field < 1 || field > s->field_count || occurrence < 0)
        return -2;
    FIELD_REC *e = s->fields[field - 1];
    // A card ignores the occurrence and is validated with all its members.
    if (e->widget->widget_type == WT_CARD)
        return container_validate(e->widget, K_USER);
    if (field_occ_validate(field, occurrence, K_USER))
        return -1;
    if (grid_holding(e->widget))
        return grid_validate(e, K_USER);
    return 0;
}

// The wrappers differ in how they name the target: sm_e_fval looks up the field number of an
// element, sm_i_fval passes an occurrence of the named field. A lookup answering below 1 ends as
// -2 in sm_o_fval.
extern "C" int sm_fval(int field) { return sm_o_fval(field, 0); }
extern "C" int sm_n_fval(const char *name) { return sm_o_fval(sm_e_fldno(name, 0), 0); }
extern "C" int sm_e_fval(const char *name, int element) { return sm_o_fval(sm_e_fldno(name, element), 0); }
extern "C" int sm_i_fval(const char *name, int occurrence) { return sm_o_fval(sm_e_fldno(name, 0), occurrence); }

// Passes K_SVAL where the other entry points pass K_USER, and answers 0 when there is no current
// screen.
extern "C" int sm_s_val(void) { return screen_validate(current(), K_SVAL) ? -1 : 0; }

extern "C" int sm_n_gval(const char *name)
{
    SCREEN_REC *s = current();
    GROUP_REC *g = s && name ? group_find_by_name(name, s) : nullptr;
    if (!g)
        return -2;
    return group_validate(g, K_USER) ? -1 : 0;
}

namespace {
// Accepts just the current screen itself and groups or widgets it owns; other objects answer -2.
int object_validate(void *object, int occurrence)
{
    SCREEN_REC *s = current();
    if (!s || !object)
        return -2;
    // Each case below breaks instead of returning, so that a suspended zoom is resumed before the
    // answer goes back.
    bool suspended = zoom_suspend() != 0;
    int answer = -2;
    switch (obj_kind(object)) {
    case OBJ_SCREEN:
        if (object == s)
            answer = screen_validate(s, K_USER) ? -1 : 0;
        break;
    case OBJ_GROUP: {
        auto *g = static_cast<GROUP_REC *>(object);
        if (g->h.owner == s)
            answer = group_validate(g, K_USER) ? -1 : 0;
        break;
    }
    case OBJ_WIDGET: {
        auto *w = static_cast<WIDGET_REC *>(object);
        if (w->h.owner != s)
            break;
        if (w->widget_type == WT_CARD)
            answer = container_validate(w, K_USER);
        else
            answer = field_occ_validate(widget_fldno(w), occurrence, K_USER) ? -1 : 0;
        break;
    }
    default: break;
    }
    if (suspended)
        zoom_resume();
    return answer;
}
} // namespace

extern "C" int sm_validate(int object_id)
{
    auto find = data_cells().prop_objid_object;
    if (!find)
        return -2;
    return object_validate(find(0, object_id, nullptr), 0);
}

extern "C" int sm_n_validate(const char *name)
{
    SCREEN_REC *s = current();
    if (!s || !name || !*name)
        return -2;
    std::string base(name);
    int subscript = 0;
    // "items[3]" becomes base "items" and subscript 3; without a closing bracket at the end the
    // name is used whole and the subscript stays 0.
    size_t bracket = base.find('[');
    if (bracket != std::string::npos && base.back() == ']') {
        subscript = std::atoi(base.c_str() + bracket + 1);
        base.erase(bracket);
    }
    // A group wins over a widget of the same name, and the subscript is then ignored.
    if (GROUP_REC *g = group_find_by_name(base.c_str(), s))
        return object_validate(g, 0);
    WIDGET_REC *w = screen_widget_by_name(base.c_str(), s);
    if (!w)
        return -2;
    if (subscript > widget_max_occurrences(w))
        return -2;
    return object_validate(w, subscript);
}
