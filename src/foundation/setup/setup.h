/*
 * setup.h - setup variables, string options, start-up settings rows, the
 * installation directory, the terminal name and the user name.
 */
#ifndef KORV_SETUP_INTERNAL_H
#define KORV_SETUP_INTERNAL_H

#include <cstddef>

#include "korv/setup.h"

/* Setup variables; each value is a multi-string (strings ended by an empty
 * one). */
enum {
    SI_SETUP = 0,
    SI_TERM = 1,
    SI_MSGS = 2,
    SI_KEY = 3,
    SI_VIDEO = 4,
    SI_FLIBS = 5,
    SI_DICNAME = 6,
    SI_INICTRL = 7,
    SI_UNITS = 9,
    SI_SMMSGS = 10,
    SI_FMMSGS = 11,
    SI_QMMSGS = 12,
    SI_QXMSGS = 13,
    SI_UTMSGS = 14,
    SI_DMMSGS = 15,
    SI_TPMSGS = 16,
    SI_TPQIF = 17,
    SI_COLMAP = 18,
    SI_REM = 20,
    SI_QPLMODS = 21,
    SETUP_VAR_COUNT = 22,
};

/* String options. */
enum {
    SO_FEXTENSION = 0,
    SO_LPRINT = 1,
    SO_PATH = 2,
    SO_EDITOR = 3,
    SO_LDBLIBNAME = 4,
    SO_LDBNAME = 5,
    SO_VIEWER = 6,
    SO_STARTSCREEN = 7,
    SO_TPMONLIST = 8,
    SO_TPCLIPFILE = 9,
    SO_REXTENSION = 10,
    SO_RBHOST = 11,
    SO_RBPORT = 12,
    SO_RBCONFIG = 13,
    SO_JAVAFACTORY = 15,
    SO_JAVAEDITOR = 16,
    SO_JAVALIBRARY = 17,
    SO_JAVACOMPILE = 18,
    SO_COMPONENTPREFIX = 19,
    SO_IBMVJAVA = 20,
    SO_TPINIT = 21,
    SO_IBMWSADMIN = 22,
    SOPTION_COUNT = 23,
};

/* Start-up settings rows. */
enum {
    SET_SMBASE = 0,
    SET_SMTERM = 1,
    SET_SMPATH = 2,
    SET_SMVARS = 3,
    SET_SMUSER = 4,
    STARTUP_ROWS = 22,
};

enum { TERMINAL_NAME_SIZE = 30, USER_NAME_MAX = 8 };
enum { SM_ENTERTERM = 32768, SM_BADTERM = 32774, SM_ENTERTERM1 = 32800 };
enum { WS_CLOSE_QUERY = 4612 };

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
int setup_read_done();
/* A setup variable or string option by its variable name; SMBASE too. */
const char *setup_value_of(const char *variable);
const char *release_text();

/* Test support: forget every value. */
void setup_reset();

#endif
