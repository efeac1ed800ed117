/* Array scrolling calls and scroll indicators. */
#include <string>

#include "data_fixture.h"
#include "korv/foundation.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/scroll.h"
#include "screen_builder.h"

namespace {
// These tests drive the array scrolling calls on small screens built in memory and check the first
// shown row, the held count and the indicator bits. A test builds widgets, makes their screen
// current, attaches array data, starts its scroll storage and usually sets a held count. The
// screen must be current before the sm_ calls, since they find fields by number or name on it.
// Options and the current screen are global state shared between tests.
class Scrolling : public DataTest {
  protected:
    void SetUp() override
    {
        DataTest::SetUp();
        options_reset();
    }
    // Options go back to their defaults here because they are global: the column option set by the
    // thumb test would otherwise carry over into later tests.
    void TearDown() override
    {
        options_reset();
        DataTest::TearDown();
    }
    // Failures use EXPECT because a fatal ASSERT cannot be used in a function that returns a
    // value. No held count is set, so callers needing rows call sync_arrays_set_count afterwards.
    static ARRAY_INFO *make_array(WIDGET_REC *w, int maximum, int flags = 0)
    {
        ARRAY_INFO *info = array_info_attach(w, maximum, static_cast<uint8_t>(flags), 1);
        EXPECT_EQ(array_scroll_init(info), 0);
        return info;
    }
};

TEST_F(Scrolling, AbsoluteAndRelativeScrollsLandInsideTheLimits)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "a", 5);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = make_array(w, 12);
    // With 12 rows and 5 elements the last window starts at 12 - 5 + 1 = 8, so asking for row 12
    // lands on 8. Rows 13 and 0 lie outside 1 to 12 and are refused.
    EXPECT_EQ(sm_ascroll(1, 12), 8);
    EXPECT_EQ(info->first_shown, 8);
    EXPECT_EQ(sm_ascroll(1, 13), -1);
    EXPECT_EQ(sm_ascroll(1, 0), -1);
    EXPECT_EQ(sm_t_scroll(1), 1);

    ScreenBuilder sb2;
    WIDGET_REC *v = sb2.widget(1, 0, 4, "v", 5);
    model().current_screen = sb2.screen();
    ARRAY_INFO *vi = make_array(v, 100);
    ASSERT_EQ(sync_arrays_set_count(vi, 20), 0);
    // Here the 20 held rows set the limit, not the maximum of 100: the last start is 20 - 5 + 1 =
    // 16, so the window moves 15 from row 1. The answer is the distance moved, not the distance
    // asked for.
    EXPECT_EQ(sm_rscroll(1, 100), 15);
    EXPECT_EQ(vi->first_shown, 16);
    EXPECT_EQ(sm_n_rscroll("v", -4), -4);
    EXPECT_EQ(sm_t_scroll(9), 0);
}

/* Only a non-circular array stops a relative scroll at its held rows. */
TEST_F(Scrolling, RelativeScrollOfACircularArrayPassesTheHeldRows)
{
    const struct {
        int flags;
        int moved, first;
    } cases[] = {
        {0, 15, 16},
        {AF_CIRCULAR, 18, 19},
    };
    for (const auto &c : cases) {
        ScreenBuilder sb;
        WIDGET_REC *v = sb.widget(1, 0, 4, "v", 5);
        model().current_screen = sb.screen();
        ARRAY_INFO *info = make_array(v, 100, c.flags);
        ASSERT_EQ(sync_arrays_set_count(info, 20), 0);
        EXPECT_EQ(sm_rscroll(1, 18), c.moved) << c.flags;
        EXPECT_EQ(info->first_shown, c.first) << c.flags;
        // The builder ends with this iteration, so the model lets go of its screen first.
        model().current_screen = nullptr;
    }
}

TEST_F(Scrolling, NextSyncFallsBackToTheFirstElement)
{
    ScreenBuilder sb;
    WIDGET_REC *a = sb.widget(1, 0, 4, "a", 4);
    WIDGET_REC *b = sb.widget(1, 10, 4, "b", 3);
    sb.widget(9, 0, 4, "plain", 1);
    model().current_screen = sb.screen();
    ARRAY_INFO *ia = make_array(a, 20);
    ARRAY_INFO *ib = make_array(b, 20);
    ia->ring_next = ib;
    ib->ring_next = ia;
    // Fields count in creation order: a has 1 to 4, b has 5 to 7, plain is 8. Field 4 is a's
    // fourth element, b has only three, so the answer is b's first, 5. Field 8 is in no array and
    // answers itself.
    EXPECT_EQ(sm_next_sync(4), 5);
    EXPECT_EQ(sm_next_sync(2), 6);
    EXPECT_EQ(sm_next_sync(8), 8);
}

/* Storage that cannot grow: a scroll method that refuses its start, or
   one whose storage holds fewer rows than asked (memory runs out). */
int storage_cap = 0; /* -1: the start is refused */
// Lowers the count inside the request before passing it to sm_mbscroll, so a shortage shows up as
// fewer rows than asked rather than as an error.
int capped_storage(SCROLL_REQ *r, int op)
{
    if (op == SCROLL_INIT && storage_cap < 0)
        return -1;
    if (op == SCROLL_SET_COUNT && r->count > storage_cap)
        r->count = storage_cap;
    return sm_mbscroll(r, op);
}

TEST_F(Scrolling, StorageThatCannotGrowRefusesTheScrollAndKeepsTheWindow)
{
    const struct {
        int cap_at_start;   /* rows the storage holds at the start */
        int cap_later;      /* and once the window has moved */
        int started;        /* what array_scroll_init answers */
        int first_before;   /* first shown row after scrolling to row 5 */
        int asked;          /* then the held count asked for */
        int first_after;    /* first shown row after that */
    } cases[] = {
        {-1, -1, -1, 1, 8, 1}, /* no storage at all */
        {2, 2, -1, 1, 8, 1},   /* fewer rows than the four elements */
        {20, 2, 0, 5, 3, 1},   /* storage shrinks below the shown rows */
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cap_at_start);
        install_reset();
        FNC_ENTRY row{const_cast<char *>("capped"), reinterpret_cast<sm_func_t>(capped_storage), 0, 0, 0, 0};
        int count = 1;
        // Installed as the default before the array starts its storage, so array_scroll_init
        // already runs against the cap.
        sm_install(SLOT_DEFAULT_SCROLL, &row, &count);
        storage_cap = c.cap_at_start;
        ScreenBuilder sb;
        WIDGET_REC *w = sb.widget(1, 0, 4, "a", 5);
        model().current_screen = sb.screen();
        ARRAY_INFO *info = array_info_attach(w, 12, 0, 1);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(array_scroll_init(info), c.started);
        // The scroll may succeed only where the storage started; row 5 is within reach there
        // because the last start is 8.
        EXPECT_EQ(sm_ascroll(1, 5) >= 0, c.first_before == 5);
        EXPECT_EQ(info->first_shown, c.first_before);
        storage_cap = c.cap_later;
        EXPECT_EQ(sync_arrays_set_count(info, c.asked), -1);
        EXPECT_EQ(info->first_shown, c.first_after);
        // A cap of -1 counts as zero rows; cast directly to unsigned it would become a huge bound
        // and the check would prove nothing.
        EXPECT_LE(info->held_count, static_cast<uint32_t>(c.cap_later < 0 ? 0 : c.cap_later));
        model().current_screen = nullptr;
    }
}

TEST_F(Scrolling, MaximumIsRaisedToTheHeldCount)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "a", 3);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = make_array(w, 50);
    ASSERT_EQ(sync_arrays_set_count(info, 30), 0);
    // A maximum below the 30 held rows is raised to 30, while 40 is taken as given.
    EXPECT_EQ(sm_sc_max(1, 10), 30);
    EXPECT_EQ(info->maximum, 30);
    EXPECT_EQ(sm_n_sc_max("a", 40), 40);
    EXPECT_EQ(sm_sc_max(1, 0), 0);
}

TEST_F(Scrolling, ThumbAndArrowsFollowTheWindow)
{
    ScreenBuilder sb(24, 80);
    WIDGET_REC *w = sb.widget(2, 5, 10, "a", 10);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = make_array(w, 200);
    ASSERT_EQ(sync_arrays_set_count(info, 100), 0);
    // Row 46 is 45 steps into the 90 possible (last start 91), so halfway, which puts the thumb at
    // element 4 counting from 0.
    info->first_shown = 46;
    EXPECT_EQ(array_thumb(info), 4);
    WIDGET_REC *small = sb.widget(15, 0, 4, "s", 3);
    EXPECT_EQ(array_thumb(make_array(small, 10)), 255);

    array_indicators_layout(w);
    uint8_t *cells = array_cells(info);
    EXPECT_EQ(cells[0] & 0x30, 0x30);
    // The update displays fields through this cell; the stub keeps the test to the indicator bits.
    data_cells().field_display = [](FIELD_REC *) { return 0; };
    sm_option(30, 768); /* the middle column */
    array_indicators_update(w);
    EXPECT_EQ(cells[4] & 0x03, 0x03);
    EXPECT_EQ(cells[3] & 0x03, 0);
}

TEST_F(Scrolling, ABorderLineHoldsNoIndicator)
{
    ScreenBuilder sb(10, 40);
    sb.screen()->border_style = 128;
    WIDGET_REC *w = sb.widget(1, 5, 6, "a", 3);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = make_array(w, 20);
    array_indicators_layout(w);
    uint8_t *cells = array_cells(info);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(cells[c] & 0x10, 0) << c;
        EXPECT_EQ(cells[c] & 0x20, 0x20) << c;
    }
}
} // namespace
