/*
 * tmstream.cpp - the reader and the primitives of the exported transaction
 * stream. The whole stream is read and checked before any of it is
 * applied, so a damaged or short stream changes nothing.
 *
 * Primitives:
 *   integer  1 byte   H, a lowercase hex digit: bits 0-2 digits - 1, bit 3 negative
 *            n bytes  (H & 7) + 1 lowercase hex digits of the absolute value
 *                     (at most 8; the value must fit a 32-bit signed integer)
 *   text     integer  length L; L < 0: no bytes (a null text)
 *            L bytes  the text (L at most the bytes left and k_text_max; no NUL)
 *   LF       the byte 0x0A ends every record
 *
 * Records (tag byte, fields, LF):
 *   T text             a table view's block begins; its name (1-31 bytes)
 *   O int int          cur_occ, parenting_occ (must follow T)
 *   K text text        a linked key entry: field, copied value
 *   I text text        a linked insert entry: field, copied value
 *   S int int          a copied range: first <= last, both >= 1
 *   Q text / q text    the saved key / select entries, by field
 *   D int int          an image: status (-1..5), occurrence; then
 *   k text / n text    one per "Q" / "q" record, in their order
 *   N text             a member widget
 *   d text / i / w     one occurrence line per member
 *   u int              a run of occurrences not written (count >= 1)
 *   E                  the block ends
 *   t                  the transaction ends
 *   Z int text         screen stream: a transaction's mode and name, then its stream
 *   z text             screen stream: the current transaction; the stream ends
 */
#include "tmstream.h"

#include <cstdio>

namespace {
constexpr size_t k_name_max = 31;
constexpr long k_text_max = 1L << 20;
constexpr size_t k_occ_max = 1u << 20;

struct Reader {
    const std::string &b;
    size_t p;
    bool ok = true;

    bool more() const { return p < b.size(); }
    int peek() const { return more() ? static_cast<unsigned char>(b[p]) : -1; }
    bool fail() { return ok = false; }

    bool expect(char c)
    {
        if (peek() != static_cast<unsigned char>(c))
            return fail();
        ++p;
        return true;
    }
    static int hex(int c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }
    bool integer(long &value)
    {
        int h = hex(peek());
        if (h < 0)
            return fail();
        ++p;
        int digits = (h & 7) + 1;
        unsigned long v = 0;
        for (int i = 0; i < digits; ++i) {
            int d = hex(peek());
            if (d < 0)
                return fail();
            ++p;
            v = v * 16 + static_cast<unsigned long>(d);
        }
        if (v > 0x7fffffffUL)
            return fail();
        value = (h & 8) ? -static_cast<long>(v) : static_cast<long>(v);
        return true;
    }
    bool integer(int &value)
    {
        long v = 0;
        if (!integer(v))
            return false;
        value = static_cast<int>(v);
        return true;
    }
    /* A text; null set when its length was below 0. */
    bool text(std::string &out, bool *null = nullptr, size_t limit = static_cast<size_t>(k_text_max))
    {
        long n = 0;
        if (!integer(n))
            return false;
        if (null)
            *null = n < 0;
        out.clear();
        if (n <= 0)
            return true;
        if (static_cast<size_t>(n) > limit || static_cast<size_t>(n) > b.size() - p)
            return fail();
        out.assign(b, p, static_cast<size_t>(n));
        p += static_cast<size_t>(n);
        /* texts become C strings: a NUL inside is damage */
        return out.find('\0') == std::string::npos || fail();
    }
    bool name(std::string &out) { return text(out, nullptr, k_name_max) && (!out.empty() || fail()); }
    bool lf() { return expect('\n'); }
};

bool parse_tv(Reader &r, TmStreamTv &tv)
{
    if (!r.expect('T') || !r.name(tv.name) || !r.lf())
        return false;
    if (!r.expect('O') || !r.integer(tv.cur_occ) || !r.integer(tv.parenting_occ) || !r.lf())
        return false;
    for (char tag : {'K', 'I'}) {
        auto &list = tag == 'K' ? tv.keys_linked : tv.inserts_linked;
        while (r.ok && r.peek() == tag) {
            ++r.p;
            TmStreamLink l;
            std::string v;
            bool null = false;
            if (!r.name(l.value) || !r.text(v, &null) || !r.lf())
                return false;
            if (!null)
                l.link_value = v;
            list.push_back(std::move(l));
        }
    }
    while (r.ok && r.peek() == 'S') {
        ++r.p;
        int first = 0, last = 0;
        if (!r.integer(first) || !r.integer(last) || !r.lf())
            return false;
        if (first < 1 || last < first)
            return r.fail();
        tv.ranges.emplace_back(first, last);
    }
    for (char tag : {'Q', 'q'}) {
        auto &list = tag == 'Q' ? tv.key_names : tv.select_names;
        while (r.ok && r.peek() == tag) {
            ++r.p;
            std::string n;
            if (!r.name(n) || !r.lf())
                return false;
            list.push_back(std::move(n));
        }
    }
    while (r.ok && r.peek() == 'D') {
        ++r.p;
        TmStreamImage image;
        if (!r.integer(image.status) || !r.integer(image.occ) || !r.lf())
            return false;
        if (image.status < -1 || image.status > 5 || image.occ < 1)
            return r.fail();
        for (size_t i = 0; i < tv.key_names.size(); ++i) {
            std::string t;
            if (!r.expect('k') || !r.text(t) || !r.lf())
                return false;
            image.keys.push_back(std::move(t));
        }
        for (size_t i = 0; i < tv.select_names.size(); ++i) {
            std::string t;
            if (!r.expect('n') || !r.text(t) || !r.lf())
                return false;
            image.selects.push_back(std::move(t));
        }
        tv.images.push_back(std::move(image));
    }
    while (r.ok && r.peek() == 'N') {
        ++r.p;
        std::string n;
        if (!r.name(n) || !r.lf())
            return false;
        tv.members.push_back(std::move(n));
    }
    size_t occs = 0;
    while (r.ok && (r.peek() == 'u' || r.peek() == 'd' || r.peek() == 'i' || r.peek() == 'w')) {
        TmStreamOcc occ;
        if (r.peek() == 'u') {
            ++r.p;
            if (!r.integer(occ.skipped) || !r.lf())
                return false;
            if (occ.skipped < 1)
                return r.fail();
            occs += static_cast<size_t>(occ.skipped);
        } else {
            if (tv.members.empty())
                return r.fail();
            for (size_t i = 0; i < tv.members.size(); ++i) {
                int tag = r.peek();
                if (tag != 'd' && tag != 'i' && tag != 'w')
                    break;
                ++r.p;
                TmStreamLine line;
                line.tag = static_cast<char>(tag);
                if (tag == 'd' && !r.text(line.text, &line.null))
                    return false;
                if (!r.lf())
                    return false;
                occ.lines.push_back(std::move(line));
            }
            ++occs;
        }
        if (occs > k_occ_max)
            return r.fail();
        tv.occs.push_back(std::move(occ));
    }
    return r.ok && r.expect('E') && r.lf();
}

bool parse_transaction(Reader &r, TmStreamTransaction &out)
{
    while (r.ok && r.peek() == 'T') {
        TmStreamTv tv;
        if (!parse_tv(r, tv))
            return false;
        out.tvs.push_back(std::move(tv));
    }
    return r.ok && r.expect('t') && r.lf();
}
} // namespace

bool tm_stream_parse_transaction(const std::string &bytes, size_t *pos, TmStreamTransaction &out)
{
    Reader r{bytes, *pos};
    if (!parse_transaction(r, out))
        return false;
    *pos = r.p;
    return true;
}

bool tm_stream_parse_screen(const std::string &bytes, size_t *pos, TmStreamScreen &out)
{
    Reader r{bytes, *pos};
    while (r.ok && r.peek() == 'Z') {
        ++r.p;
        TmStreamScreen::Block block;
        if (!r.integer(block.mode) || !r.text(block.name, nullptr, k_name_max) || !r.lf())
            return false;
        if (!parse_transaction(r, block.data))
            return false;
        out.blocks.push_back(std::move(block));
    }
    if (!r.expect('z') || !r.text(out.current, nullptr, k_name_max) || !r.lf())
        return false;
    *pos = r.p;
    return true;
}

void tm_stream_put_int(std::string &out, long value)
{
    unsigned long a = value < 0 ? static_cast<unsigned long>(-value) : static_cast<unsigned long>(value);
    char digits[24];
    int n = std::snprintf(digits, sizeof digits, "%lx", a);
    int h = (n - 1) | (value < 0 ? 8 : 0);
    out += "0123456789abcdef"[h & 15];
    out.append(digits, static_cast<size_t>(n));
}

void tm_stream_put_text(std::string &out, const char *text)
{
    if (!text) {
        tm_stream_put_int(out, -1);
        return;
    }
    size_t n = std::char_traits<char>::length(text);
    tm_stream_put_int(out, static_cast<long>(n));
    out.append(text, n);
}
