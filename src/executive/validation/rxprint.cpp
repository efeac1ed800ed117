/*
 * rxprint.cpp - writes a compiled regular-expression program back in its
 * source form, and answers class membership.
 */
#include <cstdio>

#include "rxprog.h"

namespace {
// Turns compiled operations back into pattern text and tests characters against class bitmaps.
// regex_print steps through the program with rx_decode and sends its output through Out, which
// drops characters once the buffer is full but for one byte kept for the terminator. Printing a
// class and class_member both rest on in_set.
struct Out {
    char *buf;
    size_t size;
    size_t len = 0;
    void put(char c)
    {
        if (len + 1 < size)
            buf[len++] = c;
    }
    void puts(const char *s)
    {
        while (*s)
            put(*s++);
    }
};

// The first two bytes give the lowest and highest bitmap byte stored, so characters outside that
// span are not members. For 'a' (97) the byte is 12 and the bit 1; with cls[0] == 12 that is bit 1
// of cls[2].
bool in_set(const unsigned char *cls, int c)
{
    int byte = c >> 3;
    return byte >= cls[0] && byte <= cls[1] && (cls[2 + byte - cls[0]] >> (c & 7)) & 1;
}

void print_class(Out &out, const unsigned char *cls, bool neg)
{
    /* The set as written: a negated class stores the complement. */
    auto member = [&](int c) { return neg ? c != 0 && !in_set(cls, c) : in_set(cls, c); };
    out.put('[');
    if (neg)
        out.put('^');
    bool dash_first = false;
    // A ']' is literal only directly after the opening, so it goes first and '-' then moves to the
    // end.
    if (member(']')) {
        out.put(']');
    } else if (member('-')) {
        out.put('-');
        dash_first = true;
    }
    auto other = [&](int c) { return c != ']' && c != '^' && c != '-' && member(c); };
    for (int c = 1; c < 256;) {
        if (!other(c)) {
            ++c;
            continue;
        }
        int end = c;
        while (end + 1 < 256 && other(end + 1))
            ++end;
        // Runs of four or more shrink to a range: abcd becomes a-d, while abc stays as it is.
        if (end - c + 1 >= 4) {
            out.put(static_cast<char>(c));
            out.put('-');
            out.put(static_cast<char>(end));
        } else {
            for (int k = c; k <= end; ++k)
                out.put(static_cast<char>(k));
        }
        c = end + 1;
    }
    if (member('^'))
        out.put('^');
    if (member('-') && !dash_first)
        out.put('-');
    out.put(']');
}
} // namespace

int class_member(const unsigned char *cls, int c, int invert, int raw)
{
    c &= 0xff;
    // Without raw these three answer 0 before invert is looked at, so an inverted class rejects
    // them too.
    if (!raw && (c == '-' || c == ']' || c == '^'))
        return 0;
    bool in = in_set(cls, c);
    return (invert ? !in : in) ? 1 : 0;
}

int regex_print(const unsigned char *program, char *text, size_t size)
{
    if (size == 0)
        return 0;
    Out out{text, size};
    for (const unsigned char *p = program; (*p & RX_KIND) != RX_END;) {
        RxOp op = rx_decode(p);
        switch (op.kind) {
        case RX_LITERAL:
            if (op.flags & RX_ESC)
                out.put('\\');
            out.put(static_cast<char>(op.operands[0]));
            break;
        case RX_ANY:
            out.put('.');
            break;
        case RX_CLASS:
            print_class(out, op.operands, op.flags & RX_NEG);
            break;
        case RX_GSTART:
            out.puts("\\(");
            break;
        case RX_GEND:
            out.puts("\\)");
            break;
        case RX_BACKREF:
            out.put('\\');
            // The operand counts groups from zero: 0 prints as \1.
            out.put(static_cast<char>('1' + op.operands[0]));
            break;
        default:
            break;
        }
        if (op.flags & RX_STAR)
            out.put('*');
        if (op.flags & RX_COUNT) {
            char counts[32];
            // Read from the program because rx_decode has already turned RX_NO_MAX into -1. Bounds
            // 2 and 5 print as \{2,5\}, 3 and 3 as \{3\}.
            int high = p[op.size - 1];
            if (op.low == high)
                std::snprintf(counts, sizeof counts, "\\{%d\\}", op.low);
            else if (high == RX_NO_MAX)
                std::snprintf(counts, sizeof counts, "\\{%d,\\}", op.low);
            else
                std::snprintf(counts, sizeof counts, "\\{%d,%d\\}", op.low, high);
            out.puts(counts);
        }
        p += op.size;
    }
    text[out.len] = '\0';
    return static_cast<int>(out.len);
}
