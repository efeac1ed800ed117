/*
 * Exercises the life of a window from the parsing of lengths to opening, building, hiding, keeping
 * and closing. Requests enter through the window system hook, which changes records and queues
 * work; sm_pi_flush then carries the work out, and a fake platform logs the operations it is sent.
 * Most checks therefore follow one pattern: request, flush, compare the log, clear it. The order
 * matters, because a log read before the flush lacks the queued work and one not cleared still
 * holds the previous step. Tests that leave a screen open close it and flush again before their
 * local builder goes out of scope.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "korv/wsrequests.h"
#include "length.h"
#include "pi_fixture.h"
#include "pirecords.h"
#include "piscreen.h"
#include "screen_builder.h"
#include "workq.h"

namespace {

// The text after the number picks the unit: "12p" gives pixels, but "7px" matches no unit and
// falls back to grid units, as a bare "12" does. Blanks before the number and before the unit are
// skipped. A sign is not accepted, so "+3" and "-2p" yield no length.
TEST(Length, TextsParseIntoValueAndUnit)
{
    struct Case {
        const char *text;
        float value;
        int unit;
    } const cases[] = {
        {"12", 12, LU_GRID},     {"12p", 12, LU_PIXELS},   {"  2.5c", 2.5f, LU_CHARACTERS}, {"3 mm", 3, LU_MM},
        {"1in", 1, LU_INCHES},   {"4g", 4, LU_GRID},       {"7px", 7, LU_GRID},             {"0:", 0, LU_NONE},
        {"", 99, LU_NONE},       {"+3", 99, LU_NONE},      {"-2p", 99, LU_NONE},            {"5 ", 5, LU_GRID},
    };
    for (const Case &c : cases) {
        // The odd starting values show what the parser writes. For "" the value stays 99 while the
        // unit changes from -1 to LU_NONE, so a caller has to look at the unit before using the
        // value.
        PI_LENGTH l{99, -1};
        sm_pi_parse_length(&l, c.text);
        EXPECT_EQ(l.unit, c.unit) << c.text;
        EXPECT_FLOAT_EQ(l.value, c.value) << c.text;
    }
}

using Pixels = PiTest;

TEST_F(Pixels, LengthsBecomeClampedPixels)
{
    PI_SCREEN screen{};
    screen.cell_width = 8;
    screen.cell_height = 16;
    struct Case {
        PI_LENGTH length;
        int axis;
        int pixels;
        int answer;
    } const cases[] = {
        {{2.4f, LU_GRID}, AXIS_HORIZONTAL, 19, 0}, {{2.4f, LU_GRID}, AXIS_VERTICAL, 38, 0},
        {{-1, LU_PIXELS}, AXIS_HORIZONTAL, 32767, 0}, {{40000, LU_PIXELS}, AXIS_HORIZONTAL, 32767, 0},
        {{12.9f, LU_PIXELS}, AXIS_VERTICAL, 12, 0},  {{3, LU_CHARACTERS}, AXIS_HORIZONTAL, 24, 0},
        {{5, LU_NONE}, AXIS_HORIZONTAL, 0, -1},
    };
    for (const Case &c : cases) {
        // Starting from -5 shows that the result is written even on failure: LU_NONE answers -1
        // and still sets the pixels to 0.
        int pixels = -5;
        EXPECT_EQ(sm_pi_length_to_pixels(&screen, nullptr, nullptr, c.length, c.axis, &pixels), c.answer);
        EXPECT_EQ(pixels, c.pixels) << c.length.value << " unit " << c.length.unit;
    }
    EXPECT_TRUE(platform->calls.empty()) << "grid units and pixels need no platform";
}

TEST_F(Pixels, OtherUnitsAskThePlatform)
{
    PI_SCREEN screen{};
    // The fake converts at 96 pixels to the unit and leaves the result in the request, so 2 inches
    // become 192. The axis does not travel in the request but as the value of the call.
    platform->on(PO_LENGTH_TO_PIXELS, [](int, void *data) {
        auto *req = static_cast<PI_LENGTH_REQ *>(data);
        req->pixels = static_cast<int>(req->length.value * 96);
        return 0;
    });
    int pixels = 0;
    EXPECT_EQ(sm_pi_length_to_pixels(&screen, nullptr, nullptr, {2, LU_INCHES}, AXIS_VERTICAL, &pixels), 0);
    EXPECT_EQ(pixels, 192);
    EXPECT_EQ(platform->values(PO_LENGTH_TO_PIXELS), std::vector<int>{AXIS_VERTICAL});
    // A negative answer from the platform is handed to the caller unchanged.
    platform->answer(PO_LENGTH_TO_PIXELS, -2);
    EXPECT_EQ(sm_pi_length_to_pixels(&screen, nullptr, nullptr, {2, LU_MM}, AXIS_VERTICAL, &pixels), -2);
}

class Screens : public PiTest {
  protected:
    void SetUp() override
    {
        PiTest::SetUp();
        // The platform reports a cell of 8 by 16 pixels, the size that the build copies into the
        // screen's record.
        platform->on(PO_SCREEN_CELL, [](int, void *data) {
            auto *req = static_cast<PI_XY_REQ *>(data);
            req->x = 8;
            req->y = 16;
            return 0;
        });
    }
    static int hook(int code, int value, void *data) { return sm_pi_window_system_hook(code, value, data); }
};

TEST_F(Screens, AScreenOpenedAndClosedBeforeTheFlushIsNeverBuilt)
{
    ScreenBuilder b;
    b.widget(1, 0, 5, "a");
    SCREEN_REC *s = b.screen();
    EXPECT_EQ(hook(WSR_SCREEN_OPEN, 0, s), 0);
    // The record exists as soon as the open request returns; only the window waits for the flush.
    ASSERT_NE(sm_pi_screen_of_screen(s), nullptr);
    EXPECT_EQ(hook(WSR_SCREEN_CLOSE, 0, s), 0);
    EXPECT_EQ(sm_pi_screen_of_screen(s), nullptr) << "detached at once";
    sm_pi_flush();
    EXPECT_TRUE(platform->calls.empty());
    // Nothing may stay hung on the model's screen after the close, or the next open would find
    // remains of this one.
    EXPECT_EQ(s->h.extensions, nullptr);
}

// Follows one screen from open to close and fixes the exact order of the platform calls, since
// later calls rely on what earlier ones made.
TEST_F(Screens, BuildingMakesTheWindowAndItsWidgetsInOneBatch)
{
    ScreenBuilder b;
    WIDGET_REC *list = b.widget(1, 0, 5, "list", 3);
    list->widget_type = 9;
    WIDGET_REC *text = b.widget(5, 0, 5, "text");
    text->widget_type = 2;
    SCREEN_REC *s = b.screen();
    hook(WSR_SCREEN_OPEN, 0, s);
    sm_pi_flush();
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    ASSERT_NE(ps, nullptr);
    EXPECT_TRUE(ps->flags & PS_WINDOW);
    EXPECT_EQ(ps->cell_width, 8);
    EXPECT_EQ(ps->cell_height, 16);
    std::vector<int> ops = platform->operations();
    // The window comes first, then its cell size, and the widgets are made between the two
    // PO_BATCH calls. Each widget gives a widget record, an element record and an element window.
    // The list has three occurrences but still makes one element record; it only adds a length
    // query for the space between its lines.
    std::vector<int> built{PO_SCREEN_WINDOW, PO_SCREEN_CELL, PO_BATCH, PO_WIDGET_RECORD, PO_LENGTH_TO_PIXELS,
                           PO_ELEMENT_RECORD, PO_ELEMENT_WINDOW, PO_WIDGET_RECORD, PO_ELEMENT_RECORD, PO_ELEMENT_WINDOW,
                           PO_HAS_WINDOW /* the layout, last in the batch */, PO_BATCH, PO_TAB_ORDER};
    // This has to be an ASSERT: the iterator sums below would run past the end of a shorter log.
    ASSERT_GT(ops.size(), built.size());
    EXPECT_EQ(std::vector<int>(ops.begin(), ops.begin() + static_cast<long>(built.size())), built);
    // The search starts behind the compared prefix, so a move made during the build would not
    // count as the placing.
    auto placed = std::find(ops.begin() + static_cast<long>(built.size()), ops.end(), PO_WINDOW_MOVE);
    EXPECT_NE(placed, ops.end()) << "the window is placed after the build";
    EXPECT_EQ(ops.back(), PO_SCREEN_SHOW) << "and shown last";
    // The value 1 opens the batch and 0 ends it, so the pair shows that the whole build used a
    // single batch.
    EXPECT_EQ(platform->values(PO_BATCH), (std::vector<int>{1, 0}));
    EXPECT_EQ(platform->values(PO_LENGTH_TO_PIXELS), std::vector<int>{AXIS_VERTICAL})
        << "the list's elements stand on consecutive lines: no lines between them, in characters";
    EXPECT_EQ(hook(WSR_SCREEN_HAS_WINDOW, 0, s), 1);
    EXPECT_NE(sm_pi_widget_of(list), nullptr);
    platform->clear();
    sm_pi_flush();
    EXPECT_TRUE(platform->calls.empty()) << "nothing is queued twice";
    hook(WSR_SCREEN_CLOSE, 0, s);
    sm_pi_flush();
    EXPECT_EQ(sm_pi_widget_of(list), nullptr);
    EXPECT_EQ(platform->count(PO_SCREEN_DETACH), 1);
    EXPECT_EQ(platform->count(PO_SCREEN_CLOSE), 1);
    // Two records are freed, one for each widget that was built.
    EXPECT_EQ(platform->count(PO_WIDGET_RECORD_FREE), 2);
}

TEST_F(Screens, AKeptScreenReopensWithoutARebuild)
{
    ScreenBuilder b;
    b.widget(1, 0, 5, "a")->widget_type = 2;
    SCREEN_REC *s = b.screen();
    hook(WSR_SCREEN_OPEN, 0, s);
    sm_pi_flush();
    platform->clear();
    // The value 1 asks for the window to be kept. The platform is consulted first, and when it
    // does not object the window is hidden and its record stays attached with PS_KEPT set.
    EXPECT_EQ(hook(WSR_SCREEN_CLOSE, 1, s), 0);
    sm_pi_flush();
    EXPECT_EQ(platform->operations(), (std::vector<int>{PO_SCREEN_MAY_CLOSE, PO_SCREEN_HIDE}));
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    ASSERT_NE(ps, nullptr);
    EXPECT_TRUE(ps->flags & PS_KEPT);
    platform->clear();
    hook(WSR_SCREEN_OPEN, 0, s);
    sm_pi_flush();
    // A single show and no window or widget calls prove that the old window was used again. The
    // same record serves on, which is why ps can still be read below.
    EXPECT_EQ(platform->operations(), std::vector<int>{PO_SCREEN_SHOW});
    EXPECT_FALSE(ps->flags & PS_KEPT);
    // The value 0 drops the window for good; a kept one would leave its record attached to a
    // screen that is about to go.
    hook(WSR_SCREEN_CLOSE, 0, s);
    sm_pi_flush();
}

TEST_F(Screens, AWindowThatMustGoIsNotKept)
{
    ScreenBuilder b;
    SCREEN_REC *s = b.screen();
    hook(WSR_SCREEN_OPEN, 0, s);
    sm_pi_flush();
    platform->clear();
    // An answer of 1 overrides the caller's wish to keep the window, so the close goes on to
    // detach and close it, and the record is gone afterwards.
    platform->answer(PO_SCREEN_MAY_CLOSE, 1);
    hook(WSR_SCREEN_CLOSE, 1, s);
    sm_pi_flush();
    EXPECT_EQ(platform->operations(), (std::vector<int>{PO_SCREEN_MAY_CLOSE, PO_SCREEN_DETACH, PO_SCREEN_CLOSE}));
    EXPECT_EQ(sm_pi_screen_of_screen(s), nullptr);
}

TEST_F(Screens, HidingFollowsThePlatformOption)
{
    ScreenBuilder b;
    SCREEN_REC *s = b.screen();
    hook(WSR_SCREEN_OPEN, 0, s);
    sm_pi_flush();
    platform->clear();
    EXPECT_EQ(hook(WSR_SCREEN_HIDDEN, 0, s), 0);
    sm_pi_flush();
    EXPECT_TRUE(platform->calls.empty()) << "hidden screens keep their windows unless the platform says so";
    pi_state().options.flags = PIO_HIDE_HIDDEN;
    // Show and hide for one screen replace each other while they wait, so the flush sends one
    // PO_SCREEN_HIDE and no PO_SCREEN_SHOW before it.
    hook(WSR_SCREEN_SHOWN, 0, s);
    hook(WSR_SCREEN_HIDDEN, 0, s);
    sm_pi_flush();
    EXPECT_EQ(platform->operations(), std::vector<int>{PO_SCREEN_HIDE}) << "the later request wins";
    platform->clear();
    // Once this is set on the screen, a hide request sends nothing, even though PIO_HIDE_HIDDEN is
    // still on.
    hook(WSR_KEEP_HIDDEN, 1, s);
    hook(WSR_SCREEN_HIDDEN, 0, s);
    sm_pi_flush();
    EXPECT_TRUE(platform->calls.empty());
    EXPECT_EQ(hook(WSR_KEEP_HIDDEN, 1, nullptr), -1);
    hook(WSR_SCREEN_CLOSE, 0, s);
    sm_pi_flush();
}

TEST_F(Screens, ARealisedWidgetIsCreatedAtTheNextSyncAndRebuiltOnRequest)
{
    ScreenBuilder b;
    SCREEN_REC *s = b.screen();
    hook(WSR_SCREEN_OPEN, 0, s);
    sm_pi_flush();
    WIDGET_REC *w = b.widget(3, 0, 4, "late");
    w->widget_type = 7;
    // The widget is made after the screen was opened, so the test links it to its screen itself.
    w->h.owner = s;
    platform->clear();
    EXPECT_EQ(hook(WSR_WIDGET_NEW, 0, w), 0);
    // The repeated request must not create the widget twice: the log below holds one
    // PO_WIDGET_RECORD.
    EXPECT_EQ(hook(WSR_WIDGET_NEW, 0, w), 0);
    sm_pi_flush();
    EXPECT_EQ(platform->operations(), (std::vector<int>{PO_BATCH, PO_WIDGET_RECORD, PO_ELEMENT_RECORD,
                                                        PO_ELEMENT_WINDOW, PO_ELEMENT_SHOW, PO_HAS_WINDOW, PO_BATCH}))
        << "a new widget moves things: the window is laid out again";
    platform->clear();
    // The value decides what follows the drop. With 0 the widget stays away through the next
    // flush; with 1 it is queued and exists again after it.
    hook(WSR_WIDGET_REBUILD, 0, w);
    EXPECT_EQ(sm_pi_widget_of(w), nullptr) << "dropped, and left dropped";
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_WIDGET_RECORD), 0);
    hook(WSR_WIDGET_REBUILD, 1, w);
    sm_pi_flush();
    EXPECT_NE(sm_pi_widget_of(w), nullptr) << "rebuilt at the next flush";
    hook(WSR_SCREEN_CLOSE, 0, s);
    sm_pi_flush();
}

// Queues several kinds of work for two screens and checks that the flush orders them by kind, not
// by the time of asking.
TEST_F(Screens, WorkRunsKindByKind)
{
    ScreenBuilder b1, b2;
    SCREEN_REC *s1 = b1.screen(), *s2 = b2.screen();
    s1->screen_id = 1;
    s2->screen_id = 2;
    hook(WSR_SCREEN_OPEN, 0, s1);
    hook(WSR_SCREEN_OPEN, 0, s2);
    sm_pi_flush();
    // Both records are fetched now, because a closed screen no longer leads to its record. Later
    // p2 is compared as an address and never followed.
    PI_SCREEN *p1 = sm_pi_screen_of_screen(s1), *p2 = sm_pi_screen_of_screen(s2);
    pi_state().options.flags = PIO_HIDE_HIDDEN;
    platform->clear();
    /* Queued in reverse kind order; run close, show, sync, hide as 9, 8, 1, 0 demand. */
    hook(WSR_SCREEN_CLOSE, 0, s2);
    hook(WSR_SCREEN_SHOWN, 0, s1);
    sm_pi_screen_queue_work(p1, WK_SYNC);
    // The second call finds the same work waiting, so the sync still opens and ends one batch.
    sm_pi_screen_queue_work(p1, WK_SYNC);
    hook(WSR_SCREEN_OPEN, 0, s1);
    std::vector<std::pair<int, void *>> seen;
    sm_pi_flush();
    for (const auto &c : platform->calls)
        seen.emplace_back(c.operation, c.data);
    // Only five operations are kept, which leaves the test independent of the queries made in
    // between. The detach of the second screen comes first and its close last, with the work for
    // the first screen between them.
    std::vector<int> ops;
    for (int op : platform->operations())
        if (op == PO_SCREEN_DETACH || op == PO_BATCH || op == PO_WINDOW_MOVE || op == PO_SCREEN_SHOW ||
            op == PO_SCREEN_CLOSE)
            ops.push_back(op);
    EXPECT_EQ(ops, (std::vector<int>{PO_SCREEN_DETACH, PO_BATCH, PO_BATCH, PO_WINDOW_MOVE /* reopening: geometry */,
                                     PO_SCREEN_SHOW, PO_SCREEN_CLOSE}));
    EXPECT_EQ(platform->values(PO_SCREEN_CLOSE), std::vector<int>{2}) << "closed by the screen's id";
    auto close = std::find_if(seen.begin(), seen.end(), [](const auto &c) { return c.first == PO_SCREEN_CLOSE; });
    ASSERT_NE(close, seen.end());
    EXPECT_EQ(close->second, p2) << "the platform's record of the window goes with the close";
    hook(WSR_SCREEN_CLOSE, 0, s1);
    sm_pi_flush();
}

TEST_F(Screens, WorkQueuedForTheScreenBeingSyncedWaitsForTheNextFlush)
{
    ScreenBuilder b;
    SCREEN_REC *s = b.screen();
    hook(WSR_SCREEN_OPEN, 0, s);
    sm_pi_flush();
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    platform->clear();
    int batches = 0;
    /* The platform pumps messages inside the batch; they change the screen
       and a modal loop flushes again. */
    platform->on(PO_BATCH, [&](int value, void *) {
        // Only the first opening of a batch queues more work. Without the counter the second flush
        // would queue a sync again, and the last check for an empty queue could not hold.
        if (value == 1 && ++batches == 1) {
            sm_pi_screen_queue_work(ps, WK_SYNC);
            sm_pi_pump_all();
        }
        return 0;
    });
    sm_pi_screen_queue_work(ps, WK_SYNC);
    sm_pi_flush();
    EXPECT_EQ(platform->values(PO_BATCH), (std::vector<int>{1, 0})) << "not synced twice at once";
    EXPECT_NE(pi_work_find(ps, WK_SYNC), nullptr) << "the change waits";
    sm_pi_flush();
    EXPECT_EQ(platform->values(PO_BATCH), (std::vector<int>{1, 0, 1, 0})) << "then runs";
    EXPECT_EQ(pi_work_find(ps, WK_SYNC), nullptr);
    // The close is flushed inside the test because the batch handler refers to its local
    // variables.
    hook(WSR_SCREEN_CLOSE, 0, s);
    sm_pi_flush();
}

TEST_F(Screens, RequestsForScreensWithoutARecordAnswerNoRecord)
{
    ScreenBuilder b;
    SCREEN_REC *s = b.screen();
    // The hook hides the missing record for a close, while the direct call below reports
    // PI_NO_RECORD. A show request does report it through the hook.
    EXPECT_EQ(hook(WSR_SCREEN_CLOSE, 0, s), 0) << "the hook answers 0 for a close";
    EXPECT_EQ(sm_pi_screen_close(s, 0), PI_NO_RECORD);
    EXPECT_EQ(hook(WSR_SCREEN_SHOWN, 0, s), PI_NO_RECORD);
    EXPECT_EQ(hook(WSR_SCREEN_HAS_WINDOW, 0, s), 0);
}

TEST_F(Screens, TheOneShotFlagMarksTheNextNewScreenOnly)
{
    ScreenBuilder b1, b2;
    // The flag belongs to no screen and is used up by the next open, so the first screen gets
    // PS_OPENED_INACTIVE and the second does not. The test relies on screen() handing back the
    // same record at each call.
    hook(WSR_OPEN_INACTIVE, 1, nullptr);
    hook(WSR_SCREEN_OPEN, 0, b1.screen());
    hook(WSR_SCREEN_OPEN, 0, b2.screen());
    EXPECT_TRUE(sm_pi_screen_of_screen(b1.screen())->flags & PS_OPENED_INACTIVE);
    EXPECT_FALSE(sm_pi_screen_of_screen(b2.screen())->flags & PS_OPENED_INACTIVE);
    hook(WSR_SCREEN_CLOSE, 0, b1.screen());
    hook(WSR_SCREEN_CLOSE, 0, b2.screen());
    sm_pi_flush();
}

} // namespace

namespace {

TEST_F(Screens, EveryFlushRefreshesTheToolbarsBeforeTheFocus)
{
    // The refresh happens at each flush but is normally left out of the log, which is how other
    // tests can expect an empty one. Here it has to be recorded.
    platform->loud(PO_TOOLBARS_REFRESH);
    sm_pi_flush();
    EXPECT_EQ(platform->operations(), std::vector<int>{PO_TOOLBARS_REFRESH}) << "even with nothing to do";
    ScreenBuilder b;
    b.screen()->screen_id = 4;
    // The screen must be the current one, so that the flush has a screen to activate.
    model().current_screen = b.screen();
    hook(WSR_SCREEN_OPEN, 0, b.screen());
    platform->clear();
    sm_pi_flush();
    std::vector<int> ops = platform->operations();
    // Gives the position of an operation, or the size of the log when it is missing. A missing
    // activate would therefore pass the "before the focus" check, and the last comparison is there
    // to rule that out.
    auto at = [&](int op) { return std::find(ops.begin(), ops.end(), op) - ops.begin(); };
    EXPECT_EQ(std::count(ops.begin(), ops.end(), PO_TOOLBARS_REFRESH), 1);
    EXPECT_LT(at(PO_SCREEN_SHOW), at(PO_TOOLBARS_REFRESH)) << "after the screen work";
    EXPECT_LT(at(PO_TOOLBARS_REFRESH), at(PO_SCREEN_ACTIVATE)) << "before the focus";
    EXPECT_LT(at(PO_SCREEN_ACTIVATE), static_cast<long>(ops.size()));
    hook(WSR_SCREEN_CLOSE, 0, b.screen());
    sm_pi_flush();
    // The builder is local, so the model must not keep pointing to its screen.
    model().current_screen = nullptr;
}

} // namespace
