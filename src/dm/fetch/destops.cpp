/*
 * destops.cpp - what a select does to its destinations besides storing:
 * emptying the rows about to be filled (each kind in its own way),
 * trimming synchronised arrays to their rows with data afterwards, and
 * the field edits that run after a value is written.
 */
#include <cstring>
#include <vector>

#include "fetch.h"
#include "stmtstate.h"
#include "korv/bitop.h"
#include "korv/executive/fieldcheck.h"
#include "korv/model/arrays.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/wrap.h"

namespace {
/* Transaction-manager settings kept as tagged edits of a widget: the edit
 * type and the setting numbers of "select_set_valid" and
 * "select_force_valid". */
enum { TM_PROP_EDIT = 60, TM_SETVALID = 145, TM_SELVALIDATE = 195 };
/* The context of a field exit. */
enum { EXIT_CONTEXT = 0 };
/* Second flag byte of a word-wrapped field. */
constexpr unsigned char FB1_WORD_WRAP = 0x40;
/* The type a null edit wears while it is set aside: no lookup asks for it. */
constexpr edit_item EDIT_SET_ASIDE = 0xFF;

/* The ring of arrays a field's array scrolls with; null when alone. */
ARRAY_INFO *sync_ring(DATA_REF *ref)
{
    FIELD_REC *e = dataref_element(ref);
    ARRAY_INFO *info = e ? elem_array_info(e) : nullptr;
    return info && info->ring_next && info->ring_next != info ? info : nullptr;
}

int group_index(DATA_REF *ref)
{
    auto *g = static_cast<GROUP_REC *>(ref->object);
    SCREEN_REC *s = dataref_screen(ref);
    for (int i = 1; s && i < s->group_count; ++i)
        if (s->groups[i] == g)
            return i;
    return 0;
}

bool setting_on(DATA_REF *ref, int number)
{
    EXT_BLOCK **chain = dataref_edit_chain(ref);
    int length = 0;
    const edit_item *text = chain ? edit_find_index(chain, TM_PROP_EDIT, number, &length) : nullptr;
    return text && length > 0 && (text[0] == 'y' || text[0] == 'Y');
}

/* A subscript in the name picks the occurrence itself: resolved with none. */
int occ_arg(const std::string &name, int occ) { return name.find('[') != std::string::npos ? 0 : occ; }

void store_empty(const std::string &name, int occ)
{
    DATA_REF ref{};
    if (!dm_var_resolve(&ref, name, occ_arg(name, occ), DR_WRITE))
        return;
    dataref_store(&ref, "");
    dataref_release(&ref, 0);
}
} // namespace

bool dm_ref_wrapped(DATA_REF *ref)
{
    FIELD_REC *e = dataref_element(ref);
    return e && (e->flags[1] & FB1_WORD_WRAP);
}

int dm_wrap_store(const std::string &name, int occ, const char *text)
{
    DATA_REF ref{};
    if (!dm_var_resolve(&ref, name, occ, DR_WRITE))
        return -1;
    /* the whole text is cleared first: without its null edit, so that an
     * empty text stays empty */
    std::vector<edit_item *> aside;
    if (ref.occurrence <= 1)
        if (EXT_BLOCK **chain = dataref_edit_chain(&ref))
            for (edit_item *it = edits_list_find(chain); it && *it; it += *it)
                if (it[1] == NULLFLD) {
                    it[1] = EDIT_SET_ASIDE;
                    aside.push_back(it);
                }
    int written = dataref_wrap_write(&ref, text ? text : "");
    for (edit_item *it : aside)
        it[1] = NULLFLD;
    dataref_release(&ref, 0);
    return written;
}

void dm_dest_clear_rows(const std::string &name, int first, int count)
{
    DATA_REF ref{};
    if (name.empty() || count <= 0 || !dm_var_resolve(&ref, name, occ_arg(name, 1), DR_READ))
        return;
    int kind = dataref_base_kind(&ref);
    int last = occ_arg(name, 1) ? dataref_max_occurs(&ref) : 1;
    if (last < 1)
        last = 1;
    int group = kind == DR_GROUP ? group_index(&ref) : 0;
    bool wrapped = dm_ref_wrapped(&ref) && occ_arg(name, 1);
    ARRAY_INFO *ring = sync_ring(&ref);
    dataref_release(&ref, 0);
    long long end = static_cast<long long>(first) + count - 1;
    if (end > last)
        end = last;
    if (first < 1)
        first = 1;
    if (wrapped) {
        dm_wrap_store(name, first, "");
        return;
    }
    if (kind == DR_GROUP) {
        /* a group has no texts: its selections go back to the default */
        group_default_select(group);
        return;
    }
    if (kind == DR_PROPERTY) {
        /* from the end, so that no occurrence moves under the next one */
        for (long long occ = end; occ >= first; --occ)
            store_empty(name, static_cast<int>(occ));
        return;
    }
    if (ring && static_cast<long long>(ring->held_count) < end)
        sync_arrays_set_count(ring, static_cast<int>(end));
    for (long long occ = first; occ <= end; ++occ)
        store_empty(name, static_cast<int>(occ));
}

void dm_dest_clear_all(const char *name)
{
    dm_dest_clear_rows(name ? name : "", 1, dm_var_occurrences(name ? name : ""));
}

void dm_dest_sync_count(const std::string &name)
{
    DATA_REF ref{};
    if (name.empty() || !dm_var_resolve(&ref, name, occ_arg(name, 1), DR_READ))
        return;
    ARRAY_INFO *ring = sync_ring(&ref);
    dataref_release(&ref, 0);
    if (ring)
        sync_arrays_set_count(ring, sync_arrays_num_occurs(ring));
}

void dm_dest_validate(const std::string &name, int occ)
{
    DATA_REF ref{};
    if (!dm_var_resolve(&ref, name, occ_arg(name, occ), DR_READ))
        return;
    FIELD_REC *e = dataref_element(&ref);
    bool set_valid = e && setting_on(&ref, TM_SETVALID);
    bool validate = e && setting_on(&ref, TM_SELVALIDATE);
    int field = e && e->widget ? e->widget->elements[0].field_no : 0;
    int occurrence = ref.occurrence;
    dataref_release(&ref, 0);
    if (!field)
        return;
    if (set_valid)
        sm_o_bitop(field, occurrence, BIT_SET, N_VALIDED);
    if (validate)
        field_occ_validate(field, occurrence, EXIT_CONTEXT);
}
