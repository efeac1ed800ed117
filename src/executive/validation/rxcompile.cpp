/*
 * rxcompile.cpp - compiles the source of a regular-expression edit into the
 * program the field's edit list keeps. Errors 1-13 carry the source offset.
 *
 * A count and a "*" on the same operation, or two counts in a row, have no
 * defined meaning to the matcher, so they are refused with error 13.
 */
#include "rxedit.h"

#include <cstring>

namespace {
// Translates a pattern in one pass from left to right, appending operations to the caller's
// buffer, which must hold RX_PROGRAM_MAX bytes. run dispatches on each source character: brackets
// go to klass, backslashes to escape, which hands counts on to counts, and the rest mostly to
// emit. They share the write position, the group state and the offset of the last operation,
// because a star or count is applied afterwards by setting a flag in that operation's byte. Each
// handler leaves the index on the last character it used, as run's loop steps past it. The first
// error ends the pass.
enum {
    E_FULL = 1,
    E_CLASS_END = 2,
    E_GROUPS = 3,
    E_NO_GROUP = 4,
    E_DIGIT = 5,
    E_BIG = 6,
    E_COMMA = 7,
    E_NO_CLOSE = 8,
    E_ORDER = 9,
    E_BACKREF = 10,
    E_NESTED = 11,
    E_TRAILING = 12,
    E_NOTHING = 13,
};

struct Compiler {
    const unsigned char *src;
    unsigned char *prog;
    int len = 0;
    int last = -1; /* offset of the last operation written */
    int groups = 0;
    // Number of the group now open, or -1; one number is enough because groups may not nest.
    int open = -1;
    // Bit g is set once group g has been closed; back references are checked against it.
    unsigned closed = 0;
    int error_at = 0;

    /* Room for n more bytes, keeping one for the end operation. */
    bool room(int n) const { return len + n + 1 <= RX_PROGRAM_MAX; }

    // A negative operand means the operation has none and takes one byte. last moves only when the
    // operation fits.
    int emit(int op, int operand = -1)
    {
        if (!room(operand < 0 ? 1 : 2))
            return E_FULL;
        last = len;
        prog[len++] = static_cast<unsigned char>(op);
        if (operand >= 0)
            prog[len++] = static_cast<unsigned char>(operand);
        return 0;
    }

    /* The last operation may take a repetition. */
    bool repeatable() const
    {
        if (last < 0)
            return false;
        // Group marks cannot be repeated, so a star after "\)" becomes a literal star, as it does
        // at the start of the pattern.
        int kind = prog[last] & RX_KIND;
        return kind != RX_GSTART && kind != RX_GEND;
    }

    int number(int &i, int &value)
    {
        if (src[i] < '0' || src[i] > '9') {
            error_at = i;
            return E_DIGIT;
        }
        value = 0;
        while (src[i] >= '0' && src[i] <= '9') {
            value = value * 10 + (src[i] - '0');
            // Tested at each digit, so value cannot overflow however long the number is. "300"
            // stops at its third digit, and that is the offset reported.
            if (value > 255) {
                error_at = i;
                return E_BIG;
            }
            ++i;
        }
        return 0;
    }

    /* i is on the "{" of "\{". */
    int counts(int &i)
    {
        int start = i - 1;
        // An operation takes one repetition at most, so one that already has a star or a count is
        // refused along with a missing one.
        if (!repeatable() || (prog[last] & (RX_STAR | RX_COUNT))) {
            error_at = start;
            return E_NOTHING;
        }
        ++i;
        int low = 0, high = 0;
        if (int e = number(i, low))
            return e;
        high = low;
        if (src[i] == ',') {
            ++i;
            // An open range such as "\{2,\}" has no second number and stores RX_NO_MAX as its
            // maximum.
            if (src[i] == '\\' && src[i + 1] == '}') {
                high = RX_NO_MAX;
            } else if (src[i] == ',') {
                error_at = i;
                return E_COMMA;
            } else if (int e = number(i, high)) {
                return e;
            }
            if (src[i] == ',') {
                error_at = i;
                return E_COMMA;
            }
        }
        if (src[i] != '\\' || src[i + 1] != '}') {
            error_at = i;
            return E_NO_CLOSE;
        }
        if (high < low) {
            error_at = i;
            return E_ORDER;
        }
        if (!room(2)) {
            error_at = start;
            return E_FULL;
        }
        // The two count bytes land right behind the operands because nothing has been written
        // since the last operation. "a\{2,5\}" turns 0x01 'a' into 0x41 'a' 2 5.
        prog[last] |= RX_COUNT;
        prog[len++] = static_cast<unsigned char>(low);
        prog[len++] = static_cast<unsigned char>(high);
        i += 1; /* onto the "}" */
        return 0;
    }

    /* i is on the "["; on return it is on the closing "]". */
    int klass(int &i)
    {
        int start = i;
        // Refuses even a short class when 34 bytes or fewer are left. With 35 left a full bitmap
        // still would not fit beside the end operation, so the exact size is tested again below.
        if (RX_PROGRAM_MAX - len <= 34) {
            error_at = start;
            return E_FULL;
        }
        unsigned char set[32] = {};
        // Character c is bit c & 7 of byte c >> 3: 'A', 65, is bit 1 of byte 8.
        auto add = [&set](int c) { set[c >> 3] |= static_cast<unsigned char>(1u << (c & 7)); };
        int j = i + 1;
        bool neg = src[j] == '^';
        if (neg)
            ++j;
        for (bool first = true;; first = false) {
            int x = src[j];
            if (x == 0) {
                error_at = j;
                return E_CLASS_END;
            }
            // A "]" in first place is a member, not the end: "[]a]" holds "]" and "a".
            if (x == ']' && !first)
                break;
            ++j;
            // A "-" just before the closing "]" is no range, so "[a-]" holds "a" and "-".
            if (src[j] == '-' && src[j + 1] != ']' && src[j + 1] != 0) {
                int y = src[j + 1];
                j += 2;
                // A range written backwards keeps only its second end: "[z-a]" holds just "a".
                if (y < x)
                    add(y);
                else
                    for (int c = x; c <= y; ++c)
                        add(c);
            } else {
                add(x);
            }
        }
        if (neg) {
            for (unsigned char &b : set)
                b = static_cast<unsigned char>(~b);
            set[0] &= 0xfe; /* never character 0 */
        }
        // Only the bytes from the first to the last non-zero one are stored. "[a-z]" covers bytes
        // 12 to 15, so it takes 3 + 4 = 7 bytes.
        int f = 0, l = 31;
        while (f < 32 && set[f] == 0)
            ++f;
        // Reached only when a negated class lists every character from 1 to 255. One zero byte is
        // kept, giving a class that matches nothing.
        if (f == 32) {
            f = l = 0;
        } else {
            while (set[l] == 0)
                --l;
        }
        int size = 3 + (l - f + 1);
        if (!room(size)) {
            error_at = start;
            return E_FULL;
        }
        last = len;
        // The bitmap is already inverted here, so RX_NEG only records how the class was written;
        // the matcher must not invert again.
        prog[len++] = static_cast<unsigned char>(RX_CLASS | (neg ? RX_NEG : 0));
        prog[len++] = static_cast<unsigned char>(f);
        prog[len++] = static_cast<unsigned char>(l);
        for (int b = f; b <= l; ++b)
            prog[len++] = set[b];
        i = j;
        return 0;
    }

    int escape(int &i)
    {
        int c = src[i + 1];
        // Tested before i moves, so the scan cannot step over the terminator.
        if (c == 0) {
            error_at = i;
            return E_TRAILING;
        }
        int at = i;
        ++i; /* onto the escaped character */
        if (c == '(') {
            error_at = at;
            if (groups == RX_GROUPS)
                return E_GROUPS;
            if (open >= 0)
                return E_NESTED;
            if (int e = emit(RX_GSTART, groups))
                return e;
            // The number is used up only after the operation has been written; groups are numbered
            // from 0 in the order they open.
            open = groups++;
            return 0;
        }
        if (c == ')') {
            error_at = at;
            if (open < 0)
                return E_NO_GROUP;
            if (int e = emit(RX_GEND, open))
                return e;
            closed |= 1u << open;
            open = -1;
            return 0;
        }
        if (c >= '1' && c <= '9') {
            error_at = at;
            // The group must be closed already, so "\(a\1\)" is refused. "\1" is stored as group
            // 0.
            if (!(closed & (1u << (c - '1'))))
                return E_BACKREF;
            return emit(RX_BACKREF, c - '1');
        }
        if (c == '{')
            return counts(i);
        error_at = at;
        // Any other escaped character stands for itself, and RX_ESC remembers the backslash: "\."
        // gives 0x11 '.'.
        return emit(RX_LITERAL | RX_ESC, c);
    }

    int run()
    {
        for (int i = 0;; ++i) {
            int c = src[i];
            int e = 0;
            error_at = i;
            if (c == 0) {
                // Needs no room test, since room keeps one byte free for it.
                prog[len++] = RX_END;
                return 0;
            } else if (c == '.') {
                e = emit(RX_ANY);
            } else if (c == '*') {
                // With nothing to repeat the star is a literal. A second star just sets the same
                // flag again, so "a**" equals "a*".
                if (!repeatable())
                    e = emit(RX_LITERAL, '*');
                else if (prog[last] & RX_COUNT)
                    e = E_NOTHING;
                else
                    prog[last] |= RX_STAR;
            } else if (c == '[') {
                e = klass(i);
            } else if (c == '\\') {
                e = escape(i);
            } else {
                e = emit(RX_LITERAL, c);
            }
            if (e)
                return e;
        }
    }
};
} // namespace

int regex_compile(const char *source, unsigned char *program, int *length, int *error_offset)
{
    // Read as unsigned bytes, so characters above 127 index the class bitmap correctly and stay
    // apart from emit's negative "no operand".
    Compiler c{reinterpret_cast<const unsigned char *>(source), program};
    int e = c.run();
    // After an error the buffer may hold a partial program without its end operation; the length
    // is then reported as 0.
    if (length)
        *length = e ? 0 : c.len;
    if (error_offset)
        *error_offset = e ? c.error_at : 0;
    return e;
}
