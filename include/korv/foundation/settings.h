/*
 * settings.h - the settings-file name, the database hook, and two addresses
 * the window layer records for the portable code.
 */
#ifndef KORV_SETTINGS_H
#define KORV_SETTINGS_H

#include <string>
#include <vector>

/* Database hook: request, integer, pointer. */
using dbi_hook_fn = int (*)(int request, int value, void *data);
/* Requests: 6 at close-down; 11 with 1 before a screen is written, its
   answer kept and sent again with 11 afterwards. */
enum { DBI_CLOSEDOWN = 6, DBI_SCREEN_WRITE = 11 };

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
/* A value of the settings file, by the platform's profile-string rules:
 * the default when the key is missing; at most size - 1 characters. */
std::string settings_value(const char *section, const char *key, const char *dflt, int size);

/* Hands a file to the print command of SMLPRINT through the device driver;
 * without one, says where the file is. The driver's answer, or -1. */
int print_command_run(const char *file);
/* The command for a file: the first "%s" of the setting replaced by the
 * single-quoted name. */
std::string print_command_text(const char *setting, const char *file);
/* The words of the setting as a program's arguments, without a shell: the
 * first word holding "%s" gets the file name there ("%%" is "%"), else the
 * name is the last argument. */
std::vector<std::string> print_command_argv(const char *setting, const char *file);
/* Runs the print command on a file and waits for it: 0, -2 when no print
 * command is set, -1 when it could not start or its exit status. */
int print_command_program(const char *file);

void main_args_store(void *address);
void *main_args_get();
void mdi_client_store(void *address);
void *mdi_client_get();

/* Test support. */
void settings_reset();

#endif
