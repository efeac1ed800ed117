/*
 * joins.h - small adapters that fit a higher layer's function to the shape
 * of a lower layer's cell, named by the rows of cells.def.
 */
#ifndef KORV_MAIN_JOINS_H
#define KORV_MAIN_JOINS_H

struct ENGINE_LIST_ROW;
struct FIELD_REC;
struct FNC_ENTRY;
struct PENDING_OPEN;
struct SCREEN_REC;
struct WIDGET_REC;

namespace join {
/* Key labels: the label text of a key name (the name itself when the key
   has no label) and its logical key; null when the name names no key. */
const char *key_label(const char *name, int *key);

/* The mouse layer: started with the terminal's own driver in character
   mode, and its hook's operations 0 and 1. */
void mouse_start();
int mouse_control(int operation, int value);
/* After an install of list 24: mouse handling starts once the run-time has
   started (its own start starts it before). */
void mouse_driver_notify();

/* Start-up and close-down. */
const ENGINE_LIST_ROW *engine_list();
int current_screen_present();
int memory_scroll(void *array, int operation);
const char *prop_text(const char *spec, int prop);
void window_close();
/* The application-wide control strings of the setup value SMINICTRL, the
   built-in defaults when it is not set. */
void control_strings_load();

/* The application's property flag word (its first compatibility word). */
int app_property_flags();
/* The object id of a widget (id space 0). */
int widget_objid(WIDGET_REC *widget);

/* Message boxes and messages. */
int message_box(const char *text, const char *title, int options);
void delay_cursor(int how);

/* QPL, control strings and the database manager's handlers. */
int control_call(const char *text);
/* A screen's own control function (its resize function), run with that
   screen current. */
int screen_control_call(SCREEN_REC *screen, const char *text);
/* A math edit for validation: 0 or the message number to report. */
int calc_assign(int field, int occurrence, const char *text);
const FNC_ENTRY *dm_func_lookup(int list, const char *name);
int dm_func_call(const FNC_ENTRY *entry, const char *text);

/* Local data blocks. */
int screen_objid(SCREEN_REC *screen);
int record_days();
const char *record_format(const char *format);
/* The current date and time by a format, for stored date defaults. */
const char *now_text(const char *format);
int scrolling_merge();
int menu_close_on_select();
/* The application's validate_pushbuttons setting. */
int validate_pushbuttons();

/* The cursor: the field at a screen position (null where none lies), and
   whether sm_n_gofield goes to the first occurrence. */
FIELD_REC *field_at_position(SCREEN_REC *screen, int line, int column);
int gofield_scroll();
/* Colon expansion of an array takes all its occurrences, not only those
   in use. */
int null_field_colon_exp();
/* An element's effective attribute, repainted when it changed: the word
   the model reads (BLANK) for an element shown and a store of an
   unchanged value. */
int field_display(FIELD_REC *element);

/* Arrays and the window stack: a cleared widget's column arrow hidden; the
   "qor_name" field of the screen just opened filled; the zoom view resumed; a widget just read
   starts the clock timer of its edit 57 and a scale's value is
   synchronised. */
void column_arrow_hide(WIDGET_REC *widget);
void field_timer_stop(SCREEN_REC *screen, int field_number);
void grid_copy_join(WIDGET_REC *copy, WIDGET_REC *source);
void widget_read_init(WIDGET_REC *widget);
void app_name_field();
void zoom_resume();
} // namespace join

#endif
