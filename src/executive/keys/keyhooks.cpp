/*
 * keyhooks.cpp - calling key-input hooks by call type.
 */
#include "keyhooks.h"

#include <cstdint>

#include "korv/foundation/fncall.h"

const FNC_ENTRY *key_hook(int slot) { return callable_slot(slot); }

int key_hook_call(int call_type, const FNC_ENTRY *row, int value)
{
    if (!row)
        return 0;
    // An installed caller gets the row even when its func is null; that test guards only the
    // direct calls.
    if (installed_call_fn call = installed_call_cell())
        return static_cast<int>(call(call_type, row, value, nullptr));
    if (!row->func)
        return 0;
    // The cast must match the hook's real signature: these two types take no argument.
    if (call_type == HOOK_PLAYBACK || call_type == HOOK_TIMEOUT)
        return reinterpret_cast<int (*)()>(row->func)();
    return reinterpret_cast<int (*)(int)>(row->func)(value);
}
