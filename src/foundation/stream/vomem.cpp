/*
 * vomem.cpp - the memory stream driver over SMBUFFER.
 */
#include "vomem.h"

#include <climits>
#include <cstring>

#include "korv/foundation/smmem.h"

namespace {
// Serves stream operations from an SMBUFFER, whose bytes may lie in several segments, so reads and
// writes locate and copy one contiguous piece at a time. The handle holds the buffer, a position
// and a mark telling whether closing frees the buffer. Whether the buffer owns its segments
// decides if the stream is writable. The buffer can be detached while the handle lives on; reads,
// seeks, sizes and truncation then store VOE_NOENT.
struct MEM_FILE {
    QFILE head;
    SMBUFFER *buffer;
    int32_t position;
    int owned;
};

MEM_FILE *mem(QFILE *f) { return reinterpret_cast<MEM_FILE *>(f); }

// Stands for both "may be resized" and "may be written": op_mode derives the write bit from it.
bool growable(const SMBUFFER *b) { return b->flags & SMBUF_OWNS_SEGMENTS; }

bool has_buffer(MEM_FILE *m)
{
    if (m->buffer)
        return true;
    m->head.error = VOE_NOENT;
    return false;
}

void drop_buffer(MEM_FILE *m, bool free_it)
{
    if (free_it)
        smbuffer_free(m->buffer);
    m->buffer = nullptr;
}

int op_reopen(QFILE *f, int mode)
{
    MEM_FILE *m = mem(f);
    bool write = mode & VOM_WRITE, create = mode & VOM_CREATE;
    if (write && create) {
        // Made before the old buffer is dropped, so running out of memory leaves the stream with
        // its contents.
        SMBUFFER *fresh = smbuffer_new();
        if (!fresh) {
            f->error = VOE_NOMEM;
            return -1;
        }
        /* A buffer the caller owns is only let go, never freed here. */
        drop_buffer(m, m->owned);
        m->buffer = fresh;
        // The fresh buffer belongs to the handle even if the replaced one was the caller's.
        m->owned = 1;
        m->position = 0;
        return 0;
    }
    // Without create the contents stay and only the position goes back to 0. Writing then needs a
    // growable buffer.
    if (!m->buffer || (write && !growable(m->buffer))) {
        f->error = VOE_INVAL;
        return -1;
    }
    m->position = 0;
    return 0;
}

// Worked out from the buffer rather than stored, so a detached handle answers 0 and vofile_write
// refuses it.
int op_mode(QFILE *f)
{
    MEM_FILE *m = mem(f);
    return m->buffer && growable(m->buffer) ? VOM_WRITE | VOM_CREATE : 0;
}

int32_t op_read(QFILE *f, void *buffer, int32_t n)
{
    MEM_FILE *m = mem(f);
    if (!has_buffer(m))
        return -1;
    // Standing exactly at the end is a normal end of data and gives 0; only a position beyond it,
    // reached by seeking, is an error.
    if (m->position > m->buffer->total_len) {
        f->error = VOE_INVAL;
        return -1;
    }
    char *out = static_cast<char *>(buffer);
    int32_t total = 0;
    while (total < n && m->position < m->buffer->total_len) {
        // Goes in as the bytes still wanted and comes back as what can be copied from this spot,
        // hence the loop.
        long piece = n - total;
        char *at = smbuffer_locate(m->buffer, m->position, &piece);
        if (!at || piece <= 0)
            break;
        std::memcpy(out + total, at, static_cast<size_t>(piece));
        total += static_cast<int32_t>(piece);
        m->position += static_cast<int32_t>(piece);
    }
    return total;
}

int32_t op_write(QFILE *f, const void *buffer, int32_t n)
{
    MEM_FILE *m = mem(f);
    if (!has_buffer(m))
        return -1;
    // Keeps the position within 32 bits after the write.
    if (n > INT32_MAX - m->position) {
        f->error = VOE_INVAL;
        return -1;
    }
    long end = static_cast<long>(m->position) + n;
    // Growth comes before copying. With length 10, position 15 and 5 bytes to write, the buffer
    // grows to 20, bytes 10 to 14 are zeroed and 15 to 19 take the data.
    if (end > m->buffer->total_len) {
        long old_len = m->buffer->total_len;
        SMBUFFER *grown = smbuffer_resize(m->buffer, end);
        if (!grown) {
            f->error = VOE_NOMEM;
            return -1;
        }
        // The resize may answer a different pointer, so the handle must take it over.
        m->buffer = grown;
        /* Bytes between the old end and a write beyond it read as zero. */
        for (long at = old_len; at < m->position;) {
            long piece = m->position - at;
            char *p = smbuffer_locate(m->buffer, at, &piece);
            if (!p || piece <= 0)
                break;
            std::memset(p, 0, static_cast<size_t>(piece));
            at += piece;
        }
    }
    const char *in = static_cast<const char *>(buffer);
    int32_t total = 0;
    while (total < n) {
        long piece = n - total;
        char *at = smbuffer_locate(m->buffer, m->position, &piece);
        if (!at || piece <= 0) {
            f->error = VOE_INVAL;
            return -1;
        }
        std::memcpy(at, in + total, static_cast<size_t>(piece));
        total += static_cast<int32_t>(piece);
        m->position += static_cast<int32_t>(piece);
    }
    return n;
}

// A position past the end is allowed: a later write fills the gap, while a read there fails.
int32_t op_seek(QFILE *f, int32_t offset, int whence)
{
    MEM_FILE *m = mem(f);
    if (!has_buffer(m))
        return -1;
    int64_t base;
    switch (whence) {
    case 0: base = 0; break;
    case 1: base = m->position; break;
    case 2: base = m->buffer->total_len; break;
    default: f->error = VOE_INVAL; return -1;
    }
    int64_t at = base + offset;
    if (at < 0 || at > INT32_MAX) {
        f->error = VOE_INVAL;
        return -1;
    }
    m->position = static_cast<int32_t>(at);
    return m->position;
}

int32_t op_size(QFILE *f)
{
    MEM_FILE *m = mem(f);
    return has_buffer(m) ? static_cast<int32_t>(m->buffer->total_len) : -1;
}

// Memory streams have no lock state and no pending output, so both calls simply succeed.
int op_lock(QFILE *, int) { return 0; }
int op_flush(QFILE *) { return 0; }

int op_close(QFILE *f, int discard)
{
    MEM_FILE *m = mem(f);
    // A buffer the caller owns survives an ordinary close but is freed when discard is set.
    drop_buffer(m, discard || m->owned);
    return 0;
}

char *op_name(QFILE *, char *buffer) { return std::strcpy(buffer, "*MEMORY*"); }

int op_truncate(QFILE *f, int32_t size)
{
    MEM_FILE *m = mem(f);
    if (!has_buffer(m))
        return -1;
    if (size < 0) {
        f->error = VOE_INVAL;
        return -1;
    }
    // Truncation never lengthens a memory stream; a size at or past the end succeeds and changes
    // nothing.
    if (size >= m->buffer->total_len)
        return 0;
    SMBUFFER *shrunk = smbuffer_resize(m->buffer, size);
    if (!shrunk) {
        f->error = VOE_NOMEM;
        return -1;
    }
    m->buffer = shrunk;
    // Pulled back to the new end, so the next read reports end of data instead of an error.
    if (m->position > size)
        m->position = size;
    return 0;
}

int op_same_file(QFILE *f, QFILE *other)
{
    SMBUFFER *a = mem(f)->buffer, *b = mem(other)->buffer;
    if (!a || !b)
        return 0;
    if (a == b)
        return 1;
    // Two distinct buffers that do not own their segments still match if their first segments
    // start at the same address; lengths are not compared. The in_use tests come first so that
    // segment[0] exists.
    return !growable(a) && !growable(b) && a->in_use > 0 && b->in_use > 0 && a->segment[0].data == b->segment[0].data;
}

const QFILE_OPS mem_ops = {op_reopen, op_mode,  op_read,  op_write, op_seek,     op_size,
                           op_lock,   op_flush, op_close, op_name,  op_truncate, op_same_file};

// Does not free the buffer when it fails; each caller does that.
MEM_FILE *new_handle(SMBUFFER *buffer, int owned)
{
    auto *m = static_cast<MEM_FILE *>(sm_fmalloc(sizeof(MEM_FILE)));
    if (!m)
        return nullptr;
    vofile_init(&m->head, &mem_ops, VOF_MEMORY);
    m->buffer = buffer;
    m->position = 0;
    m->owned = owned;
    return m;
}
} // namespace

QFILE *cfile_memory_open(const void *data, long size)
{
    if (!data || size <= 0)
        return nullptr;
    SMBUFFER *view = smbuffer_wrap(const_cast<void *>(data), size);
    if (!view)
        return nullptr;
    // Marked as owned so that closing the stream frees the view made above.
    MEM_FILE *m = new_handle(view, 1);
    if (!m) {
        smbuffer_free(view);
        return nullptr;
    }
    return &m->head;
}

QFILE *cfile_memory_create()
{
    SMBUFFER *b = smbuffer_new();
    if (!b)
        return nullptr;
    MEM_FILE *m = new_handle(b, 1);
    if (!m) {
        smbuffer_free(b);
        return nullptr;
    }
    return &m->head;
}

// The caller keeps the buffer on success, but if no handle can be made it is freed here and must
// not be used again.
QFILE *cfile_memory_wrap(SMBUFFER *buffer)
{
    MEM_FILE *m = new_handle(buffer, 0);
    if (!m) {
        smbuffer_free(buffer);
        return nullptr;
    }
    return &m->head;
}

// Hands the buffer to the caller, who must free it. The handle still needs closing, and a second
// detach gives null.
SMBUFFER *cfile_memory_detach(QFILE *f)
{
    vofile_check_driver(f, VOF_MEMORY);
    MEM_FILE *m = mem(f);
    SMBUFFER *b = m->buffer;
    m->buffer = nullptr;
    return b;
}
