/*
 * conndlg.h - the connection dialogs "dmcheng", "dmconn" and "dmconold",
 * their screen, field and button functions, dm_connect and dm_filebox.
 */
#ifndef KORV_CONNDLG_H
#define KORV_CONNDLG_H

#include <string>

/* Dialog modes: the menu commands. */
enum { DLG_NONE = 0, DLG_CONNECT = 1, DLG_CLOSE = 2, DLG_IMPORT = 3, DLG_DEFAULT = 4 };

extern "C" {
/* Connects to the engine by its kind; without both names the engine
   dialog opens. */
int dm_connect(const char *engine, const char *connection);
int dm_ok_dmcheng(char *button);
int dm_ok_dmconn(char *button);
int dm_cancel_dmcheng(char *button);
int dm_cancel_dmconn(char *button);
int dm_browse_dmconn(char *button);
/* The chosen path in a 256-byte buffer, empty when nothing was chosen. */
char *dm_filebox(const char *directory, const char *pattern, const char *title, int options);
/* Screen functions. */
int dm_get_eng_names(char *screen, int flags);
int dm_scr_dmcheng(char *screen, int flags);
int dm_scr_dmconn(char *screen, int flags);
/* Field functions. */
int dm_ff_dmcheng(int field_number, char *text, int occurrence, int flags);
int dm_ff_dmconn(int field_number, char *text, int occurrence, int flags);
int dm_get_con_info(int field_number, char *text, int occurrence, int flags);
int dm_valid_connect(int field_number, char *text, int occurrence, int flags);
int dm_update_connection_elements(int field_number, char *text, int occurrence, int flags);
}

/* A value as a single-quoted literal: quotes and backslashes escaped. */
std::string dm_quoted_literal(const std::string &value);
/* A new connection name: "dm_", the engine's first three characters, the
   first number from 0 that names no connection yet, "_conn". */
std::string conndlg_new_name(const std::string &engine);
void conndlg_tables_install();
/* Menu command 1 (the engine dialog) or 2-4 through "dmconold". */
int conndlg_handle(int command);
int conndlg_mode();
/* Whether the connections about to close (an engine's, or all engines' when
   it is empty; one, or all of them when it is empty) may go: closing the
   one the application uses (an engine's default, else its first) is asked
   first. */
bool conndlg_close_confirmed(const std::string &engine, const std::string &connection);
void conndlg_reset();

#endif
