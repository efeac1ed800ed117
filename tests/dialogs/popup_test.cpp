/* Completing a popup asked for at the cursor. */
#include "display_fixture.h"

#include "korv/dialogs/popup.h"
#include "korv/display/window.h"
#include "korv/executive/exec.h"
#include "korv/model/datacells.h"
#include "korv/model/screenstack.h"
#include "memory_forms.h"

namespace {
class Popup : public DisplayTest {
  protected:
    void TearDown() override
    {
        popup_at_cur_reset();
        data_cells().data_change = nullptr;
        model().current_screen = nullptr;
        DisplayTest::TearDown();
    }
};
} // namespace

namespace {
int closes = 0;

TEST_F(Popup, AtTheCursorFinishesBackAtTheField)
{
    MemoryForms stack; /* the popups close on the real window stack */
    ScreenBuilder base(10, 40), popup(3, 10), popup_again(3, 10);
    WIDGET_REC *menu = base.widget(0, 0, 4, "item");
    WIDGET_REC *f = base.widget(1, 5, 10, "target");
    menu->elements[0].flags[1] |= 0x01; /* a menu item */
    SCREEN_REC *s = base.release(), *p = popup.release(), *again = popup_again.release();
    auto open = [](SCREEN_REC *screen, int line, int column) {
        ASSERT_EQ(screen_push(screen, line, column, false), 0);
        screen->origin_line = static_cast<int16_t>(line);
        screen->origin_column = static_cast<int16_t>(column);
        screen->cursor_line = 255;
    };
    open(s, 0, 2);
    open(p, 4, 20);
    p->flags |= 0x04;
    closes = 0;
    s->flags |= SF_MENU_MODE; /* the finish takes the screen out of menu mode */
    data_cells().data_change = [](int, int flags, int, int, FIELD_REC *) {
        if ((flags & K_EXIT) && !(flags & K_EXPOSE))
            ++closes;
        return 0;
    };
    popup_at_cur_record(s, 2, 12);
    popup_at_cur_finish();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(model().current_screen, s);
    EXPECT_EQ(s->flags & SF_MENU_MODE, 0u);
    EXPECT_EQ(s->cur_field, &f->elements[0]);
    EXPECT_EQ(f->cursor_offset, 5); /* 12 - origin 2 - field column 5 */
    popup_at_cur_finish();          /* nothing pending */
    EXPECT_EQ(closes, 1);
    /* A second popup over the recorded field goes the same way. */
    open(again, 4, 20);
    again->flags |= 0x04;
    s->flags |= SF_MENU_MODE;
    popup_at_cur_record(s, 2, 12);
    popup_at_cur_finish();
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(model().current_screen, s);
    EXPECT_EQ(s->flags & SF_MENU_MODE, 0u);
    data_cells().data_change = nullptr;
}
} // namespace
