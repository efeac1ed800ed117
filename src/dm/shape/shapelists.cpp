/*
 * shapelists.cpp - the COLUMN_NAMES, UNIQUE, TYPE and DESCRIBE lists of a
 * cursor: building, freeing, and their use when a select is described.
 */
#include <cstdio>
#include <cstring>

#include "fetch.h"
#include "shapelists.h"
#include "stmtstate.h"
#include "korv/foundation.h"
#include "korv/model/dataref.h"

namespace {
// Builds and frees the linked lists that shaping statements leave on a cursor, and answers
// questions from them while a select is described. New entries come zeroed from entry_new and go
// to the end, so a list keeps the order of the statement. The free functions take the address of
// the head, or the cursor, and null it, so a second call finds nothing to free.
// dm_column_names_store, dm_unique_wanted and dm_describe_next then use the lists against result
// columns and the driver.
template <typename Entry> void append(Entry **head, Entry *entry)
{
    while (*head)
        head = &(*head)->next;
    *head = entry;
}

// The zeroing matters to append, which needs a null next in the entry that becomes the last one.
// Returns null when memory runs out.
template <typename Entry> Entry *entry_new()
{
    auto *e = static_cast<Entry *>(sm_fmalloc(sizeof(Entry)));
    if (e)
        std::memset(e, 0, sizeof *e);
    return e;
}

/* Column names are compared as the engine's case mode may have changed
 * them. */
bool same_name(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (sm_toupper(static_cast<unsigned char>(*a)) != sm_toupper(static_cast<unsigned char>(*b)))
            return false;
    // The loop ends when either name does; equality here means both ended, so "ab" does not match
    // "abc".
    return *a == *b;
}

// Fits only entries that own no other memory. TYPE and DESCRIBE entries own strings and have free
// loops of their own.
template <typename Entry> void chain_free(Entry *e)
{
    while (e) {
        // Read before the entry is freed, as its link is gone afterwards.
        Entry *next = e->next;
        sm_ffree(e);
        e = next;
    }
}
} // namespace

void dm_column_names_free(void **list)
{
    chain_free(static_cast<DM_COLUMN_NAME *>(*list));
    *list = nullptr;
}

int dm_column_names_add(void **list, int number, const char *name)
{
    auto *e = entry_new<DM_COLUMN_NAME>();
    if (!e)
        return DM_SM_MALLOC;
    e->number = number;
    std::snprintf(e->name, sizeof e->name, "%s", name);
    // The cursor holds the head as an untyped pointer, so append works on a typed copy that is
    // written back afterwards.
    auto *head = static_cast<DM_COLUMN_NAME *>(*list);
    append(&head, e);
    *list = head;
    return 0;
}

// Looks up each entry's column by number and stores its name in the variable. A number beyond the
// result columns stores an empty text, so the variable keeps no name from an earlier select.
void dm_column_names_store(DM_CURSOR *cursor)
{
    for (auto *e = static_cast<DM_COLUMN_NAME *>(cursor->column_names_list); e; e = e->next) {
        const DM_RESULT_COLUMN *c = cursor->columns;
        while (c && c->number != e->number)
            c = c->next;
        const char *name = c ? c->name : "";
        DATA_REF ref{};
        // A variable that cannot be resolved is passed over, and the remaining entries are still
        // stored.
        if (!dm_var_resolve(&ref, e->name, 1, DR_READ))
            continue;
        // The reference serves only to learn which store function to use, and is released before
        // the store resolves the name again.
        bool wrapped = dm_ref_wrapped(&ref);
        dataref_release(&ref, 0);
        if (wrapped)
            dm_wrap_store(e->name, 1, name);
        else
            dm_var_store(e->name, 1, name);
    }
}

int dm_int_list_add(DM_INT_ENTRY **list, int number)
{
    auto *e = entry_new<DM_INT_ENTRY>();
    if (!e)
        return DM_SM_MALLOC;
    e->number = number;
    append(list, e);
    return 0;
}

void dm_int_list_free(DM_INT_ENTRY **list)
{
    chain_free(*list);
    *list = nullptr;
}

int dm_unique_name_add(DM_UNIQUE_NAME **list, const char *name)
{
    auto *e = entry_new<DM_UNIQUE_NAME>();
    if (!e)
        return DM_SM_MALLOC;
    std::snprintf(e->name, sizeof e->name, "%s", name);
    append(list, e);
    return 0;
}

void dm_unique_list_free(void **list)
{
    auto *u = static_cast<DM_UNIQUE_LIST *>(*list);
    if (u) {
        dm_int_list_free(&u->numbers);
        chain_free(u->names);
        sm_ffree(u);
    }
    *list = nullptr;
}

// Numbers are tried before names, and one match is enough. Without a UNIQUE list no column is
// wanted.
bool dm_unique_wanted(const DM_CURSOR *cursor, const DM_RESULT_COLUMN *column)
{
    const auto *u = static_cast<const DM_UNIQUE_LIST *>(cursor->unique_list);
    if (!u)
        return false;
    for (const DM_INT_ENTRY *e = u->numbers; e; e = e->next)
        if (e->number == column->number)
            return true;
    for (const DM_UNIQUE_NAME *e = u->names; e; e = e->next)
        if (std::strcmp(e->name, "*") == 0 || same_name(e->name, column->name))
            return true;
    return false;
}

void dm_type_list_free(void **list)
{
    auto *e = static_cast<DM_TYPE_ENTRY *>(*list);
    while (e) {
        DM_TYPE_ENTRY *next = e->next;
        sm_ffree(e->text);
        sm_ffree(e);
        e = next;
    }
    *list = nullptr;
}

void dm_describe_list_free(DM_CURSOR *cursor)
{
    auto *e = static_cast<DM_DESCRIBE_ENTRY *>(cursor->describe_list);
    while (e) {
        DM_DESCRIBE_ENTRY *next = e->next;
        sm_ffree(e->name);
        sm_ffree(e->type);
        sm_ffree(e);
        e = next;
    }
    cursor->describe_list = nullptr;
}

// The handler stores null for an empty DESCRIBE, so a list that exists counts at least 1 and -1
// stands apart from it.
int dm_describe_count(const DM_CURSOR *cursor)
{
    if (!cursor->describe_list)
        return -1;
    int n = 0;
    for (auto *e = static_cast<const DM_DESCRIBE_ENTRY *>(cursor->describe_list); e; e = e->next)
        ++n;
    return n;
}

// Walks to entry n and puts its name, name length and count in the engine's argument fields for
// the driver. An n past the end gives false.
bool dm_describe_next(DM_CURSOR *cursor, int n)
{
    auto *e = static_cast<DM_DESCRIBE_ENTRY *>(cursor->describe_list);
    for (int i = 1; e && i < n; ++i)
        e = e->next;
    // An entry without a type, with a type that starts with "?", or with a count of -1 is not
    // offered to the driver.
    if (!e || !e->type || e->type[0] == '?' || e->count == -1)
        return false;
    DM_ENGINE *engine = dm_current();
    engine->arg_text = e->name;
    engine->arg_int = static_cast<int>(std::strlen(e->name));
    engine->arg_index = e->count;
    // Cleared first, because nonzero flags after the call are the sign that the driver filled in a
    // description. A zero return code alone is not enough.
    engine->arg_flags = 0;
    int rc = dm_driver_request_arg(DM_REQ_DESCRIBE_SETTING, e->type);
    if (rc != 0 || engine->arg_flags == 0)
        return false;
    /* the entry's name is the column's, whatever the driver left */
    engine->arg_text = e->name;
    engine->arg_int = static_cast<int>(std::strlen(e->name));
    return true;
}

// Leaves the cursor's alias and format lists alone; they are not among the lists built here.
void dm_shape_lists_free(DM_CURSOR *cursor)
{
    dm_column_names_free(&cursor->column_names_list);
    dm_unique_list_free(&cursor->unique_list);
    dm_type_list_free(&cursor->type_list);
    dm_describe_list_free(cursor);
}
