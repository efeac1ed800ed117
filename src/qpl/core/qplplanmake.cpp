/*
 * qplplanmake.cpp - the plans' builder: a procedure's body from its start,
 * or a loop's from its while, made once into units over the statements'
 * compiled forms, for the runner (qplrunner.cpp).
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "qplplan.h"
#include "qplrunner.h"
#include "qplshape.h"
#include "qplstmtform.h"

using namespace qplplan;

void qpl_plan_free(ProcPlan *plan) { delete plan; }
void qpl_loop_free(LoopPlan *plan) { delete plan; }

namespace {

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

    static const FormOp *begin_of(const std::vector<FormOp> &code) { return code.data(); }
    static const FormOp *end_of(const std::vector<FormOp> &code) { return code.data() + code.size(); }
    static bool leaf_op(uint8_t op) { return op == FLAT_NUM || op == FLAT_VAR; }
    static bool arithmetic_op(uint8_t op) { return op >= FLAT_ADD && op <= FLAT_DIV; }
    static bool bit_op(uint8_t op) { return op == FLAT_BAND || op == FLAT_BOR || op == FLAT_BNOT; }
    static bool comparison_op(uint8_t op) { return op >= FLAT_EQ && op <= FLAT_GE; }
    /* The plan's name of a leaf of the form, or 0 for a literal. */
    int leaf_index(const StmtForm *form, uint8_t op, int slot)
    {
        return op == FLAT_VAR ? name_index(qpl_form_name_at(form, slot)) : 0;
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
        StmtForm *form = qpl_stmt_form(st, use);
        FormCode code;
        if (!form || !qpl_form_code(form, code) || code.code->empty())
            return e;
        e.form = form;
        e.range_set(begin_of(*code.code), end_of(*code.code));
        e.calls = code.calls > 0;
        bool numeric = true;
        std::vector<uint8_t> made;    /* the op that made each stacked value */
        std::vector<size_t> made_at;  /* and the step it stands at */
        for (size_t at = 0; at < e.size() && numeric; ++at) {
            const FormOp &f = e.code[at];
            PlanSide &side = e.side[at];
            bool last = at + 1 == e.size();
            switch (f.op) {
            case FLAT_NUM:
                made.push_back(f.op);
                made_at.push_back(at);
                break;
            case FLAT_VAR:
                side.index = name_index(qpl_form_name_at(form, f.slot));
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
            case FLAT_BNOT:
                made.back() = f.op;
                made_at.back() = at;
                break;
            case FLAT_ADD:
            case FLAT_SUB:
            case FLAT_MUL:
            case FLAT_DIV:
            case FLAT_BAND:
            case FLAT_BOR:
            case FLAT_POW:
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
                int argc = f.slot >= 0 && f.slot < code.calls ? qpl_form_site_argc(form, f.slot) : -1;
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
                    } else if (root == FLAT_CALL || bit_op(root)) {
                        /* An integer goes as its digits. */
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
    static StmtForm *code_of(QPL_STMT *st, int use, FormCode &code)
    {
        if (st->colons)
            return nullptr;
        StmtForm *form = qpl_stmt_form(st, use);
        return form && qpl_form_code(form, code) && code.calls == 0 ? form : nullptr;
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
    PlanExpr loop_expr(const StmtForm *form, const FormOp *from, const FormOp *to, Role role)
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
            const FormOp &f = e.code[at];
            PlanSide &side = e.side[at];
            switch (f.op) {
            case FLAT_NUM: stacked.push_back(S_NUMBER); break;
            case FLAT_VAR:
            case FLAT_LENGTH:
                side.index = name_index(qpl_form_name_at(form, f.slot));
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
                loop->texts.push_back(qpl_form_text_at(form, f.slot));
                side.right_index = static_cast<int>(loop->texts.size()) - 1;
                stacked.push_back(S_STRING);
                break;
            case FLAT_ELEM:
                side.index = name_index(qpl_form_name_at(form, f.slot));
                numeric = !stacked.empty() && stacked.back() == S_NUMBER;
                break;
            case FLAT_NEG:
            case FLAT_POS:
            case FLAT_BNOT: numeric = !stacked.empty() && stacked.back() == S_NUMBER; break;
            case FLAT_ADD:
            case FLAT_SUB:
            case FLAT_MUL:
            case FLAT_DIV:
            case FLAT_BAND:
            case FLAT_BOR:
            case FLAT_POW:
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
                if (numeric && ((stacked.back() != stacked[stacked.size() - 2] &&
                                 ((a == FLAT_VAR && b == FLAT_STR) || (a == FLAT_STR && b == FLAT_VAR) ||
                                  (a == FLAT_ELEM && b == FLAT_STR))) ||
                                (a == FLAT_ELEM && b == FLAT_VAR))) {
                    /* A name's text (or its occurrence's, the subscript
                       then on top) and a quoted string or a name: read at
                       the first of the three steps. */
                    PlanSide &first = e.side[at - 2];
                    const PlanSide &name = e.side[at - (a == FLAT_STR ? 1 : 2)];
                    const PlanSide &string = e.side[at - (a == FLAT_STR ? 2 : 1)];
                    PlanSide cmp;
                    cmp.index = name.index;
                    cmp.right_index = b == FLAT_VAR ? string.index : string.right_index;
                    cmp.flags = static_cast<uint8_t>(SIDE_TEXT_CMP | (a == FLAT_STR ? SIDE_STRING_LEFT : 0) |
                                                     (a == FLAT_ELEM ? SIDE_ELEM : 0) |
                                                     (b == FLAT_VAR ? SIDE_NAME_RIGHT : 0));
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
            e.int_root = root == FLAT_LENGTH || bit_op(root);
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
        case K_SETBKSTAT:
        /* Its handler does nothing: it is heard where it stands. */
        case K_CLOSE_CHAIN:
        /* Met outside their chain or block: their handlers tell the
           error. */
        case K_ELSE:
        case K_ELSEIF:
        case K_RBRACE: return true;
        default: return false;
        }
    }
    /* A statement run by its form for the use, or by its handler when it
       has none (or its form cannot finish). */
    int form_or_calc(QPL_STMT *st, int depth, int use)
    {
        Unit u;
        u.st = st;
        u.depth = depth;
        u.kind = U_STATEMENT;
        if (use && !st->colons && qpl_stmt_form(st, use)) {
            u.use = static_cast<uint8_t>(use);
            return add(std::move(u));
        }
        /* Read modules hold no step but their for's, no kind out of range
           and no break or next with a colon reference. */
        KORV_ASSERT(calc_kind(st->kind));
        return add(std::move(u));
    }
    int loop_unit(QPL_STMT *st, int depth)
    {
        Unit u;
        u.kind = U_LOOP;
        u.st = st;
        u.depth = depth;
        /* Its while and body, for the rounds a run makes itself where
           the loop's own plan does not run. */
        QPL_STMT *w = st->kind == K_FOR && st->next ? st->next->next : st;
        QPL_STMT *body = w ? w->next : nullptr;
        QPL_STMT *last = nullptr;
        /* A body running to the end of the text ends every round there:
           its rounds skip it only when its condition is false. */
        int rc = body ? qpl_skip_unit(body, &last) : SM_EOT;
        /* A for is always followed by its step and while, and no } is a
           body. */
        KORV_ASSERT(w && (rc == 0 || rc == SM_EOT));
        if (proc) {
            u.expr = expr_make(w, FAST_CONDITION, true);
        } else {
            Branch head;
            head.st = w;
            loop_condition(head);
            u.expr = std::move(head.cond);
        }
        u.units.push_back(body ? statement(body, depth) : end_unit(w, depth));
        /* Records closing a chain the body is, or the else and else if
           statements after its else that its handlers skip: in the round,
           for a debugger to hear them there. */
        if (!rc && body->kind == K_IF) {
            for (QPL_STMT *s = last->next; s && s->kind == K_CLOSE_CHAIN; s = s->next)
                u.units.push_back(form_or_calc(s, depth, 0));
            for (QPL_STMT *s = last->next; s && (s->kind == K_ELSE || s->kind == K_ELSEIF); s = last->next) {
                /* One running to the end of the text is left to the run
                   after the loop. */
                if (qpl_skip_unit(s->next, &last))
                    break;
                u.units.push_back(form_or_calc(s, depth, 0));
            }
        }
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
        FormCode code;
        StmtForm *form = st->colons ? nullptr : qpl_stmt_form(st, FAST_ASSIGN);
        if (!form || !qpl_form_code(form, code) || code.calls != 1 || !code.index->empty() || code.target < 0 ||
            code.code->empty() || code.code->back().op != FLAT_CALL)
            return -1;
        int argc = qpl_form_site_argc(form, 0);
        if (argc < 1 || argc > 2)
            return -1;
        const FormOp *from = begin_of(*code.code), *to = end_of(*code.code) - 1;
        /* The first argument ends where the stack last holds one value (a
           pair adds one value, and so never ends inside). */
        const FormOp *split = to;
        int depth_now = 0;
        for (const FormOp *at = from; at != to; ++at) {
            uint8_t op = at->op;
            if (op == FLAT_CALL)
                return -1;
            if (op == FLAT_NUM || op == FLAT_VAR || op == FLAT_LENGTH || op == FLAT_STR || op == FLAT_TEXT ||
                op == FLAT_PAIR)
                ++depth_now;
            else if (op != FLAT_NEG && op != FLAT_POS && op != FLAT_BNOT && op != FLAT_NOT && op != FLAT_ELEM)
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
        u.target = name_index(qpl_form_name_at(form, code.target));
        u.source = name_index(qpl_form_site_name(form, 0));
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
        FormCode code;
        if (assign) {
            int substring = substring_unit(st, depth);
            if (substring >= 0)
                return substring;
        }
        StmtForm *form = code_of(st, cat ? FAST_CAT : FAST_ASSIGN, code);
        if (!form)
            return form_or_calc(st, depth, cat ? FAST_CAT : FAST_ASSIGN);
        Unit u;
        u.kind = cat ? U_CAT : U_ASSIGN;
        u.st = st;
        u.depth = depth;
        u.use = cat ? FAST_CAT : FAST_ASSIGN;
        u.target = name_index(qpl_form_name_at(form, code.target));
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
        for (const FormOp &v : *code.values) {
            Piece p{v.op == FLAT_TEXT, 0};
            if (p.text) {
                loop->texts.push_back(qpl_form_text_at(form, v.slot));
                p.index = static_cast<int>(loop->texts.size()) - 1;
            } else {
                p.index = name_index(qpl_form_name_at(form, v.slot));
                uses += p.index == u.target;
            }
            u.pieces.push_back(p);
        }
        u.append = !u.pieces.empty() && !u.pieces[0].text && u.pieces[0].index == u.target && uses == 1;
        return add(std::move(u));
    }
    void loop_condition(Branch &b)
    {
        FormCode code;
        if (StmtForm *form = code_of(b.st, FAST_CONDITION, code)) {
            b.cond = loop_expr(form, begin_of(*code.code), end_of(*code.code), ROLE_CONDITION);
            b.cond.form = form;
        } else if (!b.st->colons) {
            b.cond.form = qpl_stmt_form(b.st, FAST_CONDITION);
        }
    }

    int own(QPL_STMT *st, int depth)
    {
        int count = 1;
        if (int kind = loop_control(st, &count)) {
            /* In a procedure's plan, outside every loop, its handler
               tells the error. */
            Unit u;
            u.kind = static_cast<uint8_t>(kind);
            u.st = st;
            u.depth = depth;
            u.target = count;
            return add(std::move(u));
        }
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
            if (st->colons || !qpl_stmt_form(st, FAST_VARS))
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
        FormCode code;
        if (!u.expr.form || !u.expr.numeric || !qpl_form_code(u.expr.form, code) || code.target < 0 ||
            !code.index->empty())
            return form_or_calc(st, depth, FAST_ASSIGN);
        const FormOp &root = u.expr.end[-1];
        bool arithmetic = root.op == FLAT_NUM || (root.op == FLAT_PAIR && arithmetic_op(root.pair)) ||
                          (root.op >= FLAT_NEG && root.op <= FLAT_DIV);
        if (!arithmetic)
            return form_or_calc(st, depth, FAST_ASSIGN);
        u.target = name_index(qpl_form_name_at(u.expr.form, code.target));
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

std::vector<int> form_reads(const LoopPlan &plan, const StmtForm *form)
{
    std::vector<int> reads;
    for (int k = 0; k < qpl_form_names_count(form); ++k) {
        const char *name = qpl_form_name_at(form, k);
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
            u.expr.reads = form_reads(plan, u.st->colons ? nullptr : qpl_stmt_form(u.st, u.use));
        if (u.kind == U_LOOP)
            u.expr.reads = form_reads(plan, u.expr.form);
        for (Branch &b : u.branches)
            b.cond.reads = form_reads(plan, b.cond.form);
    }
}
} // namespace

ProcPlan *qpl_plan_make(QPL_PROC *proc)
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
        if (s->kind == K_DEREF && !*s->text) {
            /* No parameters: the list's handler runs before the plan. */
            s = s->next;
        } else if (s->kind == K_DEREF && !qpl_stmt_form(s, FAST_PARAMS)) {
            /* A list no form takes: its handler binds the parameters as
               local variables before the plan, which no pure run reads. */
            plan->pure = PURE_NOT;
            s = s->next;
        } else if (s->kind == K_DEREF) {
            /* The parameters a call from a form leaves waiting. */
            plan->params = qpl_stmt_form(s, FAST_PARAMS);
            FormCode code;
            if (!qpl_form_code(plan->params, code))
                throw std::bad_alloc();
            for (int k = 0; k < code.slots; ++k)
                b.param_names.emplace_back(qpl_form_name_at(plan->params, k));
            plan->param_count = code.slots;
            s = s->next;
        }
        plan->start = s;
        while (s) {
            plan->top.push_back(b.statement(s, 0, true));
            QPL_STMT *last = nullptr;
            int rc = b.sequence_skip(s, &last);
            if (rc == SM_EOT)
                break; /* the statement runs to the end of the text */
            /* A closing brace opened in no block: its handler's error. */
            KORV_ASSERT(!rc || s->kind == K_RBRACE);
            if (rc)
                last = s;
            s = last->next;
        }
        plan->chains_most = b.chains_most;
        /* Nothing after the parameter list: the plan only binds them. */
        if (plan->top.empty()) {
            plan->pure = PURE_NOT;
            return plan;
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
LoopPlan *qpl_loop_plan_make(QPL_STMT *loop)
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
        plan->chains_most = b.chains_most;
        loop_reads(*plan);
    } catch (const std::bad_alloc &) {
        delete plan;
        return nullptr;
    }
    return plan;
}
