/*
 * calcref.h - the calculator's reference reader: turns a reference text
 * (name or "#n", subscripts, substring, window and block qualifiers,
 * property) into a parsed reference record for the screen model.
 */
#ifndef KORV_CALCREF_H
#define KORV_CALCREF_H

#include "calcmsg.h"
#include "korv/model/dataref.h"
#include "korv/qpl/modelcells.h"

/* The same parse without resolving anything; text left over is SM_EXCESS. */
int calc_reference_check(const char *text, int field_number, int flags);

#endif
