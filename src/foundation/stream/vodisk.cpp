/*
 * vodisk.cpp - the disk stream driver.
 */
#include "vodisk.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "korv/foundation/osfile.h"
#include "smflock.h"
#include "korv/foundation/smmem.h"

namespace {
// Carries out stream operations on a disk file for the common layer, which reaches them through
// the disk_ops table. A handle keeps its own position and size: seeking only changes the logical
// position, and the next read or write moves the stdio stream there if it stands elsewhere.
// Failures pass through one helper that stores a code in the handle's head, where it blocks later
// calls until cleared. When a lock object exists it owns the stream, so opening and closing both
// go through it. A handle without a name wraps a stream opened elsewhere and cannot be reopened.
struct DISK_FILE {
    QFILE head;
    int mode;
    char *name;
    FILE *stream;
    FLOCK *lock;
    int32_t size;
    int32_t position;
    // Where the stdio stream itself is believed to stand. Truncation sets it to -1, which equals
    // no logical position and so forces a seek before the next transfer.
    int32_t stream_position;
    int last; /* 0 none, 1 read, 2 write */
};

enum { LAST_NONE = 0, LAST_READ = 1, LAST_WRITE = 2 };

// The cast relies on head being the first member of DISK_FILE.
DISK_FILE *disk(QFILE *f) { return reinterpret_cast<DISK_FILE *>(f); }

int normalise(int mode)
{
    // Modifier bits without the bit they depend on are dropped, so later tests can look at one bit
    // alone.
    if (!(mode & VOM_WRITE))
        mode &= ~VOM_CREATE;
    if (!(mode & VOM_LOCK))
        mode &= ~VOM_LOCKFILES;
    return mode & (VOM_WRITE | VOM_CREATE | VOM_LOCK | VOM_LOCKFILES | VOM_TEXT);
}

// Picks the open code from three bits: VOM_WRITE with VOM_CREATE gives FOPEN_WPB, VOM_WRITE alone
// gives FOPEN_RPB, and the same two with VOM_TEXT give FOPEN_W and FOPEN_A.
int open_code(int mode)
{
    bool text = mode & VOM_TEXT;
    if ((mode & VOM_WRITE) && (mode & VOM_CREATE))
        return text ? FOPEN_W : FOPEN_WPB;
    if (mode & VOM_WRITE)
        return text ? FOPEN_A : FOPEN_RPB;
    return text ? FOPEN_R : FOPEN_RB;
}

/* Stores the system's error (5 when it gives none) and clears the stream's. */
int fail(DISK_FILE *d)
{
    d->head.error = errno ? errno : VOE_IO;
    // Cleared so that a later failure which sets no errno is not reported with this code.
    errno = 0;
    // A stdio error mark stays set until cleared, and op_read and op_write test it after each
    // transfer. The stream is null here when an open has failed.
    if (d->stream)
        std::clearerr(d->stream);
    return -1;
}

/* Opens the file of d->name with d->mode, through a lock object when asked. */
int open_stream(DISK_FILE *d)
{
    // Both start null so that a failed open leaves a handle that usable() rejects.
    d->stream = nullptr;
    d->lock = nullptr;
    int code = open_code(d->mode);
    if (d->mode & VOM_LOCK) {
        d->lock = flock_open(&d->stream, d->name, code, d->mode & VOM_LOCKFILES);
        return d->lock ? 0 : -1;
    }
    d->stream = file_open_path(d->name, code);
    return d->stream ? 0 : -1;
}

// Closes by whichever route owns the stream: the lock object if there is one, else file_close for
// a named file. A wrapped stream has neither and stays open. Both pointers are cleared even when
// the close fails, so it is not tried twice.
int close_stream(DISK_FILE *d)
{
    int result = 0;
    if (d->lock)
        result = flock_close(d->lock);
    else if (d->stream && d->name)
        result = file_close(d->stream);
    d->lock = nullptr;
    d->stream = nullptr;
    return result;
}

// The stream is null after a failed reopen; clearing the error alone does not make such a handle
// work again.
bool usable(DISK_FILE *d)
{
    if (d->stream)
        return true;
    d->head.error = VOE_IO;
    return false;
}

// The argument other names the opposite kind of transfer: op_read passes LAST_WRITE. C requires a
// positioning call between reading and writing on one update stream, so a change of direction
// seeks even when the positions agree. After reading 100 bytes from 0, another read goes straight
// on, while a write first seeks to 100.
bool position_stream(DISK_FILE *d, int other)
{
    /* The platform's end-of-file mark is sticky: a read there would miss
     * bytes another opener has added since, so it is repositioned too. */
    if (d->last != other && d->stream_position == d->position && !std::feof(d->stream))
        return true;
    if (file_seek(d->stream, d->position, SEEK_SET) != 0)
        return fail(d), false;
    d->stream_position = d->position;
    return true;
}

int op_reopen(QFILE *f, int mode)
{
    DISK_FILE *d = disk(f);
    if (!d->name) {
        f->error = VOE_INVAL;
        return -1;
    }
    // The old stream and its lock go before the new open, so a failure below leaves the handle
    // without a stream.
    close_stream(d);
    d->mode = normalise(mode);
    d->position = d->stream_position = 0;
    d->last = LAST_NONE;
    if (open_stream(d) != 0)
        return fail(d);
    return 0;
}

int op_mode(QFILE *f) { return disk(f)->mode; }

int32_t op_read(QFILE *f, void *buffer, int32_t n)
{
    DISK_FILE *d = disk(f);
    if (!usable(d) || !position_stream(d, LAST_WRITE))
        return -1;
    char *out = static_cast<char *>(buffer);
    int32_t total = 0;
    while (total < n) {
        size_t got = std::fread(out + total, 1, static_cast<size_t>(n - total), d->stream);
        if (got == 0)
            break;
        total += static_cast<int32_t>(got);
    }
    d->last = LAST_READ;
    // The position advances by what arrived, even if the error test below then answers -1.
    d->position += total;
    d->stream_position = d->position;
    if (std::ferror(d->stream))
        return fail(d);
    return total;
}

int32_t op_write(QFILE *f, const void *buffer, int32_t n)
{
    DISK_FILE *d = disk(f);
    if (!usable(d))
        return -1;
    // Written as a subtraction so the test itself cannot overflow. At position 2147483000 only 647
    // more bytes fit, so a write of 1000 is refused.
    if (n > INT32_MAX - d->position) {
        f->error = VOE_INVAL;
        return -1;
    }
    if (!position_stream(d, LAST_READ))
        return -1;
    const char *in = static_cast<const char *>(buffer);
    int32_t total = 0;
    while (total < n) {
        size_t put = std::fwrite(in + total, 1, static_cast<size_t>(n - total), d->stream);
        if (put == 0)
            break;
        total += static_cast<int32_t>(put);
    }
    d->last = LAST_WRITE;
    if (total > 0) {
        d->position += total;
        // Only a write past the known end lengthens the file: with size 100, 20 bytes at 90 give
        // 110, while 5 bytes there leave 100.
        if (d->position > d->size)
            d->size = d->position;
    }
    d->stream_position = d->position;
    if (std::ferror(d->stream))
        return fail(d);
    return total;
}

// Moves only the logical position; the stream follows in position_stream. Positions past the end
// are accepted, and a rejected seek leaves the old position.
int32_t op_seek(QFILE *f, int32_t offset, int whence)
{
    DISK_FILE *d = disk(f);
    int64_t base;
    switch (whence) {
    case 0: base = 0; break;
    case 1: base = d->position; break;
    case 2: base = d->size; break;
    default: f->error = VOE_INVAL; return -1;
    }
    // Summed in 64 bits so that an out-of-range result is seen rather than wrapped.
    int64_t at = base + offset;
    if (at < 0 || at > INT32_MAX) {
        f->error = VOE_INVAL;
        return -1;
    }
    d->position = static_cast<int32_t>(at);
    return d->position;
}

int32_t op_size(QFILE *f) { return disk(f)->size; }

int op_lock(QFILE *f, int state)
{
    DISK_FILE *d = disk(f);
    // Without a lock object each request counts as granted.
    if (!(d->mode & VOM_LOCK) || !d->lock)
        return 0;
    int answer = flock_set(d->lock, state);
    // A timeout, answer 1, is passed on without storing an error, so the caller can simply ask
    // again.
    if (answer < 0)
        fail(d);
    return answer;
}

int op_flush(QFILE *f)
{
    DISK_FILE *d = disk(f);
    if (!usable(d))
        return -1;
    if (file_flush_keep(d->stream) != 0)
        return fail(d);
    // Taken from the stream itself, so the next transfer compares its logical position with the
    // real one.
    d->stream_position = static_cast<int32_t>(file_tell(d->stream));
    if ((d->mode & VOM_WRITE) && d->lock && file_commit(d->stream) != 0)
        return fail(d);
    return 0;
}

// Leaves the handle itself to vofile_close. The name is freed last because removal still needs it,
// and discard removes the file only if the handle was writable.
int op_close(QFILE *f, int discard)
{
    DISK_FILE *d = disk(f);
    int result = 0;
    if (d->name) {
        if (close_stream(d) != 0) {
            f->error = errno ? errno : VOE_IO;
            result = -1;
        }
        if (discard && (d->mode & VOM_WRITE))
            file_remove(d->name);
        sm_ffree(d->name);
        d->name = nullptr;
    }
    return result;
}

char *op_name(QFILE *f, char *buffer)
{
    DISK_FILE *d = disk(f);
    const char *name = d->name ? d->name : "*STDIO-FILE*";
    std::strncpy(buffer, name, VOFILE_NAME_SIZE - 1);
    // strncpy writes no terminator when the name fills the space it was given.
    buffer[VOFILE_NAME_SIZE - 1] = '\0';
    return buffer;
}

int op_truncate(QFILE *f, int32_t size)
{
    DISK_FILE *d = disk(f);
    if (!usable(d))
        return -1;
    if (size < 0) {
        f->error = VOE_INVAL;
        return -1;
    }
    if (file_truncate(d->stream, size) != 0)
        return fail(d);
    if (size < d->size)
        d->size = size;
    /* The stream's own idea of where it stands is stale now. */
    d->stream_position = -1;
    return 0;
}

// Compares streams, not paths: opening one file twice gives two different files here.
int op_same_file(QFILE *f, QFILE *other) { return disk(f)->stream == disk(other)->stream; }

const QFILE_OPS disk_ops = {op_reopen, op_mode,  op_read, op_write, op_seek,     op_size,
                            op_lock,   op_flush, op_close, op_name, op_truncate, op_same_file};

/* Measures the file; a failing seek is stored and met by the first call. */
void measure(DISK_FILE *d)
{
    d->size = d->position = d->stream_position = 0;
    d->last = LAST_NONE;
    if (file_seek(d->stream, 0, SEEK_END) != 0) {
        fail(d);
        return;
    }
    long end = file_tell(d->stream);
    // A long may be wider than the 32-bit positions used here, so a file over 2147483647 bytes
    // stores EFBIG.
    if (end < 0 || end > INT32_MAX) {
        errno = end < 0 ? errno : EFBIG;
        fail(d);
        return;
    }
    d->size = static_cast<int32_t>(end);
    // Brings the stream back to the 0 recorded above; in an empty file the end is already there.
    if (d->size > 0 && file_seek(d->stream, 0, SEEK_SET) != 0)
        fail(d);
}

DISK_FILE *new_handle()
{
    auto *d = static_cast<DISK_FILE *>(sm_fmalloc(sizeof(DISK_FILE)));
    if (!d)
        return nullptr;
    // Must come before vofile_init, which fills in head. The zeros also give null name, stream and
    // lock.
    std::memset(d, 0, sizeof *d);
    vofile_init(&d->head, &disk_ops, VOF_DISK);
    return d;
}
} // namespace

QFILE *vodisk_open(const char *name, int mode)
{
    const char *expanded = smbase_expand(name);
    if (!expanded)
        return nullptr;
    DISK_FILE *d = new_handle();
    if (!d) {
        errno = ENOMEM;
        return nullptr;
    }
    d->mode = normalise(mode);
    d->name = sm_strdup(expanded);
    if (!d->name || open_stream(d) != 0) {
        // Saved before the frees, which could change errno.
        int saved = d->name ? errno : ENOMEM;
        sm_ffree(d->name);
        sm_ffree(d);
        errno = saved;
        return nullptr;
    }
    measure(d);
    return &d->head;
}

// Takes charge of the stream at once: if no handle can be made, the stream is closed before null
// is returned.
QFILE *vodisk_wrap(FILE *stream, int mode)
{
    DISK_FILE *d = new_handle();
    if (!d) {
        std::fclose(stream);
        return nullptr;
    }
    d->mode = normalise(mode) & (VOM_WRITE | VOM_CREATE);
    d->stream = stream;
    measure(d);
    return &d->head;
}
