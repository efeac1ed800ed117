/*
 * options.cpp - driver and connection options, set and read through the
 * driver with the right engine current.
 */
#include "dmstate.h"

namespace {
/* Sends an option request to an engine; its arg_int answer through *out. */
int option_request(DM_ENGINE *engine, const char *option, int request, int value, int *out)
{
    // Lives until the return, so the request and the reading of its answer both happen under this
    // switch.
    EngineSwitch use(engine);
    // The same field carries the value in and the answer out, so a driver that leaves it alone
    // hands back the value sent.
    engine->arg_int = value;
    int answer = dm_driver_request_arg(request, const_cast<char *>(option));
    *out = engine->arg_int;
    return answer;
}

DM_ENGINE *connection_engine(const char *name)
{
    DM_CONNECTION *conn = dm_connection_find(name ? name : "");
    return conn ? conn->engine : nullptr;
}
} // namespace

// Returns the driver's answer to the request; the value left in arg_int is not used.
extern "C" int dm_set_driver_option(const char *engine, const char *option, int value)
{
    DM_ENGINE *e = dm_engine_find(engine ? engine : "");
    int out;
    return e ? option_request(e, option, DM_REQ_DRIVER_OPT_SET, value, &out) : DM_NODATABASE;
}

extern "C" int dm_get_driver_option(const char *engine, const char *option)
{
    DM_ENGINE *e = dm_engine_find(engine ? engine : "");
    if (!e)
        return DM_NODATABASE;
    int out;
    int answer = option_request(e, option, DM_REQ_DRIVER_OPT_GET, 0, &out);
    // Only DM_ABORTED is passed on as a failure. After other answers the result is whatever
    // arg_int holds.
    return answer == DM_ABORTED ? answer : out;
}

extern "C" int dm_set_connection_option(const char *connection, const char *option, int value)
{
    DM_ENGINE *e = connection_engine(connection);
    int out;
    // An unknown connection gives -1 here, where an unknown engine gives DM_NODATABASE.
    return e ? option_request(e, option, DM_REQ_CONN_OPT_SET, value, &out) : -1;
}

extern "C" int dm_get_connection_option(const char *connection, const char *option)
{
    DM_ENGINE *e = connection_engine(connection);
    if (!e)
        return -1;
    int out;
    int answer = option_request(e, option, DM_REQ_CONN_OPT_GET, 0, &out);
    return answer == DM_ABORTED ? answer : out;
}
