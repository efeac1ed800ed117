/*
 * hooked.cpp - what the display hands to the executive's
 * service hook: a window opened with its AUTO string, a key's control
 * string, a control string run in a nested loop.
 */
#include "korv/display/window.h"

#include "korv/display/display.h"
#include "korv/model/modelstate.h"
#include "winstack.h"

namespace {
enum { NO_HOOK = -1 };
} // namespace

extern "C" int sm_window_open_hooked(const char *text)
{
    if (hook_fn hook = model().exec_service_hook)
        return hook(EXEC_WINDOW_OPEN, const_cast<char *>(text));
    return sm_window_open_spec(text, WOPEN_WINDOW);
}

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

