/*
 * gensql_test.cpp - the generated select, insert, update and delete
 * statements: their texts, and what they do on the built-in engine, with
 * values that hold quotes, "--", ";" and "%" reaching the database as data.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "gensql.h"
#include "korv/dm.h"
#include "tm_db_fixture.h"
#include "tminfo.h"

const std::vector<std::string> &gen_prepared();

namespace {
using Texts = std::vector<std::string>;
}

class TmGen : public TmDb {};

TEST_F(TmGen, TheSelectOfAQueryFieldAndItsSequentialChild)
{
    prop(cust_, DM_INWHERE, "Y");
    records();
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    current("customer");
    ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "c_cust"), 0);
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "c_cust"), 0);
    EXPECT_EQ(gen_prepared(),
              (Texts{"declare c_cust cursor for select customer.cust_id, customer.name from customer where "
                     "((customer.cust_id = ::w0))",
                     "with cursor c_cust alias cust_id, name", "with cursor c_cust execute using w0 = cust_id[1]"}));
    ASSERT_EQ(dm_exec_sql(GEN_PERFORM_SELECT, "c_cust"), 0);
    EXPECT_EQ(text("name"), "Ann");

    current("orders");
    ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "c_ord"), 0);
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "c_ord"), 0);
    EXPECT_EQ(gen_prepared(),
              (Texts{"declare c_ord cursor for select orders.order_no, orders.item, orders.qty from orders where "
                     "((orders.cust_id = ::l0)) order by 1 asc",
                     "with cursor c_ord alias order_no, item, qty", "with cursor c_ord execute using l0 = cust_id[1]"}));
    ASSERT_EQ(dm_exec_sql(GEN_PERFORM_SELECT, "c_ord"), 0);
    EXPECT_EQ(text("item", 1), "ink");
    EXPECT_EQ(text("item", 2), "pens");
    EXPECT_EQ(text("item", 3), "");
    ASSERT_EQ(dm_free_sql_info(GEN_SELECT), 0);
}

TEST_F(TmGen, WhereOperatorsBindTheMembersValues)
{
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
    tm_item_set(&no_->h.extensions, DM_INSELECT, 0, "N");
    ASSERT_EQ(dm_gen_sql_info(GEN_SELECT, "k"), 0);
    ASSERT_EQ(dm_exec_sql(GEN_BUILD_SELECT, "k"), 0);
    EXPECT_NE(gen_prepared()[0].find("select orders.item, sum(orders.qty) from orders"), std::string::npos)
        << gen_prepared()[0];
    EXPECT_NE(gen_prepared()[0].find(" group by orders.item"), std::string::npos) << gen_prepared()[0];
    EXPECT_EQ(gen_has_aggregate("count (x)"), 1);
    EXPECT_EQ(gen_has_aggregate("'sum(' || y"), 0);
    EXPECT_EQ(gen_has_aggregate("accsum(x)"), 0);
}

TEST_F(TmGen, TheDuplicateKeyCheck)
{
    records();
    current("orders");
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
    sm_tm_iset(TM_OCC, 1);
    sm_tm_iset(TM_OCC_COUNT, 2);
    ASSERT_EQ(sm_bi_copy(), 0);
    TM_TV_INFO *info = tm_cur_tv_info();
    ASSERT_NE(tm_bi_make(info, 2, false), nullptr);
    sm_i_putfield("qty", 2, "50");
    ASSERT_NE(tm_bi_make(info, 3, false), nullptr);
    sm_i_putfield("order_no", 3, "3");
    sm_i_putfield("item", 3, "it's -- ; 100%");
    sm_i_putfield("qty", 3, "1");

    ASSERT_EQ(dm_exec_sql(GEN_DECLARE_UPDATE, "s1"), 0);
    EXPECT_EQ(gen_last_statement(), "declare s1 cursor for update orders set order_no = ::s_order_no, item = "
                                    "::s_item, qty = ::s_qty where cust_id = ::w_cust_id and order_no = "
                                    "::w_order_no");
    sm_tm_iset(TM_OCC, 2);
    EXPECT_EQ(sm_bi_compare(), BI_UPDATED);
    ASSERT_EQ(dm_exec_sql(GEN_EXEC_UPDATE, "s1"), 0);
    EXPECT_EQ(gen_last_statement(), "with cursor s1 execute using s_order_no = order_no[2], s_item = item[2], "
                                    "s_qty = qty[2], w_cust_id = @bi(cust_id)[2], w_order_no = @bi(order_no)[2]");

    ASSERT_EQ(dm_exec_sql(GEN_DECLARE_INSERT, "s2"), 0);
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
    sm_tm_iset(TM_OCC, 1);
    ASSERT_EQ(dm_exec_sql(GEN_EXEC_DELETE_OCC, "s3"), 0);

    /* what the database holds now, read back by the generated select */
    auto orders_of = [&](const char *cust) {
        sm_n_putfield("cust_id", cust);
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
    ASSERT_EQ(dm_exec_sql(GEN_DECLARE_UPDATE, "u"), 0);
    EXPECT_EQ(gen_last_statement(), "declare u cursor ");
    sm_tm_iset(TM_OCC, 1);
    ASSERT_EQ(dm_exec_sql(GEN_EXEC_UPDATE, "u"), 0) << "nothing changed: set c = c";
    EXPECT_EQ(gen_last_statement(), "with cursor u execute using w_cust_id = @bi(cust_id)[1], w_order_no = "
                                    "@bi(order_no)[1]");
    EXPECT_EQ(gen_bind_name("unit-price"), "unit_price");
    EXPECT_EQ(sm_tm_set_max_bind_name_len(10), 0);
    EXPECT_EQ(gen_bind_name("customer_name"), "0");
    EXPECT_EQ(gen_bind_name("unit-price"), "1");
    EXPECT_EQ(gen_bind_name("customer_name"), "0");
    EXPECT_EQ(sm_tm_set_max_bind_name_len(-1), 10);
}
