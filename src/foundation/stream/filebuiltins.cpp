/*
 * filebuiltins.cpp - the file, process and character-class helpers QPL may
 * call, registered as prototyped functions at start-up.
 */
#include <cstdio>

#include "korv/foundation.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/startup.h"
#include "korv/install.h"

namespace {
struct Builtin {
    const char *prototype;
    sm_func_t function;
    unsigned char flags;
};

template <class F> sm_func_t fn(F *f) { return reinterpret_cast<sm_func_t>(f); }

const Builtin builtins[] = {
    {"sm_file_copy(s,s,s)", fn(sm_file_copy), CALL_PROTO},
    {"sm_file_move(s,s,s)", fn(sm_file_move), CALL_PROTO},
    {"sm_file_remove(s)", fn(sm_file_remove), CALL_PROTO},
    {"sm_file_exists(s)", fn(sm_file_exists), CALL_PROTO},
    {"sm_tmpnam()", fn(sm_tmpnam), CALL_PROTO | CALL_TEXT},
    {"sm_launch(s)", fn(sm_launch), CALL_PROTO},
    {"sm_isalnum(i)", fn(sm_isalnum), CALL_PROTO},
    {"sm_isalpha(i)", fn(sm_isalpha), CALL_PROTO},
    {"sm_iscntrl(i)", fn(sm_iscntrl), CALL_PROTO},
    {"sm_islower(i)", fn(sm_islower), CALL_PROTO},
    {"sm_ispunct(i)", fn(sm_ispunct), CALL_PROTO},
    {"sm_isupper(i)", fn(sm_isupper), CALL_PROTO},
    {"sm_tolower(i)", fn(sm_tolower), CALL_PROTO},
    {"sm_toupper(i)", fn(sm_toupper), CALL_PROTO},
};
constexpr int BUILTIN_COUNT = static_cast<int>(sizeof builtins / sizeof builtins[0]);
constexpr int PROTOTYPE_MAX = 24;

/* The installed rows keep the name pointers: the prototypes live here. */
char prototypes[BUILTIN_COUNT][PROTOTYPE_MAX];
} // namespace

void file_builtins_install()
{
    FNC_ENTRY rows[BUILTIN_COUNT];
    for (int i = 0; i < BUILTIN_COUNT; ++i) {
        std::snprintf(prototypes[i], PROTOTYPE_MAX, "%s", builtins[i].prototype);
        rows[i] = FNC_ENTRY{prototypes[i], builtins[i].function, 0, builtins[i].flags, 0, 0};
    }
    int count = BUILTIN_COUNT;
    sm_install(LIST_PROTO, rows, &count);
}
