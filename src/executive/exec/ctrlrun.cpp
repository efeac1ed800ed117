/*
 * ctrlrun.cpp - running a control string: "!" a shell command, "&" a
 * window, "^" a control function whose return code picks a target or
 * becomes the next key, anything else a form.
 */
#include <cstring>
#include <string>

#include "execstate.h"
#include "korv/foundation/osterm.h"
#include "korv/executive.h"
#include "korv/executive/keys.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation/termout.h"
#include "korv/model.h"
#include "korv/model/colon.h"
#include "korv/model/modelstate.h"
#include "korv/model/screen.h"

namespace {

// Runs a control string by its first character, and for "^" calls a function and lets its return
// code choose what comes next. ctrl_string_run loops: target_list_extract cuts out the list in
// parentheses, ctrl_func_call runs the function, and target_list_match picks the target that
// becomes the next string. Without a matching target, a positive code is left in
// exec_state().pending_key. key_ctrl_string_run is the way in from a key press, and colon
// variables in window and shell strings are expanded against the current screen's cursor field.
enum { CTRL_MAX = 255, TARGETS_MAX = 256, WORK_SIZE = 256 };
enum { DBG_CTRL = 3, DBG_CTRL_START = 0, DBG_CTRL_END = 1 };
enum { DISPLAY_ACTIVE = 1 };
enum { WIDGET_PLAIN = 0 };

void debugger(int event, int code, const char *text)
{
    if (auto hook = key_cells().debugger)
        hook(event, code, reinterpret_cast<intptr_t>(text), 0);
}

int cursor_field_of_screen() { return model().current_screen ? model().current_screen->cur_field_no : 0; }

bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }
bool is_escapable(char c) { return c == '"' || c == '\'' || c == ':' || c == '\\' || c == '`'; }

/* Copies the target list after "(" up to its closing ")"; answers the
   position after it. */
const char *target_list_extract(const char *p, std::string &out)
{
    // The caller has already passed the opening "(", so depth 0 means inside the outer list. From
    // "1=^a(2);2=b) f" the list is "1=^a(2);2=b" and the answer points at " f".
    int depth = 0;
    char quote = 0;
    for (; *p; ++p) {
        char c = *p;
        if (c == '\\' && is_escapable(p[1])) {
            // Escapes and quotes are copied unchanged because target_list_match parses them again.
            // Text past TARGETS_MAX is dropped, but the scan goes on to find the closing
            // parenthesis.
            if (out.size() < TARGETS_MAX) {
                out += c;
                if (out.size() < TARGETS_MAX)
                    out += p[1];
            }
            ++p;
            continue;
        }
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (is_quote(c)) {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth == 0)
                return p + 1;
            --depth;
        }
        if (out.size() < TARGETS_MAX)
            out += c;
    }
    // A list that is never closed ends at the NUL, so the caller finds no function name and runs
    // nothing.
    return p;
}

/* The target for a return code; false when none matches. */
bool target_list_match(const std::string &list, int code, std::string &target)
{
    size_t i = 0, n = list.size();
    // i may equal n so that an empty item after a final ";" is still seen. In "1=a;" code 5
    // matches that empty item, and the empty target ends the run without setting a key.
    while (i <= n) {
        size_t start = i;
        int depth = 0;
        char quote = 0;
        for (; i < n; ++i) {
            char c = list[i];
            if (c == '\\' && i + 1 < n && (is_quote(list[i + 1]) || list[i + 1] == '\\')) {
                ++i;
                continue;
            }
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (is_quote(c)) {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                depth = depth ? depth - 1 : 0;
            } else if (c == ';' && depth == 0) {
                // Only a ";" outside quotes and parentheses separates items, so a target can carry
                // a target list of its own.
                break;
            }
        }
        std::string item = list.substr(start, i - start);
        ++i;
        const char *p = skip_blanks(item.c_str());
        const char *q = p;
        if (*q == '+' || *q == '-')
            ++q;
        // An item without a leading number matches whatever the code is, so items behind it are
        // never reached. With "-1=&err;main", code -1 gives "&err" and code 0 gives "main". A
        // target name that starts with a digit is read as a value: "3col" means code 3, target
        // "col".
        bool has_value = *q >= '0' && *q <= '9';
        bool matches = true;
        if (has_value) {
            long value = std::strtol(p, const_cast<char **>(&q), 10);
            while (*q == ' ' || *q == '\t' || *q == '=')
                ++q;
            matches = value == code;
            p = q;
        }
        if (matches) {
            target = skip_blanks(p);
            while (!target.empty() && (target.back() == ' ' || target.back() == '\t'))
                target.pop_back();
            return true;
        }
    }
    return false;
}

int run_window(const char *text)
{
    // The text still carries its "&" when it reaches sm_jwindow. If expansion succeeds without
    // producing a string, the original text is used.
    char *expanded = nullptr;
    if (colon_expand(&expanded, text, cursor_field_of_screen(), 0, -1, 0) != 0) {
        sm_ffree(expanded);
        return -1;
    }
    int answer = sm_jwindow(expanded ? expanded : text);
    sm_ffree(expanded);
    return answer;
}

/* A control function named in the installed list 20, called directly. */
int call_installed(const char *text)
{
    size_t name_len = 0;
    while (text[name_len] && text[name_len] != ' ' && text[name_len] != '\t' && text[name_len] != '(')
        ++name_len;
    int count = 0;
    FNC_ENTRY *rows = install_list(LIST_PROTO, &count);
    for (int i = 0; rows && i < count; ++i) {
        const FNC_ENTRY &row = rows[i];
        if (!row.name || !row.func)
            continue;
        // Names are compared up to the first "(", so the text "qm_winsize" finds the row
        // "qm_winsize()". The lengths must agree as well, which keeps a name from matching a
        // longer one.
        size_t n = std::strcspn(row.name, "(");
        if (n != name_len || std::strncmp(row.name, text, n) != 0)
            continue;
        // Functions without a prototype get the full text, name included, and find their own
        // arguments in it.
        if (!(row.call_flags & CALL_PROTO) || !std::strchr(row.name, '('))
            return reinterpret_cast<int (*)(char *)>(row.func)(const_cast<char *>(text));
        /* Prototyped: at most the one argument the built-in rows take. */
        const char *arg = skip_blanks(text + name_len);
        std::string word;
        while (*arg && *arg != ' ' && *arg != '\t')
            word += *arg++;
        // The character behind "(" selects the signature for the cast. For "wselect 2" the row
        // says "i", so the word "2" is passed as the number 2.
        const char *proto = std::strchr(row.name, '(') + 1;
        int result = 0;
        if (*proto == ')')
            result = reinterpret_cast<int (*)()>(row.func)();
        else if (*proto == 's' || *proto == 'c')
            result = reinterpret_cast<int (*)(char *)>(row.func)(word.data());
        else
            result = reinterpret_cast<int (*)(int)>(row.func)(std::atoi(word.c_str()));
        // A function marked CALL_NONE returns nothing, so the value picked up through the cast has
        // no meaning and is replaced by 0.
        return (row.call_flags & CALL_NONE) ? 0 : result;
    }
    // An unknown name also answers -1, which a target list can catch with a "-1=" item.
    return -1;
}

} // namespace


int ctrl_shell_run(const char *command)
{
    char *expanded = nullptr;
    int rc = colon_expand_quoted(&expanded, command, cursor_field_of_screen(), 0, os_shell_quote);
    if (rc) {
        sm_ffree(expanded);
        return rc;
    }
    const char *text = expanded ? expanded : command;
    int answer;
    // The installed shell cell comes first, then the terminal driver; with neither the answer is
    // -1. The expanded text must stay allocated until the call is back.
    if (auto shell = exec_cells().shell)
        answer = shell(text, DISPLAY_ACTIVE);
    else if (device_driver_fn driver = term_out_state().driver)
        answer = driver(DEV_RUN_COMMAND, DISPLAY_ACTIVE, const_cast<char *>(text));
    else
        answer = -1;
    sm_ffree(expanded);
    return answer;
}

int ctrl_func_call(const char *text)
{
    if (auto call = exec_cells().ctrl_call)
        return call(text);
    return call_installed(text);
}

int ctrl_string_run(const char *string)
{
    if (!string)
        return 0;
    // 255 characters is the longest string accepted; at 256 a message is shown and nothing runs.
    if (std::strlen(string) > CTRL_MAX) {
        exec_status_message(SM_PR_TOO_BIG);
        return -1;
    }
    std::string work(string);
    debugger(DBG_CTRL, DBG_CTRL_START, work.c_str());
    // Goes round again only when a target matched. A target is cut from the string that held it
    // and is therefore shorter, so the chain ends. For "^(1=^f;main) g", g answering 1 runs "^f"
    // next, and another code opens main.
    for (;;) {
        const char *p = skip_blanks(work.c_str());
        if (!*p)
            break;
        formstack_sync();
        if (*p == '!') {
            ctrl_shell_run(p + 1);
            break;
        }
        if (*p == '&') {
            run_window(p);
            break;
        }
        if (*p != '^') {
            sm_jform(p);
            break;
        }
        ++p;
        std::string targets;
        bool has_list = *p == '(';
        if (has_list)
            p = target_list_extract(p + 1, targets);
        p = skip_blanks(p);
        if (!*p)
            break;
        int code = ctrl_func_call(p);
        std::string target;
        if (has_list && target_list_match(targets, code, target)) {
            // p points into work, so work may be replaced only after the call is done with p.
            work = target;
            continue;
        }
        // Zero and negative codes leave pending_key as it was.
        if (code > 0)
            exec_state().pending_key = code;
        break;
    }
    debugger(DBG_CTRL, DBG_CTRL_END, nullptr);
    return 0;
}

int key_ctrl_string_run(int key, int in_submenu)
{
    SCREEN_REC *screen = model().current_screen;
    if (!screen)
        return 0;
    char work[WORK_SIZE] = "";
    bool found = false;
    // Keys above 255 look up a bound string. Lower keys count only in menu mode on a plain widget,
    // where the string is the value of the field numbered one after the cursor field.
    if (key > 255) {
        if (const char *s = ctrl_string_for_key(key)) {
            std::snprintf(work, sizeof work, "%s", s);
            found = true;
        }
    } else if (key >= 0 && (screen->flags & SF_MENU_MODE) && screen->cur_field && screen->cur_field->widget &&
               screen->cur_field->widget->widget_type == WIDGET_PLAIN) {
        found = sm_getfield(work, screen->cur_field_no + 1) >= 0;
    }
    // The string is already copied into work, so closing the submenu can't take it away. The
    // submenu closes even when no string was found.
    if (!in_submenu)
        sm_submenu_close();
    if (!found)
        return 0;
    // The result is dropped: 1 tells the caller that the key had a string, not that it ran well.
    ctrl_string_run(work);
    return 1;
}
