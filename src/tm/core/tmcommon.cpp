/*
 * tmcommon.cpp - the common transaction model: the database work every
 * engine shares. It answers a command event with a run of step events
 * pushed on the model-event stack (the last pushed runs first) and each
 * step with one piece of work: select and save cursors, the generated
 * select and its continuations, the insert, update and delete of each
 * changed occurrence, commit and rollback.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "korv/dialogs/msgbox.h"
#include "korv/dm.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/tm/tm.h"
#include "gen/gensql.h"
#include "tmcore.h"

namespace {
enum {
    DM_TM_MODEL_INTERNAL = 53382,
    DM_TM_DISCARD_ALL = 53394,
    DM_TM_DISCARD_LATEST = 53395,
    DM_THRESHOLD_EXCEEDED_MSG = 53518,
    DM_THRESHOLD_EXCEEDED_TITLE = 53519,
    DM_TM_BAD_CONTINUE = 53622,
};
/* Message-box options and answers. */
enum {
    MB_OKCANCEL = 1, MB_YESNO = 4, MB_ICONQUESTION = 32, MB_DEFBUTTON2 = 256,
    ID_OK = 1, ID_CANCEL = 2, ID_YES = 6, ID_NO = 7,
};
/* Query actions. */
enum { DISCARD_ACTION = 1, SAVE_ACTION = 2, EXIT_ACTION = 3 };
/* Longest cursor name the model keeps. */
constexpr size_t k_cursor_max = 31;
// Generated numbers run from 0 to 32766, because the search takes them modulo this value.
constexpr int k_cursor_names = 32767;

// What one event leaves for the next. The two cursor names are reloaded from the transaction
// attributes at the start of dm_common_model and written back at its end, so a change to them
// elsewhere in the attributes wins. The other fields live only here.
struct CommonState {
    std::string sel_cursor;   /* working copy of TM_SV_SELECT_CURSOR */
    std::string save_cursor;  /* working copy of TM_SAVE_CURSOR */
    bool declared = false;    /* the save cursor holds a declaration */
    int last_kind = 0;        /* kind of that declaration, 0 forgotten */
    std::string last_tv;      /* table view of that declaration */
    bool save_begun = false;  /* a save or close started; post-save not yet queued */
    bool refresh = false;     /* refresh the images after the save */
    bool default_taken = true; /* "default_cursor" is in use */
    int counter = 0;          /* where the next generated name is searched */
};
CommonState g_common;

bool listing() { return dm_tm_listing_sql() != 0; }

std::string tag(const char *handler) { return std::string("tmcommon: ") + handler; }

void report(const char *handler, int message) { sm_tm_msg_error(tag(handler).c_str(), message); }
void report_value(const char *handler, int message, int value)
{
    sm_tm_msg_count_error(tag(handler).c_str(), message, value);
}

/* Runs a statement text, formatted with one or two names. */
int run(const char *format, const std::string &a, const std::string &b = "")
{
    // The text is cut off at 255 characters. Cursor names are held to 31, so the short statements
    // used here fit. A format with one %s ignores the second name.
    char text[256];
    std::snprintf(text, sizeof text, format, a.c_str(), b.c_str());
    return sm_tm_dbms(text);
}

/* A failed statement proposes the database manager's words as well. */
void propose(int status)
{
    // The status is stored even for success and for DM_NO_MORE_ROWS. Those two end here, without a
    // message text, since neither counts as a failure.
    sm_tm_iset(TM_PROPOSE_STATUS, status);
    if (status == 0 || status == DM_NO_MORE_ROWS)
        return;
    std::string told = tm_dm_failure_text();
    if (!told.empty())
        sm_tm_pset(TM_PROPOSE_MSG_TEXT, told.c_str());
}

bool tv_heads_server_view()
{
    // An empty name gives false even when both attributes are empty, so an event without a table
    // view starts no select.
    std::string tv = text_attr(TM_TV_NAME);
    return !tv.empty() && tv == text_attr(TM_SV_NAME);
}

// The validity call answers 0 for allowed and -1 for refused, hence the comparison. With
// with_report set, a refusal can also propose a message to the user.
int continuation_allowed(bool with_report) { return sm_tm_continuation_validity(with_report ? 1 : 0) == 0; }

/* ---- cursors ---- */

std::string new_cursor_name()
{
    // The flag starts out true, so "default_cursor" is handed out only after close_cursor has been
    // given that name. From then on it is preferred to a generated one.
    if (!g_common.default_taken) {
        g_common.default_taken = true;
        return "default_cursor";
    }
    // The search starts where the last one ended and wraps once through the range. With counter at
    // 32766 it tries dm_common_32766, then dm_common_0. Names that already denote a cursor are
    // skipped, and an empty string comes back when all are taken.
    for (int i = 0; i < k_cursor_names; ++i) {
        int n = (g_common.counter + i) % k_cursor_names;
        std::string name = "dm_common_" + std::to_string(n);
        if (!dm_is_cursor(name.c_str())) {
            g_common.counter = n + 1;
            return name;
        }
    }
    return "";
}

// Returns 0 when no statement was needed and TM_CHECK when a close was run, with its status
// proposed for the check that follows.
int close_cursor(const std::string &name)
{
    if (name.empty())
        return 0;
    // Done before the early return below, so the name becomes free again even if the cursor was
    // never declared.
    if (name == "default_cursor")
        g_common.default_taken = false;
    if (listing() || !dm_is_cursor(name.c_str()))
        return 0;
    propose(run("with cursor %s close cursor", name));
    return TM_CHECK;
}

// The name is forgotten whether or not the close worked. The later select steps take an empty name
// as the sign that the select was abandoned and do nothing.
int give_up_sel_cursor()
{
    int rc = close_cursor(g_common.sel_cursor);
    g_common.sel_cursor.clear();
    return rc;
}

int get_sel_cursor()
{
    // A listing only writes the SQL out, so a fixed placeholder stands where a real cursor name
    // would go and no cursor is looked up.
    if (listing()) {
        g_common.sel_cursor = ":@tm_sel_cursor";
        return 0;
    }
    // A cursor that is no longer consistent is closed first. That empties the name, so control
    // falls through to choosing a new one, and rc carries the TM_CHECK of the close to the caller.
    int rc = 0;
    if (!g_common.sel_cursor.empty() && !dm_cursor_consistent(g_common.sel_cursor.c_str()))
        rc = give_up_sel_cursor();
    if (!g_common.sel_cursor.empty())
        return 0;
    g_common.sel_cursor = new_cursor_name();
    if (g_common.sel_cursor.empty()) {
        sm_tm_msg_emsg(tag("get_sel_cursor").c_str(), DM_MANY_CURSORS);
        return -1;
    }
    return rc;
}

int give_up_save_cursor()
{
    int rc = close_cursor(g_common.save_cursor);
    g_common.save_cursor.clear();
    // Clearing this makes the next save_bookkeeping forget the last kind, so a statement declared
    // on the closed cursor is not taken to exist on a new one.
    g_common.declared = false;
    return rc;
}

int get_save_cursor()
{
    if (listing()) {
        g_common.save_cursor = ":@tm_save_cursor";
        return 0;
    }
    // A name already held is kept, so successive changes share one cursor and can reuse its
    // declaration.
    if (g_common.save_cursor.empty()) {
        g_common.save_cursor = new_cursor_name();
        if (g_common.save_cursor.empty()) {
            sm_tm_msg_emsg(tag("get_save_cursor").c_str(), DM_MANY_CURSORS);
            return -1;
        }
        // Only the first cursor taken inside a save or close announces the beginning. Pushed now,
        // TM_SAVE_BEGIN runs before the declare and execute steps already waiting on the stack.
        // Link validation outside a save gets its cursor without it.
        if (g_common.save_begun)
            sm_tm_push_model_event(TM_SAVE_BEGIN);
    }
    return 0;
}

/* ---- select ---- */

int prepare_continue()
{
    if (g_common.sel_cursor.empty())
        return 0;
    const std::string &c = g_common.sel_cursor;
    int rc = 0;
    // An existing cursor is reused as it stands. In a listing the declaration is written out
    // regardless, as the placeholder is not looked up.
    if (listing() || !dm_is_cursor(c.c_str()))
        rc = run("declare cursor %s", c);
    // The word "file" is added only when continuation is allowed, since scrolling back needs the
    // fetched rows kept. This relies on TM_SV_SEL_REQUEST, which select_event has set by the time
    // this step runs.
    if (rc == 0)
        rc = run("with cursor %s store %s", c, continuation_allowed(false) ? "file" : "");
    if (rc == 0)
        return TM_CHECK;
    // The waiting generate and perform steps will find the cursor name empty and pass, because the
    // pushed event runs before them.
    propose(rc);
    sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR);
    return TM_CHECK;
}

int select_gen()
{
    if (g_common.sel_cursor.empty())
        return 0;
    const char *c = g_common.sel_cursor.c_str();
    int rc = dm_gen_sql_info(GEN_SELECT, c);
    // With the count flag up, this pass turns the generated select into a row count. The sort
    // order goes, as it has no use for a single count(*) row, and the select list is replaced. For
    // a server view named orders the result lands in orders->count_result, where sel_count_check
    // looks for it.
    if (rc == 0 && attr(TM_SV_SEL_COUNT) == 1) {
        rc = dm_gen_change_select_order_by(c, "", DM_GEN_UNSORTED, DM_GEN_REPLACE_ALL);
        if (rc == 0) {
            std::string target = text_attr(TM_SV_NAME) + "->count_result";
            rc = dm_gen_change_select_list(c, "count(*)", target.c_str(), DM_GEN_REPLACE_ALL);
        }
    }
    if (rc == 0)
        return 0;
    report_value("select_gen", DM_TM_CANNOT_GEN_SQL, rc);
    sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR);
    return -1;
}

int select_build_perform()
{
    if (g_common.sel_cursor.empty())
        return 0;
    const char *c = g_common.sel_cursor.c_str();
    int rc = dm_exec_sql(GEN_BUILD_SELECT, c);
    if (rc == 0)
        rc = dm_exec_sql(GEN_PERFORM_SELECT, c);
    // The generated data is freed on success and failure alike. The count pass and the real pass
    // therefore each need their own TM_SEL_GEN beforehand.
    dm_free_sql_info(GEN_SELECT);
    if (rc == 0)
        return TM_CHECK;
    report_value("select_build_perform", DM_TM_CANNOT_EXEC_SQL, rc);
    return -1;
}

// The count is read as text from @dmrowcount. A failed read or an empty value counts as no rows.
int rows_fetched()
{
    char count[64] = "";
    if (sm_n_getfield(count, "@dmrowcount") < 0)
        return 0;
    const char *p = count;
    return *p ? parse_integer(&p, 10) : 0;
}

// Last step of a select or fetch. A nonzero status gives up the cursor. Otherwise the row count is
// published in TM_OCC_COUNT, and the cursor is kept unless no rows came and continuation is not
// allowed.
int sel_check()
{
    if (attr(TM_STATUS) != 0) {
        sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR);
        return 0;
    }
    if (g_common.sel_cursor.empty())
        return 0;
    // A listing fetches nothing, so one row is assumed to keep the empty-result branch from being
    // taken.
    int rows = listing() ? 1 : rows_fetched();
    tm_attr_store_int(TM_OCC_COUNT, rows);
    if (rows == 0 && !continuation_allowed(false)) {
        sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR);
        return TM_CHECK;
    }
    return 0;
}

/* The server view's table view: its count result and settings. */
TVIEW_REC *server_view_tv() { return tm_tv_find(text_attr(TM_SV_NAME).c_str()); }

// Runs between the count select and the real one. Giving up the cursor here cancels the real
// select, whose steps then find no cursor name. Without a count result the select simply goes
// ahead.
int sel_count_check()
{
    TVIEW_REC *tv = server_view_tv();
    const char *result = tv ? tm_item_text(&tv->h.extensions, DM_COUNT_RESULT, 0) : nullptr;
    if (!result)
        return 0;
    const char *p = result;
    long count = parse_integer(&p, 10);
    if (tm_yes(&tv->h.extensions, DM_COUNT_WARNING)) {
        const char *limit_text = tm_item_text(&tv->h.extensions, DM_COUNT_THRESHOLD, 0);
        const char *q = limit_text ? limit_text : "";
        // A missing threshold counts as 0, so any row at all asks the question. With a threshold
        // of 500, a count of 500 passes silently and 501 asks.
        long limit = *q ? parse_integer(&q, 10) : 0;
        if (count > limit) {
            const char *format = tm_message_text(DM_THRESHOLD_EXCEEDED_MSG);
            char text[256];
            // The message text is itself the format, so it may hold one conversion at most, and
            // that one must take a long.
            std::snprintf(text, sizeof text, format ? format : "%ld", count);
            const char *title = tm_message_text(DM_THRESHOLD_EXCEEDED_TITLE);
            if (sm_message_box(text, title ? title : "", MB_YESNO | MB_DEFBUTTON2, "SM_MB_ICONWARNING") == ID_NO)
                sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR);
        }
    }
    // Nothing would be fetched, so the real select is skipped.
    if (count == 0)
        sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR);
    return 0;
}

// Sends two statements: one sets where rows go, the other fetches. With occurrence 0, row_max 10
// and TM_CONTINUE_DOWN on dm_common_3, they are "with cursor dm_common_3 occur 1 max 10" and "with
// cursor dm_common_3 continue_down".
int continue_fetch(int event, int row_max)
{
    if (g_common.sel_cursor.empty())
        return 0;
    const char *direction = "";
    switch (event) {
    case TM_CONTINUE_BOTTOM: direction = "_bottom"; break;
    case TM_CONTINUE_DOWN: direction = "_down"; break;
    case TM_CONTINUE_TOP: direction = "_top"; break;
    case TM_CONTINUE_UP: direction = "_up"; break;
    default: break;
    }
    // Only the directional events need scrolling support. TM_FETCH and TM_CONTINUE leave the
    // direction empty and go on without the test.
    if (*direction && !continuation_allowed(true))
        return -1;
    int occ = attr(TM_OCC);
    if (occ == 0)
        occ = 1;
    char text[256];
    if (row_max != 0)
        std::snprintf(text, sizeof text, "with cursor %s occur %d max %d", g_common.sel_cursor.c_str(), occ, row_max);
    else
        std::snprintf(text, sizeof text, "with cursor %s occur %d", g_common.sel_cursor.c_str(), occ);
    int rc = sm_tm_dbms(text);
    if (rc == 0)
        rc = run("with cursor %s continue%s", g_common.sel_cursor, direction);
    // Pushed whatever the outcome, so that sel_check publishes the row count or, on an error
    // status, gives up the cursor.
    sm_tm_push_model_event(TM_SEL_CHECK);
    propose(rc);
    return TM_CHECK;
}

/* ---- save ---- */

bool same_kind(int a, int b)
{
    // Both forms of delete are treated as one kind, so switching between them on the same table
    // view does not force a new declaration.
    auto norm = [](int k) { return k == GEN_DECLARE_DELETE_NBR ? GEN_DECLARE_DELETE_OCC : k; };
    return norm(a) == norm(b);
}

// Declares the statement for a change unless the cursor already holds the same kind for the same
// table view. Two updated occurrences in a row thus declare once and execute twice.
int nsel_declare(int code)
{
    std::string tv = text_attr(TM_TV_NAME);
    if (tv.empty() || g_common.save_cursor.empty()) {
        report("nsel_declare", DM_TM_MODEL_INTERNAL);
        return -1;
    }
    // Set before the shortcut below, because save_bookkeeping cleared it when the change was
    // queued. If it stayed false, the next change would forget the kind and declare again.
    g_common.declared = true;
    if (tv == g_common.last_tv && g_common.last_kind && same_kind(code, g_common.last_kind))
        return 0;
    g_common.last_kind = code;
    g_common.last_tv = tv;
    if (dm_exec_sql(code, g_common.save_cursor.c_str()) == 0)
        return TM_CHECK;
    // A failed declaration must not be remembered, or the next change of this kind would execute a
    // statement that is not there.
    g_common.declared = false;
    g_common.last_kind = 0;
    return -1;
}

int nsel_exec(int code)
{
    // A status already in error, such as from the declare step, means the statement must not run.
    if (attr(TM_STATUS) != 0)
        return 0;
    if (g_common.save_cursor.empty()) {
        report("nsel_exec", DM_TM_MODEL_INTERNAL);
        return -1;
    }
    int rc = dm_exec_sql(code, g_common.save_cursor.c_str());
    // Asks for a stricter check than TM_CHECK: the change has to touch one row.
    if (rc == 0)
        return TM_CHECK_ONE_ROW;
    report_value("nsel_exec", DM_TM_CANNOT_EXEC_SQL, rc);
    sm_tm_command_errset(tag("nsel_exec").c_str(), -1);
    return -1;
}

// A save cursor still held means this save had changes to carry out, so the transaction is ended
// by commit or rollback according to the status. Without one there is nothing to commit, and only
// a requested image refresh remains.
int post_save1()
{
    if (!g_common.save_cursor.empty())
        sm_tm_push_model_event(attr(TM_STATUS) == 0 ? TM_SAVE_COMMIT : TM_SAVE_ROLLBACK);
    else if (g_common.refresh)
        sm_tm_push_model_event(TM_POST_SAVE2);
    return 0;
}

int save_commit()
{
    int result = 0;
    // Only a full command commits. A partial one leaves the transaction open and the save cursor
    // in place, but still refreshes the images.
    if (attr(TM_FULL)) {
        int rc = listing() ? 0 : dm_dbms("commit");
        propose(rc);
        if (rc == 0) {
            sm_tm_push_model_event(TM_SAVE_SET_MODE);
            result = TM_CHECK;
        } else {
            // A failed commit queues the rollback alone. The images are not refreshed, so the
            // changes still count as unsaved.
            sm_tm_push_model_event(TM_SAVE_ROLLBACK);
            result = -1;
        }
    }
    if (result != -1) {
        sm_tm_push_model_event(TM_POST_SAVE2);
        g_common.refresh = true;
    }
    // Pushed last and so run first: after a good commit the order is give up the cursor,
    // TM_POST_SAVE2, then TM_SAVE_SET_MODE.
    if (result == TM_CHECK)
        sm_tm_push_model_event(TM_GIVE_UP_SAVE_CURSOR);
    return result;
}

// TM_POST_SAVE2 is not queued here, so the before images keep showing what was changed. The cursor
// is given up first and the mode event follows.
int save_rollback()
{
    sm_tm_push_model_event(TM_SAVE_SET_MODE);
    propose(listing() ? 0 : dm_dbms("rollback"));
    sm_tm_push_model_event(TM_GIVE_UP_SAVE_CURSOR);
    return TM_CHECK;
}

int post_save2()
{
    if (!g_common.refresh)
        return 0;
    int mode = tm_cur_mode();
    // Starting from -1 makes a mode other than new or update end in the error report below.
    int rc = -1;
    if (mode == TM_NEW_MODE)
        rc = sm_bi_initialize();
    else if (mode == TM_UPDATE_MODE)
        rc = sm_bi_reinitialize();
    if (rc == 0)
        return 0;
    report_value("post_save2", DM_TM_INTERNAL, rc);
    return -1;
}

int discard_query()
{
    const char *text = tm_message_text(attr(TM_FULL) ? DM_TM_DISCARD_ALL : DM_TM_DISCARD_LATEST);
    // The second button, Cancel, is the default, so a stray Enter does not discard changes.
    int answer = sm_message_box(text ? text : "", " ", MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, "");
    int action = 0;
    // The Yes and No answers are mapped too, although this box offers only OK and Cancel. For an
    // unknown answer TM_QUERY_ACTION is left as it was.
    switch (answer) {
    case ID_OK: case ID_YES: action = DISCARD_ACTION; break;
    case ID_CANCEL: action = EXIT_ACTION; break;
    case ID_NO: action = SAVE_ACTION; break;
    default:
        report("discard_query", DM_TM_MODEL_INTERNAL);
        return -1;
    }
    sm_tm_iset(TM_QUERY_ACTION, action);
    return 0;
}

/* ---- link validation ---- */

int val_gen()
{
    // Validation borrows the save cursor. TM_GET_SAVE_CURSOR runs just before this step, so an
    // empty name is an internal error here, while val_build_perform takes it as a sign that
    // generation failed.
    if (g_common.save_cursor.empty()) {
        report("val_gen", DM_TM_MODEL_INTERNAL);
        return -1;
    }
    int rc = dm_gen_sql_info(GEN_VALIDATE, g_common.save_cursor.c_str());
    if (rc == 0)
        return 0;
    propose(rc);
    report_value("val_gen", DM_TM_CANNOT_GEN_SQL, rc);
    sm_tm_push_model_event(TM_GIVE_UP_SAVE_CURSOR);
    return -1;
}

int val_build_perform()
{
    if (g_common.save_cursor.empty())
        return 0;
    int rc = dm_exec_sql(GEN_BUILD_VALIDATE, g_common.save_cursor.c_str());
    if (rc == 0)
        rc = dm_exec_sql(GEN_PERFORM_VALIDATE, g_common.save_cursor.c_str());
    if (rc == 0)
        return TM_CHECK_ONE_ROW;
    report_value("val_build_perform", DM_TM_CANNOT_EXEC_SQL, rc);
    return -1;
}

int val_check()
{
    // The relatives are processed only when the lookup succeeded. The generated data is released
    // either way, provided the cursor is still held.
    if (attr(TM_STATUS) == 0)
        dm_val_relative();
    if (!g_common.save_cursor.empty())
        dm_free_sql_info(GEN_VALIDATE);
    return 0;
}

/* ---- the events ---- */

void push_all(std::initializer_list<int> events)
{
    // The events go on the stack in the order listed, so a list reads backwards: its last entry
    // runs first.
    for (int e : events)
        sm_tm_push_model_event(e);
}

// Queues the whole select. With counting on, the run order is get cursor, prepare, set flag,
// generate, perform, count check, clear flag, generate, perform, final check. The two counters are
// zeroed before any early return so that old values do not linger.
int select_event(int event)
{
    tm_attr_store_int(TM_OCC_COUNT, 0);
    tm_attr_store_int(TM_SV_SEL_COUNT, 0);
    if (!tv_heads_server_view())
        return 0;
    // An answer other than TM_PROCEED is passed back unchanged and no step is queued.
    int handling = sm_tm_handling(DM_SEL_FUNC_NAME);
    if (handling != TM_PROCEED)
        return handling;
    // Pushed first, so it runs after the final check: a simple fetch does not keep its cursor for
    // continuing.
    if (attr(TM_CONTINUATION) == TM_FETCH_SIMPLE)
        sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR);
    push_all({TM_SEL_CHECK, TM_SEL_BUILD_PERFORM, TM_SEL_GEN});
    TVIEW_REC *tv = server_view_tv();
    if (tv && tm_yes(&tv->h.extensions, DM_COUNT_SELECT))
        push_all({TM_CLEAR_SEL_COUNT_FLAG, TM_SEL_COUNT_CHECK, TM_SEL_BUILD_PERFORM, TM_SEL_GEN,
                  TM_SET_SEL_COUNT_FLAG});
    push_all({TM_PREPARE_CONTINUE, TM_GET_SEL_CURSOR});
    // Remembered for sm_tm_continuation_validity, which treats a view differently from a select.
    // The queued steps run only after this function has returned.
    tm_attr_store_int(TM_SV_SEL_REQUEST, event);
    return 0;
}

int fetch_event(int event)
{
    // On entry the attribute holds the row limit and on exit the rows fetched, so the limit must
    // be read before it is zeroed.
    int row_max = attr(TM_OCC_COUNT);
    tm_attr_store_int(TM_OCC_COUNT, 0);
    if (!tv_heads_server_view())
        return 0;
    int handling = sm_tm_handling(DM_CONTINUE_FUNC_NAME);
    if (handling != TM_PROCEED)
        return handling;
    return continue_fetch(event, row_max);
}

// Called before each change is queued. If no declare step has confirmed the remembered kind since
// the last change, the kind is forgotten. The flag is then lowered for the coming declare step to
// raise again.
void save_bookkeeping()
{
    if (!g_common.declared)
        g_common.last_kind = 0;
    g_common.declared = false;
}

int change_event(int request, int exec, int declare)
{
    int handling = sm_tm_handling(request);
    if (handling != TM_PROCEED)
        return handling;
    save_bookkeeping();
    // Runs as get cursor, declare, execute.
    push_all({exec, declare, TM_GET_SAVE_CURSOR});
    return 0;
}

int handle(int event)
{
    switch (event) {
    case TM_SELECT: case TM_VIEW:
        return select_event(event);
    case TM_FETCH: case TM_CONTINUE: case TM_CONTINUE_BOTTOM: case TM_CONTINUE_DOWN: case TM_CONTINUE_TOP:
    case TM_CONTINUE_UP:
        return fetch_event(event);
    // No cursor is taken yet. A save that finds no changes therefore never opens one and has
    // nothing to commit.
    case TM_PRE_SAVE: case TM_PRE_CLOSE:
        g_common.save_begun = true;
        g_common.refresh = false;
        g_common.declared = false;
        return 0;
    case TM_POST_SAVE: case TM_POST_CLOSE:
        // The first closing event after a save began ends the transaction. Later ones, with
        // save_begun already lowered, only refresh the images if that was asked for, as after
        // TM_DISCARD.
        if (g_common.save_begun) {
            g_common.save_begun = false;
            sm_tm_push_model_event(TM_POST_SAVE1);
        } else if (g_common.refresh) {
            sm_tm_push_model_event(TM_POST_SAVE2);
        }
        return 0;
    case TM_SAVE_ENDING: {
        int rc = sm_tm_handling(DM_SAVE_FUNC_NAME);
        return rc == TM_PROCEED ? 0 : rc;
    }
    // A changed key is handled in one of two ways. If the primary key may be updated, TM_UPDATE
    // does the work alone. Otherwise TM_DELETE and TM_INSERT both act on the occurrence, and
    // TM_UPDATE passes it by. The three tests must stay complementary, or a key change would be
    // lost or done twice.
    case TM_DELETE: {
        int state = sm_bi_compare();
        if (state == BI_DELETED || state == BI_KEY_NULLED || (state == BI_KEY_CHANGED && !sm_tm_update_pkey()))
            return change_event(DM_DEL_FUNC_NAME, TM_DELETE_EXEC, TM_DELETE_DECLARE);
        return 0;
    }
    case TM_UPDATE: {
        int state = sm_bi_compare();
        if (state == BI_UPDATED || (state == BI_KEY_CHANGED && sm_tm_update_pkey()))
            return change_event(DM_UPD_FUNC_NAME, TM_UPDATE_EXEC, TM_UPDATE_DECLARE);
        return 0;
    }
    case TM_INSERT: {
        int state = sm_bi_compare();
        if (state == BI_INSERTED || (state == BI_KEY_CHANGED && !sm_tm_update_pkey()))
            return change_event(DM_INS_FUNC_NAME, TM_INSERT_EXEC, TM_INSERT_DECLARE);
        return 0;
    }
    case TM_QUERY: return discard_query();
    case TM_DISCARD: g_common.refresh = true; return 0;
    case TM_FINISH: push_all({TM_GIVE_UP_SAVE_CURSOR, TM_GIVE_UP_SEL_CURSOR}); return 0;
    case TM_VAL_LINK:
        push_all({TM_GIVE_UP_SAVE_CURSOR, TM_VAL_CHECK, TM_VAL_BUILD_PERFORM, TM_VAL_GEN, TM_GET_SAVE_CURSOR});
        return 0;
    case TM_RELEASE: sm_tm_push_model_event(TM_GIVE_UP_SEL_CURSOR); return 0;
    case TM_TEST_ERROR: case TM_TEST_ONE_ROW: case TM_TEST_SOME_ROWS: return sm_tm_dbi_checker(event);
    case TM_NOTE_FAILURE: case TM_NOTE_UNSUPPORTED: return sm_tm_failure_message(event, "", "");
    case TM_GET_SEL_CURSOR: return get_sel_cursor();
    case TM_GIVE_UP_SEL_CURSOR: return give_up_sel_cursor();
    case TM_GET_SAVE_CURSOR: return get_save_cursor();
    case TM_GIVE_UP_SAVE_CURSOR: return give_up_save_cursor();
    case TM_DELETE_DECLARE:
        // A negative occurrence number selects the NBR form of the delete. The execute step
        // applies the same test, so the two must stay in agreement.
        return nsel_declare(attr(TM_OCC) < 0 ? GEN_DECLARE_DELETE_NBR : GEN_DECLARE_DELETE_OCC);
    case TM_INSERT_DECLARE: return nsel_declare(GEN_DECLARE_INSERT);
    case TM_UPDATE_DECLARE: return nsel_declare(GEN_DECLARE_UPDATE);
    case TM_DELETE_EXEC: return nsel_exec(attr(TM_OCC) < 0 ? GEN_EXEC_DELETE_NBR : GEN_EXEC_DELETE_OCC);
    case TM_INSERT_EXEC: return nsel_exec(GEN_EXEC_INSERT);
    case TM_UPDATE_EXEC: return nsel_exec(GEN_EXEC_UPDATE);
    case TM_SEL_GEN: return select_gen();
    case TM_SEL_CHECK: return sel_check();
    case TM_VAL_GEN: return val_gen();
    case TM_VAL_CHECK: return val_check();
    case TM_POST_SAVE1: return post_save1();
    case TM_POST_SAVE2: return post_save2();
    case TM_SEL_BUILD_PERFORM: return select_build_perform();
    case TM_VAL_BUILD_PERFORM: return val_build_perform();
    case TM_PREPARE_CONTINUE: return prepare_continue();
    case TM_SAVE_BEGIN: case TM_SAVE_SET_MODE: return 0;
    case TM_SAVE_COMMIT: return save_commit();
    case TM_SAVE_ROLLBACK: return save_rollback();
    case TM_SET_SEL_COUNT_FLAG: tm_attr_store_int(TM_SV_SEL_COUNT, 1); return 0;
    case TM_SEL_COUNT_CHECK: return sel_count_check();
    case TM_CLEAR_SEL_COUNT_FLAG: tm_attr_store_int(TM_SV_SEL_COUNT, 0); return 0;
    case TM_CHANGE: case TM_REFRESH: case TM_FORCE_CLOSE:
        return TM_UNSUPPORTED;
    default:
        // Other events in this range are accepted with no work done. Anything outside it is
        // reported as unsupported.
        return event >= TM_PRE_SELECT && event <= TM_POST_RELEASE ? 0 : TM_UNSUPPORTED;
    }
}
} // namespace

void tm_common_reset() { g_common = CommonState{}; }

// Returns 0 when the user may scroll through the selected rows and -1 when not. A fetch direction
// value of 1 allows it for both requests, 3 only when the select was made as TM_VIEW, and other
// values refuse it.
extern "C" int sm_tm_continuation_validity(int report_flag)
{
    if (gen_continue_refused())
        return -1;
    int d = tm_fetch_directions();
    if (d == 1 || (d == 3 && attr(TM_SV_SEL_REQUEST) == TM_VIEW))
        return 0;
    // Only a refusal that reaches this point proposes a message. The earlier return for
    // gen_continue_refused stays silent.
    if (report_flag) {
        const char *m = tm_message_text(DM_TM_BAD_CONTINUE);
        std::string text = std::string(m ? m : "") + " " + text_attr(TM_COMMAND_PARM);
        sm_tm_iset(TM_PROPOSE_STATUS, -1);
        sm_tm_pset(TM_PROPOSE_MSG_TEXT, text.c_str());
    }
    return -1;
}

// Entry point of the model. It loads the cursor names from the attributes, lets handle do one
// step, and stores the names back even if the step failed, so that a cursor given up stays given
// up.
extern "C" int dm_common_model(int event)
{
    std::string save = text_attr(TM_SAVE_CURSOR), sel = text_attr(TM_SV_SELECT_CURSOR);
    // Names that are too long are refused before anything is loaded or stored, leaving the
    // attributes and the kept state untouched.
    if (save.size() > k_cursor_max || sel.size() > k_cursor_max) {
        report("dm_common_model", DM_TM_MODEL_INTERNAL);
        return TM_FAILURE;
    }
    g_common.save_cursor = save;
    g_common.sel_cursor = sel;
    // Without a save cursor no declaration can still be valid, so the remembered one is dropped
    // before the event is handled.
    if (save.empty()) {
        g_common.declared = false;
        g_common.last_kind = 0;
    }
    int result = handle(event);
    tm_attr_store_text(TM_SV_SELECT_CURSOR, g_common.sel_cursor.c_str());
    tm_attr_store_text(TM_SAVE_CURSOR, g_common.save_cursor.c_str());
    return result;
}
