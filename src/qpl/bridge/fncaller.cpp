/*
 * fncaller.cpp - calling an installed C function with its exact C type: the
 * argument kinds of a prototype (text or integer, up to six) and the
 * result type choose the function type, so every combination is one typed
 * call and no calling convention is imitated.
 */
#include "bridgeint.h"

namespace {

// Turns argument words and a bit mask known only at run time into a call through a function
// pointer of the matching C type. typed_call adds one argument per step, text or integer by its
// bit, and makes the call when none remain; call_with_words chooses the result type and starts it.
// call_by_type serves rows whose arguments follow from the call type and goes through fixed_call.
// On both paths text and real results go to the bridge state, so they must be read before another
// call replaces them.
template <typename R, typename... A>
R typed_call(sm_func_t fn, unsigned kinds, int remaining, const ArgWord *words, A... args)
{
    // This compile-time limit ends the template recursion. With two words and kinds 1, the first
    // step adds a text, the second an integer, and the call is made as R (*)(const char *,
    // int32_t).
    if constexpr (sizeof...(A) < PROTO_ARGS_MAX) {
        if (remaining > 0) {
            constexpr int i = sizeof...(A);
            if (kinds & (1u << i))
                return typed_call<R>(fn, kinds, remaining - 1, words, args..., words[i].text);
            return typed_call<R>(fn, kinds, remaining - 1, words, args..., words[i].integer);
        }
    }
    return reinterpret_cast<R (*)(A...)>(fn)(args...);
}

/* A call whose argument types are fixed by the call type. */
template <typename... A>
intptr_t fixed_call(const FNC_ENTRY &row, A... args)
{
    unsigned flags = row.call_flags;
    BridgeState &s = bridge_state();
    // The order of the tests is a ranking: CALL_NONE wins over CALL_TEXT, and CALL_TEXT over
    // CALL_DOUBLE.
    if (flags & CALL_NONE) {
        reinterpret_cast<void (*)(A...)>(row.func)(args...);
        return 0;
    }
    if (flags & CALL_TEXT) {
        s.string_result = reinterpret_cast<const char *(*)(A...)>(row.func)(args...);
        return 0;
    }
    if (flags & CALL_DOUBLE) {
        s.real_result = reinterpret_cast<double (*)(A...)>(row.func)(args...);
        return 0;
    }
    return reinterpret_cast<int (*)(A...)>(row.func)(args...);
}

/* Records behind the pointer of the call types that pass words of a record. */
struct CHECK_DIGIT_REC {
    // The record is laid over the caller's memory, so the order and width of these fields must
    // match what the caller passes.
    intptr_t field_number;
    char *text;
    intptr_t occurrence;
    intptr_t type;
    intptr_t minimum;
};
struct MESSAGE_REC {
    char *text;
    intptr_t value;
};
struct THREE_WORDS {
    intptr_t words[3];
};
} // namespace

intptr_t call_with_words(sm_func_t fn, unsigned kinds, int count, const ArgWord *words, unsigned flags)
{
    BridgeState &s = bridge_state();
    if (flags & CALL_NONE) {
        typed_call<void>(fn, kinds, count, words);
        return 0;
    }
    if (flags & CALL_TEXT) {
        s.string_result = typed_call<const char *>(fn, kinds, count, words);
        return 0;
    }
    if (flags & CALL_DOUBLE) {
        s.real_result = typed_call<double>(fn, kinds, count, words);
        return 0;
    }
    return typed_call<int>(fn, kinds, count, words);
}

// Each case fixes the number, order and types of the arguments, so an installed function must have
// just that signature. A call type without a case answers 0 and calls nothing.
intptr_t call_by_type(int call_type, const FNC_ENTRY &row, intptr_t value, void *data)
{
    int n = static_cast<int>(value);
    auto *text = static_cast<char *>(data);
    switch (call_type) {
    case 1:
        return fixed_call(row, text);
    case 2:
    case 7:
    case 13:
    case 14:
        return fixed_call(row);
    case 3:
        return fixed_call(row, n, text);
    case 4: {
        auto *r = static_cast<CHECK_DIGIT_REC *>(data);
        // Without a record there are no arguments to pass, so the function is not called.
        if (!r)
            return 0;
        return fixed_call(row, static_cast<int>(r->field_number), r->text, static_cast<int>(r->occurrence),
                          static_cast<int>(r->type), static_cast<int>(r->minimum));
    }
    case 5:
    case 6:
    case 8:
    case 9:
    case CT_TIMER:
        return fixed_call(row, n);
    case 12: {
        auto *r = static_cast<MESSAGE_REC *>(data);
        // Here a missing record does not stop the call: the function gets a null text and 0.
        return fixed_call(row, n, r ? r->text : nullptr, r ? static_cast<int>(r->value) : 0);
    }
    case CT_FIELD: {
        auto *r = static_cast<FUNC_EVENT *>(data);
        if (!r)
            return 0;
        return fixed_call(row, static_cast<int>(r->field_number), r->text, static_cast<int>(r->occurrence),
                          static_cast<int>(r->context));
    }
    case CT_SCREEN:
    case CT_GROUP:
        // The text comes first and the number second, the reverse of case 3.
        return fixed_call(row, text, n);
    case CT_CONTROL:
        return fixed_call(row, text);
    case 22: {
        auto *r = static_cast<THREE_WORDS *>(data);
        if (!r)
            return 0;
        // These words keep their full pointer width, where the other record cases narrow theirs to
        // int.
        return fixed_call(row, r->words[0], r->words[1], r->words[2]);
    }
    case CT_CFGMGT:
        return fixed_call(row, n, data);
    case CT_GRID: {
        auto *r = static_cast<FUNC_EVENT *>(data);
        if (!r)
            return 0;
        return fixed_call(row, static_cast<int>(r->field_number), static_cast<int>(r->occurrence),
                          static_cast<int>(r->context));
    }
    case CT_TABCARD: {
        auto *r = static_cast<FUNC_EVENT *>(data);
        if (!r)
            return 0;
        return fixed_call(row, static_cast<int>(r->object_id), static_cast<int>(r->context));
    }
    default:
        return 0;
    }
}
