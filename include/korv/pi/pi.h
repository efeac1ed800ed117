/*
 * pi.h - the platform interface core as the platform layer and start-up
 * see it: the cells of the window-system hook, the device driver, the
 * platform callback and the platform's state; start-up; the input queue
 * and its event producers; the device driver and its pump helpers; the
 * record pools.
 */
#ifndef KORV_PI_H
#define KORV_PI_H

#include <cstdint>

/* Window-system hook, device driver and platform callback share one form:
   (code, integer, pointer) answering an integer. */
typedef int (*pi_call_fn)(int code, int value, void *data);

struct SCREEN_REC;

/* Answer codes of the platform layers. */
enum {
    PI_OK = 0,
    PI_NOMEM = -1,
    PI_NO_RECORD = -2,
    PI_NO_WINDOW = -6,
    PI_NOT_SERVED = -14, /* the object's kind does not serve the operation */
    PI_TOOLBAR_PROP = -18,
};

/* Internal events: words of the input queue above the logical keys, each
   followed by its parameter words. */
enum {
    PI_EV_PASTE_OPEN = 4128,
    PI_EV_PASTE_CLOSE = 4129,
    PI_EV_SCROLL = 4130,
    PI_EV_GOTO = 4131,
    PI_EV_ACTIVATE = 4132,
    PI_EV_LINE_BREAK = 4133,
    PI_EV_TEXT = 4134,
    PI_EV_GOTO_NL = 4135,
    PI_EV_PASTE_INSERT = 4136,
    PI_EV_CONTROL = 4137,
    PI_EV_LIST_SELECT = 4138,
    PI_EV_PASTE_OVERSTRIKE = 4139,
    PI_EV_LIST_MOUSE = 4140,
    PI_EV_MENU_HELP_OPEN = 4141,
    PI_EV_MENU_HELP_CLOSE = 4142,
    PI_EV_WAKE = 4143,
    PI_EV_GRID_COLUMN = 4144,
};

extern "C" {
/* Cells. */
pi_call_fn sm_pi_set_window_system_hook(pi_call_fn hook);
pi_call_fn sm_pi_window_system_hook_get(void);
pi_call_fn sm_pi_set_device_driver(pi_call_fn driver);
pi_call_fn sm_pi_device_driver_get(void);
void sm_pi_set_platform_callback(pi_call_fn callback);
pi_call_fn sm_pi_platform_callback(void);
void sm_pi_set_platform_state(void *state);
void *sm_pi_platform_state(void);

/* The core's hook and device driver. */
int sm_pi_window_system_hook(int code, int value, void *data);
int sm_pi_device_driver(int operation, int value, void *data);

/* Start-up, key lists from the platform, the help viewer. */
int sm_pi_setup(int *argc, char ***argv);
void sm_pi_keymaps_load(void);
int sm_pi_keymap_add(int count, void *rows, const char *name);
void sm_pi_help_setup(int start);

/* Input queue primitives. */
int sm_pi_queue_push(int word);
int sm_pi_queue_push_words(int count, ...);
int sm_pi_queue_push_array(const int *words, int count);
int sm_pi_queue_push_text(const char *text, int length);
int sm_pi_queue_unpush(int count);
int sm_pi_queue_pop(void);
int sm_pi_queue_peek(void);
int sm_pi_queue_peek_last(void);
int sm_pi_queue_count(void);
int sm_pi_queue_pop_words(int count, ...);
void sm_pi_queue_clear(void);

/* Event producers: 0, -1 when pushing failed, -2 when the object has no
   screen. Screens travel as their 32-bit unique ids, high half first. */
int sm_pi_queue_event_4130(SCREEN_REC *screen, int field_number, int32_t first_occurrence, int shift);
int sm_pi_queue_event_4131_at(SCREEN_REC *screen, int field_number, int occurrence, int offset);
int sm_pi_queue_event_4132(SCREEN_REC *screen);
int sm_pi_queue_event_4135(SCREEN_REC *screen, int field_number, int occurrence);
int sm_pi_queue_text_event(SCREEN_REC *screen, int field_number, int occurrence, const char *text);
int sm_pi_queue_string_event(const char *text);
int sm_pi_queue_paste_open(void);
int sm_pi_queue_paste_close(void);
int sm_pi_queue_line_break(void);
int sm_pi_queue_insert_bracket(void);
int sm_pi_queue_overstrike_bracket(void);

/* Text commands the platform's drop source and drop target run on a
   field of the current screen (index from 0): the selection deleted, or
   a paste (from the clipboard or the last drop) queued as keys. */
enum { PASTE_CLIPBOARD = 1, PASTE_DROP = 2 };
int sm_pi_text_delete_selection(int index, int key);
int sm_pi_text_paste(int index, int source);

/* Decoding and processing. */
int sm_pi_event_decode(int word);
const intptr_t *sm_pi_pending_event_args(int code);
void sm_pi_event_clear(void);
int sm_pi_input_take_internal(void);
int sm_pi_internal_event(int word);
int sm_pi_events_drain(void);

/* The pixel position of a grid position of the current screen: 0, or -1
   without a current screen with a platform record or outside the screen. */
int sm_translatecoords(int column, int row, int *x, int *y);

/* Every queued piece of platform work carried out, before each key read. */
void sm_pi_flush(void);

/* Device-driver companions. */
int sm_pi_read_key(int mode);
int sm_pi_wait_input(int mode, int tenths);
void sm_pi_sleep(int milliseconds);
void sm_pi_pump_all(void);
void sm_pi_pump_frame(void);
}

/* The menu item help was asked for on the platform, while its help
   bracket is read: non-zero with its online-help topic and help screen
   name (either may be null). Forgetting it ends its help early. */
int pi_highlighted_item(const char **help_text, const char **help_screen);
void pi_highlighted_forget();

#endif
