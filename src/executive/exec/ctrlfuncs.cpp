/*
 * ctrlfuncs.cpp - the built-in control functions (installed list 20) and
 * the executive's start-up and reset.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "execstate.h"
#include "korv/executive/help.h"
#include "korv/executive/mouse.h"
#include "korv/executive/zoom.h"
#include "entrycells.h"
#include "menukeys.h"
#include "valstate.h"
#include "korv/wsrequests.h"
#include "korv/display/status.h"
#include "korv/executive.h"
#include "korv/executive/gridservices.h"
#include "korv/executive/keys.h"
#include "korv/executive/menus.h"
#include "korv/executive/wsmode.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation/termout.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/dataref.h"
#include "korv/model/modelstate.h"
#include "korv/model/screen.h"
#include "korv/model/screenstack.h"
#include "korv/executive/winselect.h"

namespace {

// Provides the functions that control strings call by name after "^", and the start-up and reset
// of the executive. They work on the shared exec_state(): its form stack decides where an exit
// leads, and pending_key carries a resulting key out. The dialogs loop on sm_input until a closing
// key arrives and close their window before acting on the answer. exec_install has to run before
// the table can be searched, and exec_reset releases what the state owns before clearing it.
enum { KEYS_MAX = 20, MESSAGE_WINDOW = 77, STATUS_ATTR = 7 };
enum { SM_MB_YESNO = 4, SM_MB_ICONQUESTION = 32, SM_IDYES = 6 };
enum : uint32_t { SF_OVER_BELOW = 4 };
enum { TOGGLE_MENU = 1, TOGGLE_FIELDS = 2, TOGGLE_SWITCH = 3 };
enum { GOFORM_WINDOW = 1, GOFORM_SIBLING = 2 };
enum { GOFORM_CANCELLED = -1, GOFORM_FORM = 0, GOFORM_OPENED_WINDOW = 1, GOFORM_OPENED_SIBLING = 16 };
enum { INPUT_AUTO = 0, INPUT_DATA = 2, FIELD_BUFFER = 256 };

SCREEN_REC *current() { return model().current_screen; }

// Unprototyped control functions receive the whole call text with their own name in front, so
// "qm_keys TAB" gives "TAB" here. Null text or a name without arguments gives an empty string, not
// null.
const char *after_name(const char *text)
{
    const char *p = skip_blanks(text ? text : "");
    while (*p && *p != ' ' && *p != '\t')
        ++p;
    return skip_blanks(p);
}

void close_window() { sm_close_window(); }

/* Closes every window of the group but the current one. */
void close_group(int group)
{
    // The list is searched afresh on each round because selecting and closing windows changes it.
    for (;;) {
        int index = 0, found = -1, count = 0;
        for (SCREEN_REC *s = window_state().display_top; s; s = s->below)
            ++count;
        for (SCREEN_REC *s = window_state().display_top; s; s = s->below, ++index)
            if (s->sibling_id == group) {
                // The walk runs from the top down, but the window number passed to sm_wselect
                // counts from the bottom. With 4 windows and a match at index 1 from the top, the
                // number is 4 - 1 - 1 = 2.
                found = count - 1 - index;
                break;
            }
        if (found < 0)
            return;
        SCREEN_REC *before = window_state().display_top;
        if (sm_wselect(found) < 0)
            return;
        sm_close_window();
        // The same top window, still in the group, means the close took nothing away. Without this
        // return the next round would pick that window again without end. before is read only
        // after it is known to be the current top.
        if (window_state().display_top == before && before && before->sibling_id == group)
            return;
    }
}

// True when each neighbouring pair on the form stack shares a sibling id that is not negative. A
// stack with one entry or none has no pair to fail and is also true.
bool stack_keeps_group()
{
    for (FORM_STACK_ENTRY *e = exec_state().top; e && e->older; e = e->older)
        if (e->sibling_id < 0 || e->sibling_id != e->older->sibling_id)
            return false;
    return true;
}

int field_int(const char *name)
{
    char buffer[FIELD_BUFFER] = "";
    sm_n_getfield(buffer, name);
    return std::atoi(buffer);
}

/* The goto-form dialog: GOFORM_CANCELLED, or the kind with the name. */
int goform_dialog(std::string &name)
{
    // A dialog that does not open is treated like one the user cancelled.
    if (sm_r_at_cur("qmgfrmwi") != 0)
        return GOFORM_CANCELLED;
    for (;;) {
        int key = sm_input(INPUT_AUTO);
        if (key == CLWIN || key == EXIT || key == ABORT) {
            close_window();
            return GOFORM_CANCELLED;
        }
        if (key != XMIT)
            continue;
        // Both fields are read by name from the dialog's screen, so this has to happen before
        // close_window.
        char buffer[FIELD_BUFFER] = "";
        sm_n_getfield(buffer, "sm_open_name");
        name = buffer;
        int kind = field_int("sm_open_group");
        close_window();
        return kind == GOFORM_WINDOW    ? GOFORM_OPENED_WINDOW
               : kind == GOFORM_SIBLING ? GOFORM_OPENED_SIBLING
                                        : GOFORM_FORM;
    }
}

/* The background status text of the built-in dialogs, in the normal
   attribute; null clears it. */
void status_text(const char *text) { sm_setbkstat(text, STATUS_ATTR); }

int system_item(const char *item, int enable) { return menu_system_item(item, enable); }

} // namespace

extern "C" int qm_gotop(char *)
{
    if (FORM_STACK_ENTRY *oldest = exec_state().bottom) {
        // A copy of the name is passed, so the jump does not depend on the stack entry it came
        // from.
        std::string name(oldest->name);
        sm_jform(name.c_str());
    }
    return 0;
}

extern "C" int qm_system(char *)
{
    if (sm_r_at_cur("qmsyswi") != 0)
        return 0;
    system_item("sm_options", 0);
    // The answers of these two calls are kept and handed back at the end, so an item returns to
    // what it was and is not simply enabled. A negative answer means there is nothing to restore.
    int transaction = system_item("sm_transaction", 0);
    int database = system_item("sm_database", 0);
    status_text(sm_msg_get(SM_1STATS));
    std::string command;
    bool run = false;
    for (;;) {
        int key = sm_input(INPUT_DATA);
        if (key == EXIT || key == ABORT || key == CLWIN || key == KEY_QUIT)
            break;
        if (key == XMIT) {
            char buffer[FIELD_BUFFER] = "";
            sm_getfield(buffer, 1);
            command = buffer;
            run = true;
            break;
        }
    }
    close_window();
    // The dialog is already closed here, so colon expansion in ctrl_shell_run uses the cursor
    // field of whichever screen is current afterwards. The message window option is 0 only while
    // the command runs.
    if (run) {
        int saved = sm_option(MESSAGE_WINDOW, 0);
        ctrl_shell_run(command.c_str());
        sm_option(MESSAGE_WINDOW, saved);
    }
    system_item("sm_options", 1);
    if (transaction >= 0)
        system_item("sm_transaction", transaction);
    if (database >= 0)
        system_item("sm_database", database);
    status_text(nullptr);
    return 0;
}

extern "C" int qm_goform(char *)
{
    bool status = !foundation_cells().ws_hook;
    if (status)
        status_text(sm_msg_get(SM_1STATS));
    std::string name;
    int kind = goform_dialog(name);
    if (status)
        status_text(nullptr);
    if (kind == GOFORM_CANCELLED)
        return GOFORM_CANCELLED;
    // The choice is turned back into a control string and takes the usual path. The name "orders"
    // becomes "&orders" for a window, "&&orders" for a sibling window and stays "orders" for a
    // form.
    std::string string = kind == GOFORM_OPENED_SIBLING ? "&&" : kind == GOFORM_OPENED_WINDOW ? "&" : "";
    string += skip_blanks(name.c_str());
    ctrl_string_run(string.c_str());
    return 0;
}

extern "C" int qm_exit(char *)
{
    ExecState &e = exec_state();
    SCREEN_REC *s = current();
    int group = -1;
    bool back_to_form = true, ends_form = false;
    if (s) {
        // A window with this flag is judged by the window beneath it, whose group and form flag
        // decide the rest.
        if ((s->flags & SF_OVER_BELOW) && s->below)
            s = s->below;
        group = s->sibling_id;
        ends_form = (s->flags & SF_FORM) || !s->below;
        if (!ends_form) {
            // Walks down to see whether a form of the same group lies below. Crossing into another
            // group, or passing a window with a negative id, clears back_to_form; finding the
            // group's form sets it again and ends the walk.
            for (SCREEN_REC *w = s; w; w = w->below) {
                if (w->flags & SF_OVER_BELOW)
                    continue;
                if ((w->flags & SF_FORM) && group >= 0 && w->sibling_id == group) {
                    back_to_form = true;
                    break;
                }
                if (w->below && (w->sibling_id != w->below->sibling_id || w->sibling_id < 0))
                    back_to_form = false;
            }
        }
    }
    bool leaves_nothing = back_to_form && stack_keeps_group();
    ws_hook_fn ws = foundation_cells().ws_hook;
    // Asked only when the exit would leave no other group to return to. A nonzero answer stops the
    // exit here, before the form stack or a window is touched.
    if (leaves_nothing && ws && ws(WSR_CLOSE_CHECK, 0, nullptr)) {
        if (e.return_level == -1)
            qm_appclose();
        // After qm_appclose this is KEY_QUIT or 0. ctrl_string_run stores a positive answer as the
        // next key when no target matches.
        return e.pending_key;
    }
    if ((back_to_form || ends_form) && e.top) {
        // The first entry goes whatever its group, then the entries above the first foreign one.
        // With group 2 and ids 2, 2, 1 from the top, two are popped and the form with id 1 is
        // opened. An emptied stack falls through to closing the window.
        formstack_pop();
        while (group >= 0 && e.top && e.top->sibling_id == group)
            formstack_pop();
        if (e.top) {
            std::string name(e.top->name);
            sm_jform(name.c_str());
            return 0;
        }
    }
    close_window();
    if (group >= 0)
        close_group(group);
    return 0;
}

extern "C" int qm_keys(char *text)
{
    // Collects at most KEYS_MAX keys; further text is ignored. Quoted text gives one key per
    // character, and a bare word is looked up as a key name.
    int keys[KEYS_MAX];
    int n = 0;
    const char *p = after_name(text);
    while (*p && n < KEYS_MAX) {
        char quote = *p;
        if (quote == '"' || quote == '\'' || quote == '`') {
            for (++p; *p && *p != quote && n < KEYS_MAX; ++p) {
                // A backslash is dropped only before the listed characters, so "a\"b" gives the
                // three keys a, " and b. Before another character the backslash is itself a key.
                if (*p == '\\' && (p[1] == '"' || p[1] == '\'' || p[1] == ':' || p[1] == '\\' || p[1] == '`'))
                    ++p;
                keys[n++] = static_cast<unsigned char>(*p);
            }
            if (*p == quote)
                ++p;
        } else {
            std::string word;
            while (*p && *p != ' ' && *p != '\t')
                word += *p++;
            const char *w = word.c_str();
            int key = key_name_parse(&w);
            // A word that is not a known key name is skipped, and the remaining words still count.
            if (key >= 0)
                keys[n++] = key;
        }
        p = skip_blanks(p);
    }
    // Pushed back last key first, because the key pushed last is read first. For A B C the order
    // of the calls is C, B, A.
    while (n > 0)
        sm_ungetkey(keys[--n]);
    return 0;
}

extern "C" int qm_mnutogl(char *text)
{
    char c = *after_name(text);
    // Only the first letter of the argument counts: M picks the menu, O the fields. Another letter
    // or no argument switches between them.
    int request = (c == 'M' || c == 'm') ? TOGGLE_MENU : (c == 'O' || c == 'o') ? TOGGLE_FIELDS : TOGGLE_SWITCH;
    sm_mnutogl(request);
    SCREEN_REC *s = current();
    FORM_STACK_ENTRY *top = exec_state().top;
    // The form's stack entry mirrors the screen's menu mode bit. The other flags of the entry are
    // kept, and screens without SF_FORM leave it alone.
    if (top && s && (s->flags & SF_FORM))
        top->flags = static_cast<unsigned char>((top->flags & ~FS_MENU_MODE) |
                                                ((s->flags & SF_MENU_MODE) ? FS_MENU_MODE : 0));
    return 0;
}

extern "C" int qm_winsize(void)
{
    return sm_winsize();
}

extern "C" void sm_sleep(char *seconds)
{
    // Text without a leading number reads as 0 and, like a negative number, returns without a
    // wait.
    int n = seconds ? std::atoi(seconds) : 0;
    if (n <= 0)
        return;
    if (device_driver_fn driver = term_out_state().driver)
        driver(DEV_SLEEP, n, nullptr);
}

// Leaves its result in pending_key: KEY_QUIT to terminate, 0 to stay. An empty message skips the
// question and quits, while a message with no message box installed counts as a refusal.
extern "C" void qm_appclose(void)
{
    ExecState &e = exec_state();
    const char *text = sm_msg_get(QM_QTERMINATE);
    e.break_state = -1;
    if (text && *text) {
        auto box = exec_cells().message_box;
        if (!box || box(text, "", SM_MB_YESNO | SM_MB_ICONQUESTION) != SM_IDYES) {
            e.pending_key = 0;
            return;
        }
    }
    e.pending_key = KEY_QUIT;
}

namespace {

/* The control-function list, installed as list 20 at start-up. */
FNC_ENTRY control_functions[] = {
    {const_cast<char *>("qm_gotop"), reinterpret_cast<sm_func_t>(qm_gotop), 0, CALL_CONTROL, 0, 0},
    {const_cast<char *>("qm_system"), reinterpret_cast<sm_func_t>(qm_system), 0, CALL_CONTROL, 0, 0},
    {const_cast<char *>("qm_goform"), reinterpret_cast<sm_func_t>(qm_goform), 0, CALL_CONTROL, 0, 0},
    {const_cast<char *>("qm_exit"), reinterpret_cast<sm_func_t>(qm_exit), 0, CALL_CONTROL, 0, 0},
    {const_cast<char *>("qm_keys"), reinterpret_cast<sm_func_t>(qm_keys), 0, CALL_CONTROL, 0, 0},
    {const_cast<char *>("wselect(i)"), nullptr, 0, CALL_CONTROL | CALL_PROTO, 0, 0},
    {const_cast<char *>("qm_mnutogl"), reinterpret_cast<sm_func_t>(qm_mnutogl), 0, CALL_CONTROL, 0, 0},
    {const_cast<char *>("qm_winsize()"), reinterpret_cast<sm_func_t>(qm_winsize), 0, CALL_CONTROL | CALL_PROTO, 0, 0},
    {const_cast<char *>("sm_sleep(s)"), reinterpret_cast<sm_func_t>(sm_sleep), 0, CALL_PROTO | CALL_NONE, 0, 0},
    {const_cast<char *>("qm_appclose()"), reinterpret_cast<sm_func_t>(qm_appclose), 0,
     CALL_CONTROL | CALL_PROTO | CALL_NONE, 0, 0},
};


} // namespace

ExecCells &exec_cells()
{
    static ExecCells cells;
    return cells;
}

void exec_install(const char *packed_bindings)
{
    // Index 5 is the "wselect(i)" row, whose function is null in the initialiser. Moving rows in
    // the table means changing this index too, or sm_wselect lands under another name.
    control_functions[5].func = reinterpret_cast<sm_func_t>(sm_wselect);
    int count = static_cast<int>(sizeof control_functions / sizeof control_functions[0]);
    sm_install(LIST_PROTO, control_functions, &count);
    exec_ctrl_reset(packed_bindings);
}

void exec_reset()
{
    // The form stack and the application table have to be freed while the state still points at
    // them. Assigning a fresh ExecState first would lose both pointers.
    formstack_clear();
    ExecState &e = exec_state();
    ctrl_table_free(e.app_table);
    e = ExecState{};
    exec_cells() = ExecCells{};
    input_state_reset();
    entry_cells_reset();
    grid_services_reset();
    validation_state_reset();
    menu_key_state_reset();
    menu_state_reset();
    help_reset();
    zoom_reset();
    mouse_reset();
    wselect_reset();
}
