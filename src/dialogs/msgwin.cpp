/*
 * msgwin.cpp - where a message goes (status line or window), message
 * windows through the platform layer or on the "qmmessage" screen, and
 * sm_mwindow.
 */
#include "msgshowint.h"

#include <cstring>
#include <string>
#include <vector>

#include "korv/dialogs/msgshow.h"
#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/emsg.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/msgcells.h"
#include "korv/foundation/options.h"
#include "korv/foundation/scan.h"
#include "korv/messages.h"
#include "korv/model/msgwindow.h"
#include "msgwinopen.h"
#include "korv/msgboxreq.h"
#include "korv/props/cells.h"
#include "korv/wsrequests.h"

namespace {
/* The window-kind text as the platform gets it. */
std::string kind_text(const char *window_kind) { return window_kind ? window_kind : ""; }

enum { KIND_QUESTION = 3 };

// Joins the laid-out lines back into one text for the platform's box. A line marked broken is
// followed by a newline, any other by a space, so that wrapping done here is undone; a nonzero
// answer from the hook to WSR_MESSAGE_OTHER keeps every line end as a newline.
int platform_box(const std::vector<MSG_LINE> &lines, const char *window_kind, int box_kind, ws_hook_fn hook)
{
    bool join_with_ends = hook(WSR_MESSAGE_OTHER, 0, nullptr) != 0;
    std::string text = kind_text(window_kind);
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i].text;
        if (i + 1 < lines.size())
            text += lines[i].broken || join_with_ends ? "\n" : " ";
    }
    MSGBOX_REQUEST rec = {};
    rec.kind = MSGBOX_KIND_MESSAGE;
    std::string kind = kind_text(window_kind);
    // The whole kind text already leads the message text; here its first character goes along as
    // well, with '(' sent as ')'. With no kind it stays 0.
    rec.kind_char = kind.empty() ? 0 : static_cast<unsigned char>(kind[0] == '(' ? ')' : kind[0]);
    /* A question the caller gave no kind is still a question: the
       platform's box then offers yes and no, the answers it waits for. */
    if (kind.empty() && box_kind == KIND_QUESTION)
        rec.kind_char = 'q';
    const char *title = sm_msgfind(SM_MESSAGE_TITLE_MSG);
    rec.title = title && *title ? title : nullptr;
    // The record borrows this local string, so it is good only until the hook returns.
    rec.text = text.c_str();
    hook(WSR_MESSAGE_SHOW, 0, &rec);
    return 0;
}
} // namespace

// Returns 1 for a window, 0 for the line. A "%W" prefix decides at once, then the fit, then the
// options. *text is moved past the prefix, so the caller must show the updated pointer.
int message_needs_window(const char **text, int start, int width, int attribute, int *line, int *column,
                         int timed_or_keyuse)
{
    const char *p = *text;
    if (p[0] == '%' && p[1] == 'W') {
        p += 2;
        if (*p == '(') {
            long values[2] = {};
            int signs[2] = {};
            const char *q = p;
            // Both numbers must parse. Otherwise line and column keep the caller's values and the
            // parenthesis stays in the text.
            if (parse_number_list(&q, values, signs, 0, 0, 2) == 2) {
                int origin[2] = {0, 0};
                current_screen_origin(&origin[0], &origin[1]);
                int place[2];
                for (int i = 0; i < 2; ++i)
                    place[i] = signs[i] ? origin[i] + signs[i] * static_cast<int>(values[i]) : static_cast<int>(values[i]);
                *line = place[0];
                *column = place[1];
                p = q;
            }
        }
        *text = p;
        return 1;
    }
    // The fit is tested by composing the text into the message section. Bit 0x100 or an end column
    // at or past the width means it does not fit.
    int end = msg_section_compose(p, start, width, attribute);
    if ((end & 0x100) || (end & 0xFF) >= width)
        return 1;
    // A message that does not wait for an acknowledgement stays on the line here, even when the
    // option or the hook would put it in a window.
    if (!timed_or_keyuse && (option_value(MESSAGE_WINDOW) || foundation_cells().ws_hook))
        return 1;
    return web_mode_set(-1) == 1 ? 1 : 0;
}

int message_window_show(const char *label, const char *text, int line, int column, int kind,
                        const char *window_kind)
{
    MessageState &s = message_state();
    // If either coordinate is negative both are replaced: the window goes one line below the last
    // one, in its column.
    if (line < 0 || column < 0) {
        line = s.last_line + 1;
        column = s.last_column;
    }
    int columns = display_columns();
    int width = columns - 2 < 78 ? columns - 2 : 78;
    if (width < 1)
        width = 1;
    if (!text || !*text)
        text = " ";
    int result = 0;
    std::string head;
    if (label) {
        head = label;
        // A label cut to the width makes the result 1, which callers testing for a negative value
        // still take as success.
        if (static_cast<int>(head.size()) > width) {
            head.resize(static_cast<size_t>(width));
            result = 1;
        }
    }
    /* Kind 1 continues the text on the label's line. */
    std::vector<MSG_LINE> lines;
    if (label && kind == 1) {
        // The first line has room for what the label and one space leave: width 78 and a label of
        // 10 give 67. A label filling the width still leaves 1.
        int first = width - static_cast<int>(head.size()) - 1;
        lines = message_layout(text, width, first > 0 ? first : 1);
        lines[0].text = head + " " + lines[0].text;
    } else {
        lines = message_layout(text, width, width);
        if (label)
            lines.insert(lines.begin(), MSG_LINE{head, true});
    }
    int widest = 0;
    for (const MSG_LINE &l : lines)
        widest = static_cast<int>(l.text.size()) > widest ? static_cast<int>(l.text.size()) : widest;

    // The cap keeps three screen lines free: on 24 lines the height is at most 21.
    int height = static_cast<int>(lines.size()) + 3;
    if (height > display_screen_lines() - 3)
        height = display_screen_lines() - 3;
    int win_width = widest + 2;
    int status = display_status_line();
    if (line == status && column == 0)
        line -= height;
    if (s.last_line >= line && s.last_line > 0 && win_width >= s.last_column) {
        if (line >= 0 && columns - win_width >= s.last_column)
            column = columns - win_width;
        else
            line = 0;
    }
    if (line < 0)
        line = 0;

    ws_hook_fn hook = foundation_cells().ws_hook;
    // Kind 2, from sm_mwindow, opens on the message screen even when a hook is set.
    if (hook && (kind == 1 || kind == 3)) {
        result = platform_box(lines, window_kind, kind, hook) < 0 ? -1 : result;
    } else {
        std::vector<const char *> texts;
        for (const MSG_LINE &l : lines)
            texts.push_back(l.text.c_str());
        // The request points into the strings of lines, which must not change until the open
        // returns.
        MSGWIN_REQ req{label, texts.data(), static_cast<int>(texts.size()), width, widest, line, column, kind, window_kind};
        int r = message_window_open(&req);
        if (r < 0)
            return r;
    }
    // Reached only on success, so a failed open leaves the last place as it was. The built flag
    // tells the message display that there is a window to close.
    s.last_line = line;
    s.last_column = column;
    s.busy |= MSG_WINDOW_BUILT;
    return result;
}

extern "C" int sm_mwindow(const char *text, int line, int column)
{
    std::string own(text ? text : "");
    const char *p = own.c_str();
    std::string kind;
    if (p[0] == '%' && p[1] == 'T' && p[2]) {
        // The kind is one character or a whole parenthesized group: "%T(ab)Hi" gives kind "(ab)"
        // and text "Hi", "%TeHi" gives "e" and "Hi". Without the closing parenthesis the prefix is
        // shown as text.
        const char *close = p[2] == '(' ? std::strchr(p + 2, ')') : p + 2;
        if (close) {
            kind.assign(p + 2, static_cast<size_t>(close - p - 1));
            p = close + 1;
        }
    }
    int r = message_window_show(nullptr, p, line, column, 2, kind.empty() ? nullptr : kind.c_str());
    // Only the busy bit is cleared; the built flag stays, as the window is still open on return.
    message_state().busy &= ~MSG_BUSY;
    return r;
}

int message_query_window_open(const char *text, int line, int column)
{
    return message_window_show(nullptr, text, line, column, KIND_QUESTION, nullptr) < 0 ? -1 : 0;
}
