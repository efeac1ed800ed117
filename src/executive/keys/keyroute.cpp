/*
 * keyroute.cpp - the key routing table (one byte for each key 0-324) and the
 * logical-key translation table (256-324), each a default copy followed by
 * the live copy in one block, and sm_keyoption over them.
 */
#include "keyroute.h"

#include <cstring>

#include "korv/executive/keys.h"
#include "korv/foundation.h"

namespace {

constexpr unsigned char NAV_SPACE = 4 | 16, NAV_ROW = 16, NAV_TAB = 128;
constexpr unsigned char R0 = KEY_IGNORE, R1 = EXECUTE, R2 = RETURN, R3 = EXECUTE | RETURN;
constexpr unsigned char R17 = R1 | NAV_ROW, R21 = R1 | NAV_SPACE, R129 = R1 | NAV_TAB;
constexpr unsigned char ROUTE_SPACE = R21;

/* Defaults of the named keys 256-324, in code order. */
constexpr unsigned char NAMED_DEFAULTS[KEY_NAMED_COUNT] = {
    R2,   /* CLWIN */ R1,  /* SYSMN */ R2,  /* CLAPP */ R3,  /* EXIT */ R3,  /* XMIT */
    R1,   /* HELP */ R1,   /* FHLP */ R1,   /* CSHLP */ R21, /* BKSP */ R129, /* TAB */
    R17,  /* NL */ R129,   /* BACK */ R1,   /* HOME */ R1,  /* NCARD */ R1,  /* DELE */
    R1,   /* INS */ R1,    /* LP */ R1,     /* FERA */ R17, /* CLR */ R17,   /* SPGU */
    R17,  /* SPGD */ R1,   /* PCARD */ R1,  /* LSHF */ R1,  /* RSHF */ R1,   /* LARR */
    R1,   /* RARR */ R17,  /* DARR */ R17,  /* UARR */ R1,  /* LWRD */ R1,   /* RWRD */
    R1,   /* REFR */ R1,   /* EMOH */ R1,   /* INSL */ R1,  /* DELL */ R1,   /* ZOOM */
    R1,   /* SFTS */ R1,   /* MTGL */ R1,   /* VWPT */ R1,  /* MOUS */ R3,   /* MNBR */
    R1,   /* CYCL */ R1,   /* DBUG */ R1,   /* WMODE */ R1, /* WTAB */ R1,   /* WNL */
    R1,   /* ITSEL */ R1,  /* BOLN */ R1,   /* EOLN */ R0,  /* 304 */ R3,    /* MDBL */
    R1,   /* OPTDN */ R1,  /* BOFD */ R1,   /* EOFD */ R1,  /* ADDM */ R1,   /* EXT */
    R17,  /* EXTD */ R17,  /* EXTU */ R17,  /* EXTL */ R17, /* EXTR */ R17,  /* EXTWL */
    R17,  /* EXTWR */ R17, /* EXTLB */ R17, /* EXTLE */ R17, /* EXTPU */ R17, /* EXTPD */
    R17,  /* EXTFB */ R17, /* EXTFE */ R17, /* SLWRD */ R17, /* SLALL */
};

RouteState &state()
{
    static RouteState s;
    return s;
}

bool in_table(int key) { return key >= 0 && key < ROUTE_KEYS; }
bool in_xlate(int key) { return key >= KEY_NAMED_FIRST && key <= KEY_NAMED_LAST; }

} // namespace

RouteState &route_state() { return state(); }

void route_reset()
{
    RouteState &s = state();
    sm_ffree(s.private_block);
    sm_ffree(s.routing_block);
    sm_ffree(s.xlate_block);
    s = RouteState{};
}

int key_options_init()
{
    RouteState &s = state();
    sm_ffree(s.private_block);
    sm_ffree(s.routing_block);
    sm_ffree(s.xlate_block);
    s.private_block = nullptr;
    s.routing = nullptr;
    s.routing_block = static_cast<unsigned char *>(sm_fmalloc(2 * ROUTE_KEYS));
    s.xlate_block = static_cast<uint16_t *>(sm_fmalloc(2 * KEY_NAMED_COUNT * sizeof(uint16_t)));
    if (!s.routing_block || !s.xlate_block) {
        sm_ffree(s.routing_block);
        sm_ffree(s.xlate_block);
        s.routing_block = nullptr;
        s.xlate_block = nullptr;
        return ROUTE_NO_MEMORY;
    }
    unsigned char *defaults = s.routing_block;
    for (int c = 0; c < 256; ++c)
        defaults[c] = c ? R1 : R0;
    defaults[' '] = ROUTE_SPACE;
    std::memcpy(defaults + KEY_NAMED_FIRST, NAMED_DEFAULTS, KEY_NAMED_COUNT);
    std::memcpy(s.routing_block + ROUTE_KEYS, defaults, ROUTE_KEYS);
    s.routing = s.routing_block + ROUTE_KEYS;
    for (int i = 0; i < KEY_NAMED_COUNT; ++i)
        s.xlate_block[i] = s.xlate_block[KEY_NAMED_COUNT + i] = static_cast<uint16_t>(KEY_NAMED_FIRST + i);
    return 0;
}

/* The live table, built on first use. */
static unsigned char *live_routing()
{
    RouteState &s = state();
    if (!s.routing && key_options_init() != 0)
        return nullptr;
    return s.routing;
}

int key_routing(int key)
{
    unsigned char *r = in_table(key) ? live_routing() : nullptr;
    return r ? r[key] : 0;
}

int key_translate(int key)
{
    if (!in_xlate(key) || !live_routing())
        return key;
    return state().xlate_block[KEY_NAMED_COUNT + key - KEY_NAMED_FIRST];
}

extern "C" int sm_keyoption(int key, int kind, int value)
{
    if (!in_table(key))
        return -1;
    unsigned char *r = live_routing();
    if (!r)
        return -1;
    switch (kind) {
    case KEY_ROUTING: {
        int old = r[key] & KEY_ROUTE_BITS;
        r[key] = static_cast<unsigned char>((r[key] & ~KEY_ROUTE_BITS) | (value & KEY_ROUTE_BITS));
        return old;
    }
    case KEY_GROUP: {
        int old = r[key] & ~KEY_ROUTE_BITS & 0xff;
        r[key] = static_cast<unsigned char>((r[key] & KEY_ROUTE_BITS) | (value & 0xfc));
        return old;
    }
    case KEY_XLATE: {
        if (!in_xlate(key))
            return -1;
        uint16_t &entry = state().xlate_block[KEY_NAMED_COUNT + key - KEY_NAMED_FIRST];
        int old = entry;
        entry = static_cast<uint16_t>(value);
        return old;
    }
    default:
        return -1;
    }
}

int key_routing_private_copy()
{
    RouteState &s = state();
    if (!live_routing())
        return -1;
    auto *copy = static_cast<unsigned char *>(sm_fmalloc(ROUTE_KEYS));
    if (!copy)
        return -1;
    std::memcpy(copy, s.routing_block, ROUTE_KEYS);
    sm_ffree(s.private_block);
    s.private_block = copy;
    s.routing = copy;
    return 0;
}

void key_routing_private_free()
{
    RouteState &s = state();
    if (s.routing == s.private_block)
        s.routing = s.routing_block ? s.routing_block + ROUTE_KEYS : nullptr;
    sm_ffree(s.private_block);
    s.private_block = nullptr;
}

unsigned char *key_routing_table() { return live_routing(); }

void key_routing_table_set(unsigned char *table) { state().routing = table; }
