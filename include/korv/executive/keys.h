/*
 * keys.h - key input as the other layers see it: the cells through which
 * key input reaches the mouse layer, the menus, the display and the QPL
 * debugger (each filled by its owner; empty means that service is absent),
 * and the calls those layers make back into key input.
 */
#ifndef KORV_EXECUTIVE_KEYS_H
#define KORV_EXECUTIVE_KEYS_H

#include "korv/wsrequests.h"
#include <cstdint>

#include "korv/executive.h"
#include "korv/executive/keycodes.h"

/* Key sources, in the order they are asked. */
enum { SRC_ALL = 1, SRC_ABORT = 2, SRC_PUSHBACK = 3, SRC_PLAYBACK = 5, SRC_KEYBOARD = 6 };

/* Mouse-callback operations used by key input. */
enum { MOUSE_SHOW = 6, MOUSE_POLL = 10, MOUSE_READ = 11, MOUSE_FILTER = 14, MOUSE_RESET = 17 };
/* Mouse poll answers; any other answer asks the device driver. */
enum { MOUSE_NOTHING = 0, MOUSE_READY = 1 };

/* Character-mode menu handler requests. */
enum { CHAR_MENU_BAR = 1, CHAR_MENU_POPUP = 8 };
/* Menu-dispatcher request: the soft-key set was switched. */
enum { MENU_SOFTKEYS_SWITCHED = 14 };

/* QPL debugger events of key input. */
enum { DBG_KEYS = 6, DBG_KEY_BREAK = -3 };
enum { DBG_KEY_READ = 0, DBG_KEY_PUSHED = 1, DBG_KEY_CHANGED = 2 };

/* Field-event hook request after the soft keys switched. */
enum { FIELD_EVENT_SOFTKEYS = 11 };

struct KeyCells {

    /* QPL debugger hook: event, code, two values. */
    void (*debugger)(int event, int code, intptr_t value1, intptr_t value2) = nullptr;

    /* Field-event hook of the transaction manager: request only. */
    int (*field_event)(int request) = nullptr;

    /* Told 1 before the engine blocks waiting for a key and 0 when it goes
       on: the Java bridge lets other threads into the engine meanwhile.
       Empty: nobody is told. */
    void (*input_wait)(int waiting) = nullptr;
};

KeyCells &key_cells();

/* Key reading for the data-entry loop (device operation 8). */
int key_read(int for_input);
int key_source_ready(int first, int wait);
int key_wait(int first, int interval);
int key_wait_any(int interval, int for_input);
void key_input_reset();

/* Modal-input state: non-zero while a dialog holds the keyboard. */
int key_modal_state();
int key_modal_set(int state);

/* Whether the key last read came in a paste; drops what is left of that
   paste (the bell rings when it was text): a paste stays in its field. */
bool key_pasted();
void key_paste_rest_drop();
int insert_mode_toggle();
int add_mode_toggle();
int insert_mode();
int add_mode();
/* The run time's start: each mode toggled once from its value before the
   start, so the run begins overstriking with add mode off, and the status
   line and the insert-toggle hook hear it. */
void start_modes_toggle();

/* Routing. */
int key_routing(int key);
int key_translate(int key);
int key_options_init();
int key_routing_private_copy();
void key_routing_private_free();

/* Names and labels. */
int key_name_parse(const char **cursor);
int key_modifier_join(int key);
int key_modifier_split(int key);
const char *key_label_lookup(int key);
/* What a menu shows for an accelerator: the key's label, or null when no
   key of the key file sends it (it could not be pressed). */
const char *key_accelerator_label(int key);

/* Key-sequence wait in tenths of a second (0 no limit); the old value. */
int key_sequence_wait_set(int tenths);

/* Field timers and the timer functions of list 21. */
void field_timer_set(int open_number, int field_number, int seconds);
void field_timer_clear(int open_number, int field_number);
/* Period in seconds of the timer of a widget's element (0-based), or -1
   when the element has none. */
struct WIDGET_REC;
int field_timer_seconds(const WIDGET_REC *widget, int element);
/* The timer table rebuilt from installed list 21; the playback, record
   and key-change hooks read again from slots 7-9 (both after an install). */
void timer_functions_set();
void key_filter_reread();

void cursor_show();
void cursor_place(int line, int column);
/* The last placed position forgotten: the next placement is sent again. */
void cursor_place_forget();

/* Key input's timers and hooks read from what is installed at start-up. */
void keys_install();
/* Test support: every key-input record back to its start. */
void keys_reset();

#endif
