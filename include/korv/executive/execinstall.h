/*
 * execinstall.h - the executive's installers that start-up calls.
 */
#ifndef KORV_EXECUTIVE_INSTALL_H
#define KORV_EXECUTIVE_INSTALL_H

#include <cstdint>

/* The data-entry loop and the cursor calls for the dialogs and QPL. */
void data_entry_install();
/* The cursor calls, sm_input and sm_sb_insert as QPL builtins. */
void cursor_builtins_install();


/* The model's card-function runner: a card's entry, exit, expose or hide
   function (CARD_CALL_*) with the reason bits, the debugger and the Java
   handler told around it; -1 when it moved the focus, else 0. */
struct WIDGET_REC;
int card_function_run(WIDGET_REC *card, int call, int reason);

/* The installed-function bridge that validation calls field, group, grid
   and check-digit functions through: lookup by list type and name (null:
   not installed), and the call by call type. Empty: no function runs. */
struct FNC_ENTRY;
using validation_lookup_fn = FNC_ENTRY *(*)(int list_type, const char *name);
using validation_call_fn = intptr_t (*)(int call_type, FNC_ENTRY *entry, intptr_t value, void *data);
validation_lookup_fn &validation_func_lookup();
validation_call_fn &validation_func_call();

/* The QPL text of a widget run for validation (field_text null for a
   grid): widget, field number, field text, occurrence, context; its
   answer. Empty: QPL texts do not run. */
using validation_qpl_fn = int (*)(void *widget, int field_number, char *field_text, int occurrence, int context);
validation_qpl_fn &validation_qpl_text_run();

/* The math edit of a widget or grid run for validation: field number,
   occurrence, edit text; 0 or the message number to report. Empty: math
   edits do not run. */
using validation_calc_fn = int (*)(int field_number, int occurrence, const char *text);
validation_calc_fn &validation_calc_assign();

/* The application's validate_pushbuttons setting: non-zero when screen
   validation also checks push buttons and list boxes without a selection
   kind. Empty: it never does. */
using validation_flag_fn = int (*)();
validation_flag_fn &validation_pushbuttons_setting();

/* The debugger hook told of field, group, grid and card events: class,
   event, object, value. Empty: nobody is told. */
using validation_debugger_fn = void (*)(int event_class, int event, void *object, int value);
validation_debugger_fn &validation_debugger();

#endif
