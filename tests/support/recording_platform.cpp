/*
 * recording_platform.cpp - the fake platform's dispatcher.
 */
#include "recording_platform.h"

#include <algorithm>

#include "korv/pi/pi.h"
#include "korv/platformops.h"

namespace {
// Stands in for the platform callback: a static entry point forwards each operation to the living
// object, which logs it and picks an answer. Queued answers come first, then a registered action,
// then the built-in pump and timer behaviour, then a fixed default, and 0 at last. Construction
// installs the callback and destruction puts the earlier one back, so the object must outlive
// every call a test wants answered.
RecordingPlatform *g_current = nullptr;
}

RecordingPlatform::RecordingPlatform() : previous_(reinterpret_cast<void *>(sm_pi_platform_callback()))
{
    // Set before the callback is installed, so the entry point has an object from its first call.
    g_current = this;
    sm_pi_set_platform_callback(&RecordingPlatform::entry);
}

RecordingPlatform::~RecordingPlatform()
{
    sm_pi_set_platform_callback(reinterpret_cast<pi_call_fn>(previous_));
    g_current = nullptr;
}

int RecordingPlatform::entry(int operation, int value, void *data)
{
    // A call that arrives with no object alive is answered with 0.
    return g_current ? g_current->dispatch(operation, value, data) : 0;
}

int RecordingPlatform::dispatch(int operation, int value, void *data)
{
    // A quiet operation skips only the log; it still uses up queued answers and moves the timer.
    if (!quiet_.count(operation))
        calls.push_back({operation, value, data});
    auto &queued = script_[operation];
    if (!queued.empty()) {
        int a = queued.front();
        queued.pop_front();
        // A queued 0 for the timer counts as accepted, so the timer is armed as in the built-in
        // case; another queued answer leaves it as it was.
        if (operation == PO_TIMER && a == 0)
            timer_ = value;
        return a;
    }
    auto action = actions_.find(operation);
    // An action replaces the built-in behaviour too: one set for the pump delivers no input and
    // counts no ticks by itself.
    if (action != actions_.end())
        return action->second(value, data);
    switch (operation) {
    case PO_PUMP:
        // Input goes before the timer: one delivered batch per pump, and a batch costs no tick.
        if (!input_.empty()) {
            std::vector<int> words = std::move(input_.front());
            input_.pop_front();
            sm_pi_queue_push_array(words.data(), static_cast<int>(words.size()));
            return 1;
        }
        // Only a blocking pump uses up time. With the timer at 2, two such pumps without input
        // return 0 and the third throws.
        if (value == 1) {
            /* The next message a blocking step waits for is a timer tick. */
            if (timer_ <= 0)
                throw PlatformIdle();
            --timer_;
        }
        return 0;
    case PO_TIMER:
        // Zero or a negative value stops the timer.
        timer_ = value > 0 ? value : 0;
        return 0;
    case PO_TIMER_RUNNING:
        return timer_ > 0 ? -1 : 0;
    default:
        break;
    }
    auto d = defaults_.find(operation);
    return d != defaults_.end() ? d->second : 0;
}

std::vector<int> RecordingPlatform::operations() const
{
    std::vector<int> ops;
    for (const Call &c : calls)
        ops.push_back(c.operation);
    return ops;
}

int RecordingPlatform::count(int operation) const
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [operation](const Call &c) { return c.operation == operation; }));
}

std::vector<int> RecordingPlatform::values(int operation) const
{
    std::vector<int> v;
    for (const Call &c : calls)
        if (c.operation == operation)
            v.push_back(c.value);
    return v;
}
