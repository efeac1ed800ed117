/*
 * mousestate.h - the mouse layer's own state: the driver, the divisors,
 * the last report, the buttons as pressed and released, the click state
 * of double clicks, the status-line areas and help mode.
 */
#ifndef KORV_MOUSESTATE_H
#define KORV_MOUSESTATE_H

#include <string>
#include <utility>
#include <vector>

#include "korv/executive/mouse.h"
#include "korv/install.h"

enum { BUTTONS = 3 };
/* Click states: idle, a first click recorded, a double click delivered. */
enum { CLICK_IDLE = 0, CLICK_FIRST = 1, CLICK_DOUBLE = 2 };
/* The pointer: hidden, shown, or written over since the driver last drew
   it (a driver that draws the pointer is asked to show it again). */
enum { POINTER_HIDDEN = 0, POINTER_SHOWN = 1, POINTER_UNDECIDED = 2 };

struct MouseLayer {
    FNC_ENTRY driver{};          /* the driver's row */
    bool running = false;        /* a driver was started */
    int caps = 0;                /* its capability bits */
    int units_line = 16;         /* driver units per display line */
    int units_column = 8;        /* driver units per display column */
    int pointer = POINTER_HIDDEN; /* the pointer's state */
    bool suspended = false;      /* the terminal was given up */
    bool pending = false;        /* the poll saw a report the read has not taken */
    MOUSE_REPORT raw{};          /* the last report */
    int last_occurrence = 0;     /* occurrence under the mouse at the last report */
    bool down[BUTTONS] = {};     /* button held */
    bool pressed[BUTTONS] = {};  /* went down with the last report */
    bool released[BUTTONS] = {}; /* went up with the last report */
    int click_state = CLICK_IDLE;
    uint32_t click_time = 0;     /* time of the remembered first press */
    int click_line = -1, click_column = -1;
    std::vector<std::pair<int, int>> areas; /* status-line areas: start column, key */
    bool help = false;           /* help mode */
    std::string saved_message;   /* the message line while help mode is on */
    int saved_attr = 0;          /* and its attribute */
    MOUSE_STATE published{};     /* what sm_ms_inquire reads */
    int hit = HIT_NONE;          /* hit kind of the element under the mouse */
    bool drag = false;           /* a scroll-bar or shift-bar drag runs */
};

MouseLayer &mouse_layer();
int driver_call(int operation, void *data);
/* Takes a report and brings the state up to date; true when anything changed. */
bool report_take();
/* Publishes the button bytes. */
void buttons_publish();

#endif
