/*
 * edmsg.cpp - message texts for the field edits, through the message cell.
 */
#include "edmsg.h"

#include <cstdio>

#include "edstate.h"
#include "korv/foundation/fcells.h"

const char *edit_msg(int msgno)
{
    if (const char *text = msg_text_or(msgno, nullptr))
        return text;
    char *buffer = edit_state().msg_placeholder;
    std::snprintf(buffer, sizeof edit_state().msg_placeholder, "<%d-%d>", msgno >> 12,
                  msgno & 0xfff);
    return buffer;
}
