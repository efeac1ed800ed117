/*
 * settings.h - the settings-file name, the database hook, and two addresses
 * the window layer records for the portable code.
 */
#ifndef KORV_SETTINGS_H
#define KORV_SETTINGS_H

/* Database hook: request, integer, pointer. */
using dbi_hook_fn = int (*)(int request, int value, void *data);
enum { DBI_CLOSEDOWN = 6 };

int dbi_hook_set(dbi_hook_fn fn);
dbi_hook_fn dbi_hook();

const char *settings_file_name();
void settings_file_name_set(const char *name);
/* Where the settings file is read from: the name itself when it holds a
 * directory, else the name in the installation directory. Lives until the
 * next call. */
const char *settings_file_path();
/* Stores the keys of "Korvimund Options" as start-up settings rows; a key that
 * cannot be stored goes into the environment instead. */
void settings_startup_read();

void main_args_store(void *address);
void *main_args_get();
void mdi_client_store(void *address);
void *mdi_client_get();

/* Test support. */
void settings_reset();

#endif
