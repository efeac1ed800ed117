/*
 * keyroute.h - the routing and translation tables behind sm_keyoption.
 */
#ifndef KORV_KEYROUTE_H
#define KORV_KEYROUTE_H

#include <cstdint>

enum { ROUTE_KEYS = 325, ROUTE_NO_MEMORY = -6 };

struct RouteState {
    unsigned char *routing_block = nullptr; /* default bytes, then the live bytes */
    uint16_t *xlate_block = nullptr;        /* default entries, then the live ones */
    unsigned char *routing = nullptr;       /* the table in force: live or a dialog's copy */
    unsigned char *private_block = nullptr; /* a modal dialog's copy of the defaults */
};

RouteState &route_state();
void route_reset();

/* The routing table in force, and a caller's own table put back. */
unsigned char *key_routing_table();
void key_routing_table_set(unsigned char *table);

#endif
