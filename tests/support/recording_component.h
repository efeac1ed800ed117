/*
 * recording_component.h - a component system for tests: every call it gets
 * is written down as one line, and it answers with fixed values the tests
 * can recognise.
 */
#ifndef KORV_TEST_RECORDING_COMPONENT_H
#define KORV_TEST_RECORDING_COMPONENT_H

#include <string>
#include <vector>

#include "korv/model/extobj.h"

/* What the system was asked, one line a call ("create <text>", "get <id> <name>", ...). */
std::vector<std::string> &component_asked();

/* The operations: call 7, create 42, destroy/log 0, get "value of <name>",
 * set 3, raise 5. */
SERVICE_OPS recording_component_system();

#endif
