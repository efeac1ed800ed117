/*
 * Checks where objects lie on the character screen and what encloses them. widget_rect_get gives
 * widgets, regions and boxes a rectangle in characters, to which ws_hook can add a platform one,
 * and rect_compare and rect_inside work on that geometry. The two searches answer the enclosing
 * group box of a widget and the window at a position. Attaching a card to a deck changes the
 * card's rectangle, and being on a card changes which boxes count for a widget. Hooks and the
 * current screen outlive a test, so they are cleared again.
 */
#include "display_fixture.h"

#include "korv/display/paint.h"
#include "korv/display/rect.h"
#include "korv/foundation/fcells.h"
#include "korv/model/containers.h"

namespace {
class ObjRect : public DisplayTest {
  protected:
    void TearDown() override
    {
        foundation_cells().ws_hook = nullptr;
        DisplayTest::TearDown();
    }
};

TEST_F(ObjRect, RectanglesOfWidgetsRegionsAndBoxes)
{
    ScreenBuilder b(12, 40);
    WIDGET_REC *arr = b.widget(2, 4, 6, "arr", 3);
    REGION_REC *r = b.region(8, 10, "label");
    BOX_REC *box = b.box(1, 2, 9, 30);
    WIDGET_RECT w{};
    ASSERT_EQ(widget_rect_get(arr, &w), 1);
    EXPECT_EQ(w.kind, OBJ_WIDGET);
    EXPECT_EQ(w.chars.left, 4);
    EXPECT_EQ(w.chars.top, 2);
    EXPECT_EQ(w.chars.right, 9);
    EXPECT_EQ(w.chars.bottom, 4);
    EXPECT_EQ(w.platform_valid, 0);
    ASSERT_EQ(widget_rect_get(r, &w), 1);
    EXPECT_EQ(w.chars.right, 14);
    ASSERT_EQ(widget_rect_get(box, &w), 1);
    EXPECT_EQ(w.chars.bottom, 9);
    EXPECT_EQ(widget_rect_get(b.screen(), &w), 0);
    // The platform rectangle counts when the hook answers 0, which this one does for request 5121
    // alone.
    foundation_cells().ws_hook = [](int request, int, void *data) {
        auto *rect = static_cast<WIDGET_RECT *>(data);
        rect->platform = {10, 20, 110, 60};
        return request == 5121 ? 0 : 1;
    };
    ASSERT_EQ(widget_rect_get(arr, &w), 1);
    EXPECT_EQ(w.platform_valid, 1);
    EXPECT_EQ(w.platform.right, 110);
}

TEST_F(ObjRect, CompareInReadingOrderAndContainment)
{
    ScreenBuilder b(12, 40);
    WIDGET_REC *f = b.widget(3, 5, 4);
    BOX_REC *box = b.box(1, 2, 9, 30);
    WIDGET_RECT w{};
    widget_rect_get(f, &w);
    EXPECT_EQ(rect_compare(box, &w), 0); /* the box holds the field */
    WIDGET_RECT before = w;
    before.chars.top = 0;
    EXPECT_EQ(rect_compare(box, &before), 1);
    WIDGET_RECT wide = w;
    wide.chars.right = 35;
    EXPECT_EQ(rect_compare(box, &wide), -1);
    EXPECT_EQ(rect_inside(f, box), 1);
    EXPECT_EQ(rect_inside(box, f), 0);
}

/* A card (container widget) covers the inside of its deck's box, not its
   tab; a card in no deck keeps its elements' rectangle. */
TEST_F(ObjRect, ACardCoversTheInsideOfItsDeck)
{
    ScreenBuilder b(12, 40);
    BOX_REC *deck = b.box(2, 1, 8, 30);
    deck->box_flags = BX_CONTAINER;
    WIDGET_REC *card = b.widget(2, 3, 6);
    card->widget_type = WT_CONTAINER;
    WIDGET_RECT r{};
    ASSERT_EQ(widget_rect_get(card, &r), 1);
    EXPECT_EQ(r.chars.left, 3) << "in no deck: its tab";
    EXPECT_EQ(r.chars.bottom, 2);
    ASSERT_EQ(card_attach(deck, card, -1), 0);
    ASSERT_EQ(widget_rect_get(card, &r), 1);
    EXPECT_EQ(r.chars.left, 2);
    EXPECT_EQ(r.chars.top, 3);
    EXPECT_EQ(r.chars.right, 29);
    EXPECT_EQ(r.chars.bottom, 7);
}

TEST_F(ObjRect, InnermostEnclosingGroupBox)
{
    ScreenBuilder b(12, 40);
    BOX_REC *outer = b.box(0, 0, 10, 35);
    BOX_REC *inner = b.box(2, 2, 6, 20);
    WIDGET_REC *f = b.widget(3, 5, 4);
    BOX_REC *later = b.box(5, 1, 8, 30); /* begins after the field: the search stops */
    outer->box_flags = inner->box_flags = later->box_flags = 0x10;
    EXPECT_EQ(widget_enclosing_group(f, 0x10), inner);
    inner->box_flags = 0x20;
    EXPECT_EQ(widget_enclosing_group(f, 0x10), outer); /* kinds not met */
    inner->box_flags = 0x10;
    /* On a card only the card's own boxes count. */
    BOX_REC *deck = b.box(11, 0, 11, 39);
    deck->box_flags = BX_CONTAINER;
    WIDGET_REC *card = b.widget(11, 1, 5);
    card->widget_type = WT_CONTAINER;
    ASSERT_EQ(card_attach(deck, card, -1), 0);
    // inner has its matching flag back but is not attached to the card, so it must be passed over
    // and outer must answer.
    ASSERT_EQ(container_member_attach(nullptr, card, nullptr, outer), 0);
    ASSERT_EQ(container_member_attach(nullptr, card, nullptr, f), 0);
    container_layout(deck);
    EXPECT_EQ(widget_enclosing_group(f, 0x10), outer);
    container_member_detach(outer);
    container_member_detach(f);
    /* A grid member answers its grid. */
    static WIDGET_REC *member;
    member = b.widget(8, 3, 4);
    BOX_REC *grid = b.box(7, 2, 9, 12);
    grid->box_flags = BOX_GRID;
    // The hook captures nothing, so it reaches the widget through a static pointer.
    grid_view_cell() = [](BOX_REC *, GRID_VIEW *v) {
        v->columns = 1;
        v->member[0] = member;
        return 1;
    };
    EXPECT_EQ(widget_enclosing_group(member, BOX_GRID), grid);
    grid_view_cell() = nullptr;
}

TEST_F(ObjRect, WindowAtPosAnswersTheUpperWindow)
{
    ScreenBuilder lower(10, 40), upper(5, 10);
    lower.screen()->cursor_line = upper.screen()->cursor_line = 255;
    push(lower.screen(), 0, 0);
    push(upper.screen(), 2, 3);
    EXPECT_EQ(window_at_pos(3, 4), upper.screen());
    EXPECT_EQ(window_at_pos(8, 30), lower.screen());
    EXPECT_EQ(window_at_pos(20, 70), nullptr);
    // The builders end with this scope, so the model must not go on pointing at one of their
    // screens.
    model().current_screen = nullptr;
}
} // namespace
