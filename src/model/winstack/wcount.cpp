/*
 * wcount.cpp - sm_wcount: the windows above the base form.
 */
#include "korv/model.h"
#include "korv/model/winint.h"

extern "C" int sm_wcount(void)
{
    WindowState &w = window_state();
    if (!w.stack_base)
        return -1;
    int n = 0;
    for (SCREEN_REC *s = w.stack_base->above; s; s = s->above)
        ++n;
    return n;
}
