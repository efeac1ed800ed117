/* Inquiry: engine-wide integers and texts, screen codes, field shape. */
#include <cstring>
#include <string>

#include "data_fixture.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/inquiry.h"
#include "korv/model/numbers.h"
#include "korv/model/screenstack.h"
#include "screen_builder.h"

namespace {
class Inquiry : public DataTest {
  protected:
    void SetUp() override
    {
        DataTest::SetUp();
    }
};

TEST_F(Inquiry, SettableIntegersAndTheUnansweredCodes)
{
    // Codes that answer -1: negative ones, 12, which is the first past the settable integers, and
    // several between and beyond the field and screen codes.
    struct Case {
        int code, answer;
    } cases[] = {{-1, -1}, {12, -1}, {16383, -1}, {16392, -1}, {16395, -1}, {16639, -1}, {16661, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(sm_inquire(c.code), c.answer) << c.code;
    EXPECT_EQ(sm_iset(12, 1), -1);
    EXPECT_EQ(sm_iset(-1, 1), -1);
    // Codes 0 to 11 can be set, and sm_iset answers the value from before, here 0. Insert mode and
    // add mode are left out; insert mode has its own test below. Adding 40 to the code gives each
    // a different value, so two codes sharing one integer would show.
    for (int code = 0; code < 12; ++code) {
        if (code == I_INSMODE || code == I_ADDMODE)
            continue;
        EXPECT_EQ(sm_iset(code, 40 + code), 0) << code;
        EXPECT_EQ(sm_inquire(code), 40 + code) << code;
    }
    /* The selection integers are the window stack's own. */
    EXPECT_EQ(window_state().touched, 47);
    // 47 and 49 are what the loop stored under codes 7 and 9, read here straight from the window
    // stack's state.
    EXPECT_EQ(window_state().no_select_processing, 49);
    /* Without a screen: no fields, no current field, no screen codes. */
    EXPECT_EQ(sm_inquire(I_NUMFLDS), -1);
    EXPECT_EQ(sm_inquire(I_FLDNO), -1);
    EXPECT_EQ(sm_inquire(16646), -1);
    EXPECT_EQ(sm_inquire(I_INZOOM_CODE), 0);
    static int bound = 7;
    // The binding takes an address, so the integer is static and stays valid after the test
    // returns.
    inquiry_bind(I_NLINES, &bound);
    EXPECT_EQ(sm_inquire(I_NLINES), 7);
}

// The test's name says less than its calls: 5 has its low bit set and still toggles nothing.
// Setting 1 while the mode is 0 calls the toggle once and answers the old 0; setting 1 again
// answers 1 and leaves the toggle alone.
TEST_F(Inquiry, InsertModeChangesOnlyByItsLowBit)
{
    static int toggles = 0;
    toggles = 0;
    inquiry_cells().insert_toggle = [] { /* as data entry toggles it */
        int &mode = *inquiry_int(I_INSMODE);
        mode ^= 1;
        ++toggles;
        return mode;
    };
    EXPECT_EQ(sm_iset(I_INSMODE, 5), 0);
    EXPECT_EQ(toggles, 0);
    EXPECT_EQ(sm_iset(I_INSMODE, 1), 0);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(sm_inquire(I_INSMODE), 1);
    EXPECT_EQ(sm_iset(I_INSMODE, 1), 1);
    EXPECT_EQ(toggles, 1);
}

TEST_F(Inquiry, ScreenCodesOfTheCurrentScreen)
{
    ScreenBuilder sb(12, 50);
    sb.widget(1, 1, 4, "a");
    sb.widget(2, 1, 4, "b");
    model().current_screen = sb.screen();
    SCREEN_REC *s = sb.screen();
    // The first answers below follow from these numbers: 4 and 6 are the origin 3, 4 plus the
    // viewport's 1, 2. The sizes count both ends, 8 - 1 + 1 = 8 lines and 30 - 2 + 1 = 29 columns.
    s->origin_line = 3;
    s->origin_column = 4;
    s->vp_top = 1;
    s->vp_left = 2;
    s->vp_bottom = 8;
    s->vp_right = 30;
    s->border_style = 0;
    struct Case {
        int code, answer;
    } cases[] = {
        {16640, 4}, {16641, 6}, {16642, 8}, {16643, 29}, {16644, 1}, {16645, 2}, {16646, 12},
        {16647, 50}, {16650, 2}, {16651, 0}, {16653, -1}, {16655, -1}, {16659, 8}, {16660, 30},
        {I_NUMFLDS, 2}, {I_FLDNO, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sm_inquire(c.code), c.answer) << c.code;
    // The answer is 3, so the 0x80 bit is not part of it. With style 0 the same code answered -1.
    s->border_style = 0x83;
    EXPECT_EQ(sm_inquire(16653), 3);
    // Index 1 of the table is field number 2, as numbers start at 1.
    s->cur_field = s->fields[1];
    EXPECT_EQ(sm_inquire(I_FLDNO), 2);
    // The builder ends with this scope, so its screen must not stay current.
    model().current_screen = nullptr;
}

TEST_F(Inquiry, FieldShapeOfPlainFieldsAndArrays)
{
    ScreenBuilder sb(12, 50);
    sb.widget(1, 1, 6, "plain");
    // The plain field is number 1 and the array's three elements are 2 to 4. Field 3 is thus the
    // second element and answers 2 for code 16389, while 7 and 9 below name no field.
    WIDGET_REC *arr = sb.widget(3, 5, 4, "arr", 3, 2, 1);
    model().current_screen = sb.screen();
    struct Case {
        int code, answer;
    } plain[] = {
        {16384, 1}, {16385, 1}, {16387, 6}, {16388, 1}, {16389, 1}, {16390, 6}, {16391, 0},
        {16393, 0}, {16394, -1}, {16395, -1}, {16396, 1}, {16397, -1}, {16398, 0}, {16400, -1},
        {16406, -1}, {16383, -1},
    };
    for (const Case &c : plain)
        EXPECT_EQ(sm_finquire(1, c.code), c.answer) << c.code;
    EXPECT_EQ(sm_finquire(3, 16389), 2);
    EXPECT_EQ(sm_finquire(2, 16398), 1);
    EXPECT_EQ(sm_finquire(2, 16399), 2);
    EXPECT_EQ(sm_finquire(2, 16388), 3);
    EXPECT_EQ(sm_finquire(9, 16384), -1);
    // With this widget type the code that gave 6 for the plain field answers 0.
    arr->widget_type = 6;
    EXPECT_EQ(sm_finquire(2, 16387), 0);
    EXPECT_EQ(std::string(sm_name(2)), "arr");
    EXPECT_EQ(std::string(sm_name(7)), "");
    model().current_screen = nullptr;
}

TEST_F(Inquiry, TextsAnswerAndChange)
{
    EXPECT_EQ(std::string(sm_pinquire(256)), "yY");
    char comma[] = ",";
    sm_pset(258, comma);
    EXPECT_EQ(std::string(sm_pinquire(258)), ",");
    char no[] = "nN";
    char *answer = sm_pset(257, no);
    EXPECT_EQ(std::string(answer), "nN");
    // This text belongs to the current screen; there is none yet, so the answer is null.
    EXPECT_EQ(sm_pinquire(513), nullptr);
    ScreenBuilder sb(5, 20);
    sb.edit(sb.screen(), 36, "The title");
    model().current_screen = sb.screen();
    char name[] = "renamed";
    sm_pset(513, name);
    EXPECT_EQ(std::string(sm_pinquire(513)), "renamed");
    // From 768 on the code is 768 plus the number of an edit of the current screen. Edit 36 was
    // added above, and 37, which the screen lacks, answers null.
    EXPECT_EQ(std::string(sm_pinquire(768 + 36)), "The title");
    EXPECT_EQ(sm_pinquire(768 + 37), nullptr);
    char title[] = "Another";
    sm_pset(768 + 36, title);
    EXPECT_EQ(std::string(sm_pinquire(768 + 36)), "Another");
    char term[] = "a-terminal-name-longer-than-twenty-nine-characters";
    sm_pset(16384, term);
    // This text is cut to 29 characters.
    EXPECT_EQ(std::string(sm_pinquire(16384)).size(), 29u);
    EXPECT_EQ(sm_pinquire(999), nullptr);
    model().current_screen = nullptr;
}

TEST_F(Inquiry, TheMouseIsAskedThroughItsState)
{
    // Until a mouse state is supplied, the inquiry answers -1 and the form name is empty.
    EXPECT_EQ(sm_ms_inquire(101), -1);
    EXPECT_STREQ(sm_mus_form(), "");
    static MOUSE_STATE m{};
    ScreenBuilder sb(5, 20);
    sb.screen()->origin_line = 2;
    sb.screen()->origin_column = 3;
    m.line = 5;
    m.column = 9;
    m.modifiers[2] = 1;
    m.first_button = 1;
    m.buttons[1] = 1;
    m.screen = sb.screen();
    inquiry_cells().mouse = [] { return static_cast<const MOUSE_STATE *>(&m); };
    // Codes 107 and 108 give the position within the screen, the mouse's 5 and 9 less the origin's
    // 2 and 3. The answer 4 for code 103 fits bit 2 for modifiers[2].
    struct Case {
        int code, answer;
    } cases[] = {{101, 5}, {102, 9}, {103, 4}, {104, 5}, {105, -1}, {106, -1}, {107, 3}, {108, 6}, {109, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(sm_ms_inquire(c.code), c.answer) << c.code;
}
} // namespace
