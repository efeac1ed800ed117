/*
 * debugjoin.h - the executive's, the model's and the database manager's
 * debugger events handed to QPL's one installable debugger hook, in the
 * forms their cells take. Nothing happens while no hook is installed.
 */
#ifndef KORV_MAIN_DEBUGJOIN_H
#define KORV_MAIN_DEBUGJOIN_H

#include <cstdint>

namespace join {
void debugger_key_event(int event_class, int event, intptr_t object, intptr_t value);
void debugger_validation_event(int event_class, int event, void *object, int value);
void debugger_screen_event(int event_class, int event, const void *object);
void debugger_dm_event(int event_class, int event, const char *text);
} // namespace join

#endif
