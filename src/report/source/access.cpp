/*
 * access.cpp - the accesses of data sources: generated and default
 * cursors, named cursors, the transaction manager and functions, with the
 * statement texts each sends.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "korv/bundle.h"
#include "korv/model.h"
#include "korv/model/globals.h"
#include "rwalloc.h"
#include "rwexec.h"
#include "rwmsg.h"
#include "rwsource.h"

namespace {

// Gives every kind of data source one access function of the same shape: an operation, the query
// text and a slot for the state kept between calls. OPEN starts the access and tells whether a
// first row is there, NEXT moves on by one row, and closing gives up whatever the source held. The
// SQL paths send statement text and then read the row count, the transaction manager path sends
// commands and then inquires, and the function and bundle paths answer from a call's result. The
// cursor count and the stack of TM names are shared, so nested sources must close innermost first.
enum { TM_STACK_MAX = 100 };

struct SourceState {
    int cursors = 0;                 /* generated cursors open now */
    std::vector<std::string> tm;     /* names of the open TM sources, innermost last */
};

SourceState &state()
{
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static SourceState s;
    return s;
}

/* The database manager's row count of its last fetch. */
bool rows_there()
{
    DATA_REF ref{};
    if (!global_var_lookup(&ref, "@dmrowcount", 1) || !ref.text || ref.length <= 0)
        return false;
    // The text may lack an end mark within ref.length, so strnlen bounds the copy. "12" counts as
    // rows there; "0" or text that is not a number does not.
    std::string count(ref.text, strnlen(ref.text, static_cast<size_t>(ref.length)));
    return std::atoi(count.c_str()) > 0;
}

void state_set(char **slot, const std::string &text)
{
    // The text is a string of its own, so freeing the slot first cannot damage it. The slot must
    // hold null or an owned string.
    sm_rw_free(*slot);
    *slot = sm_rw_strdup(text.c_str());
}

void bad(const char *query, int number)
{
    sm_rw_set_context(RW_CTX_DETAIL, query);
    sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, number));
}

} // namespace

int sm_rw_cursor_depth() { return state().cursors; }
int sm_rw_tm_depth() { return static_cast<int>(state().tm.size()); }
// Forgets the count and the names only; no CLOSE or FINISH is sent for sources still open.
void sm_rw_sources_reset() { state() = SourceState{}; }

int sm_rw_src_sql(int operation, const char *query, char **st)
{
    switch (operation) {
    case RW_SRC_OPEN: {
        char name[16];
        // The name comes from the number of cursors already open: _RWC_0000 for the first,
        // _RWC_0001 for one nested in it. The mask keeps it at four hex digits, so the name always
        // fits the buffer.
        std::snprintf(name, sizeof name, "_RWC_%04x", static_cast<unsigned>(state().cursors) & 0xFFFFu);
        state_set(st, name);
        ++state().cursors;
        std::string declare = std::string("DECLARE ") + name + " CURSOR FOR " + query;
        // A failed DECLARE keeps the execute from being sent; either failure undoes the count
        // taken above.
        if (sm_rw_dbi_exec(declare.c_str()) != 0 ||
            sm_rw_dbi_exec((std::string("with cursor ") + name + " execute").c_str()) != 0) {
            bad(query, RW_MSG_BAD_QUERY);
            /* nothing to close: the name goes with the data source */
            sm_rw_free(*st);
            *st = nullptr;
            --state().cursors;
            return RW_SRC_FAILED;
        }
        return rows_there() ? RW_SRC_ROW : RW_SRC_END;
    }
    case RW_SRC_NEXT: {
        std::string text = *st ? std::string("WITH CURSOR ") + *st + " CONTINUE" : std::string("CONTINUE");
        if (sm_rw_dbi_exec(text.c_str()) != 0)
            return RW_SRC_FAILED;
        return rows_there() ? RW_SRC_ROW : RW_SRC_END;
    }
    case RW_SRC_CLOSE: {
        // Without a name no cursor is open here, so a second close leaves the count alone.
        if (!*st)
            return RW_SRC_END;
        // Name and count are dropped even when the statement fails; the failure shows only in the
        // answer.
        int rc = sm_rw_dbi_exec((std::string("CLOSE CURSOR ") + *st).c_str());
        sm_rw_free(*st);
        *st = nullptr;
        --state().cursors;
        return rc != 0 ? RW_SRC_FAILED : RW_SRC_END;
    }
    default: return RW_SRC_FAILED;
    }
}

int sm_rw_src_sql_direct(int operation, const char *query, char **)
{
    // No generated cursor and no state are used here, so closing has nothing to send or free.
    switch (operation) {
    case RW_SRC_OPEN:
        if (sm_rw_dbi_query(query) != 0)
            return RW_SRC_FAILED;
        return rows_there() ? RW_SRC_ROW : RW_SRC_END;
    case RW_SRC_NEXT:
        if (sm_rw_dbi_exec("CONTINUE") != 0)
            return RW_SRC_FAILED;
        return rows_there() ? RW_SRC_ROW : RW_SRC_END;
    default: return RW_SRC_END;
    }
}

int sm_rw_src_cursor(int operation, const char *query, char **st)
{
    switch (operation) {
    case RW_SRC_OPEN: {
        // The query is a cursor name and optional values, cut at the first blank or tab. " emp 10,
        // 20" becomes "WITH CURSOR emp EXECUTE USING 10, 20"; "emp" alone gets no USING.
        std::string q = query ? query : "";
        size_t at = q.find_first_not_of(" \t");
        q = at == std::string::npos ? "" : q.substr(at);
        size_t end = q.find_first_of(" \t");
        std::string cursor = q.substr(0, end);
        std::string values = end == std::string::npos ? "" : q.substr(end);
        size_t v = values.find_first_not_of(" \t");
        values = v == std::string::npos ? "" : values.substr(v);
        std::string text = "WITH CURSOR " + cursor + " EXECUTE";
        if (!values.empty())
            text += " USING " + values;
        if (sm_rw_dbi_exec(text.c_str()) != 0) {
            bad(query, RW_MSG_BAD_CURSOR);
            return RW_SRC_FAILED;
        }
        // The complete continue statement is stored, so NEXT sends it without cutting the query
        // again.
        state_set(st, "WITH CURSOR " + cursor + " CONTINUE");
        return rows_there() ? RW_SRC_ROW : RW_SRC_END;
    }
    case RW_SRC_NEXT:
        if (!*st || sm_rw_dbi_exec(*st) != 0)
            return RW_SRC_FAILED;
        return rows_there() ? RW_SRC_ROW : RW_SRC_END;
    // Only the stored text goes; the cursor was not declared here and no CLOSE CURSOR is sent.
    default:
        sm_rw_free(*st);
        *st = nullptr;
        return RW_SRC_END;
    }
}

int sm_rw_src_tm(int operation, const char *query, char **st)
{
    SourceState &s = state();
    switch (operation) {
    case RW_SRC_OPEN: {
        /* a deeper nesting has no name left: refused as a TM failure */
        if (s.tm.size() >= TM_STACK_MAX) {
            bad(query, RW_MSG_TM_ERROR);
            return RW_SRC_FAILED;
        }
        std::string q = query ? query : "";
        q = q.substr(0, q.find(' '));
        // The depth before the push numbers the name, so the outermost source is _RWT_0.
        s.tm.push_back("_RWT_" + std::to_string(s.tm.size()));
        std::string start = "START " + s.tm.back() + " " + q;
        bool ok = sm_rw_tm_command(start.c_str()) == 0;
        // VIEW is sent only after a good START. If VIEW fails, FINISH ends what START began; a
        // failed START needs no FINISH.
        if (ok && sm_rw_tm_command("VIEW") != 0) {
            sm_rw_tm_command("FINISH");
            ok = false;
        }
        if (!ok) {
            s.tm.pop_back();
            bad(query, RW_MSG_TM_ERROR);
            return RW_SRC_FAILED;
        }
        state_set(st, "CONTINUE " + q);
        return sm_rw_tm_inquire() ? RW_SRC_ROW : RW_SRC_END;
    }
    case RW_SRC_NEXT:
        if (!*st || sm_rw_tm_command(*st) != 0)
            return RW_SRC_FAILED;
        return sm_rw_tm_inquire() ? RW_SRC_ROW : RW_SRC_END;
    default: {
        sm_rw_free(*st);
        *st = nullptr;
        int rc = sm_rw_tm_command("FINISH") != 0 ? RW_SRC_FAILED : RW_SRC_END;
        if (!s.tm.empty())
            s.tm.pop_back();
        // The enclosing source must be current again before its next CONTINUE. With _RWT_0 and
        // _RWT_1 open, a close sends FINISH and then CHANGE _RWT_0.
        if (!s.tm.empty() && sm_rw_tm_command(("CHANGE " + s.tm.back()).c_str()) != 0)
            rc = RW_SRC_FAILED;
        return rc;
    }
    }
}

int sm_rw_src_function(int operation, const char *query, char **st)
{
    switch (operation) {
    case RW_SRC_OPEN: {
        // The text is stored unexpanded, because each NEXT expands it afresh and so calls with the
        // values of that moment.
        state_set(st, query ? query : "");
        char *expanded = nullptr;
        if (sm_rw_expand_text(&expanded, *st) != 0)
            return RW_SRC_FAILED;
        // The function's own result is the answer: 0 counts as a row, and skip or end codes pass
        // through to the fetch.
        int rc = sm_rw_call_function(expanded ? expanded : *st);
        sm_rw_free(expanded);
        return rc;
    }
    case RW_SRC_NEXT: {
        char *expanded = nullptr;
        if (sm_rw_expand_text(&expanded, *st) != 0)
            return RW_SRC_FAILED;
        int rc = sm_rw_call_function(expanded ? expanded : *st);
        sm_rw_free(expanded);
        return rc;
    }
    default:
        sm_rw_free(*st);
        *st = nullptr;
        return RW_SRC_END;
    }
}

int sm_rw_src_receive(int operation, const char *query, char **st)
{
    // Here the slot must be filled before OPEN, as it carries the bundle name.
    const char *name = *st ? *st : "";
    switch (operation) {
    case RW_SRC_OPEN:
        if (sm_rw_bundle_receive(name, query) != 0)
            return RW_SRC_FAILED;
        // Receiving does not yet move to a row, so the first step is made here.
        return sm_rw_src_receive(RW_SRC_NEXT, query, st);
    case RW_SRC_NEXT: {
        int moved = sm_rw_bundle_next(name);
        return moved > 0 ? RW_SRC_ROW : moved == 0 ? RW_SRC_END : RW_SRC_FAILED;
    }
    default: {
        // The bundle is freed before the slot, since name points into the slot's text.
        int rc = sm_free_bundle(name);
        sm_rw_free(*st);
        *st = nullptr;
        return rc != 0 ? RW_SRC_FAILED : RW_SRC_END;
    }
    }
}
