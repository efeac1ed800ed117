/*
 * colourprops_test.cpp - colours and display attributes of screens,
 * widgets, static labels and group widgets on the fixture screen: colour
 * kinds and names, numbers and single video bits, the screen's border and
 * background, occurrences of a widget and the password character.
 */
#include <cstring>
#include <string>

#include "korv/model/displayattrs.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "props_fixture.h"

namespace {

enum {
    P_FG_TYPE = 10,
    P_FG_NAME = 11,
    P_FG_NUM = 12,
    P_BG_TYPE = 13,
    P_BG_NAME = 14,
    P_BG_NUM = 15,
    P_UNDERLINE = 16,
    P_BLINK = 17,
    P_DIM = 18,
    P_REVERSE = 19,
    P_ATTRIB = 20,
    P_PASSWORD_FIELD = 21,
    P_PASSWORD_CHAR = 22,
    P_BORDER_FG_NUM = 33,
    P_BORDER_BG_NAME = 35,
    P_BORDER_BG_NUM = 36,
};
constexpr int ED_FG = 83, ED_PASSWORD = 97;

class ColourPropsTest : public PropsTest {
  protected:
    static std::string text_of(char *s) { return s ? s : "<null>"; }
};

TEST_F(ColourPropsTest, NamesSetNumbersAndNumbersReadAsNames)
{
    WIDGET_REC *w = builder->widget(2, 1, 8, "f");
    int wid = id_of(w);
    ASSERT_EQ(sm_prop_set_str(wid, P_FG_NAME, "Brightred"), 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_FG_NUM), 132);
    EXPECT_EQ(sm_prop_set_str(wid, P_FG_NAME, "brightred"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_get_int(wid, P_FG_NUM), 132);
    ASSERT_EQ(sm_prop_set_str(wid, P_BG_NAME, "White"), 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_BG_NUM), 1792);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_BG_NAME)), "White");
    ASSERT_EQ(sm_prop_set_str(wid, P_BG_NAME, "Container"), 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_BG_NUM), 16384);
    /* the foreground survives the background changes */
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_FG_NAME)), "Brightred");
    /* a foreground name is not a background one */
    EXPECT_EQ(sm_prop_set_str(wid, P_FG_NAME, "Container"), PR_E_PROP_VAL);
}

TEST_F(ColourPropsTest, ExtendedAndSchemeColoursHaveNoNumber)
{
    WIDGET_REC *w = builder->widget(2, 1, 8, "f");
    int wid = id_of(w);
    EXPECT_EQ(sm_prop_get_int(wid, P_FG_TYPE), 0);
    ASSERT_EQ(sm_prop_set_int(wid, P_FG_TYPE, 1), 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_FG_TYPE), 1);
    EXPECT_EQ(sm_prop_get_int(wid, P_FG_NUM), PR_E_PROP);
    /* an extended colour keeps whatever name it is given */
    ASSERT_EQ(sm_prop_set_str(wid, P_FG_NAME, "Seagreen"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_FG_NAME)), "Seagreen");
    const char *name = nullptr;
    EXPECT_EQ(edit_color_kind(obj_ext_chain(w), ED_FG, &name), 1);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Seagreen");
    ASSERT_EQ(sm_prop_set_int(wid, P_FG_TYPE, 2), 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_FG_NUM), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(wid, P_FG_TYPE, 3), PR_E_PROP_VAL);
    /* back to basic: the edit is gone and the number applies again */
    ASSERT_EQ(sm_prop_set_int(wid, P_FG_TYPE, 0), 0);
    EXPECT_EQ(edit_color_kind(obj_ext_chain(w), ED_FG, &name), 0);
    EXPECT_GE(sm_prop_get_int(wid, P_FG_NUM), 0);
    /* an item is refused for the colour type and name of a widget */
    EXPECT_EQ(sm_prop_get_x_int(wid, 1, P_FG_TYPE), PR_E_ITEM);
}

TEST_F(ColourPropsTest, ScreenBitsWorkOnTheBorder)
{
    SCREEN_REC *s = builder->screen();
    int sid = screen_id();
    s->border_attribute = 7;
    ASSERT_EQ(sm_prop_set_int(sid, P_UNDERLINE, 5), 0);
    EXPECT_EQ(s->border_attribute & 32u, 32u);
    EXPECT_EQ(sm_prop_get_int(sid, P_UNDERLINE), 1);
    ASSERT_EQ(sm_prop_set_int(sid, P_UNDERLINE, 0), 0);
    EXPECT_EQ(s->border_attribute & 32u, 0u);
    ASSERT_EQ(sm_prop_set_int(sid, P_BORDER_FG_NUM, 4), 0);
    EXPECT_EQ(s->border_attribute & 0x87u, 4u);
    ASSERT_EQ(sm_prop_set_str(sid, P_BORDER_BG_NAME, "Blue"), 0);
    EXPECT_EQ(sm_prop_get_int(sid, P_BORDER_BG_NUM), 256);
    /* the screen's background number is its own attribute's, not the border's */
    ASSERT_EQ(sm_prop_set_int(sid, P_BG_NUM, 1024), 0);
    EXPECT_EQ(s->attribute & 0x8700u, 1024u);
    EXPECT_EQ(sm_prop_get_int(sid, P_BG_NUM), 1024);
    EXPECT_EQ(s->border_attribute & 0x700u, 256u);
    /* a screen has no foreground rows */
    EXPECT_EQ(sm_prop_get_int(sid, P_FG_NUM), PR_E_PROP);
}

TEST_F(ColourPropsTest, AttribHoldsBlankOnlyForWidgets)
{
    SCREEN_REC *s = builder->screen();
    WIDGET_REC *w = builder->widget(2, 1, 8, "f");
    REGION_REC *label = builder->region(4, 1, "Name:", 7 | 8 | 32);
    BOX_REC *box = builder->box(5, 1, 8, 20, 7 | 8);
    s->border_attribute = 7 | 8;
    w->elements[0].attribute = 7 | 8;
    EXPECT_EQ(sm_prop_get_int(id_of(label), P_ATTRIB), 7 | 32);
    EXPECT_EQ(sm_prop_get_int(id_of(box), P_ATTRIB), 7);
    EXPECT_EQ(sm_prop_get_int(screen_id(), P_ATTRIB), 7);
    EXPECT_EQ(sm_prop_get_int(id_of(w), P_ATTRIB) & 8, 8);
    /* single bits of a label and a box */
    EXPECT_EQ(sm_prop_get_int(id_of(label), P_UNDERLINE), 1);
    ASSERT_EQ(sm_prop_set_int(id_of(label), P_REVERSE, 1), 0);
    EXPECT_EQ(label->attribute & 16u, 16u);
    ASSERT_EQ(sm_prop_set_int(id_of(box), P_DIM, 1), 0);
    EXPECT_EQ(box->attribute & 4096u, 4096u);
    ASSERT_EQ(sm_prop_set_str(id_of(box), P_BG_NAME, "Green"), 0);
    EXPECT_EQ(box->attribute & 0x700u, 512u);
}

TEST_F(ColourPropsTest, WidgetSetsReachEveryElementOrOne)
{
    WIDGET_REC *w = builder->widget(2, 1, 8, "arr", 3);
    int wid = id_of(w);
    ASSERT_EQ(sm_prop_set_int(wid, P_BLINK, 1), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(field_attr_resolve(&w->elements[i]) & 64u, 64u) << i;
    /* one element through the element form */
    ASSERT_EQ(sm_prop_set_int(wid, P_BLINK, 0), 0);
    ASSERT_EQ(sm_prop_store_int(PROP_SPACE_API | PROP_F_ELEMENT, wid, 2, P_BLINK, 0, 1), 0);
    EXPECT_EQ(field_attr_resolve(&w->elements[0]) & 64u, 0u);
    EXPECT_EQ(field_attr_resolve(&w->elements[1]) & 64u, 64u);
    EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API | PROP_F_ELEMENT, wid, 4, P_BLINK, 0), PR_E_ITEM);
    /* an occurrence shown in an element gets an override */
    ASSERT_EQ(sm_prop_set_x_int(wid, 3, P_REVERSE, 1), 0);
    EXPECT_EQ(w->elements[2].attr_override & 16u, 16u);
    EXPECT_EQ(sm_prop_get_x_int(wid, 3, P_REVERSE), 1);
    /* an occurrence cannot take the inherited colours */
    EXPECT_EQ(sm_prop_set_x_int(wid, 3, P_BG_NUM, 16384), PR_E_PROP);
}

TEST_F(ColourPropsTest, PasswordCharacter)
{
    WIDGET_REC *w = builder->widget(2, 1, 8, "pw");
    int wid = id_of(w);
    ASSERT_EQ(sm_prop_set_str(wid, P_PASSWORD_CHAR, "*x"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_PASSWORD_CHAR)), "*");
    /* a blank first character removes the edit */
    ASSERT_EQ(sm_prop_set_str(wid, P_PASSWORD_CHAR, "  x"), 0);
    int length = 0;
    EXPECT_EQ(edit_find_len(obj_ext_chain(w), ED_PASSWORD, &length), nullptr);
    /* password_field is the BLANK bit */
    ASSERT_EQ(sm_prop_set_int(wid, P_PASSWORD_FIELD, 1), 0);
    EXPECT_EQ(field_attr_resolve(&w->elements[0]) & 8u, 8u);
    EXPECT_EQ(sm_prop_get_int(wid, P_PASSWORD_FIELD), 1);
}

} // namespace
