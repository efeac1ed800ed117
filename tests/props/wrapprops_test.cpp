/*
 * wrapprops_test.cpp - justification and word wrap of widgets.
 */
#include <string>
#include <vector>

#include "korv/wsrequests.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/wrap.h"
#include "props_fixture.h"

namespace {

// Sets justification and word wrap through the property calls and checks what that does to the
// widget records: flag bytes, edits, array information and the shown texts. A hook on the window
// system layer collects the notices the changes send, and the tests compare them with the change
// made. Justification is tried on an array with items held off the screen. Word wrap is followed
// from the question whether it applies at all, through switching it on and off, to a text wrapped
// over two elements.
enum { P_JUSTIFICATION = 300, P_WORD_WRAP = 354 };
enum { RW_WORD_WRAP_APPLIES = 31 };
constexpr int WT_PLAIN = 0, WT_SINGLE_LINE = 2, WT_MULTILINE = 3, WT_PUSH = 4;
// The two share the value 0x40 but live in different flag bytes: RIGHT is tested in flags[2] and
// WRAP in flags[1]. Using one with the other's byte would compile and test the wrong thing.
constexpr uint8_t RIGHT = 0x40, WRAP = 0x40;

// One call of the window system hook, with its arguments as they arrived.
struct Notice {
    int request;
    int value;
    void *object;
};
// The list is reached through a function, so the hook's lambda can use it without capturing
// anything.
std::vector<Notice> &notices()
{
    static std::vector<Notice> n;
    return n;
}

class WrapPropsTest : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        // The list is static and outlives a test, so notices of the one before are dropped here.
        notices().clear();
        // Just the two requests these tests look at are recorded. Others are answered with 0 as
        // well but leave no trace, so they cannot upset the counts.
        foundation_cells().ws_hook = [](int request, int value, void *object) {
            if (request == WSR_JUSTIFY || request == WSR_WIDGET_REBUILD)
                notices().push_back({request, value, object});
            return 0;
        };
    }
    // Built from the element's full length, so that the padding blanks take part in the
    // comparison.
    static std::string shown(WIDGET_REC *w, int element) { return std::string(w->elements[element].text, w->elem_length); }
    static bool has(WIDGET_REC *w, int type) { return edit_find(obj_ext_chain(w), type) != nullptr; }
};

TEST_F(WrapPropsTest, JustificationMovesTheTextsOfEveryOccurrence)
{
    WIDGET_REC *w = builder->widget(2, 1, 6, "j", 2);
    // Two elements are on the screen but the array has room for four items, so items 3 and 4 have
    // no element of their own to show them.
    ASSERT_NE(array_info_attach(w, 4, 0, 0), nullptr);
    ASSERT_EQ(array_scroll_init(widget_array(w)), 0);
    int wid = id_of(w);
    int field = widget_fldno(w);
    ASSERT_EQ(sm_o_putfield(field, 1, "ab"), 0);
    ASSERT_EQ(sm_o_putfield(field, 3, "xyz"), 0); /* held off the screen */
    EXPECT_EQ(sm_prop_get_int(wid, P_JUSTIFICATION), 0);

    ASSERT_EQ(sm_prop_set_int(wid, P_JUSTIFICATION, 2), 0);
    for (int e = 0; e < 2; ++e)
        EXPECT_NE(w->elements[e].flags[2] & RIGHT, 0) << e;
    // The array information has flag bytes of its own beside those of the elements, and they have
    // to carry the same bit.
    EXPECT_NE(widget_array(w)->element_flags[2] & RIGHT, 0);
    // The element is 6 wide, so "ab" moves behind four blanks. The empty occurrence stays six
    // blanks.
    EXPECT_EQ(shown(w, 0), "    ab");
    EXPECT_EQ(shown(w, 1), "      ");
    char buffer[256];
    ASSERT_GE(sm_o_getfield(buffer, field, 3), 0);
    // The item off the screen still reads as plain "xyz", with no padding added to it.
    EXPECT_EQ(std::string(buffer), "xyz");
    // One notice for the whole change, although two elements were altered; its value is the new
    // justification.
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].request, WSR_JUSTIFY);
    EXPECT_EQ(notices()[0].value, 2);
    EXPECT_EQ(sm_prop_get_int(wid, P_JUSTIFICATION), 2);

    // The refused value must leave the old setting of 2 in place.
    EXPECT_EQ(sm_prop_set_int(wid, P_JUSTIFICATION, 1), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_get_int(wid, P_JUSTIFICATION), 2);
    ASSERT_EQ(sm_prop_set_int(wid, P_JUSTIFICATION, 0), 0);
    EXPECT_EQ(shown(w, 0), "ab    ");
    EXPECT_EQ(w->elements[1].flags[2] & RIGHT, 0);
    // The wrap bit is put in by hand on the first element. That is enough for justification to
    // stop applying, and the get then returns the error code in place of a value.
    w->elements[0].flags[1] |= WRAP;
    EXPECT_EQ(sm_prop_get_int(wid, P_JUSTIFICATION), PR_E_PROP);
}

TEST_F(WrapPropsTest, WordWrapAppliesToMultilineTextUnlessTheReportWriterDecides)
{
    // An expected 0 means the property applies and wrap is off; PR_E_PROP means it does not apply.
    // When a hook is present its answer outweighs the widget type, both ways: a plain widget is
    // let in and a multiline one is turned away.
    struct Case {
        int type;
        bool hook;
        int hook_answer;
        int expected;
    } cases[] = {
        {WT_MULTILINE, false, 0, 0},
        {WT_SINGLE_LINE, false, 0, PR_E_PROP},
        {WT_PLAIN, false, 0, PR_E_PROP},
        {WT_PLAIN, true, 1, 0},
        {WT_MULTILINE, true, 0, PR_E_PROP},
        {WT_PUSH, true, 1, PR_E_PROP}, /* outside the row's types */
    };
    int row = 1;
    for (const Case &c : cases) {
        // Cleared on every turn, or a hook from an earlier case would still answer in a case that
        // wants none.
        hook_cells().report_writer_hook = nullptr;
        // The first lambda says yes to the word wrap question alone and no to other operations.
        // Neither captures anything, so both convert to the same function pointer type and can
        // stand in one conditional expression.
        if (c.hook)
            hook_cells().report_writer_hook = c.hook_answer ? [](int op, int, void *) { return op == RW_WORD_WRAP_APPLIES ? 1 : 0; }
                                                             : [](int, int, void *) { return 0; };
        WIDGET_REC *w = builder->widget(row++, 1, 6);
        w->widget_type = static_cast<uint8_t>(c.type);
        EXPECT_EQ(sm_prop_get_int(id_of(w), P_WORD_WRAP), c.expected) << c.type << " " << c.hook;
    }
}

TEST_F(WrapPropsTest, WordWrapOnDropsWhatWrappedTextCannotKeep)
{
    WIDGET_REC *w = builder->widget(2, 1, 10, "m", 3);
    w->widget_type = WT_MULTILINE;
    for (int e = 0; e < 3; ++e) {
        // The state that wrapping has to clear is written directly into the records, so the test
        // does not depend on the properties that would normally set it.
        w->elements[e].flags[0] = 7;      /* mask filter */
        w->elements[e].flags[2] |= RIGHT; /* right-justified */
        w->elements[e].flags[3] |= 0x05;
        w->elements[e].attribute |= 8; /* blank */
    }
    // These edit types must be gone once wrap is on. Type 7, added after them, must survive, which
    // shows that the removal is selective.
    for (int type : {12, 2, 3, 97, 15})
        builder->edit(w, type, "1");
    builder->edit(w, 7, "validate"); /* kept */
    int wid = id_of(w);
    ASSERT_EQ(sm_prop_set_int(wid, P_WORD_WRAP, 1), 0);
    for (int e = 0; e < 3; ++e) {
        EXPECT_NE(w->elements[e].flags[1] & WRAP, 0) << e;
        // The mask covers the low four bits, where the 7 set above lies.
        EXPECT_EQ(w->elements[e].flags[0] & 0x0F, 0) << e;
        EXPECT_EQ(w->elements[e].flags[2] & RIGHT, 0) << e;
        EXPECT_EQ(w->elements[e].flags[3] & 0x0F, 0) << e;
        EXPECT_EQ(w->elements[e].attribute & 8, 0u) << e;
    }
    for (int type : {12, 2, 3, 97, 15})
        EXPECT_FALSE(has(w, type)) << type;
    EXPECT_TRUE(has(w, 7));
    /* a wrapped widget scrolls: it gets array information with a bar */
    ARRAY_INFO *info = widget_array(w);
    ASSERT_NE(info, nullptr);
    // The new maximum is the number of elements, 3, so the array gains no items beyond those on
    // the screen.
    EXPECT_EQ(info->maximum, 3);
    EXPECT_NE(info->flags & AF_VSCROLL_BAR, 0);
    EXPECT_EQ(sm_prop_get_int(wid, P_WORD_WRAP), 1);
    ASSERT_FALSE(notices().empty());
    // Only the last notice is checked, as others may come before it; its value 1 is the new wrap
    // setting.
    EXPECT_EQ(notices().back().request, WSR_WIDGET_REBUILD);
    EXPECT_EQ(notices().back().value, 1);

    /* off: the bit goes, and a plain array gives its information back */
    ASSERT_EQ(sm_prop_set_int(wid, P_WORD_WRAP, 0), 0);
    for (int e = 0; e < 3; ++e)
        EXPECT_EQ(w->elements[e].flags[1] & WRAP, 0) << e;
    // The maximum equalled the number of elements, so nothing would be lost with the information.
    // The next test has the opposite case.
    EXPECT_EQ(widget_array(w), nullptr);
}

TEST_F(WrapPropsTest, WordWrapOffKeepsALargerArray)
{
    WIDGET_REC *w = builder->widget(2, 1, 10, "big", 2);
    w->widget_type = WT_MULTILINE;
    // Twenty items behind two elements: this information holds more than the screen shows.
    ARRAY_INFO *info = array_info_attach(w, 20, 0x20 /* circular */, 0);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(array_scroll_init(info), 0);
    int wid = id_of(w);
    ASSERT_EQ(sm_prop_set_int(wid, P_WORD_WRAP, 1), 0);
    // The same record must still be there: information that already exists is adjusted, not
    // replaced. The circular bit is taken out of it.
    EXPECT_EQ(widget_array(w), info);
    EXPECT_EQ(info->flags & 0x20, 0);
    ASSERT_EQ(sm_prop_set_int(wid, P_WORD_WRAP, 0), 0);
    ASSERT_EQ(widget_array(w), info);
    // 20 items are more than the 2 elements, so switching wrap off must leave the information and
    // its size alone.
    EXPECT_EQ(info->maximum, 20);
}

TEST_F(WrapPropsTest, WordWrapBindsTheWrapEngineAndTextTravelsWhole)
{
    // Installed before wrap is switched on, because it is the switching on that gives the widget
    // its wrap state.
    model_wrap_install();
    WIDGET_REC *w = builder->widget(2, 1, 8, "memo", 2);
    w->widget_type = WT_MULTILINE;
    int wid = id_of(w);
    ASSERT_EQ(sm_prop_set_int(wid, P_WORD_WRAP, 1), 0);
    ASSERT_NE(widget_ww_state(w), nullptr);
    /* one text wrapped over the elements */
    ASSERT_EQ(sm_pwrap(widget_fldno(w), "one two three"), 0);
    // Each element is 8 wide. "one two " fills the first exactly, so "three" starts the second and
    // is padded with three blanks.
    EXPECT_EQ(shown(w, 0), "one two ");
    EXPECT_EQ(shown(w, 1), "three   ");
    ASSERT_EQ(sm_prop_set_int(wid, P_WORD_WRAP, 0), 0);
    // The wrap state lives as long as the setting: switching it off takes the state away again.
    EXPECT_EQ(widget_ww_state(w), nullptr);
    wrap_state_reset();
}

} // namespace
