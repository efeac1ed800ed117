/*
 * rwlinks.cpp - what the run asks of the rest of the engine: colon
 * expansion of statement texts, QPL and installed-function calls, the
 * database hook, the transaction manager and received bundles.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "korv/bundle.h"
#include "korv/dmdriver.h"
#include "korv/emsg.h"
#include "korv/foundation.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/settings.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/colon.h"
#include "korv/model/globals.h"
#include "korv/qpl.h"
#include "korv/qpl/fnbridge.h"
#include "korv/report/report.h"
#include "korv/tm/tm.h"
#include "rwalloc.h"
#include "rwexec.h"
#include "rwmsg.h"

namespace {

/* Database hook requests. */
enum { DBI_STATEMENT = 0, DBI_QUERY = 1, DBI_PREFIX = 4, DBI_NOT_HANDLED = -3 };
enum { COLON_NO_MEMORY = -2 };
enum { QPL_FAILED = -1, QPL_NO_MEMORY = -2 };
/* Bundle answers from here up are message numbers; below, counts. */
enum { FIRST_MESSAGE_NUMBER = 32768 };

// The context is set before the report so that the message can carry the function's name.
void not_installed(const char *name)
{
    sm_rw_set_context(RW_CTX_EXTRA, name);
    sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_GEOMETRY, RW_MSG_NO_FUNCTION));
}

/* The prototyped installed function of a name, or null. */
const FNC_ENTRY *proto_function(const char *name)
{
    int count = 0;
    const FNC_ENTRY *rows = install_list(LIST_PROTO, &count);
    size_t n = std::strlen(name);
    // A row's name may be a full prototype, so the match must end at a parenthesis or at the end
    // of the text. "sm_tm_command" finds "sm_tm_command(s)" but not "sm_tm_commands".
    for (int i = 0; rows && i < count; ++i)
        if (rows[i].func && rows[i].name && std::strncmp(rows[i].name, name, n) == 0 &&
            (rows[i].name[n] == '(' || rows[i].name[n] == '\0'))
            return &rows[i];
    return nullptr;
}

/* An application that lets failed statements go on (ONERROR CONTINUE) gets
 * 0 from the hook for them; the manager's result code still tells, and a
 * failed query must not pass for one without rows. */
bool statement_failed()
{
    DATA_REF ref{};
    if (!global_var_lookup(&ref, "@dmretcode", 1) || !ref.text || ref.length <= 0)
        return false;
    // Copies no more than the stated length and stops at a null byte, which gives atoi a
    // terminated string.
    std::string text(ref.text, strnlen(ref.text, static_cast<size_t>(ref.length)));
    int code = std::atoi(text.c_str());
    // Running out of rows and reaching the end of a procedure are normal ends, not failures.
    return code != 0 && code != DM_NO_MORE_ROWS && code != DM_END_OF_PROC;
}

// Sends a statement or query through the database hook in two steps. The prefix request goes
// first, and an answer other than 0 or DBI_NOT_HANDLED settles the matter. Otherwise the real
// request follows, and its 0 is checked against the manager's result code.
int dbi_ask(int request, const char *text)
{
    dbi_hook_fn hook = dbi_hook();
    if (!hook) {
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_GEOMETRY, RW_MSG_NO_DBI));
        return 0;
    }
    int answer = hook(DBI_PREFIX, 0, const_cast<char *>(text));
    if (answer != 0 && answer != DBI_NOT_HANDLED)
        return answer;
    answer = hook(request, 0, const_cast<char *>(text));
    // Turns a 0 that hides a failed statement into -1. Only a query also gets the bad-query
    // message below; a plain statement just returns the code.
    if (answer == 0 && statement_failed())
        answer = -1;
    if (answer != 0 && request == DBI_QUERY) {
        sm_rw_set_context(RW_CTX_DETAIL, text);
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_MSG_BAD_QUERY));
    }
    return answer;
}

// Wraps a name in double quotes and puts a backslash before each quote or backslash inside it, so
// a"b becomes "a\"b".
std::string quoted(const char *name)
{
    std::string q = "\"";
    for (const char *p = name; *p; ++p) {
        if (*p == '"' || *p == '\\')
            q += '\\';
        q += *p;
    }
    return q + "\"";
}

} // namespace

// The status travels in the severity place of the code, with message number 0.
void sm_rw_status_raise(int status) { sm_rw_report(RW_CODE(status, RW_CTX_DETAIL, 0)); }

// Leaves a new text in *out, which the caller releases with sm_rw_free. A return of 0 with *out
// still null means there is no expanded text, and sm_rw_break_field_resolve then falls back on the
// original. Errors give -1 for a bad expansion and -2 for lack of memory.
int sm_rw_expand_text(char **out, const char *text)
{
    *out = nullptr;
    if (!text)
        return 0;
    char *expanded = nullptr;
    int rc = colon_expand(&expanded, text, 0, 0, -1, 0);
    if (rc == COLON_NO_MEMORY) {
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_DETAIL, RW_MSG_NO_MEMORY));
        return -2;
    }
    if (rc != 0) {
        sm_ffree(expanded);
        sm_rw_set_context(RW_CTX_EXTRA, text);
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_GEOMETRY, RW_MSG_COLON));
        return -1;
    }
    if (expanded) {
        *out = sm_rw_strdup(expanded);
        // The expander's buffer is released with sm_ffree, and only after the copy was made, so
        // callers deal with one allocator alone.
        sm_ffree(expanded);
        if (!*out)
            return -2;
    }
    return 0;
}

// Empty text is a successful call of nothing. Answers of -1 and -2 are reported and both come back
// as -1; any other answer is passed through.
int sm_rw_call_qpl(const char *text)
{
    if (!text || !*text)
        return 0;
    int answer = sm_qplcall(text);
    if (answer == QPL_FAILED || answer == QPL_NO_MEMORY) {
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_GEOMETRY, RW_MSG_CALL_ERROR));
        return -1;
    }
    return answer;
}

// Tries an installed control function first and falls back to QPL when there is none of that name.
int sm_rw_call_function(const char *text)
{
    if (!text || !*text)
        return 0;
    char name[128] = {};
    size_t n = 0;
    // The name ends at a blank, tab or opening parenthesis, so "tally (a)" looks up "tally". The
    // length test leaves the last byte of the zeroed buffer as terminator. The function itself
    // still receives the whole text.
    while (text[n] && text[n] != ' ' && text[n] != '\t' && text[n] != '(' && n + 1 < sizeof name) {
        name[n] = text[n];
        ++n;
    }
    FNC_ENTRY *entry = installed_func_lookup(CT_CONTROL, name);
    if (entry && entry->kind != FNC_NOT_FOUND && entry->func)
        return static_cast<int>(installed_func_call(CT_CONTROL, entry, 0, const_cast<char *>(text)));
    return sm_rw_call_qpl(text);
}

// Unlike sm_rw_call_function there is no fallback to QPL: a missing function is reported and gives
// -1. The installed function must have the sm_rw_data_fn signature, because the cast below cannot
// check it.
int sm_rw_call_data_function(const char *name, int operation, void *data)
{
    FNC_ENTRY *entry = name && *name ? installed_func_lookup(CT_CONTROL, name) : nullptr;
    if (!entry || entry->kind == FNC_NOT_FOUND || !entry->func) {
        not_installed(name ? name : "");
        return -1;
    }
    return reinterpret_cast<sm_rw_data_fn>(entry->func)(operation, data);
}

void sm_rw_debugger(int event, void *object, intptr_t value)
{
    if (qpl_debugger_hook_fn hook = qpl_debugger_hook_cell())
        hook(RW_DBG_CLASS, event, object, value);
}

int sm_rw_dbi_query(const char *text) { return dbi_ask(DBI_QUERY, text); }
int sm_rw_dbi_exec(const char *text) { return dbi_ask(DBI_STATEMENT, text); }

// The transaction manager is reached through the installed list by name, so a program without it
// gets a message and -1 here.
int sm_rw_tm_command(const char *text)
{
    const FNC_ENTRY *f = proto_function("sm_tm_command");
    if (!f) {
        not_installed("sm_tm_command");
        return -1;
    }
    return reinterpret_cast<int (*)(const char *)>(f->func)(text);
}

int sm_rw_tm_inquire()
{
    const FNC_ENTRY *f = proto_function("sm_tm_inquire");
    if (!f) {
        not_installed("sm_tm_inquire");
        return 0;
    }
    // Reduces the occurrence count to yes or no; zero and negative answers both mean no.
    return reinterpret_cast<int (*)(int)>(f->func)(TM_OCC_COUNT) > 0 ? 1 : 0;
}

int sm_rw_bundle_receive(const char *name, const char *targets)
{
    // For name b1 and targets "x, y" this builds: bundle "b1" data x, y. The same text serves as
    // message context should the bind fail.
    std::string text = "bundle " + quoted(name ? name : "") + " data " + (targets ? targets : "");
    sm_rw_set_context(RW_CTX_DETAIL, text.c_str());
    if (bundle_receive_bind(text.c_str(), 1) != 0) {
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_MSG_BAD_BUNDLE));
        return -1;
    }
    return 0;
}

int sm_rw_bundle_next(const char *name)
{
    int moved = bundle_receive_next(name ? name : "");
    // Answers from 0 to 32767 are counts and go back as they are. Negative ones and those from
    // 32768 up show the bundle error's message, if it has a text, and return -1.
    if (moved >= 0 && moved < FIRST_MESSAGE_NUMBER)
        return moved;
    /* the bundle went missing or a target failed */
    if (const char *text = sm_msg_get(bundle_last_error()))
        sm_emsg(text);
    return -1;
}
