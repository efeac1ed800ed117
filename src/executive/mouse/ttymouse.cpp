/*
 * ttymouse.cpp - the mouse driver of a character terminal: the terminal
 * sends its reports in the keyboard stream, in the SGR form (ESC [ < b ;
 * x ; y M or m) or the older one (ESC [ M and three bytes); the lead-ins
 * become MOUS and the rest of the report is read here.
 */
#include <cstring>
#include <string>

#include "korv/devops.h"
#include "korv/display/ttydrv.h"
#include "korv/executive/mouse.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/termout.h"

namespace {
enum { OLD_OFFSET = 32, BASE_BITS = 3, NO_BUTTON = 3, SHIFT_BIT = 4, META_BIT = 8, CTRL_BIT = 16, MOTION_BIT = 32,
       WHEEL_BIT = 64, PARAM_MAX = 3, DIGITS_MAX = 5 };
/* The lead-ins, each ended by a NUL, an empty one last. */
const char LEAD_INS[] = "\x1b[<\0\x1b[M\0";

struct TtyMouse {
    int line = 0, column = 0;          /* last position, from 0 */
    uint8_t buttons[3] = {};           /* held */
    uint8_t modifiers[3] = {};         /* shift, control, meta */
    int wheel = 0;                     /* wheel notches not yet taken: down positive */
};

TtyMouse &tty_state()
{
    static TtyMouse t;
    return t;
}

int next_byte()
{
    device_driver_fn driver = term_out_state().driver;
    return driver ? driver(DEV_READ_KEY, 0, nullptr) : -1;
}

/* Buttons and modifiers from the button code of a report. */
void apply(int code, bool release)
{
    TtyMouse &t = tty_state();
    t.modifiers[0] = (code & SHIFT_BIT) != 0;
    t.modifiers[1] = (code & CTRL_BIT) != 0;
    t.modifiers[2] = (code & META_BIT) != 0;
    if (code & WHEEL_BIT) {
        /* A notch comes as a press alone: button 4 up, 5 down. */
        if (!release)
            t.wheel += (code & BASE_BITS) == 0 ? -1 : ((code & BASE_BITS) == 1 ? 1 : 0);
        return;
    }
    int base = code & BASE_BITS;
    if (release) {
        if (base == NO_BUTTON)
            std::memset(t.buttons, 0, sizeof t.buttons);
        else
            t.buttons[base] = 0;
        return;
    }
    if (base != NO_BUTTON)
        t.buttons[base] = 1;
}

/* The rest of a report; false when it does not read as one. */
bool report_read()
{
    TtyMouse &t = tty_state();
    std::string first;
    for (int i = 0; i < 3; ++i) {
        int c = next_byte();
        if (c < 0)
            return false;
        first += static_cast<char>(c);
    }
    bool sgr = first.find(';') != std::string::npos ||
               first.find_first_not_of("0123456789") == std::string::npos;
    if (!sgr) {
        int code = static_cast<unsigned char>(first[0]) - OLD_OFFSET;
        t.column = static_cast<unsigned char>(first[1]) - OLD_OFFSET - 1;
        t.line = static_cast<unsigned char>(first[2]) - OLD_OFFSET - 1;
        apply(code, (code & BASE_BITS) == NO_BUTTON && !(code & (MOTION_BIT | WHEEL_BIT)));
        return true;
    }
    int params[PARAM_MAX] = {};
    int n = 0, digits = 0;
    std::string rest = first;
    for (size_t i = 0;; ++i) {
        int c;
        if (i < rest.size()) {
            c = static_cast<unsigned char>(rest[i]);
        } else {
            c = next_byte();
            if (c < 0)
                return false;
        }
        if (c >= '0' && c <= '9') {
            if (++digits > DIGITS_MAX)
                return false;
            params[n] = params[n] * 10 + (c - '0');
        } else if (c == ';') {
            if (++n >= PARAM_MAX)
                return false;
            digits = 0;
        } else if (c == 'M' || c == 'm') {
            if (n != PARAM_MAX - 1)
                return false;
            t.column = params[1] - 1;
            t.line = params[2] - 1;
            apply(params[0], c == 'm');
            return true;
        } else {
            return false;
        }
    }
}
} // namespace

int tty_mouse_driver(int operation, void *data)
{
    TtyMouse &t = tty_state();
    switch (operation) {
    case MD_START: {
        t = TtyMouse{};
        /* Only a terminal that reports the mouse has one. */
        device_driver_fn driver = term_out_state().driver;
        if (!driver || driver(DEV_MOUSE, 0, nullptr) != 1)
            return -1;
        /* Reports give cells: one unit a cell. */
        sm_mouse_divisors(1, 1);
        return 0;
    }
    /* The terminal draws its own pointer: the engine paints none. */
    case MD_CAPABILITIES: return MC_IN_KEYS | MC_POINTER;
    case MD_LEAD_IN:
        if (data)
            std::memcpy(data, LEAD_INS, sizeof LEAD_INS);
        return 0;
    case MD_POLL:
    case MD_READ: return -1;
    case MD_REPORT: {
        auto *r = static_cast<MOUSE_REPORT *>(data);
        if (!r)
            return 0;
        if (report_read()) {
            r->vertical = t.line < 0 ? 0 : t.line;
            r->horizontal = t.column < 0 ? 0 : t.column;
        }
        std::memcpy(r->buttons, t.buttons, sizeof r->buttons);
        std::memcpy(r->modifiers, t.modifiers, sizeof r->modifiers);
#ifndef _WIN32
        if (term_out_state().driver == tty_device_driver)
            r->time = tty_key_arrival();
#endif
        return 0;
    }
    case MD_END:
    case MD_RESET:
        std::memset(t.buttons, 0, sizeof t.buttons);
        t.wheel = 0;
        return 0;
    default: return 0;
    }
}

int tty_mouse_wheel_take()
{
    TtyMouse &t = tty_state();
    int n = t.wheel;
    t.wheel = 0;
    return n;
}

void tty_mouse_install()
{
    int count = 0;
    FNC_ENTRY *rows = install_list(LIST_MOUSE, &count);
    for (int i = 0; i < count; ++i)
        if (rows[i].func == reinterpret_cast<sm_func_t>(&tty_mouse_driver))
            return;
    FNC_ENTRY row{};
    row.name = const_cast<char *>("");
    row.func = reinterpret_cast<sm_func_t>(&tty_mouse_driver);
    /* Installing into a list adds to it: the rows already there stay first. */
    int n = 1;
    sm_install(LIST_MOUSE, &row, &n);
}
