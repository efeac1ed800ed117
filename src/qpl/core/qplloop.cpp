/*
 * qplloop.cpp - whole loops run at once. Inside a plan's run only compiled
 * forms without calls run, so nothing can make, free or shadow a variable,
 * change the frame, the screen or an option: the variables are found once
 * per run. Numbers are evaluated by a postfix walk over the kept numbers of
 * the variables; any operand that is not a kept number sends the statement
 * to its form, which decides exactly as alone; a form that cannot finish
 * ends the run at its statement, untouched. Whole numbers the run stores
 * into locals stay in the run until something else would read them.
 */
#include "qplloop.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "korv/model/modelstate.h"
#include "qplfast.h"
#include "qplshape.h"

namespace {
enum : uint8_t { U_EXIT = UNIT_EXIT, U_BLOCK = UNIT_BLOCK, U_CHAIN = UNIT_CHAIN, U_ASSIGN = UNIT_OWN, U_CAT };
/* Names a plan may use, nesting of ifs and braces it follows, and values
   the number walk stacks. */
constexpr size_t NAMES_MAX = 32;
constexpr int OPEN_MAX = 16;
constexpr int STACK_MAX = 16;
constexpr int SITED_MISSES_MAX = 8;
constexpr double EXACT_WHOLE_LIMIT = 1e15;
constexpr double INT32_SPAN = 2147483648.0;
/* A variable this long holds the digits of any whole below 10^15. */
constexpr int ROOMY_LENGTH = 16;
static_assert(VAR_NUMBER_TEXT >= ROOMY_LENGTH);
/* Plan states of a while statement. */
enum : uint8_t { PLAN_UNSEEN = 0, PLAN_MADE = 1, PLAN_NONE = 2 };

struct LoopExpr {
    std::vector<FastFlatOp> ops; /* names as plan indexes */
    bool numeric = false;        /* the number walk can run it */
    bool length_root = false;    /* its value is an integer "@length" */
    bool pair = false;           /* two literals or names and one operator */
};

struct Piece {
    bool text;
    int index; /* the plan's text or name */
};

struct Branch {
    QPL_STMT *st = nullptr; /* if, else if or else */
    bool is_else = false;
    bool has_form = false;  /* a condition form without calls */
    LoopExpr cond;
    int body = -1;          /* unit */
};

struct Unit {
    uint8_t kind = U_EXIT;
    QPL_STMT *st = nullptr;
    int depth = 0; /* braces above the loop's own */
    int target = -1;
    LoopExpr expr;
    std::vector<Piece> pieces;
    bool append = false; /* a cat whose first value is its target, not used again */
    std::vector<Branch> branches;
    std::vector<int> units; /* of a brace block */
};
} // namespace

struct LoopPlan {
    LoopExpr cond;
    QPL_STMT *body_last = nullptr; /* where a body's run ends */
    int body = -1;
    std::vector<Unit> units;
    std::vector<std::string> names;
    std::vector<uint16_t> hashes;
    std::vector<std::string> texts;
    /* Forms with names in parentheses: a run starts only where each is a
       variable's substring (nothing in a run can make or free one). */
    std::vector<FastForm *> sited;
    /* Starts refused because a name in parentheses was no variable: a
       loop calling procedures is left to the statement loop after a few. */
    int sited_misses = 0;
};

void qpl_loop_free(LoopPlan *plan) { delete plan; }

namespace {
/* ---- making a plan ---- */

int name_index(LoopPlan &plan, const std::string &name)
{
    for (size_t k = 0; k < plan.names.size(); ++k)
        if (plan.names[k] == name)
            return static_cast<int>(k);
    plan.names.push_back(name);
    plan.hashes.push_back(qpl_global_hash(name.c_str()));
    return static_cast<int>(plan.names.size()) - 1;
}

/* The expression of a flattened form with the plan's name indexes, and
   whether the number walk can run it: numbers, names, "@length", signs and
   arithmetic, and a comparison only as the whole of a condition. */
LoopExpr expr_make(LoopPlan &plan, const FastFlat &flat, bool condition)
{
    LoopExpr e;
    int depth = 0;
    bool numeric = !flat.ops.empty();
    for (size_t k = 0; k < flat.ops.size(); ++k) {
        FastFlatOp op = flat.ops[k];
        bool last = k + 1 == flat.ops.size();
        switch (op.op) {
        case FLAT_NUM: ++depth; break;
        case FLAT_VAR:
        case FLAT_LENGTH:
            op.index = name_index(plan, flat.names[static_cast<size_t>(op.index)]);
            ++depth;
            break;
        case FLAT_NEG:
        case FLAT_POS: break;
        case FLAT_ADD:
        case FLAT_SUB:
        case FLAT_MUL:
        case FLAT_DIV: --depth; break;
        case FLAT_EQ:
        case FLAT_NE:
        case FLAT_LT:
        case FLAT_LE:
        case FLAT_GT:
        case FLAT_GE:
            --depth;
            numeric = numeric && condition && last;
            break;
        default: numeric = false; break;
        }
        if (depth > STACK_MAX)
            numeric = false;
        e.ops.push_back(op);
    }
    if (!condition && !e.ops.empty()) {
        uint8_t root = e.ops.back().op;
        /* A name alone is a text copied; a comparison a truth stored. */
        if (root == FLAT_VAR)
            numeric = false;
        e.length_root = root == FLAT_LENGTH;
    }
    e.numeric = numeric;
    auto leaf = [](uint8_t op) { return op == FLAT_NUM || op == FLAT_VAR || op == FLAT_LENGTH; };
    e.pair = numeric && e.ops.size() == 3 && leaf(e.ops[0].op) && leaf(e.ops[1].op) && e.ops[2].op >= FLAT_ADD;
    return e;
}

struct Builder : ShapeBuilder<Builder, Unit, Branch> {
    LoopPlan &plan;

    explicit Builder(LoopPlan &p) : ShapeBuilder(p.units), plan(p) {}

    /* The flattened form of a statement for a use, or false. */
    static bool flat_of(QPL_STMT *st, int use, FastFlat &flat)
    {
        if (st->colons)
            return false;
        FastForm *form = qpl_fast_form(st, use);
        return form && qpl_fast_flatten(form, flat) && !flat.calls;
    }
    /* A statement's form without calls that the number walk cannot take:
       the runner hands it to the form every time. */
    bool form_alone(QPL_STMT *st, int use)
    {
        FastForm *form = st->colons ? nullptr : qpl_fast_form(st, use);
        if (!form)
            return false;
        if (!qpl_fast_callless(form)) {
            if (!qpl_fast_sites_substring_shaped(form))
                return false;
            plan.sited.push_back(form);
        }
        return true;
    }
    /* An assignment or a cat into a name; anything else hands back. */
    int own(QPL_STMT *st, int depth)
    {
        bool cat = st->kind == K_CAT;
        FastFlat flat;
        if (!cat && (st->kind == K_MATH || st->kind == K_ASSIGN) && !flat_of(st, FAST_ASSIGN, flat) &&
            form_alone(st, FAST_ASSIGN)) {
            Unit u;
            u.kind = U_ASSIGN;
            u.st = st;
            u.depth = depth;
            /* No variable has the empty name: the unit always goes to the
               form, with no test of its own on the hot path. */
            u.target = name_index(plan, std::string());
            return add(std::move(u));
        }
        if ((!cat && st->kind != K_MATH && st->kind != K_ASSIGN) || !flat_of(st, cat ? FAST_CAT : FAST_ASSIGN, flat))
            return exit_unit(st, depth);
        Unit u;
        u.kind = cat ? U_CAT : U_ASSIGN;
        u.st = st;
        u.depth = depth;
        u.target = name_index(plan, flat.names[static_cast<size_t>(flat.target)]);
        if (!cat) {
            u.expr = expr_make(plan, flat, false);
            return add(std::move(u));
        }
        int uses = 0;
        for (const FastFlatOp &v : flat.values) {
            Piece p{v.op == FLAT_TEXT, 0};
            if (p.text) {
                plan.texts.push_back(flat.texts[static_cast<size_t>(v.index)]);
                p.index = static_cast<int>(plan.texts.size()) - 1;
            } else {
                p.index = name_index(plan, flat.names[static_cast<size_t>(v.index)]);
                uses += p.index == u.target;
            }
            u.pieces.push_back(p);
        }
        u.append = !u.pieces.empty() && !u.pieces[0].text && u.pieces[0].index == u.target && uses == 1;
        return add(std::move(u));
    }
    void condition(Branch &b)
    {
        FastFlat flat;
        b.has_form = flat_of(b.st, FAST_CONDITION, flat);
        if (b.has_form)
            b.cond = expr_make(plan, flat, true);
        else
            b.has_form = form_alone(b.st, FAST_CONDITION);
    }
};

LoopPlan *plan_make(QPL_STMT *loop)
{
    auto *plan = new (std::nothrow) LoopPlan{};
    if (!plan)
        return nullptr;
    try {
        FastFlat flat;
        if (loop->colons || !Builder::flat_of(loop, FAST_CONDITION, flat))
            throw std::bad_alloc();
        plan->cond = expr_make(*plan, flat, true);
        QPL_STMT *body = loop->next;
        if (!body || qpl_skip_unit(body, &plan->body_last))
            throw std::bad_alloc();
        Builder b(*plan);
        plan->body = b.statement(body, 0);
        if (!b.ok || plan->names.size() > NAMES_MAX)
            throw std::bad_alloc();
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

enum Step { STEP_ON, STEP_OUT };

struct Runner {
    LoopPlan &plan;
    QPL_FRAME *f;
    int base;           /* the frame's braces at the loop */
    bool direct;        /* whole results stored as digits without the service */
    bool writable = false; /* a cat's store went through once */
    long runs = 0;
    QPL_VAR *vars[NAMES_MAX] = {};
    bool local[NAMES_MAX] = {};
    ShapeOpen opens[OPEN_MAX] = {};
    int open_count = 0;
    QPL_STMT *out_at = nullptr; /* where the statement loop goes on */
    int out_braces = 0;
    /* Whole numbers stored into locals during the run are kept here and
       written as their pending numbers (the same record a store makes)
       before anything else reads the variable, and when the run ends:
       the loop's numbers then stay out of the variables' records. */
    double hot[NAMES_MAX] = {};
    bool is_hot[NAMES_MAX] = {};
    bool roomy[NAMES_MAX] = {}; /* any whole below 10^15 fits its length */
    bool listed[NAMES_MAX] = {}; /* in hot_list */
    int hot_list[NAMES_MAX] = {};
    int hot_count = 0;
    QPL_VAR *counter_var = nullptr; /* the for counter */
    int counter = -1;               /* its name in the plan, or -1 */

    void flush_one(int index)
    {
        if (!is_hot[index])
            return;
        is_hot[index] = false;
        qpl_fast_store_whole(vars[index], static_cast<long long>(hot[index]), true);
    }
    void flush()
    {
        for (int k = 0; k < hot_count; ++k) {
            flush_one(hot_list[k]);
            listed[hot_list[k]] = false;
        }
        hot_count = 0;
    }
    /* Keeps a whole number below 10^15 as a local's value when its
       digits fit; false when it must be stored at once. */
    bool keep_hot(int index, double whole)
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

    Step out(QPL_STMT *st, int depth)
    {
        out_at = st;
        out_braces = base + depth;
        return STEP_OUT;
    }

    /* A variable's kept number, as a form reads it; false when its text is
       not a kept number. */
    bool number(int index, double &d)
    {
        if (is_hot[index]) {
            d = hot[index];
            return true;
        }
        QPL_VAR *v = vars[index];
        if (!v)
            return false;
        VAR_NUMBER &n = v->number;
        if (n.kind != FAST_KIND_INTEGER && n.kind != FAST_KIND_DECIMAL)
            return false;
        if (!n.trusted) {
            size_t length = n.length;
            if (std::memcmp(v->desc.data, n.text, length) != 0 ||
                !(length == static_cast<size_t>(v->desc.elem_length) || v->desc.data[length] == 0))
                return false;
            if (local[index])
                n.trusted = 1;
        }
        d = n.kind == FAST_KIND_INTEGER ? n.integer : n.real;
        return true;
    }
    /* A variable's text and its length as a form reads it. */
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

    /* A literal or a name's number or length. */
    bool leaf(const FastFlatOp &op, double &d)
    {
        if (op.op == FLAT_NUM) {
            d = op.number;
            return true;
        }
        if (op.op == FLAT_VAR)
            return number(op.index, d);
        if (!vars[op.index])
            return false;
        d = length(op.index);
        return true;
    }
    /* An operator on two numbers; a comparison sets *compare. */
    static bool binary(uint8_t op, double &a, double b, int *compare)
    {
        if (op >= FLAT_EQ) {
            *compare = shape_ordered_truth(op, a, b);
            return true;
        }
        switch (op) {
        case FLAT_ADD: a += b; return true;
        case FLAT_SUB: a -= b; return true;
        case FLAT_MUL: a *= b; return true;
        default:
            if (b == 0.0)
                return false;
            a /= b;
            return true;
        }
    }

    /* The number walk: false when an operand is no kept number or a
       division is by zero (the form then decides). */
    bool walk(const LoopExpr &e, double &result, int *compare)
    {
        if (e.pair) {
            double b = 0;
            return leaf(e.ops[0], result) && leaf(e.ops[1], b) && binary(e.ops[2].op, result, b, compare);
        }
        return walk_stack(e, result, compare);
    }
    [[gnu::noinline]] bool walk_stack(const LoopExpr &e, double &result, int *compare)
    {
        double stack[STACK_MAX];
        int top = 0;
        for (const FastFlatOp &op : e.ops) {
            switch (op.op) {
            case FLAT_NUM:
            case FLAT_VAR:
            case FLAT_LENGTH:
                if (!leaf(op, stack[top]))
                    return false;
                ++top;
                break;
            case FLAT_NEG: stack[top - 1] = -stack[top - 1]; break;
            case FLAT_POS: break;
            default:
                --top;
                if (!binary(op.op, stack[top - 1], stack[top], compare))
                    return false;
                break;
            }
        }
        result = stack[0];
        return true;
    }
    /* A condition's truth: false when its form cannot decide. */
    bool condition(const LoopExpr &e, QPL_STMT *st, int *truth)
    {
        double value = 0;
        int compare = -1;
        if (e.numeric && walk(e, value, &compare)) {
            *truth = compare >= 0 ? compare : value != 0.0;
            ++runs;
            return true;
        }
        flush();
        return qpl_fast_condition(qpl_fast_form(st, FAST_CONDITION), f, truth);
    }

    Step assign(const Unit &u)
    {
        double value = 0;
        int compare = -1;
        QPL_VAR *target = vars[u.target];
        if (target && u.expr.numeric && walk(u.expr, value, &compare)) {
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
                return out(u.st, u.depth);
            ++runs;
            return STEP_ON;
        }
        flush();
        return qpl_fast_assign(qpl_fast_form(u.st, FAST_ASSIGN), f) ? STEP_ON : out(u.st, u.depth);
    }

    Step cat(const Unit &u)
    {
        QPL_VAR *target = vars[u.target];
        bool mine = writable && target && local[u.target];
        for (const Piece &p : u.pieces)
            mine = mine && (p.text || vars[p.index]);
        if (!mine) {
            /* The model's own store answers whether variables can be
               written here at all. */
            flush();
            if (!qpl_fast_cat(qpl_fast_form(u.st, FAST_CAT), f))
                return out(u.st, u.depth);
            writable = true;
            return STEP_ON;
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

    Step chain(const Unit &u)
    {
        for (size_t k = 0; k < u.branches.size(); ++k) {
            const Branch &b = u.branches[k];
            int truth = 1;
            if (!b.is_else) {
                if (!b.has_form || !condition(b.cond, b.st, &truth)) {
                    /* At an else if the chain's node is open already. */
                    if (k > 0)
                        opens[open_count++] = ShapeOpen{BK_IF_OPEN, base + u.depth};
                    return out(b.st, u.depth);
                }
            }
            if (!truth)
                continue;
            opens[open_count++] = ShapeOpen{b.is_else ? BK_ELSE : BK_IF_TAKEN, base + u.depth};
            if (run(b.body) == STEP_OUT)
                return STEP_OUT;
            --open_count;
            return STEP_ON;
        }
        return STEP_ON;
    }

    Step run(int index)
    {
        const Unit &u = plan.units[static_cast<size_t>(index)];
        switch (u.kind) {
        case U_ASSIGN: return assign(u);
        case U_CAT: return cat(u);
        case U_CHAIN:
            if (open_count >= OPEN_MAX - 1)
                return out(u.st, u.depth);
            return chain(u);
        case U_BLOCK:
            for (int inner : u.units)
                if (run(inner) == STEP_OUT)
                    return STEP_OUT;
            return STEP_ON;
        default: return out(u.st, u.depth);
        }
    }

    /* The frame as the statement loop would have it at out_at. */
    int hand_back()
    {
        flush();
        return qpl_shape_hand_back(f, out_at, out_braces, opens, open_count);
    }
};

/* The for step as its fast raise takes it: a local counter whose kept
   integer plus the step is a whole int. */
bool raise(Runner &r, BLOCK_NODE *node, QPL_FRAME *f, uint32_t generation)
{
    QPL_VAR *v = node->var;
    if (!v || node->var_frame != f || node->var_generation != generation || !node->var_local)
        return false;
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

bool qpl_loop_run(QPL_FRAME *f, int *rc)
{
    QPL_STMT *st = f->stmt;
    BLOCK_NODE *node = f->blocks;
    FastState &fs = qpl_fast_state();
    if (!fs.enabled || !node || node->loop != st || (node->kind != BK_FOR && node->kind != BK_WHILE) ||
        node->depth != f->braces || fs.tried_stmt || fs.replay_count || !model().current_screen ||
        (f->call_kind & CK_OUTSIDE))
        return false;
    if (st->loop_state == PLAN_UNSEEN) {
        st->loop = plan_make(st);
        st->loop_state = st->loop ? PLAN_MADE : PLAN_NONE;
    }
    LoopPlan *plan = st->loop;
    if (!plan || plan->sited_misses >= SITED_MISSES_MAX)
        return false;
    QplState &s = qpl_state();
    Runner r{*plan, f, f->braces, qpl_fast_digits_direct()};
    for (size_t k = 0; k < plan->names.size(); ++k) {
        const char *name = plan->names[k].c_str();
        /* Makes the frame's waiting parameters when the name is one. */
        QPL_VAR *v = qpl_local_find(f, name, plan->hashes[k]);
        r.local[k] = v != nullptr;
        if (!v && f->module_scope)
            v = qpl_scope_find(*f->module_scope, name, plan->hashes[k]);
        r.vars[k] = v && v->desc.count >= 1 ? v : nullptr;
    }
    for (FastForm *form : plan->sited)
        if (!qpl_fast_sites_data(form, f)) {
            ++plan->sited_misses;
            return false;
        }
    plan->sited_misses = 0;
    uint32_t generation = s.var_generation;
    for (size_t k = 0; k < plan->names.size(); ++k)
        r.roomy[k] = r.vars[k] && r.vars[k]->desc.elem_length >= ROOMY_LENGTH;
    bool ran = false;
    for (;;) {
        int truth = 0;
        if (!r.condition(plan->cond, st, &truth) || !truth) {
            /* The statement loop takes the while itself: a false condition
               skips the body and closes the loop there. */
            r.flush();
            f->stmt = st;
            break;
        }
        ran = true;
        if (r.run(plan->body) == STEP_OUT) {
            *rc = r.hand_back();
            break;
        }
        if (node->kind == BK_FOR) {
            if (raise(r, node, f, generation)) {
                ++r.runs;
            } else {
                r.flush();
                f->stmt = plan->body_last;
                if ((*rc = qpl_for_raise(node)) != 0)
                    break;
                if (s.var_generation != generation) {
                    f->stmt = st;
                    break;
                }
            }
        }
    }
    fs.runs += r.runs;
    fs.loops += ran;
    return ran;
}
