/*
 * install.h - the character display's installer, called once at start-up.
 */
#ifndef KORV_DISPLAY_INSTALL_H
#define KORV_DISPLAY_INSTALL_H

void display_install();

#endif
