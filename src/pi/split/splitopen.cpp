/*
 * splitopen.cpp - nested splitters linked into their panes, pane forms
 * opened and closed, splitters freed, and a frameset raised as a whole.
 */
#include <vector>

#include "korv/display/window.h"
#include "korv/executive/winselect.h"
#include "korv/foundation.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/inquiry.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/model/watchers.h"
#include "splitint.h"
#include "korv/winstack/wopen.h"

namespace {

/* Forms may not be opened while the executive holds its window lock. */
bool window_lock() { return sm_inquire(I_INXFORM) != 0; }

bool is_open(SCREEN_REC *screen)
{
    for (SCREEN_REC *s = window_state().display_top; s; s = s->below)
        if (s == screen)
            return true;
    return false;
}

void select_screen(SCREEN_REC *screen)
{
    if (model().current_screen != screen)
        wselect_screen(screen);
}

/* Opens the pane's form as a sibling window whose entry waits until it is
   the pane's; on failure the pane stays empty. */
void form_open(PANE_REC *pane, const std::string &name)
{
    sm_setsibling();
    wopen_opts_set_defer();
    SCREEN_REC *before = model().current_screen;
    int rc = sm_r_window(name.c_str(), 0, 0);
    wopen_opts_clear_defer();
    wopen_opts_clear_sibling();
    SCREEN_REC *opened = model().current_screen;
    if (rc != 0 || !opened || opened == before)
        return;
    pane->content = opened;
    if (split_membership_set(opened, pane) != 0) {
        pane->content = nullptr;
        sm_close_window();
        return;
    }
    screen_enter_after_read(opened, 1);
}

/* Panes from the last back to the first: a nested splitter named by a pane
   is linked (once: a name that leads back up is not followed) and walked;
   a form is opened when asked. */
void link_walk(SPLITTER_REC *splitter, bool open_forms)
{
    SCREEN_REC *screen = splitter->h.owner;
    for (int r = splitter->rows - 1; r >= 0; --r)
        for (int c = splitter->columns - 1; c >= 0; --c) {
            PANE_REC *pane = split_pane(splitter, r, c);
            pane->splitter = splitter;
            std::string nested = split_edit_text(&pane->h.extensions, SPLIT_ED_FORM, SPLIT_FORM_NESTED);
            if (!nested.empty()) {
                SPLITTER_REC *n = split_by_name(screen, nested.c_str());
                if (n && n != split_first(screen) && (!n->parent || n->parent == pane) &&
                    (!pane->content || pane->content == n)) {
                    n->parent = pane;
                    pane->content = n;
                    link_walk(n, open_forms);
                }
                continue;
            }
            std::string form = split_edit_text(&pane->h.extensions, SPLIT_ED_FORM, 0);
            if (open_forms && !form.empty() && !pane->content && !window_lock())
                form_open(pane, form);
        }
}

/* Every member of the root's frameset in display order, the root too. */
std::vector<SCREEN_REC *> members_of(SCREEN_REC *root)
{
    std::vector<SCREEN_REC *> found;
    for (SCREEN_REC *s = window_state().display_top; s; s = s->below)
        if (split_root(s) == root)
            found.push_back(s);
    return found;
}

SCREEN_REC *first_member(SCREEN_REC *root)
{
    std::vector<SCREEN_REC *> members = members_of(root);
    for (SCREEN_REC *s : members)
        if (!split_has_list(s))
            return s;
    return members.empty() ? nullptr : members.front();
}

} // namespace

int split_link(SCREEN_REC *screen, int open_forms)
{
    if (!split_has_list(screen))
        return 0;
    SPLITTER_REC *first = split_first(screen);
    if (!first)
        return -1;
    link_walk(first, open_forms == 1);
    return 0;
}

void split_pane_close(PANE_REC *pane)
{
    SCREEN_REC *shown = split_pane_screen(pane);
    pane->content = nullptr;
    if (!shown)
        return;
    split_membership_drop(shown);
    if (!is_open(shown))
        return;
    select_screen(shown);
    if (model().current_screen == shown)
        sm_close_window();
}

int split_form_changed(PANE_REC *pane)
{
    SCREEN_REC *remembered = model().current_screen;
    int id = remembered ? remembered->screen_id : 0;
    if (split_holds_splitter(pane))
        return 0;
    split_pane_close(pane);
    std::string form = split_edit_text(&pane->h.extensions, SPLIT_ED_FORM, 0);
    if (!form.empty())
        form_open(pane, form);
    if (remembered && model().current_screen != remembered && screen_id_is_open(id))
        select_screen(remembered);
    return 0;
}

void split_free(SPLITTER_REC *splitter, bool close_screens)
{
    for (int r = 0; r < splitter->rows; ++r)
        for (int c = 0; c < splitter->columns; ++c) {
            PANE_REC *pane = split_pane(splitter, r, c);
            if (split_holds_splitter(pane)) {
                split_nested_free(static_cast<SPLITTER_REC *>(pane->content), close_screens);
                pane->content = nullptr;
            } else if (SCREEN_REC *shown = split_pane_screen(pane)) {
                if (close_screens) {
                    split_pane_close(pane);
                } else {
                    split_membership_drop(shown);
                    pane->content = nullptr;
                }
            }
            obj_release_links(pane);
            bool handed_up = splitter->parent && r == 0 && c == 0;
            if (!handed_up)
                ext_chain_free(pane, &pane->h.extensions);
        }
    if (PANE_REC *parent = splitter->parent) {
        /* the parent pane takes the first pane's edits */
        parent->content = nullptr;
        split_edits_move(&splitter->grid[0][0], parent);
        ext_chain_free(&splitter->grid[0][0], &splitter->grid[0][0].h.extensions);
    }
    split_hook_send(SPLIT_CODE_WINDOWS_GO, splitter);
    obj_release_links(splitter);
    ext_chain_free(splitter, &splitter->h.extensions);
    split_grid_free(splitter->grid);
    splitter->grid = nullptr;
    split_unlink(splitter);
    sm_ffree(splitter);
}

void split_nested_free(SPLITTER_REC *nested, bool close_screens)
{
    SPLIT_FREE_REQ req{close_screens ? 1 : 0, nested};
    if (hook_cells().splitter_hook)
        hook_cells().splitter_hook(SPLIT_CODE_NESTED, &req);
    else
        split_free(nested, close_screens);
}

int split_screen_freed(SCREEN_REC *screen)
{
    if (PANE_REC *pane = split_pane_of_screen(screen)) {
        if (pane->content == screen)
            pane->content = nullptr;
        split_membership_drop(screen);
    }
    /* the screen is mid-close: its panes' screens leave their panes and
       stay open rather than being closed under it */
    if (SPLITTER_REC *first = split_first(screen))
        split_free(first, false);
    /* splitters never linked under the first go too */
    while (SPLITTER_REC *rest = split_first(screen))
        split_free(rest, false);
    return 0;
}

int split_raise(void)
{
    SCREEN_REC *current = model().current_screen;
    SCREEN_REC *root = split_root(current);
    if (!root || !split_first(root))
        return 0;
    /* the closing loop closes one screen more for each 1: a frameset of
       one open screen has nothing more to close after it */
    if (members_of(root).size() < 2)
        return 0;
    SCREEN_REC *member = first_member(root);
    if (!member)
        return 0;
    select_screen(member);
    WindowState &w = window_state();
    int quiet = w.no_select_processing;
    w.no_select_processing = 1;
    select_screen(root);
    std::vector<SCREEN_REC *> order;
    for (SCREEN_REC *s = w.stack_base; s; s = s->above)
        if (s != root && split_root(s) == root)
            order.push_back(s);
    for (bool with_splitters : {true, false})
        for (SCREEN_REC *s : order)
            if (split_has_list(s) == with_splitters && is_open(s))
                select_screen(s);
    w.no_select_processing = quiet;
    return 1;
}

int split_first_member(SCREEN_REC **screen)
{
    SCREEN_REC *m = screen && *screen ? first_member(split_root(*screen)) : nullptr;
    if (!m)
        return -1;
    *screen = m;
    return 0;
}
