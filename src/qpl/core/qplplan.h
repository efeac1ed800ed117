/*
 * qplplan.h - the records of a plan: of a procedure, run from its start,
 * or of a loop, run from its while; made by one builder (qplplanmake.cpp)
 * and run by one runner (qplrunner.cpp), a procedure's plan also by the
 * runner's numeric mode (qplnumeric.cpp).
 */
#ifndef KORV_QPLPLAN_H
#define KORV_QPLPLAN_H

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "qplstmtform.h"
#include "qplrec.h"
#include "qplshape.h"
#include "qplwalk.h"

struct ProcPlan;

namespace qplplan {
/* U_CAT only in a loop's plan: a cat of names and texts. U_STATEMENT: a
   statement run where it stands (no block opened, closed or left): by its
   form for the unit's use, when it has one and the form finishes, else by
   its handler. U_LOOP: a for or
   while loop, run by the loop's own plan; with its condition and its
   body's units, by which a run goes round it where the loop's own plan
   does not. U_NEXT and U_BREAK: a next, and a
   break (in a loop's plan, of that loop alone). U_ELEM only in a
   loop's plan: an assignment into an occurrence of a name. U_SUBSTR only
   in a loop's plan: a local assigned a substring of a local. */
enum : uint8_t {
    U_BLOCK = UNIT_BLOCK, U_CHAIN = UNIT_CHAIN, U_RETURN = UNIT_OWN, U_VARS, U_ASSIGN, U_CAT,
    U_STATEMENT, U_LOOP, U_NEXT, U_BREAK, U_ELEM, U_SUBSTR, U_END = UNIT_END
};
/* If chains a run keeps open in its own frame (more on the heap), and
   values the walk stacks. */
constexpr int OPEN_MAX = 16;
constexpr int STACK_MAX = 16;
constexpr double INT_LIMIT_WHOLE = 2147483647.01;
/* Plan states of a procedure. */
enum : uint8_t { PLAN_UNSEEN = 0, PLAN_MADE = 1 };
/* Whether a plan may take part in a pure run: not looked at, yes, no. */
enum : uint8_t { PURE_UNSEEN = 0, PURE_SHAPED = 1, PURE_NOT = 2 };

/* A FLAT_VAR's number when the name is a whole argument of a call: it
   goes as its text, so it is read only where that text is its number's
   digits (a waiting parameter holding an integer so written). */
constexpr double NAME_ARG = 1.0;

/* What a plan's side entry says of its step of the form's code. */
enum : uint8_t {
    SIDE_NAME_ARG = 1,    /* FLAT_VAR: a whole argument of a call (NAME_ARG) */
    SIDE_DIGITS_ARGS = 2, /* FLAT_CALL: an argument is a name or a call's result, whose text is the
                             digits of a whole number only where the model writes whole reals as digits */
    SIDE_CALL_NEXT = 4,   /* FLAT_PAIR: its value is the one argument of the call that follows */
    /* Only in a loop's plan: the step starts a name's text compared with a
       quoted string, the steps up to the comparison (skip) read at once and
       its truth stacked in place; the string stands on the left; the name's
       occurrence the value on top selects (a FLAT_ELEM). */
    SIDE_TEXT_CMP = 8,
    SIDE_STRING_LEFT = 16,
    SIDE_ELEM = 32,
    /* A text comparison whose right side is a name (right_index), not a
       quoted string: read as texts only when both are words. */
    SIDE_NAME_RIGHT = 64
};

/* What a plan adds to one step of the form's code. */
struct PlanSide {
    /* FLAT_VAR, FLAT_LENGTH, FLAT_ELEM: the plan's name; FLAT_PAIR: its
       left leaf's; a text comparison: the name. */
    int index = 0;
    /* FLAT_PAIR: the right leaf's name; a text comparison: the string. */
    int right_index = 0;
    int16_t site = -1;        /* FLAT_CALL: the plan's pure site */
    int8_t param = -1;        /* pure runs: the parameter the (left) leaf reads */
    int8_t right_param = -1;  /* and the right leaf */
    uint8_t flags = 0;        /* SIDE_ */
    uint8_t argc = 0;         /* FLAT_CALL: its arguments */
    uint8_t skip = 0;         /* a text comparison: the steps it covers after its first */
    uint8_t compare = 0;      /* a text comparison: its operator */
};
static_assert(sizeof(PlanSide) == 16);
/* A side entry in the table: as long as a step, so that the walk finds it
   at a fixed distance from its step, with no pointer of its own to move. */
struct alignas(sizeof(FormOp)) PlanSlot : PlanSide {};
static_assert(sizeof(PlanSlot) == sizeof(FormOp));

/* A statement's expression as a plan walks it: a range of its form's code,
   with a side entry per step. */
struct PlanExpr {
    const FormOp *code = nullptr;
    const FormOp *end = nullptr;
    /* One entry per step (kept small: a plan's units hold two each). */
    std::unique_ptr<PlanSlot[]> side;
    /* The first step's entry again, beside the shape: the direct shapes
       read it without reaching the table. */
    PlanSide first;
    StmtForm *form = nullptr; /* the statement's form (its code and call sites) */
    bool numeric = false;     /* the walk can run it */
    bool calls = false;
    bool int_root = false; /* its value is an integer ("@length", "&", "|", "~") */
    /* A literal or name alone, two of them and their operator in one step
       (the form's pair) or in three (a length among them): read without
       the walk's loop. */
    uint8_t shape = 0;
    int second = 0; /* SHAPE_THREE: the second leaf's name */
    /* In a loop's plan: the plan's names the statement's form reads or
       writes, whose kept numbers are written before it runs. */
    std::vector<int> reads;
    bool empty() const { return code == end; }
    size_t size() const { return static_cast<size_t>(end - code); }
    /* The side table of the range [from, to). */
    void range_set(const FormOp *from, const FormOp *to)
    {
        code = from;
        end = to;
        side = std::make_unique<PlanSlot[]>(size());
    }
    /* Once the side table is complete. */
    void first_keep()
    {
        if (!empty())
            first = side[0];
        if (size() > 1)
            second = side[1].index;
    }
};
enum : uint8_t { SHAPE_WALK = 0, SHAPE_LEAF = 1, SHAPE_PAIR = 2, SHAPE_THREE = 3 };

struct Branch {
    QPL_STMT *st = nullptr; /* if, else if or else */
    bool is_else = false;
    /* After the chain's else: never run, refused when the else was taken
       (no body; no condition). */
    bool trailing = false;
    /* The error skipping its body gives, or 0: a body that runs to the end
       of the text (then the chain's last branch). */
    int skip = 0;
    PlanExpr cond;
    int body = -1; /* unit */
};

/* A value of a cat: a text of the plan's or a name. */
struct Piece {
    bool text;
    int index;
};

struct Unit {
    uint8_t kind = U_STATEMENT;
    uint8_t use = 0;     /* the form's use, or 0 (a U_STATEMENT its handler runs) */
    bool append = false; /* a cat whose first value is its target, not used again */
    int source = -1; /* U_SUBSTR: the name cut; expr its start, index its length or none */
    QPL_STMT *st = nullptr;
    int depth = 0;   /* braces open at the statement (above the loop's own) */
    int target = -1; /* an assignment's or a cat's name */
    PlanExpr expr;   /* of a return or an assignment; a loop's condition */
    PlanExpr index;  /* U_ELEM: the subscript */
    std::vector<Branch> branches;
    std::vector<int> units;    /* of a brace block; a loop's body (one) */
    std::vector<Piece> pieces; /* of a cat */
};

/* A call a pure run makes: the form's call site, and the plan it reaches,
   found again at the start of every pure run that takes the plan in. */
struct PureSite {
    StmtForm *form = nullptr;
    int call = 0;
    int argc = 0;
    ProcPlan *callee = nullptr;
};

/* A walk's arithmetic step or comparison of two numbers; false for a
   division by zero. Two leaves compare directly, as the forms compare two
   leaves. */
[[gnu::always_inline]] inline bool plan_apply(uint8_t op, double &a, double b, int *compare)
{
    return code_apply(op, a, b, compare);
}

/* A form's code walked over numbers (code_walk's mode), with the plan's
   side entries. The plans and the pure runs differ only in how a leaf is
   read (a literal, or a name by its plan index or its parameter) and how a
   call is made over the arguments on top of the stack, leaving its result
   there (given the call's step and side entry). Truths: a loop's
   condition, whose comparisons stack their truths for "||" and "&&" and
   whose text comparisons the side entries mark. */
template <bool Truths, class Leaf, class Call> struct NumberWalk {
    using Value = double;
    static constexpr int STACK = STACK_MAX;
    uintptr_t to_side; /* from a step to its side entry */
    int *compare;
    Leaf &read;
    Call &make_call;

    [[gnu::always_inline]] const PlanSide *side_of(const FormOp &op) const
    {
        return reinterpret_cast<const PlanSlot *>(reinterpret_cast<uintptr_t>(&op) + to_side);
    }
    [[gnu::always_inline]] void next() {}
    [[gnu::always_inline]] int covers(const FormOp *&op, double *stack, int &top)
    {
        if constexpr (Truths) {
            const PlanSide *side = side_of(*op);
            if (side->flags & SIDE_TEXT_CMP) [[unlikely]] {
                /* Its truth in place of the steps it covers (and of the
                   subscript on top). */
                if (!make_call(*op, *side, false, stack, top))
                    return -1;
                op += side->skip;
                return 1;
            }
        }
        return 0;
    }
    [[gnu::always_inline]] bool leaf(const FormOp &op, double &d)
    {
        const PlanSide *side = side_of(op);
        if (op.op == FLAT_NUM) {
            d = op.number;
            return true;
        }
        if (op.op != FLAT_VAR)
            return false;
        return read(FLAT_VAR, (side->flags & SIDE_NAME_ARG) ? NAME_ARG : 0.0, side->index, side->param, d);
    }
    [[gnu::always_inline]] bool length(const FormOp &op, double &d)
    {
        const PlanSide *side = side_of(op);
        return read(FLAT_LENGTH, 0.0, side->index, side->param, d);
    }
    [[gnu::always_inline]] bool string(const FormOp &, double &) { return false; }
    /* The occurrence the value on top selects, in its place. */
    [[gnu::always_inline]] bool element(const FormOp &op, double &d)
    {
        const PlanSide *side = side_of(op);
        return read(FLAT_ELEM, d, side->index, side->param, d);
    }
    [[gnu::always_inline]] bool call(const FormOp &op, double *stack, int &top)
    {
        return make_call(op, *side_of(op), false, stack, top);
    }
    [[gnu::always_inline]] bool pair(const FormOp *&op, double *stack, int &top)
    {
        const PlanSide *side = side_of(*op);
        double b; /* written by the right leaf before it is read */
        if (!read(op->left_op, op->number, side->index, side->param, stack[top]) ||
            !read(op->right_op, op->right_number, side->right_index, side->right_param, b) ||
            !plan_apply(op->pair, stack[top], b, compare))
            return false;
        if constexpr (Truths) {
            if (op->pair >= FLAT_EQ)
                stack[top] = *compare;
        }
        ++top;
        if (side->flags & SIDE_CALL_NEXT) {
            ++op;
            return make_call(*op, *side_of(*op), true, stack, top);
        }
        return true;
    }
    [[gnu::always_inline]] bool sign(uint8_t op, double &d)
    {
        if (op == FLAT_NEG)
            d = -d;
        return true;
    }
    /* Plans take no "!" (qpl_form_code). */
    [[gnu::always_inline]] bool prefix(uint8_t op, double &d) { return op == FLAT_BNOT && qpl_form_bits(op, d, 0); }
    [[gnu::always_inline]] bool bits(uint8_t op, double &a, double &b) { return qpl_form_bits(op, a, b); }
    template <uint8_t Operator> [[gnu::always_inline]] bool arith(double &a, double &b)
    {
        return code_apply(Operator, a, b, compare);
    }
    [[gnu::always_inline]] bool binary(uint8_t op, double &a, double &b)
    {
        if constexpr (Truths) {
            if (op == FLAT_LOR || op == FLAT_LAND) {
                /* Both sides were read, as the forms read them. */
                bool x = a != 0.0, y = b != 0.0;
                *compare = op == FLAT_LOR ? (x || y) : (x && y);
                a = *compare;
                return true;
            }
        }
        /* A comparison of sub-expressions, ordered as the forms' general
           comparison orders (unordered numbers compare equal). */
        *compare = shape_ordered_truth(op, a, b);
        if constexpr (Truths)
            a = *compare;
        return true;
    }
    [[gnu::always_inline]] bool result(double *stack, int, double &out)
    {
        out = stack[0];
        return true;
    }
};

/* The walk of a plan's expression over numbers: the one loop of
   qplwalk.h in its numeric mode. */
template <bool Truths = false, class Leaf, class Call>
[[gnu::always_inline]] inline bool plan_walk(const PlanExpr &e, double &value, int *compare, Leaf &&leaf, Call &&call)
{
    NumberWalk<Truths, std::remove_reference_t<Leaf>, std::remove_reference_t<Call>> m{
        reinterpret_cast<uintptr_t>(e.side.get()) - reinterpret_cast<uintptr_t>(e.code), compare, leaf, call};
    return code_walk(m, e.code, e.end, value);
}
} // namespace qplplan

/* What every plan holds: its units and the names they use. */
/* The variables a run found for a plan's names, with the frame and the
   stamps they were found under: the next run in that frame takes them
   while its locals and module scope are as they were (a frame's nonzero
   locals stamp is never shared, and empty locals find nothing). */
struct NamesFound {
    const QPL_FRAME *frame = nullptr;
    uint64_t locals_generation = 0;
    const QPL_SCOPE *module_scope = nullptr;
    uint64_t module_generation = 0;
    std::vector<QPL_VAR *> vars;
    std::vector<uint8_t> local;
};

struct PlanCode {
    std::vector<qplplan::Unit> units;
    std::vector<std::string> names;
    std::vector<uint16_t> hashes;
    std::vector<int> param_of; /* which parameter each name is, or -1 */
    int chains_most = 0;       /* if chains open at once in a run */
    mutable NamesFound found;  /* by the last run that looked them up */
};

struct ProcPlan : PlanCode {
    QPL_STMT *start = nullptr;        /* the statement after the parameter list */
    const StmtForm *params = nullptr; /* the parameter list's form, or null */
    int param_count = 0;              /* names in that list */
    bool real = false;                /* a double procedure */
    bool string = false;              /* a string procedure: its returns run by their forms */
    std::vector<int> top;             /* units of the body, in order */
    /* The body's first unit when it is an if alone whose body is a return,
       both read without the walk's loop and without calls (the base case
       of most recursions): run without the units' dispatch. */
    int guard = -1;
    uint8_t pure = qplplan::PURE_UNSEEN;      /* whether pure runs may take it in */
    /* A call of its plans does not reach a pure plan: none starts here
       again. */
    bool pure_failed = false;
    /* A pure run started here was given up for what it met: the plans run
       that call, and none of its levels tries again until it ends. */
    bool pure_given_up = false;
    bool name_args = false; /* a call's argument is a name (NAME_ARG) */
    /* Locals a pure run keeps as numbers: declared by the first units of
       top (before pure_first), each name's slot or -1. */
    size_t pure_first = 0;
    std::vector<int8_t> local_of;
    std::vector<std::string> local_names;
    bool declares = false;  /* it has a declaration unit (U_VARS) */
    std::vector<qplplan::PureSite> pure_sites; /* its calls, when pure */
};

/* A loop's plan, run from its while: every name is found once per run,
   and again after a statement that made or freed variables or called. */
struct LoopPlan : PlanCode {
    qplplan::PlanExpr cond;
    QPL_STMT *body_last = nullptr; /* where a body's run ends */
    int body = -1;
    std::vector<std::string> texts; /* of cats */
};

/* The plan of a procedure's body, or of the loop whose while is given;
   null when none gains anything (or there is no memory). */
ProcPlan *qpl_plan_make(QPL_PROC *proc);
LoopPlan *qpl_loop_plan_make(QPL_STMT *loop);

#endif
