/*
 * common_test.cpp - the common model end to end on the built-in engine:
 * START and SELECT fill the arrays, typing makes before-images, SAVE sends
 * the UPDATE, INSERT and DELETE each changed occurrence asks for and
 * commits; and the steps of the model in their order.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "korv/bitop.h"
#include "korv/foundation/installed.h"
#include "korv/model/datacells.h"
#include "korv/model/arrays.h"
#include "korv/model/syncgroups.h"
#include "korv/model/wrap.h"
#include "korv/qdb/qdbcells.h"
#include "korv/tm/tmexport.h"
#include "korv/props.h"
#include "korv/props/cells.h"
#include "korv/tm/tmstart.h"
#include "korv/tm/tmxa.h"
#include "dmlibs.h"
#include "tm_db_fixture.h"
#include "tmstream.h"
#include "props_cells.h"

namespace {
using Texts = std::vector<std::string>;

/* The statements the manager runs, recorded on their way to the engine. */
Texts &ran()
{
    // One list for the whole program, so that a recording function without access to the fixture
    // can reach it; SetUp empties it for each test.
    static Texts t;
    return t;
}
} // namespace

// Joins the transaction manager, the common model and the built-in engine for the tests on
// customers and their orders. A typical test puts a customer number, gives START and SELECT,
// changes fields, gives SAVE, and then reads the database anew through stored(). Field changes
// reach the manager through the data_change cell, so that plain sm_i_putfield calls make
// before-images as typing does.
class TmCommon : public TmDb {
  protected:
    void SetUp() override
    {
        // The base has to run first: the widgets, the table views and the screen used below come
        // from it.
        TmDb::SetUp();
        // Without this the fields would change unseen: no image would be made, and a SAVE would
        // find nothing to send.
        data_cells().data_change = tm_notify;
        qdb_install();
        /* the engine's own model reaches the manager as start-up joins it */
        QdbModelCells &c = qdb_model_cells();
        c.tm_inquire = sm_tm_inquire;
        // A small function in between gives this cell the exact type it asks for; the plain
        // functions next to it fit as they are.
        c.tm_pinquire = [](int a) -> const char * { return sm_tm_pinquire(a); };
        c.tm_iset = sm_tm_iset;
        c.tm_push_model_event = sm_tm_push_model_event;
        c.tm_update_pkey = sm_tm_update_pkey;
        c.bi_compare = sm_bi_compare;
        // The cell expects a number back, so the call is wrapped and answers 0.
        c.tm_msg_count_error = [](const char *tag, int message, int number) {
            sm_tm_msg_count_error(tag, message, number);
            return 0;
        };
        c.gen_sql_info = dm_gen_sql_info;
        c.exec_sql = dm_exec_sql;
        c.free_sql_info = dm_free_sql_info;
        // A derived fixture chooses the size by overriding rows_held(); the call reaches the
        // override because SetUp runs on the finished object. With 0 no array is attached and the
        // columns keep just their shown elements. All three get the same size, as their rows have
        // to match.
        if (int held = rows_held())
            for (WIDGET_REC *w : {no_, item_, qty_}) {
                ASSERT_NE(array_info_attach(w, held, 0, 1), nullptr);
                ASSERT_EQ(array_scroll_init(widget_array(w)), 0);
            }
        // Ties the three columns into rows: deleting or inserting an occurrence of order_no moves
        // item and qty along with it. The arrays are attached before this, so the group takes them
        // at their final size.
        SYNC_REC *g = sync_group_new_named(b_.screen(), "rows");
        ASSERT_NE(g, nullptr);
        for (WIDGET_REC *w : {no_, item_, qty_})
            ASSERT_EQ(sync_group_add_array(g, w), 0);
        // Makes the customer number typed on the screen the condition of the SELECT: "17" brings
        // that customer and, through the link, its orders.
        prop(cust_, DM_INWHERE, "Y");
        ran().clear();
    }
    /* The order rows an array holds; 0: only the four shown. */
    virtual int rows_held() const { return 0; }
    // The cells are emptied before the base takes the screen down, so that field changes made on
    // the way no longer reach the manager.
    void TearDown() override
    {
        qdb_model_cells() = QdbModelCells{};
        data_cells().data_change = nullptr;
        TmDb::TearDown();
    }
    /* The orders shown, "no|item|qty" per row with data. */
    Texts orders()
    {
        Texts out;
        // Stops at the first row without an order number and never goes past the fourth. A gap
        // hides the rows below it, and a customer with seven orders shows four.
        for (int occ = 1; occ <= 4 && !text("order_no", occ).empty(); ++occ)
            out.push_back(text("order_no", occ) + "|" + text("item", occ) + "|" + text("qty", occ));
        return out;
    }
    /* What the database holds for a customer, read by a fresh transaction. */
    Texts stored(const char *cust)
    {
        // Ends whatever transaction the test has left open, so that the rows come from the
        // database and not from the screen. It leaves t2 running, which a second call finishes in
        // the same way. EXPECT is used because ASSERT cannot return from a function that gives
        // back a value.
        EXPECT_EQ(sm_tm_command("FINISH"), 0);
        // Old rows are cleared first; any that stayed on the screen would otherwise pass for
        // stored ones.
        for (const char *f : {"order_no", "item", "qty"})
            sm_n_clear_array(f);
        sm_n_putfield("name", "");
        sm_n_putfield("cust_id", cust);
        EXPECT_EQ(sm_tm_command("START t2"), 0);
        EXPECT_EQ(sm_tm_command("SELECT"), 0);
        return orders();
    }
};

/* A statement the database manager refuses: the user is told in the
   manager's own words, not only that the transaction failed. */
TEST_F(TmCommon, AFailedStatementIsToldInTheDatabaseManagersWords)
{
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    // The connection is closed behind the transaction's back, so the next statement is bound to
    // fail in the database manager.
    ASSERT_EQ(dm_dbms("CLOSE CONNECTION c1"), 0);
    shown().clear();
    EXPECT_NE(sm_tm_command("SELECT"), 0);
    ASSERT_FALSE(shown().empty());
    // Takes the last message shown and cuts out each occurrence of the two general texts.
    // Something other than blanks must remain, and that is the part which tells the user what went
    // wrong.
    std::string said = shown().back(), rest = said;
    for (const char *bare : {tm_error_code_text(DM_TM_ERR_GENERAL), tm_error_code_text(DM_TM_ERR_DBI)})
        for (size_t at; bare && (at = rest.find(bare)) != std::string::npos;)
            rest.erase(at, std::strlen(bare));
    EXPECT_NE(rest.find_first_not_of(' '), std::string::npos) << "told only \"" << said << "\"";
}

TEST_F(TmCommon, SelectFillsTheArraysAndSaveSendsEachChange)
{
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0) << (shown().empty() ? "" : shown()[0]);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(text("name"), "Ann");
    EXPECT_EQ(orders(), (Texts{"1|ink|3", "2|pens|5"}));
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
    TM_TV_INFO *info = tm_tv_info_of(orders_);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->images_first, nullptr) << "the fetched rows have no image yet";

    /* typing makes one image, further typing only resets its status */
    ASSERT_EQ(sm_i_putfield("qty", 2, "9"), 0);
    ASSERT_EQ(sm_i_putfield("qty", 2, "12"), 0);
    ASSERT_NE(info->images_first, nullptr);
    EXPECT_EQ(info->images_first, info->images_last);
    EXPECT_EQ(info->images_first->occ, 2);
    EXPECT_STREQ(sm_i_get_bi_data("qty", 2), "5");

    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 1);
    EXPECT_EQ(info->images_first, nullptr) << "a saved change leaves no image";
    EXPECT_EQ(stored("17"), (Texts{"1|ink|3", "2|pens|12"}));
    // Customer 18 is read as well, to show that the UPDATE touched no rows but those of 17.
    EXPECT_EQ(stored("18"), (Texts{"1|pads|7"}));
}

TEST_F(TmCommon, NewRowsAreInsertedAndDeletedRowsDeletedByTheirImage)
{
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    /* a new third row holding what SQL would read as its own syntax */
    ASSERT_EQ(sm_i_putfield("order_no", 3, "3"), 0);
    // A quote, a comment mark, a semicolon and a percent sign: the text has to arrive in the table
    // as it is, which it does only if it is sent as data and not as part of the statement.
    ASSERT_EQ(sm_i_putfield("item", 3, "it's -- ; 100%"), 0);
    ASSERT_EQ(sm_i_putfield("qty", 3, "1"), 0);
    /* the first row deleted: it becomes deleted image 1 */
    ASSERT_GE(sm_o_doccur(widget_fldno(no_), 1, 1), 0);
    EXPECT_EQ(orders(), (Texts{"2|pens|5", "3|it's -- ; 100%|1"}));
    TM_TV_INFO *info = tm_tv_info_of(orders_);
    EXPECT_EQ(info->deleted_images, 1);
    // Deleted rows are no longer on the screen, so their images are asked for by negative numbers:
    // -1 is deleted image 1, which still holds the key needed for the DELETE.
    EXPECT_STREQ(sm_i_get_bi_data("order_no", -1), "1");

    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    EXPECT_EQ(stored("17"), (Texts{"2|pens|5", "3|it's -- ; 100%|1"}));
}

TEST_F(TmCommon, NothingChangedSavesNothing)
{
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 0);
    EXPECT_EQ(stored("17"), (Texts{"1|ink|3", "2|pens|5"}));
}

TEST_F(TmCommon, ANewCustomerWithItsOrdersIsInserted)
{
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("NEW"), 0);
    EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_NEW_MODE);
    ASSERT_EQ(sm_n_putfield("cust_id", "20"), 0);
    ASSERT_EQ(sm_n_putfield("name", "Cy"), 0);
    ASSERT_EQ(sm_i_putfield("order_no", 1, "1"), 0);
    ASSERT_EQ(sm_i_putfield("item", 1, "tape"), 0);
    ASSERT_EQ(sm_i_putfield("qty", 1, "2"), 0);
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    // One customer and one order. The order's customer number is not put in by the test: it comes
    // from the parent row, or stored("20") would not find the order.
    EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 2);
    EXPECT_EQ(stored("20"), (Texts{"1|tape|2"}));
    EXPECT_EQ(text("name"), "Cy");
}

/* The order rows scroll: twelve held, four shown. */
class TmScrolling : public TmCommon {
  protected:
    int rows_held() const override { return 12; }
    /* Occurrences 1 to 12 of a field, "-" for an empty one. */
    static std::string column(const char *field)
    {
        // Unlike orders() this goes over all twelve occurrences and marks the empty ones, so a row
        // left behind after a gap is seen too.
        std::string out;
        for (int occ = 1; occ <= 12; ++occ)
            out += (occ > 1 ? " " : "") + (text(field, occ).empty() ? std::string("-") : text(field, occ));
        return out;
    }
};

/* A number not stored yet after a customer with more rows than are shown:
   every row is cleared, those out of sight too, though the styles protect
   the keys of the rows fetched from clearing. */
TEST_F(TmScrolling, ANewCustomerAfterOneWithManyRowsStartsWithNoRows)
{
    // Adds orders 3 to 9 to the two already stored: nine rows, of which five are out of sight.
    for (int n = 3; n <= 9; ++n)
        ASSERT_EQ(sql("INSERT INTO orders VALUES (17, " + std::to_string(n) + ", 'item" + std::to_string(n) +
                      "', " + std::to_string(n) + ")"),
                  0);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    dm_enable_styles();
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_EQ(column("order_no"), "1 2 3 4 5 6 7 8 9 - - -");
    // Confirms what the test rests on: the key of row 9, out of sight, really is protected from
    // clearing. Otherwise the empty columns below would prove little.
    ASSERT_GT(sm_o_bitop(widget_fldno(no_), 9, BIT_TST, N_CPROTECT), 0);
    // The first round starts from nine fetched rows, the second from the empty screen that the
    // first one leaves; both must end with nothing.
    for (int round = 1; round <= 2; ++round) {
        ASSERT_EQ(sm_tm_command("FORCE_CLOSE"), 0);
        ASSERT_EQ(sm_n_putfield("cust_id", "20"), 0);
        ASSERT_EQ(sm_tm_command("SELECT"), 0);
        EXPECT_EQ(sm_tm_inquire(TM_OCC_COUNT), 0);
        for (const char *field : {"order_no", "item", "qty"})
            EXPECT_EQ(column(field), "- - - - - - - - - - - -") << field << ", round " << round;
        TM_TV_INFO *info = tm_tv_info_of(orders_);
        EXPECT_EQ(info->images_first, nullptr) << "round " << round;
        EXPECT_EQ(info->deleted_images, 0) << "round " << round;
    }
    // The rows have to be gone, not merely blank, so the number of occurrences is asked for as
    // well.
    for (const char *field : {"order_no", "item", "qty"})
        EXPECT_EQ(sm_n_num_occurs(field), 0) << field;
}

TEST_F(TmCommon, AFailedStatementRollsTheWholeSaveBack)
{
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    // A good change goes first: its UPDATE runs before the INSERT that fails, so there is
    // something to take back.
    ASSERT_EQ(sm_i_putfield("qty", 1, "8"), 0);
    /* a second row with the key of the first breaks the primary key */
    ASSERT_EQ(sm_i_putfield("order_no", 3, "2"), 0);
    ASSERT_EQ(sm_i_putfield("item", 3, "twin"), 0);
    EXPECT_NE(sm_tm_command("SAVE"), 0);
    EXPECT_EQ(stored("17"), (Texts{"1|ink|3", "2|pens|5"})) << "the update went back with the failed insert";
}

TEST_F(TmCommon, TheStepsOfASelectAndOfASave)
{
    // Both are static because the recorder is installed as a plain function: its lambda may
    // capture nothing, but it can use statics.
    static Texts *steps = &ran();
    // Notes the event and hands it on to the real model, whose answer it returns, so the command
    // runs as it would without the recorder.
    static int (*recorder)(int) = [](int event) {
        steps->push_back(sm_tm_event_name(event));
        return dm_common_model(event);
    };
    // Installed under the model's own name, so the manager calls the recorder wherever it would
    // have called the model.
    FNC_ENTRY rows[] = {
        {const_cast<char *>("dm_common_model(i)"), reinterpret_cast<sm_func_t>(recorder), 0, CALL_PROTO, 0, 0},
    };
    int count = 1;
    sm_install(LIST_PROTO, rows, &count);
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    // Drops the events of the START, which are not part of the steps compared.
    ran().clear();
    ASSERT_EQ(sm_tm_command("SELECT customer TV_ONLY"), 0);
    // TV_ONLY leaves out the orders, so this is the chain of a single table view. Most of these
    // steps are not raised by the command itself but queued by the model, each after the one
    // before it.
    Texts want = {"TM_PRE_SELECT", "TM_SELECT", "TM_GET_SEL_CURSOR", "TM_PREPARE_CONTINUE", "TM_TEST_ERROR",
                  "TM_SEL_GEN", "TM_SEL_BUILD_PERFORM", "TM_TEST_ERROR", "TM_SEL_CHECK", "TM_POST_SELECT"};
    EXPECT_EQ(ran(), want);
    EXPECT_STREQ(sm_tm_pinquire(TM_SV_SELECT_CURSOR), "dm_common_0");

    ASSERT_EQ(sm_n_putfield("name", "Anne"), 0);
    ran().clear();
    ASSERT_EQ(sm_tm_command("SAVE customer TV_ONLY"), 0);
    Texts update;
    // Goes true at TM_UPDATE and stays so; the loop ends at TM_INSERT. What is collected in
    // between are the steps of one UPDATE, without those of the DELETE before it.
    bool in = false;
    for (const std::string &e : ran()) {
        in = in || e == "TM_UPDATE";
        if (in && e != "TM_INSERT" && e.rfind("TM_SAVE_ENDING", 0) != 0)
            update.push_back(e);
        if (e == "TM_INSERT")
            break;
    }
    EXPECT_EQ(update, (Texts{"TM_UPDATE", "TM_GET_SAVE_CURSOR", "TM_SAVE_BEGIN", "TM_UPDATE_DECLARE", "TM_TEST_ERROR",
                             "TM_UPDATE_EXEC", "TM_TEST_ONE_ROW"}));
    EXPECT_EQ(dm_common_model(TM_SAVE_CHECK), TM_UNSUPPORTED);
}

TEST_F(TmCommon, OverlongCursorNamesFailEveryCall)
{
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    tm_attr_store_text(TM_SAVE_CURSOR, std::string(32, 'c').c_str());
    // The queue is emptied first, so that the 0 taken from it below can only mean that the refused
    // call added nothing.
    sm_tm_clear_model_events();
    EXPECT_EQ(dm_common_model(TM_FINISH), TM_FAILURE);
    EXPECT_EQ(sm_tm_pop_model_event(), 0) << "nothing was queued";
    // The long name would make the model fail its later events too, among them those of the
    // transaction's end.
    tm_attr_store_text(TM_SAVE_CURSOR, "");
}

/* ---- export and import ---- */

namespace {
// Receives whatever an export writes. Nothing empties it by itself, so each test clears it before
// the export it wants to look at.
std::string g_sink;
// Takes all the bytes offered and says so by returning their count; the stream argument is not
// needed.
int sink_write(void *, const char *bytes, int count)
{
    g_sink.append(bytes, static_cast<size_t>(count));
    return count;
}
// Accepts at most four bytes of a call and admits it in the return value. An export must take that
// as a failure, not go on as if all had been written.
int short_write(void *, const char *, int count) { return count > 4 ? 4 : count; }
struct Source {
    std::string bytes;
    size_t pos = 0;
};
// Hands out up to count bytes from where the last call stopped, and 0 once the text is used up.
// With 10 bytes left and a request for 64 it copies 10 and moves pos to the end. pos never passes
// the end, so the subtraction cannot wrap around.
int source_read(void *stream, char *buffer, int count)
{
    auto *s = static_cast<Source *>(stream);
    size_t n = std::min(static_cast<size_t>(count), s->bytes.size() - s->pos);
    std::memcpy(buffer, s->bytes.data() + s->pos, n);
    s->pos += n;
    return static_cast<int>(n);
}
} // namespace

TEST(TmStream, IntegersAndTextsInTheirWrittenForm)
{
    // A number is written as hex digits after one leading digit that gives their count less one,
    // with 8 added when the number is negative. 255 is ff, two digits, hence 1ff; -300 is 12c with
    // a minus, three digits, hence 8 + 2 = a and then 12c.
    struct Case {
        long value;
        const char *bytes;
    } cases[] = {{0, "00"}, {10, "0a"}, {255, "1ff"}, {-1, "81"}, {4096, "31000"}, {-300, "a12c"}};
    for (const Case &c : cases) {
        std::string out;
        tm_stream_put_int(out, c.value);
        EXPECT_EQ(out, c.bytes) << c.value;
    }
    std::string out;
    // A text is its length in the same form and then its bytes. Null has the length -1, written
    // 81, which keeps it apart from the empty text, 00; "it's" gives 04it's.
    tm_stream_put_text(out, nullptr);
    tm_stream_put_text(out, "");
    tm_stream_put_text(out, "it's");
    EXPECT_EQ(out, "810004it's");
}

TEST(TmStream, DamagedStreamsAreRefused)
{
    // One table view "orders" with the member qty and the rows 1 to 3. "u02" stands for the first
    // two rows together and "d019" for the third, a text of length 1, "9". This is why two entries
    // cover three rows.
    const std::string good = "T06orders\nO0100\nS0103\nN03qty\nu02\nd019\nE\nt\n";
    TmStreamTransaction t;
    size_t pos = 0;
    ASSERT_TRUE(tm_stream_parse_transaction(good, &pos, t));
    // The position must end right behind the transaction, as a stream can hold several and the
    // next would be read from there.
    EXPECT_EQ(pos, good.size());
    ASSERT_EQ(t.tvs.size(), 1u);
    EXPECT_EQ(t.tvs[0].occs.size(), 2u);
    EXPECT_EQ(t.tvs[0].occs[1].lines[0].text, "9");
    const char *bad[] = {
        "T06orders\nO0100\nS0103\n",          /* cut short */
        "T06orders\nE\nt\n",                   /* no "O" record */
        "T09orders\nO0100\nE\nt\n",            /* a length beyond the record */
        "T06orders\nO0100\nS0301\nE\nt\n",     /* a range that ends before it begins */
        "T06orders\nO0100\nd019\nE\nt\n",      /* an occurrence line without members */
        "T06orders\nO0G00\nE\nt\n",            /* not a hex digit */
        "T06orders\nO7fffffffff00\nE\nt\n",    /* a number beyond 32 bits */
        "T2000000000x\nO0100\nE\nt\n",         /* a name longer than 31 */
    };
    // Each damaged text differs from a good one in one point. A new result and a position of 0
    // keep the cases independent of each other.
    for (const char *b : bad) {
        TmStreamTransaction out;
        size_t p = 0;
        EXPECT_FALSE(tm_stream_parse_transaction(b, &p, out)) << b;
    }
}

TEST_F(TmCommon, AnExportWritesOnlyWhatDiffersFromTheDatabase)
{
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    // Row 1 stays as fetched while row 2 gets an image with the old quantity 5. The export below
    // thus has one row of each kind to write.
    ASSERT_EQ(sm_i_putfield("qty", 2, "9"), 0);
    g_sink.clear();
    ASSERT_EQ(tm_export_tv_stream(nullptr, sink_write, 0, "orders"), 0);
    /* the fetched first row is one skipped run; the second carries the
       changed quantity and marks the rest as its image's */
    EXPECT_EQ(g_sink.rfind("T06orders\nO", 0), 0u) << g_sink;
    EXPECT_NE(g_sink.find("\nS0102\n"), std::string::npos) << g_sink;
    // The two numbers after D are 81, which is -1, and 02: the status of the image and its
    // occurrence.
    EXPECT_NE(g_sink.find("\nD8102\n"), std::string::npos) << "an undetermined image of occurrence 2: " << g_sink;
    // Read by member, in the order of the N lines: u01 skips row 1; in row 2 the two i lines say
    // that order_no and item are as in the image, and d019 gives the new quantity 9.
    EXPECT_NE(g_sink.find("\nN08order_no\nN04item\nN03qty\nu01\ni\ni\nd019\nE\nt\n"), std::string::npos) << g_sink;

    g_sink.clear();
    ASSERT_EQ(tm_export_tv_stream(nullptr, sink_write, 1, "orders"), 0);
    // Forced, so row 1 is written out as 1, ink, 3 and row 2 as 2, pens, 9, each text with its
    // length in front: d03ink is three bytes long.
    EXPECT_NE(g_sink.find("N03qty\nd011\nd03ink\nd013\nd012\nd04pens\nd019\nE\nt\n"), std::string::npos)
        << "forced: every occurrence, every member: " << g_sink;
    EXPECT_EQ(tm_export_tv_stream(nullptr, short_write, 0, "orders"), -1) << "a short write is a failure";
    EXPECT_EQ(tm_export_tv_stream(nullptr, sink_write, 0, "nowhere"), -1);
}

TEST_F(TmCommon, AnImportBringsTheChangesBackAndTheSaveSendsThem)
{
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_EQ(sm_i_putfield("qty", 2, "9"), 0);
    g_sink.clear();
    ASSERT_EQ(sm_tm_export_data(nullptr, sink_write, 1), 0);

    /* the screen as a fresh select leaves it (the changes dropped without
       a question), then the stream */
    ASSERT_EQ(sm_tm_command("FORCE_CLOSE"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(orders(), (Texts{"1|ink|3", "2|pens|5"}));
    Source source{g_sink};
    ASSERT_EQ(sm_tm_import_data(&source, source_read), 0);
    EXPECT_EQ(orders(), (Texts{"1|ink|3", "2|pens|9"}));
    TM_TV_INFO *info = tm_tv_info_of(orders_);
    ASSERT_NE(info->images_first, nullptr);
    // The import writes fields, and field changes normally make images. The one image here is that
    // of the stream, with the old value 5, so that the SAVE sends a single UPDATE of the right
    // row.
    EXPECT_EQ(info->images_first, info->images_last) << "the import made no image of its own";
    EXPECT_STREQ(sm_i_get_bi_data("qty", 2), "5");
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    EXPECT_EQ(stored("17"), (Texts{"1|ink|3", "2|pens|9"}));
}

TEST_F(TmCommon, AWordWrappedMemberTravelsWholeWithItsFirstRow)
{
    model_wrap_install();
    WIDGET_REC *memo = b_.widget(18, 1, 12, "memo", 3);
    for (int k = 0; k < 3; ++k)
        memo->elements[k].flags[1] |= 0x40; /* word wrap */
    // Nine occurrences behind three shown lines leave room for the text however it wraps.
    ASSERT_NE(array_info_attach(memo, 9, 0, 1), nullptr);
    ASSERT_EQ(array_scroll_init(widget_array(memo)), 0);
    TVIEW_REC *notes = b_.tview("notes", {memo});
    prop(memo, DM_COLUMN, "memo");
    prop(notes, DM_TBLNAME, "notes");
    prop(link(b_, 19, "cust_notes", "customer", "notes"), DM_LTYPE, "srv");
    // The scene is brought up again, since the memo, its table view and its link were added after
    // SetUp had shown it.
    use(b_);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    const std::string text = "a note that wraps over three short lines";
    ASSERT_EQ(sm_pwrap(widget_fldno(memo), text.c_str()), 0);
    ASSERT_GT(sm_num_occurs(widget_fldno(memo)), 2) << "the text takes several lines";
    g_sink.clear();
    ASSERT_EQ(tm_export_tv_stream(nullptr, sink_write, 1, "notes"), 0);
    // Builds the expected record with the stream's own text writer, so the length in front is
    // right without being counted by hand.
    std::string whole = "N04memo\nd";
    tm_stream_put_text(whole, text.c_str());
    size_t at = g_sink.find(whole + "\n");
    ASSERT_NE(at, std::string::npos) << "the first row carries the whole text: " << g_sink;
    std::string rest = g_sink.substr(at + whole.size() + 1);
    std::string others;
    // One "w" line for each further occurrence. They carry no text, because row 1 already has all
    // of it and the import must not write it twice.
    for (int k = 2; k <= sm_num_occurs(widget_fldno(memo)); ++k)
        others += "w\n";
    EXPECT_EQ(rest, others + "E\nt\n") << "the other rows are only marked";

    // Emptied so that the text read back below can come only from the stream.
    ASSERT_EQ(sm_1clear_array(widget_fldno(memo)), 0);
    Source source{g_sink};
    ASSERT_EQ(tm_import_tv_stream(&source, source_read, "notes"), 0);
    char back[128] = "";
    int n = sm_gwrap(back, widget_fldno(memo), sizeof back);
    // The count may be zero or negative when nothing is read; without the guard a negative one
    // would turn into a huge length.
    EXPECT_EQ(std::string(back, static_cast<size_t>(n > 0 ? n : 0)), text);
}

TEST_F(TmCommon, ATruncatedImportIsRefusedAndChangesNothing)
{
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_EQ(sm_i_putfield("qty", 2, "9"), 0);
    g_sink.clear();
    ASSERT_EQ(sm_tm_export_data(nullptr, sink_write, 1), 0);
    ASSERT_EQ(sm_tm_command("FORCE_CLOSE"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    // Makes an unsaved change after the export, so the screen has both a text and an image that a
    // refused import could damage.
    ASSERT_EQ(sm_i_putfield("item", 1, "nib"), 0);
    TM_TV_INFO *info = tm_tv_info_of(orders_);
    TM_BI_IMAGE *image = info->images_first;
    ASSERT_NE(image, nullptr);
    // Cuts off the last byte, half of the stream, and all but three bytes. Even with a single byte
    // missing nothing may be applied, so the stream must be read to its end before the first field
    // is written.
    for (size_t cut : {g_sink.size() - 1, g_sink.size() / 2, size_t{3}}) {
        Source source{g_sink.substr(0, cut)};
        EXPECT_EQ(sm_tm_import_data(&source, source_read), -1) << cut;
        EXPECT_EQ(orders(), (Texts{"1|nib|3", "2|pens|5"})) << cut;
        // The very same image has to be there, not an equal one made again.
        EXPECT_EQ(info->images_first, image) << cut;
        EXPECT_EQ(image->occ, 1);
    }
    // This stream is well formed; it is refused because of the table view it names, not for its
    // form.
    Source other{"T08nowhere\nO0100\nE\nt\n"};
    EXPECT_EQ(sm_tm_import_data(&other, source_read), -1) << "a table view the transaction does not have";
}

TEST_F(TmCommon, ContinueBringsTheNextRowsOfTheSelect)
{
    // Brings customer 17 to seven orders. The four shown take the first part, and three are left
    // for the CONTINUE.
    for (int n = 3; n <= 7; ++n)
        ASSERT_EQ(sql("INSERT INTO orders VALUES (17, " + std::to_string(n) + ", 'item" + std::to_string(n) +
                      "', " + std::to_string(n) + ")"),
                  0);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    EXPECT_EQ(orders(), (Texts{"1|ink|3", "2|pens|5", "3|item3|3", "4|item4|4"}));
    EXPECT_EQ(sm_tm_command("CONTINUE orders"), 0) << (shown().empty() ? "" : shown().back());
    // Order 4 must leave the fourth row, although only three rows came to replace the four shown.
    EXPECT_EQ(orders(), (Texts{"5|item5|5", "6|item6|6", "7|item7|7"}));
    EXPECT_EQ(sm_tm_inquire(TM_OCC_COUNT), 3);
    /* the rows now shown are the ones a change is saved against */
    ASSERT_EQ(sm_i_putfield("qty", 1, "50"), 0);
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 1);
    // The fresh SELECT begins at the first order again, and orders() shows no more than four rows.
    Texts after = stored("17");
    EXPECT_EQ(after.size(), 4u);
}

TEST_F(TmCommon, ContinueUpAndTopNeedTheFetchDirectionsThatAllowThem)
{
    for (int n = 3; n <= 7; ++n)
        ASSERT_EQ(sql("INSERT INTO orders VALUES (17, " + std::to_string(n) + ", 'item" + std::to_string(n) +
                      "', " + std::to_string(n) + ")"),
                  0);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    // Refused while the screen has no fetch directions set, and the rows already shown stay where
    // they are.
    EXPECT_NE(sm_tm_command("CONTINUE_TOP orders"), 0);
    EXPECT_EQ(orders().front(), "1|ink|3");

    ASSERT_EQ(sm_tm_command("FINISH"), 0);
    // Set between two transactions, so the START that follows already finds it.
    prop(b_.screen(), DM_FETCH_DIRECTIONS, "Up/Down-all modes");
    ASSERT_EQ(sm_tm_command("START t2"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_EQ(sm_tm_command("CONTINUE_DOWN orders"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_EQ(orders().front(), "5|item5|5");
    ASSERT_EQ(sm_tm_command("CONTINUE_TOP orders"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_EQ(orders(), (Texts{"1|ink|3", "2|pens|5", "3|item3|3", "4|item4|4"}));
    // The last fetch is checked by its last row: order 7 must be at the bottom, whichever rows
    // stand above it.
    ASSERT_EQ(sm_tm_command("CONTINUE_BOTTOM orders"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_EQ(orders().back(), "7|item7|7");
}

// Runs on the same tables with a version column added, which shows in the field "ver".
class TmVersion : public TmCommon {
  protected:
    bool with_version() const override { return true; }
};

TEST_F(TmVersion, ASaveShowsTheVersionsTheDatabaseNowHolds)
{
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_EQ(text("ver"), "4");
    ASSERT_EQ(sm_n_putfield("name", "Anne"), 0);
    ASSERT_EQ(sm_tm_command("SAVE"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_EQ(text("ver"), "5") << "the updated row's version, one up";
    /* a second change is saved against the new version */
    ASSERT_EQ(sm_n_putfield("name", "Annie"), 0);
    // The first SAVE raised the stored version from 4 to 5. This one works only because the screen
    // took over the 5 as well; an UPDATE that still asked for version 4 would find no row.
    ASSERT_EQ(sm_tm_command("SAVE"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_EQ(text("ver"), "6");
    EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 1);
}

TEST_F(TmCommon, ChildrenOfDeletedOrMovedRowsFollowThem)
{
    WIDGET_REC *note = b_.widget(20, 1, 20, "note_text");
    TVIEW_REC *notes = b_.tview("notes", {note});
    member(note, "txt");
    prop(notes, DM_TBLNAME, "notes");
    // Orders is now a parent itself: notes hangs below it by a sequential link on order_no, and so
    // belongs to one of its rows at a time.
    WIDGET_REC *l = link(b_, 21, "order_notes", "orders", "notes");
    prop(l, DM_LTYPE, "seq");
    prop(l, DM_RELATIONS, "order_no order_no join");
    ASSERT_EQ(sql("CREATE TABLE notes (order_no INT, txt CHAR(20))"), 0);
    for (int n = 3; n <= 4; ++n)
        ASSERT_EQ(sql("INSERT INTO orders VALUES (17, " + std::to_string(n) + ", 'x', 1)"), 0);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << (shown().empty() ? "" : shown().back());
    TM_TV_INFO *child = tm_tv_info_of(notes);
    TM_TV_INFO *info = tm_tv_info_of(orders_);
    ASSERT_NE(child, nullptr);
    // Set by hand as if the notes shown were those of order row 2; the steps below follow this
    // number as rows above it go and come.
    child->parenting_occ = 2;
    ASSERT_GE(sm_o_doccur(widget_fldno(no_), 1, 1), 0);
    EXPECT_EQ(child->parenting_occ, 1) << "a row deleted above moves it up";
    EXPECT_EQ(info->deleted_images, 1);
    ASSERT_GT(sm_o_ioccur(widget_fldno(no_), 1, 1), 0);
    EXPECT_EQ(child->parenting_occ, 2) << "a row inserted above moves it down";
    child->parenting_occ = 3;
    // Removes rows 3 and 4 together, the parent row among them. Image 1 exists from the first
    // deletion, so these become images 2 and 3. A negative parenting_occ then names a deleted
    // image in place of a row on the screen.
    ASSERT_GE(sm_o_doccur(widget_fldno(no_), 3, 2), 0);
    EXPECT_EQ(info->deleted_images, 3);
    /* occurrence 4 is deleted first (deleted image 2), occurrence 3 next */
    EXPECT_EQ(child->parenting_occ, -3);
}

TEST_F(TmCommon, TheStartHandsTheModelServicesToTheDatabaseManager)
{
    ASSERT_EQ(dm_dbi6_init(), 0);
    const auto *table = static_cast<const intptr_t *>(dm_model_services());
    ASSERT_NE(table, nullptr);
    // The first word is the size of the whole table in bytes: four words in front and 63 pointers.
    // With 8-byte pointers that is 32 + 504 = 536, with 4-byte ones 16 + 252 = 268.
    EXPECT_EQ(table[0], static_cast<intptr_t>(4 * sizeof(intptr_t) + 63 * sizeof(void *)));
    EXPECT_EQ(table[1], 7);
    EXPECT_EQ(table[2], 79);
    EXPECT_EQ(table[3], 0);
    // The functions begin right behind the four leading words. They are found by position alone,
    // so moving one entry would make the database manager call a different function.
    const auto *slots = reinterpret_cast<void (*const *)(void)>(table + 4);
    EXPECT_EQ(slots[3], reinterpret_cast<void (*)(void)>(dm_dbms));
    EXPECT_EQ(slots[8], reinterpret_cast<void (*)(void)>(dm_cursor_select));
    EXPECT_EQ(slots[12], nullptr);
    EXPECT_EQ(slots[40], reinterpret_cast<void (*)(void)>(sm_tm_curinfo_get));
    EXPECT_EQ(slots[41], reinterpret_cast<void (*)(void)>(sm_tm_curinfo_store));
    // Slot 12 is the one that stays null; all the others must be filled.
    for (int i = 0; i < 63; ++i)
        EXPECT_TRUE(i == 12 || slots[i] != nullptr) << "slot " << i;
    EXPECT_EQ(slots[44], reinterpret_cast<void (*)(void)>(sm_tm_inquire));
    EXPECT_EQ(slots[62], reinterpret_cast<void (*)(void)>(sm_xa_rollback));
}

TEST_F(TmCommon, AScreenStreamWritesTheDefaultTransactionWithoutItsName)
{
    // Starts from empty property cells and fills them before the screen function uses them; the
    // same reset at the end leaves nothing for later tests.
    props_reset();
    ASSERT_EQ(props_install(), 0);
    props_model_cells_fill();
    b_.screen()->screen_id = 3;
    sm_ffree(b_.screen()->name);
    b_.screen()->name = sm_strdup("cust.scr");
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    // Entering the screen starts its default transaction, named from number 3 and "cust.scr" as
    // "3_cust". That name must not be in the stream, so that another run, with another screen
    // number, can read it.
    ASSERT_EQ(tm_notify(5, 128 /* entry */, 0, 0, nullptr), 0);
    ASSERT_NE(sm_tm_find_transaction("3_cust"), nullptr);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    /* under the web layer the members written are marked */
    web_mode_set(1);
    g_sink.clear();
    ASSERT_EQ(sm_tm_export_screen_data(nullptr, sink_write, 1), 0);
    EXPECT_EQ(g_sink.find("3_cust"), std::string::npos) << g_sink;
    EXPECT_EQ(g_sink.rfind("Z", 0), 0u);
    // The mark is an extension block on the widget, and sm_tm_ap_exported reads the same thing by
    // field number. Numbers that belong to no field, such as 0 and 9999, answer 0.
    EXPECT_NE(ext_block_find(qty_->h.extensions, 24), nullptr);
    EXPECT_NE(ext_block_find(cust_->h.extensions, 24), nullptr);
    EXPECT_EQ(sm_tm_ap_exported(widget_fldno(qty_)), 1);
    EXPECT_EQ(sm_tm_ap_exported(widget_fldno(cust_)), 1);
    EXPECT_EQ(sm_tm_ap_exported(0), 0);
    EXPECT_EQ(sm_tm_ap_exported(9999), 0);
    web_mode_set(0);
    // Kept because the next export writes into the same sink.
    std::string stream = g_sink;
    g_sink.clear();
    // Run with web mode off: it removes the marks of the first export and sets none of its own.
    ASSERT_EQ(sm_tm_export_screen_data(nullptr, sink_write, 1), 0);
    EXPECT_EQ(ext_block_find(qty_->h.extensions, 24), nullptr) << "a screen stream starts by clearing the marks";
    EXPECT_EQ(sm_tm_ap_exported(widget_fldno(qty_)), 0);
    /* read back: the screen's own transaction takes it */
    ASSERT_EQ(sm_i_putfield("qty", 1, "99"), 0);
    ASSERT_EQ(sm_tm_command("FORCE_CLOSE"), 0);
    Source source{stream};
    EXPECT_EQ(sm_tm_import_screen_data(&source, source_read), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_STREQ(tm_state().current->name, "3_cust");
    EXPECT_EQ(text("qty", 1), "3");
    props_reset();
}

TEST_F(TmCommon, RowsAStreamLeavesOutAsUnchangedComeBackValidated)
{
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_EQ(sm_i_putfield("qty", 2, "9"), 0);
    g_sink.clear();
    ASSERT_EQ(tm_export_tv_stream(nullptr, sink_write, 0, "orders"), 0);
    EXPECT_NE(g_sink.find("\nu"), std::string::npos) << "row 1 goes as a run: " << g_sink;
    Source source{g_sink};
    // Row 1 carries no text in the stream, only its place in a run. The import marks such a row as
    // validated; row 2 came with a new value and has still to be checked.
    ASSERT_EQ(tm_import_tv_stream(&source, source_read, "orders"), 0);
    EXPECT_GT(sm_o_bitop(widget_fldno(qty_), 1, BIT_TST, N_VALIDED), 0);
    EXPECT_EQ(sm_o_bitop(widget_fldno(qty_), 2, BIT_TST, N_VALIDED), 0);
}

TEST_F(TmCommon, ASortMovesTheImagesWithTheirRows)
{
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    ASSERT_EQ(sm_i_putfield("qty", 2, "9"), 0);
    /* a sort of the rows as the array layer tells it: the new order, then
       the rows rewritten while the notice holds */
    const int order[] = {1, 0};
    DCH_SORT_NOTICE notice{order, 2};
    data_cells().sort_notice = &notice;
    // Request 14 comes before the rows are rewritten and moves the images by the order in the
    // notice. Its result is handed back with request 15, and up to that point field changes make
    // no images.
    int kept = tm_notify(14, 2, 0, 2, &no_->elements[0]);
    // The notice is a local variable, so the pointer to it is taken back as soon as the call that
    // reads it is over.
    data_cells().sort_notice = nullptr;
    // Rewrites each column in the new order, as the array layer would. These are six field
    // changes, and each would count as typing if it came outside the two requests.
    for (auto [field, texts] : {std::pair{"order_no", std::pair{"2", "1"}}, std::pair{"item", std::pair{"pens", "ink"}},
                                std::pair{"qty", std::pair{"9", "3"}}}) {
        ASSERT_EQ(sm_i_putfield(field, 1, texts.first), 0);
        ASSERT_EQ(sm_i_putfield(field, 2, texts.second), 0);
    }
    tm_notify(15, kept, 0, 2, &no_->elements[0]);
    EXPECT_EQ(orders(), (Texts{"2|pens|9", "1|ink|3"}));
    TM_TV_INFO *info = tm_tv_info_of(orders_);
    ASSERT_NE(info->images_first, nullptr);
    EXPECT_EQ(info->images_first, info->images_last) << "rewriting the rows made no image";
    // The image was made for row 2 and now belongs to row 1, still with the old quantity 5. The
    // SAVE thus updates order 2, and order 1 stays as it was.
    EXPECT_EQ(info->images_first->occ, 1);
    EXPECT_STREQ(sm_i_get_bi_data("qty", 1), "5");
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 1);
    EXPECT_EQ(stored("17"), (Texts{"1|ink|3", "2|pens|9"}));
}

TEST_F(TmCommon, AChangeToAWordWrappedFieldIsAChangeToItsOneRow)
{
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    TM_TV_INFO *info = tm_tv_info_of(orders_);
    // Without word wrap each occurrence is a row of its own, so a change in occurrence 3 makes
    // image 3.
    ASSERT_EQ(dm_fld_changed(widget_fldno(item_), 3, 0), 0);
    ASSERT_NE(tm_bi_find(false, 3, info), nullptr) << "an array's change is its occurrence's";
    item_->elements[0].flags[1] |= 0x40; /* the text wraps across the occurrences */
    // With word wrap the occurrences are lines of one text, so the change in occurrence 4 is
    // booked on occurrence 1 and no image 4 appears.
    ASSERT_EQ(dm_fld_changed(widget_fldno(item_), 4, 0), 0);
    EXPECT_EQ(tm_bi_find(false, 4, info), nullptr);
    EXPECT_NE(tm_bi_find(false, 1, info), nullptr);
    item_->elements[0].flags[1] &= static_cast<uint8_t>(~0x40);
}

TEST_F(TmCommon, ValidatingAFieldWithAValidationLinkLooksItsRowUp)
{
    // Two tables share the column item: orders says what was ordered, and items holds the price
    // for the validation to find. Only "pens" is stored there, so the second name typed below has
    // to fail.
    ASSERT_EQ(dm_dbms_noexp("SQL CREATE TABLE items (item CHAR(30) NOT NULL PRIMARY KEY, price INT)"), 0);
    ASSERT_EQ(dm_dbms_noexp("SQL INSERT INTO items VALUES ('pens', 4)"), 0);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    b_.widget(14, 1, 6, "unit", 4);
    WIDGET_REC *price = b_.widget(15, 1, 6, "sprice");
    TVIEW_REC *stock = b_.tview("stock", {price});
    prop(price, DM_COLUMN, "price");
    prop(price, DM_INSELECT, "Y");
    prop(stock, DM_TBLNAME, "items");
    WIDGET_REC *check = link(b_, 16, "item_check", "orders", "stock");
    prop(check, DM_LTYPE, "seq");
    // The join finds the row of items by the text just typed; the lookup then brings its price
    // into unit in the row being validated.
    prop(check, DM_RELATIONS, "item item join");
    prop(check, DM_RELATIONS, "::unit price lookup");
    // This property on the field itself is what sets off the lookup; qty has none, and the last
    // check shows that nothing is looked up for it.
    prop(item_, DM_VALIDATIONLINK, "item_check");
    use(b_);
    ASSERT_EQ(sm_n_putfield("cust_id", "17"), 0);
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << (shown().empty() ? "" : shown().back());
    ASSERT_EQ(sm_i_putfield("item", 3, "pens"), 0);
    ASSERT_EQ(sm_i_putfield("item", 4, "paper clips"), 0);
    int item = widget_fldno(item_);
    /* as validation tells the manager: request 6, field, occurrence, context */
    shown().clear();
    // The three answers of the request: 0 when the row is found or no link asks for one, -1 with a
    // message when there is no such row, and 1 when the field is still empty.
    EXPECT_EQ(tm_notify(6, item, 3, 0, nullptr), 0);
    EXPECT_EQ(text("unit", 3), "4") << "the looked-up column comes into the row validated";
    EXPECT_GT(sm_o_bitop(item, 3, BIT_TST, N_VALIDED), 0);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(tm_notify(6, item, 4, 0, nullptr), -1) << "no such item";
    EXPECT_FALSE(shown().empty()) << "the refusal is shown";
    EXPECT_EQ(text("unit", 4), "");
    EXPECT_EQ(tm_notify(6, item, 5, 0, nullptr), 1) << "nothing typed yet";
    EXPECT_EQ(tm_notify(6, widget_fldno(qty_), 4, 0, nullptr), 0) << "no validation link";
}
