/* Objects the platform moved: placed inside their screen, their pixel
   place kept in cells. */
#include <string>

#include "korv/display/rect.h"
#include "korv/model.h"
#include "korv/model/addin.h"
#include "korv/model/fieldset.h"
#include "korv/model/modelstate.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "korv/winstack/reset.h"
#include "korv/wsrequests.h"
#include "objmoved.h"
#include "pi_fixture.h"
#include "piscreen.h"
#include "screen_builder.h"

namespace {

// A screen of 10 rows and 40 columns with a widget 6 wide and a label of 4 characters. Cells are 8
// by 16 pixels, so pixel 16,32 is column 2, row 2.
class ObjectMoved : public PiTest {
  protected:
    ScreenBuilder *b = nullptr;
    WIDGET_REC *w = nullptr;
    REGION_REC *label = nullptr;
    SCREEN_REC *s = nullptr;
    void SetUp() override
    {
        PiTest::SetUp();
        model_reset();
        b = new ScreenBuilder(10, 40);
        w = b->widget(1, 0, 6, "w");
        w->widget_type = 2;
        label = b->region(3, 2, "Name");
        s = b->screen();
        model().current_screen = s;
        platform->on(PO_SCREEN_CELL, [](int, void *data) {
            auto *cell = static_cast<PI_XY_REQ *>(data);
            cell->x = 8;
            cell->y = 16;
            return 0;
        });
        ASSERT_EQ(sm_pi_screen_open(s), 0);
        sm_pi_flush();
        platform->clear();
    }
    // The screen is closed and flushed while the platform and the builder still exist; both go
    // away further down.
    void TearDown() override
    {
        sm_pi_screen_close(s, 0);
        sm_pi_flush();
        model().current_screen = nullptr;
        delete b;
        model_reset();
        PiTest::TearDown();
    }
    // A property that is not there reads as "", since a std::string must not be made from a null
    // pointer.
    static std::string addin(EXT_BLOCK **chain, int code)
    {
        const char *text = addin_prop_get(chain, code, nullptr);
        return text ? text : "";
    }
    // Reports a move as the platform would, in pixels. The size stays 0, so the limits tested come
    // from the object's own size in the model.
    static int move(void *object, int kind, int x, int y)
    {
        WIDGET_RECT r{};
        r.kind = kind;
        r.object = object;
        r.platform_valid = 1;
        r.platform = RECT16{static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0};
        return sm_pi_window_system_hook(WSR_OBJECT_MOVED, 0, &r);
    }
};

TEST_F(ObjectMoved, AWidgetLandsOnTheCellsInsideItsScreen)
{
    // Cells drop the fraction: x 20 is 2.50 cells and lands in column 2. A negative x stops at 0
    // in both forms. Past the far edge they differ: 400 / 8 is stored as 50.00, but the column
    // stops at 40 - 6 = 34 and the row at 9.
    struct Case {
        int x, y;
        int row, column;
        const char *x_cells, *y_cells;
    } const cases[] = {
        {16, 32, 2, 2, "2.00", "2.00"},
        {20, 40, 2, 2, "2.50", "2.50"},
        {-12, 16, 1, 0, "0.00", "1.00"},
        {400, 300, 9, 34, "50.00", "18.75"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(move(w, OBJ_WIDGET, c.x, c.y), 0);
        EXPECT_EQ(w->elements[0].row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(w->elements[0].column, c.column) << c.x << "," << c.y << ": the last column stays on the screen";
        EXPECT_EQ(addin(&w->h.extensions, 15), c.x_cells);
        EXPECT_EQ(addin(&w->h.extensions, 16), c.y_cells);
    }
}

TEST_F(ObjectMoved, ALabelMovesByItsLength)
{
    // Pixel 320 is cell 40, just past the last column. The label is held at 36 while the stored
    // place stays 40.00; 48 / 16 keeps it on row 3.
    EXPECT_EQ(move(label, OBJ_REGION, 320, 48), 0);
    EXPECT_EQ(label->row, 3);
    EXPECT_EQ(label->column, 36) << "40 columns less its 4";
    EXPECT_EQ(addin(&label->h.extensions, 15), "40.00");
}

} // namespace
