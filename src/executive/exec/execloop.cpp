/*
 * execloop.cpp - the executive loop: it runs the AUTO string of every new
 * screen, reads keys through the data-entry loop and acts on them; and the
 * form and window openers, the service routine and the start.
 */
#include <cstring>
#include <string>

#include "execstate.h"
#include "korv/wsrequests.h"
#include "korv/display/window.h"
#include "korv/executive.h"
#include "korv/executive/help.h"
#include "korv/executive/keys.h"
#include "korv/executive/menus.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/options.h"
#include "korv/foundation/osexit.h"
#include "korv/foundation/smmem.h"
#include "korv/emsg.h"
#include "korv/messages.h"
#include "korv/startup.h"
#include "korv/model.h"
#include "korv/model/fieldacc.h"
#include "korv/model/inquiry.h"
#include "korv/model/dataref.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/screen.h"
#include "korv/model/screenstack.h"
#include "korv/winstack/wopen.h"

namespace {

// Runs the application from its keys. exec_main_loop looks up the current screen on each turn,
// runs its AUTO string while the screen is flagged new, then takes an abort, a queued key or a
// typed key and acts on it. sm_jform and sm_jwindow open screens and leave AUTO to the loop, while
// exec_start opens a first form and then enters it. exec_service can start a nested loop;
// return_level in the shared ExecState tells that loop when its own screens are gone.
enum { IN_SUBMENU = 13, OPTION_READ = 0xffff };
enum { JAVA_KEY = 19, DBG_EXEC_START = -1 };
enum { EXEC_NO_OPEN = 1, EXEC_NO_LOOP = 2 };
enum { J_REFUSED = 1, J_BAD_NAME = -1, NAME_MAX = 256, WINDOW_NAME_MAX = 257 };
enum { CANCEL_STATUS = 1 };

SCREEN_REC *current() { return model().current_screen; }

bool inxform() { return sm_inquire(I_INXFORM) != 0; }

void java(int request, int key)
{
    if (auto hook = exec_cells().java_event)
        hook(request, current(), key);
}


/* Runs a copy: the string may be freed while it runs. */
void run_copy(const char *string)
{
    std::string copy(string);
    ctrl_string_run(copy.c_str());
}

// Returns whether a string was bound to the key, so that the caller can fall back to a built-in
// action.
bool run_bound(int key)
{
    const char *s = ctrl_string_for_key(key);
    if (!s)
        return false;
    run_copy(s);
    return true;
}

/* The AUTO string of a new screen, with its windows in its sibling group. */
bool run_auto(SCREEN_REC *s)
{
    const char *string = ctrl_string_for_key(AUTO);
    if (!string)
        return false;
    ExecState &e = exec_state();
    WindowState &w = window_state();
    int saved = w.sibling_group;
    w.sibling_group = s->sibling_id;
    // A screen without a group founds one under its own number: screen_id 4 with sibling_id -1
    // gives group 4. The form stack entry gets the same number, so it agrees with the screen.
    if (w.sibling_group < 0) {
        w.sibling_group = s->screen_id;
        s->sibling_id = s->screen_id;
        if ((s->flags & SF_FORM) && e.top)
            e.top->sibling_id = s->screen_id;
    }
    // The string may close this screen, so s is not read after this point.
    run_copy(string);
    window_state().sibling_group = saved;
    return true;
}

/* The name after blanks and an optional parenthesised number list. */
const char *spec_name(const char *text)
{
    // "(1,2) main" gives "main". An unclosed parenthesis gives the empty end of the text, which
    // sm_jform refuses as a bad name.
    const char *p = skip_blanks(text);
    if (*p == '(') {
        const char *close = std::strchr(p, ')');
        p = close ? skip_blanks(close + 1) : p + std::strlen(p);
    }
    return p;
}

std::string name_word(const char *p, size_t max)
{
    std::string name;
    while (*p && *p != ' ' && *p != '\t' && name.size() < max)
        name += *p++;
    return name;
}

} // namespace

int exec_pending_key() { return exec_state().pending_key; }
int exec_break_state() { return exec_state().break_state; }

int window_select_by_name(const char *text)
{
    std::string name = name_word(spec_name(text), WINDOW_NAME_MAX);
    SCREEN_REC *found = nullptr;
    int index = window_find_by_name(name.c_str(), 0, &found);
    if (index < 0 || !found)
        return -1;
    // The window can be reached only if each one displayed above it is a sibling; a single
    // non-sibling on the way refuses the selection. A window already on top passes without a test.
    for (SCREEN_REC *s = window_state().display_top; s && s != found; s = s->below)
        if (!(s->flags & SF_SIBLING))
            return -1;
    if (found == current())
        return 0;
    if (!(found->flags & SF_SIBLING) && found->below)
        found->below->flags &= ~SF_SIBLING;
    if (sm_wselect(index) < 0)
        return -1;
    if (SCREEN_REC *now = current()) {
        // The window was only brought forward, not opened. With SF_NEW still set, the main loop
        // would run its AUTO string.
        now->flags &= ~SF_NEW;
        sm_sibling(1);
    }
    return 0;
}

extern "C" int sm_jform(const char *text)
{
    if (inxform()) {
        exec_status_message(QM_NOJWIN);
        return J_REFUSED;
    }
    // Must come before the lookup below: it stores the state of the form now on display, so that
    // opening that same form again picks up its latest viewport and field.
    formstack_sync();
    if (!text)
        return J_BAD_NAME;
    // One character more than the limit is collected, so that a name of 257 characters is seen as
    // too long and refused instead of being cut to 256.
    std::string name = name_word(spec_name(text), NAME_MAX + 1);
    if (name.empty() || name.size() > NAME_MAX)
        return J_BAD_NAME;
    FORM_STACK_ENTRY *entry = formstack_find(name.c_str());
    if (entry) {
        const unsigned char *v = entry->viewport;
        wopen_opts_set_viewport(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    // The field and geometry are copied out here because formstack_pop frees entries; nothing
    // after the open reads entry.
    bool menu_field = entry && (entry->flags & FS_MENU_MODE) && entry->field;
    int field = entry ? entry->field : 0;
    bool has_geometry = entry && entry->geometry.values[0] != -1 && entry->geometry.values[1] != -1;
    FORM_GEOMETRY geometry = entry ? entry->geometry : FORM_GEOMETRY{};
    int rc = sm_window_open_spec(text, WOPEN_FORM);
    if (rc)
        return rc;
    SCREEN_REC *form = current();
    if (!form)
        return 0;
    if (menu_field)
        sm_gofield(field);
    SCREEN_REC *bottom = window_state().display_top;
    while (bottom && bottom->below)
        bottom = bottom->below;
    // The name comes from the lowest screen on display. If it is already stacked, formstack_push
    // drops the newer entries instead of adding a second one.
    if (bottom)
        formstack_push(bottom->name);
    ExecState &e = exec_state();
    // Inside a nested run the new form also ends that run: form 3 sets the level to 4, and the
    // loop returns at its next check because 3 is below 4. The top level keeps its -1.
    if (e.return_level >= 0)
        e.return_level = form->screen_id + 1;
    ws_hook_fn ws = foundation_cells().ws_hook;
    if (ws && has_geometry) {
        // The saved geometry still points at the screen it was taken from, so it is redirected to
        // the new one before the window system gets it.
        geometry.screen = form;
        if (FORM_STACK_ENTRY *top = e.top)
            top->geometry = geometry;
        ws(WSR_WINDOW_STATE_SET, 0, &geometry);
    }
    return 0;
}

extern "C" int sm_jwindow(const char *text)
{
    if (!text)
        return J_BAD_NAME;
    // A single leading "&" is skipped without effect. "&&list" asks for reuse: an open window
    // named list is selected if it can be reached, and otherwise a new one is opened.
    const char *p = text;
    if (*p == '&')
        ++p;
    bool reuse = *p == '&';
    if (reuse)
        ++p;
    if (inxform()) {
        exec_status_message(QM_NOJWIN);
        return J_REFUSED;
    }
    if (reuse) {
        if (window_select_by_name(p) == 0)
            return 0;
        sm_setsibling();
    }
    return sm_window_open_spec(p, WOPEN_WINDOW);
}

extern "C" int sm_jclose(void)
{
    if (inxform()) {
        exec_status_message(QM_NOJWIN);
        return J_REFUSED;
    }
    SCREEN_REC *s = current();
    // The last remaining screen is not closed here; the caller gets -1.
    if (!s || !s->below)
        return -1;
    qm_exit(nullptr);
    return 0;
}

extern "C" void sm_cancel(void)
{
    sm_jresetcrt();
    sm_err_print("", 1);
    sm_err_print(sm_msg_get(SM_CANCEL), 1);
    os_exit(CANCEL_STATUS);
}

extern "C" int sm_jtop(const char *name) { return exec_start(name, 0); }

int exec_start(const char *name, int flags)
{
    if (menus_reachable())
        menu_system_start();
    if (auto hook = key_cells().debugger)
        hook(DBG_EXEC_START, 0, reinterpret_cast<intptr_t>(name), 0);
    if (!(flags & EXEC_NO_OPEN) && name && *name) {
        /* With no screen to run, the loop would wait for keys on a blank
           terminal that nothing can end. */
        int rc = sm_jform(name);
        // A failed open ends the start only when nothing is on display. If a screen is already
        // open, the loop runs on it.
        if (rc && !current() && !(flags & EXEC_NO_LOOP))
            return rc;
    }
    if (flags & EXEC_NO_LOOP)
        return 0;
    return exec_main_loop();
}

// Returns 0 when the current screen number falls below return_level, when the last screen has
// closed, or on ABORT or KEY_QUIT.
int exec_main_loop()
{
    ExecState &e = exec_state();
    int last_form = -1;
    bool had_screen = false;
    for (;;) {
        SCREEN_REC *s = current();
        if (s && s->screen_id < e.return_level)
            return 0;
        /* Once the last screen has closed, no key can reach anything: a
           loop reading on would hold a blank terminal for ever. */
        if (!s && had_screen && !e.pending_key) {
            formstack_clear();
            return 0;
        }
        had_screen = had_screen || s;
        if (s && (s->flags & SF_NEW)) {
            // Cleared before the string runs, since the string may enter a nested loop that would
            // otherwise run AUTO for the same screen again.
            s->flags &= ~SF_NEW;
            // A form flagged new twice in a row is pushed only once.
            if ((s->flags & SF_FORM) && s->screen_id != last_form) {
                formstack_push(s->name);
                last_form = s->screen_id;
            }
            java(JAVA_KEY, AUTO);
            // The string may have changed the current screen, so the turn starts over before a key
            // is read.
            if (run_auto(s))
                continue;
        }
        int key;
        // An abort goes ahead of a queued key and of input; ABT_NOCHANGE asks for the state
        // without altering it.
        if (sm_isabort(ABT_NOCHANGE) == ABT_ON) {
            key = ABORT;
        } else if (e.pending_key) {
            key = e.pending_key;
            // Emptied before the key is handled, so that the handling can queue another one.
            e.pending_key = 0;
        } else {
            // The option is on only while input is read. Its former value is restored and also
            // tells key_ctrl_string_run whether a submenu was active.
            int saved = sm_option(IN_SUBMENU, 1);
            key = sm_input(0);
            sm_option(IN_SUBMENU, saved);
            if (key_ctrl_string_run(key, saved))
                continue;
        }
        switch (key) {
        case CLAPP:
            // A string bound to CLAPP runs only while break_state is negative; in a stopped run
            // the key goes straight to qm_appclose.
            if (!(e.break_state < 0 && run_bound(CLAPP)))
                qm_appclose();
            break;
        case EXIT:
            if (!run_bound(EXIT))
                qm_exit(nullptr);
            break;
        case CLWIN: qm_exit(nullptr); break;
        case ABORT:
        case KEY_QUIT: formstack_clear(); return 0;
        default:
            java(JAVA_KEY, key);
            run_bound(key);
        }
    }
}

namespace {

/* "qor_name" gets the name a screen was opened under, without directory
   and default extension, cased by the field's edits. */
void screen_name_field_fill(SCREEN_REC *screen, const char *requested)
{
    enum { FB1_UPPER = 2, FB1_LOWER = 4 };
    if (!screen || !requested)
        return;
    int field = screen_fldno_by_name("qor_name", screen);
    if (field <= 0 || field > screen->field_count)
        return;
    const char *base = requested;
    for (const char *p = requested; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    // With the extension "jam", "forms/cust.jam" becomes "cust". A name that is nothing but ".jam"
    // is kept, as cutting it would leave nothing.
    std::string name(base);
    const char *ext = setup_value("SMFEXTENSION");
    if (ext && *ext) {
        std::string dot = std::string(".") + ext;
        if (name.size() > dot.size() &&
            nocase_compare(name.c_str() + name.size() - dot.size(), dot.c_str(), static_cast<int>(dot.size())) == 0)
            name.resize(name.size() - dot.size());
    }
    // Field numbers start at 1 and the array at 0. If both case bits are set, upper case wins.
    unsigned char f1 = screen->fields[field - 1]->flags[1];
    for (char &c : name)
        c = static_cast<char>((f1 & FB1_UPPER) ? sm_toupper(static_cast<unsigned char>(c))
                              : (f1 & FB1_LOWER) ? sm_tolower(static_cast<unsigned char>(c))
                                                 : c);
    element_putfield(screen->fields[field - 1], name.c_str());
}

} // namespace

// The operation decides what data points to. For EXEC_CTRL_READ and EXEC_SECTION a null pointer
// selects a different action: freeing the current screen's table, or filling its name field.
int exec_service(int operation, void *data)
{
    ExecState &e = exec_state();
    switch (operation) {
    case EXEC_CTRL_READ:
        if (data) {
            auto *req = static_cast<RECORD_REQ *>(data);
            return screen_ctrl_strings_read(req->stream, req->record, req->screen);
        }
        return exec_service(EXEC_CTRL_FREE, current());
    case EXEC_SECTION:
        if (data) {
            auto *req = static_cast<SECTION_REQ *>(data);
            return screen_ctrl_strings_write(req->stream, req->screen);
        }
        if (SCREEN_REC *s = current())
            screen_name_field_fill(s, s->name);
        return 0;
    case EXEC_KEY_RUN: {
        const char *s = data ? ctrl_string_for_key(*static_cast<int *>(data)) : nullptr;
        if (!s)
            return -1;
        // The nested run takes a pointer to non-const data, so it gets a writable copy.
        std::string copy(s);
        return exec_service(EXEC_NESTED_RUN, copy.data());
    }
    case EXEC_NESTED_RUN: {
        int saved_level = e.return_level;
        SCREEN_REC *s = current();
        // Only screens opened above the current one keep the inner loop going: from screen 5 the
        // level is 6, so a string that opens nothing returns at once. The old level is restored
        // afterwards, because runs can nest.
        e.return_level = s ? s->screen_id + 1 : 0;
        int help = help_state_save();
        if (data)
            run_copy(static_cast<const char *>(data));
        exec_main_loop();
        help_state_restore(help);
        e.return_level = saved_level;
        return 0;
    }
    case EXEC_WINDOW_OPEN: {
        int rc = data ? sm_window_open_spec(static_cast<const char *>(data), WOPEN_WINDOW) : -1;
        SCREEN_REC *s = current();
        // AUTO runs here, before the caller gets control back, and the cleared flag keeps the main
        // loop from running it a second time.
        if (rc == 0 && s && (s->flags & SF_NEW)) {
            s->flags &= ~SF_NEW;
            run_auto(s);
        }
        return rc;
    }
    case EXEC_CTRL_FREE: {
        auto *s = static_cast<SCREEN_REC *>(data);
        if (s) {
            ctrl_table_free(static_cast<CTRL_ENTRY *>(s->ctrl_table));
            s->ctrl_table = nullptr;
        }
        return 0;
    }
    case EXEC_BIND_QCTL:
        return ctrl_string_store(nullptr, QCTL, nullptr, static_cast<const char *>(data), 1) ? -5 : 0;
    default: return -1;
    }
}

extern "C" int sm_load_init_qpl(void)
{
    ExecState &e = exec_state();
    if (e.init_qpl_done)
        return 0;
    // Set before the work, so the list is tried once per process even if a name fails; later calls
    // return 0.
    e.init_qpl_done = true;
    const char *list = setup_value("SMINITQPL");
    if (!list)
        return 0;
    int result = 0;
    std::string names(list);
    size_t i = 0;
    // "a; b||c" yields a, b and c, as empty pieces are skipped. The last piece sets i past the
    // size, which ends the loop.
    while (i <= names.size()) {
        size_t end = names.find_first_of("|;", i);
        if (end == std::string::npos)
            end = names.size();
        std::string name = names.substr(i, end - i);
        size_t a = name.find_first_not_of(" \t"), b = name.find_last_not_of(" \t");
        if (a != std::string::npos) {
            name = name.substr(a, b - a + 1);
            auto make_public = exec_cells().qpl_public;
            int rc = make_public ? make_public(name.c_str()) : -1;
            // The remaining names are still tried and the last failure is the one reported: -1,
            // also used when no hook is set, becomes -3.
            if (rc < 0)
                result = rc - 2;
        }
        i = end + 1;
    }
    return result;
}
