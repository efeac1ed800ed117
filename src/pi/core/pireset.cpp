/*
 * pireset.cpp - the core started over: what its parts hold is freed
 * before the state record is made new.
 */
#include "pireset.h"

#include "pimenus.h"
#include "pistate.h"
#include "pool.h"
#include "statusline.h"
#include "workq.h"

void pi_state_reset()
{
    PI_STATE &s = pi_state();
    pi_work_free_all();
    pi_free(s.queue.words);
    sm_pi_event_clear();
    pi_menus_free();
    pi_message_free();
    pi_status_span_free(&s.status);
    sm_pi_pool_free(s.menu.menus);
    sm_pi_pool_free(s.menu.items);
    sm_pi_pool_free(s.menu.submenus);
    s = PI_STATE{};
}
