/*
 * handlers.cpp - running the ONENTRY, ONEXIT and ONERROR handlers with the
 * statement's context, the Transaction Trace box, the application's event
 * hook with the statement's timing, and the text of the error message.
 * Every copy of the statement that leaves the manager has a connection
 * password starred out.
 */
#include <cctype>
#include <cstdio>
#include <cstring>

#include "statusvars.h"
#include "stmtstate.h"
#include "korv/dm/dmcells.h"
#include "korv/dm/dmtm.h"
#include "korv/foundation/osfile.h"

namespace {
// Counts characters of the masked statement before escaping. Each colon, backquote or backslash
// then adds one more, so the quoted text can reach 510 characters.
constexpr size_t CALL_TEXT_MAX = 255;
constexpr int LIST_PROTOTYPED = 20;
constexpr int TRACE_OPTIONS = 7;      /* OK and OK to all */
constexpr int TRACE_OK_TO_ALL = 10;
constexpr int EVENT_ENTRY = 9;
// Both layouts end at column 68: 27 + 41 with a state, 18 + 50 without. The indents equal what
// stands before the message on a row: a 12-wide number and 6 blanks make 18, and a five-character
// state with 4 blanks makes 27. Change the row format and these together.
constexpr size_t WRAP_WITH_STATE = 41, WRAP_WITHOUT_STATE = 50;
constexpr size_t INDENT_WITH_STATE = 27, INDENT_WITHOUT_STATE = 18;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/* Cut first, then escape, so no escape is ever split. */
std::string quoted_statement(const std::string &text)
{
    std::string cut = text.substr(0, CALL_TEXT_MAX);
    std::string out;
    for (char c : cut) {
        if (c == ':')
            out += "::";
        else if (c == '`' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

// Points into the shared outcome, so the caller sees the live handler. A context other than
// ONENTRY or ONEXIT gets the ONERROR handler.
DmHandler *handler_of(int context)
{
    DmOutcome &o = dm_outcome();
    switch (context) {
    case CTX_ONENTRY: return &o.onentry;
    case CTX_ONEXIT: return &o.onexit;
    default: return &o.onerror;
    }
}

void trace_show()
{
    DmOutcome &o = dm_outcome();
    // Without a message box the trace flag stays on, and nothing is shown.
    if (!o.trace || !dm_cells().message_box)
        return;
    std::string text = dm_masked(dm_stmt().text);
    if (dm_cells().message_box(text.c_str(), "Transaction Trace", TRACE_OPTIONS) != TRACE_OK_TO_ALL)
        return;
    // The function is told to switch off as well if it is installed. The flag below is cleared
    // whether or not it was found.
    if (dm_cells().func_lookup && dm_cells().func_call) {
        const FNC_ENTRY *entry = dm_cells().func_lookup(LIST_PROTOTYPED, "sm_tm_trace");
        if (entry && entry->func)
            dm_cells().func_call(entry, "sm_tm_trace 0");
    }
    o.trace = false;
}

/* Position and length of the value after PASSWORD in a DECLARE CONNECTION
 * statement; false when there is none. */
bool password_place(const std::string &text, size_t *pos, size_t *len)
{
    // The upper-case copy changes letters byte for byte, so a position found in it holds in text
    // too.
    std::string upper(text);
    for (char &c : upper)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (upper.find("CONNECTION") == std::string::npos)
        return false;
    size_t at = 0;
    while ((at = upper.find("PASSWORD", at)) != std::string::npos) {
        // PASSWORD counts as a whole word: MYPASSWORD and PASSWORD_2 are passed over. Moving at
        // past the word before the continue keeps the search going forward.
        bool starts = at == 0 || !(std::isalnum(static_cast<unsigned char>(upper[at - 1])) || upper[at - 1] == '_');
        size_t p = at + 8;
        bool ends = p >= upper.size() || !(std::isalnum(static_cast<unsigned char>(upper[p])) || upper[p] == '_');
        at = p;
        if (!starts || !ends)
            continue;
        while (p < text.size() && is_space(text[p]))
            ++p;
        // An equals sign marks the list form, where a comma ends an unquoted value. In
        // PASSWORD=abc,USER=x the value is abc; without the equals sign a comma belongs to the
        // value.
        bool list_form = p < text.size() && text[p] == '=';
        if (list_form) {
            ++p;
            while (p < text.size() && is_space(text[p]))
                ++p;
        }
        if (p >= text.size())
            return false;
        size_t end = p;
        // The length takes in both quotes, so 'ab c' counts 6. With no closing quote the value
        // runs to the end of the text.
        if (text[p] == '\'' || text[p] == '"' || text[p] == '`') {
            size_t close = text.find(text[p], p + 1);
            end = close == std::string::npos ? text.size() : close + 1;
        } else {
            while (end < text.size() && !is_space(text[end]) && !(list_form && text[end] == ','))
                ++end;
        }
        *pos = p;
        *len = end - p;
        return true;
    }
    return false;
}
} // namespace

std::string dm_masked(const std::string &text)
{
    std::string out(text);
    size_t from = 0, pos, len;
    while (from < out.size() && password_place(out.substr(from), &pos, &len)) {
        // One star replaces each character, so the text keeps its length and positions taken in
        // the original still fit. dm_error_message_build relies on this for pos and len.
        out.replace(from + pos, len, len, '*');
        from += pos + len;
    }
    return out;
}

void dm_clear_last_handler()
{
    // Handlers are recorded as context + 3, so 2 lies below every recorded one and means that none
    // has run; dm_last_handler_result then answers -1.
    dm_outcome().last_handler = 2;
    dm_outcome().last_value = 0;
}

int dm_last_handler_result(int *value)
{
    const DmOutcome &o = dm_outcome();
    if (value)
        *value = o.last_value;
    return o.last_handler >= 3 ? o.last_handler - 3 : -1;
}

int dm_handler_run(int context)
{
    DmOutcome &o = dm_outcome();
    // The hook call comes first and takes the start tick, so the time reported at exit also covers
    // the trace box and the ONENTRY handler.
    if (context == CTX_ONENTRY) {
        dm_event_hook_call(0, EVENT_ENTRY);
        trace_show();
    }
    DmHandler *h = handler_of(context);
    // With no ONENTRY handler set, the answer is 1 and the last-handler record is left alone. For
    // the other contexts dm_statement_result checks the kind before it calls.
    if (context == CTX_ONENTRY && h->kind == HK_STOP)
        return 1;
    DM_ENGINE *e = dm_current();
    char tail[80];
    // The first character closes the backquote opened in the next line. The handler's own text is
    // thus followed by three arguments: the statement, the engine name and the context number. A
    // long engine name is cut to fit the buffer.
    std::snprintf(tail, sizeof tail, "` \"%s\" %d", e ? e->name : "UNDEFINED", context);
    std::string call = h->text + " `" + quoted_statement(dm_masked(dm_stmt().text)) + tail;
    int answer = -1;
    if (h->kind == HK_QPL) {
        if (dm_cells().qpl_call)
            answer = dm_cells().qpl_call(call.c_str());
    } else if (h->kind == HK_CALL) {
        /* The call puts the script frame's inside-QPL flag back itself;
           clearing it here would mark a frame that is outside QPL inside. */
        if (dm_cells().func_call)
            answer = dm_cells().func_call(&h->entry, call.c_str());
    }
    // Recorded after the call, so it replaces what a statement run inside the handler may have
    // left here. The answer is -1 if the handler could not be called.
    o.last_handler = context + 3;
    o.last_value = answer;
    return answer;
}

// The handler's answer is dropped here, so it does not hold the statement back.
void dm_statement_entry() { dm_handler_run(CTX_ONENTRY); }

void dm_trace_set(int on) { dm_outcome().trace = on != 0; }

extern "C" int dm_set_onevent(const char *name)
{
    DmOutcome &o = dm_outcome();
    if (!name || !*name) {
        o.event_hook = FNC_ENTRY{};
        return 0;
    }
    // An unknown name answers -1 and leaves the hook set before in place. A null or empty name
    // removes the hook.
    const FNC_ENTRY *entry = dm_cells().func_lookup ? dm_cells().func_lookup(LIST_PROTOTYPED, name) : nullptr;
    if (!entry || !entry->func)
        return -1;
    o.event_hook = *entry;
    return 0;
}

int dm_event_hook_call(int value, int context)
{
    DmOutcome &o = dm_outcome();
    // With no hook the timer is not started either, so a hook installed in mid-statement is given
    // an elapsed time of 0.
    if (!o.event_hook.func)
        return value;
    if (context == EVENT_ENTRY) {
        o.start_tick = tick_count();
        o.timing = true;
        return static_cast<int>(o.start_tick);
    }
    // Subtracting in 32 bits survives one wrap of the tick counter: start 4294967290 and now 4
    // give 10.
    long elapsed = o.timing ? static_cast<long>(static_cast<uint32_t>(tick_count() - o.start_tick)) : 0;
    o.timing = false;
    const DmStmt &st = dm_stmt();
    std::string text = dm_masked(st.text);
    const char *cursor_text = nullptr;
    DM_ENGINE *e = dm_current();
    if ((st.sel_flags & SEL_CURSOR) && e && e->cur_cursor && e->cur_cursor->text)
        cursor_text = e->cur_cursor->text;
    // Held in a named string so that its pointer stays valid during the call. The hook gets a null
    // pointer, not an empty text, when there is no cursor text.
    std::string masked_cursor = cursor_text ? dm_masked(cursor_text) : "";
    const char *name = st.name ? st.name : "";
    using hook_fn = int (*)(const char *, const char *, const char *, long);
    // The entry's function is called with exactly these four parameters, so a function installed
    // as the hook must have this signature.
    return reinterpret_cast<hook_fn>(o.event_hook.func)(name, text.c_str(),
                                                         cursor_text ? masked_cursor.c_str() : nullptr, elapsed);
}

int dm_error_message_build(char **out, int code, const char *text, int pos, int len)
{
    *out = nullptr;
    // On success the caller owns the text in out and frees it with sm_ffree, as
    // dm_statement_result does. If memory runs out, the answer is -1 and out stays null.
    DM_ENGINE *e = dm_current();
    std::string statement = dm_masked(dm_stmt().text);
    // Stars out one more range the caller names, on top of the masking. A pos or len of 0 means no
    // range.
    if (pos > 0 && len > 0 && static_cast<size_t>(pos) < statement.size())
        statement.replace(static_cast<size_t>(pos), static_cast<size_t>(len), static_cast<size_t>(len), '*');
    std::string msg = "Error executing statement%N%N" + statement;
    const char *engine_name = e ? e->name : "";
    int last = 0;
    int max = e ? e->err_max : 0;
    // Finds the highest occurrence in use, not the number of errors: with 1 and 3 filled, last is
    // 3 and the empty row 2 is printed too.
    for (int occ = 1; occ <= max && occ <= DM_SV_OCCURS; ++occ)
        if (dm_status_var_get_int(DM_SV_ENGERRCODE, occ) != 0 || *dm_status_var_get_str(DM_SV_ENGERRMSG, occ))
            last = occ;
    if (last) {
        // Occurrence 1 decides the layout for all rows. An empty state and 00000 both count as
        // none.
        bool with_state = std::strcmp(dm_status_var_get_str(DM_SV_ERRSQLSTATE, 1), "00000") != 0 &&
                          *dm_status_var_get_str(DM_SV_ERRSQLSTATE, 1);
        size_t wrap = with_state ? WRAP_WITH_STATE : WRAP_WITHOUT_STATE;
        std::string indent(with_state ? INDENT_WITH_STATE : INDENT_WITHOUT_STATE, ' ');
        msg += "%N%NReported by engine ";
        msg += engine_name;
        msg += "%N%NError Number:   ";
        if (with_state)
            msg += "Sqlstate:   ";
        msg += "Error Message:%N";
        for (int occ = 1; occ <= last; ++occ) {
            char number[32];
            std::snprintf(number, sizeof number, "%12ld      ", dm_status_var_get_int(DM_SV_ENGERRCODE, occ));
            msg += number;
            if (with_state) {
                msg += dm_status_var_get_str(DM_SV_ERRSQLSTATE, occ);
                msg += "    ";
            }
            std::string message = dm_status_var_get_str(DM_SV_ENGERRMSG, occ);
            size_t at = 0;
            bool first = true;
            // Runs at least once, so an empty message still ends its row. Without a state, 120
            // characters become pieces of 50, 50 and 20, the last two indented by 18.
            do {
                if (!first)
                    msg += indent;
                msg += message.substr(at, wrap);
                msg += "%N";
                at += wrap;
                first = false;
            } while (at < message.size());
        }
    } else {
        // No engine error is recorded, so the manager's own code and the caller's text are
        // reported instead.
        char number[32];
        std::snprintf(number, sizeof number, "%12u", static_cast<unsigned>(code));
        msg += "%N%NReported by database interface, engine ";
        msg += engine_name;
        msg += "%N%NError Number:  ";
        msg += number;
        msg += "%N%NError Message: ";
        msg += text ? text : "";
    }
    *out = static_cast<char *>(sm_fmalloc(msg.size() + 1));
    if (!*out)
        return -1;
    std::memcpy(*out, msg.c_str(), msg.size() + 1);
    return 0;
}
