/*
 * filebuiltins.cpp - the file, process and character-class helpers QPL may
 * call, registered as prototyped functions at start-up.
 */

#include "korv/foundation.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/startup.h"
#include "korv/install.h"

namespace {
// Lists the file, process and character-class functions that QPL may call and hands them to the
// installer in one go. Each row pairs a prototype string with its function, and the letters must
// match the C parameters: s for a string, i for an int. sm_tmpnam adds CALL_TEXT because it
// returns a string.
const BuiltinRow builtins[] = {
    {"sm_file_copy(s,s,s)", builtin_fn(sm_file_copy), CALL_PROTO},
    {"sm_file_move(s,s,s)", builtin_fn(sm_file_move), CALL_PROTO},
    {"sm_file_remove(s)", builtin_fn(sm_file_remove), CALL_PROTO},
    {"sm_file_exists(s)", builtin_fn(sm_file_exists), CALL_PROTO},
    {"sm_tmpnam()", builtin_fn(sm_tmpnam), CALL_PROTO | CALL_TEXT},
    {"sm_launch(s)", builtin_fn(sm_launch), CALL_PROTO},
    {"sm_isalnum(i)", builtin_fn(sm_isalnum), CALL_PROTO},
    {"sm_isalpha(i)", builtin_fn(sm_isalpha), CALL_PROTO},
    {"sm_iscntrl(i)", builtin_fn(sm_iscntrl), CALL_PROTO},
    {"sm_islower(i)", builtin_fn(sm_islower), CALL_PROTO},
    {"sm_ispunct(i)", builtin_fn(sm_ispunct), CALL_PROTO},
    {"sm_isupper(i)", builtin_fn(sm_isupper), CALL_PROTO},
    {"sm_tolower(i)", builtin_fn(sm_tolower), CALL_PROTO},
    {"sm_toupper(i)", builtin_fn(sm_toupper), CALL_PROTO},
};
} // namespace

void file_builtins_install()
{
    // The table has static storage, so its rows remain valid after this call.
    builtins_install(builtins);
}
