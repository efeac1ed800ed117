/*
 * compsys.cpp - the table of component systems and the owner of an object.
 */
#include <vector>

#include "korv/model/extobj.h"
#include "korv/model/screen.h"

namespace {
// Maps an object to the component system that owns it and from there to that system's table of
// operations. Tables are registered by number, and obj_component_ops joins the two lookups: kind
// to number, then number to table. Number 0 means no owner and finds no table, which
// obj_component_destroy reports as EXTOBJ_NO_OWNER. The tables and the current system live in one
// shared state.
struct ExtobjState {
    std::vector<SERVICE_OPS *> systems; /* tables by number - 1; null: none registered */
    int current = 0;                    /* system new objects are created in, 0 none */
};
ExtobjState &extobj_state()
{
    static ExtobjState state;
    return state;
}
} // namespace

int object_system_register(int number, SERVICE_OPS *operations)
{
    if (number < 1)
        return -1;
    std::vector<SERVICE_OPS *> &table = extobj_state().systems;
    try {
        // Grows only as far as needed: registering number 9 first gives nine slots, with the first
        // eight null.
        if (table.size() < static_cast<size_t>(number))
            table.resize(static_cast<size_t>(number), nullptr);
    } catch (...) {
        return -1;
    }
    table[static_cast<size_t>(number - 1)] = operations;
    return number;
}

SERVICE_OPS *object_system_table(int number)
{
    std::vector<SERVICE_OPS *> &table = extobj_state().systems;
    if (number < 1 || static_cast<size_t>(number) > table.size())
        return nullptr;
    return table[static_cast<size_t>(number - 1)];
}

// Counts slots, including the null ones, so it is the upper bound for numbers and not the number
// of registered systems.
int object_system_count() { return static_cast<int>(extobj_state().systems.size()); }

int component_system_current() { return extobj_state().current; }

// Only a number with a registered table is accepted, so 0 is refused; on failure the current
// system stays as it was.
int component_system_choose(int number)
{
    if (!object_system_table(number))
        return -1;
    extobj_state().current = number;
    return 0;
}

int obj_component_system(int kind, void *object)
{
    if (!object)
        return 0;
    switch (kind) {
    // A widget belongs to a component system only when it is an ActiveX control.
    case OBJ_WIDGET: return static_cast<WIDGET_REC *>(object)->widget_type == WT_ACTIVEX ? COMPONENT_COM : 0;
    case OBJ_COM:
    case OBJ_COM_OTHER: return COMPONENT_COM;
    case OBJ_EXTERNAL15: return COMPONENT_KIND15;
    /* Beans (system 9) are told apart by the Java bridge's own records. */
    case OBJ_JAVA: return COMPONENT_JAVA;
    default: return 0;
    }
}

SERVICE_OPS *obj_component_ops(int kind, void *object)
{
    return object_system_table(obj_component_system(kind, object));
}

int obj_component_destroy(int kind, void *object)
{
    SERVICE_OPS *ops = obj_component_ops(kind, object);
    if (!ops || !ops->destroy)
        return EXTOBJ_NO_OWNER;
    return ops->destroy(object);
}

// Drops the table pointers without freeing the operation tables they point to.
void extobj_state_reset() { extobj_state() = ExtobjState{}; }
