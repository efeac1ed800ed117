/*
 * qdbio.cpp - the storage layer's file access: positioned reads and writes,
 * files kept in memory, counted writes and syncs with their test seams.
 */
#include "qdbio.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <new>

#include "korv/foundation/osfile.h"

// Serves a stream's bytes in one of three ways, chosen by looking the stream up in one shared
// state: wholly from memory, through a chunked copy of the file, or straight from the file. A
// copied file first needs qdb_io_cache_reads; after that qdb_io_hold_writes can make writes stop
// at the copy, and they reach the file by qdb_io_flush or qdb_io_sync, or are dropped by
// qdb_io_discard. Writes to disk pass through counters and hooks that can fail, shorten or stop
// them. Code that fills, grows or empties a chunk must also adjust the shared byte total, which
// decides when chunks are dropped.
QdbIoState &qdb_io()
{
    static QdbIoState s;
    return s;
}

// Replaces the whole state, so memory files, read copies and writes still held go along with the
// counters and hooks.
void qdb_io_reset() { qdb_io() = QdbIoState{}; }

namespace {
/* Counts one event and stops there when a test asked for it. */
void event()
{
    QdbIoState &s = qdb_io();
    // The count is raised before it is compared, so the first event has number 1 and a stop_at of
    // 0 matches none.
    if (++s.events == s.stop_at && s.stop)
        s.stop();
}

QdbMemoryFile *in_memory(FILE *stream)
{
    // The pointer returned points into the vector: adding or forgetting a memory file can make it
    // invalid, so it is looked up afresh in each call.
    for (QdbMemoryFile &m : qdb_io().memory)
        if (m.stream == stream)
            return &m;
    return nullptr;
}

/* The write seams: false when a test makes this write fail; *count halved
 * when it makes it short. Every write to a file on disk passes here. */
bool write_allowed(size_t *count, bool *cut)
{
    QdbIoState &s = qdb_io();
    // Comes before the write is counted or made, so a stop here leaves the file without this
    // write.
    event();
    long n = ++s.writes;
    *cut = n == s.short_write;
    // A write of 7 bytes is cut to 3. The caller must use the changed count from here on and still
    // report failure.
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
    // A stream may be in either list, so both are searched. Writes still held in a copy are lost
    // with it; flush first if they matter.
    for (size_t i = 0; i < s.memory.size(); ++i)
        if (s.memory[i].stream == stream) {
            s.memory.erase(s.memory.begin() + static_cast<long>(i));
            break;
        }
    for (size_t i = 0; i < s.cached.size(); ++i)
        if (s.cached[i].stream == stream) {
            // The copy's chunks leave the shared total before the entry is erased, else later
            // reads would find less room than there is.
            for (auto &chunk : s.cached[i].chunks)
                s.cached_bytes -= static_cast<long>(chunk.size());
            s.cached.erase(s.cached.begin() + static_cast<long>(i));
            break;
        }
}

int qdb_io_cache_reads(FILE *stream)
{
    // Only the length is taken now; the chunks are read one by one when first used.
    long size = file_length(stream);
    if (size < 0)
        return -1;
    try {
        QdbCachedFile c{stream, size, {}};
        c.disk_size = size;
        qdb_io().cached.push_back(std::move(c));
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

std::vector<uint32_t> *checks_of(FILE *stream)
{
    // A plain file has no place for marks and gives null, which callers treat as unmarked.
    if (QdbMemoryFile *m = in_memory(stream))
        return &m->checks;
    if (QdbCachedFile *c = cached(stream))
        return &c->checks;
    return nullptr;
}

/* A write takes the marks of the blocks it reaches. */
void unmark(FILE *stream, long offset, size_t count)
{
    std::vector<uint32_t> *checks = checks_of(stream);
    if (!checks || checks->empty())
        return;
    size_t first = static_cast<size_t>(offset / QDB_IO_BLOCK);
    // Rounded up so that a partly reached last block counts: 100 bytes at offset 1000 give first 0
    // and end 2, so blocks 0 and 1 lose their marks.
    size_t end = static_cast<size_t>((offset + static_cast<long>(count) + QDB_IO_BLOCK - 1) / QDB_IO_BLOCK);
    for (size_t b = first; b < end && b < checks->size(); ++b)
        (*checks)[b] = 0;
}

/* A write that reaches the disk: the seams, the recorder, the write. A cut
 * write writes its first half and fails. */
int disk_write(FILE *stream, long offset, const void *buffer, size_t count)
{
    bool cut = false;
    if (!write_allowed(&count, &cut))
        return -1;
    // The recorder is told after the count may have been halved, so it sees just the bytes that
    // are about to be written.
    if (qdb_io().record)
        qdb_io().record(QDB_IO_WRITE, stream, offset, buffer, count);
    if (file_write_at(stream, offset, buffer, count) != 0)
        return -1;
    return cut ? -1 : 0;
}

bool chunk_has_dirty(const QdbCachedFile &c, size_t k)
{
    // A chunk spans 16 blocks, so chunk 1 covers blocks 16 to 31. The flags may end earlier, and
    // blocks past their end count as unchanged.
    size_t first = k * (QDB_IO_CHUNK / QDB_IO_BLOCK), last = first + QDB_IO_CHUNK / QDB_IO_BLOCK;
    for (size_t b = first; b < last && b < c.dirty.size(); ++b)
        if (c.dirty[b])
            return true;
    return false;
}

void drop_chunk(QdbCachedFile &c, size_t k)
{
    qdb_io().cached_bytes -= static_cast<long>(c.chunks[k].size());
    c.chunks[k].clear();
    // Clearing alone keeps the vector's capacity; this asks for the memory itself to be given
    // back.
    c.chunks[k].shrink_to_fit();
}

/* Drops the least recently used chunks of the copies until a quarter of
 * the room is free (they are read again when needed): a table that fits
 * stays whole while others come and go. A chunk that holds writes not yet
 * on disk stays. With every = true, drops every chunk it may. */
void drop_chunks(bool every = false)
{
    QdbIoState &s = qdb_io();
    struct Use {
        unsigned long tick;
        QdbCachedFile *file;
        size_t chunk;
    };
    // Chunks of all copies compete in one list. The tick is shared between files, so the uses of
    // different files can be compared.
    std::vector<Use> uses;
    for (QdbCachedFile &c : s.cached)
        for (size_t k = 0; k < c.chunks.size(); ++k)
            if (!c.chunks[k].empty() && !chunk_has_dirty(c, k)) {
                if (every)
                    drop_chunk(c, k);
                else
                    uses.push_back({k < c.used.size() ? c.used[k] : 0, &c, k});
            }
    std::sort(uses.begin(), uses.end(), [](const Use &a, const Use &b) { return a.tick < b.tick; });
    for (const Use &u : uses) {
        // Stops at three quarters of the limit: with the default 64 MiB, dropping ends at 48 MiB.
        // As changed chunks are not in the list, the total can stay above that.
        if (s.cached_bytes <= s.cache_max / 4 * 3)
            break;
        drop_chunk(*u.file, u.chunk);
    }
}

/* The length chunk k of a cached file has, from its size. */
long chunk_length(const QdbCachedFile &c, size_t k)
{
    // For a file of 20000 bytes chunk 0 has 16384, chunk 1 has 3616, and chunk 2 comes out
    // negative, which chunk_of takes as no such chunk.
    long at = static_cast<long>(k) * QDB_IO_CHUNK;
    return c.size - at < static_cast<long>(QDB_IO_CHUNK) ? c.size - at : static_cast<long>(QDB_IO_CHUNK);
}

/* The chunk k of a cached file, read when missing; null on failure. With
 * writes held, what lies past the file on disk is zeros. */
std::vector<unsigned char> *chunk_of(QdbCachedFile &c, size_t k)
{
    QdbIoState &s = qdb_io();
    try {
        if (k >= c.chunks.size())
            c.chunks.resize(k + 1);
        if (k >= c.used.size())
            c.used.resize(c.chunks.size());
        c.used[k] = ++s.tick;
        long n = chunk_length(c, k);
        if (n <= 0)
            return nullptr;
        std::vector<unsigned char> &chunk = c.chunks[k];
        if (chunk.empty()) {
            long at = static_cast<long>(k) * QDB_IO_CHUNK;
            // Room is made before the chunk is filled. The wanted chunk is still empty here, so it
            // cannot be among those dropped.
            if (s.cached_bytes + QDB_IO_CHUNK > s.cache_max)
                drop_chunks();
            // With 20000 bytes on disk and held writes up to 40000, chunk 1 reads 3616 bytes and
            // keeps zeros for the rest; for chunk 2 the result is negative and nothing is read.
            long on_disk = c.held ? (c.disk_size - at < n ? c.disk_size - at : n) : n;
            c.chunks[k].assign(static_cast<size_t>(n), 0);
            if (on_disk > 0 && file_read_at(c.stream, at, c.chunks[k].data(), static_cast<size_t>(on_disk)) != 0) {
                c.chunks[k].clear();
                return nullptr;
            }
            // Counted only once the read has worked, so a failed read leaves the total as it was.
            s.cached_bytes += n;
        } else if (c.held && static_cast<long>(chunk.size()) < n) {
            /* the file grew by held writes: the new bytes are not on disk */
            s.cached_bytes += n - static_cast<long>(chunk.size());
            chunk.resize(static_cast<size_t>(n), 0);
        }
        return &c.chunks[k];
    } catch (const std::bad_alloc &) {
        // Memory ran out: every chunk without waiting writes is given up. A read of a file without
        // held writes can still go on straight from the file.
        drop_chunks(true);
        return nullptr;
    }
}

int cached_read(QdbCachedFile &c, long offset, unsigned char *to, size_t count)
{
    // Comparing the count with what is left after the offset avoids adding the two, which could
    // overflow. Reading zero bytes at the very end succeeds.
    if (offset < 0 || offset > c.size || static_cast<long>(count) > c.size - offset)
        return -1;
    while (count > 0) {
        size_t k = static_cast<size_t>(offset / QDB_IO_CHUNK);
        size_t in = static_cast<size_t>(offset % QDB_IO_CHUNK);
        std::vector<unsigned char> *chunk = chunk_of(c, k);
        if (!chunk || in >= chunk->size()) {
            // With writes held the file may lack the newest bytes, so reading it instead would
            // return old data; failing is the only right answer. Otherwise the whole rest is read
            // from the file at once.
            if (c.held)
                return -1;
            return file_read_at(c.stream, offset, to, count);
        }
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
        // Chunks that were never read are passed over: the file already has the bytes, and a later
        // read brings them in.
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

/* A held write: into the copy only, its blocks marked. */
int held_write(QdbCachedFile &c, long offset, const unsigned char *from, size_t count)
{
    long end = offset + static_cast<long>(count);
    long old_size = c.size;
    try {
        size_t blocks = static_cast<size_t>((end + QDB_IO_BLOCK - 1) / QDB_IO_BLOCK);
        if (c.dirty.size() < blocks) {
            c.dirty.resize(blocks, 0);
            c.touched.resize(blocks, 0);
        }
        // The size is raised before any chunk is fetched, because chunk_of takes a chunk's length
        // from it; with the old size, a chunk for the new bytes would be too short or refused.
        if (end > c.size)
            c.size = end;
        long at = offset;
        size_t left = count;
        while (left > 0) {
            size_t k = static_cast<size_t>(at / QDB_IO_CHUNK);
            size_t in = static_cast<size_t>(at % QDB_IO_CHUNK);
            size_t n = QDB_IO_CHUNK - in < left ? QDB_IO_CHUNK - in : left;
            std::vector<unsigned char> *chunk = chunk_of(c, k);
            if (!chunk || in + n > chunk->size()) {
                c.size = old_size;
                return -1;
            }
            std::memcpy(chunk->data() + in, from, n);
            from += n;
            at += static_cast<long>(n);
            left -= n;
        }
        // Each block the write reaches is marked, even if only in part: bytes 1000 to 1099 mark
        // blocks 0 and 1.
        for (long b = offset / QDB_IO_BLOCK; b * QDB_IO_BLOCK < end; ++b) {
            c.dirty[static_cast<size_t>(b)] = 1;
            // Lists a block once however often it is written. The flag is kept apart from dirty
            // because a flush clears only dirty: a block flushed before the commit must still be
            // listed, so that the journal gets its image.
            if (!c.touched[static_cast<size_t>(b)]) {
                c.touched[static_cast<size_t>(b)] = 1;
                c.touched_list.push_back(b);
            }
        }
    } catch (const std::bad_alloc &) {
        c.size = old_size;
        return -1;
    }
    return 0;
}
} // namespace

int qdb_io_read(FILE *stream, long offset, void *buffer, size_t count)
{
    if (QdbMemoryFile *m = in_memory(stream)) {
        // The offset is checked first, so the subtraction after it cannot wrap below zero.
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

bool qdb_io_in_memory(FILE *stream) { return in_memory(stream) != nullptr; }

uint32_t qdb_io_check_mark(FILE *stream, long offset)
{
    std::vector<uint32_t> *checks = checks_of(stream);
    size_t b = static_cast<size_t>(offset / QDB_IO_BLOCK);
    // The offset is tested before the block number is used, as a negative one would turn into a
    // huge index. A stored mark of 0 cannot be told from no mark.
    return checks && offset >= 0 && b < checks->size() ? (*checks)[b] : 0;
}

void qdb_io_set_check_mark(FILE *stream, long offset, uint32_t mark)
{
    std::vector<uint32_t> *checks = checks_of(stream);
    if (!checks || offset < 0)
        return;
    size_t b = static_cast<size_t>(offset / QDB_IO_BLOCK);
    try {
        if (b >= checks->size())
            checks->resize(b + 1, 0);
        (*checks)[b] = mark;
    } catch (const std::bad_alloc &) {
        /* unmarked: the block is checked again when read */
    }
}

int qdb_io_write(FILE *stream, long offset, const void *buffer, size_t count)
{
    if (!stream || offset < 0)
        return -1;
    // Done before the write is tried, so a write that fails leaves no mark vouching for bytes that
    // may have changed.
    unmark(stream, offset, count);
    if (QdbMemoryFile *m = in_memory(stream)) {
        size_t end = static_cast<size_t>(offset) + count;
        try {
            // Writing past the end grows the contents, and a gap before the offset reads as zeros.
            if (end > m->bytes.size())
                m->bytes.resize(end, 0);
        } catch (const std::bad_alloc &) {
            return -1;
        }
        if (count)
            std::memcpy(m->bytes.data() + offset, buffer, count);
        return 0;
    }
    QdbCachedFile *c = cached(stream);
    // A held write is not counted, recorded or failed by the test hooks here; that happens when
    // the flush takes it to disk.
    if (c && c->held)
        return held_write(*c, offset, static_cast<const unsigned char *>(buffer), count);
    bool cut = false;
    if (!write_allowed(&count, &cut))
        return -1;
    if (qdb_io().record)
        qdb_io().record(QDB_IO_WRITE, stream, offset, buffer, count);
    if (file_write_at(stream, offset, buffer, count) != 0) {
        /* what reached the file is not known: read it afresh */
        if (c) {
            // This drops unchanged chunks of all copies, not only this file's; the others are
            // simply read again.
            drop_chunks(true);
            c->checks.clear();
            c->size = c->disk_size = file_length(stream);
        }
        return -1;
    }
    // The copy follows the file, with the count as it was perhaps halved, so after a cut write
    // both hold the same bytes although the call fails.
    if (c) {
        cached_write(*c, offset, static_cast<const unsigned char *>(buffer), count);
        c->disk_size = c->size;
    }
    return cut ? -1 : 0;
}

int qdb_io_append(FILE *stream, long end, const void *buffer, size_t count)
{
    // Neither a memory file nor a read copy learns of these bytes, so this is for streams served
    // straight from the file, as the journal is.
    if (!stream || end < 0)
        return -1;
    return disk_write(stream, end, buffer, count);
}

int qdb_io_hold_writes(FILE *stream)
{
    // The stream needs a read copy first; without one there is nowhere to hold a write.
    QdbCachedFile *c = cached(stream);
    if (!c)
        return -1;
    c->held = true;
    c->disk_size = c->size;
    return 0;
}

int qdb_io_flush(FILE *stream)
{
    QdbCachedFile *c = cached(stream);
    if (!c || !c->held)
        return 0;
    std::vector<unsigned char> run;
    size_t blocks = c->dirty.size();
    for (size_t b = 0; b < blocks;) {
        if (!c->dirty[b]) {
            ++b;
            continue;
        }
        size_t e = b;
        while (e < blocks && c->dirty[e])
            ++e;
        /* one write for each run of changed blocks, in pieces of a
         * bounded buffer that is made (and zeroed) once */
        long from = static_cast<long>(b) * QDB_IO_BLOCK;
        // The last block may be partial: blocks 3 to 5 of a file of 5500 bytes are written from
        // 3072 to 5500, not to 6144, which would lengthen the file.
        long to = static_cast<long>(e) * QDB_IO_BLOCK < c->size ? static_cast<long>(e) * QDB_IO_BLOCK : c->size;
        for (long at = from; at < to;) {
            // Each piece is one counted write, so a run of 2.5 MiB makes three.
            size_t n = static_cast<size_t>(std::min<long>(to - at, QDB_IO_FLUSH_PIECE));
            try {
                if (run.size() < n)
                    run.resize(n);
            } catch (const std::bad_alloc &) {
                return -1;
            }
            if (cached_read(*c, at, run.data(), n) != 0 || disk_write(stream, at, run.data(), n) != 0)
                return -1;
            at += static_cast<long>(n);
            // Moved on after each piece, as a later piece may fail and a discard goes back to this
            // length.
            if (at > c->disk_size)
                c->disk_size = at;
        }
        // The flags are cleared only when the whole run is written. After a failure the run stays
        // marked, and the next flush writes it again from its start.
        for (size_t k = b; k < e; ++k)
            c->dirty[k] = 0;
        b = e;
    }
    return 0;
}

void qdb_io_discard(FILE *stream)
{
    // Only writes not yet flushed can be forgotten. Blocks that a flush already wrote stay in the
    // file and must be undone by other means, as the journal's undo walk does.
    QdbCachedFile *c = cached(stream);
    if (!c || !c->held)
        return;
    QdbIoState &s = qdb_io();
    for (size_t k = 0; k < c->chunks.size(); ++k)
        if (!c->chunks[k].empty() && chunk_has_dirty(*c, k)) {
            s.cached_bytes -= static_cast<long>(c->chunks[k].size());
            c->chunks[k].clear();
        }
    /* a chunk that reaches past the file's end on disk is read again too */
    size_t last = static_cast<size_t>(c->disk_size / QDB_IO_CHUNK);
    // Such a chunk may have been filled up with zeros for a longer file. With 20000 bytes on disk,
    // chunk 1 and those after it are emptied.
    for (size_t k = last; k < c->chunks.size(); ++k)
        if (!c->chunks[k].empty()) {
            s.cached_bytes -= static_cast<long>(c->chunks[k].size());
            c->chunks[k].clear();
        }
    c->size = c->disk_size;
    // A mark may have been set on a block after a held write changed it, and would then speak for
    // bytes that are gone.
    c->checks.clear();
    std::fill(c->dirty.begin(), c->dirty.end(), 0);
    std::fill(c->touched.begin(), c->touched.end(), 0);
    c->touched_list.clear();
}

bool qdb_io_pending(FILE *stream)
{
    QdbCachedFile *c = cached(stream);
    if (!c || !c->held)
        return false;
    for (unsigned char d : c->dirty)
        if (d)
            return true;
    return false;
}

const std::vector<long> *qdb_io_touched(FILE *stream)
{
    QdbCachedFile *c = cached(stream);
    // Null and an empty list differ for the journal: null means writes go straight to the file,
    // empty means a commit has no images to append. The pointer is into the copy's entry, so
    // clearing or forgetting changes what it shows.
    return c && c->held ? &c->touched_list : nullptr;
}

void qdb_io_touched_clear(FILE *stream)
{
    if (QdbCachedFile *c = cached(stream)) {
        std::fill(c->touched.begin(), c->touched.end(), 0);
        c->touched_list.clear();
    }
}

int qdb_io_sync(FILE *stream)
{
    if (in_memory(stream))
        return 0;
    // Held blocks go to the file first, since forcing it would otherwise leave them out. If that
    // fails, nothing is forced or counted as a sync.
    if (qdb_io_flush(stream) != 0)
        return -1;
    event();
    ++qdb_io().syncs;
    if (qdb_io().record)
        qdb_io().record(QDB_IO_SYNC, stream, 0, nullptr, 0);
    return stream && file_commit(stream) == 0 ? 0 : -1;
}

FILE *qdb_io_create(const char *name)
{
    event();
    FILE *stream = file_open_path(name, FOPEN_APB);
    // An open that fails is still counted as an event, but the recorder is not told of it.
    if (stream && qdb_io().record_name)
        qdb_io().record_name(QDB_IO_CREATE, name, nullptr, stream);
    return stream;
}

int qdb_io_remove(const char *name)
{
    event();
    // Told before the attempt, so the recorder also hears of a removal that then fails, such as of
    // a name that does not exist.
    if (qdb_io().record_name)
        qdb_io().record_name(QDB_IO_REMOVE, name, nullptr, nullptr);
    return file_remove(name);
}

int qdb_io_rename(const char *from, const char *to)
{
    event();
    if (qdb_io().record_name)
        qdb_io().record_name(QDB_IO_RENAME, from, to, nullptr);
    return file_rename(from, to);
}

int qdb_io_sync_dir(const char *name)
{
    // Counted with the other events, so a test can also stop between a rename and the forcing of
    // its directory.
    event();
    ++qdb_io().dir_syncs;
    if (qdb_io().record_name)
        qdb_io().record_name(QDB_IO_SYNC_DIR, name, nullptr, nullptr);
    return dir_commit(name);
}

long qdb_file_size(FILE *stream)
{
    if (QdbMemoryFile *m = in_memory(stream))
        return static_cast<long>(m->bytes.size());
    // The copy's size includes held writes and can be larger than the file on disk. The journal
    // relies on this when it takes images of blocks the file does not have yet.
    if (QdbCachedFile *c = cached(stream))
        return c->size;
    return stream ? file_length(stream) : -1;
}
