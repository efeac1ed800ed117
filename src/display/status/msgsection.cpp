/*
 * msgsection.cpp - a message composed on the message section of the status
 * line, as the message display above the executive puts it there: columns
 * count inside the section, the whole section flushed or cleared at once.
 */
#include "korv/display/display.h"
#include "korv/display/status.h"

namespace {
enum { WHOLE_SECTION = 256, MESSAGE_ATTR = 7 };
}

int msg_section_compose(const char *text, int start, int end, int attribute)
{
    return msg_line_put_range(text, start, end, attribute, 1);
}

void msg_section_flush() { msg_line_flush_range(0, WHOLE_SECTION); }

void msg_section_clear()
{
    msg_line_put_range("", 0, WHOLE_SECTION, 0, 1);
    msg_line_flush_range(0, WHOLE_SECTION);
}

void msg_line_drop() { sm_d_msg_line("", MESSAGE_ATTR); }

int display_screen_lines() { return display_status_line() + 1; }
