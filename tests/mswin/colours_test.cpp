/*
 * colours_test.cpp - colour texts, system colour names and the
 * application palette's claims and releases.
 */
#include <cstring>

#include "mwcolours.h"
#include "mwfonts.h"
#include "mswin_fixture.h"

namespace {

// The palette and the cache of GDI objects are shared by the whole process. Both are emptied
// before and after each test, so entry numbers and reference counts start from a known point and
// can be checked exactly.
class ColoursTest : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        mw_palette_reset();
        mw_gdi_reset();
    }
    void TearDown() override
    {
        // Palette and cache go before the base fixture, the reverse of the order in SetUp.
        mw_palette_reset();
        mw_gdi_reset();
        MswinTest::TearDown();
    }
    /* A palette as a 256-colour display has it: 20 reserved colours. */
    static void palette_256()
    {
        PALETTEENTRY system[256] = {};
        // The formula only spreads the colours: entry 1 becomes 0/128/64 and entry 6 becomes
        // 0/0/192. Entries 0 and 255 are then overwritten with black and white.
        for (int i = 0; i < 256; ++i)
            system[i] = PALETTEENTRY{static_cast<BYTE>(i < 128 ? 0 : 255), static_cast<BYTE>(i % 2 ? 128 : 0),
                                     static_cast<BYTE>(i % 3 ? 64 : 192), 0};
        system[0] = PALETTEENTRY{0, 0, 0, 0};
        system[255] = PALETTEENTRY{255, 255, 255, 0};
        // Entries 0 to 19 are reserved, so the first claim gets entry 20. A failed ASSERT leaves
        // only this helper, and the calling test would carry on.
        ASSERT_EQ(mw_palette_build(256, 20, 6, system), 0);
    }
    // The low 16 bits of a palette-relative colour are its entry number, which indexes the
    // reference counts.
    static int count(COLORREF c) { return mw_palette().counts[c & 0xFFFF]; }
};

TEST_F(ColoursTest, ThreeNumbersGiveAColourWithOrWithoutBlanks)
{
    // Numbers above 255 are not refused but keep only their low byte: 300 becomes 44, 256 becomes
    // 0 and 511 becomes 255.
    struct {
        const char *text;
        int valid;
        COLORREF colour;
    } const rows[] = {
        {"10/20/30", 1, RGB(10, 20, 30)},
        {" 10 / 20 / 30 ", 1, RGB(10, 20, 30)},
        {"10 /20/ 30", 1, RGB(10, 20, 30)},
        {"300/0/0", 1, RGB(44, 0, 0)},
        {"0/256/511", 1, RGB(0, 0, 255)},
        {"10/20", 0, 0},
        {"10/20/", 0, 0},
        {"10 20 30", 0, 0},
        {"", 0, 0},
        {"red", 0, 0},
        {"a/b/c", 0, 0},
    };
    for (const auto &r : rows) {
        // The start value is one that no row produces, so a write by a refused text would show.
        COLORREF c = 0x123456;
        EXPECT_EQ(sm_mw_color_spec_rgb(r.text, 0, &c), r.valid) << r.text;
        EXPECT_EQ(c, r.valid ? r.colour : 0x123456u) << r.text << ": a refused text leaves the colour alone";
        EXPECT_EQ(sm_mw_color_spec_valid(r.text), r.valid) << r.text;
    }
    EXPECT_EQ(sm_mw_color_spec_valid(nullptr), 0);
}

TEST_F(ColoursTest, SystemColourNamesAreExactAndCaseSensitive)
{
    COLORREF c = 0;
    EXPECT_EQ(sm_mw_sys_color_name("ButtonFace", &c), 1);
    EXPECT_EQ(c, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(sm_mw_sys_color_name("ScrollBars", &c), 1);
    EXPECT_EQ(c, GetSysColor(0));
    EXPECT_EQ(sm_mw_sys_color_name("ButtonHilight", &c), 1);
    EXPECT_EQ(c, GetSysColor(20));
    EXPECT_EQ(sm_mw_sys_color_name("buttonface", &c), 0);
    EXPECT_EQ(sm_mw_sys_color_name("", &c), 0);
    EXPECT_EQ(sm_mw_sys_color_name(nullptr, &c), 0);
    // The validity check takes system colour names as well as three numbers, with the same
    // strictness about case.
    EXPECT_EQ(sm_mw_color_spec_valid("WindowBackground"), 1);
    EXPECT_EQ(sm_mw_color_spec_valid("windowbackground"), 0);
}

TEST_F(ColoursTest, FlagsChooseHowTheTextIsRead)
{
    COLORREF c = 0;
    // The fifth argument tells whether the text is a foreground (1) or a background (0), and each
    // has its own flag for names. So MWC_BG_SYSTEM has no effect on a foreground, and 1/2/3 is
    // read as numbers.
    EXPECT_EQ(sm_mw_color_spec_eval("Highlight", MWC_FG_SYSTEM, nullptr, 0, 1, &c), 1);
    EXPECT_EQ(c, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(sm_mw_color_spec_eval("Highlight", 0, nullptr, 0, 1, &c), 0) << "without flag 1: three numbers";
    EXPECT_EQ(sm_mw_color_spec_eval("1/2/3", MWC_BG_SYSTEM, nullptr, 0, 1, &c), 1) << "flag 2 is the background's";
    EXPECT_EQ(c, RGB(1, 2, 3));
    EXPECT_EQ(sm_mw_color_spec_eval("Desktop", MWC_BG_SYSTEM, nullptr, 0, 0, &c), 1);
    EXPECT_EQ(c, GetSysColor(COLOR_DESKTOP));
}

TEST_F(ColoursTest, AnInheritedBackgroundComesFromTheFirstBoxWithItsOwn)
{
    // The boxes are linked from inner through middle to outer, and a 1 marks a background taken
    // from outside. The search passes over inner and stops at middle, the first with a 0, which
    // gives 2/2/2.
    MW_SCREEN screen{};
    MW_BOX_BACK outer{nullptr, 1, RGB(1, 1, 1), &screen};
    MW_BOX_BACK middle{&outer, 0, RGB(2, 2, 2), &screen};
    MW_BOX_BACK inner{&middle, 1, RGB(3, 3, 3), &screen};
    COLORREF c = 0;
    EXPECT_EQ(sm_mw_color_spec_eval(nullptr, MWC_BG_ENCLOSING, &inner, 0, 0, &c), 1);
    EXPECT_EQ(c, RGB(2, 2, 2));

    // Now no box in the chain has its own colour, so the search runs off its end and falls back to
    // the screen.
    middle.from_outside = 1;
    EXPECT_EQ(sm_mw_color_spec_eval(nullptr, MWC_BG_ENCLOSING, &inner, 0, 0, &c), 1);
    EXPECT_EQ(c, GetSysColor(COLOR_WINDOW)) << "a screen without a background of its own";

    screen.background = RGB(9, 8, 7);
    // The screen's colour counts once it has a brush too. The test made this brush and deletes it
    // itself at the end.
    screen.brush = CreateSolidBrush(screen.background);
    EXPECT_EQ(sm_mw_color_spec_eval(nullptr, MWC_BG_ENCLOSING, &inner, 0, 0, &c), 1);
    EXPECT_EQ(c, RGB(9, 8, 7));
    c = 0;
    // With MWC_BG_SCREEN the pointer is the screen and not a box, and the text is not read at all,
    // so even junk succeeds.
    EXPECT_EQ(sm_mw_color_spec_eval("junk", MWC_BG_SCREEN, &screen, 0, 0, &c), 1);
    EXPECT_EQ(c, RGB(9, 8, 7));
    DeleteObject(screen.brush);
}

TEST_F(ColoursTest, WithoutAPaletteColoursArePlain)
{
    EXPECT_EQ(sm_mw_palette_in_use(), 0);
    EXPECT_EQ(sm_mw_palette_color(1, 2, 3, 1), RGB(1, 2, 3));
    EXPECT_EQ(sm_mw_palette_color_existing(1, 2, 3), CLR_INVALID);
    // Without a palette there is nothing to look the entry up in, so the value comes back
    // unchanged.
    EXPECT_EQ(sm_mw_color_rgb(0x01000005), 0x01000005u);
    EXPECT_EQ(sm_mw_palette_color_addref(0x01000005, 0), 0);
    EXPECT_EQ(sm_mw_palette_select(GetDC(nullptr)), nullptr);
}

TEST_F(ColoursTest, ClaimingAColourTwiceGivesOneEntryThatTwoReleasesFree)
{
    palette_256();
    ASSERT_EQ(sm_mw_palette_in_use(), 1);
    EXPECT_EQ(mw_palette().last, 19);
    COLORREF a = sm_mw_palette_color(10, 200, 30, 0);
    EXPECT_EQ(a >> 24, 1u) << "palette-relative";
    EXPECT_EQ(a & 0xFFFF, 20u) << "the first entry after the reserved ones";
    EXPECT_EQ(sm_mw_color_rgb(a), RGB(10, 200, 30));
    COLORREF b = sm_mw_palette_color(10, 200, 30, 0);
    EXPECT_EQ(b, a);
    EXPECT_EQ(count(a), 2);
    // Looking up an existing colour adds no reference: the count was 2, and one release below
    // brings it to 1.
    EXPECT_EQ(sm_mw_palette_color_existing(10, 200, 30), a);

    sm_mw_palette_color_release(a, 0);
    EXPECT_EQ(count(a), 1);
    sm_mw_palette_color_release(a, 0);
    EXPECT_EQ(count(a), 0);
    EXPECT_EQ(sm_mw_palette_color_existing(10, 200, 30), CLR_INVALID) << "a free entry is not handed out as existing";
    EXPECT_EQ(sm_mw_color_rgb(a), 0u) << "a free dynamic entry has no colour";

    COLORREF c = sm_mw_palette_color(90, 10, 250, 0);
    EXPECT_EQ(c, a) << "the freed entry is reused";
    EXPECT_EQ(sm_mw_color_rgb(c), RGB(90, 10, 250));
    // The last entry is still 20, since the freed place was filled before the palette grew to
    // entry 21.
    EXPECT_EQ(mw_palette().last, 20);
}

TEST_F(ColoursTest, AColourOfAReservedEntryNeedsNoNewEntry)
{
    palette_256();
    COLORREF black = sm_mw_palette_color(0, 0, 0, 0);
    EXPECT_EQ(black, 0x01000000u);
    // A colour close enough to an existing entry shares it: 2/1/3 gets black's entry 0, and the
    // palette does not grow.
    EXPECT_EQ(sm_mw_palette_color(2, 1, 3, 0), black) << "within the colour resolution";
    EXPECT_EQ(mw_palette().last, 19);
}

TEST_F(ColoursTest, AFullPaletteHandsOutTheNearestEntry)
{
    // With 22 entries and 20 of them reserved, there is room for just two claims, entries 20 and
    // 21.
    PALETTEENTRY system[22] = {};
    for (int i = 0; i < 22; ++i)
        system[i] = PALETTEENTRY{static_cast<BYTE>(i * 10), 0, 0, 0};
    ASSERT_EQ(mw_palette_build(22, 20, 8, system), 0);
    COLORREF a = sm_mw_palette_color(0, 100, 0, 0);
    COLORREF b = sm_mw_palette_color(0, 0, 100, 0);
    EXPECT_EQ(a & 0xFFFF, 20u);
    EXPECT_EQ(b & 0xFFFF, 21u);
    // 0/120/0 is 20 away from the green in entry 20 and much further from the reserved reds and
    // the blue. It shares the green entry, whose count rises to 2, so it needs a release like any
    // other claim.
    COLORREF c = sm_mw_palette_color(0, 120, 0, 0);
    EXPECT_EQ(c, a) << "no room: the nearest";
    EXPECT_EQ(count(a), 2);
}

TEST_F(ColoursTest, DeferredReleasesHappenWhenTheScreenCloses)
{
    palette_256();
    COLORREF a = sm_mw_palette_color(10, 200, 30, 0);
    sm_mw_palette_color_addref(a, 0);
    EXPECT_EQ(count(a), 2);
    // Each call notes one release, so a colour held twice has to be noted twice.
    sm_mw_palette_color_release_later(a, 0);
    sm_mw_palette_color_release_later(a, 0);
    EXPECT_EQ(count(a), 2) << "still painted with until the screen closes";
    sm_mw_palette_release_noted();
    EXPECT_EQ(count(a), 0);
    // A second run must find an empty list, or entries claimed again in the meantime would lose
    // references they still need.
    sm_mw_palette_release_noted();
    EXPECT_EQ(count(a), 0) << "the list was emptied";
}

TEST_F(ColoursTest, AColourPairHoldsTwoSharedBrushesAndItsReferences)
{
    palette_256();
    MW_COLOR_PAIR pair{};
    HBRUSH brushes[2] = {};
    // The second brush is the one returned, and the handle is kept here because freeing the pair
    // clears the array.
    HBRUSH second = sm_mw_color_spec_get("10/200/30", 0, 0, 1, &pair, brushes, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, brushes[1]);
    EXPECT_EQ(brushes[0], brushes[1]) << "with a palette both describe the same palette colour";
    // The cache holds one brush with two references, one for each half of the pair, and the
    // palette entry is likewise counted twice.
    EXPECT_EQ(mw_gdi_cache_count(MW_CACHE_BRUSH, brushes[0]), 2);
    COLORREF c = pair.brush[0].lbColor;
    EXPECT_EQ(count(c), 2);
    sm_mw_color_pair_free(0, &pair, brushes);
    EXPECT_EQ(brushes[0], nullptr);
    EXPECT_EQ(mw_gdi_cache_count(MW_CACHE_BRUSH, second), 0);
    // The brushes leave the cache as soon as the pair is freed, but the palette entry's count is
    // checked only after the noted releases have run.
    sm_mw_palette_release_noted();
    EXPECT_EQ(count(c), 0);
    EXPECT_EQ(sm_mw_color_spec_get("10/20", 0, 0, 1, &pair, brushes, nullptr), nullptr);
    EXPECT_EQ(brushes[0], nullptr);
}

TEST_F(ColoursTest, ContrastModesMoveLightness)
{
    int h, l, s;
    // Hue is in degrees and lightness is the middle of the largest and smallest channel: (255 + 0)
    // / 2 gives 127 for red. Callers pass null for the parts they do not want.
    sm_mw_rgb_to_hls(RGB(255, 0, 0), &h, &l, &s);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(l, 127);
    // Mode 1 pulls both ends inwards: the light grey falls from 200 to 104 and the dark one rises
    // from 20 to 64. Mode 2 brings 250 down to 192.
    sm_mw_rgb_to_hls(sm_mw_color_contrast(RGB(200, 200, 200), 1), nullptr, &l, nullptr);
    EXPECT_EQ(l, 104);
    sm_mw_rgb_to_hls(sm_mw_color_contrast(RGB(20, 20, 20), 1), nullptr, &l, nullptr);
    EXPECT_EQ(l, 64);
    sm_mw_rgb_to_hls(sm_mw_color_contrast(RGB(250, 250, 250), 2), nullptr, &l, nullptr);
    EXPECT_EQ(l, 192);
    // Mode 0 turns the hue half a circle: blue at 240 plus 180 is 420, which wraps round to 60.
    sm_mw_rgb_to_hls(sm_mw_color_contrast(RGB(0, 0, 255), 0), &h, nullptr, nullptr);
    EXPECT_EQ(h, 60) << "blue turns to yellow";
}

TEST_F(ColoursTest, BasicColoursComeFromTheSettingsAsSixteenBitChannels)
{
    settings("[Korvimund NoPaletteColors]\nblue=1/2/3\nred=bad\n");
    uint16_t entries[16][3] = {};
    // The 7 is a marker in the red entry, whose setting below cannot be parsed.
    entries[4][0] = 7;
    EXPECT_EQ(sm_mw_basic_colors(entries), 0);
    // A channel is stored times 256, so 1 becomes 256 and 255 becomes 65280, which still fits in
    // 16 bits. Entry 15 has no setting here and gets its default.
    EXPECT_EQ(entries[1][0], 256);
    EXPECT_EQ(entries[1][2], 3 * 256);
    EXPECT_EQ(entries[4][0], 7) << "an unparsable text leaves its entry";
    EXPECT_EQ(entries[15][1], 255 * 256);
}

} // namespace
