/*
 * volibfind.cpp - directory work of the library layer: the directory order,
 * member lookup with private and shared versions, member iterators, and the
 * operations that run one driver call under the library lock.
 */
#include <cstring>
#include <initializer_list>

#include "korv/foundation/records.h"
#include "korv/foundation/invariant.h"
#include "korv/foundation/smmem.h"
#include "volib.h"

namespace {
void check(QLIB *lib) { KORV_ASSERT(lib && lib->magic == QLIB_MAGIC && lib->stream); }

// On success the lock is held and the caller must call end on every way out; on failure it returns
// without doing so.
int begin(QLIB *lib, int request)
{
    check(lib);
    return volib_lock_synced(lib, VOLIB_HERE, request);
}

void end(QLIB *lib) { volib_lock(lib, VOLIB_HERE, LOCK_POP); }

/* Lock only: the caller's entry must stay valid, so no sync here. */
int lock_only(QLIB *lib)
{
    check(lib);
    // A recorded error refuses the call before the lock is taken, so there is nothing to release.
    if (lib->error.code)
        return -1;
    return volib_lock(lib, VOLIB_HERE, LOCK_WRITE) == 0 ? 0 : -1;
}

int rank(const LIB_ENTRY *e) { return volib_flags_rank(e->flags); }

LIB_ENTRY *entry_at(QLIB *lib, size_t i) { return static_cast<LIB_ENTRY *>(smvector_ptr_at(lib->directory, i)); }

size_t dir_size(QLIB *lib) { return lib->directory ? lib->directory->size : 0; }

/* First index whose entry is not below name; exact: the directory order,
 * else the name comparison alone. -1 when a full name cannot be loaded. */
long lower_bound(QLIB *lib, const char *name, bool exact)
{
    // Binary search over the half-open range lo to hi. An empty directory gives 0, and a name
    // above all entries gives the size, so callers must test the index before using it.
    size_t lo = 0, hi = dir_size(lib);
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        LIB_ENTRY *e = entry_at(lib, mid);
        // The driver completes the name before it is compared; a cut name could send the search
        // the wrong way.
        if (lib->ops->entry_name(lib, e) != 0)
            return -1;
        int c = name_compare(e->name, name);
        if (c == 0 && exact)
            c = std::strcmp(e->name, name);
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return static_cast<long>(lo);
}

bool same_name(QLIB *lib, LIB_ENTRY *e, const char *name, bool exact)
{
    // An entry whose name cannot be loaded counts as no match.
    if (lib->ops->entry_name(lib, e) != 0)
        return false;
    return exact ? std::strcmp(e->name, name) == 0 && name_compare(e->name, name) == 0
                 : name_compare(e->name, name) == 0;
}

// An empty user name matches nobody, not even a block whose own name is empty.
bool is_user(const char *block_user, const char *user) { return user[0] && std::strcmp(block_user, user) == 0; }

// A user sees their own private versions but not the shared version they have reserved, so of such
// a pair only the private one shows. A handle without a user name sees everything.
bool visible(QLIB *lib, LIB_ENTRY *e)
{
    if (!lib->user[0])
        return true;
    if (e->flags & LIBE_F_PRIVATE)
        return is_user(e->created.user, lib->user);
    if (e->flags & LIBE_F_SHARED)
        return !is_user(e->reserved.user, lib->user);
    return true;
}
} // namespace

// The caller must hold the lock. The exact spelling is tried first, and only if it is absent does
// the looser name comparison decide, so a loosely equal name cannot hide an exact one.
LIB_ENTRY *volib_find_locked(QLIB *lib, const char *name)
{
    for (bool exact : {true, false}) {
        long at = lower_bound(lib, name, exact);
        if (at < 0)
            return nullptr;
        size_t n = dir_size(lib), i = static_cast<size_t>(at);
        if (i >= n || !same_name(lib, entry_at(lib, i), name, exact))
            continue;
        LIB_ENTRY *e = entry_at(lib, i);
        // Rank order puts the shared version, 0, directly before the private one, 1. The user who
        // reserved the shared version therefore gets the next entry.
        if ((e->flags & LIBE_F_SHARED) && is_user(e->reserved.user, lib->user))
            return i + 1 < n ? entry_at(lib, i + 1) : nullptr;
        if ((e->flags & LIBE_F_PRIVATE) && !is_user(e->created.user, lib->user)) {
            /* A shared version before it would have been found first. */
            if (i > 0 && same_name(lib, entry_at(lib, i - 1), e->name, true))
                return entry_at(lib, i - 1);
            return nullptr;
        }
        return e;
    }
    return nullptr;
}

LIB_ENTRY *volib_member_find(QLIB *lib, const char *name)
{
    if (begin(lib, LOCK_READ) != 0)
        return nullptr;
    // The entry still belongs to the directory, and the lock is gone on return. A later sync may
    // make the pointer stale.
    LIB_ENTRY *e = volib_find_locked(lib, name);
    end(lib);
    return e;
}

int volib_is_private(int number, const char *name)
{
    QLIB *lib = volib_by_number(number);
    if (!lib)
        return 0;
    // Without a member name the question is about the library itself, answered from its
    // LIBF_CM_ACTIVE flag. An unknown library number gives 0.
    if (!name)
        return (lib->flags & LIBF_CM_ACTIVE) != 0;
    LIB_ENTRY *e = volib_member_find(lib, name);
    return e && (e->flags & LIBE_F_PRIVATE) != 0;
}

/* ---- member iterators ---- */

QEITER *volib_entry_iter_new(QLIB *lib, int kind)
{
    // The lock taken here stays held for the iterator's whole life; volib_entry_iter_free releases
    // it. Only the failure path below gives it back at once.
    if (begin(lib, LOCK_READ) != 0)
        return nullptr;
    auto *it = static_cast<QEITER *>(sm_fmalloc(sizeof(QEITER)));
    if (!it) {
        volib_error_at(lib, LIBE_NOMEM, VOLIB_HERE, 0);
        end(lib);
        return nullptr;
    }
    *it = QEITER{QEITER_MAGIC, lib, kind, 0, nullptr};
    return it;
}

LIB_ENTRY *volib_entry_iter_next(QEITER *it)
{
    KORV_ASSERT(it && it->magic == QEITER_MAGIC);
    QLIB *lib = it->lib;
    check(lib);
    // The sync may change the directory between two calls. The iterator therefore remembers the
    // last name and version, not an index, and looks up its place again.
    if (lib->error.code || lib->ops->sync(lib) != 0)
        return nullptr;
    size_t i = 0;
    if (it->last_name) {
        long at = lower_bound(lib, it->last_name, true);
        if (at < 0)
            return nullptr;
        i = static_cast<size_t>(at);
        /* Both versions of a pair can be seen (no user name): go on after
         * the one returned, not after the name. */
        int last_rank = volib_flags_rank(it->last_flags);
        // After a shared version, rank 0, the loop steps over that entry and stops at the private
        // one, rank 1. If the last entry has been deleted meanwhile, the search already stands on
        // its successor and nothing is skipped.
        while (i < dir_size(lib) && same_name(lib, entry_at(lib, i), it->last_name, true) &&
               rank(entry_at(lib, i)) <= last_rank)
            ++i;
    }
    for (; i < dir_size(lib); ++i) {
        LIB_ENTRY *e = entry_at(lib, i);
        if (lib->ops->entry_name(lib, e) != 0)
            return nullptr;
        if (!kind_accepts(e->kind, it->kind) || !visible(lib, e))
            continue;
        char *copy = sm_strdup(e->name);
        // The copy is made before the old name is freed, so when memory runs out the iterator
        // keeps its place.
        if (!copy) {
            volib_error_at(lib, LIBE_NOMEM, VOLIB_HERE, 0);
            return nullptr;
        }
        sm_ffree(it->last_name);
        it->last_name = copy;
        it->last_flags = e->flags & (LIBE_F_SHARED | LIBE_F_PRIVATE);
        return e;
    }
    return nullptr;
}

void volib_entry_iter_free(QEITER *it)
{
    KORV_ASSERT(it && it->magic == QEITER_MAGIC);
    QLIB *lib = it->lib;
    // A library whose stream is gone has no lock to release here, but the handle itself must still
    // exist.
    if (lib->stream)
        end(lib);
    sm_ffree(it->last_name);
    it->magic = 0;
    sm_ffree(it);
}

/* ---- one driver call under the lock ---- */

int volib_compact(QLIB *lib, QLIB *target)
{
    // Only the source library is locked here; nothing in this function locks the target.
    if (begin(lib, LOCK_READ) != 0)
        return -1;
    int r = lib->ops->compact(lib, target);
    end(lib);
    return r;
}

int volib_stats(QLIB *lib, LIB_STATS *out)
{
    if (begin(lib, LOCK_READ) != 0)
        return -1;
    lib->ops->stats(lib, out);
    end(lib);
    return 0;
}

uint32_t volib_serial(QLIB *lib, const char *name)
{
    // A null name passes a null entry to the driver, while a name not found records LIBE_NOENTRY.
    // The result 0 also stands for failure, so the caller has to look at the error record to tell.
    if (begin(lib, LOCK_WRITE) != 0)
        return 0;
    uint32_t serial = 0;
    LIB_ENTRY *e = name ? volib_find_locked(lib, name) : nullptr;
    if (name && !e)
        volib_error_at(lib, LIBE_NOENTRY, VOLIB_HERE, 0);
    else
        serial = lib->ops->serial(lib, e);
    end(lib);
    return serial;
}

int volib_member_delete(QLIB *lib, const char *name)
{
    if (begin(lib, LOCK_WRITE) != 0)
        return -1;
    int r = -1;
    // Lookup, open test and deletion run under one lock, so the entry found is the entry deleted.
    // For a missing or open member r stays -1 and the driver is not called.
    LIB_ENTRY *e = volib_find_locked(lib, name);
    if (!e)
        volib_error_at(lib, LIBE_NOENTRY, VOLIB_HERE, 0);
    else if (e->flags & LIBE_F_OPEN)
        volib_error_at(lib, LIBE_BUSY, VOLIB_HERE, 0);
    else
        r = lib->ops->entry_delete(lib, e);
    end(lib);
    return r;
}

LIB_ENTRY *volib_entry_new_locked(QLIB *lib, const char *name)
{
    if (begin(lib, LOCK_WRITE) != 0)
        return nullptr;
    // The sync in begin runs before the driver adds the entry, so the new name goes into an
    // up-to-date directory.
    LIB_ENTRY *e = lib->ops->entry_new(lib, name);
    end(lib);
    return e;
}

int volib_entry_delete_locked(QLIB *lib, LIB_ENTRY *entry)
{
    // The entry must come from the directory as it now stands. LIBE_F_OPEN is not tested here as
    // it is in volib_member_delete, so that is up to the caller.
    if (lock_only(lib) != 0)
        return -1;
    int r = lib->ops->entry_delete(lib, entry);
    end(lib);
    return r;
}

int volib_entry_update_locked(QLIB *lib, LIB_ENTRY *entry)
{
    if (lock_only(lib) != 0)
        return -1;
    // The driver's result is kept across the unlock and returned unchanged, so a failed update
    // reaches the caller with the lock already released.
    int r = lib->ops->entry_update(lib, entry);
    end(lib);
    return r;
}
