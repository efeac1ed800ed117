/*
 * Checks the pixel layout of a screen: where widgets and boxes land when their natural sizes
 * differ from the designed cells, and what is written back to the model. The fixture's open()
 * builds the screen while the platform reports no window, which keeps the build's own layout from
 * running, and then turns the window on so that a test can ask through layout(). Platform handlers
 * feed sizes in and record the canvas sizes sent out, so natural sizes must be set before the
 * layout runs. Once PS_LAID_OUT is set, a further call keeps the positions until the flag is
 * cleared.
 */
#include <map>
#include <string>
#include <vector>

#include "arealayout.h"
#include "korv/display/display.h"
#include "korv/foundation/hookcells.h"
#include "korv/model/addin.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "korv/winstack/reset.h"
#include "korv/wsrequests.h"
#include "pi_fixture.h"
#include "pigroup.h"
#include "pirecords.h"
#include "piscreen.h"
#include "screen_builder.h"

namespace {

/* Screens of 24 lines by 40 columns in cells of 8 by 16 pixels; the
   platform gives each widget the natural width the test sets (its
   designed width when none) and a height of 16. */
class Layout : public PiTest {
  protected:
    ScreenBuilder b{24, 40};
    SCREEN_REC *s = nullptr;
    // Widths in pixels by model widget. A widget without an entry gets its designed length times
    // 8.
    std::map<WIDGET_REC *, int> natural;
    std::vector<std::pair<int, int>> canvas;
    void SetUp() override
    {
        PiTest::SetUp();
        // The model is state shared between tests, so it is reset both here and in TearDown.
        model_reset();
        platform->on(PO_SCREEN_CELL, [](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            r->x = 8;
            r->y = 16;
            return 0;
        });
        platform->always(PO_HAS_WINDOW, 1);
        platform->on(PO_ELEMENT_SIZE, [this](int, void *data) {
            auto *r = static_cast<PI_SIZE_REQ *>(data);
            WIDGET_REC *w = r->element->widget->widget;
            // The count is checked first because operator[] would add a missing widget with the
            // width 0.
            r->width = static_cast<int16_t>(natural.count(w) ? natural[w] : w->elem_length * 8);
            r->height = 16;
            return 0;
        });
        platform->on(PO_CANVAS_SET, [this](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            canvas.emplace_back(r->x, r->y);
            return 0;
        });
    }
    /* Built without the layout the build runs, which each test asks for. */
    void open()
    {
        s = b.screen();
        // The answer has to stay 0 until the flush is done, because the work the open leaves
        // behind includes the layout. The calls recorded up to then are cleared, so a test sees
        // just its own.
        platform->always(PO_HAS_WINDOW, 0);
        ASSERT_EQ(sm_pi_screen_open(s), 0);
        sm_pi_flush();
        platform->always(PO_HAS_WINDOW, 1);
        platform->clear();
    }
    void TearDown() override
    {
        // Uses b.screen() and not s, which is still null when a test stops before setting it.
        sm_pi_screen_close(b.screen(), 0);
        sm_pi_flush();
        model_reset();
        PiTest::TearDown();
    }
    PI_SCREEN *ps() { return sm_pi_screen_of_screen(s); }
    PI_WIDGET *pw(WIDGET_REC *w) { return sm_pi_widget_of(w); }
    // Answers 1 when the layout moved something, 0 when it did not, and -2 when there is no
    // window.
    int layout() { return sm_pi_window_system_hook(WSR_SCREEN_LAYOUT, 0, ps()); }
};

TEST_F(Layout, TheBuildLaysTheWindowOut)
{
    WIDGET_REC *a = b.widget(2, 3, 5, "a");
    s = b.screen();
    ASSERT_EQ(sm_pi_screen_open(s), 0);
    sm_pi_flush();
    EXPECT_EQ(s->layout_mode, 3);
    // 40 columns of 8 pixels make 320, and 24 lines of 16 make 384.
    EXPECT_EQ(canvas, (std::vector<std::pair<int, int>>{{320, 384}}));
    // Property 41 carries the x position as text, in pixels: column 3 times 8 is 24.
    const char *x = addin_prop_get(&a->h.extensions, 41, nullptr);
    ASSERT_NE(x, nullptr) << "committed";
    EXPECT_STREQ(x, "24");
}

TEST_F(Layout, EmptyScreenTakesItsDesignedSize)
{
    open();
    EXPECT_EQ(layout(), 0);
    EXPECT_EQ(canvas, (std::vector<std::pair<int, int>>{{320, 384}}));
    EXPECT_EQ(s->layout_mode, 3);
    EXPECT_TRUE(ps()->flags & PS_LAID_OUT);
}

TEST_F(Layout, NothingGrownNothingMoves)
{
    WIDGET_REC *a = b.widget(2, 3, 5, "a");
    WIDGET_REC *c = b.widget(2, 10, 5, "c");
    open();
    EXPECT_EQ(layout(), 0);
    EXPECT_EQ(pw(a)->x, 24);
    EXPECT_EQ(pw(c)->x, 80);
    EXPECT_EQ(pw(a)->y, 32);
    EXPECT_EQ(canvas, (std::vector<std::pair<int, int>>{{320, 384}}));
}

TEST_F(Layout, GrownWidgetPushesItsNeighbourApart)
{
    WIDGET_REC *a = b.widget(2, 3, 5, "a");
    WIDGET_REC *c = b.widget(2, 10, 5, "c");
    WIDGET_REC *below = b.widget(6, 3, 5, "below");
    // By design the widget covers 24 to 64 and its neighbour starts at 80. Grown to 90 it would
    // reach 114 from the same start, so the two would overlap unless something moves.
    natural[a] = 90;
    open();
    EXPECT_EQ(layout(), 1);
    EXPECT_GE(pw(c)->x, pw(a)->x + 90) << "no overlap";
    EXPECT_LE(pw(a)->x, 24) << "the space before and after shrinks in proportion";
    EXPECT_EQ(pw(below)->x, pw(a)->x) << "aligned in the design, aligned after";
    EXPECT_EQ(pw(below)->y, 6 * 16);
    /* the positions reach the add-in properties through the commit */
    const char *x = addin_prop_get(&c->h.extensions, 41, nullptr);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(std::stoi(x), pw(c)->x);
}

TEST_F(Layout, BorderedScreenKeepsItsMarginUnlessAnObjectSitsInIt)
{
    b.screen()->border_style = BORDER_ON;
    WIDGET_REC *inside = b.widget(3, 4, 5, "inside");
    WIDGET_REC *edge = b.widget(0, 10, 5, "edge");
    open();
    layout();
    EXPECT_EQ(pw(inside)->x, 32);
    EXPECT_EQ(pw(inside)->y, 48);
    EXPECT_EQ(pw(edge)->y, 0) << "the top margin is gone: an object lies in it";
}

TEST_F(Layout, SecondLayoutKeepsTheFirst)
{
    WIDGET_REC *a = b.widget(2, 3, 5, "a");
    WIDGET_REC *c = b.widget(2, 10, 5, "c");
    // The width stays at 90 for both calls, so the second could push the neighbour again if it
    // started over from where the first left it.
    natural[a] = 90;
    open();
    layout();
    int x = pw(c)->x;
    canvas.clear();
    EXPECT_EQ(layout(), 0) << "laid out already";
    EXPECT_EQ(pw(c)->x, x);
}

TEST_F(Layout, BoxGrowsAroundWhatGrewInside)
{
    BOX_REC *box = b.box(1, 1, 6, 12);
    WIDGET_REC *inside = b.widget(3, 3, 6, "inside");
    // The box spans columns 1 to 12, at most 96 pixels, so a widget of 150 can't fit unless the
    // box grows with it.
    natural[inside] = 150;
    open();
    EXPECT_EQ(layout(), 1);
    PI_GROUP *g = sm_pi_group_of(box);
    ASSERT_NE(g, nullptr);
    EXPECT_LT(g->left, pw(inside)->x);
    EXPECT_GT(g->right, pw(inside)->x + 150) << "the box still holds the widget";
    EXPECT_LT(g->top, pw(inside)->y);
    EXPECT_GT(g->bottom, pw(inside)->y + 16);
}

TEST_F(Layout, NoWindowNoLayout)
{
    open();
    platform->always(PO_HAS_WINDOW, 0);
    EXPECT_EQ(layout(), -2);
    EXPECT_TRUE(canvas.empty());
}

TEST_F(Layout, TheWindowShowsTheViewportsPartOfTheCanvas)
{
    std::vector<std::pair<int, int>> window;
    platform->on(PO_WINDOW_SIZE_SET, [&window](int, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        window.emplace_back(r->x, r->y);
        return 0;
    });
    b.widget(2, 3, 5, "a");
    open();
    s->vp_top = 0;
    s->vp_bottom = 23;
    s->vp_left = 0;
    s->vp_right = 19;
    window.clear(); /* the opening's geometry work */
    layout();
    EXPECT_EQ(window, (std::vector<std::pair<int, int>>{{160, 384}})) << "20 of 40 columns";
    EXPECT_STREQ(addin_prop_get(&s->h.extensions, 24, nullptr), "20.00");
}

TEST_F(Layout, AWindowTheUserSizedKeepsThatSizeAsItsCanvas)
{
    std::vector<std::pair<int, int>> window;
    platform->on(PO_WINDOW_SIZE_SET, [&window](int, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        window.emplace_back(r->x, r->y);
        return 0;
    });
    WIDGET_REC *a = b.widget(2, 3, 5, "a");
    open();
    layout();
    canvas.clear();
    window.clear();
    /* as the resize reaction leaves it */
    ps()->requested_width = 400;
    ps()->requested_height = 384;
    // Clearing PS_LAID_OUT makes the layout run afresh, and PS_USER_RESIZED makes it take the
    // requested size, so the canvas becomes 400 wide and not the designed 320. Both the request
    // and the flag are used up, so a later layout does not apply them again.
    ps()->flags = (ps()->flags & ~PS_LAID_OUT) | PS_USER_RESIZED;
    layout();
    EXPECT_EQ(canvas, (std::vector<std::pair<int, int>>{{400, 384}}));
    EXPECT_EQ(window, (std::vector<std::pair<int, int>>{{400, 384}}));
    EXPECT_EQ(pw(a)->x, 24) << "the designed gaps kept";
    EXPECT_EQ(ps()->requested_width, 0) << "used up";
    EXPECT_FALSE(ps()->flags & PS_USER_RESIZED);
}

TEST_F(Layout, ElementsSizedDifferentlyStandAtOnePitch)
{
    WIDGET_REC *column = b.widget(2, 3, 5, "column", 3);
    WIDGET_REC *row = b.widget(10, 3, 5, "row", 3, 0, 8);
    platform->on(PO_ELEMENT_SIZE, [](int, void *data) {
        auto *r = static_cast<PI_SIZE_REQ *>(data);
        // The distance from the widget's first element gives the index. Just the middle element is
        // taller, 22 against 16, which the stacked widget has to even out with a gap of 6. The
        // elements of the other widget stand side by side and share the width 40, so their heights
        // don't matter.
        long i = r->element - r->element->widget->elements;
        r->width = 40;
        r->height = static_cast<int16_t>(i == 1 ? 22 : 16);
        return 0;
    });
    open();
    layout();
    EXPECT_EQ(pw(column)->spacing, 6) << "16 plus the gap reaches 22";
    EXPECT_STREQ(addin_prop_get(&column->h.extensions, 43, nullptr), "6");
    EXPECT_EQ(addin_prop_get(&row->h.extensions, 43, nullptr), nullptr) << "equal widths: nothing to space";
}

// The hook in the next test captures nothing, so what it hears is kept at namespace scope.
std::vector<std::pair<int, void *>> g_screen_hook_heard;

TEST_F(Layout, TheScreenHookHearsTheWindowWasBuilt)
{
    g_screen_hook_heard.clear();
    // Set before open() because the report of the build comes during the opening.
    model().screen_hook = [](int operation, int, void *data) {
        g_screen_hook_heard.emplace_back(operation, data);
        return 0;
    };
    open();
    /* the open's own geometry work follows the build, once: the window
       size it writes is applied by that same work */
    using Heard = std::vector<std::pair<int, void *>>;
    EXPECT_EQ(g_screen_hook_heard, (Heard{{SCREEN_HOOK_BUILT, ps()}, {SCREEN_HOOK_GEOMETRY, ps()}}));
}

struct ReportHookCase {
    int answer;      /* the report writer's answer about the screen */
    int moved;       /* the layout's answer */
};

TEST_F(Layout, AScreenCarryingAReportIsLeftToTheReportWriter)
{
    WIDGET_REC *a = b.widget(2, 3, 5, "a");
    WIDGET_REC *c = b.widget(2, 10, 5, "c");
    natural[a] = 90;
    open();
    // Static, so that the hook, which captures nothing, can still reach them.
    static SCREEN_REC *asked;
    static int answer;
    // The hook cells are shared, so they are copied here and put back at the end.
    HookCells kept = hook_cells();
    hook_cells().report_writer_hook = [](int request, int, void *data) {
        // Request 23 hands over the screen and asks whether the report writer takes it. Answering
        // 1 keeps the layout's hands off, and 0 lets it go on.
        if (request == 23)
            asked = static_cast<SCREEN_REC *>(data);
        return request == 23 ? answer : 0;
    };
    for (ReportHookCase k : {ReportHookCase{1, 0}, ReportHookCase{0, 1}}) {
        SCOPED_TRACE(k.answer);
        answer = k.answer;
        asked = nullptr;
        // Both rounds must start from the designed places with no layout done. Otherwise the flag
        // would stop the second one, or positions from an earlier run would hide what it did.
        s->layout_mode = 0;
        ps()->flags &= ~PS_LAID_OUT;
        pw(a)->x = 24;
        pw(c)->x = 80;
        EXPECT_EQ(layout(), k.moved);
        EXPECT_EQ(asked, s);
        // Untouched, the neighbour stays at 80, short of 24 + 90 = 114, so the two stand clear of
        // each other only where the layout ran.
        EXPECT_EQ(pw(c)->x >= pw(a)->x + 90, k.moved == 1);
    }
    hook_cells() = kept;
}

TEST_F(Layout, ASplitterPaneTakesTheClientAreaAsItsWindow)
{
    std::vector<std::pair<int, int>> window;
    platform->on(PO_WINDOW_SIZE_SET, [&window](int, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        window.emplace_back(r->x, r->y);
        return 0;
    });
    platform->on(PO_CLIENT_SIZE, [](int, void *data) {
        auto *r = static_cast<PI_XY_REQ *>(data);
        r->x = 500;
        r->y = 200;
        return 0;
    });
    b.widget(2, 3, 5, "a");
    open();
    layout();
    // An ordinary screen takes the smaller measure each way from its canvas of 320 by 384 and the
    // client area of 500 by 200. A pane takes the client area as it is, wider than its canvas.
    struct Case {
        bool pane;
        std::pair<int, int> window;
    } cases[] = {{false, {320, 200}}, {true, {500, 200}}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.pane);
        // The block stays attached once added, so the case without it has to come first.
        if (k.pane)
            ext_block_attach(s, ext_block_new(EXT_SPLITTER_PANE, EXT_HEAD + 12));
        window.clear();
        EXPECT_EQ(layout(), 0);
        ASSERT_FALSE(window.empty());
        EXPECT_EQ(window.back(), k.window);
    }
}

TEST_F(Layout, ContainersAreLaidOutInTheirOwnAreasInsideOut)
{
    BOX_REC *outer = b.box(1, 1, 10, 30);
    BOX_REC *inner = b.box(2, 2, 6, 15);
    WIDGET_REC *grown = b.widget(3, 3, 5, "grown");
    WIDGET_REC *below = b.widget(5, 3, 5, "below");
    WIDGET_REC *beside = b.widget(3, 20, 5, "beside");
    WIDGET_REC *outside = b.widget(3, 33, 5, "outside");
    // At 200 pixels the widget would reach 224 from its designed start at 24, past the inner box
    // and past the widget at column 20, which starts at 160. The growth therefore has to pass
    // outwards through both boxes.
    natural[grown] = 200;
    open();
    EXPECT_EQ(layout(), 1);
    PI_GROUP *o = sm_pi_group_of(outer), *i = sm_pi_group_of(inner);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(pw(below)->x, pw(grown)->x) << "aligned inside the inner box";
    EXPECT_LT(i->left, pw(grown)->x);
    EXPECT_GE(i->right, pw(grown)->x + 200) << "the inner box holds what grew in it";
    EXPECT_GT(pw(beside)->x, i->right) << "the inner box pushes what stands beside it";
    EXPECT_LT(o->left, i->left);
    EXPECT_GE(o->right, pw(beside)->x + 40) << "the outer box holds both";
    EXPECT_GT(pw(outside)->x, o->right) << "and pushes what stands outside it";
    EXPECT_EQ(o->layout, nullptr) << "a container's context lives only while the layout runs";
    EXPECT_EQ(i->layout, nullptr);
}

// One way of reaching the second layout; follows says whether the model's column then takes the
// pixel position.
struct CellPassCase {
    bool design;
    bool moved_by_platform;
    int running; /* the report writer's run flag */
    bool follows;
};

TEST_F(Layout, ARelayoutWritesTheCharacterLayoutBack)
{
    WIDGET_REC *a = b.widget(2, 3, 5, "a");
    WIDGET_REC *c = b.widget(2, 12, 5, "c");
    open();
    HookCells kept = hook_cells();
    // Static because the hook cells keep its address, which the layout reads through.
    static int running;
    hook_cells().report_run_flag = &running;
    const CellPassCase cases[] = {
        {false, false, 0, false}, /* a run-time screen keeps its character layout */
        {false, true, 0, true},   /* unless the platform moved the widget */
        {false, true, 1, false},  /* not while a report runs */
        {true, false, 1, true},   /* a screen being designed follows its pixels */
    };
    for (const CellPassCase &k : cases) {
        SCOPED_TRACE(k.design * 100 + k.moved_by_platform * 10 + k.running);
        // An earlier round may have written 22 into the model. Putting 12 back and laying out
        // afresh starts each round at 96 pixels.
        ASSERT_EQ(widget_field_modify(c, FD_COLM, 12), 0);
        s->layout_mode = 0;
        ps()->flags &= ~PS_LAID_OUT;
        layout();
        ASSERT_EQ(pw(c)->x, 12 * 8);
        s->flags = k.design ? s->flags | 0x8000 : s->flags & ~0x8000u;
        running = k.running;
        /* the platform put the widget 10 cells further */
        pw(c)->x = static_cast<int16_t>(22 * 8);
        if (k.moved_by_platform)
            pw(c)->flags |= PW_GEOMETRY_CHANGED;
        // The screen is laid out already, so this call keeps the pixels and decides only whether
        // to turn them into cells: 176 / 8 gives column 22.
        layout();
        EXPECT_EQ(c->elements[0].column, k.follows ? 22 : 12);
        EXPECT_EQ(a->elements[0].column, 3) << "what did not move keeps its place";
        if (k.moved_by_platform && k.follows) {
            EXPECT_FALSE(pw(c)->flags & PW_GEOMETRY_CHANGED) << "used once";
        }
        // Where the model did not follow, the flag may still be set, and it would make the next
        // round look moved by the platform.
        pw(c)->flags &= ~PW_GEOMETRY_CHANGED;
        s->flags &= ~0x8000u;
    }
    hook_cells() = kept;
}

TEST_F(Layout, AnObjectKeepingItsImageSizeIsWrittenBackInTheCellsItCovers)
{
    WIDGET_REC *picture = b.widget(2, 3, 5, "picture");
    WIDGET_REC *text = b.widget(6, 3, 5, "text");
    ASSERT_EQ(addin_prop_set(&picture->h.extensions, 128 + 31, 1, nullptr), 0);
    natural[picture] = 84; /* 10.5 cells across, 16 down */
    open();
    layout();
    // The first layout settles the pixels. This bit marks the screen as being designed, and the
    // second layout then writes them back as cells: 84 / 8 = 10.5 becomes 11, and 16 / 16 is 1.
    // The text widget lacks the property set above, so it gets no width.
    s->flags |= 0x8000;
    layout();
    s->flags &= ~0x8000u;
    EXPECT_STREQ(addin_prop_get(&picture->h.extensions, 69, nullptr), "11") << "rounded to the nearest cell";
    EXPECT_STREQ(addin_prop_get(&picture->h.extensions, 68, nullptr), "1");
    EXPECT_EQ(addin_prop_get(&text->h.extensions, 69, nullptr), nullptr) << "a text keeps its length";
}

} // namespace
