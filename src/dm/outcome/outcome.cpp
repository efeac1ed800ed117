/*
 * outcome.cpp - what happens with a statement's result: the status
 * variables and the application's named variables, the engine's return
 * value, the ONEXIT and ONERROR handlers and the error message; and the
 * driver's service that records engine errors and warnings.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "statusvars.h"
#include "stmtstate.h"
#include "korv/dm/dmtm.h"
#include "korv/emsg.h"
#include "korv/foundation/messages.h"
#include "korv/messages.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model/globals.h"

namespace {
// The one outcome record, reached elsewhere through dm_outcome(): the settings statements fill in
// names and handlers, and the result and handler code reads them for each statement.
DmOutcome g_outcome;

const char *message_of(int code) { return code ? sm_msg_get(code) : ""; }

/* A result's message, and why, when the manager knows more than its code
   says. */
std::string said_of(int code)
{
    DM_ENGINE *e = dm_current();
    const char *closed = dm_closed_current_connection();
    // Adds a reason of its own if none was given, and just when the engine has no current
    // connection and the name of a closed one is known.
    if ((code == DM_NOCONNECTION || code == DM_NO_CURSOR) && g_outcome.why.empty() && closed && e && !e->cur_conn)
        g_outcome.why = std::string("The connection ") + closed + " was closed.";
    std::string said = message_of(code);
    // The reason follows the message after one blank, or stands alone if the message is empty.
    // Code 0 takes no reason.
    if (code && !g_outcome.why.empty())
        said += (said.empty() ? "" : " ") + g_outcome.why;
    return said;
}

/* The database error label for this one message, then the one before. */
void show_error(const char *text)
{
    char *previous = message_label_replace(sm_msg_get(DM_ERROR));
    sm_quiet_err(text);
    message_label_restore(previous);
}

/* Texts the driver may adjust before they go into the error variables. */
std::string driver_adjusted(int request, const char *text)
{
    void *adjusted = nullptr;
    // The answer is copied into a string at once. If it is left null, the result is an empty text,
    // not the text passed in.
    dm_driver_request_answer(request, const_cast<char *>(text), &adjusted);
    return adjusted ? static_cast<const char *>(adjusted) : "";
}

void store_results(int code, const std::string &said)
{
    DmOutcome &o = g_outcome;
    DM_ENGINE *e = dm_current();
    dm_status_var_set_int(DM_SV_RETCODE, 1, code);
    dm_status_var_set_str(DM_SV_RETMSG, 1, said.c_str());
    if (code == DM_NO_MORE_ROWS && e) {
        // The end of the rows is put into the error variables where the engine reported nothing
        // itself. Code and text are tested apart, so an engine that set one of them keeps it while
        // the other is filled in.
        if (!e->err_code && !o.error.empty()) {
            std::string text = driver_adjusted(DM_REQ_ERROR_TEXT, "100");
            dm_var_store(o.error, 1, text.c_str());
        }
        if ((!e->err_text || !*e->err_text) && !o.errmsg.empty()) {
            std::string text = driver_adjusted(DM_REQ_WARNING_TEXT, message_of(code));
            dm_var_store(o.errmsg, 1, text.c_str());
        }
    }
    int warn = e ? e->dm_warn_msg : 0;
    dm_status_var_set_int(DM_SV_WARNCODE, 1, warn);
    dm_status_var_set_str(DM_SV_WARNMSG, 1, message_of(warn));
    long rows = e ? e->row_count : 0, serial = e ? e->serial : 0;
    dm_status_var_set_int(DM_SV_ROWCOUNT, 1, rows);
    dm_status_var_set_int(DM_SV_SERIAL, 1, serial);
    char number[24];
    std::snprintf(number, sizeof number, "%ld", rows);
    // Needs no test for a missing name, because dm_var_store ignores an empty one.
    dm_var_store(o.count, 1, number);
    std::snprintf(number, sizeof number, "%ld", serial);
    dm_var_store(o.serial, 1, number);
}

void store_engine_return()
{
    DmOutcome &o = g_outcome;
    DM_ENGINE *e = dm_current();
    if (!e || !e->cur_cursor)
        return;
    e->engine_return = 0;
    // Cleared before the request because a 1 found afterwards means the driver supplied a return
    // value; a 1 left from an earlier request would be taken for that.
    e->arg_int = 0;
    dm_driver_request_arg(DM_REQ_ENGINE_RETURN, e->cur_cursor->cursor_area);
    if (e->arg_int == 1) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", e->engine_return);
        dm_status_var_set_int(DM_SV_ENGRETURN, 1, e->engine_return);
        dm_var_store(o.ret, 1, number);
    } else {
        // An empty text, not 0, shows that there was no return value, since 0 is a value an engine
        // can return.
        dm_status_var_set_str(DM_SV_ENGRETURN, 1, "");
        dm_var_store(o.ret, 1, "");
    }
}

// Steps through occurrences 1 to max and starts over: with max 3, index 0 gives 1, 2 gives 3 and 3
// gives 1. A max below 1 counts as 1.
int wrap(int index, int max)
{
    if (max < 1)
        max = 1;
    return index >= max ? 1 : index + 1;
}
} // namespace

DmOutcome &dm_outcome() { return g_outcome; }

void dm_outcome_reset() { g_outcome = DmOutcome{}; }

// A null answer means that the name was not found. After a success the caller must give the
// reference back with dataref_release.
DATA_REF *dm_var_resolve(DATA_REF *ref, const std::string &name, int occ, int mode)
{
    /* Global variables are found with or without an open screen. */
    if (name[0] == '@')
        return global_var_lookup(ref, name.c_str(), occ);
    return dataref_resolve(ref, name.c_str(), 0, 0, occ, mode);
}

void dm_var_store(const std::string &name, int occ, const char *text)
{
    // A name that is empty or cannot be resolved is skipped without an error, so a missing
    // variable does not change the statement's result.
    if (name.empty())
        return;
    DATA_REF ref{};
    if (!dm_var_resolve(&ref, name, occ, DR_WRITE))
        return;
    dataref_store(&ref, text ? text : "");
    dataref_release(&ref, 0);
}

int dm_var_occurrences(const std::string &name)
{
    DATA_REF ref{};
    // Answers 0 for a missing variable, so loops over its occurrences do not run at all.
    if (name.empty() || !dm_var_resolve(&ref, name, 1, DR_READ))
        return 0;
    int count = dataref_max_occurs(&ref);
    dataref_release(&ref, 0);
    return count;
}

int dm_statement_result(int code)
{
    DmOutcome &o = g_outcome;
    dm_clear_last_handler();
    // Codes -1 and 1 end here with the variables untouched and no handler run, though the
    // last-handler record is already cleared.
    if (code == -1)
        return -1;
    if (code == 1)
        return 0;
    std::string said = said_of(code);
    // Cleared once said_of has used it, so the reason does not stick to the next statement's
    // message.
    o.why.clear();
    store_results(code, said);
    bool suppress = false;
    if (!o.retvar.empty()) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", code);
        dm_var_store(o.retvar, 1, number);
        dm_var_store(o.retmsg, 1, said.c_str());
        // An application that names a RETVAR looks at the code itself, so the error box is left
        // out. The answer for an error is still -1 unless a handler or CONTINUE changes it.
        suppress = true;
    }
    // Done before the handlers run, so that they can read the engine's return value.
    store_engine_return();
    bool onexit = o.onexit.kind != HK_STOP;
    int answer = 0;
    if (onexit) {
        suppress = true;
        answer = dm_handler_run(CTX_ONEXIT);
    }
    // Called after the ONEXIT handler, so the elapsed time includes that handler.
    dm_event_hook_call(0, CTX_ONEXIT);
    // These three codes are no errors: the answer is the ONEXIT handler's, or 0 without one.
    if (code == 0 || code == DM_NO_MORE_ROWS || code == DM_END_OF_PROC)
        return answer;
    if (!onexit)
        answer = -1;
    // The ONERROR handler's answer replaces the one from ONEXIT, and the error box is not shown.
    if (o.onerror.kind == HK_CALL || o.onerror.kind == HK_QPL)
        return dm_handler_run(CTX_ONERROR);
    /* The driver's own prompt was cancelled or is not offered: the dialog
       that asked for it says so itself. */
    if (o.native_prompt && (code == DM_NATIVE_CANCEL || code == DM_NATIVE_NO_SUPPORT))
        suppress = true;
    if (!suppress) {
        char *text = nullptr;
        if (dm_error_message_build(&text, code, said.c_str(), 0, 0) == 0 && text) {
            show_error(text);
            sm_ffree(text);
        }
    }
    // CONTINUE changes the answer, not the display: the box above has been shown unless
    // suppressed, and even an ONEXIT handler's answer becomes 0.
    if (o.onerror.kind == HK_CONTINUE)
        answer = 0;
    return answer;
}

void dm_engine_status_record(int kind)
{
    DmOutcome &o = g_outcome;
    DM_ENGINE *e = dm_current();
    if (!e)
        return;
    DmStatusIndexes &ix = dm_status_indexes();
    if (kind == 4) {
        // Each error takes the next occurrence. Once err_max of them are filled, the next error
        // overwrites occurrence 1.
        ix.error = wrap(ix.error, e->err_max);
        int at = ix.error;
        dm_status_var_set_int(DM_SV_ENGERRCODE, at, e->err_code);
        dm_status_var_set_int(DM_SV_ENGERRDESC, at, e->err_detail);
        if (e->err_state_max)
            dm_status_var_set_str(DM_SV_ERRSQLSTATE, at, std::string(e->err_sqlstate, 5).c_str());
        char code[32];
        // A detail of -1 stands for no detail, and the code is written alone. Otherwise code 42
        // with detail 7 becomes 000042:000007.
        if (e->err_detail == -1)
            std::snprintf(code, sizeof code, "%d", e->err_code);
        else
            std::snprintf(code, sizeof code, "%06d:%06d", e->err_code, e->err_detail);
        dm_var_store(o.error, at, code);
        dm_var_store(o.errmsg, at, e->err_text);
        dm_status_var_set_str(DM_SV_ENGERRMSG, at, e->err_text);
        return;
    }
    if (kind != 5)
        return;
    int warn_occurs = dm_var_occurrences(o.warn);
    // The first warning empties all occurrences of both variables, removing the zeros
    // dm_named_vars_reset may have put there. Later warnings add to what is present.
    if (ix.warning == 0) {
        for (int occ = 1; occ <= warn_occurs; ++occ)
            dm_var_store(o.warn, occ, "");
        for (int occ = 1, n = dm_var_occurrences(o.warnmsg); occ <= n; ++occ)
            dm_var_store(o.warnmsg, occ, "");
    }
    std::string state(e->warn_sqlstate, 5);
    if (!(e->features & DM_FEAT_WARN_FLAGS)) {
        ix.warning = wrap(ix.warning, e->warn_max);
        if (e->warn_state_max)
            dm_status_var_set_str(DM_SV_WARNSQLSTATE, ix.warning, state.c_str());
        char code[16];
        std::snprintf(code, sizeof code, "%d", e->warn_code);
        dm_var_store(o.warn, ix.warning, code);
        dm_status_var_set_int(DM_SV_ENGWARNCODE, 1, e->warn_code);
        dm_var_store(o.warnmsg, 1, e->warn_text);
        dm_status_var_set_str(DM_SV_ENGWARNMSG, 1, e->warn_text);
        return;
    }
    // A nonzero index keeps the next warning from clearing the variables again, so the flags of
    // several warnings add up in the named variable.
    ix.warning = 1;
    if (e->warn_state_max)
        dm_status_var_set_str(DM_SV_WARNSQLSTATE, 1, state.c_str());
    for (int bit = 1; bit <= 8; ++bit) {
        // Bit n of the code belongs to occurrence n: code 5 sets W in occurrences 1 and 3. The
        // status variable is rewritten for all eight, with an empty text where the bit is clear.
        bool set = (static_cast<unsigned>(e->warn_code) >> (bit - 1)) & 1u;
        if (set)
            dm_var_store(o.warn, bit, "W");
        dm_status_var_set_str(DM_SV_ENGWARNCODE, bit, set ? "W" : "");
    }
}
