/*
 * entrycells.h - what data entry reaches outside its own files: the
 * services of the transaction manager (grids: gridservices.h). Each cell is filled by its owner; an empty cell is
 * that service absent, and data entry does without it.
 */
#ifndef KORV_ENTRYCELLS_H
#define KORV_ENTRYCELLS_H

#include "inputstate.h"

/* Services of the layers around data entry. */
struct ServiceCells {
    /* Transaction manager's field-event callback. */
    int (*field_event)(int request, int key, int field, int value, FIELD_REC *element) = nullptr;
};

struct EntryCells {
    ServiceCells services;
};

EntryCells &entry_cells();
void entry_cells_reset();
/* The display's bell. */
void input_bell();

#endif
