/*
 * dmlibs.h - the driver and model libraries named in the settings file.
 */
#ifndef KORV_DMLIBS_H
#define KORV_DMLIBS_H

#include "korv/dmdriver.h"

/* What the loader keeps of an open library (driver_lib, model_lib). */
struct DM_LIBRARY {
    void *handle;
};

enum { DM_MODEL_SERVICE_SLOTS = 63 };

/* Loads every engine of [databases] installed and makes the default one
 * current; the engine made current, or null. */
DM_ENGINE *dm_libraries_load();
int dm_driver_dll_load(const char *name);
int dm_model_dll_load(const char *name);
int dm_dll_open(const char *path, DM_LIBRARY **lib);
/* "$SMBASE" (not followed by a letter or digit) replaced by the
 * installation directory; empty when longer than 257 characters. */
const char *dm_dll_path_expand(const char *path);
void *dm_dll_proc(DM_LIBRARY *lib, const char *name, const char *path);
void dm_dll_close(DM_LIBRARY *lib);
void dm_set_model_services(const void *table);
const void *dm_model_services();
/* "dm_<family>1" of the engine, or the empty text. */
const char *dm_model_function_name(const char *engine_name);
/* Test support: forget the model service table. */
void dm_libraries_reset();
/* Loads the transaction-processing monitor of [xa monitor] and makes its
 * hook the XA hook: 0, or -1 when none is named or it was refused. */
int dm_xa_monitor_load();
/* Test support: the monitor unloaded and its hook removed. */
void dm_xa_monitor_reset();

#endif
