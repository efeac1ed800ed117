/*
 * msgshow.cpp - message_show and the eight calls that lead to it: display
 * options, the message function, status line or window, the wait, and the
 * error output when there is no display.
 */
#include "msgstate.h"

#include <cstring>

#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/fncall.h"
#include "installint.h"
#include "korv/emsg.h"
#include "korv/messages.h"
#include "korv/foundation/messages.h"
#include "korv/foundation/options.h"
#include "korv/foundation/smmem.h"

namespace {
/* What the display options at the head of a text asked for. */
struct Options {
    bool bell = false;
    int key_use = -1; /* -1: the option ER_KEYUSE */
    bool timed = false;
    // The wait that applies when %Mt comes without a number.
    int wait = 10;
    std::string window_kind;
    // Points into the string given to read_options, which has to outlive this struct.
    const char *text = nullptr;
};

// Consumes options in whatever order they stand; a repeated one overrides the earlier.
// "%Mu%T(ab)Done" gives key_use 1, window kind "(ab)" and the text "Done". The first thing not
// recognised ends the loop and stays in the text, which is how %W reaches message_needs_window.
Options read_options(const char *p)
{
    Options o;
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
            if (*p >= '0' && *p <= '9') {
                o.wait = *p++ - '0';
            } else if (*p == '(') {
                const char *close = std::strchr(p, ')');
                // p is on the opening parenthesis, so this counts the characters between the two:
                // "(25)" has 2 and gives 25. With more than four, nothing is consumed and the
                // default wait stays.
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
                // An unclosed parenthesis leaves the whole %T( in the text.
                if (!close)
                    break;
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

void bell()
{
    if (auto bel = message_cells().bel)
        bel();
}

/* Calls the message function of slot 12; non-zero: it showed the message. */
int call_message_function(const char *text, int quiet, int number)
{
    const FNC_ENTRY *row = callable_slot(SLOT_MESSAGE);
    if (!row)
        return 0;
    // Valid only while the call runs, as the pair is a local.
    MSG_PAIR pair{text, quiet};
    if (installed_call_fn call = installed_call_cell())
        return static_cast<int>(call(SLOT_MESSAGE, row, number, &pair));
    // Without an installed caller the row's function pointer is cast to the message function's
    // signature, so the function in that slot must have exactly this one.
    return reinterpret_cast<int (*)(int, MSG_PAIR *)>(row->func)(number, &pair);
}

/* Without a display: the error output, 72 columns a line. */
void print_message(const char *label, const char *text)
{
    std::string whole = label ? std::string(label) + " " + text : std::string(text);
    for (const MSG_LINE &l : message_layout(whole.c_str(), ERR_WRAP, ERR_WRAP))
        sm_err_print(l.text.c_str(), 1);
}

int read_key()
{
    MessageCells &c = message_cells();
    // Without a keyboard cell this answers KEY_ABORT, which ends the acknowledgement loop instead
    // of letting it spin.
    return c.getkey ? c.getkey() : KEY_ABORT;
}

/* The acknowledgement loop; in_window may become true. */
void acknowledge(bool &in_window)
{
    MessageCells &c = message_cells();
    int ack = option_value(ER_ACK_KEY);
    // The old routings are kept for the end of the loop; the 0 used without the cell is never
    // written back, as the restore tests the same cell.
    int old_mouse = c.keyoption ? c.keyoption(KEY_MOUSE, KEYOPT_ROUTING, 3) : 0;
    int old_ack = c.keyoption ? c.keyoption(ack, KEYOPT_ROUTING, 2) : 0;
    bool first = true;
    for (;;) {
        int key = in_window && c.input ? c.input(0) : read_key();
        if (key == ack || key == KEY_ABORT || key == KEY_NONE)
            break;
        // These keys close a message only when it stands in a window; on the status line they
        // count as wrong keys.
        if (in_window && (key == KEY_EXIT || key == KEY_XMIT || key == KEY_CLWIN))
            break;
        // Mouse events without a press are passed over before first is cleared, so moving the
        // mouse neither rings the bell nor uses up the offer below.
        if (!in_window && key == KEY_MOUSE) {
            if (c.mouse_pressed && c.mouse_pressed())
                break;
            continue;
        }
        // The first wrong key on the status line may open a window that explains what to press.
        // Later ones ring the bell, as does the first when the option is off, a window is already
        // up or a platform hook is set.
        bool offer = first && option_value(ER_SP_WIND) && !in_window && !foundation_cells().ws_hook;
        first = false;
        if (offer) {
            const char *sp1 = sm_msg_get(SM_SP1_MSG);
            const char *sp2 = sm_msg_get(SM_SP2_MSG);
            // If the window can't be opened, in_window stays false and the loop goes on reading
            // from the status line.
            if (message_window_show(sp1, sp2 ? sp2 : "", -1, -1, 1, nullptr) >= 0)
                in_window = true;
            continue;
        }
        bell();
    }
    if (c.keyoption) {
        c.keyoption(KEY_MOUSE, KEYOPT_ROUTING, old_mouse);
        c.keyoption(ack, KEYOPT_ROUTING, old_ack);
    }
}

/* Shows a message whose options have been read; busy is set. */
void show(const Options &o, const char *label, int quiet)
{
    MessageCells &c = message_cells();
    // Without a compose cell there is no status line to draw on, so the message is printed and
    // nothing waits for a key.
    if (!c.compose) {
        print_message(label, o.text);
        return;
    }
    // %Mu or %Md in the text wins over the ER_KEYUSE option; -1 means neither was given.
    int key_use = o.key_use >= 0 ? o.key_use : option_value(ER_KEYUSE);
    int width = c.columns ? c.columns() : 80;
    // Leaves seven columns of the line free while the cursor display is on.
    if (c.cursor_display_on && c.cursor_display_on())
        width -= 7;
    int emsg = option_value(EMSGATT);
    int start = 0;
    std::string window_kind = o.window_kind;
    if (quiet) {
        // The low byte of the result is taken as the column where the label ends, and one more
        // leaves a gap: an end of 6 starts the text at 7.
        start = (c.compose(label, 0, width, emsg) & 0xFF) + 1;
        if (window_kind.empty())
            window_kind = "e";
    }
    const char *text = o.text;
    int line = -1, column = -1;
    bool waits = o.timed || key_use == 1;
    bool in_window = false;
    // This call also composes the text on the status line while measuring it, and moves text past
    // a leading %W. Line and column stay -1 unless %W gives a place.
    if (message_needs_window(&text, start, width, quiet ? option_value(QUIETATT) : emsg, &line, &column, waits)) {
        const char *kind = window_kind.empty() ? nullptr : window_kind.c_str();
        in_window = message_window_show(quiet ? label : nullptr, text, line, column, 1, kind) >= 0;
    }
    if (!in_window && c.section_flush)
        c.section_flush();
    if (c.display_resume)
        c.display_resume();

    // In a window neither the timed wait nor the key-use wait applies; such a message goes to
    // acknowledge.
    if (o.timed && !in_window) {
        if (c.output_flush)
            c.output_flush();
        if (c.keyhit)
            c.keyhit(o.wait);
        if (c.section_clear)
            c.section_clear();
    } else if (key_use == 1 && !in_window) {
        // The key that ends the message is pushed back, so the program reads it as its next input.
        // Mouse events without a press are swallowed.
        if (c.getkey) {
            int key;
            do
                key = c.getkey();
            while (key == KEY_MOUSE && !(c.mouse_pressed && c.mouse_pressed()));
            if (c.ungetkey)
                c.ungetkey(key);
        }
    } else if (c.getkey) {
        acknowledge(in_window);
    }
    // With a platform hook the platform is told that the message is over. Otherwise the flag set
    // by message_window_show decides, which also covers a window opened inside acknowledge.
    if (foundation_cells().ws_hook) {
        if (c.delay_cursor)
            c.delay_cursor(2);
        foundation_cells().ws_hook(WSR_MESSAGE_END, 0, nullptr);
    } else if (message_state().busy & MSG_WINDOW_BUILT) {
        if (c.close_window)
            c.close_window();
        if (c.key_options_restore)
            c.key_options_restore();
    }
}

/* The eight calls: lift flag 0x800 of the current screen around the call. */
void show_lifted(const char *text, int quiet, int msgno)
{
    MessageCells &c = message_cells();
    int flags = c.screen_flags ? c.screen_flags() : 0;
    bool lifted = (flags & SCREEN_KEEP_ZOOM) && c.screen_flags_set;
    // Cleared before message_show, which tests this flag to decide whether to raise the zoom.
    if (lifted)
        c.screen_flags_set(flags & ~SCREEN_KEEP_ZOOM);
    message_show(text, quiet, msgno);
    // Reads the flags afresh, so other changes made while the message was up survive and only this
    // bit is put back.
    if (lifted && c.screen_flags)
        c.screen_flags_set(c.screen_flags() | SCREEN_KEEP_ZOOM);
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

void message_label_set(const char *label)
{
    MessageState &s = message_state();
    sm_ffree(s.label);
    s.label = label ? sm_strdup(label) : nullptr;
}

char *message_label_replace(const char *label)
{
    MessageState &s = message_state();
    char *previous = s.label;
    s.label = label ? sm_strdup(label) : nullptr;
    return previous;
}

void message_label_restore(char *previous)
{
    MessageState &s = message_state();
    sm_ffree(s.label);
    s.label = previous;
}

const char *message_label()
{
    if (message_state().label)
        return message_state().label;
    const char *error = msg_error_label();
    if (!error)
        error = sm_msgfind(SM_ERROR_MSG);
    return error ? error : "";
}

void message_show(const char *text, int quiet, int msgno)
{
    MessageState &s = message_state();
    MessageCells &c = message_cells();
    // The busy test drops a message raised while another is showing, for instance from within the
    // message function.
    if ((!text && !msgno) || (c.no_messages && c.no_messages()) || (s.busy & MSG_BUSY))
        return;
    bool given = text != nullptr;
    if (!text)
        text = sm_msg_get(msgno);
    if (!text)
        return;
    void *zoom = nullptr;
    bool keep_zoom = c.screen_flags && (c.screen_flags() & SCREEN_KEEP_ZOOM);
    // From here on each way out has to restore the zoom.
    if (!keep_zoom && c.zoom_raise)
        zoom = c.zoom_raise();

    /* The caller's text may be a scratch buffer that later calls reuse. */
    std::string own(text);
    Options o = read_options(own.c_str());
    if (o.bell)
        bell();
    if (o.bell && !*o.text) {
        if (zoom && c.zoom_restore)
            c.zoom_restore(zoom);
        return;
    }
    // Assigned, not or-ed, so a window flag left by sm_mwindow is dropped and show closes only a
    // window of this message.
    s.busy = MSG_BUSY;
    if (c.isabort && c.isabort(-2) == 1) {
        s.busy = 0;
        if (zoom && c.zoom_restore)
            c.zoom_restore(zoom);
        return;
    }
    if (c.key_input_reset)
        c.key_input_reset();
    int was_enabled = c.line_enable ? c.line_enable(0) : 0;
    // A copy, since the message function may replace the label and free the old one.
    std::string label = message_label();
    if (!call_message_function(o.text, quiet, given ? -1 : msgno)) {
        show(o, quiet ? label.c_str() : nullptr, quiet);
        if (c.message_drop)
            c.message_drop();
    }
    s.busy = 0;
    // The next window placed without coordinates starts from the top again, not below this
    // message's window.
    s.last_line = s.last_column = 0;
    if (c.line_enable)
        c.line_enable(was_enabled);
    if (c.line_compose)
        c.line_compose();
    if (zoom && c.zoom_restore)
        c.zoom_restore(zoom);
}

extern "C" {
void sm_emsg(const char *text) { message_show(text, 0, 0); }
void sm_femsg(int msgno, const char *text) { message_show(text, 0, msgno); }
void sm_err_reset(const char *text) { show_lifted(text, 0, 0); }
void sm_ferr_reset(int msgno, const char *text) { show_lifted(text, 0, msgno); }
void sm_qui_msg(const char *text) { message_show(text, 1, 0); }
void sm_fqui_msg(int msgno, const char *text) { message_show(text, 1, msgno); }
void sm_quiet_err(const char *text) { show_lifted(text, 1, 0); }
void sm_fquiet_err(int msgno, const char *text) { show_lifted(text, 1, msgno); }
}
