/*
 * rwpage_fixture.h - report pages driven through a device the way the
 * page composition does: the page started before its first line, the
 * items of each line, the line's end, the page's end. Letter paper with
 * half-inch margins, items in cells of 144 by 240 twips.
 */
#ifndef KORV_TEST_RWPAGE_FIXTURE_H
#define KORV_TEST_RWPAGE_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rwalloc.h"
#include "rwdevice.h"
#include "rwdriver.h"
#include "rwgeom.h"

/* A test opens a device with geometry_, builds items with text() and hline(), and hands them to
   line(), which starts a page when none is open. The items only point at their payloads, so the
   fixture owns those and keeps them until TearDown. */
class RwPageTest : public ::testing::Test {
  protected:
    /* The sizes are in twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches. Less both
       margins, 10800 by 14400 is left, which is 75 cells across and 60 lines down. */
    enum { CELL_W = 144, CELL_H = 240, MARGIN = 720, PAPER_W = 12240, PAPER_H = 15840 };
    void SetUp() override
    {
        sm_rw_state_reset();
        sm_rw_drivers_register();
        sm_rw_geometry_unset(&geometry_);
        geometry_.orientation = 0;
        geometry_.width = PAPER_W;
        geometry_.height = PAPER_H;
        geometry_.left = geometry_.right = geometry_.top = geometry_.bottom = MARGIN;
        geometry_.cell_width = CELL_W;
        geometry_.cell_height = CELL_H;
    }
    void TearDown() override
    {
        for (RW_ITEM_TEXT *t : texts_)
            delete t;
        for (RW_ITEM_BOX *b : boxes_)
            delete b;
        sm_rw_state_reset();
    }
    RW_ITEM text(int column, const char *t)
    {
        /* The payload keeps the caller's pointer and not a copy of the characters, so the string
           must live as long as the item is used. String literals do. */
        texts_.push_back(new RW_ITEM_TEXT{const_cast<char *>(t), const_cast<char *>("Arial"), 0, 240});
        return item(RW_ITEM_TEXT_KIND, column, static_cast<int>(std::string(t).size()), texts_.back());
    }
    RW_ITEM hline(int column, int length)
    {
        boxes_.push_back(new RW_ITEM_BOX{RW_BOX_HLINE, 0});
        return item(RW_ITEM_BOX_KIND, column, length, boxes_.back());
    }
    void line(RW_HANDLE h, std::vector<RW_ITEM> items)
    {
        RW_DEVICE *d = sm_rw_device(h);
        /* The first line after opening, or after end_page(), starts the page. A failed ASSERT
           leaves only this helper; the calling test goes on. */
        if (!d->page_started) {
            ASSERT_EQ(d->driver(h, RW_OP_START_PAGE, &d->geometry), 0);
            d->page_started = 1;
        }
        for (RW_ITEM &i : items)
            ASSERT_EQ(d->driver(h, RW_OP_ITEM, &i), 0);
        ASSERT_EQ(d->driver(h, RW_OP_LINE, &d->geometry), 0);
        /* The position is moved on here and not by the driver call, one cell height for each line. */
        d->position += CELL_H;
    }
    void end_page(RW_HANDLE h)
    {
        RW_DEVICE *d = sm_rw_device(h);
        ASSERT_EQ(d->driver(h, RW_OP_END_PAGE, &d->geometry), 0);
        d->page_started = 0;
        d->position = 0;
    }
    RW_GEOMETRY geometry_{};

  private:
    static RW_ITEM item(int kind, int column, int width, void *payload)
    {
        RW_ITEM i{};
        i.flags = kind;
        /* Places and widths are in hundredths of a cell: column 2 becomes 200, and a text of 6
           characters is 600 wide. */
        i.x = column * 100;
        i.w = width * 100;
        i.h = kind == RW_ITEM_TEXT_KIND ? 100 : 0;
        i.cell_width = CELL_W;
        i.cell_height = CELL_H;
        i.payload = payload;
        return i;
    }
    std::vector<RW_ITEM_TEXT *> texts_;
    std::vector<RW_ITEM_BOX *> boxes_;
};

#endif
