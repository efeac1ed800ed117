/*
 * msgshow.cpp - the message display: a message on the status line or in a
 * window, the wait for its acknowledgement, and the error output when the
 * display is not up. The foundation's eight message calls come here.
 */
#include "korv/dialogs/msgshow.h"

#include <string>

#include "msgshowint.h"
#include "korv/display.h"
#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/executive.h"
#include "korv/executive/keys.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/msgcells.h"
#include "korv/foundation/options.h"
#include "korv/messages.h"
#include "korv/model/msgwindow.h"
#include "msgwinopen.h"
#include "korv/wsrequests.h"

namespace {
/* The display is up: its status line can hold a message. */
bool display_up() { return display_is_active() != 0; }

/* The acknowledgement loop; in_window may become true. */
void acknowledge(bool &in_window)
{
    int ack = option_value(ER_ACK_KEY);
    int old_mouse = sm_keyoption(MOUS, KEY_ROUTING, 3);
    int old_ack = sm_keyoption(ack, KEY_ROUTING, 2);
    bool first = true;
    for (;;) {
        int key = sm_getkey();
        if (key == ack || key == ABORT || key == KEY_QUIT)
            break;
        /* Enter presses the window's only button, OK */
        if (in_window && (key == EXIT || key == XMIT || key == CLWIN || key == NL))
            break;
        if (!in_window && key == MOUS)
            continue;
        bool offer = first && option_value(ER_SP_WIND) && !in_window && !foundation_cells().ws_hook;
        first = false;
        if (offer) {
            /* copied: a missing text's stand-in is one buffer, reused */
            std::string sp1 = sm_msg_get(SM_SP1_MSG);
            const char *sp2 = sm_msg_get(SM_SP2_MSG);
            if (message_window_show(sp1.c_str(), sp2 ? sp2 : "", -1, -1, 1, nullptr) >= 0)
                in_window = true;
            continue;
        }
        sm_bel();
    }
    sm_keyoption(MOUS, KEY_ROUTING, old_mouse);
    sm_keyoption(ack, KEY_ROUTING, old_ack);
}

/* Shows a message whose options have been read; busy is set. */
void show(const MSG_OPTIONS &o, const char *label, int quiet)
{
    if (!display_up()) {
        message_print(label, o.text);
        return;
    }
    int key_use = o.key_use >= 0 ? o.key_use : option_value(ER_KEYUSE);
    int width = display_columns();
    int emsg = option_value(EMSGATT);
    int start = 0;
    std::string window_kind = o.window_kind;
    if (quiet) {
        start = (msg_section_compose(label, 0, width, emsg) & 0xFF) + 1;
        if (window_kind.empty())
            window_kind = "e";
    }
    const char *text = o.text;
    int line = -1, column = -1;
    bool waits = o.timed || key_use == 1;
    bool in_window = false;
    int attribute = quiet ? option_value(QUIETATT) : emsg;
    if (message_needs_window(&text, start, width, attribute, &line, &column, waits)) {
        const char *kind = window_kind.empty() ? nullptr : window_kind.c_str();
        in_window = message_window_show(quiet ? label : nullptr, text, line, column, 1, kind) >= 0;
    }
    if (!in_window) {
        /* a window that could not open: the text goes on the line after all */
        msg_section_compose(text, start, width, attribute);
        msg_section_flush();
    }
    display_resume();

    if (o.timed && !in_window) {
        sm_m_flush();
        sm_keyhit(o.wait);
        msg_section_clear();
    } else if (key_use == 1 && !in_window) {
        int key;
        do
            key = sm_getkey();
        while (key == MOUS);
        sm_ungetkey(key);
    } else {
        acknowledge(in_window);
    }
    if (foundation_cells().ws_hook) {
        sm_delay_cursor(2);
        foundation_cells().ws_hook(WSR_MESSAGE_END, 0, nullptr);
    } else if (message_state().busy & MSG_WINDOW_BUILT) {
        message_window_close();
    }
}

void show_message(const char *text, int quiet, int msgno)
{
    MessageText m;
    if (messages_suppressed() || !message_text_take(text, msgno, m))
        return;
    const MSG_OPTIONS &o = m.options;
    if (o.bell)
        sm_bel();
    if (o.bell && !*o.text)
        return;
    MessageState &s = message_state();
    s.busy = MSG_BUSY;
    if (sm_isabort(-2) == 1) {
        s.busy = 0;
        return;
    }
    /* Keys typed before the message was seen must not answer it. */
    key_input_reset();
    int was_enabled = msg_line_enable(0);
    std::string label = message_label();
    if (!message_function_call(o.text, quiet, m.given ? -1 : msgno)) {
        show(o, quiet ? label.c_str() : nullptr, quiet);
        msg_line_drop();
    }
    s.busy = 0;
    s.last_line = s.last_column = 0;
    msg_line_enable(was_enabled);
    msg_line_compose();
}
} // namespace

void message_display(const char *text, int msgno, int how)
{
    int quiet = how & MESSAGE_QUIET ? 1 : 0;
    if (!(how & MESSAGE_RESET)) {
        show_message(text, quiet, msgno);
        return;
    }
    /* The reset forms lift the current screen's keep-zoom flag around it. */
    int flags = current_screen_flags();
    bool lifted = flags & SCREEN_KEEP_ZOOM;
    if (lifted)
        current_screen_flags_set(flags & ~SCREEN_KEEP_ZOOM);
    show_message(text, quiet, msgno);
    if (lifted)
        current_screen_flags_set(current_screen_flags() | SCREEN_KEEP_ZOOM);
}
