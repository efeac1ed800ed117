/* A screen's default and cancel buttons: recorded by the button widget's
   first field and an occurrence in the screen's edit and fields, the old
   and the new button's elements drawn again, the platform told of the
   default button's state. */
#include <vector>

#include "data_fixture.h"
#include "korv/foundation/fcells.h"
#include "korv/model/arrays.h"
#include "korv/model/buttons.h"
#include "korv/model/edits.h"
#include "korv/wsrequests.h"
#include "screen_builder.h"

namespace {
std::vector<FIELD_REC *> told;
int record(int request, int, void *data)
{
    if (request == WSR_DEFAULT_STATE)
        told.push_back(static_cast<FIELD_REC *>(data));
    return 0;
}

class Buttons : public DataTest {
  protected:
    void SetUp() override
    {
        DataTest::SetUp();
        sb = new ScreenBuilder(24, 80);
        told.clear();
    }
    void TearDown() override
    {
        delete sb;
        foundation_cells().ws_hook = nullptr;
        DataTest::TearDown();
    }
    std::vector<unsigned char> edit(int type)
    {
        int length = 0;
        const edit_item *p = edit_find_len(&sb->screen()->h.extensions, type, &length);
        return p ? std::vector<unsigned char>(p, p + length) : std::vector<unsigned char>{};
    }
    ScreenBuilder *sb = nullptr;
};

TEST_F(Buttons, TheButtonIsRecordedByItsFirstFieldAndTheOccurrence)
{
    sb->widget(1, 0, 4, "name");
    WIDGET_REC *ok = sb->widget(3, 0, 4, "ok", 3);
    SCREEN_REC *s = sb->screen();
    int third = ok->elements[2].field_no;
    ASSERT_EQ(default_button_set(s, third, 2), 0);
    EXPECT_EQ(s->default_button, ok->elements[0].field_no);
    EXPECT_EQ(s->default_button_occ, 2);
    EXPECT_EQ(edit(DEFAULT_BTTN), (std::vector<unsigned char>{0, static_cast<unsigned char>(ok->elements[0].field_no), 0, 2}));
    EXPECT_TRUE(ok->elements[1].flags[3] & 0x10); /* the element showing occurrence 2 */
    EXPECT_EQ(default_button_set(s, 0, 1), 1);
    EXPECT_EQ(default_button_set(s, s->field_count + 1, 1), 1);
    EXPECT_EQ(s->default_button_occ, 2);
    ASSERT_EQ(cancel_button_set(s, third, 1), 0);
    EXPECT_EQ(s->cancel_button_occ, 1);
    ASSERT_EQ(default_button_clear(s), 0);
    EXPECT_EQ(s->default_button, 0);
    EXPECT_TRUE(edit(DEFAULT_BTTN).empty());
    EXPECT_FALSE(edit(CANCEL_BTTN).empty());
}

TEST_F(Buttons, ThePlatformHearsOfTheOldAndTheNewDefaultButtonOnly)
{
    WIDGET_REC *a = sb->widget(1, 0, 4, "a");
    WIDGET_REC *b = sb->widget(3, 0, 4, "b");
    SCREEN_REC *s = sb->screen();
    foundation_cells().ws_hook = record;
    ASSERT_EQ(default_button_set(s, a->elements[0].field_no, 1), 0);
    ASSERT_EQ(default_button_set(s, b->elements[0].field_no, 1), 0);
    EXPECT_EQ(told, (std::vector<FIELD_REC *>{&a->elements[0], &a->elements[0], &b->elements[0]}));
    told.clear();
    ASSERT_EQ(cancel_button_set(s, a->elements[0].field_no, 1), 0);
    ASSERT_EQ(cancel_button_clear(s), 0);
    EXPECT_TRUE(told.empty());
}

/* The element showing a button's occurrence is that button; a moved
   button is no longer. */
TEST_F(Buttons, TheElementShowingTheOccurrenceIsTheButton)
{
    WIDGET_REC *ok = sb->widget(3, 0, 4, "ok", 3);
    SCREEN_REC *s = sb->screen();
    EXPECT_EQ(is_default_button(s, &ok->elements[1]), 0) << "no default button";
    ASSERT_EQ(default_button_set(s, ok->elements[0].field_no, 2), 0);
    ASSERT_EQ(cancel_button_set(s, ok->elements[0].field_no, 3), 0);
    EXPECT_EQ(is_default_button(s, &ok->elements[1]), 1);
    EXPECT_EQ(is_default_button(s, &ok->elements[0]), 0);
    EXPECT_EQ(is_cancel_button(s, &ok->elements[2]), 1);
    EXPECT_EQ(is_cancel_button(s, &ok->elements[1]), 0);
    EXPECT_EQ(is_default_button(nullptr, &ok->elements[1]), 0);
    EXPECT_EQ(is_default_button(s, nullptr), 0);
}

/* Buttons of the five button types are disabled by occurrence; the
   platform hears of the element showing it, which is drawn again. */
TEST_F(Buttons, AButtonsOccurrenceIsDisabledAndEnabledAgain)
{
    WIDGET_REC *ok = sb->widget(3, 0, 4, "ok", 3);
    ok->widget_type = 4; /* push button */
    WIDGET_REC *list = sb->widget(8, 0, 4, "list", 2);
    list->widget_type = 9; /* list box */
    SCREEN_REC *s = sb->screen();
    SCREEN_REC *other = model().current_screen;
    int f = ok->elements[0].field_no;
    foundation_cells().ws_hook = record;
    EXPECT_EQ(button_is_disabled(s, f, 2), 0);
    EXPECT_EQ(button_disable(s, f, 2, 1), 0);
    EXPECT_EQ(told, (std::vector<FIELD_REC *>{&ok->elements[1]}));
    EXPECT_TRUE(ok->elements[0].flags[3] & FB3_CHANGED) << "the field's element is marked changed";
    EXPECT_EQ(model().current_screen, other) << "the current screen is given back";
    EXPECT_EQ(button_is_disabled(s, f, 2), 1);
    EXPECT_EQ(button_is_disabled(s, f, 1), 0);
    EXPECT_EQ(button_disable(s, f, 2, 0), 0);
    EXPECT_EQ(button_is_disabled(s, f, 2), 0);
    /* another widget type, a field outside the screen, no screen */
    EXPECT_EQ(button_disable(s, list->elements[0].field_no, 1, 1), -1);
    EXPECT_EQ(button_is_disabled(s, list->elements[0].field_no, 1), -1);
    EXPECT_EQ(button_disable(s, 0, 1, 1), 0);
    EXPECT_EQ(button_disable(s, s->field_count + 1, 1, 1), 0);
    EXPECT_EQ(button_is_disabled(nullptr, f, 1), 0);
}
} // namespace
