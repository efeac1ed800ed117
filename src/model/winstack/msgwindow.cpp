/*
 * msgwindow.cpp - the message layer's window on the "qmmessage" screen:
 * opened at the asked place, titled, its buttons labelled, one text line
 * per occurrence of its "message" array; and what the message layer asks
 * of the current screen.
 */
#include <cstring>
#include <string>

#include "korv/foundation/fcells.h"
#include "korv/foundation/msgcells.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/inquiry.h"
#include "korv/model/nameindex.h"
#include "winint.h"

namespace {
enum { TITLE = 36, LABEL_MAX = 27, KIND_QUESTION = 3, KIND_WINDOW = 2 };
enum {
    SM_MB_OKLABEL = 33035,
    SM_MB_YESLABEL = 33037,
    SM_MB_NOLABEL = 33038,
    SM_MESSAGE_TITLE = 33148,
};
const char MESSAGE_SCREEN[] = "qmmessage";

const char *message_text(int msgno)
{
    msg_text_fn text_of = foundation_cells().msg_text;
    return text_of ? text_of(msgno) : nullptr;
}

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
    if (r->kind != KIND_WINDOW) {
        WindowCells &c = window_cells();
        int lines = 0, columns = 0;
        if (c.display_size)
            c.display_size(&lines, &columns);
        if (c.viewport && lines > 0)
            c.viewport(lines > s->lines ? (lines - s->lines) / 2 : 0,
                       columns > s->columns ? (columns - s->columns) / 2 : 0, s->lines, s->columns, 0, 0);
    }
    int field = screen_fldno_by_name("message", s);
    for (int i = 0; field > 0 && i < r->line_count; ++i)
        sm_o_putfield(field, i + 1, r->lines[i] && *r->lines[i] ? r->lines[i] : " ");
    return 0;
}

void message_window_close() { sm_close_screen(); }

int screen_flags()
{
    SCREEN_REC *s = model().current_screen;
    return s ? static_cast<int>(s->flags) : 0;
}

void screen_flags_set(int flags)
{
    if (SCREEN_REC *s = model().current_screen)
        s->flags = static_cast<uint32_t>(flags);
}

int screen_origin(int *line, int *column)
{
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return WS_FAIL;
    *line = s->origin_line;
    *column = s->origin_column;
    return 0;
}

int no_messages() { return sm_inquire(I_NOMSG); }

void display_resume() { sm_iset(I_NODISP, 0); }
} // namespace

void message_window_install()
{
    MessageCells &c = message_cells();
    c.window_open = message_window_open;
    c.close_window = message_window_close;
    c.screen_flags = screen_flags;
    c.screen_flags_set = screen_flags_set;
    c.screen_origin = screen_origin;
    c.no_messages = no_messages;
    c.display_resume = display_resume;
}
