/*
 * gifread.cpp - the first image of a GIF (87a or 89a) file into XPM lines.
 *
 * Header: "GIF" and 3 version bytes (not checked); logical screen
 * descriptor of 7 bytes, flags at 4: bit 7 a global colour table of
 * 2 << (flags & 7) entries of red, green, blue follows.
 * Blocks by introducer: 0x21 extension (label, data sub-blocks up to a zero
 * length), 0x2C image, 0x3B trailer (no image: failure); other bytes skipped.
 * Image descriptor of 9 bytes: left 2, top 2, width 2, height 2 (little-
 * endian), flags 1 (bit 6 interlaced, bit 7 a local colour table of
 * 2 << (flags & 7) entries); then the LZW minimum code size (2 to 11) and
 * the data sub-blocks.
 * Invariants checked: signature, code size, width and height within the
 * picture limits, every read inside the file; codes never index outside
 * the 4096-entry table.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "korv/foundation/osfile.h"
#include "xpmlines.h"

namespace {

enum { TABLE = 4096, CODE_BITS_MAX = 12, CODE_SIZE_MIN = 2, CODE_SIZE_MAX = 11 };

struct EndOfFile {};

struct Reader {
    FILE *f;
    int byte()
    {
        int c = std::fgetc(f);
        if (c == EOF)
            throw EndOfFile{};
        return c;
    }
    void bytes(unsigned char *out, int n)
    {
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<unsigned char>(byte());
    }
    void skip_blocks()
    {
        for (int n = byte(); n > 0; n = byte())
            for (int i = 0; i < n; ++i)
                byte();
    }
};

/* Codes of the image's data sub-blocks, least significant bit first. */
struct Lzw {
    Reader &in;
    int minimum, clear, end, next_free, width;
    int previous = -1;
    int block_left = 0;
    bool blocks_done = false, ended = false;
    uint32_t bits = 0;
    int bit_count = 0;
    uint16_t prefix[TABLE] = {};
    uint8_t suffix[TABLE] = {};
    uint8_t stack[TABLE + 1] = {};
    int depth = 0;
    uint8_t first = 0;

    Lzw(Reader &r, int m) : in(r), minimum(m), clear(1 << m), end(clear + 1) { reset(); }
    void reset()
    {
        next_free = clear + 2;
        width = minimum + 1;
        previous = -1;
    }
    /* The next code, or -1 when the sub-blocks have ended. */
    int code()
    {
        while (bit_count < width) {
            if (block_left == 0) {
                if (blocks_done)
                    return -1;
                block_left = in.byte();
                if (block_left == 0) {
                    blocks_done = true;
                    return -1;
                }
            }
            bits |= static_cast<uint32_t>(in.byte()) << bit_count;
            bit_count += 8;
            --block_left;
        }
        int c = static_cast<int>(bits & ((1u << width) - 1));
        bits >>= width;
        bit_count -= width;
        return c;
    }
    /* The next pixel: 0 once the data has ended. */
    int pixel()
    {
        while (depth == 0) {
            if (ended)
                return 0;
            int c = code();
            if (c < 0 || c == end) {
                ended = true;
                return 0;
            }
            if (c == clear) {
                reset();
                continue;
            }
            if (previous < 0) {
                /* a literal after a clear code */
                int v = c < clear ? c : 0;
                first = static_cast<uint8_t>(v);
                stack[depth++] = first;
                previous = v;
                continue;
            }
            int in_code = c;
            bool beyond = c > next_free;
            if (c >= next_free) {
                stack[depth++] = first;
                c = previous;
            }
            while (c >= clear && depth < TABLE) {
                stack[depth++] = suffix[c];
                c = prefix[c];
            }
            first = static_cast<uint8_t>(c < clear ? c : 0);
            stack[depth++] = first;
            if (next_free < TABLE) {
                prefix[next_free] = static_cast<uint16_t>(previous);
                suffix[next_free] = first;
                ++next_free;
                if (next_free == (1 << width) && width < CODE_BITS_MAX)
                    ++width;
            }
            previous = beyond ? 0 : in_code;
        }
        return stack[--depth];
    }
    /* What is left of the data is skipped once. */
    void finish()
    {
        if (!blocks_done) {
            for (int i = 0; i < block_left; ++i)
                in.byte();
            in.skip_blocks();
        }
    }
};

/* Stored rows in the order an interlaced image sends them. */
std::vector<int> row_order(int height, bool interlaced)
{
    std::vector<int> rows;
    if (!interlaced) {
        for (int r = 0; r < height; ++r)
            rows.push_back(r);
        return rows;
    }
    const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int r = starts[pass]; r < height; r += steps[pass])
            rows.push_back(r);
    return rows;
}

char **read_gif(Reader &in)
{
    unsigned char head[13];
    in.bytes(head, sizeof head);
    if (std::memcmp(head, "GIF", 3) != 0)
        return nullptr;
    ColourPlanes planes{};
    int colours = 0;
    if (head[10] & 0x80) {
        colours = 2 << (head[10] & 7);
        if (!colour_table_read(in.f, &planes, colours, 3, true))
            return nullptr;
    }
    for (;;) {
        int introducer = in.byte();
        if (introducer == 0x3B)
            return nullptr;
        if (introducer == 0x21) {
            in.byte();
            in.skip_blocks();
            continue;
        }
        if (introducer != 0x2C)
            continue;
        unsigned char d[9];
        in.bytes(d, sizeof d);
        int width = d[4] | d[5] << 8, height = d[6] | d[7] << 8;
        if (d[8] & 0x80) {
            int local = 2 << (d[8] & 7);
            if (!colour_table_read(in.f, &planes, local, 3, true))
                return nullptr;
            colours = colours > local ? colours : local;
        }
        int minimum = in.byte();
        if (minimum < CODE_SIZE_MIN || minimum > CODE_SIZE_MAX || !picture_size_ok(width, height))
            return nullptr;
        if (colours == 0)
            colours = 1 << minimum;
        char **lines = sm_rw_xpm_new(width, height, colours);
        if (!lines || xpm_colours_write(lines, planes, colours) != 0 ||
            xpm_rows_new(lines, colours, width, height) != 0) {
            sm_rw_xpm_free(lines);
            return nullptr;
        }
        try {
            auto lzw = std::make_unique<Lzw>(in, minimum);
            for (int r : row_order(height, (d[8] & 0x40) != 0)) {
                char *row = xpm_row(lines, colours, r);
                for (int x = 0; x < width; ++x)
                    xpm_pixel(row, colours, x, lzw->pixel());
            }
            lzw->finish();
        } catch (...) {
            sm_rw_xpm_free(lines);
            throw;
        }
        return lines;
    }
}

} // namespace

char **sm_rw_gif_read(const char *file_name)
{
    FILE *f = file_name ? file_open_path(file_name, FOPEN_RB) : nullptr;
    if (!f)
        return nullptr;
    Reader in{f};
    char **lines = nullptr;
    try {
        lines = read_gif(in);
    } catch (const EndOfFile &) {
        lines = nullptr;
    } catch (const std::bad_alloc &) {
        lines = nullptr;
    }
    file_close(f);
    return lines;
}
