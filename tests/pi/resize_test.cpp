/*
 * Checks how a window's change of size is passed on to the objects of its screen. Widgets side by
 * side form a band that shares the change in proportion to their widths, within each one's minimum
 * and maximum; the results go into the platform records, the length properties and the onscreen
 * lengths. The fixture sets up the objects, each test adjusts them and then calls open(), since
 * the records exist only after the build. From there the tests enter at three levels: a single
 * object, the whole screen, and the notice that the user has sized the window.
 */
#include <string>
#include <vector>

#include "korv/foundation/fcells.h"
#include "korv/model/addin.h"
#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "pi_fixture.h"
#include "pigroup.h"
#include "pirecords.h"
#include "piscreen.h"
#include "fitcount.h"
#include "resize.h"
#include "screen_builder.h"
#include "winresize.h"
#include "workq.h"
#include "korv/winstack/reset.h"
#include "korv/wsrequests.h"

namespace {

// Takes any model object that begins with an OBJ_HEADER, which is what makes the cast from void
// valid; widgets are what it is used on here.
void set(void *object, int code, const char *text)
{
    addin_prop_set(&static_cast<OBJ_HEADER *>(object)->extensions, code, 0, const_cast<char *>(text));
}

/* Two single-line widgets on line 2 that grow with the window, 100 and 300
   pixels wide (at x 0 and 110), a text region and a horizontal line, in
   cells of 8 by 16 pixels. The platform reports the pixel geometry the
   records hold and fits one character per 8 pixels and one line per 16. */
class Resize : public PiTest {
  protected:
    ScreenBuilder b{24, 80};
    SCREEN_REC *s = nullptr;
    WIDGET_REC *left = nullptr, *right = nullptr;
    REGION_REC *label = nullptr;
    BOX_REC *line = nullptr;
    bool label_fixed = false; /* the platform knows the label's rectangle */
    void SetUp() override
    {
        PiTest::SetUp();
        model_reset();
        platform->on(PO_SCREEN_CELL, [](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            r->x = 8;
            r->y = 16;
            return 0;
        });
        platform->on(PO_ELEMENT_SIZE, [](int, void *data) {
            auto *r = static_cast<PI_SIZE_REQ *>(data);
            r->width = r->element->widget->width;
            r->height = r->element->widget->height;
            return 0;
        });
        platform->on(PO_ELEMENT_POSITION, [](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            auto *e = static_cast<PI_ELEMENT *>(r->object);
            r->x = e->widget->x;
            r->y = e->widget->y;
            return 0;
        });
        platform->on(PO_FIT_COUNT, [](int, void *data) {
            auto *r = static_cast<PI_FIT_REQ *>(data);
            r->characters = r->width / 8;
            r->lines = r->height / 16;
            return 0;
        });
        // The member is read at each call, so a test can make the label's rectangle known or
        // unknown after SetUp; -2 is the answer for not known.
        platform->on(PO_LABEL_SIZE, [this](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            r->x = 200;
            r->y = 16;
            return label_fixed ? 0 : -2;
        });
        platform->on(PO_LABEL_POSITION, [](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            r->x = 110;
            r->y = 0;
            return 0;
        });
        platform->always(PO_GROUP_RECT, -2);
        left = b.widget(2, 0, 60, "left");
        right = b.widget(2, 20, 60, "right");
        for (WIDGET_REC *w : {left, right}) {
            w->widget_type = 2;
            addin_prop_set(&w->h.extensions, 157, 1, nullptr);
            set(w, 13, "20p");
        }
        set(left, 14, "100p");
        set(right, 14, "300p");
        set(left, 15, "0p");
        set(right, 15, "110p");
        label = b.region(0, 14, "Totals");
        line = b.box(7, 0, 7, 39);
        s = b.screen();
        model().current_screen = s;
    }
    // Kept out of SetUp because several tests set limits or flags that must be in place before the
    // build. The calls made by the build are cleared, so that they do not mix with those of the
    // test.
    void open()
    {
        ASSERT_EQ(sm_pi_screen_open(s), 0);
        sm_pi_flush();
        platform->clear();
    }
    void TearDown() override
    {
        sm_pi_screen_close(s, 0);
        sm_pi_flush();
        model_reset();
        PiTest::TearDown();
    }
    PI_SCREEN *ps() { return sm_pi_screen_of_screen(s); }
    // The width comes from the widget's platform record, so this may be used only while the screen
    // is open.
    int width(WIDGET_REC *w) { return sm_pi_widget_of(w)->width; }
};

// The sizes go in as old height and width, then new height and width. The 40 extra pixels are
// shared 100 to 300, so 10 and 30. The right one's 330 pixels are 41.25 cells of 8, stored as a
// fraction in property 14, while the onscreen length takes the 41 whole characters.
TEST_F(Resize, WidthChangeSharedInProportionWithinTheBand)
{
    open();
    // Put on by hand so that the test can see the resize take it off again.
    ps()->flags |= PS_LAID_OUT;
    sm_pi_resize_screen(ps(), 300, 410, 300, 450);
    EXPECT_EQ(width(left), 110);
    EXPECT_EQ(width(right), 330);
    EXPECT_STREQ(addin_prop_get(&right->h.extensions, 14, nullptr), "41.25");
    EXPECT_EQ(right->elem_length, 41) << "the onscreen length follows the characters that fit";
    EXPECT_FALSE(ps()->flags & PS_LAID_OUT);
    EXPECT_TRUE(ps()->flags & PS_USER_RESIZED);
}

// The right widget's share of 40 would be 30, but only 10 pixels are left up to 310. The whole
// band's change is therefore cut to 10, and sharing it 100 to 300 gives 2.5 and 7.5, which come
// out as 2 and 8. The right one thus ends at 308, just below its maximum.
TEST_F(Resize, MaximumLimitsTheBandsChange)
{
    set(right, 64, "310p");
    open();
    sm_pi_resize_screen(ps(), 300, 410, 300, 450);
    /* the change is limited to what takes the right one to its maximum
       (10 of its remaining 300), shared again: 2 and 8 */
    EXPECT_EQ(width(right), 308);
    EXPECT_EQ(width(left), 102);
}

// The window shrinks to 50 pixels, less than the 40 and 120 the two minimums add up to. The
// minimums win, and the objects then reach beyond the window.
TEST_F(Resize, SmallerThanTheMinimumLeavesObjectsAtTheirMinimum)
{
    set(left, 62, "40p");
    set(right, 62, "120p");
    open();
    sm_pi_resize_screen(ps(), 300, 410, 300, 50);
    EXPECT_EQ(width(left), 40);
    EXPECT_EQ(width(right), 120);
}

TEST_F(Resize, NothingInTheEditor)
{
    // With this bit on, the same 40 extra pixels that would give 110 leave the left widget at 100.
    s->flags |= 0x8000;
    open();
    sm_pi_resize_screen(ps(), 300, 410, 300, 450);
    EXPECT_EQ(width(left), 100);
    s->flags &= ~0x8000u;
}

// The bounds are 410 because the right widget starts at 110 and is 300 wide. Shrinking both to one
// cell of 8 takes off 92 and 292, leaving 26. A label 200 wide starting at the same x holds the
// right widget at 200, so only 92 and 100 come off and 218 remains.
TEST_F(Resize, MinimumScreenSize)
{
    struct Case {
        bool label_over_right; /* a fixed label 200 wide over the right widget */
        bool resizing;
        int width;
    } const cases[] = {
        {false, false, 410},                       /* nothing resizes: the bounds */
        {false, true, 410 - (100 - 8) - (300 - 8)}, /* down to one cell each */
        {true, true, 410 - (100 - 8) - (300 - 200)},
    };
    for (const Case &c : cases) {
        // Property 157 is what lets a widget grow and shrink. It is cleared for the first row only
        // and set again at the end of each pass, because the widgets live on from row to row.
        if (!c.resizing)
            for (WIDGET_REC *w : {left, right})
                addin_prop_set(&w->h.extensions, 157, 0, nullptr);
        label_fixed = c.label_over_right;
        open();
        int w = 0, h = 0;
        EXPECT_EQ(sm_pi_screen_min_size(ps(), &w, &h), 0);
        EXPECT_EQ(w, c.width) << c.label_over_right << c.resizing;
        sm_pi_screen_close(s, 0);
        sm_pi_flush();
        for (WIDGET_REC *x : {left, right})
            addin_prop_set(&x->h.extensions, 157, 1, nullptr);
    }
}

// Both directions are asked for, but the line stays on row 7 in spite of the height of 50. The
// width of 160 pixels is 20 columns of 8, so the columns run from 0 to 19.
TEST_F(Resize, HorizontalLineKeepsItsHeight)
{
    open();
    PI_GROUP *g = sm_pi_group_of(line);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(sm_pi_object_resize(line, 0, 0, 160, 50, RESIZE_WIDTH | RESIZE_HEIGHT), 0);
    EXPECT_EQ(line->top, 7);
    EXPECT_EQ(line->bottom, 7);
    EXPECT_EQ(line->right, 19);
}

TEST_F(Resize, LabelTakesTheCharactersThatFit)
{
    open();
    EXPECT_EQ(sm_pi_object_resize(label, 0, 0, 96, 16, RESIZE_WIDTH), 0);
    EXPECT_EQ(label->length, 12);
    // This widget is added after the build and so has no platform record, which the call answers
    // with -2.
    EXPECT_EQ(sm_pi_object_resize(b.widget(20, 0, 3, "bare"), 0, 0, 96, 16, RESIZE_WIDTH), -2);
}

} // namespace

namespace {

std::vector<int> g_brackets; /* 3093 values a hook in front heard */

// Only listens, then hands each request on with its result. Without that the platform layer would
// no longer receive the requests made during the resize.
int hook_in_front(int code, int value, void *data)
{
    if (code == WSR_RESIZE_END)
        g_brackets.push_back(value);
    return sm_pi_window_system_hook(code, value, data);
}

TEST_F(Resize, AWindowSizedByTheUserResizesItsObjectsAndTheScreen)
{
    open();
    // These are the old sizes the resize starts from. The client size reported below is 450 by
    // 300, so the width grows by 40 and the height does not change.
    ps()->window_width = 410;
    ps()->window_height = 300;
    ps()->canvas_width = 410;
    ps()->canvas_height = 384;
    platform->on(PO_CLIENT_SIZE, [](int, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        r->x = 450;
        r->y = 300;
        return 0;
    });
    platform->on(PO_CANVAS_SIZE, [](int, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        r->x = 410;
        r->y = 384;
        return 0;
    });
    g_brackets.clear();
    // The hook goes in after the open and after the list is emptied, so just the brackets of this
    // resize are heard: 1 at the beginning and 0 at the end.
    foundation_cells().ws_hook = hook_in_front;
    // Cleared first, so that FOLLOW_ARMED found afterwards can only come from this resize.
    pi_state().follow.flags = 0;
    sm_pi_screen_resized(ps());
    EXPECT_EQ(width(left), 110) << "40 more pixels shared as 10 and 30";
    EXPECT_EQ(width(right), 330);
    EXPECT_EQ(ps()->requested_width, 450);
    // The client is measured against the canvas in whole numbers: 450 * 80 / 410 gives 87 columns,
    // and 300 * 24 / 384 gives 18 lines.
    EXPECT_EQ(s->columns, 450 * 80 / 410) << "the columns the client shows";
    EXPECT_EQ(s->lines, 300 * 24 / 384);
    EXPECT_TRUE(ps()->marks & PSM_SIZE_PENDING);
    // There is no flush in this test, so the geometry work is still waiting in the queue and the
    // size is still marked as pending.
    EXPECT_NE(pi_work_find(ps(), WK_GEOMETRY), nullptr);
    EXPECT_TRUE(pi_state().follow.flags & FOLLOW_ARMED);
    EXPECT_EQ(g_brackets, (std::vector<int>{1, 0}));
    ps()->flags |= PS_CLOSED;
    g_brackets.clear();
    sm_pi_screen_resized(ps());
    EXPECT_TRUE(g_brackets.empty()) << "nothing for a closed screen";
    // The flag was set by hand on a screen that is still open, so it comes off before TearDown
    // does the real close.
    ps()->flags &= ~PS_CLOSED;
}

} // namespace

namespace {

/* A widget the layout has not sized yet takes the platform's size, with
   the characters that fit it beside. */
TEST_F(Resize, AWidgetNotSizedYetTakesTheNaturalSizeAndItsCharacters)
{
    open();
    // A width of 0 is what marks the widget as not sized yet. The right one keeps its 300 and is
    // passed over, so its property 75 stays unset.
    sm_pi_widget_of(left)->width = 0;
    platform->on(PO_ELEMENT_SIZE, [](int, void *data) {
        auto *r = static_cast<PI_SIZE_REQ *>(data);
        r->width = 96;
        r->height = 16;
        return 0;
    });
    std::vector<RESIZE_ITEM> items;
    ASSERT_EQ(sm_pi_resize_records(ps(), &items), 0);
    EXPECT_EQ(width(left), 96);
    // Property 39 receives the natural width in pixels, and 75 the characters that fit into it: 96
    // / 8 is 12.
    EXPECT_STREQ(addin_prop_get(&left->h.extensions, 39, nullptr), "96");
    EXPECT_STREQ(addin_prop_get(&left->h.extensions, 75, nullptr), "12");
    EXPECT_EQ(addin_prop_get(&right->h.extensions, 75, nullptr), nullptr) << "sized already: not asked";
}

} // namespace
