/*
 * msgjoin.cpp - joins the message display of the foundation to the layers
 * that show it: the status line of the character display and the key input
 * of the executive. Without this the messages go to the error output.
 */
#include "msgjoin.h"

#include "korv/display.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/executive.h"
#include "korv/foundation/msgcells.h"

namespace {
enum { WHOLE_SECTION = 256, MESSAGE_ATTR = 7 };

/* The cells count columns inside the message section. */
int compose(const char *text, int start, int end, int attribute)
{
    return msg_line_put_range(text, start, end, attribute, 1);
}
void section_flush() { msg_line_flush_range(0, WHOLE_SECTION); }
void section_clear()
{
    msg_line_put_range("", 0, WHOLE_SECTION, 0, 1);
    msg_line_flush_range(0, WHOLE_SECTION);
}
int screen_lines() { return display_status_line() + 1; }
void delay_cursor(int how) { sm_delay_cursor(how); }
void ungetkey(int key) { sm_ungetkey(key); }
void message_drop() { sm_d_msg_line("", MESSAGE_ATTR); }
} // namespace

void message_display_join()
{
    MessageCells &c = message_cells();
    c.line_enable = msg_line_enable;
    c.line_compose = msg_line_compose;
    c.message_drop = message_drop;
    c.compose = compose;
    c.section_flush = section_flush;
    c.section_clear = section_clear;
    c.output_flush = sm_m_flush;
    c.columns = display_columns;
    c.status_line = display_status_line;
    c.screen_lines = screen_lines;
    c.delay_cursor = delay_cursor;
    c.bel = sm_bel;

    c.isabort = sm_isabort;
    c.getkey = sm_getkey;
    c.ungetkey = ungetkey;
    c.keyhit = sm_keyhit;
    c.keyoption = sm_keyoption;

    /* Questions too long for the message line ask in a window. */
    display_cells().query_window_open = message_query_window_open;
}
