/*
 * editmasks.h - what the layers above use of the executive's edit masks:
 * a reference's stored data turned into the text its mask shows, and back.
 */
#ifndef KORV_EXECUTIVE_EDITMASKS_H
#define KORV_EXECUTIVE_EDITMASKS_H

#include "korv/model/reftypes.h"

/* The reference's data becomes the display text; for a reference to an
 * element that shows it, the element's text too. */
void editmask_merge(DATA_REF *ref);
/* The reference's text becomes its data (literals removed). */
void editmask_strip(DATA_REF *ref);

#endif
