/*
 * binds_test.cpp - bind markers and their rewriting, EXECUTE USING, and
 * value literals.
 */
#include "select_fixture.h"
#include "korv/model.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "model_cells.h"
#include "korv/qpl/qplinstall.h"
#include "screen_builder.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"

namespace {
// Fixture for the bind tests. It raises the cursor limit of the current engine and gives each test
// two views of what reached driver 0: the text of the last prepare request, and the values bound
// since record_binds was last called. Most tests declare a cursor named k, execute it with a USING
// list and compare one of these views.
class Binds : public StmtTest {
  protected:
    void SetUp() override
    {
        StmtTest::SetUp();
        dm_current()->max_cursors = 8;
    }
    // Needs at least one earlier prepare request, because back() on an empty list is undefined.
    static std::string prepared() { return driver(0).calls_of(DM_REQ_PREPARE).back().text; }
    /* The bind values the driver received, in order. */
    static std::vector<std::string> &bound()
    {
        // A function-level static outlives the single test, so values stay in it until
        // record_binds clears them.
        static std::vector<std::string> values;
        return values;
    }
    // Starts a new recording: empties the list and hooks the driver's bind request. Each request
    // is stored as "index:text", with the index counted from 1, so a value 5 for the first marker
    // reads "1:5". Calling it again in a test drops what earlier executes bound.
    static void record_binds()
    {
        bound().clear();
        // The hook captures nothing and reaches the list through the static bound(). It reads the
        // data as a NUL-terminated string and answers 0, so the bind counts as accepted.
        driver(0).actions[DM_REQ_BIND] = [](DM_ENGINE *e) {
            auto *b = static_cast<DM_BIND *>(e->arg_ptr);
            bound().push_back(std::to_string(e->arg_index) + ":" + static_cast<const char *>(b->data));
            return 0;
        };
    }
};

// The marker is replaced in place: ":cust" has five characters, so "?" is followed by four blanks
// and the rest of the statement keeps its position. The colon inside the quoted 'x:y' is not a
// marker, which leaves one bind.
TEST_F(Binds, PositionalEngineGetsItsMarkerAndBlanks)
{
    DM_ENGINE *e = dm_current();
    e->bind_marker = '?';
    e->named_binds = 0;
    EXPECT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR SELECT x FROM t WHERE a = :cust AND b = 'x:y'"), 0);
    EXPECT_EQ(prepared(), "SELECT x FROM t WHERE a = ?     AND b = 'x:y'");
    EXPECT_EQ(dm_cursor_find("k")->bind_count, 1);
}

// The statements here go through dm_dbms, where a marker is written with a doubled colon and
// reaches the driver with one. A name over bind_name_max is replaced by a made-up one, padded to
// the old width: ":customer_name" is 14 characters, so ":zz_0" gets nine blanks.
TEST_F(Binds, NamedEngineKeepsNamesAndShortensLongOnes)
{
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT x FROM t WHERE a = ::cust"), 0);
    EXPECT_EQ(prepared(), "SELECT x FROM t WHERE a = :cust");
    dm_current()->bind_name_max = 8;
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT x FROM t WHERE a = ::customer_name"), 0);
    EXPECT_EQ(prepared(), "SELECT x FROM t WHERE a = :zz_0         ");
    EXPECT_STREQ(dm_cursor_find("k")->binds->marker_name, "zz_0");
    /* A limit below the new name's length: the text grows, nothing is
     * written past the old name. */
    dm_current()->bind_name_max = 2;
    // ":abc" is four characters and ":zz_0" five, so the text after the marker has to move right
    // by one.
    EXPECT_EQ(dm_dbms("DECLARE k CURSOR FOR UPDATE t SET a = ::abc WHERE b = 1"), 0);
    EXPECT_EQ(prepared(), "UPDATE t SET a = :zz_0 WHERE b = 1");
    record_binds();
    // After the renaming, a value given by name has to use the new marker name.
    EXPECT_EQ(dm_dbms("EXECUTE k USING zz_0 = 5"), 0) << retcode();
    EXPECT_EQ(bound(), std::vector<std::string>{"1:5"});
}

// A colon inside a word, inside quotes or before a blank is plain text and makes no bind. A colon
// as the very last character is an error instead. The word OUTPUT after a marker flags that bind
// alone, and the binds are chained in marker order.
TEST_F(Binds, MarkerEdges)
{
    EXPECT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR SELECT a:b, ': x' FROM t WHERE c = : "), 0);
    EXPECT_EQ(dm_cursor_find("k")->bind_count, 0);
    EXPECT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR SELECT x FROM t WHERE c = :"), -1);
    EXPECT_EQ(retcode(), "53254");
    EXPECT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR CALL p(:a OUTPUT, :b)"), 0);
    DM_BIND *b = dm_cursor_find("k")->binds;
    EXPECT_NE(b->type & DM_BIND_OUTPUT, 0);
    EXPECT_EQ(b->next->type & DM_BIND_OUTPUT, 0);
}

// Covers the value forms of a USING list: pieces joined by ##, a bare number, a whole array and
// one occurrence of it.
TEST_F(Binds, ExecuteUsingValues)
{
    ASSERT_EQ(global_var_create("@v", 10, 3), 0);
    DATA_REF ref{};
    // Only occurrences 1 and 3 get a value. The empty second one adds nothing when @v is bound
    // whole, hence "one three" with a single blank.
    ASSERT_NE(global_var_lookup(&ref, "@v", 1), nullptr);
    dataref_store(&ref, "one");
    ASSERT_NE(global_var_lookup(&ref, "@v", 3), nullptr);
    dataref_store(&ref, "three");
    record_binds();
    EXPECT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR INSERT INTO t VALUES (:a, :b, :c, :d)"), 0);
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING 'a' ## 'b', 12.5, @v, @v[3]"), 0) << retcode();
    std::vector<std::string> want = {"1:ab", "2:12.5", "3:one three", "4:three"};
    EXPECT_EQ(bound(), want);
    DM_BIND *second = dm_cursor_find("k")->binds->next;
    // The bind takes its type from the value as written: an unquoted 12.5 is recorded as a decimal
    // literal.
    EXPECT_EQ(second->type & DM_COL_TYPE_MASK, DM_TYPE_DEC_LITERAL);
}

// One cursor with two binds serves all the cases, so it must survive each failure and still
// execute at the end.
TEST_F(Binds, UsingErrors)
{
    EXPECT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR UPDATE t SET a = :a WHERE b = :b"), 0);
    // Several rows supply exactly two values, so the count alone cannot reject them: the repeated
    // a, the unknown c and the number 1x each need a check of their own.
    const struct {
        const char *text;
        const char *code;
    } cases[] = {
        {"EXECUTE k", "53265"},                  /* no values for binds */
        {"EXECUTE k USING 1", "53265"},          /* too few */
        {"EXECUTE k USING 1, 2, 3", "53266"},    /* too many */
        {"EXECUTE k USING a = 1, 2", "53266"},   /* mixed forms */
        {"EXECUTE k USING a = 1, a = 2", "53266"}, /* twice */
        {"EXECUTE k USING c = 1, b = 2", "53266"}, /* unknown name */
        {"EXECUTE k USING 1x, 2", "53266"},      /* bad number */
        {"EXECUTE k USING 'open, 2", "32896"},   /* unterminated */
        {"EXECUTE k USING nosuchvar, 2", "32878"},
        {"EXECUTE k JUNK", "53260"},
        {"EXECUTE nosuch", "53258"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dm_dbms_noexp(c.text), -1) << c.text;
        EXPECT_EQ(retcode(), c.code) << c.text;
    }
    // The errors are found before the driver is asked to execute anything.
    EXPECT_EQ(driver(0).count(DM_REQ_EXECUTE), 0);
    // Named values may come in any order; they are matched to the markers by name.
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING b = 2, a = 1"), 0);
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING 1, 2"), 0); /* values reset each time */
}

TEST_F(Binds, ConvertEmptySendsZeroForNumbers)
{
    ASSERT_EQ(global_var_create("@n", 5, 1), 0);
    record_binds();
    EXPECT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR UPDATE t SET a = :a"), 0);
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING @n"), 0);
    // @n was never given a value, and with the conversion off it is bound as empty text.
    EXPECT_EQ(bound().back(), "1:");
    // The call returns the setting it replaces, so the first answers 0 and the second 1.
    EXPECT_EQ(dm_convert_empty(1), 0);
    EXPECT_EQ(dm_convert_empty(1), 1);
}

// The second argument selects the form: 2 gives quoted text, 4 an unquoted number, and adding 0x20
// gives NULL whatever the text is. When the fourth argument is true the operator becomes part of
// the result, because SQL compares with NULL by "is" and not by "=".
TEST_F(Binds, Literals)
{
    std::string out;
    EXPECT_EQ(dm_literal("O'Brien", 2, nullptr, false, &out), 0);
    EXPECT_EQ(out, "'O''Brien'");
    EXPECT_EQ(dm_literal("x", 2 | 0x20, nullptr, true, &out), 0);
    EXPECT_EQ(out, " is NULL ");
    EXPECT_EQ(dm_literal("x", 2 | 0x20, nullptr, false, &out), 0);
    EXPECT_EQ(out, "NULL");
    EXPECT_EQ(dm_literal(" 12.5 ", 4, nullptr, true, &out), 0);
    EXPECT_EQ(out, " = 12.5");
    EXPECT_EQ(dm_literal("-1.5e+3", 4, nullptr, false, &out), 0);
    EXPECT_EQ(out, "-1.5e+3");
    /* A number field's text never changes the statement. */
    EXPECT_EQ(dm_literal("1 or 1=1", 4, nullptr, false, &out), DM_BAD_ARGS);
    EXPECT_EQ(dm_literal("1;drop", 17, nullptr, false, &out), DM_BAD_ARGS);
    EXPECT_EQ(dm_literal("", 4, nullptr, false, &out), 0);
    EXPECT_EQ(out, "NULL");
    // With this flag on the connection, empty text becomes one quoted blank.
    dm_current()->cur_conn->flags |= DM_CONN_EMPTY_BLANK;
    EXPECT_EQ(dm_literal("", 2, nullptr, false, &out), 0);
    EXPECT_EQ(out, "' '");
    DM_ENGINE *e = dm_current();
    // Without a fixed quote character nothing is doubled; a quote the text does not contain is
    // used instead. Text holding both kinds leaves none to choose and is refused.
    e->quote_char = 0;
    EXPECT_EQ(dm_literal("it's", 2, nullptr, false, &out), 0);
    EXPECT_EQ(out, "\"it's\"");
    EXPECT_EQ(dm_literal("it's \"x\"", 2, nullptr, false, &out), DM_BAD_ARGS);
}

// The literal 'abcdefg' needs nine characters but the buffer holds five, so four are written plus
// the terminator. The length comes back as the full nine, which tells the caller that the result
// was cut.
TEST_F(Binds, Expand)
{
    char buf[5];
    int len = sizeof buf;
    EXPECT_EQ(dm_expand("", "abcdefg", 2, buf, &len, nullptr), 0);
    EXPECT_STREQ(buf, "'abc");
    EXPECT_EQ(len, 9);
    // The length goes in as the buffer size and comes out as the needed size. Left at 9, it would
    // overstate the five-byte buffer in the next call.
    len = sizeof buf;
    EXPECT_EQ(dm_expand("nosuch", "1", 4, buf, &len, nullptr), -1);
    EXPECT_EQ(dm_expand("", "1", 1, buf, &len, nullptr), -2);
    EXPECT_EQ(dm_expand("", "1", 18, buf, &len, ""), -2);
    EXPECT_EQ(dm_expand("", "1 or 1=1", 4, buf, &len, nullptr), -3);
}
} // namespace

namespace {

/* Before-images as the transaction manager would keep them: the text tells
 * name, occurrence and kind. */
const char *fake_before_image(const char *name, int, int occurrence, int kind)
{
    // Static, since the caller gets a pointer into it. The next call overwrites the text, so a
    // result must be used or copied before another is requested.
    static std::string text;
    text = std::string("old-") + name + "-" + std::to_string(occurrence) + "-" + std::to_string(kind);
    return text.c_str();
}

// @bi(name)[n] asks the before_image hook for a value. A positive n arrives as kind 1, and a
// negative one as its absolute value with kind 2: [-3] gives occurrence 3, kind 2. The @bi keyword
// is accepted in either case.
TEST_F(Binds, BeforeImageItems)
{
    ASSERT_EQ(global_var_create("@v", 10, 3), 0);
    record_binds();
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR UPDATE t SET a = :a WHERE b = :b"), 0);
    /* nobody keeps before-images: the value is empty */
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING @bi(@v)[1], 5"), 0) << retcode();
    EXPECT_EQ(bound(), (std::vector<std::string>{"1:", "2:5"}));
    dm_cells().before_image = fake_before_image;
    record_binds();
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING @bi(@v)[2], @BI(@v)[-3]"), 0) << retcode();
    EXPECT_EQ(bound(), (std::vector<std::string>{"1:old-@v-2-1", "2:old-@v-3-2"}));
    record_binds();
    // Occurrence 12 reaches the hook although @v was created with three, and the result can be
    // joined by ## like other pieces.
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING a = @bi(@v)[12] ## 'x', b = 1"), 0) << retcode();
    EXPECT_EQ(bound(), (std::vector<std::string>{"1:old-@v-12-1x", "2:1"}));
    // Each text still has a second value of 5, so it is the form of the @bi item that fails and
    // not the number of values.
    const char *malformed[] = {
        "@bi(@v)1, 5",   "@bi(@v)[x], 5", "@bi(@v)[1, 5", "@bi()[1], 5",
        "@bi(@v[1], 5",  "@bi(@v)[-], 5", "@bi(@v) [1], 5",
    };
    for (const char *using_text : malformed) {
        std::string text = std::string("EXECUTE k USING ") + using_text;
        EXPECT_EQ(dm_dbms_noexp(text.c_str()), -1) << using_text;
        EXPECT_EQ(retcode(), "53254") << using_text;
    }
    /* a reference that names nothing */
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING @bi(@nowhere)[1], 5"), -1);
    EXPECT_EQ(retcode(), "32878");
    dm_cells().before_image = nullptr;
}

// Adds a screen to the bind fixture, so that USING items can name fields as well as variables.
class FieldBinds : public Binds {
  protected:
    ScreenBuilder sb;
    void SetUp() override
    {
        Binds::SetUp();
        model_scan_cells_fill();
        data_cells().ref_parse = calc_reference_eval;
    }
    void TearDown() override
    {
        // The model outlives the fixture, so it must not keep pointing at a screen built by sb.
        model().current_screen = nullptr;
        dm_convert_empty(0);
        Binds::TearDown();
    }
};

// An edited amount is bound as the bare number, "$1,234.50" as "1234.50", while txt, a field
// without such an edit, keeps its "$5". The empty number field is bound as empty text first and as
// "0" once dm_convert_empty is on.
TEST_F(FieldBinds, NumbersLoseTheirAmountEditsAndTextsKeepThem)
{
    constexpr int FTYPE_EDIT = 16;
    WIDGET_REC *amt = sb.widget(1, 0, 12, "amt");
    sb.edit_bytes(amt, CURRED, {0, 0, 0, 0, 0, '.', '.', 2, 2, ',', 'l', '$', 0});
    WIDGET_REC *num = sb.widget(2, 0, 6, "num");
    sb.edit_bytes(num, FTYPE_EDIT, {3, 0});
    sb.widget(3, 0, 6, "txt");
    model().current_screen = sb.screen();
    ASSERT_EQ(sm_n_putfield("amt", "$1,234.50"), 0);
    ASSERT_EQ(sm_n_putfield("txt", "$5"), 0);
    record_binds();
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR UPDATE t SET a = :a, b = :b, c = :c"), 0);
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING amt, num, txt"), 0) << retcode();
    EXPECT_EQ(bound(), (std::vector<std::string>{"1:1234.50", "2:", "3:$5"}));
    dm_convert_empty(1);
    record_binds();
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING amt, num, txt"), 0) << retcode();
    EXPECT_EQ(bound(), (std::vector<std::string>{"1:1234.50", "2:0", "3:$5"}));
}

// Occurrence 0 stands for the whole field. It is refused for the three-occurrence array, but for a
// single field it means occurrence 1. The refused execute binds nothing, so only the two later
// values are recorded.
TEST_F(FieldBinds, BeforeImageOfEveryOccurrenceOfAPlainArrayIsRefused)
{
    sb.widget(1, 0, 6, "arr", 3);
    sb.widget(5, 0, 6, "one");
    model().current_screen = sb.screen();
    dm_cells().before_image = [](const char *name, int, int occurrence, int) -> const char * {
        static std::string text;
        text = std::string("old-") + name + "-" + std::to_string(occurrence);
        return text.c_str();
    };
    record_binds();
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR UPDATE t SET a = :a"), 0);
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING @bi(arr)[0]"), -1);
    EXPECT_EQ(retcode(), "53272");
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING @bi(arr)[2]"), 0) << retcode();
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING @bi(one)[0]"), 0) << retcode();
    EXPECT_EQ(bound(), (std::vector<std::string>{"1:old-arr-2", "1:old-one-1"}));
    dm_cells().before_image = nullptr;
}

TEST_F(FieldBinds, DriversConvertValuesThroughTheServiceTable)
{
    WIDGET_REC *amt = sb.widget(1, 0, 12, "amt");
    sb.edit_bytes(amt, CURRED, {0, 0, 0, 0, 0, '.', '.', 2, 2, ',', 'l', '$', 0});
    model().current_screen = sb.screen();
    const DM_SERVICES *s = dm_services();
    // The table holds its entries under one general pointer type, so each must be cast back to its
    // exact signature before the call.
    auto literal = reinterpret_cast<int (*)(DM_VALUE_DESC *, int, const char *)>(s->slot[DM_SVC_VALUE_LITERAL]);
    auto plain = reinterpret_cast<int (*)(DM_VALUE_DESC *)>(s->slot[DM_SVC_PLAIN_LITERAL]);
    auto quoted = reinterpret_cast<int (*)(DM_VALUE_DESC *)>(s->slot[DM_SVC_QUOTED_LITERAL]);
    ASSERT_TRUE(literal && plain && quoted);
    // Builds a zeroed descriptor that only borrows the text and the source reference; both must
    // outlive its use. Without a source the kind is DM_DEST_NONE.
    auto desc = [](const char *text, DATA_REF *source = nullptr, int compare = 0) {
        DM_VALUE_DESC d{};
        d.in = text;
        d.in_length = static_cast<int>(std::strlen(text));
        d.source.kind = source ? source->kind : static_cast<unsigned char>(DM_DEST_NONE);
        d.source.ref = source;
        d.compare = compare;
        return d;
    };
    DM_VALUE_DESC d = desc("O'Brien");
    ASSERT_EQ(quoted(&d), 0);
    EXPECT_EQ(std::string(d.out, static_cast<size_t>(d.out_length)), "'O''Brien'");
    // Not owned means the result must not be freed by the caller.
    EXPECT_EQ(d.out_owned, 0);
    d = desc("12.5", nullptr, 1);
    ASSERT_EQ(literal(&d, 4, nullptr), 0);
    EXPECT_STREQ(d.out, " = 12.5");
    d = desc("x");
    ASSERT_EQ(literal(&d, 2 | 0x20, nullptr), 0);
    EXPECT_STREQ(d.out, "NULL");
    d = desc("1 or 1=1");
    EXPECT_EQ(literal(&d, 4, nullptr), DM_BAD_ARGS);
    /* a field's currency form becomes the number it shows */
    ASSERT_EQ(sm_n_putfield("amt", "$1,234.50"), 0);
    DATA_REF ref{};
    ASSERT_NE(dataref_resolve(&ref, "amt", 0, 0, 1, DR_READ), nullptr);
    d = desc("$1,234.50", &ref);
    ASSERT_EQ(plain(&d), 0);
    EXPECT_STREQ(d.out, "1234.50");
    d = desc("$1,234.50", &ref);
    // With type 0 the form follows the source field, so the result is an unquoted number.
    ASSERT_EQ(literal(&d, 0, nullptr), 0);
    EXPECT_STREQ(d.out, "1234.50");
    d = desc("", &ref);
    ASSERT_EQ(plain(&d), 0);
    EXPECT_STREQ(d.out, "NULL");
    // Released only after the last descriptor that points to it.
    dataref_release(&ref, 0);
    /* no field: the record stays as it was */
    d = desc("$5");
    // The call succeeds yet sets no result, so a caller has to look at out as well as at the
    // return value.
    ASSERT_EQ(plain(&d), 0);
    EXPECT_EQ(d.out, nullptr);
    /* a literal longer than the work buffer is the caller's to free */
    std::string long_text(1500, 'a');
    d = desc(long_text.c_str());
    // 1500 characters plus two quotes give 1502.
    ASSERT_EQ(quoted(&d), 0);
    EXPECT_EQ(d.out_owned, 1);
    EXPECT_EQ(d.out_length, 1502);
    sm_ffree(d.out);
}

} // namespace
