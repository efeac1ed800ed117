/*
 * helpkeys.cpp - what the help keys open: the help or item-selection
 * screen named by the current field, its grid or the current screen, the
 * online help where a hook shows topics, and help screens by name.
 */
#include <string>

#include "entrycells.h"
#include "execstate.h"
#include "helpstate.h"
#include "korv/executive/gridservices.h"
#include "korv/executive/charmenu.h"
#include "korv/executive/exec.h"
#include "korv/executive/help.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/mouse.h"
#include "korv/foundation/installed.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"

namespace {
enum { SLOT_ONLINE_HELP = 105 };
// Results of help_external_call. A hook that ran but returned nonzero also counts as NO_HOOK, so
// callers can rely only on SHOWN to mean that the user saw something.
enum { SHOWN = 0, NO_HOOK = -1, NO_TOPIC = -2, NOT_A_HELP_KEY = -3 };
enum { EXTERNAL_HELP = 71 };

SCREEN_REC *current() { return model().current_screen; }

// The text begins two edit_item units past the item found. The pointer leads into the object's own
// chain, so it must not outlive that edit. A null object or an absent edit gives null, which lets
// callers try one edit after another.
const char *edit_text(void *object, int type)
{
    edit_item *item = object ? edit_find(obj_ext_chain(object), type) : nullptr;
    return item ? reinterpret_cast<const char *>(item + 2) : nullptr;
}

/* The platform's highlighted menu item, when there is one. */
bool highlighted(const char **text, const char **screen)
{
    *text = *screen = nullptr;
    auto f = exec_cells().highlighted_item;
    return f && f(text, screen) != 0;
}

/* The online help for a key: 0 when the hook showed the topic. */
int help_external_call(int key)
{
    const FNC_ENTRY *row = install_slot(SLOT_ONLINE_HELP);
    if (!row || !row->func)
        return NO_HOOK;
    const char *topic = nullptr, *item_text = nullptr, *item_screen = nullptr;
    SCREEN_REC *s = current();
    // Key 0 asks for the general topic, passed as two blanks. For HELP and CSHLP a highlighted
    // menu item wins over the current field, even when that item has no text.
    if (key == 0)
        topic = "  ";
    else if ((key == HELP || key == CSHLP) && highlighted(&item_text, &item_screen))
        topic = item_text;
    else if (key == HELP || key == CSHLP)
        topic = s && s->cur_field ? edit_text(s->cur_field->widget, EXTERNAL_HELP) : nullptr;
    else if (key == FHLP)
        topic = s ? edit_text(s, EXTERNAL_HELP) : nullptr;
    else
        return NOT_A_HELP_KEY;
    if (!topic)
        return NO_TOPIC;
    auto show = reinterpret_cast<int (*)(char *)>(row->func);
    // The hook takes a writable char pointer, so it gets a private copy and cannot alter the edit
    // text.
    std::string copy(topic);
    int was = char_menu_idle_mark();
    int shown = show(copy.data());
    char_menu_idle_restore(was);
    return shown == 0 ? SHOWN : NO_HOOK;
}

int no_help(int key)
{
    exec_status_message(key == FHLP ? SM_FRMHELP : SM_NOHELP);
    return 0;
}

/* Help for the platform's highlighted menu item: its online topic, its
   help screen, the general online topic, or no help (the item forgotten). */
int item_help(int key)
{
    const char *text = nullptr, *screen = nullptr;
    highlighted(&text, &screen);
    // Without item text the online call is skipped here, and the item's help screen comes next.
    // Once a screen is named the search ends, even if help_display fails.
    if (text && help_external_call(key) == SHOWN)
        return 0;
    if (screen && *screen) {
        int r = help_display(screen, 0, nullptr);
        return r > 0 ? r : 0;
    }
    if (help_external_call(0) == SHOWN)
        return 0;
    exec_status_message(SM_NOHELP);
    if (auto forget = exec_cells().highlighted_forget)
        forget();
    return 0;
}
} // namespace

// With hard set, only the HARDHLP and HARDITM edits of the field count: the online hook, the soft
// edits and the screen's own help are passed over. A highlighted menu item is served first in
// either case.
int help_show(int hard, int key)
{
    const char *item_text = nullptr, *item_screen = nullptr;
    if (highlighted(&item_text, &item_screen))
        return item_help(key);
    int online = NO_HOOK;
    if (!hard) {
        online = help_external_call(key);
        if (online == SHOWN)
            return 0;
    }
    SCREEN_REC *s = current();
    if (!s)
        return no_help(key);
    FIELD_REC *e = s->cur_field;
    // The element under the mouse replaces the current field only if the mouse state belongs to
    // the current screen.
    if (key == CSHLP)
        if (const MOUSE_STATE *m = mouse_state(); m && m->screen == s && m->element)
            e = m->element;
    const char *name = nullptr;
    bool item = false;
    if (e && (key == HELP || key == CSHLP)) {
        WIDGET_REC *w = e->widget;
        BOX_REC *grid = grid_holding(w);
        // The first edit found wins: HELPSCR of the widget, HELPSCR of its grid, ITEMSCR, HARDHLP,
        // HARDITM. A field with ITEMSCR and HARDHLP thus opens its item selection for HELP, but
        // its HARDHLP screen when hard is set.
        if (!hard) {
            name = edit_text(w, HELPSCR);
            if (!name && grid)
                name = edit_text(grid, HELPSCR);
            if (!name && (name = edit_text(w, ITEMSCR)))
                item = true;
        }
        if (!name)
            name = edit_text(w, HARDHLP);
        if (!name && (name = edit_text(w, HARDITM)))
            item = true;
    }
    if (!name) {
        if (hard)
            return 0;
        if (key == FHLP && online != NO_HOOK && help_external_call(key) == SHOWN)
            return 0;
        name = edit_text(s, HELPSCR);
        if (!name) {
            if (help_external_call(0) == SHOWN)
                return 0;
            return no_help(key);
        }
        // Help found on the screen itself belongs to no field, so help_display gets null.
        e = nullptr;
        item = false;
    }
    int r = help_display(name, item ? 1 : 0, e);
    return r > 0 ? r : 0;
}

int help_item_select(int hard)
{
    SCREEN_REC *s = current();
    if (!s)
        return no_help(ITSEL);
    FIELD_REC *e = s->cur_field;
    const char *name = nullptr;
    if (e && !hard)
        name = edit_text(e->widget, ITEMSCR);
    if (!name && e)
        name = edit_text(e->widget, HARDITM);
    if (!name) {
        if (hard)
            return 0;
        name = edit_text(s, ITEMSCR);
        if (!name)
            return no_help(ITSEL);
    }
    // Unlike help_show, this passes the current field even when the name came from the screen.
    int r = help_display(name, 1, e);
    return r > 0 ? r : 0;
}

int help_key_run(int key)
{
    int r = 0;
    switch (key) {
    case ITSEL: r = help_item_select(0); break;
    case HARD_HELP: r = help_show(1, HELP); break;
    case HARD_ITSEL: r = help_item_select(1); break;
    case HELP:
    case FHLP:
    case CSHLP: r = help_show(0, key); break;
    default: return 0;
    }
    // Only a result of exactly 1 is passed on; other results become 0.
    return r == 1 ? 1 : 0;
}

extern "C" int sm_hlp_by_name(const char *name)
{
    // The result of help_display is returned as it is, negative values included.
    SCREEN_REC *s = current();
    return help_display(name, 0, s ? s->cur_field : nullptr);
}
