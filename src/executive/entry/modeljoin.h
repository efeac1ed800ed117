/*
 * modeljoin.h - data entry's services for the window stack, kept apart
 * from the data-entry headers whose context names the window stack's
 * header also defines.
 */
#ifndef KORV_MODELJOIN_H
#define KORV_MODELJOIN_H

/* Field exit without validation, and field entry, of the current field. */
int field_exit_unvalidated(int flags);
void field_reenter(int flags);

/* Fills the window stack's cells with the two above and the cursor home. */
void window_entry_join();

#endif
