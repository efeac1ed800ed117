/*
 * fnbridge.h - the installed-function bridge: every installed C function and
 * hook is found by list type and name and called with the argument layout
 * of its call type; a name that is not installed runs a QPL procedure.
 */
#ifndef KORV_QPL_FNBRIDGE_H
#define KORV_QPL_FNBRIDGE_H

#include <cstdint>

#include "korv/foundation/installed.h"
#include "korv/qpl/calc.h"

/* Call types beyond the list numbers. */
enum {
    CT_FIELD = 15,
    CT_SCREEN = 16,
    CT_CONTROL = 17,
    CT_SCROLL = 18,
    CT_GROUP = 19,
    CT_PROTO = 20,
    CT_TIMER = 21,
    CT_CFGMGT = 26,
    CT_GRID = 29,
    CT_TABCARD = 30,
};
/* Status byte of the row a failed lookup returns. */
enum { FNC_NOT_FOUND = 255 };
/* Arguments of a prototype at most. */
enum { PROTO_ARGS_MAX = 6 };
/* Argument byte of a function that takes the raw call text. */
enum { ARG_KINDS_RAW = 254 };
/* QPL debugger events of the bridge: event 9 with a code. */
enum { DBG_EV_CALL = 9, DBG_CALL_BEGIN = 0, DBG_CALL_TEXT = 3, DBG_CALL_END = 4 };

/* The record of call types 15, 29 and 30: field number, text, occurrence,
   context, and the object id of a tab card. */
struct FUNC_EVENT {
    intptr_t field_number;
    char *text;
    intptr_t occurrence;
    intptr_t context;
    intptr_t object_id;
};

intptr_t installed_func_call(int call_type, FNC_ENTRY *entry, intptr_t value, void *data);
/* The same call as the foundation's caller cell makes it. */
intptr_t installed_row_call(int call_type, const FNC_ENTRY *row, intptr_t value, void *data);
const char *installed_func_call_string(int call_type, FNC_ENTRY *entry, intptr_t value, void *data);
double installed_func_call_real(int call_type, FNC_ENTRY *entry, intptr_t value, void *data);
/* The lookup result row (also when nothing was found), or null for a list
   type outside 15-30 or no name. The row lives until the next lookup. */
FNC_ENTRY *installed_func_lookup(int list_type, const char *name);
intptr_t installed_func_proto_call(FNC_ENTRY *entry, const char *text, int offset);
int installed_func_value_call(FNC_ENTRY *entry, QPL_VALUE *result, QPL_VALUE *args, int count);

/* The name of the last call (31 characters at most). */
const char *installed_func_name();

/* The QPL debugger hook: (class, event, object, value); its answer is not used. */
using qpl_debugger_hook_fn = int (*)(int event_class, int event, void *object, intptr_t value);
qpl_debugger_hook_fn &qpl_debugger_hook_cell();

/* Registers the QPL builtins. */
void fnbridge_install();
/* Test support: forgets the result cells, the object systems and the hook. */
void fnbridge_reset();

#endif
