/*
 * qplcall.cpp - the doors into QPL: a call by text, a call with evaluated
 * values, the exported sm_qplcall family, a procedure standing in for an
 * installed function, and the reporting of load and call errors.
 */
#include <cctype>
#include <cstring>
#include <string>

#include "korv/emsg.h"
#include "korv/messages.h"
#include "korv/model/colon.h"
#include "korv/qpl.h"
#include "calcint.h"
#include "korv/qpl/fnbridge.h"
#include "qplrec.h"

// Runs QPL procedures for callers that hold a call text, a name with values, or an installed
// function's event, and turns the outcome into a value or a C return. Each path looks the
// procedure up in the shared state, pushes a frame, puts the arguments on it, and hands it to
// qpl_invoke, so lookup, push and arguments must keep that order. A failure before the invoke pops
// any frame already pushed. The value-returning calls leave the message number in the result as an
// integer, while the hook and C calls reduce a failure to -1, a null pointer or -1.0.
int qpl_call_buffer_init();
int qpl_args_collect(const char *text, int field_number, int occurrence);

namespace {
void result_error(QPL_VALUE *result, int code)
{
    // Frees the old value before the reset, which would otherwise lose its storage. The reset also
    // drops every type flag, so callers that test for QV_INT find the message number there.
    calc_value_free(result);
    *result = QPL_VALUE{};
    result->type = QV_INT;
    result->v.integer = code;
}

/* "%s (%s) ": the message and the module name, shown quietly. */
void plain_show(int code, const char *module)
{
    const char *m = sm_msg_get(code);
    std::string text = std::string(m ? m : "") + " (" + (module ? module : "") + ") ";
    sm_qui_msg(text.c_str());
}
} // namespace

// Decides only whether and how a failure is shown; the code comes back unchanged on every path, so
// callers can still return it.
int qpl_load_error(int code, const char *context_text, bool quiet, bool plain)
{
    QplState &s = qpl_state();
    // Stays silent when no load and no hook call is under way and the current frame is absent or
    // marked CK_OUTSIDE: such a caller gets the number alone.
    if (s.load_depth == 0 && s.hook_calls == 0 && (!s.frame || (s.frame->call_kind & CK_OUTSIDE)))
        return code;
    if (quiet)
        return code;
    if (!s.frame || plain) {
        /* The module that failed to load, not the procedure that called it. */
        plain_show(code, context_text ? context_text : s.frame ? s.frame->name.c_str() : "");
        return code;
    }
    qpl_error_report(code, context_text);
    return code;
}

int qpl_call_text(const char *text, QPL_VALUE *result, int flags, int field_number, int occurrence, int context,
                  bool looked_up)
{
    QplState &s = qpl_state();
    ++s.slow_generation;
    if (qpl_call_buffer_init()) {
        result_error(result, SM_MALLOC);
        return -1;
    }
    // Field number 0 means that the caller named no field. The running frame then supplies all
    // three values together, so an occurrence or context passed along with 0 is replaced too.
    if (s.frame && field_number == 0) {
        field_number = s.frame->field_number;
        occurrence = s.frame->occurrence;
        context = s.frame->context;
    }
    // The flag is a request carried in on the result's type. It is read and cleared here, before
    // the type serves to describe a value.
    bool no_expand = result->type & QV_NOEXPAND;
    result->type &= ~static_cast<uint32_t>(QV_NOEXPAND);
    char *expanded = nullptr;
    if (!no_expand) {
        int at = 0;
        int rc = colon_expand_text(&expanded, text, field_number, occurrence, -1, 0, &at);
        if (rc) {
            // A frame inside QPL gets the full error report; otherwise a hook call gets the short
            // message. With neither, only the number in the result tells of the failure.
            if (s.frame && !(s.frame->call_kind & CK_OUTSIDE))
                qpl_error_report(rc, text);
            else if (s.hook_calls)
                plain_show(rc, s.frame ? s.frame->name.c_str() : "");
            result_error(result, rc);
            return -1;
        }
    }
    const char *t = expanded ? expanded : text;
    if (!looked_up) {
        int rc = qpl_proc_lookup(t, flags & CALL_QUIET);
        if (rc) {
            sm_ffree(expanded);
            result_error(result, rc);
            return -1;
        }
    }
    // The arguments get their own copy while the expanded text still exists, so collecting them
    // does not depend on the shared lookup state staying as it is. The copy can run out of memory,
    // and the expanded text has to be freed on that path as well.
    std::string args;
    try {
        args = s.lookup.args;
    } catch (const std::bad_alloc &) {
        sm_ffree(expanded);
        result_error(result, SM_MALLOC);
        return -1;
    }
    sm_ffree(expanded);
    if (int rc = qpl_frame_push()) {
        result_error(result, rc);
        return -1;
    }
    if (int rc = qpl_args_collect(args.c_str(), field_number, occurrence)) {
        // The pop comes before the report because qpl_load_error reads the current frame to choose
        // the form of the message and the name in it. That must not be the unfinished frame.
        qpl_frame_pop();
        qpl_load_error(rc, args.c_str(), flags & CALL_QUIET, false);
        result_error(result, rc);
        return -1;
    }
    QPL_FRAME *f = s.frame;
    // The frame holds field number and occurrence in 16 bits and the context in 8, so the values
    // must lie within 0 to 65535 and 0 to 255.
    f->field_number = static_cast<uint16_t>(field_number);
    f->occurrence = static_cast<uint16_t>(occurrence);
    f->context = static_cast<uint8_t>(context);
    return qpl_invoke(result);
}

int qpl_call_with_values(const char *name, QPL_VALUE *values, int count, QPL_VALUE *result, int quiet)
{
    QplState &s = qpl_state();
    ++s.slow_generation;
    if (qpl_call_buffer_init()) {
        result_error(result, SM_MALLOC);
        return -1;
    }
    std::string call = std::string("\"") + (name ? name : "") + "\"";
    if (int rc = qpl_proc_lookup(call.c_str(), quiet)) {
        result_error(result, rc);
        return -1;
    }
    // Read before the push, since afterwards s.frame is the new frame and the caller's position
    // could no longer be taken from it.
    int field_number = s.frame ? s.frame->field_number : 0;
    int occurrence = s.frame ? s.frame->occurrence : 0;
    int context = s.frame ? static_cast<int>(s.frame->context) : static_cast<int>(CONTEXT_DEFAULT);
    if (int rc = qpl_frame_push()) {
        result_error(result, rc);
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        // Only string and text values carry their content over. A value of another type, or one
        // with null text, still takes its place as an empty argument, so the later arguments do
        // not shift.
        const char *text = (values[i].type & (QV_STRING | QV_TEXT)) && values[i].v.text ? values[i].v.text : "";
        if (int rc = qpl_arg_push(text, static_cast<int>(std::strlen(text)))) {
            qpl_frame_pop();
            qpl_load_error(rc, name, quiet, false);
            result_error(result, rc);
            return -1;
        }
    }
    QPL_FRAME *f = s.frame;
    f->field_number = static_cast<uint16_t>(field_number);
    f->occurrence = static_cast<uint16_t>(occurrence);
    f->context = static_cast<uint8_t>(context);
    return qpl_invoke(result);
}

int qpl_call_to_value(const char *text, QPL_VALUE *result) { return qpl_call_into_value(text, result, 0); }

int qpl_call_into_value(const char *text, QPL_VALUE *result, int flags)
{
    return qpl_call_text(text, result, flags, 0, 0, 0, false);
}

int qpl_call_function_or_proc(const char *text, QPL_VALUE *result)
{
    const char *p = text;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')
        ++p;
    // The name is the leading run of letters, digits and underscores: "total(3)" looks up "total".
    // An installed control function wins over a QPL procedure of the same name.
    std::string name(text, static_cast<size_t>(p - text));
    FNC_ENTRY *entry = installed_func_lookup(CT_CONTROL, name.c_str());
    if (!entry || entry->kind == FNC_NOT_FOUND)
        return qpl_call_into_value(text, result, CALL_QUIET);
    if (result->type & QV_NOEXPAND)
        entry->call_flags |= CALL_EXPANDED;
    // The call works on a copy of the row, whose name is replaced by the whole call text,
    // arguments included. The installed entry keeps its own name, and the string must outlive the
    // calls below because the row points into it.
    FNC_ENTRY row = *entry;
    std::string call(text);
    row.name = &call[0];
    if (row.call_flags & CALL_TEXT) {
        const char *t = installed_func_call_string(CT_CONTROL, &row, 0, nullptr);
        t = t ? t : "";
        if (value_set_text(*result, t, std::strlen(t), QV_STRING)) {
            result_error(result, SM_MALLOC);
            return -1;
        }
    } else if (row.call_flags & CALL_DOUBLE) {
        value_set_real(*result, installed_func_call_real(CT_CONTROL, &row, 0, nullptr));
    } else {
        value_set_int(*result, static_cast<int32_t>(installed_func_call(CT_CONTROL, &row, 0, nullptr)));
    }
    // Whatever number the installed function returned is a result, not a failure, so the answer
    // here is 0 even for a negative one.
    return 0;
}

/* ---- the exported calls ---- */

extern "C" int sm_qplcall(const char *text)
{
    // Memory exhaustion must not leave a C entry point as an exception, so it becomes the same -1
    // as a failed call. A result that is not an integer gives 0.
    try {
        QPL_VALUE v{};
        v.type = QV_INT;
        int rc = qpl_call_to_value(text, &v);
        int answer = rc ? -1 : (v.type == QV_INT ? v.v.integer : 0);
        calc_value_free(&v);
        return answer;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

extern "C" char *sm_sqplcall(const char *text)
{
    try {
        QPL_VALUE v{};
        int rc = qpl_call_to_value(text, &v);
        char *answer = nullptr;
        if (rc == 0 && v.type == QV_STRING) {
            const char *t = v.v.text ? v.v.text : "";
            size_t n = std::strlen(t);
            // The caller owns this copy and releases it with sm_ffree. An empty result still
            // yields a one-byte string; null means a failed call, a result that is not a string,
            // or no memory.
            answer = static_cast<char *>(sm_fmalloc(n + 1));
            if (answer)
                std::memcpy(answer, t, n + 1);
        }
        calc_value_free(&v);
        return answer;
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

extern "C" double sm_dqplcall(const char *text)
{
    try {
        QPL_VALUE v{};
        v.type = QV_REAL;
        v.v.real = 0.0;
        int rc = qpl_call_to_value(text, &v);
        // Starts as the return code, so a failed call answers -1.0. After success an integer
        // result is widened, and any type other than real or integer gives 0.0.
        double answer = rc;
        if (rc == 0 || rc == 1)
            answer = v.type == QV_REAL ? v.v.real : (v.type == QV_INT ? v.v.integer : 0.0);
        calc_value_free(&v);
        return answer;
    } catch (const std::bad_alloc &) {
        return -1.0;
    }
}

// Returns the former state so that a caller can restore it: after sm_set_inqpl(0) returned 1,
// passing that 1 back clears CK_OUTSIDE again. Without a frame nothing changes and the answer is
// 0.
extern "C" int sm_set_inqpl(int inside)
{
    QPL_FRAME *f = qpl_state().frame;
    if (!f)
        return 0;
    int was = (f->call_kind & CK_OUTSIDE) ? 0 : 1;
    if (inside)
        f->call_kind = static_cast<uint8_t>(f->call_kind & ~CK_OUTSIDE);
    else
        f->call_kind = static_cast<uint8_t>(f->call_kind | CK_OUTSIDE);
    return was;
}

/* ---- procedures standing in for installed functions ---- */

namespace {
/* Whether an installed name carries argument text after the name. */
bool has_argument_text(const char *name)
{
    const char *p = skip_blanks(name ? name : "");
    // Stops at the first blank or parenthesis: "check(1)" and "check 5" have text left and count
    // as carrying arguments, while "check" followed only by blanks does not.
    while (*p && *p != ' ' && *p != '(')
        ++p;
    return *skip_blanks(p) != 0;
}

/* Looks the name up for a run: false when it is not there (shown). */
bool proc_ready(const char *name) { return qpl_call_buffer_init() == 0 && qpl_proc_lookup(name, false) == 0; }

/* Pushes a frame for the procedure just looked up with the given
   arguments and runs it. */
int run_with_args(const char *const *texts, int text_count, const int *numbers, const bool *is_number,
                  int field_number, int occurrence, int context)
{
    // Relies on the lookup that proc_ready has just left in the shared state, so no other lookup
    // may come between the two.
    if (qpl_frame_push())
        return -1;
    if (qpl_frame_args_push(text_count, is_number, texts, numbers, field_number, occurrence, context)) {
        qpl_frame_pop();
        return -1;
    }
    QPL_VALUE v{};
    v.type = QV_INT;
    int rc = qpl_invoke(&v);
    int answer = rc ? -1 : (v.type == QV_INT ? v.v.integer : 0);
    calc_value_free(&v);
    return answer;
}

int text_call(const char *text, int field_number, int occurrence, int context)
{
    QPL_VALUE v{};
    v.type = QV_INT;
    int rc = qpl_call_text(text, &v, 0, field_number, occurrence, context, false);
    int answer = rc ? -1 : (v.type == QV_INT ? v.v.integer : 0);
    calc_value_free(&v);
    return answer;
}
} // namespace

int qpl_run_field_args(int field_number, const char *text, int occurrence, int context)
{
    const char *texts[] = {text};
    const int numbers[] = {field_number, occurrence, context};
    // The kinds give the order of the arguments, while texts and numbers are each packed without
    // gaps. Here the second argument is the only text, and the occurrence, though third, is the
    // second number.
    const bool kinds[] = {true, false, true, true};
    return run_with_args(texts, 4, numbers, kinds, field_number, occurrence, context);
}

int qpl_run_num_args(int field_number, int occurrence, int context)
{
    const int numbers[] = {field_number, occurrence, context};
    const bool kinds[] = {true, true, true};
    return run_with_args(nullptr, 3, numbers, kinds, field_number, occurrence, context);
}

int qpl_run_record_args(const FUNC_EVENT &record)
{
    int context = static_cast<int>(record.context);
    const int numbers[] = {static_cast<int>(record.object_id), context};
    const bool kinds[] = {true, true};
    // The procedure receives the object id and context as arguments, while the field number goes
    // only to the frame, with occurrence 1.
    return run_with_args(nullptr, 2, numbers, kinds, static_cast<int>(record.field_number), 1, context);
}

intptr_t qpl_hook_call(int call_type, FNC_ENTRY *entry, intptr_t value, void *data)
{
    QplState &s = qpl_state();
    const char *name = entry ? entry->name : nullptr;
    if (!name)
        return -1;
    ++s.slow_generation;
    // While this count is above zero, qpl_load_error shows failures even with no frame running.
    // Every branch below sets answer instead of returning, so that the count is lowered again at
    // the end.
    ++s.hook_calls;
    int answer = -1;
    if (call_type == CT_CONTROL) {
        // Text passed in data replaces the entry's name as the whole call. The zero field number
        // lets the call take its position from a running frame.
        answer = text_call(data ? static_cast<const char *>(data) : name, 0, 0, 0);
    } else if (call_type == CT_FIELD || call_type == CT_GRID || call_type == CT_TABCARD) {
        // Stands in for a missing event, so that the branches below read zeros and a null text
        // instead of testing data each time.
        FUNC_EVENT empty{};
        auto *r = data ? static_cast<FUNC_EVENT *>(data) : &empty;
        int fn = static_cast<int>(r->field_number), occ = static_cast<int>(r->occurrence);
        int context = static_cast<int>(r->context);
        // A name with its own argument text is called as written, and the event then supplies only
        // the frame's position, not arguments. A bare name gets the event's values as arguments,
        // in the layout of its call type.
        if (has_argument_text(name))
            answer = text_call(name, fn, occ, context);
        else if (!proc_ready(name))
            answer = -1;
        else if (call_type == CT_FIELD)
            answer = qpl_run_field_args(fn, r->text ? r->text : "", occ, context);
        else if (call_type == CT_GRID)
            answer = qpl_run_num_args(fn, occ, context);
        else
            answer = qpl_run_record_args(*r);
    } else if (has_argument_text(name)) {
        answer = text_call(name, 0, 0, 0);
    } else if (proc_ready(name)) {
        // The remaining call types pass two arguments, the text from data (empty when null) and
        // then the value narrowed to int.
        const char *texts[] = {data ? static_cast<const char *>(data) : ""};
        const int numbers[] = {static_cast<int>(value)};
        const bool kinds[] = {false, true};
        answer = run_with_args(texts, 2, numbers, kinds, 0, 0, CONTEXT_DEFAULT);
    }
    --s.hook_calls;
    return answer;
}
