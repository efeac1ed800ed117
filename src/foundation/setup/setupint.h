/*
 * setupint.h - setup variables, string options, start-up settings rows, the
 * installation directory, the terminal name and the user name.
 */
#ifndef KORV_SETUP_INTERNAL_H
#define KORV_SETUP_INTERNAL_H

#include "korv/wsrequests.h"
#include <cstddef>

#include "korv/setup.h"

#include "setupcodes.h"

enum { SM_ENTERTERM = 32768, SM_BADTERM = 32774, SM_ENTERTERM1 = 32800 };

/* The installation directory when nothing names one. */
#define SMBASE_DEFAULT "/korvimun"

/* Length of a multi-string including its closing empty string. */
size_t multi_string_size(const char *value);

const char *setup_var(int index);
/* Stores a copy of a multi-string (null unsets); 0, or -6 without memory. */
int setup_var_store(int index, const char *multi);
const char *setup_var_name(int index);
const char *soption_get(int index);
const char *soption_var_name(int index);

const char *startup_setting_key(int row);
bool startup_setting_filled_by_settings(int row);
int startup_setting_set(int row, const char *value);
const char *startup_setting_get(int row);
/* Moves each filled row with a target into it and empties the row. */
int startup_settings_apply();

const char *smbase_get();
void setup_values_release();
const char *env_lookup(const char *name);
const char *user_name_get();

/* Names of a list separated by '|' or ';', blanks around them dropped. */
using name_list_fn = int (*)(const char *name, void *user);
int name_list_each(char *list, name_list_fn fn, void *user);
int name_list_next(const char **cursor);

/* Resolves a value for the terminal type; may ask on the console. */
const char *terminal_type_choose(const char *value, int no_prompt);
char *terminal_name();
int terminal_prompted();

int pi_close_check();

/* The console the terminal-type prompt uses; empty cells: the process's own. */
struct ConsoleCells {
    int (*is_terminal)() = nullptr;
    int (*read_line)(char *buffer, size_t size) = nullptr;
    void (*write)(const char *text) = nullptr;
};
ConsoleCells &console_cells();

struct QFILE;
/* Reads one setup file (kind 9); with override clear, set values are kept. */
int setup_file_reader(QFILE *stream, int override);
/* Reads the whole setup in its order of precedence; the status of the
 * SMVARS file, or the negated failure of the SMSETUP file, or -6. */
int setup_read();
/* Once the setup is read: the libraries of SMFLIBS opened (a failed open
   answers its result minus 2) and the colour map of SMCOLMAP loaded. */
int setup_libraries_open();
/* setup_read, then the libraries, then the string options resolved for the
   terminal; answers setup_read's result or the libraries' error. */
int setup_options_apply();
int setup_read_done();
const char *release_text();

/* Test support: forget every value. */
void setup_reset();

#endif
