/*
 * execinstall.h - the executive's installers that start-up calls.
 */
#ifndef KORV_EXECUTIVE_INSTALL_H
#define KORV_EXECUTIVE_INSTALL_H

/* The edit-mask and date engines for the field-data layer. */
void edit_engines_install();

#endif
