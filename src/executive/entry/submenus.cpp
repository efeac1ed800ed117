/*
 * submenus.cpp - the submenu windows that menu items open.
 */
#include "submenus.h"

#include "korv/executive/charmenu.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "inputstate.h"
#include "korv/model/screenstack.h"

namespace {
// Opens the submenu named by the widget under the cursor, and closes all submenus again. Both
// paths update one static state object holding the depth and the submenu flag. That object lives
// for the whole run, so a reset assigns a fresh value and references to it stay valid.
enum { SUBMENU_EDIT = 41 };
enum { OP_SUBMENU = 60 };
} // namespace

MenuKeyState &menu_key_state()
{
    static MenuKeyState state;
    return state;
}

void menu_key_state_reset() { menu_key_state() = MenuKeyState{}; }

int submenu_open()
{
    FIELD_REC *e = cursor_element();
    const edit_item *sub = e ? edit_find(obj_ext_chain(e->widget), SUBMENU_EDIT) : nullptr;
    if (!sub)
        return 0;
    // The submenu's name is read from the bytes right behind the edit item. A nonzero answer
    // returns before depth, flag and screen flags are touched.
    if (char_submenu_open(reinterpret_cast<const char *>(sub + 2)) != 0)
        return 0;
    MenuKeyState &mk = menu_key_state();
    ++mk.depth;
    mk.submenu_flag = 1;
    if (SCREEN_REC *s = model().current_screen)
        s->flags |= static_cast<uint32_t>(SF_MENU_MODE) | static_cast<uint32_t>(SF_SUBMENU_WINDOW);
    return 1;
}

void submenus_close_all()
{
    char_submenus_close();
    MenuKeyState &mk = menu_key_state();
    mk.depth = 0;
    mk.submenu_flag = option_value(OP_SUBMENU);
}
