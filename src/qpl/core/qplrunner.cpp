/*
 * qplrunner.cpp - the plan runner, of procedures from their start and of
 * loops from their while. Only what has exactly the result of the
 * compiled forms is walked: literals, names whose text is a kept number,
 * signs, the four operations, one comparison as the whole of a condition,
 * "@length" of a name in a loop, and in a procedure calls whose arguments
 * are numbers made by arithmetic. Anything else sends the statement back
 * to the statement loop (its form or the calculator) untouched; after
 * calls were made, with their results kept for the calculator, as a form
 * does. A loop's run makes no call, so it finds every name once, and keeps
 * the whole numbers it stores into locals until something else reads them.
 */
#include "qplrunner.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "korv/model/modelstate.h"
#include "qplstmtform.h"
#include "qplplan.h"
#include "qplnumeric.h"
#include "qplshape.h"

using namespace qplplan;

void qpl_plan_free(ProcPlan *plan) { delete plan; }
void qpl_loop_free(LoopPlan *plan) { delete plan; }

namespace {
/* ---- making a plan ---- */

/* Names whose records a loop's run keeps in its own frame (more on the
   heap). */
constexpr size_t LOOP_NAMES_KEPT = 32;
/* Loops a break may count: braces nest no deeper. */
constexpr long BREAK_MAX = 65535;

struct Builder : ShapeBuilder<Builder, Unit, Branch> {
    PlanCode &plan;
    ProcPlan *proc = nullptr; /* building a procedure's plan */
    LoopPlan *loop = nullptr; /* or a loop's */
    std::vector<std::string> param_names;

    explicit Builder(ProcPlan &p) : ShapeBuilder(p.units), plan(p), proc(&p) {}
    explicit Builder(LoopPlan &p) : ShapeBuilder(p.units), plan(p), loop(&p) {}

    int name_index(const std::string &name)
    {
        for (size_t k = 0; k < plan.names.size(); ++k)
            if (plan.names[k] == name)
                return static_cast<int>(k);
        plan.names.push_back(name);
        plan.hashes.push_back(qpl_global_hash(name.c_str()));
        int param = -1;
        for (size_t k = 0; k < param_names.size(); ++k)
            if (param_names[k] == name)
                param = static_cast<int>(k);
        plan.param_of.push_back(param);
        return static_cast<int>(plan.names.size()) - 1;
    }

    static const FastOp *begin_of(const std::vector<FastOp> &code) { return code.data(); }
    static const FastOp *end_of(const std::vector<FastOp> &code) { return code.data() + code.size(); }
    static bool leaf_op(uint8_t op) { return op == FLAT_NUM || op == FLAT_VAR; }
    static bool arithmetic_op(uint8_t op) { return op >= FLAT_ADD && op <= FLAT_DIV; }
    static bool comparison_op(uint8_t op) { return op >= FLAT_EQ && op <= FLAT_GE; }
    /* The plan's name of a leaf of the form, or 0 for a literal. */
    int leaf_index(const FastForm *form, uint8_t op, int slot)
    {
        return op == FLAT_VAR ? name_index(qpl_fast_name_at(form, slot)) : 0;
    }

    /* The walked form of a statement's expression; numeric false when the
       walk cannot run it. An argument must be a number made by arithmetic
       or a literal: a name alone goes as its text, a call's or a length's
       result as an integer's digits. */
    PlanExpr expr_make(QPL_STMT *st, int use, bool condition)
    {
        PlanExpr e;
        if (st->colons)
            return e;
        FastForm *form = qpl_fast_form(st, use);
        FastCode code;
        if (!form || !qpl_fast_code(form, code) || code.code->empty())
            return e;
        e.form = form;
        e.range_set(begin_of(*code.code), end_of(*code.code));
        e.calls = code.calls > 0;
        bool numeric = true;
        std::vector<uint8_t> made;    /* the op that made each stacked value */
        std::vector<size_t> made_at;  /* and the step it stands at */
        for (size_t at = 0; at < e.size() && numeric; ++at) {
            const FastOp &f = e.code[at];
            PlanSide &side = e.side[at];
            bool last = at + 1 == e.size();
            switch (f.op) {
            case FLAT_NUM:
                made.push_back(f.op);
                made_at.push_back(at);
                break;
            case FLAT_VAR:
                side.index = name_index(qpl_fast_name_at(form, f.slot));
                made.push_back(f.op);
                made_at.push_back(at);
                break;
            case FLAT_PAIR:
                if (!leaf_op(f.left_op) || !leaf_op(f.right_op) ||
                    (comparison_op(f.pair) && !(condition && last)) ||
                    (!comparison_op(f.pair) && !arithmetic_op(f.pair))) {
                    numeric = false;
                    break;
                }
                side.index = leaf_index(form, f.left_op, f.slot);
                side.right_index = leaf_index(form, f.right_op, f.right_slot);
                made.push_back(f.pair);
                made_at.push_back(at);
                break;
            case FLAT_NEG:
            case FLAT_POS:
                made.back() = f.op;
                made_at.back() = at;
                break;
            case FLAT_ADD:
            case FLAT_SUB:
            case FLAT_MUL:
            case FLAT_DIV:
                made.pop_back();
                made_at.pop_back();
                made.back() = f.op;
                made_at.back() = at;
                break;
            case FLAT_EQ:
            case FLAT_NE:
            case FLAT_LT:
            case FLAT_LE:
            case FLAT_GT:
            case FLAT_GE:
                numeric = condition && last;
                made.pop_back();
                made_at.pop_back();
                made.back() = f.op;
                made_at.back() = at;
                break;
            case FLAT_CALL: {
                int argc = f.slot >= 0 && f.slot < code.calls ? qpl_fast_site_argc(form, f.slot) : -1;
                if (argc < 1 || argc > FAST_CALL_ARGS || static_cast<size_t>(argc) > made.size()) {
                    numeric = false;
                    break;
                }
                for (int a = 0; a < argc; ++a) {
                    uint8_t root = made.back();
                    size_t root_at = made_at.back();
                    made.pop_back();
                    made_at.pop_back();
                    if (root == FLAT_LENGTH || root == FLAT_TEXT) {
                        numeric = false;
                    } else if (root == FLAT_VAR) {
                        e.side[root_at].flags |= SIDE_NAME_ARG;
                        side.flags |= SIDE_DIGITS_ARGS;
                        proc->name_args = true;
                    } else if (root == FLAT_CALL) {
                        side.flags |= SIDE_DIGITS_ARGS;
                    }
                }
                side.argc = static_cast<uint8_t>(argc);
                made.push_back(f.op);
                made_at.push_back(at);
                break;
            }
            default: numeric = false; break;
            }
            if (made.size() > static_cast<size_t>(STACK_MAX))
                numeric = false;
        }
        e.numeric = numeric && made.size() == 1;
        if (e.numeric && e.size() == 1 && leaf_op(e.code[0].op))
            e.shape = SHAPE_LEAF;
        if (e.numeric && e.size() == 1 && e.code[0].op == FLAT_PAIR)
            e.shape = SHAPE_PAIR;
        if (e.numeric && e.shape == SHAPE_WALK) {
            /* A pair whose value is the one argument of a call: one step. */
            for (size_t k = 0; k + 1 < e.size(); ++k)
                if (e.code[k].op == FLAT_PAIR && e.code[k + 1].op == FLAT_CALL && e.side[k + 1].argc == 1)
                    e.side[k].flags |= SIDE_CALL_NEXT;
        }
        e.first_keep();
        return e;
    }

    /* ---- a loop's plan ---- */

    /* The form of a statement for a use and its code, without calls. */
    static FastForm *code_of(QPL_STMT *st, int use, FastCode &code)
    {
        if (st->colons)
            return nullptr;
        FastForm *form = qpl_fast_form(st, use);
        return form && qpl_fast_code(form, code) && code.calls == 0 ? form : nullptr;
    }
    /* What a loop's expression is: an assignment's value, a condition or
       a subscript. */
    enum Role { ROLE_VALUE, ROLE_CONDITION, ROLE_INDEX };
    /* What a loop's expression stacks: a number, a truth, a quoted string. */
    enum Stacked : uint8_t { S_NUMBER, S_TRUTH, S_STRING };
    /* A loop's expression over the plan's names: numbers, names,
       "@length", occurrences, signs and arithmetic, and in a condition
       comparisons and a name's text compared with a quoted string, as its
       whole or as sides of "||" and "&&", each read by the walk. */
    PlanExpr loop_expr(const FastForm *form, const FastOp *from, const FastOp *to, Role role)
    {
        PlanExpr e;
        e.range_set(from, to);
        std::vector<uint8_t> stacked;
        bool numeric = from != to;
        bool condition = role == ROLE_CONDITION;
        /* The two values on top are numbers (or, with truths, either). */
        auto take_two = [&](bool truths) {
            if (stacked.size() < 2)
                return false;
            uint8_t b = stacked.back(), a = stacked[stacked.size() - 2];
            stacked.pop_back();
            stacked.pop_back();
            return truths ? a != S_STRING && b != S_STRING : a == S_NUMBER && b == S_NUMBER;
        };
        for (size_t at = 0; at < e.size() && numeric; ++at) {
            const FastOp &f = e.code[at];
            PlanSide &side = e.side[at];
            switch (f.op) {
            case FLAT_NUM: stacked.push_back(S_NUMBER); break;
            case FLAT_VAR:
            case FLAT_LENGTH:
                side.index = name_index(qpl_fast_name_at(form, f.slot));
                stacked.push_back(S_NUMBER);
                break;
            case FLAT_PAIR:
                if (!leaf_op(f.left_op) || !leaf_op(f.right_op) || !(arithmetic_op(f.pair) || comparison_op(f.pair))) {
                    numeric = false;
                    break;
                }
                numeric = !comparison_op(f.pair) || condition;
                side.index = leaf_index(form, f.left_op, f.slot);
                side.right_index = leaf_index(form, f.right_op, f.right_slot);
                stacked.push_back(comparison_op(f.pair) ? S_TRUTH : S_NUMBER);
                break;
            case FLAT_STR:
                loop->texts.push_back(qpl_fast_text_at(form, f.slot));
                side.right_index = static_cast<int>(loop->texts.size()) - 1;
                stacked.push_back(S_STRING);
                break;
            case FLAT_ELEM:
                side.index = name_index(qpl_fast_name_at(form, f.slot));
                numeric = !stacked.empty() && stacked.back() == S_NUMBER;
                break;
            case FLAT_NEG:
            case FLAT_POS: numeric = !stacked.empty() && stacked.back() == S_NUMBER; break;
            case FLAT_ADD:
            case FLAT_SUB:
            case FLAT_MUL:
            case FLAT_DIV:
                numeric = take_two(false);
                stacked.push_back(S_NUMBER);
                break;
            case FLAT_EQ:
            case FLAT_NE:
            case FLAT_LT:
            case FLAT_LE:
            case FLAT_GT:
            case FLAT_GE: {
                numeric = condition && stacked.size() >= 2;
                uint8_t a = at >= 2 ? e.code[at - 2].op : 0, b = at >= 1 ? e.code[at - 1].op : 0;
                if (numeric && stacked.back() != stacked[stacked.size() - 2] &&
                    ((a == FLAT_VAR && b == FLAT_STR) || (a == FLAT_STR && b == FLAT_VAR) ||
                     (a == FLAT_ELEM && b == FLAT_STR))) {
                    /* A name's text (or its occurrence's, the subscript
                       then on top) and a quoted string: read at the first
                       of the three steps. */
                    PlanSide &first = e.side[at - 2];
                    const PlanSide &name = e.side[at - (a == FLAT_STR ? 1 : 2)];
                    const PlanSide &string = e.side[at - (a == FLAT_STR ? 2 : 1)];
                    PlanSide cmp;
                    cmp.index = name.index;
                    cmp.right_index = string.right_index;
                    cmp.flags = static_cast<uint8_t>(SIDE_TEXT_CMP | (a == FLAT_STR ? SIDE_STRING_LEFT : 0) |
                                                     (a == FLAT_ELEM ? SIDE_ELEM : 0));
                    cmp.skip = 2;
                    cmp.compare = f.op;
                    first = cmp;
                    stacked.resize(stacked.size() - 2);
                } else {
                    numeric = numeric && take_two(false);
                }
                stacked.push_back(S_TRUTH);
                break;
            }
            case FLAT_LOR:
            case FLAT_LAND:
                numeric = condition && take_two(true);
                stacked.push_back(S_TRUTH);
                break;
            default: numeric = false; break;
            }
            if (stacked.size() > static_cast<size_t>(STACK_MAX))
                numeric = false;
        }
        numeric = numeric && stacked.size() == 1 && stacked[0] != S_STRING;
        if (role == ROLE_VALUE && !e.empty()) {
            uint8_t root = e.end[-1].op;
            /* A name or an occurrence alone is a text copied. */
            if (root == FLAT_VAR || root == FLAT_ELEM)
                numeric = false;
            e.length_root = root == FLAT_LENGTH;
        }
        e.numeric = numeric;
        auto leaf = [](uint8_t op) { return op == FLAT_NUM || op == FLAT_VAR || op == FLAT_LENGTH; };
        if (numeric && e.size() == 1 && leaf(e.code[0].op))
            e.shape = SHAPE_LEAF;
        if (numeric && e.size() == 1 && e.code[0].op == FLAT_PAIR)
            e.shape = SHAPE_PAIR;
        if (numeric && e.size() == 3 && leaf(e.code[0].op) && leaf(e.code[1].op) &&
            (arithmetic_op(e.code[2].op) || comparison_op(e.code[2].op)))
            e.shape = SHAPE_THREE;
        e.first_keep();
        return e;
    }
    /* Kinds a plan runs by their handlers where they stand: none opens,
       closes or leaves a block or goes to another statement, but by
       ending the procedure. */
    static bool calc_kind(int kind)
    {
        /* The hand-offs to the middleware and XA hooks. */
        if (kind > K_CLOSE_CHAIN && kind <= K_LAST)
            return true;
        switch (kind) {
        case K_SYSTEM:
        case K_ATCH:
        case K_LOAD:
        case K_UNLOAD:
        case K_PARMS:
        case K_RETVAR:
        case K_QUERY:
        case K_SQL:
        case K_DBMS:
        case K_FLUSH:
        case K_PUBLIC:
        case K_EMPTY_BLOCK:
        case K_RPTBAT:
        case K_SHELL:
        case K_GLOBAL:
        case K_INCLUDE:
        case K_NOTHING41:
        case K_TPI:
        case K_RUNREPORT:
        case K_DEREF:
        case K_SEND:
        case K_RECEIVE:
        case K_NOTHING48:
        case K_ASSIGN:
        case K_MATH:
        case K_CAT:
        case K_VARS:
        case K_CALL:
        case K_QPL:
        case K_LENGTH:
        case K_MSG:
        case K_D_MSG:
        case K_EMSG:
        case K_ERR_RESET:
        case K_QUI_MSG:
        case K_QUIET:
        case K_SETBKSTAT: return true;
        default: return false;
        }
    }
    /* A statement run by its form for the use, or by its handler when it
       has none (or its form cannot finish); else it hands back. */
    int form_or_calc(QPL_STMT *st, int depth, int use)
    {
        Unit u;
        u.st = st;
        u.depth = depth;
        u.kind = U_STATEMENT;
        if (use && !st->colons && qpl_fast_form(st, use)) {
            u.use = static_cast<uint8_t>(use);
            return add(std::move(u));
        }
        if (!calc_kind(st->kind))
            return exit_unit(st, depth);
        return add(std::move(u));
    }
    int loop_unit(QPL_STMT *st, int depth)
    {
        Unit u;
        u.kind = U_LOOP;
        u.st = st;
        u.depth = depth;
        return add(std::move(u));
    }
    /* A next, or a break: a loop inside runs by a plan of its own, so a
       next stands for this loop, and a break leaves this loop and as
       many around it as its count says beyond the first. */
    static int loop_control(const QPL_STMT *st, int *count)
    {
        if (st->colons)
            return 0;
        if (st->kind == K_NEXT)
            return U_NEXT;
        if (st->kind != K_BREAK)
            return 0;
        long n = *st->text ? std::strtol(st->text, nullptr, 10) : 1;
        *count = n < 1 ? 1 : n > BREAK_MAX ? static_cast<int>(BREAK_MAX) : static_cast<int>(n);
        return U_BREAK;
    }
    /* "name = other(start[, length])" with one call alone, which takes a
       substring when other is a local: the unit, or -1. */
    int substring_unit(QPL_STMT *st, int depth)
    {
        FastCode code;
        FastForm *form = st->colons ? nullptr : qpl_fast_form(st, FAST_ASSIGN);
        if (!form || !qpl_fast_code(form, code) || code.calls != 1 || !code.index->empty() || code.target < 0 ||
            code.code->empty() || code.code->back().op != FLAT_CALL)
            return -1;
        int argc = qpl_fast_site_argc(form, 0);
        if (argc < 1 || argc > 2)
            return -1;
        const FastOp *from = begin_of(*code.code), *to = end_of(*code.code) - 1;
        /* The first argument ends where the stack last holds one value (a
           pair adds one value, and so never ends inside). */
        const FastOp *split = to;
        int depth_now = 0;
        for (const FastOp *at = from; at != to; ++at) {
            uint8_t op = at->op;
            if (op == FLAT_CALL)
                return -1;
            if (op == FLAT_NUM || op == FLAT_VAR || op == FLAT_LENGTH || op == FLAT_STR || op == FLAT_TEXT ||
                op == FLAT_PAIR)
                ++depth_now;
            else if (op != FLAT_NEG && op != FLAT_POS && op != FLAT_ELEM)
                --depth_now;
            if (depth_now == 1)
                split = at + 1;
        }
        if (depth_now != argc || (argc == 2 && split >= to))
            return -1;
        Unit u;
        u.kind = U_SUBSTR;
        u.st = st;
        u.depth = depth;
        u.use = FAST_ASSIGN;
        u.target = name_index(qpl_fast_name_at(form, code.target));
        u.source = name_index(qpl_fast_site_name(form, 0));
        u.expr = loop_expr(form, from, argc == 2 ? split : to, ROLE_INDEX);
        u.expr.form = form;
        if (argc == 2) {
            u.index = loop_expr(form, split, to, ROLE_INDEX);
            if (!u.index.numeric)
                u.expr.numeric = false;
        }
        return add(std::move(u));
    }
    /* An assignment or a cat into a name the walk takes, else by its form
       or handler. */
    int loop_own(QPL_STMT *st, int depth)
    {
        int count = 1;
        if (int kind = loop_control(st, &count)) {
            Unit u;
            u.kind = static_cast<uint8_t>(kind);
            u.st = st;
            u.depth = depth;
            u.target = count;
            return add(std::move(u));
        }
        if (st->kind == K_FOR || st->kind == K_WHILE)
            return loop_unit(st, depth);
        if (st->kind == K_RETURN) {
            /* Its handler ends the procedure, the loop with it. */
            Unit u;
            u.kind = U_STATEMENT;
            u.st = st;
            u.depth = depth;
            return add(std::move(u));
        }
        bool cat = st->kind == K_CAT;
        bool assign = st->kind == K_MATH || st->kind == K_ASSIGN;
        if (!(cat || assign))
            return form_or_calc(st, depth, 0);
        FastCode code;
        if (assign) {
            int substring = substring_unit(st, depth);
            if (substring >= 0)
                return substring;
        }
        FastForm *form = code_of(st, cat ? FAST_CAT : FAST_ASSIGN, code);
        if (!form)
            return form_or_calc(st, depth, cat ? FAST_CAT : FAST_ASSIGN);
        Unit u;
        u.kind = cat ? U_CAT : U_ASSIGN;
        u.st = st;
        u.depth = depth;
        u.use = cat ? FAST_CAT : FAST_ASSIGN;
        u.target = name_index(qpl_fast_name_at(form, code.target));
        if (!cat) {
            u.expr = loop_expr(form, begin_of(*code.code), end_of(*code.code), ROLE_VALUE);
            u.expr.form = form;
            if (!code.index->empty()) {
                u.kind = U_ELEM;
                u.index = loop_expr(form, begin_of(*code.index), end_of(*code.index), ROLE_INDEX);
            }
            return add(std::move(u));
        }
        int uses = 0;
        for (const FastOp &v : *code.values) {
            Piece p{v.op == FLAT_TEXT, 0};
            if (p.text) {
                loop->texts.push_back(qpl_fast_text_at(form, v.slot));
                p.index = static_cast<int>(loop->texts.size()) - 1;
            } else {
                p.index = name_index(qpl_fast_name_at(form, v.slot));
                uses += p.index == u.target;
            }
            u.pieces.push_back(p);
        }
        u.append = !u.pieces.empty() && !u.pieces[0].text && u.pieces[0].index == u.target && uses == 1;
        return add(std::move(u));
    }
    void loop_condition(Branch &b)
    {
        FastCode code;
        if (FastForm *form = code_of(b.st, FAST_CONDITION, code)) {
            b.cond = loop_expr(form, begin_of(*code.code), end_of(*code.code), ROLE_CONDITION);
            b.cond.form = form;
        } else if (!b.st->colons) {
            b.cond.form = qpl_fast_form(b.st, FAST_CONDITION);
        }
    }

    int own(QPL_STMT *st, int depth)
    {
        if (loop)
            return loop_own(st, depth);
        switch (st->kind) {
        case K_RETURN: {
            Unit u;
            u.kind = U_STATEMENT;
            u.st = st;
            u.depth = depth;
            if (*st->text)
                u.expr = expr_make(st, FAST_RETURN, false);
            /* Without a form its handler ends the procedure. */
            if (u.expr.form)
                u.kind = U_RETURN;
            return add(std::move(u));
        }
        case K_VARS: {
            /* Plain names declared by the statement's form. */
            if (st->colons || !qpl_fast_form(st, FAST_VARS))
                return form_or_calc(st, depth, FAST_VARS);
            Unit u;
            u.kind = U_VARS;
            u.st = st;
            u.depth = depth;
            proc->declares = true;
            return add(std::move(u));
        }
        case K_ASSIGN:
        case K_MATH: return assignment(st, depth);
        case K_CAT: return form_or_calc(st, depth, FAST_CAT);
        case K_FOR:
        case K_WHILE: return loop_unit(st, depth);
        default: return form_or_calc(st, depth, 0);
        }
    }
    /* "name = arithmetic": the walk's number stored into a local as the
       form stores a real. A name, a call or a length alone keeps its own
       type or text, which the form stores: not taken. */
    int assignment(QPL_STMT *st, int depth)
    {
        Unit u;
        u.kind = U_ASSIGN;
        u.st = st;
        u.depth = depth;
        u.expr = expr_make(st, FAST_ASSIGN, false);
        u.use = FAST_ASSIGN;
        FastCode code;
        if (!u.expr.form || !u.expr.numeric || !qpl_fast_code(u.expr.form, code) || code.target < 0 ||
            !code.index->empty())
            return form_or_calc(st, depth, FAST_ASSIGN);
        const FastOp &root = u.expr.end[-1];
        bool arithmetic = root.op == FLAT_NUM || (root.op == FLAT_PAIR && arithmetic_op(root.pair)) ||
                          (root.op >= FLAT_NEG && root.op <= FLAT_DIV);
        if (!arithmetic)
            return form_or_calc(st, depth, FAST_ASSIGN);
        u.target = name_index(qpl_fast_name_at(u.expr.form, code.target));
        return add(std::move(u));
    }
    void condition(Branch &b)
    {
        if (loop)
            loop_condition(b);
        else
            b.cond = expr_make(b.st, FAST_CONDITION, true);
    }
};

ProcPlan *plan_make(QPL_PROC *proc)
{
    if (!proc->first)
        return nullptr;
    auto *plan = new (std::nothrow) ProcPlan{};
    if (!plan)
        return nullptr;
    try {
        plan->real = (proc->flags & PF_REAL) != 0;
        plan->string = (proc->flags & PF_STRING) != 0;
        /* A string procedure's values are its forms': no pure run; nor
           for top-level code, whose variables outlive the run. */
        if (plan->string || !proc->header)
            plan->pure = PURE_NOT;
        Builder b(*plan);
        QPL_STMT *s = proc->first;
        if (s->kind == K_DEREF) {
            /* The parameters a call from a form leaves waiting. */
            plan->params = qpl_fast_form(s, FAST_PARAMS);
            FastCode code;
            if (!plan->params || !qpl_fast_code(plan->params, code))
                throw std::bad_alloc();
            for (int k = 0; k < code.slots; ++k)
                b.param_names.emplace_back(qpl_fast_name_at(plan->params, k));
            plan->param_count = code.slots;
            s = s->next;
        }
        plan->start = s;
        for (; s && b.ok;) {
            plan->top.push_back(b.statement(s, 0));
            QPL_STMT *last = nullptr;
            if (qpl_skip_unit(s, &last))
                throw std::bad_alloc();
            s = last->next;
        }
        plan->chains_most = b.chains_most;
        /* A body that hands back at once gains nothing from a plan. */
        if (!b.ok || plan->top.empty() || plan->units[static_cast<size_t>(plan->top[0])].kind == U_EXIT)
            throw std::bad_alloc();
        /* Where the statement loop, having run what the plan handed back,
           goes back into the plan. */
        for (size_t k = 0; k < plan->top.size() && k < UINT16_MAX; ++k) {
            const Unit &u = plan->units[static_cast<size_t>(plan->top[k])];
            if (u.kind != U_EXIT)
                u.st->plan_unit = static_cast<uint16_t>(k + 1);
        }
        const Unit &first = plan->units[static_cast<size_t>(plan->top[0])];
        auto direct = [](const PlanExpr &e) { return e.numeric && !e.calls && e.shape != SHAPE_WALK; };
        if (!plan->string && first.kind == U_CHAIN && first.branches.size() == 1 && !first.branches[0].is_else &&
            direct(first.branches[0].cond)) {
            const Unit &body = plan->units[static_cast<size_t>(first.branches[0].body)];
            if (body.kind == U_RETURN && direct(body.expr))
                plan->guard = plan->top[0];
        }
    } catch (const std::bad_alloc &) {
        delete plan;
        return nullptr;
    }
    return plan;
}

/* The plan's names a form reads or writes: a name the plan does not use
   is never a kept number of the run. */
std::vector<int> form_reads(const LoopPlan &plan, const FastForm *form)
{
    std::vector<int> reads;
    for (int k = 0; k < qpl_fast_names_count(form); ++k) {
        const char *name = qpl_fast_name_at(form, k);
        for (size_t at = 0; at < plan.names.size(); ++at)
            if (plan.names[at] == name)
                reads.push_back(static_cast<int>(at));
    }
    return reads;
}

void loop_reads(LoopPlan &plan)
{
    plan.cond.reads = form_reads(plan, plan.cond.form);
    for (Unit &u : plan.units) {
        if ((u.kind == U_STATEMENT && u.use) || u.kind == U_ASSIGN || u.kind == U_CAT || u.kind == U_ELEM || u.kind == U_SUBSTR)
            u.expr.reads = form_reads(plan, u.st->colons ? nullptr : qpl_fast_form(u.st, u.use));
        for (Branch &b : u.branches)
            b.cond.reads = form_reads(plan, b.cond.form);
    }
}

LoopPlan *loop_plan_make(QPL_STMT *loop)
{
    auto *plan = new (std::nothrow) LoopPlan{};
    if (!plan)
        return nullptr;
    try {
        Builder b(*plan);
        /* Walked, else decided by its form or where it stands by the
           calculator, as an if of the body is. */
        Branch head;
        head.st = loop;
        b.loop_condition(head);
        plan->cond = std::move(head.cond);
        QPL_STMT *body = loop->next;
        if (!body || qpl_skip_unit(body, &plan->body_last))
            throw std::bad_alloc();
        plan->body = b.statement(body, 0);
        if (!b.ok)
            throw std::bad_alloc();
        plan->chains_most = b.chains_most;
        loop_reads(*plan);
        /* A body that hands back in every round (a call, a declaration, a
           nested loop) gains nothing from a run. */
        const Unit &u = plan->units[static_cast<size_t>(plan->body)];
        bool always_out = u.kind == U_EXIT;
        for (int inner : u.units)
            always_out = always_out || plan->units[static_cast<size_t>(inner)].kind == U_EXIT;
        if (always_out)
            throw std::bad_alloc();
    } catch (const std::bad_alloc &) {
        delete plan;
        return nullptr;
    }
    return plan;
}

/* ---- running a plan ---- */

/* STEP_END: a statement ended the procedure (its error shown, or its
   handler ended it). */
enum Step { STEP_ON, STEP_OUT, STEP_DONE, STEP_END, STEP_NEXT, STEP_BREAK };

bool loop_plan_run(QPL_FRAME *f, QPL_VALUE *result, int *rc, bool *ended, int *left, int enclosing);

/* The results of the calls one statement made, kept until it finishes. */
struct Kept {
    int count = 0;
    QPL_VALUE values[FAST_CALLS_KEPT];
};

constexpr double EXACT_WHOLE_LIMIT = 1e15;
constexpr double INT32_SPAN = 2147483648.0;
/* A variable this long holds the digits of any whole below 10^15. */
constexpr int ROOMY_LENGTH = 16;
static_assert(VAR_NUMBER_TEXT >= ROOMY_LENGTH);

/* What a run keeps of the chains open (the first open_count are set) and
   of a loop's names, found at its start: each one's variable, whether it
   is a local, and the whole number a loop stores into a local, kept here
   and written as its pending number (the same record a store makes)
   before anything else reads the variable and when the run ends. In the
   run's own frame as long as the plan's needs fit; OwnRoom::fits says. */
template <size_t Names> struct OwnRoom {
    ShapeOpen opens[OPEN_MAX];
    QPL_VAR *vars[Names] = {};
    bool local[Names] = {};
    double hot[Names] = {};
    bool is_hot[Names] = {};
    bool roomy[Names] = {};  /* any whole below 10^15 fits its length */
    bool listed[Names] = {}; /* in hot_list */
    int hot_list[Names] = {};
    static bool fits(int chains, size_t names) { return chains < OPEN_MAX && names <= Names; }
};
/* The same on the heap, for a plan that needs more. */
struct HeapRoom {
    ShapeOpen *opens = nullptr;
    QPL_VAR **vars = nullptr;
    bool *local = nullptr;
    double *hot = nullptr;
    bool *is_hot = nullptr;
    bool *roomy = nullptr;
    bool *listed = nullptr;
    int *hot_list = nullptr;
    std::unique_ptr<unsigned char[]> block;
    /* False when there is no memory. */
    bool make(int chains_most, size_t names)
    {
        size_t chains = static_cast<size_t>(chains_most) + 1;
        size_t bytes = names * (sizeof(QPL_VAR *) + sizeof(double)) + chains * sizeof(ShapeOpen) +
                       names * (sizeof(int) + 4 * sizeof(bool));
        block.reset(new (std::nothrow) unsigned char[bytes]());
        if (!block)
            return false;
        /* Widest first, so that every array is aligned. */
        unsigned char *at = block.get();
        auto take = [&at]<class T>(T *&to, size_t count) {
            to = reinterpret_cast<T *>(at);
            at += count * sizeof(T);
        };
        take(vars, names);
        take(hot, names);
        take(opens, chains);
        take(hot_list, names);
        take(local, names);
        take(is_hot, names);
        take(roomy, names);
        take(listed, names);
        return true;
    }
};

/* One runner for both plans. A procedure's (Loop false) looks its names up
   as it reads them, as calls may change the scopes; a loop's (Loop true)
   makes no call, so its names are found once at its start. */
template <bool Loop, class Room = OwnRoom<Loop ? LOOP_NAMES_KEPT : 1>> struct Runner : Room {
    using Plan = std::conditional_t<Loop, LoopPlan, ProcPlan>;
    using Room::opens, Room::vars, Room::local, Room::hot, Room::is_hot, Room::roomy, Room::listed, Room::hot_list;
    const Plan &plan;
    QPL_FRAME *f;
    QPL_VALUE *result;
    long runs = 0;
    int open_count = 0;
    QPL_STMT *out_at = nullptr; /* where the statement loop goes on */
    int out_braces = 0;
    /* A loop run left the frame as the statement loop takes it on (at
       f->stmt), with this error or 0. */
    bool handed = false;
    int handed_rc = 0;
    /* A loop's run whose caller goes on after a break itself, and the
       loops around it whose runs a break may leave too. */
    bool may_break = false;
    int enclosing = 0;
    QPL_STMT *control_at = nullptr; /* the next or break met */
    int breaks = 0;                 /* loops a break leaves, this one first */
    int base = 0; /* the frame's braces where the run started */
    /* The locals found for the first names, in a procedure's plan that
       declares them: nothing but a declaration makes or frees a local
       during the run (a callee reaches none). Bit k of looked: locals[k]
       is set. */
    static constexpr int LOCALS_KEPT = 8;
    QPL_VAR *locals[LOCALS_KEPT];
    uint8_t looked = 0;

    bool direct = false;   /* whole results stored as digits without the service */
    bool writable = false; /* a cat's store went through once */
    int hot_count = 0;
    uint32_t generation = 0;        /* the variables' generation the names were found under */
    /* The stamps of the scopes they were found in. */
    uint64_t locals_stamp = 0;
    const QPL_SCOPE *module_scope = nullptr;
    uint64_t module_stamp = 0;
    QPL_VAR *counter_var = nullptr; /* the for counter */
    int counter = -1;               /* its name in the plan, or -1 */

    Runner(const Plan &p, QPL_FRAME *frame, QPL_VALUE *value) : plan(p), f(frame), result(value) {}
    Runner(const Runner &) = delete;
    Runner &operator=(const Runner &) = delete;

    /* ---- a loop's kept numbers ---- */

    void flush_one(int index)
    {
        if constexpr (Loop) {
            if (!is_hot[index])
                return;
            is_hot[index] = false;
            qpl_fast_store_whole(vars[index], static_cast<long long>(hot[index]), true);
        }
    }
    void flush()
    {
        if constexpr (Loop) {
            for (int k = 0; k < hot_count; ++k) {
                flush_one(hot_list[k]);
                listed[hot_list[k]] = false;
            }
            hot_count = 0;
        }
    }
    /* Writes the kept numbers a form reads or writes. */
    void flush_reads(const PlanExpr &e)
    {
        if constexpr (Loop)
            for (int index : e.reads)
                flush_one(index);
    }
    /* Keeps a whole number below 10^15 as a local's value when its
       digits fit; false when it must be stored at once. */
    [[gnu::noinline]] bool keep_hot(int index, double whole)
    {
        if (!roomy[index]) {
            auto w = static_cast<long long>(whole);
            unsigned long long u = w < 0 ? 0ull - static_cast<unsigned long long>(w) : static_cast<unsigned long long>(w);
            int digits = 1 + (w < 0 ? 1 : 0);
            for (unsigned long long limit = 10; u >= limit && digits < 20; limit *= 10)
                ++digits;
            if (digits > vars[index]->desc.elem_length)
                return false;
        }
        if (!listed[index]) {
            listed[index] = true;
            hot_list[hot_count++] = index;
        }
        is_hot[index] = true;
        hot[index] = whole;
        return true;
    }
    /* A loop's variable's number, as a form reads it; false when its text
       is not a kept number. */
    [[gnu::always_inline]] bool number(int index, double &d)
    {
        if (is_hot[index]) {
            d = hot[index];
            return true;
        }
        QPL_VAR *v = vars[index];
        if (!v)
            return false;
        return kept_number(v, local[index], d);
    }
    [[gnu::always_inline]] static bool kept_number(QPL_VAR *v, bool is_local, double &d)
    {
        VAR_NUMBER &n = v->number;
        if (n.kind != FAST_KIND_INTEGER && n.kind != FAST_KIND_DECIMAL)
            return false;
        if (!n.trusted) {
            size_t length = n.length;
            if (std::memcmp(v->desc.data, n.text, length) != 0 ||
                !(length == static_cast<size_t>(v->desc.elem_length) || v->desc.data[length] == 0))
                return false;
            if (is_local)
                n.trusted = 1;
        }
        d = n.kind == FAST_KIND_INTEGER ? n.integer : n.real;
        return true;
    }
    /* A loop's variable's text and its length as a form reads it. */
    int text(int index, const char **s)
    {
        flush_one(index);
        QPL_VAR *v = vars[index];
        VAR_NUMBER &n = v->number;
        double ignored = 0;
        bool kept = number(index, ignored);
        qpl_var_text_make(v);
        *s = v->desc.data;
        if (kept || (n.trusted && !n.kind))
            return n.length;
        int length = static_cast<int>(strnlen(v->desc.data, static_cast<size_t>(v->desc.elem_length)));
        while (length > 0 && v->desc.data[length - 1] == ' ')
            --length;
        return length;
    }
    int length(int index)
    {
        flush_one(index);
        VAR_NUMBER &n = vars[index]->number;
        double ignored = 0;
        if (number(index, ignored) || (n.trusted && !n.kind))
            return n.length;
        const char *s = nullptr;
        return text(index, &s);
    }

    /* ---- a procedure's names ---- */

    /* A local of the frame by the plan's name index, or null. */
    QPL_VAR *local_find(int index)
    {
        /* A waiting parameter is read as one; other names may be locals
           declared beside them. */
        if (f->lazy && plan.param_of[static_cast<size_t>(index)] >= 0)
            return nullptr;
        bool kept = plan.declares && index < LOCALS_KEPT;
        auto bit = static_cast<uint8_t>(kept ? 1u << index : 0u);
        if (kept && (looked & bit))
            return locals[index];
        QPL_VAR *v = qpl_scope_find(f->locals, plan.names[static_cast<size_t>(index)].c_str(),
                                    plan.hashes[static_cast<size_t>(index)]);
        if (kept) {
            locals[index] = v;
            looked |= bit;
        }
        return v;
    }

    Step out(QPL_STMT *st, int depth)
    {
        out_at = st;
        out_braces = base + depth;
        return STEP_OUT;
    }
    /* Hands the statement back after calls were made: the calculator runs
       it with their results instead of calling again. */
    Step out_after_calls(QPL_STMT *st, int depth, Kept &kept)
    {
        FastState &fs = qpl_fast_state();
        qpl_fast_replay_set(f, kept.values, kept.count);
        fs.tried_stmt = st;
        fs.tried_frame = f;
        return out(st, depth);
    }

    /* Runs the statement by its handler after calls were made: the
       calculator takes their results instead of calling again. */
    Step calc_after_calls(const Unit &u, Kept &kept)
    {
        FastState &fs = qpl_fast_state();
        qpl_fast_replay_set(f, kept.values, kept.count);
        fs.tried_stmt = u.st;
        fs.tried_frame = f;
        return calc(u);
    }

    /* A name's number: a waiting parameter's, or a variable's kept one;
       false when its text is no kept number. With calls in the statement
       only the frame's own names, which no callee reaches. */
    bool name_number(int index, bool calls, double &d)
    {
        int param = plan.param_of[static_cast<size_t>(index)];
        if (f->lazy && param >= 0) {
            if (param >= f->lazy_given)
                return false;
            if (!qpl_frame_param_number(f, param))
                return false;
            d = f->params[param].real; /* the integer's value too, when it is one */
            return true;
        }
        return var_number(index, calls, d);
    }
    /* A name passed whole as an argument: a waiting parameter whose text
       is its integer's digits, which the call writes alike. */
    bool name_arg(int index, double &d)
    {
        int param = plan.param_of[static_cast<size_t>(index)];
        if (!f->lazy || param < 0 || param >= f->lazy_given || !qpl_frame_param_number(f, param))
            return false;
        const FRAME_PARAM &p = f->params[param];
        if (p.kind != FAST_KIND_INTEGER || p.length != qpl_fast_digits_of(p.integer))
            return false;
        d = p.integer;
        return true;
    }
    /* Arguments that go as texts: the call writes every argument as its
       digits only for whole numbers where the model writes reals so. */
    static bool digits_args_hold(const double *args, int argc)
    {
        if (!qpl_fast_reals_as_digits())
            return false;
        for (int k = 0; k < argc; ++k)
            if (!(std::fabs(args[k]) < 2147483648.0) || args[k] != static_cast<double>(static_cast<int32_t>(args[k])))
                return false;
        return true;
    }
    [[gnu::noinline]] bool var_number(int index, bool calls, double &d)
    {
        QPL_VAR *v = local_find(index);
        bool is_local = v != nullptr;
        if (!v) {
            if (calls || !f->module_scope)
                return false;
            v = qpl_scope_find(*f->module_scope, plan.names[static_cast<size_t>(index)].c_str(),
                               plan.hashes[static_cast<size_t>(index)]);
        }
        if (!v || v->desc.count < 1)
            return false;
        return kept_number(v, is_local, d);
    }

    /* The walk: false when an operand is no kept number, a division is by
       zero or a call cannot be made or gives no number (kept.count tells
       whether calls were made before). */
    [[gnu::always_inline]] bool leaf(uint8_t kind, double number, int index, bool calls, double &d)
    {
        if (kind == FLAT_NUM) {
            d = number;
            return true;
        }
        if constexpr (Loop)
            return loop_name(kind, index, 0, d);
        else
            return name_number(index, calls, d);
    }
    /* A loop's name: its number, its occurrence's (the subscript's) or
       its length for "@length". */
    [[gnu::always_inline]] bool loop_name(uint8_t kind, int index, double subscript, double &d)
    {
        if (kind == FLAT_VAR)
            return number(index, d);
        if (!vars[index])
            return false;
        if (kind == FLAT_ELEM)
            return element(index, subscript, d);
        d = length(index);
        return true;
    }
    /* An occurrence of a loop's name as a number, as a form reads it. */
    [[gnu::noinline]] bool element(int index, double subscript, double &d)
    {
        QPL_VAR *v = vars[index];
        if (!(subscript >= 1 && subscript <= v->desc.count) || subscript != std::floor(subscript))
            return false;
        auto k = static_cast<int32_t>(subscript);
        return k == 1 ? number(index, d) : qpl_fast_occurrence_number(v, k, &d);
    }
    [[gnu::always_inline]] bool walk(const PlanExpr &e, double &value, int *compare, Kept &kept)
    {
        const FastOp *code = e.code;
        if (e.shape == SHAPE_PAIR) {
            double b = 0;
            return leaf(code->left_op, code->number, e.first.index, false, value) &&
                   leaf(code->right_op, code->right_number, e.first.right_index, false, b) &&
                   plan_apply(code->pair, value, b, compare);
        }
        if constexpr (Loop) {
            if (e.shape == SHAPE_THREE) {
                double b = 0;
                return leaf(code[0].op, code[0].number, e.first.index, false, value) &&
                       leaf(code[1].op, code[1].number, e.second, false, b) &&
                       plan_apply(code[2].op, value, b, compare);
            }
        }
        if (e.shape == SHAPE_LEAF)
            return leaf(code->op, code->number, e.first.index, false, value);
        return walk_stack(e, value, compare, kept);
    }
    /* A call of the walk: its argc arguments on top of the stack become
       its result. */
    bool call_step(const PlanExpr &e, int call, int argc, double *stack, int &top, Kept &kept)
    {
        if (kept.count >= FAST_CALLS_KEPT)
            return false;
        top -= argc;
        QPL_VALUE &r = kept.values[kept.count];
        if (!qpl_fast_plan_call(e.form, call, &stack[top], argc, f, &r))
            return false;
        ++kept.count;
        uint32_t type = r.type & QV_BASIC;
        if (type == QV_INT)
            stack[top] = r.v.integer;
        else if (type == QV_REAL)
            stack[top] = r.v.real;
        else
            return false;
        ++top;
        /* A callee may have left the screen. */
        return model().current_screen != nullptr;
    }
    [[gnu::noinline]] bool walk_stack(const PlanExpr &e, double &value, int *compare, Kept &kept)
    {
        return plan_walk<Loop>(
            e, value, compare,
            [&](uint8_t kind, double number, int index, int, double &d) __attribute__((always_inline)) {
                if (kind == FLAT_NUM) {
                    d = number;
                    return true;
                }
                if constexpr (Loop) {
                    return loop_name(kind, index, number, d);
                } else {
                    if (number == NAME_ARG)
                        return name_arg(index, d);
                    return name_number(index, e.calls, d);
                }
            },
            [&](const FastOp &op, const PlanSide &side, bool pair, double *stack, int &top)
                __attribute__((always_inline)) {
                    if constexpr (Loop) {
                        if (!(side.flags & SIDE_TEXT_CMP))
                            return false;
                        int elem = (side.flags & SIDE_ELEM) ? 1 : 0;
                        top -= elem;
                        if (!text_truth(side, elem ? stack[top] : 1.0, stack[top]))
                            return false;
                        ++top;
                        return true;
                    } else {
                        int argc = pair ? 1 : side.argc;
                        if ((side.flags & SIDE_DIGITS_ARGS) && !digits_args_hold(stack + top - argc, argc))
                            return false;
                        return call_step(e, op.slot, argc, stack, top, kept);
                    }
                });
    }

    /* A loop's name's text compared with a quoted string, as a form
       compares a text with a string: as texts, whatever they hold. */
    [[gnu::noinline]] bool text_truth(const PlanSide &op, double subscript, double &d)
    {
        QPL_VAR *v = vars[op.index];
        if (!v || !model().current_screen)
            return false;
        const char *s = nullptr;
        int n = 0;
        if ((op.flags & SIDE_ELEM) && subscript != 1.0) {
            if (!(subscript >= 1 && subscript <= v->desc.count) || subscript != std::floor(subscript))
                return false;
            n = qpl_fast_occurrence_text(v, static_cast<int32_t>(subscript), &s);
        } else {
            n = text(op.index, &s);
        }
        const std::string &t = plan.texts[static_cast<size_t>(op.right_index)];
        int m = static_cast<int>(t.size());
        int c = std::memcmp(s, t.data(), static_cast<size_t>(n < m ? n : m));
        c = c ? (c > 0) - (c < 0) : (n > m) - (n < m);
        if (op.flags & SIDE_STRING_LEFT)
            c = -c;
        d = shape_ordered_truth(op.compare, c, 0);
        return true;
    }

    /* A condition's truth; STEP_OUT when the statement goes back. */
    Step condition(const Branch &b, int depth, int *truth) { return condition(b.cond, b.st, depth, truth, true); }
    /* in_place: when neither walk nor form decides, the calculator does
       (an if or else if); else the statement goes back (a while). */
    Step condition(const PlanExpr &e, QPL_STMT *st, int depth, int *truth, bool in_place)
    {
        if (e.numeric) {
            Kept kept;
            double value = 0;
            int compare = -1;
            if (e.calls)
                f->stmt = st;
            if (walk(e, value, &compare, kept)) {
                *truth = compare >= 0 ? compare : value != 0.0;
                ++runs;
                return STEP_ON;
            }
            if (kept.count) {
                if (!in_place)
                    return out_after_calls(st, depth, kept);
                /* The calculator decides it, taking the results of the
                   calls made. */
                FastState &fs = qpl_fast_state();
                qpl_fast_replay_set(f, kept.values, kept.count);
                fs.tried_stmt = st;
                fs.tried_frame = f;
                return condition_calc(st, truth);
            }
        }
        /* Without calls, the form decides as it would alone. */
        flush_reads(e);
        FastState &fs = qpl_fast_state();
        if (e.form && !e.calls && !fs.replay_count) {
            QPL_STMT *at = f->stmt;
            f->stmt = st;
            bool done = qpl_fast_condition(qpl_fast_form(st, FAST_CONDITION), f, truth);
            called();
            if (done) {
                f->stmt = at;
                return STEP_ON;
            }
            /* The calculator runs it without its form, which may have
               made calls whose results it then takes. */
            fs.tried_stmt = st;
            fs.tried_frame = f;
        }
        if (!in_place || (fs.replay_count && fs.replay_frame != f))
            return out(st, depth);
        return condition_calc(st, truth);
    }
    /* An if's or else if's condition by the calculator, where it stands. */
    [[gnu::noinline]] Step condition_calc(QPL_STMT *st, int *truth)
    {
        flush();
        f->stmt = st;
        if (qpl_condition_calc(f, st, result, truth) || !f->stmt)
            return STEP_END;
        called();
        if constexpr (Loop)
            direct = qpl_fast_digits_direct() && model().current_screen;
        return STEP_ON;
    }

    Step ret(const Unit &u)
    {
        const PlanExpr &e = u.expr;
        if (e.numeric && !plan.string) {
            Kept kept;
            double value = 0;
            int compare = -1;
            if (e.calls)
                f->stmt = u.st;
            if (walk(e, value, &compare, kept)) {
                if (plan.real) {
                    result->type = QV_REAL;
                    result->v.real = value;
                } else {
                    if (!(std::fabs(value) <= INT_LIMIT_WHOLE &&
                          value == static_cast<double>(static_cast<int64_t>(value))))
                        return calc_after_calls(u, kept);
                    result->type = QV_INT;
                    result->v.integer = static_cast<int32_t>(value);
                }
                ++runs;
                return STEP_DONE;
            }
            if (kept.count)
                return calc_after_calls(u, kept);
        }
        if (!e.calls) {
            if (qpl_fast_return(qpl_fast_form(u.st, FAST_RETURN), f, result))
                return STEP_DONE;
            FastState &fs = qpl_fast_state();
            fs.tried_stmt = u.st;
            fs.tried_frame = f;
        }
        /* Its handler ends the procedure (or shows its error). */
        return calc(u);
    }

    /* Declarations by the statement's form. */
    Step vars_declare(const Unit &u)
    {
        QPL_EXEC_CTX ctx{};
        ctx.frame = f;
        ctx.result = result;
        ctx.text = u.st->text;
        ctx.cursor = u.st->text;
        looked = 0;
        if (!qpl_fast_vars(qpl_fast_form(u.st, FAST_VARS), ctx))
            return calc(u);
        return STEP_ON;
    }

    /* A procedure's assignment into a local of the frame, which no callee
       reaches. */
    Step assign(const Unit &u)
    {
        QPL_VAR *target = local_find(u.target);
        if (!target || target->desc.count < 1)
            return form_assign(u);
        const PlanExpr &e = u.expr;
        Kept kept;
        double value = 0;
        int compare = -1;
        if (e.calls)
            f->stmt = u.st;
        if (!walk(e, value, &compare, kept) || !qpl_fast_store_number(target, false, 0, value, true)) {
            if (!kept.count)
                return form_assign(u);
            /* The handler runs it, taking the results of the calls made. */
            qpl_fast_replay_set(f, kept.values, kept.count);
            FastState &fs = qpl_fast_state();
            fs.tried_stmt = u.st;
            fs.tried_frame = f;
            return calc(u);
        }
        ++runs;
        return STEP_ON;
    }

    /* A loop's assignment, into a local or a module variable. */
    Step loop_assign(const Unit &u)
    {
        double value = 0;
        int compare = -1;
        Kept kept;
        QPL_VAR *target = vars[u.target];
        if (target && u.expr.numeric && walk(u.expr, value, &compare, kept)) {
            bool stored;
            bool whole = !u.expr.length_root && direct && std::fabs(value) < EXACT_WHOLE_LIMIT &&
                         value == static_cast<double>(static_cast<long long>(value));
            if (whole && local[u.target] && keep_hot(u.target, value)) {
                stored = true;
            } else if (whole) {
                flush();
                qpl_fast_store_whole(target, static_cast<long long>(value), local[u.target]);
                stored = true;
            } else {
                flush();
                int32_t integer = u.expr.length_root ? static_cast<int32_t>(value) : 0;
                stored = qpl_fast_store_number(target, u.expr.length_root, integer, value, local[u.target]);
            }
            if (!stored)
                return form_assign(u);
            ++runs;
            return STEP_ON;
        }
        return form_assign(u);
    }
    /* A loop's whole number stored into an occurrence beyond the first,
       as its form stores it. */
    [[gnu::noinline]] Step element_assign(const Unit &u)
    {
        QPL_VAR *target = vars[u.target];
        double value = 0, subscript = 0;
        int compare = -1;
        Kept kept;
        if (!target || !direct || !u.expr.numeric || !u.index.numeric || !walk(u.expr, value, &compare, kept) ||
            !walk(u.index, subscript, &compare, kept) || !(subscript >= 2 && subscript <= target->desc.count) ||
            subscript != std::floor(subscript) || !(std::fabs(value) < EXACT_WHOLE_LIMIT) || value != std::trunc(value))
            return form_assign(u);
        qpl_fast_occurrence_store_whole(target, static_cast<int32_t>(subscript), static_cast<long long>(value));
        ++runs;
        return STEP_ON;
    }
    /* A loop's local assigned a substring of a local, as its form cuts
       and stores it: from start (from 1), at most length characters (0:
       the rest). */
    [[gnu::noinline]] Step substring_assign(const Unit &u)
    {
        QPL_VAR *target = vars[u.target];
        if (!target || !vars[u.source] || !local[u.target] || !local[u.source] || !u.expr.numeric ||
            !model().current_screen)
            return form_assign(u);
        /* With a call in it, a form reads only the frame's locals. */
        for (int index : u.expr.reads)
            if (!vars[index] || !local[index])
                return form_assign(u);
        double start = 0, length = -1;
        int compare = -1;
        Kept kept;
        bool two = !u.index.empty();
        auto whole = [](double d) { return std::fabs(d) <= INT_LIMIT_WHOLE && d == std::floor(d); };
        if (!walk(u.expr, start, &compare, kept) || (two && !walk(u.index, length, &compare, kept)) ||
            !whole(start) || start < 1 || (two && (!whole(length) || length < 0)))
            return form_assign(u);
        const char *s = nullptr;
        int n = text(u.source, &s);
        auto from = static_cast<int>(start);
        int count = 0;
        if (n >= from) {
            s += from - 1;
            count = n - (from - 1);
            if (length > 0 && length < count)
                count = static_cast<int>(length);
        }
        flush_one(u.target);
        if (!qpl_fast_store_text(target, s, count))
            return form_assign(u);
        ++runs;
        return STEP_ON;
    }
    /* A statement its form runs, else its handler, as the statement loop
       runs it. */
    [[gnu::noinline]] Step form_assign(const Unit &u)
    {
        flush_reads(u.expr);
        f->stmt = u.st;
        bool done = qpl_form_statement(u.st, f);
        called();
        return done ? STEP_ON : calc(u);
    }
    /* A statement its handler runs where it stands. */
    [[gnu::noinline]] Step calc(const Unit &u)
    {
        flush();
        f->stmt = u.st;
        QPL_EXEC_CTX ctx{};
        if (qpl_statement_calc(f, u.st, result, ctx) || !f->stmt)
            return STEP_END;
        called();
        /* A function the statement called may have set an option. */
        if constexpr (Loop)
            direct = qpl_fast_digits_direct() && model().current_screen;
        return STEP_ON;
    }
    /* After a statement that may have called, declared or freed: a loop
       finds its names again when any variable or frame came or went (as
       every call makes a frame, also what a callee may have changed of
       the options and the screen is read again); a procedure's plan looks
       its locals up again. */
    void called()
    {
        if constexpr (Loop) {
            if (qpl_state().var_generation != generation)
                names_check();
        } else {
            looked = 0;
        }
    }
    /* A call made and dropped frames: the names stay found while the
       frame's locals and module scope are as they were. */
    [[gnu::noinline]] void names_check()
    {
        const QPL_SCOPE *module = f->module_scope;
        if (f->locals.generation != locals_stamp || module != module_scope ||
            (module && module->generation != module_stamp)) {
            find_names();
            return;
        }
        direct = qpl_fast_digits_direct() && model().current_screen;
        generation = qpl_state().var_generation;
    }
    [[gnu::noinline]] void find_names()
    {
        for (size_t k = 0; k < plan.names.size(); ++k) {
            const char *name = plan.names[k].c_str();
            /* Makes the frame's waiting parameters when the name is one. */
            QPL_VAR *v = qpl_local_find(f, name, plan.hashes[k]);
            local[k] = v != nullptr;
            if (!v && f->module_scope)
                v = qpl_scope_find(*f->module_scope, name, plan.hashes[k]);
            vars[k] = v && v->desc.count >= 1 ? v : nullptr;
            roomy[k] = vars[k] && vars[k]->desc.elem_length >= ROOMY_LENGTH;
        }
        counter_var = nullptr;
        writable = false;
        direct = qpl_fast_digits_direct() && model().current_screen;
        generation = qpl_state().var_generation;
        locals_stamp = f->locals.generation;
        module_scope = f->module_scope;
        module_stamp = module_scope ? module_scope->generation : 0;
    }

    [[gnu::noinline]] Step cat(const Unit &u)
    {
        QPL_VAR *target = vars[u.target];
        bool mine = writable && target && local[u.target];
        for (const Piece &p : u.pieces)
            mine = mine && (p.text || vars[p.index]);
        if (!mine) {
            /* The model's own store answers whether variables can be
               written here at all. */
            Step step = form_assign(u);
            writable = step == STEP_ON;
            return step;
        }
        flush_one(u.target);
        int limit = target->desc.elem_length < VAR_LENGTH_MAX ? target->desc.elem_length : VAR_LENGTH_MAX;
        char work[VAR_LENGTH_MAX + 1];
        char *into = work;
        int used = 0;
        size_t first = 0;
        if (u.append) {
            const char *s = nullptr;
            int n = text(u.pieces[0].index, &s);
            used = n < limit ? n : limit;
            into = target->desc.data;
            first = 1;
        }
        for (size_t k = first; k < u.pieces.size(); ++k) {
            const Piece &p = u.pieces[k];
            const char *s;
            int n;
            if (p.text) {
                const std::string &t = plan.texts[static_cast<size_t>(p.index)];
                s = t.data();
                n = static_cast<int>(t.size());
            } else {
                n = text(p.index, &s);
            }
            if (n > limit - used)
                n = limit - used;
            std::memmove(into + used, s, static_cast<size_t>(n));
            used += n;
        }
        if (into != target->desc.data)
            std::memcpy(target->desc.data, work, static_cast<size_t>(used));
        if (used < target->desc.elem_length)
            target->desc.data[used] = 0;
        int n = used;
        while (n > 0 && target->desc.data[n - 1] == ' ')
            --n;
        VAR_NUMBER &number = target->number;
        number.kind = 0;
        number.pending = 0;
        number.length = static_cast<uint8_t>(n);
        number.trusted = 1;
        ++runs;
        return STEP_ON;
    }

    /* A loop: its for and step statements by their handlers, then its
       plan; the plan goes on after it when the loop's plan ended it, else
       the statement loop takes it on where the loop left the frame. The
       chains open around it become nodes under the loop's for that time,
       as the statement loop would have them. */
    [[gnu::noinline]] Step loop(const Unit &u)
    {
        /* The inner loop reads the variables' records. */
        flush();
        for (int k = 0; k < open_count; ++k) {
            BLOCK_NODE *n = qpl_block_node_new();
            if (!n) {
                for (int made = 0; made < k; ++made)
                    qpl_block_pop(f);
                return out(u.st, u.depth);
            }
            n->kind = opens[k].kind;
            n->depth = opens[k].depth;
            n->next = f->blocks;
            f->blocks = n;
        }
        uint16_t braces = f->braces;
        Step step = loop_run(u);
        if (step == STEP_ON || step == STEP_BREAK) {
            f->braces = braces;
            for (int k = 0; k < open_count; ++k)
                qpl_block_pop(f);
            /* Its body may have called, declared or set an option. */
            called();
            if constexpr (Loop)
                direct = qpl_fast_digits_direct() && model().current_screen;
        }
        return step;
    }
    Step loop_run(const Unit &u)
    {
        f->braces = static_cast<uint16_t>(base + u.depth);
        QPL_STMT *w = u.st;
        if (u.st->kind == K_FOR) {
            for (QPL_STMT *s = u.st; s != u.st->next->next; s = s->next) {
                f->stmt = s;
                QPL_EXEC_CTX ctx{};
                if (qpl_statement_calc(f, s, result, ctx) || !f->stmt)
                    return STEP_END;
            }
            called();
            w = u.st->next->next;
        } else {
            /* A while met for the first time makes its node. */
            BLOCK_NODE *n = qpl_block_node_new();
            if (!n) {
                handed = true;
                handed_rc = SM_MALLOC;
                return STEP_OUT;
            }
            n->kind = BK_WHILE;
            n->depth = f->braces;
            n->next = f->blocks;
            n->loop = w;
            f->blocks = n;
        }
        f->stmt = w;
        int rc = 0;
        bool ended = false;
        int left = 0;
        int around = 0;
        if constexpr (Loop)
            around = may_break ? enclosing + 1 : 0;
        bool ran = loop_plan_run(f, result, &rc, &ended, &left, around);
        if (ran && !f->stmt)
            return STEP_END;
        if (ended && !rc) {
            qpl_block_pop(f);
            if (left) {
                /* A break of the loops around it too: this one next. */
                breaks = left;
                return STEP_BREAK;
            }
            return STEP_ON;
        }
        handed = true;
        handed_rc = rc;
        return STEP_OUT;
    }

    /* The guard unit: STEP_ON past it when its condition is false, or
       what the general chain does when the walk cannot read an operand. */
    Step guard(const Unit &u)
    {
        const Branch &b = u.branches[0];
        Kept kept;
        double value = 0;
        int compare = -1;
        if (!walk(b.cond, value, &compare, kept))
            return chain(u);
        ++runs;
        if (!(compare >= 0 ? compare : value != 0.0))
            return STEP_ON;
        const Unit &body = plan.units[static_cast<size_t>(b.body)];
        if (walk(body.expr, value, &compare, kept)) {
            if (plan.real) {
                result->type = QV_REAL;
                result->v.real = value;
                ++runs;
                return STEP_DONE;
            }
            if (std::fabs(value) <= INT_LIMIT_WHOLE && value == static_cast<double>(static_cast<int64_t>(value))) {
                result->type = QV_INT;
                result->v.integer = static_cast<int32_t>(value);
                ++runs;
                return STEP_DONE;
            }
        }
        opens[open_count++] = ShapeOpen{BK_IF_TAKEN, base + u.depth};
        return ret(body);
    }

    Step chain(const Unit &u)
    {
        for (size_t k = 0; k < u.branches.size(); ++k) {
            const Branch &b = u.branches[k];
            int truth = 1;
            Step decided = b.is_else ? STEP_ON : condition(b, u.depth, &truth);
            if (decided == STEP_END)
                return STEP_END;
            if (decided == STEP_OUT) {
                /* At an else if the chain's node is open already. */
                if (k > 0)
                    opens[open_count++] = ShapeOpen{BK_IF_OPEN, base + u.depth};
                return STEP_OUT;
            }
            if (!truth)
                continue;
            opens[open_count++] = ShapeOpen{b.is_else ? BK_ELSE : BK_IF_TAKEN, base + u.depth};
            Step step = run(b.body);
            if (step != STEP_ON)
                return step;
            --open_count;
            return STEP_ON;
        }
        return STEP_ON;
    }

    Step run(int index)
    {
        const Unit &u = plan.units[static_cast<size_t>(index)];
        switch (u.kind) {
        case U_ASSIGN:
            if constexpr (Loop)
                return loop_assign(u);
            else
                return assign(u);
        case U_CHAIN: return chain(u);
        case U_BLOCK:
            for (int inner : u.units) {
                Step step = run(inner);
                if (step != STEP_ON)
                    return step;
            }
            return STEP_ON;
        default: break;
        }
        if (u.kind == U_STATEMENT)
            return u.use ? form_assign(u) : calc(u);
        if constexpr (Loop) {
            if (u.kind == U_CAT)
                return cat(u);
            if (u.kind == U_ELEM)
                return element_assign(u);
            if (u.kind == U_SUBSTR)
                return substring_assign(u);
            if (u.kind == U_NEXT || (u.kind == U_BREAK && may_break && u.target <= enclosing + 1)) {
                control_at = u.st;
                breaks = u.target;
                return u.kind == U_NEXT ? STEP_NEXT : STEP_BREAK;
            }
        } else {
            if (u.kind == U_RETURN)
                return ret(u);
            if (u.kind == U_VARS)
                return vars_declare(u);
        }
        if (u.kind == U_LOOP)
            return loop(u);
        return out(u.st, u.depth);
    }

    /* The frame as the statement loop would have it at out_at. */
    int hand_back()
    {
        if (handed)
            return handed_rc;
        flush();
        return qpl_shape_hand_back(f, out_at, out_braces, opens, open_count);
    }
};

/* The for step as its fast raise takes it: a local counter whose kept
   integer plus the step is a whole int. */
template <class R> bool raise(R &r, BLOCK_NODE *node, QPL_FRAME *f, uint32_t generation)
{
    QPL_VAR *v = node->var;
    if (!v || node->var_frame != f || !node->var_local)
        return false;
    if (node->var_generation != generation) {
        /* A call in the body made and dropped frames: the counter found
           before stands while the frame's scopes are as they were. */
        const QPL_SCOPE *m = f->module_scope;
        if (generation != qpl_state().var_generation || node->var_locals_generation != f->locals.generation ||
            node->var_module_scope != m || node->var_module_generation != (m ? m->generation : 0) ||
            !model().current_screen || (f->call_kind & CK_OUTSIDE))
            return false;
        node->var_generation = generation;
    }
    if (v != r.counter_var) {
        /* A counter the plan names may be kept in the run. */
        r.counter_var = v;
        r.counter = -1;
        for (size_t k = 0; k < r.plan.names.size(); ++k)
            if (r.vars[k] == v && r.local[k])
                r.counter = static_cast<int>(k);
    }
    if (r.counter >= 0) {
        double value = 0;
        if (!r.number(r.counter, value) || !(std::fabs(value) < INT32_SPAN) ||
            value != static_cast<double>(static_cast<int32_t>(value)))
            return false;
        value += node->step;
        if (!(std::fabs(value) < INT32_SPAN) || value != static_cast<double>(static_cast<int32_t>(value)))
            return false;
        return r.keep_hot(r.counter, value);
    }
    VAR_NUMBER &n = v->number;
    if (!n.trusted || n.kind != FAST_KIND_INTEGER)
        return false;
    double value = static_cast<double>(n.integer) + node->step;
    if (!(std::fabs(value) < INT32_SPAN) || value != static_cast<double>(static_cast<int32_t>(value)))
        return false;
    qpl_fast_store_whole(v, static_cast<int32_t>(value), true);
    return true;
}
} // namespace

namespace {
template <class R>
[[gnu::always_inline]] inline int plan_steps_by(R &r, QPL_FRAME *f, const ProcPlan *plan, int *rc, size_t from)
{
    FastState &fs = qpl_fast_state();
    Step step = STEP_ON;
    if (from == 0 && plan->guard >= 0) {
        step = r.guard(plan->units[static_cast<size_t>(plan->guard)]);
        from = 1;
    }
    for (size_t k = from; k < plan->top.size() && step == STEP_ON; ++k)
        step = r.run(plan->top[k]);
    fs.runs += r.runs;
    if (step == STEP_OUT) {
        ++fs.hand_backs;
        *rc = r.hand_back();
        return PLAN_HANDED;
    }
    /* Returned, or ran to the end with the result untouched. */
    f->stmt = nullptr;
    return PLAN_DONE;
}

/* A plan whose chains nest deeper than a run's own records hold. */
[[gnu::noinline]] int plan_steps_deep(QPL_FRAME *f, const ProcPlan *plan, QPL_VALUE *result, int *rc, size_t from)
{
    Runner<false, HeapRoom> r(*plan, f, result);
    if (!r.make(plan->chains_most, 0))
        return PLAN_NOT_RUN;
    return plan_steps_by(r, f, plan, rc, from);
}

[[gnu::always_inline]] inline int plan_steps(QPL_FRAME *f, const ProcPlan *plan, QPL_VALUE *result, int *rc,
                                             size_t from)
{
    if (!OwnRoom<1>::fits(plan->chains_most, 0)) [[unlikely]]
        return plan_steps_deep(f, plan, result, rc, from);
    Runner<false> r(*plan, f, result);
    return plan_steps_by(r, f, plan, rc, from);
}

/* The statement loop goes back into the plan at a later unit of the body:
   the rest of the procedure from there, by the same runner. */
[[gnu::noinline]] int plan_resume(QPL_FRAME *f, const ProcPlan *plan, QPL_VALUE *result, int *rc)
{
    size_t from = f->stmt->plan_unit - 1u;
    if (from >= plan->top.size() || plan->units[static_cast<size_t>(plan->top[from])].st != f->stmt)
        return PLAN_NOT_RUN;
    ++qpl_fast_state().resumes;
    return plan_steps(f, plan, result, rc, from);
}

[[gnu::always_inline]] inline int plan_run(QPL_FRAME *f, QPL_VALUE *result, int *rc, bool fresh)
{
    QPL_PROC *proc = f->proc;
    FastState &fs = qpl_fast_state();
    if (!proc || proc->plan_state == PLAN_NONE || !fs.enabled || (fs.replay_count && fs.replay_frame == f) ||
        (f->call_kind & CK_OUTSIDE))
        return PLAN_NOT_RUN;
    if (!fresh && (f->blocks || f->braces || !model().current_screen))
        return PLAN_NOT_RUN;
    if (proc->plan_state == PLAN_UNSEEN) {
        proc->plan = plan_make(proc);
        proc->plan_state = proc->plan ? PLAN_MADE : PLAN_NONE;
    }
    const ProcPlan *plan = proc->plan;
    if (!plan || (f->lazy && f->lazy != plan->params))
        return PLAN_NOT_RUN;
    if (f->stmt != plan->start)
        return f->stmt && f->stmt->plan_unit > 1 ? plan_resume(f, plan, result, rc) : PLAN_NOT_RUN;
    ++fs.plans;
    /* Numbers over numbers all the way down: no frames needed. */
    bool given_up = false;
    if (plan->pure != PURE_NOT && !plan->pure_failed && !plan->pure_given_up && !(f->call_kind & CK_OWN_SCOPE)) {
        if (qpl_pure_run(f, *proc->plan, result)) {
            f->stmt = nullptr;
            return PLAN_DONE;
        }
        given_up = plan->pure_given_up;
    }
    int ran = plan_steps(f, plan, result, rc, 0);
    /* The next call may have arguments a pure run finishes. */
    if (given_up && proc->plan == plan)
        proc->plan->pure_given_up = false;
    return ran;
}
} // namespace

int qpl_plan_run(QPL_FRAME *f, QPL_VALUE *result, int *rc) { return plan_run(f, result, rc, false); }

int qpl_proc_execute_numeric(QPL_FRAME *f, QPL_VALUE *result)
{
    int rc = 0;
    int ran = plan_run(f, result, &rc, true);
    return ran == PLAN_DONE ? 0 : qpl_proc_execute_planned(ran, rc, result);
}

/* Loop plan states of a while statement. */
enum : uint8_t { LOOP_UNSEEN = 0, LOOP_MADE = 1, LOOP_NONE = 2 };

bool qpl_loop_run(QPL_FRAME *f, QPL_VALUE *result, int *rc, bool *ended)
{
    int left = 0;
    return loop_plan_run(f, result, rc, ended, &left, 0);
}

namespace {
/* The loop at f->stmt by its plan. ended: the caller closes the loop after
   a false condition or a break (and leaves *left loops more around it, of
   the `enclosing` loops whose runs called this one). */
/* The rounds of the loop at f->stmt by the run r of its plan. */
template <class R>
[[gnu::always_inline]] inline bool loop_rounds(R &r, QPL_FRAME *f, LoopPlan &loop_plan, BLOCK_NODE *node, int *rc,
                                               bool *ended, int *left, int enclosing)
{
    QPL_STMT *st = f->stmt;
    LoopPlan *plan = &loop_plan;
    FastState &fs = qpl_fast_state();
    QplState &s = qpl_state();
    r.base = f->braces;
    r.may_break = ended != nullptr;
    r.enclosing = enclosing;
    r.find_names();
    bool ran = false;
    bool closed = false;
    for (;;) {
        int truth = 0;
        Step decided = r.condition(plan->cond, st, 0, &truth, true);
        if (decided == STEP_END) {
            /* Its error ended the procedure. */
            ran = true;
            break;
        }
        if (decided != STEP_ON || !truth) [[unlikely]] {
            r.flush();
            if (decided == STEP_ON && !truth && ended) {
                /* The caller closes the loop and goes on after its body. */
                f->stmt = plan->body_last;
                *ended = closed = true;
                break;
            }
            /* The statement loop takes the while itself. */
            f->stmt = st;
            break;
        }
        ran = true;
        Step step = r.run(plan->body);
        if (step == STEP_END)
            break;
        if (step == STEP_OUT) {
            ++fs.hand_backs;
            *rc = r.hand_back();
            break;
        }
        if (step == STEP_BREAK) {
            r.flush();
            f->stmt = plan->body_last;
            *ended = closed = true;
            *left = r.breaks - 1;
            break;
        }
        /* A next leaves the chains it stood in. */
        if (step == STEP_NEXT)
            r.open_count = 0;
        if (node->kind == BK_FOR) {
            if (raise(r, node, f, r.generation)) {
                ++r.runs;
            } else {
                r.flush();
                f->stmt = step == STEP_NEXT ? r.control_at : plan->body_last;
                if ((*rc = qpl_for_raise(node)) != 0)
                    break;
                if (s.var_generation != r.generation) {
                    f->stmt = st;
                    break;
                }
            }
        }
    }
    fs.runs += r.runs;
    fs.loops += ran;
    return ran || closed;
}

/* A loop whose names or chains need more than a run's own records. */
[[gnu::noinline]] bool loop_plan_run_roomy(QPL_FRAME *f, LoopPlan &plan, BLOCK_NODE *node, QPL_VALUE *result, int *rc,
                                           bool *ended, int *left, int enclosing)
{
    Runner<true, HeapRoom> r(plan, f, result);
    if (!r.make(plan.chains_most, plan.names.size()))
        return false;
    return loop_rounds(r, f, plan, node, rc, ended, left, enclosing);
}

bool loop_plan_run(QPL_FRAME *f, QPL_VALUE *result, int *rc, bool *ended, int *left, int enclosing)
{
    QPL_STMT *st = f->stmt;
    BLOCK_NODE *node = f->blocks;
    FastState &fs = qpl_fast_state();
    if (!fs.enabled || !node || node->loop != st || (node->kind != BK_FOR && node->kind != BK_WHILE) ||
        node->depth != f->braces || fs.tried_stmt || fs.replay_count || !model().current_screen ||
        (f->call_kind & CK_OUTSIDE))
        return false;
    if (st->loop_state == LOOP_UNSEEN) {
        st->loop = loop_plan_make(st);
        st->loop_state = st->loop ? LOOP_MADE : LOOP_NONE;
    }
    LoopPlan *plan = st->loop;
    if (!plan)
        return false;
    if (!OwnRoom<LOOP_NAMES_KEPT>::fits(plan->chains_most, plan->names.size())) [[unlikely]]
        return loop_plan_run_roomy(f, *plan, node, result, rc, ended, left, enclosing);
    Runner<true> r(*plan, f, result);
    return loop_rounds(r, f, *plan, node, rc, ended, left, enclosing);
}

} // namespace
