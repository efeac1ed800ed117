/*
 * query.cpp - yes/no questions: on the message line when the question fits
 * there, else in a message window; keys are read until one answers yes or
 * no.
 */
#include <cctype>
#include <cstdlib>
#include <string>

#include "korv/emsg.h"
#include "korv/wsrequests.h"
#include "korv/display/display.h"
#include "korv/dialogs/msgbox.h"
#include "korv/display/status.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/foundation/fcells.h"
#include "korv/dialogs/msgshow.h"
#include "korv/foundation/options.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/display/winops.h"
#include "returnedkeys.h"

namespace {
enum { SM_YES_MSG = 32838, SM_NO_MSG = 32839, MODAL_QUESTION = 2, QUIT_KEY = 32766 };
enum { MESSAGE_WINDOW_OPT = 77, NO_PLACE = -1, PLACE_ITEMS = 2 };

int first_char(int message, int fallback)
{
    // The unsigned cast keeps characters above 127 from turning into negative values that no key
    // code would equal.
    const char *m = sm_msgfind(message);
    return m && *m ? static_cast<unsigned char>(*m) : fallback;
}

bool is_char(int key, int c)
{
    return key == c || key == std::toupper(c);
}

/* "%W" with an optional "(line,column)", signed values relative to the
 * current window's origin. */
const char *window_request(const char *p, int *line, int *column)
{
    // The caller has already matched "%W". On any malformed place the text is returned from the
    // parenthesis on and neither output is touched.
    p += 2;
    if (*p != '(')
        return p;
    const char *q = p + 1;
    int place[PLACE_ITEMS];
    SCREEN_REC *s = stack_top();
    int origin[PLACE_ITEMS] = {s ? s->origin_line : 0, s ? s->origin_column : 0};
    for (int i = 0; i < PLACE_ITEMS; ++i) {
        int sign = 0;
        if (*q == '+' || *q == '-')
            sign = *q++ == '+' ? 1 : -1;
        // The digit test keeps strtol from accepting blanks or a second sign.
        if (!std::isdigit(static_cast<unsigned char>(*q)))
            return p;
        char *end = nullptr;
        long v = std::strtol(q, &end, 10);
        q = end;
        place[i] = sign ? origin[i] + sign * static_cast<int>(v) : static_cast<int>(v);
        if (*q != (i == 0 ? ',' : ')'))
            return p;
        ++q;
    }
    *line = place[0];
    *column = place[1];
    return q;
}

/* Whether the question goes to a window: asked for, too long for the
 * message section, under a window system, or messages go to windows. */
bool in_window(const char **text, int *line, int *column)
{
    if ((*text)[0] == '%' && (*text)[1] == 'W') {
        *text = window_request(*text, line, column);
        return true;
    }
    if (ws_hook_on() || option_value(MESSAGE_WINDOW_OPT))
        return true;
    int first, last;
    sb_section_columns(sb_type_index(SBS_MSGLINE), &first, &last);
    // Both end columns belong to the section: 10 to 79 make a width of 70.
    int width = last - first + 1;
    // The text is put on the line to measure it; ask_on_line puts it there again when it fits.
    int end = msg_line_put_range(*text, 0, width, DIALOG_NORMAL_ATTR, 1);
    return (end & STL_MORE) || (end & 0xFF) - first >= width;
}

int read_answer(int (*input)(int))
{
    // Zero means no answer yet, so keys that answer nothing are dropped and the next one is read.
    int answer = 0;
    while (!answer)
        answer = query_key_answer(input ? input(0) : sm_getkey());
    return answer;
}

int ask_in_window(const char *text, int line, int column)
{
    bool ws = ws_hook_on();
    if (!ws)
        msgbox_keyopt_set();
    // A window that cannot open gives 0, which sends the question to the message line. The key
    // options set above must be put back first.
    if (message_query_window_open(text, line, column) != 0) {
        if (!ws)
            msgbox_keyopt_restore();
        return 0;
    }
    int answer = 0;
    if (ws) {
        answer = read_answer(nullptr);
    } else {
        /* Data entry would take them as the first letter of a button,
           which answers nothing in this window. */
        int yes = first_char(SM_YES_MSG, 'y'), no = first_char(SM_NO_MSG, 'n');
        // The object lives only to the end of this block, so the keys get their old routings back
        // before the window closes and the message box's key options are restored.
        ReturnedKeys answers{yes, std::toupper(yes), no, std::toupper(no)};
        answer = read_answer(sm_input);
    }
    if (ws) {
        if (msg_state_busy())
            sm_delay_cursor(2);
        ws_request(WSR_MESSAGE_END, 0, nullptr);
    } else {
        sm_close_window();
        msgbox_keyopt_restore();
    }
    return answer;
}

int ask_on_line(const char *text)
{
    int old_enabled = msg_line_enable(1);
    SCREEN_REC *s = stack_top();
    uint32_t old_flags = s ? s->flags : 0;
    if (s)
        s->flags |= SF_NO_CURSOR;
    msg_line_put(text, DIALOG_NORMAL_ATTR);
    sm_m_flush();
    int answer = read_answer(nullptr);
    // Only the cursor bit is put back; changes to other flags made while keys were read are kept.
    if (s)
        s->flags = (s->flags & ~SF_NO_CURSOR) | (old_flags & SF_NO_CURSOR);
    msg_line_enable(old_enabled);
    msg_line_refresh();
    return answer;
}
} // namespace

int query_key_answer(int key)
{
    // Yes is tested first, so it wins if both messages begin with the same letter. The letters
    // come from the message file, with y and n as fallbacks.
    if (is_char(key, first_char(SM_YES_MSG, 'y')) || key == ABORT || key == XMIT)
        return QUERY_YES;
    if (is_char(key, first_char(SM_NO_MSG, 'n')) || key == EXIT || key == QUIT_KEY || key == CLWIN)
        return QUERY_NO;
    return 0;
}

extern "C" int sm_query_msg(const char *text)
{
    // With no display nobody can be asked: the question is printed with the answer YES, which is
    // also returned.
    if (!display_is_active()) {
        std::string out = std::string(text ? text : "") + "\n\n        -> YES\n\n";
        sm_err_print(out.c_str(), 0);
        return QUERY_YES;
    }
    const char *p = text ? text : "";
    int old_modal = key_modal_set(MODAL_QUESTION);
    int line = NO_PLACE, column = NO_PLACE;
    int answer = 0;
    if (in_window(&p, &line, &column)) {
        // The mouse routing is changed for the window alone and is put back before the question
        // can fall through to the line.
        int old_mouse = sm_keyoption(MOUS, KEY_ROUTING, EXECUTE);
        answer = ask_in_window(p, line, column);
        sm_keyoption(MOUS, KEY_ROUTING, old_mouse);
    }
    // Zero here means that no window was wanted or that it failed to open. By now p is past any
    // "%W" prefix, so the line shows the bare question.
    if (!answer)
        answer = ask_on_line(p);
    key_modal_set(old_modal);
    return answer;
}
