/*
 * dates_test.cpp - date values: literals and bind forms made by the driver
 * from a field's text read by its date format, the checks that refuse a
 * date before the driver sees it, the default year, and fetched dates
 * written by the destination's format.
 */
#include <cstdio>

#include "select_fixture.h"
#include "korv/datetime.h"
#include "korv/model.h"
#include "korv/qpl/qplinstall.h"
#include "screen_builder.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"

namespace {

constexpr int UDATETIME_EDIT = 46;

/* The driver side of dates: request 6 writes the record as a literal, 7
 * copies it as the bind form, 8 reads "yyyy-mm-dd hh:mm" texts. */
void script_dates(MockDriver &d)
{
    d.actions[DM_REQ_DATE_LITERAL] = [](DM_ENGINE *e) {
        auto *tm = static_cast<const TM_FIELDS *>(e->arg_ptr);
        std::snprintf(e->arg_text, DM_WORK_BUFFER_HALF, "D'%04d-%02d-%02d %02d:%02d:%02d'", tm->tm_year + 1900,
                      tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
        return 0;
    };
    d.actions[DM_REQ_DATE_BIND] = [](DM_ENGINE *e) {
        std::memcpy(e->arg_text, e->arg_ptr, sizeof(TM_FIELDS));
        e->arg_int = static_cast<int>(sizeof(TM_FIELDS));
        return 0;
    };
    d.actions[DM_REQ_DATE_PARSE] = [](DM_ENGINE *e) {
        auto *tm = static_cast<TM_FIELDS *>(e->arg_ptr);
        int y, m, day, h, min;
        if (std::sscanf(e->arg_text, "%d-%d-%d %d:%d", &y, &m, &day, &h, &min) != 5)
            return 0;
        tm->tm_year = y - 1900;
        tm->tm_mon = m - 1;
        tm->tm_mday = day;
        tm->tm_hour = h;
        tm->tm_min = min;
        tm->tm_sec = 0;
        return 0;
    };
    d.actions[DM_REQ_DEFAULT_YEAR] = [](DM_ENGINE *e) {
        e->arg_index = 1;
        e->arg_int = 1999;
        return 0;
    };
}

class Dates : public StmtTest {
  protected:
    ScreenBuilder sb;
    void SetUp() override
    {
        StmtTest::SetUp();
        data_cells().ref_parse = calc_reference_eval;
        dm_current()->max_cursors = 8;
        script_dates(driver(0));
    }
    void TearDown() override
    {
        model().current_screen = nullptr;
        StmtTest::TearDown();
    }
    /* A screen with a date field "when" of n occurrences. */
    void date_field(const char *format, int occurrences = 1)
    {
        WIDGET_REC *w = sb.widget(1, 0, 16, "when", occurrences);
        sb.edit(w, UDATETIME_EDIT, format);
        model().current_screen = sb.screen();
    }
    static std::string field(const char *name, int occ = 1)
    {
        char buffer[256] = "";
        sm_i_getfield(buffer, name, occ);
        return buffer;
    }
};

TEST_F(Dates, AnImpossibleTimeIsRefusedBeforeTheDriverIsAsked)
{
    std::string out;
    const struct {
        const char *text;
        int result;
    } cases[] = {
        {"25:00", 32779}, {"23:60", 32779}, {"7:61", 32779}, {"x", 32779}, {"23:59", 0},
    };
    for (const auto &c : cases) {
        driver(0).calls.clear();
        EXPECT_EQ(dm_literal(c.text, DM_COL_DATE, nullptr, false, &out, "n%h:%0M"), c.result) << c.text;
        EXPECT_EQ(driver(0).count(DM_REQ_DATE_LITERAL), c.result ? 0 : 1) << c.text;
    }
    /* the same through dm_expand */
    char buf[64];
    int len = sizeof buf;
    EXPECT_EQ(dm_expand("", "25:00", DM_COL_DATE, buf, &len, "n%h:%0M"), -3);
}

TEST_F(Dates, LiteralsComeFromTheDriverWithDefaultsFilledIn)
{
    std::string out;
    ASSERT_EQ(dm_literal("2026/01/02 03:04", DM_COL_DATE, nullptr, false, &out, "n%4y/%0m/%0d %h:%0M"), 0);
    EXPECT_EQ(out, "D'2026-01-02 03:04:00'");
    /* no year: the driver's default year, asked once; no time: midnight */
    ASSERT_EQ(dm_literal("05/06", DM_COL_DATE, nullptr, false, &out, "n%0m/%0d"), 0);
    EXPECT_EQ(out, "D'1999-05-06 00:00:00'");
    ASSERT_EQ(dm_literal("07/08", DM_COL_DATE, nullptr, false, &out, "n%0m/%0d"), 0);
    EXPECT_EQ(driver(0).count(DM_REQ_DEFAULT_YEAR), 1);
    /* only blanks: quoted as they are */
    ASSERT_EQ(dm_literal("  ", DM_COL_DATE, nullptr, false, &out, "n%0m/%0d"), 0);
    EXPECT_EQ(out, "'  '");
    /* the driver's refusal is the invalid-date message */
    driver(0).actions.erase(DM_REQ_DATE_LITERAL);
    driver(0).standing[DM_REQ_DATE_LITERAL] = DM_DRIVER_FAILED;
    EXPECT_EQ(dm_literal("2026/01/02 03:04", DM_COL_DATE, nullptr, false, &out, "n%4y/%0m/%0d %h:%0M"),
              DM_INVALID_DATE);
}

TEST_F(Dates, ADateFieldIsBoundInTheEnginesForm)
{
    date_field("n%4y/%0m/%0d");
    ASSERT_EQ(sm_i_putfield("when", 1, "2026/03/04"), 0);
    std::vector<TM_FIELDS> sent;
    static std::vector<TM_FIELDS> *seen = nullptr;
    seen = &sent;
    driver(0).actions[DM_REQ_BIND] = [](DM_ENGINE *e) {
        auto *b = static_cast<DM_BIND *>(e->arg_ptr);
        EXPECT_EQ(b->length, static_cast<int>(sizeof(TM_FIELDS)));
        EXPECT_EQ(b->type & DM_COL_TYPE_MASK, DM_COL_DATE);
        TM_FIELDS tm;
        std::memcpy(&tm, b->data, sizeof tm);
        seen->push_back(tm);
        return 0;
    };
    ASSERT_EQ(dm_dbms_noexp("DECLARE k CURSOR FOR INSERT INTO t VALUES (:d)"), 0);
    ASSERT_EQ(dm_dbms_noexp("EXECUTE k USING when"), 0) << retcode();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].tm_year, 126);
    EXPECT_EQ(sent[0].tm_mon, 2);
    EXPECT_EQ(sent[0].tm_mday, 4);
    EXPECT_EQ(sent[0].tm_hour, 0);
    /* an impossible date is refused, nothing is bound */
    ASSERT_EQ(sm_i_putfield("when", 1, "2026/02/30"), 0);
    EXPECT_EQ(dm_dbms_noexp("EXECUTE k USING when"), -1);
    EXPECT_EQ(retcode(), "32779");
    EXPECT_EQ(sent.size(), 1u);
    seen = nullptr;
}

TEST_F(Dates, FetchedDatesAreWrittenByTheFieldsFormat)
{
    date_field("n%0d.%0m.%4y %h:%0M", 3);
    SelectScript s;
    s.columns = {{"when", DM_COL_DATE, 20}};
    s.rows = {{"2026-01-02 03:04"}, {"nonsense"}, {std::nullopt}};
    script_select(driver(0), s);
    ASSERT_EQ(dm_dbms("DECLARE k CURSOR FOR SELECT when FROM t"), 0);
    EXPECT_EQ(dm_dbms("EXECUTE k"), 0) << retcode();
    EXPECT_EQ(field("when", 1), "02.01.2026 3:04");
    /* no date the driver recognises, and null: empty */
    EXPECT_EQ(field("when", 2), "");
    EXPECT_EQ(field("when", 3), "");
}

} // namespace
