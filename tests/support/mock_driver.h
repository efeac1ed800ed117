/*
 * mock_driver.h - a scriptable database driver for the database manager's
 * tests: each request is answered from a script (a queue of answers per
 * request, then a standing answer), an optional action may fill the engine
 * record first, and every request is recorded with what it was sent.
 * Several independent drivers exist, one per slot, because the manager
 * refuses two engines with the same driver function.
 */
#ifndef KORV_TEST_MOCK_DRIVER_H
#define KORV_TEST_MOCK_DRIVER_H

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "korv/dmdriver.h"

/* What one request was sent with. */
struct MockCall {
    int request = 0;
    std::string conn;              /* name of the current connection, or empty */
    std::string cursor;            /* name of the current cursor ("-" none) */
    std::string text;              /* arg_ptr read as text for requests that carry one */
    std::vector<std::string> argv; /* the argument words */
    int arg_int = 0;
    int arg_index = 0;
};

struct MockDriver {
    std::map<int, std::deque<int>> queued;                /* answers used once, in order */
    std::map<int, int> standing;                          /* answers after the queue (default 0) */
    std::map<int, std::function<int(DM_ENGINE *)>> actions; /* run before answering; nonzero replaces the answer */
    std::vector<MockCall> calls;                          /* every request seen */

    /* Requests seen, in order. */
    std::vector<int> requests() const;
    /* Calls of one request number. */
    std::vector<MockCall> calls_of(int request) const;
    int count(int request) const;
};

/* The engine record the driver answers for; the tests point it at the
 * manager's lookup. */
using mock_engine_lookup_fn = DM_ENGINE *(*)(const char *name);
mock_engine_lookup_fn &mock_engine_lookup();

enum { MOCK_SLOTS = 4 };
MockDriver &mock_driver(int slot);
dm_driver_fn mock_driver_fn(int slot);
void mock_drivers_reset();

#endif
