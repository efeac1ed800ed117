/*
 * msgwindow.cpp - what the message layer asks of the current screen: its
 * flags, its origin, and the message and display states.
 */
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/model/msgwindow.h"
#include "korv/model/winint.h"

int current_screen_flags()
{
    SCREEN_REC *s = model().current_screen;
    return s ? static_cast<int>(s->flags) : 0;
}

void current_screen_flags_set(int flags)
{
    if (SCREEN_REC *s = model().current_screen)
        s->flags = static_cast<uint32_t>(flags);
}

int current_screen_origin(int *line, int *column)
{
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return WS_FAIL;
    *line = s->origin_line;
    *column = s->origin_column;
    return 0;
}

int messages_suppressed() { return sm_inquire(I_NOMSG); }

void display_resume() { sm_iset(I_NODISP, 0); }
