/*
 * instance.cpp - report instances (the template of a report file and the
 * running copies selected for a Report) and the execution of Reports,
 * Formats, Details, Instances and statements.
 */
#include <cstring>
#include <string>

#include "rwalloc.h"
#include "rwcompose.h"
#include "rwdef.h"
#include "rwdevice.h"
#include "rwexec.h"
#include "rwwebtexts.h"
#include "rwgeom.h"
#include "rwgroup.h"
#include "rwhandle.h"
#include "rwmsg.h"
#include "rwscreen.h"
#include "rwsource.h"
#include "runtext.h"

namespace {

constexpr uint32_t STMT_TEXT = RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0);
constexpr uint32_t STMT_KEEP = RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_BOOL, 16);
// The same attribute that sm_rw_subreport_run measures as the reserved length. Here its mere
// presence is enough to have the sub-report kept together.
constexpr uint32_t STMT_RESERVE = RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 2);
constexpr uint32_t DETAIL_ONE_PER_PAGE = RW_ATTR(RW_NODE_DETAIL, RW_ATTR_BOOL, 0);

// Walks the definitions already opened for owner and compares names exactly, case included. A list
// entry whose handle no longer leads to a definition is passed over. The answer is 0 when the file
// has yet to be opened.
RW_HANDLE definition_find(RW_INSTANCE *owner, const char *name)
{
    for (RW_VLIST *l = owner->definitions; l; l = l->next) {
        RW_HANDLE h = *static_cast<RW_HANDLE *>(l->value);
        RW_REPORT_DEF *d = sm_rw_report_def(h);
        if (d && d->name && std::strcmp(d->name, name) == 0)
            return h;
    }
    return 0;
}

/* The instance that owns the definition list for a new instance. */
RW_INSTANCE *list_owner(RW_HANDLE self, RW_HANDLE parent)
{
    // A parent may itself be a running copy, so the step through its self field leads to the
    // instance that holds the list. Without a parent the new instance owns its own list.
    if (RW_INSTANCE *p = sm_rw_instance(parent))
        return sm_rw_instance(p->self);
    return sm_rw_instance(self);
}

int sm_rw_output_whole_lines(RW_HANDLE output)
{
    RW_OUTPUT *o = sm_rw_output(output);
    // Only an answer of exactly 1 counts as yes; a missing output or another answer from the
    // device gives 0.
    return o && sm_rw_device_query(o->device, RW_Q_CAP_WHOLE_LINES, nullptr) == 1;
}

int sm_rw_output_capability13(RW_HANDLE output)
{
    RW_OUTPUT *o = sm_rw_output(output);
    return o && sm_rw_device_query(o->device, RW_Q_CAP_OWN_PICTURES, nullptr) == 1;
}

// Null for an empty list, otherwise the node that has no successor.
RW_NODE *list_last(RW_NODE *g)
{
    while (g && g->next)
        g = g->next;
    return g;
}

/* The caller whose Groups the instance joins, or null. */
RW_INSTANCE *groups_caller(RW_INSTANCE *in)
{
    // Null covers three cases: the instance does not use its caller's Groups, the caller is gone,
    // or the caller has no Groups to join after.
    if (!in || !(in->flags & RW_INSTANCE_CALLER_GROUPS))
        return nullptr;
    RW_INSTANCE *caller = sm_rw_instance(in->parent);
    return caller && caller->last_group ? caller : nullptr;
}

/* Whether node is one of the Groups from first to last: joining a list
   that is already there (a Report running itself as its sub-report)
   would make a ring. */
bool among(RW_NODE *first, RW_NODE *last, RW_NODE *node)
{
    // The walk ends at last even when last->next is set, because an instance's Groups may be
    // hooked on there and do not belong to the range.
    for (RW_NODE *g = first; g; g = g == last ? nullptr : g->next)
        if (g == node)
            return true;
    return false;
}

/* Unhooks whatever follows the caller's last Group. */
void groups_cut(RW_INSTANCE *caller)
{
    RW_NODE *tail = caller->last_group;
    // The back link is cleared only while it still points at this tail, so a list that has since
    // been hooked behind another Group keeps its link.
    if (tail->next && tail->next->prev_group == tail)
        tail->next->prev_group = nullptr;
    tail->next = nullptr;
}

// Ends of a single report stop here. Other statuses, such as RW_ST_END_RUN or an error, stay
// raised so that the callers further out stop as well.
void clear_end_of_report()
{
    int s = sm_rw_status();
    if (s == RW_ST_QPL_END || s == RW_ST_END_REPORT)
        sm_rw_status_clear();
}

} // namespace

// Builds the template instance for a report file: it finds the definition among those already
// opened or opens it, then copies what the run needs out of it. The result has no Report chosen
// yet; sm_rw_instance_select makes the running copy. Returns 0 when no definition can be had, and
// the half-made instance is released first.
RW_HANDLE sm_rw_instance_new(const char *file, int mode, int select, RW_HANDLE parent, RW_HANDLE output)
{
    RW_HANDLE h = sm_rw_handle_new(RW_CLASS_INSTANCE, sizeof(RW_INSTANCE));
    RW_INSTANCE *in = sm_rw_instance(h);
    if (!in)
        return 0;
    // Set before list_owner is asked, which for an instance without a parent follows the handle
    // and expects a list owner at its end.
    in->self = h;
    RW_INSTANCE *owner = list_owner(h, parent);
    RW_HANDLE def = owner && file ? definition_find(owner, file) : 0;
    if (!def && file) {
        // The device's abilities are turned into open flags, so they matter at the first opening.
        // A definition found in the list is used as it was opened then.
        int flags = RW_OPEN_BY_INSTANCE | RW_OPEN_NO_EVENTS;
        if (sm_rw_output_whole_lines(output))
            flags |= RW_OPEN_WHOLE_LINES;
        if (sm_rw_output_capability13(output))
            flags |= RW_OPEN_CAP13;
        if (select)
            flags |= RW_OPEN_SELECT;
        def = sm_rw_report_open(file, flags, parent);
        if (def) {
            // Looked up again instead of reusing the pointer from before the open, since opening a
            // report can create handles of its own.
            owner = list_owner(h, parent);
            // The new definition goes to the front of the owner's list, which is what lets
            // sm_rw_instance_free close the newest first. A later sub-report naming the same file
            // finds it there and does not open it again.
            owner->definitions = sm_rw_list_push(owner->definitions, &def, sizeof def);
        }
    }
    in = sm_rw_instance(h);
    RW_REPORT_DEF *d = sm_rw_report_def(def);
    if (!d) {
        sm_rw_handle_free(h);
        return 0;
    }
    // With a parent, self names the list owner instead of this instance. That difference is what
    // sm_rw_instance_free tests before closing definitions, so a sub-report's template leaves them
    // open for the rest of the run.
    if (parent)
        in->self = sm_rw_instance(parent)->self;
    in->definition = def;
    in->root = d->root;
    in->mode = mode;
    in->output = output;
    // Stands for no reserved length; the code that uses the field asks for a value above 0.
    in->reserved = -1;
    in->table = d->table;
    in->areas = d->areas;
    sm_rw_geometry_unset(&in->geometry);
    in->geometry.cell_width = RW_CELL_WIDTH_DEFAULT;
    in->geometry.cell_height = RW_CELL_HEIGHT_DEFAULT;
    in->geometry.web = sm_rw_web_texts_of_report(d->screen);
    if (mode == RW_MODE_STATEMENT)
        in->options_text = sm_rw_strdup(sm_rw_options_var());
    return h;
}

// Makes a running copy of instance ih for one of the Reports in its definition, the first one when
// no name is given. The copy shares the definition and self but starts with its own empty run
// state. It must end in sm_rw_instance_finish, which undoes the changes made here to the output
// and the options.
RW_HANDLE sm_rw_instance_select(RW_HANDLE ih, const char *report)
{
    RW_INSTANCE *from = sm_rw_instance(ih);
    if (!from)
        return 0;
    RW_NODE *node = sm_rw_report_lookup(report, from->root);
    if (!node || node->type != RW_NODE_REPORT) {
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_NODE, RW_MSG_NO_REPORT));
        return 0;
    }
    RW_HANDLE h = sm_rw_handle_copy(RW_CLASS_INSTANCE, ih);
    RW_INSTANCE *in = sm_rw_instance(h);
    if (!in)
        return 0;
    from = sm_rw_instance(ih);
    // The copied report field is still that of the source. If it is set, the source was itself
    // running and becomes the parent; a template has none, so its copy keeps the parent field as
    // copied.
    if (in->report)
        in->parent = ih;
    in->report = node;
    in->format = nullptr;
    // The copied Groups and data source belong to the source's current Detail. Clearing them keeps
    // the copy from running or restoring another instance's state.
    in->groups = nullptr;
    in->last_group = nullptr;
    in->keep_bits = 0;
    in->wrote = 0;
    in->data_source = 0;
    // The list stays with its owner, which self still names; the copy must not hold a second
    // pointer to it.
    in->definitions = nullptr;
    // Dropped before a fresh copy is made below, because sm_rw_instance_finish frees this text and
    // the source keeps its own.
    in->options_text = nullptr;
    if (in->mode == RW_MODE_STATEMENT) {
        in->options_text = sm_rw_strdup(sm_rw_options_var());
        sm_rw_options_in_force_set(sm_rw_options_var());
    }
    // Makes the copy the current instance of the output; sm_rw_instance_finish passes 0 to bring
    // the former one back.
    sm_rw_output_instance(in->output, h);
    return h;
}

// Ends a running copy: trailing space, Groups, output, page and options are settled in that order,
// and the handle is released last because the steps before read from it. The closing space and
// page break are left out when an error or an end of run is pending.
void sm_rw_instance_finish(RW_HANDLE h)
{
    RW_INSTANCE *in = sm_rw_instance(h);
    if (!in)
        return;
    // Done first, so that a Report ended early by a call still gets its closing space and page
    // break.
    clear_end_of_report();
    if (sm_rw_status() == 0 && in->reserved > 0)
        sm_rw_output_space(in->output, in->reserved, 0);
    RW_INSTANCE *parent = sm_rw_instance(in->parent);
    if (RW_INSTANCE *caller = groups_caller(in))
        if (in->groups == caller->groups)
            groups_cut(caller);
    /* the caller comes back on the context the instance was put on */
    if (parent)
        sm_rw_output_instance(in->output, 0);
    // A top-level report closes its page. A sub-report does so only if it has its own layout and
    // comes from another definition than its caller; one from the same file leaves the page open
    // for the caller.
    bool own_layout = !parent || (!(in->flags & RW_INSTANCE_CALLER_LAYOUT) && parent->definition != in->definition);
    if (sm_rw_status() == 0 && own_layout)
        sm_rw_page_break(in->output, 1);
    // Puts back the options text saved when this copy was selected, which is why the text is freed
    // only afterwards.
    if (in->mode == RW_MODE_STATEMENT)
        sm_rw_options_in_force_set(in->options_text);
    sm_rw_free(in->options_text);
    sm_rw_web_texts_free(in->geometry.web);
    sm_rw_handle_free(h);
}

void sm_rw_instance_groups_set(RW_HANDLE h, RW_NODE *list)
{
    RW_INSTANCE *in = sm_rw_instance(h);
    if (!in)
        return;
    // With caller Groups A, B and a list C, D, joining gives A, B, C, D. The instance then has
    // groups A and last_group D, while the caller's last_group stays B and marks the seam. With an
    // empty list the instance simply runs A and B.
    RW_INSTANCE *caller = groups_caller(in);
    if (caller && !among(caller->groups, caller->last_group, list)) {
        // What an earlier Detail hooked on is removed first, so its first Group does not keep a
        // back link to this tail.
        groups_cut(caller);
        RW_NODE *tail = caller->last_group;
        tail->next = list;
        if (list)
            list->prev_group = tail;
        in->groups = caller->groups;
        in->last_group = list ? list_last(list) : tail;
        return;
    }
    // Reached when the list already lies inside the caller's range. The old joint is undone and
    // the list then stands alone.
    if (caller && in->groups == caller->groups)
        groups_cut(caller);
    in->groups = list;
    in->last_group = list_last(list);
}

RW_NODE *sm_rw_instance_own_groups(RW_HANDLE h)
{
    RW_INSTANCE *in = sm_rw_instance(h);
    if (!in)
        return nullptr;
    RW_INSTANCE *caller = groups_caller(in);
    // In a joined list the instance's part begins right after the caller's last Group; this is
    // null when nothing was hooked on. Callers must ask before setting other Groups, since that
    // cuts the link read here.
    if (caller && in->groups == caller->groups)
        return caller->last_group->next;
    return in->groups;
}

// For templates. A running copy goes through sm_rw_instance_finish instead, which also restores
// output and options.
void sm_rw_instance_free(RW_HANDLE h)
{
    RW_INSTANCE *in = sm_rw_instance(h);
    if (!in)
        return;
    // True for the owner of the definition list alone; the template of a sub-report carries its
    // caller's self and skips the closing.
    if (in->self == h) {
        /* closed newest first: each screen is on top when it closes */
        for (RW_VLIST *l = in->definitions; l;) {
            RW_HANDLE def = 0;
            l = sm_rw_list_pop(l, &def, sizeof def);
            sm_rw_report_close(def);
        }
        in->definitions = nullptr;
    }
    sm_rw_free(in->options_text);
    sm_rw_web_texts_free(in->geometry.web);
    sm_rw_handle_free(h);
}

// A null or empty name picks the first node, which may itself be null for an empty list. Otherwise
// the name must match exactly, and null means that none did.
RW_NODE *sm_rw_report_lookup(const char *name, RW_NODE *first)
{
    if (!name || !*name)
        return first;
    for (RW_NODE *n = first; n; n = n->next)
        if (n->name && std::strcmp(n->name, name) == 0)
            return n;
    return nullptr;
}

int sm_rw_output_flag_take(RW_HANDLE h, int keep)
{
    RW_INSTANCE *in = sm_rw_instance(h);
    if (!in)
        return 0;
    int was = in->wrote;
    if (!keep)
        in->wrote = 0;
    return was;
}

void sm_rw_keep_bits(RW_HANDLE h, int bits, int on)
{
    RW_INSTANCE *in = sm_rw_instance(h);
    if (!in)
        return;
    // The output's keep level moves only when the bits go from none to some or back. Setting
    // RW_KEEP_HEADER raises it, adding RW_KEEP_ROW gives 3 and changes nothing, clearing the
    // header leaves 2, and clearing the row lowers it. Raises and lowers therefore stay paired
    // however the bits overlap.
    int before = in->keep_bits;
    in->keep_bits = on ? before | bits : before & ~bits;
    if (!before && in->keep_bits)
        sm_rw_keep_level(in->output, 1);
    else if (before && !in->keep_bits)
        sm_rw_keep_level(in->output, 0);
}

void sm_rw_call_judge(RW_HANDLE h, int result, int as_statement_mode)
{
    RW_INSTANCE *in = sm_rw_instance(h);
    if (result == 0)
        return;
    // Statement mode goes by sign: -1 is an error with a message, a lower value ends the report,
    // and a positive one skips. So -2 raises RW_ST_QPL_END and 1 raises RW_ST_QPL_SKIP.
    if (as_statement_mode || (in && in->mode == RW_MODE_STATEMENT)) {
        if (result == -1)
            sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_DETAIL, RW_MSG_ABNORMAL));
        else
            sm_rw_status_raise(result < 0 ? RW_ST_QPL_END : RW_ST_QPL_SKIP);
        return;
    }
    switch (result) {
    case -1: sm_rw_status_raise(RW_ST_CALL_FAILED); break;
    case SM_RW_SKIP: sm_rw_status_raise(RW_ST_SKIP); break;
    case SM_RW_ENDDETAIL: sm_rw_status_raise(RW_ST_END_DETAIL); break;
    case SM_RW_ENDREPORT: sm_rw_status_raise(RW_ST_END_REPORT); break;
    case SM_RW_ENDRUN: sm_rw_status_raise(RW_ST_END_RUN); break;
    // Other modes accept just the named answers; a value such as 1 or 6 is reported as unexpected.
    default: sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_NODE, RW_MSG_UNEXPECTED)); break;
    }
}

namespace {
/* The QPL debugger sees the entry and exit of every executed node. */
struct NodeTrace {
    explicit NodeTrace(RW_NODE *node) : node(node) { sm_rw_debugger(RW_DBG_ENTER, node, 0); }
    // Sent from the destructor so that early returns also give the debugger a leave for the enter.
    ~NodeTrace() { sm_rw_debugger(RW_DBG_LEAVE, node, 0); }
    NodeTrace(const NodeTrace &) = delete;
    NodeTrace &operator=(const NodeTrace &) = delete;
    RW_NODE *node;
};
} // namespace

// Binds the arguments first and runs the Formats in order only if that succeeded. The first Format
// that fails or leaves a status raised ends the Report.
void sm_rw_report_execute(RW_HANDLE h, RW_VLIST *args)
{
    RW_INSTANCE *in = sm_rw_instance(h);
    if (!in || !in->report)
        return;
    NodeTrace trace(in->report);
    sm_rw_set_context(RW_CTX_REPORT, in->report);
    /* a sub-report on the caller's layout keeps the caller's page */
    RW_INSTANCE *parent = in->flags & RW_INSTANCE_CALLER_LAYOUT ? sm_rw_instance(in->parent) : nullptr;
    if (sm_rw_args_bind(args, in->report->params) == 0) {
        for (RW_NODE *f = in->report->formats; f; f = f->next) {
            if (parent)
                sm_rw_instance(h)->format = parent->format ? parent->format : f;
            else
                sm_rw_instance_format_set(h, f);
            if (sm_rw_format_execute(h, f) != 0 || sm_rw_status() != 0)
                break;
        }
    }
    // An end of report asked for inside has done its work once the loop has stopped, and must not
    // end the caller too.
    clear_end_of_report();
    sm_rw_set_context(RW_CTX_REPORT, nullptr);
}

int sm_rw_format_execute(RW_HANDLE h, RW_NODE *format)
{
    NodeTrace trace(format);
    if (RW_INSTANCE *in = sm_rw_instance(h))
        sm_rw_totals(in->definition, format, 1);
    sm_rw_set_context(RW_CTX_NODE, format);
    int rc = 0;
    for (RW_NODE *d = format ? format->details : nullptr; d && rc == 0; d = d->next) {
        // Nodes of a kind other than these two are passed over without an error.
        int kind = d->ints ? d->ints[0] : 0;
        if (kind == RW_DETAIL_FETCHES)
            rc = sm_rw_detail_execute(h, d);
        else if (kind == RW_DETAIL_INSTANCE)
            rc = sm_rw_instance_execute(h, d);
    }
    sm_rw_set_context(RW_CTX_NODE, nullptr);
    return rc;
}

// Runs a Detail that fetches rows. Data source and Groups of the instance are replaced for the
// duration and put back afterwards, so Details can nest. The result is the run status, and a
// nonzero one stops the Format.
int sm_rw_detail_execute(RW_HANDLE h, RW_NODE *detail)
{
    RW_INSTANCE *in = sm_rw_instance(h);
    if (!in)
        return RW_ST_ERROR;
    NodeTrace trace(detail);
    sm_rw_set_context(RW_CTX_NODE, detail);
    RW_HANDLE src = sm_rw_data_source_open(h, detail);
    if (src) {
        in = sm_rw_instance(h);
        RW_HANDLE outer = in->data_source;
        // Taken before the new Groups are set, which would cut the joint to them. The caller's
        // Groups are left out here because setting the list again joins them anew.
        RW_NODE *outer_groups = sm_rw_instance_own_groups(h);
        in->data_source = src;
        sm_rw_instance_groups_set(h, detail->groups);
        if (sm_rw_groups_start(h) == 0) {
            // The body is empty because the fetch call does the work for a row. The loop ends when
            // fetch answers nonzero or when something in the row raised a status.
            while (sm_rw_data_source_fetch(src) == 0 && sm_rw_status() == 0) {
            }
            // Closing Groups are run only after a clean end of data, not after an error or an
            // early end.
            if (sm_rw_status() == 0)
                sm_rw_groups_finish(h);
        }
        // The request ends this Detail alone; once cleared, the Format goes on with its next one.
        if (sm_rw_status() == RW_ST_END_DETAIL)
            sm_rw_status_clear();
        sm_rw_data_source_close(src);
        in = sm_rw_instance(h);
        in->data_source = outer;
        sm_rw_instance_groups_set(h, outer_groups);
    }
    sm_rw_set_context(RW_CTX_NODE, nullptr);
    return sm_rw_status();
}

// Runs the statements of one Instance node in order between the start and finish of its Groups.
// The first that leaves a status raised stops the rest, and the Groups are then not finished and
// no page is broken.
int sm_rw_instance_execute(RW_HANDLE h, RW_NODE *node)
{
    RW_INSTANCE *in = sm_rw_instance(h);
    if (!in)
        return RW_ST_ERROR;
    NodeTrace trace(node);
    sm_rw_set_context(RW_CTX_NODE, node);
    RW_NODE *outer_groups = sm_rw_instance_own_groups(h);
    sm_rw_instance_groups_set(h, node->groups);
    if (sm_rw_groups_start(h) == 0) {
        bool ok = true;
        for (RW_NODE *s = node->statements; s && ok; s = s->next)
            ok = sm_rw_statement_execute(h, s) == 0 && sm_rw_status() == 0;
        if (ok) {
            sm_rw_groups_finish(h);
            if (sm_rw_attr_int(node, DETAIL_ONE_PER_PAGE))
                sm_rw_page_break(sm_rw_instance(h)->output, 1);
        }
    }
    int s = sm_rw_status();
    // A skip gives up the remainder of this node only, so clearing it lets the Format carry on
    // with the next node.
    if (s == RW_ST_QPL_SKIP || s == RW_ST_SKIP)
        sm_rw_status_clear();
    sm_rw_instance_groups_set(h, outer_groups);
    sm_rw_set_context(RW_CTX_NODE, nullptr);
    return sm_rw_status();
}

int sm_rw_statement_execute(RW_HANDLE h, RW_NODE *statement)
{
    RW_INSTANCE *in = sm_rw_instance(h);
    if (!in || !statement)
        return 0;
    NodeTrace trace(statement);
    sm_rw_set_context(RW_CTX_NODE, statement);
    const char *text = sm_rw_attr_str(statement, STMT_TEXT);
    char *expanded = nullptr;
    if (sm_rw_expand_text(&expanded, text) != 0)
        return sm_rw_status();
    // Where the expansion produced no new text, the statement's own text is used.
    const char *action_text = expanded ? expanded : text;
    int result = 0;
    bool as_statement_mode = false;
    switch (statement->ints ? statement->ints[0] : 0) {
    case RW_ACT_PRINT: result = sm_rw_print_area(h, statement, action_text) ? SM_RW_ENDREPORT : 0; break;
    case RW_ACT_SUBREPORT: {
        bool keep = sm_rw_attr_int(statement, STMT_KEEP) || sm_rw_attr_str(statement, STMT_RESERVE);
        // Kept in a local because the sub-report creates and frees instances, and the level or
        // barrier must be taken off the same output it was set on.
        RW_HANDLE out = in->output;
        if (keep)
            sm_rw_keep_level(out, 1);
        else
            sm_rw_keep_barrier(out, 1);
        result = sm_rw_subreport_run(h, action_text, statement) ? SM_RW_ENDREPORT : 0;
        if (keep)
            sm_rw_keep_level(out, 0);
        else
            sm_rw_keep_barrier(out, 0);
        break;
    }
    case RW_ACT_QPL_CALL:
        result = sm_rw_call_qpl(action_text);
        // A QPL call's answer is read by the statement-mode rules whatever mode the instance runs
        // in.
        as_statement_mode = true;
        break;
    case RW_ACT_FUNCTION_CALL: result = sm_rw_call_function(action_text); break;
    case RW_ACT_END_PAGE: result = sm_rw_page_break(in->output, 0) ? SM_RW_ENDREPORT : 0; break;
    // An unknown action counts as a failed call and goes through the same judgement.
    default: result = -1; break;
    }
    // Freed only now, since action_text may point into it during the call.
    sm_rw_free(expanded);
    sm_rw_call_judge(h, result, as_statement_mode);
    return sm_rw_status();
}
