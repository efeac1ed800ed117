/*
 * Checks how a run text such as "sales.lib!monthly (2024) landscape" is read into a record of
 * file, report, arguments and options. The tests call read(), which fills the fixture's single
 * record and answers 0 for a good text, 1 for an option that cannot be read and 2 for a conflict
 * or an empty text. Messages about refused words are looked up in the lines the base fixture
 * records. The last tests work on the splitter beneath the reader and on the usage text.
 */
#include <string>

#include "runtext.h"
#include "rw_fixture.h"
#include "rwdriver.h"

namespace {

class RwRunText : public RwTest {
  protected:
    void SetUp() override
    {
        RwTest::SetUp();
        sm_rw_drivers_register();
    }
    void TearDown() override
    {
        sm_rw_run_options_free(&o);
        RwTest::TearDown();
    }
    // The same record is passed each time without being freed in between, so a check sees the
    // outcome of the latest read.
    int read(const char *text, int subreport = 0) { return sm_rw_run_text_read(text, 0, &o, subreport); }
    RW_RUN_OPTIONS o{};
};

std::string text(const char *t) { return t ? t : "(null)"; }

TEST_F(RwRunText, FileReportArgumentsAndOptions)
{
    ASSERT_EQ(read("sales.lib!monthly (2024,'Q1') landscape output=out.txt"), 0);
    EXPECT_EQ(text(o.file), "sales.lib");
    EXPECT_EQ(text(o.report), "monthly");
    EXPECT_EQ(text(o.args), "(2024,'Q1')");
    EXPECT_EQ(o.geometry.orientation, 1);
    EXPECT_EQ(text(o.output), "out.txt");
    // The options are also rebuilt as text for passing on: a plain flag stays bare, while an
    // option with a value is quoted as one word.
    EXPECT_EQ(text(o.forward[0]), " landscape \"output=out.txt\"");
    ASSERT_EQ(read("monthly@sales.lib"), 0);
    EXPECT_EQ(text(o.file), "sales.lib");
    EXPECT_EQ(text(o.report), "monthly");
    // The landscape of the text before must not linger: each read starts from fresh values.
    EXPECT_EQ(o.geometry.orientation, 0);
    ASSERT_EQ(read("\"my reports.lib\""), 0);
    EXPECT_EQ(text(o.file), "my reports.lib");
    EXPECT_EQ(o.report, nullptr);
    // As a subreport the first word names a report, not a file, so the file stays null.
    ASSERT_EQ(read("totals (1)", 1), 0);
    EXPECT_EQ(text(o.report), "totals");
    EXPECT_EQ(o.file, nullptr);
    EXPECT_EQ(text(o.args), "(1)");
}

// Spaces are allowed on either side of the equals sign, but the sign itself and a value after it
// are required. The option name matches in either case.
TEST_F(RwRunText, ValueForms)
{
    struct Case {
        const char *text;
        int rc;
        const char *output;
    } cases[] = {
        {"r.lib output=out.txt", 0, "out.txt"},
        {"r.lib output =out.txt", 0, "out.txt"},
        {"r.lib output = out.txt", 0, "out.txt"},
        {"r.lib output= out.txt", 0, "out.txt"},
        {"r.lib OUTPUT=\"a b.txt\"", 0, "a b.txt"},
        {"r.lib output", 1, nullptr},
        {"r.lib output=", 1, nullptr},
        {"r.lib output out.txt", 1, nullptr},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(read(c.text), c.rc) << c.text;
        // After a refused text the output is not compared; the table holds null there.
        if (c.rc == 0) {
            EXPECT_EQ(text(o.output), c.output) << c.text;
        }
    }
}

TEST_F(RwRunText, MatchingAndIntegers)
{
    EXPECT_EQ(read("r.lib LANDSCAPE"), 0);
    EXPECT_EQ(o.geometry.orientation, 1);
    EXPECT_EQ(read("r.lib landscapes"), 1);
    EXPECT_NE(shown().back().find("Unrecognized argument."), std::string::npos);
    EXPECT_NE(shown().back().find("landscapes"), std::string::npos);
    // Letters between the option name and the equals sign are passed over, so "drivertext" counts
    // as driver. A flag such as landscape gets no such leeway, as "landscapes" shows.
    EXPECT_EQ(read("r.lib drivertext=x"), 0);
    EXPECT_EQ(text(o.driver), "x");
    EXPECT_EQ(read("r.lib lines=66"), 0);
    // Lengths are kept in thousandths, so 66 lines become 66000. Bits 2 and 3 of units hold the
    // unit of the height, here 1 for character cells.
    EXPECT_EQ(o.geometry.height, 66000);
    EXPECT_EQ((o.geometry.units >> 2) & 3, 1);
    EXPECT_EQ(read("r.lib lines=many"), 1);
    EXPECT_EQ(read("r.lib frompage=3 topage=5 nocancel"), 0);
    EXPECT_EQ(o.first_page, 3);
    EXPECT_EQ(o.last_page, 5);
    EXPECT_EQ(o.no_cancel, 1);
    EXPECT_EQ(read("r.lib paper_size=\"8.5 x 11in\" leftmargin=0.5in"), 0);
    EXPECT_EQ(o.geometry.width, 8500);
    EXPECT_EQ(o.geometry.left, 500);
    EXPECT_EQ(read("r.lib feedlines=2 fixedlength"), 0);
    ASSERT_NE(o.driver_options, nullptr);
    EXPECT_EQ(o.driver_options->feed_lines, 2);
    EXPECT_EQ(o.driver_options->fixed_length, 1);
}

TEST_F(RwRunText, ConflictsAnswerTwo)
{
    for (const char *t : {"r.lib _url output=x", "r.lib _svc spool=lp", "r.lib showwarnings nowarnings",
                          "r.lib overwrite append", "r.lib fixedlength varlength", "r.lib portrait landscape", ""})
        EXPECT_EQ(read(t), 2) << t;
    // The conflict of _url is with output, not with the file options in general, so overwrite is
    // accepted beside it.
    EXPECT_EQ(read("r.lib _url overwrite"), 0);
}

TEST_F(RwRunText, ForwardedValuesEscapeQuotes)
{
    ASSERT_EQ(read("r.lib output = \"a\\\"b\" lines=6 closepage service=s"), 0);
    EXPECT_EQ(text(o.output), "a\"b");
    // The output goes into a forward text of its own, with the spacing as typed and the inner
    // quote escaped again; the other options go into the second. The service option sets remote
    // and appears in neither.
    EXPECT_EQ(text(o.forward[0]), " output = \"a\\\"b\"");
    EXPECT_EQ(text(o.forward[1]), " \"lines=6\" closepage");
    EXPECT_EQ(o.remote, 1);
}

TEST_F(RwRunText, SplitFlags)
{
    RW_WORDS w;
    // With RW_SPLIT_COMMAS a space does not separate words, and quotes protect a comma but stay in
    // the word: the three words are a, b c and 'd,e'.
    ASSERT_EQ(sm_rw_run_text_split("a,b c,'d,e'", &w, RW_SPLIT_COMMAS), 0);
    ASSERT_EQ(w.count, 3);
    EXPECT_STREQ(w.words[1], "b c");
    EXPECT_STREQ(w.words[2], "'d,e'");
    // The plain split takes the quotes off. Two quoted pieces that touch are joined, so 'it''s'
    // gives its and not an apostrophe; inside double quotes a backslash keeps the quote.
    ASSERT_EQ(sm_rw_run_text_split("x 'a b' 'it''s' \"q\\\"t\"", &w, RW_SPLIT_PLAIN), 0);
    ASSERT_EQ(w.count, 4);
    EXPECT_STREQ(w.words[1], "a b");
    EXPECT_STREQ(w.words[2], "its");
    EXPECT_STREQ(w.words[3], "q\"t");
    /* the statement form: a second word is the output file, more is refused */
    ASSERT_EQ(sm_rw_run_text_split("r.lib out.txt extra", &w, RW_SPLIT_STATEMENT), 0);
    ASSERT_EQ(w.count, 2);
    EXPECT_STREQ(w.words[1], "output=out.txt");
    EXPECT_NE(shown().back().find("extra"), std::string::npos);
    sm_rw_words_free(&w);
    ASSERT_EQ(sm_rw_run_text_split(nullptr, &w, 0), 0);
    EXPECT_EQ(w.count, 0);
}

TEST_F(RwRunText, UsageListsTheShownOptions)
{
    std::string batch = sm_rw_usage_text(1);
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // text begins.
    EXPECT_EQ(batch.rfind("RPTBAT 4.6 - Run a Korvimund report\n\nUsage:\n", 0), 0u);
    EXPECT_NE(batch.find("   driver = <driver>"), std::string::npos);
    EXPECT_EQ(batch.find("   lines"), std::string::npos);
    // The first entry is 20 characters long, and 13 spaces fill it up to a column of 33.
    EXPECT_NE(batch.find("   driver = <driver>" + std::string(13, ' ') + "   device = <device>"), std::string::npos);
    std::string shown_text = sm_rw_usage_text(0);
    EXPECT_NE(shown_text.find("%N   printer = [ \"\" | <printer name> ]%N"), std::string::npos);
}

} // namespace
