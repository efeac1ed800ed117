/*
 * agent.h - the hooks through which the Windows layer starts and stops
 * an outside test tool's agent library; start-up fills them from the
 * integration layer. Without them no agent is loaded.
 */
#ifndef KORV_MSWIN_AGENT_H
#define KORV_MSWIN_AGENT_H

struct MW_AGENT_HOOKS {
    void (*init)();  /* at start, when the settings ask for the agent */
    void (*term)();  /* at stop */
};

extern "C" void sm_mw_agent_hooks_set(const MW_AGENT_HOOKS *hooks);
const MW_AGENT_HOOKS *mw_agent_hooks();

#endif
