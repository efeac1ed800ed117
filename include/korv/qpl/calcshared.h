/*
 * calcshared.h - what the calculator's files share: its id spaces, the
 * application's switches for storing a value, the object-name resolvers.
 */
#ifndef KORV_QPL_CALCSHARED_H
#define KORV_QPL_CALCSHARED_H

#include "korv/props.h"

/* Id spaces: 1 the calculator's, 65 its element ids. */
enum { CALC_ID_SPACE = 1, CALC_ELEMENT_SPACE = 65 };
/* Object kinds of the id registry that are external objects. */
enum { OBJ_KIND_EXTERNAL = 13, OBJ_KIND_EXTERNAL2 = 14 };

/* The application's switches qor5_fmt_is_numeric and qor5_blank_not_numeric
   (how a value is stored into a field). */
bool calc_fmt_is_numeric();
bool calc_blank_not_numeric();

/* An object-name resolver: (id space, scope id or 0, name) gives an object
   id, PR_E_OBJECT (not mine) or another property error. */
using calc_resolver_fn = int (*)(int space, int scope, const char *name);
/* The resolvers of the builtin table, in order; the count through *count. */
const calc_resolver_fn *calc_resolvers(int *count);

#endif
