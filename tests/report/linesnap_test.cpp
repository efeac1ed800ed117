/* A GUI report-format screen's objects snapped onto whole lines: rows in
   grid units (add-in codes 16 and 37), pixels (42 and 46) from the cell
   height (45), and the screen's height (13) growing by the last move. */
#include <cstdlib>
#include <string>

#include "korv/model.h"
#include "korv/model/addin.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/props/cells.h"
#include "korv/winstack/reset.h"
#include "rw_fixture.h"
#include "rwdef.h"
#include "screen_builder.h"
#include "props_cells.h"

namespace {

enum { START_ROW = 16, END_ROW = 37, PIXEL_Y = 42, PIXEL_Y2 = 46, CELL_HEIGHT = 45, GUI_HEIGHT = 13 };

class RwLineSnap : public RwTest {
  protected:
    // The base set-up comes first, and the property cells are filled after props_install has
    // succeeded. TearDown undoes this in reverse order.
    void SetUp() override
    {
        RwTest::SetUp();
        model_reset();
        props_reset();
        ASSERT_EQ(props_install(), 0);
        props_model_cells_fill();
    }
    void TearDown() override
    {
        props_reset();
        model_reset();
        RwTest::TearDown();
    }
    // addin_prop_set takes a writable buffer, hence the copy. The ASSERT leaves this helper only,
    // so the calling test goes on after a failure.
    static void put(void *object, int code, const char *text)
    {
        std::string copy = text;
        ASSERT_EQ(addin_prop_set(obj_ext_chain(object), code, 0, copy.data()), 0);
    }
    // A missing property reads as "(none)", which lets a test expect absence with the same
    // comparison as a value.
    static std::string text(void *object, int code)
    {
        const char *t = addin_prop_get(obj_ext_chain(object), code, nullptr);
        return t ? t : "(none)";
    }
    // strtod reads "(none)" as 0, so whether a property exists is checked through text().
    static double number(void *object, int code) { return std::strtod(text(object, code).c_str(), nullptr); }
};

TEST_F(RwLineSnap, DifferentRowsGoToDifferentLines)
{
    ScreenBuilder sb(8, 40);
    SCREEN_REC *s = sb.screen();
    put(s, CELL_HEIGHT, "20");
    put(s, GUI_HEIGHT, "5");
    WIDGET_REC *a = sb.widget(0, 2, 5, "a");
    REGION_REC *b = sb.region(1, 2, "label");
    BOX_REC *box = sb.box(1, 10, 3, 20);
    box->box_flags |= BX_BOX;
    BOX_REC *rule = sb.box(2, 0, 2, 30); /* a horizontal line: its end row stays */
    WIDGET_REC *d = sb.widget(3, 2, 5, "d");
    put(a, START_ROW, "0.50");
    put(b, START_ROW, "1.20");
    put(box, START_ROW, "1.20");
    put(box, END_ROW, "3.00");
    put(rule, START_ROW, "2.50");
    put(rule, END_ROW, "2.50");
    put(d, START_ROW, "3.40");
    model().current_screen = s;
    sm_rw_line_snap(s);

    struct Row {
        void *object;
        int code, pixels;
        double row;
        const char *pixel_text;
    } rows[] = {
        {a, START_ROW, PIXEL_Y, 0, "0"},       {b, START_ROW, PIXEL_Y, 1, "20"},
        {box, START_ROW, PIXEL_Y, 1, "20"},    {box, END_ROW, PIXEL_Y2, 3, "60"},
        {rule, START_ROW, PIXEL_Y, 2, "40"},   {rule, END_ROW, PIXEL_Y2, 2.5, "(none)"},
        {d, START_ROW, PIXEL_Y, 4, "80"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "code " << r.code << " of row " << r.row);
        EXPECT_DOUBLE_EQ(number(r.object, r.code), r.row) << text(r.object, r.code);
        EXPECT_EQ(text(r.object, r.pixels), r.pixel_text);
    }
    /* 3.40 went down 0.60 to line 4: the screen grows by as much */
    EXPECT_NEAR(number(s, GUI_HEIGHT), 5.6, 1e-9) << text(s, GUI_HEIGHT);
    // The screen comes from the local sb, so the model must not keep the pointer after the test.
    model().current_screen = nullptr;
}

TEST_F(RwLineSnap, UpwardMovesLeaveTheHeight)
{
    ScreenBuilder sb(8, 40);
    SCREEN_REC *s = sb.screen();
    put(s, GUI_HEIGHT, "5");
    WIDGET_REC *a = sb.widget(0, 2, 5, "a");
    WIDGET_REC *b = sb.widget(2, 2, 5, "b");
    WIDGET_REC *unplaced = sb.widget(4, 2, 5, "c");
    // 1.75 and 2.75 both lose their fraction, and since no object moves down, the height stays at
    // 5.
    put(a, START_ROW, "1.75");
    put(b, START_ROW, "2.75");
    model().current_screen = s;
    sm_rw_line_snap(s);
    EXPECT_DOUBLE_EQ(number(a, START_ROW), 1);
    EXPECT_DOUBLE_EQ(number(b, START_ROW), 2);
    /* no cell height: a pixel is a line */
    EXPECT_EQ(text(b, PIXEL_Y), "2");
    /* an object without a GUI position is left alone */
    EXPECT_EQ(text(unplaced, START_ROW), "(none)");
    EXPECT_EQ(text(unplaced, PIXEL_Y), "(none)");
    EXPECT_DOUBLE_EQ(number(s, GUI_HEIGHT), 5);
    model().current_screen = nullptr;
}

} // namespace
