/*
 * cursortake.h - whether an element may take the cursor, as the display
 * asks it (through a cell that start-up fills) when it paints accelerators
 * and places the cursor.
 */
#ifndef KORV_EXECUTIVE_CURSORTAKE_H
#define KORV_EXECUTIVE_CURSORTAKE_H

struct FIELD_REC;

/* Non-zero when the element may take the cursor under the navigation
   flags, its screen current for the question. */
int field_can_take_cursor(FIELD_REC *element, int flags);

/* Non-zero when the occurrence an element shows counts as blank to the
   navigation (compatibility mode only), its screen current for the
   question; the display paints such an occurrence as empty. */
int element_occurrence_blank(FIELD_REC *element);

#endif
