/*
 * access.h - what a platform layer asks the platform interface core about
 * the records it serves: the element, widget and screen behind a platform
 * record, and the field model as the platform needs it (texts, lengths,
 * occurrences, states, option lists). The platform never reads the screen
 * model itself.
 */
#ifndef KORV_PI_ACCESS_H
#define KORV_PI_ACCESS_H

#include <cstdint>

#include "korv/pi/pi.h"
#include "korv/pi/platform.h"

struct DATA_REF;
struct PI_GROUP;
struct PI_OPTION_ITER;

/* Elements and widgets. */
PI_ELEMENT *sm_pi_element_of_ref(DATA_REF *ref);
void *sm_pi_ref_platform_rec(DATA_REF *ref);
int sm_pi_element_fieldno(PI_ELEMENT *element);
/* 1 for the horizontal scale (widget type 10). */
int sm_pi_element_type_is_10(PI_ELEMENT *element);
/* Kind PI_OBJ_ELEMENT: the element's record; PI_OBJ_SCREEN_FIELD: the
   record of that field's element on a PI_SCREEN; otherwise null. */
void *sm_pi_widget_platform_rec(int kind, void *object, int field_number);
PI_ELEMENT *sm_pi_widget_first(PI_WIDGET *widget);
FIELD_REC *sm_pi_widget_first_field(PI_WIDGET *widget);
WIDGET_REC *sm_pi_widget_object(PI_WIDGET *widget);
/* Made with its screen or shown since. */
int sm_pi_widget_is_flag4(PI_WIDGET *widget);
/* The committed width and height; 0, -2 without a widget. */
int sm_pi_widget_natural_sizes(PI_WIDGET *widget, int *width, int *height);
/* The kind of an element whose widget has none. */
int sm_pi_ref_widget_kind(DATA_REF *ref);
int sm_pi_element_natural_size(PI_ELEMENT *element, int *width, int *height);
int sm_pi_widget_attr_query(int code, void *out, int kind, void *object, int field_number);
int sm_pi_element_attr_flag(PI_ELEMENT *element, int which);
/* The widget picks by occurrence number: its drop-down list is its own
   occurrences. */
int sm_pi_element_widget_6968(PI_ELEMENT *element);
/* Its colour texts and flags (foreground and background null when unset). */
int sm_pi_element_colors(PI_ELEMENT *e, const char **foreground, const char **background, int *flags,
                         void **inherited);

/* Screens. Kinds of sm_pi_screen_of. */
enum { PSO_WIDGET = 1, PSO_ELEMENT = 2, PSO_LABEL = 8, PSO_SCREEN_OBJECT = 10, PSO_GROUP = 13, PSO_FRAME = 14 };
PI_SCREEN *sm_pi_screen_of(int kind, void *object);
/* The platform's record of a widget, element, label, group or screen
   object (kinds as above); null for a frame or without one. */
void *sm_pi_platform_rec_of(int kind, void *object);
int sm_pi_screen_cell_size(PI_SCREEN *screen, int *width, int *height);
/* The screen's window is not to be shown (it is loaded hidden). */
int sm_pi_screen_stays_hidden(PI_SCREEN *screen);
/* The screen was loaded hidden (request 788): the model keeps no flag
   word for it, its platform record does. */
int sm_pi_screen_flag3(SCREEN_REC *screen);
/* The second one-shot flag was armed when it was made: centre the window. */
int sm_pi_screen_flag14(PI_SCREEN *screen);
int sm_pi_screen_flag10(PI_SCREEN *screen);
void sm_pi_screen_set_flag10(PI_SCREEN *screen, int on);
/* The focused screen forgotten, unless it is this one or this one is gone. */
void sm_pi_focus_forget(PI_SCREEN *screen);
/* The selection shown in the current text field is the user's, for the
   next editing key to replace: the focus then leaves it where it is. */
void sm_pi_set_selection_pending(int on);
/* The focus is sent again at the next flush. */
void sm_pi_focus_sync_needed();
/* The platform scrolled an element's shared window to an occurrence (from
   0): the other arrays of its synchronised ring follow. */
void sm_pi_element_refill(PI_ELEMENT *element, int first);
/* An element made for its field, with the platform's record; null when
   the platform refused it. */
PI_ELEMENT *sm_pi_element_create(PI_ELEMENT *element, FIELD_REC *field);
int sm_pi_selection_pending();
/* Attribute texts and flags of the screen while it is built. */
const char *sm_pi_screen_attr(PI_SCREEN *screen, int code);
int sm_pi_screen_attr_flag(PI_SCREEN *screen, int code);
int sm_pi_screen_style(int32_t *word, PI_SCREEN *screen);
int sm_pi_screen_colors(PI_SCREEN *ps, const char **background, int *flags);
void sm_pi_screen_resized(PI_SCREEN *ps);
void sm_pi_screen_viewport_update(PI_SCREEN *ps);
void sm_pi_screen_scroll_cols(PI_SCREEN *ps, int offset, int extent);
void sm_pi_screen_scroll_rows(PI_SCREEN *ps, int offset, int extent);
int sm_pi_screen_min_size(PI_SCREEN *ps, int *width, int *height);
int sm_pi_screen_current_fieldno(SCREEN_REC *screen);
SCREEN_REC *sm_pi_window_stack();
SCREEN_REC *sm_pi_stack_next(SCREEN_REC *screen);
SCREEN_REC *sm_pi_display_list();

/* Lengths with units (a number and p, c, g, in or mm; grid units without
   one) and their pixels on a screen, clamped to 0-32767: 0, -1 for an
   unset length (pixels 0), or the platform's error. */
void sm_pi_parse_length(PI_LENGTH *out, const char *text);
int sm_pi_length_to_pixels(PI_SCREEN *screen, PI_WIDGET *widget, void *label_or_group, PI_LENGTH length, int axis,
                           int *pixels);
/* Work queued for a screen's next flush: 0, or -1 out of memory. */
enum { PI_WORK_GEOMETRY = 6 };
int sm_pi_screen_queue_work(PI_SCREEN *screen, int kind);

/* Queued field updates. */
struct PI_UPDATE;
PI_UPDATE *sm_pi_update_find(PI_SCREEN *screen, PI_ELEMENT *element, int occurrence, int kind);
/* The whole occurrence sent again at the next flush, without comparing. */
PI_UPDATE *sm_pi_element_queue_refresh(PI_ELEMENT *element, int occurrence);
/* The selected occurrences of a range marked again inside a redraw batch
   (count 0: every occurrence in use); nothing when none is selected. */
void sm_pi_element_repaint_range(PI_ELEMENT *element, int first, int count);

/* The field model. */
FIELD_REC *sm_pi_element_field(PI_ELEMENT *element);
int sm_pi_element_kind(PI_ELEMENT *element);
void *sm_pi_element_widget_platform_rec(PI_ELEMENT *element);
/* A slider's range: its low and high edits as decimals, and its places. */
double sm_pi_element_value_min(PI_ELEMENT *element);
double sm_pi_element_value_max(PI_ELEMENT *element);
int sm_pi_element_value_step(PI_ELEMENT *element);
int sm_pi_element_is_hidden(PI_ELEMENT *element);
/* Modes of sm_pi_element_text and sm_pi_occ_display_text. */
enum { PIT_ELEMENT = 2, PIT_FIELD = 5, PIT_REF = 6, PIT_REF_OCC = 7, PIT_FIELD_OCC = 9 };
/* The display text of an occurrence at the field's display length, in a
   rotating scratch buffer. Mode 2 (element), 5 (field), 6 (reference),
   7 (reference, occurrence), 9 (field, occurrence); occurrence 0: the
   element's own. Null for another mode. */
char *sm_pi_element_text(int mode, void *object, int occurrence = 0);
/* The same text not terminated, its length and display attribute. */
const char *sm_pi_occ_display_text(uint32_t *attribute, int *length, int mode, void *object, int occurrence = 0);
int sm_pi_field_inquire(SCREEN_REC *screen, int field_number, int code);
int sm_pi_field_bit_test(SCREEN_REC *screen, int field_number, int operation, int bit);
int sm_pi_ref_length(DATA_REF *ref);
int sm_pi_field_length(FIELD_REC *field);
int sm_pi_field_raw_length(FIELD_REC *field);
int sm_pi_field_number(FIELD_REC *field);
WIDGET_REC *sm_pi_field_widget(FIELD_REC *field);
FIELD_REC *sm_pi_ref_field(DATA_REF *ref);
FIELD_REC *sm_pi_screen_field_elem(SCREEN_REC *screen, int field_number, int element);
FIELD_REC *sm_pi_widget_element(WIDGET_REC *widget, int n);
int sm_pi_widget_element_count(WIDGET_REC *widget);
int sm_pi_field_occurrences_in_use(FIELD_REC *field);
int sm_pi_field_occurrence_count(FIELD_REC *field);
int sm_pi_field_is_right_justified(FIELD_REC *field);
int sm_pi_field_is_wrapped(FIELD_REC *field);
int sm_pi_field_widget_flag1(FIELD_REC *field);
/* A reference resolved on a screen, freed with its buffer. */
DATA_REF *sm_pi_ref_new(SCREEN_REC *screen, const char *name, int field_number, int element, int occurrence,
                        int mode);
void sm_pi_ref_free(DATA_REF *ref);
const char *sm_pi_widget_help_topic(WIDGET_REC *widget);
const char *sm_pi_widget_ext1_text(WIDGET_REC *widget);
char *sm_pi_field_data(DATA_REF *ref);
FIELD_REC *sm_pi_current_field();
int sm_pi_widget_is_hidden(WIDGET_REC *widget);
/* 0 shown, 1 hidden, 2 hidden and inactive, 3 anything else. */
int sm_pi_widget_visibility(WIDGET_REC *widget);
int sm_pi_widget_in_check_group(WIDGET_REC *widget);
int sm_pi_widget_in_radio_group(WIDGET_REC *widget);
int sm_pi_field_max_occurrences(SCREEN_REC *screen, int field_number);
int sm_pi_widget_max_occurrences(WIDGET_REC *widget);
int sm_pi_ref_occurrence_count(DATA_REF *ref);
int sm_pi_occ_data_length(FIELD_REC *field, int occurrence);
/* The whole text's length of a word-wrapped array; -1 for any other field. */
int sm_pi_wrap_text_length(FIELD_REC *field);
int sm_pi_widget_is_horizontal(WIDGET_REC *widget);
int sm_pi_field_row(FIELD_REC *field);
int sm_pi_field_column(FIELD_REC *field);
int sm_pi_widget_type(WIDGET_REC *widget);
int sm_pi_array_flag0(WIDGET_REC *widget);
int sm_pi_shift_flag0(WIDGET_REC *widget);
int sm_pi_option_is_plain(WIDGET_REC *widget);
int sm_pi_widget_size_to_contents(const WIDGET_REC *widget);
int sm_pi_elem_fieldno_of_occ(SCREEN_REC *screen, int field_number, int occurrence);
void sm_pi_widget_set_list_pos(FIELD_REC *field, int value);
int sm_pi_slider_geometry(WIDGET_REC *widget, int *horizontal, int *width, int *height);
int sm_pi_field_option_count(FIELD_REC *field);
int sm_pi_field_is_enabled(FIELD_REC *field);
/* An occurrence (0: the element's own) is selected. */
int sm_pi_occ_is_selected(PI_ELEMENT *element, int occurrence);
int sm_pi_field_is_default(FIELD_REC *field);
int sm_pi_widget_platform_kind(WIDGET_REC *widget);
int sm_pi_screen_in_design(SCREEN_REC *screen);

/* Option lists of option menus and combo boxes. */
PI_OPTION_ITER *sm_pi_option_iter_new(WIDGET_REC *widget, int flag, int flag2);
const char *sm_pi_option_iter_next(PI_OPTION_ITER *it);
int sm_pi_option_iter_value(PI_OPTION_ITER *it);
PI_OPTION_ITER *sm_pi_widget_selection_iter(PI_WIDGET *widget, int flag);
int sm_pi_widget_drop_pending(PI_ELEMENT *element);
/* changed 0: the selection of the element's field changed; else a click
   that drops the list down. */
int sm_pi_list_event(PI_ELEMENT *element, int changed);
/* The cursor sent to a field (kind 15: object a screen, with the field
   number) or an element (kind 2), at a first offset word. */
enum { PI_EV_OBJ_ELEMENT = 2, PI_EV_OBJ_SCREEN = 15 };
int sm_pi_queue_event_4131(int offset, int kind, void *object, int field_number);
/* The rows a shared window shows are to be asked for again. */
void sm_pi_widget_clear_visible_range(PI_ELEMENT *element);
/* The occurrences (from 0) a shared window shows, as the platform tells them. */
void sm_pi_widget_set_visible_range(PI_ELEMENT *element, int first, int count);
/* The widget's activation queued once. */
int sm_pi_widget_queue_4106(PI_ELEMENT *element);

#endif
