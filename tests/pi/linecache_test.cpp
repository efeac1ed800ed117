/*
 * Checks three services that turn what the executive knows into what a platform shows. The line
 * cache compares a whole status line with the one it held before and answers the first changed
 * position, the length of the changed span, and the runs of equal attributes. Grid positions
 * become pixels with the cell size the platform reports, once the current screen has been opened.
 * Name tables are read row by row from the platform, sorted by name and searched. The scripted
 * platform of the fixture stands in for the real one, and a test that sets the model's current
 * screen takes it back.
 */
#include <cstring>
#include <string>
#include <vector>

#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "linecache.h"
#include "pi_fixture.h"
#include "piscreen.h"
#include "screen_builder.h"

namespace {

/* A status line of STATUS_LINE_MAX characters: the text, blanks after it,
   the normal attribute unless given. */
struct StatusLine {
    // No terminating null is kept: blanks fill the array to its end.
    char text[STATUS_LINE_MAX];
    int32_t attributes[STATUS_LINE_MAX];
    explicit StatusLine(const std::string &t, int32_t attribute = NORMAL_ATTRIBUTE)
    {
        std::memset(text, ' ', sizeof text);
        // The text must fit in STATUS_LINE_MAX characters, because its whole length is copied.
        std::memcpy(text, t.data(), t.size());
        for (int32_t &a : attributes)
            a = NORMAL_ATTRIBUTE;
        // Only the characters of the text take the given attribute. The blanks after them stay
        // normal, so they do not count towards the length.
        for (size_t i = 0; i < t.size(); ++i)
            attributes[i] = attribute;
    }
};

using LineCache = PiTest;

TEST_F(LineCache, BlanksOfTheNormalAttributeAreNoText)
{
    LINE_CACHE *c = sm_pi_line_cache_new();
    StatusLine blank("");
    int count = -1;
    EXPECT_EQ(sm_pi_line_cache_update(c, blank.text, blank.attributes, &count), 0);
    EXPECT_EQ(sm_pi_line_cache_length(c), 0);
    EXPECT_EQ(sm_pi_line_cache_attr_runs(c), 0);
    StatusLine marked("");
    // Position 3 is the last one that differs from a normal blank, so the length is 3 + 1 = 4. The
    // runs are the normal blanks 0 to 2 and the marked one.
    marked.attributes[3] = 0x70;
    sm_pi_line_cache_update(c, marked.text, marked.attributes, &count);
    EXPECT_EQ(sm_pi_line_cache_length(c), 4) << "a blank with another attribute counts";
    EXPECT_EQ(sm_pi_line_cache_attr_runs(c), 2);
    sm_pi_line_cache_free(c);
}

TEST_F(LineCache, OneChangedCharacterIsOneSpan)
{
    LINE_CACHE *c = sm_pi_line_cache_new();
    StatusLine a("Record 12 of 40");
    int count = 0;
    // Against an empty cache the whole text is the change: it starts at 0 and is 15 characters
    // long.
    EXPECT_EQ(sm_pi_line_cache_update(c, a.text, a.attributes, &count), 0);
    EXPECT_EQ(count, 15);
    StatusLine b("Record 13 of 40");
    // The lines differ only in the last digit of the record number: "Record " takes positions 0 to
    // 6, the 1 stands at 7 and the changed digit at 8.
    EXPECT_EQ(sm_pi_line_cache_update(c, b.text, b.attributes, &count), 8);
    EXPECT_EQ(count, 1);
    StatusLine same("Record 13 of 40");
    sm_pi_line_cache_update(c, same.text, same.attributes, &count);
    EXPECT_EQ(count, 0);
    StatusLine shorter("Record");
    // The span starts at the new end, 6, although both lines have a blank there, and runs to the
    // old end: 15 - 6 = 9.
    EXPECT_EQ(sm_pi_line_cache_update(c, shorter.text, shorter.attributes, &count), 6);
    EXPECT_EQ(count, 9) << "up to the old end";
    char buffer[32] = {};
    EXPECT_EQ(sm_pi_line_cache_text(c, buffer, 31), 6);
    EXPECT_STREQ(buffer, "Record");
    sm_pi_line_cache_free(c);
}

TEST_F(LineCache, RunsOfEqualAttributes)
{
    LINE_CACHE *c = sm_pi_line_cache_new();
    StatusLine s("abcdef");
    // This splits the text into ab, cd and ef. The normal blanks after it add no fourth run.
    s.attributes[2] = s.attributes[3] = 0x10;
    int count = 0;
    sm_pi_line_cache_update(c, s.text, s.attributes, &count);
    ASSERT_EQ(sm_pi_line_cache_attr_runs(c), 3);
    LINE_RUN r{};
    ASSERT_EQ(sm_pi_line_cache_run(c, &r, 1), 1);
    EXPECT_EQ(r.start, 2);
    EXPECT_EQ(r.length, 2);
    EXPECT_EQ(r.attribute, 0x10);
    // Runs count from 0, so index 3 is one past the last and gives 0, while a missing cache gives
    // -1.
    EXPECT_EQ(sm_pi_line_cache_run(c, &r, 3), 0);
    EXPECT_EQ(sm_pi_line_cache_run(nullptr, &r, 0), -1);
    sm_pi_line_cache_free(c);
}

using Translate = PiTest;

TEST_F(Translate, GridPositionsBecomePixels)
{
    platform->on(PO_SCREEN_CELL, [](int, void *data) {
        auto *req = static_cast<PI_XY_REQ *>(data);
        req->x = 8;
        req->y = 16;
        return 0;
    });
    ScreenBuilder b(10, 20);
    model().current_screen = b.screen();
    int x = -1, y = -1;
    EXPECT_EQ(sm_translatecoords(0, 0, &x, &y), -1) << "no platform record yet";
    sm_pi_screen_open(b.screen());
    sm_pi_flush();
    EXPECT_EQ(sm_translatecoords(0, 0, &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // The column comes first: 3 * 8 = 24 across and 2 * 16 = 32 down.
    EXPECT_EQ(sm_translatecoords(3, 2, &x, &y), 0);
    EXPECT_EQ(x, 24);
    EXPECT_EQ(y, 32);
    // The position one past the last column and line is still accepted, 21 is not.
    EXPECT_EQ(sm_translatecoords(20, 10, &x, &y), 0);
    EXPECT_EQ(sm_translatecoords(21, 0, &x, &y), -1);
    EXPECT_EQ(sm_translatecoords(0, -1, &x, &y), -1);
    sm_pi_screen_close(b.screen(), 0);
    sm_pi_flush();
    // The builder is local to the test, so the model must not keep its screen.
    model().current_screen = nullptr;
}

} // namespace

#include "nametable.h"

namespace {

using NameTable = PiTest;

TEST_F(NameTable, RowsAreReadSortedAndFound)
{
    static const char *names[] = {"red", "blue", "green"};
    int next = 0;
    platform->on(PO_NAME_TABLE_NEXT, [&next](int, void *data) {
        if (next == 3)
            return 1;
        auto *req = static_cast<PI_KEY_LIST_REQ *>(data);
        // The values follow the order of delivery: red 100, blue 101, green 102. Green is found
        // with 102 although sorting puts it second, because value and name move together.
        req->row = PI_NAME_ROW{names[next], 100 + next};
        ++next;
        return 0;
    });
    PI_NAME_TABLE *t = sm_pi_key_tables_read(0);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->count, 3);
    EXPECT_STREQ(t->rows[0].name, "blue");
    EXPECT_STREQ(t->rows[2].name, "red");
    EXPECT_EQ(sm_pi_key_table_find("green", t), 102);
    const char *other = "purple";
    EXPECT_EQ(sm_pi_key_table_find(other, t), reinterpret_cast<intptr_t>(other)) << "an unknown name is itself";
    EXPECT_EQ(platform->count(PO_NAME_TABLE_CLOSE), 1);
    sm_pi_key_table_free(t);
    EXPECT_EQ(platform->count(PO_NAME_ROW_FREE), 3) << "the platform releases every row";
}

TEST_F(NameTable, NoTableOrAnEmptyOneGivesNull)
{
    platform->answer(PO_NAME_TABLE_OPEN, -1);
    EXPECT_EQ(sm_pi_key_tables_read(1), nullptr);
    platform->always(PO_NAME_TABLE_NEXT, 1);
    EXPECT_EQ(sm_pi_key_tables_read(1), nullptr);
    // The first read fails at the open and closes nothing. The one close belongs to the second
    // read, which opened a table without rows.
    EXPECT_EQ(platform->count(PO_NAME_TABLE_CLOSE), 1);
}

} // namespace
