/*
 * agent.h - the outside test tool's agent library ("assist.dll"): loaded
 * when the settings ask for it, given the engine functions it may call
 * on the windows of fields and screens. Windows only.
 */
#ifndef KORV_INTEGRATION_AGENT_H
#define KORV_INTEGRATION_AGENT_H

struct MW_AGENT_HOOKS;

extern "C" {
/* Loads and starts the agent and registers the engine's functions;
   silent when the library or an entry point is missing. */
void sm_mw_qap_init(void);
/* Tells a started agent to stop. */
void sm_mw_qap_term(void);
}

const MW_AGENT_HOOKS *sm_qap_hooks(void);
/* Back to no agent, the library unloaded: for tests. */
void qap_reset();

#endif
