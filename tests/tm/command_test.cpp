/*
 * command_test.cpp - transaction commands over a tree of table views:
 * the events each command raises and their order, scopes, the mode
 * checks, the depth limit and the refusal of a nested command.
 */
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "korv/executive/exec.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/zoom.h"
#include "korv/foundation/installed.h"
#include "korv/ldb.h"
#include "korv/model/arrays.h"
#include "korv/model/ldb.h"
#include "korv/model/screenstack.h"
#include "korv/tm/tmstart.h"
#include "memory_forms.h"
#include "tm_fixture.h"
#include "tminfo.h"
#include "korv/winstack/wopen.h"

namespace {
// Shared between the tests and the hook functions: the transaction manager calls plain functions
// by name, which cannot reach the fixture. A test sets some fields to steer the hook (rows,
// nested, fetched, fetch_fails, common_logs, fill), sends a command through cmd(), and reads from
// the others what the hook saw while it ran. SetUp replaces the whole record before each test.
// Within a test cmd() empties events alone; the other fields keep their values until something
// sets them again.
struct Log {
    std::vector<std::string> events;      /* "EVENT tv" of the hook */
    // A table view without an entry finds one row, so a test lists just the ones that should
    // differ.
    std::map<std::string, int> rows;      /* rows a SELECT finds per table view */
    std::string nested;                   /* a command the hook runs inside SELECT */
    int nested_result = 0;
    int fetched = 0;                      /* rows a FETCH brings */
    bool fetch_fails = false;
    // The bi_state numbers of customer, notes and orders, joined in that order. The hook appends
    // to it, so a test clears it before the command it looks at.
    std::string resting;                  /* image states seen during a FETCH or VALIDATE_LINK */
    std::string at_start;                 /* customer_f as the START event saw it */
    bool common_logs = false;             /* the common model records its events too */
    std::vector<int> listed;              /* kinds the listing hook received */
    std::string fill;                     /* what SELECT puts into rows[1] */
    std::string seen;                     /* rows[2] as SELECT saw it */
};
Log &log()
{
    static Log l;
    return l;
}

// Takes the prefix off only where it stands at the start: TM_PRE_SELECT becomes PRE_SELECT, and a
// name without it stays whole.
std::string short_name(int event)
{
    std::string n = sm_tm_event_name(event);
    return n.rfind("TM_", 0) == 0 ? n.substr(3) : n;
}

// Answers as a table view's own event function. What it finds goes back through transaction
// variables, the row count in TM_OCC_COUNT and a failure in TM_PROPOSE_STATUS, because the return
// value is TM_OK for each event.
int hook(int event)
{
    std::string tv = sm_tm_pinquire(TM_TV_NAME);
    log().events.push_back(short_name(event) + " " + tv);
    // Runs only for tests that set fill, as the screen of SetUp has no field "rows". Row 2 is read
    // first and row 1 written afterwards, which lets one SELECT show both directions: what reached
    // the screen and what the command brings to it.
    if (event == TM_SELECT && !log().fill.empty()) {
        char value[64] = "";
        sm_i_getfield(value, "rows", 2);
        log().seen = value;
        sm_i_putfield("rows", 1, log().fill.c_str());
    }
    if (event == TM_SELECT) {
        auto it = log().rows.find(tv);
        sm_tm_iset(TM_OCC_COUNT, it == log().rows.end() ? 1 : it->second);
        // The result is kept aside since this function still answers TM_OK; the test can then tell
        // the refusal of the inner command from the failure of the outer one.
        if (!log().nested.empty())
            log().nested_result = sm_tm_command(log().nested.c_str());
    }
    if (event == TM_START) {
        char value[64] = "";
        sm_n_getfield(value, "customer_f");
        log().at_start = value;
    }
    // The states are read during the event, because by the time the command returns they have been
    // put back. The three table views must belong to the running transaction, as each lookup is
    // used without a check.
    if (event == TM_FETCH || event == TM_VAL_LINK) {
        for (const char *name : {"customer", "notes", "orders"})
            log().resting += std::to_string(tm_find_tv(name)->bi_state);
        sm_tm_iset(TM_OCC_COUNT, log().fetched);
        if (log().fetch_fails)
            sm_tm_iset(TM_PROPOSE_STATUS, -1);
    }
    return TM_OK;
}
// The transaction model of the screens here. It accepts each event and does nothing, so no
// statement is run and the recorded events come from the table views' hooks.
int quiet(int) { return TM_OK; }
// Installed under the name dm_common_model. It stays silent until a test sets common_logs, as
// otherwise its events would mix with those of the hook.
int common(int event) { return log().common_logs ? hook(event) : TM_OK; }

FNC_ENTRY g_rows[] = {
    {const_cast<char *>("cmd_hook(i)"), reinterpret_cast<sm_func_t>(hook), 0, CALL_PROTO, 0, 0},
    {const_cast<char *>("cmd_model(i)"), reinterpret_cast<sm_func_t>(quiet), 0, CALL_PROTO, 0, 0},
    {const_cast<char *>("dm_common_model(i)"), reinterpret_cast<sm_func_t>(common), 0, CALL_PROTO, 0, 0},
};

using Events = std::vector<std::string>;

/* The events of one table view, or of one kind, in order. */
Events only(const Events &all, const std::string &prefix)
{
    // The blank after the prefix makes the match exact: "SAVE" does not pick up "SAVE_ENDING
    // orders". Entries begin with the event, so the prefix to give is an event name.
    Events out;
    for (const std::string &e : all)
        if (e.rfind(prefix + " ", 0) == 0)
            out.push_back(e);
    return out;
}
} // namespace

// Builds the tree of four table views, each with one field called after it, such as customer_f,
// and with the same hook. The scene is brought up at the end of SetUp, but no transaction is
// started: each test gives its own START and may still set properties before it.
class TmCommand : public TmTest {
  protected:
    /* customer -seq-> orders -seq-> items, and customer -srv-> notes. */
    void SetUp() override
    {
        TmTest::SetUp();
        log() = Log{};
        int count = 3;
        // The properties below name these functions as text, so they have to be installed before
        // the first START needs them.
        sm_install(LIST_PROTO, g_rows, &count);
        for (const char *name : {"customer", "notes", "orders", "items"}) {
            // row_ moves on with each widget, links included, so that no two of them share a
            // screen line.
            TVIEW_REC *tv = b_.tview(name, {b_.widget(row_++, 1, 5, (std::string(name) + "_f").c_str())});
            prop(tv, DM_HOOK_FN, "cmd_hook");
            prop(tv, DM_TBLNAME, name);
        }
        prop(link(b_, row_++, "l_notes", "customer", "notes"), DM_LTYPE, "srv");
        WIDGET_REC *o = link(b_, row_++, "l_orders", "customer", "orders");
        prop(o, DM_LTYPE, "seq");
        // With N the deletes of a child come before those of its parent; the save test sees this
        // as items, orders, customer.
        prop(o, DM_DELPFIRST, "N");
        WIDGET_REC *i = link(b_, row_++, "l_items", "orders", "items");
        prop(i, DM_LTYPE, "seq");
        prop(i, DM_DELPFIRST, "N");
        prop(b_.screen(), DM_TRAN_MODEL, "cmd_model");
        use(b_);
    }
    // Events are emptied first, so that a test reads just those of its last command.
    int cmd(const char *text)
    {
        log().events.clear();
        return sm_tm_command(text);
    }
    /* A screen of one table view "items" on an array "rows" of ten
       occurrences, its transaction started, and a zoom view on the rows
       current. */
    void zoom_on_rows(MemoryForms &forms, SCREEN_REC **view)
    {
        ASSERT_TRUE(forms.add("zoomform", 5, 20, [](ScreenBuilder &b) {
            b.widget(1, 1, 7, "clbutton")->widget_type = WT_PUSH_BUTTON;
        }));
        ScreenBuilder z(20, 60);
        WIDGET_REC *rows = z.widget(1, 1, 6, "rows", 3);
        // Ten occurrences behind three shown elements: the zoom view has rows to show which the
        // screen itself does not.
        ARRAY_INFO *info = array_info_attach(rows, 10, 0, 2);
        ASSERT_TRUE(info && array_scroll_init(info) == 0);
        TVIEW_REC *tv = z.tview("items", {rows});
        prop(tv, DM_HOOK_FN, "cmd_hook");
        prop(tv, DM_TBLNAME, "items");
        prop(z.screen(), DM_TRAN_MODEL, "cmd_model");
        ASSERT_TRUE(forms.add("zoomed", z));
        // The scene of SetUp is taken off, so the form opens as the only screen and START below
        // works on its table view, not on customer.
        model().current_screen = nullptr;
        ASSERT_EQ(sm_r_form("zoomed"), 0);
        SCREEN_REC *under = model().current_screen;
        // The transaction is started before the zoom, so it belongs to the screen under the view
        // and is already there when the view opens.
        ASSERT_EQ(cmd("START t1"), 0);
        sm_gofield(1);
        ASSERT_EQ(zoom_field(1, 1), 1);
        *view = model().current_screen;
        ASSERT_NE(*view, under);
    }
    /* The transaction ends before its screen closes, as on a real close. */
    void zoom_done(MemoryForms &forms)
    {
        // The view goes first, so FINISH is given on the screen that has the transaction; the
        // forms close only when that has ended.
        zoom_close();
        EXPECT_EQ(cmd("FINISH"), 0);
        forms.close_all();
        zoom_reset();
    }
    Scene b_;
    int row_ = 1;
};

TEST_F(TmCommand, StartVisitsEveryTableViewServerViewsAfterTheirHead)
{
    EXPECT_EQ(cmd("START t1"), 0);
    EXPECT_EQ(log().events, (Events{"START customer", "START notes", "START orders", "START items"}));
    EXPECT_STREQ(sm_tm_pinquire(TM_ROOT_NAME), "customer");
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_INITIAL_MODE);
}

TEST_F(TmCommand, SelectRaisesPreMainAndPostForEveryTableView)
{
    ASSERT_EQ(cmd("START t1"), 0);
    EXPECT_EQ(cmd("SELECT"), 0);
    // Each phase passes over the whole tree before the next one begins: three phases over four
    // table views, twelve events in this order.
    const Events tvs = {"customer", "notes", "orders", "items"};
    Events want;
    for (const char *phase : {"PRE_SELECT", "SELECT", "POST_SELECT"})
        for (const std::string &tv : tvs)
            want.push_back(std::string(phase) + " " + tv);
    EXPECT_EQ(log().events, want);
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
}

TEST_F(TmCommand, SaveWalksDeletesChildrenFirstAndTheRestParentsFirst)
{
    ASSERT_EQ(cmd("START t1"), 0);
    ASSERT_EQ(cmd("SELECT"), 0);
    /* one changed occurrence in every table view: the save raises its
       DELETE, UPDATE and INSERT for each, and the model decides */
    for (const char *tv : {"customer", "notes", "orders", "items"}) {
        TM_BI_IMAGE *image = tm_bi_make(tm_tv_info_of(tm_tv_find(tv)), 1, false);
        ASSERT_NE(image, nullptr) << tv;
        image->status = BI_UPDATED;
    }
    EXPECT_EQ(cmd("SAVE"), 0);
    // The deletes climb from the lowest level, items, orders, customer. Notes still comes after
    // customer because it is in the same server view, whose members keep their order.
    EXPECT_EQ(only(log().events, "DELETE"), (Events{"DELETE items", "DELETE orders", "DELETE customer", "DELETE notes"}));
    EXPECT_EQ(only(log().events, "UPDATE"), (Events{"UPDATE customer", "UPDATE notes", "UPDATE orders", "UPDATE items"}));
    EXPECT_EQ(only(log().events, "INSERT"), (Events{"INSERT customer", "INSERT notes", "INSERT orders", "INSERT items"}));
    // Runs of the same event are folded into one entry. A phase that was broken up by another
    // would appear twice here and fail the comparison.
    Events kinds;
    for (const std::string &e : log().events) {
        std::string k = e.substr(0, e.find(' '));
        if (kinds.empty() || kinds.back() != k)
            kinds.push_back(k);
    }
    EXPECT_EQ(kinds, (Events{"PRE_SAVE", "SAVE", "DELETE", "UPDATE", "INSERT", "SAVE_ENDING", "POST_SAVE"}));
}

TEST_F(TmCommand, AnEmptySelectClearsTheDeeperLevelsButNotItsServerViews)
{
    ASSERT_EQ(cmd("START t1"), 0);
    // No customer is found, yet notes is still selected, since it shares the server view of
    // customer. The sequential levels below have no parent row and are cleared instead.
    log().rows["customer"] = 0;
    EXPECT_EQ(cmd("SELECT"), 0);
    Events main;
    for (const std::string &e : log().events)
        if (e.rfind("PRE_", 0) != 0 && e.rfind("POST_", 0) != 0)
            main.push_back(e);
    EXPECT_EQ(main, (Events{"SELECT customer", "SELECT notes", "CLEAR orders", "CLEAR items"}));

    log().rows["customer"] = 2;
    // Now customer has rows and orders has none, so the clearing begins one level lower, at items.
    log().rows["orders"] = 0;
    EXPECT_EQ(cmd("SELECT"), 0);
    main.clear();
    // Only these two kinds are kept here: a SELECT that follows another one raises further events,
    // such as DISCARD, for the rows it replaces.
    for (const std::string &e : log().events)
        if (e.rfind("SELECT ", 0) == 0 || e.rfind("CLEAR ", 0) == 0)
            main.push_back(e);
    EXPECT_EQ(main, (Events{"SELECT customer", "SELECT notes", "SELECT orders", "CLEAR items"}));
}

TEST_F(TmCommand, ScopesLimitTheWalk)
{
    ASSERT_EQ(cmd("START t1"), 0);
    ASSERT_EQ(cmd("SELECT"), 0);
    EXPECT_EQ(cmd("WALK_SELECT customer TV_ONLY"), 0);
    EXPECT_EQ(log().events, (Events{"WALK_SELECT customer"}));
    EXPECT_EQ(cmd("WALK_SELECT customer SV_ONLY"), 0);
    EXPECT_EQ(log().events, (Events{"WALK_SELECT customer", "WALK_SELECT notes"}));
    // BELOW_TV begins at the sequential children, so it leaves out customer and also notes, its
    // server view. Without a scope, as in the next command, the walk takes the named table view
    // and everything under it.
    EXPECT_EQ(cmd("WALK_SELECT customer BELOW_TV"), 0);
    EXPECT_EQ(log().events, (Events{"WALK_SELECT orders", "WALK_SELECT items"}));
    EXPECT_EQ(cmd("WALK_SELECT orders"), 0);
    EXPECT_EQ(log().events, (Events{"WALK_SELECT orders", "WALK_SELECT items"}));
}

TEST_F(TmCommand, CloseInViewModeRaisesNothing)
{
    ASSERT_EQ(cmd("START t1"), 0);
    ASSERT_EQ(cmd("VIEW"), 0);
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_VIEW_MODE);
    EXPECT_EQ(cmd("CLOSE"), 0);
    EXPECT_EQ(log().events, Events{});
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_INITIAL_MODE);
    ASSERT_EQ(cmd("SELECT"), 0);
    EXPECT_EQ(cmd("CLOSE"), 0);
    EXPECT_EQ(only(log().events, "PRE_CLOSE").size(), 4u) << "in update mode the close runs";
}

TEST_F(TmCommand, ChecksRefuseBadCommandsBeforeAnyEvent)
{
    EXPECT_EQ(cmd("SELECT"), -1) << "no transaction";
    ASSERT_EQ(cmd("START t1"), 0);
    struct Case {
        const char *text;
        const char *shown;
    } cases[] = {
        {"JUMP", "No such transaction command."},
        {"SAVE", "INITIAL_MODE The command is not allowed in this mode."},
        {"SELECT nowhere", "No such table view."},
        {"SELECT orders SIDEWAYS", "No such scope."},
        {"COPY_FOR_UPDATE orders", "No such transaction command."},
        {"FETCH", "INITIAL_MODE The command is not allowed in this mode."},
    };
    for (const Case &c : cases) {
        // Emptied in each round so that a message left by the case before cannot satisfy this one.
        // Both the reason and the command as typed must be shown.
        shown().clear();
        EXPECT_EQ(cmd(c.text), -1) << c.text;
        EXPECT_EQ(log().events, Events{}) << c.text;
        EXPECT_TRUE(was_shown(c.shown)) << c.text;
        EXPECT_TRUE(was_shown(c.text)) << c.text;
    }
}

TEST_F(TmCommand, ACommandInsideACommandIsRefused)
{
    ASSERT_EQ(cmd("START t1"), 0);
    // The hook tries this inside each SELECT event. The refusal sets the status to -1, and that
    // fails the outer command too, although the hook itself returns TM_OK.
    log().nested = "SELECT";
    EXPECT_EQ(cmd("SELECT"), -1);
    EXPECT_EQ(log().nested_result, -1);
    EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
    log().nested.clear();
    EXPECT_EQ(cmd("CLOSE"), 0) << "the running command's end cleared its flag";
}

TEST_F(TmCommand, FinishFreesTheTransaction)
{
    ASSERT_EQ(cmd("START t1"), 0);
    EXPECT_EQ(cmd("FINISH"), 0);
    EXPECT_EQ(only(log().events, "FINISH").size(), 4u);
    EXPECT_EQ(sm_tm_find_transaction("t1"), nullptr);
    EXPECT_EQ(tm_state().current, nullptr);
}

TEST_F(TmCommand, ALinkTreeDeeperThanEightyLevelsFailsBeforeAnyEvent)
{
    Scene deep;
    // Makes tv0 to tv81, and the 81 links below join them into one chain of 82 levels, more than
    // the 80 allowed.
    for (int i = 0; i <= 81; ++i) {
        std::string name = "tv" + std::to_string(i);
        TVIEW_REC *tv = deep.tview(name.c_str(), {deep.widget(1, 1, 1, ("f" + name).c_str())});
        prop(tv, DM_HOOK_FN, "cmd_hook");
        prop(tv, DM_TBLNAME, name.c_str());
    }
    for (int i = 0; i < 81; ++i) {
        WIDGET_REC *l = deep.widget(2, 1, 1, ("l" + std::to_string(i)).c_str());
        l->widget_type = WT_LINK;
        prop(l, DM_PTABLE, ("tv" + std::to_string(i)).c_str());
        prop(l, DM_CHTABLE, ("tv" + std::to_string(i + 1)).c_str());
        prop(l, DM_LTYPE, "seq");
    }
    prop(deep.screen(), DM_ROOT, "tv0");
    prop(deep.screen(), DM_TRAN_MODEL, "cmd_model");
    use(deep);
    // The depth is found out before the first event is raised, so no hook has run when the START
    // fails.
    EXPECT_EQ(cmd("START t1"), -1);
    EXPECT_EQ(log().events, Events{});
    EXPECT_TRUE(was_shown(tm_error_code_text(DM_TM_ERR_MAX_DEPTH)));
}

TEST_F(TmCommand, SelectInUpdateModeRecordsTheFetchedRowsAsCopied)
{
    TVIEW_REC *customer = tm_tv_find("customer");
    WIDGET_REC *id = customer->first_member;
    // Rows are recorded as copied only for an updatable table view. Customer gets its column, key
    // and updatable mark here, before the START; orders gets none and serves as the
    // counterexample.
    prop(id, DM_COLUMN, "id");
    prop(id, DM_INSELECT, "Y");
    prop(customer, DM_PKEY, "id");
    prop(customer, DM_UPDATABLE, "Y");
    ASSERT_EQ(cmd("START t1"), 0);
    log().rows["customer"] = 1;
    ASSERT_EQ(cmd("SELECT"), 0);
    TM_TV_INFO *info = tm_find_tv("customer");
    ASSERT_NE(info->copied_ranges, nullptr);
    EXPECT_EQ(info->copied_ranges->first, 1);
    EXPECT_EQ(info->copied_ranges->last, 1);
    EXPECT_EQ(tm_find_tv("orders")->copied_ranges, nullptr) << "not updatable: nothing recorded";
    EXPECT_EQ(cmd("CLOSE"), 0);
    EXPECT_EQ(info->images_first, nullptr);
}

TEST_F(TmCommand, TheScreenFunctionStartsAndFinishesTheScreensTransactions)
{
    // Flags of the second argument of request 5. ENTRY or EXIT alone means the screen opens or
    // closes; with EXPOSE added it is only uncovered or covered, and its transactions live on.
    enum { ENTRY = 128, EXIT = 16, EXPOSE = 256 };
    b_.screen()->screen_id = 7;
    // The screen owns its name as allocated memory, so the old one is freed and the new one is a
    // fresh copy, not a literal.
    sm_ffree(b_.screen()->name);
    b_.screen()->name = sm_strdup("dir/cust.scr");
    EXPECT_EQ(tm_notify(5, ENTRY, 0, 0, nullptr), 0);
    // The transaction is named from the screen number and the file name without folder and
    // extension: 7 and "dir/cust.scr" give "7_cust".
    ASSERT_NE(sm_tm_find_transaction("7_cust"), nullptr);
    EXPECT_STREQ(tm_state().current->name, "7_cust");
    // A second transaction on the same screen becomes the current one. Covering the screen leaves
    // it so; uncovering brings 7_cust back.
    ASSERT_EQ(cmd("START t2"), 0);
    /* covered and uncovered: its own transaction is current again */
    EXPECT_EQ(tm_notify(5, EXIT | EXPOSE, 0, 0, nullptr), 0);
    EXPECT_STREQ(tm_state().current->name, "t2");
    EXPECT_EQ(tm_notify(5, ENTRY | EXPOSE, 0, 0, nullptr), 0);
    EXPECT_STREQ(tm_state().current->name, "7_cust");
    /* leaving the screen finishes both */
    log().events.clear();
    EXPECT_EQ(tm_notify(5, EXIT, 0, 0, nullptr), 0);
    EXPECT_EQ(tm_state().list, nullptr);
    EXPECT_EQ(only(log().events, "FINISH").size(), 8u) << "four table views, two transactions";
    /* a screen whose root says "-none-" has no transaction of its own */
    prop(b_.screen(), DM_ROOT, "-none-");
    EXPECT_EQ(tm_notify(5, ENTRY, 0, 0, nullptr), 0);
    EXPECT_EQ(tm_state().list, nullptr);
}

TEST_F(TmCommand, AQueryIsRaisedOnlyForTableViewsWithChangesBeforeTheyAreDropped)
{
    ASSERT_EQ(cmd("START t1"), 0);
    ASSERT_EQ(cmd("SELECT"), 0);
    EXPECT_EQ(cmd("SELECT"), 0);
    EXPECT_TRUE(only(log().events, "QUERY").empty()) << "nothing changed, nothing asked";
    EXPECT_EQ(only(log().events, "DISCARD").size(), 4u);
    TM_BI_IMAGE *image = tm_bi_make(tm_tv_info_of(tm_tv_find("orders")), 1, false);
    ASSERT_NE(image, nullptr);
    // The status is set by hand, with no field changed: it is the image's status that makes orders
    // count as changed and raises its QUERY.
    image->status = BI_UPDATED;
    EXPECT_EQ(cmd("SELECT"), 0);
    EXPECT_EQ(only(log().events, "QUERY"), (Events{"QUERY orders"}));
    /* FORCE_CLOSE drops changes without asking */
    image = tm_bi_make(tm_tv_info_of(tm_tv_find("orders")), 1, false);
    ASSERT_NE(image, nullptr);
    image->status = BI_UPDATED;
    EXPECT_EQ(cmd("FORCE_CLOSE"), 0);
    EXPECT_TRUE(only(log().events, "QUERY").empty());
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_INITIAL_MODE);
}

TEST_F(TmCommand, AFetchRestsTheServerViewsImagesAndCopiesTheRowsThatCame)
{
    TVIEW_REC *customer = tm_tv_find("customer");
    WIDGET_REC *id = customer->first_member;
    prop(id, DM_COLUMN, "id");
    prop(id, DM_INSELECT, "Y");
    prop(customer, DM_PKEY, "id");
    prop(customer, DM_UPDATABLE, "Y");
    ASSERT_EQ(cmd("START t1"), 0);
    ASSERT_EQ(cmd("SELECT"), 0);
    TM_TV_INFO *info = tm_find_tv("customer");
    // Taken before the loop, as the state must come back to these values after a fetch that fails
    // as well as after one that works.
    const int before = info->bi_state, notes_before = tm_find_tv("notes")->bi_state;
    struct Case {
        bool fails;
        // The failing fetch has to come first: the range still ends at the one row of the SELECT,
        // last_copied 1. The good fetch then moves the end to 3, and it would stay there for a
        // failing one after it.
        int fetched, last_copied;
    } cases[] = {{true, 0, 1}, {false, 3, 3}};
    for (const Case &c : cases) {
        log().fetched = c.fetched;
        log().fetch_fails = c.fails;
        log().resting.clear();
        EXPECT_EQ(cmd("FETCH customer"), c.fails ? -1 : 0);
        // "11" stands for customer and notes, each in state 1 during the event. The third number
        // is the state orders has outside it, so the fetch did not touch it.
        EXPECT_EQ(log().resting, "11" + std::to_string(tm_find_tv("orders")->bi_state))
            << "the table view and its server view rest, the sequential child does not";
        EXPECT_EQ(info->bi_state, before) << c.fails;
        EXPECT_EQ(tm_find_tv("notes")->bi_state, notes_before) << c.fails;
        ASSERT_NE(info->copied_ranges, nullptr);
        EXPECT_EQ(info->copied_ranges->last, c.last_copied) << "only the rows that came are copied";
    }
}

TEST_F(TmCommand, AValidateLinkRestsTheImagesOfItsWholeServerView)
{
    ASSERT_EQ(cmd("START t1"), 0);
    ASSERT_EQ(cmd("SELECT"), 0);
    const int customer = tm_find_tv("customer")->bi_state, notes = tm_find_tv("notes")->bi_state,
              orders = tm_find_tv("orders")->bi_state;
    log().fetched = 2;
    log().resting.clear();
    EXPECT_EQ(cmd("VALIDATE_LINK customer"), 0);
    // The events are raised for customer alone, although the state of notes is changed for that
    // time too.
    EXPECT_EQ(log().events, (Events{"PRE_VAL_LINK customer", "VAL_LINK customer", "POST_VAL_LINK customer"}));
    EXPECT_EQ(log().resting, "11" + std::to_string(orders))
        << "the table view and its server view rest, the sequential child does not";
    EXPECT_EQ(tm_find_tv("customer")->bi_state, customer);
    EXPECT_EQ(tm_find_tv("notes")->bi_state, notes);
    EXPECT_EQ(sm_tm_inquire(TM_OCC_COUNT), 2) << "the rows it found";
}

TEST_F(TmCommand, ACommandOnAScreenStillBeingOpenedTakesItsBlockValuesFirst)
{
    MemoryForms forms;
    ldb_install();
    ASSERT_TRUE(forms.add("blk", 5, 20, [](ScreenBuilder &b) { b.widget(1, 1, 10, "customer_f"); }));
    model().current_screen = nullptr;
    // The block "blk" holds "Smith" in a field with the same name as one on the screen. It must be
    // active for the value to be taken from it.
    int h = sm_ldb_load("blk");
    ASSERT_GT(h, 0);
    ASSERT_EQ(sm_ldb_h_state_set(h, LDB_ACTIVE, 1), 0);
    ASSERT_EQ(sm_n_ldb_putfield("customer_f", "blk", "Smith"), 0);
    use(b_);
    struct Case {
        bool opening;
        const char *seen;
    } cases[] = {{false, "typed"}, {true, "Smith"}};
    for (const Case &c : cases) {
        // Typed before the START in both rounds. Without the flag the START event sees "typed";
        // with it the block's value has replaced the text before the event is raised, and the flag
        // is cleared.
        ASSERT_EQ(sm_n_putfield("customer_f", "typed"), 0);
        if (c.opening)
            b_.screen()->flags |= SF_LDB_FETCH;
        EXPECT_EQ(cmd("START t1"), 0);
        EXPECT_EQ(log().at_start, c.seen) << "opening " << c.opening;
        EXPECT_FALSE(b_.screen()->flags & SF_LDB_FETCH) << "the block values are taken once";
    }
    /* the block's screen goes with the model; the open windows are none */
    model().current_screen = nullptr;
}

TEST_F(TmCommand, AListingRunListsTheScreensStatementsAndEndsWithTheScreen)
{
    MemoryForms forms;
    exec_reset();
    // Static because the message box cell takes a plain function, and only a lambda without
    // captures turns into one. It is set to 0 separately, as a static is initialised only once in
    // a run of the program.
    static int asked;
    asked = 0;
    exec_cells().message_box = [](const char *, const char *, int) { return ++asked, 6 /* yes */; };
    ASSERT_TRUE(forms.add("cust", b_));
    model().current_screen = nullptr;
    ASSERT_EQ(sm_r_form("cust"), 0);
    ASSERT_NE(model().current_screen, nullptr);
    log().common_logs = true;
    tm_state().listing_hook = [](int kind, const char *) {
        log().listed.push_back(kind);
        return 0;
    };
    log().events.clear();
    // The whole listing run takes place inside this one call: when it returns, the transaction is
    // finished and the screen closed.
    EXPECT_EQ(tm_notify(5, K_ENTRY, 0, 0, nullptr), 0);
    /* start, select, save and finish, each over the four table views */
    size_t last = 0;
    // Compares where each event first appears in the log. These positions must not go down from
    // START to FINISH; an event never raised fails the count of four.
    for (const char *event : {"START", "PRE_SELECT", "PRE_SAVE", "FINISH"}) {
        Events seen = only(log().events, event);
        EXPECT_EQ(seen.size(), 4u) << event;
        auto first = std::find(log().events.begin(), log().events.end(), seen.empty() ? "" : seen[0]);
        size_t at = static_cast<size_t>(first - log().events.begin());
        EXPECT_GE(at, last) << event << " in order";
        last = at;
    }
    EXPECT_FALSE(log().listed.empty());
    EXPECT_EQ(tm_state().list, nullptr) << "the transaction is finished";
    EXPECT_EQ(model().current_screen, nullptr) << "the screen is closed and stays closed";
    EXPECT_FALSE(tm_state().screen_closed);
    EXPECT_EQ(tm_state().listing_hook, nullptr);
    EXPECT_EQ(exec_pending_key(), KEY_QUIT) << "the application ends";
    EXPECT_LE(asked, 1);
    // The cell would outlive this test, and later questions would still be answered by its lambda.
    exec_cells().message_box = nullptr;
    exec_reset();
}

TEST_F(TmCommand, ACommandGivenInAZoomViewWorksOnTheScreenUnderIt)
{
    MemoryForms forms;
    SCREEN_REC *view = nullptr;
    ASSERT_NO_FATAL_FAILURE(zoom_on_rows(forms, &view));
    // Field 2 of the view stands for rows[2] of the screen under it. The hook reads that
    // occurrence during the SELECT, so it proves that the view was written back first.
    ASSERT_EQ(sm_o_putfield(2, 0, "typed"), 0);
    log().fill = "came";
    EXPECT_EQ(cmd("SELECT"), 0);
    EXPECT_EQ(only(log().events, "SELECT"), (Events{"SELECT items"}));
    EXPECT_EQ(log().seen, "typed") << "what was typed in the view reached the screen under it";
    EXPECT_EQ(model().current_screen, view) << "the view is back";
    char shown[64] = "";
    sm_o_getfield(shown, 1, 0);
    EXPECT_STREQ(shown, "came") << "showing the row the command brought";
    zoom_done(forms);
}

TEST_F(TmCommand, EnteringARowOfAZoomViewMakesItCurrentInItsTableView)
{
    MemoryForms forms;
    SCREEN_REC *view = nullptr;
    ASSERT_NO_FATAL_FAILURE(zoom_on_rows(forms, &view));
    ASSERT_EQ(sm_gofield(3), 0);
    // Request 8 gives the field and occurrence of the view, 3 and 1. The manager has to turn the
    // pair into occurrence 3 of "rows", since the view's own numbers mean nothing to the table
    // view.
    EXPECT_EQ(tm_notify(8, 3, 1, K_ENTRY, nullptr), 0);
    EXPECT_EQ(tm_find_tv("items")->cur_occ, 3) << "row 3 of the view is occurrence 3 of the array";
    EXPECT_EQ(model().current_screen, view);
    zoom_done(forms);
}
