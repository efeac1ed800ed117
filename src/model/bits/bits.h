/*
 * bits.h - engine-wide state of the field and occurrence bits, and the
 * effective protection that entry, tabbing and clearing test.
 */
#ifndef KORV_BITS_H
#define KORV_BITS_H

#include "korv/model/screen.h"

/* Protection bits of the third flag byte (and of the fourth for an
   occurrence with protection of its own). */
enum {
    N_EPROTECT_BIT = 0x01,
    N_TPROTECT_BIT = 0x02,
    N_CPROTECT_BIT = 0x04,
    N_VPROTECT_BIT = 0x08,
    FB2_OPROTECT = 0x80,
};

struct BitState {
    int clear_protection = N_CPROTECT_BIT; /* clearing keeps what has these bits; 0 clears all */
};

BitState &bit_state();
void bit_state_reset();

/* Protection bits of a set of flag bytes within mask (the fourth byte's
   when the third has N_OPROTECT). */
int flags_protection_bits(const uint8_t *flags, int mask);
int elem_protection_bits(FIELD_REC *element, int mask);
int array_last_cprotected(ARRAY_INFO *info);

#endif
