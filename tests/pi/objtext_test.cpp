/* The text and length a label or widget window is made with. */
#include <string>

#include "korv/bitop.h"
#include "objtext.h"
#include "platform_screen.h"

namespace {

class ObjText : public PlatformScreen {};

TEST_F(ObjText, ALabelsTextGoesThroughTheOutputTable)
{
    REGION_REC *label = b.region(12, 1, "Total due");
    sm_o_putfield(text_field()->field_no, 1, "text");
    EXPECT_STREQ(sm_pi_widget_xlated_name(label), "Total due");
    // Four characters come back padded with blanks to the field's ten.
    EXPECT_STREQ(sm_pi_widget_xlated_name(text), "text      ") << "the element as shown";
    unsigned char upper[256];
    // Maps a to z onto capitals and leaves other codes as they are.
    for (int c = 0; c < 256; ++c)
        upper[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    unsigned char *old = sm_xlate_table(XLATE_OUTPUT, upper);
    EXPECT_STREQ(sm_pi_widget_xlated_name(label), "TOTAL DUE");
    // Puts the earlier table back, so the capitals do not reach later output.
    sm_xlate_table(XLATE_OUTPUT, old);
    EXPECT_STREQ(label->text, "Total due") << "the model keeps its text";
    EXPECT_EQ(sm_pi_widget_xlated_name(nullptr), nullptr);
    EXPECT_EQ(sm_pi_widget_xlated_name(s), nullptr) << "a screen has no such text";
}

TEST_F(ObjText, TheStoredLengthOfALabelOrWidget)
{
    REGION_REC *label = b.region(12, 1, "Total due");
    // The label counts its characters, blank included, and the widget its width; -2 answers for
    // null or an object of another kind.
    EXPECT_EQ(sm_pi_widget_field_count(label), 9);
    EXPECT_EQ(sm_pi_widget_field_count(text), 10);
    EXPECT_EQ(sm_pi_widget_field_count(nullptr), -2);
    EXPECT_EQ(sm_pi_widget_field_count(s), -2);
}

} // namespace
