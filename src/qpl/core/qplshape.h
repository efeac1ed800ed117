/*
 * qplshape.h - the shape the plans of loops and of procedures give a run
 * of statements: brace blocks and if chains become units holding their
 * bodies; any other statement is a unit of the plan's own kind, or one that
 * hands the run back to the statement loop. And the frame as the statement
 * loop would have it where a run hands back.
 */
#ifndef KORV_QPLSHAPE_H
#define KORV_QPLSHAPE_H

#include <cstdint>
#include <utility>
#include <vector>

#include "qplstmtform.h"
#include "qplrec.h"

/* Unit kinds of every plan; a plan's own kinds follow UNIT_OWN, and
   UNIT_END all of them: the procedure's text ends inside a body (or an
   unclosed brace block), an error when a block is open there. */
enum : uint8_t { UNIT_EXIT = 0, UNIT_BLOCK = 1, UNIT_CHAIN = 2, UNIT_OWN = 3, UNIT_END = 255 };

/* Builds a plan's units into a vector. Derived gives
     int own(QPL_STMT *st, int depth)  the unit of a statement that is no
                                       brace block and no if;
     void condition(Branch &b)         fills the condition of an if or
                                       else if branch (b.st).
   Unit has kind, st, depth, branches (of Branch: st, is_else, body, skip)
   and units; ok turns false when the statements do not nest. A body may
   run to the end of the procedure's text (a compile waits for a body, and
   pairs braces, over the whole text): its branch's skip is the error that
   skipping it gives. */
template <class Derived, class Unit, class Branch> struct ShapeBuilder {
    std::vector<Unit> &units;
    bool ok = true;

    int chains_open = 0; /* chains around the statement being built */
    int chains_most = 0; /* the most open at once: the open chains a run keeps */
    /* The block a handler would have newest at the statement being built:
       K_IF for a chain's, K_FOR or K_WHILE for a loop's, 0 for none. */
    int newest = 0;

    explicit ShapeBuilder(std::vector<Unit> &into) : units(into) {}

    int add(Unit u)
    {
        units.push_back(std::move(u));
        return static_cast<int>(units.size()) - 1;
    }
    int exit_unit(QPL_STMT *st, int depth)
    {
        Unit u;
        u.kind = UNIT_EXIT;
        u.st = st;
        u.depth = depth;
        return add(std::move(u));
    }
    int end_unit(QPL_STMT *st, int depth)
    {
        Unit u;
        u.kind = UNIT_END;
        u.st = st;
        u.depth = depth;
        return add(std::move(u));
    }
    /* The unit of a body, built with the block its statement makes newest. */
    int body_unit(QPL_STMT *body, int depth, int block)
    {
        int outer = newest;
        newest = block;
        int unit = statement(body, depth);
        newest = outer;
        return unit;
    }
    int statement(QPL_STMT *st, int depth)
    {
        switch (st->kind) {
        case K_LBRACE: return block(st, depth);
        case K_IF: return chain(st, depth);
        default: return static_cast<Derived *>(this)->own(st, depth);
        }
    }
    int block(QPL_STMT *st, int depth)
    {
        Unit u;
        u.kind = UNIT_BLOCK;
        u.st = st;
        u.depth = depth;
        QPL_STMT *s = st->next;
        while (ok && s && s->kind != K_RBRACE) {
            u.units.push_back(statement(s, depth + 1));
            QPL_STMT *last = nullptr;
            int rc = qpl_skip_unit(s, &last);
            if (rc == SM_EOT)
                return add(std::move(u)); /* the statement runs to the end */
            if (rc) {
                ok = false;
                break;
            }
            s = last->next;
        }
        if (!s)
            u.units.push_back(end_unit(st, depth + 1));
        return add(std::move(u));
    }
    int chain(QPL_STMT *st, int depth)
    {
        if (++chains_open > chains_most)
            chains_most = chains_open;
        int unit = chain_units(st, depth);
        --chains_open;
        return unit;
    }
    /* An if with its else ifs and else; each body a brace block or one
       statement. A body that is an if takes the else ifs and the else
       that follow it, as the statement loop binds them. */
    int chain_units(QPL_STMT *st, int depth)
    {
        Unit u;
        u.kind = UNIT_CHAIN;
        u.st = st;
        u.depth = depth;
        for (QPL_STMT *at = st; at;) {
            Branch b;
            b.st = at;
            b.is_else = at->kind == K_ELSE;
            if (!b.is_else)
                static_cast<Derived *>(this)->condition(b);
            QPL_STMT *body = at->next;
            if (body && (body->kind == K_ELSE || body->kind == K_ELSEIF || body->kind == K_RBRACE))
                return exit_unit(st, depth);
            QPL_STMT *last = nullptr;
            int rc = body ? qpl_skip_unit(body, &last) : SM_EOT;
            b.body = body ? body_unit(body, depth, K_IF) : end_unit(at, depth);
            if (!ok || (rc && rc != SM_EOT)) {
                ok = false;
                return exit_unit(st, depth);
            }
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
                   their own after it. An else or else if after them
                   would still belong to it. */
                QPL_STMT *after = next;
                while (after && after->kind == K_CLOSE_CHAIN)
                    after = after->next;
                if (after && (after->kind == K_ELSE || after->kind == K_ELSEIF))
                    return exit_unit(st, depth);
                break;
            }
            if (u.branches.back().is_else || !next || (next->kind != K_ELSEIF && next->kind != K_ELSE))
                break;
            at = next;
        }
        return add(std::move(u));
    }
};

/* The truth of a comparison (FLAT_EQ .. FLAT_GE) as the forms' general
   comparison orders numbers (less, equal, greater; unordered ones equal),
   read from a table: runs alternate their comparisons, which branches
   would mispredict. */
inline int shape_ordered_truth(uint8_t op, double a, double b)
{
    static constexpr uint8_t truths[6][3] = {{0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {0, 1, 1}};
    int c = (a > b) - (a < b);
    return truths[op - FLAT_EQ][c + 1];
}

/* An if chain a run is inside: the node the statement loop would have. */
struct ShapeOpen {
    int kind;  /* BK_IF_TAKEN, BK_IF_OPEN or BK_ELSE */
    int depth; /* the frame's braces at its if */
};

/* Leaves the frame at the statement, with the braces and a block node for
   each open chain (oldest first): 0 or SM_MALLOC. */
int qpl_shape_hand_back(QPL_FRAME *f, QPL_STMT *at, int braces, const ShapeOpen *opens, int count);

#endif
