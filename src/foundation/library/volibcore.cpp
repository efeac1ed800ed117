/*
 * volibcore.cpp - the table of open libraries the format drivers register
 * with, the error record, the directory order and the entry helpers.
 */
#include "volibcore.h"

#include <cstring>

#include "setupint.h"
#include "korv/foundation/invariant.h"
#include "korv/foundation/smmem.h"

VolibState &volib_state()
{
    // Built on the first call, so it is ready however early in the program's start a caller needs
    // it.
    static VolibState state;
    return state;
}

void volib_reset()
{
    VolibState &s = volib_state();
    // Frees the pointer table, not the handles in it. The assignment also clears the hooks and
    // starts the library numbers again from 1.
    smvector_free(s.table);
    s = VolibState{};
}

const char *volib_current_user()
{
    volib_user_fn fn = volib_state().user_name;
    return fn ? fn() : user_name_get();
}

void volib_user_copy(char *to, const char *from)
{
    to[0] = '\0';
    if (from) {
        std::strncpy(to, from, LIB_USER_MAX);
        // The buffer must hold LIB_USER_MAX + 1 bytes, because strncpy writes no terminator when
        // the name fills all 8.
        to[LIB_USER_MAX] = '\0';
    }
}

int volib_register(QLIB *lib, const LIB_DRIVER *ops, int driver, QFILE *stream)
{
    VolibState &s = volib_state();
    if (!s.table && !(s.table = smvector_new(sizeof(void *))))
        return -1;
    // The insertion comes before any field is set, so on failure the handle is unchanged and no
    // number is used up.
    if (smvector_insert_ptr(s.table, lib, s.table->size) != 0)
        return -1;
    lib->magic = QLIB_MAGIC;
    lib->ops = ops;
    lib->driver = driver;
    lib->number = ++s.last_number;
    lib->options = 0;
    lib->flags = 0;
    lib->name = nullptr;
    lib->error = LIB_ERROR{};
    lib->stream = stream;
    lib->reserved_count = 0;
    lib->open_members = 0;
    lib->batch = nullptr;
    lib->cm = nullptr;
    lib->cm_free = nullptr;
    lib->directory = nullptr;
    volib_user_copy(lib->user, volib_current_user());
    return 0;
}

void volib_unregister(QLIB *lib)
{
    SMVECTOR *t = volib_state().table;
    if (!t)
        return;
    for (size_t i = 0; i < t->size; ++i)
        if (smvector_ptr_at(t, i) == lib)
            *static_cast<void **>(smvector_at(t, i)) = nullptr;
    if (volib_state().iterators == 0)
        smvector_compact(t);
}

void volib_error_record(LIB_ERROR *error, int code, const char *unit, int line, int32_t value)
{
    // The first error stays, so failures that follow from it do not hide the cause. The unit
    // pointer is kept as it is, so the text must outlive the record.
    if (error->code != 0)
        return;
    error->code = code;
    error->unit = unit;
    error->line = line;
    error->value = value;
}

void volib_error_at(QLIB *lib, int code, const char *unit, int line, int32_t value)
{
    KORV_ASSERT(lib && lib->magic == QLIB_MAGIC);
    volib_error_record(&lib->error, code, unit, line, value);
}

int volib_flags_rank(uint32_t flags)
{
    if (flags & LIBE_F_SHARED)
        return 0;
    if (flags & LIBE_F_PRIVATE)
        return 1;
    return 2;
}

int volib_entry_compare(const void *a, const void *b)
{
    const auto *x = static_cast<const LIB_ENTRY *>(a);
    const auto *y = static_cast<const LIB_ENTRY *>(b);
    int c = name_compare(x->name, y->name);
    // Names that name_compare holds equal may still differ in their bytes. strcmp then fixes their
    // order, which keeps the versions of one exact name side by side, as the lookups in
    // volibfind.cpp require.
    if (c == 0)
        c = std::strcmp(x->name, y->name);
    if (c == 0)
        c = volib_flags_rank(x->flags) - volib_flags_rank(y->flags);
    return c;
}

int volib_user_block(LIB_USER_BLOCK *block, const char *user, uint32_t time)
{
    // A long name is refused, not cut as in volib_user_copy, and the block keeps its old contents.
    if (user && std::strlen(user) > LIB_USER_MAX)
        return -1;
    std::memset(block, 0, sizeof *block);
    if (user)
        std::strcpy(block->user, user);
    block->time = time;
    return 0;
}

void volib_entry_free(LIB_ENTRY *entry)
{
    if (!entry)
        return;
    sm_ffree(entry->name);
    sm_ffree(entry);
}
