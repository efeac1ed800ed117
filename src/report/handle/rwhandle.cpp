/*
 * rwhandle.cpp - the typed handle registry. A slot's position in its class
 * list is its index, so a freed slot in the middle waits for reuse while
 * trailing free slots are given back at once: the handle of a live object
 * never changes.
 */
#include "rwhandle.h"

#include <cstring>
#include <vector>

#include "rwalloc.h"

namespace {

struct Slot {
    size_t size = 0;        /* byte size of the object; 0 while free */
    void *object = nullptr; /* zero-filled at creation, owned by the slot */
};

struct RwRegistry {
    std::vector<Slot> classes[RW_CLASS_LAST + 1]; /* slot lists by class; class 0 unused */
};

RwRegistry &registry()
{
    static RwRegistry r;
    return r;
}

bool class_ok(int cls) { return cls >= 1 && cls <= RW_CLASS_LAST; }

int handle_class(RW_HANDLE handle) { return static_cast<int>(handle >> 24); }
size_t handle_slot(RW_HANDLE handle) { return handle & 0xFFFFFFu; }

/* The first free slot of the class, else a new one at the end: its handle
   (0 when no slot can be made) and the slot itself. */
RW_HANDLE sm_rw_handle_slot(int cls, Slot **slot)
{
    std::vector<Slot> &slots = registry().classes[cls];
    size_t index = 0;
    while (index < slots.size() && slots[index].size > 0)
        ++index;
    if (index >= 0xFFFFFFu)
        return 0;
    try {
        if (index == slots.size())
            slots.emplace_back();
    } catch (const std::bad_alloc &) {
        return 0;
    }
    *slot = &slots[index];
    return static_cast<RW_HANDLE>(cls) << 24 | static_cast<RW_HANDLE>(index);
}

} // namespace

RW_HANDLE sm_rw_handle_new(int cls, size_t size)
{
    if (!class_ok(cls) || size == 0)
        return 0;
    void *object = sm_rw_alloc(size);
    if (!object)
        return 0;
    Slot *slot = nullptr;
    RW_HANDLE h = sm_rw_handle_slot(cls, &slot);
    if (!h) {
        sm_rw_free(object);
        return 0;
    }
    *slot = Slot{size, object};
    return h;
}

void *sm_rw_handle_get(int cls, RW_HANDLE handle)
{
    if (!class_ok(cls) || handle_class(handle) != cls)
        return nullptr;
    std::vector<Slot> &slots = registry().classes[cls];
    size_t index = handle_slot(handle);
    return index < slots.size() ? slots[index].object : nullptr;
}

RW_HANDLE sm_rw_handle_copy(int cls, RW_HANDLE handle)
{
    if (!class_ok(cls) || handle_class(handle) != cls)
        return 0;
    std::vector<Slot> &slots = registry().classes[cls];
    size_t index = handle_slot(handle);
    if (index >= slots.size() || slots[index].size == 0)
        return 0;
    size_t size = slots[index].size;
    void *copy = sm_rw_alloc(size);
    if (!copy)
        return 0;
    std::memcpy(copy, slots[index].object, size);
    Slot *slot = nullptr;
    RW_HANDLE h = sm_rw_handle_slot(cls, &slot);
    if (!h) {
        sm_rw_free(copy);
        return 0;
    }
    *slot = Slot{size, copy};
    return h;
}

void sm_rw_handle_free(RW_HANDLE handle)
{
    int cls = handle_class(handle);
    if (!class_ok(cls))
        return;
    std::vector<Slot> &slots = registry().classes[cls];
    size_t index = handle_slot(handle);
    if (index >= slots.size())
        return;
    if (slots[index].size > 0) {
        sm_rw_free(slots[index].object);
        slots[index] = Slot{};
    }
    while (!slots.empty() && slots.back().size == 0)
        slots.pop_back();
}

int sm_rw_handle_slots(int cls) { return class_ok(cls) ? static_cast<int>(registry().classes[cls].size()) : 0; }

void sm_rw_handles_reset()
{
    for (std::vector<Slot> &slots : registry().classes) {
        for (Slot &slot : slots)
            sm_rw_free(slot.object);
        slots.clear();
    }
}
