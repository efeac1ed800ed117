/*
 * gif_writer.h - GIF and BMP files for the reader tests: a GIF of given
 * pixels with a real LZW encoder (codes widening up to 12 bits, a full
 * table), and a packed-bitmap BMP.
 */
#ifndef KORV_TEST_GIF_WRITER_H
#define KORV_TEST_GIF_WRITER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct GifSpec {
    int width = 1, height = 1;
    std::vector<uint32_t> colours; /* RGB as 0xRRGGBB; the table is padded to a power of two */
    std::vector<uint8_t> pixels;   /* rows from the top, in display order */
    bool interlaced = false;
    int minimum = 0;               /* LZW minimum code size; 0: from the table */
    bool local_table = false;
    bool extension = true;         /* a graphic-control extension before the image */
};

inline void gif_le16(std::string &out, int v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

inline std::string gif_lzw(const std::vector<uint8_t> &data, int minimum)
{
    const int clear = 1 << minimum, end = clear + 1;
    int width = minimum + 1, next = clear + 2;
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    auto put = [&](int code) {
        bits |= static_cast<uint32_t>(code) << count;
        count += width;
        while (count >= 8) {
            out += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            count -= 8;
        }
    };
    std::map<std::pair<int, int>, int> table;
    put(clear);
    int prefix = -1;
    for (uint8_t c : data) {
        if (prefix < 0) {
            prefix = c;
            continue;
        }
        auto at = table.find({prefix, c});
        if (at != table.end()) {
            prefix = at->second;
            continue;
        }
        put(prefix);
        if (next < 4096) {
            table[{prefix, c}] = next++;
            if (next > (1 << width) && width < 12)
                ++width;
        } else {
            put(clear);
            table.clear();
            width = minimum + 1;
            next = clear + 2;
        }
        prefix = c;
    }
    if (prefix >= 0)
        put(prefix);
    /* The decoder adds an entry on that last code and may widen first. */
    if (next < 4096 && next + 1 > (1 << width) && width < 12 && !table.empty())
        ++width;
    put(end);
    if (count > 0)
        out += static_cast<char>(bits & 0xFF);
    std::string blocks;
    for (size_t i = 0; i < out.size(); i += 255) {
        size_t n = std::min<size_t>(255, out.size() - i);
        blocks += static_cast<char>(n);
        blocks += out.substr(i, n);
    }
    return blocks + '\0';
}

inline std::string gif_file(const GifSpec &s)
{
    int bits = 1;
    while ((1u << bits) < s.colours.size())
        ++bits;
    std::string table;
    for (int i = 0; i < (1 << bits); ++i) {
        uint32_t c = i < static_cast<int>(s.colours.size()) ? s.colours[static_cast<size_t>(i)] : 0;
        table += static_cast<char>(c >> 16);
        table += static_cast<char>((c >> 8) & 0xFF);
        table += static_cast<char>(c & 0xFF);
    }
    std::string f = "GIF89a";
    gif_le16(f, s.width);
    gif_le16(f, s.height);
    f += static_cast<char>(s.local_table ? 0 : 0x80 | (bits - 1));
    f += '\0';
    f += '\0';
    if (!s.local_table)
        f += table;
    if (s.extension)
        f += std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
    f += '\x2C';
    gif_le16(f, 0);
    gif_le16(f, 0);
    gif_le16(f, s.width);
    gif_le16(f, s.height);
    f += static_cast<char>((s.interlaced ? 0x40 : 0) | (s.local_table ? 0x80 | (bits - 1) : 0));
    if (s.local_table)
        f += table;
    const int minimum = s.minimum ? s.minimum : (bits < 2 ? 2 : bits);
    f += static_cast<char>(minimum);
    /* The stream holds the rows in the file's order: the passes when interlaced. */
    std::vector<uint8_t> ordered;
    if (s.interlaced) {
        static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < s.height; y += step[pass])
                ordered.insert(ordered.end(), s.pixels.begin() + y * s.width, s.pixels.begin() + (y + 1) * s.width);
    } else
        ordered = s.pixels;
    f += gif_lzw(ordered, minimum < 2 ? 2 : minimum > 11 ? 11 : minimum);
    f += '\x3B';
    return f;
}

/* A BMP file of a packed bitmap: 8 bits per pixel with the given table. */
inline std::string bmp_file(int width, int height, const std::vector<uint32_t> &colours, uint8_t fill)
{
    const int stride = (width + 3) / 4 * 4;
    std::string dib(40, '\0');
    auto put32 = [](std::string &s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(dib, 0, 40);
    put32(dib, 4, static_cast<uint32_t>(width));
    put32(dib, 8, static_cast<uint32_t>(height));
    dib[12] = 1;
    dib[14] = 8;
    put32(dib, 32, static_cast<uint32_t>(colours.size()));
    for (uint32_t c : colours) {
        dib += static_cast<char>(c & 0xFF);
        dib += static_cast<char>((c >> 8) & 0xFF);
        dib += static_cast<char>(c >> 16);
        dib += '\0';
    }
    dib += std::string(static_cast<size_t>(stride * height), static_cast<char>(fill));
    std::string file = "BM" + std::string(12, '\0');
    put32(file, 2, static_cast<uint32_t>(14 + dib.size()));
    put32(file, 10, static_cast<uint32_t>(14 + 40 + 4 * colours.size()));
    return file + dib;
}

#endif
