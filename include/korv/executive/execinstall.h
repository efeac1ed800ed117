/*
 * execinstall.h - the executive's installers that start-up calls.
 */
#ifndef KORV_EXECUTIVE_INSTALL_H
#define KORV_EXECUTIVE_INSTALL_H

/* The edit-mask and date engines for the field-data layer. */
void edit_engines_install();

/* The data-entry loop and the cursor calls for the executive, key input,
   the field checks and the field store. */
void data_entry_install();

#endif
