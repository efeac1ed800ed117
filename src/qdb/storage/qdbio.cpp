/*
 * qdbio.cpp - the storage layer's file access: positioned reads and writes,
 * files kept in memory, counted writes and syncs with their test seams.
 */
#include "qdbio.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "korv/foundation/osfile.h"

QdbIoState &qdb_io()
{
    static QdbIoState s;
    return s;
}

void qdb_io_reset() { qdb_io() = QdbIoState{}; }

namespace {
/* Counts one event and stops there when a test asked for it. */
void event()
{
    QdbIoState &s = qdb_io();
    if (++s.events == s.stop_at && s.stop)
        s.stop();
}

QdbMemoryFile *in_memory(FILE *stream)
{
    for (QdbMemoryFile &m : qdb_io().memory)
        if (m.stream == stream)
            return &m;
    return nullptr;
}

/* The write seams: false when a test makes this write fail; *count halved
 * when it makes it short. */
bool write_allowed(size_t *count, bool *cut)
{
    QdbIoState &s = qdb_io();
    event();
    long n = ++s.writes;
    *cut = n == s.short_write;
    if (*cut)
        *count /= 2;
    if (*cut || n == s.fail_write)
        errno = s.fail_errno ? s.fail_errno : EIO;
    return n != s.fail_write;
}
} // namespace

int qdb_io_keep_in_memory(FILE *stream)
{
    try {
        qdb_io().memory.push_back(QdbMemoryFile{stream, {}});
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

void qdb_io_forget(FILE *stream)
{
    QdbIoState &s = qdb_io();
    for (size_t i = 0; i < s.memory.size(); ++i)
        if (s.memory[i].stream == stream) {
            s.memory.erase(s.memory.begin() + static_cast<long>(i));
            break;
        }
    for (size_t i = 0; i < s.cached.size(); ++i)
        if (s.cached[i].stream == stream) {
            for (auto &chunk : s.cached[i].chunks)
                s.cached_bytes -= static_cast<long>(chunk.size());
            s.cached.erase(s.cached.begin() + static_cast<long>(i));
            break;
        }
}

int qdb_io_cache_reads(FILE *stream)
{
    long size = file_length(stream);
    if (size < 0)
        return -1;
    try {
        qdb_io().cached.push_back(QdbCachedFile{stream, size, {}});
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

namespace {
QdbCachedFile *cached(FILE *stream)
{
    for (QdbCachedFile &c : qdb_io().cached)
        if (c.stream == stream)
            return &c;
    return nullptr;
}

/* Drops every copy's chunks (they are read again when needed). */
void drop_chunks()
{
    QdbIoState &s = qdb_io();
    for (QdbCachedFile &c : s.cached)
        c.chunks.clear();
    s.cached_bytes = 0;
}

/* The chunk k of a cached file, read when missing; null on failure. */
std::vector<unsigned char> *chunk_of(QdbCachedFile &c, size_t k)
{
    QdbIoState &s = qdb_io();
    try {
        if (k >= c.chunks.size())
            c.chunks.resize(k + 1);
        std::vector<unsigned char> &chunk = c.chunks[k];
        if (chunk.empty()) {
            long at = static_cast<long>(k) * QDB_IO_CHUNK;
            long n = c.size - at < static_cast<long>(QDB_IO_CHUNK) ? c.size - at : static_cast<long>(QDB_IO_CHUNK);
            if (n <= 0)
                return nullptr;
            if (s.cached_bytes + QDB_IO_CHUNK > QDB_IO_CACHE_MAX) {
                drop_chunks();
                c.chunks.resize(k + 1);
            }
            c.chunks[k].resize(static_cast<size_t>(n));
            if (file_read_at(c.stream, at, c.chunks[k].data(), static_cast<size_t>(n)) != 0) {
                c.chunks[k].clear();
                return nullptr;
            }
            s.cached_bytes += n;
        }
        return &c.chunks[k];
    } catch (const std::bad_alloc &) {
        drop_chunks();
        return nullptr;
    }
}

int cached_read(QdbCachedFile &c, long offset, unsigned char *to, size_t count)
{
    if (offset < 0 || offset > c.size || static_cast<long>(count) > c.size - offset)
        return -1;
    while (count > 0) {
        size_t k = static_cast<size_t>(offset / QDB_IO_CHUNK);
        size_t in = static_cast<size_t>(offset % QDB_IO_CHUNK);
        std::vector<unsigned char> *chunk = chunk_of(c, k);
        if (!chunk || in >= chunk->size())
            return file_read_at(c.stream, offset, to, count);
        size_t n = chunk->size() - in < count ? chunk->size() - in : count;
        std::memcpy(to, chunk->data() + in, n);
        to += n;
        offset += static_cast<long>(n);
        count -= n;
    }
    return 0;
}

/* After a write to the file: the same bytes into the chunks that are held. */
void cached_write(QdbCachedFile &c, long offset, const unsigned char *from, size_t count)
{
    QdbIoState &s = qdb_io();
    long end = offset + static_cast<long>(count);
    while (count > 0) {
        size_t k = static_cast<size_t>(offset / QDB_IO_CHUNK);
        size_t in = static_cast<size_t>(offset % QDB_IO_CHUNK);
        size_t n = QDB_IO_CHUNK - in < count ? QDB_IO_CHUNK - in : count;
        if (k < c.chunks.size() && !c.chunks[k].empty()) {
            std::vector<unsigned char> &chunk = c.chunks[k];
            if (in + n > chunk.size()) {
                /* the file grew: what lies between reads as zeros */
                s.cached_bytes += static_cast<long>(in + n - chunk.size());
                chunk.resize(in + n, 0);
            }
            std::memcpy(chunk.data() + in, from, n);
        }
        from += n;
        offset += static_cast<long>(n);
        count -= n;
    }
    if (end > c.size) {
        /* a chunk that ended at the old end of the file is read afresh */
        size_t last = static_cast<size_t>((c.size > 0 ? c.size - 1 : 0) / QDB_IO_CHUNK);
        if (last < c.chunks.size() && !c.chunks[last].empty() && c.chunks[last].size() < QDB_IO_CHUNK) {
            s.cached_bytes -= static_cast<long>(c.chunks[last].size());
            c.chunks[last].clear();
        }
        c.size = end;
    }
}
} // namespace

int qdb_io_read(FILE *stream, long offset, void *buffer, size_t count)
{
    if (QdbMemoryFile *m = in_memory(stream)) {
        if (offset < 0 || static_cast<size_t>(offset) > m->bytes.size() ||
            count > m->bytes.size() - static_cast<size_t>(offset))
            return -1;
        if (count)
            std::memcpy(buffer, m->bytes.data() + offset, count);
        return 0;
    }
    if (QdbCachedFile *c = cached(stream))
        return cached_read(*c, offset, static_cast<unsigned char *>(buffer), count);
    return file_read_at(stream, offset, buffer, count);
}

int qdb_io_write(FILE *stream, long offset, const void *buffer, size_t count)
{
    if (!stream || offset < 0)
        return -1;
    if (QdbMemoryFile *m = in_memory(stream)) {
        size_t end = static_cast<size_t>(offset) + count;
        try {
            if (end > m->bytes.size())
                m->bytes.resize(end, 0);
        } catch (const std::bad_alloc &) {
            return -1;
        }
        if (count)
            std::memcpy(m->bytes.data() + offset, buffer, count);
        return 0;
    }
    bool cut = false;
    QdbCachedFile *c = cached(stream);
    if (!write_allowed(&count, &cut)) {
        return -1;
    }
    if (file_write_at(stream, offset, buffer, count) != 0) {
        /* what reached the file is not known: read it afresh */
        if (c) {
            drop_chunks();
            c->size = file_length(stream);
        }
        return -1;
    }
    if (c)
        cached_write(*c, offset, static_cast<const unsigned char *>(buffer), count);
    return cut ? -1 : 0;
}

int qdb_io_append(FILE *stream, long end, const void *buffer, size_t count)
{
    bool cut = false;
    if (!stream || end < 0 || !write_allowed(&count, &cut))
        return -1;
    return file_write_at(stream, end, buffer, count) == 0 && !cut ? 0 : -1;
}

int qdb_io_sync(FILE *stream)
{
    if (in_memory(stream))
        return 0;
    event();
    ++qdb_io().syncs;
    return stream && file_commit(stream) == 0 ? 0 : -1;
}

long qdb_file_size(FILE *stream)
{
    if (QdbMemoryFile *m = in_memory(stream))
        return static_cast<long>(m->bytes.size());
    if (QdbCachedFile *c = cached(stream))
        return c->size;
    return stream ? file_length(stream) : -1;
}
