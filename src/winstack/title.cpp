/*
 * title.cpp - the window title of a screen, and the menus a screen names
 * in its own edits (record 30).
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "korv/messages.h"
#include "korv/emsg.h"
#include "korv/model/edits.h"
#include "korv/winstack/stackcells.h"
#include "stackwork.h"

namespace {
// Builds a screen's title in a caller's buffer and installs the menus a screen carries in its
// edits. Both jobs read the edits through edit_text_of and reach optional services through
// function pointers in stack_cells(), so each pointer is tested before it is called. Menu trouble
// is shown as a message and not passed on: the install answers 0 on every path.
enum { TITLE = 36, MENU_SCRIPT = 18, MENU_BAR = 25, OLD_MENU_SCRIPT = 48, MENU_VERSION = 1537 };
enum { SM_MNSCR_LOAD = 32829, SM_MENU_INSTALL = 32830 };
enum { SCOPE_BAR = 1, SCOPE_SCREEN = 2, LOCATION_SCREEN = 7 };
enum { TITLE_MAX = 255, REPOSITORY = 1 };

// Stops at the first null byte or at the stored length, whichever comes first. A missing edit and
// an empty one give the same empty string, so callers that must tell them apart use edit_find.
std::string edit_text_of(SCREEN_REC *s, int type)
{
    int length = 0;
    auto *p = reinterpret_cast<const char *>(edit_find_len(&s->h.extensions, type, &length));
    return p && length > 0 ? std::string(p, strnlen(p, static_cast<size_t>(length))) : std::string();
}

// Keeps the title within TITLE_MAX: with 250 characters there, a piece of 10 adds its first 5.
void append_cut(std::string &title, const std::string &piece)
{
    if (title.size() < TITLE_MAX)
        title.append(piece, 0, TITLE_MAX - title.size());
}

/* "%s (%s)" of a message with a name. */
void message_named(int msgno, const char *name)
{
    const char *text = sm_msgfind(msgno);
    char number[16];
    if (!text) {
        std::snprintf(number, sizeof number, "%d", msgno);
        text = number;
    }
    char line[600];
    std::snprintf(line, sizeof line, "%s (%s)", text, name);
    sm_qui_msg(line);
}

/* Names the (old) script edit as a menu-script edit of the current kind. */
void old_script_retype(SCREEN_REC *s)
{
    // An item's first element is its length and the step to the next item; a zero ends the list.
    // The type changes in the screen's own record.
    edit_item *it = edits_list_find(&s->h.extensions);
    for (; it && *it; it += *it)
        if (it[0] >= 2 && it[1] == OLD_MENU_SCRIPT) {
            it[1] = MENU_SCRIPT;
            return;
        }
}
} // namespace

// The buffer must hold 256 bytes, terminator included. In design mode a read-only screen "main" of
// library "forms" gives "main@forms (Read-Only)".
char *screen_title_build(SCREEN_REC *s, char *buffer)
{
    std::string title;
    if (!(s->flags & SF_DESIGN_MODE)) {
        append_cut(title, edit_text_of(s, TITLE));
    } else {
        std::string where;
        bool read_only = false;
        if (auto appmgr = stack_cells().appmgr) {
            int library = -1, ro = 0;
            int answer = appmgr(APPMGR_TITLE, s, &library, &ro);
            if (answer == REPOSITORY)
                where = "[Repository]";
            else if (answer == 0 && library != -1 && stack_cells().library_name)
                where = stack_cells().library_name(library);
            read_only = ro != 0;
        }
        append_cut(title, s->name ? s->name : "");
        if (!where.empty()) {
            append_cut(title, "@");
            append_cut(title, where);
        }
        if (read_only)
            append_cut(title, " (Read-Only)");
    }
    std::memcpy(buffer, title.c_str(), title.size() + 1);
    return buffer;
}

int screen_menus_install(SCREEN_REC *s, int version)
{
    if ((modal_word() & MODAL_NO_MENUS) || window_state().loading_hidden)
        return 0;
    // Presence is kept apart from the text, because an edit with an empty text still counts as a
    // menu.
    std::string script, bar;
    bool has_script, has_bar = false;
    if (version >= MENU_VERSION) {
        has_script = edit_find(&s->h.extensions, MENU_SCRIPT) != nullptr;
        has_bar = edit_find(&s->h.extensions, MENU_BAR) != nullptr;
        script = edit_text_of(s, MENU_SCRIPT);
        bar = edit_text_of(s, MENU_BAR);
    } else {
        has_script = edit_find(&s->h.extensions, OLD_MENU_SCRIPT) != nullptr;
        script = edit_text_of(s, OLD_MENU_SCRIPT);
    }
    if (!has_script && !has_bar)
        return 0;
    StackCells &c = stack_cells();
    /* Without a menu system there is nothing to install them into. */
    if (!c.menu_install)
        return 0;
    if (c.menu_dispatch && c.menu_dispatch(MENU_OP_SCREEN, &s->h.extensions) != 0)
        return 0;
    bool with_script = has_script;
    if (has_script) {
        if (version < MENU_VERSION)
            old_script_retype(s);
        // A missing loader counts as a failed load. With a bar edit the install goes on without
        // the script; otherwise it ends here.
        if (!c.mnscript_load || c.mnscript_load(SCOPE_SCREEN, script.c_str()) != 0) {
            message_named(SM_MNSCR_LOAD, script.empty() ? "first menu" : script.c_str());
            if (!has_bar)
                return 0;
            with_script = false;
        }
    }
    const char *bar_name = has_bar ? bar.c_str() : nullptr;
    int rc = c.menu_install(SCOPE_BAR, LOCATION_SCREEN, with_script ? script.c_str() : nullptr, bar_name);
    // A refused install is tried once more without the script, and the last answer decides whether
    // a message appears.
    if (rc != 0 && with_script)
        rc = c.menu_install(SCOPE_BAR, LOCATION_SCREEN, nullptr, bar_name);
    if (rc != 0)
        message_named(SM_MENU_INSTALL, bar.empty() ? "first menu" : bar.c_str());
    return 0;
}
