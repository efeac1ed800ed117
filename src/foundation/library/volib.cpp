/*
 * volib.cpp - library numbers and iterators, opening with version dispatch,
 * deferred close, errors and the library lock.
 */
#include "volib.h"

#include <cerrno>
#include <cstring>

#include "korv/foundation/hookcells.h"
#include "korv/foundation/records.h"
#include "setupint.h"
#include "korv/foundation/invariant.h"
#include "korv/foundation/smmem.h"
#include "vodisk.h"
#include "vomem.h"
#include "objpath.h"
#include "volib6.h"
#include "volib8.h"

namespace {
// Keeps the table of open libraries and runs what is common to the format drivers: opening,
// closing, errors and locks. An open turns a name, memory block or copy into a stream, reads its
// file header and hands the stream to the driver for that version; later work goes through the
// library's driver table. Closing is put off while members are open or an iterator is live,
// because both still point into the library. A recorded error blocks new read and write locks
// until it is cleared.
void check(QLIB *lib) { KORV_ASSERT(lib && lib->magic == QLIB_MAGIC); }

// For calls that need the file itself: volib_detach leaves a valid library whose stream is null,
// which check alone would let through.
void check_stream(QLIB *lib)
{
    check(lib);
    KORV_ASSERT(lib->stream != nullptr);
}

QLIB *slot_at(size_t i) { return static_cast<QLIB *>(smvector_ptr_at(volib_state().table, i)); }

// Drops mode bits that mean nothing alone: create needs write, and lock files need locking.
// volib_open adds VOM_LOCK only afterwards, so a caller that did not ask for locking gets locking
// without VOM_LOCKFILES.
int normalise(int mode)
{
    if (!(mode & VOM_WRITE))
        mode &= ~VOM_CREATE;
    if (!(mode & VOM_LOCK))
        mode &= ~VOM_LOCKFILES;
    return mode;
}

/* Really closes: the stream, what the layer owns, then the driver. */
void close_now(QLIB *lib)
{
    /* An open batch is cancelled, not committed. */
    if (lib->batch && lib->stream && volib_state().batch_end)
        volib_state().batch_end(lib, 0);
    // The stream is already null when volib_detach has handed it to a caller, who then owns it.
    if (lib->stream)
        vofile_close(lib->stream, 0);
    lib->stream = nullptr;
    // The batch list is freed only after batch_end above has had its chance to cancel with it.
    if (lib->batch) {
        ptrvec_free(lib->batch);
        sm_ffree(lib->batch);
        lib->batch = nullptr;
    }
    if (lib->cm && lib->cm_free)
        lib->cm_free(lib->cm);
    lib->cm = nullptr;
    sm_ffree(lib->name);
    lib->name = nullptr;
    // This must stay last: the version-6 driver's close unregisters the library and frees the
    // record, so lib may not be touched afterwards.
    lib->ops->close(lib);
}
} // namespace

int volib_blocked(QLIB *lib) { return check(lib), lib->error.code != 0; }

/* ---- table and numbers ---- */

QLIB *volib_by_number(int number)
{
    // Slots can be empty and the table may not exist yet; a negative number finds nothing even if
    // a library carried it.
    SMVECTOR *t = volib_state().table;
    if (number < 0 || !t)
        return nullptr;
    for (size_t i = 0; i < t->size; ++i) {
        QLIB *lib = slot_at(i);
        if (lib && lib->number == number)
            return lib;
    }
    return nullptr;
}

int volib_number(QLIB *lib) { return check(lib), lib->number; }
// Only looks ahead: nothing is reserved, so two calls with no open in between give the same
// number.
int volib_next_number() { return volib_state().last_number + 1; }

// Changes the search order by moving one library to the slot of another; the numbers themselves
// stay. It refuses while an iterator is live, since iterators hold slot indexes that the move
// would shift.
int volib_move(int number, int to_number)
{
    VolibState &s = volib_state();
    if (s.iterators != 0 || !s.table)
        return -1;
    long from = -1, to = -1;
    for (size_t i = 0; i < s.table->size; ++i) {
        QLIB *lib = slot_at(i);
        if (lib && lib->number == number)
            from = static_cast<long>(i);
        if (lib && lib->number == to_number)
            to = static_cast<long>(i);
    }
    if (from < 0 || to < 0)
        return -1;
    // The target index was taken before the removal and is used as it is. With A B C D, moving B
    // to D removes slot 1 and inserts at 3, giving A C D B; moving D to B inserts at 1, giving A D
    // B C.
    void *moving = slot_at(static_cast<size_t>(from));
    smvector_remove_at(s.table, static_cast<size_t>(from));
    smvector_insert_ptr(s.table, moving, static_cast<size_t>(to));
    return 0;
}

// Returns null both when no library is open and when memory runs out; in neither case is the
// iterator count raised, so there is nothing to free. Every iterator obtained must go to
// volib_iter_free, or closes stay pending.
QLITER *volib_iter_new()
{
    VolibState &s = volib_state();
    bool any = false;
    for (size_t i = 0; s.table && i < s.table->size; ++i)
        any = any || slot_at(i) != nullptr;
    if (!any)
        return nullptr;
    auto *it = static_cast<QLITER *>(sm_fmalloc(sizeof(QLITER)));
    if (!it)
        return nullptr;
    it->magic = QLITER_MAGIC;
    // One before the first slot, because volib_iter_next steps forward before it looks.
    it->index = -1;
    it->slots = static_cast<long>(s.table->size);
    ++s.iterators;
    return it;
}

QLIB *volib_iter_next(QLITER *it)
{
    KORV_ASSERT(it && it->magic == QLITER_MAGIC);
    // The table is looked up again on each call, so a table that grew during the walk is covered
    // to its new end.
    SMVECTOR *t = volib_state().table;
    long limit = t ? static_cast<long>(t->size) : 0;
    while (++it->index < limit) {
        QLIB *lib = slot_at(static_cast<size_t>(it->index));
        if (lib)
            return lib;
    }
    // After the end the iterator is rewound: a further call starts again at the first library.
    it->index = -1;
    return nullptr;
}

void volib_iter_free(QLITER *it)
{
    KORV_ASSERT(it && it->magic == QLITER_MAGIC);
    it->magic = 0;
    sm_ffree(it);
    VolibState &s = volib_state();
    // Only the last iterator to go carries out the closes that were put off; an earlier one may
    // not, as another walk could still be using those libraries.
    if (--s.iterators > 0 || !s.table)
        return;
    // A library with open members keeps its pending mark and is left alone here.
    for (size_t i = 0; i < s.table->size; ++i) {
        QLIB *lib = slot_at(i);
        if (lib && (lib->flags & LIBF_CLOSE_PENDING) && lib->open_members == 0)
            close_now(lib);
    }
    // The table is compacted after the loop, when no index into it is in use any more.
    smvector_compact(s.table);
}

/* ---- opening and closing ---- */

QLIB *volib_open_stream(QFILE *stream, LIB_ERROR *error)
{
    *error = LIB_ERROR{};
    // Writing to a disk library needs a current user; streams of other drivers are exempt. On
    // every failure in this function the stream stays open and remains the caller's to close.
    int mode = vofile_mode(stream);
    if ((mode & VOM_WRITE) && vofile_driver_id(stream) == VOF_DISK && !volib_current_user()) {
        volib_error_record(error, LIBE_READONLY, VOLIB_HERE, 0);
        return nullptr;
    }
    volib_open_fn open = nullptr;
    // An empty file opened for creation has no header to read, so it goes straight to the
    // version-8 driver.
    if ((mode & VOM_CREATE) && vofile_size(stream) == 0) {
        open = volib8_open;
    } else {
        FILE_HEADER fh;
        vofile_seek(stream, 0, 0);
        if (file_header_read(stream, &fh) != 0) {
            int e = vofile_error(stream);
            /* A file too short or not of this format is simply not a library. */
            volib_error_record(error, e ? LIBE_SYSTEM : LIBE_NOTLIB, VOLIB_HERE, e);
            return nullptr;
        }
        if (fh.kind != KIND_LIBRARY) {
            volib_error_record(error, LIBE_NOTLIB, VOLIB_HERE, 0);
            return nullptr;
        }
        // The high byte of the version picks the driver: 0x0601 gives 6 and so volib6_open.
        // Version 7 covers two formats, told apart by the high byte of the header's extra field.
        switch (fh.version >> 8) {
        case 5:
        case 6: open = volib6_open; break;
        case 7: open = (fh.extra >> 8) != 0 ? volib8_open : volib6_open; break;
        default: volib_error_record(error, LIBE_VERSION, VOLIB_HERE, fh.version); return nullptr;
        }
    }
    return open(stream, error);
}

QLIB *volib_open(const char *name, int mode, LIB_ERROR *error)
{
    *error = LIB_ERROR{};
    mode = normalise(mode) | VOM_LOCK;
    QFILE *stream = nullptr;
    bool fallback = false;
    // A hook may veto or supply the stream. A negative answer is reported as an I/O error, 1
    // returns null with the error left clear, and any other answer goes on, with the disk used if
    // no stream was set.
    if (middleware_hook_fn hook = hook_cells().middleware_hook) {
        MW_LIB_OPEN_REC rec{name, mode, &stream, 0};
        int answer = hook(MW_LIB_OPEN, &rec);
        if (answer < 0) {
            volib_error_record(error, LIBE_SYSTEM, VOLIB_HERE, VOE_IO);
            return nullptr;
        }
        if (answer == 1)
            return nullptr;
        if (stream && (mode & VOM_WRITE) && !(vofile_mode(stream) & VOM_WRITE))
            fallback = true;
    }
    if (!stream) {
        stream = vodisk_open(name, mode);
        // Without write permission the file is tried again read-only, but not when creating, where
        // a read-only stream would be no use.
        if (!stream && errno == VOE_ACCES && (mode & VOM_WRITE) && !(mode & VOM_CREATE)) {
            stream = vodisk_open(name, mode & ~VOM_WRITE);
            fallback = stream != nullptr;
        }
        if (!stream) {
            volib_error_record(error, LIBE_SYSTEM, VOLIB_HERE, errno ? errno : VOE_IO);
            return nullptr;
        }
    }
    QLIB *lib = volib_open_stream(stream, error);
    if (!lib) {
        vofile_close(stream, mode & VOM_CREATE);
        return nullptr;
    }
    // The open succeeds, yet the library carries LIBE_READONLY so the caller can learn that
    // writing was lost. An error the driver has already recorded is kept.
    if (fallback && lib->error.code == 0)
        volib_error_at(lib, LIBE_READONLY, VOLIB_HERE, 0);
    return lib;
}

QLIB *volib_open_memory(const void *data, long size)
{
    QFILE *stream = cfile_memory_open(data, size);
    if (!stream)
        return nullptr;
    LIB_ERROR error;
    QLIB *lib = volib_open_stream(stream, &error);
    if (!lib)
        vofile_close(stream, 0);
    return lib;
}

QLIB *volib_open_copy(const char *name)
{
    QFILE *copy = cfile_memory_create();
    if (!copy)
        return nullptr;
    if (name) {
        // The copy is independent of the file: the source is closed as soon as its bytes are in
        // memory.
        QFILE *source = object_path_open(name, KIND_LIBRARY, 0);
        int copied = source ? vofile_copy_all(source, copy) : -1;
        if (source)
            vofile_close(source, 0);
        if (copied != 0) {
            vofile_close(copy, 1);
            return nullptr;
        }
        vofile_seek(copy, 0, 0);
    }
    LIB_ERROR error;
    QLIB *lib = volib_open_stream(copy, &error);
    if (!lib)
        vofile_close(copy, 1);
    return lib;
}

void volib_close(QLIB *lib)
{
    check(lib);
    // Either condition only marks the library. The pointer stays valid until the close really
    // happens, which volib_iter_free does when the last iterator goes and no member is open.
    if (lib->open_members > 0 || volib_state().iterators > 0) {
        lib->flags |= LIBF_CLOSE_PENDING;
        return;
    }
    close_now(lib);
}

// Passes the stream to the caller and leaves the library in the table without one. It still has to
// be closed, which then does not touch the stream. Unlike volib_close this is refused when busy,
// not put off.
QFILE *volib_detach(QLIB *lib)
{
    check_stream(lib);
    if (lib->open_members > 0 || volib_state().iterators > 0) {
        volib_error_at(lib, LIBE_BUSY, VOLIB_HERE, 0);
        return nullptr;
    }
    QFILE *stream = lib->stream;
    lib->stream = nullptr;
    return stream;
}

int volib_reopen_readonly(QLIB *lib)
{
    check_stream(lib);
    int mode = vofile_mode(lib->stream);
    if (!(mode & VOM_WRITE))
        return 0;
    if (vofile_reopen(lib->stream, mode & ~(VOM_WRITE | VOM_CREATE)) != 0) {
        volib_error_at(lib, LIBE_SYSTEM, VOLIB_HERE, vofile_error(lib->stream));
        return -1;
    }
    // The directory no longer counts as current after the stream was reopened.
    lib->flags &= ~LIBF_DIR_CURRENT;
    return 0;
}

/* ---- errors ---- */

void volib_error_set(QLIB *lib, int code)
{
    check(lib);
    // Only a system error carries the stream's own code as its value; the unit and line recorded
    // name this function, not the caller.
    int32_t value = code == LIBE_SYSTEM && lib->stream ? vofile_error(lib->stream) : 0;
    lib->error = LIB_ERROR{code, "volib", __LINE__, value};
}

int volib_error_get(QLIB *lib, LIB_ERROR *out)
{
    check(lib);
    if (out)
        *out = lib->error;
    int code = lib->error.code;
    // Codes from 100 up are cleared by being read, together with the stream's error. Lower codes
    // stay, so the library remains blocked however often they are fetched.
    if (code >= 100) {
        lib->error = LIB_ERROR{};
        if (lib->stream)
            vofile_clear_error(lib->stream);
    }
    return code;
}

/* ---- modes and users ---- */

int volib_mode(QLIB *lib, int op, int value)
{
    check(lib);
    int old = lib->options;
    switch (op) {
    case LIBM_STATE: {
        if (lib->error.code)
            return LIBS_BLOCKED;
        if (!lib->stream)
            return LIBS_DETACHED;
        int bits = 0;
        if (volib_lock(lib, VOLIB_HERE, LOCK_READ) == 0) {
            // The driver's capability bits are returned as state bits, so the DRV_CAP_ and LIBS_
            // constants must keep equal values. If the lock or the sync fails, no capability is
            // reported.
            if (lib->ops->sync(lib) == 0)
                bits = lib->ops->caps(lib) & (DRV_CAP_WRITABLE | DRV_CAP_CHANGES | DRV_CAP_CM_TEXT);
            volib_lock(lib, VOLIB_HERE, LOCK_POP);
        }
        if (lib->flags & LIBF_CLOSE_PENDING)
            bits |= LIBS_CLOSE_PENDING;
        if ((bits & LIBS_CM_TEXT) && (lib->flags & LIBF_CM_OFF))
            bits = (bits & ~LIBS_CM_TEXT) | LIBS_CM_OFF;
        return bits;
    }
    case LIBM_SET: lib->options = value; return old;
    case LIBM_GET: return old;
    case LIBM_AND: lib->options &= value; return old;
    case LIBM_OR: lib->options |= value; return old;
    default: KORV_ASSERT(op >= LIBM_STATE && op <= LIBM_OR); return -1;
    }
}

// Copies the live state into the option bits. The state query may take and release a read lock, so
// this call can touch the file.
void volib_sync_flags(QLIB *lib)
{
    int state = volib_mode(lib, LIBM_STATE, 0);
    lib->options &= ~(LIBO_WRITABLE | LIBO_CM_TEXT);
    if (state & LIBS_WRITABLE)
        lib->options |= LIBO_WRITABLE;
    if (state & LIBS_CM_TEXT)
        lib->options |= LIBO_CM_TEXT;
}

const char *volib_user(QLIB *lib) { return check(lib), lib->user; }
void volib_set_user(QLIB *lib, const char *name) { check(lib), volib_user_copy(lib->user, name); }

/* ---- the library lock ---- */

int volib_lock(QLIB *lib, const char *unit, int line, int request)
{
    check_stream(lib);
    // An error stops new locks only; pops and releases still pass, so a lock taken before the
    // error can be given back.
    if ((request == LOCK_READ || request == LOCK_WRITE) && lib->error.code)
        return -1;
    if (request == LOCK_WRITE && !(vofile_mode(lib->stream) & VOM_WRITE)) {
        volib_error_record(&lib->error, LIBE_READONLY, unit, line, 0);
        return -1;
    }
    // While a batch is open every request that gets this far succeeds without touching the stream
    // lock, pops included, so pairs of calls stay balanced.
    if (lib->batch)
        return 0;
    /* Write pushes do not nest: a second writer in this process (a member
     * stream open for writing) is told the library is busy instead of
     * leaving a stream error that would block the library. */
    if (request == LOCK_WRITE && vofile_lock(lib->stream, LOCK_QUERY) == LOCK_WRITE) {
        volib_error_record(&lib->error, LIBE_BUSY, unit, line, 0);
        return -1;
    }
    int answer = vofile_lock(lib->stream, request);
    if (answer < 0) {
        volib_error_record(&lib->error, LIBE_SYSTEM, unit, line, vofile_error(lib->stream));
        return -1;
    }
    // An answer of 1 to a request means the lock was not obtained; to a query it is merely the
    // current state and no error.
    if (answer == 1 && request != LOCK_QUERY) {
        volib_error_record(&lib->error, LIBE_LOCK, unit, line, 0);
        return 1;
    }
    if (request == LOCK_POP || request == LOCK_NONE) {
        // Once the last lock is gone others may change the file, so the directory must be checked
        // again under the next lock.
        if (vofile_lock(lib->stream, LOCK_QUERY) == 0)
            lib->flags &= ~LIBF_DIR_CURRENT;
    }
    return answer;
}

// Success leaves the lock held, and the caller must pop it. A lock that was not obtained (1) is
// also turned into -1 here.
int volib_lock_synced(QLIB *lib, const char *unit, int line, int request)
{
    if (lib->error.code || volib_lock(lib, unit, line, request) != 0)
        return -1;
    if (lib->ops->sync(lib) != 0) {
        volib_lock(lib, unit, line, LOCK_POP);
        return -1;
    }
    return 0;
}
