/*
 * msgwin.cpp - where a message goes (status line or window), message
 * windows through the platform layer or on the "qmmessage" screen, and
 * sm_mwindow.
 */
#include "msgstate.h"

#include <cstring>

#include "korv/msgboxreq.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/emsg.h"
#include "korv/messages.h"
#include "korv/foundation/options.h"
#include "korv/foundation/scan.h"

namespace {
int screen_columns()
{
    MessageCells &c = message_cells();
    return c.columns ? c.columns() : 80;
}

int screen_lines()
{
    MessageCells &c = message_cells();
    return c.screen_lines ? c.screen_lines() : 24;
}

/* The window-kind text as the platform gets it. */
std::string kind_text(const char *window_kind) { return window_kind ? window_kind : ""; }

int platform_box(const std::vector<MSG_LINE> &lines, const char *window_kind, ws_hook_fn hook)
{
    // Asked before the text is joined, because a non-zero answer makes every line end a newline.
    bool join_with_ends = hook(WSR_MESSAGE_OTHER, 0, nullptr) != 0;
    std::string text = kind_text(window_kind);
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i].text;
        // Lines split only by wrapping are joined with a space, so the platform can wrap them
        // itself; lines marked broken keep their newline.
        if (i + 1 < lines.size())
            text += lines[i].broken || join_with_ends ? "\n" : " ";
    }
    MSGBOX_REQUEST rec = {};
    rec.kind = MSGBOX_KIND_MESSAGE;
    std::string kind = kind_text(window_kind);
    // A kind in parentheses is passed as ')', other kinds as their first character, and no kind as
    // 0.
    rec.kind_char = kind.empty() ? 0 : static_cast<unsigned char>(kind[0] == '(' ? ')' : kind[0]);
    const char *title = sm_msgfind(SM_MESSAGE_TITLE_MSG);
    rec.title = title && *title ? title : nullptr;
    // The record borrows text, a local, so the pointer holds only until the hook returns.
    rec.text = text.c_str();
    hook(WSR_MESSAGE_SHOW, 0, &rec);
    return 0;
}
} // namespace

// Returns 1 for a window and 0 for the status line. A leading %W forces a window and is removed
// from *text; otherwise the text is composed on the line to see whether it fits.
int message_needs_window(const char **text, int start, int width, int attribute, int *line, int *column,
                         int timed_or_keyuse)
{
    MessageCells &c = message_cells();
    const char *p = *text;
    if (p[0] == '%' && p[1] == 'W') {
        p += 2;
        if (*p == '(') {
            long values[2] = {};
            int signs[2] = {};
            const char *q = p;
            // Unless two numbers are read, *line and *column keep the caller's values and the list
            // stays in the text.
            if (parse_number_list(&q, values, signs, 0, 0, 2) == 2) {
                int origin[2] = {0, 0};
                if (c.screen_origin)
                    c.screen_origin(&origin[0], &origin[1]);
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
    int end = c.compose ? c.compose(p, start, width, attribute) : 0;
    // With width 73 an end of 72 still fits, while 73 or the 0x100 bit calls for a window.
    if ((end & 0x100) || (end & 0xFF) >= width)
        return 1;
    // Timed and key-use messages stay on the status line here even if the option or the hook would
    // prefer a window.
    if (!timed_or_keyuse && (option_value(MESSAGE_WINDOW) || foundation_cells().ws_hook))
        return 1;
    return c.in_web && c.in_web() == 1 ? 1 : 0;
}

// Lays out the text, picks a place clear of the last window, and opens it through the platform
// hook or window_open. Returns negative on failure, 1 if the label was cut, else 0.
int message_window_show(const char *label, const char *text, int line, int column, int kind,
                        const char *window_kind)
{
    MessageState &s = message_state();
    // One negative coordinate is enough to discard both and place the window a line below the last
    // one.
    if (line < 0 || column < 0) {
        line = s.last_line + 1;
        column = s.last_column;
    }
    int columns = screen_columns();
    // An 80-column screen gives 78, a 40-column one 38.
    int width = columns - 2 < 78 ? columns - 2 : 78;
    if (width < 1)
        width = 1;
    if (!text || !*text)
        text = " ";
    int result = 0;
    std::string head;
    if (label) {
        head = label;
        if (static_cast<int>(head.size()) > width) {
            head.resize(static_cast<size_t>(width));
            result = 1;
        }
    }
    /* Kind 1 continues the text on the label's line. */
    std::vector<MSG_LINE> lines;
    if (label && kind == 1) {
        // The label and one space come off the first line: width 78 and a label of 10 leave 67. At
        // least 1 is passed on, even if the label fills the line.
        int first = width - static_cast<int>(head.size()) - 1;
        lines = message_layout(text, width, first > 0 ? first : 1);
        lines[0].text = head + " " + lines[0].text;
    } else {
        lines = message_layout(text, width, width);
        // For other kinds the label gets a line of its own, marked broken so that it is not joined
        // to the text.
        if (label)
            lines.insert(lines.begin(), MSG_LINE{head, true});
    }
    int widest = 0;
    for (const MSG_LINE &l : lines)
        widest = static_cast<int>(l.text.size()) > widest ? static_cast<int>(l.text.size()) : widest;

    // Three rows are added to the text lines, and the height is capped three short of the screen:
    // 21 on 24 lines.
    int height = static_cast<int>(lines.size()) + 3;
    if (height > screen_lines() - 3)
        height = screen_lines() - 3;
    int win_width = widest + 2;
    MessageCells &c = message_cells();
    int status = c.status_line ? c.status_line() : screen_lines() - 1;
    if (line == status && column == 0)
        line -= height;
    // A window that would start at or above the last one's line moves to the right edge, if that
    // is not left of the last column, or else to the top line. On 80 columns a window 42 wide
    // moves to column 38.
    if (s.last_line >= line && s.last_line > 0 && win_width >= s.last_column) {
        if (line >= 0 && columns - win_width >= s.last_column)
            column = columns - win_width;
        else
            line = 0;
    }
    if (line < 0)
        line = 0;

    ws_hook_fn hook = foundation_cells().ws_hook;
    // Kind 2, which sm_mwindow uses, goes to window_open even when a platform hook is set.
    if (hook && (kind == 1 || kind == 3)) {
        result = platform_box(lines, window_kind, hook) < 0 ? -1 : result;
    } else {
        if (!c.window_open)
            return -1;
        std::vector<const char *> texts;
        // These pointers lead into lines, which must not change until window_open returns.
        for (const MSG_LINE &l : lines)
            texts.push_back(l.text.c_str());
        MSGWIN_REQ req{label, texts.data(), static_cast<int>(texts.size()), width, widest, line, column, kind, window_kind};
        int r = c.window_open(&req);
        if (r < 0)
            return r;
    }
    // Recorded only after success, so a failed window neither shifts the next one nor gets closed
    // by the message display.
    s.last_line = line;
    s.last_column = column;
    s.busy |= MSG_WINDOW_BUILT;
    return result;
}

bool message_button_label_text(int msgno, char *out, int *mnemonic)
{
    const char *text = sm_msgfind(msgno);
    *mnemonic = -1;
    out[0] = '\0';
    if (!text || !*text)
        return false;
    int n = 0;
    for (const char *p = text; *p && n < 27; ++p) {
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

extern "C" int sm_mwindow(const char *text, int line, int column)
{
    std::string own(text ? text : "");
    const char *p = own.c_str();
    std::string kind;
    if (p[0] == '%' && p[1] == 'T' && p[2]) {
        // For a one-character kind close is that character itself, so the same arithmetic below
        // yields length 1 and steps past it; "(ab)" keeps both parentheses.
        const char *close = p[2] == '(' ? std::strchr(p + 2, ')') : p + 2;
        if (close) {
            kind.assign(p + 2, static_cast<size_t>(close - p - 1));
            p = close + 1;
        }
    }
    int r = message_window_show(nullptr, p, line, column, 2, kind.empty() ? nullptr : kind.c_str());
    // Only the busy bit is cleared; the window flag stays set, as the window remains open after
    // this call.
    message_state().busy &= ~MSG_BUSY;
    return r;
}

int message_query_window_open(const char *text, int line, int column)
{
    enum { KIND_QUESTION = 3 };
    return message_window_show(nullptr, text, line, column, KIND_QUESTION, nullptr) < 0 ? -1 : 0;
}
