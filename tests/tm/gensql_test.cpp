/*
 * gensql_test.cpp - the generated select, insert, update and delete
 * statements: their texts, and what they do on the built-in engine, with
 * values that hold quotes, "--", ";" and "%" reaching the database as data.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gensql.h"
#include "korv/bitop.h"
#include "korv/dm.h"
#include "korv/model/edits.h"
#include "tm_db_fixture.h"
#include "tminfo.h"

// The list starts over with each generated select, so a test can compare it as a whole.
const std::vector<std::string> &gen_prepared();

namespace {
using Texts = std::vector<std::string>;
}

class TmGen : public TmDb {};

TEST_F(TmGen, TheSelectOfAQueryFieldAndItsSequentialChild)
{
    // Makes cust_id a query field: what it holds becomes a condition of the select.
    prop(cust_, DM_INWHERE, "Y");
    records();
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    current("customer");
    ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "c_cust"), 0);
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "c_cust"), 0);
    // The typed 17 does not appear in the text. The condition names the marker w0, and the execute
    // says which field supplies it. A "w" marker stands for a query field, an "l" marker for a
    // link value.
    EXPECT_EQ(gen_prepared(),
              (Texts{"declare c_cust cursor for select customer.cust_id, customer.name from customer where "
                     "((customer.cust_id = ::w0))",
                     "with cursor c_cust alias cust_id, name", "with cursor c_cust execute using w0 = cust_id[1]"}));
    ASSERT_EQ(dm_exec_sql(GEN_PERFORM_SELECT, "c_cust"), 0);
    EXPECT_EQ(text("name"), "Ann");

    // No field of orders is a query field; the condition comes from the link alone and takes the
    // customer's key that is still on the screen.
    current("orders");
    ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "c_ord"), 0);
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "c_ord"), 0);
    EXPECT_EQ(gen_prepared(),
              (Texts{"declare c_ord cursor for select orders.order_no, orders.item, orders.qty from orders where "
                     "((orders.cust_id = ::l0)) order by 1 asc",
                     "with cursor c_ord alias order_no, item, qty", "with cursor c_ord execute using l0 = cust_id[1]"}));
    ASSERT_EQ(dm_exec_sql(GEN_PERFORM_SELECT, "c_ord"), 0);
    // The order by number puts order 1, ink, before order 2, pens. The customer has two orders, so
    // the third occurrence stays empty.
    EXPECT_EQ(text("item", 1), "ink");
    EXPECT_EQ(text("item", 2), "pens");
    EXPECT_EQ(text("item", 3), "");
    ASSERT_EQ(dm_free_sql_info(GEN_SELECT), 0);
}

TEST_F(TmGen, WhereOperatorsBindTheMembersValues)
{
    // The wildcards are joined to the value in the bind and not written into the condition: "n" is
    // bound as "%n%", which finds Ann, and the negated form finds Bob.
    struct Case {
        const char *op;
        const char *typed;
        const char *condition;
        const char *bind;
        std::vector<std::string> names;
    } cases[] = {
        {"%like%", "n", "customer.name like ::w0", "w0 = '%' ## name[1] ## '%'", {"Ann"}},
        {"not %like%", "n", "customer.name not like ::w0", "w0 = '%' ## name[1] ## '%'", {"Bob"}},
        {"like%", "B", "customer.name like ::w0", "w0 = name[1] ## '%'", {"Bob"}},
        {">=", "B", "customer.name >= ::w0", "w0 = name[1]", {"Bob"}},
    };
    prop(name_, DM_INWHERE, "Y");
    records();
    current("customer");
    for (const Case &c : cases) {
        ASSERT_EQ(tm_item_set(&name_->h.extensions, DM_WHERE, 0, c.op), 0);
        // The previous select put its result into this same field, so the query value has to be
        // typed again before the next statement is generated.
        ASSERT_EQ(sm_n_putfield("name", c.typed), 0);
        ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "k"), 0) << c.op;
        ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "k"), 0) << c.op;
        EXPECT_NE(gen_prepared()[0].find(c.condition), std::string::npos) << gen_prepared()[0];
        EXPECT_EQ(gen_prepared().back(), std::string("with cursor k execute using ") + c.bind);
        ASSERT_EQ(dm_exec_sql(GEN_PERFORM_SELECT, "k"), 0) << c.op;
        EXPECT_EQ(text("name"), c.names[0]) << c.op;
    }
}

TEST_F(TmGen, AnInListBindsOnlyTheOccurrencesThatHoldData)
{
    prop(no_, DM_INWHERE, "Y");
    prop(no_, DM_WHERE, "in");
    records();
    current("orders");
    // Occurrence 2 is left blank. The markers are numbered without a gap, w0 and w1, while their
    // binds keep the real subscripts 1 and 3. The link's own value l0 comes before them.
    sm_i_putfield("order_no", 1, "1");
    sm_i_putfield("order_no", 3, "2");
    ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "k"), 0);
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "k"), 0);
    EXPECT_NE(gen_prepared()[0].find("(orders.order_no in (::w0, ::w1))"), std::string::npos) << gen_prepared()[0];
    EXPECT_EQ(gen_prepared().back(), "with cursor k execute using l0 = cust_id[1], w0 = order_no[1], w1 = order_no[3]");
}

TEST_F(TmGen, GroupByOnlyWithAnAggregateBesidePlainColumns)
{
    records();
    current("orders");
    ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "k"), 0);
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "k"), 0);
    EXPECT_EQ(gen_prepared()[0].find(" group by "), std::string::npos);
    prop(qty_, DM_SELEXPRESSION, "sum(orders.qty)");
    // Takes order_no out of the select list; as a plain column beside the sum it would otherwise
    // have to be grouped on as well. That leaves item as the one grouping column.
    tm_item_set(&no_->h.extensions, DM_INSELECT, 0, "N");
    ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "k"), 0);
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "k"), 0);
    EXPECT_NE(gen_prepared()[0].find("select orders.item, sum(orders.qty) from orders"), std::string::npos)
        << gen_prepared()[0];
    EXPECT_NE(gen_prepared()[0].find(" group by orders.item"), std::string::npos) << gen_prepared()[0];
    // A blank before the bracket is allowed, text inside quotes does not count, and the function
    // name must be a whole word, so the "sum" at the end of "accsum" is not one.
    EXPECT_EQ(gen_has_aggregate("count (x)"), 1);
    EXPECT_EQ(gen_has_aggregate("'sum(' || y"), 0);
    EXPECT_EQ(gen_has_aggregate("accsum(x)"), 0);
}

TEST_F(TmGen, TheDuplicateKeyCheck)
{
    records();
    current("orders");
    // The check groups by the full key and keeps groups of more than one row. It carries no link
    // condition, so it looks at the whole table and not just at one customer's orders. It is built
    // by the same call as an ordinary select.
    ASSERT_EQ(dm_gen_sql_info(GEN_CHECK_PKEY, "dup"), 0);
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "dup"), 0);
    EXPECT_EQ(gen_prepared()[0], "declare dup cursor for select count(*) from orders group by cust_id, order_no "
                                 "having ((count(*) > 1))");
    EXPECT_EQ(gen_prepared()[1], "with cursor dup alias @dmtmp");
}

TEST_F(TmGen, SaveStatementsInsertUpdateAndDeleteByTheirImages)
{
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    records();
    current("orders");
    /* two rows as a select brought them */
    sm_i_putfield("order_no", 1, "1");
    sm_i_putfield("item", 1, "ink");
    sm_i_putfield("qty", 1, "3");
    sm_i_putfield("order_no", 2, "2");
    sm_i_putfield("item", 2, "pens");
    sm_i_putfield("qty", 2, "5");
    // The occurrence and the count tell sm_bi_copy which rows to take: two rows from occurrence 1
    // on.
    sm_tm_iset(TM_OCC, 1);
    sm_tm_iset(TM_OCC_COUNT, 2);
    ASSERT_EQ(sm_bi_copy(), 0);
    TM_TV_INFO *info = tm_cur_tv_info();
    // The before-image has to be made ahead of the change, so that it still holds qty 5 when the
    // screen says 50. That difference is what makes the comparison below answer BI_UPDATED.
    ASSERT_NE(tm_bi_make(info, 2, false), nullptr);
    sm_i_putfield("qty", 2, "50");
    // Occurrence 3 was not among the copied rows and is still blank at this point, so filling it
    // in afterwards makes it an inserted row.
    ASSERT_NE(tm_bi_make(info, 3, false), nullptr);
    sm_i_putfield("order_no", 3, "3");
    sm_i_putfield("item", 3, "it's -- ; 100%");
    sm_i_putfield("qty", 3, "1");

    // The prefixes keep the two uses of order_no apart: s_order_no is the new value to set,
    // w_order_no the key to search for.
    ASSERT_EQ(dm_exec_sql(GEN_DECLARE_UPDATE, "s1"), 0);
    EXPECT_EQ(gen_last_statement(), "declare s1 cursor for update orders set order_no = ::s_order_no, item = "
                                    "::s_item, qty = ::s_qty where cust_id = ::w_cust_id and order_no = "
                                    "::w_order_no");
    // The declaration serves all rows; TM_OCC chooses the occurrence whose fields the next execute
    // binds.
    sm_tm_iset(TM_OCC, 2);
    EXPECT_EQ(sm_bi_compare(), BI_UPDATED);
    ASSERT_EQ(dm_exec_sql(GEN_EXEC_UPDATE, "s1"), 0);
    // The key is bound from the before-image, so the row is still found in the database when the
    // key on the screen has been edited.
    EXPECT_EQ(gen_last_statement(), "with cursor s1 execute using s_order_no = order_no[2], s_item = item[2], "
                                    "s_qty = qty[2], w_cust_id = @bi(cust_id)[2], w_order_no = @bi(order_no)[2]");

    ASSERT_EQ(dm_exec_sql(GEN_DECLARE_INSERT, "s2"), 0);
    // cust_id is a column of the table but is taken from the parent's field, so its bind is
    // occurrence 1 while the order's own columns use occurrence 3.
    EXPECT_EQ(gen_last_statement(), "declare s2 cursor for insert into orders (cust_id, order_no, item, qty) values "
                                    "(::v_cust_id, ::v_order_no, ::v_item, ::v_qty)");
    sm_tm_iset(TM_OCC, 3);
    EXPECT_EQ(sm_bi_compare(), BI_INSERTED);
    ASSERT_EQ(dm_exec_sql(GEN_EXEC_INSERT, "s2"), 0);
    EXPECT_EQ(gen_last_statement(), "with cursor s2 execute using v_cust_id = cust_id[1], v_order_no = order_no[3], "
                                    "v_item = item[3], v_qty = qty[3]");

    ASSERT_EQ(dm_exec_sql(GEN_DECLARE_DELETE_OCC, "s3"), 0);
    EXPECT_EQ(gen_last_statement(), "declare s3 cursor for delete from orders where cust_id = ::w_cust_id and "
                                    "order_no = ::w_order_no");
    // Occurrence 1 is order 1 of customer 17. Customer 18 also has an order 1, which must survive;
    // the last check of this test would show a delete that left out the customer's number.
    sm_tm_iset(TM_OCC, 1);
    ASSERT_EQ(dm_exec_sql(GEN_EXEC_DELETE_OCC, "s3"), 0);

    /* what the database holds now, read back by the generated select */
    auto orders_of = [&](const char *cust) {
        sm_n_putfield("cust_id", cust);
        // Cleared first, because the loop below stops at the first blank order number and would
        // otherwise run on into rows of an earlier select or edit.
        for (const char *f : {"order_no", "item", "qty"})
            sm_n_clear_array(f);
        EXPECT_EQ(dm_gen_sql_info(GEN_SELECT, "c_ord"), 0);
        EXPECT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "c_ord"), 0);
        EXPECT_EQ(dm_exec_sql(GEN_PERFORM_SELECT, "c_ord"), 0);
        Texts out;
        for (int occ = 1; occ <= 4 && !text("order_no", occ).empty(); ++occ)
            out.push_back(text("order_no", occ) + "|" + text("item", occ) + "|" + text("qty", occ));
        return out;
    };
    EXPECT_EQ(orders_of("17"), (Texts{"2|pens|50", "3|it's -- ; 100%|1"}));
    EXPECT_EQ(orders_of("18"), (Texts{"1|pads|7"}));
}

TEST_F(TmGen, RegenerationNamesOnlyWhatHasAValueOrChanged)
{
    dm_set_regenerate_sql(1);
    dm_set_selective_insert(1);
    dm_set_selective_update(1);
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    records();
    current("orders");
    TM_TV_INFO *info = tm_cur_tv_info();
    sm_i_putfield("order_no", 1, "1");
    sm_i_putfield("qty", 1, "3");
    sm_tm_iset(TM_OCC, 1);
    sm_tm_iset(TM_OCC_COUNT, 1);
    ASSERT_EQ(sm_bi_copy(), 0);
    ASSERT_NE(tm_bi_make(info, 1, false), nullptr);
    // When statements are regenerated, the declaration has no text yet: which columns take part is
    // known only from the row at hand, so the text is written at the execute.
    ASSERT_EQ(dm_exec_sql(GEN_DECLARE_UPDATE, "u"), 0);
    EXPECT_EQ(gen_last_statement(), "declare u cursor ");
    sm_tm_iset(TM_OCC, 1);
    ASSERT_EQ(dm_exec_sql(GEN_EXEC_UPDATE, "u"), 0) << "nothing changed: set c = c";
    // The changed columns would be bound before the key. Here none changed, so just the two key
    // values from the before-image remain.
    EXPECT_EQ(gen_last_statement(), "with cursor u execute using w_cust_id = @bi(cust_id)[1], w_order_no = "
                                    "@bi(order_no)[1]");
    // A hyphen cannot stand in a bind name and becomes an underscore.
    EXPECT_EQ(gen_bind_name("unit-price"), "unit_price");
    // The setter returns the previous limit: 0 here, and 10 at the end of the test.
    EXPECT_EQ(sm_tm_set_max_bind_name_len(10), 0);
    // A name that is too long is replaced by a number, given out in the order of first use. Asking
    // for the same name again gives the same number, so a marker and its bind still match.
    EXPECT_EQ(gen_bind_name("customer_name"), "0");
    EXPECT_EQ(gen_bind_name("unit-price"), "1");
    EXPECT_EQ(gen_bind_name("customer_name"), "0");
    /* the limit counts the two characters of the prefix: 8 fit, 9 do not */
    EXPECT_EQ(gen_bind_name("abcdefgh"), "abcdefgh");
    EXPECT_EQ(gen_bind_name("abcdefghi"), "2");
    EXPECT_EQ(sm_tm_set_max_bind_name_len(-1), 10);
}

/* A table view's regenerate property is "Y" exactly: a lower-case "y"
   declares once; "-default-" leaves it to the switch. */
TEST_F(TmGen, TheRegeneratePropertyIsAnUpperCaseY)
{
    dm_set_regenerate_sql(1);
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    records();
    current("orders");
    const struct {
        // A regenerated insert shows as a declaration without text. "N" wins over the switch,
        // which is on here, and "-default-" follows it.
        const char *value;
        bool regenerated;
    } cases[] = {{"Y", true}, {"y", false}, {"N", false}, {"-default-", true}};
    for (const auto &c : cases) {
        ASSERT_EQ(tm_item_set(&orders_->h.extensions, DM_REGENERATE_INS_SQL, 0, c.value), 0);
        ASSERT_EQ(dm_exec_sql(GEN_DECLARE_INSERT, "i"), 0) << c.value;
        EXPECT_EQ(gen_last_statement() == "declare i cursor ", c.regenerated) << c.value << ": " << gen_last_statement();
    }
}

/* Regenerated statements take a field's null text: a key whose
   before-image is its null text is "is NULL", a blank key of a field
   without one is bound, an insert leaves out a column holding its null
   text. */
TEST_F(TmGen, RegeneratedStatementsTakeTheFieldsNullText)
{
    dm_set_regenerate_sql(1);
    dm_set_selective_insert(1);
    // The null text of order_no is "NA" and that of item is "-"; the leading "n" is not part of
    // it. cust_id has no null text.
    b_.edit(no_, NULLFLD, "nNA");
    b_.edit(item_, NULLFLD, "n-");
    ASSERT_EQ(sm_n_putfield("cust_id", ""), 0);
    records();
    current("orders");
    TM_TV_INFO *info = tm_cur_tv_info();
    sm_i_putfield("order_no", 1, "NA");
    sm_i_putfield("item", 1, "ink");
    sm_i_putfield("qty", 1, "3");
    sm_tm_iset(TM_OCC, 1);
    sm_tm_iset(TM_OCC_COUNT, 1);
    ASSERT_EQ(sm_bi_copy(), 0);
    ASSERT_NE(tm_bi_make(info, 1, false), nullptr);
    sm_i_putfield("qty", 1, "4");
    sm_tm_iset(TM_OCC, 1);
    // The key order_no holds "NA", so it needs no bind and w_order_no is missing from the list,
    // while the blank cust_id is still bound. Selective update is not switched on in this test, so
    // unchanged columns are set too.
    ASSERT_EQ(dm_exec_sql(GEN_EXEC_UPDATE, "u"), 0);
    EXPECT_EQ(gen_last_statement(), "with cursor u execute using s_order_no = order_no[1], s_item = item[1], "
                                    "s_qty = qty[1], w_cust_id = @bi(cust_id)[1]");

    /* the insert's declaration, seen through a listing hook */
    static std::vector<std::string> seen;
    seen.clear();
    tm_state().listing_hook = [](int kind, const char *text) {
        if (kind == 2 && text)
            seen.push_back(text);
        return 0;
    };
    ASSERT_NE(tm_bi_make(info, 2, false), nullptr);
    sm_i_putfield("order_no", 2, "5");
    sm_i_putfield("item", 2, "-");
    sm_tm_iset(TM_OCC, 2);
    ASSERT_EQ(dm_exec_sql(GEN_EXEC_INSERT, "i"), 0);
    tm_state().listing_hook = nullptr;
    ASSERT_FALSE(seen.empty());
    std::string declared = seen.front();
    // Joins the broken lines again, since a break might fall inside the text searched for. The
    // sequence is 7 characters: a backslash, a newline and five blanks.
    for (size_t at; (at = declared.find("\\\n     ")) != std::string::npos;)
        declared.erase(at, 7);
    // Only order_no has a value: item holds its null text, and qty and cust_id are blank.
    EXPECT_NE(declared.find("insert into orders (order_no) values (::v_order_no)"), std::string::npos) << declared;
}

TEST_F(TmGen, RelationSidesBecomeBindsOrColumnsAndBadOnesAreNamed)
{
    // A relation names the parent side, the child side and its kind. A plain parent name is a
    // column and is bound with the parent's occurrence; a name with two colons is a field and
    // keeps the subscript it was given.
    struct Case {
        const char *item;
        const char *bind; /* the execute's bind; empty: the generation fails */
        const char *error;
    } cases[] = {
        {"cust_id cust_id join", "l0 = cust_id[1]", ""},
        {"::cust_id cust_id join", "l0 = cust_id", ""},
        {"::qty[2] cust_id join", "l0 = qty[2]", ""},
        {"::qty[+1] cust_id join", "l0 = qty[2]", ""},
        {"17 cust_id join", "l0 = 17", ""},
        {":cust_id cust_id join", "", "two colons required, not just one"},
        {"cust_id 'x' join", "", "literal not permitted on the child side of a link"},
        {"cust_id ::name join", "", "field reference not permitted on the child side of a link"},
        {"::cust_id [2] cust_id join", "", "unexpected text"},
        {"::qty[x] cust_id join", "", "field occurrence not an integer"},
        {"::qty[2 cust_id join", "", "missing closing ] from field occurrence"},
        {"nosuch cust_id join", "", "Column nosuch not found in tableview customer"},
    };
    WIDGET_REC *l = tm_link_find("cust_orders");
    records();
    current("orders");
    // This is the base for relative subscripts: with parent occurrence 1, "::qty[+1]" becomes
    // qty[2].
    sm_tm_iset(TM_PARENT_OCC, 1);
    for (const Case &c : cases) {
        shown().clear();
        ASSERT_EQ(tm_item_set(&l->h.extensions, DM_RELATIONS, 0, c.item), 0);
        int rc = dm_gen_sql_info(GEN_SELECT, "k");
        // A bad relation is already refused while the description is made, so there is no
        // statement to build for these cases.
        if (!*c.bind) {
            EXPECT_NE(rc, 0) << c.item;
            EXPECT_TRUE(was_shown(c.error)) << c.item << ": " << (shown().empty() ? "" : shown().back());
            continue;
        }
        ASSERT_EQ(rc, 0) << c.item;
        ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "k"), 0) << c.item;
        // The condition is the same for all the good cases; the parent side changes nothing but
        // the value bound to l0.
        EXPECT_NE(gen_prepared()[0].find("where ((orders.cust_id = ::l0))"), std::string::npos) << gen_prepared()[0];
        EXPECT_EQ(gen_prepared().back(), std::string("with cursor k execute using ") + c.bind) << c.item;
    }
}

TEST_F(TmGen, ARelativeReferenceIsRefusedOnAServerLink)
{
    WIDGET_REC *l = tm_link_find("cust_orders");
    // The link's type is changed before the transaction is started, and the statement is then
    // generated for the customer at the top.
    ASSERT_EQ(tm_item_set(&l->h.extensions, DM_LTYPE, 0, "srv"), 0);
    ASSERT_EQ(tm_item_set(&l->h.extensions, DM_RELATIONS, 0, "::qty[+1] cust_id join"), 0);
    ASSERT_NE(start("t customer"), nullptr);
    ASSERT_EQ(tm_attr_store_text(TM_TV_NAME_CREATE, "customer"), 0);
    EXPECT_NE(dm_gen_sql_info(GEN_SELECT, "k"), 0);
    EXPECT_TRUE(was_shown("relative field reference not permitted for server link"));
}

TEST_F(TmGen, OuterJoinsAreWrittenAsThePortableEscape)
{
    WIDGET_REC *l = tm_link_find("cust_orders");
    ASSERT_EQ(tm_item_set(&l->h.extensions, DM_LTYPE, 0, "srv"), 0);
    ASSERT_EQ(tm_item_set(&l->h.extensions, DM_QTYPE, 0, "left"), 0);
    ASSERT_NE(start("t customer"), nullptr);
    ASSERT_EQ(tm_attr_store_text(TM_TV_NAME_CREATE, "customer"), 0);
    ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "k"), 0) << (shown().empty() ? "" : shown().back());
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "k"), 0);
    // With a server link both tables are in one select, so the relation compares two columns and
    // binds no screen value. The join condition stands inside the escape, and no where clause
    // follows it.
    EXPECT_NE(gen_prepared()[0].find(" from ::{outerjoin customer customer left outer join orders orders on "
                                     "customer.cust_id = orders.cust_id} order by"),
              std::string::npos)
        << gen_prepared()[0];
    /* the built-in engine offers no outer join: the database manager says so */
    shown().clear();
    EXPECT_NE(dm_exec_sql(GEN_PERFORM_SELECT, "k"), 0);
    EXPECT_TRUE(was_shown("outer join")) << (shown().empty() ? "" : shown().back());
}

TEST_F(TmGen, ALeftJoinBelowTheOuterSideOfAnotherIsRefused)
{
    WIDGET_REC *l = tm_link_find("cust_orders");
    ASSERT_EQ(tm_item_set(&l->h.extensions, DM_LTYPE, 0, "srv"), 0);
    ASSERT_EQ(tm_item_set(&l->h.extensions, DM_QTYPE, 0, "left"), 0);
    WIDGET_REC *price = b_.widget(12, 1, 6, "price", 4);
    TVIEW_REC *items = b_.tview("items", {price});
    member(price, "price");
    prop(items, DM_TBLNAME, "items");
    WIDGET_REC *li = link(b_, 13, "order_items", "orders", "items");
    prop(li, DM_LTYPE, "srv");
    prop(li, DM_RELATIONS, "item item join");
    // The chain is customer, orders, items, with a left join above. A second left join fails with
    // the join type error and a right join is accepted. The transaction is reset after each try,
    // so the next one starts with the changed link.
    for (const char *join : {"left", "right"}) {
        ASSERT_EQ(tm_item_set(&li->h.extensions, DM_QTYPE, 0, join), 0);
        ASSERT_NE(start("t customer"), nullptr);
        ASSERT_EQ(tm_attr_store_text(TM_TV_NAME_CREATE, "customer"), 0);
        int rc = dm_gen_sql_info(GEN_SELECT, "k");
        if (join[0] == 'l')
            EXPECT_EQ(rc, DM_TM_ERR_OUTER_JOIN_TYPE) << join;
        else
            EXPECT_EQ(rc, 0) << join;
        tm_reset();
    }
}

TEST_F(TmGen, EditingTheFromListAndTheSuffix)
{
    records();
    current("customer");
    ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "k"), 0);
    EXPECT_EQ(dm_gen_change_select_from("k", "extra", "x", 9), -2);
    // The edits work on the description and must come between dm_gen_sql_info, which makes it, and
    // the build, which turns it into text. An unknown way of editing, such as 9 above, gives -2.
    ASSERT_EQ(dm_gen_change_select_from("k", "extra", "x", DM_GEN_APPEND), 0);
    ASSERT_EQ(dm_gen_set_select_suffix("for update"), 0);
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "k"), 0);
    EXPECT_NE(gen_prepared()[0].find(" from customer, extra x"), std::string::npos) << gen_prepared()[0];
    // The suffix " for update" is 11 characters long with its leading blank and must be the very
    // end of the statement.
    EXPECT_EQ(gen_prepared()[0].substr(gen_prepared()[0].size() - 11), " for update");
    ASSERT_EQ(dm_free_sql_info(GEN_SELECT), 0);
    EXPECT_EQ(dm_gen_set_select_suffix("x"), DM_TM_INTERNAL) << "no description any more";
}

/* orders -> stock by the validation link "item_check": the typed item must
   be a row of items, whose price is looked up into "unit". */
class TmValidate : public TmGen {
  protected:
    void SetUp() override
    {
        TmGen::SetUp();
        ASSERT_EQ(sql("CREATE TABLE items (item CHAR(30) NOT NULL PRIMARY KEY, price INT)"), 0);
        ASSERT_EQ(sql("INSERT INTO items VALUES ('ink', 2)"), 0);
        ASSERT_EQ(sql("INSERT INTO items VALUES ('pens', 4)"), 0);
        ASSERT_EQ(dm_dbms("COMMIT"), 0);
        // The field that receives the price has four occurrences, so that there is one beside each
        // of the order rows this fixture uses.
        unit_ = b_.widget(14, 1, 6, "unit", 4);
        WIDGET_REC *sprice = b_.widget(15, 1, 6, "sprice");
        TVIEW_REC *stock = b_.tview("stock", {sprice});
        member(sprice, "price");
        prop(stock, DM_TBLNAME, "items");
        link_ = link(b_, 16, "item_check", "orders", "stock");
        prop(link_, DM_LTYPE, "seq");
        // Both relations take effect: the join gives the search condition, and the lookup gives
        // the column to fetch and the field to put it in.
        prop(link_, DM_RELATIONS, "item item join");
        prop(link_, DM_RELATIONS, "::unit price lookup");
        records();
        ASSERT_EQ(tm_attr_store_text(TM_TV_NAME_CREATE, "stock"), 0);
        sm_tm_set_cur_link(link_);
    }
    WIDGET_REC *unit_ = nullptr, *link_ = nullptr;
};

TEST_F(TmValidate, TheValidationSelectLooksTheRowUpAndMarksTheKeyValidated)
{
    ASSERT_EQ(sm_i_putfield("item", 2, "pens"), 0);
    // The parent's current occurrence decides which item is checked and where the price goes.
    tm_find_tv("orders")->cur_occ = 2;
    ASSERT_EQ(dm_gen_sql_info(GEN_VALIDATE, "v"), 0) << (shown().empty() ? "" : shown().back());
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_VALIDATE, "v"), 0);
    // "occur 2" directs the result to the second occurrence and "max 1" limits it to one row. The
    // table is written "items stock" because the table view has a different name from its table.
    EXPECT_EQ(gen_prepared(), (Texts{"declare v cursor for select stock.price from items stock where "
                                     "((stock.item = ::l0))",
                                     "with cursor v alias unit", "with cursor v occur 2 max 1",
                                     "with cursor v execute using l0 = item[2]"}));
    ASSERT_EQ(dm_exec_sql(GEN_PERFORM_VALIDATE, "v"), 0);
    EXPECT_EQ(text("unit", 1) + "|" + text("unit", 2), "|4") << "looked up into the parent occurrence";
    int item = sm_n_fldno("item");
    // The select alone does not mark the item. dm_val_relative sets the bit afterwards, and for
    // occurrence 2 alone.
    EXPECT_EQ(sm_o_bitop(item, 2, BIT_TST, N_VALIDED), 0);
    ASSERT_EQ(dm_val_relative(), 0);
    EXPECT_GT(sm_o_bitop(item, 2, BIT_TST, N_VALIDED), 0);
    EXPECT_EQ(sm_o_bitop(item, 1, BIT_TST, N_VALIDED), 0);
    ASSERT_EQ(dm_free_sql_info(GEN_VALIDATE), 0);
    /* with nothing typed the key is incomplete */
    tm_find_tv("orders")->cur_occ = 3;
    EXPECT_EQ(dm_gen_sql_info(GEN_VALIDATE, "v"), DM_TM_ERR_INCOMPLETE_KEY);
}

TEST_F(TmValidate, AFieldIsAcceptedWithoutALookupOutsideNewAndUpdateMode)
{
    prop(item_, DM_VALIDATIONLINK, "item_check");
    int item = sm_n_fldno("item");
    // This item is not in the table, so an answer of 0 shows that no lookup was made.
    char text[] = "nothing";
    for (int mode : {TM_INITIAL_MODE, TM_VIEW_MODE}) {
        tm_state().current->mode = mode;
        EXPECT_EQ(sm_fkeyval(item, text, 1, 0), 0) << mode;
    }
    tm_state().current->mode = TM_UPDATE_MODE;
    EXPECT_EQ(sm_fkeyval(item, text, 1, 32), 0) << "already validated";
    EXPECT_EQ(sm_fkeyval(sm_n_fldno("name"), text, 1, 0), 0) << "no validation link";
}

TEST_F(TmGen, InListingModeLinesBreakBeforeTheWordThatWouldReachTheEdge)
{
    records();
    current("orders");
    sm_tm_iset(TM_PARENT_OCC, 1);
    ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "c_ord"), 0);
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "c_ord"), 0);
    // A copy is needed, as the list is replaced when the statements are built again in listing
    // mode.
    Texts plain = gen_prepared();
    ASSERT_EQ(dm_free_sql_info(GEN_SELECT), 0);
    // Listing mode is on while a hook is set; this one ignores what it is given.
    tm_state().listing_hook = [](int, const char *) { return 0; };
    ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "c_ord"), 0);
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "c_ord"), 0);
    Texts listed = gen_prepared();
    dm_free_sql_info(GEN_SELECT);
    tm_state().listing_hook = nullptr;
    ASSERT_EQ(listed.size(), plain.size());
    const std::string brk = "\\\n     ";
    EXPECT_NE(listed[0].find(brk), std::string::npos) << "the declaration is longer than a line";
    for (size_t i = 0; i < listed.size(); ++i) {
        std::string joined = listed[i];
        for (size_t at; (at = joined.find(brk)) != std::string::npos;)
            joined.erase(at, brk.size());
        // Apart from the breaks the statements are the same, except that the listed execute names
        // the parent occurrence as a variable where the plain one has the number 1.
        EXPECT_EQ(joined, i + 1 < listed.size() ? plain[i] : "with cursor c_ord execute using l0 = cust_id[:@tm_pocc]");
        // The declaration's first line is counted from column 8 and continuation lines from 0. A
        // line may reach 79 columns, and the backslash before the break is included in that count.
        size_t column = i == 0 ? 8 : 0, from = 0;
        for (size_t nl; (nl = listed[i].find('\n', from)) != std::string::npos; from = nl + 1, column = 0) {
            EXPECT_LT(column + nl - from, 80u) << listed[i];
            EXPECT_EQ(listed[i].compare(nl + 1, 5, "     "), 0) << listed[i];
        }
        EXPECT_LT(column + listed[i].size() - from, 80u) << listed[i];
    }
    /* a quoted literal stays whole, and outside listing mode nothing breaks */
    std::string value = std::string(60, 'x') + " = 'a literal with blanks'";
    tm_state().listing_hook = [](int, const char *) { return 0; };
    // The text before the literal ends at column 8 + 60 + 3 = 71. The literal is 23 characters
    // with its quotes and would reach 94, so the break goes in front of it and not at a blank
    // inside it.
    EXPECT_EQ(gen_listing_wrap(value, 8), std::string(60, 'x') + " = " + brk + "'a literal with blanks'");
    tm_state().listing_hook = nullptr;
    EXPECT_EQ(gen_listing_wrap(value, 8), value);
}

TEST_F(TmGen, AnEmptyQueryFieldIsNullOnlyWhileTheSwitchSaysSo)
{
    prop(name_, DM_INWHERE, "Y");
    records();
    current("customer");
    ASSERT_EQ(sm_n_putfield("name", ""), 0);
    ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "k"), 0);
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "k"), 0);
    // With the switch on, an empty query field adds no condition at all.
    EXPECT_EQ(gen_prepared()[0].find(" where "), std::string::npos) << gen_prepared()[0];
    // The setter returns the previous state. With the switch off, the empty field is an ordinary
    // value and is compared.
    EXPECT_EQ(dm_set_empty_is_null(0), 1);
    ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "k"), 0);
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "k"), 0);
    EXPECT_NE(gen_prepared()[0].find("where ((customer.name = ::w0))"), std::string::npos) << gen_prepared()[0];
    EXPECT_EQ(dm_set_empty_is_null(1), 0);
}

TEST_F(TmGen, ADatabaseEventHandlersAnswerIsTheResult)
{
    // Static so that the lambda, which captures nothing, can read the answer chosen in the loop.
    static int answer;
    dm_cells().qpl_call = [](const char *) { return answer; };
    prop(cust_, DM_INWHERE, "Y");
    records();
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    current("customer");
    ASSERT_EQ(dm_dbms("ONEXIT QPL on_db_exit"), 0);
    for (int value : {0, 9, -4}) {
        answer = value;
        // Emptied before the select, so that "Ann" can come only from this run's fetch.
        ASSERT_EQ(sm_n_putfield("name", ""), 0);
        ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "k"), 0);
        ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "k"), 0);
        // The handler's number is handed back as it is, whether positive or negative.
        EXPECT_EQ(dm_exec_sql(GEN_PERFORM_SELECT, "k"), value);
        /* a handler's non-zero answer stops the statements that follow */
        EXPECT_EQ(text("name"), value ? "" : "Ann") << value;
    }
    /* a handler that ran for an earlier call does not answer for this one */
    ASSERT_EQ(dm_dbms("ONEXIT STOP"), 0);
    // The last answer was -4; a result of 0 shows that it was not kept from the earlier call.
    EXPECT_EQ(dm_exec_sql(GEN_PERFORM_SELECT, "k"), 0) << "nothing prepared, nothing run";
    dm_cells().qpl_call = nullptr;
}
