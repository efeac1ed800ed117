/*
 * rxmatch.cpp - the anchored backtracking matcher of regular-expression
 * edits and the check built on it.
 *
 * A value behaves as if followed by blanks. Every failed attempt reports its
 * text position and code; the furthest one is the answer (at one position
 * code 2 beats 1, and 1 beats 3). A repetition tries the rest of the program
 * after its longest run first, then after each shorter one; failed
 * (operation, position) pairs are remembered so that programs like
 * ".*.*.*x" stay polynomial. With back references the outcome also depends on
 * what the groups captured, so there the failed states are remembered with the
 * captures of the groups begun before the operation (and of any group that a
 * reference uses before its beginning). A step budget bounds what is left
 * (many groups, each referenced, or no memory for the memo): when it runs out
 * the match fails with the furthest failure reached so far.
 */
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "edmsg.h"
#include "rxprog.h"

namespace {
/* Longest text for which failed pairs are remembered. */
constexpr int MEMO_TEXT_MAX = 65535;

int rank(int code) { return code == RX_SHORT ? 3 : code == RX_BADCHAR ? 2 : 1; }

/* A failed state of a program with back references: operation, position,
 * and the start and end of each group that matters there (-2 for the rest). */
using CaptureKey = std::array<int, 2 + 2 * RX_GROUPS>;
struct CaptureHash {
    size_t operator()(const CaptureKey &k) const
    {
        /* 64-bit FNV-1a, folded to size_t (32 bits on 32-bit Windows). */
        uint64_t h = 1469598103934665603ull;
        for (int v : k)
            h = (h ^ static_cast<uint64_t>(static_cast<unsigned>(v))) * 1099511628211ull;
        return static_cast<size_t>(h ^ (h >> 32));
    }
};

struct Matcher {
    const unsigned char *prog;
    const char *text;
    int len;
    bool prefix;
    int fail_pos = -1;
    int fail_code = RX_MATCH;
    int gstart[RX_GROUPS] = {};
    int gend[RX_GROUPS] = {};
    std::vector<bool> memo = {}; /* (operation offset, position) that failed */
    bool use_memo = false;
    /* with back references: failed states, and per operation offset the
     * groups whose captures belong to its state (bit g) */
    std::unordered_set<CaptureKey, CaptureHash> failed = {};
    std::vector<unsigned> relevant = {};
    bool use_captures = false;
    long steps = 0;
    long budget = 0;
    bool exhausted = false;

    /* One step of work; false once the budget is spent. */
    bool spend()
    {
        if (!exhausted && ++steps > budget)
            exhausted = true;
        return !exhausted;
    }

    void fail(int pos, int code)
    {
        if (pos > fail_pos || (pos == fail_pos && rank(code) > rank(fail_code))) {
            fail_pos = pos;
            fail_code = code;
        }
    }

    bool accepts(const RxOp &op, int c) const
    {
        switch (op.kind) {
        case RX_LITERAL:
            return c == op.operands[0];
        case RX_ANY:
            return true;
        case RX_CLASS:
            return class_member(op.operands, c, 0, 1) != 0;
        default:
            return false;
        }
    }

    /* One match of op at pos: true with *next, or false after noting why. */
    bool step(const RxOp &op, int pos, int *next, bool note = true)
    {
        if (op.kind == RX_BACKREF) {
            int g = op.operands[0];
            int from = gstart[g], to = gend[g];
            int p = pos;
            for (int k = from; from >= 0 && k < to; ++k) {
                if (p < len) {
                    if (text[p] != text[k]) {
                        if (note)
                            fail(p, RX_BADCHAR);
                        return false;
                    }
                    ++p;
                } else if (text[k] != ' ') {
                    if (note)
                        fail(len, RX_SHORT);
                    return false;
                }
            }
            *next = p;
            return true;
        }
        if (pos < len) {
            if (accepts(op, static_cast<unsigned char>(text[pos]))) {
                *next = pos + 1;
                return true;
            }
            if (note)
                fail(pos, RX_BADCHAR);
            return false;
        }
        /* The text has ended: what would take a blank is satisfied; "." never is. */
        if (op.kind != RX_ANY && accepts(op, ' ')) {
            *next = pos;
            return true;
        }
        if (note)
            fail(len, RX_SHORT);
        return false;
    }

    CaptureKey state_key(int offset, int pos) const
    {
        CaptureKey k;
        k[0] = offset;
        k[1] = pos;
        unsigned mask = relevant[static_cast<size_t>(offset)];
        for (int g = 0; g < RX_GROUPS; ++g) {
            bool in = (mask >> g) & 1u;
            k[static_cast<size_t>(2 + 2 * g)] = in ? gstart[g] : -2;
            k[static_cast<size_t>(3 + 2 * g)] = in ? gend[g] : -2;
        }
        return k;
    }

    bool seen_failed(int offset, int pos) const
    {
        if (use_captures)
            return failed.count(state_key(offset, pos)) != 0;
        return use_memo && memo[static_cast<size_t>(offset) * static_cast<size_t>(len + 1) +
                                static_cast<size_t>(pos)];
    }
    void mark_failed(int offset, int pos)
    {
        /* a state cut short by the budget has not failed */
        if (exhausted)
            return;
        if (use_captures) {
            try {
                failed.insert(state_key(offset, pos));
            } catch (const std::bad_alloc &) {
                use_captures = false; /* slower, and the budget still holds */
            }
        } else if (use_memo) {
            memo[static_cast<size_t>(offset) * static_cast<size_t>(len + 1) + static_cast<size_t>(pos)] = true;
        }
    }

    bool repeat(int offset, const RxOp &op, int pos)
    {
        if (seen_failed(offset, pos))
            return false;
        int p = pos;
        if (prefix && p == len)
            return true;
        for (int i = 0; i < op.low; ++i) {
            int next;
            if (!step(op, p, &next)) {
                mark_failed(offset, pos);
                return false;
            }
            p = next;
            if (prefix && p == len)
                return true;
        }
        /* Ends of the runs, shortest first. */
        std::vector<int> ends{p};
        for (int count = op.low; (op.high < 0 || count < op.high) && p < len; ++count) {
            int next;
            if (!step(op, p, &next, false) || next == p)
                break;
            p = next;
            ends.push_back(p);
            if (prefix && p == len)
                return true;
        }
        for (size_t k = ends.size(); k-- > 0 && spend();)
            if (run(offset + op.size, ends[k]))
                return true;
        mark_failed(offset, pos);
        return false;
    }

    bool run(int offset, int pos)
    {
        for (;;) {
            if (!spend())
                return false;
            RxOp op = rx_decode(prog + offset);
            if (op.kind == RX_END) {
                if (pos < len) {
                    fail(pos, RX_LONG);
                    return false;
                }
                return true;
            }
            if (op.flags & (RX_STAR | RX_COUNT))
                return repeat(offset, op, pos);
            if (op.kind == RX_GSTART) {
                gstart[op.operands[0]] = pos;
                gend[op.operands[0]] = pos;
            } else if (op.kind == RX_GEND) {
                gend[op.operands[0]] = pos;
            } else if (!step(op, pos, &pos)) {
                return false;
            }
            offset += op.size;
        }
    }
};

int program_length(const unsigned char *program, bool *has_backref)
{
    int offset = 0;
    *has_backref = false;
    for (;;) {
        RxOp op = rx_decode(program + offset);
        if (op.kind == RX_END)
            return offset + 1;
        if (op.kind == RX_BACKREF)
            *has_backref = true;
        offset += op.size;
    }
}

/* Per operation offset, the groups whose captures can decide what follows:
 * those begun before it, and those referenced before they begin. */
std::vector<unsigned> relevant_groups(const unsigned char *program, int size)
{
    std::vector<unsigned> relevant(static_cast<size_t>(size), 0);
    unsigned begun = 0, early = 0;
    for (int offset = 0;;) {
        RxOp op = rx_decode(program + offset);
        if (op.kind == RX_END)
            break;
        unsigned g = op.kind == RX_GSTART || op.kind == RX_BACKREF ? 1u << op.operands[0] : 0;
        if (op.kind == RX_BACKREF && !(begun & g))
            early |= g;
        if (op.kind == RX_GSTART)
            begun |= g;
        offset += op.size;
    }
    begun = 0;
    for (int offset = 0;;) {
        relevant[static_cast<size_t>(offset)] = begun | early;
        RxOp op = rx_decode(program + offset);
        if (op.kind == RX_END)
            break;
        if (op.kind == RX_GSTART)
            begun |= 1u << op.operands[0];
        offset += op.size;
    }
    return relevant;
}
} // namespace

int rx_match(const char *text, const unsigned char *program, int *failure, int mode, bool memoise, long *steps)
{
    Matcher m{program, text, static_cast<int>(std::strlen(text)), mode == 0};
    for (int g = 0; g < RX_GROUPS; ++g)
        m.gstart[g] = m.gend[g] = -1;
    bool has_backref;
    int size = program_length(program, &has_backref);
    if (memoise && m.len <= MEMO_TEXT_MAX) {
        try {
            if (has_backref) {
                m.relevant = relevant_groups(program, size);
                m.use_captures = true;
            } else {
                m.memo.assign(static_cast<size_t>(size) * static_cast<size_t>(m.len + 1), false);
                m.use_memo = true;
            }
        } catch (const std::bad_alloc &) {
            m.use_memo = m.use_captures = false; /* slower, never wrong */
        }
    }
    /* with the plain memo the work is polynomial already */
    m.budget = m.use_memo ? LONG_MAX : RX_STEP_BUDGET;
    bool matched = m.run(0, 0) && !m.exhausted;
    if (steps)
        *steps = m.steps;
    if (matched) {
        if (failure)
            *failure = 0;
        return RX_MATCH;
    }
    if (failure)
        *failure = m.fail_pos < 0 ? 0 : m.fail_pos;
    return m.fail_code == RX_MATCH ? RX_BADCHAR : m.fail_code;
}

int regex_match(const char *text, const unsigned char *program, int *failure, int mode)
{
    return rx_match(text, program, failure, mode, true);
}

int regex_check_core(const MASK_VIEW &element, const char *text, const unsigned char *program,
                     int mode, int *display_offset, int *msgno)
{
    int at = 0;
    int code = regex_match(text, program, &at, mode);
    if (code == RX_MATCH)
        return 0;
    int len = static_cast<int>(std::strlen(text));
    if (mode == 0) {
        if (code == RX_SHORT || (code != RX_LONG && at == len))
            return 0;
        return -1;
    }
    if (msgno)
        *msgno = code == RX_LONG ? SM_RX3 : at == len ? SM_RX2 : SM_RX1;
    if (display_offset) {
        int offset = at;
        if (element.right)
            offset += element.length - len;
        *display_offset = editmask_display_offset(element, offset);
    }
    return -1;
}
