/*
 * boxprops_test.cpp - group widgets: the rows each form of a group widget
 * has, and the justification, label, status-line and name rows.
 */
#include <string>
#include <vector>

#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "props_fixture.h"

namespace {

enum {
    P_MEMO3 = 3,
    P_FG_NUM = 12,
    P_BG_NUM = 15,
    P_NAME = 47,
    P_START_ROW = 100,
    P_START_COLUMN = 101,
    P_END_ROW = 102,
    P_END_COLUMN = 103,
    P_ENTRY_FUNCTION = 50,
    P_STATUS_LINE_TEXT = 60,
    P_TOOLTIP = 66,
    P_JUSTIFICATION = 300,
    P_LABEL = 303,
    P_COMMENTS = 368,
};
enum { ED_LABEL = 70, ED_STATUS = 6, ED_COMMENTS = 58 };
enum : uint32_t { SCR_CHANGED = 0x200000 };

class BoxPropsTest : public PropsTest {
  protected:
    static std::string text_of(const char *s) { return s ? s : "<null>"; }
    static std::string edit_text(BOX_REC *b, int type)
    {
        return text_of(reinterpret_cast<const char *>(edit_find_len(&b->h.extensions, type, nullptr)));
    }
};

int g_notice_request;
void *g_notice_object;

} // namespace

TEST_F(BoxPropsTest, EachFormHasOnlyItsRows)
{
    BOX_REC *box = builder->box(2, 1, 6, 20);
    int bid = id_of(box);
    /* which forms a property exists for: a set of a valid value either works
       or answers PR_E_PROP */
    struct Case {
        int prop;
        const char *value;
        uint32_t allowed; /* form flags for which the row exists; 1 the horizontal line */
    };
    const uint32_t HLINE = 1;
    const uint32_t ALL = HLINE | BX_VERTICAL | BX_BOX | BX_LAYOUT | BX_GRID | BX_CHART | BX_CONTAINER;
    const Case cases[] = {
        {P_MEMO3, "note", ALL},
        {P_COMMENTS, "why", ALL},
        {P_ENTRY_FUNCTION, "enter", BX_GRID},
        {P_TOOLTIP, "tip", BX_CHART},
        {P_STATUS_LINE_TEXT, "status", BX_GRID},
        {P_LABEL, "Totals", BX_BOX | BX_GRID | BX_CHART | BX_LAYOUT},
        {P_JUSTIFICATION, "2", BX_BOX | BX_CHART},
        {P_FG_NUM, "1", ALL & ~BX_CONTAINER},
        {P_BG_NUM, "256", ALL},
    };
    const uint32_t forms[] = {0, BX_VERTICAL, BX_BOX, BX_LAYOUT, BX_GRID, BX_CHART, BX_CONTAINER};
    for (uint32_t form : forms) {
        box->box_flags = form;
        uint32_t bit = form ? form : HLINE;
        for (const Case &c : cases) {
            int rc = sm_prop_set_str(bid, c.prop, c.value);
            if (c.allowed & bit)
                EXPECT_EQ(rc, 0) << "form " << form << " prop " << c.prop;
            else
                EXPECT_EQ(rc, PR_E_PROP) << "form " << form << " prop " << c.prop;
        }
    }
    /* the texts went to the edits the rows name */
    EXPECT_EQ(edit_text(box, 27 + 2), "note");
    EXPECT_EQ(edit_text(box, ED_LABEL), "Totals");
    EXPECT_EQ(edit_text(box, ED_STATUS), "status");
    box->box_flags = BX_GRID;
    EXPECT_EQ(text_of(sm_prop_get_str(bid, P_ENTRY_FUNCTION)), "enter");
    /* the vertical-line flag decides before the others */
    box->box_flags = BX_VERTICAL | BX_GRID;
    EXPECT_EQ(text_of(sm_prop_get_str(bid, P_ENTRY_FUNCTION)), "<null>");
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
}

TEST_F(BoxPropsTest, JustificationKeepsTheOtherFlags)
{
    BOX_REC *box = builder->box(2, 1, 6, 20);
    int bid = id_of(box);
    const uint32_t base = box->box_flags;
    struct Case {
        int value;
        uint32_t bits; /* justification bits after the set */
    };
    const Case cases[] = {{2, 0x04}, {0, 0x02}, {1, 0}, {2, 0x04}};
    for (const Case &c : cases) {
        ASSERT_EQ(sm_prop_set_int(bid, P_JUSTIFICATION, c.value), 0) << c.value;
        EXPECT_EQ(box->box_flags, base | c.bits) << c.value;
        EXPECT_EQ(sm_prop_get_int(bid, P_JUSTIFICATION), c.value);
    }
    /* values outside 0 to 2 change nothing */
    for (int bad : {3, -1}) {
        EXPECT_EQ(sm_prop_set_int(bid, P_JUSTIFICATION, bad), PR_E_PROP_VAL) << bad;
        EXPECT_EQ(box->box_flags, base | 0x04u) << bad;
    }
}

TEST_F(BoxPropsTest, LabelAndJustificationTellTheWindowSystem)
{
    BOX_REC *box = builder->box(2, 1, 6, 20);
    int bid = id_of(box);
    builder->screen()->flags &= ~SCR_CHANGED;
    g_notice_request = 0;
    g_notice_object = nullptr;
    foundation_cells().ws_hook = [](int request, int, void *data) {
        if (request == 3846 || request == 3848) {
            g_notice_request = request;
            g_notice_object = data;
        }
        return 0;
    };
    ASSERT_EQ(sm_prop_set_str(bid, P_LABEL, "Totals"), 0);
    EXPECT_EQ(g_notice_request, 3846);
    EXPECT_EQ(g_notice_object, box);
    EXPECT_NE(builder->screen()->flags & SCR_CHANGED, 0u);
    EXPECT_EQ(text_of(sm_prop_get_str(bid, P_LABEL)), "Totals");
    ASSERT_EQ(sm_prop_set_int(bid, P_JUSTIFICATION, 0), 0);
    EXPECT_EQ(g_notice_request, 3848);
    /* a refused value tells nothing */
    g_notice_request = 0;
    EXPECT_EQ(sm_prop_set_int(bid, P_JUSTIFICATION, 7), PR_E_PROP_VAL);
    EXPECT_EQ(g_notice_request, 0);
}

TEST_F(BoxPropsTest, NameAndCommentsOfAGroupWidget)
{
    BOX_REC *box = builder->box(2, 1, 6, 20);
    BOX_REC *other = builder->box(8, 1, 8, 20);
    int bid = id_of(box);
    ASSERT_EQ(sm_prop_set_str(bid, P_NAME, "frame1"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(bid, P_NAME)), "frame1");
    /* a name another object holds is refused and the old one stays */
    EXPECT_NE(sm_prop_set_str(id_of(other), P_NAME, "frame1"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(id_of(other), P_NAME)), "");
    /* comments: element n is the n-th comment, 0 and 1 the first */
    ASSERT_EQ(sm_prop_set_m_str(bid, P_COMMENTS, 1, "first"), 0);
    ASSERT_EQ(sm_prop_set_m_str(bid, P_COMMENTS, 2, "second"), 0);
    EXPECT_EQ(text_of(sm_prop_get_m_str(bid, P_COMMENTS, 0)), "first");
    EXPECT_EQ(text_of(sm_prop_get_m_str(bid, P_COMMENTS, 2)), "second");
}

TEST_F(BoxPropsTest, CornersResizeOrMoveByForm)
{
    builder->screen()->lines = 24;
    builder->screen()->columns = 80;
    BOX_REC *box = builder->box(2, 1, 6, 20);
    int bid = id_of(box);
    EXPECT_EQ(sm_prop_get_int(bid, P_START_ROW), 3);
    EXPECT_EQ(sm_prop_get_int(bid, P_END_COLUMN), 21);
    struct Case {
        uint32_t form;
        int prop, value;
        int rc;
        int top, left, bottom, right; /* corners after the set, 0-based */
    };
    const Case cases[] = {
        /* a box resizes along both axes */
        {BX_BOX, P_START_ROW, 2, 0, 1, 1, 6, 20},
        {BX_BOX, P_END_COLUMN, 31, 0, 2, 1, 6, 30},
        {BX_BOX, P_START_COLUMN, 5, 0, 2, 4, 6, 20},
        {BX_BOX, P_START_ROW, 9, PR_E_RANGE, 2, 1, 6, 20},
        {BX_BOX, P_END_ROW, 25, PR_E_RANGE, 2, 1, 6, 20},
        /* a grid moves along both axes, keeping its size */
        {BX_GRID, P_START_ROW, 9, 0, 8, 1, 12, 20},
        {BX_GRID, P_END_COLUMN, 31, 0, 2, 11, 6, 30},
        {BX_GRID, P_START_ROW, 21, PR_E_RANGE, 2, 1, 6, 20},
        {BX_GRID, P_END_ROW, 4, PR_E_RANGE, 2, 1, 6, 20},
        /* a vertical line resizes along rows and moves along columns */
        {BX_VERTICAL, P_END_ROW, 11, 0, 2, 5, 10, 5},
        {BX_VERTICAL, P_START_COLUMN, 3, 0, 2, 2, 6, 2},
        /* a horizontal line moves along rows and keeps its flags */
        {0, P_START_ROW, 11, 0, 10, 1, 10, 20},
        /* rows a form does not have */
        {0, P_END_ROW, 5, PR_E_PROP, 2, 1, 2, 20},
        {BX_VERTICAL, P_END_COLUMN, 5, PR_E_PROP, 2, 5, 6, 5},
        {BX_LAYOUT, P_START_COLUMN, 5, PR_E_PROP, 2, 1, 6, 20},
    };
    for (const Case &c : cases) {
        /* lines are one row or one column wide */
        box->top = 2, box->left = 1, box->bottom = 6, box->right = 20;
        if (c.form == BX_VERTICAL)
            box->left = box->right = 5;
        else if (c.form == 0)
            box->bottom = 2;
        box->box_flags = c.form;
        EXPECT_EQ(sm_prop_set_int(bid, c.prop, c.value), c.rc) << c.form << " " << c.prop << " " << c.value;
        EXPECT_EQ((std::vector<int>{box->top, box->left, box->bottom, box->right}),
                  (std::vector<int>{c.top, c.left, c.bottom, c.right}))
            << c.form << " " << c.prop << " " << c.value;
        EXPECT_EQ(box->box_flags, c.form);
    }
}

TEST_F(BoxPropsTest, MovedGroupWidgetKeepsTheScreensOrder)
{
    builder->screen()->lines = 24;
    builder->screen()->columns = 80;
    BOX_REC *upper = builder->box(2, 1, 4, 20);
    BOX_REC *lower = builder->box(8, 1, 10, 20);
    ASSERT_EQ(builder->screen()->boxes, upper);
    upper->box_flags = BX_GRID;
    ASSERT_EQ(sm_prop_set_int(id_of(upper), P_START_ROW, 15), 0);
    EXPECT_EQ(builder->screen()->boxes, lower);
    EXPECT_EQ(lower->next, upper);
    EXPECT_EQ(upper->next, nullptr);
}
