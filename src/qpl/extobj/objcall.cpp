/*
 * objcall.cpp - method calls on external objects, and the application's
 * error handler for failed operations of a component system.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "korv/emsg.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/smmem.h"
#include "korv/install.h"
#include "korv/messages.h"
#include "korv/props/extobj.h"
#include "korv/qpl.h"
#include "korv/qpl/calc.h"
#include "korv/qpl/extobj.h"
#include "korv/qpl/fnbridge.h"
#include "qplrec.h"

namespace {
enum { SM_PR_OBJ_TYPE = 33090, SM_MISSOBJECT = 33144 };
enum { HANDLER_LINE = 512 };
constexpr char CALL_NAME[] = "sm_obj_call";

struct ExtobjCallState {
    std::string handler; /* the error handler's name, empty for none */
};
ExtobjCallState &call_state()
{
    static ExtobjCallState state;
    return state;
}

const char *blanks_skipped(const char *p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

bool escaped(char c) { return c == '"' || c == '\'' || c == ':' || c == '\\' || c == '`'; }

/* "name code1 code2 `text`" in at most HANDLER_LINE bytes with its NUL;
   an escaped character is dropped with its backslash, never split from it. */
std::string handler_line(const std::string &name, int code1, int code2, const char *text)
{
    char head[HANDLER_LINE];
    std::snprintf(head, sizeof head - 2, "%s %d %d `", name.c_str(), code1, code2);
    std::string line(head);
    const size_t room = HANDLER_LINE - 2; /* the closing backquote and the NUL */
    for (const char *p = text ? text : ""; *p; ++p) {
        size_t need = escaped(*p) ? 2 : 1;
        if (line.size() + need > room)
            break;
        if (need == 2)
            line.push_back('\\');
        line.push_back(*p);
    }
    line.push_back('`');
    return line;
}

/* Inside QPL the error report shows the statement and the place; a C
   caller gets the message alone. */
void call_error(int code, const char *at)
{
    if (qpl_state().frame)
        qpl_error_report(code, at);
    else
        sm_qui_msg(sm_msg_get(code));
}

template <class F> sm_func_t fn(F *f) { return reinterpret_cast<sm_func_t>(f); }
char onerror_prototype[] = "sm_obj_onerror(s)";
/* The call text is read by the component system, which resolves the
 * references in it and writes some back. */
char call_prototype[] = "sm_obj_call(s)";
} // namespace

extern "C" char *sm_obj_call(const char *text)
{
    const char *call = blanks_skipped(text ? text : "");
    if (std::strncmp(call, CALL_NAME, sizeof CALL_NAME - 1) == 0)
        call = blanks_skipped(call + sizeof CALL_NAME - 1);
    const char *cursor = call;
    if (*cursor == '(')
        cursor = blanks_skipped(cursor + 1);
    QPL_FRAME *f = qpl_state().frame;
    QPL_VALUE v{};
    v.type = QV_INT;
    const char *error_at = nullptr;
    int was_inside = sm_set_inqpl(1);
    int rc = calc_expr_eval(&v, f ? f->field_number : 0, f ? f->occurrence : 0, &cursor, 0, &error_at);
    if (f)
        sm_set_inqpl(was_inside);
    int id = (v.type & QV_INT) ? v.v.integer : 0;
    calc_value_free(&v);
    if (rc > 1) {
        call_error(SM_MISSOBJECT, cursor);
        return nullptr;
    }
    SERVICE_OPS *ops = obj_component_ops_by_id(id);
    if (!ops || !ops->call) {
        call_error(SM_PR_OBJ_TYPE, cursor);
        return nullptr;
    }
    return ops->call(call);
}

extern "C" char *sm_obj_onerror(const char *name)
{
    ExtobjCallState &s = call_state();
    char *previous = nullptr;
    if (!s.handler.empty()) {
        previous = scratch_buffer();
        std::snprintf(previous, SCRATCH_SIZE, "%s", s.handler.c_str());
    }
    try {
        s.handler = name ? name : "";
    } catch (...) {
        s.handler.clear();
    }
    return previous;
}

int obj_onerror_call(int code1, int code2, const char *text)
{
    ExtobjCallState &s = call_state();
    if (s.handler.empty())
        return 0;
    std::string line = handler_line(s.handler, code1, code2, text);
    /* The lookup row carries the whole line as the call text. */
    FNC_ENTRY *entry = installed_func_lookup(CT_CONTROL, line.c_str());
    if (!entry)
        return -1;
    if (entry->kind == 0 && entry->func) {
        installed_func_call(CT_CONTROL, entry, 0, entry->name);
    } else if (sm_qplcall(line.c_str()) == -1) {
        s.handler.clear();
    }
    return 1;
}

void extobj_builtins_install()
{
    FNC_ENTRY rows[] = {
        {onerror_prototype, fn(sm_obj_onerror), 0, CALL_PROTO | CALL_TEXT, 0, 0},
        {call_prototype, fn(sm_obj_call), 0, CALL_PROTO | CALL_TEXT, 0, 0},
    };
    int count = 2;
    sm_install(LIST_PROTO, rows, &count);
}

void extobj_call_reset() { call_state() = ExtobjCallState{}; }
