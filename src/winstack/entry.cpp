/*
 * entry.cpp - entry and exit processing of the current screen, and the
 * finish of an open: buttons, hooks, entry, local data and the cursor.
 */
#include <cstring>
#include <string>

#include "korv/display/display.h"
#include "korv/display/window.h"
#include "korv/foundation/fncall.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/smmem.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/ldb.h"
#include "korv/winstack/stackcells.h"
#include "stackwork.h"

namespace {
// Runs what happens when a screen is opened, uncovered or left. After a read,
// screen_enter_after_read sets up buttons and menus, has screen_entry_exit do the entry, fetches
// local data and places the cursor. screen_entry_exit pairs entries with exits through SF_ENTERED
// and mirrors their order: the default screen function comes before the screen's own function on
// entry and after it on exit. The functions called may close the screen, which is why its id is
// kept and looked up again.
enum { CPROG = 7, FE_CPROG = 37, LIST_SCREEN_FUNCS = 16, SLOT_DEFAULT_SCREEN = 101 };

using screen_fn = int (*)(char *name, int flags);

/* The whole text of an edit type, its items taken in order in one walk
   (a screen's program text has hundreds of items). */
std::string edit_text(SCREEN_REC *s, int type)
{
    enum { HEADER = 2 };
    std::string text;
    type &= 0xFF;
    // An item's first byte is its whole length, header included, and its second the type; a zero
    // length ends the list.
    for (edit_item *it = edits_list_find(&s->h.extensions); *it; it += *it) {
        if (it[1] != type)
            continue;
        // A length byte of 12 leaves 10 bytes of text. strnlen stops at a null among them and
        // never reads past the tenth.
        int length = it[0] - HEADER, offset = HEADER;
        const edit_item *found = edit_text_expand(it, HEADER, &offset);
        auto *p = reinterpret_cast<const char *>(found + offset);
        if (length > 0)
            text.append(p, strnlen(p, static_cast<size_t>(length)));
    }
    return text;
}

void call_row(const FNC_ENTRY *row, int flags, char *name)
{
    if (!row || !row->func)
        return;
    if (installed_call_fn call = installed_call_cell()) {
        call(LIST_SCREEN_FUNCS, row, flags, name);
        return;
    }
    reinterpret_cast<screen_fn>(row->func)(name, flags);
}

/* The application's default screen function (installed slot 101). */
void default_screen_function(int flags, SCREEN_REC *s)
{
    call_row(callable_slot(SLOT_DEFAULT_SCREEN), flags, s->name);
}

const FNC_ENTRY *screen_function(const std::string &name)
{
    int count = 0;
    FNC_ENTRY *rows = name.empty() ? nullptr : install_list(LIST_SCREEN_FUNCS, &count);
    for (int i = 0; rows && i < count; ++i)
        if (rows[i].name && name == rows[i].name)
            return &rows[i];
    return nullptr;
}

/* The buttons of edits 13 and 21: a push button's field and occurrence. */
void button_take(SCREEN_REC *s, int type, int32_t *field, int32_t *occurrence)
{
    *field = *occurrence = 0;
    // The item holds two numbers of two bytes, high byte first: 1, 4, 0, 2 means field 260,
    // occurrence 2. Both results stay 0 if the item is short or the field is no push button.
    int length = 0;
    const edit_item *p = edit_find_len(&s->h.extensions, type, &length);
    if (!p || length < 4)
        return;
    int number = (p[0] << 8) | p[1];
    WIDGET_REC *w = screen_widget_of(s, number);
    if (!w || w->widget_type != WT_PUSH_BUTTON)
        return;
    *field = number;
    *occurrence = (p[2] << 8) | p[3];
}

void splitter_screen(int value, SCREEN_REC *s)
{
    if (auto split = hook_cells().splitter_hook) {
        SPLIT_SCREEN_REQ req{value, s};
        split(SPLIT_OP_SCREEN, &req);
    }
}
} // namespace

int screen_entry_exit(int flags)
{
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return 0;
    StackCells &c = stack_cells();
    bool entry = flags & K_ENTRY;
    int modal = modal_word();
    // In a modal state the default function is told before the SF_ENTERED test, so it hears of
    // repeated calls too. The later calls to it require no modal state, which keeps it from being
    // told twice.
    if (modal) {
        default_screen_function(flags, s);
        if ((modal & MODAL_STOP) || (s->flags & SF_DESIGN_MODE))
            return 0;
    }
    // An entry goes on only if the screen is not yet entered, an exit only if it is.
    if (entry == bool(s->flags & SF_ENTERED))
        return 0;
    int id = s->screen_id;
    uint32_t before = s->flags;
    // While this is set, a window closed directly over the screen does not store its values; see
    // screen_close_one.
    s->flags |= SF_LDB_FETCH;
    // Puts back the two flags only, so the change to SF_ENTERED stays. A closed id means the
    // screen may be freed, and nothing is touched.
    auto restore = [&]() {
        if (!screen_id_is_open(id))
            return;
        s->flags = (s->flags & ~SF_OPENING) | (before & SF_OPENING);
        if (!(before & SF_LDB_FETCH))
            s->flags &= ~SF_LDB_FETCH;
    };
    std::string fn_name;
    if (!entry) {
        if (window_cells().debugger)
            window_cells().debugger(DEBUG_SCREEN, DEBUG_EXIT, s->name);
        // Cleared before the exit functions run, so an exit nested inside them stops at the test
        // above.
        s->flags &= ~SF_ENTERED;
        fn_name = edit_text(s, CPROG);
    } else {
        if (window_cells().debugger)
            window_cells().debugger(DEBUG_SCREEN, DEBUG_ENTRY, s->name);
        s->flags |= SF_ENTERED;
        // The QPL text runs on a real entry, not when the screen is merely uncovered, and not if
        // the hook claims it with a nonzero answer.
        if (!(flags & K_EXPOSE)) {
            std::string text = edit_text(s, QPLTEXT);
            if (!text.empty() && screen_event_notify(NOTIFY_CLAIM_TEXT, 0) == 0 && c.qpl_run) {
                c.qpl_run(s, text.c_str());
                if (model().current_screen != s || !screen_id_is_open(id)) {
                    restore();
                    return 0;
                }
            }
        }
        screen_event_notify(NOTIFY_SCREEN, flags);
        fn_name = edit_text(s, FE_CPROG);
        if (model().current_screen != s || !screen_id_is_open(id)) {
            restore();
            return 0;
        }
    }
    bool shown = !(s->flags & SF_NO_DISPLAY);
    if (entry && !modal && shown) {
        if (c.java_event)
            c.java_event(0, s, flags);
        default_screen_function(flags, s);
    }
    if (const FNC_ENTRY *row = screen_function(fn_name)) {
        if (!entry || (model().current_screen == s && screen_id_is_open(id))) {
            // The function gets a copy of the name, which stays valid even if it closes the
            // screen.
            char *name = sm_strdup(s->name ? s->name : "");
            call_row(row, flags, name);
            sm_ffree(name);
        }
    }
    if (!entry && !modal && shown && model().current_screen == s && screen_id_is_open(id)) {
        default_screen_function(flags, s);
        if (c.java_event)
            c.java_event(1, s, flags);
    }
    restore();
    return 0;
}

void screen_enter_after_read(SCREEN_REC *s, int fetch)
{
    StackCells &c = stack_cells();
    ws_send(WSR_SCREEN_OPEN, 0, s);
    button_take(s, DEFAULT_BTTN, &s->default_button, &s->default_button_occ);
    button_take(s, CANCEL_BTTN, &s->cancel_button, &s->cancel_button_occ);
    splitter_screen(0, s);
    int id = s->screen_id;
    if (c.option_menus_build) {
        c.option_menus_build(s);
        if (!screen_id_is_open(id))
            return;
    }
    if (!(s->flags & SF_NO_DISPLAY)) {
        status_recompose();
        int modal = modal_word();
        if (!modal && c.app_name_field)
            c.app_name_field();
        int flags = K_ENTRY;
        // The mark is used up here, so one entry alone carries K_WEBPOST.
        if (PENDING_OPEN &p = window_state().pending; p.post_back) {
            flags |= K_WEBPOST;
            p.post_back = 0;
        }
        screen_entry_exit(flags);
        if (!screen_id_is_open(id))
            return;
        // screen_entry_exit takes this flag off again if it was clear before, so its own temporary
        // setting does not cause a fetch.
        if (!modal && (s->flags & SF_LDB_FETCH))
            sm_allget(fetch);
    }
    sm_cursor_recompute(s);
    // A cursor already placed by the entry code is left alone; home is used only with no current
    // field and the cursor still at 0, 0.
    if (model().current_screen == s && !s->cur_field && s->cursor_line == 0 && s->cursor_column == 0) {
        if (c.home)
            c.home();
        sm_viewport_follow_cursor(s);
    }
    if (auto rw = hook_cells().report_writer_hook)
        rw(RW_OP_OPENED, 0, s);
    s->flags &= ~(SF_LDB_FETCH | SF_OPENING);
    // The second notice goes to whatever screen is current now, which the entry may have changed.
    if (hook_cells().splitter_hook && model().current_screen)
        splitter_screen(1, model().current_screen);
}
