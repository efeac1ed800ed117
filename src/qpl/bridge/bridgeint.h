/*
 * bridgeint.h - the bridge's engine-wide state and the calls its parts share.
 */
#ifndef KORV_BRIDGEINT_H
#define KORV_BRIDGEINT_H

#include <cstdint>

#include "korv/foundation/installed.h"
#include "korv/qpl/fnbridge.h"

enum { FUNC_NAME_MAX = 31, CALL_FLAGS_DEFAULT = CALL_NOT_INXFORM };

struct BridgeState {
    FNC_ENTRY result_row{};                 /* the row every lookup overwrites */
    char name[FUNC_NAME_MAX + 1] = {};      /* name part of the last call text */
    const char *string_result = nullptr;    /* text of the last string-result function */
    double real_result = 0;                 /* value of the last real-result function */
    qpl_debugger_hook_fn debugger = nullptr; /* the QPL debugger hook */
};
BridgeState &bridge_state();

/* One argument word of a prototyped call. */
struct ArgWord {
    const char *text;
    int32_t integer;
};

/* Calls fn with `count` words typed by the argument bits (set: text), and
   the result by the flag byte: a text or real goes to its cell (answer 0),
   void answers 0, otherwise the integer. */
intptr_t call_with_words(sm_func_t fn, unsigned kinds, int count, const ArgWord *words, unsigned flags);
/* Calls a row with the argument layout of its call type. */
intptr_t call_by_type(int call_type, const FNC_ENTRY &row, intptr_t value, void *data);

/* Name of a call text into the name buffer; the offset of its arguments. */
int call_name_take(const char *text);
/* Tells the debugger hook, when installed. */
void debugger_event(int code, void *object, intptr_t value);
/* The number of arguments of an argument byte (below its marker bit). */
int arg_count_of(unsigned kinds);

#endif
