/*
 * agentstart.cpp - the hooks of the outside test tool's agent.
 */
#include "korv/mswin/agent.h"

namespace {
MW_AGENT_HOOKS g_agent_hooks{};
} // namespace

const MW_AGENT_HOOKS *mw_agent_hooks() { return &g_agent_hooks; }

void sm_mw_agent_hooks_set(const MW_AGENT_HOOKS *hooks) { g_agent_hooks = hooks ? *hooks : MW_AGENT_HOOKS{}; }
