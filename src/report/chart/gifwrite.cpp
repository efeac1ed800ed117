/*
 * gifwrite.cpp - a GIF89a file of 16 colours: the pixel indexes packed
 * with variable-length LZW codes, the table cleared when it is full.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "korv/report/rwchart.h"

namespace {

// Turns an array of palette indexes into one GIF picture on an open stream. rw_gif_encode builds
// the header, matches the pixels against its string table and hands the codes to Packer, whose
// bytes are cut into blocks and written after the header. The encoder moves next_code as it fills
// the table and put widens code_size from it; both must restart after a clear code, or the reader
// would take codes of another width.
enum { MIN_CODE_SIZE = 4, CLEAR = 1 << MIN_CODE_SIZE, END = CLEAR + 1, FIRST_FREE = END + 1, MAX_CODE = 4095 };

struct Packer {
    std::string bytes;
    uint32_t accumulator = 0;
    int bits_held = 0;
    int code_size = MIN_CODE_SIZE + 1;
    int next_code = FIRST_FREE;

    void put(int code)
    {
        // At most 7 bits are left from the call before and a code has at most 12, so the
        // accumulator holds no more than 19.
        accumulator |= static_cast<uint32_t>(code) << bits_held;
        bits_held += code_size;
        while (bits_held >= 8) {
            bytes += static_cast<char>(accumulator & 0xff);
            accumulator >>= 8;
            bits_held -= 8;
        }
        /* a code the decoder's table reaches next needs one more bit */
        if (next_code >= (1 << code_size) && code_size < 12)
            ++code_size;
    }
    void flush()
    {
        if (bits_held > 0)
            bytes += static_cast<char>(accumulator & 0xff);
        accumulator = 0;
        bits_held = 0;
    }
};

void u16(std::string *out, int v)
{
    *out += static_cast<char>(v & 0xff);
    *out += static_cast<char>((v >> 8) & 0xff);
}

} // namespace

int rw_gif_encode(FILE *out, const unsigned char *pixels, int width, int height, const unsigned char palette[16][3],
                  int transparent_index)
{
    if (!out || !pixels || width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return -1;
    std::string head = "GIF89a";
    u16(&head, width);
    u16(&head, height);
    head += static_cast<char>(0x80 | ((MIN_CODE_SIZE - 1) << 4) | (MIN_CODE_SIZE - 1));
    head += '\0';
    head += '\0';
    for (int i = 0; i < 16; ++i)
        head.append(reinterpret_cast<const char *>(palette[i]), 3);
    if (transparent_index >= 0 && transparent_index < 16) {
        head += "\x21\xf9\x04\x01";
        u16(&head, 0);
        head += static_cast<char>(transparent_index);
        head += '\0';
    }
    head += ',';
    u16(&head, 0);
    u16(&head, 0);
    u16(&head, width);
    u16(&head, height);
    head += '\0';
    head += static_cast<char>(MIN_CODE_SIZE);

    Packer p;
    std::unordered_map<uint32_t, int> table;
    p.put(CLEAR);
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    int current = pixels[0] & 0x0f;
    for (size_t i = 1; i < count; ++i) {
        int c = pixels[i] & 0x0f;
        // The low 4 bits are the next pixel, the rest the code of the string so far: code 18 and
        // pixel 5 give 18 * 16 + 5 = 293.
        uint32_t key = (static_cast<uint32_t>(current) << 4) | static_cast<uint32_t>(c);
        auto found = table.find(key);
        if (found != table.end()) {
            current = found->second;
            continue;
        }
        p.put(current);
        current = c;
        // A code has at most 12 bits, so the table is dropped before 4095 is given out. The clear
        // code still goes out in the old width; code_size is reset only after it.
        if (p.next_code >= MAX_CODE) {
            p.put(CLEAR);
            table.clear();
            p.next_code = FIRST_FREE;
            p.code_size = MIN_CODE_SIZE + 1;
        } else {
            table.emplace(key, p.next_code++);
        }
    }
    p.put(current);
    p.put(END);
    p.flush();

    std::string body;
    // A block's length is one byte: 600 bytes go out as 255, 255 and 90.
    for (size_t at = 0; at < p.bytes.size(); at += 255) {
        size_t n = std::min<size_t>(255, p.bytes.size() - at);
        body += static_cast<char>(n);
        body.append(p.bytes, at, n);
    }
    body += '\0';
    body += ';';
    bool ok = std::fwrite(head.data(), 1, head.size(), out) == head.size() &&
              std::fwrite(body.data(), 1, body.size(), out) == body.size();
    return ok ? 0 : -1;
}
