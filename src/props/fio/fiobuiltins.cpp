/*
 * fiobuiltins.cpp - the file functions QPL may call, registered as
 * prototyped functions at start-up.
 */
#include <cstdio>

#include "korv/fio.h"
#include "korv/foundation/installed.h"
#include "korv/install.h"
#include "korv/props/fio.h"

namespace {
struct Builtin {
    const char *prototype;
    sm_func_t function;
    unsigned char flags;
};

template <class F> sm_func_t fn(F *f) { return reinterpret_cast<sm_func_t>(f); }

const Builtin builtins[] = {
    {"sm_fio_open(s,s)", fn(sm_fio_open), CALL_PROTO},
    {"sm_fio_close(i)", fn(sm_fio_close), CALL_PROTO},
    {"sm_fio_puts(s,i)", fn(sm_fio_puts), CALL_PROTO},
    {"sm_fio_putc(i,i)", fn(sm_fio_putc), CALL_PROTO},
    {"sm_fio_gets(i,i)", fn(sm_fio_gets), CALL_PROTO | CALL_TEXT},
    {"sm_fio_getc(i)", fn(sm_fio_getc), CALL_PROTO},
    {"sm_fio_rewind(i)", fn(sm_fio_rewind), CALL_PROTO},
    {"sm_fio_error()", fn(sm_fio_error), CALL_PROTO},
    {"sm_fio_error_set(i)", fn(sm_fio_error_set), CALL_PROTO},
    {"sm_fio_f2a(s,s)", fn(sm_fio_f2a), CALL_PROTO},
    {"sm_fio_a2f(s,s)", fn(sm_fio_a2f), CALL_PROTO},
    {"sm_fio_editor(s)", fn(sm_fio_editor), CALL_PROTO},
};
constexpr int BUILTIN_COUNT = static_cast<int>(sizeof builtins / sizeof builtins[0]);
constexpr int PROTOTYPE_MAX = 32;

/* The installed rows keep the name pointers: the prototypes live here. */
char prototypes[BUILTIN_COUNT][PROTOTYPE_MAX];
} // namespace

void fio_builtins_install()
{
    FNC_ENTRY rows[BUILTIN_COUNT];
    for (int i = 0; i < BUILTIN_COUNT; ++i) {
        std::snprintf(prototypes[i], PROTOTYPE_MAX, "%s", builtins[i].prototype);
        rows[i] = FNC_ENTRY{prototypes[i], builtins[i].function, 0, builtins[i].flags, 0, 0};
    }
    int count = BUILTIN_COUNT;
    sm_install(LIST_PROTO, rows, &count);
}
