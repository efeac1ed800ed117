/*
 * fieldevents.h - the cells through which validation, field entry and
 * data entry tell the transaction manager about fields.
 */
#ifndef KORV_EXECUTIVE_FIELDEVENTS_H
#define KORV_EXECUTIVE_FIELDEVENTS_H

struct FIELD_REC;

/* As validation calls it: request (6 after a field's validation, 8 on
   field entry), context, field number, occurrence, the field's text
   (validation only); a negative answer fails the validation. Empty: no
   transaction manager. */
using validation_tm_fn = int (*)(int request, int context, int field, int occurrence, const char *text);
validation_tm_fn &validation_tm_field_event();

/* As data entry calls it: request 7, whether INSL and DELL may change an
   entry- or clear-protected array (non-zero allows), key, field number, 0,
   element. A typed character reaches the transaction manager once, as the
   model's data change. */
using entry_tm_fn = int (*)(int request, int key, int field, int value, FIELD_REC *element);
entry_tm_fn &entry_tm_field_event();

#endif
