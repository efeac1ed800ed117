/*
 * options.cpp - the 92 engine-wide numeric options and their defaults.
 */
#include "korv/foundation/options.h"

#include <algorithm>
#include <array>

#include "korv/foundation/fcells.h"

namespace {
// Holds the current options in one function-local static table that starts as a copy of these
// defaults, where entry n belongs to option code n. Readers use option_value or option_cell, and
// sm_option changes a value and reports two of the options to the ws_hook.
constexpr std::array<int32_t, OPTION_COUNT> option_defaults = {
    0,   0,     46, 0,   1,     2,   1,   0,   4,   6,   0,     6,     1,   0,   32,  0,
    1,   32967, 7,  7,   0,     145, 7,   7,   147, 1,   1,     1,     16,  15,  0,   1,
    0,   0,     0,  0,   0,     0,   1,   0,   145, 3,   166,   1,     16516, 50, 0, 0,
    144, 0,     32832, 7, 0,   0,   65535, 0, 128, 65535, 0,   131,   0,   2,   1,   0,
    1,   1792,  1792, 1792, 0, 0,   1,   5,   0,   250, 0,     16,    0,   0,   257, 0,
    144, 0,     1,  1,   1,     1,   0,   135, 0,   1,   0,     0,
};

struct OptionState {
    std::array<int32_t, OPTION_COUNT> value = option_defaults;
};

OptionState &state()
{
    static OptionState s;
    return s;
}
} // namespace

int32_t option_value(int code) { return state().value[static_cast<size_t>(code)]; }

// The pointer stays good across options_reset, which assigns into the same static table. code must
// lie in 0 to OPTION_COUNT - 1, as it isn't checked here.
const int32_t *option_cell(int code) { return &state().value[static_cast<size_t>(code)]; }

void options_reset() { state() = OptionState{}; }

extern "C" int sm_option(int code, int value)
{
    if (code < 0 || code >= OPTION_COUNT)
        return -1;
    int32_t &slot = state().value[static_cast<size_t>(code)];
    int32_t old = slot;
    if (value == OPTION_READ_ONLY)
        return old;
    // Stored before the hook runs, so a hook that reads the option sees the new value.
    slot = value;
    ws_hook_fn hook = foundation_cells().ws_hook;
    if (hook && old != value) {
        if (code == TOOLBAR_DISPLAY)
            hook(WSR_TOOLBAR_DISPLAY, value, nullptr);
        else if (code == TOOLTIP_DISPLAY)
            hook(WSR_TOOLBAR_MODE, value, nullptr);
    }
    return old;
}
