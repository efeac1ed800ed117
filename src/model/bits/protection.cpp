/*
 * protection.cpp - effective protection of elements and stored
 * occurrences, and the clear-protection switch.
 */
#include "bits.h"

#include "korv/model/arrays.h"
#include "refinternal.h"

BitState &bit_state()
{
    static BitState state;
    return state;
}

void bit_state_reset() { bit_state() = BitState{}; }

int flags_protection_bits(const uint8_t *f, int mask)
{
    int bits = (f[2] & FB2_OPROTECT) ? (f[3] & 0x0F) : (f[2] & 0x0F);
    return bits & mask;
}

int elem_protection_bits(FIELD_REC *e, int mask)
{
    if (!e)
        return 0;
    if (element_wrap(e))
        e = &e->widget->elements[0];
    int bits = flags_protection_bits(e->flags, 0x0F);
    if (e->widget->ext_bits & HIDDEN)
        bits |= N_TPROTECT_BIT;
    return bits & mask;
}

int array_last_cprotected(ARRAY_INFO *info)
{
    FIELD_REC *first = array_first_elem(info);
    if (element_wrap(first))
        return elem_protection_bits(first, N_CPROTECT_BIT) ? static_cast<int>(info->held_count) : 0;
    DATA_REF ref{};
    ref.kind = DR_OFFSCREEN;
    ref.object = first;
    ref.screen = info->widget->h.owner;
    ref.length = static_cast<uint8_t>(array_data_length(info));
    int found = 0;
    for (int n = static_cast<int>(info->held_count); n >= 1 && !found; --n) {
        ref.occurrence = n;
        if (array_occ_fetch(&ref) >= 0 && flags_protection_bits(ref.field_flags, N_CPROTECT_BIT))
            found = n;
    }
    dataref_release(&ref, 0);
    return found;
}
