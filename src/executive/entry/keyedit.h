/*
 * keyedit.h - the default key handler, the handlers of text fields, and
 * the in-field editing they share.
 */
#ifndef KORV_KEYEDIT_H
#define KORV_KEYEDIT_H

#include "inputstate.h"
#include "korv/executive/fieldselect.h"

int input_key_default(KEY_EVENT *event);
int key_text_field(KEY_EVENT *event);
int key_wordwrap_field(KEY_EVENT *event);
int key_combo_field(KEY_EVENT *event);
/* Word-wrapped fields (the model's word-wrap engine): a key with the
   occurrence's protection bits, a typed character, and a data offset mapped
   onto its line (0, or -1 when it maps nowhere). */
int wordwrap_key(KEY_EVENT *event, int protection);
int wordwrap_char(KEY_EVENT *event);
int wordwrap_locate(FIELD_REC *element, int offset);
int text_char_put(KEY_EVENT *event);
int field_advance(KEY_EVENT *event, int validate);
/* 0, or -2 when an exit failed (a positive exit result is passed on). */
int field_exit_for_key(int key, int context, int validate);
int selection_delete(FIELD_REC *element);
void cursor_to_offset(FIELD_REC *element, int offset);
int field_cursor_fit(FIELD_REC *element, int offset);
void field_selection_set();
/* IN_RESET 2: the cursor onto the field's significant text. */
void cursor_at_entry(FIELD_REC *element);

#endif
