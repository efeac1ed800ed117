/*
 * Runs a screen's geometry work against a platform made of plain across-and-down pairs and checks
 * the moves, sizes, scrolls and canvas changes that come out. The handlers read and write the
 * fixture's own pairs, so a size or scroll the work sets is what the platform answers to its next
 * question. A typical test changes those pairs, queues a request, adjusts it and then flushes,
 * since the queued work waits for the flush. Later tests cover shrinking, recording the window's
 * place, the screen hook and the conditions under which the work runs twice.
 */
#include <map>
#include <utility>

#include "area.h"
#include "geometry.h"
#include "korv/display/display.h"
#include "korv/model/addin.h"
#include "korv/model/modelstate.h"
#include "piframe.h"
#include "platform_screen.h"
#include "workq.h"

namespace {

using XY = std::pair<int, int>;

/* The screen of 24 lines by 40 columns in cells of 8 by 16 pixels; the
   platform keeps the window's client size, place and scroll offset as it
   is told and answers the frame's area, a 10 by 20 pixel border and no
   frame offset. */
class WindowGeometry : public PlatformScreen {
  protected:
    PI_SCREEN *ps = nullptr;
    // The defaults describe a window that fits exactly: 40 columns of 8 pixels are 320 and 24
    // lines of 16 are 384. The handlers hold the addresses of these pairs, so a test changes an
    // answer by assigning to the member.
    XY client{320, 384}, canvas{320, 384}, area{1000, 800}, scroll{0, 0}, outer_border{10, 20}, element_at{0, 0};
    std::vector<XY> moved, sized, scrolled;
    void SetUp() override
    {
        PlatformScreen::SetUp();
        ps = sm_pi_screen_of_screen(s);
        ps->cell_width = 8;
        ps->cell_height = 16;
        answer(PO_CLIENT_SIZE, &client);
        answer(PO_CANVAS_SIZE, &canvas);
        answer(PO_AREA_SIZE, &area);
        platform->on(PO_SCROLL_POSITION, [this](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            // The platform reports the scroll position negated, so a stored offset of 16 is
            // answered as -16.
            r->x = static_cast<int16_t>(-scroll.first);
            r->y = static_cast<int16_t>(-scroll.second);
            return 0;
        });
        platform->on(PO_WINDOW_OUTER_SIZE, [this](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            // The outer size is worked out at each question from the current client size, so it
            // follows a resize: 320 by 384 gives 330 by 404.
            r->x = static_cast<int16_t>(client.first + outer_border.first);
            r->y = static_cast<int16_t>(client.second + outer_border.second);
            return 0;
        });
        // Sizes and scrolls are fed back into the pairs the platform answers from; moves are
        // logged without being kept.
        record(PO_WINDOW_MOVE, &moved, nullptr);
        record(PO_WINDOW_SIZE_SET, &sized, &client);
        record(PO_WINDOW_SCROLL, &scrolled, &scroll);
    }
    // The handler keeps the pointer and not the value, so later changes to the pair show up in the
    // answers. The pair has to live as long as the operation can still be called.
    void answer(int operation, const XY *value)
    {
        platform->on(operation, [value](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            r->x = static_cast<int16_t>(value->first);
            r->y = static_cast<int16_t>(value->second);
            return 0;
        });
    }
    // Logs the pair of each call in order and, when keep is given, stores it there too, so that a
    // question answered from the same pair agrees with what was last set.
    void record(int operation, std::vector<XY> *log, XY *keep)
    {
        platform->on(operation, [log, keep](int, void *data) {
            auto *r = static_cast<PI_XY_REQ *>(data);
            log->emplace_back(r->x, r->y);
            if (keep)
                *keep = XY{r->x, r->y};
            return 0;
        });
    }
    /* A geometry work item for the screen's whole viewport. */
    PI_GEOMETRY_REQ *queue(int shown)
    {
        // The item has to be queued before it can be found and given its request. The returned
        // pointer is for changing the request before the flush runs it.
        EXPECT_EQ(sm_pi_screen_queue_work(ps, WK_GEOMETRY), 0);
        PI_WORK *w = pi_work_find(ps, WK_GEOMETRY);
        auto *req = static_cast<PI_GEOMETRY_REQ *>(pi_alloc(sizeof(PI_GEOMETRY_REQ)));
        *req = PI_GEOMETRY_REQ{0, PI_VIEWPORT{s, 0, s->lines - 1, 0, s->columns - 1}, shown, 0};
        w->data = req;
        return req;
    }
};

TEST_F(WindowGeometry, FirstShownScreenLargerThanItsAreaIsCutToItAndItsViewportFollows)
{
    // The window with its border would be 330 by 404, more than the area of 300 by 200. Taking the
    // border off the area leaves a client of 290 by 180.
    area = XY{300, 200};
    queue(0);
    sm_pi_flush();
    ASSERT_FALSE(sized.empty());
    EXPECT_EQ(sized.front(), XY(290, 180)) << "the area less the border";
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved.back(), XY(0, 0)) << "inside the area";
    EXPECT_EQ(s->vp_left, 0);
    // Whole cells count here: 290 / 8 gives 36 columns, the last being 35, and 180 / 16 gives 11
    // lines, the last being 10. The width property below keeps the fraction, 36.25.
    EXPECT_EQ(s->vp_right, 290 / 8 - 1) << "the columns the client shows";
    EXPECT_EQ(s->vp_bottom, 180 / 16 - 1);
    EXPECT_STREQ(addin_prop_get(&s->h.extensions, 24, nullptr), "36.25") << "the window width in cells";
}

TEST_F(WindowGeometry, WindowsArePlacedCentredInsideOrReachable)
{
    // Centring uses the client size: (1000 - 320) / 2 is 340 and (800 - 384) / 2 is 208. Column
    // 200 asks for pixel 1600 and is pulled back to 1000 - 100. Column 110 asks for 880, but a
    // first showing must fit with its border, so it lands at 1000 - 330 = 670.
    struct Case {
        int origin_column, shown, centre;
        XY client, at;
    } const cases[] = {
        {0, 1, 1, {320, 384}, {340, 208}},  /* (area - client) / 2 */
        {0, 1, 1, {1200, 900}, {0, 0}},     /* a centred window larger than its area */
        {200, 1, 0, {320, 384}, {900, 0}},  /* pulled back, 100 pixels stay reachable */
        {110, 0, 0, {320, 384}, {670, 0}},  /* first shown: all of it inside the area */
    };
    for (const Case &c : cases) {
        s->origin_column = static_cast<int16_t>(c.origin_column);
        client = canvas = c.client;
        moved.clear();
        queue(c.shown);
        // Centring marks a request that is already queued, so this call has to come after queue
        // and before the flush.
        if (c.centre) {
            EXPECT_EQ(hook(WSR_GEOMETRY_PENDING, 0, s), 0);
        }
        sm_pi_flush();
        ASSERT_FALSE(moved.empty());
        EXPECT_EQ(moved.back(), c.at) << c.origin_column << " centre " << c.centre;
    }
}

TEST_F(WindowGeometry, ScrollsToTheViewportsFirstCellOrAppliesThePendingSize)
{
    // The canvas is twice as wide as the client, so its 40 columns take 16 pixels each and column
    // 10 begins at pixel 160.
    canvas = XY{640, 384};
    client = XY{320, 384};
    s->vp_top = 0;
    s->vp_bottom = 23;
    s->vp_left = 11; /* first column 10 once the border cell is taken off */
    s->vp_right = 50;
    PI_GEOMETRY_REQ *req = queue(1);
    req->viewport = PI_VIEWPORT{s, 0, 23, 10, 49};
    sm_pi_flush();
    EXPECT_EQ(scrolled, std::vector<XY>{XY(160, 0)}) << "10 of 40 columns: a quarter of the canvas";
    EXPECT_EQ(platform->count(PO_WINDOW_SIZE_APPLY), 0);
    platform->clear();
    scrolled.clear();
    s->vp_left = 11;
    s->vp_right = 50;
    req = queue(1);
    req->viewport = PI_VIEWPORT{s, 0, 23, 10, 49};
    // The scroll pair still holds 160 from the first run, so there is nothing left to scroll and
    // the run has to apply the pending size by itself.
    ps->marks |= PSM_SIZE_PENDING;
    sm_pi_flush();
    EXPECT_TRUE(scrolled.empty()) << "already there";
    EXPECT_EQ(platform->count(PO_WINDOW_SIZE_APPLY), 1);
}

TEST_F(WindowGeometry, WithoutARequestOnlyThePendingSizeIsApplied)
{
    // This item is queued without a request attached, so the work has no viewport to place or
    // scroll to.
    ASSERT_EQ(sm_pi_screen_queue_work(ps, WK_GEOMETRY), 0);
    ps->marks |= PSM_SIZE_PENDING;
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_WINDOW_SIZE_APPLY), 1);
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(scrolled.empty());
}

TEST_F(WindowGeometry, ARememberedWindowStateIsPutBackAtTheScreensNextWork)
{
    // The screen's own saved state wins. In the third case both exist: the window goes to the
    // saved place and the remembered state is dropped as well. In the second, the remembered state
    // belongs to another screen and has to stay for it.
    struct Case {
        bool other_remembered, own_saved;
        bool restored;      /* this screen's window goes where a state says */
        bool other_survives; /* the other screen's state stays remembered */
    } const cases[] = {
        {false, true, true, false},
        {true, false, false, true},
        {true, true, true, false},
    };
    for (const Case &c : cases) {
        pi_state().remembered = c.other_remembered ? PI_REMEMBERED_STATE{99, 5, 6, 200, 100, 0, 0} : PI_REMEMBERED_STATE{};
        ps->saved_state = c.own_saved ? WINDOW_STATE{s, 40, 50, 240, 160, -16, 0} : WINDOW_STATE{};
        moved.clear();
        sized.clear();
        scrolled.clear();
        queue(1);
        sm_pi_flush();
        ASSERT_FALSE(moved.empty());
        if (c.restored) {
            EXPECT_EQ(moved.front(), XY(40, 50));
            EXPECT_EQ(sized.front(), XY(240, 160));
            EXPECT_EQ(scrolled.front(), XY(16, 0)) << "the negated scroll position";
        } else {
            // With nothing saved for this screen the first move comes from ordinary placement and
            // must not land on the place used by the other cases.
            EXPECT_NE(moved.front(), XY(40, 50));
        }
        EXPECT_EQ(pi_state().remembered.screen_id, c.other_survives ? 99 : 0);
        EXPECT_EQ(ps->saved_state.screen, nullptr) << "the saved record is used once";
    }
}

TEST_F(WindowGeometry, ShrinkFitsCanvasAndWindowToWhatTheScreenShows)
{
    platform->on(PO_ELEMENT_SIZE, [](int, void *data) {
        auto *r = static_cast<PI_SIZE_REQ *>(data);
        r->width = 60;
        r->height = 14;
        return 0;
    });
    // The elements reported at 100, 150 with a size of 60 by 14 end at 160 by 164, which becomes
    // both the canvas and the client size.
    element_at = XY{100, 150};
    answer(PO_ELEMENT_POSITION, &element_at);
    std::vector<XY> canvas_set;
    // Keeping the new canvas size lets the second shrink below see a canvas that already fits.
    record(PO_CANVAS_SET, &canvas_set, &canvas);
    EXPECT_EQ(sm_win_shrink(), 0);
    EXPECT_EQ(canvas_set.size(), 0u) << "left for the flush";
    sm_pi_flush();
    EXPECT_EQ(canvas_set, std::vector<XY>{XY(160, 164)});
    EXPECT_EQ(sized.front(), XY(160, 164));
    EXPECT_GE(platform->count(PO_WINDOW_SIZE_APPLY), 1);
    /* already fitting: nothing written, the pending size still applied */
    canvas_set.clear();
    sized.clear();
    platform->clear();
    EXPECT_EQ(sm_win_shrink(), 0);
    sm_pi_flush();
    EXPECT_TRUE(canvas_set.empty());
    EXPECT_TRUE(sized.empty());
    EXPECT_GE(platform->count(PO_WINDOW_SIZE_APPLY), 1);
}

TEST_F(WindowGeometry, ShrinkLeavesRoomForAWidgetsFrame)
{
    platform->on(PO_ELEMENT_SIZE, [](int, void *data) {
        auto *r = static_cast<PI_SIZE_REQ *>(data);
        r->width = 60;
        r->height = 14;
        return 0;
    });
    element_at = XY{100, 150};
    answer(PO_ELEMENT_POSITION, &element_at);
    XY inset{2, 1};
    answer(PO_FRAME_INSET, &inset);
    PI_WIDGET *pw = sm_pi_widget_of(text);
    // The frame is attached by hand, with its lengths already in pixels, so the shrink meets a
    // framed widget without a frame request to the platform.
    auto *frame = static_cast<PI_FRAME *>(pi_alloc(sizeof(PI_FRAME)));
    *frame = PI_FRAME{};
    frame->widget = pw;
    // Each side takes 2 + 3 + 8 = 13 pixels across and 1 + 3 + 16 = 20 down, so the canvas has to
    // become 186 by 204.
    frame->first_horizontal = 3;
    frame->first_vertical = 3;
    frame->second_horizontal = 8;
    frame->second_vertical = 16;
    pw->frame = frame;
    std::vector<XY> canvas_set;
    record(PO_CANVAS_SET, &canvas_set, &canvas);
    sm_win_shrink();
    sm_pi_flush();
    /* the unframed list ends at 160 by 164; the framed field's frame takes
       inset and both lengths on each side */
    EXPECT_EQ(canvas_set, std::vector<XY>{XY(100 + 60 + 2 * (2 + 3 + 8), 150 + 14 + 2 * (1 + 3 + 16))});
}

TEST_F(WindowGeometry, AViewportUpdateRecordsTheWindowsPlaceWhereItMayScroll)
{
    XY at{80, 160};
    answer(PO_WINDOW_POSITION, &at);
    struct Case {
        bool bordered;
        int may_scroll;
        int origin; /* 10 cells from the frame's origin, or left as it was */
    } cases[] = {{false, 0, 10}, {true, 0, 3}, {true, 1, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bordered * 10 + c.may_scroll);
        s->border_style = c.bordered ? BORDER_ON : 0;
        platform->always(PO_SCREEN_MAY_SCROLL, c.may_scroll);
        // Starting from 3 in each case makes an origin that was left alone distinct from the 10 of
        // a recorded one.
        s->origin_column = s->origin_line = 3;
        sm_pi_screen_viewport_update(ps);
        EXPECT_EQ(s->origin_column, c.origin);
        EXPECT_EQ(s->origin_line, c.origin);
    }
}

// What the screen hook saw, kept in a global because the hook captures nothing. The moved pointer
// borrows the fixture's log so that the hook can count the moves made before it was called.
struct HookHeard {
    std::vector<int> operations;
    std::vector<size_t> moves_before;
    void *data = nullptr;
    const std::vector<XY> *moved = nullptr;
};
HookHeard g_heard;

TEST_F(WindowGeometry, TheScreenHookHearsOfGeometryWorkBeforeItRuns)
{
    g_heard = HookHeard{};
    // The log pointer has to be set after the reset above, which clears it, and before the flush,
    // since the hook follows it without a check.
    g_heard.moved = &moved;
    model().screen_hook = [](int operation, int, void *data) {
        g_heard.operations.push_back(operation);
        g_heard.moves_before.push_back(g_heard.moved->size());
        g_heard.data = data;
        return 0;
    };
    queue(1);
    sm_pi_flush();
    // The hook is taken out before the checks, so geometry work done while the fixture closes down
    // does not reach it.
    model().screen_hook = nullptr;
    EXPECT_EQ(g_heard.operations, std::vector<int>{SCREEN_HOOK_GEOMETRY});
    EXPECT_EQ(g_heard.moves_before, std::vector<size_t>{0}) << "told before the window moved";
    EXPECT_EQ(g_heard.data, ps);
    EXPECT_EQ(moved.size(), 1u);
}

} // namespace

namespace {

struct RunsCase {
    bool newer_request; /* the screen hook asks for another viewport during the first run */
    int runs;
};
bool g_newer_request = false;
int g_runs = 0;

/* A window size written by the geometry work queues the work again; the
   run that wrote it applies it, so only a newer viewport runs it twice. */
TEST_F(WindowGeometry, TheWorkRunsAgainOnlyForANewerViewport)
{
    for (RunsCase c : {RunsCase{false, 1}, RunsCase{true, 2}}) {
        SCOPED_TRACE(c.newer_request);
        g_newer_request = c.newer_request;
        g_runs = 0;
        model().screen_hook = [](int operation, int, void *data) {
            if (operation != SCREEN_HOOK_GEOMETRY)
                return 0;
            // The newer viewport is asked for during the first run alone; asking in each run would
            // queue the work again every time.
            if (++g_runs == 1 && g_newer_request) {
                SCREEN_REC *screen = static_cast<PI_SCREEN *>(data)->screen;
                PI_VIEWPORT v{screen, 0, 9, 0, 19};
                sm_pi_screen_scroll_request(&v);
            }
            return 0;
        };
        // The size handler stored the cut size of the previous case, so the client has to be made
        // too large again for this one. The cut gives 990 by 780, the area of 1000 by 800 less the
        // border.
        client = XY{2000, 2000}; /* larger than its area: cut to it */
        sized.clear();
        platform->clear();
        queue(0);
        sm_pi_flush();
        model().screen_hook = nullptr;
        EXPECT_EQ(g_runs, c.runs);
        EXPECT_FALSE(sized.empty()) << "the first run wrote a window size";
        // A run ends either by applying the pending size or by scrolling, so the sum of both
        // counts equals the number of runs.
        EXPECT_EQ(platform->count(PO_WINDOW_SIZE_APPLY) + platform->count(PO_WINDOW_SCROLL), c.runs)
            << "each run applied its size once";
        EXPECT_FALSE(ps->marks & PSM_SIZE_PENDING);
        EXPECT_EQ(pi_work_find(ps, WK_GEOMETRY), nullptr);
    }
}

} // namespace
