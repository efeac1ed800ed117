/*
 * smflock.cpp - file locks between processes: whole-file byte-range locks,
 * or the "qlk"/"rlk" lock files.
 */
#include "smflock.h"

#include <cerrno>
#include <cstring>

#include "korv/foundation/fname.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/invariant.h"
#include "korv/foundation/smmem.h"

namespace {
// Locks a file between processes in one of two ways, fixed when flock_open builds the lock.
// Without a lock name, set_range locks the stream itself; with one, set_lockfiles uses a "qlk"
// file as the exclusive lock and an "rlk" file holding the number of readers. flock_set chooses
// the way and records the new state only on success. Waiting times come from this one
// configuration, shared by all locks of the process.
FlockConfig config;

void check(FLOCK *l) { KORV_ASSERT(l && l->magic == FL_MAGIC); }

/* ---- byte-range way ---- */

int set_range(FLOCK *l, int state)
{
    int previous = l->state;
    if (previous != FLO_NONE)
        os_file_lock(l->stream, FLO_NONE);
    if (state == FLO_NONE)
        return 0;
    // A limit of 1000 ms with a retry of 100 ms gives 10 tries; a limit shorter than the retry
    // still gives one.
    int tries = config.wait_limit_ms / (config.range_retry_ms > 0 ? config.range_retry_ms : 1);
    if (tries < 1)
        tries = 1;
    int saved = 0;
    for (int i = 0; i < tries; ++i) {
        if (os_file_lock(l->stream, state) == 0)
            return 0;
        saved = errno;
        // These two mean that another process holds the lock; waiting would not help with other
        // errors.
        if (saved != EAGAIN && saved != EACCES)
            break;
        if (i + 1 < tries)
            sleep_ms(config.range_retry_ms);
    }
    /* The old lock was given up to ask for the new one; take it back so that
     * the state kept on failure is the state held. */
    if (previous != FLO_NONE)
        os_file_lock(l->stream, previous);
    // Taking the old lock back may have changed errno, so the reason for the failure is put back.
    errno = saved ? saved : EIO;
    return -1;
}

/* ---- lock-file way ---- */

void release_qlk(FLOCK *l)
{
    // An open lock_fd marks this lock as the owner of the qlk file, so a file made by another
    // process is not removed here.
    if (l->lock_fd >= 0) {
        file_close_fd(l->lock_fd);
        l->lock_fd = -1;
        file_remove(l->lock_name);
    }
}

/* 0 held, 1 the budget ran out, -1 another error. */
int acquire_qlk(FLOCK *l, int t, int &budget)
{
    // The budget belongs to the caller and keeps shrinking over repeated calls. With 1000 ms left
    // and a retry of 300 ms, four attempts fail with three sleeps between them before the answer
    // is 1.
    for (;;) {
        if (budget <= 0)
            return 1;
        int fd = file_create_new(l->lock_name);
        if (fd >= 0) {
            l->lock_fd = fd;
            return 0;
        }
        // An existing file means someone else holds it. EACCES is also waited out when a read lock
        // is being dropped (t is 3), but ends any other request.
        if (errno != EEXIST && !(errno == EACCES && t == 3))
            return -1;
        budget -= config.lockfile_retry_ms;
        if (budget <= 0)
            return 1;
        sleep_ms(config.lockfile_retry_ms);
    }
}

char *rlk_name(FLOCK *l) { return file_name_build_alloc(l->lock_name, "", "rlk", FNB_REMOVE_EXT | FNB_ADD_EXT); }

int read_count(FLOCK *l, int32_t &count)
{
    char *name = rlk_name(l);
    if (!name) {
        errno = ENOMEM;
        return -1;
    }
    count = 0;
    l->reader = file_open_path(name, FOPEN_RB);
    sm_ffree(name);
    // No rlk file means no readers, so count stays 0.
    if (!l->reader)
        return errno == ENOENT ? 0 : -1;
    unsigned char b[4];
    size_t got = std::fread(b, 1, 4, l->reader);
    file_close(l->reader);
    l->reader = nullptr;
    if (got != 4) {
        errno = EIO;
        return -1;
    }
    // The count is stored big-endian: bytes 0, 0, 1, 2 read as 258.
    count = static_cast<int32_t>((uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3]);
    return 0;
}

int write_count(FLOCK *l, int32_t count)
{
    char *name = rlk_name(l);
    if (!name) {
        errno = ENOMEM;
        return -1;
    }
    int result = 0;
    // No readers is stored as no file, matching read_count; a file already gone is fine.
    if (count <= 0) {
        if (file_remove(name) != 0 && errno != ENOENT)
            result = -1;
    } else {
        l->reader = file_open_path(name, FOPEN_WB);
        if (!l->reader) {
            result = -1;
        } else {
            uint32_t v = static_cast<uint32_t>(count);
            unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                  static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
            bool written = std::fwrite(b, 1, 4, l->reader) == 4;
            // The close comes first in the test so that it happens even after a short write, and
            // its failure counts because buffered bytes may only be written then.
            if (file_close(l->reader) != 0 || !written)
                result = -1;
            l->reader = nullptr;
        }
    }
    sm_ffree(name);
    return result;
}

int set_lockfiles(FLOCK *l, int state)
{
    // Codes the change as one number, with 0 none, 1 read and 2 write: 1 and 2 take a lock, 3
    // drops a read, 5 raises read to write, 6 drops a write and 7 lowers write to read.
    int t = 3 * l->state + state;
    int budget = config.wait_limit_ms;
    // Changes 6 and 7 start from a write lock, which already holds the qlk file; acquiring it
    // again would wait for itself.
    bool acquires = t == 1 || t == 2 || t == 3 || t == 5;
    int32_t count = 0;
    int result = 0;
    for (;;) {
        if (acquires) {
            int got = acquire_qlk(l, t, budget);
            if (got != 0) {
                result = got;
                break;
            }
            if (read_count(l, count) != 0) {
                release_qlk(l);
                result = -1;
                break;
            }
        } else if (t == 7) {
            // A writer excludes readers, so the count becomes this one reader without a look at
            // the file.
            count = 1;
        }
        if (t == 1)
            count += 1;
        else if (t == 3 || t == 5)
            count -= 1;
        // For t 5 our own read was just subtracted: a stored 2 gives 1, one other reader. The qlk
        // file must be let go, since a reader needs it to leave. The stored count is untouched and
        // is read afresh next round.
        if ((t == 2 || t == 5) && count > 0) {
            /* Other readers: let them leave, then look again. */
            release_qlk(l);
            sleep_ms(config.lockfile_retry_ms);
            budget -= config.lockfile_retry_ms;
            continue;
        }
        if (t == 1 || t == 3 || t == 5 || t == 7) {
            if (write_count(l, count) != 0) {
                // A failed step from write to read keeps the qlk file, as the caller still has the
                // write lock.
                if (t != 7)
                    release_qlk(l);
                result = -1;
                break;
            }
        }
        // A reader is held by the count alone, so the qlk file goes once that is written. For 2
        // and 5 it stays: it is the write lock.
        if (t == 1 || t == 3 || t == 6 || t == 7)
            release_qlk(l);
        break;
    }
    if (l->reader) {
        file_close(l->reader);
        l->reader = nullptr;
    }
    return result;
}
} // namespace

FlockConfig &flock_config() { return config; }
void flock_reset() { config = FlockConfig{}; }

// On success the lock owns the stream too, and flock_close closes both; on failure *stream is
// null. No lock is taken yet.
FLOCK *flock_open(FILE **stream, const char *name, int open_code, int lock_files)
{
    *stream = nullptr;
    const char *expanded = smbase_expand(name);
    if (!expanded)
        return nullptr;
    char *lock_name = nullptr;
    if (lock_files) {
        lock_name = file_name_build_alloc(expanded, "", "qlk", FNB_REMOVE_EXT | FNB_ADD_EXT);
        if (!lock_name) {
            errno = ENOMEM;
            return nullptr;
        }
    }
    FILE *opened = file_open_path(expanded, open_code);
    if (!opened) {
        // Freeing the name may change errno, which must tell the caller why the open failed.
        int saved = errno;
        sm_ffree(lock_name);
        errno = saved;
        return nullptr;
    }
    auto *l = static_cast<FLOCK *>(sm_fmalloc(sizeof(FLOCK)));
    if (!l) {
        file_close(opened);
        sm_ffree(lock_name);
        errno = ENOMEM;
        return nullptr;
    }
    *l = FLOCK{FL_MAGIC, FLO_NONE, opened, lock_name, -1, nullptr};
    *stream = opened;
    return l;
}

int flock_set(FLOCK *l, int state)
{
    check(l);
    KORV_ASSERT(state >= FLO_NONE && state <= FLO_WRITE);
    if (state == l->state)
        return 0;
    // The lock-file way answers 1 when the waiting time ran out and -1 on an error; the range way
    // answers -1 for both.
    int result = l->lock_name ? set_lockfiles(l, state) : set_range(l, state);
    if (result == 0)
        l->state = state;
    return result;
}

int flock_state(FLOCK *l)
{
    check(l);
    return l->state;
}

int flock_close(FLOCK *l)
{
    check(l);
    // Unlocking needs the stream still open, so it precedes the close. The answer is that of
    // closing the stream.
    if (l->state != FLO_NONE)
        flock_set(l, FLO_NONE);
    int result = file_close(l->stream);
    release_qlk(l);
    if (l->reader)
        file_close(l->reader);
    sm_ffree(l->lock_name);
    l->magic = 0;
    sm_ffree(l);
    return result;
}
