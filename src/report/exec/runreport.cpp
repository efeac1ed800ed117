/*
 * runreport.cpp - runs from run texts: the common path, local and remote
 * runs, sub-reports, and the arguments bound to a Report's parameters.
 */
#include "korv/report/chart.h"
#include <cstdio>
#include <cstring>
#include <string>

#include "korv/display/status.h"
#include "korv/executive/fieldevents.h"
#include "korv/foundation/hookcells.h"
#include "korv/model.h"
#include "korv/model/datacells.h"
#include "korv/qpl/calc.h"
#include "korv/qpl/qplhooks.h"
#include "korv/report/report.h"
#include "rwalloc.h"
#include "rwcompose.h"
#include "rwdef.h"
#include "rwexec.h"
#include "rwmsg.h"
#include "runtext.h"
#include "rwviewer.h"

namespace {

enum { RUN_OK = 0, RUN_FAILED = 2, ARG_MAX = 255, MW_RUN_REPORT = 121 };
enum { SPLIT_STATEMENT_FLAGS = 0x34 };
enum { WARNINGS_SHOWN = 16, ERRORS_ONLY = 1 };
enum { BUSY_ON = 1 };

// A single record shared by all runs of the process. sm_rw_run_flag hands out the address of its
// field, so it has to outlive each run.
struct RunState {
    int running = 0;
};
RunState &run_state()
{
    static RunState s;
    return s;
}

/* The transaction manager's field events and data changes are off while a
   report writes its rows into fields, and QPL's hand-off statements work
   inside a run; all as they were afterwards. */
class RunHooksAside {
  public:
    RunHooksAside()
        : validation_(validation_tm_field_event()), entry_(entry_tm_field_event()),
          data_change_(data_cells().data_change), suppressed_(qpl_hooks().suppressed)
    {
        // The members were filled by the initializers above before this body runs, so the values
        // put back later are those from before the run.
        validation_tm_field_event() = nullptr;
        entry_tm_field_event() = nullptr;
        data_cells().data_change = nullptr;
        qpl_hooks().suppressed = 0;
    }
    // Runs on every way out of the scope, exceptions included. With nested runs each object
    // restores what it found, so the inner one leaves the hooks off for the outer.
    ~RunHooksAside()
    {
        validation_tm_field_event() = validation_;
        entry_tm_field_event() = entry_;
        data_cells().data_change = data_change_;
        qpl_hooks().suppressed = suppressed_;
    }
    RunHooksAside(const RunHooksAside &) = delete;
    RunHooksAside &operator=(const RunHooksAside &) = delete;

  private:
    validation_tm_fn validation_;
    entry_tm_fn entry_;
    decltype(DataCells::data_change) data_change_;
    int suppressed_;
};

/* Record of the middleware's report request. */
struct MW_REPORT_REQ {
    // The texts are borrowed from the run options and the record sits on the caller's stack, so
    // both are good only until the hook returns.
    const char *service;
    char *first_word;
    char *forward1;
    char *forward2;
    int async;
};

// Turns a calculated value into the text put into a field. The integer and boolean bits are tested
// before the real one, and a value of another type or with a null text gives an empty string.
// Reals go through %g, so 2.50 becomes 2.5.
std::string value_text(const QPL_VALUE &v)
{
    char number[64];
    if (v.type & QV_INT || v.type & QV_BOOL) {
        std::snprintf(number, sizeof number, "%d", v.v.integer);
        return number;
    }
    if (v.type & QV_REAL) {
        std::snprintf(number, sizeof number, "%g", v.v.real);
        return number;
    }
    if ((v.type & (QV_TEXT | QV_STRING)) && v.v.text)
        return v.v.text;
    return "";
}

// Option 0 gives level 16 and option 1 gives level 1. Any other value gives -1, which
// warning_level_apply takes as leave the level alone.
int warning_level_for(int option)
{
    if (option == 0)
        return WARNINGS_SHOWN;
    if (option == 1)
        return ERRORS_ONLY;
    return -1;
}

void warning_level_apply(int level)
{
    if (level >= 0)
        sm_rw_warning_level_set(level);
}

} // namespace

// Reads two forms. Text in parentheses is split at commas and each piece is evaluated as an
// expression; other text is split at blanks and taken literally. The caller owns the list and
// releases it with sm_rw_args_free. Null or blank text gives an empty list.
RW_VLIST *sm_rw_args_parse(const char *text)
{
    RW_VLIST *values = nullptr;
    std::string t = text ? text : "";
    size_t a = t.find_first_not_of(" \t");
    size_t z = t.find_last_not_of(" \t");
    // Values are pushed at the front, with their terminating zero counted in the size, so the list
    // grows backwards until the reversal at the end.
    auto push = [&](const std::string &v) { values = sm_rw_list_push(values, v.c_str(), v.size() + 1); };
    if (a != std::string::npos && t[a] == '(' && t[z] == ')') {
        std::string inner = t.substr(a + 1, z - a - 1);
        size_t start = 0;
        // Equality is allowed so that an empty last piece still counts: (5,) gives 5 and an empty
        // value, and () gives one empty value.
        while (start <= inner.size()) {
            size_t comma = inner.find(',', start);
            std::string piece = inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (piece.find_first_not_of(" \t") != std::string::npos) {
                QPL_VALUE v{};
                const char *cursor = piece.c_str();
                const char *error = nullptr;
                int rc = calc_expr_eval(&v, 0, 0, &cursor, 0, &error);
                // An evaluation that fails ends the parsing with an error. The values before it
                // are still returned, but the raised status keeps the callers from starting the
                // report.
                if (rc > 1) {
                    calc_value_free(&v);
                    sm_rw_set_context(RW_CTX_EXTRA, piece.c_str());
                    sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_DETAIL, RW_MSG_PARAM_EVAL));
                    break;
                }
                // An evaluated argument is cut to 255 characters.
                push(value_text(v).substr(0, ARG_MAX));
                calc_value_free(&v);
            } else {
                // A blank piece keeps its place as an empty value, so the arguments after it still
                // meet their own parameters.
                push("");
            }
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    } else {
        size_t at = 0;
        while ((at = t.find_first_not_of(" \t", at)) != std::string::npos) {
            size_t end = t.find_first_of(" \t", at);
            push(t.substr(at, end == std::string::npos ? std::string::npos : end - at));
            // After the last word this is npos, from which the next search finds nothing, and the
            // loop ends.
            at = end;
        }
    }
    return sm_rw_list_reverse(values);
}

void sm_rw_args_free(RW_VLIST *values)
{
    while (values)
        values = sm_rw_list_pop(values, nullptr, 0);
}

// Pairs values and parameters by position and writes each value into the field named by its
// parameter. The shorter list decides: surplus values are ignored and surplus parameters keep
// their field contents. On the first field that cannot be written it reports and returns 1, with
// the earlier fields already changed.
int sm_rw_args_bind(RW_VLIST *values, RW_NODE *param)
{
    for (; values && param; values = values->next, param = param->next) {
        const char *name = param->name ? param->name : "";
        const char *value = values->value ? static_cast<const char *>(values->value) : "";
        if (sm_n_putfield(name, value) < 0) {
            sm_rw_set_context(RW_CTX_EXTRA, name);
            sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_NODE, RW_MSG_PARAM_DEST));
            return 1;
        }
    }
    return 0;
}

// Runs a report in this process: output, arguments, template and running copy are made in that
// order and released in reverse. Answers RUN_OK or RUN_FAILED, judged from the run status at the
// end.
int sm_rw_run_local(RW_RUN_OPTIONS *o, int mode, int select)
{
    int cursor = sm_delay_cursor(BUSY_ON);
    /* the run starts the chart library for its charts; afterwards it is
       as it was */
    int charts_started = 0;
    if (sm_chart_service_installed())
        sm_chart_service(CHART_SERVICE_STATE, 0, &charts_started);
    // Comes before the output is opened, so that the status read below speaks of this run alone.
    sm_rw_messages_reset();
    RW_HANDLE out = sm_rw_output_open(0, o);
    if (out) {
        RW_VLIST *args = sm_rw_args_parse(o->args);
        sm_rw_set_context(RW_CTX_REPORT_FILE, o->file);
        // Opening the output or parsing the arguments may already have raised a status, and then
        // no report is loaded.
        if (sm_rw_status() == 0) {
            RW_HANDLE templ = sm_rw_instance_new(o->file, mode, select, 0, out);
            if (templ) {
                RW_HANDLE running = sm_rw_instance_select(templ, o->report);
                if (running) {
                    // The setter returns the former level, so setting 1 and then the result back
                    // is a way of reading the current one.
                    int saved = sm_rw_warning_level_set(1);
                    sm_rw_warning_level_set(saved);
                    int level = warning_level_for(o->warnings);
                    warning_level_apply(level);
                    sm_rw_report_execute(running, args);
                    sm_rw_instance_finish(running);
                    sm_rw_warning_level_set(level >= 0 ? level : saved);
                }
                // Comes after the running copy is finished, because the template owns the
                // definitions whose nodes the copy runs.
                sm_rw_instance_free(templ);
            } else {
                sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_NODE, RW_MSG_NO_REPORT));
            }
            sm_rw_set_context(RW_CTX_REPORT_FILE, nullptr);
        }
        sm_rw_args_free(args);
        sm_rw_output_close(out);
    }
    // Read after the output is closed, so an error raised while closing also fails the run.
    int status = sm_rw_status();
    /* an output that could not be opened printed nothing, whether or not
       its driver said why (a print dialog the user closed says nothing) */
    int answer = out ? RUN_OK : RUN_FAILED;
    // RW_ST_END_RUN is a deliberate stop and counts as success.
    if (status != 0 && status != RW_ST_END_RUN) {
        answer = RUN_FAILED;
        sm_rw_abnormal_check();
    }
    sm_rw_messages_flush_error();
    if (sm_chart_service_installed())
        sm_chart_service(charts_started ? CHART_SERVICE_START : CHART_SERVICE_STOP, 0, nullptr);
    sm_delay_cursor(cursor);
    return answer;
}

// Hands the run to the middleware hook instead of executing it. Without a hook the run fails with
// a message. The service name falls back to sm_run_report when the options give none.
int sm_rw_run_remote(RW_RUN_OPTIONS *o, int)
{
    int cursor = sm_delay_cursor(BUSY_ON);
    sm_rw_messages_reset();
    middleware_hook_fn hook = hook_cells().middleware_hook;
    int answer = RUN_OK;
    if (hook) {
        MW_REPORT_REQ req{o->service ? o->service : "sm_run_report", o->first_word, o->forward[0], o->forward[1],
                          o->async};
        /* a middleware that refuses the run fails it */
        if (hook(MW_RUN_REPORT, &req) != 0)
            answer = RUN_FAILED;
    } else {
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_DETAIL, RW_MSG_REMOTE));
        answer = RUN_FAILED;
    }
    sm_rw_messages_flush_error();
    sm_delay_cursor(cursor);
    return answer;
}

// The common path behind the entry points: reads the run text, chooses a local or remote run and
// answers 0 or -1. Runs may nest, so the running flag is saved and put back instead of simply
// cleared.
int sm_rw_run_text(int mode, const char *text, int select)
{
    int was_running = run_state().running;
    run_state().running = 1;
    int answer = -1;
    {
        // The inner block ends the life of this object before the last steps, so the field events
        // and data changes work again when pending views are shown.
        RunHooksAside hooks;
        RW_RUN_OPTIONS o{};
        int rc = sm_rw_run_text_read(text, mode == RW_MODE_STATEMENT ? SPLIT_STATEMENT_FLAGS : 0, &o, 0);
        if (rc == 0) {
            // Naming a service is enough to make the run remote, even without the remote option.
            int r = (o.remote || o.service) ? sm_rw_run_remote(&o, mode) : sm_rw_run_local(&o, mode, select);
            answer = r == RUN_OK ? 0 : -1;
        } else if (sm_rw_batch()) {
            sm_rw_usage();
        }
        // Also done when the text could not be read, as the options may have been partly filled.
        sm_rw_run_options_free(&o);
    }
    if (answer == 0)
        sm_rw_set_last_message(nullptr);
    run_state().running = was_running;
    // Left to the outermost run; a nested one returns into a report that is still being written.
    if (!was_running)
        sm_rw_view_pending_show();
    return answer;
}

const int *sm_rw_run_flag() { return &run_state().running; }

int sm_rw_run_text_mode5(const char *text) { return sm_rw_run_text(RW_MODE_STATEMENT, text, 0); }
int sm_rw_run_text_dialog(const char *text) { return sm_rw_run_text(RW_MODE_DIALOG, text, 1); }

extern "C" int sm_rw_runreport(const char *text)
{
    // Memory exhaustion becomes the -1 of a failed run, so that this exception does not pass into
    // callers using C linkage.
    try {
        return sm_rw_run_text(RW_MODE_CALL, text, 0);
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

// Runs a sub-report for a statement of instance ph. With a file in the text it makes a template
// and selects from that; without one it selects another Report of the caller's own definition. A
// result of RW_ST_ERROR means that nothing was run.
int sm_rw_subreport_run(RW_HANDLE ph, const char *text, RW_NODE *statement)
{
    RW_INSTANCE *parent = sm_rw_instance(ph);
    if (!parent)
        return RW_ST_ERROR;
    RW_RUN_OPTIONS o{};
    int flags = parent->mode == RW_MODE_STATEMENT ? RW_SPLIT_OPTIONS_VAR : 0;
    if (sm_rw_run_text_read(text ? text : "", flags, &o, 1) != 0) {
        sm_rw_run_options_free(&o);
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_NODE, RW_MSG_UNRECOGNIZED));
        return RW_ST_ERROR;
    }
    RW_HANDLE out = sm_rw_output_open(parent->output, &o);
    if (!out) {
        sm_rw_run_options_free(&o);
        return RW_ST_ERROR;
    }
    RW_VLIST *args = sm_rw_args_parse(o.args);
    RW_HANDLE templ = 0, running = 0;
    int before = 0;
    if (sm_rw_status() == 0) {
        if (o.file) {
            sm_rw_set_context(RW_CTX_REPORT_FILE, o.file);
            // Passing ph as parent puts the definition on the list of the outermost template, so a
            // sub-report run for each row opens its file once.
            templ = sm_rw_instance_new(o.file, sm_rw_instance(ph)->mode, 0, ph, out);
            running = templ ? sm_rw_instance_select(templ, o.report) : 0;
        } else {
            running = sm_rw_instance_select(ph, o.report);
            RW_INSTANCE *copy = sm_rw_instance(running);
            // Selecting from ph attached the copy to the caller's output. If the sub-report writes
            // elsewhere, it is taken off there, which brings the caller back, and attached to its
            // own output.
            if (copy && copy->output != out) {
                sm_rw_output_instance(copy->output, 0);
                sm_rw_output_instance(out, running);
            }
        }
        RW_INSTANCE *in = sm_rw_instance(running);
        if (in) {
            // Parent and flags are set before the Groups, because sm_rw_instance_groups_set reads
            // both to decide whether to join.
            in->parent = ph;
            // A copy made from ph arrives with the flags of ph, which describe the caller's own
            // relation to its caller.
            in->flags = 0;
            if (sm_rw_attr_int(statement, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_BOOL, 13)))
                in->flags |= RW_INSTANCE_CALLER_LAYOUT;
            if (sm_rw_attr_int(statement, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_BOOL, 14)))
                in->flags |= RW_INSTANCE_CALLER_GROUPS;
            // With the caller's Groups in use, the null list makes the sub-report start with
            // exactly those; otherwise it starts with none.
            sm_rw_instance_groups_set(running, nullptr);
            parent = sm_rw_instance(ph);
            int32_t reserved = sm_rw_output_length(out, sm_rw_attr_str(statement, RW_ATTR(RW_NODE_STATEMENT,
                                                                                          RW_ATTR_TEXT, 2)), 1);
            // The caller's reserve is the upper limit and also the default. With 10 in the caller,
            // asking for 15 gives 10, asking for 4 gives 4, and asking for nothing gives 10. Where
            // the caller has none, a request for 6 stands.
            if (reserved <= 0 || (parent->reserved > 0 && reserved > parent->reserved))
                reserved = parent->reserved;
            in->reserved = reserved;
            // Indents add up through the nesting: 3 here inside a caller at 4 gives 7.
            in->indent = sm_rw_output_length(out, sm_rw_attr_str(statement, RW_ATTR(RW_NODE_STATEMENT,
                                                                                    RW_ATTR_TEXT, 1)), 0) +
                         parent->indent;
            if (in->flags & RW_INSTANCE_CALLER_LAYOUT) {
                RW_WEB_TEXTS *own = in->geometry.web; /* the instance frees its own */
                in->geometry = parent->geometry;
                in->geometry.web = own;
            }
            int level = warning_level_for(o.warnings);
            int saved = sm_rw_warning_level_set(1);
            sm_rw_warning_level_set(saved);
            warning_level_apply(level);
            // Taken ahead of the execution, so the answer does not report what the sub-report
            // itself raised. That reaches the caller through the shared run status.
            before = sm_rw_status();
            sm_rw_report_execute(running, args);
            sm_rw_instance_finish(running);
            sm_rw_warning_level_set(saved);
        }
    }
    if (templ) {
        // Follows the finish of the running copy. The definition stays open, as the list belongs
        // to the outermost template.
        sm_rw_instance_free(templ);
        RW_REPORT_DEF *caller = sm_rw_report_def(sm_rw_instance(ph) ? sm_rw_instance(ph)->definition : 0);
        // The template's file was named in the message context; later messages have to name the
        // caller's file again.
        sm_rw_set_context(RW_CTX_REPORT_FILE, caller ? caller->name : nullptr);
    }
    sm_rw_args_free(args);
    sm_rw_output_close(out);
    sm_rw_run_options_free(&o);
    return running ? before : RW_ST_ERROR;
}
