/*
 * gensql_test.cpp - the generated select, insert, update and delete
 * statements: their texts, and what they do on the built-in engine, with
 * values that hold quotes, "--", ";" and "%" reaching the database as data.
 */
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dmstate.h"
#include "gensql.h"
#include "korv/dm.h"
#include "korv/dm/dmcells.h"
#include "korv/qdb.h"
#include "qdbdrv.h"
#include "qdbio.h"
#include "qdbstate.h"
#include "tm_fixture.h"
#include "tminfo.h"

const std::vector<std::string> &gen_prepared();

namespace {
using Texts = std::vector<std::string>;
}

class TmGen : public TmTest {
  protected:
    /* customer (cust_id key, name) -seq-> orders (order_no key, item, qty) */
    void SetUp() override
    {
        TmTest::SetUp();
        qdb_state_reset();
        qdb_io_reset();
        qdb_driver_state_reset();
        dm_dbi_init();
        dm_dbi_init_2();
        ASSERT_EQ(dm_init("qdb", qdb_driver, 0, ""), 0);
        /* "@bi(" references read the before-images, as start-up joins them */
        dm_cells().before_image = [](const char *name, int, int occ, int kind) {
            return kind == 2 ? tm_bi_deleted_value(name, occ) : tm_bi_value_or_text(name, occ);
        };
        cust_ = b_.widget(1, 1, 6, "cust_id");
        name_ = b_.widget(2, 1, 30, "name");
        no_ = b_.widget(4, 1, 6, "order_no", 4);
        item_ = b_.widget(4, 10, 30, "item", 4);
        qty_ = b_.widget(4, 45, 5, "qty", 4);
        customer_ = b_.tview("customer", {cust_, name_});
        orders_ = b_.tview("orders", {no_, item_, qty_});
        WIDGET_REC *l = link(b_, 10, "cust_orders", "customer", "orders");
        prop(l, DM_LTYPE, "seq");
        prop(l, DM_RELATIONS, "cust_id cust_id join");
        member(cust_, "cust_id");
        member(name_, "name");
        member(no_, "order_no");
        member(item_, "item");
        member(qty_, "qty");
        prop(customer_, DM_TBLNAME, "customer");
        prop(customer_, DM_PKEY, "cust_id");
        prop(orders_, DM_TBLNAME, "orders");
        prop(orders_, DM_PKEY, "cust_id");
        prop(orders_, DM_PKEY, "order_no");
        prop(orders_, DM_SORT, "order_no");
        for (TVIEW_REC *tv : {customer_, orders_})
            prop(tv, DM_UPDATABLE, "Y");
        use(b_);
        std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("tmgen_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        dir_ = dir.string();
        std::string path = dir_ + "/app.db";
        ASSERT_EQ(dm_dbms("DECLARE sys CONNECTION FOR DATABASE '@SYSTEM'"), 0);
        ASSERT_EQ(dm_dbms_noexp(("WITH CONNECTION sys SQL CREATE DATABASE '" + path + "'").c_str()), 0);
        ASSERT_EQ(dm_dbms("CLOSE CONNECTION sys"), 0);
        ASSERT_EQ(dm_dbms_noexp(("DECLARE c1 CONNECTION FOR DATABASE '" + path + "'").c_str()), 0);
        ASSERT_EQ(sql("CREATE TABLE customer (cust_id INT NOT NULL PRIMARY KEY, name CHAR(30))"), 0);
        ASSERT_EQ(sql("CREATE TABLE orders (cust_id INT NOT NULL, order_no INT NOT NULL, item CHAR(30), qty INT,"
                      " PRIMARY KEY (cust_id, order_no))"),
                  0);
        ASSERT_EQ(sql("INSERT INTO customer VALUES (17, 'Ann')"), 0);
        ASSERT_EQ(sql("INSERT INTO customer VALUES (18, 'Bob')"), 0);
        ASSERT_EQ(sql("INSERT INTO orders VALUES (17, 2, 'pens', 5)"), 0);
        ASSERT_EQ(sql("INSERT INTO orders VALUES (17, 1, 'ink', 3)"), 0);
        ASSERT_EQ(sql("INSERT INTO orders VALUES (18, 1, 'pads', 7)"), 0);
    }
    void TearDown() override
    {
        tm_reset();
        dm_state_reset();
        qdb_driver_state_reset();
        qdb_state_reset();
        qdb_io_reset();
        TmTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    static int sql(const std::string &text) { return dm_dbms_noexp(("SQL " + text).c_str()); }
    static void member(WIDGET_REC *w, const char *column)
    {
        prop(w, DM_COLUMN, column);
        for (int n : {DM_INSELECT, DM_ININSERT, DM_INUPDATE})
            prop(w, n, "Y");
    }
    /* The transaction with customer current, orders below it as its own
       server view, as a command's walk makes them. */
    void records()
    {
        ASSERT_NE(start("t customer"), nullptr);
        ASSERT_EQ(tm_attr_store_text(TM_TV_NAME_CREATE, "customer"), 0);
        ASSERT_EQ(sm_bi_initialize(), 0);
        ASSERT_EQ(tm_attr_store_text(TM_SV_NAME_CREATE, "orders"), 0);
        ASSERT_EQ(tm_attr_store_text(TM_TV_NAME_CREATE, "orders"), 0);
        ASSERT_EQ(tm_attr_store_text(TM_SV_NAME, "orders"), 0);
        sm_tm_set_cur_link(tm_link_find("cust_orders"));
        ASSERT_EQ(sm_bi_initialize(), 0);
    }
    void current(const char *tv)
    {
        ASSERT_EQ(tm_attr_store_text(TM_TV_NAME, tv), 0);
        sm_tm_iset(TM_OCC, 1);
    }
    static std::string text(const char *field, int occ = 1)
    {
        char buffer[256] = "";
        sm_i_getfield(buffer, field, occ);
        return buffer;
    }
    Scene b_;
    WIDGET_REC *cust_, *name_, *no_, *item_, *qty_;
    TVIEW_REC *customer_, *orders_;
    std::string dir_;
};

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
