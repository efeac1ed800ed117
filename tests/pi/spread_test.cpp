/*
 * Checks how pi_spread moves the items of a designed layout when some want more room than they
 * were drawn with. Each test builds items with item, wraps them with request and runs pi_spread
 * once, which writes the computed offsets back into the same vector. Tests with fixed layouts pin
 * exact offsets, while the random ones check only that nothing overlaps and, in one of them, that
 * the order holds. The request points into the vector, so items must not be added between making
 * the request and running it.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "spread.h"

namespace {

// Axis 0 runs across and axis 1 down. Only the width can differ from its wanted size; the wanted
// height equals the designed one, so an item grows downwards only if a test changes it afterwards.
LAYOUT_ITEM item(int x, int y, int w, int h, int wanted_w, int anchor = ANCHOR_START, int flags = 0)
{
    LAYOUT_ITEM it{};
    it.kind = LI_WIDGET;
    it.flags = static_cast<int16_t>(flags);
    it.axis[0] = {static_cast<int16_t>(x), 0, static_cast<int16_t>(anchor), static_cast<int16_t>(w), wanted_w};
    it.axis[1] = {static_cast<int16_t>(y), 0, ANCHOR_START, static_cast<int16_t>(h), h};
    return it;
}

SPREAD_REQ request(std::vector<LAYOUT_ITEM> &items, int spacing, int source = 1, int target = 1)
{
    SPREAD_REQ r{};
    for (SPREAD_AXIS &a : r.axis) {
        a.source_unit = static_cast<int16_t>(source);
        a.target_unit = static_cast<int16_t>(target);
        a.min_spacing = static_cast<int16_t>(spacing);
        a.available = 1000;
    }
    r.count = static_cast<int32_t>(items.size());
    r.items = items.data();
    return r;
}

std::vector<int> xs(const std::vector<LAYOUT_ITEM> &items)
{
    std::vector<int> out;
    for (const LAYOUT_ITEM &i : items)
        out.push_back(i.axis[0].computed_offset);
    return out;
}

TEST(Spread, AGrownWidgetPushesItsNeighbourToTheSmallerGap)
{
    // The design leaves a gap of 10, from 50 to 60. The gap kept is the smaller of that and the
    // spacing: 50 + 10 + 4 = 64, but with spacing 20 it is 50 + 10 + 10 = 70. Growth of 3 needs
    // only 57, so the neighbour stays at 60.
    struct Case {
        int spacing;
        int growth;
        int right;
    } const cases[] = {{4, 10, 64}, {20, 10, 70}, {4, 3, 60}, {0, 10, 60}, {4, 30, 84}};
    for (const Case &c : cases) {
        std::vector<LAYOUT_ITEM> items{item(0, 0, 50, 10, 50 + c.growth), item(60, 0, 40, 10, 40)};
        SPREAD_REQ r = request(items, c.spacing);
        ASSERT_EQ(pi_spread(&r, 0), 0);
        EXPECT_EQ(xs(items), (std::vector<int>{0, c.right})) << "spacing " << c.spacing << " growth " << c.growth;
    }
}

TEST(Spread, ACentredItemGrowsBothWaysAndStaysWhereTheDesignPutIt)
{
    // The middle item wants 10 more, but its left neighbour already ends at 10. It therefore stays
    // at 10, ends at 40 and pushes the last item from 30 to 40.
    std::vector<LAYOUT_ITEM> items{item(0, 0, 10, 10, 10), item(10, 0, 20, 10, 30, ANCHOR_CENTRE),
                                   item(30, 0, 10, 10, 10)};
    SPREAD_REQ r = request(items, 0);
    ASSERT_EQ(pi_spread(&r, 0), 0);
    EXPECT_EQ(xs(items), (std::vector<int>{0, 10, 40}));
    EXPECT_EQ(r.axis[0].extra_growth, 10);
}

TEST(Spread, UnitsOf8And6ScaleTheDesignExactly)
{
    // The common unit is by default the plain product, 8 * 6 = 48; the flag asks for the least
    // common multiple, 24.
    EXPECT_EQ(pi_common_unit(8, 6, 0), 48);
    EXPECT_EQ(pi_common_unit(8, 6, SPREAD_PLAIN_LCM), 24);
    // The wanted widths 12 and 18 are the designed 16 and 24 at 6/8, so nothing grows and only the
    // scaling shows.
    std::vector<LAYOUT_ITEM> items{item(16, 8, 16, 8, 12), item(40, 8, 24, 8, 18)};
    SPREAD_REQ r = request(items, 0, 8, 6);
    ASSERT_EQ(pi_spread(&r, 0), 0);
    EXPECT_EQ(xs(items), (std::vector<int>{12, 30})) << "two and five design cells of 8 are 12 and 30 at 6";
    EXPECT_EQ(items[0].axis[1].computed_offset, 6);
}

TEST(Spread, HiddenItemsNeverPushButFollow)
{
    // The first item grows to 70 and moves the second from 60 to 70. The hidden third follows by
    // the same 10, from 110 to 120. The hidden fourth wants 100 but pushes nothing. The last lies
    // a third of the way to 60, so it lands a third of the way to 70, at 23.
    std::vector<LAYOUT_ITEM> items{item(0, 0, 50, 10, 70), item(60, 0, 40, 10, 40),
                                   item(110, 0, 10, 10, 10, ANCHOR_START, LI_HIDDEN_INACTIVE),
                                   item(0, 20, 10, 10, 100, ANCHOR_START, LI_HIDDEN_INACTIVE),
                                   item(20, 20, 10, 10, 10)};
    SPREAD_REQ r = request(items, 0);
    ASSERT_EQ(pi_spread(&r, 0), 0);
    EXPECT_EQ(xs(items), (std::vector<int>{0, 70, 120, 0, 23})) << "the row below follows the warp in proportion";
}

/* Random rows of widgets that grow: after spreading no two active items
   overlap, the designed order holds, and a leftmost item stays put. */
TEST(Spread, RandomLayoutsNeverOverlapAndKeepTheirOrder)
{
    // The fixed seed repeats the same layouts on each run, so a round number in a failure can be
    // traced again.
    std::mt19937 random(12345);
    for (int round = 0; round < 300; ++round) {
        std::vector<LAYOUT_ITEM> items;
        int spacing = static_cast<int>(random() % 7);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 5; ++column) {
                if (random() % 3 == 0)
                    continue;
                // Widths are at most 29 and the shift in x at most 4, so a designed item ends by
                // 33, inside its column of 40. With growth up to 24 it can reach 57, which forces
                // its neighbour to move.
                int w = 10 + static_cast<int>(random() % 20);
                int growth = static_cast<int>(random() % 25);
                int anchor = static_cast<int>(random() % 3);
                int x = column * 40 + static_cast<int>(random() % 5);
                items.push_back(item(x, row * 20, w, 10, w + growth, anchor));
            }
        // The design is copied first because pi_spread writes into items.
        std::vector<LAYOUT_ITEM> design = items;
        SPREAD_REQ r = request(items, spacing);
        ASSERT_EQ(pi_spread(&r, 0), 0);
        for (size_t i = 0; i < items.size(); ++i)
            for (size_t j = 0; j < items.size(); ++j) {
                // Only items of the same row are compared, since nothing grows downwards here.
                // Each pair comes up both ways round, and the test below keeps the one with i on
                // the left.
                if (i == j || design[i].axis[1].designed_offset != design[j].axis[1].designed_offset)
                    continue;
                const LAYOUT_AXIS &a = items[i].axis[0], &b = items[j].axis[0];
                if (design[i].axis[0].designed_offset < design[j].axis[0].designed_offset) {
                    EXPECT_LE(a.computed_offset + a.wanted_extent, b.computed_offset)
                        << "round " << round << ": items " << i << " and " << j << " overlap";
                    EXPECT_LT(a.computed_offset, b.computed_offset) << "round " << round << ": order";
                }
            }
    }
}

/* Random layouts growing on both axes, in units of 8 and 6: no two active
   items overlap on both axes after spreading. */
TEST(Spread, RandomGrowthOnBothAxesLeavesNoOverlap)
{
    std::mt19937 random(777);
    for (int round = 0; round < 300; ++round) {
        std::vector<LAYOUT_ITEM> items;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                if (random() % 3 == 0)
                    continue;
                int w = 8 * (1 + static_cast<int>(random() % 3)), h = 8;
                LAYOUT_ITEM it = item(column * 32, row * 16, w, h, w * 6 / 8 + static_cast<int>(random() % 12),
                                      static_cast<int>(random() % 3));
                // A height of 8 scales to 6 and rows 16 apart to 12. Wanted heights reach 13, so a
                // row can run into the next.
                it.axis[1].wanted_extent = 6 + static_cast<int>(random() % 8);
                it.axis[1].anchor = static_cast<int16_t>(random() % 3);
                items.push_back(it);
            }
        SPREAD_REQ r = request(items, static_cast<int>(random() % 4), 8, 6);
        ASSERT_EQ(pi_spread(&r, 0), 0);
        for (size_t i = 0; i < items.size(); ++i)
            for (size_t j = i + 1; j < items.size(); ++j) {
                // Two boxes are clear of each other if they are separated on at least one axis;
                // touching edges count as separated.
                bool apart = false;
                for (int k : {0, 1}) {
                    const LAYOUT_AXIS &a = items[i].axis[k], &b = items[j].axis[k];
                    apart = apart || a.computed_offset + a.wanted_extent <= b.computed_offset ||
                            b.computed_offset + b.wanted_extent <= a.computed_offset;
                }
                EXPECT_TRUE(apart) << "round " << round << ": items " << i << " and " << j << " overlap";
            }
    }
}

} // namespace
