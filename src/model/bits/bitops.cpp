/*
 * bitops.cpp - the bit table of the four flag bytes and the bit-operation
 * families over elements, occurrences, whole widgets and field groups.
 */
#include <cstring>

#include "bits.h"
#include "korv/wsrequests.h"
#include "korv/bitop.h"
#include "korv/foundation/fcells.h"
#include "korv/model/arrays.h"
#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/fieldacc.h"

namespace {
// Each bit number is a row of ROWS saying where the flag is and which test and set rule it
// follows, and apply is the one path that tests, decides, notifies the window system, sets and
// commits. bitop_core resolves a single reference for it, whole_widget walks a widget's
// occurrences through it, and the sm_ bit calls mainly choose how the target is named. In the
// occurrence form, protection can come from the occurrence's own nibble instead of the element's.
// A successful change answers with the value from before, and refusals are negative.
enum : uint32_t { SCREEN_OPENING = 0x2000000, SCREEN_LDB_MIRROR = 0x1000000 };
enum { CCMASK_EDIT = 43, BIT_LAST = 28 };
enum { GF_VALIDED = 0x20, GF_MDT = 0x40 };

enum Test { T_NIBBLE, T_BYTE, T_GROUPABLE, T_EDITS, T_PROTECT, T_SELECTED };
// S_NONE rows can be tested but not changed.
enum Set { S_NONE, S_NIBBLE, S_BYTE, S_GROUPABLE, S_CASE, S_PROTECT, S_SELECT };

struct Row {
    // In the nibble rows this is the value the low nibble of byte 0 must equal, not a bit mask, so
    // those bit numbers exclude one another.
    uint8_t mask;
    uint8_t byte; /* flag byte the mask is in */
    Test test;
    Set set;
};

/* One row per bit number. */
constexpr Row ROWS[BIT_LAST + 1] = {
    {0, 0, T_NIBBLE, S_NIBBLE},       {1, 0, T_NIBBLE, S_NIBBLE},       {2, 0, T_NIBBLE, S_NIBBLE},
    {3, 0, T_NIBBLE, S_NIBBLE},       {4, 0, T_NIBBLE, S_NIBBLE},       {5, 0, T_NIBBLE, S_NIBBLE},
    {6, 0, T_NIBBLE, S_NIBBLE},       {0x40, 2, T_BYTE, S_BYTE},        {0x10, 0, T_BYTE, S_BYTE},
    {0x20, 0, T_GROUPABLE, S_GROUPABLE}, {0x40, 0, T_GROUPABLE, S_GROUPABLE}, {0x80, 0, T_BYTE, S_BYTE},
    {0x01, 1, T_BYTE, S_BYTE},        {0x02, 1, T_BYTE, S_CASE},        {0x04, 1, T_BYTE, S_CASE},
    {0x08, 1, T_BYTE, S_BYTE},        {0x10, 1, T_BYTE, S_BYTE},        {0x20, 1, T_BYTE, S_BYTE},
    {0x40, 1, T_BYTE, S_NONE},        {0, 0, T_EDITS, S_NONE},          {0x01, 2, T_PROTECT, S_PROTECT},
    {0x02, 2, T_PROTECT, S_PROTECT},  {0x04, 2, T_PROTECT, S_PROTECT},  {0x08, 2, T_PROTECT, S_PROTECT},
    {0x0F, 2, T_PROTECT, S_PROTECT},  {0x10, 2, T_SELECTED, S_SELECT},  {0x80, 2, T_BYTE, S_BYTE},
    {0x20, 2, T_BYTE, S_BYTE},        {7, 0, T_NIBBLE, S_NIBBLE},
};

bool protection_row(int bit) { return bit >= N_EPROTECT && bit <= N_ALLPROTECT; }

/* The protection a reference's bytes carry in the form used. */
int protection_of(const uint8_t *f, bool occ_form)
{
    // Once FB2_OPROTECT is set the occurrence's own nibble in byte 3 counts; until then it follows
    // the nibble in byte 2.
    return occ_form && (f[2] & FB2_OPROTECT) ? (f[3] & 0x0F) : (f[2] & 0x0F);
}

GROUP_REC *group_of(DATA_REF *ref)
{
    return dataref_base_kind(ref) == DR_GROUP ? static_cast<GROUP_REC *>(ref->object) : nullptr;
}

int test_bit(DATA_REF *ref, int bit, bool occ_form)
{
    const Row &row = ROWS[bit];
    const uint8_t *f = ref->field_flags;
    switch (row.test) {
    case T_NIBBLE: return (f[0] & 0x0F) == row.mask;
    case T_BYTE: return (f[row.byte] & row.mask) ? 1 : 0;
    case T_GROUPABLE:
        if (GROUP_REC *g = group_of(ref))
            return (g->group_flags & row.mask) ? 1 : 0;
        return (f[0] & row.mask) ? 1 : 0;
    case T_EDITS: {
        FIELD_REC *e = dataref_element(ref);
        return e && edits_list_find(&e->widget->h.extensions) ? 1 : 0;
    }
    // All bits of the mask must be on: a nibble of 0x07 tests 0 for mask 0x0F.
    case T_PROTECT: return (protection_of(f, occ_form) & row.mask) == row.mask;
    case T_SELECTED: {
        int on = (f[2] & row.mask) ? 1 : 0;
        // Testing also writes here: the group's selection range is brought in line with what this
        // occurrence holds.
        if (FIELD_REC *e = dataref_element(ref))
            group_range_update(e->widget, ref->occurrence, on);
        return on;
    }
    }
    return 0;
}

void byte_set(uint8_t &b, uint8_t mask, int v) { b = static_cast<uint8_t>(v ? b | mask : b & ~mask); }

/* Runs the row's set operation; 0 or a refusal. */
int set_bit(DATA_REF *ref, int bit, bool occ_form, int v)
{
    const Row &row = ROWS[bit];
    uint8_t *f = ref->field_flags;
    FIELD_REC *e = dataref_element(ref);
    switch (row.set) {
    case S_NONE: return -3;
    case S_NIBBLE:
        // This value and the next are refused unless the widget carries the edit they rely on;
        // clearing needs no edit.
        if (v && e && bit == N_FCMASK && !edit_find(&e->widget->h.extensions, CCMASK_EDIT))
            return -3;
        if (v && e && bit == N_EDMASK && !edit_find(&e->widget->h.extensions, EDITMASK))
            return -3;
        // The high nibble holds other flags and is kept. From 0x23, setting the row of value 5
        // gives 0x25, and clearing gives 0x20.
        f[0] = static_cast<uint8_t>((f[0] & 0xF0) | (v ? row.mask : 0));
        return 0;
    case S_BYTE: byte_set(f[row.byte], row.mask, v); return 0;
    case S_GROUPABLE:
        if (GROUP_REC *g = group_of(ref))
            byte_set(g->group_flags, row.mask, v);
        else
            byte_set(f[0], row.mask, v);
        return 0;
    case S_CASE:
        // The two case flags exclude each other, so both go before one is set: 0x02 becomes 0x04,
        // not 0x06.
        if (v)
            f[1] &= static_cast<uint8_t>(~0x06);
        byte_set(f[1], row.mask, v);
        return 0;
    case S_PROTECT: {
        int kind = dataref_base_kind(ref);
        if (!occ_form || kind == DR_ELEMENT) {
            byte_set(f[2], row.mask, v);
            return 0;
        }
        // The first change gives the occurrence its own copy of the protection, so the bits not
        // named here stay as they were. With a nibble of 0x05 in byte 2, clearing 0x01 leaves 0x04
        // in byte 3, and byte 2 keeps its 0x05.
        if (!(f[2] & FB2_OPROTECT)) {
            f[2] |= FB2_OPROTECT;
            f[3] = static_cast<uint8_t>((f[3] & 0xF0) | (f[2] & 0x0F));
        }
        byte_set(f[3], row.mask, v);
        return 0;
    }
    case S_SELECT: {
        if (!e)
            return -1;
        if (v && !widget_selects(e->widget))
            return -1;
        byte_set(f[2], row.mask, v);
        SCREEN_REC *s = dataref_screen(ref);
        bool opening = s && (s->flags & SCREEN_OPENING);
        // While the screen is opening, a selection does not set the modified bit or clear the
        // validated bit, neither on the occurrence nor on its group.
        if (!opening) {
            f[0] |= 0x40;
            f[0] &= static_cast<uint8_t>(~0x20);
        }
        if (GROUP_MEMBER *m = widget_group_member(e->widget)) {
            if (!opening && m->group) {
                m->group->group_flags |= GF_MDT;
                m->group->group_flags &= static_cast<uint8_t>(~GF_VALIDED);
            }
            group_range_update(e->widget, ref->occurrence, v);
        }
        return 0;
    }
    }
    return -3;
}

int apply(DATA_REF *ref, int op, int bit, bool occ_form)
{
    if (!ref)
        return -1;
    // Without data only the occurrence form with BIT_SET in the operation may go on.
    if ((ref->ref_flags & RF_NO_DATA) && !(occ_form && (op & BIT_SET)))
        return -1;
    // The cast turns a negative number into a large one, so this single test guards both ends of
    // ROWS.
    if (static_cast<unsigned>(bit) > BIT_LAST)
        return -2;
    int kind = dataref_base_kind(ref);
    if (kind == DR_OFFSCREEN) {
        if (bit != N_VALIDED && bit != N_MDT && (bit < N_EPROTECT || bit > N_OPROTECT))
            return -3;
    } else if (kind == DR_GROUP) {
        if (bit != N_VALIDED && bit != N_MDT)
            return -3;
    } else if (kind != DR_ELEMENT && kind != DR_SHOWN) {
        return -1;
    }
    int current = test_bit(ref, bit, occ_form);
    int change = op & ~BIT_TST;
    int wanted;
    if (change == BIT_CLR)
        wanted = 0;
    else if (change == BIT_SET)
        wanted = 1;
    else if (change == BIT_TOGL)
        wanted = !current;
    else
        return current;
    if (ROWS[bit].set == S_NONE)
        return -3;
    if (wanted == current) {
        auto compat = bit_state().clr_allprotect_compat;
        // The combined bit tests 0 when only some of its parts are on, so clearing a nibble of
        // 0x03 must still run although current equals wanted, unless the compat hook says
        // otherwise.
        bool all_clear = bit == N_ALLPROTECT && wanted == 0 && !(compat && compat());
        // An occurrence that still follows byte 2 must get its own copy even when the value
        // agrees, or a later change to that byte would alter its protection.
        bool own = occ_form && protection_row(bit) && (kind == DR_SHOWN || kind == DR_OFFSCREEN) &&
                   !(ref->field_flags[2] & FB2_OPROTECT);
        if (!all_clear && !own)
            return current;
    }
    FIELD_REC *e = dataref_element(ref);
    if (e)
        if (ws_hook_fn hook = foundation_cells().ws_hook) {
            WS_ELEM_VALUE record{e, ref->occurrence, current};
            hook(WSR_FIELD_BIT, bit, &record);
        }
    if (set_bit(ref, bit, occ_form, wanted) < 0)
        return bit == N_SELECTED ? -1 : -3;
    dataref_commit(ref, 0);
    if (bit == N_SELECTED && e)
        field_mark_changed(e);
    return current;
}

/* Mirroring of local data blocks off on the current screen meanwhile. */
struct MirrorOff {
    // Remembered so that the same screen is restored even if another becomes current meanwhile.
    SCREEN_REC *s;
    uint32_t saved;
    MirrorOff() : s(model().current_screen), saved(s ? s->flags & SCREEN_LDB_MIRROR : 0)
    {
        if (s)
            s->flags &= ~SCREEN_LDB_MIRROR;
    }
    ~MirrorOff()
    {
        if (s)
            s->flags |= saved;
    }
};

int bitop_core(const char *name, int field_number, int element, int occurrence, int op, int bit, bool occ_form)
{
    MirrorOff off;
    DATA_REF ref{};
    DATA_REF *r = dataref_resolve(&ref, name, field_number, element, occurrence, DR_READ);
    int answer = apply(r, op, bit, occ_form);
    dataref_release(&ref, 0);
    return answer;
}

int whole_widget(const char *name, int field_number, int op, int bit)
{
    MirrorOff off;
    DATA_REF ref{};
    DATA_REF *r = dataref_resolve(&ref, name, field_number, 0, 1, DR_READ);
    FIELD_REC *e = r ? dataref_element(r) : nullptr;
    if (!e) {
        dataref_release(&ref, 0);
        return -1;
    }
    WIDGET_REC *w = e->widget;
    int occurrence = 1;
    if (ARRAY_INFO *info = widget_array(w)) {
        if (protection_row(bit) && static_cast<unsigned>(bit) <= BIT_LAST) {
            int change = op & ~BIT_TST;
            // The array record has protection flags of its own, which are changed directly; the
            // occurrences follow in the walk below.
            if (change == BIT_CLR || change == BIT_SET)
                byte_set(info->element_flags[2], ROWS[bit].mask, change == BIT_SET);
            else if (change == BIT_TOGL)
                info->element_flags[2] ^= ROWS[bit].mask;
        } else if (bit != N_VALIDED && bit != N_MDT && bit != N_SELECTED && bit != N_OPROTECT) {
            // Offscreen occurrences refuse such bits with -3, which would end the walk, so it
            // starts at the first element's occurrence instead of 1.
            occurrence = elem_occurrence(&w->elements[0]);
        }
        if (occurrence != 1 && !dataref_set_occurrence(r, occurrence, DR_READ)) {
            dataref_release(&ref, 0);
            return -1;
        }
    }
    int answer = apply(r, op, bit, false);
    if (answer < 0) {
        dataref_release(&ref, 0);
        return -1;
    }
    for (;;) {
        ++occurrence;
        // The walk ends at the first occurrence that cannot be reached or that refuses. That is
        // not a failure, since at least one has been done by then.
        if (!dataref_set_occurrence(r, occurrence, DR_READ))
            break;
        int step = apply(r, op, bit, false);
        if (step < 0)
            break;
        // Zero sticks: results 1, 1, 0, 1 answer 0, so a test gives 1 only when every occurrence
        // visited has the bit.
        if (answer != 0)
            answer = step;
    }
    dataref_release(&ref, 0);
    return answer;
}
} // namespace

bool widget_selects(const WIDGET_REC *w)
{
    int t = w->widget_type;
    return t == 0 || t == 5 || t == 6 || t == 7 || t == 9;
}

// The two ends bound the selected occurrences, with 0 in both for none. They are a bound, not an
// exact range: clearing 5 in 2 to 5 leaves 2 to 4 whether or not 4 is selected.
void group_range_update(WIDGET_REC *w, int o, int selected)
{
    GROUP_MEMBER *m = widget_group_member(w);
    if (!m)
        return;
    if (selected) {
        if (m->sel_first == 0 || o < m->sel_first)
            m->sel_first = o;
        if (o > m->sel_last)
            m->sel_last = o;
        return;
    }
    if (o == m->sel_last)
        --m->sel_last;
    if (o == m->sel_first)
        ++m->sel_first;
    // Clearing the only one, as in 5 to 5, moves last to 4 and first to 6, and the crossed ends
    // are then reset to 0.
    if (m->sel_last < m->sel_first)
        m->sel_first = m->sel_last = 0;
}

int dataref_bitop(DATA_REF *ref, int op, int bit) { return apply(ref, op, bit, true); }

int widget_bitop(WIDGET_REC *w, int occurrence, int op, int bit)
{
    SCREEN_REC *saved = model().current_screen;
    // The field number belongs to the widget's own screen, so that one is made current for the
    // call. This must come before bitop_core, whose MirrorOff also acts on the current screen.
    model().current_screen = w->h.owner;
    int answer = bitop_core(nullptr, widget_fldno(w), 0, occurrence, op, bit, true);
    model().current_screen = saved;
    return answer;
}

int field_mdt_clear(int field_number) { return sm_bitop(field_number, BIT_CLR, N_MDT); }
int field_mdt_test(int field_number) { return sm_bitop(field_number, BIT_TST, N_MDT); }
int occurrence_mdt_test(int field_number, int occurrence)
{
    return sm_o_bitop(field_number, occurrence, BIT_TST, N_MDT);
}

extern "C" int sm_bitop(int f, int op, int bit) { return bitop_core(nullptr, f, 0, 0, op, bit, false); }
extern "C" int sm_n_bitop(const char *name, int op, int bit) { return bitop_core(name, 0, 0, 0, op, bit, false); }
extern "C" int sm_e_bitop(const char *name, int element, int op, int bit)
{
    return bitop_core(name, 0, element, 0, op, bit, false);
}
extern "C" int sm_i_bitop(const char *name, int occurrence, int op, int bit)
{
    return bitop_core(name, 0, 0, occurrence, op, bit, true);
}
extern "C" int sm_o_bitop(int f, int occurrence, int op, int bit)
{
    return bitop_core(nullptr, f, 0, occurrence, op, bit, true);
}
extern "C" int sm_t_bitop(int f, int op, int bit) { return whole_widget(nullptr, f, op, bit); }
extern "C" int sm_a_bitop(const char *name, int op, int bit) { return whole_widget(name, 0, op, bit); }

extern "C" int sm_novalbit(int f) { return sm_bitop(f, BIT_CLR, N_VALIDED); }
extern "C" int sm_n_novalbit(const char *name) { return sm_n_bitop(name, BIT_CLR, N_VALIDED); }
extern "C" int sm_e_novalbit(const char *name, int element) { return sm_e_bitop(name, element, BIT_CLR, N_VALIDED); }
extern "C" int sm_i_novalbit(const char *name, int occurrence)
{
    return sm_i_bitop(name, occurrence, BIT_CLR, N_VALIDED);
}
extern "C" int sm_o_novalbit(int f, int occurrence) { return sm_o_bitop(f, occurrence, BIT_CLR, N_VALIDED); }

extern "C" void sm_cl_all_mdts(void)
{
    SCREEN_REC *s = model().current_screen;
    // Field numbers start at 1. Only the first element of a widget starts a walk, since sm_t_bitop
    // goes on to the widget's other occurrences itself.
    for (int f = 1; s && f <= s->field_count; ++f)
        if (s->fields[f - 1] == &s->fields[f - 1]->widget->elements[0])
            sm_t_bitop(f, BIT_CLR, N_MDT);
}

extern "C" unsigned char *sm_xlate_table(int which, unsigned char *table)
{
    if (which != XLATE_INPUT && which != XLATE_OUTPUT)
        return nullptr;
    unsigned char *old = bit_state().xlate[which];
    // The pointer itself is kept, so the table must stay valid while installed. Null removes it,
    // and the returned old pointer lets the caller put the earlier table back.
    bit_state().xlate[which] = table;
    return old;
}

const unsigned char *xlate_table_installed(int which)
{
    return which == XLATE_INPUT || which == XLATE_OUTPUT ? bit_state().xlate[which] : nullptr;
}

/* First modified occurrence of a range in the occurrence form; 0 when none. */
static int first_modified(int f, int from, int to)
{
    // The test is against 1 because a refusal is negative and must not count as modified.
    for (int k = from; k <= to; ++k)
        if (sm_o_bitop(f, k, BIT_TST, N_MDT) == 1)
            return k;
    return 0;
}

// Answers the number of the first modified field. With three elements showing 4 to 6 of 10
// occurrences, the first element also searches 1 to 3 and the last one 7 to 10. When nothing is
// modified the answer is 0 and occurrence_out is left as it was.
extern "C" int sm_tst_all_mdts(int *occurrence_out)
{
    SCREEN_REC *s = model().current_screen;
    for (int i = 1; s && i <= s->field_count; ++i) {
        FIELD_REC *e = s->fields[i - 1];
        WIDGET_REC *w = e->widget;
        ARRAY_INFO *info = widget_array(w);
        if (!info) {
            if (sm_bitop(i, BIT_TST, N_MDT) == 1) {
                if (occurrence_out)
                    *occurrence_out = static_cast<int>(e - w->elements) + 1;
                return i;
            }
            continue;
        }
        int c = elem_occurrence(e);
        if (e == &w->elements[0] && c > 1) {
            if (int k = first_modified(i, 1, c - 1)) {
                if (occurrence_out)
                    *occurrence_out = k;
                // If the occurrence found has an element after all, that element's field number is
                // the answer; otherwise the first element's number stands.
                int shown = occurrence_to_elem(k, e);
                return shown > 0 ? w->elements[shown - 1].field_no : i;
            }
        }
        if (sm_bitop(i, BIT_TST, N_MDT) == 1) {
            if (occurrence_out)
                *occurrence_out = c;
            return i;
        }
        if (e == &w->elements[w->elem_count - 1] && static_cast<uint32_t>(c) < info->held_count &&
            c >= info->first_shown) {
            if (int k = first_modified(i, c + 1, static_cast<int>(info->held_count))) {
                if (occurrence_out)
                    *occurrence_out = k;
                return i;
            }
        }
    }
    return 0;
}
