/*
 * qplwalk.h - the one loop that runs a form's code: over values (a form
 * run alone) or over numbers (the plans of procedures and loops, and the
 * pure runs). The mode gives the stacked value's type and how each step
 * reads a leaf, makes a call and applies an operator; the loop is the same.
 */
#ifndef KORV_QPLWALK_H
#define KORV_QPLWALK_H

#include <new>

#include "qplcode.h"

/* A mode has:
     using Value; static constexpr int STACK (values stacked at most);
     void next()                  - past a step (a side table follows);
     int covers(const FormOp *&op, Value *stack, int &top)
                                  - at a name, a quoted string or an
                                    occurrence: 1 when the mode ran this
                                    step and the ones it covers (op left at
                                    the last), 0 when the loop runs it, -1
                                    on failure;
     bool leaf(const FormOp &, Value &)  - FLAT_NUM, FLAT_VAR, FLAT_TEXT;
     bool length(const FormOp &, Value &);
     bool string(const FormOp &, Value &);
     bool element(const FormOp &, Value &on_top);
     bool call(const FormOp &, Value *stack, int &top);
     bool pair(const FormOp *&op, Value *stack, int &top);
     bool sign(uint8_t op, Value &);
     bool prefix(uint8_t op, Value &)   - "~" and "!";
     template <uint8_t Op> bool arith(Value &a, Value &b);
     bool binary(uint8_t op, Value &a, Value &b) - the comparisons, "||",
                                    "&&" and "##";
     bool bits(uint8_t op, Value &a, Value &b)   - "&", "|" and "^";
     bool result(Value *stack, int top, Value &out). */
template <class Mode>
[[gnu::always_inline]] inline bool code_walk(Mode &m, const FormOp *op, const FormOp *end, typename Mode::Value &out)
{
    using Value = typename Mode::Value;
    /* Values are made only as they are stacked. */
    alignas(Value) unsigned char raw[sizeof(Value) * Mode::STACK];
    Value *stack = reinterpret_cast<Value *>(raw);
    int top = 0;
    for (; op != end; ++op, m.next()) {
        switch (op->op) {
        /* One case each: the mode's leaf then knows which it reads (a
           value made without a first zero: the leaf writes it). */
        case FLAT_NUM:
            if (!m.leaf(*op, *new (&stack[top]) Value))
                return false;
            ++top;
            break;
        case FLAT_VAR:
            if (int covered = m.covers(op, stack, top)) {
                if (covered < 0)
                    return false;
                break;
            }
            if (!m.leaf(*op, *new (&stack[top]) Value))
                return false;
            ++top;
            break;
        case FLAT_TEXT:
            if (!m.leaf(*op, *new (&stack[top]) Value))
                return false;
            ++top;
            break;
        case FLAT_LENGTH:
            if (!m.length(*op, *new (&stack[top]) Value))
                return false;
            ++top;
            break;
        case FLAT_STR:
            if (int covered = m.covers(op, stack, top)) {
                if (covered < 0)
                    return false;
                break;
            }
            if (!m.string(*op, *new (&stack[top]) Value))
                return false;
            ++top;
            break;
        case FLAT_ELEM:
            if (int covered = m.covers(op, stack, top)) {
                if (covered < 0)
                    return false;
                break;
            }
            if (!m.element(*op, stack[top - 1]))
                return false;
            break;
        case FLAT_CALL:
            if (!m.call(*op, stack, top))
                return false;
            break;
        case FLAT_NEG:
        case FLAT_POS:
            if (!m.sign(op->op, stack[top - 1]))
                return false;
            break;
        case FLAT_BNOT:
        case FLAT_NOT:
            if (!m.prefix(op->op, stack[top - 1]))
                return false;
            break;
        case FLAT_BAND:
        case FLAT_BOR:
        case FLAT_POW:
            --top;
            if (!m.bits(op->op, stack[top - 1], stack[top]))
                return false;
            break;
        case FLAT_ADD:
            --top;
            if (!m.template arith<FLAT_ADD>(stack[top - 1], stack[top]))
                return false;
            break;
        case FLAT_SUB:
            --top;
            if (!m.template arith<FLAT_SUB>(stack[top - 1], stack[top]))
                return false;
            break;
        case FLAT_MUL:
            --top;
            if (!m.template arith<FLAT_MUL>(stack[top - 1], stack[top]))
                return false;
            break;
        case FLAT_DIV:
            --top;
            if (!m.template arith<FLAT_DIV>(stack[top - 1], stack[top]))
                return false;
            break;
        case FLAT_EQ:
        case FLAT_NE:
        case FLAT_LT:
        case FLAT_LE:
        case FLAT_GT:
        case FLAT_GE:
        case FLAT_LOR:
        case FLAT_LAND:
        case FLAT_CAT:
            --top;
            if (!m.binary(op->op, stack[top - 1], stack[top]))
                return false;
            break;
        default:
            /* FLAT_PAIR, the last of the steps and the most frequent: the
               table's range check leads here without its jump. */
            if (!m.pair(op, stack, top))
                return false;
            break;
        }
    }
    return m.result(stack, top, out);
}

#endif
