/*
 * appfuncs.h - the functions of the application built with this engine, and
 * the cells through which they reach the layers above the foundation.
 * Start-up installs them once with app_functions_install.
 */
#ifndef KORV_FOUNDATION_APPFUNCS_H
#define KORV_FOUNDATION_APPFUNCS_H

/* What the application's functions call of the layers above. */
struct AppFuncCells {
    /* Text of property prop of the object named by spec; null when none. */
    const char *(*prop_text)(const char *spec, int prop) = nullptr;
    /* Calls a QPL procedure with its argument text. */
    int (*qpl_call)(const char *call) = nullptr;
    /* Stores a text into an occurrence of a field by name. */
    int (*put_occurrence)(const char *field, int occurrence, const char *text) = nullptr;
    /* Opens the help file at a context (0: the contents). */
    int (*help_open)(const char *file, long context) = nullptr;
    /* Rings the terminal's bell. */
    void (*bell)() = nullptr;
};
AppFuncCells &app_func_cells();

/* Installs the application's lists once; a second call does nothing. */
void app_functions_install();

/* The functions, as QPL calls them. */
int mkdirs(char *path);
int wtk_rmdir(char *path);
int splitTif(char *input, char *prefix);
char *findExecutable(char *document);
char *getEnvVar(char *name);
char *getIniVar(char *ignored);
int setIniVar(char *section, char *key, char *value);
int listDirectory(char *directory, char *field);
int getODBCDataSourceNames(char *prefix, char *field);
int get_current_key();
int wtk_CreateProcess(char *command, char *mode);
char *int_to_ascii(int code);
char *wtk_WinHelp(char *context);
int modulus(int a, int b);
int app_key_change_hook(int key);

/* Results of splitTif. */
enum { SPLIT_OK = 0, SPLIT_COPY_FAILED = -1, SPLIT_OUTPUT_FAILED = -2 };

/* Test support: forget the state and empty the cells. */
void app_functions_reset();

#endif
