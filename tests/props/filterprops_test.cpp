/*
 * filterprops_test.cpp - keystroke filters, edit masks, regular
 * expressions and the data format of widgets.
 */
#include <string>
#include <vector>

#include "korv/executive/execinstall.h"
#include "korv/executive/fieldforms.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "props_fixture.h"
#include "entry_cells.h"

namespace {

// Tests the keystroke filter, the edit mask, two regular expressions and the data format of a
// widget, which depend on one another. The filter sits in the low four bits of the element flags;
// the others are edits in the widget's chain, which the helpers search directly to confirm what a
// property call stored or removed. The filter has to be set before its mask or filter expression
// can be read, and changing it discards the old ones. A refused value must leave flags, edits and
// field data as they were.
enum {
    P_KEYSTROKE_FILTER = 307,
    P_DATA_MASK = 318,
    P_REG_EXP_FILTER = 319,
    P_REGULAR_EXP = 320,
    P_DATA_FORMATTING = 331,
    P_DATE_FORMAT = 343,
    P_CLOCK_TYPE = 345,
};
enum { ED_MASK = 12, ED_CHECK = 15, ED_FIELD_RX = 42, ED_FILTER_RX = 43, ED_SYS_DATE = 45, ED_DATE = 46, ED_AMOUNT = 47, ED_FREQUENCY = 57 };
enum { FILTER_REGEX = 6, FILTER_MASK = 7 };
constexpr int WT_DYNAMIC_LABEL = 1, WT_PUSH = 4;

class FilterPropsTest : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        model_entry_cells_fill();
    }
    // Turns null into a visible marker, so a failed comparison prints something readable and no
    // std::string is built from null.
    static std::string text_of(const char *s) { return s ? s : "<null>"; }
    static bool has(WIDGET_REC *w, int type) { return edit_find(obj_ext_chain(w), type) != nullptr; }
    static std::string edit_text(WIDGET_REC *w, int type)
    {
        const edit_item *p = edit_find(obj_ext_chain(w), type);
        // An edit's text starts after two leading bytes, so those are skipped.
        return p ? std::string(reinterpret_cast<const char *>(p) + 2) : "<none>";
    }
};

TEST_F(FilterPropsTest, KeystrokeFilterReachesEveryElementAndDropsMaskAndExpression)
{
    WIDGET_REC *w = builder->widget(2, 1, 6, "f", 2);
    // Gives the widget array data besides its two elements, so the test can check that the filter
    // reaches the array's flags too.
    ASSERT_NE(array_info_attach(w, 5, 0, 0), nullptr);
    builder->edit(w, ED_MASK, "1\\9");
    builder->edit(w, ED_FILTER_RX, "x");
    builder->edit(w, ED_FIELD_RX, "y");
    int wid = id_of(w);
    EXPECT_EQ(sm_prop_get_int(wid, P_KEYSTROKE_FILTER), 0);
    ASSERT_EQ(sm_prop_set_int(wid, P_KEYSTROKE_FILTER, FILTER_MASK), 0);
    for (int e = 0; e < 2; ++e)
        EXPECT_EQ(w->elements[e].flags[0] & 0x0F, FILTER_MASK) << e;
    EXPECT_EQ(widget_array(w)->element_flags[0] & 0x0F, FILTER_MASK);
    // The mask goes even though the new filter is the mask filter: an old mask does not carry
    // over.
    EXPECT_FALSE(has(w, ED_MASK));
    EXPECT_FALSE(has(w, ED_FILTER_RX));
    EXPECT_TRUE(has(w, ED_FIELD_RX)); /* the validation expression is no filter */
    EXPECT_EQ(sm_prop_get_int(wid, P_KEYSTROKE_FILTER), FILTER_MASK);

    // 7 was accepted above and 8 is refused. It would still fit the four bits, so the limit is a
    // check on the value, not the width of the field.
    EXPECT_EQ(sm_prop_set_int(wid, P_KEYSTROKE_FILTER, 8), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(wid, P_KEYSTROKE_FILTER, -1), PR_E_PROP_VAL);
    EXPECT_EQ(w->elements[1].flags[0] & 0x0F, FILTER_MASK);
    w->elements[0].flags[1] |= 0x40; /* word-wrapped */
    // For a word-wrapped field the property does not exist at all, so the read fails even though
    // the filter bits are still set.
    EXPECT_EQ(sm_prop_get_int(wid, P_KEYSTROKE_FILTER), PR_E_PROP);
    WIDGET_REC *button = builder->widget(6, 1, 6, "b");
    button->widget_type = WT_PUSH;
    EXPECT_EQ(sm_prop_get_int(id_of(button), P_KEYSTROKE_FILTER), PR_E_PROP);
}

TEST_F(FilterPropsTest, DataMaskNeedsTheMaskFilterAndReexpressesTheData)
{
    WIDGET_REC *w = builder->widget(2, 1, 5, "d", 2);
    int wid = id_of(w);
    // Without the mask filter the answer is null with an error. With the filter but no mask it is
    // an empty string, as the read after the set shows.
    EXPECT_EQ(sm_prop_get_str(wid, P_DATA_MASK), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    ASSERT_EQ(sm_prop_set_int(wid, P_KEYSTROKE_FILTER, FILTER_MASK), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_DATA_MASK)), "");
    ASSERT_EQ(sm_o_putfield(widget_fldno(w), 1, "1234"), 0);

    // Four digit positions and the slash make five shown characters, which just fills the field.
    // The data "1234" entered earlier is spread over them as "12/34".
    ASSERT_EQ(sm_prop_set_str(wid, P_DATA_MASK, "\\9\\9/\\9\\9"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_DATA_MASK)), "\\9\\9/\\9\\9");
    EXPECT_EQ(std::string(w->elements[0].text, 5), "12/34");
    EXPECT_EQ(edit_count(obj_ext_chain(w), ED_MASK, -1), 1);

    /* six shown positions do not fit five characters: the old mask stays */
    EXPECT_EQ(sm_prop_set_str(wid, P_DATA_MASK, "(\\9\\9\\9\\9)"), PR_E_BAD_MASK);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_DATA_MASK)), "\\9\\9/\\9\\9");
    EXPECT_EQ(sm_prop_set_str(wid, P_DATA_MASK, std::string(254, 'x').c_str()), PR_E_BAD_MASK);
    // A refused mask must not have reformatted the data on the way.
    EXPECT_EQ(std::string(w->elements[0].text, 5), "12/34");

    /* no mask: the data goes back as it is */
    ASSERT_EQ(sm_prop_set_str(wid, P_DATA_MASK, ""), 0);
    EXPECT_FALSE(has(w, ED_MASK));
    // The slash is taken out again, and the four digits are padded with a blank to the field's
    // five characters. The length is passed explicitly so that reading does not depend on a
    // closing zero.
    EXPECT_EQ(std::string(w->elements[0].text, 5), "1234 ");
}

TEST_F(FilterPropsTest, RegularExpressionsRoundTripAndRefuseBadOnes)
{
    WIDGET_REC *w = builder->widget(2, 1, 8, "r");
    int wid = id_of(w);
    ASSERT_EQ(sm_prop_set_str(wid, P_REGULAR_EXP, "[a-z]*[0-9]"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_REGULAR_EXP)), "[a-z]*[0-9]");
    /* the stored form is the compiled program the field checks run */
    unsigned char program[RX_PROGRAM_MAX];
    int length = 0, at = 0;
    ASSERT_EQ(regex_compile("[a-z]*[0-9]", program, &length, &at), 0);
    int stored_length = 0;
    const edit_item *p = edit_find_len(obj_ext_chain(w), ED_FIELD_RX, &stored_length);
    ASSERT_NE(p, nullptr);
    // Compared by length and not as text, because the program is binary. The comparison starts at
    // the edit itself, so the compiled form already includes the edit's two leading bytes.
    EXPECT_EQ(std::vector<unsigned char>(p, p + stored_length), std::vector<unsigned char>(program, program + length));

    // The unclosed bracket does not compile, and the earlier expression stays in place.
    EXPECT_EQ(sm_prop_set_str(wid, P_REGULAR_EXP, "[a-"), PR_E_BAD_MASK);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_REGULAR_EXP)), "[a-z]*[0-9]");

    /* the filter expression is only seen under the expression filter */
    EXPECT_EQ(sm_prop_get_str(wid, P_REG_EXP_FILTER), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    // The filter comes first, since the expression is tied to it; the validation expression above
    // needed no such step.
    ASSERT_EQ(sm_prop_set_int(wid, P_KEYSTROKE_FILTER, FILTER_REGEX), 0);
    ASSERT_EQ(sm_prop_set_str(wid, P_REG_EXP_FILTER, "[0-9]*"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_REG_EXP_FILTER)), "[0-9]*");
    EXPECT_TRUE(has(w, ED_FILTER_RX));
    ASSERT_EQ(sm_prop_set_str(wid, P_REG_EXP_FILTER, ""), 0);
    EXPECT_FALSE(has(w, ED_FILTER_RX));
    // Clearing the filter expression leaves the validation expression alone, as the two are
    // separate edits.
    EXPECT_TRUE(has(w, ED_FIELD_RX));
}

TEST_F(FilterPropsTest, DataFormattingKeepsOneFormat)
{
    WIDGET_REC *w = builder->widget(2, 1, 12, "t");
    w->widget_type = 2; /* single-line text */
    int wid = id_of(w);
    EXPECT_EQ(sm_prop_get_int(wid, P_DATA_FORMATTING), 0);
    ASSERT_EQ(sm_prop_set_int(wid, P_DATA_FORMATTING, 1), 0);
    // Choosing a date stores predefined format 0, and the date format property reads that number
    // back from the edit.
    EXPECT_EQ(edit_text(w, ED_DATE), "n%0f");
    EXPECT_EQ(sm_prop_get_int(wid, P_DATA_FORMATTING), 1);
    EXPECT_EQ(sm_prop_get_int(wid, P_DATE_FORMAT), 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_CLOCK_TYPE), 1);
    ASSERT_EQ(sm_prop_set_int(wid, P_DATA_FORMATTING, 4), 0);
    // Only one format may exist at a time, so choosing the amount format removes the date edit.
    EXPECT_FALSE(has(w, ED_DATE));
    ASSERT_TRUE(has(w, ED_AMOUNT));
    EXPECT_EQ(sm_prop_get_int(wid, P_DATA_FORMATTING), 4);
    /* an interactive date format starts from predefined format 3 */
    ASSERT_EQ(sm_prop_store_int(PROP_SPACE_API | PROP_F_INTERACTIVE, wid, 0, P_DATA_FORMATTING, 0, 1), 0);
    EXPECT_EQ(edit_text(w, ED_DATE), "n%3f");
    EXPECT_EQ(sm_prop_get_int(wid, P_DATE_FORMAT), 3);
    EXPECT_FALSE(has(w, ED_AMOUNT));
    /* a mask format is for dynamic labels only; a refused value changes nothing */
    EXPECT_EQ(sm_prop_set_int(wid, P_DATA_FORMATTING, 2), PR_E_PROP_VAL);
    // Neither 2 nor 3 is accepted for this text widget, and the date edit from the step before
    // survives both refusals.
    EXPECT_EQ(sm_prop_set_int(wid, P_DATA_FORMATTING, 3), PR_E_PROP_VAL);
    EXPECT_TRUE(has(w, ED_DATE));
    ASSERT_EQ(sm_prop_set_int(wid, P_DATA_FORMATTING, 0), 0);
    EXPECT_FALSE(has(w, ED_DATE));
    w->elements[0].flags[1] |= 0x40;
    EXPECT_EQ(sm_prop_get_int(wid, P_DATA_FORMATTING), PR_E_PROP);
}

TEST_F(FilterPropsTest, DataFormattingOfADynamicLabelIsItsMaskFilter)
{
    WIDGET_REC *label = builder->widget(4, 1, 10, "lbl");
    label->widget_type = WT_DYNAMIC_LABEL;
    // Seeds a system date, an update frequency and a check edit, to see which of them count as
    // part of the format.
    builder->edit(label, ED_SYS_DATE, "n%1f");
    builder->edit(label, ED_FREQUENCY, "5");
    builder->edit(label, ED_CHECK, " 7 0");
    int id = id_of(label);
    // A system date reads as format 1, the same value an ordinary date edit gives.
    EXPECT_EQ(sm_prop_get_int(id, P_DATA_FORMATTING), 1);
    ASSERT_EQ(sm_prop_set_int(id, P_DATA_FORMATTING, 2), 0);
    // For a label the mask format is stored as filter bits and not as an edit. The date and its
    // frequency go, while the check edit stays because it is no format.
    EXPECT_EQ(label->elements[0].flags[0] & 0x0F, FILTER_MASK);
    EXPECT_FALSE(has(label, ED_SYS_DATE));
    EXPECT_FALSE(has(label, ED_FREQUENCY));
    EXPECT_TRUE(has(label, ED_CHECK));
    EXPECT_EQ(sm_prop_get_int(id, P_DATA_FORMATTING), 2);
    // Accepted because choosing format 2 has just switched the mask filter on.
    ASSERT_EQ(sm_prop_set_str(id, P_DATA_MASK, "\\9-\\9"), 0);
    /* any other format takes the mask filter away, and the mask with it */
    ASSERT_EQ(sm_prop_set_int(id, P_DATA_FORMATTING, 4), 0);
    EXPECT_EQ(label->elements[0].flags[0] & 0x0F, 0);
    EXPECT_FALSE(has(label, ED_MASK));
    EXPECT_EQ(sm_prop_get_int(id, P_DATA_FORMATTING), 4);
}

} // namespace
