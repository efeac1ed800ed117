/*
 * qplrunner.cpp - the plan runner, of procedures from their start and of
 * loops from their while. Only what has exactly the result of the
 * compiled forms is walked: literals, names whose text is a kept number,
 * signs, the four operations, one comparison as the whole of a condition,
 * "@length" of a name in a loop, and in a procedure calls whose arguments
 * are numbers made by arithmetic. Anything else runs by its form or its
 * handler where it stands; after calls were made, with their results kept
 * for the calculator, as a form does. A loop's run makes no call, so it
 * finds every name once, and keeps the whole numbers it stores into locals
 * until something else reads them. A procedure's run in handler mode runs
 * every statement by its handler, heard by the debugger hook.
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

#include "korv/executive/exec.h"
#include "korv/foundation/shorttext.h"
#include "korv/model/modelstate.h"
#include "korv/qpl/fnbridge.h"
#include "qplstmtform.h"
#include "qplplan.h"
#include "qplnumeric.h"
#include "qplshape.h"

using namespace qplplan;

namespace {
/* Names whose records a loop's run keeps in its own frame (more on the
   heap). */
constexpr size_t LOOP_NAMES_KEPT = 32;

/* ---- running a plan ---- */

/* STEP_END: a statement ended the procedure (its error shown, or its
   handler ended it). */
enum Step { STEP_ON, STEP_DONE, STEP_END, STEP_NEXT, STEP_BREAK };

bool loop_plan_run(QPL_FRAME *f, QPL_VALUE *result, int *rc, bool *ended, int *left, int enclosing);

/* The error rc at f->stmt (null: shown with no statement) ends the
   procedure: -1 its result. */
void stmt_error_show(QPL_FRAME *f, QPL_VALUE *result, int rc)
{
    QPL_EXEC_CTX ctx{};
    ctx.frame = f;
    ctx.result = result;
    ctx.text = f->stmt ? f->stmt->text : nullptr;
    qpl_value_release(result);
    result->type = QV_INT;
    result->v.integer = -1;
    qpl_error_show(ctx, rc);
}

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
    /* A loop's run whose caller goes on after a break itself, and the
       loops around it whose runs a break may leave too. */
    bool may_break = false;
    int enclosing = 0;
    QPL_STMT *control_at = nullptr; /* the next or break met */
    int breaks = 0;                 /* loops a break leaves, this one first */
    int base = 0; /* the frame's braces where the run started */
    /* A procedure's run in handler mode: each statement by its handler
       where it stands and heard by the debugger hook (when set), no walk
       and no form of the runner's own; the units still decide where to
       go. */
    bool by_handler = false;
    bool hear = false; /* a debugger hook was set when the run started */
    /* Loops a procedure's run goes round itself, open now: a next or a
       break beyond them is its handler's error. */
    int loops_open = 0;
    /* Handler mode: the chain just run left no node open (its else was
       taken), so a loop's round ends there, before the records closing
       it. */
    bool chain_closed = false;
    /* The chain whose else was taken last with every chain its body ends
       with closed too (reset as an else's body starts): its trailing
       branches are refused. */
    const Unit *else_closed = nullptr;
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
            qpl_form_store_whole(vars[index], static_cast<long long>(hot[index]), true);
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
    [[gnu::always_inline]] int text(int index, const char **s)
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
        int length = static_cast<int>(short_length(v->desc.data, static_cast<size_t>(v->desc.elem_length)));
        while (length > 0 && v->desc.data[length - 1] == ' ')
            --length;
        return length;
    }
    [[gnu::always_inline]] int length(int index)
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

    /* The error rc at f->stmt ends the procedure. */
    [[gnu::noinline]] Step fail(int rc)
    {
        flush();
        stmt_error_show(f, result, rc);
        return STEP_END;
    }

    /* Runs the statement by its handler after calls were made: the
       calculator takes their results instead of calling again. */
    Step calc_after_calls(const Unit &u, Kept &kept)
    {
        FormState &fs = qpl_form_state();
        qpl_form_replay_set(f, kept.values, kept.count);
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
        if (p.kind != FAST_KIND_INTEGER || p.length != qpl_form_digits_of(p.integer))
            return false;
        d = p.integer;
        return true;
    }
    /* Arguments that go as texts: the call writes every argument as its
       digits only for whole numbers where the model writes reals so. */
    static bool digits_args_hold(const double *args, int argc)
    {
        if (!qpl_form_reals_as_digits())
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
        return k == 1 ? number(index, d) : qpl_form_occurrence_number(v, k, &d);
    }
    [[gnu::always_inline]] bool walk(const PlanExpr &e, double &value, int *compare, Kept &kept)
    {
        const FormOp *code = e.code;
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
        if (!qpl_form_plan_call(e.form, call, &stack[top], argc, f, &r))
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
            [&](const FormOp &op, const PlanSide &side, bool pair, double *stack, int &top)
                __attribute__((always_inline)) {
                    if constexpr (Loop) {
                        if (!(side.flags & SIDE_TEXT_CMP))
                            return false;
                        int elem = (side.flags & SIDE_ELEM) ? 1 : 0;
                        top -= elem;
                        double b = 0;
                        if ((side.flags & SIDE_NAME_RIGHT) && number(side.right_index, b)) {
                            /* A name holding a number: both read as numbers. */
                            if (!vars[side.index] || !element(side.index, stack[top], stack[top]))
                                return false;
                            stack[top] = shape_ordered_truth(side.compare, stack[top], b);
                            ++top;
                            return true;
                        }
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
        if (op.flags & SIDE_NAME_RIGHT)
            return names_truth(op, subscript, d);
        QPL_VAR *v = vars[op.index];
        if (!v || !model().current_screen)
            return false;
        const char *s = nullptr;
        int n = 0;
        if ((op.flags & SIDE_ELEM) && subscript != 1.0) {
            if (!(subscript >= 1 && subscript <= v->desc.count) || subscript != std::floor(subscript))
                return false;
            n = qpl_form_occurrence_text(v, static_cast<int32_t>(subscript), &s);
        } else {
            n = text(op.index, &s);
        }
        const std::string &t = plan.texts[static_cast<size_t>(op.right_index)];
        int m = static_cast<int>(t.size());
        int c = short_order(s, t.data(), static_cast<size_t>(n < m ? n : m));
        c = c ? c : (n > m) - (n < m);
        if (op.flags & SIDE_STRING_LEFT)
            c = -c;
        d = shape_ordered_truth(op.compare, c, 0);
        return true;
    }

    /* A name's occurrence compared with a name that holds no number (the
       walk compares numbers): as texts when both are words, else by the
       form. */
    [[gnu::noinline]] bool names_truth(const PlanSide &op, double subscript, double &d)
    {
        QPL_VAR *v = vars[op.index], *w = vars[op.right_index];
        if (!v || !w || v == w || !model().current_screen)
            return false;
        if (!(subscript >= 1 && subscript <= v->desc.count) || subscript != std::floor(subscript))
            return false;
        const char *t = nullptr;
        int m = text(op.right_index, &t);
        const char *s = nullptr;
        int n = subscript == 1.0 ? text(op.index, &s) : qpl_form_occurrence_text(v, static_cast<int32_t>(subscript), &s);
        if (!qpl_form_text_words(s, n) || !qpl_form_text_words(t, m))
            return false;
        int c = short_order(s, t, static_cast<size_t>(n < m ? n : m));
        c = c ? c : (n > m) - (n < m);
        d = shape_ordered_truth(op.compare, c, 0);
        return true;
    }

    /* A condition's truth: by the walk, else its form, else the
       calculator where it stands. */
    Step condition(const Branch &b, int *truth) { return condition(b.cond, b.st, truth); }
    Step condition(const PlanExpr &e, QPL_STMT *st, int *truth)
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
                /* The calculator decides it, taking the results of the
                   calls made. */
                FormState &fs = qpl_form_state();
                qpl_form_replay_set(f, kept.values, kept.count);
                fs.tried_stmt = st;
                fs.tried_frame = f;
                return condition_calc(st, truth);
            }
        }
        /* Without calls, the form decides as it would alone. */
        flush_reads(e);
        FormState &fs = qpl_form_state();
        if (e.form && !e.calls && !fs.replay_count) {
            QPL_STMT *at = f->stmt;
            f->stmt = st;
            bool done = qpl_form_condition(qpl_stmt_form(st, FAST_CONDITION), f, truth);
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
        return condition_calc(st, truth);
    }
    /* An if's or else if's condition by the calculator, where it stands. */
    [[gnu::noinline]] Step condition_calc(QPL_STMT *st, int *truth, int skip = 0)
    {
        flush();
        f->stmt = st;
        if (qpl_condition_calc(f, st, result, truth, hear, skip) || !f->stmt)
            return stopped();
        called();
        if constexpr (Loop)
            direct = qpl_form_digits_direct() && model().current_screen;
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
            if (qpl_form_return(qpl_stmt_form(u.st, FAST_RETURN), f, result))
                return STEP_DONE;
            FormState &fs = qpl_form_state();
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
        if (!qpl_form_vars(qpl_stmt_form(u.st, FAST_VARS), ctx))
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
        if (!walk(e, value, &compare, kept) || !qpl_form_store_number(target, false, 0, value, true)) {
            if (!kept.count)
                return form_assign(u);
            /* The handler runs it, taking the results of the calls made. */
            qpl_form_replay_set(f, kept.values, kept.count);
            FormState &fs = qpl_form_state();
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
            bool whole = !u.expr.int_root && direct && std::fabs(value) < EXACT_WHOLE_LIMIT &&
                         value == static_cast<double>(static_cast<long long>(value));
            if (whole && local[u.target] && keep_hot(u.target, value)) {
                stored = true;
            } else if (whole) {
                flush();
                qpl_form_store_whole(target, static_cast<long long>(value), local[u.target]);
                stored = true;
            } else {
                flush();
                int32_t integer = u.expr.int_root ? static_cast<int32_t>(value) : 0;
                stored = qpl_form_store_number(target, u.expr.int_root, integer, value, local[u.target]);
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
        qpl_form_occurrence_store_whole(target, static_cast<int32_t>(subscript), static_cast<long long>(value));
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
        auto whole = [](double d) {
            return std::fabs(d) <= INT_LIMIT_WHOLE && d == static_cast<double>(static_cast<int32_t>(d));
        };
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
        if (!qpl_form_store_text(target, s, count, true))
            return form_assign(u);
        ++runs;
        return STEP_ON;
    }
    /* A statement its form runs, else its handler. */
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
        if (qpl_statement_calc(f, u.st, result, ctx, hear) || !f->stmt)
            return stopped();
        called();
        /* A function the statement called may have set an option. */
        if constexpr (Loop)
            direct = qpl_form_digits_direct() && model().current_screen;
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
    /* What find_names found, for the plan's next run in this frame; none
       kept when there is no memory. */
    void names_keep(NamesFound &kept, size_t count)
    {
        kept.frame = nullptr;
        try {
            kept.vars.assign(vars, vars + count);
            kept.local.assign(local, local + count);
        } catch (const std::bad_alloc &) {
            kept.vars.clear();
            kept.local.clear();
            return;
        }
        kept.frame = f;
        kept.locals_generation = f->locals.generation;
        kept.module_scope = f->module_scope;
        kept.module_generation = f->module_scope ? f->module_scope->generation : 0;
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
        direct = qpl_form_digits_direct() && model().current_screen;
        generation = qpl_state().var_generation;
    }
    [[gnu::noinline]] void find_names()
    {
        NamesFound &kept = plan.found;
        size_t count = plan.names.size();
        const QPL_SCOPE *module = f->module_scope;
        if (kept.frame == f && kept.vars.size() == count && kept.locals_generation == f->locals.generation &&
            kept.module_scope == module && kept.module_generation == (module ? module->generation : 0)) {
            for (size_t k = 0; k < count; ++k) {
                vars[k] = kept.vars[k];
                local[k] = kept.local[k];
                roomy[k] = vars[k] && vars[k]->desc.elem_length >= ROOMY_LENGTH;
            }
        } else {
            for (size_t k = 0; k < count; ++k) {
                const char *name = plan.names[k].c_str();
                /* Makes the frame's waiting parameters when the name is one. */
                QPL_VAR *v = qpl_local_find(f, name, plan.hashes[k]);
                local[k] = v != nullptr;
                if (!v && f->module_scope)
                    v = qpl_scope_find(*f->module_scope, name, plan.hashes[k]);
                vars[k] = v && v->desc.count >= 1 ? v : nullptr;
                roomy[k] = vars[k] && vars[k]->desc.elem_length >= ROOMY_LENGTH;
            }
            names_keep(kept, count);
        }
        counter_var = nullptr;
        writable = false;
        direct = qpl_form_digits_direct() && model().current_screen;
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
            short_move(into + used, s, static_cast<size_t>(n));
            used += n;
        }
        if (into != target->desc.data)
            short_move(target->desc.data, work, static_cast<size_t>(used));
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
       plan; the plan goes on after it when the loop's plan ended it. The
       run goes round the loop itself where the loop's plan did not run or
       gave it back at its while. The chains open around it become nodes
       under the loop's for that time, as the handlers would have them. */
    [[gnu::noinline]] Step loop(const Unit &u)
    {
        /* The inner loop reads the variables' records. */
        flush();
        for (int k = 0; k < open_count; ++k) {
            BLOCK_NODE *n = qpl_block_node_new();
            if (!n) {
                f->stmt = u.st;
                return fail(SM_MALLOC);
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
                direct = qpl_form_digits_direct() && model().current_screen;
        }
        return step;
    }
    Step loop_run(const Unit &u)
    {
        f->braces = static_cast<uint16_t>(base + u.depth);
        QPL_STMT *w = u.st;
        if (u.st->kind == K_FOR) {
            /* Without a debugger to hear them, their forms open the loop. */
            int opened = hear ? 0 : qpl_form_for_open(u.st, f);
            QPL_STMT *first = opened == 0 ? u.st : opened == 1 ? u.st->next : u.st->next->next;
            for (QPL_STMT *s = first; s != u.st->next->next; s = s->next) {
                f->stmt = s;
                QPL_EXEC_CTX ctx{};
                if (qpl_statement_calc(f, s, result, ctx, hear) || !f->stmt)
                    return stopped();
            }
            called();
            w = u.st->next->next;
        } else {
            /* A while met for the first time makes its node. */
            BLOCK_NODE *n = qpl_block_node_new();
            if (!n) {
                f->stmt = u.st;
                return fail(SM_MALLOC);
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
        int around = loops_open;
        if constexpr (Loop)
            around = may_break ? enclosing + 1 + loops_open : 0;
        else if (by_handler)
            return rounds(u, w);
        bool ran = loop_plan_run(f, result, &rc, &ended, &left, around);
        if (ran && !f->stmt)
            return STEP_END;
        if (rc)
            return fail(rc);
        /* Its plan did not take the loop, or gave it back at its while:
           this run goes round it. */
        if (!ended) {
            KORV_ASSERT(f->stmt == w && f->blocks && f->blocks->loop == w);
            return rounds(u, w);
        }
        qpl_block_pop(f);
        if (left) {
            /* A break of the loops around it too: this one next. */
            breaks = left;
            return STEP_BREAK;
        }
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
        opens[open_count++] = ShapeOpen{BK_IF_TAKEN, base + u.depth};
        return ret(body);
    }

    Step chain(const Unit &u) { return chain_run<false>(u); }
    /* A chain whose last body runs to the end of the text. */
    [[gnu::noinline]] Step chain_to_end(const Unit &u) { return chain_run<true>(u); }
    template <bool ToEnd> [[gnu::always_inline]] Step chain_run(const Unit &u)
    {
        for (size_t k = 0; k < u.branches.size(); ++k) {
            const Branch &b = u.branches[k];
            int truth = 1;
            Step decided = b.is_else                ? STEP_ON
                           : ToEnd && b.skip ? condition_calc(b.st, &truth, b.skip)
                                             : condition(b, &truth);
            if (decided != STEP_ON)
                return decided;
            if (!truth)
                continue;
            opens[open_count++] = ShapeOpen{b.is_else ? BK_ELSE : BK_IF_TAKEN, base + u.depth};
            if (b.is_else) [[unlikely]]
                return else_run(u, k);
            Step step = run(b.body);
            if (step != STEP_ON)
                return step;
            if (ToEnd && k + 1 < u.branches.size())
                return skip_failed(u.branches.back());
            --open_count;
            return STEP_ON;
        }
        return STEP_ON;
    }
    /* The chain's else, branch k, taken: after its body, a trailing
       branch is refused by its handler when every chain the body ends with
       took its else too, and skipped else. */
    [[gnu::noinline]] Step else_run(const Unit &u, size_t k)
    {
        const Branch &b = u.branches[k];
        const Unit *body = &plan.units[static_cast<size_t>(b.body)];
        else_closed = nullptr;
        Step step = run(b.body);
        if (step != STEP_ON)
            return step;
        bool closed = body->kind != U_CHAIN || else_closed == body;
        else_closed = closed ? &u : nullptr;
        if (k + 1 < u.branches.size()) {
            if (closed)
                return calc_statement(u.branches[k + 1].st) == STEP_ON ? trailing_refused() : STEP_END;
            if (u.branches.back().skip)
                return skip_failed(u.branches.back());
        }
        --open_count;
        return STEP_ON;
    }
    /* A trailing branch's handler found no chain to bind to and let it
       run: it cannot, as no node is open at the chain's depth. */
    Step trailing_refused()
    {
        KORV_ASSERT(false);
        return fail(SM_ILLELSE);
    }
    /* The chain's last branch passed after the branch taken, its body
       running to the end of the text: skipping it fails there. */
    [[gnu::noinline]] Step skip_failed(const Branch &b)
    {
        f->stmt = b.st;
        return fail(b.skip);
    }

    Step run(int index)
    {
        const Unit &u = plan.units[static_cast<size_t>(index)];
        if constexpr (!Loop) {
            if (by_handler)
                return handled(u);
        }
        switch (u.kind) {
        case U_ASSIGN:
            if constexpr (Loop)
                return loop_assign(u);
            else
                return assign(u);
        case U_CHAIN:
            /* Only a procedure's text ends in a body: a loop whose body
               runs to its end has no plan of its own. */
            if constexpr (!Loop) {
                if (u.branches.back().skip) [[unlikely]]
                    return chain_to_end(u);
            }
            return chain(u);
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
            if (u.kind == U_NEXT || (u.kind == U_BREAK && may_break && u.target <= enclosing + 1 + loops_open)) {
                control_at = u.st;
                breaks = u.target;
                return u.kind == U_NEXT ? STEP_NEXT : STEP_BREAK;
            }
            /* A break of more loops than there are: its handler's error. */
            if (u.kind == U_BREAK)
                return calc(u);
        } else {
            if (u.kind == U_RETURN)
                return ret(u);
            if (u.kind == U_VARS)
                return vars_declare(u);
            if (u.kind == U_NEXT || u.kind == U_BREAK)
                return control(u);
            if (u.kind == U_END)
                return text_end();
        }
        KORV_ASSERT(u.kind == U_LOOP);
        return loop(u);
    }
    /* The procedure's text ended inside a body: an error when any block
       is open there, as a chain taken or a loop's round. */
    [[gnu::noinline]] Step text_end()
    {
        if (!open_count && !f->blocks)
            return STEP_ON;
        f->stmt = nullptr;
        return fail(SM_EOT);
    }

    /* ---- a procedure's run going round its loops, and handler mode ---- */

    /* The procedure stopped at a statement: its error shown, its handler
       ended it, or the debugger's break, which leaves -1 where blocks are
       open and 0 else. */
    [[gnu::noinline]] Step stopped()
    {
        if (hear && exec_break_state() > 0 && f->stmt) {
            if (f->blocks || open_count) {
                qpl_value_release(result);
                result->type = QV_INT;
                result->v.integer = -1;
            }
            qpl_blocks_free();
        }
        return STEP_END;
    }
    /* The debugger hook hears a statement no handler runs. */
    Step heard(QPL_STMT *st)
    {
        f->stmt = st;
        return hear && qpl_statement_heard(f, st, result) ? stopped() : STEP_ON;
    }
    Step calc_statement(QPL_STMT *st)
    {
        Unit u;
        u.st = st;
        return calc(u);
    }
    /* A next, or a break of count loops, of the loops this run goes
       round; beyond them its handler tells the error. */
    Step control(const Unit &u)
    {
        if (u.kind == U_NEXT ? loops_open < 1 : u.target > loops_open)
            return calc(u);
        if (heard(u.st) != STEP_ON)
            return STEP_END;
        control_at = u.st;
        breaks = u.target;
        return u.kind == U_NEXT ? STEP_NEXT : STEP_BREAK;
    }
    /* A unit in handler mode. */
    [[gnu::noinline]] Step handled(const Unit &u)
    {
        switch (u.kind) {
        case U_CHAIN: return chain_handled(u);
        case U_BLOCK: {
            if (calc_statement(u.st) != STEP_ON)
                return STEP_END;
            for (int inner : u.units) {
                Step step = run(inner);
                if (step != STEP_ON)
                    return step;
            }
            QPL_STMT *close = nullptr;
            if (qpl_skip_unit(u.st, &close))
                return STEP_ON; /* never closed: the text ended inside */
            return calc_statement(close);
        }
        case U_LOOP: return loop(u);
        case U_NEXT:
        case U_BREAK: return control(u);
        case U_END: return text_end();
        default: return calc(u);
        }
    }
    /* An if chain in handler mode: the else ifs and else after the branch
       taken are heard too, as their handlers would pass them. */
    [[gnu::noinline]] Step chain_handled(const Unit &u)
    {
        for (size_t k = 0; k < u.branches.size(); ++k) {
            const Branch &b = u.branches[k];
            int truth = 1;
            Step decided = b.is_else ? heard(b.st) : condition_calc(b.st, &truth, b.skip);
            if (decided != STEP_ON)
                return decided;
            if (!truth)
                continue;
            opens[open_count++] = ShapeOpen{b.is_else ? BK_ELSE : BK_IF_TAKEN, base + u.depth};
            Step step = run(b.body);
            if (step != STEP_ON)
                return step;
            bool closed = plan.units[static_cast<size_t>(b.body)].kind != U_CHAIN || chain_closed;
            if (b.is_else && closed && k + 1 < u.branches.size())
                return calc_statement(u.branches[k + 1].st) == STEP_ON ? trailing_refused() : STEP_END;
            for (size_t after = k + 1; after < u.branches.size(); ++after) {
                if (heard(u.branches[after].st) != STEP_ON)
                    return STEP_END;
                if (u.branches[after].skip)
                    return skip_failed(u.branches[after]);
            }
            --open_count;
            /* An else's node closes, and with it a chain its body ends
               with whose node closed too. */
            chain_closed = b.is_else && closed;
            return STEP_ON;
        }
        chain_closed = false;
        return STEP_ON;
    }
    /* An else or else if after the else of a chain that left its node
       open: its handler skips it with its body, the last statement of
       which is *end. */
    Step trailing_skipped(QPL_STMT *st, QPL_STMT **end)
    {
        if (heard(st) != STEP_ON)
            return STEP_END;
        /* The plan holds only one whose body ends before the text. */
        [[maybe_unused]] int rc = qpl_skip_unit(st->next, end);
        KORV_ASSERT(rc == 0);
        return STEP_ON;
    }
    /* The rounds of a loop its plan does not run, from its while (f->stmt,
       its node open on top). */
    [[gnu::noinline]] Step rounds(const Unit &u, QPL_STMT *w)
    {
        int opens_before = open_count;
        ++loops_open;
        Step step = rounds_made(u, w, f->blocks, f->braces);
        --loops_open;
        if (step == STEP_ON || step == STEP_BREAK)
            open_count = opens_before;
        return step;
    }
    Step rounds_made(const Unit &u, QPL_STMT *w, BLOCK_NODE *node, uint16_t braces)
    {
        int opens_before = open_count;
        /* Where a round's end raises a for's counter. */
        QPL_STMT *last = nullptr;
        /* A body running to the end of the text: skipping it fails. */
        int skip = qpl_skip_unit(w->next, &last);
        for (;;) {
            f->braces = braces;
            int truth = 0;
            Step decided = by_handler || skip ? condition_calc(w, &truth, skip) : condition(u.expr, w, &truth);
            if (decided != STEP_ON)
                return decided;
            Step step = truth ? run(u.units[0]) : STEP_BREAK;
            /* The records closing a chain the body is, or the else and
               else if statements after its else, are heard in the round
               where the chain left its node open. */
            QPL_STMT *end = last;
            if (step == STEP_ON && hear && u.units.size() > 1 && !chain_closed)
                for (size_t k = 1; k < u.units.size() && step == STEP_ON; ++k) {
                    const Unit &after = plan.units[static_cast<size_t>(u.units[k])];
                    if (after.st->kind == K_CLOSE_CHAIN) {
                        step = run(u.units[k]);
                        end = after.st;
                    } else {
                        step = trailing_skipped(after.st, &end);
                    }
                }
            if (step == STEP_BREAK) {
                while (f->blocks && f->blocks != node)
                    qpl_block_pop(f);
                qpl_block_pop(f);
                f->braces = braces;
                return truth && --breaks > 0 ? STEP_BREAK : STEP_ON;
            }
            if (step != STEP_ON && step != STEP_NEXT)
                return step;
            open_count = opens_before;
            if (node->kind == BK_FOR) {
                f->stmt = step == STEP_NEXT ? control_at : end;
                flush();
                if (int rc = qpl_for_raise(node))
                    return fail(rc);
                called();
            }
        }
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
    qpl_form_store_whole(v, static_cast<int32_t>(value), true);
    return true;
}
} // namespace

namespace {
template <class R> [[gnu::always_inline]] inline void plan_steps_by(R &r, QPL_FRAME *f, const ProcPlan *plan)
{
    FormState &fs = qpl_form_state();
    Step step = STEP_ON;
    size_t from = 0;
    if (plan->guard >= 0 && !r.by_handler) {
        step = r.guard(plan->units[static_cast<size_t>(plan->guard)]);
        from = 1;
    }
    for (size_t k = from; k < plan->top.size() && step == STEP_ON; ++k)
        step = r.run(plan->top[k]);
    fs.runs += r.runs;
    /* Returned, or ran to the end with the result untouched. */
    f->stmt = nullptr;
}

/* No room for the run: the error at the statement it would start at. */
[[gnu::noinline]] void plan_room_failed(QPL_FRAME *f, QPL_VALUE *result) { stmt_error_show(f, result, SM_MALLOC); }

/* A plan whose chains nest deeper than a run's own records hold. */
[[gnu::noinline]] void plan_steps_deep(QPL_FRAME *f, const ProcPlan *plan, QPL_VALUE *result)
{
    Runner<false, HeapRoom> r(*plan, f, result);
    if (!r.make(plan->chains_most, 0))
        return plan_room_failed(f, result);
    plan_steps_by(r, f, plan);
}

[[gnu::always_inline]] inline void plan_steps(QPL_FRAME *f, const ProcPlan *plan, QPL_VALUE *result)
{
    if (!OwnRoom<1>::fits(plan->chains_most, 0)) [[unlikely]]
        return plan_steps_deep(f, plan, result);
    Runner<false> r(*plan, f, result);
    plan_steps_by(r, f, plan);
}

/* A procedure's plan, made once as the forms make it, whatever this
   run's mode: null when there was no room, to be made again next time. */
[[gnu::noinline]] const ProcPlan *plan_made(QPL_PROC *proc)
{
    FormState &fs = qpl_form_state();
    bool enabled = fs.enabled;
    fs.enabled = true;
    proc->plan = qpl_plan_make(proc);
    fs.enabled = enabled;
    if (proc->plan)
        proc->plan_state = PLAN_MADE;
    return proc->plan;
}

/* The debugger hook's cell, reached once: it lives as long as the program
   and is rewritten in place. */
const qpl_debugger_hook_fn *const debugger_cell = &qpl_debugger_hook_cell();

/* The parameter list at f->stmt, bound by its handler (and heard), so
   that the plan starts after it: false where the procedure stopped there. */
[[gnu::noinline]] bool params_run(QPL_FRAME *f, const ProcPlan *plan, QPL_VALUE *result)
{
    QPL_STMT *first = f->stmt;
    QPL_EXEC_CTX ctx{};
    if (qpl_statement_calc(f, first, result, ctx, true)) {
        if (f->stmt && exec_break_state() > 0)
            qpl_blocks_free();
        f->stmt = nullptr;
        return false;
    }
    /* Binding parameters goes to no other statement. */
    KORV_ASSERT(f->stmt == first && !ctx.next_set);
    f->stmt = plan->start;
    return true;
}

/* The plan in handler mode, from its start. */
[[gnu::noinline]] void plan_handled(QPL_FRAME *f, const ProcPlan *plan, QPL_VALUE *result)
{
    ++qpl_form_state().handled;
    if (!OwnRoom<1>::fits(plan->chains_most, 0)) [[unlikely]] {
        Runner<false, HeapRoom> r(*plan, f, result);
        if (!r.make(plan->chains_most, 0))
            return plan_room_failed(f, result);
        r.by_handler = true;
        r.hear = *debugger_cell != nullptr;
        return plan_steps_by(r, f, plan);
    }
    Runner<false> r(*plan, f, result);
    r.by_handler = true;
    r.hear = *debugger_cell != nullptr;
    plan_steps_by(r, f, plan);
}

/* Whether this run of frame f goes by handler: forms off, a debugger
   listening, a frame called from outside, no screen, results kept for its
   calculator, or parameters waiting by another list. */
[[gnu::always_inline]] inline bool run_by_handler(QPL_FRAME *f, const ProcPlan *plan)
{
    const FormState &fs = qpl_form_state();
    return !fs.enabled || (fs.replay_count && fs.replay_frame == f) || (f->call_kind & CK_OUTSIDE) ||
           !model().current_screen || (f->lazy && f->lazy != plan->params) || *debugger_cell;
}

/* A procedure without statements, or its first one. */
[[gnu::noinline]] const ProcPlan *plan_first(QPL_FRAME *f, QPL_VALUE *result)
{
    QPL_PROC *proc = f->proc;
    if (!proc || !proc->first) {
        f->stmt = nullptr;
        return nullptr;
    }
    const ProcPlan *plan = plan_made(proc);
    if (!plan)
        plan_room_failed(f, result);
    return plan;
}

[[gnu::always_inline]] inline void plan_run(QPL_FRAME *f, QPL_VALUE *result)
{
    QPL_PROC *proc = f->proc;
    FormState &fs = qpl_form_state();
    /* A frame is pushed with no block or brace open and runs its
       procedure once. */
    KORV_ASSERT(!f->blocks && !f->braces);
    const ProcPlan *plan = proc && proc->plan_state == PLAN_MADE ? proc->plan : plan_first(f, result);
    if (!plan)
        return;
    if (f->stmt != plan->start) [[unlikely]] {
        if (!f->stmt)
            return;
        /* Else the parameter list to bind first (parameters left waiting
           start the run at plan->start). */
        KORV_ASSERT(f->stmt == proc->first && proc->first->kind == K_DEREF && proc->first->next == plan->start);
        if (!params_run(f, plan, result))
            return;
    }
    if (run_by_handler(f, plan)) [[unlikely]]
        return plan_handled(f, plan, result);
    ++fs.plans;
    /* Numbers over numbers all the way down: no frames needed. */
    bool given_up = false;
    if (plan->pure != PURE_NOT && !plan->pure_failed && !plan->pure_given_up && !(f->call_kind & CK_OWN_SCOPE)) {
        if (qpl_numeric_run(f, *proc->plan, result)) {
            f->stmt = nullptr;
            return;
        }
        given_up = plan->pure_given_up;
    }
    plan_steps(f, plan, result);
    /* The next call may have arguments a pure run finishes. */
    if (given_up && proc->plan == plan)
        proc->plan->pure_given_up = false;
}
} // namespace

void qpl_plan_run(QPL_FRAME *f, QPL_VALUE *result) { plan_run(f, result); }

int qpl_proc_execute_numeric(QPL_FRAME *f, QPL_VALUE *result)
{
    plan_run(f, result);
    return 0;
}

/* Loop plan states of a while statement. */
enum : uint8_t { LOOP_UNSEEN = 0, LOOP_MADE = 1, LOOP_NONE = 2 };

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
    FormState &fs = qpl_form_state();
    QplState &s = qpl_state();
    r.base = f->braces;
    r.may_break = ended != nullptr;
    r.enclosing = enclosing;
    r.find_names();
    bool ran = false;
    bool closed = false;
    for (;;) {
        int truth = 0;
        Step decided = r.condition(plan->cond, st, &truth);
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
            /* The caller goes round from the while itself. */
            f->stmt = st;
            break;
        }
        ran = true;
        Step step = r.run(plan->body);
        if (step == STEP_END)
            break;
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
    FormState &fs = qpl_form_state();
    if (!fs.enabled || !node || node->loop != st || (node->kind != BK_FOR && node->kind != BK_WHILE) ||
        node->depth != f->braces || fs.tried_stmt || fs.replay_count || !model().current_screen ||
        (f->call_kind & CK_OUTSIDE))
        return false;
    if (st->loop_state == LOOP_UNSEEN) {
        st->loop = qpl_loop_plan_make(st);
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
