/*
 * navigate.cpp - the enterability test and the search for the next or
 * previous field occurrence that may take the cursor: next-field edits,
 * arrays walked by occurrence (synchronised arrays row by row), groups and
 * tab cards.
 */
#include "navigate.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "cardjoin.h"
#include "entrycells.h"
#include "fieldpos.h"
#include "korv/executive.h"
#include "korv/executive/gridservices.h"
#include "korv/executive/keys.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/executive/cursortake.h"
#include "korv/model/containers.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/wrap.h"

namespace {

// Decides whether a field occurrence may take the cursor and finds the next one that may.
// Search::run alternates next, which steps to a position, with examine, which judges it through
// field_enterable and may start a nested Search inside a group. Everything reads
// model().current_screen, so the functions that take an element switch that screen for the call
// and put it back. Positions are zero-based indexes, while field_no and the numbers exchanged with
// the sm_ calls start at one, hence the many steps of one.
enum { WT_LABEL = 1, WT_LIST_BOX = 9, WT_CARD = 15 };
enum : uint32_t { SF_DESIGN = 0x8000, SF_SYSTEM_MENU = 0x1000 };
enum { FB1_WRAP = 0x40, ATTR_BLANK = 8, ROUTE_NAV_MASK = 0xFC };

SCREEN_REC *screen() { return model().current_screen; }
FIELD_REC *field_at(int index) { return screen()->fields[index]; }
bool wrapped(const FIELD_REC *e) { return (e->flags[1] & FB1_WRAP) != 0; }

// A service that is not installed (null test) counts as the answer no.
bool grid_says(int (*test)(WIDGET_REC *), WIDGET_REC *column) { return test && test(column); }

WIDGET_REC *card_of(WIDGET_REC *w) { return card_of_widget(w); }

GROUP_REC *group_of(WIDGET_REC *w)
{
    GROUP_MEMBER *m = widget_group_member(w);
    return m ? m->group : nullptr;
}

/* Index of the field showing an occurrence of an array, or -1 when none does. */
int shown_index(WIDGET_REC *w, int occurrence)
{
    // The occurrence may be scrolled out of view, in which case the element index falls outside
    // the elements and the result is -1.
    int k = occurrence_to_elem_index(w, occurrence);
    if (k < 0 || k >= w->elem_count)
        return -1;
    return w->elements[k].field_no - 1;
}

// Answers true just for type 0 and list boxes, with QOR5_COMPATIBLE at 1 and off system menu
// screens. Elsewhere even an empty occurrence counts as not blank, so the blank rules in
// field_enterable do not apply there.
bool occurrence_is_blank(int field, int occurrence, int type)
{
    if ((type != 0 && type != WT_LIST_BOX) || option_value(QOR5_COMPATIBLE) != 1 ||
        (screen()->flags & SF_SYSTEM_MENU))
        return false;
    if (sm_o_null(field, occurrence) == 1)
        return true;
    const char *text = sm_o_fptr(field, occurrence);
    if (!text)
        return true;
    // Text of spaces alone, or of no characters, is blank.
    for (; *text; ++text)
        if (*text != ' ')
            return false;
    return true;
}

/* Occurrences in use of an array, at least 1. */
int in_use(WIDGET_REC *w)
{
    int n = widget_num_occurs(w);
    return n > 0 ? n : 1;
}

bool is_array(WIDGET_REC *w) { return widget_array(w) != nullptr; }

/* First array of a synchronised ring: the group's, else the one whose
   first element comes first. */
ARRAY_INFO *ring_first(ARRAY_INFO *info)
{
    if (info->sync_group && info->sync_group->first_array)
        return info->sync_group->first_array;
    ARRAY_INFO *first = info;
    // The walk ends on a null link as well as on coming back to info, so it copes with an open
    // chain and with a closed ring.
    for (ARRAY_INFO *a = info->ring_next; a && a != info; a = a->ring_next)
        if (widget_fldno(a->widget) < widget_fldno(first->widget))
            first = a;
    return first;
}

/* One search position: a field index and, when arrays are walked by
   occurrence, the array occurrence (0: the one the element shows). */
struct Pos {
    int index;
    int occurrence;
    // Both parts must match: the same array field at another occurrence is a different position,
    // otherwise a walk through an array would look like a completed lap.
    bool operator==(const Pos &o) const { return index == o.index && occurrence == o.occurrence; }
};

/* A target of a next-field edit: "name", "name[3]" or a relative "+2"/"#-1". */
bool target_resolve(const char *text, int from_index, Pos &out)
{
    // Spaces at both ends and one leading '#' are dropped before the form is decided. False means
    // that nothing was resolved, and out is then untouched.
    std::string t(text);
    while (!t.empty() && t.front() == ' ')
        t.erase(0, 1);
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    if (!t.empty() && t.front() == '#')
        t.erase(0, 1);
    if (t.empty())
        return false;
    if (t.front() == '+' || t.front() == '-') {
        // The offset counts from the one-based number of the starting field: from index 4, "+2"
        // gives field 7, which is index 6. A result off the screen is refused, not wrapped round.
        int f = from_index + 1 + std::atoi(t.c_str());
        if (f < 1 || f > screen()->field_count)
            return false;
        out = {f - 1, 0};
        return true;
    }
    int occurrence = 0;
    size_t bracket = t.find('[');
    if (bracket != std::string::npos) {
        // Reads the number after the bracket and cuts the name there, so "name[3]" gives
        // occurrence 3 of "name". The range is not checked here; field_enterable refuses an
        // occurrence that is negative or above the maximum.
        occurrence = std::atoi(t.c_str() + bracket + 1);
        t.erase(bracket);
    }
    int f = sm_n_fldno(t.c_str());
    if (f < 1)
        return false;
    out = {f - 1, occurrence};
    return true;
}

class Search {
  public:
    // Directions 2 and -2 shrink to a step of 1 or -1 here; that they mean one candidate only is
    // passed to run as its single argument.
    Search(int flags, int direction) : flags_(flags), step_(direction > 0 ? 1 : -1) {}
    int run(int index, int *occurrence, int single);

  private:
    bool next(Pos &p);
    int examine(Pos &p);
    int try_group_entry(Pos &p, GROUP_REC *g);
    bool in_start_card(WIDGET_REC *w) { return card_of(w) == start_card_; }

    int flags_;
    int step_;
    bool follow_ = true;
    bool first_step_ = true;
    WIDGET_REC *start_card_ = nullptr;
    bool limit_card_ = false;
    bool found_by_edit_ = false; /* the last step landed on an edit's target that may take the cursor */
};

// Moves p one step: to an edit's target, to the next row or array of a synchronised group, or to
// the neighbouring field. run judges the outcome by found_by_edit_, not by the returned value.
bool Search::next(Pos &p)
{
    SCREEN_REC *s = screen();
    int count = s->field_count;
    FIELD_REC *e = field_at(p.index);
    WIDGET_REC *w = e->widget;
    // NV_NO_EDITS still lets the first step follow the starting field's edit; it stops the edits
    // of fields passed later.
    bool may_follow = follow_ && (first_step_ || !(flags_ & NV_NO_EDITS));
    first_step_ = false;
    if (may_follow && !container_first_hidden(w)) {
        const edit_item *item = edit_find(obj_ext_chain(w), step_ > 0 ? NEXTFLD : PREVFLD);
        if (item) {
            // The edit text may hold two targets, "first|second". The second is tried when the
            // first resolves but cannot take the cursor.
            std::string text(reinterpret_cast<const char *>(item + 2));
            size_t bar = text.find('|');
            std::string primary = text.substr(0, bar);
            Pos target{};
            // The caller's group and protection flags are left out of this test, so an edit may
            // reach a field that the plain walk would pass over.
            int test = (flags_ & NV_MENU) | NV_OCCURRENCES | NV_CONTAINER_TEST;
            if (target_resolve(primary.c_str(), p.index, target)) {
                if (field_enterable(target.index, target.occurrence, test) == 1) {
                    p = target;
                    found_by_edit_ = true;
                    return true;
                }
                if (bar != std::string::npos) {
                    Pos alt{};
                    if (target_resolve(text.c_str() + bar + 1, p.index, alt) &&
                        field_enterable(alt.index, alt.occurrence, (flags_ & NV_MENU) | NV_OCCURRENCES) == 1) {
                        p = alt;
                        found_by_edit_ = true;
                        return true;
                    }
                }
                // With edits in force, the refused target becomes the new position, and the next
                // step follows that field's own edit in turn. Under NV_NO_EDITS the walk goes on
                // from the original field instead.
                if (!(flags_ & NV_NO_EDITS)) {
                    p = target;
                    return false;
                }
            }
        }
    }
    if ((flags_ & NV_OCCURRENCES) && p.occurrence > 0 && is_array(w)) {
        ARRAY_INFO *info = widget_array(w);
        ARRAY_INFO *first = ring_first(info);
        ARRAY_INFO *last = first;
        while (last->ring_next && last->ring_next != first)
            last = last->ring_next;
        // The ring links forward only, so the predecessor is found by walking from the first
        // array.
        ARRAY_INFO *prev = first;
        while (info != first && prev->ring_next && prev->ring_next != info)
            prev = prev->ring_next;
        // Synchronised arrays are walked across each row before the next row. With arrays A and B,
        // forward from B at occurrence 2 reaches the edge and goes to A at 3; from A at 2 it goes
        // to B at 2.
        bool edge = step_ > 0 ? info == last : info == first;
        ARRAY_INFO *to = step_ > 0 ? (edge ? first : info->ring_next) : (edge ? last : prev);
        if (!to)
            to = info;
        int occ = edge ? p.occurrence + step_ : p.occurrence;
        bool circular = (info->flags & AF_CIRCULAR) != 0;
        // The row must exist in the array being entered, whose count in use may differ from this
        // one's. A circular array also ends its walk when the row step would come to the first
        // shown occurrence.
        if (occ >= 1 && occ <= in_use(to->widget) && !(circular && edge && occ == info->first_shown)) {
            p = {widget_fldno(to->widget) - 1, occ};
            return false;
        }
        /* Leave the whole group of arrays. */
        int low = count, high = -1;
        // Finds the lowest and highest field index over the elements of all arrays in the ring, so
        // that the step below lands outside them. If they span indexes 4 to 9, forward continues
        // from 9 to 10 and backward from 4 to 3.
        for (ARRAY_INFO *a = first;;) {
            WIDGET_REC *aw = a->widget;
            for (int k = 0; k < aw->elem_count; ++k) {
                int i = aw->elements[k].field_no - 1;
                low = i < low ? i : low;
                high = i > high ? i : high;
            }
            a = a->ring_next;
            if (!a || a == first)
                break;
        }
        p.index = step_ > 0 ? high : low;
    }
    // The walk is a circle: after the last field comes index 0, and before index 0 the last field.
    p.index += step_;
    if (p.index >= count)
        p.index = 0;
    if (p.index < 0)
        p.index = count - 1;
    p.occurrence = 0;
    WIDGET_REC *nw = field_at(p.index)->widget;
    if ((flags_ & NV_OCCURRENCES) && is_array(nw)) {
        ARRAY_INFO *info = widget_array(nw);
        bool circular = (info->flags & AF_CIRCULAR) != 0;
        // Forward enters a plain array at occurrence 1 when it lands on the first element,
        // otherwise at the occurrence the element shows. Backward enters at the last one in use,
        // or for a circular array at the one before the first shown.
        if (step_ > 0)
            p.occurrence = (field_at(p.index) == &nw->elements[0] && !circular) ? 1 : elem_occurrence(field_at(p.index));
        else
            p.occurrence = circular ? (info->first_shown > 1 ? info->first_shown - 1 : in_use(nw)) : in_use(nw);
        // The index becomes that of the array's own field, whichever element was hit. One
        // occurrence then has one position, which the comparison with the start in run relies on.
        p.index = widget_fldno(nw) - 1;
    }
    return false;
}

// Looks for a member of g that may take the cursor, first p itself and then onwards in the search
// direction. Returns its index and moves p there, or returns -1 and leaves p alone.
int Search::try_group_entry(Pos &p, GROUP_REC *g)
{
    SCREEN_REC *s = screen();
    GROUP_REC *saved = s->cur_group;
    // field_enterable compares groups with the screen's cur_group, so g has to be current while
    // its members are tested. The old value must be restored on every path, as the cursor has not
    // really moved.
    s->cur_group = g;
    int f = ((flags_ & ~NV_LEAVE_GROUP) | NV_OCCURRENCES);
    int answer = -1;
    if (field_enterable(p.index, p.occurrence, f) == 1) {
        answer = p.index;
    } else {
        int occ = p.occurrence;
        Search nested(f, step_);
        // Edits are off in the nested search, since one could lead out of the group.
        nested.follow_ = false;
        answer = nested.run(p.index, &occ, 0);
        if (answer >= 0)
            p = {answer, occ};
    }
    s->cur_group = saved;
    return answer;
}

/* 1 the candidate ends the search, 0 go on. */
int Search::examine(Pos &p)
{
    // 0 and -1 are both refusals here, and the search just goes on.
    int answer = field_enterable(p.index, p.occurrence, flags_);
    if (answer != 1)
        return 0;
    WIDGET_REC *w = field_at(p.index)->widget;
    // Under NV_IN_CARD, fields of other cards are passed over, and so is a card widget itself. A
    // start outside the cards has a null start card and so matches fields that are on none.
    if (limit_card_ && (!in_start_card(w) || w->widget_type == WT_CARD))
        return 0;
    GROUP_REC *g = group_of(w);
    if (!g || g == screen()->cur_group)
        return 1;
    // When groups are left as a whole, another group is entered at its first member only; its
    // other members are passed over so that the group is a single stop.
    if ((flags_ & (NV_GROUP | NV_LEAVE_GROUP)) == (NV_GROUP | NV_LEAVE_GROUP) && g->first_member != p.index &&
        widget_fldno(w) - 1 != g->first_member)
        return 0;
    return try_group_entry(p, g) >= 0 ? 1 : 0;
}

// Returns the index found and stores its occurrence, or returns -1 and leaves *occurrence as it
// was.
int Search::run(int index, int *occurrence, int single)
{
    SCREEN_REC *s = screen();
    if (!s || s->field_count <= 0)
        return -1;
    int count = s->field_count;
    // In this mode edits count for the first step only. Nested group searches follow none and keep
    // their flags.
    if (option_value(QOR5_COMPATIBLE) == 1 && follow_)
        flags_ |= NV_NO_EDITS;
    Pos start{index, occurrence ? *occurrence : 0};
    // An index off the screen, such as -1, means that the search starts at the first or last
    // field, and that this field is itself a candidate. From a real field the first candidate is
    // the one after it.
    bool outside = index < 0 || index >= count;
    Pos p{};
    bool have_candidate = false;
    if (outside) {
        if (step_ > 0) {
            p = {0, (flags_ & NV_OCCURRENCES) && is_array(field_at(0)->widget) ? 1 : 0};
        } else {
            WIDGET_REC *w = field_at(count - 1)->widget;
            p = {count - 1, (flags_ & NV_OCCURRENCES) && is_array(w) ? in_use(w) : 0};
            if (p.occurrence)
                p.index = widget_fldno(w) - 1;
        }
        start = p;
        have_candidate = true;
    } else {
        WIDGET_REC *w = field_at(index)->widget;
        if (flags_ & NV_IN_CARD) {
            limit_card_ = true;
            start_card_ = card_of(w);
        }
        // Leaving a group counts from its first member, wherever in the group the cursor stands,
        // so the result does not depend on the current member.
        GROUP_REC *g = group_of(w);
        if ((flags_ & (NV_GROUP | NV_LEAVE_GROUP)) == (NV_GROUP | NV_LEAVE_GROUP) && !(flags_ & NV_MENU) && g &&
            g->first_member >= 0 && g->first_member < count)
            start = {g->first_member, 0};
        if (wrapped(field_at(start.index)) && (flags_ & NV_WRAP_AS_ONE))
            start = {widget_fldno(field_at(start.index)->widget) - 1, start.occurrence};
        if (!(flags_ & NV_OCCURRENCES))
            start.occurrence = 0;
        else if (is_array(field_at(start.index)->widget)) {
            // Occurrence 0 is replaced by the one the element shows and the index by the array's
            // own, so that start has the same form as the positions next produces.
            if (start.occurrence == 0)
                start.occurrence = elem_occurrence(field_at(start.index));
            start.index = widget_fldno(field_at(start.index)->widget) - 1;
        }
        p = start;
    }
    // An edit chain can circle without touching the start again, so each pass is also limited by a
    // count: the fields plus the occurrences in use of each array. Ten fields, one array among
    // them with 20 in use, allow 32 steps.
    long budget = count;
    if (flags_ & NV_OCCURRENCES)
        for (int i = 0; i < count; ++i)
            if (WIDGET_REC *w = field_at(i)->widget; is_array(w) && field_at(i) == &w->elements[0])
                budget += in_use(w);
    // The first pass may follow edits. If it finds nothing, the second starts over in plain field
    // order.
    for (int pass = 0; pass < 2; ++pass) {
        long left = budget + 2;
        if (pass == 1) {
            follow_ = false;
            p = start;
            have_candidate = outside;
        }
        while (left-- > 0) {
            found_by_edit_ = false;
            if (!have_candidate) {
                next(p);
                // Back at the start, the lap is over and the starting field is not offered again,
                // unless an edit named it and it passed the edit's test.
                if (p == start && !found_by_edit_)
                    break;
            }
            have_candidate = false;
            // An edit's target was already tested in next and is taken as it is, without the card
            // and group rules of examine.
            if (found_by_edit_ || examine(p)) {
                *occurrence = p.occurrence;
                return p.index;
            }
            if (single)
                return -1;
        }
    }
    return -1;
}

} // namespace

bool screen_menu_mode()
{
    SCREEN_REC *s = screen();
    return s && (s->flags & SF_MENU_MODE);
}

int key_nav_flags(int key)
{
    // The mask drops the two low routing bits, which would otherwise read as NV_MENU and
    // NV_HIDDEN_CARDS. A routing value of 0x15 gives 0x14, that is NV_GROUP with NV_OCCURRENCES.
    int flags = key_routing(key) & ROUTE_NAV_MASK;
    return flags | (screen_menu_mode() ? NV_MENU : 0);
}

// Returns 1 when the occurrence may take the cursor, otherwise 0 or -1; the callers here compare
// with 1. Occurrence 0 stands for the one the element shows. The tests run in order, and some
// answer 1 before protection is looked at.
int field_enterable(int index, int occurrence, int flags)
{
    SCREEN_REC *s = screen();
    if (!s || index < 0 || index >= s->field_count || occurrence < 0)
        return 0;
    FIELD_REC *e = field_at(index);
    WIDGET_REC *w = e->widget;
    if (occurrence > widget_max_occurrences(w))
        return 0;
    if (((w->ext_bits & HIDDEN) || container_first_hidden(w)) && !(s->flags & SF_DESIGN))
        return -1;
    const GridServices &gs = grid_services();
    BOX_REC *grid = grid_holding(w);
    if (grid && grid_says(gs.grid_hidden, w))
        return -1;
    if (!(flags & NV_HIDDEN_CARDS) && w->widget_type == WT_CARD && !container_is_current(w))
        return -1;
    if (occurrence != 0) {
        if (is_array(w)) {
            // An array occurrence is tested through the element showing it. One scrolled out of
            // view passes only under NV_OCCURRENCES, and then the element at index lends its
            // flags.
            int shown = shown_index(w, occurrence);
            if (shown >= 0)
                e = field_at(shown);
            else if (!(flags & NV_OCCURRENCES))
                return 0;
        } else {
            if (occurrence > w->elem_count)
                return 0;
            e = &w->elements[occurrence - 1];
        }
    } else {
        occurrence = elem_occurrence(e);
    }
    // A label takes the cursor on behalf of the field one forward step away: it is enterable when
    // that field is. NV_LABELS is removed for the inner test, so a label followed by another label
    // is refused instead of recursing.
    if (w->widget_type == WT_LABEL) {
        if (!(flags & NV_LABELS))
            return -1;
        if (occurrence_protection(e->field_no, occurrence) & TPROTECT)
            return 0;
        int occ = 0;
        return field_search_enterable(e->field_no - 1, &occ, flags & ~(NV_LABELS | NV_NO_EDITS), SEARCH_ONE_FORWARD) >= 0
                   ? 1
                   : 0;
    }
    bool blank = occurrence_is_blank(e->field_no, occurrence, w->widget_type);
    bool m = flags & NV_MENU, f = (e->flags[1] & FB1_MENU) != 0;
    bool display_test = false;
    // Without AUTO_TOGGLE, the field's menu bit must agree with NV_MENU. With it, either kind may
    // be reached from the other, except where the flags confine the move to the current group.
    if (option_value(AUTO_TOGGLE) != 1) {
        if (m != f)
            return -1;
        display_test = m && f;
    } else if (m && !f) {
        if ((flags & NV_GROUP) && !(flags & NV_LEAVE_GROUP))
            return -1;
    } else if (!m && f) {
        display_test = !((flags & NV_GROUP) && !(flags & NV_LEAVE_GROUP));
    } else if (m && f) {
        if ((flags & NV_GROUP) && (flags & NV_LEAVE_GROUP))
            return -1;
        display_test = true;
    }
    // As a menu item the field needs only to be displayed and not blank; the group and protection
    // tests below are skipped.
    if (display_test)
        return blank || (e->base_attribute & ATTR_BLANK) ? 0 : 1;
    GROUP_REC *g = group_of(w);
    if (flags & NV_GROUP) {
        // With neither a current group nor a list box under the cursor this stays -1, and the
        // group flags then refuse nothing.
        int in_current = -1; /* undecided */
        if (s->cur_group)
            in_current = g == s->cur_group;
        else if (s->cur_field && s->cur_field->widget->widget_type == WT_LIST_BOX)
            in_current = s->cur_field->widget == w;
        if (flags & NV_LEAVE_GROUP) {
            if (in_current == 1)
                return -1;
            // A member of another group is accepted even if protected, because examine then
            // searches that group for a member that can really be entered.
            if (g && in_current == 0)
                return 1;
        } else if (in_current == 0) {
            return -1;
        }
    }
    if (blank && (g || (w->widget_type == WT_LIST_BOX && (w->ext_bits & EXT_BITS_WIDGET_OPTION))) &&
        !(flags & NV_BLANK_MEMBERS))
        return 0;
    int prot = occurrence_protection(e->field_no, occurrence);
    // Normally TPROTECT alone keeps the cursor out. Under this flag the field must have EPROTECT
    // as well to be refused.
    if (flags & NV_TPROTECT_NEEDS_E) {
        if ((prot & (EPROTECT | TPROTECT)) == (EPROTECT | TPROTECT))
            return 0;
    } else if (prot & TPROTECT) {
        return 0;
    }
    if (grid && grid_says(gs.grid_no_cursor, w))
        return -1;
    /* the empty line after a final line break is not counted, yet takes the cursor */
    if (wrapped(e) && occurrence > in_use(w) && !(widget_ww_state(w) && occurrence_exists(e, occurrence, 0)))
        return 0;
    return 1;
}

// Runs the search and then suits the menu mode to the field found, so a successful call can change
// the screen's mode. On -1 neither the mode nor *occurrence changes.
int field_search_enterable(int index, int *occurrence, int flags, int direction)
{
    int occ = occurrence ? *occurrence : 0;
    Search search(flags, direction);
    int single = direction == SEARCH_ONE_FORWARD || direction == SEARCH_ONE_BACKWARD;
    int found = search.run(index, &occ, single);
    if (found < 0)
        return -1;
    FIELD_REC *e = field_at(found);
    // A wrapped text treated as one field is reported as its first field with occurrence 0,
    // whichever line the search hit.
    if (wrapped(e) && (flags & NV_WRAP_AS_ONE)) {
        found = widget_fldno(e->widget) - 1;
        occ = 0;
        e = field_at(found);
    }
    if (occurrence)
        *occurrence = occ;
    // A non-menu field found in menu mode switches the mode. In the other direction a menu field
    // does so only if it is TPROTECT, since an unprotected one can be entered as data.
    bool menu_field = (e->flags[1] & FB1_MENU) != 0;
    if (screen_menu_mode() && !menu_field)
        sm_mnutogl(2);
    else if (!screen_menu_mode() && menu_field && (occurrence_protection(e->field_no, occ ? occ : elem_occurrence(e)) & TPROTECT))
        sm_mnutogl(1);
    return found;
}

// Starts from the current field, or from the cursor position when there is none, and moves the
// cursor to the result. A negative result means that the cursor was not moved.
int tab_forward(int flags)
{
    SCREEN_REC *s = screen();
    if (!s)
        return -1;
    FIELD_REC *e = s->cur_field;
    int occ = 0, found;
    if (e && e->widget) {
        occ = (flags & NV_OCCURRENCES) ? elem_occurrence(e) : 0;
        found = field_search_enterable(e->field_no - 1, &occ, flags, SEARCH_FORWARD);
    } else {
        found = search_from_position(s->cursor_line, s->cursor_column, flags);
        occ = 0;
    }
    if (found < 0)
        return found;
    return sm_o_gofield(found + 1, occ);
}

int search_from_position(int line, int column, int flags)
{
    SCREEN_REC *s = screen();
    if (!s || s->field_count <= 0)
        return -1;
    int at = field_at_position(s, line, column);
    /* The index before the first candidate; -1 starts before the first field. */
    int from = at > 0 ? at - 1 : ~at - 1;
    int occ = 0;
    return field_search_enterable(from < 0 ? -1 : from, &occ, flags & ~NV_OCCURRENCES, SEARCH_FORWARD);
}

int field_can_take_cursor(FIELD_REC *element, int flags)
{
    if (!element || !element->widget)
        return 0;
    // field_enterable looks the index up on the current screen, so the element's own screen has to
    // be current during the call. It is put back before returning.
    SCREEN_REC *&current = model().current_screen;
    SCREEN_REC *saved = current;
    current = element->widget->h.owner;
    int answer = field_enterable(element->field_no - 1, 0, flags) == 1;
    current = saved;
    return answer;
}

int element_occurrence_blank(FIELD_REC *element)
{
    if (!element || !element->widget)
        return 0;
    // The blank test also reads the current screen, hence the same switch and restore.
    SCREEN_REC *&current = model().current_screen;
    SCREEN_REC *saved = current;
    current = element->widget->h.owner;
    int answer = occurrence_is_blank(element->field_no, elem_occurrence(element), element->widget->widget_type);
    current = saved;
    return answer;
}
