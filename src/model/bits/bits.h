/*
 * bits.h - engine-wide state of the field and occurrence bits, and the
 * effective protection that entry, tabbing and clearing test.
 */
#ifndef KORV_BITS_H
#define KORV_BITS_H

#include "korv/model/groups.h"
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
    unsigned char *xlate[2] = {};         /* translation tables of input and output; the caller's */
    /* Property system: the compatibility property that keeps clearing of all
       protection from clearing a partial set. Empty: off. */
    int (*clr_allprotect_compat)() = nullptr;
};

BitState &bit_state();
void bit_state_reset();

/* Protection bits of a set of flag bytes within mask (the fourth byte's
   when the third has N_OPROTECT). */
int flags_protection_bits(const uint8_t *flags, int mask);
int elem_protection_bits(FIELD_REC *element, int mask);
int array_last_cprotected(ARRAY_INFO *info);
int fldno_occurrence_bits(SCREEN_REC *screen, int field_number, int occurrence, int mask);
int fldno_occurrence_test(int field_number, int occurrence, int mask);

struct DATA_REF;
/* Applies a bit operation to a resolved reference (occurrence form). */
int dataref_bitop(DATA_REF *ref, int op, int bit);
int widget_bitop(WIDGET_REC *widget, int occurrence, int op, int bit);
int field_mdt_clear(int field_number);
int field_mdt_test(int field_number);
int occurrence_mdt_test(int field_number, int occurrence);
/* Selection widgets keep selections in N_SELECTED. */
bool widget_selects(const WIDGET_REC *widget);
void group_range_update(WIDGET_REC *widget, int occurrence, int selected);

/* Selection state and field groups. */
int group_nth_selected(GROUP_REC *group, int n);
int group_selection_count(GROUP_REC *group);
int dataref_group_selection_count(DATA_REF *ref);
int group_max_selections(GROUP_REC *group);
void group_reset_selection(GROUP_REC *group);

#endif
