/*
 * celllist.h - the list of upward cells (cells.def) as start-up fills it
 * and as the cell test reads it.
 */
#ifndef KORV_MAIN_CELLLIST_H
#define KORV_MAIN_CELLLIST_H

struct CELL_ROW {
    const char *boundary; /* lower layer <- higher layer */
    const char *slot;     /* the slot as the list writes it */
    const char *provider; /* the provider, or why it is absent */
    bool built;           /* the provider is in this build */
    bool (*as_listed)();  /* the slot holds its provider (built) or is empty */
    void (*fill)();       /* puts the provider in the slot */
};

/* The rows of cells.def; the last one has a null boundary. */
const CELL_ROW *cell_list();

/* Fills every built cell of the list with its provider. */
void cell_list_fill();
/* Fills the rows of one record, named as the list writes it
   ("ldb_cells()"), for tests that join only that record. */
void cell_list_fill(const char *record);

#endif
