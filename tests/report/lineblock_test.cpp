/*
 * Builds blocks of text lines from placed items and checks the depths, line fields and shrinking
 * that come out. Items collect in the open line of a block; finishing that line fixes its height
 * and links it behind the earlier ones, and the next item opens a new line. Item positions and
 * heights have another scale than line heights: in the expected values 100 item units make 240
 * height units.
 */
#include "lineblock.h"
#include "rw_fixture.h"
#include "rwmsg.h"

namespace {

class RwLineBlocks : public RwTest {
  protected:
    RW_ITEM *text(int32_t y, int32_t h, const char *t, int32_t style = 0)
    {
        RW_ITEM *item = sm_rw_text_item_new(t, nullptr, style, 0);
        item->y = y;
        item->h = h;
        item->cell_width = 144;
        item->cell_height = 240;
        return item;
    }
};

TEST_F(RwLineBlocks, DepthAndEmptyLines)
{
    RW_HANDLE b = sm_rw_line_block_new();
    int32_t height = 480;
    EXPECT_EQ(sm_rw_line_block_finish(b, 0, 0, &height, 0, 0), 0);
    EXPECT_EQ(sm_rw_line_block_depth(b), 480);
    ASSERT_EQ(sm_rw_line_block_item(b, text(0, 100, "a")), 0);
    ASSERT_EQ(sm_rw_line_block_item(b, text(20, 50, "b")), 0);
    // Both items end within 100 item units, a at 0 + 100 and b at 20 + 50, which gives 240. Item c
    // ends at 20 + 150 = 170 and raises the open line to 170 * 2.4 = 408.
    EXPECT_EQ(sm_rw_line_block_depth(b), 480 + 240);
    ASSERT_EQ(sm_rw_line_block_item(b, text(20, 150, "c")), 0);
    EXPECT_EQ(sm_rw_line_block_depth(b), 480 + 408);
    height = 240;
    EXPECT_EQ(sm_rw_line_block_finish(b, 3, 720, &height, 1, 0), 0);
    RW_LINE *first = sm_rw_line_block_first(b);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->height, 480);
    ASSERT_NE(first->next, nullptr);
    RW_LINE *second = first->next;
    EXPECT_EQ(second->justification, 3);
    EXPECT_EQ(second->x_offset, 720);
    EXPECT_TRUE(second->items->flags & RW_ITEM_HEAD);
    EXPECT_TRUE(second->items->flags & RW_ITEM_SKIP_AT_TOP);
    int n = 0;
    // The first item is the line's head and not a text, so the count starts behind it.
    for (RW_ITEM *it = second->items->next; it; it = it->next, ++n)
        EXPECT_EQ(it->prev->next, it);
    EXPECT_EQ(n, 3);
    /* an error reported in the run makes every finish answer it */
    sm_rw_report(RW_CODE(5, 1, 0));
    EXPECT_EQ(sm_rw_line_block_finish(b, 0, 0, &height, 0, 0), 5);
    sm_rw_line_block_free(b);
    EXPECT_EQ(sm_rw_line_block_depth(b), 0);
}

TEST_F(RwLineBlocks, ShrinkRemovesSpaceAboveTheContent)
{
    // What goes is the gap directly above the content, not the blanks: a blank from 0 to 20 and
    // content at 60 leave a gap of 40, so the height drops by 40 * 2.4 = 96 and the content moves
    // to 20. Without content nothing shrinks.
    struct Case {
        const char *why;
        std::vector<std::pair<int32_t, bool>> items; /* y offset, blank */
        int32_t height;
        int32_t first_y;
    } cases[] = {
        {"content at 40", {{40, false}}, 240 - 96, 0},
        {"blank above content", {{0, true}, {60, false}}, 240 - 96, 20},
        {"only blanks", {{0, true}, {30, true}}, 240, 30},
        {"content at the top", {{0, false}}, 240, 0},
    };
    for (const Case &c : cases) {
        RW_HANDLE b = sm_rw_line_block_new();
        for (auto [y, blank] : c.items) {
            RW_ITEM *item = text(y, 20, blank ? "" : "x", blank ? RW_STYLE_BLANK | RW_STYLE_NO_SLACK : 0);
            item->length = 1;
            sm_rw_line_block_item(b, item);
        }
        int32_t height = 240;
        sm_rw_line_block_finish(b, 0, 0, &height, 0, 1);
        EXPECT_EQ(height, c.height) << c.why;
        EXPECT_EQ(sm_rw_line_block_first(b)->height, c.height) << c.why;
        RW_ITEM *last = sm_rw_line_block_first(b)->items;
        while (last->next)
            last = last->next;
        EXPECT_EQ(last->y % 100, c.first_y) << c.why;
        sm_rw_line_block_free(b);
    }
}

} // namespace
