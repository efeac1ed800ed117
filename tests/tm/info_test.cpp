/*
 * info_test.cpp - the non-select information of a table view: the column
 * lists and their flags, key columns found through the link, the property
 * conflicts refused, and relation items.
 */
#include <string>
#include <vector>

#include "korv/model/edits.h"
#include "korv/tm/tmstart.h"
#include "tm_fixture.h"
#include "tminfo.h"

namespace {
/* A list as "column:flags:value" entries; linked ones add ":kind:link_value". */
std::vector<std::string> dump(const TM_COLUMN *list)
{
    // Walks the list by its next pointers, so the entries come out in list order and a null list
    // gives an empty vector. The column name must not be null, because std::string is built from
    // it, while a null value prints as "-". For example "order_no:1:order_no" is flags 1 with
    // value order_no.
    std::vector<std::string> out;
    for (const TM_COLUMN *c = list; c; c = c->next) {
        std::string e = std::string(c->column) + ":" + std::to_string(c->col_flags) + ":" + (c->value ? c->value : "-");
        // Only linked entries carry the two extra parts. In "cust_no:5:cust_no:0:17" the 0 is the
        // join kind and 17 is the value reached through the link.
        if (c->col_flags & TMC_LINKED)
            e += ":" + std::to_string(c->join_kind) + ":" + (c->link_value ? c->link_value : "-");
        out.push_back(e);
    }
    return out;
}
using List = std::vector<std::string>;
} // namespace

// Fixture with a parent table view, customer, linked to a child, orders. The scene is built in
// SetUp, the tests add the relations or conflicting properties they need, and orders_info() then
// creates the records that rd_nonselect_info fills.
class TmInfo : public TmTest {
  protected:
    /* customer (cust_no, name) -> orders (order_no, qty, version) */
    void SetUp() override
    {
        TmTest::SetUp();
        cust_no_ = b_.widget(1, 1, 6, "cust_no");
        name_ = b_.widget(2, 1, 20, "name");
        order_no_ = b_.widget(4, 1, 6, "order_no");
        qty_ = b_.widget(5, 1, 4, "qty");
        customer_ = b_.tview("customer", {cust_no_, name_});
        orders_ = b_.tview("orders", {order_no_, qty_});
        link_ = link(b_, 8, "cust_orders", "customer", "orders");
        prop(link_, DM_LTYPE, "srv");
        member(cust_no_, "cust_no", true);
        member(name_, "name", true);
        member(order_no_, "order_no", true);
        member(qty_, "qty", true);
        for (TVIEW_REC *tv : {customer_, orders_})
            prop(tv, DM_UPDATABLE, "Y");
        prop(customer_, DM_TBLNAME, "customer");
        prop(customer_, DM_PKEY, "cust_no");
        prop(orders_, DM_TBLNAME, "orders");
        // No orders widget is bound to cust_no, so this part of the key can only be found through
        // a relation on the link. Repeated DM_PKEY items add up, and their order is the order of
        // the key list: cust_no, then order_no.
        prop(orders_, DM_PKEY, "cust_no");
        prop(orders_, DM_PKEY, "order_no");
        use(b_);
    }
    // Binds a widget to a database column. With all set, the widget also takes part in select,
    // insert and update, but in no where clause, which is why delete_cols stays null for plain
    // members.
    static void member(WIDGET_REC *w, const char *column, bool all)
    {
        prop(w, DM_COLUMN, column);
        if (all)
            for (int n : {DM_INSELECT, DM_ININSERT, DM_INUPDATE})
                prop(w, n, "Y");
    }
    /* Records for both table views; orders reached through the link. */
    TM_TV_INFO *orders_info()
    {
        // EXPECT is used rather than ASSERT because a googletest ASSERT returns without a value,
        // which does not compile in a function returning a pointer. A failure here is reported and
        // the helper carries on.
        EXPECT_NE(start("t customer"), nullptr);
        EXPECT_EQ(tm_attr_store_text(TM_TV_NAME_CREATE, "customer"), 0);
        TM_TV_INFO *c = tm_state().current->cur_tv;
        // The parent is read first and with a null link, as it is the root of this transaction.
        // Its record has to exist before orders is resolved against it.
        EXPECT_EQ(rd_nonselect_info("customer", c, nullptr), 0);
        EXPECT_EQ(tm_attr_store_text(TM_TV_NAME_CREATE, "orders"), 0);
        TM_TV_INFO *o = tm_state().current->cur_tv;
        // Makes the link current but leaves orders unread, so that each test makes the
        // rd_nonselect_info call itself and checks its return code.
        sm_tm_set_cur_link(link_);
        return o;
    }
    Scene b_;
    WIDGET_REC *cust_no_, *name_, *order_no_, *qty_, *link_;
    TVIEW_REC *customer_, *orders_;
};

TEST_F(TmInfo, MembersFillTheListsAndAKeyComesThroughTheLink)
{
    // The relation reads as parent source, child column, operator: customer's cust_no supplies the
    // cust_no column of orders.
    prop(link_, DM_RELATIONS, "cust_no cust_no join");
    // The field is filled before the lists are read, since the expected link value 17 is this
    // content.
    ASSERT_EQ(sm_n_putfield("cust_no", "17"), 0);
    TM_TV_INFO *o = orders_info();
    ASSERT_EQ(rd_nonselect_info("orders", o, link_), 0);
    EXPECT_STREQ(o->table, "orders");
    EXPECT_EQ(o->updatable, 1);
    EXPECT_EQ(dump(o->select_cols), (List{"order_no:1:order_no", "qty:1:qty"}));
    EXPECT_EQ(dump(o->key_cols), (List{"cust_no:5:cust_no:0:17", "order_no:1:order_no"}));
    // The linked key column is put into the insert list although no orders member supplies it; a
    // new child row needs its whole key. The update list below does not get it.
    EXPECT_EQ(dump(o->insert_cols), (List{"cust_no:5:cust_no:0:17", "order_no:1:order_no", "qty:1:qty"}));
    EXPECT_EQ(dump(o->update_cols), (List{"order_no:1:order_no", "qty:1:qty"}));
    EXPECT_EQ(o->delete_cols, nullptr);
    EXPECT_EQ(o->key_cols->joined_tv, tm_find_tv("customer"));
}

TEST_F(TmInfo, AConstantRelationKeepsItsQuotes)
{
    // Makes region the third key part, after cust_no and order_no, hence index 2 in the key list
    // below.
    prop(orders_, DM_PKEY, "region");
    prop(link_, DM_RELATIONS, "cust_no cust_no join");
    prop(link_, DM_RELATIONS, "'EU' region join");
    // A relation with an operator other than join, naming a column outside the key. The key must
    // still be resolved from the two join relations.
    prop(link_, DM_RELATIONS, "name other_col lookup");
    TM_TV_INFO *o = orders_info();
    ASSERT_EQ(rd_nonselect_info("orders", o, link_), 0);
    // Flags 6 are 2 for text plus 4 for linked, without the field bit 1. The quotes stay in both
    // value and link value, so the text can go into a statement as it stands.
    EXPECT_EQ(dump(o->key_cols)[2], "region:6:'EU':2:'EU'");
    EXPECT_EQ(dump(o->insert_cols).front(), "region:6:'EU':2:'EU'") << "the key copy leads the insert list";
}

TEST_F(TmInfo, AFieldOfNoTableViewIsBoundByItsContents)
{
    // The widget is placed on the screen but belongs to neither customer nor orders, so no parent
    // table view can be named for it.
    WIDGET_REC *loose = b_.widget(10, 1, 4, "region_field");
    (void)loose;
    prop(orders_, DM_PKEY, "region");
    prop(link_, DM_RELATIONS, "cust_no cust_no join");
    prop(link_, DM_RELATIONS, "::region_field region join");
    ASSERT_EQ(sm_n_putfield("region_field", "E'U"), 0);
    TM_TV_INFO *o = orders_info();
    ASSERT_EQ(rd_nonselect_info("orders", o, link_), 0);
    // The third key entry, after cust_no and order_no.
    const TM_COLUMN *k = o->key_cols->next->next;
    EXPECT_STREQ(k->column, "region");
    EXPECT_EQ(k->col_flags, TMC_FIELD | TMC_LINKED) << "a field to bind, not a text to paste";
    // The leading "::" of the relation is dropped, leaving the bare field name. The link value
    // keeps its single quote unescaped, which is fine for a bound value but would break a pasted
    // literal.
    EXPECT_STREQ(k->value, "region_field");
    EXPECT_STREQ(k->link_value, "E'U");
    EXPECT_EQ(k->joined_tv, nullptr);
}

TEST_F(TmInfo, AnIncompleteKeyOrAMissingTableFails)
{
    // No relation is set on the link here, so the cust_no key part cannot be resolved.
    TM_TV_INFO *o = orders_info();
    EXPECT_EQ(rd_nonselect_info("orders", o, link_), DM_TM_ERR_COL_NOT_FOUND) << "cust_no has no source";
    // A failed read leaves no partial key list behind, so the same record can be read again below
    // without clearing it first.
    EXPECT_EQ(o->key_cols, nullptr);
    EXPECT_EQ(o->bi_state, 1);
    EXPECT_EQ(sm_tm_inquire(TM_EMSG_USED), 1) << "shown to the user";
    EXPECT_TRUE(was_shown("Tableview orders is updatable but its primary key is incomplete."));

    ASSERT_EQ(tm_item_set(&orders_->h.extensions, DM_UPDATABLE, 0, "y"), 0);
    EXPECT_EQ(rd_nonselect_info("orders", o, link_), 0) << "lower-case y is not updatable: no key errors";
    EXPECT_EQ(o->updatable, 0);
    EXPECT_EQ(dump(o->key_cols), (List{"order_no:1:order_no"}));
    // A successful read fills the lists, so the record is cleared before it is read once more.
    tm_tv_info_clear(o);

    // The empty table name is refused even though the table view is no longer updatable at this
    // point; unlike the key check, this one does not depend on DM_UPDATABLE.
    ASSERT_EQ(tm_item_set(&orders_->h.extensions, DM_TBLNAME, 0, ""), 0);
    EXPECT_EQ(rd_nonselect_info("orders", o, link_), DM_TM_ERR_TBLNAME);
}

TEST_F(TmInfo, NoKeyOnAnUpdatableTableViewFails)
{
    // Blanks customer's only key item. The records are created by hand below because orders_info()
    // expects the customer read to succeed.
    ASSERT_EQ(tm_item_set(&customer_->h.extensions, DM_PKEY, 0, ""), 0);
    ASSERT_NE(start("t customer"), nullptr);
    ASSERT_EQ(tm_attr_store_text(TM_TV_NAME_CREATE, "customer"), 0);
    EXPECT_EQ(rd_nonselect_info("customer", tm_state().current->cur_tv, nullptr), DM_TM_ERR_PRIMARY_KEY);
}

TEST_F(TmInfo, VersionAndWhereColumnsAndTheirConflicts)
{
    WIDGET_REC *ver = b_.widget(6, 1, 4, "ver");
    // The two bytes are joined from separate strings because a zero byte inside a plain literal
    // would end the std::string early.
    b_.edit(ver, 16, std::string(1, '\x03') + std::string(1, '\0')); /* an integer field */
    prop(ver, DM_COLUMN, "ver");
    prop(ver, DM_VERCOL, "Y");
    prop(qty_, DM_INUPDWHERE, "Y");
    prop(link_, DM_RELATIONS, "cust_no cust_no join");
    /* ver joins orders as its third member */
    TVIEW_REC *orders = tm_tv_find("orders");
    // Finds the tail of the member chain, since a new member is linked in behind the last one.
    WIDGET_REC *last = orders->first_member;
    while (tm_tv_next_member(last))
        last = tm_tv_next_member(last);
    TVIEW_MEMBER m{orders, nullptr};
    // The block needs room for the extension header as well as the payload. It is pushed onto ver
    // before the old tail points to it, so the chain ends at ver with a null next member.
    EXT_BLOCK *blk = ext_block_new(EXT_TVIEW, EXT_HEAD + sizeof m);
    *ext_data<TVIEW_MEMBER>(blk) = m;
    ext_block_push(&ver->h.extensions, blk);
    ext_data<TVIEW_MEMBER>(ext_block_find(last->h.extensions, EXT_TVIEW))->next_member = ver;

    TM_TV_INFO *o = orders_info();
    ASSERT_EQ(rd_nonselect_info("orders", o, link_), 0);
    // ver was never marked for insert or update, yet DM_VERCOL alone puts it in both lists: it
    // starts at 1 and is raised by "ver + 1".
    EXPECT_EQ(dump(o->insert_cols).back(), "ver:" + std::to_string(TMC_TEXT | TMC_VERSION | TMC_WHERE_ONLY) + ":1");
    // qty shows 65, its usual field flag 1 plus 64, because of DM_INUPDWHERE.
    EXPECT_EQ(dump(o->update_cols), (List{"order_no:1:order_no", "qty:65:qty",
                                          "ver:" + std::to_string(TMC_TEXT | TMC_VERSION | TMC_WHERE_ONLY) +
                                              ":ver + 1"}));
    // For a delete the version column has nothing to set, so its value is null and prints as "-".
    EXPECT_EQ(dump(o->delete_cols), (List{"ver:34:-"}));
    EXPECT_EQ(o->special_cols, 7);
    tm_tv_info_clear(o);

    // A version column supplies its own insert text, so an insert expression on the same widget
    // contradicts it and the whole read fails.
    prop(ver, DM_INSEXPRESSION, "0");
    EXPECT_EQ(rd_nonselect_info("orders", o, link_), DM_TM_ERR_GENERAL);
    EXPECT_NE(std::string(sm_tm_pinquire(TM_MSG_TEXT))
                  .find("Version Column setting on widget 'ver' is incompatible with the properties "
                        "'Use In Insert->Expression'"),
              std::string::npos);
}

TEST_F(TmInfo, AKeyMemberMustNotBeAVersionOrWhereColumn)
{
    // Two conflicts on one key member, to check that a single message names both instead of
    // stopping at the first.
    prop(order_no_, DM_VERCOL, "Y");
    prop(order_no_, DM_INDELWHERE, "Y");
    prop(link_, DM_RELATIONS, "cust_no cust_no join");
    TM_TV_INFO *o = orders_info();
    EXPECT_EQ(rd_nonselect_info("orders", o, link_), DM_TM_ERR_GENERAL);
    EXPECT_STREQ(sm_tm_pinquire(TM_MSG_TEXT), "Primary key widget 'order_no' must not set the properties "
                                              "'In Delete Where', 'Version Column'");
    // The select list is empty after the failure too, not only the key list.
    EXPECT_EQ(o->select_cols, nullptr);
}

TEST_F(TmInfo, RelationItemsParse)
{
    // Only the first word may be a quoted constant or a "::" field; either form in the column
    // place is refused. Quotes keep inner blanks together, and repeated or trailing blanks are
    // skipped. After a -1 the outputs are not compared.
    struct Case {
        const char *item;
        int rc;
        const char *value, *column, *op;
    } cases[] = {
        {"cust_no cust_no join", 0, "cust_no", "cust_no", "join"},
        {"'a b' region  join ", 0, "'a b'", "region", "join"},
        {"::field[2] col >=", 0, "::field[2]", "col", ">="},
        {"12 col join", 0, "12", "col", "join"},
        {"a 'b' join", -1, "", "", ""},
        {"a ::b join", -1, "", "", ""},
        {"'open col join", -1, "", "", ""},
        {"alone", -1, "", "", ""},
    };
    for (const Case &c : cases) {
        std::string v, col, op;
        EXPECT_EQ(tm_relation_parse(c.item, v, col, op), c.rc) << c.item;
        if (c.rc == 0) {
            EXPECT_EQ(v, c.value) << c.item;
            EXPECT_EQ(col, c.column) << c.item;
            EXPECT_EQ(op, c.op) << c.item;
        }
    }
}

/* The version-column texts by widget name: numeric types only, read from
   the field type's payload (not the edit's length byte). */
TEST_F(TmInfo, VersionColumnTextsByWidgetName)
{
    WIDGET_REC *ver = b_.widget(6, 1, 4, "ver");
    b_.edit(ver, 16, std::string(1, '\x03') + std::string(1, '\0')); /* an integer field */
    prop(ver, DM_COLUMN, "ver");
    WIDGET_REC *amount = b_.widget(7, 1, 8, "amount");
    b_.edit(amount, 16, std::string(1, '\x07') + std::string(1, '\0')); /* a decimal field */
    // The column name differs from the widget name on purpose: the expected "amt + 1.0" shows that
    // the increment is built from the column, while the lookup goes by widget.
    prop(amount, DM_COLUMN, "amt");
    WIDGET_REC *price = b_.widget(8, 1, 8, "price");
    b_.edit_bytes(price, CURRED, {0, 0, 0, 0, 0, '.', '.', 2, 2, ',', 'l', '$', 0}); /* an amount */
    prop(price, DM_COLUMN, "price");
    b_.widget(9, 1, 4, "plain"); /* no column */
    const struct {
        const char *widget;
        int rc;
        const char *initial, *increment;
    } cases[] = {
        {"ver", 0, "1", "ver + 1"},
        {"amount", 0, "1.0", "amt + 1.0"},
        {"price", 0, "1.0", "price + 1.0"},
        {"qty", DM_TM_ERR_VC_TYPE, nullptr, nullptr}, /* a character field */
        {"plain", DM_TM_ERR_VC_FIELD, nullptr, nullptr},
        {"nosuch", DM_TM_ERR_VC_FIELD, nullptr, nullptr},
        {"", DM_TM_ERR_VC_FIELD, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        // Reset before each call, so that a text left from the previous call cannot satisfy the
        // null check.
        char *text = nullptr;
        EXPECT_EQ(dm_vcv_initial(&text, c.widget), c.rc) << c.widget;
        if (c.initial) {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.initial) << c.widget;
        }
        text = nullptr;
        EXPECT_EQ(dm_vcv_incremental(&text, c.widget), c.rc) << c.widget;
        if (c.increment) {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.increment) << c.widget;
        }
    }
}

/* The editors of the current table view's column lists. */
TEST_F(TmInfo, TheColumnListEditors)
{
    // Without a current table view the editors return -1, which is distinct from the
    // DM_TM_ERR_ARGS given for bad arguments once there is one.
    EXPECT_EQ(dm_sql_info_table("name"), -1) << "no current table view";
    EXPECT_EQ(dm_sql_info_remove_nbr(1, 0), -1);
    EXPECT_EQ(dm_sql_info_where_text(3, "x"), -1);
    EXPECT_EQ(dm_sql_info_insert(1, 0, "c", "v"), -1);

    prop(link_, DM_RELATIONS, "cust_no cust_no join");
    ASSERT_EQ(sm_n_putfield("cust_no", "17"), 0);
    TM_TV_INFO *o = orders_info();
    ASSERT_EQ(rd_nonselect_info("orders", o, link_), 0);
    ASSERT_EQ(tm_cur_tv_info(), o);

    // The argument names the field that receives the table name, so the screen field name now
    // holds "orders".
    EXPECT_EQ(dm_sql_info_table("name"), 0);
    char text[64] = {};
    sm_n_getfield(text, "name");
    EXPECT_STREQ(text, "orders");
    EXPECT_EQ(dm_sql_info_table("nosuch"), DM_TM_ERR_ARGS);

    /* the entry after the first n is skipped */
    EXPECT_EQ(dm_sql_info_remove_nbr(1, 1), 0);
    // List 4 reaches the key columns here. Skipping adds 8 to the flags, so cust_no goes from 5 to
    // 13, and the entry itself stays in the list.
    EXPECT_EQ(dm_sql_info_remove_nbr(4, 0), 0);
    // The count must leave an entry to skip: the insert list has three, so 3 is too many, and the
    // update list has two, so 2 is. A negative count and list 5 are refused as well.
    for (auto bad : {std::pair{1, 3}, std::pair{1, -1}, std::pair{5, 0}, std::pair{2, 2}})
        EXPECT_EQ(dm_sql_info_remove_nbr(bad.first, bad.second), DM_TM_ERR_ARGS) << bad.first << " " << bad.second;
    EXPECT_EQ(dump(o->insert_cols), (List{"cust_no:5:cust_no:0:17", "order_no:9:order_no", "qty:1:qty"}));
    EXPECT_EQ(dump(o->key_cols), (List{"cust_no:13:cust_no:0:17", "order_no:1:order_no"}));

    /* a new entry at the head, after the n-th, nowhere beyond the list */
    EXPECT_EQ(dm_sql_info_insert(1, 0, "made", "CURRENT_DATE"), 0);
    // The update list has two entries, so inserting after the second appends. It then holds three,
    // which puts the position 4 tried next beyond its end.
    EXPECT_EQ(dm_sql_info_insert(2, 2, "note", "'x'"), 0);
    EXPECT_EQ(dm_sql_info_insert(2, 4, "late", "1"), DM_TM_ERR_ARGS);
    EXPECT_EQ(dm_sql_info_insert(1, -1, "c", "v"), DM_TM_ERR_ARGS);
    EXPECT_EQ(dm_sql_info_insert(3, 0, "c", "v"), DM_TM_ERR_ARGS);
    EXPECT_EQ(dm_sql_info_insert(1, 0, nullptr, "v"), DM_TM_ERR_ARGS);
    EXPECT_EQ(dm_sql_info_insert(1, 0, "c", nullptr), DM_TM_ERR_ARGS);
    // Entries added by the caller carry flag 16 and keep their value as given. The refused calls
    // have changed nothing.
    EXPECT_EQ(dump(o->insert_cols),
              (List{"made:16:CURRENT_DATE", "cust_no:5:cust_no:0:17", "order_no:9:order_no", "qty:1:qty"}));
    EXPECT_EQ(dump(o->update_cols), (List{"order_no:1:order_no", "qty:1:qty", "note:16:'x'"}));

    /* extra where text, replaced; an empty one is none */
    EXPECT_EQ(dm_sql_info_where_text(3, "qty > 0"), 0);
    EXPECT_EQ(dm_sql_info_where_text(4, "a = 1"), 0);
    EXPECT_EQ(dm_sql_info_where_text(4, "b = 2"), 0);
    EXPECT_STREQ(o->update_where_extra, "qty > 0");
    EXPECT_STREQ(o->delete_where_extra, "b = 2");
    EXPECT_EQ(dm_sql_info_where_text(3, nullptr), 0);
    EXPECT_EQ(dm_sql_info_where_text(4, ""), 0);
    EXPECT_EQ(o->update_where_extra, nullptr);
    EXPECT_EQ(o->delete_where_extra, nullptr);
    EXPECT_EQ(dm_sql_info_where_text(2, "x"), DM_TM_ERR_ARGS);
}

/* Listing mode is on exactly while a listing hook is installed, and the
   notification asks the same service. */
TEST_F(TmInfo, ListingModeFollowsTheListingHook)
{
    constexpr int OP_LISTING = 12;
    EXPECT_EQ(dm_tm_listing_sql(), 0);
    EXPECT_EQ(tm_notify(OP_LISTING, 0, 0, 0, nullptr), 0);
    // Installing the hook is enough to switch the mode on; the test calls no other setter.
    tm_state().listing_hook = [](int, const char *) { return 0; };
    EXPECT_EQ(dm_tm_listing_sql(), 1);
    EXPECT_EQ(tm_notify(OP_LISTING, 0, 0, 0, nullptr), 1);
    // Takes the hook off again so that listing mode does not stay on in the shared state.
    tm_state().listing_hook = nullptr;
}
