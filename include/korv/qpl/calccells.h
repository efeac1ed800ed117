/*
 * calccells.h - the number and amount formats the calculator works with
 * (the screen model's by default, a test's own where it fakes them).
 */
#ifndef KORV_QPL_CALCCELLS_H
#define KORV_QPL_CALCCELLS_H

#include "korv/model/dataref.h"
#include "korv/props.h"

/* Id spaces: 1 the calculator's, 65 its element ids. */
enum { CALC_ID_SPACE = 1, CALC_ELEMENT_SPACE = 65 };
/* Object kinds of the id registry that are external objects. */
enum { OBJ_KIND_EXTERNAL = 13, OBJ_KIND_EXTERNAL2 = 14 };

struct CalcCells {
    /* Numbers and amounts: a real as text (static buffer); a decimal number
       read at a cursor; an amount text made a plain number in place; a
       reference's value as a real; a real stored into a reference by its
       edits or the format (0, or negative). */
    const char *(*double_format)(double value, const char *format, int places, const unsigned char *amount) = nullptr;
    double (*text_parse_double)(const char **cursor) = nullptr;
    void (*amount_text_to_number)(char *text, const unsigned char *amount) = nullptr;
    double (*dataref_double)(DATA_REF *ref) = nullptr;
    int (*dataref_store_double)(DATA_REF *ref, double value, const char *format) = nullptr;
};

CalcCells &calc_cells();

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
