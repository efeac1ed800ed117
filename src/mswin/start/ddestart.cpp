/*
 * ddestart.cpp - the DDE service's switches read from the settings file
 * and the service started through its hooks.
 */
#include <cstring>

#include "ini.h"
#include "korv/mswin/dde.h"

namespace {
MW_DDE_HOOKS g_dde_hooks{};

/* "Off", exactly, switches a side off. */
int switched_off(const char *key) { return std::strcmp(sm_mw_ini_get("Korvimund Dde", key, "On"), "Off") == 0; }
} // namespace

const MW_DDE_HOOKS *mw_dde_hooks() { return &g_dde_hooks; }

void sm_mw_dde_hooks_set(const MW_DDE_HOOKS *hooks) { g_dde_hooks = hooks ? *hooks : MW_DDE_HOOKS{}; }

int mw_dde_start()
{
    if (!g_dde_hooks.start)
        return 0;
    return g_dde_hooks.start(switched_off("DdeServer"), switched_off("DdeClient"));
}
