/*
 * helpdisplay.cpp - a help screen opened over the calling screen: the
 * input kind it takes, its input loop, the value it copies back, and the
 * default field function of an item selection that highlights what will
 * be transferred.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "checks.h"
#include "helpstate.h"
#include "inputstate.h"
#include "valstate.h"
#include "korv/executive.h"
#include "korv/wsrequests.h"
#include "korv/executive/charmenu.h"
#include "korv/executive/exec.h"
#include "korv/executive/help.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/wsmode.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/installed.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/model/nameindex.h"
#include "korv/model/datacells.h"
#include "korv/foundation/options.h"
#include "korv/model/fieldacc.h"
#include "execstate.h"

namespace {
/* Input kinds: display only, item selection, grid of help fields, input. */
enum Kind { KIND_DISPLAY = 0, KIND_ITEM = 1, KIND_GRID_HELP = 2, KIND_INPUT = 3 };
enum { IN_MNUFOLD = 11, MNUFOLD_HELP = 6 };
/* sm_input modes of the help loop. */
enum { INPUT_ITEM = 32769, INPUT_FIELDS = 32770 };
enum { NOT_OPENED = -1, COPIED = 1, CALLER_GONE = 2 };
enum : uint32_t { SF_NO_EDIT_CURSOR = 0x800 };
/* Flag bits: the second byte's help-field bit; entry protection. */
enum { FB1_HELP_FIELD = 0x02, FB2_ENTRY_PROTECT = 0x01 };
/* Bits a copy-back field takes of the calling field's second and third flag bytes. */
enum { FB1_COPIED = 0x36, FB2_COPIED = 0x60 };
/* Widget types no help input goes to. */
enum { WT_LABEL = 1, WT_PUSH = 4, WT_CHECK = 7, WT_LIST_BOX = 9, WT_FIRST_IGNORED = 13 };
enum { HIGHLIGHT = 0x10, ATTR_BLANK = 8 };
enum { CKDIGIT_EDIT = 15, FLDCMASK = 42, CCMASK = 43 };

SCREEN_REC *current() { return model().current_screen; }

// Walks down from the current screen comparing ids, so a caller can ask about a screen that may be
// closed already without reading its record.
bool screen_open(int id)
{
    for (SCREEN_REC *s = current(); s; s = s->below)
        if (s->screen_id == id)
            return true;
    return false;
}

std::string element_text(FIELD_REC *e)
{
    if (!e || !e->text)
        return {};
    // The shorter of the data length and the element length bounds the copy, and a negative result
    // counts as zero. Trailing blanks go; a text of blanks only becomes empty.
    int n = std::min<int>(widget_data_length(e->widget), e->widget->elem_length);
    std::string t(e->text, static_cast<size_t>(std::max(n, 0)));
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

bool has_selection_list(WIDGET_REC *w) { return ext_block_find(w->h.extensions, EXT_WIDGET_OPTION) != nullptr; }

// Copies each occurrence of the edit type to the same position in the other widget, counting from
// 1 until none is found.
void copy_edits(WIDGET_REC *from, WIDGET_REC *to, int type)
{
    int len = 0;
    for (int n = 1;; ++n) {
        edit_item *item = edit_find_nth(obj_ext_chain(from), type, n, &len);
        if (!item || len < 0)
            return;
        edit_put_nth(obj_ext_chain(to), type, n, item, static_cast<size_t>(len));
    }
}

/* The one input field of a help screen takes the calling field's edits,
   flags and length, and its text. */
void copy_back_field_prepare(FIELD_REC *help, FIELD_REC *caller)
{
    WIDGET_REC *hw = help->widget, *cw = caller->widget;
    help->flags[0] = caller->flags[0];
    // Only the bits in the mask come from the caller, the others stay: help 0x03 and caller 0x34
    // give 0x01 | 0x34 = 0x35.
    help->flags[1] = static_cast<uint8_t>((help->flags[1] & ~FB1_COPIED) | (caller->flags[1] & FB1_COPIED));
    help->flags[2] = static_cast<uint8_t>((help->flags[2] & ~FB2_COPIED) | (caller->flags[2] & FB2_COPIED));
    copy_edits(cw, hw, edit_find(obj_ext_chain(cw), RANGEL) ? RANGEL : RANGEH);
    for (int type : {int(CKDIGIT_EDIT), int(CURRED), int(FLDCMASK), int(CCMASK), int(EDITMASK)})
        copy_edits(cw, hw, type);
    if (current())
        screen_name_index_build(current());
    // A help field longer than the caller's is shortened to it; otherwise it keeps its size on
    // screen and shifts. With a caller of 10 and a help field of 20 it becomes 10; with a caller
    // of 40 it stays 20 and shifts over 40.
    int length = widget_data_length(cw);
    if (length < hw->elem_length)
        widget_field_modify(hw, FD_LENG, length);
    widget_field_modify(hw, FD_SHLENG, length);
    // The text goes in only after the field has taken the caller's length and edits.
    std::string text = element_text(caller);
    sm_putfield(help->field_no, text.c_str());
    sm_home();
}

/* The input kind of a help screen, and its copy-back field (or null). */
Kind inspect(SCREEN_REC *s, FIELD_REC *caller, FIELD_REC **copy_back)
{
    *copy_back = nullptr;
    bool list_seen = false;
    FIELD_REC *candidate = nullptr;
    // A help field with text anywhere on the screen decides the kind at once, so this pass runs
    // before any field is considered for copy-back.
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *e = s->fields[i];
        if (e->text && (e->flags[1] & FB1_HELP_FIELD))
            return KIND_GRID_HELP;
    }
    for (int i = 0; i < s->field_count; ++i) {
        FIELD_REC *e = s->fields[i];
        int type = e->widget->widget_type;
        if (type == WT_LABEL || (type >= WT_PUSH && type <= WT_CHECK) || type >= WT_FIRST_IGNORED)
            continue;
        // Such a list makes the screen one for input but is no rival to the single copy-back
        // field.
        if (type == WT_LIST_BOX && has_selection_list(e->widget)) {
            list_seen = true;
            continue;
        }
        if (e->flags[2] & FB2_ENTRY_PROTECT)
            continue;
        // A second open field, one with a selection list, or no calling field leaves no clear
        // place to copy from: the screen takes input and copy_back stays null.
        if (candidate || has_selection_list(e->widget) || !caller)
            return KIND_INPUT;
        candidate = e;
    }
    if (candidate) {
        *copy_back = candidate;
        // Waits for the end of the scan, so a screen with two open fields has neither of them
        // altered.
        copy_back_field_prepare(candidate, caller);
        return KIND_INPUT;
    }
    return list_seen ? KIND_INPUT : KIND_DISPLAY;
}

/* The screen's status text while a display-only help waits for a key. */
void status_text_set(SCREEN_REC *s, const char *text)
{
    std::string t(text ? text : "");
    // The cap keeps the count item below at 253 at most.
    t.resize(std::min<size_t>(t.size(), 250));
    std::vector<edit_item> items;
    // The count covers itself, the type, the text and its NUL: "Ready" gives 5 + 3 = 8. The second
    // zero pushed below ends the list.
    items.push_back(static_cast<edit_item>(t.size() + 3));
    items.push_back(STATUSTEXT);
    items.insert(items.end(), t.begin(), t.end());
    items.push_back(0);
    items.push_back(0);
    edit_replace(obj_ext_chain(s), STATUSTEXT, items.data());
    if (model().cells.status_refresh)
        model().cells.status_refresh();
}

// Waits for one key on a display-only screen. The prompt to hit a key is set only when the widget
// under the cursor has no status text of its own.
int read_display_key(SCREEN_REC *help)
{
    FIELD_REC *e = help->cur_field;
    if (!(e && edit_find(obj_ext_chain(e->widget), STATUSTEXT)))
        status_text_set(help, sm_msg_get(SM_HITANY));
    help->flags |= SF_NO_EDIT_CURSOR;
    ws_hook_fn ws = foundation_cells().ws_hook;
    for (;;) {
        int key = sm_getkey();
        if (!ws)
            return key;
        // The hook may answer with another key to use instead; zero means there is nothing to act
        // on, and the next key is read.
        if (int k = ws(WSR_KEY, key, nullptr))
            return k;
    }
}

int read_input_key(Kind kind)
{
    if (kind == KIND_INPUT)
        return sm_input(INPUT_FIELDS);
    // The menu folding option is changed for this one read only and put back before the key is
    // acted on.
    int fold = option_value(IN_MNUFOLD);
    sm_option(IN_MNUFOLD, MNUFOLD_HELP);
    int key = sm_input(INPUT_ITEM);
    sm_option(IN_MNUFOLD, fold);
    return key;
}

void help_screen_close(SCREEN_REC *help)
{
    // Closes the help only while it is on top, so that another window opened over it is not closed
    // in its place.
    if (current() == help)
        sm_close_window();
}

/* The loop on the help screen; the value to copy back (when one was taken). */
bool help_loop(SCREEN_REC *help, Kind kind, FIELD_REC *copy_back, std::string *value)
{
    // Taken now because the help record may be gone by the time the id is compared.
    int id = help->screen_id;
    HelpState &h = help_now();
    for (;;) {
        if (!screen_open(id))
            return false;
        int key = kind == KIND_DISPLAY ? read_display_key(help) : read_input_key(kind);
        // The key that was read while the screen went away is pushed back for whoever reads input
        // next.
        if (!screen_open(id)) {
            sm_ungetkey(key);
            return false;
        }
        if (key == ABORT)
            return false;
        if (kind == KIND_DISPLAY) {
            if (key == HELP || key == FHLP) {
                help_show(0, key);
                continue;
            }
            if (key == VWPT) {
                sm_winsize();
                continue;
            }
            if (key == CYCL) {
                sm_wrotate(1);
                continue;
            }
            if (key == MOUS)
                continue;
        }
        // Character keys. In an item selection one picks the row, and the result is false because
        // the values travel in the transfers; on a display screen it takes the text under the
        // cursor; in a grid it opens the field's own help, if it has one. Input screens ignore it.
        if (key >= 1 && key <= 255) {
            if (kind == KIND_ITEM) {
                transfer_read();
                return false;
            }
            if (kind == KIND_DISPLAY) {
                FIELD_REC *e = current() ? current()->cur_field : nullptr;
                if (!e)
                    return false;
                *value = element_text(e);
                return true;
            }
            if (kind == KIND_GRID_HELP) {
                FIELD_REC *e = current() ? current()->cur_field : nullptr;
                if (e && edit_find(obj_ext_chain(e->widget), HELPSCR))
                    help_show(0, HELP);
            }
            continue;
        }
        // When no service handles a closing key, the transfers are dropped so that nothing is
        // copied back, and the help is closed. The test below then starts a new turn, where the
        // missing screen ends the loop.
        bool ran = exec_service(EXEC_KEY_RUN, &key) >= 0;
        if (!ran && (key == CLWIN || key == EXIT || key == KEY_QUIT)) {
            h.transfers.clear();
            help_screen_close(help);
        }
        if (current() != help)
            continue;
        if (key == XMIT) {
            if (kind == KIND_ITEM) {
                transfer_read();
            } else {
                // The copy-back field comes first, and a display screen falls back on the field
                // under the cursor. With neither, as in a grid, XMIT ends the loop further down
                // without a value.
                FIELD_REC *e = copy_back ? copy_back : (kind == KIND_DISPLAY ? help->cur_field : nullptr);
                if (e) {
                    *value = element_text(e);
                    return true;
                }
            }
            if (kind == KIND_DISPLAY)
                return false;
        }
        if (kind != KIND_DISPLAY && (key == EXIT || key == XMIT || key == KEY_QUIT))
            return false;
    }
}

/* The item-selection hook: the fields whose values will be transferred
   are highlighted while the cursor is in the row that supplies them. */
int item_hook(int field, char *text, int occurrence, int context)
{
    HelpRecord &r = help_record();
    SCREEN_REC *s = current();
    int answer = 0;
    // The default field function that was installed before the help still runs, first and with the
    // same arguments, and its answer is the one returned.
    if (!r.saved.empty() && r.now.hook_replaced) {
        FNC_ENTRY previous = r.now.previous_hook;
        if (previous.func || previous.name)
            if (auto call = validation_state().cells.func_call) {
                FIELD_CALL rec{field, text, occurrence, context, 0};
                answer = static_cast<int>(call(CALL_FIELD, &previous, 0, &rec));
                // That function may have changed screens; the field numbers below would then
                // belong to another screen.
                if (current() != s)
                    return answer;
            }
    }
    if (!s || !(context & (K_ENTRY | K_EXIT)))
        return answer;
    for (const TransferPair &p : r.now.transfers) {
        // A source of "#2" is relative: called for field 5, it means field 7. Other sources are
        // field names. The occurrence then picks the row.
        int n = sm_n_fldno(p.source.c_str());
        if (p.source[0] == '#')
            n = field + std::atoi(p.source.c_str() + 1);
        int f = sm_o_fldno(n, occurrence);
        if (f < 1 || f > s->field_count)
            continue;
        FIELD_REC *e = s->fields[f - 1];
        if ((e->flags[1] & FB1_HELP_FIELD) || (e->base_attribute & ATTR_BLANK))
            continue;
        // Toggled, so the entry call turns the highlight on and the matching exit call turns it
        // off again.
        e->attribute ^= HIGHLIGHT;
        field_mark_changed(e);
    }
    return answer;
}

// Puts item_hook in the single default field function slot and keeps a copy of the entry found
// there, for item_hook to call and item_hook_remove to put back.
void item_hook_install()
{
    HelpState &h = help_now();
    if (const FNC_ENTRY *old = install_slot(SLOT_FIELD_DEFAULT)) {
        h.previous_hook = *old;
        h.hook_replaced = true;
    }
    FNC_ENTRY row{};
    row.name = const_cast<char *>("help_item_select");
    row.func = reinterpret_cast<sm_func_t>(&item_hook);
    int count = 1;
    sm_install(SLOT_FIELD_DEFAULT, &row, &count);
}

void item_hook_remove()
{
    HelpState &h = help_now();
    int count = 1;
    if (h.hook_replaced) {
        sm_install(SLOT_FIELD_DEFAULT, &h.previous_hook, &count);
    } else {
        // Nothing was installed before, so the slot is emptied with a count of zero.
        count = 0;
        sm_install(SLOT_FIELD_DEFAULT, nullptr, &count);
    }
}

/* A menu the help was asked from waits idle until the help is over. */
struct MenuBarIdle {
    // Marks the menu on construction and restores the level in the destructor, so every return
    // from help_display undoes it. Copying is forbidden because a copy would restore the level a
    // second time.
    int level = char_menu_idle_mark();
    MenuBarIdle() = default;
    MenuBarIdle(const MenuBarIdle &) = delete;
    MenuBarIdle &operator=(const MenuBarIdle &) = delete;
    ~MenuBarIdle() { char_menu_idle_restore(level); }
};
} // namespace

// Opens the named screen, runs its loop and brings the result back to the calling field. Answers
// COPIED when a value was written, 0 when none was, NOT_OPENED when there was no help to run, and
// CALLER_GONE when the calling screen closed in the meantime.
int help_display(const char *name, int item_selection, FIELD_REC *field)
{
    if (!name || !*name)
        return NOT_OPENED;
    if (help_now().level >= HELP_LEVEL_MAX) {
        exec_status_message(SM_MAXHELP);
        return NOT_OPENED;
    }
    // Read before the state is saved and set from this copy afterwards, so nested helps count up
    // towards HELP_LEVEL_MAX.
    int outer_level = help_now().level;
    int token = help_state_save();
    MenuBarIdle idle;
    HelpState &h = help_now();
    h.level = outer_level + 1;
    h.transfers.clear();
    h.hook_replaced = false;
    h.field = field;
    // Number and occurrence are noted while the cursor is still in the calling field; the value is
    // written back by them after the help has closed.
    h.field_number = field ? field->field_no : 0;
    h.occurrence = field ? sm_occur_no() : 0;
    std::string caller_text = element_text(field);
    if (item_selection)
        item_hook_install();
    SCREEN_REC *caller = current();
    h.caller_id = caller ? caller->screen_id : 0;
    // Remembered because the caller's SF_NEW flag is put back to this state once the help windows
    // are closed.
    bool caller_new = caller && (caller->flags & SF_NEW);
    int answer = 0;
    int opened = exec_service(EXEC_WINDOW_OPEN, const_cast<char *>(name));
    SCREEN_REC *help = current();
    // An open that reports success but leaves the caller on top also counts as failed. The hook
    // and the saved state are undone here too, as on the normal way out.
    if (opened != 0 || !help || help == caller) {
        if (item_selection)
            item_hook_remove();
        help_state_restore(token);
        return NOT_OPENED;
    }
    Kind kind = KIND_ITEM;
    FIELD_REC *copy_back = nullptr;
    if (item_selection)
        field_search_goto(caller_text.c_str(), 0);
    else
        kind = inspect(help, field, &copy_back);
    std::string value;
    bool produced = help_loop(help, kind, copy_back, &value);
    // Removed while this help's state is still current, since that state holds the entry to put
    // back, and before the windows close.
    if (item_selection)
        item_hook_remove();
    if (kind == KIND_DISPLAY && model().cells.status_refresh)
        model().cells.status_refresh();
    // Looked up by id first: the caller pointer is used only when its screen is still open.
    if (caller && screen_open(h.caller_id)) {
        // Closes whatever still lies above the caller, and stops if a window refuses to close so
        // that the loop cannot run forever.
        while (current() && current() != caller)
            if (sm_close_window() != 0)
                break;
        if (caller_new)
            caller->flags |= SF_NEW;
        else
            caller->flags &= ~uint32_t{SF_NEW};
        // Transfers read by an item selection take precedence; otherwise a value from the loop
        // goes to the calling field, if there was one.
        if (item_selection && !h.transfers.empty()) {
            answer = transfer_write(caller) == 1 ? COPIED : 0;
            h.transfers.clear();
        } else if (produced && field) {
            sm_o_gofield(h.field_number, h.occurrence);
            answer = sm_o_putfield(h.field_number, h.occurrence, value.c_str()) >= 0 ? COPIED : 0;
        }
    } else if (caller) {
        answer = CALLER_GONE;
    }
    help_state_restore(token);
    return answer;
}
