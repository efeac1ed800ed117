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
} // namespace
