/*
 * qplscreen.h - a screen's own QPL text, for the window stack: compiled as
 * the current screen's module when it opens (its top-level code runs once)
 * and released when it closes; and a widget's QPL text, for validation.
 */
#ifndef KORV_QPL_QPLSCREEN_H
#define KORV_QPL_QPLSCREEN_H

/* Makes the text the current screen's module, or releases the module when
   text is null: 0, or -1 (a compile error has been shown). */
int qpl_screen_module_set(const char *text);

/* Runs the QPL text of a widget (its compiled records when it has them)
   as a temporary module whose first procedure gets the field number, the
   field's text, the occurrence and the context; for a grid (field_text
   null) it gets the field number, the occurrence and the context. Its
   answer: the procedure's integer result, -1 when it could not run, 0 when
   the widget has no QPL text. */
int qpl_widget_text_run(void *widget, int field_number, char *field_text, int occurrence, int context);

#endif
