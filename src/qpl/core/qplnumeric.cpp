/*
 * qplnumeric.cpp - pure numeric runs. Each step is the plan runner's step
 * (qplrunner.cpp) for what a pure plan holds, and each call stands for
 * qpl_form_plan_call with whole-number arguments: the callee's plan run
 * over its waiting parameters, in a frame that would look up names as the
 * starting frame does.
 */
#include "qplnumeric.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

#include "korv/foundation/options.h"
#include "korv/foundation/osstack.h"
#include "korv/model/modelstate.h"
#include "korv/model/numbers.h"
#include "korv/qpl/fnbridge.h"
#include "qplstmtform.h"
#include "qplplan.h"
#include "qplpush.h"

namespace {
using namespace qplplan;

NumericState pure_state_record;

/* Procedures one pure run takes in. */
constexpr int PURE_PROCS_MAX = 8;
/* Calls deep a pure run goes at most. */
constexpr int PURE_DEPTH_MAX = 256;
/* Stack one level of planned calls takes at most (about 1.3 KB, 2.8 KB with
   the sanitizers), with room to spare, and at least what the frame guard
   keeps: a pure run goes only as deep as the plans go without the guard
   refusing a frame. Twice the guard's room: follows it if it grows. */
constexpr long long LEVEL_STACK = 8 * 1024;
constexpr long long GUARD_KEPT = 2 * static_cast<long long>(QPL_STACK_KEPT);
/* Below this depth a pure run is not worth starting. */
constexpr int PURE_DEPTH_MIN = 8;
/* Up to this many arguments a plan's call always has room for their
   digits in the frame. */
constexpr int ARGS_ALWAYS_FIT = 3;
constexpr double INT32_SPAN = 2147483648.0;
/* Locals a pure run keeps, read by leaves as parameters past the last. */
constexpr int PURE_LOCALS_MAX = 8;
constexpr int LOCAL_BASE = FRAME_PARAMS_MAX;
static_assert(LOCAL_BASE + PURE_LOCALS_MAX <= INT8_MAX);
/* A local of this length or more holds any whole number's digits below
   10^15 with its sign. */
constexpr int LOCAL_ROOMY = 16;
constexpr double EXACT_WHOLE_LIMIT = 1e15;

/* ---- which plans can run pure ---- */

/* Whether a leaf is a literal, one of the procedure's parameters or one of
   its pure locals (kept in param, locals from LOCAL_BASE on). */
bool leaf_pure(const ProcPlan &p, uint8_t op, int index, int8_t &param)
{
    if (op == FLAT_NUM)
        return true;
    if (op != FLAT_VAR)
        return false;
    auto at = static_cast<size_t>(index);
    int k = p.param_of[at];
    /* A parameter past those a call can give never reads as a number. */
    if (k >= LOCAL_BASE)
        return false;
    if (k < 0) {
        if (at >= p.local_of.size() || p.local_of[at] < 0)
            return false;
        k = LOCAL_BASE + p.local_of[at];
    }
    param = static_cast<int8_t>(k);
    return true;
}

/* The locals declared by the first units of top: plain names, none a
   parameter, each with room for a whole number's digits; read and written
   only by the units after them, so that every name the plan reads is
   found as the run keeps it. False when the plan cannot run pure so. */
bool locals_shape(ProcPlan &p)
{
    p.pure_first = 0;
    p.local_of.assign(p.names.size(), -1);
    p.local_names.clear();
    int count = 0;
    while (p.pure_first < p.top.size()) {
        const Unit &u = p.units[static_cast<size_t>(p.top[p.pure_first])];
        if (u.kind != U_VARS)
            break;
        const StmtForm *form = qpl_stmt_form(u.st, FAST_VARS);
        int n = qpl_form_vars_count(form);
        if (!n)
            return false;
        for (int k = 0; k < n; ++k) {
            int length = 0, occurrences = 0;
            const char *name = qpl_form_vars_decl(form, k, &length, &occurrences);
            if (occurrences > 1 || (length && length < LOCAL_ROOMY) || qpl_form_param_named(p.params, name))
                return false;
            bool known = false;
            for (const std::string &seen : p.local_names)
                known = known || seen == name;
            if (known)
                continue;
            if (count == PURE_LOCALS_MAX)
                return false;
            p.local_names.emplace_back(name);
            for (size_t at = 0; at < p.names.size(); ++at)
                if (p.names[at] == name)
                    p.local_of[at] = static_cast<int8_t>(count);
            ++count;
        }
        ++p.pure_first;
    }
    return true;
}

bool expr_pure(ProcPlan &p, PlanExpr &e)
{
    if (!e.numeric || !e.form)
        return false;
    int calls = 0;
    for (size_t k = 0; k < e.size(); ++k) {
        const FormOp &op = e.code[k];
        PlanSide &side = e.side[k];
        switch (op.op) {
        case FLAT_VAR:
            if (!leaf_pure(p, FLAT_VAR, side.index, side.param))
                return false;
            break;
        case FLAT_PAIR:
            if (!leaf_pure(p, op.left_op, side.index, side.param) ||
                !leaf_pure(p, op.right_op, side.right_index, side.right_param))
                return false;
            break;
        default: break;
        }
        if (op.op != FLAT_CALL)
            continue;
        int argc = side.argc;
        if (argc > FRAME_PARAMS_MAX || argc > FAST_CALL_ARGS || ++calls > FAST_CALLS_KEPT ||
            p.pure_sites.size() >= static_cast<size_t>(INT16_MAX))
            return false;
        /* A local of the name would make it a substring. */
        for (const std::string &local : p.local_names)
            if (local == qpl_form_site_name(e.form, op.slot))
                return false;
        side.site = static_cast<int16_t>(p.pure_sites.size());
        p.pure_sites.push_back(PureSite{e.form, op.slot, argc, nullptr});
    }
    e.first_keep();
    return true;
}

bool unit_pure(ProcPlan &p, int index)
{
    Unit &u = p.units[static_cast<size_t>(index)];
    switch (u.kind) {
    case U_RETURN: return expr_pure(p, u.expr);
    case U_ASSIGN: {
        auto at = static_cast<size_t>(u.target);
        return at < p.local_of.size() && p.local_of[at] >= 0 && expr_pure(p, u.expr);
    }
    case U_CHAIN:
        /* A branch after the else: its handler may refuse it. */
        for (Branch &b : u.branches)
            if (b.trailing || (!b.is_else && !expr_pure(p, b.cond)) || !unit_pure(p, b.body))
                return false;
        return true;
    case U_BLOCK:
        for (int inner : u.units)
            if (!unit_pure(p, inner))
                return false;
        return true;
    default: return false;
    }
}

void shape(ProcPlan &p)
{
    p.pure = PURE_NOT;
    p.pure_sites.clear();
    if (!p.params)
        return;
    try {
        if (!locals_shape(p))
            return;
        for (size_t k = p.pure_first; k < p.top.size(); ++k)
            if (!unit_pure(p, p.top[k])) {
                p.pure_sites.clear();
                return;
            }
    } catch (const std::bad_alloc &) {
        p.pure_sites.clear();
        return;
    }
    p.pure = PURE_SHAPED;
}

/* ---- running ---- */

enum Flow { FLOW_ON, FLOW_RETURNED, FLOW_GIVE_UP };

struct Pure {
    long calls = 0; /* plans run by calls, each a call made */
    long runs = 0;  /* conditions and returns decided */
    int depth = 0;
    int depth_max = 0;

    /* Whole numbers the run's assignments store are written as digits. */
    bool digits_direct = false;

    /* The locals of the level running, those whose bit is set in assigned;
       a level with locals sets them for its run and puts them back after. */
    double *locals = nullptr;
    unsigned assigned = 0;

    /* A procedure's run over its parameters: the first given are set. */
    struct Level {
        const ProcPlan &plan;
        const double *params;
        int given;
    };

    bool leaf(const Level &l, uint8_t op, int param, double number, double &d)
    {
        if (op == FLAT_NUM) {
            d = number;
            return true;
        }
        if (param < l.given) {
            d = l.params[param];
            return true;
        }
        return local(param, d);
    }

    /* Whether an argument is a whole number a plan's call writes as its
       digits; then made that whole value (no negative zero). */
    static bool arg_whole(double &d)
    {
        if (!(std::fabs(d) < INT32_SPAN) || d != static_cast<double>(static_cast<int32_t>(d)))
            return false;
        d = static_cast<int32_t>(d);
        return true;
    }

    /* As the plan's call with whole-number arguments: its result in out,
       false to give up. The arguments are made what the callee's waiting
       parameters read (a whole number's value: no negative zero). */
    [[gnu::always_inline]] bool call(const PureSite &s, double *args, int argc, double &out)
    {
        if (argc == 1) {
            if (!arg_whole(args[0]))
                return false;
        } else {
            int bytes = 1;
            for (int k = 0; k < argc; ++k) {
                if (!arg_whole(args[k]))
                    return false;
                if (argc > ARGS_ALWAYS_FIT)
                    bytes += static_cast<int>(sizeof(char *)) + qpl_form_digits_of(static_cast<int32_t>(args[k])) + 1;
            }
            if (bytes > FRAME_ARGS_ROOM)
                return false;
        }
        if (depth >= depth_max)
            return false;
        const ProcPlan &callee = *s.callee;
        ++depth;
        ++calls;
        double value = 0;
        Flow flow = body(callee, args, argc < callee.param_count ? argc : callee.param_count, value);
        --depth;
        if (flow == FLOW_GIVE_UP)
            return false;
        out = flow == FLOW_RETURNED ? value : 0.0;
        return true;
    }

    [[gnu::always_inline]] bool walk(const Level &l, const PlanExpr &e, double &value, int *compare)
    {
        const FormOp *code = e.code;
        if (e.shape == SHAPE_LEAF)
            return leaf(l, code->op, e.first.param, code->number, value);
        if (e.shape == SHAPE_PAIR) {
            double b = 0;
            return leaf(l, code->left_op, e.first.param, code->number, value) &&
                   leaf(l, code->right_op, e.first.right_param, code->right_number, b) &&
                   plan_apply(code->pair, value, b, compare);
        }
        return walk_stack(l, e, value, compare);
    }

    bool walk_stack(const Level &l, const PlanExpr &e, double &value, int *compare)
    {
        const std::vector<PureSite> &sites = l.plan.pure_sites;
        return plan_walk(
            e, value, compare,
            [&](uint8_t kind, double number, int, int param, double &d) __attribute__((always_inline)) { return leaf(l, kind, param, number, d); },
            [&](const FormOp &, const PlanSide &side, bool pair, double *stack, int &top) __attribute__((always_inline)) {
                int argc = pair ? 1 : side.argc;
                top -= argc;
                if (!call(sites[static_cast<size_t>(side.site)], &stack[top], argc, stack[top]))
                    return false;
                ++top;
                return true;
            });
    }

    Flow run(const Level &l, int index, double &value)
    {
        const Unit &u = l.plan.units[static_cast<size_t>(index)];
        switch (u.kind) {
        case U_RETURN: {
            int compare = -1;
            if (!walk(l, u.expr, value, &compare))
                return FLOW_GIVE_UP;
            if (!l.plan.real) {
                if (!(std::fabs(value) <= INT_LIMIT_WHOLE && value == static_cast<double>(static_cast<int64_t>(value))))
                    return FLOW_GIVE_UP;
                value = static_cast<int32_t>(value);
            }
            ++runs;
            return FLOW_RETURNED;
        }
        case U_CHAIN:
            for (const Branch &b : u.branches) {
                if (!b.is_else) {
                    double truth = 0;
                    int compare = -1;
                    if (!walk(l, b.cond, truth, &compare))
                        return FLOW_GIVE_UP;
                    ++runs;
                    if (!(compare >= 0 ? compare : truth != 0.0))
                        continue;
                }
                return run(l, b.body, value);
            }
            return FLOW_ON;
        case U_BLOCK:
            for (int inner : u.units) {
                Flow flow = run(l, inner, value);
                if (flow != FLOW_ON)
                    return flow;
            }
            return FLOW_ON;
        default: return u.kind == U_ASSIGN ? assign(l, u) : FLOW_GIVE_UP;
        }
    }

    /* Stored as the plan's assignment stores a whole number (its digits,
       read back as the same number); anything else the plan would store
       otherwise. */
    [[gnu::noinline]] Flow assign(const Level &l, const Unit &u)
    {
        double stored = 0;
        int compare = -1;
        if (!digits_direct || !walk(l, u.expr, stored, &compare) || stored != std::trunc(stored) ||
            !(std::fabs(stored) < EXACT_WHOLE_LIMIT))
            return FLOW_GIVE_UP;
        int slot = l.plan.local_of[static_cast<size_t>(u.target)];
        locals[slot] = static_cast<double>(static_cast<long long>(stored));
        assigned |= 1u << slot;
        ++runs;
        return FLOW_ON;
    }

    /* A local never assigned reads as no number, as does a parameter not
       given. */
    [[gnu::noinline]] bool local(int param, double &d)
    {
        int slot = param - LOCAL_BASE;
        if (slot < 0 || !(assigned & (1u << slot)))
            return false;
        d = locals[slot];
        return true;
    }

    Flow steps(const Level &l, size_t first, double &value)
    {
        const int *end = l.plan.top.data() + l.plan.top.size();
        for (const int *k = l.plan.top.data() + first; k != end; ++k) {
            Flow flow = run(l, *k, value);
            if (flow != FLOW_ON)
                return flow;
        }
        return FLOW_ON;
    }

    /* The declarations before pure_first make the locals, empty. */
    [[gnu::noinline]] Flow body_with_locals(const ProcPlan &plan, const double *params, int given, double &value)
    {
        double own[PURE_LOCALS_MAX];
        double *outer = locals;
        unsigned outer_assigned = assigned;
        locals = own;
        assigned = 0;
        Flow flow = steps(Level{plan, params, given}, plan.pure_first, value);
        locals = outer;
        assigned = outer_assigned;
        return flow;
    }

    Flow body(const ProcPlan &plan, const double *params, int given, double &value)
    {
        if (plan.pure_first) [[unlikely]]
            return body_with_locals(plan, params, given, value);
        return steps(Level{plan, params, given}, 0, value);
    }
};

/* What the calls of a pure run's plans reach. */
enum Reach { REACH_ALL, REACH_NOT_YET, REACH_NEVER };

/* Finds what every call of the plans taken in reaches from f. REACH_NOT_YET:
   a callee's plan is not made yet (its first run makes it); REACH_NEVER:
   some call would not be made as a pure run makes it. */
Reach sites_resolve(QPL_FRAME *f, ProcPlan &start)
{
    ProcPlan *taken[PURE_PROCS_MAX] = {&start};
    int count = 1;
    for (int k = 0; k < count; ++k) {
        ProcPlan &p = *taken[k];
        for (PureSite &s : p.pure_sites) {
            QPL_PROC *proc = qpl_form_site_numeric(s.form, s.call, s.argc, f, p.params);
            if (proc && proc->plan_state == PLAN_UNSEEN)
                return REACH_NOT_YET;
            if (!proc || proc->plan_state != PLAN_MADE || !proc->plan)
                return REACH_NEVER;
            ProcPlan &callee = *proc->plan;
            if (callee.pure == PURE_UNSEEN)
                shape(callee);
            if (callee.pure != PURE_SHAPED)
                return REACH_NEVER;
            s.callee = &callee;
            int seen = 0;
            while (seen < count && taken[seen] != &callee)
                ++seen;
            if (seen == count) {
                if (count == PURE_PROCS_MAX)
                    return REACH_NEVER;
                taken[count++] = &callee;
            }
        }
    }
    return REACH_ALL;
}

/* How deep the plans would go from here before the frame guard refuses a
   frame, as far as a pure run needs to know. */
int depth_allowed()
{
    long long room = os_stack_room();
    if (room < 0)
        return PURE_DEPTH_MAX;
    long long levels = (room - GUARD_KEPT) / LEVEL_STACK;
    return levels < PURE_DEPTH_MAX ? static_cast<int>(levels < 0 ? 0 : levels) : PURE_DEPTH_MAX;
}
} // namespace

NumericState &qpl_numeric_state() { return pure_state_record; }

bool qpl_numeric_run(QPL_FRAME *f, ProcPlan &plan, QPL_VALUE *result)
{
    if (plan.pure == PURE_UNSEEN)
        shape(plan);
    NumericState &ps = qpl_numeric_state();
    FormState &fs = qpl_form_state();
    /* Only a frame its callees' frames are like: waiting parameters, the
       call kind of a call found in the caller's code. */
    if (plan.pure != PURE_SHAPED || plan.pure_sites.empty() || !ps.enabled || !f->lazy || f->lazy != plan.params ||
        f->call_kind != 0 || fs.replay_count || qpl_debugger_hook_cell() || !model().current_screen)
        return false;
    /* The plans' calls write whole numbers as their digits only so. */
    int places = option_value(DECIMAL_PLACES);
    if (!(places == PRECISION_ANY || places == 0))
        return false;
    double params[FRAME_PARAMS_MAX];
    int given = f->lazy_given;
    for (int k = 0; k < given; ++k) {
        if (!qpl_frame_param_number(f, k))
            return false;
        const FRAME_PARAM &p = f->params[k];
        /* A name passed on goes as its text: the plans take it only where
           that is its integer's digits (as every level below writes it). */
        if (plan.name_args && (p.kind != FAST_KIND_INTEGER || p.length != qpl_form_digits_of(p.integer)))
            return false;
        params[k] = p.real;
    }
    Pure pure;
    pure.digits_direct = qpl_form_digits_direct();
    /* Each level stands for a frame the plans would push. */
    pure.depth_max = std::min(depth_allowed(), QPL_DEPTH_MAX - qpl_state().depth);
    if (pure.depth_max < PURE_DEPTH_MIN)
        return false;
    ++ps.looked_up;
    if (Reach reach = sites_resolve(f, plan); reach != REACH_ALL) {
        /* Not tried again at every call of a recursion that is no pure
           run: what the calls find changes seldom. */
        if (reach == REACH_NEVER)
            plan.pure_failed = true;
        return false;
    }
    double value = 0;
    Flow flow = pure.body(plan, params, given, value);
    if (flow == FLOW_GIVE_UP) {
        /* Every level of the plan's run would try again. */
        plan.pure_given_up = true;
        ++ps.given_up;
        return false;
    }
    ++ps.runs;
    fs.runs += pure.runs;
    fs.calls += pure.calls;
    fs.plans += pure.calls;
    if (flow == FLOW_RETURNED) {
        if (plan.real) {
            result->type = QV_REAL;
            result->v.real = value;
        } else {
            result->type = QV_INT;
            result->v.integer = static_cast<int32_t>(value);
        }
    }
    return true;
}
