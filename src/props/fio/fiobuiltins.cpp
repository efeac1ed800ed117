/*
 * fiobuiltins.cpp - the file functions QPL may call, registered as
 * prototyped functions at start-up.
 */

#include "korv/fio.h"
#include "korv/foundation/installed.h"
#include "korv/install.h"
#include "korv/props/fio.h"

namespace {
// Lists the file functions as rows of a prototype text, a function pointer and call flags;
// fio_builtins_install hands the table over in one call. The letters in brackets must agree with
// the C parameters, s for a string and i for an int, as in sm_fio_puts(s,i). The row of
// sm_fio_gets, which answers text, also carries CALL_TEXT.
const BuiltinRow builtins[] = {
    {"sm_fio_open(s,s)", builtin_fn(sm_fio_open), CALL_PROTO},
    {"sm_fio_close(i)", builtin_fn(sm_fio_close), CALL_PROTO},
    {"sm_fio_puts(s,i)", builtin_fn(sm_fio_puts), CALL_PROTO},
    {"sm_fio_putc(i,i)", builtin_fn(sm_fio_putc), CALL_PROTO},
    {"sm_fio_gets(i,i)", builtin_fn(sm_fio_gets), CALL_PROTO | CALL_TEXT},
    {"sm_fio_getc(i)", builtin_fn(sm_fio_getc), CALL_PROTO},
    {"sm_fio_rewind(i)", builtin_fn(sm_fio_rewind), CALL_PROTO},
    {"sm_fio_error()", builtin_fn(sm_fio_error), CALL_PROTO},
    {"sm_fio_error_set(i)", builtin_fn(sm_fio_error_set), CALL_PROTO},
    {"sm_fio_f2a(s,s)", builtin_fn(sm_fio_f2a), CALL_PROTO},
    {"sm_fio_a2f(s,s)", builtin_fn(sm_fio_a2f), CALL_PROTO},
    {"sm_fio_editor(s)", builtin_fn(sm_fio_editor), CALL_PROTO},
};
} // namespace

void fio_builtins_install()
{
    builtins_install(builtins);
}
