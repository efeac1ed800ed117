/*
 * qplstructure.cpp - a module's statements checked against the rules the
 * source compiler keeps.
 */
#include "qplstructure.h"

#include <unordered_set>

namespace {
// A for and its step are left out: the while that must follow them is what asks for the body.
bool needs_body(int kind) { return kind == K_IF || kind == K_ELSEIF || kind == K_ELSE || kind == K_WHILE; }

// Empty text passes, since the loop never runs, so a break with no number is accepted as well as
// "break 2".
bool digits_only(const char *text)
{
    for (const char *p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

/* The last statement of every if chain of the procedure. */
std::unordered_set<const QPL_STMT *> chain_ends(QPL_STMT *first)
{
    // Each if is tried, nested ones included, so an inner chain's end is found as well as the
    // outer one's.
    std::unordered_set<const QPL_STMT *> ends;
    for (QPL_STMT *s = first; s; s = s->next) {
        QPL_STMT *last = nullptr;
        if (s->kind == K_IF && qpl_skip_unit(s, &last) == 0)
            ends.insert(last);
    }
    return ends;
}

/* The first of a run of closing records: right after a chain's end, and
   no else or else if after the run. */
bool closes_a_chain(const QPL_STMT *before, const QPL_STMT *st, const std::unordered_set<const QPL_STMT *> &ends)
{
    if (!before || !ends.count(before))
        return false;
    // Looks past the whole run, because an else after several closing records still continues a
    // chain and makes the run invalid.
    const QPL_STMT *after = st->next;
    while (after && after->kind == K_CLOSE_CHAIN)
        after = after->next;
    return !(after && (after->kind == K_ELSE || after->kind == K_ELSEIF));
}
} // namespace

bool qpl_structure_valid(const QPL_PROC *procs)
{
    int braces = 0;
    bool waiting = false; /* the last statement needs a body */
    for (const QPL_PROC *p = procs; p; p = p->next) {
        waiting = false;
        std::unordered_set<const QPL_STMT *> ends;
        bool ends_found = false;
        const QPL_STMT *before = nullptr;
        for (QPL_STMT *s = p->first; s; before = s, s = s->next) {
            int kind = s->kind;
            if (kind < 1 || kind > K_LAST)
                return false;
            if ((kind == K_ELSE || kind == K_ELSEIF) && waiting)
                return false;
            switch (kind) {
            case K_LBRACE: ++braces; break;
            case K_RBRACE:
                // Tested at each closing brace, not just in total: "} {" sums to zero but fails
                // here at -1.
                if (waiting || --braces < 0)
                    return false;
                break;
            case K_FOR:
                // A for is three records in a row: for, step, while. K_STEP checks the same
                // pairing from its side, so a stray step fails too.
                if (!s->next || s->next->kind != K_STEP || !s->next->next || s->next->next->kind != K_WHILE)
                    return false;
                break;
            case K_STEP:
                if (!before || before->kind != K_FOR)
                    return false;
                break;
            case K_BREAK:
                if (s->colons || !digits_only(s->text))
                    return false;
                break;
            case K_NEXT:
                if (s->colons || *s->text)
                    return false;
                break;
            case K_CLOSE_CHAIN:
                // Later records of a run pass unchecked, as the first was judged for all of them.
                if (before && before->kind == K_CLOSE_CHAIN)
                    break;
                // Worked out at the procedure's first closing record and kept. The flag is needed
                // because an empty set is also a valid result.
                if (!ends_found) {
                    ends = chain_ends(p->first);
                    ends_found = true;
                }
                if (!closes_a_chain(before, s, ends))
                    return false;
                break;
            default: break;
            }
            // Any statement replaces the mark, so an opening brace counts as the start of a body.
            waiting = needs_body(kind);
        }
    }
    return !waiting && braces == 0;
}
