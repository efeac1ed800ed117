/*
 * gifdecode.cpp - the GIF reader: the first image of a GIF87a or GIF89a
 * file as a packed bitmap of 1, 4 or 8 bits per pixel, bottom-up.
 *
 * | Offset | Size | Meaning |
 * |---|---|---|
 * | 0 | 3 | "GIF" (the version is not checked) |
 * | 10 | 1 | flags: 0x80 global colour table of 2^(1 + (flags & 7)) RGB triples after the 13-byte header |
 * | then | | blocks: 0x21 extension (label, sub-blocks up to a zero length), 0x2C image; anything else fails |
 * | image + 4 | 2 | width, 1 or more |
 * | image + 6 | 2 | height, 1 or more |
 * | image + 8 | 1 | flags: 0x40 interlaced, 0x80 local colour table (replaces the global one) |
 * | then | 1 | LZW minimum code size, 2-9 |
 * | then | | data sub-blocks (length byte, bytes) up to a zero length or the file's end |
 * A picture needs a colour table; its pixels may be at most 4096 x 8 per
 * data byte (the most LZW can expand) and its bitmap at most PIC_MAX_BYTES.
 */
#include "picdecode.h"

#include <cstring>

namespace {

enum { MIN_CODE_SIZE = 2, MAX_CODE_SIZE = 9, MAX_CODES = 4096, MAX_WIDTH_BITS = 12, HEADER_SIZE = 40 };

struct Reader {
    const uint8_t *p;
    size_t left;
    bool take(size_t n, const uint8_t **out)
    {
        if (n > left)
            return false;
        *out = p;
        p += n;
        left -= n;
        return true;
    }
    int byte()
    {
        if (!left)
            return -1;
        --left;
        return *p++;
    }
};

/* The image data: codes read least-significant bit first across the
   sub-blocks. */
struct CodeStream {
    Reader &in;
    size_t block_left = 0;
    bool ended = false;
    uint32_t bits = 0;
    int count = 0;
    int next_byte()
    {
        if (ended)
            return -1;
        while (block_left == 0) {
            int n = in.byte();
            if (n <= 0) {
                ended = true;
                return -1;
            }
            block_left = static_cast<size_t>(n);
        }
        int b = in.byte();
        if (b < 0) {
            ended = true;
            return -1;
        }
        --block_left;
        return b;
    }
    int code(int width)
    {
        while (count < width) {
            int b = next_byte();
            if (b < 0)
                return -1;
            bits |= static_cast<uint32_t>(b) << count;
            count += 8;
        }
        int c = static_cast<int>(bits & ((1u << width) - 1));
        bits >>= width;
        count -= width;
        return c;
    }
};

void put32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8), p[2] = static_cast<uint8_t>(v >> 16),
    p[3] = static_cast<uint8_t>(v >> 24);
}

/* Where decoded pixels go: rows from the top of the picture, in the
   order of the passes when interlaced. */
struct Sink {
    uint8_t *bits;
    uint32_t width, height, stride, depth;
    bool interlaced;
    uint32_t x = 0, row = 0, pass = 0;
    bool full = false;
    void put(uint8_t value)
    {
        if (full)
            return;
        const uint32_t v = value & ((1u << depth) - 1);
        uint8_t *line = bits + static_cast<size_t>(height - 1 - row) * stride;
        const uint32_t bit = x * depth;
        line[bit / 8] |= static_cast<uint8_t>(v << (8 - depth - bit % 8));
        if (++x < width)
            return;
        x = 0;
        next_row();
    }
    void next_row()
    {
        static const uint32_t start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        if (!interlaced) {
            full = ++row >= height;
            return;
        }
        row += step[pass];
        while (row >= height) {
            if (++pass == 4) {
                full = true;
                return;
            }
            row = start[pass];
        }
    }
};

bool lzw(CodeStream &codes, int minimum, Sink &out)
{
    uint16_t prefix[MAX_CODES];
    uint8_t suffix[MAX_CODES];
    uint8_t stack[MAX_CODES];
    const int clear = 1 << minimum, end = clear + 1;
    int width = minimum + 1, next = clear + 2, previous = -1;
    uint8_t first = 0;
    for (int c = 0; c < clear; ++c)
        prefix[c] = 0, suffix[c] = static_cast<uint8_t>(c);
    while (!out.full) {
        int code = codes.code(width);
        if (code < 0 || code == end)
            break;
        if (code == clear) {
            width = minimum + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            if (code >= clear)
                return false;
            first = static_cast<uint8_t>(code);
            out.put(first);
            previous = code;
            continue;
        }
        if (code > next || (code == next && next >= MAX_CODES))
            return false;
        int depth = 0, walk = code;
        if (code == next) {
            stack[depth++] = first;
            walk = previous;
        }
        while (walk >= clear) {
            if (depth >= MAX_CODES)
                return false;
            stack[depth++] = suffix[walk];
            walk = prefix[walk];
        }
        if (depth >= MAX_CODES)
            return false;
        stack[depth++] = static_cast<uint8_t>(walk);
        first = static_cast<uint8_t>(walk);
        while (depth > 0)
            out.put(stack[--depth]);
        if (next < MAX_CODES) {
            prefix[next] = static_cast<uint16_t>(previous);
            suffix[next] = first;
            ++next;
            if (next == (1 << width) && width < MAX_WIDTH_BITS)
                ++width;
        }
        previous = code;
    }
    return true;
}

} // namespace

bool pic_gif_decode(const uint8_t *file, size_t size, std::vector<uint8_t> &packed)
{
    packed.clear();
    Reader in{file, file ? size : 0};
    const uint8_t *header, *table = nullptr;
    if (!in.take(13, &header) || std::memcmp(header, "GIF", 3) != 0)
        return false;
    uint32_t colours = 0;
    if (header[10] & 0x80) {
        colours = 1u << (1 + (header[10] & 7));
        if (!in.take(3 * colours, &table))
            return false;
    }
    for (;;) {
        int kind = in.byte();
        if (kind == 0x2C)
            break;
        if (kind != 0x21 || in.byte() < 0)
            return false;
        for (;;) {
            int n = in.byte();
            const uint8_t *skipped;
            if (n < 0)
                return false;
            if (n == 0)
                break;
            if (!in.take(static_cast<size_t>(n), &skipped))
                return false;
        }
    }
    const uint8_t *image;
    if (!in.take(9, &image))
        return false;
    const uint32_t width = image[4] | image[5] << 8, height = image[6] | image[7] << 8;
    if (image[8] & 0x80) {
        colours = 1u << (1 + (image[8] & 7));
        if (!in.take(3 * colours, &table))
            return false;
    }
    int minimum = in.byte();
    if (!table || width == 0 || height == 0 || minimum < MIN_CODE_SIZE || minimum > MAX_CODE_SIZE)
        return false;
    const uint64_t pixels = uint64_t{width} * height;
    if (pixels > uint64_t{in.left} * 8 * MAX_CODES)
        return false;
    const uint32_t depth = colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
    const uint32_t entries = 1u << depth;
    const uint32_t stride = (width * depth + 31) / 32 * 4;
    const uint64_t bytes = HEADER_SIZE + uint64_t{4} * entries + uint64_t{stride} * height;
    if (bytes > PIC_MAX_BYTES)
        return false;
    packed.assign(static_cast<size_t>(bytes), 0);
    uint8_t *h = packed.data();
    put32(h, HEADER_SIZE);
    put32(h + 4, width);
    put32(h + 8, height);
    h[12] = 1;
    h[14] = static_cast<uint8_t>(depth);
    put32(h + 20, stride * height);
    put32(h + 32, entries);
    put32(h + 36, colours);
    for (uint32_t i = 0; i < colours; ++i) {
        uint8_t *e = h + HEADER_SIZE + 4 * i;
        e[0] = table[3 * i + 2], e[1] = table[3 * i + 1], e[2] = table[3 * i];
    }
    Sink sink{h + HEADER_SIZE + 4 * entries, width, height, stride, depth, (image[8] & 0x40) != 0};
    CodeStream codes{in};
    if (!lzw(codes, minimum, sink)) {
        packed.clear();
        return false;
    }
    return true;
}
