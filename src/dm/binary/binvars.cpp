/*
 * binvars.cpp - BINARY variables: declared by the BINARY statement, kept as
 * raw bytes per occurrence, read and written by binds, fetches and the
 * exported dm_bin_ functions.
 */
#include <cstdint>
#include <cstring>

#include "binary.h"
#include "korv/model/reftypes.h"
#include "korv/model/scanrefs.h"

namespace {
// Declared variables hang here as a singly linked list; dm_bin_create adds at the head, and
// dm_bin_remove and dm_bin_free_all unlink before they free.
DmBinary g_binary;

enum { SM_MALLOC_RESULT = DM_SM_MALLOC };
constexpr int BIN_LENGTH_MAX = 0x7fff0000;
constexpr int BIN_OCCURS_MAX = 1000000;

// The caller must already have unlinked v, since the list is not touched here.
void var_free(DM_BINARY_VAR *v)
{
    // Blocks go before the occurs array, because dm_bin_occur_free reaches each one through it.
    for (int n = 1; n <= v->max_occurs; ++n)
        dm_bin_occur_free(v, n);
    sm_ffree(v->occurs);
    sm_ffree(v);
}

} // namespace

// Parses with the shared reference scanner and then refuses whatever is not a plain declaration.
// An item "buf(20)[3]" yields length 20 and count 3; without an index the count is 1. The caller's
// name buffer must hold DM_NAME_SIZE bytes.
int dm_bin_item_read(const char **cursor, char *name, int *length, int *count)
{
    PARSED_REF *ctx = scan_ref_context_new();
    if (!ctx)
        return DM_BAD_ARGS;
    int rc = 0;
    if (!scan_ref_parse(ctx, cursor, 0, 0))
        rc = DM_BAD_ARGS;
    /* anything that names an occurrence, an element, a window, an object or
     * a substring is no declaration */
    else if (!(ctx->kind & 0x02) || !ctx->name[0] || (ctx->kind & 0x08) || ctx->scope || ctx->object_id ||
             ctx->prop_id || (ctx->sub_kind & ~PS_INDEX) || ctx->range_end || ctx->sub_length > 0 ||
             ctx->index < 0)
        rc = DM_BAD_ARGS;
    else {
        // strncpy adds no terminator when the name fills the space, so the last byte is set by
        // hand.
        std::strncpy(name, ctx->name, DM_NAME_SIZE - 1);
        name[DM_NAME_SIZE - 1] = '\0';
        *length = ctx->sub_start;
        *count = ctx->sub_kind & PS_INDEX ? ctx->index : 1;
        if (*length < 0 || *length > BIN_LENGTH_MAX || *count < 1 || *count > BIN_OCCURS_MAX)
            rc = DM_BAD_ARGS;
    }
    // Success and refusal both pass through here, so the context is released either way.
    scan_ref_context_free(ctx);
    return rc;
}

DmBinary &dm_binary() { return g_binary; }

void dm_binary_reset() { dm_bin_free_all(); }

DM_BINARY_VAR *dm_bin_find(const char *name)
{
    if (!name)
        return nullptr;
    for (DM_BINARY_VAR *v = g_binary.vars; v; v = v->next)
        if (std::strcmp(v->name, name) == 0)
            return v;
    return nullptr;
}

// Walking the address of each link lets the head be unlinked like any other entry. An unknown name
// changes nothing.
void dm_bin_remove(const char *name)
{
    for (DM_BINARY_VAR **at = &g_binary.vars; *at; at = &(*at)->next) {
        if (std::strcmp((*at)->name, name) == 0) {
            DM_BINARY_VAR *v = *at;
            *at = v->next;
            var_free(v);
            return;
        }
    }
}

void dm_bin_free_all()
{
    while (DM_BINARY_VAR *v = g_binary.vars) {
        g_binary.vars = v->next;
        var_free(v);
    }
}

// Sets up the record with an empty slot per occurrence; the data blocks come later, from
// dm_bin_occur. A length or count of zero or less becomes DM_BIN_DEFAULT_LENGTH or 1.
DM_BINARY_VAR *dm_bin_create(const char *name, int length, int occurs)
{
    if (!name || !*name || std::strlen(name) >= DM_NAME_SIZE)
        return nullptr;
    // Redeclaring a name drops the old variable with its data, so the list holds one entry per
    // name.
    dm_bin_remove(name);
    if (occurs <= 0)
        occurs = 1;
    if (length <= 0)
        length = DM_BIN_DEFAULT_LENGTH;
    if (length > BIN_LENGTH_MAX || occurs > BIN_OCCURS_MAX)
        return nullptr;
    auto *v = static_cast<DM_BINARY_VAR *>(sm_fmalloc(sizeof(DM_BINARY_VAR)));
    if (!v)
        return nullptr;
    std::memset(v, 0, sizeof *v);
    v->occurs = static_cast<void **>(sm_fmalloc(sizeof(void *) * static_cast<size_t>(occurs)));
    if (!v->occurs) {
        sm_ffree(v);
        return nullptr;
    }
    std::memset(v->occurs, 0, sizeof(void *) * static_cast<size_t>(occurs));
    std::strcpy(v->name, name);
    v->max_occurs = occurs;
    v->length = length;
    v->next = g_binary.vars;
    g_binary.vars = v;
    return v;
}

// The length word sits at the start of the block; memcpy reads it without asking for any
// alignment.
int dm_bin_block_length(const void *block)
{
    int32_t n;
    std::memcpy(&n, block, sizeof n);
    return n;
}

void dm_bin_block_length_set(void *block, int length)
{
    int32_t n = length;
    std::memcpy(block, &n, sizeof n);
}

unsigned char *dm_bin_block_data(void *block) { return static_cast<unsigned char *>(block) + DM_BIN_LENGTH_WORD; }

// A block is the length word, then the data, then three spare bytes, all zeroed: a variable of
// length 10 gets 4 + 10 + 3 = 17 bytes.
void *dm_bin_occur(DM_BINARY_VAR *var, int n, int create)
{
    if (!var || n < 1 || n > var->max_occurs)
        return nullptr;
    // A reference to the slot, so that the allocation below is stored in the variable itself.
    void *&slot = var->occurs[n - 1];
    if (!slot && create) {
        size_t size = static_cast<size_t>(var->length) + DM_BIN_LENGTH_WORD + 3;
        slot = sm_fmalloc(size);
        if (slot) {
            std::memset(slot, 0, size);
            dm_bin_block_length_set(slot, 0);
        }
    }
    return slot;
}

void dm_bin_occur_free(DM_BINARY_VAR *var, int n)
{
    if (!var || n < 1 || n > var->max_occurs)
        return;
    sm_ffree(var->occurs[n - 1]);
    // The cleared slot marks the occurrence as missing and lets it be created again.
    var->occurs[n - 1] = nullptr;
}

int dm_bin_occur_missing(DM_BINARY_VAR *var, int n) { return dm_bin_occur(var, n, 0) ? 0 : 1; }

int dm_stmt_binary(int, const char *rest)
{
    const char *p = rest ? rest : "";
    auto skip = [&p] {
        while (*p == ' ' || *p == '\t' || *p == ',' || *p == '\n')
            ++p;
    };
    skip();
    // A statement without items, or with separators alone, drops every variable.
    if (!*p) {
        dm_bin_free_all();
        return 0;
    }
    while (*p) {
        char name[DM_NAME_SIZE];
        int length = 0, count = 0;
        // Each item is created before the next is read, so an error leaves the earlier ones
        // declared.
        int rc = dm_bin_item_read(&p, name, &length, &count);
        if (rc)
            return rc;
        if (!dm_bin_create(name, length, count))
            return SM_MALLOC_RESULT;
        skip();
    }
    return 0;
}

extern "C" void *dm_bin_get_occur(const char *name, int n)
{
    void *block = dm_bin_occur(dm_bin_find(name), n, 0);
    return block ? dm_bin_block_data(block) : nullptr;
}

// A new block has data length 0 until dm_bin_set_dlength or another writer of the length word
// changes it.
extern "C" void *dm_bin_create_occur(const char *name, int n)
{
    void *block = dm_bin_occur(dm_bin_find(name), n, 1);
    return block ? dm_bin_block_data(block) : nullptr;
}

extern "C" int dm_bin_delete_occur(const char *name, int n)
{
    DM_BINARY_VAR *v = dm_bin_find(name);
    if (dm_bin_occur_missing(v, n))
        return -1;
    dm_bin_occur_free(v, n);
    return 0;
}

// Answers 0 for a missing occurrence as well as for an empty one.
extern "C" int dm_bin_get_dlength(const char *name, int n)
{
    void *block = dm_bin_occur(dm_bin_find(name), n, 0);
    return block ? dm_bin_block_length(block) : 0;
}

extern "C" int dm_bin_set_dlength(const char *name, int n, int length)
{
    DM_BINARY_VAR *v = dm_bin_find(name);
    void *block = dm_bin_occur(v, n, 0);
    if (!block)
        return -1;
    if (length < 0)
        length = 0;
    // Clamped to the declared length: for a variable of length 10, a request for 25 stores 10, and
    // -3 stores 0.
    dm_bin_block_length_set(block, length < v->length ? length : v->length);
    return 0;
}

extern "C" int dm_bin_length(const char *name)
{
    DM_BINARY_VAR *v = dm_bin_find(name);
    return v ? v->length : 0;
}

extern "C" int dm_bin_max_occur(const char *name)
{
    DM_BINARY_VAR *v = dm_bin_find(name);
    return v ? v->max_occurs : 0;
}
