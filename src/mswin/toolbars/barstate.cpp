/*
 * barstate.cpp - the state records of toolbar names, toolbar properties
 * (operations 2065 and 2066) and the toolbars' dock order.
 */
#include "barstate.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/props.h"

namespace {

// Keeps a linked list of records, one per toolbar name, that outlast the toolbars themselves. The
// property functions and the setters all find their record through mw_bar_state, which makes it on
// first use, and mark it changed after a write so that the next layout picks it up. The comparison
// reads only the site and rectangle of two records and puts toolbars in dock order.
enum { PR_QOR70_DISABLE_NEW_MENU_STYLE = 522, TOOLBAR_PROP_DONE = -18, NO_SUCH_PROP = -2, NO_MEMORY = -1 };

/* Every name's record, newest first; never freed while the process runs. */
MW_BAR_STATE *g_states = nullptr;

// Names are cut to 30 characters and null becomes the empty name; the lookup compares just as
// many, so two names differing only after that share a record.
void copy_name(char *to, const char *from) { std::snprintf(to, MW_BAR_NAME_MAX + 1, "%s", from ? from : ""); }

/* Floating sites: any that is not one of the four docks. */
int group(int site)
{
    // The flag is tested before the docks, so it outranks a dock bit set along with it.
    if (site & PV_TOOLBAR_LAST)
        return 6;
    switch (site) {
    case PV_TOOLBAR_TOP: return 1;
    case PV_TOOLBAR_BOTTOM: return 2;
    case PV_TOOLBAR_LEFT: return 3;
    case PV_TOOLBAR_RIGHT: return 4;
    default: return 0;
    }
}

// Comparing instead of subtracting avoids overflow with coordinates far apart.
int order(long a, long b) { return a < b ? -1 : a > b ? 1 : 0; }

} // namespace

bool mw_bar_may_move(const char *name)
{
    // The first setting counts only for a named toolbar; the unnamed one depends on the property
    // alone.
    if (sm_inquire(I_INXFORM) != 0 && name && *name)
        return true;
    return sm_prop_get_int(PR_APPLICATION, PR_QOR70_DISABLE_NEW_MENU_STYLE) != 1;
}

MW_BAR_STATE *mw_bar_state(const char *name)
{
    const char *n = name ? name : "";
    for (MW_BAR_STATE *s = g_states; s; s = s->next)
        if (std::strncmp(s->name, n, MW_BAR_NAME_MAX) == 0)
            return s;
    // Even a mere query of an unknown name adds a record, with all fields not set below zero.
    auto *s = new (std::nothrow) MW_BAR_STATE{};
    if (!s)
        return nullptr;
    copy_name(s->name, n);
    s->site = PV_TOOLBAR_TOP;
    // The allowed sites are settled when the record is made; a later change of the application's
    // settings does not reach it.
    s->allowed = mw_bar_may_move(n) ? PV_TOOLBAR_ALL : 0;
    s->next = g_states;
    g_states = s;
    return s;
}

// Groups come first: floating, top, bottom, left, right, then the flagged ones. Within a dock the
// order runs from the window's edge inwards, so of two bottom toolbars with tops 400 and 430 the
// one at 430 comes first. Null records, two floating ones and two flagged ones compare equal.
int mw_bar_compare(const MW_BAR_STATE *a, const MW_BAR_STATE *b)
{
    if (!a || !b)
        return 0;
    int ga = group(a->site), gb = group(b->site);
    if (ga != gb)
        return ga < gb ? -1 : 1;
    switch (ga) {
    case 1: return a->rect.top != b->rect.top ? order(a->rect.top, b->rect.top) : order(a->rect.left, b->rect.left);
    case 2: return a->rect.top != b->rect.top ? order(b->rect.top, a->rect.top) : order(a->rect.left, b->rect.left);
    case 3:
        return a->rect.right != b->rect.right ? order(a->rect.right, b->rect.right) : order(a->rect.top, b->rect.top);
    case 4:
        return a->rect.right != b->rect.right ? order(b->rect.right, a->rect.right) : order(a->rect.top, b->rect.top);
    default: return 0;
    }
}

// Pointers obtained from mw_bar_state before this call are dangling afterwards.
void mw_bar_states_reset()
{
    while (g_states) {
        MW_BAR_STATE *next = g_states->next;
        delete g_states;
        g_states = next;
    }
}

extern "C" {

int sm_mw_toolbar_prop_get(const char *name, int property, int32_t *value)
{
    // The range test relies on the property numbers being consecutive, and it comes before the
    // lookup so that a wrong property makes no record.
    if (property < PR_TOOLBAR_ALLOWED_SITES || property > PR_TOOLBAR_Y_POSITION)
        return NO_SUCH_PROP;
    MW_BAR_STATE *s = mw_bar_state(name);
    if (!s)
        return NO_MEMORY;
    int32_t v = 0;
    switch (property) {
    case PR_TOOLBAR_ALLOWED_SITES: v = s->allowed; break;
    case PR_TOOLBAR_CURRENT_SITE: v = s->site; break;
    case PR_TOOLBAR_HIDDEN: v = (s->visibility & MW_BAR_HIDDEN) ? 1 : 0; break;
    case PR_TOOLBAR_SHOW_LABELS: v = (s->visibility & MW_BAR_LABELS) ? 1 : 0; break;
    case PR_TOOLBAR_X_POSITION: v = s->rect.left; break;
    default: v = s->rect.top; break;
    }
    if (value)
        *value = v;
    // Success is a negative code as well, so callers must compare with it rather than test the
    // sign.
    return TOOLBAR_PROP_DONE;
}

int sm_mw_toolbar_prop_set(const char *name, int property, const int32_t *value)
{
    if (property < PR_TOOLBAR_ALLOWED_SITES || property > PR_TOOLBAR_Y_POSITION)
        return NO_SUCH_PROP;
    MW_BAR_STATE *s = mw_bar_state(name);
    if (!s)
        return NO_MEMORY;
    // A null value sets the property to 0.
    int32_t v = value ? *value : 0;
    switch (property) {
    case PR_TOOLBAR_ALLOWED_SITES: s->allowed = v; break;
    case PR_TOOLBAR_CURRENT_SITE: s->site = v; break;
    case PR_TOOLBAR_HIDDEN: s->visibility = v ? (s->visibility | MW_BAR_HIDDEN) : (s->visibility & ~MW_BAR_HIDDEN); break;
    case PR_TOOLBAR_SHOW_LABELS:
        s->visibility = v ? (s->visibility | MW_BAR_LABELS) : (s->visibility & ~MW_BAR_LABELS);
        break;
    case PR_TOOLBAR_X_POSITION: s->rect.left = v; break;
    default: s->rect.top = v; break;
    }
    // Marked even when the value stays the same, unlike in sm_mw_toolbar_set_visible.
    s->changed = 1;
    return TOOLBAR_PROP_DONE;
}

void sm_mw_toolbar_set_visible(const char *name, int visible)
{
    MW_BAR_STATE *s = mw_bar_state(name);
    if (!s)
        return;
    int hidden = visible ? 0 : MW_BAR_HIDDEN;
    // Only a real change of the hidden bit requests a layout; the labels bit is kept.
    if ((s->visibility & MW_BAR_HIDDEN) != hidden) {
        s->visibility = (s->visibility & ~MW_BAR_HIDDEN) | hidden;
        s->changed = 1;
    }
}

void sm_mw_toolbar_set_float_pos(const char *name, int x, int y)
{
    MW_BAR_STATE *s = mw_bar_state(name);
    if (!s)
        return;
    s->site = PV_TOOLBAR_FLOAT;
    // A floating toolbar has no neighbour, so an earlier dock target is dropped, and the extent is
    // reset to 0 with the new position.
    s->dock_target[0] = '\0';
    s->rect = RECT{x, y, 0, 0};
    s->changed = 1;
}

void sm_mw_toolbar_set_dock(const char *name, int site, const char *target)
{
    MW_BAR_STATE *s = mw_bar_state(name);
    // Site 0 leaves the record's fields alone, though the lookup may just have made it.
    if (!s || site == 0)
        return;
    // A null target clears the neighbour; the rectangle keeps its old position.
    copy_name(s->dock_target, target);
    s->site = site;
    s->changed = 1;
}

} // extern "C"
