/*
 * shapelists.h - the cursor's COLUMN_NAMES, UNIQUE, TYPE and DESCRIBE
 * settings, and what the column description does with them.
 */
#ifndef KORV_SHAPELISTS_H
#define KORV_SHAPELISTS_H

#include "korv/dmdriver.h"

/* COLUMN_NAMES: the variable that gets the name of column number (from 1). */
struct DM_COLUMN_NAME {
    DM_COLUMN_NAME *next;
    int number;
    char name[DM_NAME_SIZE];
};

/* UNIQUE: columns by number (from 1) and by name; "*" is every column. */
struct DM_INT_ENTRY {
    DM_INT_ENTRY *next;
    int number;
};
struct DM_UNIQUE_NAME {
    DM_UNIQUE_NAME *next;
    char name[DM_NAME_SIZE];
};
struct DM_UNIQUE_LIST {
    DM_INT_ENTRY *numbers;
    DM_UNIQUE_NAME *names;
};

/* TYPE: a column's type as the driver coded it. */
struct DM_TYPE_ENTRY {
    DM_TYPE_ENTRY *next;
    char name[DM_NAME_SIZE - 1]; /* at most 30 characters */
    int code;                    /* the driver's type code */
    char *text;                  /* the driver's type text (owned) */
};

/* DESCRIBE: a result column offered to the driver. */
struct DM_DESCRIBE_ENTRY {
    DM_DESCRIBE_ENTRY *next;
    char *name;  /* owned, at most 254 characters */
    char *type;  /* owned, null without a type word */
    int count;   /* 0 without a count word */
};

void dm_column_names_free(void **list);
int dm_column_names_add(void **list, int number, const char *name);
/* Writes the described column names into the COLUMN_NAMES variables. */
void dm_column_names_store(DM_CURSOR *cursor);

int dm_int_list_add(DM_INT_ENTRY **list, int number);
void dm_int_list_free(DM_INT_ENTRY **list);
int dm_unique_name_add(DM_UNIQUE_NAME **list, const char *name);
void dm_unique_list_free(void **list);
/* Whether a column is in the cursor's UNIQUE settings. */
bool dm_unique_wanted(const DM_CURSOR *cursor, const DM_RESULT_COLUMN *column);

void dm_type_list_free(void **list);
void dm_describe_list_free(DM_CURSOR *cursor);
/* Entries of the describe list, -1 without one. */
int dm_describe_count(const DM_CURSOR *cursor);
/* Offers entry n (from 1) to the driver with request 82; true when the
 * driver described the column from it. */
bool dm_describe_next(DM_CURSOR *cursor, int n);

/* Frees every list of this header that the cursor holds. */
void dm_shape_lists_free(DM_CURSOR *cursor);

#endif
