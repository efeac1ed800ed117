/*
 * msgcalls.cpp - the eight message calls, which forward to the message
 * display above the executive once start-up has filled its cell; before
 * that, and in programs without a display, a message goes to the message
 * function or quietly to the error output. Also the state, options, label
 * and message function that display shares.
 */
#include "msgstate.h"

#include <cstring>

#include "installint.h"
#include "korv/emsg.h"
#include "korv/foundation/fncall.h"
#include "korv/foundation/messages.h"
#include "korv/foundation/smmem.h"
#include "korv/messages.h"

namespace {
/* No display to show it on: the message function, else the error output. */
void show_without_display(const char *text, int msgno, int how)
{
    MessageText m;
    // Returns before any state is touched when a message is already showing or no text can be
    // found.
    if (!message_text_take(text, msgno, m))
        return;
    const MSG_OPTIONS &o = m.options;
    // With %B and no text left after the options, going on would print an empty line, so the call
    // ends here.
    if (o.bell && !*o.text)
        return;
    MessageState &s = message_state();
    int quiet = how & MESSAGE_QUIET ? 1 : 0;
    s.busy = MSG_BUSY;
    // Copied, because the message function called next may set another label, and that frees the
    // buffer this pointer leads to.
    std::string label = message_label();
    // A text passed by the caller goes to the function with number -1, even if a message number
    // came along; only looked-up texts report theirs.
    if (!message_function_call(o.text, quiet, m.given ? -1 : msgno))
        message_print(quiet ? label.c_str() : nullptr, o.text);
    s.busy = 0;
    s.last_line = s.last_column = 0;
}

void forward(const char *text, int msgno, int how)
{
    // The cell is read at each call, so a display that fills it later takes over from the next
    // message on.
    if (auto show = message_cells().message_show)
        show(text, msgno, how);
    else
        show_without_display(text, msgno, how);
}
} // namespace

MessageCells &message_cells()
{
    static MessageCells c;
    return c;
}

MessageState &message_state()
{
    static MessageState s;
    return s;
}

void message_state_reset()
{
    sm_ffree(message_state().label);
    message_state() = MessageState{};
}

bool message_text_take(const char *text, int msgno, MessageText &m)
{
    if ((!text && !msgno) || (message_state().busy & MSG_BUSY))
        return false;
    m.given = text != nullptr;
    if (!text)
        text = sm_msg_get(msgno);
    if (!text)
        return false;
    // m.options.text points into m.own, so own must stay unchanged and in place for as long as the
    // options are used.
    m.own = text;
    m.options = message_options_read(m.own.c_str());
    return true;
}

// Strips options from the front until something else comes up, and points text at the rest:
// "%B%Mt5Saved" gives bell, timed, wait 5 and "Saved". An unknown option such as %W stays in the
// text.
MSG_OPTIONS message_options_read(const char *p)
{
    MSG_OPTIONS o;
    for (;;) {
        if (p[0] != '%')
            break;
        if (p[1] == 'B') {
            o.bell = true;
            p += 2;
        } else if (p[1] == 'M' && (p[2] == 'd' || p[2] == 'u' || p[2] == 't')) {
            if (p[2] == 'd' || p[2] == 'u') {
                o.key_use = p[2] == 'u';
                p += 3;
                continue;
            }
            o.timed = true;
            p += 3;
            // Without parentheses just one digit counts: "%Mt25" waits 2 and the text starts with
            // "5".
            if (*p >= '0' && *p <= '9') {
                o.wait = *p++ - '0';
            } else if (*p == '(') {
                const char *close = std::strchr(p, ')');
                // Takes at most four characters between the parentheses, which keeps wait at 9999
                // or below. Otherwise p stays on the parenthesis, which then begins the text.
                if (close && close - p - 1 <= 4) {
                    o.wait = 0;
                    for (const char *d = p + 1; d < close; ++d)
                        if (*d >= '0' && *d <= '9')
                            o.wait = o.wait * 10 + (*d - '0');
                    p = close + 1;
                }
            }
        } else if (p[1] == 'T' && p[2]) {
            if (p[2] == '(') {
                const char *close = std::strchr(p + 2, ')');
                if (!close)
                    break;
                // Here p is still on the percent sign, so the count takes in both parentheses:
                // "%T(ab)" stores "(ab)".
                o.window_kind.assign(p + 2, static_cast<size_t>(close - p - 1));
                p = close + 1;
            } else {
                o.window_kind.assign(1, p[2]);
                p += 3;
            }
        } else {
            break;
        }
    }
    o.text = p;
    return o;
}

// Returns 0 when no function is installed, the same as a function that declined, so the caller
// prints the message itself.
int message_function_call(const char *text, int quiet, int number)
{
    const FNC_ENTRY *row = callable_slot(SLOT_MESSAGE);
    if (!row)
        return 0;
    // The pair lives on this stack frame, so its address is good only during the call.
    MSG_PAIR pair{text, quiet};
    if (installed_call_fn call = installed_call_cell())
        return static_cast<int>(call(SLOT_MESSAGE, row, number, &pair));
    return reinterpret_cast<int (*)(int, MSG_PAIR *)>(row->func)(number, &pair);
}

void message_print(const char *label, const char *text)
{
    // The label is joined on before the layout, so it uses up part of the first line's 72 columns.
    std::string whole = label ? std::string(label) + " " + text : std::string(text);
    for (const MSG_LINE &l : message_layout(whole.c_str(), ERR_WRAP, ERR_WRAP))
        sm_err_print(l.text.c_str(), 1);
}

void message_label_set(const char *label)
{
    MessageState &s = message_state();
    sm_ffree(s.label);
    s.label = label ? sm_strdup(label) : nullptr;
}

// Hands the old label to the caller without freeing it; message_label_restore takes it back. A
// null label brings back the default.
char *message_label_replace(const char *label)
{
    MessageState &s = message_state();
    char *previous = s.label;
    s.label = label ? sm_strdup(label) : nullptr;
    return previous;
}

// Takes ownership of previous instead of copying it, so the caller must not free it afterwards.
void message_label_restore(char *previous)
{
    MessageState &s = message_state();
    sm_ffree(s.label);
    s.label = previous;
}

// Falls back from the set label to msg_error_label, then to the SM_ERROR_MSG text, then to an
// empty string, so the result is never null. A set label is valid only until it is replaced.
const char *message_label()
{
    if (message_state().label)
        return message_state().label;
    const char *error = msg_error_label();
    if (!error)
        error = sm_msgfind(SM_ERROR_MSG);
    return error ? error : "";
}

// out needs room for 28 bytes, 27 characters and the terminator. The mnemonic counts positions in
// out: "E&xit" gives "Exit" and 1.
bool message_button_label_text(int msgno, char *out, int *mnemonic)
{
    const char *text = sm_msgfind(msgno);
    *mnemonic = -1;
    out[0] = '\0';
    if (!text || !*text)
        return false;
    int n = 0;
    for (const char *p = text; *p && n < 27; ++p) {
        // The character after the mark is copied unseen, so "&&" yields one '&'. With several
        // marks the last one sets the mnemonic, and a mark at the very end is dropped.
        if (*p == '&') {
            if (!p[1])
                break;
            *mnemonic = n;
            ++p;
        }
        out[n++] = *p;
    }
    out[n] = '\0';
    return true;
}

extern "C" {
void sm_emsg(const char *text) { forward(text, 0, 0); }
void sm_femsg(int msgno, const char *text) { forward(text, msgno, 0); }
void sm_err_reset(const char *text) { forward(text, 0, MESSAGE_RESET); }
void sm_ferr_reset(int msgno, const char *text) { forward(text, msgno, MESSAGE_RESET); }
void sm_qui_msg(const char *text) { forward(text, 0, MESSAGE_QUIET); }
void sm_fqui_msg(int msgno, const char *text) { forward(text, msgno, MESSAGE_QUIET); }
void sm_quiet_err(const char *text) { forward(text, 0, MESSAGE_QUIET | MESSAGE_RESET); }
void sm_fquiet_err(int msgno, const char *text) { forward(text, msgno, MESSAGE_QUIET | MESSAGE_RESET); }
}
