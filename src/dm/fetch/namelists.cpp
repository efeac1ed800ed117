/*
 * namelists.cpp - ALIAS and FORMAT settings of a cursor: entries by column
 * number and by column name, and the lookups of the row distribution.
 */
#include "namelists.h"
#include "shapelists.h"
#include "storefile.h"

#include <cstdio>
#include <cstring>

#include "dmstate.h"
#include "fetch.h"

namespace {
// Returns the list behind the cursor's slot, making an empty one on first use; null when memory
// runs out, with the slot left null.
DM_NAME_LIST *list_of(void **list)
{
    if (!*list) {
        auto *made = static_cast<DM_NAME_LIST *>(sm_fmalloc(sizeof(DM_NAME_LIST)));
        if (!made)
            return nullptr;
        // Both heads must be null before use, because append and the lookups walk until they meet
        // a null.
        made->numbers = nullptr;
        made->names = nullptr;
        *list = made;
    }
    return static_cast<DM_NAME_LIST *>(*list);
}

// Walks the links themselves, so an empty list needs no special case. Adding at the end keeps the
// order given, and as the lookups stop at the first match, the earlier of two duplicate entries
// wins.
template <typename Entry> void append(Entry **head, Entry *entry)
{
    while (*head)
        head = &(*head)->next;
    *head = entry;
}
} // namespace

// A failure at any step leaves copy null, so one test covers them all and nothing half-made is
// linked in. A null text still makes an entry, which a lookup finds.
int dm_name_list_add_number(void **list, int number, const char *text)
{
    DM_NAME_LIST *l = list_of(list);
    auto *entry = l ? static_cast<DM_NAME_BY_NUMBER *>(sm_fmalloc(sizeof(DM_NAME_BY_NUMBER))) : nullptr;
    char *copy = entry ? sm_strdup(text ? text : "") : nullptr;
    if (!copy) {
        sm_ffree(entry);
        return DM_SM_MALLOC;
    }
    entry->next = nullptr;
    entry->number = number;
    entry->text = copy;
    append(&l->numbers, entry);
    return 0;
}

int dm_name_list_add_name(void **list, const char *name, const char *text)
{
    DM_NAME_LIST *l = list_of(list);
    auto *entry = l ? static_cast<DM_NAME_BY_NAME *>(sm_fmalloc(sizeof(DM_NAME_BY_NAME))) : nullptr;
    char *copy = entry ? sm_strdup(text ? text : "") : nullptr;
    if (!copy) {
        sm_ffree(entry);
        return DM_SM_MALLOC;
    }
    entry->next = nullptr;
    // A longer name is cut to fit the array, terminator included.
    std::snprintf(entry->name, sizeof entry->name, "%s", name ? name : "");
    entry->text = copy;
    append(&l->names, entry);
    return 0;
}

// Frees the entries with their texts and clears the slot, so a second call does nothing and a
// later add starts a new list.
void dm_name_list_free(void **list)
{
    auto *l = static_cast<DM_NAME_LIST *>(*list);
    if (!l)
        return;
    while (DM_NAME_BY_NUMBER *n = l->numbers) {
        l->numbers = n->next;
        sm_ffree(n->text);
        sm_ffree(n);
    }
    while (DM_NAME_BY_NAME *n = l->names) {
        l->names = n->next;
        sm_ffree(n->text);
        sm_ffree(n);
    }
    sm_ffree(l);
    *list = nullptr;
}

// The text returned still belongs to the list and is gone after dm_name_list_free; a null list
// simply has no entries.
const char *dm_name_list_find_number(const void *list, int number)
{
    const auto *l = static_cast<const DM_NAME_LIST *>(list);
    for (const DM_NAME_BY_NUMBER *n = l ? l->numbers : nullptr; n; n = n->next)
        if (n->number == number)
            return n->text;
    return nullptr;
}

// The comparison is exact, upper and lower case being different.
const char *dm_name_list_find_name(const void *list, const char *name)
{
    const auto *l = static_cast<const DM_NAME_LIST *>(list);
    for (const DM_NAME_BY_NAME *n = l ? l->names : nullptr; n; n = n->next)
        if (std::strcmp(n->name, name) == 0)
            return n->text;
    return nullptr;
}

namespace {
const char *entry_of(const void *list, const DM_RESULT_COLUMN *column)
{
    // Columns count from 1 and entries from 0: column 3 is looked up as 2. The number's entry goes
    // before the name's.
    const char *text = dm_name_list_find_number(list, column->number - 1);
    return text ? text : dm_name_list_find_name(list, column->name);
}
} // namespace

const char *dm_column_alias(const DM_CURSOR *cursor, const DM_RESULT_COLUMN *column)
{
    const char *text = entry_of(cursor->alias_list, column);
    return text ? text : column->name;
}

const char *dm_column_format_entry(const DM_CURSOR *cursor, const DM_RESULT_COLUMN *column)
{
    return entry_of(cursor->format_list, column);
}

// Unlike dm_column_format_entry this is never null for lack of an entry: the column's own name
// then serves as the template name.
const char *dm_column_format(const DM_CURSOR *cursor, const DM_RESULT_COLUMN *column)
{
    const char *text = dm_column_format_entry(cursor, column);
    return text ? text : column->name;
}

void dm_cursor_settings_free(DM_CURSOR *cursor)
{
    dm_name_list_free(&cursor->alias_list);
    dm_name_list_free(&cursor->format_list);
    dm_output_close(cursor);
    dm_shape_lists_free(cursor);
    // Closing the store may hand lent buffers back to the columns, so the cursor's column list
    // must still be intact here.
    dm_store_close(cursor);
}
