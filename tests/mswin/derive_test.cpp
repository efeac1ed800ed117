/*
 * derive_test.cpp - highlight, shadow and contrast colours derived through
 * the HLS model, and the model's round trip.
 */
#include <gtest/gtest.h>

#include "korv/mswin/win.h"
#include "mwcolours.h"

namespace {

int lightness(COLORREF c)
{
    int h, l, s;
    sm_mw_rgb_to_hls(c, &h, &l, &s);
    return l;
}

// A grey's lightness is the value of its channels, so the expected numbers below can be read as
// grey levels.
COLORREF grey(int l) { return RGB(l, l, l); }

TEST(DerivedColours, HighlightAndShadowMoveTheLightness)
{
    // A highlight adds 96, so 100 gives 196, and 200 stops at 255; 245 is already so light that it
    // goes down to 192. A shadow takes 64 from 100 and 96 from 230, stops at 0 for 40, and raises
    // 20 to 64.
    struct Case {
        int base, mode, expected;
    } const cases[] = {
        {200, 2, 255}, {100, 2, 196}, {245, 2, 192}, /* highlight */
        {40, 1, 0},    {20, 1, 64},   {100, 1, 36},  {230, 1, 134}, /* shadow */
    };
    for (const Case &c : cases)
        EXPECT_EQ(lightness(sm_mw_color_derive(grey(c.base), c.mode)), c.expected) << c.base << " mode " << c.mode;
    EXPECT_EQ(sm_mw_color_derive(grey(100), 3), 0u) << "another mode";
}

TEST(DerivedColours, TheContrastOfBlackIsWhiteAndOfMidGreyBlack)
{
    EXPECT_EQ(sm_mw_color_derive(RGB(0, 0, 0), 0), RGB(255, 255, 255));
    EXPECT_EQ(sm_mw_color_derive(RGB(128, 128, 128), 0), RGB(0, 0, 0));
    EXPECT_EQ(sm_mw_color_derive(RGB(100, 100, 100), 0), RGB(227, 227, 227));
    int h, l, s;
    sm_mw_rgb_to_hls(sm_mw_color_derive(RGB(255, 0, 0), 0), &h, &l, &s);
    // Hue is in degrees: red is 0, its opposite 180.
    EXPECT_NEAR(h, 180, 1) << "a colour's contrast is the opposite hue";
    EXPECT_NEAR(l, 127, 1) << "a saturated colour of middle lightness keeps it";
    sm_mw_rgb_to_hls(sm_mw_color_derive(RGB(250, 240, 230), 0), &h, &l, &s);
    // Lightness is the middle of the largest and smallest channel: 250 and 230 give 240, and 40
    // and 20 below give 30.
    EXPECT_NEAR(l, 240 - 64, 1) << "a light base is darkened";
    sm_mw_rgb_to_hls(sm_mw_color_derive(RGB(40, 30, 20), 0), &h, &l, &s);
    EXPECT_NEAR(l, 30 + 64 + 32, 1) << "a dark, dull base: the changes add up";
}

TEST(DerivedColours, HlsAndBackKeepTheColour)
{
    for (COLORREF c : {RGB(255, 0, 0), RGB(0, 128, 0), RGB(10, 20, 200), RGB(250, 240, 230), RGB(77, 77, 77)}) {
        int h, l, s;
        sm_mw_rgb_to_hls(c, &h, &l, &s);
        COLORREF back = sm_mw_hls_to_rgb(h, l, s);
        // Hue, lightness and saturation are whole numbers, so a channel may come back slightly
        // off.
        EXPECT_NEAR(GetRValue(back), GetRValue(c), 3);
        EXPECT_NEAR(GetGValue(back), GetGValue(c), 3);
        EXPECT_NEAR(GetBValue(back), GetBValue(c), 3);
    }
}

} // namespace
