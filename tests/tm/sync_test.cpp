/*
 * sync_test.cpp - the members of each table view are made to scroll as one
 * group (with the members of its server views) when a command first walks
 * the table views; members that cannot are reported; a fast CLEAR clears
 * the synchronized arrays once; and a deleted row of a one-element member
 * takes the wrapped texts of its server view with it; entering a field
 * makes its row the current one of its server view.
 */
#include <string>

#include "korv/foundation/installed.h"
#include "korv/model/arrays.h"
#include "korv/model/screenstack.h"
#include "korv/model/syncgroups.h"
#include "korv/model/wrap.h"
#include "korv/tm/tmstart.h"
#include "tm_fixture.h"

namespace {
// Stands behind both names in g_rows and answers TM_OK whatever event number it is given, so no
// hook here turns an event into an error.
int quiet(int) { return TM_OK; }

// SetUp installs these rows under the names that DM_HOOK_FN and DM_TRAN_MODEL refer to, so a
// renamed row needs the same change there. The count handed to sm_install must match the number of
// rows, here 2.
FNC_ENTRY g_rows[] = {
    {const_cast<char *>("sync_model(i)"), reinterpret_cast<sm_func_t>(quiet), 0, CALL_PROTO, 0, 0},
    {const_cast<char *>("dm_common_model(i)"), reinterpret_cast<sm_func_t>(quiet), 0, CALL_PROTO, 0, 0},
};

// Gives nullptr both for a widget without array data and for an array that is in no group, so a
// nullptr expectation does not tell the two apart. The tests compare the returned pointers: the
// same record means the arrays scroll together.
SYNC_REC *group_of(WIDGET_REC *w)
{
    ARRAY_INFO *a = widget_array(w);
    return a ? a->sync_group : nullptr;
}
} // namespace

/* customer (updatable) -seq-> orders (updatable) -srv-> prices; `other`
   belongs to no table view. */
class TmSync : public TmTest {
  protected:
    void SetUp() override
    {
        // The base set-up comes first because it resets the model and loads the messages; the
        // hooks, widgets, views and links are then added, and the screen is made current only when
        // all of them are in place.
        TmTest::SetUp();
        int count = 2;
        sm_install(LIST_PROTO, g_rows, &count);
        // The last argument is the number of elements. cust_ leaves it out and has a single one,
        // while the others have three and so can share a group.
        cust_ = b_.widget(1, 1, 6, "cust_id");
        no_ = b_.widget(3, 1, 6, "order_no", 3);
        qty_ = b_.widget(3, 10, 5, "qty", 3);
        memo_ = b_.widget(3, 20, 10, "memo", 3);
        price_ = b_.widget(3, 35, 8, "price", 3);
        other_ = b_.widget(3, 50, 8, "other", 3);
        TVIEW_REC *customer = b_.tview("customer", {cust_});
        orders_ = b_.tview("orders", {no_, qty_, memo_});
        TVIEW_REC *prices = b_.tview("prices", {price_});
        for (TVIEW_REC *tv : {customer, orders_, prices})
            table(tv);
        prop(customer, DM_UPDATABLE, "Y");
        prop(customer, DM_PKEY, "cust_id");
        prop(orders_, DM_UPDATABLE, "Y");
        prop(orders_, DM_PKEY, "order_no");
        prop(cust_, DM_COLUMN, "cust_id");
        prop(no_, DM_COLUMN, "order_no");
        prop(qty_, DM_COLUMN, "qty");
        prop(memo_, DM_COLUMN, "memo");
        prop(price_, DM_COLUMN, "price");
        prop(cust_, DM_INUPDATE, "Y");
        prop(cust_, DM_INSELECT, "Y");
        prop(no_, DM_INSELECT, "Y");
        prop(qty_, DM_INUPDATE, "Y");
        prop(memo_, DM_INUPDATE, "Y");
        // Takes memo_ out of synchronization although it is a member of orders like no_ and qty_,
        // so it must end up in no group.
        prop(memo_, DM_SYNC, "N");
        prop(price_, DM_INSELECT, "Y");
        // The link type decides the grouping: "seq" makes orders the head of a server view of its
        // own, while "srv" puts prices into the server view that orders heads.
        prop(link(b_, 10, "l_orders", "customer", "orders"), DM_LTYPE, "seq");
        prop(link(b_, 11, "l_prices", "orders", "prices"), DM_LTYPE, "srv");
        prop(b_.screen(), DM_TRAN_MODEL, "sync_model");
        use(b_);
    }
    /* A table view whose hook answers every event. */
    static void table(TVIEW_REC *tv)
    {
        prop(tv, DM_TBLNAME, tm_tv_name(tv));
        prop(tv, DM_HOOK_FN, "sync_model");
    }
    Scene b_;
    WIDGET_REC *cust_, *no_, *qty_, *memo_, *price_, *other_;
    TVIEW_REC *orders_;
};

TEST_F(TmSync, EachTableViewScrollsAsOneGroupWithItsServerViews)
{
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    // The group of no_ is the reference for the checks below, so it must exist first; otherwise
    // two nullptr values would compare equal and pass as one group.
    SYNC_REC *rows = group_of(no_);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(group_of(qty_), rows);
    EXPECT_EQ(group_of(price_), rows) << "a server view scrolls with its head";
    EXPECT_EQ(group_of(memo_), nullptr) << "its synchronization says no";
    EXPECT_EQ(group_of(other_), nullptr) << "no member";
    ASSERT_NE(group_of(cust_), nullptr);
    EXPECT_NE(group_of(cust_), rows) << "a sequential child is a group of its own";

    /* grouping again (a select from view mode) keeps the groups */
    ASSERT_EQ(sm_tm_command("VIEW"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    // Compared with the pointer saved before VIEW, so the same group record must still serve the
    // arrays after the second SELECT.
    EXPECT_EQ(group_of(no_), rows);
    EXPECT_EQ(group_of(price_), rows);
}

TEST_F(TmSync, WithSynchronizationOffNothingIsGrouped)
{
    sm_tm_synchronization(0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    // On failure the first message shown is added to the report; the empty check keeps the index
    // valid when no message came.
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << (shown().empty() ? "" : shown()[0]);
    EXPECT_EQ(group_of(no_), nullptr);
    EXPECT_EQ(group_of(cust_), nullptr);
}

TEST_F(TmSync, MembersThatCannotScrollTogetherAreReportedUnlessViewing)
{
    /* a member of two elements among members of three */
    WIDGET_REC *code = b_.widget(8, 1, 4, "code", 2);
    prop(code, DM_INUPDATE, "Y");
    prop(code, DM_INSELECT, "Y");
    TVIEW_REC *codes = b_.tview("codes", {code});
    table(codes);
    prop(codes, DM_UPDATABLE, "Y");
    prop(codes, DM_PKEY, "code");
    prop(code, DM_COLUMN, "code");
    // As a server view of orders, codes would have to join the group of the three-element arrays,
    // which its two elements do not allow.
    prop(link(b_, 12, "l_codes", "orders", "codes"), DM_LTYPE, "srv");
    use(b_);
    struct Case {
        const char *command;
        // VIEW stays silent and SELECT reports the member, but neither makes a group, not even for
        // the arrays of orders that do match.
        bool reported;
    } cases[] = {{"VIEW", false}, {"SELECT", true}};
    for (const Case &c : cases) {
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        // Emptied after START, so that a message counted below comes from the command under test.
        shown().clear();
        EXPECT_EQ(sm_tm_command(c.command), 0) << c.command << ": the command itself goes on";
        EXPECT_EQ(was_shown(std::string(tm_message_text(DM_TM_SYNCH_SV)) + ": codes"), c.reported) << c.command;
        EXPECT_EQ(group_of(no_), nullptr) << c.command << ": no group is made";
        EXPECT_EQ(group_of(code), nullptr) << c.command;
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
    }
}

TEST_F(TmSync, AFastClearClearsTheSynchronizedArraysOnce)
{
    // The group is made by hand to hold other_, which belongs to no table view, and to leave out
    // memo_, which does. Clearing by view and clearing by group therefore give different results
    // for other_.
    SYNC_REC *g = sync_group_new_named(b_.screen(), "rows");
    ASSERT_NE(g, nullptr);
    for (WIDGET_REC *w : {no_, qty_, other_})
        ASSERT_EQ(sync_group_add_array(g, w), 0);
    struct Case {
        int fast;
        // With fast clear off, CLEAR empties the members of the table views and "other" keeps its
        // text; with it on, the whole group is emptied and "other" goes too. memo must be empty in
        // both cases, though it is not in the group.
        const char *other_after;
    } cases[] = {{0, "kept"}, {1, ""}};
    for (const Case &c : cases) {
        dm_set_tm_clear_fast(c.fast);
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        for (const char *f : {"order_no", "qty", "memo"})
            ASSERT_EQ(sm_i_putfield(f, 2, "5"), 0) << f;
        ASSERT_EQ(sm_i_putfield("other", 2, "kept"), 0);
        EXPECT_EQ(sm_tm_command("CLEAR"), 0) << c.fast;
        // The widest field read here is memo with 10 characters, so 16 bytes hold each text and
        // its terminator.
        char buffer[16];
        for (const char *f : {"order_no", "qty", "memo"}) {
            ASSERT_GE(sm_i_getfield(buffer, f, 2), 0);
            EXPECT_STREQ(buffer, "") << f << " with fast clear " << c.fast;
        }
        ASSERT_GE(sm_i_getfield(buffer, "other", 2), 0);
        EXPECT_STREQ(buffer, c.other_after) << "fast clear " << c.fast;
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
    }
}

TEST_F(TmSync, ADeletedRowOfAOneElementMemberTakesTheWrappedTextsOfItsServerView)
{
    // The fixture's set-up does not install word wrap, so this test does it before it prepares the
    // wrapped array.
    model_wrap_install();
    WIDGET_REC *remark = b_.widget(15, 1, 20, "remark", 3);
    for (int k = 0; k < 3; ++k)
        remark->elements[k].flags[1] |= 0x40; /* word wrap */
    ASSERT_NE(array_info_attach(remark, 9, 0, 1), nullptr);
    ASSERT_EQ(array_scroll_init(widget_array(remark)), 0);
    ASSERT_NE(widget_ww_state(remark), nullptr);
    prop(remark, DM_INUPDATE, "Y");
    prop(remark, DM_INSELECT, "Y");
    TVIEW_REC *notes = b_.tview("notes", {remark});
    table(notes);
    prop(notes, DM_UPDATABLE, "Y");
    prop(notes, DM_PKEY, "remark");
    prop(remark, DM_COLUMN, "remark");
    prop(link(b_, 16, "l_notes", "customer", "notes"), DM_LTYPE, "srv");
    use(b_);
    // 34 characters in a field 20 wide, so the text needs more than one element: "a remark that
    // wraps" takes 19 and "over the lines" is left for the next line.
    const std::string text = "a remark that wraps over the lines";
    struct Case {
        bool synchronization;
        WIDGET_REC *deleted;
        // The text goes only when synchronization is on and the deleted row is in customer, the
        // one-element head of the server view that holds notes. Deleting in orders leaves it,
        // because orders is in another server view.
        bool cleared;
    } cases[] = {{true, cust_, true}, {false, cust_, false}, {true, no_, false}};
    for (const Case &c : cases) {
        sm_tm_synchronization(c.synchronization);
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        ASSERT_EQ(sm_tm_command("NEW"), 0);
        ASSERT_EQ(sm_pwrap(widget_fldno(remark), text.c_str()), 0);
        EXPECT_EQ(dm_insdel(-1, widget_fldno(c.deleted), 1), 0);
        dm_insdel(0, 0, 0);
        char buffer[64] = {};
        // One byte is held back so that the zeroed buffer stays terminated. A negative or zero
        // result becomes an empty string instead of a huge size in the next line.
        int n = sm_gwrap(buffer, widget_fldno(remark), sizeof buffer - 1);
        std::string after(buffer, static_cast<size_t>(n > 0 ? n : 0));
        EXPECT_EQ(after, c.cleared ? "" : text) << tm_tv_name(tm_widget_tview(c.deleted)) << " " << c.synchronization;
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
    }
}

TEST_F(TmSync, EnteringAFieldMakesItsRowCurrentInItsServerView)
{
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    // The cases share one transaction and build on each other, so their order matters. Entering
    // price 3 moves orders and prices to 3; entering order 2 brings both back to 2; the remaining
    // three cases leave them there. customer has one row and stays at 1.
    struct Case {
        WIDGET_REC *entered;
        int occurrence, context;
        int customer, orders, prices;
    } cases[] = {
        {price_, 3, K_ENTRY, 1, 3, 3},  /* a server view moves its head too */
        {no_, 2, K_ENTRY, 1, 2, 2},
        {other_, 1, K_ENTRY, 1, 2, 2}, /* no table view: nothing moves */
        {no_, 3, 0, 1, 2, 2},          /* not an entry */
        {cust_, 1, K_ENTRY, 1, 2, 2},
    };
    for (const Case &c : cases) {
        /* as field entry tells the manager: request 8, field, occurrence, context */
        EXPECT_EQ(tm_notify(8, widget_fldno(c.entered), c.occurrence, c.context, nullptr), 0);
        std::string at = std::to_string(widget_fldno(c.entered)) + "[" + std::to_string(c.occurrence) + "]";
        EXPECT_EQ(tm_find_tv("customer")->cur_occ, c.customer) << at;
        EXPECT_EQ(tm_find_tv("orders")->cur_occ, c.orders) << at;
        EXPECT_EQ(tm_find_tv("prices")->cur_occ, c.prices) << at;
    }
}
