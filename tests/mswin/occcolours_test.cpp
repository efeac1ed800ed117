/*
 * occcolours_test.cpp - the colours and brushes of one occurrence, from
 * the colour names the core derives for its field.
 */
#include <algorithm>

#include "korv/model/screen.h"
#include "mwcolours.h"
#include "mwfonts.h"
#include "mswin_fixture.h"
#include "pistate.h"

namespace {

class OccColoursTest : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        mw_palette_reset();
        mw_gdi_reset();
        std::copy(std::begin(pi_state().colour_names), std::end(pi_state().colour_names), kept_);
        std::fill(std::begin(pi_state().colour_names), std::end(pi_state().colour_names), nullptr);
        ref_.object = &field_;
    }
    void TearDown() override
    {
        std::copy(std::begin(kept_), std::end(kept_), pi_state().colour_names);
        mw_palette_reset();
        mw_gdi_reset();
        MswinTest::TearDown();
    }
    const char *kept_[PI_BASIC_COLOURS] = {};
    FIELD_REC field_{};
    DATA_REF ref_{};
};

TEST_F(OccColoursTest, TheFieldsColourNamesBecomeColoursAndCachedBrushes)
{
    pi_state().colour_names[2] = "0 / 128 / 0";
    pi_state().colour_names[4] = "ButtonFace";
    pi_state().colour_names[5] = "Orange";
    struct {
        uint32_t attribute;
        int answer;
        bool fg, bg;
        COLORREF fg_colour, bg_colour;
    } const rows[] = {
        {0x0402, 1, true, true, RGB(0, 128, 0), GetSysColor(COLOR_BTNFACE)},
        {0x0204, 1, true, true, GetSysColor(COLOR_BTNFACE), RGB(0, 128, 0)},
        {0x0002, 1, true, false, RGB(0, 128, 0), 0},
        {0x0502, 1, true, false, RGB(0, 128, 0), 0},
        {0x0505, 0, false, false, 0, 0},
        {0x0000, 0, false, false, 0, 0},
    };
    for (const auto &r : rows) {
        field_.attribute = r.attribute;
        const COLORREF unset = RGB(1, 2, 3);
        HBRUSH fb = nullptr, bb = nullptr;
        COLORREF fc = unset, bc = unset;
        int kind = -1;
        EXPECT_EQ(sm_mw_occ_colors(&ref_, &fb, &fc, &bb, &bc, &kind), r.answer) << std::hex << r.attribute;
        EXPECT_EQ(kind, r.answer ? 2 : -1) << std::hex << r.attribute;
        EXPECT_EQ(fc, r.fg ? r.fg_colour : unset) << std::hex << r.attribute;
        EXPECT_EQ(bc, r.bg ? r.bg_colour : unset) << std::hex << r.attribute;
        EXPECT_EQ(fb != nullptr, r.fg) << std::hex << r.attribute;
        EXPECT_EQ(bb != nullptr, r.bg) << std::hex << r.attribute;
        for (HBRUSH b : {fb, bb}) {
            if (!b)
                continue;
            EXPECT_EQ(mw_gdi_cache_count(MW_CACHE_BRUSH, b), 0) << "held by nobody, kept by the cache";
            LOGBRUSH made{};
            ASSERT_EQ(GetObjectA(b, sizeof made, &made), static_cast<int>(sizeof made));
            EXPECT_EQ(made.lbColor, b == fb ? fc : bc);
        }
    }
}

TEST_F(OccColoursTest, AReferenceWithoutAFieldHasNoColours)
{
    pi_state().colour_names[2] = "0/0/255";
    field_.attribute = 0x0202;
    ref_.kind = 32;
    int kind = -1;
    EXPECT_EQ(sm_mw_occ_colors(&ref_, nullptr, nullptr, nullptr, nullptr, &kind), 0);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(sm_mw_occ_colors(nullptr, nullptr, nullptr, nullptr, nullptr, &kind), 0);
}

TEST_F(OccColoursTest, APaletteEntryStaysClaimedUntilTheScreenCloses)
{
    PALETTEENTRY system[256] = {};
    system[255] = PALETTEENTRY{255, 255, 255, 0};
    ASSERT_EQ(mw_palette_build(256, 20, 6, system), 0);
    pi_state().colour_names[3] = "200/100/50";
    field_.attribute = 0x0003;
    COLORREF fc = 0;
    ASSERT_EQ(sm_mw_occ_colors(&ref_, nullptr, &fc, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(fc >> 24, 1u) << "a palette-relative colour";
    EXPECT_NE(mw_palette().counts[fc & 0xFFFF], 0) << "claimed while shown";
    EXPECT_EQ(sm_mw_color_rgb(fc), RGB(200, 100, 50));
    sm_mw_palette_release_noted();
    EXPECT_EQ(mw_palette().counts[fc & 0xFFFF], 0) << "free once the screen closed";
}

} // namespace
