/*
 * protection.cpp - effective protection of elements and stored
 * occurrences, and the clear-protection switch.
 */
#include "bits.h"

#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "refinternal.h"

// Works out which protection bits hold for an element on the screen or for an array occurrence,
// and sets or clears them. The reading side ends in flags_protection_bits, which picks the flag
// byte that counts; fldno_occurrence_bits decides whether an occurrence is read from its element
// or from the off-screen store. The setters taking a number or a name go through one() or all(),
// which look the field up on the current screen. The clear-protection mask and the translation
// tables sit in one static BitState that bit_state_reset puts back to its defaults.
BitState &bit_state()
{
    static BitState state;
    return state;
}

void bit_state_reset() { bit_state() = BitState{}; }

// With 0x80 set in the third byte, the fourth byte replaces the third one's bits and is not merged
// with them. For f[2] = 0x81, f[3] = 0x04 and mask 0x0F the answer is 0x04; the 0x01 of the third
// byte does not count.
int flags_protection_bits(const uint8_t *f, int mask)
{
    int bits = (f[2] & FB2_OPROTECT) ? (f[3] & 0x0F) : (f[2] & 0x0F);
    return bits & mask;
}

// A null element has no protection. Where element_wrap holds, the widget's first element answers
// for all of them, and a hidden widget counts as tab-protected whatever its flags say.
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

// Returns the highest clear-protected occurrence, or 0 if there is none. An array whose first
// element wraps is protected as a whole, so there the answer is held_count or 0.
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
    // Counting down makes the first hit the highest one. An occurrence that cannot be fetched is
    // passed over and does not end the search.
    for (int n = static_cast<int>(info->held_count); n >= 1 && !found; --n) {
        ref.occurrence = n;
        if (array_occ_fetch(&ref) >= 0 && flags_protection_bits(ref.field_flags, N_CPROTECT_BIT))
            found = n;
    }
    dataref_release(&ref, 0);
    return found;
}

int fldno_occurrence_bits(SCREEN_REC *s, int field_number, int occurrence, int mask)
{
    WIDGET_REC *w = screen_widget_of(s, field_number);
    if (!w)
        return 0;
    FIELD_REC *e = s->fields[field_number - 1];
    // Occurrence 0 asks about the element itself, and a wrapped element has no protection per
    // occurrence, so both skip the lookup.
    if (!occurrence || element_wrap(e))
        return elem_protection_bits(e, mask);
    // A negative k gives no bits, a positive one is the 1-based element showing the occurrence,
    // and 0 leads on to the stored flags.
    int k = occurrence_to_elem(occurrence, e);
    if (k < 0)
        return 0;
    if (k > 0)
        return elem_protection_bits(&w->elements[k - 1], mask);
    if (!widget_array(w))
        return elem_protection_bits(e, mask);
    DATA_REF ref{};
    int bits = 0;
    if (dataref_fill_element(&ref, e, occurrence, DR_OFFSCREEN_MODE)) {
        bits = flags_protection_bits(ref.field_flags, 0x0F);
        // Stored flags do not pass through elem_protection_bits, so the rule for hidden widgets
        // has to be applied here as well.
        if (w->ext_bits & HIDDEN)
            bits |= N_TPROTECT_BIT;
        bits &= mask;
    }
    dataref_release(&ref, 0);
    return bits;
}

int fldno_occurrence_test(int field_number, int occurrence, int mask)
{
    return fldno_occurrence_bits(model().current_screen, field_number, occurrence, mask);
}

namespace {
enum { MASK_ALL = 0x0F, BIT_TPROTECT = 21 };

/* Sets or clears protection bits of one element, telling the window
   system when tab protection changes. */
void element_protect(FIELD_REC *e, int mask, bool on)
{
    int present = e->flags[2] & mask;
    bool changes = on ? present == 0 : present != 0;
    if ((mask & N_TPROTECT_BIT) && changes)
        if (ws_hook_fn hook = foundation_cells().ws_hook) {
            WS_ELEM_VALUE record{e, 0, on ? 1 : 0};
            hook(WSR_FIELD_BIT, BIT_TPROTECT, &record);
        }
    if (on)
        e->flags[2] |= static_cast<uint8_t>(mask);
    else
        e->flags[2] &= static_cast<uint8_t>(~mask);
}

// Field numbers start at 1. A name lookup that yields a number outside 1 to field_count ends in -1
// with nothing changed.
int one(int field_number, int mask, bool on)
{
    SCREEN_REC *s = model().current_screen;
    if (!s || field_number < 1 || field_number > s->field_count)
        return -1;
    // MASK_ALL keeps a caller's mask off the rest of the flag byte; a mask of 0x84 would otherwise
    // set FB2_OPROTECT as well.
    element_protect(s->fields[field_number - 1], mask & MASK_ALL, on);
    return 0;
}

// Any field of a widget stands for the whole widget: every element gets the change, not just the
// one named.
int all(int field_number, int mask, bool on)
{
    SCREEN_REC *s = model().current_screen;
    if (!s || field_number < 1 || field_number > s->field_count)
        return -1;
    mask &= MASK_ALL;
    WIDGET_REC *w = s->fields[field_number - 1]->widget;
    for (int k = 0; k < w->elem_count; ++k)
        element_protect(&w->elements[k], mask, on);
    // The array record has flag bytes of its own, which must follow the same change as the
    // elements.
    if (ARRAY_INFO *info = widget_array(w)) {
        if (on)
            info->element_flags[2] |= static_cast<uint8_t>(mask);
        else
            info->element_flags[2] &= static_cast<uint8_t>(~mask);
    }
    return 0;
}
} // namespace

extern "C" int sm_1protect(int f, int mask) { return one(f, mask, true); }
extern "C" int sm_n_1protect(const char *name, int mask) { return one(sm_n_fldno(name), mask, true); }
extern "C" int sm_e_1protect(const char *name, int element, int mask)
{
    return one(sm_e_fldno(name, element), mask, true);
}
extern "C" int sm_1unprotect(int f, int mask) { return one(f, mask, false); }
extern "C" int sm_n_1unprotect(const char *name, int mask) { return one(sm_n_fldno(name), mask, false); }
extern "C" int sm_e_1unprotect(const char *name, int element, int mask)
{
    return one(sm_e_fldno(name, element), mask, false);
}
extern "C" int sm_protect(int f) { return one(f, MASK_ALL, true); }
extern "C" int sm_n_protect(const char *name) { return one(sm_n_fldno(name), MASK_ALL, true); }
extern "C" int sm_e_protect(const char *name, int element) { return one(sm_e_fldno(name, element), MASK_ALL, true); }
extern "C" int sm_unprotect(int f) { return one(f, MASK_ALL, false); }
extern "C" int sm_n_unprotect(const char *name) { return one(sm_n_fldno(name), MASK_ALL, false); }
extern "C" int sm_e_unprotect(const char *name, int element)
{
    return one(sm_e_fldno(name, element), MASK_ALL, false);
}
extern "C" int sm_aprotect(int f, int mask) { return all(f, mask, true); }
extern "C" int sm_n_aprotect(const char *name, int mask) { return all(sm_n_fldno(name), mask, true); }
extern "C" int sm_aunprotect(int f, int mask) { return all(f, mask, false); }
extern "C" int sm_n_aunprotect(const char *name, int mask) { return all(sm_n_fldno(name), mask, false); }
