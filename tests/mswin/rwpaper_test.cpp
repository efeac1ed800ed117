/*
 * rwpaper_test.cpp - the printer's paper: codes of page sizes, the size
 * and orientation put into and read back from a settings block, and the
 * character set of each code page.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rwgeom.h"
#include "rwpaper.h"

namespace {

TEST(Paper, EveryTableNameParsesToTheSizeOfItsOwnCodeOrAnEarlierTwin)
{
    for (size_t i = 0; i < k_mw_paper_count; ++i) {
        // Each name goes the whole way round: parsed into a geometry, turned into twips, then
        // looked up again by size.
        RW_GEOMETRY g{};
        sm_rw_geometry_unset(&g);
        ASSERT_EQ(sm_rw_geometry_parse(&g, 0, k_mw_papers[i].name, nullptr, nullptr, nullptr, nullptr), 0)
            << k_mw_papers[i].name;
        sm_rw_geometry_to_twips(&g, 1, 1);
        int code = sm_rw_paper_code(g.width, g.height);
        ASSERT_NE(code, 0) << k_mw_papers[i].name;
        /* Letter Small and Note share Letter's size; the first row wins. */
        size_t first = 0;
        // The loop has no end check of its own. It relies on the code, already asserted not to be
        // 0, belonging to a row of this table.
        while (k_mw_papers[first].code != code)
            ++first;
        EXPECT_LE(first, i) << k_mw_papers[i].name;
    }
}

TEST(Paper, CodesOfSizesInTwips)
{
    // The deviations of width and height are added before they are judged. 12242 by 15842 is off
    // by 2 + 2 = 4 and still Letter, while 12243 by 15842 is off by 3 + 2 = 5 and matches nothing.
    struct {
        int32_t width, height;
        int code;
    } const rows[] = {
        {12240, 15840, 1},  /* 8.5 x 11in */
        {12242, 15842, 1},  /* 4 twips off together */
        {12243, 15842, 0},  /* 5 off: none */
        {11906, 16838, 9},  /* A4 */
        {15840, 12240, 0},  /* Letter turned: no paper is that size */
        {24480, 15840, 4},  /* Ledger */
        {15840, 24480, 3},  /* Tabloid before "11 x 17in" */
        {1000, 1000, 0},
    };
    for (const auto &r : rows)
        EXPECT_EQ(sm_rw_paper_code(r.width, r.height), r.code) << r.width << " x " << r.height;
}

TEST(Paper, AKnownSizeSetsTheCodeAndAnUnknownOneTheLengthsInTenthsOfAMillimetre)
{
    DEVMODEA mode{};
    mode.dmPaperSize = 1;
    mode.dmFields = DM_PAPERSIZE;
    EXPECT_FALSE(sm_rw_paper_set(&mode, 12240, 15840)) << "Letter is already set";
    EXPECT_TRUE(sm_rw_paper_set(&mode, 11906, 16838));
    EXPECT_EQ(mode.dmPaperSize, 9);
    // The three field bits are compared together, so a leftover length or width bit beside the
    // paper code would fail as well.
    EXPECT_EQ(mode.dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH), static_cast<DWORD>(DM_PAPERSIZE));
    // 7200 twips are 5 inches or 127.0 mm, hence 1270 tenths; 10080 twips are 7 inches or 177.8
    // mm, hence 1778. With no code for that size, the code goes to 0 and its field bit gives way
    // to the two length bits.
    EXPECT_TRUE(sm_rw_paper_set(&mode, 7200, 10080)); /* 5 x 7in */
    EXPECT_EQ(mode.dmPaperSize, 0);
    EXPECT_EQ(mode.dmPaperWidth, 1270);
    EXPECT_EQ(mode.dmPaperLength, 1778);
    EXPECT_EQ(mode.dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH),
              static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH));
    EXPECT_FALSE(sm_rw_paper_set(&mode, 7200, 10080)) << "the same size again changes nothing";
    char name[64];
    int32_t orientation = -1;
    // With paper code 0 the name is made from the stored lengths, 1270 and 1778 tenths shown as
    // 127.0 x 177.8 mm.
    sm_rw_paper_sync(&mode, name, sizeof name, &orientation);
    EXPECT_STREQ(name, "127.0 x 177.8 mm (Printer)");
    EXPECT_EQ(orientation, 0);
    // Only the code is changed here, and dmFields still carries the length bits. The expected name
    // is nevertheless the A4 one, so a code that is not 0 wins over the lengths.
    mode.dmPaperSize = 9;
    mode.dmOrientation = DMORIENT_LANDSCAPE;
    sm_rw_paper_sync(&mode, name, sizeof name, &orientation);
    EXPECT_STREQ(name, "210 x 297mm (A4)");
    EXPECT_EQ(orientation, 1);
}

TEST(Paper, AGeometryAppliesItsSizeAndOnlyAGivenOrientation)
{
    DEVMODEA mode{};
    mode.dmPaperSize = 1;
    mode.dmOrientation = DMORIENT_PORTRAIT;
    RW_GEOMETRY g{};
    sm_rw_geometry_unset(&g);
    g.width = 12240;
    g.height = 15840;
    // An orientation of -1 means not given. The size is already the one in the block, so nothing
    // changes and the result is false.
    g.orientation = -1;
    EXPECT_FALSE(sm_rw_win_devmode_apply(&mode, &g));
    EXPECT_EQ(mode.dmFields & DM_ORIENTATION, 0u) << "an orientation not given leaves it";
    // Orientation 1 in a geometry is landscape and is stored as DMORIENT_LANDSCAPE, with
    // DM_ORIENTATION set so that the printer driver heeds it.
    g.orientation = 1;
    EXPECT_TRUE(sm_rw_win_devmode_apply(&mode, &g));
    EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_NE(mode.dmFields & DM_ORIENTATION, 0u);
    EXPECT_FALSE(sm_rw_win_devmode_apply(&mode, &g)) << "applied twice changes nothing the second time";
    // A value that is neither portrait nor landscape is ignored and the orientation set before
    // stays.
    g.orientation = 7;
    EXPECT_FALSE(sm_rw_win_devmode_apply(&mode, &g));
    EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);
}

TEST(Paper, CharacterSetsByCodePage)
{
    // Code page 1252 gives 0, which is ANSI_CHARSET, while 1258 and 437 give 1, which is
    // DEFAULT_CHARSET.
    struct {
        UINT page;
        BYTE charset;
    } const rows[] = {
        {932, 128},  {936, 134},  {949, 129},  {950, 136},  {1250, 238}, {1251, 204}, {1252, 0},
        {1253, 161}, {1254, 162}, {1255, 177}, {1256, 178}, {1257, 186}, {1258, 1},   {437, 1},
    };
    for (const auto &r : rows)
        EXPECT_EQ(sm_rw_win_charset(r.page), r.charset) << r.page;
}

} // namespace
