/* A GUI report-format screen laid out from the platform's pixels: add-in
   positions (41 x, 42 y, 39 width, 40 height, 43 gap, 46/47 a box's far
   corner) over a cell of 44 x 45 pixels, markers inside a line, and the
   line snap before a layout in whole lines. */
#include <string>
#include <vector>

#include "korv/model.h"
#include "korv/model/addin.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/props/cells.h"
#include "korv/winstack/reset.h"
#include "rw_fixture.h"
#include "rwlayout.h"
#include "screen_builder.h"
#include "props_cells.h"

namespace {

enum { START_ROW = 16, WIDTH = 39, HEIGHT = 40, X = 41, Y = 42, GAP = 43, CELL_W = 44, CELL_H = 45, Y2 = 46, X2 = 47 };

class RwGuiLayout : public RwTest {
  protected:
    void SetUp() override
    {
        RwTest::SetUp();
        model_reset();
        ASSERT_EQ(props_install(), 0);
        props_model_cells_fill();
    }
    void TearDown() override
    {
        model().current_screen = nullptr;
        props_reset();
        model_reset();
        RwTest::TearDown();
    }
    /* A screen whose cell is 10 pixels wide and 20 high. */
    void gui(ScreenBuilder &b)
    {
        put(b.screen(), CELL_W, "10");
        put(b.screen(), CELL_H, "20");
        model().current_screen = b.screen();
    }
    static void put(void *object, int code, const char *text)
    {
        std::string copy = text;
        ASSERT_EQ(addin_prop_set(obj_ext_chain(object), code, 0, copy.data()), 0);
    }
    static std::string text(void *object, int code)
    {
        const char *t = addin_prop_get(obj_ext_chain(object), code, nullptr);
        return t ? t : "(none)";
    }
    static BOX_REC *marker(ScreenBuilder &b, int line, const char *pixels, const char *name)
    {
        BOX_REC *m = b.box(line, 0, line, 30);
        m->box_flags |= BX_LAYOUT;
        b.edit(m, 1, name);
        put(m, Y, pixels);
        return m;
    }
};

struct Rect {
    int type, x, y, w, h;
    bool operator==(const Rect &) const = default;
};

std::vector<Rect> rects(const RW_ELEMENT *e, int n)
{
    std::vector<Rect> out;
    for (int i = 0; i < n; ++i)
        out.push_back({e[i].type, e[i].x, e[i].y, e[i].w, e[i].h});
    return out;
}

TEST_F(RwGuiLayout, PixelsOverrideTheCharacterCells)
{
    ScreenBuilder b(10, 40);
    gui(b);
    /* a label placed in pixels inside a line, wider and taller than its text */
    REGION_REC *label = b.region(0, 0, "Title");
    put(label, X, "30");
    put(label, Y, "10");
    put(label, WIDTH, "80");
    put(label, HEIGHT, "20");
    /* an array across: elements edge to edge without a gap of their own */
    WIDGET_REC *array = b.widget(5, 1, 3, "qty", 3, 0, 5);
    put(array, X, "100");
    put(array, Y, "80");
    put(array, WIDTH, "40");
    /* one with a gap of 10 pixels, down */
    WIDGET_REC *down = b.widget(6, 30, 2, "d", 2, 1, 0);
    put(down, X, "300");
    put(down, Y, "100");
    put(down, HEIGHT, "20");
    put(down, GAP, "20");
    /* a field without pixels keeps its cells */
    b.widget(8, 2, 4, "plain");
    int n = 0;
    RW_ELEMENT *e = sm_rw_layout_screen(b.screen(), &n);
    std::vector<Rect> want = {
        {RW_ELEM_LABEL, 300, 50, 800, 100},
        {RW_ELEM_FIELD, 1000, 400, 400, 100}, {RW_ELEM_FIELD, 1400, 400, 400, 100},
        {RW_ELEM_FIELD, 1800, 400, 400, 100}, {RW_ELEM_FIELD, 3000, 500, 200, 100},
        {RW_ELEM_FIELD, 3000, 700, 200, 100}, {RW_ELEM_FIELD, 200, 800, 400, 100},
    };
    std::vector<Rect> got = rects(e, n);
    /* the label of 1.5 lines from line 0.5 continues on line 1 */
    ASSERT_EQ(got.size(), want.size() + 1);
    EXPECT_EQ(got[1], (Rect{RW_ELEM_LABEL, 300, 100, 800, 50}));
    EXPECT_TRUE(e[1].flags & RW_ELEMENT_CONTINUATION);
    got.erase(got.begin() + 1);
    EXPECT_EQ(got, want);
    sm_rw_free(e);
}

TEST_F(RwGuiLayout, BoxCornersFromPixels)
{
    ScreenBuilder b(10, 40);
    gui(b);
    BOX_REC *box = b.box(0, 0, 1, 1);
    box->box_flags |= BX_BOX;
    put(box, X, "15");
    put(box, Y, "30");
    put(box, X2, "45");
    put(box, Y2, "70");
    int n = 0;
    RW_ELEMENT *e = sm_rw_layout_screen(b.screen(), &n);
    /* 1.5 to 4.5 columns, 1.5 to 3.5 lines: corners to the cell edges */
    std::vector<Rect> want = {
        {RW_BOX_TOP_LEFT, 150, 150, 50, 50}, {RW_BOX_HLINE, 200, 150, 200, 0},
        {RW_BOX_TOP_RIGHT, 400, 150, 50, 50}, {RW_BOX_VLINE, 150, 200, 0, 100},
        {RW_BOX_VLINE, 450, 200, 0, 100},   {RW_BOX_BOTTOM_LEFT, 150, 300, 50, 50},
        {RW_BOX_HLINE, 200, 350, 200, 0},   {RW_BOX_BOTTOM_RIGHT, 400, 300, 50, 50},
    };
    EXPECT_EQ(rects(e, n), want);
    sm_rw_free(e);
}

TEST_F(RwGuiLayout, ElementsBetweenMarkersRiseByTheUpperMarkersFraction)
{
    ScreenBuilder b(12, 40);
    gui(b);
    REGION_REC *top = b.region(0, 0, "top");
    put(top, Y, "20");
    marker(b, 2, "50", "head");
    REGION_REC *middle = b.region(3, 0, "middle");
    put(middle, Y, "70");
    marker(b, 5, "110", "body");
    REGION_REC *below = b.region(6, 0, "below");
    put(below, Y, "130");
    int n = 0;
    RW_ELEMENT *e = sm_rw_layout_screen(b.screen(), &n);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(e[0].y, 100); /* above the first marker: as it is */
    EXPECT_EQ(e[1].y, 300); /* 3.5 lines, below a marker at 2.5 */
    EXPECT_EQ(e[2].y, 650); /* below the last marker: as it is, */
    EXPECT_EQ(e[3].y, 700); /* so it reaches into the next line */
    EXPECT_TRUE(e[3].flags & RW_ELEMENT_CONTINUATION);
    sm_rw_free(e);
    /* the areas end where their markers sit, inside a line */
    RW_AREA_TABLE *t = sm_rw_area_table_new(b.screen());
    ASSERT_NE(t, nullptr);
    RW_AREA *areas = nullptr;
    ASSERT_EQ(sm_rw_area_list_build(t, &areas), 0);
    RW_AREA *head = sm_rw_area_find(areas, "head");
    RW_AREA *body = sm_rw_area_find(areas, "body");
    ASSERT_NE(head, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(head->height, 250);
    EXPECT_EQ(head->space_before, 100);
    EXPECT_EQ(body->height, 200);
    ASSERT_NE(body->lines, nullptr);
    EXPECT_EQ(body->lines->line, 3);
    sm_rw_area_list_free(areas);
    sm_rw_area_table_free(t);
}

/* Two labels half a line apart share a line in pixels; laid out in whole
   lines they are snapped apart first, and their pixels follow. */
TEST_F(RwGuiLayout, LayoutInLinesSnapsFirst)
{
    ScreenBuilder b(10, 40);
    gui(b);
    REGION_REC *first = b.region(0, 0, "first");
    REGION_REC *second = b.region(1, 10, "second");
    put(first, START_ROW, "1.20");
    put(first, Y, "24");
    put(second, START_ROW, "1.60");
    put(second, Y, "32");
    put(second, X, "100");
    /* in pixels both reach into line 2, so each has a continuation there */
    struct Case {
        int mode;
        int count;
        int first_y, second_y;
        const char *second_pixels;
    } cases[] = {{0, 4, 120, 160, "32"}, {1, 2, 100, 200, "40"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        int n = 0;
        RW_ELEMENT *e = sm_rw_layout_screen(b.screen(), &n, c.mode);
        ASSERT_EQ(n, c.count);
        EXPECT_EQ(e[0].y, c.first_y);
        EXPECT_EQ(e[1].y, c.second_y);
        EXPECT_EQ(e[1].x, 1000);
        EXPECT_EQ(text(second, Y), c.second_pixels);
        /* the snap moves rows only */
        EXPECT_EQ(text(second, X), "100");
        sm_rw_free(e);
    }
}

TEST_F(RwGuiLayout, CharacterScreensIgnorePixels)
{
    ScreenBuilder b(10, 40);
    model().current_screen = b.screen();
    REGION_REC *label = b.region(2, 3, "x");
    put(label, X, "300");
    put(label, Y, "300");
    put(label, START_ROW, "0.5");
    EXPECT_FALSE(sm_rw_layout_gui(b.screen()));
    int n = 0;
    RW_ELEMENT *e = sm_rw_layout_screen(b.screen(), &n, 1);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(e[0].x, 300);
    EXPECT_EQ(e[0].y, 200);
    /* nothing was snapped */
    EXPECT_EQ(text(label, START_ROW), "0.5");
    sm_rw_free(e);
}

/* A marker placed above the screen's first line takes no line: the area
   it closes is empty, the next one starts at the top. */
TEST_F(RwGuiLayout, AMarkerAboveTheFirstLineHoldsNone)
{
    ScreenBuilder b(10, 40);
    gui(b);
    REGION_REC *row = b.region(1, 0, "row");
    put(row, Y, "20");
    marker(b, 0, "-40", "above");
    marker(b, 3, "60", "body");
    RW_AREA_TABLE *t = sm_rw_area_table_new(b.screen());
    ASSERT_NE(t, nullptr);
    RW_AREA *areas = nullptr;
    ASSERT_EQ(sm_rw_area_list_build(t, &areas), 0);
    RW_AREA *above = sm_rw_area_find(areas, "above");
    RW_AREA *body = sm_rw_area_find(areas, "body");
    ASSERT_NE(above, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(above->lines, nullptr);
    ASSERT_NE(body->lines, nullptr);
    EXPECT_EQ(body->lines->line, 1);
    sm_rw_area_list_free(areas);
    sm_rw_area_table_free(t);
}

} // namespace
