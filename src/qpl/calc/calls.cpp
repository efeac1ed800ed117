/*
 * calls.cpp - "(" after a name: a builtin, a substring, an installed C
 * function or a QPL procedure called from an expression.
 */
#include <cmath>
#include <cstring>

#include "calcint.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/smmem.h"
#include "korv/qpl.h"
#include "korv/qpl/fnbridge.h"
#include "qpllinks.h"

namespace {
// Works out what "(" after a name means and puts the result in the name's place on the operand
// stack. apply_call finds the argument list on top and the called name below it, and tries a
// builtin, a replayed value and a substring before it makes a real call. An installed function
// goes to installed_call and any other name to qpl_procedure_call. Both move argument values out
// of their operands, so each value has one owner when the list is freed. In check mode nothing is
// called and a placeholder result is left.
constexpr double INT_ARG_LIMIT = 2147483647.49;
constexpr int STRING_RESULT_BUFFER = 256;

/* Whether a call on this reference is a substring (Part of the call rules). */
bool call_is_substring(CALC_CTX &ctx, PARSED_REF *r)
{
    // The tests that need only the parsed text come first. The last one asks the model whether the
    // name is data, which a check must not do, so there an undecided name counts as a call.
    if (calc_op_below(ctx) == R_PROP)
        return true;
    if (ctx.ops.empty() && (ctx.mode & (CM_TARGET | CM_REFERENCE)))
        return true;
    if (r->kind & PR_FLDNO)
        return true;
    if (ctx.mode & CM_CHECK)
        return false;
    DATA_REF ref{};
    bool data = dataref_from_parsed(r, &ref, ctx.occurrence, DR_POSITION) != nullptr;
    // The record must not keep a pointer to ref, which is local to this function.
    r->ref = nullptr;
    dataref_release(&ref, 0);
    return data;
}

/* Arguments of a list as an array, each read to its own basic type. */
int collect(CALC_CTX &, CALC_OPERAND *args, std::vector<CALC_OPERAND *> &out)
{
    // args is itself the first argument and next_arg leads to the others; a list with count 0 is
    // empty. Nothing is read or converted here, that is left to the function making the call.
    for (CALC_OPERAND *a = args && args->count ? args : nullptr; a; a = a->next_arg)
        out.push_back(a);
    return 0;
}

bool is_null_name(const CALC_OPERAND *a)
{
    // Only the bare name counts, in capitals: with a subscript, a substring or a window it is an
    // ordinary reference.
    return operand_is_ref(a) && a->value.v.ref->kind == PR_NAME && std::strcmp(a->value.v.ref->name, "@NULL") == 0 &&
           !a->value.v.ref->sub_kind && !a->value.v.ref->sub_start && !a->value.v.ref->scope;
}

int qpl_procedure_call(CALC_CTX &ctx, const char *name, std::vector<CALC_OPERAND *> &args, CALC_OPERAND &result,
                       const char *position)
{
    std::vector<QPL_VALUE> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        if (calc_value_coerce(ctx, *args[i], QV_STRING)) {
            /* The arguments read so far were taken from their operands. */
            for (size_t j = 0; j < i; ++j)
                calc_value_free(&values[j]);
            return -1;
        }
        // The value moves to the array and its operand is left empty, so that freeing the argument
        // list later doesn't free the same text twice.
        values[i] = args[i]->value;
        args[i]->value = QPL_VALUE{};
    }
    calc_value_free(&result.value);
    result.value.type = QV_TEXT;
    int rc = qpl_call_with_values(name, values.data(), static_cast<int>(values.size()), &result.value, 0);
    for (QPL_VALUE &v : values)
        calc_value_free(&v);
    if (rc) {
        // A failed call may leave a message number in an integer result. If there is none, or it
        // is 0, only -1 is returned and no message is added here.
        int code = (result.value.type & (QV_INT | QV_BOOL)) ? result.value.v.integer : 0;
        calc_value_free(&result.value);
        if (code)
            return calc_fail(ctx, code, position);
        return -1;
    }
    return 0;
}

int installed_call(CALC_CTX &ctx, FNC_ENTRY *entry, const char *name_at, std::vector<CALC_OPERAND *> &args,
                   CALC_OPERAND &result)
{
    // Works on a copy, since the raw case changes name and arg_kinds and the looked-up entry must
    // stay as it is.
    FNC_ENTRY row = *entry;
    unsigned kinds = row.arg_kinds;
    if (kinds == 0 || kinds == ARG_KINDS_RAW) {
        /* The raw text from the function name on; the lookup's row holds
           only the name. */
        row.name = const_cast<char *>(name_at);
        kinds = ARG_KINDS_RAW;
        row.arg_kinds = ARG_KINDS_RAW;
    } else if (kinds >= 0x80 && kinds != ARG_KINDS_RAW) {
        return calc_fail(ctx, SM_SYNTAX, name_at);
    }
    QPL_VALUE values[PROTO_ARGS_MAX] = {};
    int count = 0;
    if (kinds != ARG_KINDS_RAW) {
        int slots = 0;
        // The highest set bit of kinds only marks the end; the bits below it describe one argument
        // each, 1 for text and 0 for integer. For 13 (binary 1101) the shifts give 6, 3, 1 and 0,
        // so there are 3 slots: text, integer, text. For 1 there are none.
        while (slots < PROTO_ARGS_MAX && (kinds >> (slots + 1)))
            ++slots;
        // Reads all arguments first, also those beyond the slots, which aren't passed on. "@NULL"
        // stays unread so that is_null_name still knows it below. A plain return will do, as
        // values holds nothing yet.
        for (size_t i = 0; i < args.size(); ++i)
            if (!is_null_name(args[i]) && calc_value_coerce(ctx, *args[i], QV_BASIC))
                return -1;
        for (int i = 0; i < slots; ++i) {
            bool text = kinds & (1u << i);
            CALC_OPERAND *a = i < static_cast<int>(args.size()) ? args[i] : nullptr;
            QPL_VALUE &v = values[i];
            if (!a) {
                // Missing arguments are filled in: an empty text or 0.
                if (text)
                    value_set_text(v, "", 0, QV_STRING);
                else
                    value_set_int(v, 0);
                continue;
            }
            if (text) {
                if (is_null_name(a)) {
                    // "@NULL" reaches the function as a null pointer, unlike a missing argument,
                    // which is "". For an integer slot it is an error.
                    v.type = QV_STRING;
                    v.v.text = nullptr;
                    continue;
                }
                if (calc_value_coerce(ctx, *a, QV_STRING | QV_TEXT))
                    goto fail;
                // The swap hands the text to values and leaves the operand the empty value, so
                // each is freed once.
                std::swap(v, a->value);
                continue;
            }
            uint32_t type = a->value.type & QV_BASIC;
            if (is_null_name(a)) {
                calc_fail(ctx, SM_SYNTAX, a->position);
                goto fail;
            }
            if (type == QV_INT || type == QV_BOOL) {
                value_set_int(v, a->value.v.integer);
            } else if (type == QV_REAL && std::fabs(a->value.v.real) <= INT_ARG_LIMIT) {
                // Reals are cut toward zero: 2.9 gives 2 and -2.9 gives -2. INT_ARG_LIMIT lets in
                // values up to 2147483647.49, which are cut to the largest int32_t.
                value_set_int(v, static_cast<int32_t>(std::trunc(a->value.v.real)));
            } else if (type == QV_TEXT || type == QV_STRING) {
                if (calc_value_coerce(ctx, *a, QV_STRING))
                    goto fail;
                char buffer[256];
                std::strncpy(buffer, a->value.v.text ? a->value.v.text : "", sizeof buffer - 1);
                buffer[sizeof buffer - 1] = 0;
                if (a->value.amount)
                    calc_amount_normalise(buffer, a->value.amount);
                const char *digits = buffer;
                value_set_int(v, parse_integer(&digits, 10));
            } else {
                calc_fail(ctx, SM_SYNTAX, a->position);
                goto fail;
            }
        }
        count = slots;
    }
    // A function flagged CALL_TEXT needs room for its result, so the buffer is reserved before the
    // call.
    if ((row.call_flags & CALL_TEXT) && !qpl_value_reserve(&result.value, STRING_RESULT_BUFFER)) {
        calc_fail(ctx, SM_MALLOC, name_at);
        goto fail;
    }
    {
        // The in-QPL flag is off while the function runs and set again only if it was on. The
        // block is needed because C++ forbids the jumps to fail to pass initialised variables in
        // the same scope.
        int inside = sm_set_inqpl(0);
        int rc = installed_func_value_call(&row, &result.value, values, count);
        if (inside)
            sm_set_inqpl(1);
        for (QPL_VALUE &v : values)
            calc_value_free(&v);
        if (rc)
            return calc_fail(ctx, result.value.v.integer ? result.value.v.integer : SM_MALLOC, name_at);
        return 0;
    }
fail:
    for (QPL_VALUE &v : values)
        calc_value_free(&v);
    return -1;
}
} // namespace

int apply_call(CALC_CTX &ctx, int row, const char *position)
{
    CALC_OPERAND *args = ctx.top;
    CALC_OPERAND *called = args ? args->below : nullptr;
    if (!operand_is_ref(called))
        return calc_fail(ctx, SM_MISMATCH, called ? called->position : position);
    PARSED_REF *r = called->value.v.ref;
    // Builtins are written with "@" but their table has the names without it. They are tested
    // first, so neither a replayed value nor data of the same name can take their place.
    if ((r->kind & PR_NAME) && r->name[0] == '@' && calc_builtin_find(r->name + 1) >= 0)
        return apply_builtin(ctx, row, position);
    if (!(ctx.mode & CM_CHECK)) {
        QPL_VALUE made{};
        // A value supplied by qpl_form_replay stands for the whole call: it replaces the name and
        // the arguments are dropped unread.
        if (qpl_form_replay(&made)) {
            calc_operand_pop(ctx);
            calc_value_free(&called->value);
            called->value = made;
            calc_operand_free(args);
            return 0;
        }
    }
    if (call_is_substring(ctx, r))
        return apply_substring(ctx, row, position);
    calc_operand_pop(ctx);
    int rc = 0;
    if (ctx.mode & CM_CHECK) {
        calc_value_free(&called->value);
        // The placeholder carries three types at once, so calc_value_coerce accepts it unchanged
        // as a real, a string or an integer.
        called->value.type = QV_REAL | QV_STRING | QV_INT;
    } else {
        std::vector<CALC_OPERAND *> list;
        collect(ctx, args, list);
        char name[PR_NAME_MAX + 1];
        std::memcpy(name, r->name, sizeof name);
        const char *name_at = called->position;
        FNC_ENTRY *entry = installed_func_lookup(CT_CONTROL, name);
        // The result is built apart, because called still owns the reference record during the
        // call. It is moved in afterwards, also on an error, so that whatever it holds keeps an
        // owner.
        CALC_OPERAND result{};
        result.position = name_at;
        if (!entry || entry->kind == FNC_NOT_FOUND)
            rc = qpl_procedure_call(ctx, name, list, result, name_at);
        else
            rc = installed_call(ctx, entry, name_at, list, result);
        calc_value_free(&called->value);
        called->value = result.value;
    }
    // The list may be freed only now, since the array built by collect points to its operands.
    calc_operand_free(args);
    return rc;
}
