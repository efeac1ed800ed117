/*
 * namelists.h - the cursor's ALIAS and FORMAT settings: entries by column
 * number and by column name, each with a text; and the lookups the row
 * distribution makes in them.
 */
#ifndef KORV_NAMELISTS_H
#define KORV_NAMELISTS_H

#include "korv/dmdriver.h"

/* One entry by column number (0 the first column). */
struct DM_NAME_BY_NUMBER {
    DM_NAME_BY_NUMBER *next; /* next entry */
    int number;              /* column number from 0 */
    char *text;              /* the mapped text (owned) */
};
/* One entry by column name. */
struct DM_NAME_BY_NAME {
    DM_NAME_BY_NAME *next;   /* next entry */
    char name[DM_NAME_SIZE]; /* column name, at most 31 characters */
    char *text;              /* the mapped text (owned) */
};
/* The pair of lists kept in alias_list and format_list. */
struct DM_NAME_LIST {
    DM_NAME_BY_NUMBER *numbers; /* entries by number, in order given */
    DM_NAME_BY_NAME *names;     /* entries by name, in order given */
};

/* 0, or DM_SM_MALLOC; the list is made on first use. */
int dm_name_list_add_number(void **list, int number, const char *text);
int dm_name_list_add_name(void **list, const char *name, const char *text);
void dm_name_list_free(void **list);
/* The entry's text, or null. */
const char *dm_name_list_find_number(const void *list, int number);
const char *dm_name_list_find_name(const void *list, const char *name);

/* The alias of a column (number from 1): its number's entry, else its
 * name's, else the column name. */
const char *dm_column_alias(const DM_CURSOR *cursor, const DM_RESULT_COLUMN *column);
/* The same over the FORMAT settings. */
const char *dm_column_format(const DM_CURSOR *cursor, const DM_RESULT_COLUMN *column);
/* The FORMAT entry of a column, or null when it has none. */
const char *dm_column_format_entry(const DM_CURSOR *cursor, const DM_RESULT_COLUMN *column);

#endif
