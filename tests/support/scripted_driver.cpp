/*
 * scripted_driver.cpp - the scripted device driver.
 */
#include "scripted_driver.h"

#include <algorithm>
#include <cstdint>

#include "korv/foundation/termout.h"
#include "korv/foundation/timer.h"

namespace {
// Replaces the device driver and the timer clock with a script: input waits in a queue sorted by
// arrival time, and reads and waits move a millisecond clock forward instead of sleeping. The
// static entry points find the living object through this pointer. Waiting without limit on an
// empty queue throws, as does reading from one. The destructor puts back the driver and clock that
// were installed before.
ScriptedDriver *active = nullptr;
enum {
    OP_READ = 4, OP_WAIT = 5, OP_DISPLAY = 7, OP_READ_INPUT = 8, OP_DROP = 9, OP_COMMAND = 10, OP_SLEEP = 11,
    OP_WAIT_MS = 12, OP_PASTE = 15
};
enum { VC_CURSOR = 12, MS_PER_TENTH = 100, MS_PER_SECOND = 1000 };
} // namespace

ScriptedDriver::ScriptedDriver()
{
    // Both must be saved before they are overwritten below, or there would be nothing to put back.
    previous_driver_ = reinterpret_cast<void *>(term_out_state().driver);
    previous_tick_ = reinterpret_cast<void *>(timer_cells().tick);
    term_out_state().driver = &ScriptedDriver::entry;
    timer_cells().tick = &ScriptedDriver::tick;
    active = this;
}

ScriptedDriver::~ScriptedDriver()
{
    term_out_state().driver = reinterpret_cast<device_driver_fn>(previous_driver_);
    timer_cells().tick = reinterpret_cast<uint32_t (*)()>(previous_tick_);
    active = nullptr;
}

void ScriptedDriver::bytes_at_ms(int at, const std::string &bytes)
{
    // Read as unsigned so that bytes above 127 become codes 128 to 255 and not negative numbers.
    for (unsigned char c : bytes)
        raw_at_ms(at, c);
}

void ScriptedDriver::raw_at_ms(int at, int code)
{
    // Finds the place after all entries of the same time, so bytes scripted for one moment are
    // read in the order they were added.
    auto pos = std::upper_bound(input_.begin(), input_.end(), at,
                                [](int t, const Input &i) { return t < i.at; });
    input_.insert(pos, Input{at, code});
}

void ScriptedDriver::paste(const std::string &bytes)
{
    for (unsigned char c : bytes) {
        auto pos = std::upper_bound(input_.begin(), input_.end(), now_ms_,
                                    [](int t, const Input &i) { return t < i.at; });
        input_.insert(pos, Input{now_ms_, c, true});
    }
}

unsigned ScriptedDriver::tick() { return active ? static_cast<unsigned>(active->now_ms_) : 0; }

int ScriptedDriver::entry(int operation, int value, void *data)
{
    return active ? active->operation(operation, value, data) : -1;
}

int ScriptedDriver::operation(int op, int value, void *data)
{
    switch (op) {
    case OP_READ:
    case OP_READ_INPUT: {
        if (input_.empty())
            throw ScriptExhausted();
        Input in = input_.front();
        input_.pop_front();
        // Reading ahead of time jumps the clock to the arrival; input already due leaves it alone,
        // so time never runs backwards here.
        now_ms_ = std::max(now_ms_, in.at);
        ++reads;
        last_pasted_ = in.pasted;
        return in.code;
    }
    case OP_WAIT:
    case OP_WAIT_MS: {
        // A negative value waits without limit. The two waits differ only in unit: 5 means 500 ms
        // for the first and 5 ms for the second.
        int ms = value < 0 ? -1 : op == OP_WAIT ? value * MS_PER_TENTH : value;
        // Input due exactly at the limit still counts. It stays queued, and the clock stops at its
        // arrival: at 0 ms, a 500 ms wait for a byte due at 200 ends at 200.
        if (!input_.empty() && (ms < 0 || input_.front().at <= now_ms_ + ms)) {
            now_ms_ = std::max(now_ms_, input_.front().at);
            return 1;
        }
        if (ms < 0)
            throw ScriptExhausted();
        now_ms_ += ms;
        return 0;
    }
    case OP_DROP:
        // Drops only what has arrived by now; input scripted for later stays.
        while (!input_.empty() && input_.front().at <= now_ms_)
            input_.pop_front();
        return 0;
    case OP_DISPLAY: {
        Call call{op, value, {}, {}};
        // For this capability the data points to two integers, copied because the caller's memory
        // may not last until the test looks.
        if (value == VC_CURSOR && data) {
            const int *position = static_cast<const int *>(data);
            call.ints = {position[0], position[1]};
        }
        calls.push_back(call);
        return 0;
    }
    case OP_PASTE:
        if (value == DEV_PASTE_ASK)
            return last_pasted_ ? 1 : 0;
        // Removes the run of pasted bytes at the front and stops at the first typed one, so keys
        // after the paste survive.
        for (; !input_.empty() && input_.front().pasted; input_.pop_front())
            ++paste_dropped;
        return paste_dropped > 0 ? 1 : 0;
    case OP_COMMAND:
        calls.push_back(Call{op, value, {}, data ? static_cast<const char *>(data) : ""});
        return command_result_;
    case OP_SLEEP:
        calls.push_back(Call{op, value, {}, {}});
        // The value is in seconds, so a sleep of 2 moves the clock on by 2000 ms.
        now_ms_ += value * MS_PER_SECOND;
        return 0;
    default: return 0;
    }
}
