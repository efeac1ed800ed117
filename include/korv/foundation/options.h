/*
 * options.h - the table of numbered behaviour options read and set with
 * sm_option (the option numbers are the engine's constants), and the setup
 * values by name.
 */
#ifndef KORV_OPTIONS_H
#define KORV_OPTIONS_H

#include <cstdint>

#include "korv/foundation.h"

enum {
    F_EXTREC = 0,
    F_EXTOPT = 1,
    F_EXTSEP = 2,
    FCASE = 26,
    ENTEXT_OPTION = 37,
    DECIMAL_PLACES = 78,
    CLOSELAST_OPT = 82,
    TOOLBAR_DISPLAY = 84,
    TOOLTIP_DISPLAY = 85,
    OCTAL_SUPPORT = 88,
    LISTBOX_SELECTION = 90,
};

enum { OPTION_COUNT = 92, OPTION_READ_ONLY = 65535 };

/* Current value without the store path; code must lie in 0..91. */
int32_t option_value(int code);
/* Where that value lives, for a reader asking on every script call: it
   stays there for the whole run (a reset rewrites it in place). */
const int32_t *option_cell(int code);

/* Test support: every option back to its default. */
void options_reset();

/* A setup variable or string option by its variable name ("SMBASE",
 * "SMFEXTENSION"); null when not set. */
const char *setup_value(const char *variable);

#endif
