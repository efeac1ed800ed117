/*
 * stream_fuzz.cpp - any bytes as an exported transaction stream and as a
 * screen stream: the reader accepts or refuses them without reading out
 * of bounds, and what it accepts, written again, reads back the same.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tmstream.h"

namespace {
void put_tv(std::string &out, const TmStreamTv &tv)
{
    out += 'T';
    tm_stream_put_text(out, tv.name.c_str());
    out += "\nO";
    tm_stream_put_int(out, tv.cur_occ);
    tm_stream_put_int(out, tv.parenting_occ);
    out += '\n';
    for (const auto &r : tv.ranges) {
        out += 'S';
        tm_stream_put_int(out, r.first);
        tm_stream_put_int(out, r.second);
        out += '\n';
    }
    out += "E\n";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    TmStreamTransaction t;
    size_t pos = 0;
    if (tm_stream_parse_transaction(bytes, &pos, t)) {
        if (pos > bytes.size())
            std::abort();
        /* the blocks' heads written again read back the same */
        std::string again;
        for (const TmStreamTv &tv : t.tvs)
            put_tv(again, tv);
        again += "t\n";
        TmStreamTransaction back;
        size_t p2 = 0;
        if (!tm_stream_parse_transaction(again, &p2, back) || back.tvs.size() != t.tvs.size())
            std::abort();
        for (size_t i = 0; i < t.tvs.size(); ++i)
            if (back.tvs[i].name != t.tvs[i].name || back.tvs[i].cur_occ != t.tvs[i].cur_occ ||
                back.tvs[i].parenting_occ != t.tvs[i].parenting_occ || back.tvs[i].ranges != t.tvs[i].ranges)
                std::abort();
    }
    TmStreamScreen s;
    pos = 0;
    if (tm_stream_parse_screen(bytes, &pos, s) && pos > bytes.size())
        std::abort();
    return 0;
}
