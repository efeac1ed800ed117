/*
 * fakedrv.cpp - the smallest driver and model library, for the loader's
 * tests: it accepts the service table (or refuses it when built with
 * FAKEDRV_REFUSE), names its family "fake", and says in the environment
 * when it was unloaded.
 */
#include <cstdlib>

#include "korv/dmdriver.h"

#if defined(_WIN32)
#define DRIVER_EXPORT extern "C" __declspec(dllexport)
#else
#define DRIVER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
const DM_SERVICES *g_services = nullptr;
char g_family[] = "fake";

struct UnloadMark {
    ~UnloadMark()
    {
#if defined(_WIN32)
        _putenv_s("KORV_FAKEDRV_UNLOADED", "1");
#else
        setenv("KORV_FAKEDRV_UNLOADED", "1", 1);
#endif
    }
} g_mark;
} // namespace

DRIVER_EXPORT int dm_dll_set_globals(const void *table)
{
#ifdef FAKEDRV_REFUSE
    (void)table;
    return 1;
#else
    /* the model table is shorter: only the driver's is kept */
    auto *t = static_cast<const DM_SERVICES *>(table);
    if (t && t->size == static_cast<intptr_t>(sizeof(DM_SERVICES)))
        g_services = t;
    return 0;
#endif
}

DRIVER_EXPORT int dm_dllsup(int request)
{
    if (request != DM_REQ_INIT || !g_services)
        return 0;
    auto find = reinterpret_cast<DM_ENGINE *(*)(const char *)>(g_services->slot[DM_SVC_ENGINE_FIND]);
    DM_ENGINE *e = find(nullptr);
    if (!e)
        return DM_DRIVER_FAILED;
    e->family = g_family;
    return 0;
}

DRIVER_EXPORT int dm_dll1(int event) { return event + 100; }
