/*
 * installint.h - the installed function lists (15-30) and single-hook slots
 * (1-14, 100-106) behind sm_install, and the cells through which their
 * side effects reach the executive.
 */
#ifndef KORV_INSTALL_INTERNAL_H
#define KORV_INSTALL_INTERNAL_H

#include <cstddef>

#include "korv/foundation/installed.h"

enum { ARG_KINDS_BAD = 255, ARG_KINDS_MAX = 6 };

/* Messages shown when a scrolling function refuses to start. */
enum { SM_INSTDEFSCRL = 32831, SM_INSTSCROLL = 32832 };

/* A scrolling function as sm_install starts it: (no array, 0). */
using scroll_start_fn = int (*)(void *array, int operation);

/* The argument-kind byte of a name, from its prototype; 0 without one. */
unsigned char arg_kinds_of(const char *name);

sm_func_t cfunc_address_lookup(const char *name);

/* Test support: empties every list and slot. */
void install_reset();

#endif
