/*
 * colours.h - the colour names the core derives from a field's display
 * attribute, for the platform layer's drawing of single occurrences.
 */
#ifndef KORV_PI_COLOURS_H
#define KORV_PI_COLOURS_H

#include "korv/model/reftypes.h"

/* 1, or 0 when the reference names no field element. Names are the
   core's, valid until its colour names change; null for no colour. */
int sm_pi_ref_colors(DATA_REF *ref, const char **foreground, const char **background);

#endif
