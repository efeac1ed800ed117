/*
 * dbbuiltins.h - builtins of the database menu: text files for procedures,
 * the statement trace, the editor and the menu's upkeep.
 */
#ifndef KORV_DBBUILTINS_H
#define KORV_DBBUILTINS_H

extern "C" {
/* Slot 0..9, -1 when the file cannot be opened, -2 when all are taken. */
int dm_qpl_fopen(const char *name, const char *mode);
/* 0; -1 slot outside 0..9, -2 free slot, -3 close failed. */
int dm_qpl_fclose(int slot);
/* The text and a newline: 0, -1, -2, or -3 when the write failed. */
int dm_qpl_fputs(int slot, const char *text);
/* The next line (at most 253 characters, the newline when it fits), or
 * the empty text. */
char *dm_qpl_fgetline(int slot);
int dm_editor(const char *name);
int dm_trace(const char *event, const char *text, int number);
int sm_tm_trace(int flag);
int dm_conndlg_install(void);
/* Menu commands 2 close, 3 import, 4 default connection: with one
 * connection open they act at once; -1 when a choice would need the
 * dialog. */
int dm_handle_connect(int command);
}

/* Test support: closes every file slot. */
void dm_qpl_files_reset();

#endif
