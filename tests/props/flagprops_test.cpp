/*
 * flagprops_test.cpp - a widget's flag bits as yes/no properties: whole
 * widget, one element or one occurrence, the widget-type masks, the
 * inverted autotab and the always-applied all_protect.
 */
#include "korv/bitop.h"
#include "korv/model/objects.h"
#include "props_fixture.h"

namespace {

enum { P_AUTOTAB = 126, P_REQUIRED = 348, P_ALL_PROTECT = 352, P_INPUT_PROTECTION = 327 };
constexpr int WT_PUSH = 4;

class FlagPropsTest : public PropsTest {
  protected:
    /* The model's own reading of one element's bit. */
    static int bit(WIDGET_REC *w, int element, int n) { return sm_bitop(w->elements[element - 1].field_no, BIT_TST, n); }
};

TEST_F(FlagPropsTest, WholeWidgetOneElementOrOneOccurrence)
{
    WIDGET_REC *w = builder->widget(2, 1, 8, "arr", 3);
    int wid = id_of(w);
    EXPECT_EQ(sm_prop_get_int(wid, P_REQUIRED), 0);
    ASSERT_EQ(sm_prop_set_int(wid, P_REQUIRED, 1), 0);
    for (int e = 1; e <= 3; ++e)
        EXPECT_NE(bit(w, e, N_REQD), 0) << e;
    EXPECT_EQ(sm_prop_get_int(wid, P_REQUIRED), 1);
    ASSERT_EQ(sm_prop_store_int(PROP_SPACE_API | PROP_F_ELEMENT, wid, 2, P_REQUIRED, 0, 0), 0);
    EXPECT_EQ(bit(w, 2, N_REQD), 0);
    EXPECT_NE(bit(w, 1, N_REQD), 0);
    EXPECT_EQ(sm_prop_get_x_int(wid, 2, P_REQUIRED), 0);
    EXPECT_EQ(sm_prop_get_x_int(wid, 3, P_REQUIRED), 1);
    ASSERT_EQ(sm_prop_set_x_int(wid, 3, P_REQUIRED, 0), 0);
    EXPECT_EQ(bit(w, 3, N_REQD), 0);
    EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API | PROP_F_ELEMENT, wid, 4, P_REQUIRED, 0), PR_E_ITEM);
}

TEST_F(FlagPropsTest, TypeMasksAndInvertedAutotab)
{
    WIDGET_REC *w = builder->widget(2, 1, 8, "f");
    int wid = id_of(w);
    EXPECT_EQ(sm_prop_get_int(wid, P_AUTOTAB), 1);
    ASSERT_EQ(sm_prop_set_int(wid, P_AUTOTAB, 0), 0);
    EXPECT_NE(bit(w, 1, N_NOTAB), 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_AUTOTAB), 0);
    /* a push button has no required or input protection */
    WIDGET_REC *button = builder->widget(4, 1, 8, "ok");
    button->widget_type = WT_PUSH;
    EXPECT_EQ(sm_prop_get_int(id_of(button), P_REQUIRED), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(id_of(button), P_INPUT_PROTECTION, 1), PR_E_PROP);
    EXPECT_EQ(bit(button, 1, N_EPROTECT), 0);
}

TEST_F(FlagPropsTest, AllProtectIsAlwaysApplied)
{
    WIDGET_REC *w = builder->widget(2, 1, 8, "f", 2);
    int wid = id_of(w);
    ASSERT_EQ(sm_prop_set_int(wid, P_ALL_PROTECT, 1), 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_ALL_PROTECT), 1);
    /* one element loses a protection; setting 1 again reaches it although
     * the widget already reads 1 */
    sm_bitop(w->elements[1].field_no, BIT_CLR, N_EPROTECT);
    ASSERT_EQ(bit(w, 2, N_EPROTECT), 0);
    ASSERT_EQ(sm_prop_set_int(wid, P_ALL_PROTECT, 1), 0);
    EXPECT_NE(bit(w, 2, N_EPROTECT), 0);
}

} // namespace
