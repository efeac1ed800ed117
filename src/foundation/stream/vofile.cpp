/*
 * vofile.cpp - the common part of every stream: checks, sticky error, end
 * flag, integer helpers, names and the lock stack.
 */
#include "korv/foundation/vofile.h"

#include <cstring>

#include "korv/foundation/bigendian.h"
#include "korv/foundation/invariant.h"
#include "korv/foundation/smmem.h"

namespace {
// Checks a handle and its stored error, then hands the work to the driver through f->ops. A stored
// error blocks reads, writes, seeks, size, flush, truncation and locking until it is cleared or
// the stream is reopened. The integer helpers are built on the plain read and write. Lock requests
// are kept as a stack on the handle, and the driver is asked only when the resulting state must
// change. A driver calls vofile_init on its handle first, and vofile_close finally frees that
// handle.
void check(QFILE *f) { KORV_ASSERT(f && f->magic == QFILE_MAGIC); }

bool blocked(QFILE *f)
{
    check(f);
    return f->error != 0;
}

// A short read counts as failure, but the bytes it got are consumed.
int32_t read_exact(QFILE *f, unsigned char *b, int32_t n) { return vofile_read(f, b, n) == n ? n : -1; }

int write_exact(QFILE *f, const unsigned char *b, int32_t n) { return vofile_write(f, b, n) == n ? 0 : -1; }

// Slot 0 of the lock stack counts read pushes, slot 1 counts write pushes, and the pushes
// themselves follow from slot 2, oldest first.
int32_t &stack_at(SMVECTOR *v, size_t i) { return *static_cast<int32_t *>(smvector_at(v, i)); }

// One write outweighs any number of reads. The result is handed to the driver as the state to set.
int lock_state(int32_t reads, int32_t writes) { return writes > 0 ? 2 : reads > 0 ? 1 : 0; }
} // namespace

// Sets each common field, since a driver may pass memory that was not zeroed; the name and lock
// stack are later tested or freed by pointer.
void vofile_init(QFILE *f, const QFILE_OPS *ops, int driver_id)
{
    f->magic = QFILE_MAGIC;
    f->ops = ops;
    f->driver_id = driver_id;
    f->flags = 0;
    f->error = 0;
    f->lock_stack = nullptr;
    f->name = nullptr;
    f->line_mode = 1;
}

void vofile_check_driver(QFILE *f, int driver_id)
{
    check(f);
    KORV_ASSERT(f->driver_id == driver_id);
}

int vofile_driver_id(QFILE *f) { return check(f), f->driver_id; }
int vofile_line_mode(QFILE *f) { return check(f), f->line_mode; }
void vofile_set_error(QFILE *f, int code) { check(f), f->error = code; }
void vofile_clear_error(QFILE *f) { check(f), f->error = 0; }
int vofile_error(QFILE *f) { return check(f), f->error; }
// Answers the flag bit itself, so test it for non-zero rather than for 1.
int vofile_eof(QFILE *f) { return check(f), f->flags & VOF_EOF; }
void vofile_mark_changed(QFILE *f) { check(f), f->flags |= VOF_CHANGED; }

// Reading the flag also clears it, so a change is reported once.
int vofile_test_changed(QFILE *f)
{
    check(f);
    int changed = f->flags & VOF_CHANGED;
    f->flags &= static_cast<uint8_t>(~VOF_CHANGED);
    return changed;
}

int vofile_mode(QFILE *f) { return check(f), f->ops->mode(f); }

int vofile_reopen(QFILE *f, int mode)
{
    check(f);
    // Pending output is flushed only if no error is stored. The result is not kept, since the
    // error is reset just below.
    if (!f->error)
        f->ops->flush(f);
    f->flags &= static_cast<uint8_t>(~VOF_EOF);
    f->error = 0;
    if (!(mode & VOM_WRITE))
        mode &= ~VOM_CREATE;
    if (!(mode & VOM_LOCK))
        mode &= ~VOM_LOCKFILES;
    // Only these four bits reach the driver; VOM_TEXT is not carried through a reopen.
    return f->ops->reopen(f, mode & (VOM_WRITE | VOM_CREATE | VOM_LOCK | VOM_LOCKFILES));
}

int32_t vofile_read(QFILE *f, void *buffer, int32_t n)
{
    if (blocked(f))
        return -1;
    // A zero or negative length is stored as an error, so it also blocks the calls after it.
    if (n <= 0) {
        f->error = VOE_INVAL;
        return -1;
    }
    int32_t got = f->ops->read(f, buffer, n);
    // Only an empty read marks the end. Asking for 16 bytes with 10 left gives 10 and no flag; the
    // next read gives 0 and sets it. The flag does not block further calls.
    if (got == 0)
        f->flags |= VOF_EOF;
    return got;
}

// The unsigned byte keeps 0xFF as 255, apart from the -1 that stands for both end and error.
int vofile_getc(QFILE *f)
{
    unsigned char c;
    return vofile_read(f, &c, 1) == 1 ? c : -1;
}

// High byte first and unsigned: 0x12 0x34 gives 4660. A failed read gives 0, just like a stored
// zero, so check vofile_error or vofile_eof to tell them apart.
int32_t vofile_get16(QFILE *f)
{
    unsigned char b[2];
    return read_exact(f, b, 2) < 0 ? 0 : (b[0] << 8) | b[1];
}

int32_t vofile_get32(QFILE *f)
{
    unsigned char b[4];
    if (read_exact(f, b, 4) < 0)
        return 0;
    // Each byte is widened to unsigned before shifting, because a byte of 0x80 or more shifted by
    // 24 does not fit a signed int.
    return static_cast<int32_t>((uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3]);
}

int32_t vofile_get16s(QFILE *f)
{
    unsigned char b[2];
    return read_exact(f, b, 2) < 0 ? 0 : be_get16(b, 0);
}

int32_t vofile_get32s(QFILE *f)
{
    unsigned char b[4];
    return read_exact(f, b, 4) < 0 ? 0 : be_get32(b, 0);
}

int32_t vofile_write(QFILE *f, const void *buffer, int32_t n)
{
    if (blocked(f))
        return -1;
    // Asked of the driver on each call, since a memory stream's mode depends on its current
    // buffer.
    if (!(f->ops->mode(f) & VOM_WRITE)) {
        f->error = VOE_INVAL;
        return -1;
    }
    return f->ops->write(f, buffer, n);
}

int vofile_putc(QFILE *f, int c)
{
    unsigned char b = static_cast<unsigned char>(c);
    return write_exact(f, &b, 1);
}

// Keeps only the low 16 bits: 0x12345 is written as 0x23 0x45.
int vofile_put16(QFILE *f, int32_t value)
{
    unsigned char b[2] = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    return write_exact(f, b, 2);
}

int vofile_put32(QFILE *f, int32_t value)
{
    // Shifting an unsigned copy gives the two's complement bytes: -2 becomes FF FF FF FE.
    uint32_t v = static_cast<uint32_t>(value);
    unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    return write_exact(f, b, 4);
}

int vofile_put16s(QFILE *f, int32_t value)
{
    unsigned char b[2];
    be_put16(b, 0, value);
    return write_exact(f, b, 2);
}

int vofile_put32s(QFILE *f, int32_t value)
{
    unsigned char b[4];
    be_put32(b, 0, value);
    return write_exact(f, b, 4);
}

int32_t vofile_seek(QFILE *f, int32_t offset, int whence)
{
    if (blocked(f))
        return -1;
    // The end flag goes even if the driver then refuses the seek.
    f->flags &= static_cast<uint8_t>(~VOF_EOF);
    return f->ops->seek(f, offset, whence);
}

int32_t vofile_size(QFILE *f) { return blocked(f) ? -1 : f->ops->size(f); }
int vofile_flush(QFILE *f) { return blocked(f) ? -1 : f->ops->flush(f); }

int vofile_truncate(QFILE *f, int32_t size)
{
    if (blocked(f))
        return -1;
    if (!(f->ops->mode(f) & VOM_WRITE)) {
        f->error = VOE_INVAL;
        return -1;
    }
    // Size -1 means "cut at the current position", found by a seek of 0 from where the stream
    // stands.
    if (size == -1 && (size = f->ops->seek(f, 0, 1)) < 0)
        return -1;
    // Buffered output must go out before the cut, or it could be written after it.
    if (f->ops->flush(f) != 0)
        return -1;
    return f->ops->truncate(f, size);
}

// Operation 0 asks the driver for its name, 1 stores a name on the handle, and 2 reads the stored
// one. A caller's buffer for 0 or 2 must hold VOFILE_NAME_SIZE bytes.
char *vofile_name(QFILE *f, int op, char *buffer)
{
    check(f);
    if (op == 1) {
        sm_ffree(f->name);
        f->name = nullptr;
        // A null or empty name just removes the stored one. The null answer is then no failure.
        if (!buffer || !*buffer)
            return nullptr;
        size_t n = std::strlen(buffer);
        if (n > VOFILE_NAME_SIZE - 1)
            n = VOFILE_NAME_SIZE - 1;
        f->name = static_cast<char *>(sm_fmalloc(n + 1));
        if (!f->name)
            return nullptr;
        std::memcpy(f->name, buffer, n);
        f->name[n] = '\0';
        return f->name;
    }
    char local[VOFILE_NAME_SIZE];
    char *out = buffer ? buffer : local;
    if (op == 0) {
        if (!f->ops->name(f, out))
            return nullptr;
    } else if (op == 2) {
        // Fits because operation 1 cuts stored names to VOFILE_NAME_SIZE - 1 characters.
        std::strcpy(out, f->name ? f->name : "");
    } else {
        return nullptr;
    }
    // Without a buffer the answer is a new copy that the caller must free.
    return buffer ? buffer : sm_strdup(local);
}

int vofile_same_file(QFILE *a, QFILE *b)
{
    check(a);
    check(b);
    if (a == b)
        return 1;
    // Must precede the driver call, which casts both handles to its own type.
    if (a->driver_id != b->driver_id)
        return 0;
    return a->ops->same_file(a, b);
}

// Answers 0 when done, -1 on failure, or a driver's other answer, such as 1 for a timeout.
// LOCK_QUERY answers the state instead. A stream opened without VOM_LOCK answers 0 to each
// request.
int vofile_lock(QFILE *f, int request)
{
    if (blocked(f))
        return -1;
    int mode = f->ops->mode(f);
    if (!(mode & VOM_LOCK))
        return 0;
    if (request == LOCK_WRITE && !(mode & VOM_WRITE)) {
        f->error = VOE_INVAL;
        return -1;
    }
    // The stack is made by the first push; before that, releasing or querying is trivially 0 and a
    // pop is an error.
    if (!f->lock_stack) {
        if (request == LOCK_NONE || request == LOCK_QUERY)
            return 0;
        if (request == LOCK_POP) {
            f->error = VOE_INVAL;
            return -1;
        }
        f->lock_stack = smvector_new(sizeof(int32_t));
        if (!f->lock_stack || smvector_resize(f->lock_stack, 2) != 0) {
            smvector_free(f->lock_stack);
            f->lock_stack = nullptr;
            f->error = VOE_NOMEM;
            return -1;
        }
        stack_at(f->lock_stack, 0) = 0;
        stack_at(f->lock_stack, 1) = 0;
    }
    SMVECTOR *v = f->lock_stack;
    int32_t reads = stack_at(v, 0), writes = stack_at(v, 1);
    switch (request) {
    case LOCK_READ:
    case LOCK_WRITE: {
        if (f->ops->flush(f) != 0)
            return -1;
        // Only one write push may be outstanding.
        if (request == LOCK_WRITE && writes > 0) {
            f->error = VOE_INVAL;
            return -1;
        }
        // A read push on top of any held lock is only counted, since the state held already covers
        // it.
        if (request == LOCK_WRITE || (reads == 0 && writes == 0)) {
            int answer = f->ops->lock(f, request);
            // Nothing has been pushed yet, so a refusal or timeout leaves the stack as it was.
            if (answer != 0)
                return answer;
        }
        size_t at = v->size;
        if (smvector_resize(v, at + 1) != 0) {
            /* The driver already holds the new state; give it back. */
            f->ops->lock(f, lock_state(reads, writes));
            f->error = VOE_NOMEM;
            return -1;
        }
        stack_at(v, at) = request;
        stack_at(v, request == LOCK_READ ? 0 : 1) += 1;
        return 0;
    }
    case LOCK_QUERY:
        return lock_state(reads, writes);
    case LOCK_POP:
    case LOCK_NONE: {
        // The first two slots are counters, not pushes.
        size_t pushed = v->size - 2;
        size_t pops = request == LOCK_POP ? 1 : pushed;
        if (pops > pushed) {
            f->error = VOE_INVAL;
            return -1;
        }
        int32_t new_reads = reads, new_writes = writes;
        // Works out the counts that would remain, newest push first, without changing the stack
        // yet.
        for (size_t i = 0; i < pops; ++i) {
            if (stack_at(v, v->size - 1 - i) == LOCK_READ)
                --new_reads;
            else
                --new_writes;
        }
        int old_state = lock_state(reads, writes), new_state = lock_state(new_reads, new_writes);
        // Popping can only keep or weaken the state. After READ then WRITE, a pop goes from 2 to 1
        // and asks the driver; after WRITE then READ, a pop stays at 2 and does not.
        if ((new_state == 0 && old_state != 0) || (new_state == 1 && old_state == 2)) {
            int answer = f->ops->lock(f, new_state);
            if (answer != 0)
                return answer;
        }
        // Counters and pushes change only once the driver has agreed, so a failed release can be
        // repeated.
        stack_at(v, 0) = new_reads;
        stack_at(v, 1) = new_writes;
        smvector_resize(v, v->size - pops);
        return 0;
    }
    default:
        f->error = VOE_INVAL;
        return -1;
    }
}

int vofile_close(QFILE *f, int discard)
{
    check(f);
    if (f->lock_stack && f->lock_stack->size > 2) {
        /* Release every push; a stored error must not keep the lock. */
        int saved = f->error;
        // vofile_lock refuses to work while an error is stored.
        f->error = 0;
        vofile_lock(f, LOCK_NONE);
        f->error = saved;
    }
    // The driver gives up its own resources but not the handle, which is freed below.
    int result = f->ops->close(f, discard);
    smvector_free(f->lock_stack);
    sm_ffree(f->name);
    f->magic = 0;
    f->ops = nullptr;
    f->flags = 0;
    f->error = 0;
    f->lock_stack = nullptr;
    f->name = nullptr;
    sm_ffree(f);
    return result;
}
