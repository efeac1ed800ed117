/*
 * vofcopy.cpp - stream copy utilities: skip or fill, plain copy, copy with
 * line-end conversion, read into new memory.
 */
#include <climits>
#include <cstring>

#include "korv/foundation/smmem.h"
#include "korv/foundation/vofile.h"

namespace {
// Moves bytes between streams in pieces held on the stack, using only the common read, write and
// flush calls, so their checks and sticky errors apply. Copies start at the source's current
// position. The text copy compares the line modes of both streams and picks a plain copy or one of
// the two converters. A failure answers -1 or null, and pieces already written stay in the target.
constexpr int32_t COPY_PIECE = 4096;
constexpr int32_t TEXT_PIECE = 2048;

/* LF to CR LF. Returns source bytes read, or -1. */
int32_t copy_lf_to_crlf(QFILE *source, QFILE *target)
{
    // The output is twice the input because a piece made only of LFs doubles: 2048 bytes become
    // 4096.
    char in[TEXT_PIECE], out[2 * TEXT_PIECE];
    int32_t total = 0;
    for (;;) {
        int32_t got = vofile_read(source, in, TEXT_PIECE);
        if (got < 0)
            return -1;
        if (got == 0)
            return total;
        int32_t n = 0;
        for (int32_t i = 0; i < got; ++i) {
            if (in[i] == '\n')
                out[n++] = '\r';
            out[n++] = in[i];
        }
        if (vofile_write(target, out, n) != n)
            return -1;
        // Counts source bytes, not written ones: "a\nb" adds 3 although 4 bytes go out.
        total += got;
    }
}

/* CR LF to LF; a CR ending a piece waits for the next piece. */
int32_t copy_crlf_to_lf(QFILE *source, QFILE *target)
{
    // The extra byte is for a CR held from the previous piece, which can precede 2048 unchanged
    // bytes.
    char in[TEXT_PIECE], out[TEXT_PIECE + 1];
    int32_t total = 0;
    bool held_cr = false;
    for (;;) {
        int32_t got = vofile_read(source, in, TEXT_PIECE);
        if (got < 0)
            return -1;
        int32_t n = 0;
        if (got == 0) {
            // At the end of the source a held CR has no LF to join, so it is written as it is.
            if (held_cr && vofile_write(target, "\r", 1) != 1)
                return -1;
            return total;
        }
        int32_t i = 0;
        // The held CR is written only if no LF follows. With "x\r" and then "\ny", the first piece
        // writes "x" and the second "\ny".
        if (held_cr) {
            if (in[0] != '\n')
                out[n++] = '\r';
            held_cr = false;
        }
        for (; i < got; ++i) {
            if (in[i] == '\r') {
                if (i + 1 == got) {
                    held_cr = true;
                    break;
                }
                // Skips just the CR; the next round copies the LF.
                if (in[i + 1] == '\n')
                    continue;
            }
            out[n++] = in[i];
        }
        // A piece that is only a CR yields no output yet.
        if (n > 0 && vofile_write(target, out, n) != n)
            return -1;
        total += got;
    }
}
} // namespace

// Skipping is done by reading and throwing away, so it fails if the stream ends first. A length of
// 5000 takes pieces of 4096 and 904; zero or less succeeds without touching the stream.
int vofile_skip_fill(QFILE *f, int32_t n, int fill, int byte)
{
    char piece[COPY_PIECE];
    if (fill)
        std::memset(piece, byte, sizeof piece);
    while (n > 0) {
        int32_t size = n < COPY_PIECE ? n : COPY_PIECE;
        int32_t done = fill ? vofile_write(f, piece, size) : vofile_read(f, piece, size);
        if (done != size)
            return -1;
        n -= size;
    }
    return 0;
}

// An early end of the source is no error; the caller sees it as a count below n.
int32_t vofile_copy(QFILE *source, QFILE *target, int32_t n)
{
    char piece[COPY_PIECE];
    int32_t total = 0;
    while (total < n) {
        int32_t want = n - total < COPY_PIECE ? n - total : COPY_PIECE;
        int32_t got = vofile_read(source, piece, want);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        if (vofile_write(target, piece, got) != got)
            return -1;
        total += got;
    }
    return total;
}

int vofile_copy_all(QFILE *source, QFILE *target)
{
    // The largest count stands for "until the source ends"; the number copied is not reported.
    if (vofile_copy(source, target, INT32_MAX) < 0)
        return -1;
    return vofile_flush(target) == 0 ? 0 : -1;
}

int vofile_copy_text(QFILE *source, QFILE *target)
{
    int from = vofile_line_mode(source), to = vofile_line_mode(target);
    if (from == to)
        return vofile_copy_all(source, target);
    // Line mode 0 is LF and anything else is treated as CR LF.
    int32_t copied = from == 0 ? copy_lf_to_crlf(source, target) : copy_crlf_to_lf(source, target);
    if (copied < 0)
        return -1;
    return vofile_flush(target) == 0 ? 0 : -1;
}

// Gives all n bytes or null. The caller owns the block, and a short read frees it here.
void *vofile_read_alloc(QFILE *f, int32_t n)
{
    if (n <= 0)
        return nullptr;
    void *block = sm_fmalloc(static_cast<size_t>(n));
    if (!block)
        return nullptr;
    if (vofile_read(f, block, n) != n) {
        sm_ffree(block);
        return nullptr;
    }
    return block;
}
