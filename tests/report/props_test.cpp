/* The report writer's properties: node attributes by property, which
   properties apply to which node, and widgets' report settings. */
#include <cstring>
#include <string>

#include "korv/props.h"
#include "rw_fixture.h"
#include "korv/model/modelstate.h"
#include "rwgroup.h"
#include "rwprops.h"
#include "rwscreen.h"
#include "screen_builder.h"

namespace {

// Nodes made by node() belong to the fixture, so a test can return early from a failed ASSERT
// without leaking them. The request helpers fill a PROP_REQUEST by hand and the tests pass it
// straight to the node and widget functions; the registry of names is needed just by the tests
// that call sm_rw_props_register.
class RwProps : public RwTest {
  protected:
    void TearDown() override
    {
        sm_rw_props_reset();
        // The address handed over is that of the loop's own copy, so the pointers in nodes are
        // stale afterwards and must not be read again. This runs before the base class resets the
        // report writer's state.
        for (RW_NODE *n : nodes)
            sm_rw_tree_free(&n);
        RwTest::TearDown();
    }
    // The action is stored for statement and detail nodes alone; for another type the argument has
    // no effect.
    RW_NODE *node(int type, int action = 0)
    {
        RW_NODE *n = sm_rw_node_new(type);
        if (type == RW_NODE_STATEMENT || type == RW_NODE_DETAIL)
            n->ints[0] = action;
        nodes.push_back(n);
        return n;
    }
    // The request starts zeroed, so a get carries no leftover type or value from an earlier call
    // when its result is assigned over r.
    static PROP_REQUEST request(void *object, int kind, int prop, uint32_t flags = 0)
    {
        PROP_REQUEST r{};
        r.object = object;
        r.kind = static_cast<uint16_t>(kind);
        r.prop_id = prop;
        r.flags = flags;
        return r;
    }
    // Hands back the setter's own code, 0 for success, so that a test can expect a refusal as well
    // as a success.
    static int set_text(RW_NODE *n, int prop, const char *text)
    {
        PROP_REQUEST r = request(n, 9, prop);
        r.type = PROP_T_TEXT;
        r.text_value = text;
        return sm_rw_node_prop_set(&r);
    }
    static int set_int(RW_NODE *n, int prop, int value)
    {
        PROP_REQUEST r = request(n, 9, prop);
        r.type = PROP_T_INT;
        r.int_value = value;
        return sm_rw_node_prop_set(&r);
    }
    std::vector<RW_NODE *> nodes;
};

TEST_F(RwProps, WhatAppliesToWhichNode)
{
    RW_NODE *end_page = node(RW_NODE_STATEMENT, RW_ACT_END_PAGE);
    PROP_REQUEST r = request(end_page, 9, PR_RW_INDENT);
    EXPECT_EQ(sm_rw_node_prop_get(&r), PR_E_PROP);
    // Reading and writing differ here: for a property that the statement's action rules out, the
    // get answers PR_E_PROP while the set answers 0.
    EXPECT_EQ(set_text(end_page, PR_RW_INDENT, "2"), 0);
    RW_NODE *print = node(RW_NODE_STATEMENT, RW_ACT_PRINT);
    struct Case {
        int prop;
        bool print, subreport;
    } cases[] = {{PR_RW_INDENT, true, true},           {PR_RW_AREA_SHRINK, true, false},
                 {PR_RW_REPORT_RESERVE_LINES, false, true}, {PR_RW_AREA_JUSTIFICATION, true, false},
                 {PR_RW_ACTION_STRING, true, true}};
    RW_NODE *sub = node(RW_NODE_STATEMENT, RW_ACT_SUBREPORT);
    for (const Case &c : cases) {
        EXPECT_EQ(sm_rw_node_prop_applies(print, c.prop), c.print ? 1 : 0) << c.prop;
        EXPECT_EQ(sm_rw_node_prop_applies(sub, c.prop), c.subreport ? 1 : 0) << c.prop;
    }
    // The detail query is a property of detail nodes, yet an instance detail has none, so the
    // action counts as well as the node type.
    RW_NODE *instance = node(RW_NODE_DETAIL, RW_DETAIL_INSTANCE);
    EXPECT_EQ(sm_rw_node_prop_applies(instance, PR_RW_DETAIL_QUERY), 0);
    /* a property of another node type */
    r = request(print, 9, PR_RW_GROUP_FIELD);
    // A wrong node type has its own code, PR_E_OBJ_TYPE, distinct from the PR_E_PROP given above
    // when just the action rules the property out.
    EXPECT_EQ(sm_rw_node_prop_get(&r), PR_E_OBJ_TYPE);
}

TEST_F(RwProps, TextsAnswerTheirFirstLineUnlessASetFollows)
{
    RW_NODE *print = node(RW_NODE_STATEMENT, RW_ACT_PRINT);
    ASSERT_EQ(set_text(print, PR_RW_ACTION_STRING, "first\nsecond"), 0);
    PROP_REQUEST r = request(print, 9, PR_RW_ACTION_STRING);
    ASSERT_EQ(sm_rw_node_prop_get(&r), 0);
    EXPECT_STREQ(r.text_value, "first");
    // With PROP_F_SETTING the get must hand out the whole text. A caller that changes and writes
    // back a shortened "first" would lose "second".
    r = request(print, 9, PR_RW_ACTION_STRING, PROP_F_SETTING);
    ASSERT_EQ(sm_rw_node_prop_get(&r), 0);
    EXPECT_STREQ(r.text_value, "first\nsecond");
    // The type of the request is checked against the property: an integer offered to a text
    // property is refused with PR_E_PROP_VAL.
    EXPECT_EQ(set_int(print, PR_RW_ACTION_STRING, 3), PR_E_PROP_VAL);
}

TEST_F(RwProps, DetailTypeClearsTheQueryAndOneDetailFooterIsInverted)
{
    RW_NODE *detail = node(RW_NODE_DETAIL, RW_DETAIL_FETCHES);
    ASSERT_EQ(set_text(detail, PR_RW_DETAIL_QUERY, "select 1"), 0);
    // The query belongs to the former detail type, so changing the type to a cursor must leave ""
    // in place of "select 1".
    ASSERT_EQ(set_int(detail, PR_RW_DETAIL_TYPE, RW_DATA_CURSOR), 0);
    EXPECT_STREQ(sm_rw_attr_str(detail, RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 0)), "");
    RW_NODE *group = node(RW_NODE_GROUP);
    // The stored flag is the opposite of the property: setting 0 stores 1 in boolean 8, and
    // setting 1 stores 0. The get turns it round again, so callers see the value they set. Custom
    // space applies just while the property is 0.
    ASSERT_EQ(set_int(group, PR_RW_ONE_DETAIL_FOOTER, 0), 0);
    EXPECT_EQ(sm_rw_attr_int(group, RW_ATTR(RW_NODE_GROUP, RW_ATTR_BOOL, 8)), 1);
    EXPECT_EQ(sm_rw_node_prop_applies(group, PR_RW_GROUP_CUSTOM_SPACE), 1);
    ASSERT_EQ(set_int(group, PR_RW_ONE_DETAIL_FOOTER, 1), 0);
    EXPECT_EQ(sm_rw_node_prop_applies(group, PR_RW_GROUP_CUSTOM_SPACE), 0);
    PROP_REQUEST r = request(group, 9, PR_RW_ONE_DETAIL_FOOTER);
    ASSERT_EQ(sm_rw_node_prop_get(&r), 0);
    EXPECT_EQ(r.int_value, 1);
    /* one per page on a Group is the Group's own flag */
    ASSERT_EQ(set_int(group, PR_RW_ONE_PER_PAGE, 1), 0);
    EXPECT_EQ(sm_rw_attr_int(group, RW_ATTR(RW_NODE_GROUP, RW_ATTR_BOOL, 0)), 1);
    /* the name is kept and removed by an empty text */
    ASSERT_EQ(set_text(group, 47, "by_customer"), 0);
    EXPECT_STREQ(group->name, "by_customer");
    ASSERT_EQ(set_text(group, 47, ""), 0);
    EXPECT_EQ(group->name, nullptr);
}

TEST_F(RwProps, WidgetSettingsThatNoLongerApplyAreEmptied)
{
    ScreenBuilder sb(5, 40);
    WIDGET_REC *w = sb.widget(0, 0, 6, "PAGE");
    /* a report screen's data widget: the value settings are its own */
    w->widget_type = 1;
    // The text decides the request type: a null text makes an integer request from value, a
    // non-null one makes a text request, for which the callers pass 0 as value.
    auto set = [&](int prop, int value, const char *text) {
        PROP_REQUEST r = request(w, OBJ_WIDGET, prop);
        r.type = text ? PROP_T_TEXT : PROP_T_INT;
        r.int_value = value;
        r.text_value = text;
        return sm_rw_widget_prop_set(&r);
    };
    /* without the item the value is normal */
    EXPECT_EQ(sm_rw_widget_value_kind(w), PV_RW_NORMAL);
    ASSERT_EQ(set(PR_RW_VALUE, 1, nullptr), 0);
    EXPECT_EQ(sm_rw_widget_value_kind(w), PV_RW_PAGE_NUMBER);
    ASSERT_EQ(set(PR_RW_INITIALIZE_IN, 0, "customer"), 0);
    RW_WIDGET_SETTINGS s;
    // The settings are read from the widget's extensions and not through a property get, because a
    // get of a setting that does not apply is refused, as the end of this block shows. Only the
    // raw read can tell a kept text from an emptied one.
    sm_rw_widget_settings_read(&w->h.extensions, &s);
    EXPECT_STREQ(s.init_in, "customer");
    /* the next set empties what does not apply to a page number */
    ASSERT_EQ(set(PR_RW_PLACEMENT, 2, nullptr), 0);
    sm_rw_widget_settings_read(&w->h.extensions, &s);
    EXPECT_STREQ(s.init_in, "");
    EXPECT_EQ(s.placement, 2);
    EXPECT_EQ(s.value_kind, 1);
    PROP_REQUEST r = request(w, OBJ_WIDGET, PR_RW_INITIALIZE_IN);
    EXPECT_EQ(sm_rw_widget_prop_get(&r), PR_E_PROP);
    /* an item of 256 bytes or more is refused */
    ASSERT_EQ(set(PR_RW_VALUE, 4, nullptr), 0);
    EXPECT_EQ(sm_rw_widget_value_kind(w), PV_RW_TOTAL);
    std::string long_text(200, 'x');
    // The limit is on the whole item, not on one text: 200 bytes fit alone, but a second text of
    // 200 brings the item to at least 400, past 256, and that set is refused.
    ASSERT_EQ(set(PR_RW_VALUE_SOURCE, 0, long_text.c_str()), 0);
    EXPECT_EQ(set(PR_RW_UPDATE_IN, 0, long_text.c_str()), PR_E_PROP);
}

TEST_F(RwProps, NamesAreFoundByName)
{
    ASSERT_EQ(sm_rw_props_register(), 0);
    // The second name ends in a space and has to be found spelled that way.
    for (const char *name : {"report_keep_on_page", "report_reserve_lines ", "view_full_page", "action_type"})
        EXPECT_GT(sm_prop_name_to_id(name), 2048) << name;
}

} // namespace

namespace {
/* The screen's compatibility flag through the registered family. */
TEST_F(RwProps, OldCompatibleIsTheScreensFlag)
{
    ASSERT_EQ(sm_rw_props_register(), 0);
    ScreenBuilder sb(5, 40);
    SCREEN_REC *saved = model().current_screen;
    // PR_CURSCREEN is resolved through the model's current screen, so the built screen has to
    // stand there before properties are read or set.
    model().current_screen = sb.screen();
    int id = sm_prop_name_to_id("old_varnock_compatible");
    EXPECT_EQ(sm_prop_get_int(PR_CURSCREEN, id), 0);
    EXPECT_EQ(sm_prop_set_int(PR_CURSCREEN, id, 1), 0);
    // A null screen stands for the current one, so this reads the flag just set through the
    // property.
    EXPECT_EQ(sm_rw_screen_compat(nullptr), 1);
    EXPECT_EQ(sm_prop_get_int(PR_CURSCREEN, id), 1);
    EXPECT_EQ(sm_prop_set_int(PR_CURSCREEN, id, 0), 0);
    EXPECT_EQ(sb.screen()->flags & (1u << 23), 0u);
    // Restored before sb goes out of scope, so the model is not left pointing at its screen. The
    // checks since the swap are EXPECTs, which do not return early, so a failure cannot skip this
    // line.
    model().current_screen = saved;
}
} // namespace
