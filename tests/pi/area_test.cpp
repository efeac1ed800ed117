/*
 * Checks how the core turns the platform's pixel answers into object rectangles, screen bounds in
 * cells, position texts and canvas sizes. The fixture opens a small screen on a platform whose
 * handlers return fixed sizes and positions, so each expected number can be worked out by hand.
 * Tests replace single handlers or make them refuse, then call the core directly or through
 * sm_pi_window_system_hook. The last two tests look at the canvas properties and marks that a new
 * size or layout leaves behind.
 */
#include <cstring>
#include <string>
#include <vector>

#include "area.h"
#include "korv/display/rect.h"
#include "korv/model/addin.h"
#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "korv/winstack/reset.h"
#include "korv/wsrequests.h"
#include "pi_fixture.h"
#include "pigroup.h"
#include "pirecords.h"
#include "piscreen.h"
#include "screen_builder.h"
#include "workq.h"

namespace {

/* A widget of three elements on line 4 (each element 20 pixels wide and
   10 high, at x 10, 40, 70 and y 64), a label and a box, in cells of 8 by
   16 pixels, built on the recording platform. */
class Area : public PiTest {
  protected:
    ScreenBuilder b{24, 40};
    SCREEN_REC *s = nullptr;
    WIDGET_REC *w = nullptr;
    REGION_REC *label = nullptr;
    BOX_REC *box = nullptr;
    std::vector<int> refused; /* elements whose size the platform does not know */
    void SetUp() override
    {
        PiTest::SetUp();
        model_reset();
        // The handlers are in place before the screen is opened, so the opening already gets its
        // answers from them.
        platform->on(PO_SCREEN_CELL, [](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            r->x = 8;
            r->y = 16;
            return 0;
        });
        platform->on(PO_ELEMENT_SIZE, [this](int, void *data) {
            auto *r = static_cast<PI_SIZE_REQ *>(data);
            // The distance from the widget's first element is the element's index from 0, the
            // number that refused holds.
            int i = static_cast<int>(r->element - r->element->widget->elements);
            for (int k : refused)
                if (k == i)
                    return -2;
            r->width = 20;
            r->height = 10;
            return 0;
        });
        platform->on(PO_ELEMENT_POSITION, [](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            auto *e = static_cast<PI_ELEMENT *>(r->object);
            // The elements stand 30 pixels apart and are 20 wide, which leaves gaps of 10 between
            // them.
            r->x = static_cast<int16_t>(10 + 30 * (e - e->widget->elements));
            r->y = 64;
            return 0;
        });
        platform->on(PO_LABEL_SIZE, [](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            r->x = 50;
            r->y = 12;
            return 0;
        });
        // The label reaches to 200 + 50 = 250 on the right and 30 + 12 = 42 at the bottom.
        platform->on(PO_LABEL_POSITION, [](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            r->x = 200;
            r->y = 30;
            return 0;
        });
        // The box reaches to 5 + 100 = 105 on the right and 100 + 150 = 250 at the bottom.
        platform->on(PO_GROUP_RECT, [](int, void *data) {
            auto *r = static_cast<PI_GROUP_RECT_REQ *>(data);
            r->x = 5;
            r->y = 100;
            r->width = 100;
            r->height = 150;
            return 0;
        });
        w = b.widget(4, 1, 3, "row", 3, 0, 4);
        w->widget_type = 2;
        label = b.region(2, 25, "Total");
        box = b.box(6, 0, 15, 12);
        s = b.screen();
        model().current_screen = s;
        ASSERT_EQ(sm_pi_screen_open(s), 0);
        sm_pi_flush();
        // Drops what the opening sent, so a test sees just its own operations.
        platform->clear();
    }
    void TearDown() override
    {
        // The screen is closed and the queue flushed while the model and the platform are still
        // there; the resets follow.
        sm_pi_screen_close(s, 0);
        sm_pi_flush();
        model_reset();
        PiTest::TearDown();
    }
    PI_SCREEN *ps() { return sm_pi_screen_of_screen(s); }
};

TEST_F(Area, ObjectRectangles)
{
    // With all at 0 the answer is the first element whose size is known, so refusing element 0
    // moves x to 40. With all at 1 it is the rectangle around the known ones: 10 to 70 + 20 gives
    // a width of 80, and without the last element 10 to 40 + 20 gives 50. If none is known there
    // is no rectangle.
    struct Case {
        void *object;
        int all;
        std::vector<int> refused;
        int answer;
        int x, y, width, height;
    } const cases[] = {
        {nullptr, 1, {}, PI_NO_RECT, 0, 0, 0, 0},
        {nullptr, 1, {}, PI_NO_RECT, 0, 0, 0, 0},
        {nullptr, 0, {}, 0, 10, 64, 20, 10},
        {nullptr, 1, {}, 0, 10, 64, 80, 10},
        {nullptr, 0, {0}, 0, 40, 64, 20, 10},
        {nullptr, 1, {2}, 0, 10, 64, 50, 10},
        {nullptr, 1, {0, 1, 2}, PI_NO_RECT, 0, 0, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        refused = c.refused;
        int16_t x = 0, y = 0, width = 0, height = 0;
        // The first two rows replace the widget: one by null, the other by a widget added after
        // the screen was opened. Both have to answer that there is no rectangle.
        void *object = i == 0 ? nullptr : i == 1 ? static_cast<void *>(b.widget(20, 0, 3, "bare")) : w;
        EXPECT_EQ(sm_pi_object_rect(object, c.all, &x, &y, &width, &height), c.answer) << i;
        EXPECT_EQ(x, c.x) << i;
        EXPECT_EQ(y, c.y) << i;
        EXPECT_EQ(width, c.width) << i;
        EXPECT_EQ(height, c.height) << i;
    }
    refused.clear();
    int16_t x = 0, y = 0, width = 0, height = 0;
    EXPECT_EQ(sm_pi_object_rect(label, 1, &x, &y, &width, &height), 0);
    EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{200, 30, 50, 12}));
    EXPECT_EQ(sm_pi_object_rect(box, 1, &x, &y, &width, &height), 0);
    EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{5, 100, 100, 150}));
    // A box has one rectangle request and no elements to fall back on, so a refusal leaves it
    // without a rectangle.
    platform->answer(PO_GROUP_RECT, -2);
    EXPECT_EQ(sm_pi_object_rect(box, 1, &x, &y, &width, &height), PI_NO_RECT);
}

TEST_F(Area, RectangleRequestFillsTheDisplaysRecord)
{
    WIDGET_RECT rect{};
    rect.kind = OBJ_WIDGET;
    rect.object = w;
    EXPECT_EQ(sm_pi_window_system_hook(WSR_OBJECT_RECT, 0, &rect), 0);
    // The display's right and bottom are the last pixels inside: 10 + 80 - 1 = 89 and 64 + 10 - 1
    // = 73.
    EXPECT_EQ((std::vector<int>{rect.platform.left, rect.platform.top, rect.platform.right, rect.platform.bottom}),
              (std::vector<int>{10, 64, 89, 73}));
    platform->on(PO_LABEL_POSITION, [](int, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        r->x = r->y = 0;
        return 0;
    });
    platform->on(PO_LABEL_SIZE, [](int, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        r->x = r->y = 0;
        return 0;
    });
    WIDGET_RECT empty{};
    empty.object = label;
    // A label of no size is known but empty, which has a code of its own, apart from PI_NO_RECT.
    EXPECT_EQ(sm_pi_window_system_hook(WSR_OBJECT_RECT, 0, &empty), PI_EMPTY_RECT);
}

TEST_F(Area, BoundsRaiseTheCellsTheObjectsReach)
{
    /* right edge: the label, 250; bottom: the box, 250 */
    PI_BOUNDS_REQ req{s, 3, 99};
    // The record goes in with 3 rows and 99 columns and is raised where the objects need more:
    // (250 - 1) / 16 + 1 = 16 rows. Taking 1 off first keeps an edge that falls exactly on a cell
    // boundary from adding a cell.
    EXPECT_EQ(sm_pi_window_system_hook(WSR_AREA_BOUNDS, 0, &req), 0);
    EXPECT_EQ(req.columns, 99) << "never lowered";
    EXPECT_EQ(req.rows, (250 - 1) / 16 + 1);
    req = PI_BOUNDS_REQ{s, 0, 0};
    sm_pi_area_bounds_request(&req);
    // Starting from 0 the label decides: 249 / 8 + 1 = 32 columns.
    EXPECT_EQ(req.columns, (250 - 1) / 8 + 1);
    /* a full-width band counts with its bottom edge only */
    box->box_flags = 32;
    // The band's 900 pixels of width must not widen the screen, so right stays at the label's 250,
    // while the bottom becomes 300 + 20 = 320.
    platform->on(PO_GROUP_RECT, [](int, void *data) {
        auto *r = static_cast<PI_GROUP_RECT_REQ *>(data);
        r->x = 0;
        r->y = 300;
        r->width = 900;
        r->height = 20;
        return 0;
    });
    int right = 0, bottom = 0;
    sm_pi_area_bounds(ps(), &right, &bottom);
    EXPECT_EQ(right, 250);
    EXPECT_EQ(bottom, 320);
    PI_BOUNDS_REQ none{nullptr, 0, 0};
    EXPECT_EQ(sm_pi_area_bounds_request(&none), PI_NO_RECORD);
}

TEST_F(Area, PositionTexts)
{
    BOX_REC *vline = b.box(2, 30, 9, 30);
    BOX_REC *hline = b.box(17, 1, 17, 30);
    // A fractional position kept as a property wins over the whole cell in the request: the label
    // shows 25.50 although the request says 25, and the line ends at 31.25 instead of 30.
    addin_prop_set(&label->h.extensions, 15, 0, const_cast<char *>("25.5"));
    addin_prop_set(&hline->h.extensions, 38, 0, const_cast<char *>("31.25"));
    struct Case {
        int kind;
        void *object;
        const char *text;
    } const cases[] = {
        {PI_REF_WIDGET, w, " (1.00,4.00)  3x 3 "},
        {PI_REF_LABEL, label, " (25.50,2.00)  5x 1 "},
        {PI_REF_GROUP, box, " (0.00,6.00) (12.00,15.00) "},
        {PI_REF_GROUP, vline, " (30.00,2.00) (30.00,9.00) "},
        {PI_REF_GROUP, hline, " (1.00,17.00) (31.25,17.00) "},
    };
    for (const Case &c : cases) {
        // Boxes bring their own corners, and their text gives two points. The others get cells
        // typed in here, and their text gives a corner and a size: 25 to 29 makes a label 5 wide.
        BOX_REC *g = c.kind == PI_REF_GROUP ? static_cast<BOX_REC *>(c.object) : nullptr;
        PI_OBJECT_REF ref{static_cast<int16_t>(c.kind), c.object};
        PI_POSITION_TEXT_REQ req{};
        req.ref = &ref;
        if (g)
            req = PI_POSITION_TEXT_REQ{&ref, {}, g->left, g->right, g->top, g->bottom};
        else if (c.object == w)
            req = PI_POSITION_TEXT_REQ{&ref, {}, 1, 3, 4, 4};
        else
            req = PI_POSITION_TEXT_REQ{&ref, {}, 25, 29, 2, 2};
        EXPECT_EQ(sm_pi_window_system_hook(WSR_POSITION_TEXT, 0, &req), 0);
        EXPECT_STREQ(req.text, c.text);
    }
}

TEST_F(Area, CanvasSizeWrittenInCellsOnlyWhenItMeansAnotherSize)
{
    EXT_BLOCK **chain = &s->h.extensions;
    // Canvas sizes are kept as text, in cells or, with a trailing p, in pixels. 320 pixels are 320
    // / 8 = 40 cells, so the equal digits in 40p must not pass for the same size; 7.5 * 16 = 120
    // matches and is left as written.
    addin_prop_set(chain, 14, 0, const_cast<char *>("40p"));
    addin_prop_set(chain, 13, 0, const_cast<char *>("7.5"));
    EXPECT_EQ(sm_pi_canvas_size_write(ps(), 320, 120), 0);
    EXPECT_STREQ(addin_prop_get(chain, 14, nullptr), "40.00") << "40p is 40 pixels, not 320";
    EXPECT_STREQ(addin_prop_get(chain, 13, nullptr), "7.5") << "7.5 cells are 120 pixels already";
    EXPECT_EQ(ps()->canvas_width, 320);
    EXPECT_EQ(ps()->canvas_height, 120);
    // The canvas is set between two brackets, 0 before and 1 after.
    EXPECT_EQ(platform->operations(), (std::vector<int>{PO_GEOMETRY_BRACKET, PO_CANVAS_SET, PO_GEOMETRY_BRACKET}));
    EXPECT_EQ(platform->values(PO_GEOMETRY_BRACKET), (std::vector<int>{0, 1}));
    // Nothing has been flushed yet, so the new size is still pending and its geometry work still
    // queued.
    EXPECT_TRUE(ps()->marks & PSM_SIZE_PENDING);
    EXPECT_NE(pi_work_find(ps(), WK_GEOMETRY), nullptr);
}

TEST_F(Area, AdjustAreaLaysTheCurrentScreenOutAgain)
{
    s->layout_mode = 3;
    EXPECT_EQ(sm_adjust_area(), 0);
    EXPECT_EQ(s->layout_mode, 1);
    EXPECT_TRUE(ps()->marks & PSM_REPAINT);
    // With no current screen the call has nothing to lay out and still answers 0. TearDown closes
    // the screen through s, so it does not need the current one.
    model().current_screen = nullptr;
    EXPECT_EQ(sm_adjust_area(), 0);
}

} // namespace
