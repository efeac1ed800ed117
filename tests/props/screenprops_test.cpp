/*
 * screenprops_test.cpp - a screen's own properties on the fixture screen:
 * window style with its notices, border style, size limits, the
 * three-dimensional look, members, counts, names, visibility and buttons.
 */
#include <string>
#include <vector>

#include "korv/executive/exec.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "props_fixture.h"

namespace {

// Sets a screen's properties by number and checks the effects in three places: the value read
// back, the flags and fields of the screen record with its attached edits, and the notices sent to
// the window-system hook. Notices are kept as "request value" texts in one static list, which
// SetUp empties and which fills once a test has called record_ws. The tests begin with a screen of
// 24 lines and 80 columns, and the base class drops the hook again after each test.
enum {
    P_TITLE = 30,
    P_BORDER = 37,
    P_BORDER_STYLE = 38,
    P_TITLE_BAR = 40,
    P_RESIZEABLE = 41,
    P_NUMFLDS = 43,
    P_NUMGRPS = 44,
    P_FLDNUM = 45,
    P_NAME = 47,
    P_CONTROL_STRING = 52,
    P_VNLINES = 72,
    P_VNCOLMS = 73,
    P_VOFLINE = 74,
    P_HEIGHT = 76,
    P_HIDDEN = 123,
    P_MEMBER = 128,
    P_FORM_3D = 178,
    P_SCREEN_TYPE = 364,
    P_DEFAULT_BUTTON = 372,
};

// The hook is a lambda without captures and can reach static storage alone, so the list lives in a
// function and not in the test class.
std::vector<std::string> &seen()
{
    static std::vector<std::string> list;
    return list;
}

class ScreenPropsTest : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        seen().clear();
    }
    // Called in the middle of a test, so that earlier steps leave no entries. The object a notice
    // is about isn't recorded, just the request and its value.
    static void record_ws()
    {
        foundation_cells().ws_hook = [](int request, int value, void *) {
            seen().push_back(std::to_string(request) + " " + std::to_string(value));
            return 0;
        };
    }
};

// The record keeps the negative: a bit that is set means no title bar or not resizeable. That is
// why both read as 1 on a fresh screen and why writing 0 turns a bit on.
TEST_F(ScreenPropsTest, TitleBarAndResizeableAreInvertedFlags)
{
    int sid = screen_id();
    SCREEN_REC *s = builder->screen();
    EXPECT_EQ(sm_prop_get_int(sid, P_TITLE_BAR), 1);
    EXPECT_EQ(sm_prop_get_int(sid, P_RESIZEABLE), 1);
    record_ws();
    ASSERT_EQ(sm_prop_set_int(sid, P_TITLE_BAR, 0), 0);
    EXPECT_TRUE(s->flags & 0x40000);
    EXPECT_TRUE(s->flags & 0x200000);
    // Comparing whole lists checks the order and the number of the notices too.
    EXPECT_EQ(seen(), (std::vector<std::string>{"785 0", "3081 139"}));
    EXPECT_EQ(sm_prop_get_int(sid, P_TITLE_BAR), 0);

    // The edit is added first to show that it goes away: a screen that can't be resized keeps no
    // edit 8.
    builder->edit(s, 8, "on_resize");
    ASSERT_EQ(sm_prop_set_int(sid, P_RESIZEABLE, 0), 0);
    EXPECT_TRUE(s->flags & 0x10000);
    EXPECT_EQ(edit_find(&s->h.extensions, 8), nullptr);
}

// The style hangs on the border: without one a set fails with PR_E_PROP, and a get gives 0 even
// after style 3 had been set.
TEST_F(ScreenPropsTest, BorderStyleNeedsABorder)
{
    int sid = screen_id();
    EXPECT_EQ(sm_prop_set_int(sid, P_BORDER_STYLE, 3), PR_E_PROP);
    ASSERT_EQ(sm_prop_set_int(sid, P_BORDER, 1), 0);
    ASSERT_EQ(sm_prop_set_int(sid, P_BORDER_STYLE, 3), 0);
    EXPECT_EQ(sm_prop_get_int(sid, P_BORDER_STYLE), 3);
    EXPECT_EQ(sm_prop_set_int(sid, P_BORDER_STYLE, 16), PR_E_RANGE);
    ASSERT_EQ(sm_prop_set_int(sid, P_BORDER, 0), 0);
    EXPECT_EQ(sm_prop_get_int(sid, P_BORDER_STYLE), 0);
}

TEST_F(ScreenPropsTest, HeightStaysBetweenTheContentsAnd254)
{
    builder->widget(9, 0, 4, "low");
    int sid = screen_id();
    EXPECT_EQ(sm_prop_get_int(sid, P_HEIGHT), 24);
    EXPECT_EQ(sm_prop_set_int(sid, P_HEIGHT, 9), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(sid, P_HEIGHT, 255), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(sid, P_HEIGHT, 10), 0);
    EXPECT_EQ(builder->screen()->lines, 10);
    EXPECT_EQ(builder->screen()->columns, 80);
    EXPECT_EQ(sm_prop_get_int(sid, P_HEIGHT), 10);
}

TEST_F(ScreenPropsTest, ViewportValuesRoundTripThroughTheDisplay)
{
    int sid = screen_id();
    SCREEN_REC *s = builder->screen();
    // An accepting hook stands for the display that viewport changes go through.
    foundation_cells().ws_hook = [](int, int, void *) { return 0; };
    /* no viewport: the whole screen from its own position */
    EXPECT_EQ(sm_prop_get_int(sid, P_VNLINES), 24);
    EXPECT_EQ(sm_prop_get_int(sid, P_VOFLINE), 0);
    ASSERT_EQ(sm_prop_set_int(sid, P_VNLINES, 10), 0);
    // Top and bottom are both part of the viewport, hence the 1: ten lines from 0 end at 9.
    EXPECT_EQ(s->vp_bottom - s->vp_top + 1, 10);
    EXPECT_EQ(sm_prop_get_int(sid, P_VNLINES), 10);
    ASSERT_EQ(sm_prop_set_int(sid, P_VOFLINE, 5), 0);
    // A new offset moves the viewport and keeps its size: from top 5, ten lines reach down to 14.
    EXPECT_EQ(s->vp_top, 5);
    EXPECT_EQ(sm_prop_get_int(sid, P_VOFLINE), 5);
    EXPECT_EQ(sm_prop_get_int(sid, P_VNLINES), 10);
    ASSERT_EQ(sm_prop_set_int(sid, P_VNCOLMS, 20), 0);
    EXPECT_EQ(sm_prop_get_int(sid, P_VNCOLMS), 20);
    EXPECT_EQ(sm_prop_get_int(sid, P_VOFLINE), 5);
}

// 106 reads as "take it from the application" and is the answer when the screen has no setting of
// its own. Setting 106 therefore removes edit 91 and stores nothing, while 0 and 1 are kept as the
// screen's own choice.
TEST_F(ScreenPropsTest, ThreeDimensionalLookDefaultsToTheApplication)
{
    int sid = screen_id();
    EXPECT_EQ(sm_prop_get_int(sid, P_FORM_3D), 106);
    ASSERT_EQ(sm_prop_set_int(sid, P_FORM_3D, 0), 0);
    EXPECT_EQ(sm_prop_get_int(sid, P_FORM_3D), 0);
    ASSERT_EQ(sm_prop_set_int(sid, P_FORM_3D, 1), 0);
    EXPECT_EQ(sm_prop_get_int(sid, P_FORM_3D), 1);
    EXPECT_EQ(sm_prop_set_int(sid, P_FORM_3D, 5), PR_E_PROP_VAL);
    ASSERT_EQ(sm_prop_set_int(sid, P_FORM_3D, 106), 0);
    EXPECT_EQ(edit_find(&builder->screen()->h.extensions, 91), nullptr);
    EXPECT_EQ(sm_prop_get_int(sid, sm_prop_name_to_id("three_d")), 106);
}

// Members are whole widgets, counted from 1, so items 0 and 3 fail with two widgets. Fields are
// counted by element: one for a and two for b make 3.
TEST_F(ScreenPropsTest, MembersCountsAndName)
{
    WIDGET_REC *a = builder->widget(1, 0, 4, "a");
    WIDGET_REC *b = builder->widget(2, 0, 4, "b", 2);
    int sid = screen_id();
    EXPECT_EQ(sm_prop_get_m_int(sid, P_MEMBER, 1), id_of(a));
    EXPECT_EQ(sm_prop_get_m_int(sid, P_MEMBER, 2), id_of(b));
    EXPECT_EQ(sm_prop_get_m_int(sid, P_MEMBER, 3), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_get_m_int(sid, P_MEMBER, 0), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_get_int(sid, P_NUMFLDS), 3);
    EXPECT_EQ(sm_prop_get_int(sid, P_NUMGRPS), 0);
    // No field is current yet, so the property has no answer.
    EXPECT_EQ(sm_prop_get_int(sid, P_FLDNUM), PR_E_PROP);
    // The second element of b comes after a's one field and b's first, which makes it number 3.
    builder->screen()->cur_field = &b->elements[1];
    EXPECT_EQ(sm_prop_get_int(sid, P_FLDNUM), 3);
    EXPECT_EQ(sm_prop_set_str(sid, P_NAME, ""), PR_E_PROP_VAL);
    ASSERT_EQ(sm_prop_set_str(sid, P_NAME, "other.scr"), 0);
    EXPECT_STREQ(sm_prop_get_str(sid, P_NAME), "other.scr");
}

TEST_F(ScreenPropsTest, HiddenTitleAndControlStrings)
{
    int sid = screen_id();
    SCREEN_REC *s = builder->screen();
    record_ws();
    ASSERT_EQ(sm_prop_set_int(sid, P_HIDDEN, 1), 0);
    // Hiding shows in two places, an attribute bit and a flag bit, so code that changes one by
    // hand leaves the other behind.
    EXPECT_TRUE(s->attribute & 8);
    EXPECT_TRUE(s->flags & 0x800);
    ASSERT_EQ(sm_prop_set_int(sid, P_HIDDEN, 0), 0);
    EXPECT_FALSE(s->attribute & 8);
    ASSERT_EQ(sm_prop_set_str(sid, P_TITLE, "Orders"), 0);
    // One notice for each of the three sets, in their order: hide, show, title.
    EXPECT_EQ(seen(), (std::vector<std::string>{"779 0", "780 0", "781 0"}));
    EXPECT_STREQ(sm_prop_get_str(sid, P_TITLE), "Orders");

    // The item of a control string is a key's number and not a position in a list; 0 is no key.
    EXPECT_EQ(sm_prop_set_m_str(sid, P_CONTROL_STRING, 0, "^x"), PR_E_PROP_ITEM);
    ASSERT_EQ(sm_prop_set_m_str(sid, P_CONTROL_STRING, 0x6002, "^jm_list"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(sid, P_CONTROL_STRING, 0x6002), "^jm_list");
    /* the executive owns the table; a screen freed here leaves it behind */
    ctrl_table_free(static_cast<CTRL_ENTRY *>(s->ctrl_table));
    s->ctrl_table = nullptr;
}

TEST_F(ScreenPropsTest, ButtonsAndScreenTypeNeedTheirLayers)
{
    WIDGET_REC *text = builder->widget(1, 0, 4, "text");
    WIDGET_REC *ok = builder->widget(3, 0, 4, "ok");
    // Type 4 is what makes the widget acceptable as a default button; the widget left with its
    // plain type is refused further down.
    ok->widget_type = 4;
    int sid = screen_id();
    EXPECT_EQ(sm_prop_get_int(sid, P_DEFAULT_BUTTON), 0);
    // The button is given by an edit on the screen here and not by a set, so the get has to find
    // the widget from the edit.
    builder->edit_bytes(builder->screen(), 13, {0, 2, 0, 1});
    EXPECT_EQ(sm_prop_get_int(sid, P_DEFAULT_BUTTON), id_of(ok));
    EXPECT_EQ(sm_prop_set_int(sid, P_DEFAULT_BUTTON, id_of(text)), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_prop_set_int(sid, P_DEFAULT_BUTTON, 0), 0);
    EXPECT_EQ(sm_prop_get_int(sid, P_DEFAULT_BUTTON), 0);
    EXPECT_EQ(builder->screen()->default_button, 0);
    // The property speaks in object ids, but the record keeps a field number and an occurrence, so
    // the id is translated both ways.
    EXPECT_EQ(sm_prop_set_int(sid, P_DEFAULT_BUTTON, id_of(ok)), 0);
    EXPECT_EQ(sm_prop_get_int(sid, P_DEFAULT_BUTTON), id_of(ok));
    EXPECT_EQ(builder->screen()->default_button, widget_fldno(ok));
    EXPECT_EQ(builder->screen()->default_button_occ, 1);

    EXPECT_EQ(sm_prop_get_int(sid, P_SCREEN_TYPE), PR_E_PROP);
    // The screen type exists as a property once this hook is installed; before that the get
    // answers PR_E_PROP.
    hook_cells().xa_hook = [](int, void *) { return 0; };
    EXPECT_EQ(sm_prop_get_int(sid, P_SCREEN_TYPE), 100);
}

} // namespace
