/* Screens sized in pixels: the size unit, the canvas a build starts from,
   and the window size asked for when a length changes. */
#include <string>

#include "korv/model/addin.h"
#include "korv/platformops.h"
#include "korv/pi/pi.h"
#include "korv/wsrequests.h"
#include "pi_fixture.h"
#include "piscreen.h"
#include "screen_builder.h"
#include "screenmarks.h"
#include "sizeunit.h"
#include "workq.h"

namespace {

// Property numbers in an object's extension chain. The tables below also write 13 and 14 as plain
// numbers for height and width, so both must change together.
enum { AP_HEIGHT = 13, AP_WIDTH = 14, AP_DESIGN_CELL_W = 44, AP_DESIGN_CELL_H = 45 };

// A null text stores nothing, which is how a table row says that a length or the design cell was
// never set. The assertion ends only this helper, not the test that called it.
void addin(SCREEN_REC *s, int code, const char *text)
{
    if (text) {
        ASSERT_EQ(addin_prop_set(&s->h.extensions, code, 0, const_cast<char *>(text)), 0);
    }
}

// The two questions are not opposites of each other: a null screen answers 0 to both, so code must
// not take "not in pixels" to mean "in cells". The setters accept a null screen and do nothing
// visible.
TEST(SizeUnit, PixelsOnlyWhenSetSoAndCellsOtherwise)
{
    ScreenBuilder b;
    SCREEN_REC *s = b.screen();
    EXPECT_EQ(sm_pi_screen_sized_in_pixels(s), 0);
    EXPECT_EQ(sm_pi_screen_sized_in_cells(s), 1) << "a screen never set counts in cells";
    sm_pi_screen_set_pixel_sizing(s);
    EXPECT_EQ(sm_pi_screen_sized_in_pixels(s), 1);
    EXPECT_EQ(sm_pi_screen_sized_in_cells(s), 0);
    sm_pi_screen_set_cell_sizing(s);
    EXPECT_EQ(sm_pi_screen_sized_in_pixels(s), 0);
    EXPECT_EQ(sm_pi_screen_sized_in_cells(s), 1);
    EXPECT_EQ(sm_pi_screen_sized_in_pixels(nullptr), 0);
    EXPECT_EQ(sm_pi_screen_sized_in_cells(nullptr), 0);
    sm_pi_screen_set_pixel_sizing(nullptr);
    sm_pi_screen_set_cell_sizing(nullptr);
}

// The platform reports a font cell of 8 by 16 pixels, the base of the expected sizes below
// wherever no design cell is given.
class PixelScreens : public PiTest {
  protected:
    void SetUp() override
    {
        PiTest::SetUp();
        platform->on(PO_SCREEN_CELL, [](int, void *data) {
            auto *cell = static_cast<PI_XY_REQ *>(data);
            cell->x = 8;
            cell->y = 16;
            return 0;
        });
    }
};

// Worked numbers: 30 units in a design cell 10 wide make 300 pixels and 5 units of 20 make 100.
// Without a design cell the font's 8 by 16 gives 240 and 80. A length ending in p is taken as it
// is, and -1 stands where nothing was measured.
TEST_F(PixelScreens, TheBuildStartsFromTheCanvasMeasuredInTheDesignCell)
{
    struct Case {
        const char *what;
        bool pixels;
        const char *design_width, *design_height, *width, *height;
        int canvas_width, canvas_height;
    } const cases[] = {
        {"grid units in the design cell", true, "10", "20", "30", "5", 300, 100},
        {"never designed: the font's cell", true, nullptr, nullptr, "30", "5", 240, 80},
        {"pixels stay pixels", true, "10", "20", "200p", "100p", 200, 100},
        {"no lengths: nothing measured", true, "10", "20", nullptr, nullptr, -1, -1},
        {"sized in cells: the layout measures", false, "10", "20", "30", "5", -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b;
        SCREEN_REC *s = b.screen();
        if (c.pixels)
            sm_pi_screen_set_pixel_sizing(s);
        addin(s, AP_DESIGN_CELL_W, c.design_width);
        addin(s, AP_DESIGN_CELL_H, c.design_height);
        addin(s, AP_WIDTH, c.width);
        addin(s, AP_HEIGHT, c.height);
        int seen_width = 0, seen_height = 0, batches = 0;
        /* the canvas as the objects' batch begins, before the layout */
        platform->on(PO_BATCH, [&](int value, void *data) {
            // Value 1 marks the beginning of a batch, and only the first one counts: a later batch
            // would overwrite the starting canvas with what the layout made of it.
            if (value == 1 && batches++ == 0) {
                seen_width = static_cast<PI_SCREEN *>(data)->canvas_width;
                seen_height = static_cast<PI_SCREEN *>(data)->canvas_height;
            }
            return 0;
        });
        // The flush carries the build through, so the canvas seen in the batch handler is compared
        // only after it.
        sm_pi_window_system_hook(WSR_SCREEN_OPEN, 0, s);
        sm_pi_flush();
        EXPECT_EQ(seen_width, c.canvas_width);
        EXPECT_EQ(seen_height, c.canvas_height);
        // The property ends as "8" even where the row stored "10". A canvas of 300 therefore shows
        // that the old design cell was read before the new measurement replaced it; in the reverse
        // order it would be 240.
        EXPECT_STREQ(addin_prop_get(&s->h.extensions, AP_DESIGN_CELL_W, nullptr), "8")
            << "the build measured the cell again after reading the design cell";
        sm_pi_window_system_hook(WSR_SCREEN_CLOSE, 0, s);
        sm_pi_flush();
    }
}

// The width is 25 units of 8 pixels, so 200, and the height is 100 as written. Property 13 asks
// for the height, 14 for the width and 0 for both. With -1 nothing is asked unless the screen is
// already laid out, and a screen sized in cells never asks.
TEST_F(PixelScreens, AChangedLengthAsksForThatSideOfTheWindow)
{
    struct Case {
        const char *what;
        bool pixels;
        int property;
        bool laid_out;
        int16_t asked_height; /* already asked for */
        int16_t width, height;
    } const cases[] = {
        {"the build asks nothing", true, -1, false, 0, 0, 0},
        {"the height changed", true, 13, false, 0, 0, 100},
        {"the width changed (grid units in the font's cell)", true, 14, false, 0, 200, 0},
        {"every property", true, 0, false, 0, 200, 100},
        {"another property", true, 4, false, 0, 0, 0},
        {"laid out and nothing asked yet", true, -1, true, 0, 200, 100},
        {"laid out, a height asked already", true, -1, true, 50, 200, 50},
        {"sized in cells", false, 0, true, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b;
        SCREEN_REC *s = b.screen();
        if (c.pixels)
            sm_pi_screen_set_pixel_sizing(s);
        addin(s, AP_WIDTH, "25");
        addin(s, AP_HEIGHT, "100p");
        PI_SCREEN *ps = sm_pi_screen_new(s);
        ASSERT_NE(ps, nullptr);
        if (c.laid_out)
            ps->flags |= PS_LAID_OUT;
        // In the laid out row a height of 50 is already waiting: it is kept, and only the width
        // still at 0 is filled in with 200.
        ps->requested_height = c.asked_height;
        sm_pi_screen_cell_size_compute(ps, c.property, 0);
        EXPECT_EQ(ps->requested_width, c.width);
        EXPECT_EQ(ps->requested_height, c.height);
        sm_pi_screen_free(ps);
    }
}

// The same request reached through the property change entry. No width is stored on this screen,
// so the requested width stays 0 while the height becomes 120.
TEST_F(PixelScreens, AScreenPropertyChangeAsksForTheNewHeight)
{
    ScreenBuilder b;
    SCREEN_REC *s = b.screen();
    sm_pi_screen_set_pixel_sizing(s);
    addin(s, AP_HEIGHT, "120p");
    PI_SCREEN *ps = sm_pi_screen_new(s);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(sm_pi_screen_prop_changed(ps, 13), 0);
    EXPECT_EQ(ps->requested_height, 120);
    EXPECT_EQ(ps->requested_width, 0);
    sm_pi_screen_free(ps);
}

} // namespace
