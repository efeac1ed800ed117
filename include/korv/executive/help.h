/*
 * help.h - help screens: help by name, the help keys of data entry, the
 * transfer list of item selection, the help state kept around nested
 * executives, and the online-help hook with its book-browser settings.
 */
#ifndef KORV_EXECUTIVE_HELP_H
#define KORV_EXECUTIVE_HELP_H

#include "korv/model/screen.h"

extern "C" {
int sm_hlp_by_name(const char *name);
int sm_transfer(const char *pairs);
/* The online-help hook of the book browser: 0 when the topic was shown. */
int sm_dynatext_help_hook(char *topic);
}

/* What the book browser is asked to show (platform operation 3084); a
   null directory or collection is one not set. */
struct HELP_BOOK {
    const char *books_dir;
    const char *collection;
    const char *topic;
};

/* Messages of help. */
enum { SM_HITANY = 32795, SM_NOHELP = 32797, SM_MAXHELP = 32798, SM_FRMHELP = 32841 };
/* Help screens open at most this deep. */
enum { HELP_LEVEL_MAX = 5 };

/* ITSEL, HARD_HELP, HARD_ITSEL, HELP, FHLP, CSHLP: 1 when a value was
   copied back into the calling field, else 0. */
int help_key_run(int key);
int help_show(int hard, int key);
int help_item_select(int hard);
/* -1 not opened, 1 a value copied back, 2 the calling screen closed meanwhile, else 0. */
int help_display(const char *name, int item_selection, FIELD_REC *field);

/* The help state saved on entry to a help screen or a nested executive
   (answering a token) and put back from it. */
int help_state_save();
void help_state_restore(int token);
/* The level of help screens now open (0 outside help). */
int help_level();

/* Settings of the engine's online-help hook. */
void dynatext_collection_set(const char *name);
void dynatext_books_dir_set(const char *directory);
const char *dynatext_default_collection();
const char *dynatext_books_dir();

/* Test support. */
void help_reset();

#endif
