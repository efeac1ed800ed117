/*
 * lookup.cpp - screens found for the platform. The display list runs from
 * the current (topmost) screen down; a sibling run is a screen with the
 * sibling flag and the screens after it up to the first without it.
 */
#include "lookup.h"

#include <vector>

#include "korv/emsg.h"
#include "korv/executive/keys.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/screen.h"
#include "korv/model/screenstack.h"
#include "pistate.h"

namespace {

enum : uint32_t { SCREEN_DIALOG = 0x20000 };
enum { INSERT_ON = 1, INSERT_OFF = 2 };

} // namespace

void sm_pi_fake_wselect_push(SCREEN_REC *screen)
{
    std::vector<SCREEN_REC *> &stack = pi_state().selected_for_call;
    if (screen) {
        stack.push_back(model().current_screen);
        model().current_screen = screen;
        return;
    }
    if (stack.empty()) {
        sm_quiet_err("Internal error on sm_fake_wselect!!!");
        return;
    }
    model().current_screen = stack.back();
    stack.pop_back();
}

SCREEN_REC *sm_pi_display_list() { return model().current_screen; }

SCREEN_REC *sm_pi_display_next(SCREEN_REC *s) { return s ? s->below : nullptr; }

int sm_pi_screen_is_open(SCREEN_REC *screen)
{
    for (SCREEN_REC *s = sm_pi_display_list(); s; s = s->below)
        if (s == screen)
            return 1;
    return 0;
}

SCREEN_REC *sm_pi_screen_lookup(int key, intptr_t argument)
{
    switch (key) {
    case LOOKUP_WIDGET:
    case LOOKUP_REGION:
    case LOOKUP_BOX: {
        auto *h = reinterpret_cast<OBJ_HEADER *>(argument);
        return h ? h->owner : nullptr;
    }
    case LOOKUP_STACK_DEPTH: {
        SCREEN_REC *s = sm_pi_display_list();
        for (intptr_t n = argument; s && n > 0; --n)
            s = s->below;
        return s ? s : sm_pi_display_list();
    }
    case LOOKUP_ID:
        for (SCREEN_REC *s = sm_pi_display_list(); s && argument; s = s->below)
            if (s->screen_id == static_cast<int32_t>(argument))
                return s;
        return nullptr;
    default: return nullptr;
    }
}

int sm_pi_screens_are_siblings(SCREEN_REC *a, SCREEN_REC *b)
{
    if (!a || !b || a == b)
        return 0;
    for (SCREEN_REC *s = sm_pi_display_list(); s; s = s->below) {
        if (s != a && s != b)
            continue;
        SCREEN_REC *other = s == a ? b : a;
        /* the run goes on while the screens before have the flag */
        for (SCREEN_REC *t = s; t && (t->flags & SF_SIBLING); t = t->below)
            if (t->below == other)
                return 1;
        return 0;
    }
    return 0;
}

void sm_pi_screen_leave_siblings(SCREEN_REC *screen, int leave)
{
    if (!screen)
        return;
    if (leave)
        screen->flags &= ~uint32_t{SF_SIBLING};
    else if (screen != sm_pi_display_list())
        screen->flags |= SF_SIBLING;
}

void sm_pi_screen_set_dialog(SCREEN_REC *screen, int on)
{
    if (screen)
        screen->flags = on ? screen->flags | SCREEN_DIALOG : screen->flags & ~uint32_t{SCREEN_DIALOG};
}

int sm_pi_screen_select(SCREEN_REC *screen)
{
    int position = sm_wcount();
    for (SCREEN_REC *s = sm_pi_display_list(); s; s = s->below, --position)
        if (s == screen)
            return sm_wselect(position);
    return -1;
}

int sm_pi_insert_mode(int mode)
{
    bool on = insert_mode() != 0;
    if ((mode == INSERT_ON && !on) || (mode == INSERT_OFF && on))
        insert_mode_toggle();
    return on ? INSERT_ON : INSERT_OFF;
}
