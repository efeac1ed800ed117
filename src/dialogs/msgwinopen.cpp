/*
 * msgwinopen.cpp - the message layer's window on the "qmmessage" screen:
 * opened at the asked place, titled, its buttons labelled, one text line
 * per occurrence of its "message" array, fitted to the display and, but
 * for sm_mwindow's, centred on it.
 */
#include "msgwinopen.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "korv/display/display.h"
#include "korv/display/window.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"

namespace {
enum { TITLE = 36, LABEL_MAX = 27, KIND_QUESTION = 3, KIND_WINDOW = 2 };
/* The border's lines; the columns between border and text; the room the
   buttons need beside their widths. */
enum { FRAME_LINES = 2, TEXT_MARGIN = 2, BUTTON_ROOM = 6 };
enum {
    SM_MB_OKLABEL = 33035,
    SM_MB_YESLABEL = 33037,
    SM_MB_NOLABEL = 33038,
    SM_MESSAGE_TITLE = 33148,
};
const char MESSAGE_SCREEN[] = "qmmessage";

const char *message_text(int msgno) { return sm_msgfind(msgno); }

/* A button's label from a message: '&' marks the mnemonic and is dropped. */
void button_label(SCREEN_REC *s, const char *button, int msgno)
{
    const char *text = message_text(msgno);
    int field = screen_fldno_by_name(button, s);
    if (!text || !*text || field < 1)
        return;
    std::string label;
    for (const char *p = text; *p && label.size() < LABEL_MAX; ++p) {
        if (*p == '&' && p[1])
            ++p;
        label += *p;
    }
    sm_putfield(field, label.c_str());
}

WIDGET_REC *widget_named(SCREEN_REC *s, const char *name)
{
    int field = screen_fldno_by_name(name, s);
    return field > 0 ? screen_widget_of(s, field) : nullptr;
}

void place(WIDGET_REC *w, int row, int column)
{
    widget_field_modify(w, FD_LINE, row);
    widget_field_modify(w, FD_COLM, column);
}

/* The window as large as its text and its buttons: the text from line 1,
   the buttons on the line below it, centred (one) or in thirds (two),
   inside the border. A question keeps "cancel" for its No; a message has
   only "ok". */
void window_fit(SCREEN_REC *s, int kind, int line_count, int widest)
{
    WIDGET_REC *message = widget_named(s, "message");
    WIDGET_REC *ok = widget_named(s, "ok");
    WIDGET_REC *cancel = widget_named(s, "cancel");
    if (!message || !ok)
        return;
    if (cancel && kind != KIND_QUESTION) {
        obj_hidden_state_set(cancel, 1);
        cancel = nullptr;
    }
    int lines = display_lines(), columns = display_columns();
    int rows = std::max(line_count, 1);
    if (lines > 0)
        rows = std::clamp(rows, 1, std::max(lines - 3 - FRAME_LINES, 1));
    int buttons = ok->elem_length + (cancel ? cancel->elem_length : 0);
    int width = std::max(std::max(widest, 1) + 2 * TEXT_MARGIN, buttons + BUTTON_ROOM);
    if (columns > 0)
        width = std::min(width, columns);
    widget_field_modify(message, FD_LENG, std::clamp(widest, 1, width - 2 * TEXT_MARGIN));
    if (rows != message->elem_count)
        widget_field_modify(message, FD_ASIZE, rows);
    place(message, 1, TEXT_MARGIN);
    int button_row = rows + 1;
    if (cancel) {
        place(ok, button_row, std::max(width / 3 - ok->elem_length / 2, 1));
        place(cancel, button_row, std::max(2 * width / 3 - cancel->elem_length / 2, 1));
    } else {
        place(ok, button_row, std::max((width - ok->elem_length) / 2, 1));
    }
    s->lines = static_cast<uint8_t>(button_row + 2);
    s->columns = static_cast<uint8_t>(width);
}

/* A line the window's text field is too narrow for goes on over further
   lines, broken after a word where one ends in time: nothing is cut. */
void fit_line(std::string line, int width, std::vector<std::string> &out)
{
    while (width > 0 && static_cast<int>(line.size()) > width) {
        size_t cut = line.rfind(' ', static_cast<size_t>(width));
        size_t next = cut;
        if (cut == std::string::npos || cut == 0)
            cut = next = static_cast<size_t>(width);
        else
            ++next;
        out.push_back(line.substr(0, cut));
        line.erase(0, next);
    }
    out.push_back(line);
}

} // namespace

int message_window_open(const MSGWIN_REQ *r)
{
    int rc = sm_r_window(MESSAGE_SCREEN, r->line < 0 ? 0 : r->line, r->column < 0 ? 0 : r->column);
    if (rc != 0)
        return rc < 0 ? rc : -rc;
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return WS_FAIL;
    if (const char *title = message_text(SM_MESSAGE_TITLE))
        edit_put_text(&s->h.extensions, TITLE, title);
    if (r->kind == KIND_QUESTION) {
        button_label(s, "ok", SM_MB_YESLABEL);
        button_label(s, "cancel", SM_MB_NOLABEL);
    } else {
        button_label(s, "ok", SM_MB_OKLABEL);
    }
    int widest = 0;
    for (int i = 0; i < r->line_count; ++i)
        widest = std::max(widest, r->lines[i] ? static_cast<int>(std::strlen(r->lines[i])) : 0);
    window_fit(s, r->kind, r->line_count, widest);
    /* Lines wider than the text field the display allows go on over further
       lines; the window is fitted again to hold them. */
    WIDGET_REC *text_field = widget_named(s, "message");
    std::vector<std::string> shown;
    for (int i = 0; i < r->line_count; ++i)
        fit_line(r->lines[i] ? r->lines[i] : "", text_field ? text_field->elem_length : 0, shown);
    if (static_cast<int>(shown.size()) != r->line_count) {
        int fitted = 0;
        for (const std::string &line : shown)
            fitted = std::max(fitted, static_cast<int>(line.size()));
        window_fit(s, r->kind, static_cast<int>(shown.size()), fitted);
    }
    if (int lines = display_lines(), columns = display_columns(); r->kind != KIND_WINDOW && lines > 0)
        sm_viewport(lines > s->lines ? (lines - s->lines) / 2 : 0, columns > s->columns ? (columns - s->columns) / 2 : 0,
                    s->lines, s->columns, 0, 0);
    int field = screen_fldno_by_name("message", s);
    for (size_t i = 0; field > 0 && i < shown.size(); ++i)
        sm_o_putfield(field, static_cast<int>(i) + 1, shown[i].empty() ? " " : shown[i].c_str());
    return 0;
}

void message_window_close() { sm_close_screen(); }
