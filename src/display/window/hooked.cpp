/*
 * hooked.cpp - what the display hands to the executive's service hook: a
 * key's control string, a control string run in a nested loop.
 */
#include "korv/display/window.h"

#include "korv/display/display.h"
#include "korv/model/modelstate.h"
#include "winstack.h"

namespace {
enum { NO_HOOK = -1 };
} // namespace

int input_hook_key(int key)
{
    hook_fn hook = model().exec_service_hook;
    return hook ? hook(EXEC_KEY_RUN, &key) : NO_HOOK;
}

int input_hook_call(void *string)
{
    hook_fn hook = model().exec_service_hook;
    return hook ? hook(EXEC_NESTED_RUN, string) : NO_HOOK;
}

