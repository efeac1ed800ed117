/*
 * globals.h - named global variables: "@" texts with an element length and
 * an occurrence count, kept in a sorted list, optionally refreshed by a
 * callback before every read.
 */
#ifndef KORV_GLOBALS_H
#define KORV_GLOBALS_H

#include <cstdint>

#include "korv/model/reftypes.h"

using global_refresh_fn = int (*)(const char *name, int32_t arg1, int32_t arg2, char *data, int length, int count);

struct GLOBAL_VAR {
    GLOBAL_VAR *next;
    global_refresh_fn refresh;
    int32_t refresh_arg2;
    int32_t refresh_arg1;
    VAR_DESC descriptor;
    int32_t zero;
    char name[1]; /* name without "@", NUL, then the data */
};

int global_var_create_cb(const char *name, int element_length, int count, int32_t refresh_arg1,
                         global_refresh_fn refresh, int32_t refresh_arg2);
int global_var_create(const char *name, int element_length, int count);
DATA_REF *global_var_lookup(DATA_REF *ref, const char *name, int occurrence);
int global_var_delete(const char *name);
int global_vars_builtin_create();
void global_vars_free();

#endif
