/* Report runs from run texts: a report-format screen from the form list,
   rows from a fake database hook that records every statement, output
   through the text driver into a file. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../rw_fixture.h"
#include "korv/props/chartdesc.h"
#include "installint.h"
#include "korv/bundle.h"
#include "korv/display/status.h"
#include "korv/executive/fieldevents.h"
#include "korv/install.h"
#include "korv/foundation/records.h"
#include "korv/library.h"
#include "../../foundation/volib_fixtures.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/settings.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/addin.h"
#include "korv/model/objects.h"
#include "korv/model/datacells.h"
#include "korv/model/globals.h"
#include "korv/qpl/fnbridge.h"
#include "korv/qpl/qplhooks.h"
#include "korv/qpl/qplinstall.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/report/report.h"
#include "model_cells.h"
#include "rwdriver.h"
#include "rwpicture.h"
#include "korv/props.h"
#include "korv/props/cells.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "rwexec.h"
#include "rwscreen.h"
#include "saved.h"
#include "screen_builder.h"
#include "props_cells.h"
#include "korv/qpl/modelcells.h"
#include "korv/winstack/reset.h"

namespace {

// IMAGE_SIZE is the size that add() pads a screen image to. The other two are answers of
// fake_hook: NOT_HANDLED for request 4, and NO_SUCH_COLUMN as the result code of a DECLARE that
// fails while errors continue.
enum { IMAGE_SIZE = 65520, NOT_HANDLED = -3, NO_SUCH_COLUMN = 53264 };

// A file that cannot be opened gives an empty string, so a missing output and an empty one look
// the same to the tests.
std::string slurp(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/* The fake database: rows of {column: value} per cursor query, and the
   transcript of every statement. */
struct FakeDb {
    // Statements in the order they arrived, failed DECLAREs included. Request 4 and calls without
    // text are left out.
    std::vector<std::string> transcript;
    // The key is the exact text after " CURSOR FOR " as the hook receives it, with field
    // references already replaced: "select orders of 1", not "select orders of :CUST_ID".
    std::map<std::string, std::vector<std::map<std::string, std::string>>> tables; /* by query */
    std::map<std::string, std::string> cursor_query;
    // Index of the next row to deliver, set back to 0 whenever the cursor is declared again.
    std::map<std::string, size_t> cursor_row;
    bool fail_declare = false;
    /* a failed statement answers 0 and leaves its code, as under ONERROR CONTINUE */
    bool errors_continue = false;
};

// The hook is a plain function without a context argument, so it reaches its state through this
// one object. SetUp assigns a fresh FakeDb, which keeps rows and transcripts from passing between
// tests.
FakeDb &db()
{
    static FakeDb d;
    return d;
}

/* The manager's row count, as the real manager sets it. */
void row_count(int n)
{
    DATA_REF ref{};
    // ASSERT_TRUE returns from the function on failure, which is possible because this function
    // returns void. The variable must exist already; SetUp creates it.
    ASSERT_TRUE(global_var_lookup(&ref, "@dmrowcount", 1));
    std::string text = std::to_string(n);
    std::memset(ref.text, 0, static_cast<size_t>(ref.length));
    std::memcpy(ref.text, text.c_str(), text.size());
}

/* The manager's result code of the statement. */
void result_code(int code)
{
    DATA_REF ref{};
    ASSERT_TRUE(global_var_lookup(&ref, "@dmretcode", 1));
    std::string text = std::to_string(code);
    // The whole value is cleared first, since a shorter number would otherwise keep the tail of a
    // longer one: 0 written over 53264 would read 03264.
    std::memset(ref.text, 0, static_cast<size_t>(ref.length));
    std::memcpy(ref.text, text.c_str(), text.size());
}

void fetch(const std::string &cursor)
{
    // Indexing adds an empty list for a query no test has filled, so an unknown query is a query
    // without rows and not an error.
    auto &rows = db().tables[db().cursor_query[cursor]];
    size_t &at = db().cursor_row[cursor];
    if (at >= rows.size()) {
        // A count of 0 is how the end of the rows is told; the fields keep the values of the last
        // row.
        row_count(0);
        return;
    }
    // The values go straight into the fields of those names, as a real fetch would leave them. The
    // result is ignored, so a test may supply columns that its screen does not show.
    for (auto &[column, value] : rows[at])
        sm_n_putfield(column.c_str(), value.c_str());
    ++at;
    row_count(1);
}

// Words count from 0: in "DECLARE _RWC_0000 CURSOR FOR ..." the cursor is word 1, in "with cursor
// _RWC_0000 execute" it is word 2.
std::string word(const std::string &text, int n)
{
    std::istringstream in(text);
    std::string w;
    for (int i = 0; i <= n; ++i)
        in >> w;
    return w;
}

// Stands in for the database manager. A statement is recorded, its result code is set to 0, and
// then its first words decide: DECLARE ties the cursor to its query, WITH CURSOR fetches one row,
// and anything else, such as CLOSE CURSOR, is just recorded. The order of the early returns
// matters, because those requests must not appear in the transcripts that tests compare whole.
int fake_hook(int request, int, void *data)
{
    if (request == 25 || request == 26)
        return -1; /* the property system's item counts: no statement */
    // This must come before the text is built, as a std::string cannot be made from a null
    // pointer.
    if (!data) /* a screen write's notices carry no statement */
        return 0;
    std::string text = static_cast<const char *>(data);
    if (request == 4)
        return NOT_HANDLED;
    db().transcript.push_back(text);
    // Success is the default and replaces the code of an earlier failure; the failing DECLARE
    // below overwrites it.
    result_code(0);
    if (text.rfind("DECLARE ", 0) == 0) {
        // Two ways to fail. With errors_continue the hook answers 0 and just the result code tells
        // of the failure; without it the hook answers 1 and the code stays 0.
        if (db().fail_declare && db().errors_continue) {
            result_code(NO_SUCH_COLUMN);
            return 0;
        }
        if (db().fail_declare)
            return 1;
        std::string name = word(text, 1);
        // 12 is the length of " CURSOR FOR " with both its blanks, so the stored query starts at
        // its first character.
        db().cursor_query[name] = text.substr(text.find(" CURSOR FOR ") + 12);
        db().cursor_row[name] = 0;
    } else if (text.rfind("with cursor ", 0) == 0 || text.rfind("WITH CURSOR ", 0) == 0) {
        // Both execute and CONTINUE fetch, so the execute already delivers the first row. A query
        // of 13 rows therefore takes one execute and 13 CONTINUEs, the last of which finds
        // nothing.
        fetch(word(text, 2));
    }
    return 0;
}

// Without a name the node's name is left as sm_rw_node_new made it.
RW_NODE *named(int type, const char *name)
{
    RW_NODE *n = sm_rw_node_new(type);
    if (name)
        n->name = sm_rw_strdup(name);
    return n;
}

// Builds a statement that prints one area of the screen. The text must match the name of a
// marker() box on the same screen.
RW_NODE *print(const char *area)
{
    RW_NODE *s = sm_rw_node_new(RW_NODE_STATEMENT);
    s->ints[0] = RW_ACT_PRINT;
    sm_rw_attr_set_str(s, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), area);
    return s;
}

// Builds the bytes that edit 61 of a widget takes: three zeros, the value, the context as two
// bytes with the high one first, then the three texts with a NUL after each. With the default
// context, 9999 (0x270F), the first six bytes for a value of 4 are 0 0 0 4 27 0F in hex.
std::vector<unsigned char> settings(int value, const char *source, const char *init, const char *update,
                                    int context = 9999)
{
    std::vector<unsigned char> b = {0, 0, 0, static_cast<unsigned char>(value), static_cast<unsigned char>(context >> 8),
                                    static_cast<unsigned char>(context & 0xFF)};
    // An empty text still adds its NUL, so the later texts keep their place in the sequence.
    for (const char *t : {source, init, update}) {
        b.insert(b.end(), t, t + std::strlen(t));
        b.push_back(0);
    }
    return b;
}

// A test draws a screen with ScreenBuilder, builds a tree of report nodes that names its areas and
// fields, and hands both to add(). It then fills db() with rows under the query's text and calls
// run(). The engine sends its statements to fake_hook, which writes the rows into the screen's
// fields, and the text driver prints them to out(). Changes to the screen or the tree must come
// before add().
class RwRun : public RwTest {
  protected:
    void SetUp() override
    {
        RwTest::SetUp();
        model_reset();
        model_foundation_cells_fill();
        model_scan_cells_fill();
        // TearDown clears this cell again, so the reference evaluation is in place just for the
        // length of a test.
        data_cells().ref_parse = calc_reference_eval;
        sm_rw_drivers_register();
        db() = FakeDb{};
        dbi_hook_set(fake_hook);
        hook_cells().report_writer_hook = sm_rw_event_hook;
        // row_count and result_code look these two variables up and fail the test when they are
        // missing.
        global_var_create("@dmrowcount", 11, 1);
        global_var_create("@dmretcode", 11, 1);
        char templ[] = "/tmp/rwrunXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override
    {
        // A failed test may leave windows open. The loop closes them from the top and gives up
        // when a close fails, as it would otherwise run forever.
        while (model().current_screen)
            if (window_close_opt(1) != 0)
                break;
        settings_reset(); /* empties the database hook */
        global_vars_free();
        saved_state_reset();
        // An empty HookCells also takes out the report writer hook that SetUp put in.
        hook_cells() = HookCells{};
        data_cells().ref_parse = nullptr;
        props_reset();
        model_reset();
        install_reset();
        (void)!std::system(("rm -rf '" + dir + "'").c_str());
        RwTest::TearDown();
    }

    void marker(ScreenBuilder &sb, int line, const char *name)
    {
        BOX_REC *m = sb.box(line, 0, line, 1);
        m->box_flags |= BX_LAYOUT;
        sb.edit(m, 1, name);
    }
    /* Stores the structure on the screen and registers its image. */
    void add(const char *name, ScreenBuilder &sb, RW_NODE *tree)
    {
        // The tree is stored on the screen before the screen is turned into its file bytes, so the
        // registered image carries the report too.
        ASSERT_EQ(sm_rw_structure_store(sb.screen(), tree), 0);
        // add() takes the tree over. The caller's node pointers are dead after this, so whatever a
        // test wants to change in the report has to be changed before the call.
        sm_rw_tree_free(&tree);
        std::vector<unsigned char> bytes = screen_file_bytes(sb.screen());
        ASSERT_FALSE(bytes.empty());
        // The bytes live in a member and not in a local, so the pointer given to formlist_add
        // stays valid for the runs that follow.
        auto &image = images[name];
        // The image is larger than the screen's bytes, and the rest stays zero. The copy below
        // relies on the screen fitting into IMAGE_SIZE.
        image.assign(IMAGE_SIZE, 0);
        std::memcpy(image.data(), bytes.data(), bytes.size());
        ASSERT_EQ(formlist_add(name, image.data(), IMAGE_SIZE), 0);
    }
    // The text may hold further options after the report's name, as in "rep showwarnings
    // overwrite"; driver and output are added behind them. A second run to the same file in one
    // test passes overwrite.
    int run(const std::string &text) { return sm_rw_runreport((text + " driver=text output=" + out()).c_str()); }
    std::string out() const { return dir + "/out.txt"; }
    std::string output() const { return slurp(out()); }

    /* Customers and orders: a group per customer, a line per order, a
       total per customer and a grand total. */
    RW_NODE *orders_report(const char *query, const char *break_on = "CUST_ID", bool full = true)
    {
        // The tree is one Report with one Format, and under it the Detail "rows" with the Group
        // "customer". With full set, a page header, a group trailer and a second Detail "end" are
        // added. The names matter: totals on the screen refer to "customer" and "rows".
        RW_NODE *report = named(RW_NODE_REPORT, "orders");
        RW_NODE *format = named(RW_NODE_FORMAT, "main");
        // A page length of 0 makes the report continuous. Tests that need pages set another length
        // here or pass lines= to the run.
        sm_rw_attr_set_str(format, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 0), "0");
        if (full)
            format->page_header = print("title");
        report->formats = format;
        RW_NODE *detail = named(RW_NODE_DETAIL, "rows");
        detail->ints[0] = RW_DETAIL_FETCHES;
        detail->ints[1] = RW_DATA_SQL;
        sm_rw_attr_set_str(detail, RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 0), query);
        detail->statements = print("line");
        RW_NODE *group = named(RW_NODE_GROUP, "customer");
        sm_rw_attr_set_str(group, RW_ATTR(RW_NODE_GROUP, RW_ATTR_TEXT, 0), break_on);
        sm_rw_attr_set_int(group, RW_ATTR(RW_NODE_GROUP, RW_ATTR_BOOL, 8), 1);
        group->group_header = print("head");
        detail->groups = group;
        if (full) {
            group->group_trailer = print("tail");
            RW_NODE *end = named(RW_NODE_DETAIL, "end");
            // An Instance has no query and runs once, after the rows, so the grand total prints
            // even when the query finds nothing.
            end->ints[0] = RW_DETAIL_INSTANCE;
            end->statements = print("grand");
            detail->next = end;
        }
        format->details = detail;
        return report;
    }
    // The positions given here are the columns of the expected texts: ORDER_NO in column 2 and
    // ORDER_QTY in column 6 give "  1   5", and both totals start in column 22. Moving a field or
    // a marker changes the output of most tests that use this screen.
    void orders_screen(ScreenBuilder &sb)
    {
        sb.region(0, 0, "Orders");
        marker(sb, 1, "title");
        sb.region(2, 0, "Customer");
        sb.widget(2, 9, 4, "CUST_ID");
        sb.widget(2, 14, 10, "CUST_NAME");
        marker(sb, 3, "head");
        sb.widget(4, 2, 3, "ORDER_NO");
        sb.widget(4, 6, 4, "ORDER_QTY");
        marker(sb, 5, "line");
        sb.region(6, 2, "Total of");
        WIDGET_REC *who = sb.widget(6, 11, 10, "TAIL_NAME");
        sb.edit_bytes(who, 61, settings(0, "", "", "", 1));
        WIDGET_REC *t = sb.widget(6, 22, 4, "CUST_TOTAL");
        // Sums ORDER_QTY, starts anew at the Group "customer" and adds at the Detail "rows", which
        // gives one total for each customer.
        sb.edit_bytes(t, 61, settings(4, "ORDER_QTY", "customer", "rows"));
        marker(sb, 7, "tail");
        sb.region(8, 0, "All");
        WIDGET_REC *g = sb.widget(8, 22, 4, "GRAND_TOTAL");
        // Differs from CUST_TOTAL in where it starts: at the Detail itself and not at the Group,
        // so it runs over all customers.
        sb.edit_bytes(g, 61, settings(4, "ORDER_QTY", "rows", "rows"));
        marker(sb, 9, "grand");
    }
    // Thirteen rows: one order of 5 for customer 1, and orders 1 to 12 for customer 2, whose
    // quantities equal their numbers. The totals are therefore 5, 78 and 83. Rows are appended, so
    // a second call for the same query doubles them unless db() was emptied.
    void customer_rows(const std::string &query)
    {
        auto &rows = db().tables[query];
        rows.push_back({{"CUST_ID", "1"}, {"CUST_NAME", "Ann"}, {"TAIL_NAME", "Ann"}, {"ORDER_NO", "1"},
                        {"ORDER_QTY", "5"}});
        for (int i = 1; i <= 12; ++i)
            rows.push_back({{"CUST_ID", "2"}, {"CUST_NAME", "Bo"}, {"TAIL_NAME", "Bo"},
                            {"ORDER_NO", std::to_string(i)}, {"ORDER_QTY", std::to_string(i)}});
    }

    // Screen images by form name, held as long as the fixture.
    std::map<std::string, std::vector<char>> images;
    std::string dir;
};

TEST_F(RwRun, GroupsTotalsAndTheStatementTranscript)
{
    const char *query = "select * from orders";
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    add("rep", sb, orders_report(query));
    customer_rows(query);
    ASSERT_EQ(run("rep!orders"), 0) << (shown().empty() ? "" : shown().back());
    // The header of a customer prints once before its rows and the trailer once after them, and
    // the grand total follows the last trailer.
    std::string expect = "Orders\n"
                         "Customer 1    Ann\n"
                         "  1   5\n"
                         "  Total of Ann        5\n"
                         "Customer 2    Bo\n";
    for (int i = 1; i <= 12; ++i) {
        char line[32];
        // The number is padded to the 3 columns of ORDER_NO, and one more blank leads to column 6,
        // where ORDER_QTY starts.
        std::snprintf(line, sizeof line, "  %-3d %d\n", i, i);
        expect += line;
    }
    expect += "  Total of Bo         78\n"
              "All                   83\n";
    EXPECT_EQ(output(), expect);
    std::vector<std::string> statements = {"DECLARE _RWC_0000 CURSOR FOR select * from orders",
                                           "with cursor _RWC_0000 execute"};
    // The execute brings row 1, twelve CONTINUEs bring rows 2 to 13, and the thirteenth finds the
    // end.
    for (int i = 0; i < 13; ++i)
        statements.push_back("WITH CURSOR _RWC_0000 CONTINUE");
    statements.push_back("CLOSE CURSOR _RWC_0000");
    EXPECT_EQ(db().transcript, statements);
    /* the definition's screen is closed with the run */
    EXPECT_EQ(model().current_screen, nullptr);
}

/* A report-format screen laid out in pixels, run to a text file: the
   name and the city half a line below it print on lines of their own, at
   the columns of their pixels. */
TEST_F(RwRun, AGuiScreenPrintsOnWholeLines)
{
    ASSERT_EQ(props_install(), 0);
    props_model_cells_fill();
    enum { START_ROW = 16, X = 41, Y = 42, CELL_W = 44, CELL_H = 45 };
    // The property call takes writable text, so the literal is copied first.
    auto put = [](void *object, int code, const char *text) {
        std::string copy = text;
        ASSERT_EQ(addin_prop_set(obj_ext_chain(object), code, 0, copy.data()), 0);
    };
    const char *query = "select * from labels";
    ScreenBuilder sb(4, 40);
    // Cells of 10 by 20 pixels turn the places below into columns: x 20 is column 2 and x 40 is
    // column 4.
    put(sb.screen(), CELL_W, "10");
    put(sb.screen(), CELL_H, "20");
    struct Place {
        WIDGET_REC *widget;
        // Both y values, 5 and 15, fall into the first 20-pixel line, as do the rows 0.25 and
        // 0.75. Rounding each field down to its line by itself would print them on one line, but
        // the test expects two.
        const char *row, *x, *y;
    } places[] = {{sb.widget(0, 2, 12, "NAME"), "0.25", "20", "5"}, {sb.widget(1, 4, 10, "CITY"), "0.75", "40", "15"}};
    for (const Place &p : places) {
        put(p.widget, START_ROW, p.row);
        put(p.widget, X, p.x);
        put(p.widget, Y, p.y);
    }
    // Made by hand and not through marker(), because its place in pixels has to be set as well: y
    // 40 is row 2 of 20 pixels.
    BOX_REC *m = sb.box(2, 0, 2, 1);
    m->box_flags |= BX_LAYOUT;
    sb.edit(m, 1, "label");
    put(m, START_ROW, "2");
    put(m, Y, "40");
    RW_NODE *report = named(RW_NODE_REPORT, "labels");
    RW_NODE *format = named(RW_NODE_FORMAT, "main");
    sm_rw_attr_set_str(format, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 0), "0");
    report->formats = format;
    RW_NODE *detail = named(RW_NODE_DETAIL, "rows");
    detail->ints[0] = RW_DETAIL_FETCHES;
    detail->ints[1] = RW_DATA_SQL;
    sm_rw_attr_set_str(detail, RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 0), query);
    detail->statements = print("label");
    format->details = detail;
    add("lbl", sb, report);
    db().tables[query] = {{{"NAME", "Ann"}, {"CITY", "Oslo"}}, {{"NAME", "Bo"}, {"CITY", "Rome"}}};
    ASSERT_EQ(run("lbl!labels"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_EQ(output(), "  Ann\n    Oslo\n  Bo\n    Rome\n");
    props_reset();
}

TEST_F(RwRun, UnknownReportFailsWithItsMessage)
{
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    add("rep", sb, orders_report("select 1"));
    EXPECT_EQ(run("rep!nosuch"), -1);
    ASSERT_FALSE(shown().empty());
    EXPECT_NE(shown().back().find("Named report not found."), std::string::npos) << shown().back();
    // The message must also be kept for the caller after the run has ended. The null check is
    // needed because a std::string cannot be made from a null pointer.
    EXPECT_NE(std::string(sm_rw_error_message() ? sm_rw_error_message() : "").find("Named report not found."),
              std::string::npos);
    // The same result when it is the screen that does not exist, and not a report on it.
    EXPECT_EQ(run("nofile"), -1);
}

/* An output whose driver cannot open it and says nothing (a print
   dialog the user closed): the run printed nothing, so it fails, and the
   caller does not say the report went out. */
int silent_refuser(RW_HANDLE, int32_t operation, void *) { return operation == RW_OP_OPEN ? 1 : 0; }

TEST_F(RwRun, AnOutputThatCannotBeOpenedFailsTheRun)
{
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    add("rep", sb, orders_report("select none"));
    sm_rw_driver_add("refuser", silent_refuser);
    // This run shows that the report itself is sound, so the failure below can come just from the
    // driver.
    EXPECT_EQ(run("rep"), 0) << "through a driver that opens";
    EXPECT_EQ(sm_rw_runreport(("rep driver=refuser output=" + dir + "/none.txt").c_str()), -1);
}

TEST_F(RwRun, NoRowsWarnsOnlyWhenAsked)
{
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    add("rep", sb, orders_report("select none"));
    // A query without rows is a success. Without showwarnings nothing may reach the user.
    EXPECT_EQ(run("rep"), 0);
    EXPECT_TRUE(shown().empty()) << shown().front();
    EXPECT_EQ(run("rep showwarnings overwrite"), 0);
    ASSERT_FALSE(shown().empty());
    EXPECT_NE(shown().back().find("No rows match DETAIL query"), std::string::npos) << shown().back();
    /* the Instance after the Detail still runs: the header and the total */
    EXPECT_EQ(output(), "Orders\nAll                   0\n");
}

TEST_F(RwRun, BadQueryFailsTheRun)
{
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    add("rep", sb, orders_report("select broken"));
    // Here the hook itself answers 1 to the DECLARE. The message must show the query's text
    // besides the general words, so that the user can tell which query it was.
    db().fail_declare = true;
    EXPECT_EQ(run("rep"), -1);
    ASSERT_FALSE(shown().empty());
    EXPECT_NE(shown().back().find("Bad query."), std::string::npos) << shown().back();
    EXPECT_NE(shown().back().find("select broken"), std::string::npos) << shown().back();
}

/* An application that lets failed statements go on: the query still
   fails the run instead of printing a report without rows. */
TEST_F(RwRun, BadQueryFailsTheRunWhenErrorsContinue)
{
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    add("rep", sb, orders_report("select name order by id"));
    db().fail_declare = true;
    // The hook now answers 0, so the failure shows in @dmretcode alone and the run has to look
    // there after the DECLARE.
    db().errors_continue = true;
    EXPECT_EQ(run("rep"), -1);
    ASSERT_FALSE(shown().empty());
    EXPECT_NE(shown().back().find("Bad query."), std::string::npos) << shown().back();
    EXPECT_NE(shown().back().find("select name order by id"), std::string::npos) << shown().back();
    // "All" is printed by the Instance behind the Detail. Finding it would mean that the run took
    // the failed query for one without rows and went on.
    EXPECT_EQ(output().find("All"), std::string::npos) << output();
}

TEST_F(RwRun, BreakOnAPartOfTheValue)
{
    /* characters 3 and 4 of the code: "AB12x" and "CD12y" are one group */
    const char *query = "select codes";
    ScreenBuilder sb(12, 40);
    sb.widget(0, 0, 6, "CODE");
    marker(sb, 1, "head");
    sb.widget(2, 2, 6, "ORDER_QTY");
    marker(sb, 3, "line");
    // CODE(3,2) takes two characters from the third on, counted from 1. The five codes give 12,
    // 12, 13, 13 and 99, so there are three groups, and each header shows the whole code of its
    // group's first row.
    RW_NODE *report = orders_report(query, "CODE(3,2)", false);
    add("rep", sb, report);
    auto &rows = db().tables[query];
    for (const char *code : {"AB12x", "CD12y", "AB13x", "AB13z", "XY99a"})
        rows.push_back({{"CODE", code}, {"ORDER_QTY", code}});
    ASSERT_EQ(run("rep"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_EQ(output(), "AB12x\n  AB12x\n  CD12y\nAB13x\n  AB13x\n  AB13z\nXY99a\n  XY99a\n");
}

/* gs, when the machine has it, reads the document back as text. */
std::string ghostscript_text(const std::string &ps, const std::string &txt)
{
    std::string command = "gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=txtwrite -sOutputFile='" + txt + "' '" + ps +
                          "' >/dev/null 2>&1";
    // A failed run gives a text that contains none of the wanted words, so the caller's check
    // fails and prints this marker as the reason.
    if (std::system(command.c_str()) != 0)
        return "<gs failed>";
    return slurp(txt);
}

TEST_F(RwRun, PostScriptOfTheSameReport)
{
    const char *query = "select * from orders";
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    add("rep", sb, orders_report(query));
    customer_rows(query);
    // Parentheses delimit a PostScript string and the backslash escapes in it, so a name holding
    // all three breaks the document unless each is escaped.
    db().tables[query][0]["CUST_NAME"] = "(a\\b)";
    std::string ps = dir + "/out.ps";
    ASSERT_EQ(sm_rw_runreport(("rep driver=postscript output=" + ps).c_str()), 0)
        << (shown().empty() ? "" : shown().back());
    std::string doc = slurp(ps);
    EXPECT_EQ(doc.rfind("%!PS-Adobe-\n%%Creator: Korvimund Reportorix 7.0\n%%CreationDate: ", 0), 0u) << doc;
    EXPECT_NE(doc.find("%%Title: Untitled\n%%Pages: (atend)\n%%EndComments\n"), std::string::npos);
    EXPECT_NE(doc.find("/fmvto\t\t{/fs exch def findfont fs scalefont setfont\n"), std::string::npos);
    EXPECT_NE(doc.find("/set_st_off\t{/w exch def"), std::string::npos);
    EXPECT_NE(doc.find("%%EndProlog\n%%Page: 1 1\n/context save def\n"), std::string::npos);
    /* the parentheses and the backslash are escaped inside one string */
    EXPECT_NE(doc.find(" (\\(a\\\\b\\)) 0 1 /Courier 12 nmvto\n"), std::string::npos) << doc;
    EXPECT_NE(doc.find("%%Trailer\n%%Pages: 1\n%%EOF\n"), std::string::npos);
    // The checks above read the document as text and work on any machine; this one needs the
    // interpreter and is left out where there is none.
    if (std::system("command -v gs >/dev/null 2>&1") == 0) {
        std::string text = ghostscript_text(ps, dir + "/gs.txt");
        for (const char *want : {"Orders", "Customer 1", "(a\\b)", "Total of Bo", "83"})
            EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
    }
}

TEST_F(RwRun, HtmlOfTheSameReport)
{
    const char *query = "select * from orders";
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    add("rep", sb, orders_report(query));
    customer_rows(query);
    // The name holds the characters that have a meaning in HTML. Its blanks are checked too: they
    // come out as &nbsp;.
    db().tables[query][0]["CUST_NAME"] = "<Bo & Co>";
    std::string html = dir + "/out.html";
    ASSERT_EQ(sm_rw_runreport(("rep driver=html output=" + html).c_str()), 0)
        << (shown().empty() ? "" : shown().back());
    std::string doc = slurp(html);
    EXPECT_EQ(doc.rfind("<HEAD><TITLE>Korvimund Web Report Output</TITLE>", 0), 0u) << doc;
    for (const char *want : {">Orders<", ">Customer<", "&lt;Bo&nbsp;&amp;&nbsp;Co&gt;", ">83<"})
        EXPECT_NE(doc.find(want), std::string::npos) << want << " in\n" << doc;
    EXPECT_EQ(doc.find("<Bo"), std::string::npos);
    /* a continuous report: one table, no bar and no page index */
    EXPECT_EQ(doc.find("ROPAGE"), std::string::npos);
    // 23 is the length of the expected ending, which must be the very last bytes of the document.
    EXPECT_EQ(doc.substr(doc.size() - 23), "\n</TR></TABLE>\n</BODY>\n") << doc;
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        std::string lint = dir + "/lint.txt";
        EXPECT_EQ(std::system(("xmllint --html --noout '" + html + "' 2>'" + lint + "'").c_str()), 0);
        // xmllint reports to its error output, which went to this file, so an empty file means it
        // had no complaint.
        EXPECT_EQ(slurp(lint), "");
    }
}

/* The documents of a run are titled after the report-format
   screen: its title, else its name. */
TEST_F(RwRun, TheOutputIsTitledAfterTheReportScreen)
{
    ASSERT_EQ(props_install(), 0);
    props_model_cells_fill();
    const char *query = "select * from orders";
    customer_rows(query);
    struct Case {
        // PostScript takes the title in a comment as it stands, while HTML needs it escaped, hence
        // two expected texts.
        const char *screen, *title, *expect, *expect_html;
    } cases[] = {{"titled", "Orders <by> customer", "Orders <by> customer", "Orders &lt;by&gt; customer"},
                 {"plain", "", "plain", "plain"}};
    for (const Case &c : cases) {
        ScreenBuilder sb(12, 40);
        orders_screen(sb);
        // The second case leaves the title unset, so that the document falls back on the name the
        // screen was registered under.
        if (*c.title) {
            int id = sm_prop_objid_of(PROP_SPACE_API, sb.screen());
            ASSERT_EQ(sm_prop_store_str(PROP_SPACE_API, id, 0, sm_prop_name_to_id("title"), 0, c.title), 0);
        }
        add(c.screen, sb, orders_report(query));
        std::string ps = dir + "/" + c.screen + ".ps", html = dir + "/" + c.screen + ".html";
        ASSERT_EQ(sm_rw_runreport((std::string(c.screen) + " driver=postscript output=" + ps).c_str()), 0)
            << (shown().empty() ? "" : shown().back());
        EXPECT_NE(slurp(ps).find(std::string("\n%%Title: ") + c.expect + "\n"), std::string::npos) << c.screen;
        ASSERT_EQ(sm_rw_runreport((std::string(c.screen) + " driver=html output=" + html).c_str()), 0);
        std::string doc = slurp(html);
        EXPECT_EQ(doc.rfind(std::string("<HEAD><TITLE>") + c.expect_html + "</TITLE>", 0), 0u) << doc.substr(0, 80);
    }
}

/* A label shown as a picture on every order line: one JPEG beside the
   document for all of them; PostScript draws it as grey image data. */
TEST_F(RwRun, APictureOnEveryLineIsWrittenOnce)
{
    ASSERT_EQ(props_install(), 0);
    props_model_cells_fill();
    std::string bmp = dir + "/logo.bmp";
    // A colour table of two entries of 4 bytes, and below it 2 by 2 pixels of one byte, each an
    // index into that table.
    unsigned char palette[2 * 4] = {255, 0, 0, 0, 0, 0, 255, 0};
    unsigned char pixels[2 * 2] = {0, 1, 1, 0};
    RW_PICTURE logo{0, 2, 2, 2, 2, 8, palette, pixels};
    RW_BMP_WRITE request{bmp.c_str(), &logo};
    ASSERT_EQ(sm_rw_bmp_write(&request), 0);
    const char *query = "select * from orders";
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    REGION_REC *picture = sb.region(4, 12, "logo");
    int id = sm_prop_objid_of(PROP_SPACE_API, picture);
    ASSERT_EQ(sm_prop_set_str(id, sm_prop_name_to_id("active_pixmap"), bmp.c_str()), 0);
    /* its web texts: a link to escape, attributes that name the border */
    ASSERT_EQ(sm_prop_set_str(id, sm_prop_name_to_id("link"), "show?a=1&b=\"2\""), 0);
    // These attributes bring a border of their own, so the tag checked below must end right after
    // them, without the BORDER=0 that a picture without such a text gets.
    ASSERT_EQ(sm_prop_set_str(id, sm_prop_name_to_id("attributes"), "border=2 title='no BORDER'"), 0);
    add("rep", sb, orders_report(query));
    customer_rows(query);
    std::string html = dir + "/out.html";
    ASSERT_EQ(sm_rw_runreport(("rep driver=html output=" + html).c_str()), 0)
        << (shown().empty() ? "" : shown().back());
    std::string doc = slurp(html);
    size_t first = doc.find("<IMG SRC=\"out-1.jpg");
    ASSERT_NE(first, std::string::npos) << doc;
    // The + 1 takes in the closing '>', so the tag can be searched for as a whole below.
    std::string tag = doc.substr(first, doc.find('>', first) - first + 1);
    EXPECT_NE(tag.find(".jpg\" HEIGHT=2 WIDTH=2 ALT=\"logo\" border=2 title='no BORDER'>"), std::string::npos) << tag;
    EXPECT_NE(doc.find("<A HREF=\"show?a=1&amp;b=&quot;2&quot;\">" + tag + "</A></TD>"), std::string::npos) << doc;
    int count = 0;
    // Counts whole tags including the file name, so a second image file under another name would
    // make the count fall short of 13.
    for (size_t at = doc.find(tag); at != std::string::npos; at = doc.find(tag, at + 1))
        ++count;
    EXPECT_EQ(count, 13) << "one image per order line, all of one file";
    EXPECT_EQ(doc.find(">logo<"), std::string::npos);
    // 10 is the length of <IMG SRC=" and the name runs up to the next quote.
    std::string jpg = dir + "/" + tag.substr(10, tag.find('"', 10) - 10);
    if (std::system("command -v djpeg >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("djpeg -pnm -outfile '" + dir + "/logo.pnm' '" + jpg + "'").c_str()), 0);
        // djpeg writes a colour image with this header, so it also proves the size of 2 by 2.
        EXPECT_EQ(slurp(dir + "/logo.pnm").rfind("P6\n2 2\n", 0), 0u);
    }
    /* the text driver shows no pictures: the label's text stands */
    ASSERT_EQ(run("rep"), 0);
    EXPECT_NE(output().find("logo"), std::string::npos);
    props_reset();
}

/* Files left in a directory whose names end so. */
int files_ending(const std::string &dir, const std::string &end)
{
    // The shell creates list.txt before ls runs, so the list contains itself. That does no harm as
    // long as no caller asks for names ending in .txt.
    std::string list = dir + "/list.txt";
    (void)!std::system(("ls -1 '" + dir + "' >'" + list + "'").c_str());
    std::istringstream in(slurp(list));
    int n = 0;
    for (std::string name; std::getline(in, name);)
        n += name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    return n;
}

/* A bar chart after the grand total: drawn into the PostScript, a GIF
   picture beside the HTML, nothing on the text grid; no chart file stays
   behind. */
TEST_F(RwRun, AChartOfTheReportInEveryOutput)
{
    ASSERT_EQ(props_install(), 0);
    props_model_cells_fill();
    chart_fields_init();
    const char *query = "select * from orders";
    ScreenBuilder sb(20, 40);
    orders_screen(sb);
    // Both ends count: 5 lines by 29 columns. The HTML picture checked below has a height of 75
    // and a width of 290, which is 15 pixels a line and 10 a column.
    BOX_REC *chart = sb.box(10, 2, 14, 30);
    chart->box_flags |= BX_CHART;
    marker(sb, 15, "chart");
    ASSERT_EQ(chart_desc_read(chart, nullptr, 0, 1), 0);
    CHART_DESC *d = chart_desc_of(chart);
    d->chart_type = 2;
    d->title = strdup("Quantities");
    ASSERT_EQ(text_vector_set(&d->value_source, 0, "=5 78"), 0);
    ASSERT_EQ(text_vector_set(&d->tick_label_source, 0, "=Ann Bo"), 0);
    RW_NODE *report = orders_report(query);
    // The chart follows the grand total in the same Instance, so it is printed once, after all
    // rows.
    report->formats->details->next->statements->next = print("chart");
    add("rep", sb, report);
    customer_rows(query);
    const char *old_tmp = std::getenv("TMP");
    // The value is copied before setenv, because the pointer from getenv need not stay valid after
    // the environment changes.
    std::string saved_tmp = old_tmp ? old_tmp : "";
    // Temporary files go to the test's own directory, where files_ending can find any that were
    // left behind.
    setenv("TMP", dir.c_str(), 1);

    std::string ps = dir + "/out.ps";
    ASSERT_EQ(sm_rw_runreport(("rep driver=postscript output=" + ps).c_str()), 0)
        << (shown().empty() ? "" : shown().back());
    std::string doc = slurp(ps);
    size_t at = doc.find("gsave\n/xs ");
    ASSERT_NE(at, std::string::npos) << doc;
    EXPECT_NE(doc.find(" 2400 150 sub div def\n/ys ", at), std::string::npos);
    EXPECT_NE(doc.find("xs ys scale 150 neg 862 neg translate\n", at), std::string::npos);
    EXPECT_NE(doc.find("<5175616e746974696573>", at), std::string::npos) << "the title is drawn";
    // Both searches start at the chart. They meet at the same place just when the first showpage
    // after it is the driver's own, the one followed by "context restore".
    EXPECT_EQ(doc.find("showpage", at), doc.find("showpage context restore", at)) << "the chart's own page end is left out";
    if (std::system("command -v gs >/dev/null 2>&1") == 0) {
        std::string text = ghostscript_text(ps, dir + "/gs.txt");
        EXPECT_NE(text.find("Quantities"), std::string::npos) << text;
        EXPECT_NE(text.find("Bo"), std::string::npos);
        /* a continuous report is drawn on the page, not below it */
        std::string box = dir + "/bbox.txt";
        (void)!std::system(("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=bbox '" + ps + "' 2>'" + box + "'").c_str());
        // The bbox device writes its result to the error output, which is why that was sent to a
        // file. A box of four zeros would mean that nothing was drawn on the sheet.
        std::string bbox = slurp(box);
        EXPECT_NE(bbox.find("%%BoundingBox: "), std::string::npos) << bbox;
        EXPECT_EQ(bbox.find("%%BoundingBox: 0 0 0 0"), std::string::npos) << bbox;
    }

    std::string html = dir + "/out.html";
    ASSERT_EQ(sm_rw_runreport(("rep driver=html output=" + html).c_str()), 0);
    doc = slurp(html);
    size_t img = doc.find("<IMG SRC=\"out-1.gif");
    ASSERT_NE(img, std::string::npos) << doc;
    std::string tag = doc.substr(img, doc.find('>', img) - img + 1);
    EXPECT_NE(tag.find(".gif\" HEIGHT=75 WIDTH=290 BORDER=0>"), std::string::npos) << tag;
    std::string gif = dir + "/" + tag.substr(10, tag.find('"', 10) - 10);
    if (std::system("command -v gif2rgb >/dev/null 2>&1") == 0) {
        std::string rgb = dir + "/chart.rgb";
        EXPECT_EQ(std::system(("gif2rgb -1 -o '" + rgb + "' '" + gif + "' 2>/dev/null").c_str()), 0);
        // gif2rgb with -1 writes three bytes a pixel into one file: 290 * 75 * 3 = 65250.
        EXPECT_EQ(slurp(rgb).size(), 290u * 75u * 3u);
    }
    if (std::system("command -v xmllint >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("xmllint --html --noout '" + html + "'").c_str()), 0);
    }
    /* Run again, the picture is written to the same file: none is left over. */
    ASSERT_EQ(sm_rw_runreport(("rep driver=html overwrite output=" + html).c_str()), 0);
    EXPECT_NE(slurp(html).find(tag), std::string::npos) << "the picture's name changed";
    // The run with overwrite and the one before it must share one picture file, so exactly one is
    // there after both.
    EXPECT_EQ(files_ending(dir, ".gif"), 1);

    ASSERT_EQ(run("rep"), 0);
    EXPECT_NE(output().find("All"), std::string::npos);
    EXPECT_EQ(files_ending(dir, ".v"), 0);
    EXPECT_EQ(files_ending(dir, ".eps"), 0);
    // An empty copy stands for a variable that was not set, so it is removed and not set to an
    // empty text.
    if (saved_tmp.empty())
        unsetenv("TMP");
    else
        setenv("TMP", saved_tmp.c_str(), 1);
    chart_desc_release(chart);
    props_reset();
}

/* A continuous report longer than a sheet: the PostScript goes on to the
   next sheet where one is full, so that every line and the chart under
   the grand total are drawn on a sheet, none below its bottom. */
TEST_F(RwRun, AContinuousReportGoesOnToTheNextSheet)
{
    ASSERT_EQ(props_install(), 0);
    props_model_cells_fill();
    chart_fields_init();
    const char *query = "select * from orders";
    ScreenBuilder sb(20, 40);
    orders_screen(sb);
    BOX_REC *chart = sb.box(10, 2, 14, 30);
    chart->box_flags |= BX_CHART;
    marker(sb, 15, "chart");
    ASSERT_EQ(chart_desc_read(chart, nullptr, 0, 1), 0);
    CHART_DESC *d = chart_desc_of(chart);
    d->chart_type = 2;
    d->title = strdup("Quantities");
    ASSERT_EQ(text_vector_set(&d->value_source, 0, "=5 78"), 0);
    RW_NODE *report = orders_report(query);
    report->formats->details->next->statements->next = print("chart");
    add("rep", sb, report);
    auto &rows = db().tables[query];
    // Sixty lines, with the header, the totals and the chart around them, are more than one sheet
    // takes.
    for (int i = 1; i <= 60; ++i)
        rows.push_back({{"CUST_ID", "2"}, {"CUST_NAME", "Bo"}, {"TAIL_NAME", "Bo"},
                        {"ORDER_NO", std::to_string(i)}, {"ORDER_QTY", "1"}});
    const char *old_tmp = std::getenv("TMP");
    std::string saved_tmp = old_tmp ? old_tmp : "";
    setenv("TMP", dir.c_str(), 1);
    std::string ps = dir + "/out.ps";
    ASSERT_EQ(sm_rw_runreport(("rep driver=postscript output=" + ps).c_str()), 0)
        << (shown().empty() ? "" : shown().back());
    // TMP is put back before the checks below.
    if (saved_tmp.empty())
        unsetenv("TMP");
    else
        setenv("TMP", saved_tmp.c_str(), 1);
    chart_desc_release(chart);
    props_reset();
    std::string doc = slurp(ps);
    EXPECT_NE(doc.find("%%Page: 2 2\n"), std::string::npos) << "one sheet for 60 lines and a chart";
    EXPECT_NE(doc.find("%%Trailer\n%%Pages: 2\n"), std::string::npos);
    std::istringstream in(doc);
    int texts = 0;
    for (std::string line; std::getline(in, line);) {
        // A line that ends so places a text and starts with its x and y. As y starts at -1, a line
        // whose numbers cannot be read fails the check as well.
        if (line.size() > 6 && line.compare(line.size() - 6, 6, " nmvto") == 0) {
            std::istringstream words(line);
            double x = 0, y = -1;
            words >> x >> y;
            EXPECT_GE(y, 0) << line;
            ++texts;
        }
        /* the chart's lower edge: its top less its height, in its scale */
        if (line.find(" xs div ") != std::string::npos && line.find(" sub ys div translate") != std::string::npos) {
            std::istringstream words(line);
            std::string x, xs, div;
            double top = 0, height = 0;
            // The line reads "x xs div top height sub ys div translate", so the fourth and fifth
            // words are the chart's top and height. Both ends are checked: the lower one against
            // 0, the upper one against 792, the height of a Letter sheet in points (11 * 72).
            words >> x >> xs >> div >> top >> height;
            EXPECT_GE(top - height, 0) << line;
            EXPECT_LE(top, 792) << line;
        }
    }
    // The sixty orders alone give sixty texts, and the header and the totals add more. The count
    // also guards against a search that matched nothing.
    EXPECT_GT(texts, 60);
}

TEST_F(RwRun, PostScriptLandscapeAndNoPages)
{
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    RW_NODE *report = orders_report("select none");
    /* pages of 20 lines: a continuous report has no orientation */
    sm_rw_attr_set_str(report->formats, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 0), "20");
    add("rep", sb, report);
    std::string ps = dir + "/out.ps";
    /* no rows: the title page still prints, turned for landscape */
    ASSERT_EQ(sm_rw_runreport(("rep driver=postscript landscape output=" + ps).c_str()), 0);
    std::string doc = slurp(ps);
    size_t scale = doc.find("1 1 scale\n");
    ASSERT_NE(scale, std::string::npos);
    // The origin is moved before the page is turned by 90 degrees, and both must stand after the
    // scale, which is why the search starts there.
    EXPECT_NE(doc.find(" 0 translate\n90 rotate\n", scale), std::string::npos) << doc.substr(scale, 80);
    if (std::system("command -v gs >/dev/null 2>&1") == 0) {
        EXPECT_NE(ghostscript_text(ps, dir + "/gs.txt").find("Orders"), std::string::npos);
    }
}

TEST_F(RwRun, NestedDetailsTakeTheNextCursorName)
{
    /* customers, and for each one a sub-report of the same screen with
       the customer's orders */
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    RW_NODE *outer = named(RW_NODE_REPORT, "outer");
    RW_NODE *format = named(RW_NODE_FORMAT, "main");
    sm_rw_attr_set_str(format, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 0), "0");
    outer->formats = format;
    RW_NODE *customers = named(RW_NODE_DETAIL, "customers");
    customers->ints[0] = RW_DETAIL_FETCHES;
    customers->ints[1] = RW_DATA_SQL;
    sm_rw_attr_set_str(customers, RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 0), "select customers");
    customers->statements = print("head");
    RW_NODE *sub = sm_rw_node_new(RW_NODE_STATEMENT);
    sub->ints[0] = RW_ACT_SUBREPORT;
    // No name before the '!' means the screen of the caller, and "inner" is the report next to
    // "outer" in the same tree.
    sm_rw_attr_set_str(sub, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), "!inner");
    sm_rw_attr_set_int(sub, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_BOOL, 13), 1);
    customers->statements->next = sub;
    format->details = customers;
    RW_NODE *inner = named(RW_NODE_REPORT, "inner");
    RW_NODE *inner_format = named(RW_NODE_FORMAT, "orders");
    inner->formats = inner_format;
    RW_NODE *orders = named(RW_NODE_DETAIL, "orders_of");
    orders->ints[0] = RW_DETAIL_FETCHES;
    orders->ints[1] = RW_DATA_SQL;
    // The reference is replaced with the current customer's value when the cursor is declared, so
    // each customer leads to a query text and a row list of its own.
    sm_rw_attr_set_str(orders, RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 0), "select orders of :CUST_ID");
    orders->statements = print("line");
    inner_format->details = orders;
    // Both reports hang in one chain, so that the single add() stores them on the same screen and
    // frees both.
    outer->next = inner;
    add("rep", sb, outer);
    db().tables["select customers"] = {{{"CUST_ID", "1"}, {"CUST_NAME", "Ann"}},
                                       {{"CUST_ID", "2"}, {"CUST_NAME", "Bo"}},
                                       {{"CUST_ID", "3"}, {"CUST_NAME", "Cy"}}};
    db().tables["select orders of 1"] = {{{"ORDER_NO", "7"}, {"ORDER_QTY", "1"}}};
    db().tables["select orders of 2"] = {{{"ORDER_NO", "8"}, {"ORDER_QTY", "2"}},
                                         {{"ORDER_NO", "9"}, {"ORDER_QTY", "3"}}};
    /* customer 3 has no orders: inside the sub-report that is no warning */
    ASSERT_EQ(run("rep!outer showwarnings"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_TRUE(shown().empty()) << shown().front();
    EXPECT_EQ(output(), "Customer 1    Ann\n  7   1\nCustomer 2    Bo\n  8   2\n  9   3\nCustomer 3    Cy\n");
    // The outer cursor stays open while the inner one is declared, read and closed for each
    // customer, so the inner name is free again and is used three times. Customer 3 has no rows:
    // its execute already reports the end, and no CONTINUE follows.
    std::vector<std::string> expect = {
        "DECLARE _RWC_0000 CURSOR FOR select customers",   "with cursor _RWC_0000 execute",
        "DECLARE _RWC_0001 CURSOR FOR select orders of 1", "with cursor _RWC_0001 execute",
        "WITH CURSOR _RWC_0001 CONTINUE",                   "CLOSE CURSOR _RWC_0001",
        "WITH CURSOR _RWC_0000 CONTINUE",                   "DECLARE _RWC_0001 CURSOR FOR select orders of 2",
        "with cursor _RWC_0001 execute",                    "WITH CURSOR _RWC_0001 CONTINUE",
        "WITH CURSOR _RWC_0001 CONTINUE",                   "CLOSE CURSOR _RWC_0001",
        "WITH CURSOR _RWC_0000 CONTINUE",                   "DECLARE _RWC_0001 CURSOR FOR select orders of 3",
        "with cursor _RWC_0001 execute",                    "CLOSE CURSOR _RWC_0001",
        "WITH CURSOR _RWC_0000 CONTINUE",                   "CLOSE CURSOR _RWC_0000"};
    EXPECT_EQ(db().transcript, expect);
}

/* An Instance whose Group has no rows of its own runs a sub-report that
   fetches them: with "use the caller's Groups" the Group breaks on the
   sub-report's rows (header, trailer and total per customer), without it
   the rows print alone. */
TEST_F(RwRun, SubreportOnTheCallersGroups)
{
    // The same tree and rows are run twice and differ in one flag. The second total is 3 + 4 = 7.
    struct Case {
        int use_groups;
        const char *expect;
    } cases[] = {
        {1, "Customer 1    Ann\n  1   5\n  Total of Ann        5\n"
            "Customer 2    Bo\n  2   3\n  3   4\n  Total of Bo         7\n"},
        {0, "  1   5\n  2   3\n  3   4\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.use_groups);
        // Both cases register a screen named "rep", so what the first one saved, stored and
        // recorded is dropped before the second starts.
        saved_state_reset();
        images.clear();
        db() = FakeDb{};
        ScreenBuilder sb(12, 40);
        orders_screen(sb);
        RW_NODE *outer = named(RW_NODE_REPORT, "outer");
        RW_NODE *format = named(RW_NODE_FORMAT, "main");
        sm_rw_attr_set_str(format, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 0), "0");
        outer->formats = format;
        RW_NODE *top = named(RW_NODE_DETAIL, "top");
        // The Instance has no query, so the break column CUST_ID changes just through the rows
        // that the sub-report fetches.
        top->ints[0] = RW_DETAIL_INSTANCE;
        RW_NODE *group = named(RW_NODE_GROUP, "customer");
        sm_rw_attr_set_str(group, RW_ATTR(RW_NODE_GROUP, RW_ATTR_TEXT, 0), "CUST_ID");
        sm_rw_attr_set_int(group, RW_ATTR(RW_NODE_GROUP, RW_ATTR_BOOL, 8), 1);
        group->group_header = print("head");
        group->group_trailer = print("tail");
        top->groups = group;
        RW_NODE *sub = sm_rw_node_new(RW_NODE_STATEMENT);
        sub->ints[0] = RW_ACT_SUBREPORT;
        sm_rw_attr_set_str(sub, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), "!inner");
        sm_rw_attr_set_int(sub, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_BOOL, 13), 1);
        sm_rw_attr_set_int(sub, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_BOOL, 14), c.use_groups);
        top->statements = sub;
        format->details = top;
        RW_NODE *inner = named(RW_NODE_REPORT, "inner");
        RW_NODE *inner_format = named(RW_NODE_FORMAT, "orders");
        inner->formats = inner_format;
        RW_NODE *rows = named(RW_NODE_DETAIL, "rows");
        rows->ints[0] = RW_DETAIL_FETCHES;
        rows->ints[1] = RW_DATA_SQL;
        sm_rw_attr_set_str(rows, RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 0), "select rows");
        rows->statements = print("line");
        inner_format->details = rows;
        outer->next = inner;
        add("rep", sb, outer);
        db().tables["select rows"] = {
            {{"CUST_ID", "1"}, {"CUST_NAME", "Ann"}, {"TAIL_NAME", "Ann"}, {"ORDER_NO", "1"}, {"ORDER_QTY", "5"}},
            {{"CUST_ID", "2"}, {"CUST_NAME", "Bo"}, {"TAIL_NAME", "Bo"}, {"ORDER_NO", "2"}, {"ORDER_QTY", "3"}},
            {{"CUST_ID", "2"}, {"CUST_NAME", "Bo"}, {"TAIL_NAME", "Bo"}, {"ORDER_NO", "3"}, {"ORDER_QTY", "4"}}};
        ASSERT_EQ(run("rep!outer overwrite"), 0) << (shown().empty() ? "" : shown().back());
        EXPECT_EQ(output(), c.expect);
    }
}

TEST_F(RwRun, RepeatedBreakValuesShowOnTheFirstRowOnly)
{
    const char *query = "select rows";
    ScreenBuilder sb(12, 40);
    sb.widget(0, 0, 4, "CUST_ID");
    sb.widget(0, 5, 3, "ORDER_NO");
    marker(sb, 1, "line");
    RW_NODE *report = orders_report(query, "CUST_ID", false);
    RW_NODE *group = report->formats->details->groups;
    // orders_report gives the Group a header that prints "head", but this screen has no such area.
    sm_rw_tree_free(&group->group_header);
    // The setting under test: the break column is shown on the first row of a group and left blank
    // on the others, while ORDER_NO prints on all rows.
    group->ints[0] = 1;
    add("rep", sb, report);
    auto &rows = db().tables[query];
    // The first character is the customer, and the text from the third on is the order number: "2
    // 4" is order 4 of customer 2.
    for (const char *row : {"1 1", "1 2", "1 3", "2 4", "2 5"})
        rows.push_back({{"CUST_ID", std::string(row, 1)}, {"ORDER_NO", row + 2}});
    ASSERT_EQ(run("rep"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_EQ(output(), "1    1\n     2\n     3\n2    4\n     5\n");
}

} // namespace

/* The QPL debugger sees a definition opened and closed, and every node it
 * runs entered and left in nesting order. */
TEST_F(RwRun, DebuggerSeesNodesEnteredAndLeft)
{
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    add("rep", sb, orders_report("select none"));
    // Static because the hook is a lambda without captures and can reach nothing else. It is
    // cleared for the case that the test runs more than once in a process.
    static std::vector<std::string> events;
    events.clear();
    qpl_debugger_hook_cell() = [](int event_class, int event, void *object, intptr_t) {
        // Events 2 and 3 open and close the definition and are written as "root", without reading
        // their object as a node. The others are taken down as event and node type, for example
        // "6:" and the type on entering.
        if (event_class == 5 && event != 5)
            events.push_back(std::to_string(event) + ":" +
                             (event == 2 || event == 3 ? "root" : std::to_string(static_cast<RW_NODE *>(object)->type)));
        return 0;
    };
    int rc = run("rep");
    // Taken out before the first assertion, so that a failure cannot leave the hook set for later
    // tests.
    qpl_debugger_hook_cell() = nullptr;
    ASSERT_EQ(rc, 0);
    ASSERT_GE(events.size(), 6u);
    EXPECT_EQ(events.front(), "2:root");
    EXPECT_EQ(events.back(), "3:root");
    /* enters and leaves pair up like brackets */
    std::vector<std::string> open;
    // The first and last events, the opening and closing, are left out; all between them must be 6
    // (entered) or 7 (left).
    for (size_t i = 1; i + 1 < events.size(); ++i) {
        std::string type = events[i].substr(2);
        if (events[i][0] == '6') {
            open.push_back(type);
        } else {
            ASSERT_EQ(events[i][0], '7') << i;
            ASSERT_FALSE(open.empty()) << i;
            // A node that is left must have the type of the one entered last, as with a stack of
            // brackets.
            EXPECT_EQ(open.back(), type) << i;
            open.pop_back();
        }
    }
    EXPECT_TRUE(open.empty());
    EXPECT_EQ(events[1], "6:" + std::to_string(RW_NODE_REPORT));
}

/* A total initialised in the Format and printed in the page trailer sums
 * the rows of its own page, also when areas kept together move to the
 * next page (their rows count there). */
TEST_F(RwRun, PageTotalsSumTheirOwnPage)
{
    for (bool keep : {false, true}) {
        ScreenBuilder sb(12, 40);
        sb.region(0, 0, "Orders");
        marker(sb, 1, "title");
        sb.widget(2, 0, 3, "ORDER_NO");
        sb.region(2, 4, "qty");
        sb.widget(2, 8, 4, "ORDER_QTY");
        marker(sb, 3, "line");
        sb.region(4, 0, "Page total");
        WIDGET_REC *t = sb.widget(4, 11, 4, "PAGE_TOTAL");
        // The total starts anew at the Format "main" and adds at the Detail "rows". No Group is
        // involved, so the start has to come with each new page.
        sb.edit_bytes(t, 61, settings(4, "ORDER_QTY", "main", "rows"));
        marker(sb, 5, "foot");
        RW_NODE *report = named(RW_NODE_REPORT, "orders");
        RW_NODE *format = named(RW_NODE_FORMAT, "main");
        format->page_header = print("title");
        format->page_trailer = print("foot");
        report->formats = format;
        RW_NODE *detail = named(RW_NODE_DETAIL, "rows");
        detail->ints[0] = RW_DETAIL_FETCHES;
        detail->ints[1] = RW_DATA_SQL;
        sm_rw_attr_set_str(detail, RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 0), "select q");
        detail->statements = print("line");
        // The one difference between the two passes: with it set, the printed areas are kept
        // together and may move to the next page as a block.
        sm_rw_attr_set_int(detail->statements, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_BOOL, 16), keep ? 1 : 0);
        format->details = detail;
        std::string name = keep ? "kept" : "plain";
        add(name.c_str(), sb, report);
        customer_rows("select q");
        /* 6 lines: a header, a trailer and 4 rows a page */
        ASSERT_EQ(run(name + " lines=6 overwrite"), 0) << (shown().empty() ? "" : shown().back());
        std::string text = output();
        std::vector<std::string> pages;
        // Splits the output at its form feeds. The last page has none and runs to the end of the
        // text, which also ends the loop.
        for (size_t at = 0, next; at < text.size(); at = next + 1) {
            next = text.find('\f', at);
            if (next == std::string::npos)
                next = text.size();
            pages.push_back(text.substr(at, next - at));
        }
        ASSERT_GE(pages.size(), 3u) << text;
        int all = 0, rows = 0;
        for (const std::string &page : pages) {
            if (page.find_first_not_of('\n') == std::string::npos)
                continue;
            std::istringstream in(page);
            std::string line;
            // -1 cannot be the sum of the quantities, so a page that lost its trailer fails the
            // comparison.
            int sum = 0, total = -1;
            while (std::getline(in, line)) {
                if (line.find(" qty ") != std::string::npos) {
                    // " qty " is five characters long, and the quantity follows it directly.
                    sum += std::stoi(line.substr(line.find(" qty ") + 5));
                    ++rows;
                } else if (line.rfind("Page total", 0) == 0) {
                    total = std::stoi(line.substr(10));
                }
            }
            EXPECT_EQ(total, sum) << (keep ? "kept\n" : "plain\n") << page;
            all += sum;
        }
        EXPECT_EQ(rows, 13) << text;
        // Page totals that fit their pages could still hide a lost or doubled row; the sum over
        // all pages rules that out.
        EXPECT_EQ(all, 5 + 78) << text;
        // The second pass appends its rows to the same query, so the first pass's rows must go.
        db() = FakeDb{};
    }
}

/* A Detail that receives a bundle prints one row per occurrence moved into
 * its targets; the bundle is gone afterwards. A missing bundle is refused. */
TEST_F(RwRun, BundleRowsFillTheTargets)
{
    ScreenBuilder sb(12, 40);
    sb.widget(0, 0, 3, "ORDER_NO");
    sb.widget(0, 4, 4, "ORDER_QTY");
    marker(sb, 1, "line");
    RW_NODE *report = named(RW_NODE_REPORT, "orders");
    RW_NODE *format = named(RW_NODE_FORMAT, "main");
    report->formats = format;
    RW_NODE *detail = named(RW_NODE_DETAIL, "rows");
    detail->ints[0] = RW_DETAIL_FETCHES;
    detail->ints[1] = RW_DATA_RECEIVE;
    sm_rw_attr_set_str(detail, RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 0), "ORDER_NO, ORDER_QTY");
    // The name contains quotes, and it has to reach the bundle functions unchanged to match the
    // one created below.
    sm_rw_attr_set_str(detail, RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 1), "sent \"orders\"");
    detail->statements = print("line");
    format->details = detail;
    add("rep", sb, report);

    const char *bundle = "sent \"orders\"";
    ASSERT_EQ(sm_create_bundle(bundle), 0);
    // One item for each target, in the order in which the Detail lists them: item 1 goes to
    // ORDER_NO and item 2 to ORDER_QTY.
    for (int item = 1; item <= 2; ++item)
        ASSERT_EQ(sm_append_bundle_item(bundle), 0);
    const char *numbers[] = {"7", "8", "9"}, *quantities[] = {"10", "20", "30"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(sm_append_bundle_data(bundle, 1, numbers[i]), 0);
        ASSERT_EQ(sm_append_bundle_data(bundle, 2, quantities[i]), 0);
    }
    ASSERT_EQ(run("rep"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_EQ(output(), "7   10\n8   20\n9   30\n");
    EXPECT_EQ(sm_is_bundle(bundle), 0);
    /* no such bundle: the Detail fails with its message */
    EXPECT_EQ(run("rep overwrite"), -1);
    ASSERT_FALSE(shown().empty());
    EXPECT_NE(shown().back().find("Bad bundle."), std::string::npos) << shown().back();
}

/* The site prolog "rwprolog.ps" of an open library follows the built-in
 * prolog; long lines pass whole. */
TEST_F(RwRun, PostScriptTakesTheSitePrologFromALibrary)
{
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    add("rep", sb, orders_report("select none"));
    std::string ps = dir + "/out.ps";
    ASSERT_EQ(sm_rw_runreport(("rep driver=postscript output=" + ps).c_str()), 0);
    // The document without a site prolog, kept for comparison before the same file is written
    // again.
    std::string plain = slurp(ps);
    ASSERT_NE(plain.find("%%EndProlog\n"), std::string::npos);

    std::string prolog = "% site prolog\n/sitemark { } def\n% " + std::string(120, 'x') + "\n";
    volib_state().user_name = [] { return static_cast<const char *>("tester"); };
    LIB_ERROR e{};
    QLIB *lib = volib_open((dir + "/site.lib").c_str(), VOM_WRITE | VOM_CREATE, &e);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(write_member(lib, "rwprolog.ps", prolog), 0);
    // The member is written and the library closed first; only then is it opened the way an
    // application opens one, which is where the run looks for the prolog.
    volib_close(lib);
    int number = sm_l_open((dir + "/site.lib").c_str());
    ASSERT_GT(number, 0);
    ASSERT_EQ(sm_rw_runreport(("rep driver=postscript overwrite output=" + ps).c_str()), 0);
    sm_l_close(number);
    volib_reset();
    std::string doc = slurp(ps);
    size_t end = doc.find("%%EndProlog\n");
    ASSERT_NE(end, std::string::npos);
    // Keeps the subtraction below from going under zero.
    ASSERT_GE(end, prolog.size());
    EXPECT_EQ(doc.substr(end - prolog.size(), prolog.size()), prolog);
    /* nothing else changed before it */
    EXPECT_EQ(doc.substr(0, end - prolog.size()).size(), plain.find("%%EndProlog\n"));
    if (std::system("command -v gs >/dev/null 2>&1") == 0) {
        EXPECT_NE(ghostscript_text(ps, dir + "/gs.txt").find("Orders"), std::string::npos);
    }
}

/* Copy widgets print their source: a field of the same screen by name, or
 * a widget named with its screen. */
TEST_F(RwRun, CopyWidgetsPrintTheirSource)
{
    props_model_cells_fill();
    ScreenBuilder sb(12, 40);
    sb.widget(0, 0, 6, "CUST_NAME");
    WIDGET_REC *same = sb.widget(0, 8, 6, "SAME");
    // A value of 2 makes the widget a copy of its source, where the totals use 4.
    sb.edit_bytes(same, 61, settings(2, "CUST_NAME", "", ""));
    WIDGET_REC *other = sb.widget(0, 16, 6, "OTHER");
    // "rep" is the name under which add() registers this very screen below; the two must match.
    sb.edit_bytes(other, 61, settings(2, "rep!CUST_NAME", "", ""));
    marker(sb, 1, "line");
    RW_NODE *report = named(RW_NODE_REPORT, "names");
    RW_NODE *format = named(RW_NODE_FORMAT, "main");
    report->formats = format;
    RW_NODE *detail = named(RW_NODE_DETAIL, "rows");
    detail->ints[0] = RW_DETAIL_FETCHES;
    detail->ints[1] = RW_DATA_SQL;
    sm_rw_attr_set_str(detail, RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 0), "select names");
    detail->statements = print("line");
    format->details = detail;
    add("rep", sb, report);
    auto &rows = db().tables["select names"];
    rows.push_back({{"CUST_NAME", "Ann"}});
    rows.push_back({{"CUST_NAME", "Bo"}});
    ASSERT_EQ(run("rep"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_EQ(output(), "Ann     Ann     Ann\nBo      Bo      Bo\n");
}

/* A total that names neither node is updated where the first node whose
 * list prints it steps to: printed in the customer's trailer, it is
 * updated on every row of the Detail and, never cleared, runs on. */
TEST_F(RwRun, TotalsWithoutNodesFollowTheListThatPrintsThem)
{
    const char *query = "select * from orders";
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    WIDGET_REC *running = sb.widget(6, 28, 4, "RUNNING");
    // Neither start nor update is named. The field stands beside CUST_TOTAL in the area "tail", so
    // both print on the same line and can be compared.
    sb.edit_bytes(running, 61, settings(4, "ORDER_QTY", "", ""));
    add("rep", sb, orders_report(query));
    customer_rows(query);
    ASSERT_EQ(run("rep!orders"), 0) << (shown().empty() ? "" : shown().back());
    std::string text = output();
    EXPECT_NE(text.find("  Total of Ann        5     5\n"), std::string::npos) << text;
    // CUST_TOTAL started anew for the second customer and shows 78, while the running total went
    // on from 5 to 83.
    EXPECT_NE(text.find("  Total of Bo         78    83\n"), std::string::npos) << text;
}

/* A sub-report naming its own output file writes there through a context
 * of its own, and the caller's page goes on in the caller's file. */
TEST_F(RwRun, SubreportWithItsOwnOutputFile)
{
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    RW_NODE *outer = named(RW_NODE_REPORT, "outer");
    RW_NODE *format = named(RW_NODE_FORMAT, "main");
    sm_rw_attr_set_str(format, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 0), "0");
    outer->formats = format;
    RW_NODE *customers = named(RW_NODE_DETAIL, "customers");
    customers->ints[0] = RW_DETAIL_FETCHES;
    customers->ints[1] = RW_DATA_SQL;
    sm_rw_attr_set_str(customers, RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 0), "select customers");
    customers->statements = print("head");
    RW_NODE *sub = sm_rw_node_new(RW_NODE_STATEMENT);
    sub->ints[0] = RW_ACT_SUBREPORT;
    // The sub-report runs once for each customer and opens its file each time. The append keeps
    // the lines of customer 1 when customer 2 is printed.
    std::string text = "!inner output=" + dir + "/inner.txt append";
    sm_rw_attr_set_str(sub, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), text.c_str());
    customers->statements->next = sub;
    format->details = customers;
    RW_NODE *inner = named(RW_NODE_REPORT, "inner");
    RW_NODE *inner_format = named(RW_NODE_FORMAT, "orders");
    sm_rw_attr_set_str(inner_format, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 0), "0");
    inner->formats = inner_format;
    RW_NODE *orders = named(RW_NODE_DETAIL, "orders_of");
    orders->ints[0] = RW_DETAIL_FETCHES;
    orders->ints[1] = RW_DATA_SQL;
    sm_rw_attr_set_str(orders, RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 0), "select orders of :CUST_ID");
    orders->statements = print("line");
    inner_format->details = orders;
    outer->next = inner;
    add("rep", sb, outer);
    db().tables["select customers"] = {{{"CUST_ID", "1"}, {"CUST_NAME", "Ann"}},
                                       {{"CUST_ID", "2"}, {"CUST_NAME", "Bo"}}};
    db().tables["select orders of 1"] = {{{"ORDER_NO", "7"}, {"ORDER_QTY", "1"}}};
    db().tables["select orders of 2"] = {{{"ORDER_NO", "8"}, {"ORDER_QTY", "2"}},
                                         {{"ORDER_NO", "9"}, {"ORDER_QTY", "3"}}};
    ASSERT_EQ(run("rep!outer"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_EQ(output(), "Customer 1    Ann\nCustomer 2    Bo\n");
    EXPECT_EQ(slurp(dir + "/inner.txt"), "  7   1\n  8   2\n  9   3\n");
}

/* The user sees the busy state while a run goes on, and the state of
 * before when it ends. */
/* Rows written into fields and the report's own screen are nothing the
   transaction manager must hear of; QPL's hand-off statements work inside
   the run; everything is as it was afterwards. */
TEST_F(RwRun, TransactionHooksAreOffDuringTheRun)
{
    // Static because the installed function and the hooks below are lambdas without captures. The
    // values are set again by hand, since statics outlive a single run of the test.
    static std::vector<int> changes;
    static int seen_calls;
    static bool seen_cleared;
    changes.clear();
    seen_calls = 0;
    seen_cleared = false;
    static char name[] = "hooks_seen";
    FNC_ENTRY row{name, reinterpret_cast<sm_func_t>(+[](char *) {
                      // Called from inside the run, so this is where the state during a run can be
                      // seen. The three hooks must be empty and QPL's suppression must be 0.
                      ++seen_calls;
                      seen_cleared = !data_cells().data_change && !validation_tm_field_event() &&
                                     !entry_tm_field_event() && qpl_hooks().suppressed == 0;
                      return 0;
                  }),
                  0, 0, 0, 0};
    int count = 1;
    sm_install(17, &row, &count);
    // The comma expression records the operation and then answers 0. A single entry in changes
    // means that the run let a field write through.
    auto data_change = +[](int operation, int, int, int, FIELD_REC *) { return changes.push_back(operation), 0; };
    auto validation = +[](int, int, int, int, const char *) { return 0; };
    auto entry = +[](int, int, int, int, FIELD_REC *) { return 0; };
    data_cells().data_change = data_change;
    validation_tm_field_event() = validation;
    entry_tm_field_event() = entry;
    // A value other than 0, so that it shows both that the run lowers it and that it puts it back.
    qpl_hooks().suppressed = 1;

    const char *query = "select * from orders";
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    RW_NODE *report = orders_report(query);
    RW_NODE *call = sm_rw_node_new(RW_NODE_STATEMENT);
    call->ints[0] = RW_ACT_FUNCTION_CALL;
    sm_rw_attr_set_str(call, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), "hooks_seen");
    // Behind the print statement of the Detail, so the function runs once for each of the 13 rows.
    report->formats->details->statements->next = call;
    add("rep", sb, report);
    customer_rows(query);
    ASSERT_EQ(run("rep!orders"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_EQ(seen_calls, 13);
    EXPECT_TRUE(seen_cleared);
    EXPECT_TRUE(changes.empty()) << changes.front();
    EXPECT_EQ(data_cells().data_change, data_change);
    EXPECT_EQ(validation_tm_field_event(), validation);
    EXPECT_EQ(entry_tm_field_event(), entry);
    EXPECT_EQ(qpl_hooks().suppressed, 1);

    /* a run that fails at once puts them back too */
    EXPECT_EQ(run("rep!nosuch"), -1);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(data_cells().data_change, data_change);
    EXPECT_EQ(qpl_hooks().suppressed, 1);
    // Cleared by hand, because the hooks point to functions that belong to this test alone.
    data_cells().data_change = nullptr;
    validation_tm_field_event() = nullptr;
    entry_tm_field_event() = nullptr;
    qpl_hooks().suppressed = 0;
}

TEST_F(RwRun, BusyWhileTheRunGoesOn)
{
    static int seen = -1;
    // Neither busy nor idle: a -1 at the end would show that the function was not called.
    seen = -1;
    static char name[] = "busy_seen";
    FNC_ENTRY row{name, reinterpret_cast<sm_func_t>(+[](char *) {
                      seen = msg_state_busy();
                      return 0;
                  }),
                  0, 0, 0, 0};
    int count = 1;
    sm_install(17, &row, &count);
    ScreenBuilder sb(12, 40);
    orders_screen(sb);
    RW_NODE *report = named(RW_NODE_REPORT, "busy");
    RW_NODE *format = named(RW_NODE_FORMAT, "main");
    report->formats = format;
    RW_NODE *instance = named(RW_NODE_DETAIL, "only");
    // An Instance calls the function once and needs no rows from the database.
    instance->ints[0] = RW_DETAIL_INSTANCE;
    RW_NODE *call = sm_rw_node_new(RW_NODE_STATEMENT);
    call->ints[0] = RW_ACT_FUNCTION_CALL;
    sm_rw_attr_set_str(call, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), "busy_seen");
    instance->statements = call;
    format->details = instance;
    add("rep", sb, report);
    // The state must be idle before the run, or the busy value seen inside it would prove nothing.
    ASSERT_EQ(msg_state_busy(), 0);
    ASSERT_EQ(run("rep!busy"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(msg_state_busy(), 0);
}
