/*
 * fontprops_test.cpp - the font settings objects keep in their own edits:
 * names, point sizes and the three styles, their default words, and the
 * edits they leave.
 */
#include <string>

#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "props_fixture.h"

namespace {

enum { P_FONT_NAME = 25, P_POINT_SIZE = 26, P_BOLD = 27, P_ITALIC = 28, P_UNDERLINED = 29 };
constexpr int ED_FONT_SIZE = 99, ED_FONT_STYLE = 100;

class FontPropsTest : public PropsTest {
  protected:
    // A getter may answer null, and building a std::string from null is undefined, so null becomes
    // a visible word that a failed comparison can print.
    static std::string text_of(char *s) { return s ? s : "<null>"; }
    static std::string interactive_text(int id, int prop)
    {
        return text_of(sm_prop_fetch_str(PROP_SPACE_API | PROP_F_INTERACTIVE, id, 0, prop, 0));
    }
};

TEST_F(FontPropsTest, UnsetFontsReadTheDefaultWord)
{
    WIDGET_REC *w = builder->widget(2, 1, 8, "f");
    REGION_REC *label = builder->region(4, 1, "Name");
    BOX_REC *box = builder->box(6, 1, 9, 20);
    // One object of each kind runs through the same checks: widget, region, box and the screen
    // itself.
    for (int id : {id_of(w), id_of(label), id_of(box), screen_id()}) {
        EXPECT_EQ(text_of(sm_prop_get_str(id, P_FONT_NAME)), "9999") << id;
        EXPECT_EQ(text_of(sm_prop_get_str(id, P_POINT_SIZE)), "9999") << id;
        for (int style : {P_BOLD, P_ITALIC, P_UNDERLINED})
            EXPECT_EQ(sm_prop_get_int(id, style), 9999) << id << " " << style;
        // The same unset property that reads 9999 above reads as a word once the interactive flag
        // is in the property space argument.
        EXPECT_EQ(interactive_text(id, P_FONT_NAME), "Default") << id;
        EXPECT_EQ(interactive_text(id, P_POINT_SIZE), "Default") << id;
    }
}

TEST_F(FontPropsTest, PointSizesInTenths)
{
    WIDGET_REC *w = builder->widget(2, 1, 8, "f");
    int wid = id_of(w);
    const struct {
        const char *set;
        int result;
        const char *reads;
    } cases[] = {
        {"12", 0, "12"}, {"10.5", 0, "10.5"}, {".5", 0, ".5"}, {"10.54", 0, "10.5"}, {"10.56", 0, "10.6"},
        {"0", PR_E_PROP_VAL, "10.6"}, {"abc", PR_E_PROP_VAL, "10.6"}, {"-3", PR_E_PROP_VAL, "10.6"},
        {"99999", PR_E_PROP_VAL, "10.6"}, {"9999", 0, "9999"},
    };
    // The rows run in order on one widget, so a refused value must read back what the last
    // accepted row left: 10.56 is rounded to 10.6, and the four refusals after it still read 10.6.
    for (const auto &c : cases) {
        EXPECT_EQ(sm_prop_set_str(wid, P_POINT_SIZE, c.set), c.result) << c.set;
        EXPECT_EQ(text_of(sm_prop_get_str(wid, P_POINT_SIZE)), c.reads) << c.set;
    }
    /* the default word removed the edit */
    int length = 0;
    // Reading the property cannot prove this, since an unset size reads 9999 as well, so the chain
    // itself is searched.
    EXPECT_EQ(edit_find_len(obj_ext_chain(w), ED_FONT_SIZE, &length), nullptr);
}

TEST_F(FontPropsTest, StylesAreTriStatesOfOneWord)
{
    REGION_REC *label = builder->region(4, 1, "Name");
    int lid = id_of(label);
    ASSERT_EQ(sm_prop_set_int(lid, P_BOLD, 1), 0);
    ASSERT_EQ(sm_prop_set_int(lid, P_ITALIC, 0), 0);
    EXPECT_EQ(sm_prop_get_int(lid, P_BOLD), 1);
    EXPECT_EQ(sm_prop_get_int(lid, P_ITALIC), 0);
    // The edit exists by now, but its bits for this style were not set, so the style still reads
    // as inherited.
    EXPECT_EQ(sm_prop_get_int(lid, P_UNDERLINED), 9999);
    int length = 0;
    const edit_item *style = edit_find_len(obj_ext_chain(label), ED_FONT_STYLE, &length);
    ASSERT_NE(style, nullptr);
    // Byte 3 is read next, so a shorter item must stop the test here.
    ASSERT_GE(length, 4);
    /* bold on (1), italic off (2 in bits 2-3) */
    EXPECT_EQ(style[3], 1 | 2 << 2);
    // A 2 is the stored code for off, not a property value: callers pass 0 for off, and 2 is
    // refused.
    EXPECT_EQ(sm_prop_set_int(lid, P_UNDERLINED, 2), PR_E_PROP_VAL);
    /* all inherited again: the edit goes */
    ASSERT_EQ(sm_prop_set_int(lid, P_BOLD, 9999), 0);
    ASSERT_EQ(sm_prop_set_int(lid, P_ITALIC, 9999), 0);
    EXPECT_EQ(edit_find_len(obj_ext_chain(label), ED_FONT_STYLE, &length), nullptr);
}

TEST_F(FontPropsTest, NamesAndTheNotice)
{
    // The hook is a lambda without captures, so it can reach this counter only because it is
    // static. A static keeps its value between runs, hence the reset that follows.
    static int notices;
    notices = 0;
    foundation_cells().ws_hook = [](int request, int value, void *) {
        if (request == 3081 && value == 4)
            ++notices;
        return 0;
    };
    int sid = screen_id();
    ASSERT_EQ(sm_prop_set_str(sid, P_FONT_NAME, "Courier"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(sid, P_FONT_NAME)), "Courier");
    // Checked before the name is cleared, because the hook stays installed and could count a
    // further notice.
    EXPECT_EQ(notices, 1);
    ASSERT_EQ(sm_prop_set_str(sid, P_FONT_NAME, ""), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(sid, P_FONT_NAME)), "9999");
}

} // namespace
