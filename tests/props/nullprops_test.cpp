/*
 * nullprops_test.cpp - a widget's null value: the edit it keeps and the
 * empty occurrences that show it.
 */
#include <string>

#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "props_fixture.h"

namespace {

// P_ numbers pick a property, while ED_NULL is the type of the edit in which these three
// properties are kept together.
enum { P_NULL_FIELD = 315, P_NULL_TEXT = 316, P_REPEATING = 317 };
enum { ED_NULL = 52 };

class NullPropsTest : public PropsTest {
  protected:
    static std::string text_of(const char *s) { return s ? s : "<null>"; }
    // Takes the full element length, so the padding blanks are part of each comparison.
    static std::string shown(WIDGET_REC *w, int element) { return std::string(w->elements[element].text, w->elem_length); }
    // Skips the edit's two head bytes. What follows is one letter, "y" or "n" for repeating, and
    // then the null text, so "ynone" means a repeating "none".
    static std::string payload(WIDGET_REC *w)
    {
        const edit_item *p = edit_find(obj_ext_chain(w), ED_NULL);
        return p ? std::string(reinterpret_cast<const char *>(p) + 2) : "<none>";
    }
};

TEST_F(NullPropsTest, NullEditRowsAndTheOccurrencesThatShowIt)
{
    WIDGET_REC *w = builder->widget(2, 1, 8, "n", 3);
    int wid = id_of(w);
    int field = widget_fldno(w);
    // Occurrence 2 alone gets data. Elements 0 and 2 stay empty and are the ones that may show the
    // null value.
    ASSERT_EQ(sm_o_putfield(field, 2, "data"), 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_NULL_FIELD), 0);
    EXPECT_EQ(sm_prop_get_str(wid, P_NULL_TEXT), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(wid, P_REPEATING), PR_E_PROP);

    // Turning the property on creates the edit with no text. From here the null text reads as ""
    // instead of failing, and repeating can be read.
    ASSERT_EQ(sm_prop_set_int(wid, P_NULL_FIELD, 1), 0);
    EXPECT_EQ(payload(w), "n");
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_NULL_TEXT)), "");
    EXPECT_EQ(sm_prop_get_int(wid, P_REPEATING), 0);

    ASSERT_EQ(sm_prop_set_str(wid, P_NULL_TEXT, "none"), 0);
    EXPECT_EQ(payload(w), "nnone");
    EXPECT_EQ(shown(w, 0), "none    ");
    EXPECT_EQ(shown(w, 1), "data    ");
    EXPECT_EQ(shown(w, 2), "none    ");

    /* what showed the old null value shows the new one; data stays */
    ASSERT_EQ(sm_prop_set_int(wid, P_REPEATING, 1), 0);
    EXPECT_EQ(payload(w), "ynone");
    // A repeating text fills the element: "none" fits twice into 8 characters, where it was
    // followed by four blanks before.
    EXPECT_EQ(shown(w, 0), "nonenone");
    EXPECT_EQ(shown(w, 1), "data    ");
    ASSERT_EQ(sm_prop_set_str(wid, P_NULL_TEXT, "-"), 0);
    EXPECT_EQ(payload(w), "y-");
    EXPECT_EQ(shown(w, 2), "--------");
    EXPECT_EQ(sm_prop_get_int(wid, P_REPEATING), 1);

    // A text that is too long is refused and the edit keeps its old contents.
    EXPECT_EQ(sm_prop_set_str(wid, P_NULL_TEXT, std::string(252, 'x').c_str()), PR_E_ERROR);
    EXPECT_EQ(payload(w), "y-");
    // Word wrap makes repeating unavailable although the edit is still there. The bit is cleared
    // again so that the last steps run on an ordinary widget.
    w->elements[0].flags[1] |= 0x40; /* word-wrapped */
    EXPECT_EQ(sm_prop_get_int(wid, P_REPEATING), PR_E_PROP);
    w->elements[0].flags[1] &= static_cast<uint8_t>(~0x40);

    ASSERT_EQ(sm_prop_set_int(wid, P_NULL_FIELD, 0), 0);
    EXPECT_EQ(payload(w), "<none>");
    // With the edit gone, the occurrences that showed the null value must go back to blanks, or
    // its text would be left looking like data.
    EXPECT_EQ(shown(w, 0), "        ");
    EXPECT_EQ(shown(w, 1), "data    ");
}

} // namespace
