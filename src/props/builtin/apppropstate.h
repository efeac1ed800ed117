/*
 * apppropstate.h - run-wide values the application properties keep: the two
 * compatibility words, the session texts, the provider URL, the menu idle
 * timeout and the in-web flag.
 */
#ifndef KORV_PROPS_APPPROPSTATE_H
#define KORV_PROPS_APPPROPSTATE_H

#include <cstdint>

struct AppPropState {
    uint32_t compat[2] = {0, 0};     /* compatibility words 1 and 2; each bit a switch */
    int32_t menu_idle_timeout = -1;  /* kept for the application; the engine does not act on it */
    char *query_end_session = nullptr; /* a PV_QUERYENDSESSION_ word or a function name; owned */
    char *end_session = nullptr;     /* function called when the session ends; owned */
    char *provider_url = nullptr;    /* owned copy, read from the environment on first use */
    bool provider_url_read = false;  /* the environment was consulted */
    int32_t in_web = 0;              /* running under the web layer */
};

AppPropState &app_prop_state();
/* Test support: frees the kept texts and restores the start values. */
void app_prop_state_reset();

#endif
