/*
 * props_test.cpp - the transaction manager's properties through the
 * property interface: stored texts read and set through their value lists,
 * element checks, the over-long text, changeability while a transaction
 * runs, application settings, derived structure properties and the
 * lists behind them, the item-count query, and the numbered interface on
 * field references.
 */
#include <climits>
#include <string>

#include "korv/props.h"
#include "korv/props/cells.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "dmstate.h"
#include "korv/dm.h"
#include "korv/dm/dmcells.h"
#include "korv/foundation/settings.h"
#include "tm_fixture.h"
#include "tminfo.h"
#include "tmlists.h"
#include "tmprops.h"
#include "props_cells.h"

namespace {
// The tm_item_* calls take the family's bare number, the sm_prop_* calls the number shifted by the
// family base. Mixing the two addresses another property or none.
int pid(int number) { return TM_FAMILY_BASE + number; }
} // namespace

class TmProps : public TmTest {
  protected:
    // The property interface is emptied and installed anew before this family registers, so each
    // test starts from the same registrations. qty belongs to orders, cname to customers, and
    // l_orders has customers as parent and orders as child.
    void SetUp() override
    {
        TmTest::SetUp();
        props_reset();
        ASSERT_EQ(props_install(), 0);
        props_model_cells_fill();
        ASSERT_EQ(tm_props_register(), 0);
        b_.screen()->name = sm_strdup("orders.scr");
        qty_ = b_.widget(1, 1, 5, "qty", 3);
        name_ = b_.widget(4, 1, 10, "cname");
        orders_ = b_.tview("orders", {qty_});
        customers_ = b_.tview("customers", {name_});
        link_ = link(b_, 6, "l_orders", "customers", "orders");
        use(b_);
    }
    void TearDown() override
    {
        tm_reset();
        props_reset();
        TmTest::TearDown();
    }
    static int objid(const char *name) { return sm_prop_id(name); }
    Scene b_;
    WIDGET_REC *qty_ = nullptr, *name_ = nullptr, *link_ = nullptr;
    TVIEW_REC *orders_ = nullptr, *customers_ = nullptr;
};

TEST_F(TmProps, StoredTextsReadThroughTheirValueLists)
{
    struct Case {
        const char *object;
        int number;
        const char *stored;
        int value;
    } cases[] = {
        {"qty", DM_WHERE, "like%", 8},         {"qty", DM_WHERE, "%like%", 9},
        {"qty", DM_WHERE, "bogus", -1},        {"qty", DM_INSELECT, "Y", 1},
        /* the list comparison is exact: a lower-case "y" reads as no */
        {"qty", DM_INSELECT, "y", 0},          {"qty", DM_SYNC, "N", 0},
        {"l_orders", DM_QTYPE, "left", 1},     {"l_orders", DM_LTYPE, "seq", 1},
        {"l_orders", DM_DELPFIRST, "N", 0},    {"orders", DM_FETCH_DIRECTIONS, "-none-", 4},
        {"orders", DM_SELECT_HANDLING, "Invoke", 2}, {"orders", DM_REGENERATE_INS_SQL, "", 9999},
    };
    // Index 0 appends the first item and replaces a present one, so the three DM_WHERE rows
    // overwrite each other. The empty text in the last row leaves no item, and the read gives
    // 9999. "bogus" reads as -1 with sm_prop_error() still 0, so -1 is a value here and no
    // failure.
    for (const Case &c : cases) {
        OBJ_HEADER *h = c.object == std::string("orders")     ? &orders_->h
                        : c.object == std::string("l_orders") ? &link_->h
                                                              : &qty_->h;
        ASSERT_EQ(tm_item_set(&h->extensions, c.number, 0, c.stored), 0);
        EXPECT_EQ(sm_prop_get_int(objid(c.object), pid(c.number)), c.value) << c.object << " " << c.stored;
        EXPECT_EQ(sm_prop_error(), 0);
    }
    prop(orders_, DM_TBLNAME, "ord_items");
    EXPECT_STREQ(sm_prop_get_str(objid("orders"), pid(DM_TBLNAME)), "ord_items");
}

TEST_F(TmProps, SetStoresTheListTextAndRefusesValuesOutsideIt)
{
    int q = objid("qty");
    EXPECT_EQ(sm_prop_set_int(q, pid(DM_WHERE), 9), 0);
    EXPECT_STREQ(tm_item_text(&qty_->h.extensions, DM_WHERE, 0), "%like%");
    // The operator list has no text for 14, its highest value seen here being 13 for "not %like%".
    // A refused set must leave the earlier "%like%" in place.
    EXPECT_EQ(sm_prop_set_int(q, pid(DM_WHERE), 14), PR_E_PROP_VAL);
    EXPECT_STREQ(tm_item_text(&qty_->h.extensions, DM_WHERE, 0), "%like%");
    EXPECT_EQ(sm_prop_set_int(q, pid(DM_INUPDATE), 1), 0);
    EXPECT_STREQ(tm_item_text(&qty_->h.extensions, DM_INUPDATE, 0), "Y");
    /* the default of a yes/no/default list removes the item */
    int o = objid("orders");
    ASSERT_EQ(sm_prop_set_int(o, pid(DM_REGENERATE_UPD_SQL), 1), 0);
    EXPECT_EQ(sm_prop_set_int(o, pid(DM_REGENERATE_UPD_SQL), 9999), 0);
    EXPECT_EQ(tm_item_count(&orders_->h.extensions, DM_REGENERATE_UPD_SQL), 0);
}

TEST_F(TmProps, AnOverLongTextIsOutOfRangeAndTheListStaysIntact)
{
    int o = objid("orders");
    prop(orders_, DM_COLUMNS, "cust_id");
    prop(orders_, DM_TBLNAME, "orders");
    // Elements count from 1 here and from 0 in the tm_item_* calls: setting element 2 with one
    // stored appends at index 1. Its 251 characters are the longest text that fits. One more gives
    // PR_E_RANGE, a code of its own, where the tm_item_* calls answer just -1.
    ASSERT_EQ(sm_prop_set_m_str(o, pid(DM_COLUMNS), 2, std::string(251, 'c').c_str()), 0);
    EXPECT_EQ(sm_prop_set_m_str(o, pid(DM_COLUMNS), 3, std::string(252, 'c').c_str()), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_str(o, pid(DM_TBLNAME), std::string(300, 't').c_str()), PR_E_RANGE);
    EXPECT_EQ(tm_item_count(&orders_->h.extensions, DM_COLUMNS), 2);
    EXPECT_STREQ(tm_item_text(&orders_->h.extensions, DM_TBLNAME, 0), "orders");
    EXPECT_EQ(std::string(tm_item_text(&orders_->h.extensions, DM_COLUMNS, 1)), std::string(251, 'c'));
}

TEST_F(TmProps, ElementsOutsideTheirClassAreRefused)
{
    int o = objid("orders");
    prop(orders_, DM_COLUMNS, "a");
    prop(orders_, DM_COLUMNS, "b");
    EXPECT_STREQ(sm_prop_get_m_str(o, pid(DM_COLUMNS), 2), "b");
    sm_prop_get_m_str(o, pid(DM_COLUMNS), 3);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
    sm_prop_get_m_str(o, pid(DM_COLUMNS), 0);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
    sm_prop_get_m_str(o, pid(DM_TBLNAME), 2);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
    /* setting element 3 of two appends a third */
    EXPECT_EQ(sm_prop_set_m_str(o, pid(DM_COLUMNS), 3, "c"), 0);
    // With three stored, element 4 would be the next to append, and 5 would skip it. The refused
    // set gives PR_E_ERROR, whereas reading a missing element gives PR_E_PROP_ITEM.
    EXPECT_EQ(sm_prop_set_m_str(o, pid(DM_COLUMNS), 5, "e"), PR_E_ERROR);
    EXPECT_EQ(tm_item_count(&orders_->h.extensions, DM_COLUMNS), 3);
    /* member-widget properties are not link properties, and back */
    sm_prop_get_str(objid("l_orders"), pid(DM_COLUMN));
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    sm_prop_get_str(objid("qty"), pid(DM_PTABLE));
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
}

TEST_F(TmProps, CountingSwitchesGovernWhatTheThresholdReads)
{
    int o = objid("orders");
    // The stored "50" and "Y" are masked on reading, not erased: once select becomes "Y", both
    // show again without being set anew. Select is changed with tm_item_set at index 0, which
    // replaces the "N"; prop() would append a second item behind it.
    prop(orders_, DM_COUNT_THRESHOLD, "50");
    prop(orders_, DM_COUNT_WARNING, "Y");
    prop(orders_, DM_COUNT_SELECT, "N");
    EXPECT_EQ(sm_prop_get_int(o, pid(DM_COUNT_THRESHOLD)), 0);
    EXPECT_EQ(sm_prop_get_int(o, pid(DM_COUNT_WARNING)), 0);
    ASSERT_EQ(tm_item_set(&orders_->h.extensions, DM_COUNT_SELECT, 0, "Y"), 0);
    EXPECT_EQ(sm_prop_get_int(o, pid(DM_COUNT_THRESHOLD)), 50);
    EXPECT_EQ(sm_prop_get_int(o, pid(DM_COUNT_WARNING)), 1);
}

TEST_F(TmProps, StructureCannotChangeUnderARunningTransaction)
{
    int l = objid("l_orders");
    EXPECT_EQ(sm_prop_set_str(l, pid(DM_PTABLE), "customers2"), 0);
    ASSERT_EQ(sm_prop_set_str(l, pid(DM_PTABLE), "customers"), 0);
    start("t1");
    EXPECT_EQ(sm_prop_set_str(l, pid(DM_PTABLE), "other"), PR_E_NO_SET);
    EXPECT_STREQ(tm_item_text(&link_->h.extensions, DM_PTABLE, 0), "customers");
    /* a member of a table view with a record is fixed too, others are not */
    ASSERT_NE(get_tv("orders"), nullptr);
    EXPECT_EQ(sm_prop_set_str(objid("qty"), pid(DM_COLUMN), "qty"), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_set_str(objid("cname"), pid(DM_COLUMN), "name"), 0);
}

TEST_F(TmProps, ApplicationSettingsGoThroughTheirSettingFunctions)
{
    // A call with -1 serves to read the present limit. The limit outlives the test, so the old one
    // is kept and put back. The refused 0 leaves the 7 in place, which the second call with -1
    // shows.
    int previous = dm_set_max_fetches(-1);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, pid(272), 7), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, pid(272)), 7);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, pid(272), 0), PR_E_ERROR);
    EXPECT_EQ(dm_set_max_fetches(-1), 7);
    dm_set_max_fetches(previous);
    /* reading the key-update setting does not switch it on */
    tm_set_update_pkey(0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, pid(DM_PRIMARY_KEY_UPDATE)), 0);
    EXPECT_EQ(sm_tm_update_pkey(), 0);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, pid(DM_PRIMARY_KEY_UPDATE), 1), 0);
    EXPECT_EQ(sm_tm_update_pkey(), 1);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, pid(DM_PRIMARY_KEY_UPDATE), 5), PR_E_ERROR);
    tm_set_update_pkey(0);
}

TEST_F(TmProps, TheDefaultTransactionNameIsTheScreenIdAndItsBareName)
{
    // "dir/my orders.scr" loses its directory and extension, the blank becomes an underscore, and
    // the screen id goes in front with another: 12 gives "12_my_orders". The name is derived from
    // the screen and cannot be set.
    b_.screen()->screen_id = 12;
    // The screen's name is an allocated string: release the one from the set-up before the new
    // copy takes its place.
    sm_ffree(b_.screen()->name);
    b_.screen()->name = sm_strdup("dir/my orders.scr");
    EXPECT_STREQ(sm_prop_get_str(PR_CURSCREEN, pid(6)), "12_my_orders");
    EXPECT_EQ(sm_prop_set_str(PR_CURSCREEN, pid(6), "x"), PR_E_NO_SET);
}

TEST_F(TmProps, RelationPartsAndOperators)
{
    // A relation text has three parts split at blanks. Property 126 gives the first, 128 the
    // second, and 127 the third as a number, join 1 and lookup 2. A quoted part may hold blanks,
    // and a doubled quote does not end it; it comes back with its quotes and the doubling
    // unchanged.
    prop(link_, DM_RELATIONS, "cust_id cust_id join");
    prop(link_, DM_RELATIONS, "'it''s a' descr lookup");
    prop(link_, DM_RELATIONS, "::qty[+1] line_no other");
    int l = objid("l_orders");
    EXPECT_EQ(sm_prop_get_int(l, pid(268)), 3);
    EXPECT_EQ(sm_prop_get_m_int(l, pid(127), 1), 1);
    EXPECT_EQ(sm_prop_get_m_int(l, pid(127), 2), 2);
    sm_prop_get_m_int(l, pid(127), 3);
    // The element exists, but its type "other" has no number; the missing element 4 below gives
    // PR_E_PROP_ITEM instead.
    EXPECT_EQ(sm_prop_error(), PR_E_ERROR);
    EXPECT_STREQ(sm_prop_get_m_str(l, pid(126), 2), "'it''s a'");
    EXPECT_STREQ(sm_prop_get_m_str(l, pid(128), 2), "descr");
    EXPECT_STREQ(sm_prop_get_m_str(l, pid(126), 3), "::qty[+1]");
    sm_prop_get_m_str(l, pid(126), 4);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
}

/* T1 -srv-> T2 -seq-> T3 -srv-> T4 */
class TmPropsTree : public TmProps {
  protected:
    void SetUp() override
    {
        TmProps::SetUp();
        // One field per table view, named after it, keeps the expected field lists in step with
        // the table view lists. row_ moves on with each widget, so none of them share a row.
        for (const char *n : {"T1", "T2", "T3", "T4"})
            tvs_.push_back(b_.tview(n, {b_.widget(row_++, 1, 4, (std::string(n) + "_f").c_str())}));
        const char *links[][3] = {{"T1", "T2", "srv"}, {"T2", "T3", "seq"}, {"T3", "T4", "srv"}};
        for (auto &l : links)
            prop(link(b_, row_++, (std::string("l_") + l[1]).c_str(), l[0], l[1]), DM_LTYPE, l[2]);
    }
    std::vector<std::string> names(int (*build)(TM_TV_LIST *, const char *, WIDGET_REC *), const char *start)
    {
        TM_TV_LIST list;
        EXPECT_EQ(build(&list, start, nullptr), 0);
        std::vector<std::string> out;
        while (const char *n = tm_list_next(&list, nullptr))
            out.push_back(std::string(n) + ":" + std::to_string(tm_list_level(&list)));
        return out;
    }
    std::vector<TVIEW_REC *> tvs_;
    int row_ = 8;
};

TEST_F(TmPropsTree, ServerViewsAndTheirTableViews)
{
    // A server view begins at the start and again behind a "seq" link, so T1 covers T2, and T3
    // covers T4. The levels of the first list count server views: T3 is at 1 though two links
    // below T1. The table view list of T1 ends before the "seq" link to T3.
    EXPECT_EQ(names(tm_sv_list, "T1"), (std::vector<std::string>{"T1:0", "T3:1"}));
    EXPECT_EQ(names(tm_tv_list, "T1"), (std::vector<std::string>{"T1:0", "T2:1"}));
    EXPECT_EQ(names(tm_tv_list, "T3"), (std::vector<std::string>{"T3:0", "T4:1"}));
}

TEST_F(TmPropsTree, DerivedListsNeedARecordAndReadElementByElement)
{
    int t1 = objid("T1");
    sm_prop_get_int(t1, pid(262));
    EXPECT_EQ(sm_prop_error(), PR_E_ERROR);
    ASSERT_NE(start("t1 T1"), nullptr);
    for (const char *n : {"T1", "T2", "T3", "T4"})
        ASSERT_NE(get_tv(n), nullptr);
    EXPECT_EQ(sm_prop_get_int(t1, pid(262)), 4);
    EXPECT_EQ(sm_prop_get_int(t1, pid(259)), 2);
    // 259 counts the server views and 260 lists them; 262 and 263 do the same for table views, 266
    // and 267 for their fields. 265 lists the fields of one server view, so for T3 its element 2
    // is T4_f. Listed objects come back as object ids.
    EXPECT_EQ(sm_prop_get_m_int(t1, pid(260), 2), objid("T3"));
    std::vector<int> below;
    for (int e = 1; e <= 4; ++e)
        below.push_back(sm_prop_get_m_int(t1, pid(263), e));
    EXPECT_EQ(below, (std::vector<int>{objid("T1"), objid("T2"), objid("T3"), objid("T4")}));
    sm_prop_get_m_int(t1, pid(263), 5);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
    /* going back restarts the walk and answers the same */
    EXPECT_EQ(sm_prop_get_m_int(t1, pid(263), 2), objid("T2"));
    EXPECT_EQ(sm_prop_get_m_int(t1, pid(267), 4), objid("T4_f"));
    EXPECT_EQ(sm_prop_get_int(t1, pid(266)), 4);
    EXPECT_EQ(sm_prop_get_m_int(objid("T3"), pid(265), 2), objid("T4_f"));
    /* a widget's table view; the application's lists are the root's */
    EXPECT_EQ(sm_prop_get_int(objid("T2_f"), pid(250)), objid("T2"));
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, pid(262)), 4);
}

TEST_F(TmPropsTree, SaveOrderFollowsTheLinksOrderTexts)
{
    WIDGET_REC *l = tm_link_find("l_T2");
    // For deletion the walk meets this "N" on the link from T1 and puts out T2's whole branch
    // first, T2, T3, T4, and then T1. The other two links carry no such text, and there the parent
    // stays in front. The insert order is the same with or without it.
    ASSERT_EQ(tm_item_set(&l->h.extensions, DM_DELPFIRST, 0, "N"), 0);
    TM_TV_LIST list;
    auto order = [&](int kind) {
        EXPECT_EQ(tm_save_order_list(&list, "T1", nullptr, kind), 0);
        std::string out;
        while (const char *n = tm_list_next(&list, nullptr))
            out += std::string(n) + " ";
        return out;
    };
    /* T2 goes before its parent, its own children after it */
    EXPECT_EQ(order(TM_ORDER_DELETE), "T2 T3 T4 T1 ");
    EXPECT_EQ(order(TM_ORDER_INSERT), "T1 T2 T3 T4 ");
    /* links that form a cycle end at the depth limit */
    prop(link(b_, row_++, "l_back", "T4", "T1"), DM_LTYPE, "srv");
    // T4 now leads back to T1, and without a limit the walk would not end. The result is the limit
    // instead of 0, and the list is emptied, so a caller never gets a partial order to save by.
    EXPECT_EQ(tm_save_order_list(&list, "T1", nullptr, TM_ORDER_INSERT), DM_MAX_DEPTH);
    EXPECT_TRUE(list.nodes.empty());
}

TEST_F(TmPropsTree, TheItemCountQueryAnswersForThisFamilyOnly)
{
    int t1 = objid("T1");
    int t1_qpl = sm_prop_objid_convert(PROP_SPACE_QPL, PROP_SPACE_API, t1);
    prop(tvs_[0], DM_COLUMNS, "a");
    prop(tvs_[0], DM_COLUMNS, "b");
    PROP_HOOK_QUERY q{t1_qpl, 0, pid(DM_COLUMNS), PROP_SPACE_QPL};
    // 25 asks how many elements the property can take, 26 how many are set. The first needs no
    // record: INT_MAX for a multi-valued property, 1 for a single-valued one. -1 says that the
    // property is not this family's, which differs from 0, nothing counted.
    EXPECT_EQ(tm_prop_query(25, &q), INT_MAX);
    EXPECT_EQ(tm_prop_query(26, &q), 0); /* no record: the count cannot be read */
    ASSERT_NE(start("t1 T1"), nullptr);
    ASSERT_NE(get_tv("T1"), nullptr);
    EXPECT_EQ(tm_prop_query(26, &q), 2);
    q.prop_id = pid(DM_TBLNAME);
    EXPECT_EQ(tm_prop_query(25, &q), 1);
    q.prop_id = 77; /* a property of another family */
    EXPECT_EQ(tm_prop_query(25, &q), -1);
    EXPECT_EQ(tm_prop_query(26, &q), -1);
}

/* As after start-up: the database manager's hook asks this family's query,
   so a multi-valued property takes all its elements and counts those set. */
TEST_F(TmPropsTree, ItemCountsComeThroughTheDatabaseHook)
{
    ASSERT_EQ(dm_dbi_init(), 0);
    dm_cells().tm_property_query = tm_prop_query;
    int t1_qpl = sm_prop_objid_convert(PROP_SPACE_QPL, PROP_SPACE_API, objid("T1"));
    prop(tvs_[0], DM_COLUMNS, "a");
    prop(tvs_[0], DM_COLUMNS, "b");
    prop(tvs_[0], DM_COLUMNS, "c");
    EXPECT_EQ(sm_prop_max_items(PROP_SPACE_QPL, t1_qpl, pid(DM_COLUMNS)), INT_MAX);
    EXPECT_EQ(sm_prop_max_items(PROP_SPACE_QPL, t1_qpl, pid(DM_TBLNAME)), 1);
    ASSERT_NE(start("t1 T1"), nullptr);
    ASSERT_NE(get_tv("T1"), nullptr);
    EXPECT_EQ(sm_prop_num_items(PROP_SPACE_QPL, t1_qpl, 0, pid(DM_COLUMNS)), 3);
    dm_state_reset();
    settings_reset(); /* empties the database hook */
}

TEST_F(TmProps, NumberedInterfaceResolvesFieldReferences)
{
    prop(qty_, DM_COLUMN, "qty");
    // A subscript picks an occurrence, but the property belongs to the widget: the text set
    // through qty[3] is the one stored for qty as a whole. An unknown name reads as an empty text,
    // the same as an unset property; the set reports it with -1.
    EXPECT_STREQ(sm_n_tm_prop_get("qty[2]", DM_COLUMN), "qty");
    EXPECT_EQ(sm_n_tm_prop_set("qty[3]", DM_COLUMN, "quantity"), 0);
    EXPECT_STREQ(tm_item_text(&qty_->h.extensions, DM_COLUMN, 0), "quantity");
    EXPECT_STREQ(sm_n_tm_prop_get("nosuch[2]", DM_COLUMN), "");
    EXPECT_EQ(sm_n_tm_prop_set("nosuch[2]", DM_COLUMN, "x"), -1);
}
