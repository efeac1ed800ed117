/*
 * Checks how a change of window size is spread over the objects in the window. The distribution
 * tests build items with item(), pass them to pi_resize_distribute with the change in width and
 * height, and read the new sizes written back into the same items. Items that share rows form a
 * band, and the limits of one item hold back its whole band. pi_resize_slack tells how far the
 * items could still shrink, and pi_resize_change derives the change from the window and canvas
 * sizes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "autoresize.h"

namespace {

RESIZE_ITEM item(int x, int y, int w, int h, bool horizontal = true, bool vertical = false)
{
    // Only the addresses matter. The index wraps after 64 calls, so the items of one test stay
    // distinct as long as it makes no more than that.
    static int objects[64];
    static int next = 0;
    RESIZE_ITEM r{};
    r.object = &objects[next++ % 64];
    r.position[AXIS_H] = static_cast<int16_t>(x);
    r.position[AXIS_V] = static_cast<int16_t>(y);
    r.size[AXIS_H] = static_cast<int16_t>(w);
    r.size[AXIS_V] = static_cast<int16_t>(h);
    // With a minimum of 1 and no maximum, limits play a part only where a test sets them.
    r.minimum[AXIS_H] = r.minimum[AXIS_V] = 1;
    r.maximum[AXIS_H] = r.maximum[AXIS_V] = RESIZE_NO_MAX;
    r.resizes[AXIS_H] = horizontal;
    r.resizes[AXIS_V] = vertical;
    return r;
}

std::vector<int> widths(const std::vector<RESIZE_ITEM> &items)
{
    std::vector<int> w;
    for (const RESIZE_ITEM &r : items)
        w.push_back(r.new_size[AXIS_H]);
    return w;
}

TEST(AutoResize, ABandSharesAWidthChangeInProportion)
{
    std::vector<RESIZE_ITEM> items{item(0, 10, 100, 20), item(120, 10, 300, 20)};
    ASSERT_EQ(pi_resize_distribute(items.data(), 2, 40, 0), 0);
    // The widths add up to 400, so the change of 40 gives 40 x 100 / 400 = 10 to the first and 30
    // to the second. The gap between them takes no share.
    EXPECT_EQ(widths(items), (std::vector<int>{110, 330}));
    EXPECT_EQ(items[0].new_size[AXIS_V], 20) << "no height change";
}

TEST(AutoResize, AWidgetAtItsMaximumLimitsTheBandsChange)
{
    std::vector<RESIZE_ITEM> items{item(0, 10, 100, 20), item(120, 10, 300, 20)};
    items[0].maximum[AXIS_H] = 105;
    ASSERT_EQ(pi_resize_distribute(items.data(), 2, 40, 0), 0);
    // The first item can grow by 5, a twentieth of its width. The band keeps its proportions, so
    // it grows by a twentieth of 400, and the second item gets 15.
    EXPECT_EQ(widths(items), (std::vector<int>{105, 315})) << "the change limited to 20";
}

TEST(AutoResize, AWindowBelowItsMinimumLeavesObjectsAtTheirMinimum)
{
    std::vector<RESIZE_ITEM> items{item(0, 10, 100, 20, true, true), item(120, 10, 300, 20, true, true)};
    items[0].minimum[AXIS_H] = 80;
    items[1].minimum[AXIS_H] = 200;
    items[0].minimum[AXIS_V] = items[1].minimum[AXIS_V] = 15;
    ASSERT_EQ(pi_resize_distribute(items.data(), 2, -1000, -1000), 0);
    // The first item can lose a fifth of its width, the second a third. The smaller share rules,
    // so 300 becomes 240 and stays above its minimum of 200.
    EXPECT_EQ(widths(items), (std::vector<int>{80, 240})) << "the change limited so the first stops at 80";
    EXPECT_EQ(items[0].new_size[AXIS_V], 15);
    int width = 0, height = 0;
    ASSERT_EQ(pi_resize_slack(items.data(), 2, &width, &height), 0);
    // Slack is measured from the original sizes, not the new ones: 100 - 80 plus 300 - 200. The
    // height slack, 20 - 15, counts once for the band.
    EXPECT_EQ(width, 20 + 100);
    EXPECT_EQ(height, 5);
}

TEST(AutoResize, HeightsGoToTheBandsThatMayAllGrow)
{
    std::vector<RESIZE_ITEM> items{item(0, 0, 100, 30, false, true), item(0, 40, 100, 10, false, true),
                                   item(200, 40, 50, 10, false, false), item(0, 60, 100, 60, false, true)};
    ASSERT_EQ(pi_resize_distribute(items.data(), 4, 0, 45), 0);
    // Only the bands of 30 and 60 can grow, so they split the 45 as 15 and 30.
    EXPECT_EQ(items[0].new_size[AXIS_V], 45) << "30 of 90 takes a third";
    EXPECT_EQ(items[1].new_size[AXIS_V], 10) << "its band holds an object that does not grow";
    EXPECT_EQ(items[3].new_size[AXIS_V], 90);
}

TEST(AutoResize, ABandThatDoesNotLineUpResizesNothing)
{
    // The two items overlap in rows but start at 10 and 15, so they form no proper band and the
    // call fails.
    std::vector<RESIZE_ITEM> items{item(0, 10, 100, 20), item(120, 15, 300, 20)};
    EXPECT_EQ(pi_resize_distribute(items.data(), 2, 40, 0), -1);
    int w = 0, h = 0;
    EXPECT_EQ(pi_resize_slack(items.data(), 2, &w, &h), -1);
}

TEST(AutoResize, TheChangeKeepsTheCanvasAtItsMinimum)
{
    struct Case {
        // While the canvas is larger than the window, growth first uncovers canvas: 300 to 450
        // with a canvas of 400 changes it by 50 only. Shrinking stops at the minimum: 400 to 250
        // with a minimum of 300 gives -100.
        int old_size, new_size, canvas, minimum;
        bool scrolled;
        int change;
    } const cases[] = {
        {400, 440, 400, 300, false, 40},  {400, 250, 400, 300, false, -100}, {300, 350, 400, 200, false, 0},
        {300, 450, 400, 200, false, 50},  {300, 250, 400, 280, false, 0},    {400, 300, 400, 350, true, -50},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pi_resize_change(c.old_size, c.new_size, c.canvas, c.minimum, c.scrolled), c.change)
            << c.old_size << " -> " << c.new_size;
}

} // namespace
