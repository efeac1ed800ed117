/*
 * groupprops.cpp - field-group properties (flag bits, selections,
 * occurrences, members), the tab-stop texts that groups and widgets share,
 * and the members of table views.
 */
#include <cstring>
#include <new>
#include <string>

#include "builtin.h"
#include "korv/foundation/smmem.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/props/request.h"
#include "propids.h"

namespace {

enum : uint8_t { GF_SINGLE = 0x01, GF_NONE_OK = 0x10 };
enum { WT_RADIO = 6 };
enum { EDIT_NEXT_TAB = 4, EDIT_PREV_TAB = 49, TAB_TEXT_MAX = 252 };

// State of one walk over a group's members. With wanted at 0 no member matches, since seen is
// already 1 at the first test, and the walk sums the occurrences of the whole group.
struct MemberWalk {
    int wanted; /* member number sought (1 first) */
    int seen;
    int occurrences;
    WIDGET_REC *found;
};

// Returns 1 at the wanted member to end the walk and 0 to go on. The occurrences are added before
// the test, so the wanted member's own are in the sum.
int visit_member(WIDGET_REC *w, void *user)
{
    auto *walk = static_cast<MemberWalk *>(user);
    walk->occurrences += member_occurrences(w);
    if (++walk->seen == walk->wanted) {
        walk->found = w;
        return 1;
    }
    return 0;
}

// Gives null for a group without members, which callers have to allow for.
WIDGET_REC *first_member(GROUP_REC *g)
{
    MemberWalk walk{1, 0, 0, nullptr};
    group_member_widgets(g, visit_member, &walk);
    return walk.found;
}

// The two bits together encode the rule: GF_SINGLE alone is exactly one selection, neither bit is
// any number, and GF_NONE_OK means none or one whether or not GF_SINGLE is there.
int selections_of(uint8_t flags)
{
    if (!(flags & GF_SINGLE))
        return (flags & GF_NONE_OK) ? PV_0_OR_1 : PV_ANY;
    return (flags & GF_NONE_OK) ? PV_0_OR_1 : PV_1;
}

int selections_set(GROUP_REC *g, int value)
{
    uint8_t flags = g->group_flags;
    switch (value) {
    case PV_0_OR_1: flags |= GF_SINGLE | GF_NONE_OK; break;
    case PV_1: flags = static_cast<uint8_t>((flags | GF_SINGLE) & ~GF_NONE_OK); break;
    case PV_ANY: {
        // Radio buttons cannot allow any number of selections. The first member's type decides for
        // the whole group, and an empty group passes.
        WIDGET_REC *w = first_member(g);
        if (w && w->widget_type == WT_RADIO)
            return PR_E_PROP_VAL;
        flags = static_cast<uint8_t>(flags & ~(GF_SINGLE | GF_NONE_OK));
        break;
    }
    default: return PR_E_PROP_VAL;
    }
    // The flags are stored only once the value has been accepted, so a refused value leaves the
    // group as it was. The shares and the screen's name index are worked out afterwards, from the
    // new flags.
    g->group_flags = flags;
    group_shares_compute(g);
    if (g->h.owner)
        screen_name_index_build(g->h.owner);
    return 0;
}

bool is_alternative(int prop_id) { return prop_id == PR_ALT_NEXT_TAB_STOP || prop_id == PR_ALT_PREV_TAB_STOP; }

// A plain stop and its alternative share one edit, written "main|alternative", so both property
// ids of a direction lead to the same type.
int tab_edit_type(int prop_id)
{
    return prop_id == PR_NEXT_TAB_STOP || prop_id == PR_ALT_NEXT_TAB_STOP ? EDIT_NEXT_TAB : EDIT_PREV_TAB;
}

} // namespace

int32_t prop_group_get(PROP_REQUEST *r)
{
    auto *g = static_cast<GROUP_REC *>(r->object);
    switch (r->prop_id) {
    case PR_AUTOTAB:
    case PR_VALIDED:
    case PR_MDT:
        r->type = PROP_T_BOOL;
        // The property's row supplies the flag bit, which lets three properties share this code.
        r->int_value = (g->group_flags & prop_row_arg(r)) != 0;
        return 0;
    case PR_NUM_OF_SELECTIONS:
        r->type = PROP_T_INT;
        r->int_value = selections_of(g->group_flags);
        return 0;
    case PR_NUM_OCCURRENCES: {
        r->type = PROP_T_INT;
        // A group with exactly one selection counts as one occurrence, however many members it
        // has. Other groups add up their members: 3 and 5 occurrences give 8.
        if ((g->group_flags & (GF_SINGLE | GF_NONE_OK)) == GF_SINGLE) {
            r->int_value = 1;
            return 0;
        }
        MemberWalk walk{0, 0, 0, nullptr};
        group_member_widgets(g, visit_member, &walk);
        r->int_value = walk.occurrences;
        return 0;
    }
    case PR_MEMBER: {
        // An element number of 0 or less asks for the first member.
        MemberWalk walk{r->element > 0 ? r->element : 1, 0, 0, nullptr};
        group_member_widgets(g, visit_member, &walk);
        return walk.found ? sm_prop_return_objid(r, OBJ_WIDGET, walk.found) : PR_E_PROP_ITEM;
    }
    default: return PR_E_PROP;
    }
}

int32_t prop_group_set(PROP_REQUEST *r)
{
    auto *g = static_cast<GROUP_REC *>(r->object);
    switch (r->prop_id) {
    case PR_AUTOTAB:
    case PR_VALIDED:
    case PR_MDT: {
        auto bit = static_cast<uint8_t>(prop_row_arg(r));
        g->group_flags = static_cast<uint8_t>(r->int_value ? g->group_flags | bit : g->group_flags & ~bit);
        return 0;
    }
    case PR_NUM_OF_SELECTIONS: return selections_set(g, r->int_value);
    default: return PR_E_NO_SET;
    }
}

int32_t prop_tab_stop_get(PROP_REQUEST *r)
{
    const char *text = reinterpret_cast<const char *>(edit_find_len(obj_ext_chain(r->object), tab_edit_type(r->prop_id), nullptr));
    // Text without a bar is all main stop. A missing edit answers a null text for the main stop
    // but an empty string for the alternative.
    const char *bar = text ? std::strchr(text, '|') : nullptr;
    r->type = PROP_T_TEXT;
    if (is_alternative(r->prop_id)) {
        r->text_value = bar ? bar + 1 : "";
        return 0;
    }
    if (!bar) {
        r->text_value = text;
        return 0;
    }
    // The main part of "a|b" has no NUL of its own inside the edit, so it is copied out and ended
    // there, cut to the buffer's size if need be. The other answers point straight at the edit's
    // text.
    char *out = scratch_buffer();
    size_t n = static_cast<size_t>(bar - text);
    if (n > SCRATCH_SIZE - 1)
        n = SCRATCH_SIZE - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
    r->text_value = out;
    return 0;
}

int32_t prop_tab_stop_set(PROP_REQUEST *r)
{
    int type = tab_edit_type(r->prop_id);
    EXT_BLOCK **chain = obj_ext_chain(r->object);
    // Building the strings may run out of memory; the exception is turned into an error code here
    // and does not reach the caller.
    try {
    const char *old = reinterpret_cast<const char *>(edit_find_len(chain, type, nullptr));
    std::string main_part, alternative;
    // Both halves are taken apart first, so that setting one keeps the other.
    if (old) {
        const char *bar = std::strchr(old, '|');
        main_part.assign(old, bar ? static_cast<size_t>(bar - old) : std::strlen(old));
        if (bar)
            alternative = bar + 1;
    }
    (is_alternative(r->prop_id) ? alternative : main_part) = r->text_value ? r->text_value : "";
    // An alternative cannot stand alone: clearing the main stop of "a|b" stores "b" as the main
    // stop.
    if (main_part.empty())
        std::swap(main_part, alternative);
    std::string text = alternative.empty() ? main_part : main_part + "|" + alternative;
    // The bar counts towards the limit. The test comes before the write, so text that is too long
    // leaves the old stops in place.
    if (text.size() > TAB_TEXT_MAX)
        return PR_E_ERROR;
    return edit_put_text(chain, type, text.empty() ? nullptr : text.c_str()) ? PR_E_ERROR : 0;
    } catch (const std::bad_alloc &) {
        return PR_E_ERROR;
    }
}

int32_t prop_tview_member_get(PROP_REQUEST *r)
{
    auto *t = static_cast<TVIEW_REC *>(r->object);
    int wanted = r->element > 0 ? r->element : 1;
    WIDGET_REC *w = t->first_member;
    // Each member's own extension block leads to the next, so element 3 follows two links. A
    // member without that block ends the chain, and asking beyond it gives PR_E_PROP_ITEM.
    for (int n = 1; w && n < wanted; ++n) {
        EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_TVIEW);
        w = b ? ext_data<TVIEW_MEMBER>(b)->next_member : nullptr;
    }
    return w ? sm_prop_return_objid(r, OBJ_WIDGET, w) : PR_E_PROP_ITEM;
}
