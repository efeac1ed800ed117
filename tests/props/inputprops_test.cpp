/*
 * inputprops_test.cpp - case conversion, minimum and maximum value texts
 * and the active state of widgets.
 */
#include <string>

#include "korv/bitop.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "props_fixture.h"

namespace {

// These property numbers are what the sm_prop_ calls take to pick a property, so they have to
// match the numbers the library itself uses.
enum { P_ACTIVE = 122, P_MINIMUM_VALUE = 308, P_MAXIMUM_VALUE = 309, P_CONVERT_CASE = 353 };
constexpr int WT_PUSH = 4;
// Both bits sit in an element's flags[1]. The tests mask with UPPER | LOWER (0x06) before
// comparing, so other bits in that byte cannot upset the result.
constexpr uint8_t UPPER = 0x02, LOWER = 0x04;

class InputPropsTest : public PropsTest {
  protected:
    // Building a std::string from a null pointer is undefined, so null becomes a visible word and
    // a failed get shows up as a plain mismatch.
    static std::string text_of(char *s) { return s ? s : "<null>"; }
};

TEST_F(InputPropsTest, ConvertCase)
{
    WIDGET_REC *w = builder->widget(2, 1, 8, "arr", 2);
    int wid = id_of(w);
    EXPECT_EQ(sm_prop_get_int(wid, P_CONVERT_CASE), 0);
    ASSERT_EQ(sm_prop_set_int(wid, P_CONVERT_CASE, 1), 0);
    for (int e = 0; e < 2; ++e)
        EXPECT_EQ(w->elements[e].flags[1] & (UPPER | LOWER), UPPER) << e;
    /* one element only */
    ASSERT_EQ(sm_prop_store_int(PROP_SPACE_API | PROP_F_ELEMENT, wid, 2, P_CONVERT_CASE, 0, 2), 0);
    // Item 2 of the store is elements[1], as items count from 1 and the array from 0. The first
    // element must therefore still be upper case.
    EXPECT_EQ(w->elements[0].flags[1] & (UPPER | LOWER), UPPER);
    EXPECT_EQ(w->elements[1].flags[1] & (UPPER | LOWER), LOWER);
    EXPECT_EQ(sm_prop_get_x_int(wid, 2, P_CONVERT_CASE), 2);
    /* any other value is mixed case, without an error */
    ASSERT_EQ(sm_prop_set_int(wid, P_CONVERT_CASE, 3), 0);
    for (int e = 0; e < 2; ++e)
        EXPECT_EQ(w->elements[e].flags[1] & (UPPER | LOWER), 0) << e;
    // The array has two elements, so asking for a third is an item error.
    EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API | PROP_F_ELEMENT, wid, 3, P_CONVERT_CASE, 0), PR_E_ITEM);
}

TEST_F(InputPropsTest, LimitsAreAPairOfTexts)
{
    WIDGET_REC *w = builder->widget(2, 1, 8, "n");
    int wid = id_of(w);
    ASSERT_EQ(sm_prop_set_str(wid, P_MINIMUM_VALUE, "1"), 0);
    ASSERT_EQ(sm_prop_set_str(wid, P_MAXIMUM_VALUE, "99"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_MINIMUM_VALUE)), "1");
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_MAXIMUM_VALUE)), "99");
    // Emptying one half of the pair must leave the other alone: the minimum reads back as "" and
    // not as null, and the maximum is still "99".
    ASSERT_EQ(sm_prop_set_str(wid, P_MINIMUM_VALUE, ""), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_MINIMUM_VALUE)), "");
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_MAXIMUM_VALUE)), "99");
    // A text of 253 characters is refused, and the "99" stored before has to survive the failure.
    EXPECT_EQ(sm_prop_set_str(wid, P_MAXIMUM_VALUE, std::string(253, '9').c_str()), PR_E_ERROR);
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_MAXIMUM_VALUE)), "99");
    w->elements[0].flags[1] |= 0x40; /* word-wrapped */
    EXPECT_EQ(sm_prop_set_str(wid, P_MAXIMUM_VALUE, "5"), PR_E_PROP);
}

TEST_F(InputPropsTest, ActiveIsTheInverseOfFocusProtection)
{
    // The hook is a lambda without captures, so the counter must be static to be reachable from
    // it. It is reset by hand because a static keeps its count if the test runs again in the same
    // process.
    static int state_notices;
    state_notices = 0;
    foundation_cells().ws_hook = [](int request, int, void *) {
        if (request == 1801)
            ++state_notices;
        return 0;
    };
    WIDGET_REC *w = builder->widget(2, 1, 8, "ok", 2);
    w->widget_type = WT_PUSH;
    int wid = id_of(w);
    EXPECT_EQ(sm_prop_get_int(wid, P_ACTIVE), 1);
    ASSERT_EQ(sm_prop_set_int(wid, P_ACTIVE, 0), 0);
    // Storing 0 without naming an element protects both elements, and the two notices expected
    // below match the two elements.
    EXPECT_NE(sm_bitop(w->elements[0].field_no, BIT_TST, N_TPROTECT), 0);
    EXPECT_NE(sm_bitop(w->elements[1].field_no, BIT_TST, N_TPROTECT), 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_ACTIVE), 0);
    EXPECT_EQ(state_notices, 2);
    /* a plain field has no active property */
    WIDGET_REC *f = builder->widget(4, 1, 8, "f");
    EXPECT_EQ(sm_prop_get_int(id_of(f), P_ACTIVE), PR_E_PROP);
}

} // namespace
