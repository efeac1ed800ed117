/*
 * labelprops_test.cpp - a static label's own properties on the fixture
 * screen: position and length within the screen, size to contents, the
 * text and the name.
 */
#include <string>

#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "props_fixture.h"

namespace {

enum {
    P_NAME = 47,
    P_START_ROW = 100,
    P_START_COLUMN = 101,
    P_LENGTH = 104,
    P_SIZE_TO_CONTENTS = 127,
    P_LABEL = 303,
};

class LabelPropsTest : public PropsTest {
  protected:
    // The base set-up runs first because the builder is used right after it. The size of 24 by 80
    // is what the screen limits in the position test are worked out from.
    void SetUp() override
    {
        PropsTest::SetUp();
        builder->screen()->lines = 24;
        builder->screen()->columns = 80;
    }
    static std::string text_of(char *s) { return s ? s : "<null>"; }
};

TEST_F(LabelPropsTest, PositionAndLengthStayOnTheScreen)
{
    // The builder takes row and column counted from 0 while the properties count from 1, so 3 and
    // 10 read back as 4 and 11.
    REGION_REC *label = builder->region(3, 10, "0123456789");
    int lid = id_of(label);
    EXPECT_EQ(sm_prop_get_int(lid, P_START_ROW), 4);
    EXPECT_EQ(sm_prop_get_int(lid, P_START_COLUMN), 11);
    EXPECT_EQ(sm_prop_get_int(lid, P_LENGTH), 10);
    // The cases run in order on one label, so a value that was accepted counts for the later ones.
    // Ten characters from column 75 would end at 84, past 80; from column 71 they end exactly at
    // 80. That is why length 11 fails afterwards: it would end at 81.
    const struct {
        int prop;
        int value;
        int result;
    } cases[] = {
        {P_START_COLUMN, 75, PR_E_BEYOND_SCREEN}, {P_START_COLUMN, 71, 0}, {P_START_ROW, 25, PR_E_BEYOND_SCREEN},
        {P_START_ROW, 0, PR_E_RANGE},             {P_LENGTH, 256, PR_E_RANGE}, {P_LENGTH, 11, PR_E_BEYOND_SCREEN},
        {P_START_ROW, 24, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sm_prop_set_int(lid, c.prop, c.value), c.result) << c.prop << " " << c.value;
    /* nothing changed on the failed checks */
    EXPECT_EQ(label->row, 23);
    EXPECT_EQ(label->column, 70);
    EXPECT_EQ(label->length, 10);
}

TEST_F(LabelPropsTest, MovedLabelsKeepTheScreenInPositionOrder)
{
    REGION_REC *a = builder->region(1, 1, "a");
    REGION_REC *b = builder->region(5, 1, "b");
    ASSERT_EQ(builder->screen()->regions, a);
    // Row 10 is stored as 9, which puts the first label behind the one at 5. The list must be
    // relinked, not just the row changed: its head becomes b, followed by a, which ends the list.
    ASSERT_EQ(sm_prop_set_int(id_of(a), P_START_ROW, 10), 0);
    EXPECT_EQ(builder->screen()->regions, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->next, nullptr);
}

TEST_F(LabelPropsTest, SizeToContentsAndLength)
{
    // Five letters and five blanks give a length of 10. Sizing to contents does not count the
    // trailing blanks, so both the length and the text shrink to 5.
    REGION_REC *label = builder->region(2, 1, "Hello     ");
    int lid = id_of(label);
    EXPECT_EQ(sm_prop_get_int(lid, P_SIZE_TO_CONTENTS), 0);
    ASSERT_EQ(sm_prop_set_int(lid, P_SIZE_TO_CONTENTS, 1), 0);
    EXPECT_EQ(label->length, 5);
    EXPECT_STREQ(label->text, "Hello");
    EXPECT_EQ(sm_prop_get_int(lid, P_SIZE_TO_CONTENTS), 1);
    /* a new text resizes the label while it is sized to its contents */
    ASSERT_EQ(sm_prop_set_str(lid, P_LABEL, "Good morning"), 0);
    // The label grows from 5 to the 12 characters of the new text, where a label of fixed length
    // would have cut it.
    EXPECT_EQ(label->length, 12);
    /* setting the length turns size to contents off and pads the text */
    ASSERT_EQ(sm_prop_set_int(lid, P_LENGTH, 14), 0);
    EXPECT_EQ(sm_prop_get_int(lid, P_SIZE_TO_CONTENTS), 0);
    // Twelve characters in a length of 14 leave two blanks at the end.
    EXPECT_STREQ(label->text, "Good morning  ");
}

TEST_F(LabelPropsTest, TextIsPaddedOrCutToTheLength)
{
    // The length stays 6 throughout: "abc" gains three blanks, and "abcdefgh" loses its last two
    // letters without an error.
    REGION_REC *label = builder->region(2, 1, "xxxxxx");
    int lid = id_of(label);
    ASSERT_EQ(sm_prop_set_str(lid, P_LABEL, "abc"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(lid, P_LABEL)), "abc   ");
    ASSERT_EQ(sm_prop_set_str(lid, P_LABEL, "abcdefgh"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(lid, P_LABEL)), "abcdef");
    EXPECT_EQ(label->length, 6);
}

TEST_F(LabelPropsTest, Name)
{
    REGION_REC *label = builder->region(2, 1, "Total");
    int lid = id_of(label);
    ASSERT_EQ(sm_prop_set_str(lid, P_NAME, "total_label"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(lid, P_NAME)), "total_label");
    // A name with a blank in it is refused as a bad value.
    EXPECT_EQ(sm_prop_set_str(lid, P_NAME, "two words"), PR_E_PROP_VAL);
}

} // namespace
