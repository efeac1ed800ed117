/*
 * cminput.cpp - the data-entry loop's state saved around a menu run.
 */
#include "cminput.h"

#include "inputstate.h"
#include "menukeys.h"

struct CmInputSnapshot {
    INPUT_STATE input;
    int depth;
    int submenu_flag;
};

CmInputSaved cm_input_save()
{
    MenuKeyState &mk = menu_key_state();
    CmInputSaved saved{std::make_shared<CmInputSnapshot>(CmInputSnapshot{input_state(), mk.depth, mk.submenu_flag})};
    input_state().window_id = 0;
    /* A pull-down opens when the user asks for it, not on entering the bar. */
    mk.depth = 0;
    mk.submenu_flag = 1;
    return saved;
}

void cm_input_restore(const CmInputSaved &saved)
{
    if (saved.state) {
        input_state() = saved.state->input;
        menu_key_state().depth = saved.state->depth;
        menu_key_state().submenu_flag = saved.state->submenu_flag;
    }
    input_state().window_id = 0;
}
