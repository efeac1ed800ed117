/* What the platform asks of an element before it makes its window. */
#include "elemquery.h"
#include "korv/model/objects.h"
#include "korv/model/wrap.h"
#include "platform_screen.h"

namespace {

constexpr uint8_t WORD_WRAPPED = 0x40; /* second flag byte */

class ElemQuery : public PlatformScreen {
  protected:
    // Gives a widget a shift block as the model would hold it. The block needs room for its head
    // as well as the SHIFT_INFO, and both the attachment and the bit in ext_bits are set. The
    // returned pointer leads into the attached block, so a test can change the options afterwards.
    SHIFT_INFO *shift(WIDGET_REC *w, int full_length, int options)
    {
        EXT_BLOCK *block = ext_block_new(EXT_SHIFT, EXT_HEAD + sizeof(SHIFT_INFO));
        auto *sh = ext_data<SHIFT_INFO>(block);
        sh->full_length = static_cast<uint16_t>(full_length);
        sh->increment = 1;
        sh->options = static_cast<uint8_t>(options);
        ext_block_attach(w, block);
        w->ext_bits |= 1;
        return sh;
    }
    PI_ELEMENT *pe(FIELD_REC *f) { return sm_pi_element_of_field(f); }
};

TEST_F(ElemQuery, ScrollBarsComeFromTheShiftBlockAndTheArray)
{
    ASSERT_NE(pe(text_field()), nullptr);
    EXPECT_EQ(sm_pi_element_attr_flag(pe(text_field()), PI_ELEM_SHIFT_BAR), 0) << "no shift block";
    SHIFT_INFO *sh = shift(text, 30, 0);
    EXPECT_EQ(sm_pi_element_attr_flag(pe(text_field()), PI_ELEM_SHIFT_BAR), 0) << "shifts without a bar";
    // Option 1 asks for the bar; a shift block alone only lets the text shift.
    sh->options = 1;
    EXPECT_EQ(sm_pi_element_attr_flag(pe(text_field()), PI_ELEM_SHIFT_BAR), 1);
    EXPECT_EQ(sm_pi_element_attr_flag(pe(text_field()), PI_ELEM_SCROLL_BAR), 0) << "no array";
    ARRAY_INFO *a = widget_array(list);
    ASSERT_NE(a, nullptr);
    // The flag is cleared first so that the result does not depend on how the fixture made the
    // list. The question is put to the second element, although the flag belongs to the array of
    // the whole widget.
    a->flags &= static_cast<uint8_t>(~AF_VSCROLL_BAR);
    EXPECT_EQ(sm_pi_element_attr_flag(pe(element(2)), PI_ELEM_SCROLL_BAR), 0);
    a->flags |= AF_VSCROLL_BAR;
    EXPECT_EQ(sm_pi_element_attr_flag(pe(element(2)), PI_ELEM_SCROLL_BAR), 1);
    EXPECT_EQ(sm_pi_element_attr_flag(pe(element(2)), 3), 0) << "no third flag";
    EXPECT_EQ(sm_pi_element_attr_flag(nullptr, PI_ELEM_SHIFT_BAR), 0);
}

TEST_F(ElemQuery, AWordWrappedFieldHasNoShiftBar)
{
    model_wrap_install();
    WIDGET_REC *memo = b.widget(14, 0, 12, "memo", 2);
    // Both elements of the widget are marked, and the array and its scrolling are set up before
    // the wrap state is asked for.
    for (int k = 0; k < 2; ++k)
        memo->elements[k].flags[1] |= WORD_WRAPPED;
    ASSERT_NE(array_info_attach(memo, 10, 0, 1), nullptr);
    ASSERT_EQ(array_scroll_init(widget_array(memo)), 0);
    ASSERT_NE(widget_ww_state(memo), nullptr);
    // Option 1 would give an ordinary field its bar, so the 0 below can only come from the word
    // wrap.
    shift(memo, 30, 1);
    /* the element as the platform holds it */
    PI_ELEMENT e{&memo->elements[0], nullptr, nullptr, 0, nullptr};
    EXPECT_EQ(sm_pi_element_attr_flag(&e, PI_ELEM_SHIFT_BAR), 0);
}

TEST_F(ElemQuery, AFieldWhoseTextRunsOverSeveralWidthsSaysSo)
{
    ASSERT_NE(pe(text_field()), nullptr);
    // Despite its name the function answers whether the text is longer than the field: 0 without a
    // shift block, 1 with a full length of 30, and 0 for no element.
    EXPECT_EQ(sm_pi_element_color_of(pe(text_field())), 0) << "one width: no shift block";
    shift(text, 30, 0);
    EXPECT_EQ(sm_pi_element_color_of(pe(text_field())), 1);
    EXPECT_EQ(sm_pi_element_color_of(nullptr), 0);
}

} // namespace
