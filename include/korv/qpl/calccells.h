/*
 * calccells.h - cells through which the calculator reaches services that
 * are owned elsewhere: the number and amount formats of the screen model,
 * the object ids and properties of the property system, and a few states of
 * the executive and the menus. Each owner fills its cells; an empty cell is
 * that service being absent.
 */
#ifndef KORV_QPL_CALCCELLS_H
#define KORV_QPL_CALCCELLS_H

#include "korv/model/dataref.h"

/* Property error codes and fixed object ids the builtins use. */
enum { PR_E_OBJID = -3, PR_E_OBJECT = -4 };
enum { PR_APPLICATION = 2147483647, PR_CURSCREEN_OR_LDB = 2147483645 };
/* Id spaces: 1 the calculator's, 65 its element ids. */
enum { CALC_ID_SPACE = 1, CALC_ELEMENT_SPACE = 65 };
/* Object kinds of the id registry that are external objects. */
enum { OBJ_KIND_EXTERNAL = 13, OBJ_KIND_EXTERNAL2 = 14 };
/* Requests to the character-mode menu service around a C call. */
enum { MENU_BAR_OFF = 9, MENU_BAR_ON = 10 };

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

    /* Property system: message of an error code; id conversion between
       spaces; widgets, screens and local data blocks by name or number (an
       id, or a negative PR_E_ code); the registry kind of an id (-1 none);
       the application's QOR5 compatibility properties. */
    int (*prop_error_msgno)(int code) = nullptr;
    int (*prop_objid_convert)(int target_space, int source_space, int id) = nullptr;
    int (*prop_widget_id)(int space, int scope, const char *name) = nullptr;
    int (*prop_widget_num_id)(int space, int scope, int field_number) = nullptr;
    int (*prop_screen_id)(int space, const char *name, int n) = nullptr;
    int (*prop_screen_num_id)(int space, int n) = nullptr;
    int (*prop_ldb_id)(int space, const char *name) = nullptr;
    int (*prop_objid_kind)(int space, int id) = nullptr;
    int (*fmt_is_numeric)() = nullptr;    /* PR_QOR5_FMT_IS_NUMERIC */
    int (*blank_not_numeric)() = nullptr; /* PR_QOR5_BLANK_NOT_NUMERIC */

    /* Executive: the I_INXFORM state (functions with flag 0x02 are not
       called while it is set). Menus: the character-mode menu service for
       MENU_BAR_OFF (answers non-zero when it took the bar off) and
       MENU_BAR_ON. */
    int (*inxform)() = nullptr;
    int (*menu_bar_service)(int request) = nullptr;
};

CalcCells &calc_cells();

/* An object-name resolver: (id space, scope id or 0, name) gives an object
   id, PR_E_OBJECT (not mine) or another property error. */
using calc_resolver_fn = int (*)(int space, int scope, const char *name);
/* The resolvers of the builtin table, in order; the count through *count. */
const calc_resolver_fn *calc_resolvers(int *count);

#endif
