/* Completing a popup asked for at the cursor. */
#include "display_fixture.h"

#include "korv/dialogs/popup.h"
#include "korv/display/window.h"
#include "korv/executive/exec.h"

namespace {
class Popup : public DisplayTest {
  protected:
    void TearDown() override
    {
        popup_at_cur_reset();
        exec_cells().window_close = nullptr;
        model().current_screen = nullptr;
        DisplayTest::TearDown();
    }
};
} // namespace

namespace {
int closes = 0, menu_mode_seen = -1;

TEST_F(Popup, AtTheCursorFinishesBackAtTheField)
{
    ScreenBuilder base(10, 40), popup(3, 10);
    WIDGET_REC *menu = base.widget(0, 0, 4, "item");
    WIDGET_REC *f = base.widget(1, 5, 10, "target");
    menu->elements[0].flags[1] |= 0x01; /* a menu item */
    SCREEN_REC *s = base.screen(), *p = popup.screen();
    s->cursor_line = p->cursor_line = 255;
    push(s, 0, 2);
    push(p, 4, 20);
    p->flags |= 0x04;
    closes = 0;
    menu_mode_seen = -1;
    exec_cells().window_close = [] {
        ++closes;
        model().current_screen = model().current_screen->below;
        return 0;
    };
    display_cells().menu_mode_set = [](int on) { menu_mode_seen = on; };
    display_cells().can_take_cursor = [](FIELD_REC *, int) { return 1; };
    popup_at_cur_record(s, 2, 12);
    popup_at_cur_finish();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(menu_mode_seen, 0);
    EXPECT_EQ(s->cur_field, &f->elements[0]);
    EXPECT_EQ(f->cursor_offset, 5); /* 12 - origin 2 - field column 5 */
    popup_at_cur_finish();          /* nothing pending */
    EXPECT_EQ(closes, 1);
    /* The marked field of a menu: its popup stays, the first item is current. */
    push(p, 4, 20);
    display_cells().marked_field = [](SCREEN_REC *) { return 2; };
    popup_at_cur_record(s, 2, 12);
    popup_at_cur_finish();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(menu_mode_seen, 1);
    exec_cells().window_close = nullptr;
}
} // namespace
