/*
 * devdrv.cpp - the device driver under the platform layer: keys come from
 * the input queue, waits let the platform pump its messages and run on its
 * single input timer, and the other operations become platform operations.
 * The engine's own callers pass a wait's tenths and a sleep's seconds in
 * the integer; a pointer, where given, holds tenths or milliseconds.
 */
#include "focus.h"
#include "korv/devops.h"
#include "korv/foundation/video.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "pievents.h"
#include "pistate.h"

namespace {

enum { MS_PER_TENTH = 100, MS_PER_SECOND = 1000 };

/* A device operation's integer and pointer, as platform 3075 receives them. */
struct DEVICE_CALL {
    int value;
    void *data;
};

int tenths_of(int value, void *data) { return data ? *static_cast<int *>(data) : value; }

} // namespace

extern "C" {

int sm_pi_wait_input(int, int tenths)
{
    sm_pi_cursor_busy_end();
    if (sm_pi_input_take_internal())
        return 1;
    bool timer = false;
    if (tenths > 0) {
        if (pi_platform(PO_TIMER, tenths, nullptr) == 0)
            timer = true;
        else
            tenths = 0;
    }
    bool block = tenths < 0 || timer;
    int answer = 0;
    for (;;) {
        if (sm_pi_input_take_internal()) {
            answer = 1;
            break;
        }
        sm_pi_flush();
        int handled = pi_platform(PO_PUMP, 0, nullptr);
        if (block && !handled)
            pi_platform(PO_PUMP, 1, nullptr);
        if (tenths < 0)
            continue;
        if (!timer) {
            answer = sm_pi_input_take_internal();
            break;
        }
        if (pi_platform(PO_TIMER_RUNNING, 0, nullptr) == 0) {
            answer = sm_pi_input_take_internal();
            break;
        }
    }
    if (timer)
        pi_platform(PO_TIMER, 0, nullptr);
    return answer;
}

void sm_pi_sleep(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    int tenths = (milliseconds + MS_PER_TENTH / 2) / MS_PER_TENTH;
    if (tenths < 1)
        tenths = 1;
    if (pi_platform(PO_TIMER, tenths, nullptr) != 0)
        return;
    while (pi_platform(PO_TIMER_RUNNING, 0, nullptr) != 0)
        pi_platform(PO_PUMP, 1, nullptr);
}

void sm_pi_pump_all(void)
{
    do
        sm_pi_flush();
    while (pi_platform(PO_PUMP, 0, nullptr) != 0);
}

void sm_pi_pump_frame(void)
{
    sm_pi_flush();
    /* The frame's screen is the first of the display list, which the core
       does not follow yet. */
    pi_platform(PO_FRAME_UPDATE, 0, nullptr);
    while (pi_platform(PO_PUMP, 0, nullptr) != 0)
        sm_pi_flush();
}

int sm_pi_device_driver(int operation, int value, void *data)
{
    switch (operation) {
    case DEV_OPEN:
    case DEV_CLOSE:
    case DEV_PUTC:
    case DEV_OUTPUT_FLUSH:
    case DEV_PREPARE: {
        DEVICE_CALL call{value, data};
        pi_platform(PO_TERMINAL, operation, &call);
        return 0;
    }
    case DEV_READ_KEY:
        return sm_pi_read_key(0);
    case DEV_WAIT_KEY:
        return sm_pi_wait_input(0, tenths_of(value, data));
    case DEV_WAIT_KEY_MS:
        /* The rest of a key's queue words waits here: answering "none"
           would break every sequence of more than one word. */
        return sm_pi_wait_input(0, value <= 0 ? 0 : (value + MS_PER_TENTH - 1) / MS_PER_TENTH);
    case DEV_CONTROL:
        if (value == VC_BELL)
            pi_platform(PO_BELL, 0, nullptr);
        else
            pi_platform(PO_DISPLAY_CONTROL, value, data);
        return 0;
    case DEV_READ_INPUT_KEY:
        return sm_pi_read_key(1);
    case DEV_DROP_INPUT:
        sm_pi_queue_clear();
        return 0;
    case DEV_RUN_COMMAND:
        sm_pi_flush();
        return pi_platform(PO_RUN_PROGRAM, value, data);
    case DEV_SLEEP:
        sm_pi_sleep(data ? *static_cast<int *>(data) : value * MS_PER_SECOND);
        return 0;
    case DEV_RUN_PROGRAM:
        /* The platform runs command lines only: a program by its argument
           vector is not run, and says so. */
        return -1;
    default:
        return 0;
    }
}

} // extern "C"
