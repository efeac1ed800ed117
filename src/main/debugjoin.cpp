/*
 * debugjoin.cpp - debugger events of the lower layers to QPL's hook.
 */
#include "debugjoin.h"

#include "korv/qpl/fnbridge.h"

namespace {
/* Read at each event: the hook may be installed or removed at any time. */
void tell(int event_class, int event, const void *object, intptr_t value)
{
    if (qpl_debugger_hook_fn hook = qpl_debugger_hook_cell())
        hook(event_class, event, const_cast<void *>(object), value);
}
} // namespace

namespace join {

void debugger_key_event(int event_class, int event, intptr_t object, intptr_t value)
{
    tell(event_class, event, reinterpret_cast<const void *>(object), value);
}

void debugger_validation_event(int event_class, int event, void *object, int value)
{
    tell(event_class, event, object, value);
}

void debugger_screen_event(int event_class, int event, const void *object) { tell(event_class, event, object, 0); }

void debugger_dm_event(int event_class, int event, const char *text) { tell(event_class, event, text, 0); }

} // namespace join
