/*
 * volibmem.cpp - the member stream driver: direct reads and writes through
 * the format driver's data operations, spooled writes (memory, then a
 * temporary file), storing the spool at close, and the member-level copies.
 */
#include "volibmem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "korv/foundation/osfile.h"
#include "korv/foundation/records.h"
#include "korv/foundation/invariant.h"
#include "korv/foundation/smmem.h"
#include "volibres.h"
#include "vodisk.h"
#include "vomem.h"

namespace {
/* The format drivers see the MEMBER_STREAM; the rest is this layer's. */
struct MSTREAM {
    // Must stay the first field: ms() casts a QFILE pointer straight to MSTREAM, which works
    // because stream_new hands out the address of m.head and nothing lies before it.
    MEMBER_STREAM m;
    int created;  /* the open made the entry */
    int memspool; /* the spool is a memory stream */
};

MSTREAM *ms(QFILE *f) { return reinterpret_cast<MSTREAM *>(f); }

// VOM_CREATE survives only together with VOM_WRITE, and VOM_LOCKFILES only together with VOM_LOCK,
// which is itself taken out last because the second test needs it. A bare VOM_CREATE thus becomes
// 0, a plain read.
int normalise(int mode)
{
    if (!(mode & VOM_WRITE))
        mode &= ~VOM_CREATE;
    if (!(mode & VOM_LOCK))
        mode &= ~VOM_LOCKFILES;
    return mode & ~VOM_LOCK;
}

// A recorded library error stops its member streams as well: the stream gets VOE_IO whatever the
// library's own code is, and the calling operation returns -1 before it touches data.
bool blocked(QFILE *f)
{
    if (ms(f)->m.lib->error.code == 0)
        return false;
    f->error = VOE_IO;
    return true;
}

void lib_stream_failed(MEMBER_STREAM *m)
{
    int e = vofile_error(m->lib->stream);
    volib_error_at(m->lib, LIBE_SYSTEM, VOLIB_HERE, e ? e : VOE_IO);
    m->head.error = e ? e : VOE_IO;
}

/* Reads up to n bytes of the member's stored data at offset. */
int32_t read_stored(MEMBER_STREAM *m, int32_t offset, char *out, int32_t n)
{
    QLIB *lib = m->lib;
    int32_t total = 0;
    while (total < n) {
        // The length goes in as the bytes still wanted and comes back as what can be moved at this
        // place in one go, so the data may lie in pieces. With n = 4096 and a first piece of 1000,
        // the next round asks for 3096 bytes at offset + 1000.
        int32_t len = n - total;
        if (lib->ops->data_seek(lib, m->entry, offset + total, &len) != 0) {
            m->head.error = VOE_IO;
            return -1;
        }
        // No bytes here means the end of the data, not an error: the caller gets a short count, or
        // 0 when offset was already at the end.
        if (len <= 0)
            break;
        int32_t got = vofile_read(lib->stream, out + total, len);
        if (got != len) {
            lib_stream_failed(m);
            return -1;
        }
        total += got;
    }
    return total;
}

/* Writes n bytes into the room reserved for the member, at offset. */
int write_stored(MEMBER_STREAM *m, int32_t offset, const char *in, int32_t n)
{
    QLIB *lib = m->lib;
    int32_t done = 0;
    while (done < n) {
        int32_t len = n - done;
        if (lib->ops->data_seek(lib, m->entry, offset + done, &len) != 0) {
            m->head.error = VOE_IO;
            return -1;
        }
        // Unlike in read_stored, running out of room is a failure, since the remaining bytes have
        // nowhere to go.
        if (len <= 0) {
            m->head.error = VOE_INVAL;
            return -1;
        }
        if (vofile_write(lib->stream, in + done, len) != len) {
            lib_stream_failed(m);
            return -1;
        }
        done += len;
    }
    return 0;
}

QFILE *temp_spool(int kind)
{
    char name[KIND_TEMP_NAME_SIZE];
    if (!kind_temp_name(name, kind < 0 || kind > 253 ? KIND_FILE_MEMBER : kind))
        return nullptr;
    QFILE *f = vodisk_open(name, VOM_WRITE | VOM_CREATE);
    if (!f)
        file_remove(name);
    return f;
}

/* Moves a memory spool that grew past the limit into a temporary file. */
int spool_to_file(MSTREAM *s)
{
    MEMBER_STREAM *m = &s->m;
    QFILE *file = temp_spool(m->entry->kind);
    if (!file)
        return -1;
    // The copy has to start from the beginning, so the current position is noted first and set
    // again in the new file; the caller's next write then goes on at the same place.
    int32_t at = vofile_seek(m->spool, 0, 1);
    if (at < 0 || vofile_seek(m->spool, 0, 0) != 0 || vofile_copy_all(m->spool, file) != 0 ||
        vofile_seek(file, at, 0) != at) {
        vofile_close(file, 1);
        return -1;
    }
    // The memory spool is given up once the file is complete and positioned; a failure before this
    // point leaves m->spool as it was.
    vofile_close(m->spool, 1);
    m->spool = file;
    s->memspool = 0;
    return 0;
}

/* A spool holding the member's current data (none with create). */
int spool_fill(MSTREAM *s)
{
    MEMBER_STREAM *m = &s->m;
    LIB_ENTRY *e = m->entry;
    // A spool that starts empty, or a member below the limit, begins in memory: an existing member
    // of 32767 bytes does, one of 32768 goes straight to a temporary file.
    bool small = s->created || (m->mode & VOM_CREATE) || e->size < MEMBER_SPOOL_LIMIT;
    m->spool = small ? cfile_memory_create() : temp_spool(e->kind);
    if (!m->spool)
        return -1;
    s->memspool = small;
    if (!(m->mode & VOM_CREATE) && e->size > 0) {
        /* The read side of the driver gives the stored size. */
        MEMBER_STREAM probe = *m;
        // data_begin works on a copy with the mode cleared, so it acts as for a read and sets
        // probe.size without disturbing m, whose mode says write.
        probe.mode = 0;
        if (m->lib->ops->data_begin(&probe) != 0)
            goto failed;
        char buffer[4096];
        for (int32_t at = 0; at < probe.size;) {
            int32_t want = probe.size - at < 4096 ? probe.size - at : 4096;
            int32_t got = read_stored(m, at, buffer, want);
            // Data that ends before probe.size is a failure, so a member cut short is not taken
            // for its whole content.
            if (got <= 0 || vofile_write(m->spool, buffer, got) != got)
                goto failed;
            at += got;
        }
        if (vofile_seek(m->spool, 0, 0) != 0)
            goto failed;
    }
    return 0;
failed:
    vofile_close(m->spool, 1);
    m->spool = nullptr;
    return -1;
}

/* Stores the spool as the member's data: -1 leaves the library error. */
int spool_store(MEMBER_STREAM *m)
{
    QLIB *lib = m->lib;
    int32_t size = vofile_size(m->spool);
    if (size < 0 || vofile_seek(m->spool, 0, 0) != 0) {
        volib_error_at(lib, LIBE_SYSTEM, VOLIB_HERE, vofile_error(m->spool) ? vofile_error(m->spool) : VOE_IO);
        return -1;
    }
    // The size has to be in the stream before data_begin, which makes the room for it. data_end is
    // left to the callers, op_reopen and op_close, once the bytes are in place.
    m->size = size;
    if (lib->ops->data_begin(m) != 0)
        return -1;
    char buffer[4096];
    for (int32_t at = 0; at < size;) {
        int32_t want = size - at < 4096 ? size - at : 4096;
        if (vofile_read(m->spool, buffer, want) != want) {
            volib_error_at(lib, LIBE_SYSTEM, VOLIB_HERE, vofile_error(m->spool) ? vofile_error(m->spool) : VOE_IO);
            return -1;
        }
        if (write_stored(m, at, buffer, want) != 0) {
            volib_error_at(lib, LIBE_SYSTEM, VOLIB_HERE, VOE_IO);
            return -1;
        }
        at += want;
    }
    return 0;
}

/* ---- driver operations ---- */

int op_mode(QFILE *f)
{
    MEMBER_STREAM *m = &ms(f)->m;
    QLIB *lib = m->lib;
    int mode = m->mode;
    if (lib->stream && (lib->ops->caps(lib) & DRV_CAP_CM_TEXT) && !(lib->flags & LIBF_CM_OFF))
        mode |= 8;
    return mode;
}

// A spool reopened for writing is kept and rewound; reopened for reading, it is stored first and
// later reads come from the library. Without a spool, reopening for writing fills one, so a
// reopened stream does not go back to direct writes.
int op_reopen(QFILE *f, int mode)
{
    if (blocked(f))
        return -1;
    MSTREAM *s = ms(f);
    MEMBER_STREAM *m = &s->m;
    mode = normalise(mode);
    if (m->spool) {
        if (mode & VOM_WRITE) {
            m->mode = mode;
            return vofile_seek(m->spool, 0, 0) == 0 ? 0 : -1;
        }
        // The result is held back so that the spool is closed whether or not the store worked;
        // data_end follows a good store only.
        int r = spool_store(m);
        vofile_close(m->spool, 1);
        m->spool = nullptr;
        if (r != 0 || m->lib->ops->data_end(m) != 0) {
            f->error = VOE_IO;
            return -1;
        }
        m->mode = mode;
        m->position = 0;
        return 0;
    }
    if (mode & VOM_WRITE) {
        if ((m->mode & VOM_WRITE) && m->lib->ops->data_end(m) != 0) {
            f->error = VOE_IO;
            return -1;
        }
        m->mode = mode;
        if (spool_fill(s) != 0) {
            f->error = VOE_IO;
            return -1;
        }
        m->position = 0;
        return 0;
    }
    m->mode = mode;
    m->position = 0;
    return 0;
}

int32_t op_read(QFILE *f, void *buffer, int32_t n)
{
    if (blocked(f))
        return -1;
    MEMBER_STREAM *m = &ms(f)->m;
    if (m->spool) {
        int32_t got = vofile_read(m->spool, buffer, n);
        if (got < 0)
            f->error = vofile_error(m->spool) ? vofile_error(m->spool) : VOE_IO;
        return got;
    }
    int32_t got = read_stored(m, m->position, static_cast<char *>(buffer), n);
    // Direct reads keep their place in m->position, while a spool keeps its own, which is why the
    // spool branch leaves this field alone.
    if (got > 0)
        m->position += got;
    return got;
}

int32_t op_write(QFILE *f, const void *buffer, int32_t n)
{
    if (blocked(f))
        return -1;
    MSTREAM *s = ms(f);
    MEMBER_STREAM *m = &s->m;
    if (m->spool) {
        int32_t put = vofile_write(m->spool, buffer, n);
        if (put < 0) {
            f->error = vofile_error(m->spool) ? vofile_error(m->spool) : VOE_IO;
            return -1;
        }
        // Checked after the write, so the limit itself still fits: a spool of exactly 32768 bytes
        // stays in memory and the next byte moves it to a file.
        if (s->memspool && vofile_size(m->spool) > MEMBER_SPOOL_LIMIT && spool_to_file(s) != 0) {
            f->error = VOE_IO;
            return -1;
        }
        return put;
    }
    // A direct write cannot outgrow the size fixed at the open. Subtracting n from size keeps the
    // test clear of overflow: with size 100 and position 90, n = 20 gives 90 > 80 and nothing is
    // written.
    if (n < 0 || m->position > m->size - n) {
        f->error = VOE_INVAL;
        return -1;
    }
    if (write_stored(m, m->position, static_cast<const char *>(buffer), n) != 0)
        return -1;
    m->position += n;
    return n;
}

int32_t op_seek(QFILE *f, int32_t offset, int whence)
{
    if (blocked(f))
        return -1;
    MEMBER_STREAM *m = &ms(f)->m;
    if (m->spool)
        return vofile_seek(m->spool, offset, whence);
    // Worked out in 64 bits so that base + offset cannot overflow; an unknown whence gives -1 and
    // is refused below. With size 100, whence 2 and offset -10 lead to 90, while offset 1 is an
    // error: the end can be reached but not passed.
    int64_t base = whence == 0 ? 0 : whence == 1 ? m->position : whence == 2 ? m->size : -1;
    int64_t to = base + offset;
    if (base < 0 || to < 0 || to > m->size) {
        f->error = VOE_INVAL;
        return -1;
    }
    m->position = static_cast<int32_t>(to);
    return m->position;
}

// For a direct write this is the size fixed at the open, not the bytes written so far; for a spool
// it is the current length.
int32_t op_size(QFILE *f)
{
    MEMBER_STREAM *m = &ms(f)->m;
    return m->spool ? vofile_size(m->spool) : m->size;
}

int op_lock(QFILE *, int) { return 0; }

// Flushing reaches the spool at most. Its data goes into the library when the stream is closed or
// reopened for reading.
int op_flush(QFILE *f)
{
    MEMBER_STREAM *m = &ms(f)->m;
    return m->spool ? vofile_flush(m->spool) : 0;
}

// With a library error nothing is stored and only the cleanup runs. Otherwise a written member is
// stored or completed and then confirmed with data_end. A discarded spool skips the driver's data
// calls, which leaves the old data as it was.
int op_close(QFILE *f, int discard)
{
    MSTREAM *s = ms(f);
    MEMBER_STREAM *m = &s->m;
    QLIB *lib = m->lib;
    int result = 0;
    bool spooled = m->spool != nullptr;
    if (lib->error.code) {
        result = -1;
    } else if (m->mode & VOM_WRITE) {
        if (spooled && !discard && spool_store(m) != 0)
            result = -1;
        if (!spooled && discard) {
            /* The room taken for a direct write goes back unfilled: no
             * member is left holding half-written bytes. */
            m->size = -1;
            if (lib->ops->data_end(m) != 0)
                result = -1;
        } else if (result == 0 && !discard) {
            /* A direct write left short is completed with zero bytes. */
            if (!spooled && !discard && m->position < m->size) {
                static const char zeros[512] = {};
                while (result == 0 && m->position < m->size) {
                    // The gap is filled in blocks of up to 512 bytes: with size 1300 and position
                    // 100 they are 512, 512 and 176.
                    int32_t n = m->size - m->position < 512 ? m->size - m->position : 512;
                    result = write_stored(m, m->position, zeros, n);
                    m->position += n;
                }
            }
            if (result == 0 && lib->ops->data_end(m) != 0)
                result = -1;
        }
    }
    if (m->spool)
        vofile_close(m->spool, 1);
    m->spool = nullptr;
    // Cleared on failure too, as a flag left behind would make later opens and reservations of
    // this entry end in LIBE_BUSY.
    m->entry->flags &= ~LIBE_F_OPEN;
    /* Discarding a member this stream created takes it away again; an
     * existing member keeps its old data. */
    if (discard && (m->mode & VOM_WRITE) && s->created && !lib->error.code)
        if (lib->ops->entry_delete(lib, m->entry) != 0)
            result = -1;
    // Popped after the entry work above, which needs the lock. Streams made by member_stream_new
    // have holds_lock at 0 and leave the lock to their caller.
    if (m->holds_lock && lib->stream)
        volib_lock(lib, VOLIB_HERE, LOCK_POP);
    // The last member stream to go carries out a close that was put off while streams were open,
    // provided no iterators remain. Keep this step last: lib must not be used after it.
    if (--lib->open_members == 0 && (lib->flags & LIBF_CLOSE_PENDING) && volib_state().iterators == 0)
        volib_close(lib);
    return result;
}

// Gives the library's file name, a backslash and the entry name, with "(LIBNAME)" in place of an
// unknown file name. The buffer must hold VOFILE_NAME_SIZE bytes; a longer result is cut.
char *op_name(QFILE *f, char *buffer)
{
    MEMBER_STREAM *m = &ms(f)->m;
    char lib_name[VOFILE_NAME_SIZE];
    if (!m->lib->stream || !vofile_name(m->lib->stream, 0, lib_name) || !lib_name[0])
        std::strcpy(lib_name, "(LIBNAME)");
    std::string full = std::string(lib_name) + "\\" + m->entry->name;
    std::snprintf(buffer, VOFILE_NAME_SIZE, "%s", full.c_str());
    return buffer;
}

// Only a spool can change its length; direct streams are tied to the size they were opened with.
int op_truncate(QFILE *f, int32_t size)
{
    MEMBER_STREAM *m = &ms(f)->m;
    if (blocked(f))
        return -1;
    if (!m->spool) {
        f->error = VOE_INVAL;
        return -1;
    }
    return vofile_truncate(m->spool, size);
}

int op_same_file(QFILE *, QFILE *) { return 0; }

// The order must match QFILE_OPS. op_reopen, op_lock and op_close share a signature, as do op_mode
// and op_flush, so a swap among them would compile unnoticed.
const QFILE_OPS member_ops = {op_reopen, op_mode,  op_read,  op_write, op_seek,     op_size,
                              op_lock,   op_flush, op_close, op_name,  op_truncate, op_same_file};

// Takes no lock itself. The entry is marked open before any data work, and the mark is taken back
// on failure; open_members goes up on success alone, to be matched by the decrement in op_close.
QFILE *stream_new(QLIB *lib, LIB_ENTRY *entry, int mode, int32_t size, int direct, int created)
{
    auto *s = static_cast<MSTREAM *>(sm_fmalloc(sizeof(MSTREAM)));
    if (!s) {
        volib_error_at(lib, LIBE_NOMEM, VOLIB_HERE, 0);
        return nullptr;
    }
    std::memset(s, 0, sizeof *s);
    vofile_init(&s->m.head, &member_ops, VOF_LIBRARY);
    s->m.lib = lib;
    s->m.mode = normalise(mode);
    s->m.entry = entry;
    s->m.size = size;
    s->created = created;
    entry->flags |= LIBE_F_OPEN;
    int r = direct ? lib->ops->data_begin(&s->m) : spool_fill(s);
    if (r != 0) {
        // errno is used only if no error has been recorded yet, so a more exact one from the
        // driver is not overwritten. A failed direct open relies on data_begin for the record.
        if (!direct && !lib->error.code)
            volib_error_at(lib, LIBE_SYSTEM, VOLIB_HERE, errno ? errno : VOE_IO);
        entry->flags &= ~LIBE_F_OPEN;
        sm_ffree(s);
        return nullptr;
    }
    ++lib->open_members;
    return &s->m.head;
}
} // namespace

// Passes created as 0, so discarding such a stream leaves the entry in the directory.
QFILE *member_stream_new(QLIB *lib, LIB_ENTRY *entry, int mode, int32_t size, int direct)
{
    return stream_new(lib, entry, mode, size, direct, 0);
}

QFILE *volib_entry_stream_locked(QLIB *lib, LIB_ENTRY *entry, int mode, int32_t size, int direct)
{
    KORV_ASSERT(lib && lib->magic == QLIB_MAGIC && lib->stream);
    if (lib->error.code)
        return nullptr;
    if (volib_lock(lib, VOLIB_HERE, (mode & VOM_WRITE) ? LOCK_WRITE : LOCK_READ) != 0)
        return nullptr;
    QFILE *f = member_stream_new(lib, entry, mode, size, direct);
    if (!f) {
        volib_lock(lib, VOLIB_HERE, LOCK_POP);
        return nullptr;
    }
    // From here the stream owns the lock and op_close pops it; on the failure path above it is
    // popped at once.
    reinterpret_cast<MEMBER_STREAM *>(f)->holds_lock = 1;
    return f;
}

QLIB *member_stream_library(QFILE *stream)
{
    // The driver id is tested before the cast because other kinds of stream do not have the
    // MEMBER_STREAM layout.
    if (!stream || vofile_driver_id(stream) != VOF_LIBRARY)
        return nullptr;
    return reinterpret_cast<MEMBER_STREAM *>(stream)->lib;
}

QFILE *volib_member_open(QLIB *lib, const char *name, int mode, int32_t size)
{
    KORV_ASSERT(lib && lib->magic == QLIB_MAGIC && lib->stream);
    if (lib->error.code || !name)
        return nullptr;
    mode = normalise(mode);
    bool write = mode & VOM_WRITE;
    // Reads and writes of known size, 0 included, go straight to the library; a write with size -1
    // needs a spool, since room cannot be reserved yet.
    bool direct = !write || size >= 0;
    if (!write)
        size = -1;
    if (volib_lock(lib, VOLIB_HERE, write ? LOCK_WRITE : LOCK_READ) != 0)
        return nullptr;
    QFILE *f = nullptr;
    int created = 0;
    // Declared before the first goto, because C++ does not allow a jump past an initialised
    // variable in the same scope.
    LIB_ENTRY *e = nullptr;
    if (lib->ops->sync(lib) != 0)
        goto done;
    e = volib_find_locked(lib, name);
    if (e) {
        // An entry carries one stream at a time, so even a second reader is turned away as busy.
        if (e->flags & LIBE_F_OPEN) {
            volib_error_at(lib, LIBE_BUSY, VOLIB_HERE, 0);
            goto done;
        }
        if (write && volib_reserve_locked(lib, name, RES_RESERVE, 0) < 0)
            goto done;
        // Looked up again, as reserving may have changed the directory and the earlier pointer
        // cannot be relied on.
        if (write && !(e = volib_find_locked(lib, name)))
            goto done;
    } else if (mode & VOM_CREATE) {
        e = lib->ops->entry_new(lib, name);
        if (!e)
            goto done;
        created = 1;
        // The private mark keeps the new entry out of the status queries in volib_reserved_count
        // and volib_cm_refresh.
        if (lib->flags & LIBF_CM_ACTIVE)
            e->flags |= LIBE_F_PRIVATE;
        if (lib->ops->entry_reserve(lib, e, lib->user[0] ? lib->user : nullptr, volib_now()) != 0) {
            lib->ops->entry_delete(lib, e);
            goto done;
        }
    } else {
        volib_error_at(lib, LIBE_NOENTRY, VOLIB_HERE, 0);
        goto done;
    }
    f = stream_new(lib, e, mode, size, direct, created);
    if (!f && created && !lib->error.code)
        lib->ops->entry_delete(lib, e);
// Common exit: without a stream the lock is popped here, with one it passes to the stream until
// op_close.
done:
    if (!f)
        volib_lock(lib, VOLIB_HERE, LOCK_POP);
    else
        reinterpret_cast<MEMBER_STREAM *>(f)->holds_lock = 1;
    return f;
}

int volib_member_store(QLIB *lib, const char *name, QFILE *source)
{
    KORV_ASSERT(lib && lib->magic == QLIB_MAGIC);
    if (lib->error.code)
        return -1;
    // Storing starts at the source's current position: with size 100 and position 30, the member
    // is opened for a direct write of 70 bytes.
    int32_t size = vofile_size(source), at = vofile_seek(source, 0, 1);
    if (size < 0 || at < 0 || at > size)
        return -1;
    QFILE *m = volib_member_open(lib, name, VOM_WRITE | VOM_CREATE, size - at);
    if (!m)
        return -1;
    int32_t copied = size > at ? vofile_copy(source, m, size - at) : 0;
    // A short copy closes with discard set, so op_close gives the room back and removes the entry
    // if this open created it.
    int r = vofile_close(m, copied != size - at);
    return copied == size - at && r == 0 ? 0 : -1;
}

int volib_member_extract(QLIB *lib, const char *name, QFILE *target)
{
    QFILE *m = volib_member_open(lib, name, 0, -1);
    if (!m)
        return -1;
    int r = vofile_copy_all(m, target);
    if (vofile_close(m, 0) != 0)
        r = -1;
    return r;
}

int volib_member_file_copy(QLIB *lib, LIB_ENTRY *entry, const char *file_name, int to_member)
{
    KORV_ASSERT(lib && lib->magic == QLIB_MAGIC);
    if (lib->error.code)
        return -1;
    QFILE *file = vodisk_open(file_name, to_member ? 0 : VOM_WRITE | VOM_CREATE);
    if (!file) {
        volib_error_at(lib, LIBE_SYSTEM, VOLIB_HERE, errno ? errno : VOE_IO);
        return -1;
    }
    int r = -1;
    if (to_member) {
        int32_t size = vofile_size(file);
        // If the file's size cannot be read no stream is made, and r keeps its starting value of
        // -1.
        QFILE *m = size >= 0 ? member_stream_new(lib, entry, VOM_WRITE | VOM_CREATE, size, 1) : nullptr;
        if (m) {
            int32_t copied = size > 0 ? vofile_copy(file, m, size) : 0;
            int closed = vofile_close(m, copied != size);
            r = copied == size && closed == 0 ? 0 : -1;
        }
        vofile_close(file, 0);
        return r;
    }
    QFILE *m = member_stream_new(lib, entry, 0, -1, 1);
    if (m) {
        r = vofile_copy_all(m, file);
        if (vofile_close(m, 0) != 0)
            r = -1;
    }
    // The discard flag goes with a failed copy, and a failing close turns a good copy into -1,
    // since the last bytes may be lost there.
    if (vofile_close(file, r != 0) != 0)
        r = -1;
    return r;
}
