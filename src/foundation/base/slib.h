/*
 * slib.h - the list of loaded shared libraries; a function name is looked up
 * across all of them, most recently loaded or requested first.
 */
#ifndef KORV_SLIB_H
#define KORV_SLIB_H

#include "korv/foundation.h"

using slib_each_fn = void *(*)(const char *file_name, void *handle, int zero, void *user);
void *slib_each(slib_each_fn fn, void *user);
void slib_load_startup();
void slib_unload_all();

#endif
