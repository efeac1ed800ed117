/*
 * tm_db_fixture.h - a transaction-manager fixture on the built-in engine:
 * customer (cust_id key, name) -seq-> orders (order_no key, item, qty) on a
 * screen, both table views updatable, and a fresh database holding two
 * customers and three orders.
 */
#ifndef KORV_TEST_TM_DB_FIXTURE_H
#define KORV_TEST_TM_DB_FIXTURE_H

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

/* Sets up a two-view screen and a matching database in its own temporary directory, so that tests
   can run transaction commands against real tables. The properties stored on the widgets and views
   must agree with the tables created further down, column by column and key by key. A derived
   fixture can override with_version to add a version column to both sides. Tests that call parts
   of the manager directly use records and current to put the transaction into the state a command
   would have left. */
class TmDb : public TmTest {
  protected:
    /* customer (cust_id key, name) -seq-> orders (order_no key, item, qty) */
    void SetUp() override
    {
        TmTest::SetUp();
        /* The engine's state, file and driver layers are cleared before the database manager
           starts, so nothing from an earlier test in the same process is carried over. */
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
        /* The same switch chooses the CREATE TABLE and INSERT statements below; the view and the
           table must both have ver or both lack it. */
        if (with_version()) {
            ver_ = b_.widget(3, 1, 6, "ver");
            customer_ = b_.tview("customer", {cust_, name_, ver_});
            member(ver_, "ver");
            prop(ver_, DM_VERCOL, "Y");
            b_.edit_bytes(ver_, 16 /* field type */, {3}); /* an integer */
        } else {
            customer_ = b_.tview("customer", {cust_, name_});
        }
        orders_ = b_.tview("orders", {no_, item_, qty_});
        WIDGET_REC *l = link(b_, 10, "cust_orders", "customer", "orders");
        prop(l, DM_LTYPE, "seq");
        /* orders has no widget for cust_id, so this join is what ties its rows to the customer on
           the screen. */
        prop(l, DM_RELATIONS, "cust_id cust_id join");
        member(cust_, "cust_id");
        member(name_, "name");
        member(no_, "order_no");
        member(item_, "item");
        member(qty_, "qty");
        prop(customer_, DM_TBLNAME, "customer");
        prop(customer_, DM_PKEY, "cust_id");
        prop(orders_, DM_TBLNAME, "orders");
        /* The key has two parts, in the order of the table's PRIMARY KEY. order_no alone would not
           do: customers 17 and 18 both have an order 1. */
        prop(orders_, DM_PKEY, "cust_id");
        prop(orders_, DM_PKEY, "order_no");
        prop(orders_, DM_SORT, "order_no");
        for (TVIEW_REC *tv : {customer_, orders_})
            prop(tv, DM_UPDATABLE, "Y");
        use(b_);
        /* A random number in the name keeps test processes that run at the same time from sharing
           a database file. */
        std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("tmgen_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        dir_ = dir.string();
        std::string path = dir_ + "/app.db";
        /* The new database is created through a connection to '@SYSTEM', which is closed again
           before c1 is declared on the file. */
        ASSERT_EQ(dm_dbms("DECLARE sys CONNECTION FOR DATABASE '@SYSTEM'"), 0);
        ASSERT_EQ(dm_dbms_noexp(("WITH CONNECTION sys SQL CREATE DATABASE '" + path + "'").c_str()), 0);
        ASSERT_EQ(dm_dbms("CLOSE CONNECTION sys"), 0);
        ASSERT_EQ(dm_dbms_noexp(("DECLARE c1 CONNECTION FOR DATABASE '" + path + "'").c_str()), 0);
        ASSERT_EQ(sql(with_version() ? "CREATE TABLE customer (cust_id INT NOT NULL PRIMARY KEY, name CHAR(30), ver INT)"
                                     : "CREATE TABLE customer (cust_id INT NOT NULL PRIMARY KEY, name CHAR(30))"),
                  0);
        ASSERT_EQ(sql("CREATE TABLE orders (cust_id INT NOT NULL, order_no INT NOT NULL, item CHAR(30), qty INT,"
                      " PRIMARY KEY (cust_id, order_no))"),
                  0);
        ASSERT_EQ(sql(with_version() ? "INSERT INTO customer VALUES (17, 'Ann', 4)"
                                     : "INSERT INTO customer VALUES (17, 'Ann')"),
                  0);
        ASSERT_EQ(sql(with_version() ? "INSERT INTO customer VALUES (18, 'Bob', 1)"
                                     : "INSERT INTO customer VALUES (18, 'Bob')"),
                  0);
        /* Order 2 goes in before order 1, so insertion order differs from the DM_SORT order:
           sorted, customer 17 has ink first and pens second. */
        ASSERT_EQ(sql("INSERT INTO orders VALUES (17, 2, 'pens', 5)"), 0);
        ASSERT_EQ(sql("INSERT INTO orders VALUES (17, 1, 'ink', 3)"), 0);
        ASSERT_EQ(sql("INSERT INTO orders VALUES (18, 1, 'pads', 7)"), 0);
        /* Commits the starting rows, so a rollback inside a test does not take them away. */
        ASSERT_EQ(dm_dbms("COMMIT"), 0);
    }
    void TearDown() override
    {
        /* The transaction ends first, while the database manager and the engine still have their
           state; the files go last, after everything that may hold them open has been reset. */
        tm_reset();
        dm_state_reset();
        qdb_driver_state_reset();
        qdb_state_reset();
        qdb_io_reset();
        TmTest::TearDown();
        std::error_code ec;
        /* With the error code argument a failed removal does not throw, so a directory left behind
           does not fail the test. */
        std::filesystem::remove_all(dir_, ec);
    }
    /* The customer table view with a version column "ver". */
    virtual bool with_version() const { return false; }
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
        /* sm_bi_initialize takes no arguments, so the name of the view to prepare is stored
           beforehand: customer for the first call, then orders, with its server view and link, for
           the second. */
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
        /* The occurrence is set back to 1 with each change of view, so a row number used for the
           previous view does not carry over. */
        sm_tm_iset(TM_OCC, 1);
    }
    static std::string text(const char *field, int occ = 1)
    {
        /* Starts out empty, because the result of the read is not checked. */
        char buffer[256] = "";
        sm_i_getfield(buffer, field, occ);
        return buffer;
    }
    Scene b_;
    /* ver_ stays null unless with_version answers true. */
    WIDGET_REC *cust_, *name_, *no_, *item_, *qty_, *ver_ = nullptr;
    TVIEW_REC *customer_, *orders_;
    std::string dir_;
};

#endif
