/*
 * printscreen_test.cpp - the printed size of a screen picture, and
 * printing without any printer.
 */
#include "mswin_fixture.h"
#include "printscreen.h"

namespace {

TEST(PrintSize, TwiceThePageWidthIsShrunkToItKeepingProportions)
{
    /* 96 dpi on screen, 96 on the printer: the picture's own size. */
    SIZE same = mw_print_size(400, 300, 96, 96, 96, 96, 1000, 1000);
    EXPECT_EQ(same.cx, 400);
    EXPECT_EQ(same.cy, 300);
    // The page is 1000 wide, so 2000 is halved and the height of 500 goes with it to 250. The
    // height limit of 1400 plays no part.
    SIZE wide = mw_print_size(2000, 500, 96, 96, 96, 96, 1000, 1400);
    EXPECT_EQ(wide.cx, 1000);
    EXPECT_EQ(wide.cy, 250) << "the height shrinks with the width";
    // Here the height is the tighter limit: 3000 becomes 1500, and the same half turns the width
    // of 300 into 150.
    SIZE tall = mw_print_size(300, 3000, 96, 96, 96, 96, 1000, 1500);
    EXPECT_EQ(tall.cy, 1500);
    EXPECT_EQ(tall.cx, 150);
    // Going from 96 to 600 dpi gives 100 * 600 / 96 = 625 exactly, while 50 * 600 / 96 = 312.5 is
    // expected as 312, so the fraction is dropped.
    SIZE dpi = mw_print_size(100, 50, 96, 96, 600, 600, 5000, 5000);
    EXPECT_EQ(dpi.cx, 625) << "by the printer's resolution";
    EXPECT_EQ(dpi.cy, 312);
}

class PrintScreen : public MswinTest {};

TEST_F(PrintScreen, WithoutAPrinterTheAnswerSaysSoWithoutAMessage)
{
    int answer = sm_mw_PrintScreen(1, 0);
    /* Wine's prefix for tests has no printer. */
    EXPECT_TRUE(answer == 4103 || answer == 4104) << answer;
}

} // namespace

#include "gdismall.h"

namespace {

TEST(GdiSmall, BitmapSizesSystemBitmapsAndGrownRectangles)
{
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, 37, 11);
    ReleaseDC(nullptr, screen);
    int w = 0, h = 0;
    ASSERT_EQ(sm_mw_bitmap_size(b, &w, &h), 1);
    EXPECT_EQ(w, 37);
    EXPECT_EQ(h, 11);
    DeleteObject(b);
    // A null handle must be answered with 0, which tells the caller that no size was read.
    EXPECT_EQ(sm_mw_bitmap_size(nullptr, &w, &h), 0);
    HBITMAP check = sm_mw_system_bitmap(32759); /* OBM_CHECKBOXES */
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(sm_mw_bitmap_size(check, &w, &h), 1);
    DeleteObject(check);
    RECT r{1, 2, 3, 4};
    // The amount is added to the edge, so a negative one shrinks the rectangle: bottom 4 + 5 = 9,
    // right 3 - 1 = 2.
    sm_mw_rect_grow_bottom(&r, 5);
    sm_mw_rect_grow_right(&r, -1);
    EXPECT_EQ(r.bottom, 9);
    EXPECT_EQ(r.right, 2);
}

} // namespace
