/*
 * nametable.h - name tables the platform supplies (colours, fonts, links
 * of its settings), read row by row, sorted by name, looked up by name.
 */
#ifndef KORV_PI_NAMETABLE_H
#define KORV_PI_NAMETABLE_H

#include <cstdint>

struct PI_NAME_ROW {
    const char *name; /* the platform's text */
    intptr_t value;   /* a value or a pointer, as the platform gives it */
};

struct PI_NAME_TABLE {
    int32_t count;
    PI_NAME_ROW *rows;
};

/* What platforms 4-7 fill: the platform's own list and the row read. */
struct PI_KEY_LIST_REQ {
    void *list;
    PI_NAME_ROW row;
};

PI_NAME_TABLE *sm_pi_key_tables_read(int table);
/* The value of a name, else the name itself. */
intptr_t sm_pi_key_table_find(const char *name, const PI_NAME_TABLE *table);
void sm_pi_key_table_free(PI_NAME_TABLE *table);

#endif
