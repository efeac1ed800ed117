/*
 * family.h - the handler table inside the property system: its order, the
 * sort after a registration, and the rows serving one (property, kind) pair.
 */
#ifndef KORV_PROPS_FAMILY_H
#define KORV_PROPS_FAMILY_H

#include "propstate.h"

/* Order of the handler table: property id, kind, then builtin (0 first). */
int sm_prop_row_compare(const PROP_HANDLER_ROW *a, const PROP_HANDLER_ROW *b);
/* Sorts the table when a registration left it unsorted. */
void prop_table_sort();
/* The first row of a (property, kind) pair and the number of its rows;
   null and 0 when no family serves the pair. */
const PROP_HANDLER_ROW *prop_rows_find(int prop_id, int kind, int *count);

#endif
