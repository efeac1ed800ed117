/*
 * family.cpp - the family registry, the handler table built from every
 * family's kind table, and the lookup of names and ids.
 */
#include "family.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "korv/foundation.h"
#include "korv/props/cells.h"
#include "propstate.h"

namespace {

/* Walks a sub-table by its stride up to the row with prop_id 0. */
int sub_table_rows(const PROP_KIND_ROW &k)
{
    int n = 0;
    auto *p = static_cast<const unsigned char *>(k.sub_table);
    // Works for any row layout as long as the row starts with its 32-bit prop_id. Without the
    // closing 0 row the walk would run past the table.
    while (*reinterpret_cast<const int32_t *>(p + static_cast<size_t>(n) * static_cast<size_t>(k.row_size)) != 0)
        ++n;
    return n;
}

int new_rows(const PROP_KIND_ROW *kinds)
{
    int n = 0;
    // A null sub_table ends the kinds. Rows without a positive row_size are skipped here and must
    // be skipped when the table is filled too, or the count would not match.
    for (const PROP_KIND_ROW *k = kinds; k->sub_table; ++k)
        if (k->row_size > 0)
            n += sub_table_rows(*k);
    return n;
}

/* A search key's builtin of -1 matches either family. */
int row_compare(const PROP_HANDLER_ROW &a, const PROP_HANDLER_ROW &b)
{
    if (a.prop_id != b.prop_id)
        return a.prop_id < b.prop_id ? -1 : 1;
    if (a.kind != b.kind)
        return static_cast<int32_t>(a.kind) < static_cast<int32_t>(b.kind) ? -1 : 1;
    // The wildcard is sound only because builtin is compared last: the rows it matches then stand
    // side by side in the sorted table.
    if (a.builtin == -1 || b.builtin == -1 || a.builtin == b.builtin)
        return 0;
    return a.builtin < b.builtin ? -1 : 1;
}

const char ax_prefix[] = "ax_";

} // namespace

int sm_prop_row_compare(const PROP_HANDLER_ROW *a, const PROP_HANDLER_ROW *b) { return row_compare(*a, *b); }

int sm_prop_name_count(const NAME_ID_ROW *names)
{
    int n = 0;
    if (names)
        while (names[n].name)
            ++n;
    return n;
}

// Adds one handler row for each sub-table row of the family, then records its names in a free
// slot. Requests use the handler rows and name lookups the slots. The names, kinds and sub-tables
// are kept by pointer, so they must stay alive and unchanged.
int sm_prop_family_register(int base, const NAME_ID_ROW *names, const PROP_KIND_ROW *kinds)
{
    if (!names || !kinds)
        return -1;
    FamilyState &st = family_state();
    int added = new_rows(kinds);
    // New rows, old rows and one end mark. Nothing has changed yet if this allocation fails.
    size_t rows = static_cast<size_t>(st.count) + static_cast<size_t>(added) + 1;
    auto *table = static_cast<PROP_HANDLER_ROW *>(sm_fmalloc(rows * sizeof(PROP_HANDLER_ROW)));
    if (!table)
        return -1;
    /* every row but the end mark is written below */
    std::memset(static_cast<void *>(table + rows - 1), 0, sizeof(PROP_HANDLER_ROW));
    // Old rows go behind the new ones. The stable sort keeps that order among equal rows, so a
    // family registered later comes first.
    if (st.count)
        std::memcpy(static_cast<void *>(table + added), st.table, static_cast<size_t>(st.count) * sizeof(PROP_HANDLER_ROW));
    sm_ffree(st.table);
    st.table = table;
    // Sorting waits for the next lookup, so several registrations in a row cost one sort.
    st.sorted = false;
    int at = 0;
    for (const PROP_KIND_ROW *k = kinds; k->sub_table; ++k) {
        if (k->row_size <= 0)
            continue;
        auto *p = static_cast<const unsigned char *>(k->sub_table);
        for (int i = 0, n = sub_table_rows(*k); i < n; ++i) {
            const void *sub = p + static_cast<size_t>(i) * static_cast<size_t>(k->row_size);
            // Base 0 marks the builtin family. The row remembers both its kind row and its
            // sub-table row.
            table[at++] = {*static_cast<const int32_t *>(sub), k->kind, base == 0 ? 1 : 0, k, sub};
        }
    }
    st.count += added;

    int slot = -1;
    // The builtin family has a slot of its own; others take the first free one below it. A slot is
    // free while its kinds pointer is null.
    if (base == 0) {
        if (!st.slots[PROP_BUILTIN_SLOT].kinds)
            slot = PROP_BUILTIN_SLOT;
    } else {
        for (int i = 0; i < PROP_BUILTIN_SLOT && slot < 0; ++i)
            if (!st.slots[i].kinds)
                slot = i;
    }
    if (slot < 0)
        return -1; /* the handler rows stay: requests still reach them */
    st.slots[slot] = {base, sm_prop_name_count(names), names, kinds};
    return 0;
}

void prop_table_sort()
{
    FamilyState &st = family_state();
    if (st.sorted)
        return;
    std::stable_sort(st.table, st.table + st.count,
                     [](const PROP_HANDLER_ROW &a, const PROP_HANDLER_ROW &b) { return row_compare(a, b) < 0; });
    // The end mark lies just past the sorted rows, in the extra row that registration allocates.
    // There is no table before the first registration.
    if (st.table)
        st.table[st.count] = PROP_HANDLER_ROW{};
    st.sorted = true;
}

// Returns the first of count adjacent rows, or null with a count of 0. The pointer lasts until the
// next registration, which frees the table.
const PROP_HANDLER_ROW *prop_rows_find(int prop_id, int kind, int *count)
{
    prop_table_sort();
    FamilyState &st = family_state();
    *count = 0;
    // A builtin of -1 makes the search return builtin and other rows together.
    PROP_HANDLER_ROW key{prop_id, static_cast<uint32_t>(kind), -1, nullptr, nullptr};
    auto less = [](const PROP_HANDLER_ROW &a, const PROP_HANDLER_ROW &b) { return row_compare(a, b) < 0; };
    auto range = std::equal_range(st.table, st.table + st.count, key, less);
    *count = static_cast<int>(range.second - range.first);
    return *count ? range.first : nullptr;
}

// A binary search, so each family must supply its names in strcmp order; a name out of order may
// not be found.
int family_names_find(const PROP_FAMILY_SLOT &slot, const char *name)
{
    int low = 0, high = slot.name_count - 1;
    while (low <= high) {
        int mid = low + (high - low) / 2;
        int c = std::strcmp(slot.names[mid].name, name); /* compares unsigned bytes */
        if (c == 0)
            return slot.names[mid].id;
        if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

// The slots are asked first, then the ax_ handler, then the hook, so a registered name cannot be
// replaced by a hook. The latter two count as a match only with an id above 0.
int sm_prop_name_to_id(const char *name)
{
    if (!name)
        return -1;
    FamilyState &st = family_state();
    for (const PROP_FAMILY_SLOT &slot : st.slots) {
        if (!slot.kinds)
            continue;
        int id = family_names_find(slot, name);
        if (id != -1)
            return id;
    }
    if (std::strncmp(name, ax_prefix, sizeof ax_prefix - 1) == 0 && prop_cells().activex_name) {
        // The handler receives the name without its ax_ prefix. If it finds nothing, the hook
        // still gets the full name.
        int id = prop_cells().activex_name(name + sizeof ax_prefix - 1);
        if (id > 0)
            return id;
    }
    if (st.name_hook) {
        int id = st.name_hook(name);
        if (id > 0)
            return id;
    }
    return -1;
}

const char *sm_prop_id_to_name(int id)
{
    for (const PROP_FAMILY_SLOT &slot : family_state().slots) {
        if (!slot.kinds)
            continue;
        // The names are ordered by name, not id, so this walks them all; when several names share
        // an id, the first one wins.
        for (int i = 0; i < slot.name_count; ++i)
            if (slot.names[i].id == id)
                return slot.names[i].name;
    }
    return nullptr;
}

// Returns the previous hook so that a caller can chain to it or put it back.
prop_name_hook_fn sm_prop_set_name_hook(prop_name_hook_fn hook)
{
    return std::exchange(family_state().name_hook, hook);
}

prop_kind_hook_fn sm_prop_set_kind_hook(prop_kind_hook_fn hook)
{
    return std::exchange(family_state().kind_hook, hook);
}

prop_items_hook_fn sm_prop_set_items_hook(prop_items_hook_fn hook)
{
    return std::exchange(family_state().items_hook, hook);
}

// Expects sub_row to point at a row that starts as PROP_ROW_FUNCS; a null row or getter reads as
// an unknown property.
int32_t prop_kind_get(PROP_REQUEST *request)
{
    auto *row = static_cast<const PROP_ROW_FUNCS *>(request->sub_row);
    return row && row->get ? row->get(request) : PR_E_PROP;
}

int32_t prop_kind_set(PROP_REQUEST *request)
{
    auto *row = static_cast<const PROP_ROW_FUNCS *>(request->sub_row);
    // A row without a setter is read-only, which has its own error code.
    return row && row->set ? row->set(request) : PR_E_NO_SET;
}
