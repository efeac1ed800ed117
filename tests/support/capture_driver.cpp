/*
 * capture_driver.cpp - the recording device driver.
 */
#include "capture_driver.h"

#include <cstdint>

namespace {
// Records each driver call in the capture chosen by capture_use() and answers reads from its list
// of keys. The pointer is not owned, so the capture must outlive its use; while it is null, calls
// return 0 and leave no trace.
CaptureDriver *active = nullptr;

enum { OP_READ = 4, OP_WAIT = 5, OP_CONTROL = 7, OP_READ_INPUT = 8, OP_DROP_INPUT = 9 };

// Counts 32-bit integers, not bytes; 0 means the record is not copied.
size_t record_size(int control)
{
    switch (control) {
    case 12: return 2;
    case 18: return 12;
    case 25: return 6;
    case 38: return 3;
    default: return 0;
    }
}
} // namespace

void capture_use(CaptureDriver *capture) { active = capture; }

std::vector<DriverCall> CaptureDriver::controls(int number) const
{
    // A negative number selects every display control.
    std::vector<DriverCall> out;
    for (const DriverCall &c : calls)
        if (c.op == OP_CONTROL && (number < 0 || c.value == number))
            out.push_back(c);
    return out;
}

int capture_driver(int operation, int value, void *data)
{
    if (!active)
        return 0;
    DriverCall call{operation, value, {}, {}, {}};
    if (operation == OP_CONTROL && data) {
        const int32_t *v = static_cast<const int32_t *>(data);
        for (size_t i = 0; i < record_size(value); ++i)
            call.record.push_back(v[i]);
        // Runs before the call is stored, because push_back copies it and text filled in later
        // would be lost.
        if (value == 38 && active->on_line)
            active->on_line(call);
    }
    active->calls.push_back(call);
    if (operation == OP_READ || operation == OP_READ_INPUT) {
        if (active->keys.empty())
            return -1;
        int k = active->keys.front();
        active->keys.erase(active->keys.begin());
        return k;
    }
    if (operation == OP_WAIT)
        return active->keys.empty() ? 0 : 1;
    if (operation == OP_DROP_INPUT)
        active->keys.clear(); /* type-ahead is dropped, as a terminal does */
    return 0;
}
