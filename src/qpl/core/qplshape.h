/*
 * qplshape.h - the shape the plans of loops and of procedures give a run
 * of statements: brace blocks and if chains become units holding their
 * bodies; any other statement is a unit of the plan's own kind. Modules are
 * read only in a structure the compiler makes, so every statement has one.
 */
#ifndef KORV_QPLSHAPE_H
#define KORV_QPLSHAPE_H

#include <cstdint>
#include <utility>
#include <vector>

#include "korv/foundation/invariant.h"
#include "qplstmtform.h"
#include "qplrec.h"

/* Unit kinds of every plan; a plan's own kinds follow UNIT_OWN, and
   UNIT_END all of them: the procedure's text ends inside a body (or an
   unclosed brace block), an error when a block is open there. */
enum : uint8_t { UNIT_BLOCK = 1, UNIT_CHAIN = 2, UNIT_OWN = 3, UNIT_END = 255 };

/* Builds a plan's units into a vector. Derived gives
     int own(QPL_STMT *st, int depth)  the unit of a statement that is no
                                       brace block and no if;
     void condition(Branch &b)         fills the condition of an if or
                                       else if branch (b.st).
   Unit has kind, st, depth, branches (of Branch: st, is_else, trailing,
   body, skip) and units. A body may run to the end of the procedure's
   text (a compile waits for a body, and pairs braces, over the whole
   text): its branch's skip is the error that skipping it gives. */
template <class Derived, class Unit, class Branch> struct ShapeBuilder {
    std::vector<Unit> &units;

    int chains_open = 0; /* chains around the statement being built */
    int chains_most = 0; /* the most open at once: the open chains a run keeps */

    explicit ShapeBuilder(std::vector<Unit> &into) : units(into) {}

    int add(Unit u)
    {
        units.push_back(std::move(u));
        return static_cast<int>(units.size()) - 1;
    }
    int end_unit(QPL_STMT *st, int depth)
    {
        Unit u;
        u.kind = UNIT_END;
        u.st = st;
        u.depth = depth;
        return add(std::move(u));
    }
    int statement(QPL_STMT *st, int depth, bool in_sequence = false)
    {
        switch (st->kind) {
        case K_LBRACE: return block(st, depth);
        case K_IF: return chain(st, depth, in_sequence);
        default: return static_cast<Derived *>(this)->own(st, depth);
        }
    }
    /* The last statement of a unit of a sequence: a chain there takes the
       else and else if statements that follow its else. Its skip's
       error, or 0. */
    static int sequence_skip(QPL_STMT *st, QPL_STMT **last)
    {
        int rc = qpl_skip_unit(st, last);
        if (rc || st->kind != K_IF)
            return rc;
        while ((*last)->next && ((*last)->next->kind == K_ELSE || (*last)->next->kind == K_ELSEIF))
            if ((rc = qpl_skip_unit((*last)->next->next, last)) != 0)
                return rc;
        return 0;
    }
    int block(QPL_STMT *st, int depth)
    {
        Unit u;
        u.kind = UNIT_BLOCK;
        u.st = st;
        u.depth = depth;
        QPL_STMT *s = st->next;
        while (s && s->kind != K_RBRACE) {
            u.units.push_back(statement(s, depth + 1, true));
            QPL_STMT *last = nullptr;
            int rc = sequence_skip(s, &last);
            /* Only the end of the text ends a body early: no } is a body. */
            KORV_ASSERT(rc == 0 || rc == SM_EOT);
            if (rc)
                return add(std::move(u)); /* the statement runs to the end */
            s = last->next;
        }
        if (!s)
            u.units.push_back(end_unit(st, depth + 1));
        return add(std::move(u));
    }
    int chain(QPL_STMT *st, int depth, bool in_sequence)
    {
        if (++chains_open > chains_most)
            chains_most = chains_open;
        int unit = chain_units(st, depth, in_sequence);
        --chains_open;
        return unit;
    }
    /* An if with its else ifs and else; each body a brace block or one
       statement. A body that is an if takes the else ifs and the else
       that follow it, as the handlers bind them. A chain standing in a
       sequence also takes the else and else if statements after its else
       (trailing): their handlers skip them while the chain's if or an
       else if was taken, and refuse them after its else. */
    int chain_units(QPL_STMT *st, int depth, bool in_sequence)
    {
        Unit u;
        u.kind = UNIT_CHAIN;
        u.st = st;
        u.depth = depth;
        for (QPL_STMT *at = st; at;) {
            Branch b;
            b.st = at;
            b.is_else = at->kind == K_ELSE;
            bool trailing = !u.branches.empty() && (u.branches.back().is_else || u.branches.back().trailing);
            b.trailing = trailing;
            if (!b.is_else && !trailing)
                static_cast<Derived *>(this)->condition(b);
            QPL_STMT *body = at->next;
            /* Read modules never hold an else, else if or } as a body. */
            KORV_ASSERT(!body || (body->kind != K_ELSE && body->kind != K_ELSEIF && body->kind != K_RBRACE));
            QPL_STMT *last = nullptr;
            int rc = body ? qpl_skip_unit(body, &last) : SM_EOT;
            KORV_ASSERT(rc == 0 || rc == SM_EOT);
            /* A trailing branch's body never runs: its handler skips it or
               refuses the branch. */
            if (!trailing)
                b.body = body ? statement(body, depth) : end_unit(at, depth);
            if (rc) {
                /* The text ends in its body: the chain's last branch. */
                b.skip = rc;
                u.branches.push_back(std::move(b));
                break;
            }
            u.branches.push_back(std::move(b));
            QPL_STMT *next = last->next;
            if (next && next->kind == K_CLOSE_CHAIN) {
                /* The chain's end: the records closing it are units of
                   their own after it (no else or else if follows them). */
                break;
            }
            if (((u.branches.back().is_else || u.branches.back().trailing) && !in_sequence) || !next ||
                (next->kind != K_ELSEIF && next->kind != K_ELSE))
                break;
            at = next;
        }
        return add(std::move(u));
    }
};

/* The truth of a comparison (FLAT_EQ .. FLAT_GE) as the forms' general
   comparison orders numbers (less, equal, greater, unordered: a NaN is
   unequal to everything and neither less nor greater), read from a table:
   runs alternate their comparisons, which branches would mispredict. */
inline int shape_ordered_truth(uint8_t op, double a, double b)
{
    static constexpr uint8_t truths[6][4] = {{0, 1, 0, 0}, {1, 0, 1, 1}, {1, 0, 0, 0},
                                             {1, 1, 0, 0}, {0, 0, 1, 0}, {0, 1, 1, 0}};
    int c = (a > b) - (a < b) + 1 + 2 * !(a == b || a < b || a > b);
    return truths[op - FLAT_EQ][c];
}

/* An if chain a run is inside: the node its handlers would have, made one
   around a loop whose rounds run by handlers. */
struct ShapeOpen {
    int kind;  /* BK_IF_TAKEN, BK_IF_OPEN or BK_ELSE */
    int depth; /* the frame's braces at its if */
};

#endif
