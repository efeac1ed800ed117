/*
 * qdbio.cpp - the storage layer's writes and syncs, counted, with the test
 * seams that fail, shorten or stop at one of them.
 */
#include "qdbio.h"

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

/* Writes at the stream's position and flushes, or fails as a test asked. */
bool put(FILE *stream, const void *buffer, size_t count)
{
    QdbIoState &s = qdb_io();
    event();
    long n = ++s.writes;
    if (n == s.fail_write)
        return false;
    if (n == s.short_write) {
        std::fwrite(buffer, 1, count / 2, stream);
        std::fflush(stream);
        return false;
    }
    return std::fwrite(buffer, 1, count, stream) == count && std::fflush(stream) == 0;
}
} // namespace

int qdb_io_read(FILE *stream, long offset, void *buffer, size_t count)
{
    if (!stream || offset < 0 || file_seek(stream, offset, SEEK_SET) != 0 ||
        std::fread(buffer, 1, count, stream) != count)
        return -1;
    return 0;
}

int qdb_io_write(FILE *stream, long offset, const void *buffer, size_t count)
{
    if (!stream || offset < 0 || file_seek(stream, offset, SEEK_SET) != 0 || !put(stream, buffer, count)) {
        if (stream)
            std::clearerr(stream);
        return -1;
    }
    return 0;
}

int qdb_io_append(FILE *stream, const void *buffer, size_t count)
{
    if (!stream || file_seek(stream, 0, SEEK_END) != 0 || !put(stream, buffer, count)) {
        if (stream)
            std::clearerr(stream);
        return -1;
    }
    return 0;
}

int qdb_io_sync(FILE *stream)
{
    event();
    ++qdb_io().syncs;
    return stream && file_commit(stream) == 0 ? 0 : -1;
}

long qdb_file_size(FILE *stream)
{
    if (!stream || file_seek(stream, 0, SEEK_END) != 0)
        return -1;
    return file_tell(stream);
}
