/*
 * qplproc.cpp - procedures run by plan. Only what has exactly the result
 * of the compiled forms is walked: literals, names whose text is a kept
 * number, signs, the four operations, one comparison as the whole of a
 * condition, and calls whose arguments are numbers made by arithmetic.
 * Anything else sends the statement back to the statement loop (its form
 * or the calculator) untouched; after calls were made, with their results
 * kept for the calculator, as a form does.
 */
#include "qplproc.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "korv/model/modelstate.h"
#include "qplfast.h"
#include "qplloop.h"
#include "qplplan.h"
#include "qplpure.h"
#include "qplshape.h"

using namespace qplplan;

void qpl_plan_free(ProcPlan *plan) { delete plan; }

namespace {
/* ---- making a plan ---- */

struct Builder : ShapeBuilder<Builder, Unit, Branch> {
    ProcPlan &plan;
    std::vector<std::string> param_names;

    explicit Builder(ProcPlan &p) : ShapeBuilder(p.units), plan(p) {}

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
        FastFlat flat;
        if (!form || !qpl_fast_flatten(form, flat) || flat.ops.empty())
            return e;
        e.form = form;
        e.calls = flat.calls;
        bool numeric = true;
        std::vector<uint8_t> made;    /* the op that made each stacked value */
        std::vector<size_t> made_at;  /* and where it stands in e.ops */
        for (size_t k = 0; k < flat.ops.size() && numeric; ++k) {
            const FastFlatOp &f = flat.ops[k];
            bool last = k + 1 == flat.ops.size();
            PlanOp op{f.op};
            op.number = f.number;
            size_t at = e.ops.size();
            switch (f.op) {
            case FLAT_NUM:
                made.push_back(f.op);
                made_at.push_back(at);
                break;
            case FLAT_VAR:
                op.index = name_index(flat.names[static_cast<size_t>(f.index)]);
                made.push_back(f.op);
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
                int argc = f.index >= 0 && static_cast<size_t>(f.index) < flat.arities.size()
                               ? flat.arities[static_cast<size_t>(f.index)]
                               : -1;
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
                        e.ops[root_at].number = NAME_ARG;
                        op.digits_args = true;
                        plan.name_args = true;
                    } else if (root == FLAT_CALL) {
                        op.digits_args = true;
                    }
                }
                op.argc = static_cast<uint8_t>(argc);
                op.index = f.index;
                made.push_back(f.op);
                made_at.push_back(at);
                break;
            }
            default: numeric = false; break;
            }
            if (made.size() > static_cast<size_t>(STACK_MAX))
                numeric = false;
            e.ops.push_back(op);
        }
        e.numeric = numeric && made.size() == 1;
        auto leaf = [](uint8_t op) { return op == FLAT_NUM || op == FLAT_VAR; };
        if (e.numeric && e.ops.size() == 1 && leaf(e.ops[0].op))
            e.shape = SHAPE_LEAF;
        if (e.numeric && e.ops.size() == 3 && leaf(e.ops[0].op) && leaf(e.ops[1].op) && e.ops[2].op >= FLAT_ADD)
            e.shape = SHAPE_PAIR;
        if (e.numeric && e.shape == SHAPE_WALK) {
            /* Two leaves and an arithmetic operator become one step. */
            std::vector<PlanOp> fused;
            for (size_t k = 0; k < e.ops.size(); ++k) {
                if (k + 2 < e.ops.size() && leaf(e.ops[k].op) && leaf(e.ops[k + 1].op) &&
                    e.ops[k + 2].op >= FLAT_ADD && e.ops[k + 2].op <= FLAT_DIV) {
                    PlanOp pair = e.ops[k];
                    pair.left_op = e.ops[k].op;
                    pair.op = OP_PAIR;
                    pair.right_op = e.ops[k + 1].op;
                    pair.right_index = e.ops[k + 1].index;
                    pair.right_number = e.ops[k + 1].number;
                    pair.pair_op = e.ops[k + 2].op;
                    k += 2;
                    if (k + 1 < e.ops.size() && e.ops[k + 1].op == FLAT_CALL && e.ops[k + 1].argc == 1) {
                        pair.op = OP_PAIR_CALL;
                        pair.call = e.ops[k + 1].index;
                        ++k;
                    }
                    fused.push_back(pair);
                    continue;
                }
                fused.push_back(e.ops[k]);
            }
            e.ops = std::move(fused);
        }
        return e;
    }

    int own(QPL_STMT *st, int depth)
    {
        switch (st->kind) {
        case K_RETURN: {
            if (!*st->text)
                return exit_unit(st, depth);
            Unit u;
            u.kind = U_RETURN;
            u.st = st;
            u.depth = depth;
            u.expr = expr_make(st, FAST_RETURN, false);
            if (!u.expr.form)
                return exit_unit(st, depth);
            return add(std::move(u));
        }
        case K_VARS: {
            /* Plain names declared by the statement's form. */
            if (st->colons || !qpl_fast_form(st, FAST_VARS))
                return exit_unit(st, depth);
            Unit u;
            u.kind = U_VARS;
            u.st = st;
            u.depth = depth;
            plan.declares = true;
            return add(std::move(u));
        }
        case K_ASSIGN:
        case K_MATH: return assignment(st, depth);
        default: return exit_unit(st, depth);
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
        FastFlat flat;
        if (!u.expr.form || !u.expr.numeric || !qpl_fast_flatten(u.expr.form, flat) || flat.target < 0)
            return exit_unit(st, depth);
        uint8_t root = u.expr.ops.back().op;
        bool arithmetic = root == FLAT_NUM || root == OP_PAIR || (root >= FLAT_NEG && root <= FLAT_DIV);
        if (!arithmetic)
            return exit_unit(st, depth);
        u.target = name_index(flat.names[static_cast<size_t>(flat.target)]);
        return add(std::move(u));
    }
    void condition(Branch &b) { b.cond = expr_make(b.st, FAST_CONDITION, true); }
};

ProcPlan *plan_make(QPL_PROC *proc)
{
    if (!proc->header || (proc->flags & PF_STRING) || !proc->first)
        return nullptr;
    auto *plan = new (std::nothrow) ProcPlan{};
    if (!plan)
        return nullptr;
    try {
        plan->real = (proc->flags & PF_REAL) != 0;
        Builder b(*plan);
        QPL_STMT *s = proc->first;
        if (s->kind == K_DEREF) {
            /* The parameters a call from a form leaves waiting. */
            plan->params = qpl_fast_form(s, FAST_PARAMS);
            FastFlat flat;
            if (!plan->params || !qpl_fast_flatten(plan->params, flat))
                throw std::bad_alloc();
            b.param_names = flat.names;
            plan->param_count = static_cast<int>(flat.names.size());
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
        /* A body that hands back at once gains nothing from a plan. */
        if (!b.ok || plan->top.empty() || plan->units[static_cast<size_t>(plan->top[0])].kind == U_EXIT)
            throw std::bad_alloc();
        const Unit &first = plan->units[static_cast<size_t>(plan->top[0])];
        auto direct = [](const PlanExpr &e) { return e.numeric && !e.calls && e.shape != SHAPE_WALK; };
        if (first.kind == U_CHAIN && first.branches.size() == 1 && !first.branches[0].is_else &&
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

/* ---- running a plan ---- */

enum Step { STEP_ON, STEP_OUT, STEP_DONE };

/* The results of the calls one statement made, kept until it finishes. */
struct Kept {
    int count = 0;
    QPL_VALUE values[FAST_CALLS_KEPT];
};

struct Runner {
    const ProcPlan &plan;
    QPL_FRAME *f;
    QPL_VALUE *result;
    long runs = 0;
    ShapeOpen opens[OPEN_MAX]; /* the first open_count are set */
    int open_count = 0;
    QPL_STMT *out_at = nullptr; /* where the statement loop goes on */
    int out_braces = 0;
    /* The locals found for the first names, in a plan that declares them:
       nothing but a declaration makes or frees a local during the run (a
       callee reaches none). Bit k of looked: locals[k] is set. */
    static constexpr int LOCALS_KEPT = 8;
    QPL_VAR *locals[LOCALS_KEPT];
    uint8_t looked = 0;

    Runner(const ProcPlan &p, QPL_FRAME *frame, QPL_VALUE *value) : plan(p), f(frame), result(value) {}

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
        out_braces = depth;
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
        bool local = v != nullptr;
        if (!v) {
            if (calls || !f->module_scope)
                return false;
            v = qpl_scope_find(*f->module_scope, plan.names[static_cast<size_t>(index)].c_str(),
                               plan.hashes[static_cast<size_t>(index)]);
        }
        if (!v || v->desc.count < 1)
            return false;
        VAR_NUMBER &n = v->number;
        if (n.kind != FAST_KIND_INTEGER && n.kind != FAST_KIND_DECIMAL)
            return false;
        if (!n.trusted) {
            size_t length = n.length;
            if (std::memcmp(v->desc.data, n.text, length) != 0 ||
                !(length == static_cast<size_t>(v->desc.elem_length) || v->desc.data[length] == 0))
                return false;
            if (local)
                n.trusted = 1;
        }
        d = n.kind == FAST_KIND_INTEGER ? n.integer : n.real;
        return true;
    }

    /* The walk: false when an operand is no kept number, a division is by
       zero or a call cannot be made or gives no number (kept.count tells
       whether calls were made before). */
    bool leaf(const PlanOp &op, bool calls, double &d)
    {
        if (op.op == FLAT_NUM) {
            d = op.number;
            return true;
        }
        return name_number(op.index, calls, d);
    }
    [[gnu::always_inline]] bool walk(const PlanExpr &e, double &value, int *compare, Kept &kept)
    {
        if (e.shape == SHAPE_LEAF)
            return leaf(e.ops[0], false, value);
        if (e.shape == SHAPE_PAIR) {
            double b = 0;
            return leaf(e.ops[0], false, value) && leaf(e.ops[1], false, b) && plan_apply(e.ops[2].op, value, b, compare);
        }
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
        return plan_walk(
            e, value, compare,
            [&](uint8_t kind, double number, int index, int, double &d) __attribute__((always_inline)) {
                if (kind == FLAT_NUM) {
                    d = number;
                    return true;
                }
                if (number == NAME_ARG)
                    return name_arg(index, d);
                return name_number(index, e.calls, d);
            },
            [&](const PlanOp &op, bool pair, double *stack, int &top) __attribute__((always_inline)) {
                if (!pair && op.digits_args && !digits_args_hold(stack + top - op.argc, op.argc))
                    return false;
                return call_step(e, pair ? op.call : op.index, pair ? 1 : op.argc, stack, top, kept);
            });
    }

    /* A condition's truth; STEP_OUT when the statement goes back. */
    Step condition(const Branch &b, int depth, int *truth)
    {
        const PlanExpr &e = b.cond;
        if (e.numeric) {
            Kept kept;
            double value = 0;
            int compare = -1;
            if (e.calls)
                f->stmt = b.st;
            if (walk(e, value, &compare, kept)) {
                *truth = compare >= 0 ? compare : value != 0.0;
                ++runs;
                return STEP_ON;
            }
            if (kept.count)
                return out_after_calls(b.st, depth, kept);
        }
        /* Without calls, the form decides as it would alone. */
        if (e.form && !e.calls && qpl_fast_condition(qpl_fast_form(b.st, FAST_CONDITION), f, truth))
            return STEP_ON;
        return out(b.st, depth);
    }

    Step ret(const Unit &u)
    {
        const PlanExpr &e = u.expr;
        if (e.numeric) {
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
                        return out_after_calls(u.st, u.depth, kept);
                    result->type = QV_INT;
                    result->v.integer = static_cast<int32_t>(value);
                }
                ++runs;
                return STEP_DONE;
            }
            if (kept.count)
                return out_after_calls(u.st, u.depth, kept);
        }
        if (!e.calls && qpl_fast_return(qpl_fast_form(u.st, FAST_RETURN), f, result))
            return STEP_DONE;
        return out(u.st, u.depth);
    }

    /* Declarations by the statement's form. */
    Step vars(const Unit &u)
    {
        QPL_EXEC_CTX ctx{};
        ctx.frame = f;
        ctx.result = result;
        ctx.text = u.st->text;
        ctx.cursor = u.st->text;
        looked = 0;
        if (!qpl_fast_vars(qpl_fast_form(u.st, FAST_VARS), ctx))
            return out(u.st, u.depth);
        return STEP_ON;
    }

    /* An assignment into a local of the frame, which no callee reaches. */
    Step assign(const Unit &u)
    {
        QPL_VAR *target = local_find(u.target);
        if (!target || target->desc.count < 1)
            return out(u.st, u.depth);
        const PlanExpr &e = u.expr;
        Kept kept;
        double value = 0;
        int compare = -1;
        if (e.calls)
            f->stmt = u.st;
        if (!walk(e, value, &compare, kept) || !qpl_fast_store_number(target, false, 0, value, true))
            return kept.count ? out_after_calls(u.st, u.depth, kept) : out(u.st, u.depth);
        ++runs;
        return STEP_ON;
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
        opens[open_count++] = ShapeOpen{BK_IF_TAKEN, u.depth};
        return ret(body);
    }

    Step chain(const Unit &u)
    {
        for (size_t k = 0; k < u.branches.size(); ++k) {
            const Branch &b = u.branches[k];
            int truth = 1;
            if (!b.is_else && condition(b, u.depth, &truth) == STEP_OUT) {
                /* At an else if the chain's node is open already. */
                if (k > 0)
                    opens[open_count++] = ShapeOpen{BK_IF_OPEN, u.depth};
                return STEP_OUT;
            }
            if (!truth)
                continue;
            opens[open_count++] = ShapeOpen{b.is_else ? BK_ELSE : BK_IF_TAKEN, u.depth};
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
        case U_RETURN: return ret(u);
        case U_VARS: return vars(u);
        case U_ASSIGN: return assign(u);
        case U_CHAIN:
            if (open_count >= OPEN_MAX - 1)
                return out(u.st, u.depth);
            return chain(u);
        case U_BLOCK:
            for (int inner : u.units) {
                Step step = run(inner);
                if (step != STEP_ON)
                    return step;
            }
            return STEP_ON;
        default: return out(u.st, u.depth);
        }
    }

    /* The frame as the statement loop would have it at out_at. */
    int hand_back() { return qpl_shape_hand_back(f, out_at, out_braces, opens, open_count); }
};
} // namespace

namespace {
[[gnu::always_inline]] inline int plan_steps(QPL_FRAME *f, const ProcPlan *plan, QPL_VALUE *result, int *rc)
{
    FastState &fs = qpl_fast_state();
    Runner r(*plan, f, result);
    Step step = STEP_ON;
    size_t from = 0;
    if (plan->guard >= 0) {
        step = r.guard(plan->units[static_cast<size_t>(plan->guard)]);
        from = 1;
    }
    for (size_t k = from; k < plan->top.size() && step == STEP_ON; ++k)
        step = r.run(plan->top[k]);
    fs.runs += r.runs;
    if (step == STEP_OUT) {
        *rc = r.hand_back();
        return PLAN_HANDED;
    }
    /* Returned, or ran to the end with the result untouched. */
    f->stmt = nullptr;
    return PLAN_DONE;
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
    if (!plan || f->stmt != plan->start || (f->lazy && f->lazy != plan->params))
        return PLAN_NOT_RUN;
    ++fs.plans;
    /* Numbers over numbers all the way down: no frames needed. */
    bool given_up = false;
    if (plan->pure != PURE_NOT && !plan->pure_failed && !plan->pure_given_up) {
        if (qpl_pure_run(f, *proc->plan, result)) {
            f->stmt = nullptr;
            return PLAN_DONE;
        }
        given_up = plan->pure_given_up;
    }
    int ran = plan_steps(f, plan, result, rc);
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
