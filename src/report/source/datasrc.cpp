/*
 * datasrc.cpp - data sources of Details: open, the processing of each
 * row (pre-break calls, group breaks, totals, the Detail's statements) and
 * close.
 */
#include <string>

#include "rwalloc.h"
#include "rwcompose.h"
#include "rwexec.h"
#include "rwgroup.h"
#include "rwhandle.h"
#include "rwmsg.h"
#include "rwsource.h"

namespace {

// Runs a Detail over its rows. Opening copies and expands the texts, picks the access function by
// kind and gets the first row, so a handle is given out only when a row is waiting. Each fetch
// works on the row at hand and only then steps to the next, answering 1 when the loop must stop.
// Closing ends the access, hands the row count to the enclosing source and frees the record. The
// run status, raised by statements or by access answers, decides whether work goes on.
constexpr uint32_t DETAIL_QUERY = RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 0);
constexpr uint32_t DETAIL_STATE = RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 1);
constexpr uint32_t DETAIL_PRE_BREAK = RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 2);
constexpr uint32_t DETAIL_KIND = RW_ATTR(RW_NODE_DETAIL, RW_ATTR_INT, 1);
constexpr uint32_t DETAIL_ONE_PER_PAGE = RW_ATTR(RW_NODE_DETAIL, RW_ATTR_BOOL, 0);
constexpr uint32_t DETAIL_DEFAULT_CURSOR = RW_ATTR(RW_NODE_DETAIL, RW_ATTR_BOOL, 1);

void source_free(RW_HANDLE h, RW_DATA_SOURCE *s)
{
    // The record owns both texts, so they go before the handle; s must not be used afterwards.
    sm_rw_free(s->query);
    sm_rw_free(s->state);
    sm_rw_handle_free(h);
}

/* A copy of an attribute, colon-expanded; -1 on failure. */
int expanded_copy(const RW_NODE *detail, uint32_t id, bool expand, char **out)
{
    // A missing attribute becomes an empty text, so success always leaves an owned string that is
    // not null.
    const char *text = sm_rw_attr_str(detail, id);
    if (!text)
        text = "";
    char *expanded = nullptr;
    if (expand && sm_rw_expand_text(&expanded, text) != 0)
        return -1;
    *out = expanded ? expanded : sm_rw_strdup(text);
    return *out ? 0 : -1;
}

/* The pre-break texts cut at ";" outside quotes; a backslash escapes. */
int pre_break_calls(RW_HANDLE instance, const char *text)
{
    std::string piece;
    char quote = 0;
    // Runs one piece as a temporary function call statement. A piece of blanks only is skipped
    // with 0, and a node that cannot be made gives -1.
    auto run = [&](std::string &call) {
        size_t a = call.find_first_not_of(" \t");
        int rc = 0;
        if (a != std::string::npos) {
            RW_NODE *node = sm_rw_node_new(RW_NODE_STATEMENT);
            if (!node)
                return -1;
            node->ints[0] = RW_ACT_FUNCTION_CALL;
            sm_rw_attr_set_str(node, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), call.c_str() + a);
            rc = sm_rw_statement_execute(instance, node);
            sm_rw_tree_free(&node);
        }
        call.clear();
        return rc;
    };
    for (const char *p = text ? text : ""; *p; ++p) {
        // The backslash stays in the piece with the character it escapes, so an escaped quote or
        // semicolon has no effect on the cutting. A backslash at the very end is an ordinary
        // character.
        if (*p == '\\' && p[1]) {
            piece += *p++;
            piece += *p;
            continue;
        }
        if (quote) {
            if (*p == quote)
                quote = 0;
        } else if (*p == '\'' || *p == '"') {
            quote = *p;
        } else if (*p == ';') {
            // A result other than 0 drops the calls still to come. The text a(); b("x;y") gives
            // two calls, as the second semicolon is quoted.
            if (int rc = run(piece))
                return rc;
            continue;
        }
        piece += *p;
    }
    // The last piece has no semicolon after it and still has to run.
    return run(piece);
}

RW_DATA_SOURCE *enclosing(RW_INSTANCE *in)
{
    RW_INSTANCE *parent = in ? sm_rw_instance(in->parent) : nullptr;
    return parent ? sm_rw_data_source(parent->data_source) : nullptr;
}

void process_row(RW_HANDLE h, RW_DATA_SOURCE *s)
{
    RW_HANDLE ih = s->instance;
    RW_INSTANCE *in = sm_rw_instance(ih);
    // The count can move during the steps below, through sm_rw_data_source_count_up; this value
    // shows later whether the row has been counted.
    int32_t remembered = s->rows;
    int pre = pre_break_calls(ih, sm_rw_attr_str(s->detail, DETAIL_PRE_BREAK));
    // With no output row counted yet there is no page break, so the first one adds no page.
    if (s->rows > 0 && sm_rw_attr_int(s->detail, DETAIL_ONE_PER_PAGE))
        sm_rw_page_break(in->output, 1);
    // When the calls succeed and no break is reported, whatever was counted so far is taken back.
    if (pre == 0 && !sm_rw_group_breaks(ih))
        s->rows = remembered;
    sm_rw_output_row_start(in->output);
    // Totals come before the Detail's statements, and are left out once a break or call has raised
    // a status.
    if (sm_rw_status() == 0)
        sm_rw_totals(in->definition, s->detail, 0);
    bool wrote = false;
    for (RW_NODE *st = s->detail->statements; st && sm_rw_status() == 0; st = st->next) {
        sm_rw_statement_execute(ih, st);
        // The call stands left of the || so that it is made after every statement, even when wrote
        // is already true.
        wrote = sm_rw_output_flag_take(ih, 0) || wrote;
    }
    int status = sm_rw_status();
    // A skip ends this row only; another status stays and stops the fetch.
    if (status == RW_ST_QPL_SKIP || status == RW_ST_SKIP)
        sm_rw_status_clear();
    // Counts a row that wrote output once: with 4 remembered, 4 becomes 5, but a count already at
    // 5 stays.
    if (s->rows == remembered && wrote)
        ++s->rows;
    sm_rw_groups_refresh(ih);
    (void)h;
}

} // namespace

RW_DATA_SOURCE *sm_rw_data_source(RW_HANDLE h) { return rw_handle_object<RW_DATA_SOURCE>(RW_CLASS_DATA_SOURCE, h); }

RW_HANDLE sm_rw_data_source_open(RW_HANDLE instance, RW_NODE *detail)
{
    RW_INSTANCE *in = sm_rw_instance(instance);
    if (!in || !detail)
        return 0;
    RW_HANDLE h = sm_rw_handle_new(RW_CLASS_DATA_SOURCE, sizeof(RW_DATA_SOURCE));
    RW_DATA_SOURCE *s = sm_rw_data_source(h);
    if (!s)
        return 0;
    s->instance = instance;
    s->detail = detail;
    sm_rw_totals(in->definition, detail, 1);
    int kind = sm_rw_attr_int(detail, DETAIL_KIND);
    // Function texts stay as they are, because sm_rw_src_function expands them at each call.
    bool expand = kind != RW_DATA_FUNCTION;
    if (expanded_copy(detail, DETAIL_QUERY, expand, &s->query) != 0 ||
        expanded_copy(detail, DETAIL_STATE, expand, &s->state) != 0) {
        source_free(h, s);
        return 0;
    }
    // Counting goes on from the enclosing source and is written back at close: 3 there and 2
    // nested output rows leave 5.
    if (RW_DATA_SOURCE *up = enclosing(in))
        s->rows = up->rows;
    bool needs_query = true;
    switch (kind) {
    case RW_DATA_CURSOR: s->access = sm_rw_src_cursor; break;
    case RW_DATA_TM: s->access = sm_rw_src_tm; needs_query = false; break;
    case RW_DATA_FUNCTION: s->access = sm_rw_src_function; needs_query = false; break;
    case RW_DATA_RECEIVE: s->access = sm_rw_src_receive; break;
    default:
        s->access = sm_rw_attr_int(detail, DETAIL_DEFAULT_CURSOR) ? sm_rw_src_sql_direct : sm_rw_src_sql;
        break;
    }
    // Refused before the access is opened, so there is nothing to close.
    if (needs_query && !*s->query) {
        source_free(h, s);
        return 0;
    }
    /* a bundle's name is its access state; the others start without */
    if (kind != RW_DATA_RECEIVE) {
        sm_rw_free(s->state);
        s->state = nullptr;
    }
    int rc = s->access(RW_SRC_OPEN, s->query, &s->state);
    if (rc == RW_SRC_ROW)
        return h;
    // An open without rows still needs its close. The warning is kept for an instance without a
    // parent, since a nested Detail may well find nothing.
    if (rc == RW_SRC_END) {
        if (!in->parent) {
            sm_rw_set_context(RW_CTX_DETAIL, s->query);
            sm_rw_report(RW_CODE(RW_SEV_WARNING, RW_CTX_NODE, RW_MSG_NO_ROWS));
        }
        s->access(RW_SRC_CLOSE, s->query, &s->state);
    }
    source_free(h, s);
    return 0;
}

int sm_rw_data_source_fetch(RW_HANDLE h)
{
    RW_DATA_SOURCE *s = sm_rw_data_source(h);
    if (!s)
        return 1;
    process_row(h, s);
    // A raised status stops here, before the access is moved past the current row.
    if (sm_rw_status() != 0)
        return 1;
    // Special answers become run statuses. RW_SRC_END raises none, so the caller sees 1 with a
    // clear status at the normal end.
    switch (s->access(RW_SRC_NEXT, s->query, &s->state)) {
    case RW_SRC_ROW: return 0;
    case SM_RW_SKIP: sm_rw_status_raise(RW_ST_SKIP); break;
    case SM_RW_ENDREPORT: sm_rw_status_raise(RW_ST_END_REPORT); break;
    case SM_RW_ENDRUN: sm_rw_status_raise(RW_ST_END_RUN); break;
    case RW_SRC_FAILED: sm_rw_status_raise(RW_ST_CALL_FAILED); break;
    default: break;
    }
    return 1;
}

int sm_rw_data_source_close(RW_HANDLE h)
{
    RW_DATA_SOURCE *s = sm_rw_data_source(h);
    if (!s)
        return 0;
    int rc = s->access ? s->access(RW_SRC_CLOSE, s->query, &s->state) : RW_SRC_END;
    // Must come before source_free, which ends the life of s.
    if (RW_DATA_SOURCE *up = enclosing(sm_rw_instance(s->instance)))
        up->rows = s->rows;
    source_free(h, s);
    return rc == RW_SRC_FAILED ? 1 : 0;
}

int32_t sm_rw_data_source_count(RW_HANDLE h)
{
    RW_DATA_SOURCE *s = sm_rw_data_source(h);
    return s ? s->rows : 0;
}

void sm_rw_data_source_count_up(RW_HANDLE h)
{
    if (RW_DATA_SOURCE *s = sm_rw_data_source(h))
        ++s->rows;
}
