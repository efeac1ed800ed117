/*
 * pistate.cpp - the core's state record, its allocation, and the cells
 * through which the screen manager and the platform layer reach the core.
 */
#include "pistate.h"

#include <cstdlib>
#include <cstring>

#include "korv/foundation/fcells.h"
#include "korv/foundation/termout.h"

// Holds the platform core's single state record and the small services built on it. The record is
// a function-local static, made on the first call and shared by everyone who takes the reference.
// pi_alloc uses the record's allocator or else malloc, while pi_free hands blocks to std::free, so
// an installed allocator must return blocks that free accepts.
PI_STATE &pi_state()
{
    static PI_STATE state;
    return state;
}

void *pi_alloc(size_t size)
{
    auto alloc = pi_state().alloc;
    return alloc ? alloc(size) : std::malloc(size);
}

void pi_free(void *block) { std::free(block); }

char *pi_strdup(const char *text)
{
    size_t n = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(pi_alloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

int pi_platform(int operation, int value, void *data)
{
    pi_call_fn callback = pi_state().callback;
    return callback ? callback(operation, value, data) : 0;
}

extern "C" {

// The hook lives in the foundation's cells, outside PI_STATE, so assigning a new PI_STATE leaves
// it installed. The previous hook goes back to the caller, who can restore it.
pi_call_fn sm_pi_set_window_system_hook(pi_call_fn hook)
{
    pi_call_fn previous = foundation_cells().ws_hook;
    foundation_cells().ws_hook = hook;
    return previous;
}

pi_call_fn sm_pi_window_system_hook_get(void) { return foundation_cells().ws_hook; }

pi_call_fn sm_pi_set_device_driver(pi_call_fn driver)
{
    pi_call_fn previous = term_out_state().driver;
    term_out_state().driver = driver;
    return previous;
}

pi_call_fn sm_pi_device_driver_get(void) { return term_out_state().driver; }

void sm_pi_set_platform_callback(pi_call_fn callback) { pi_state().callback = callback; }
pi_call_fn sm_pi_platform_callback(void) { return pi_state().callback; }
void sm_pi_set_platform_state(void *state) { pi_state().platform = state; }
void *sm_pi_platform_state(void) { return pi_state().platform; }

} // extern "C"
