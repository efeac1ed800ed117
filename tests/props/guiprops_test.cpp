/*
 * guiprops_test.cpp - the GUI family on the fixture screen: rows that
 * stand aside for the built-in family outside platform layout, lengths
 * with the application's decimal character, mapped values, the window
 * styles, the application's rows, and what the window system is told and
 * asked after a set (a fake hook records it).
 */
#include <string>
#include <utility>
#include <vector>

#include "korv/foundation/fcells.h"
#include "korv/messages.h"
#include "korv/model/addin.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/props/cells.h"
#include "korv/wsrequests.h"
#include "menustate.h"
#include "props_fixture.h"

namespace {

// These numbers go straight into the sm_prop calls, so a wrong one still compiles and quietly
// tests some other property.
enum {
    P_HEIGHT = 76, P_ARRAY_SIZE = 109, P_DEFAULT_ROW_MARGIN = 367, P_GUI_HEIGHT = 3085, P_GUI_WIDTH = 3086,
    P_HORIZ_ANCHOR = 3090, P_VERTICAL_ANCHOR = 3091, P_ACTIVE_PIXMAP = 3100, P_MIN_HORIZ_SPACE = 3120,
    P_REGION_MARGIN = 3122, P_HORIZ_SHRINKING = 3124, P_TRIM_ENDS = 3139, P_STARTUP = 3204, P_KEEP_ON_TOP = 3205,
    P_KEEP_IN_FRAME = 3206, P_MAX_MIN = 3208, P_POSITION_REGION = 3225, P_WALLPAPER_STYLE = 3228,
    P_KEEP_IMAGE_SIZE = 3231, P_TOOLBAR_HIDDEN = 3234, P_MESSAGE_BOX_WIDTH = 3328, P_OTHER_PROPS = 3145,
    P_POPUP_MENU = 304,
};
// SM_DECIMAL is the message whose text is the decimal character, and LAYOUT_PLATFORM is the
// layout_mode value under which the screen height comes back as the stored text.
enum { SM_DECIMAL = 32981, LAYOUT_PLATFORM = 3, SCR_DIALOG = 0x20000, GUI_HEIGHT_CODE = 13 };

struct Call {
    int request, value;
};
// The answers the hook gives and the requests it has seen. A test fills in the answers before the
// set it examines and reads the calls afterwards; assigning a fresh FakePlatform clears both.
struct FakePlatform {
    std::vector<Call> calls;
    int array_answers = 0;         /* 3087 answers still to give */
    int array_asked = 0;           /* 3087 answers given */
    std::vector<int> array_sizes;  /* what 3087 answers, in turn */
    // Written by the toolbar set request and returned by the get request, so a value makes the
    // round trip through the hook.
    int toolbar_value = 0;
    int rect_height = -1;          /* a platform rectangle's height, -1 none */
};
// The hook is a plain function with no pointer to the test, so both reach the same state through
// this one static object.
FakePlatform &platform()
{
    static FakePlatform p;
    return p;
}
// Every request is recorded before it is answered, so requests that fall through to the default
// are counted as well.
int fake_hook(int request, int value, void *data)
{
    FakePlatform &p = platform();
    p.calls.push_back({request, value});
    switch (request) {
    case WSR_PROPERTY_OTHER:
        // With no answers left, or no sizes given, the fake returns 0; this is how it behaves
        // until a test fills in both fields.
        if (p.array_answers <= 0 || p.array_sizes.empty())
            return 0;
        --p.array_answers;
        // The sizes are handed out in a circle: {4, 5} gives 4, 5, 4, 5 and so on, while {6} gives
        // 6 each time.
        return p.array_sizes[static_cast<size_t>(p.array_asked++) % p.array_sizes.size()];
    // The toolbar value travels through data; the return value is 0 for both the get and the set.
    case WSR_TOOLBAR_PROP_GET: *static_cast<int32_t *>(data) = p.toolbar_value; return 0;
    case WSR_TOOLBAR_PROP_SET: p.toolbar_value = *static_cast<int32_t *>(data); return 0;
    // A negative value is answered with 7, the number the row margin test expects to read; other
    // values get 0.
    case WSR_GROUP_QUERY: return value < 0 ? 7 : 0;
    default: return 0;
    }
}

class GuiPropsTest : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        // The state is static and outlives a test, so without this reset the calls of one test
        // would be counted in the next.
        platform() = FakePlatform{};
    }
    // Tests call this themselves, often halfway through, to compare a property before and after a
    // window system is present. Requests made earlier are not in the record.
    void with_platform() { foundation_cells().ws_hook = fake_hook; }
    // A null result becomes "<null>", which keeps it apart from an empty text and avoids building
    // a string from a null pointer.
    std::string text(int id, int prop)
    {
        char *t = sm_prop_get_str(id, prop);
        return t ? t : "<null>";
    }
    // Counts from the last reset of the fake, whatever value the request carried. Tests that care
    // about the value walk through the calls themselves.
    int count(int request)
    {
        int n = 0;
        for (const Call &c : platform().calls)
            n += c.request == request;
        return n;
    }
};

TEST_F(GuiPropsTest, ScreenHeightIsTheBuiltInOneUnlessThePlatformLaysTheScreenOut)
{
    int sid = screen_id();
    ASSERT_EQ(sm_prop_set_str(sid, P_GUI_HEIGHT, "12.5"), 0);
    EXPECT_EQ(builder->screen()->lines, 13); /* the character window follows: 12 + 1 */
    EXPECT_EQ(text(sid, P_GUI_HEIGHT), "12.5");
    /* layout mode 1: the character rows */
    EXPECT_EQ(sm_prop_get_int(sid, P_HEIGHT), builder->screen()->lines);
    with_platform();
    builder->screen()->layout_mode = LAYOUT_PLATFORM;
    EXPECT_EQ(text(sid, P_HEIGHT), "12.5");
    // The hook stays installed here, so the return to character rows comes from the layout mode
    // alone.
    builder->screen()->layout_mode = 1;
    EXPECT_EQ(sm_prop_get_int(sid, P_HEIGHT), builder->screen()->lines);
}

TEST_F(GuiPropsTest, LengthsShowAndTakeTheApplicationsDecimalCharacter)
{
    WIDGET_REC *w = builder->widget(2, 2, 6, "w");
    int id = id_of(w);
    ASSERT_EQ(sm_msg_set(SM_DECIMAL, ","), 0);
    ASSERT_EQ(sm_prop_set_str(id, P_GUI_WIDTH, "2,25"), 0);
    EXPECT_EQ(text(id, P_GUI_WIDTH), "2,25");
    // Nothing is set between the two reads, so the change from 2,25 to 2.25 happens on reading and
    // the stored text does not depend on the message.
    ASSERT_EQ(sm_msg_set(SM_DECIMAL, "."), 0);
    EXPECT_EQ(text(id, P_GUI_WIDTH), "2.25"); /* stored with the full stop */
}

TEST_F(GuiPropsTest, AWidgetWithoutAStoredHeightAsksThePlatformOutsideSets)
{
    WIDGET_REC *w = builder->widget(2, 2, 6, "w");
    // The expected result is an empty text; a null pointer would show up as "<null>" and fail.
    EXPECT_EQ(text(id_of(w), P_GUI_HEIGHT), ""); /* no platform: nothing */
}

TEST_F(GuiPropsTest, MappedValuesReadBackAsSet)
{
    int sid = screen_id();
    BOX_REC *line = builder->box(10, 2, 10, 30);
    struct Case {
        // The cases run in order on the same screen and line, so each set replaces the value left
        // by the previous case for that property.
        int id, prop, value, read;
    } cases[] = {
        {sid, P_MAX_MIN, 3, 3},           {sid, P_MAX_MIN, 0, 0},          {sid, P_MAX_MIN, 2, 2},
        {sid, P_MAX_MIN, 1, 1},           {sid, P_STARTUP, 2, 2},          {sid, P_STARTUP, 1, 1},
        {sid, P_WALLPAPER_STYLE, 10, 10}, {sid, P_WALLPAPER_STYLE, 1, 1},  {sid, P_HORIZ_SHRINKING, 2, 2},
        {sid, P_HORIZ_SHRINKING, 1, 1},   {id_of(line), P_TRIM_ENDS, 131, 131}, {id_of(line), P_TRIM_ENDS, 132, 132},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(sm_prop_set_int(c.id, c.prop, c.value), 0) << c.prop << " " << c.value;
        EXPECT_EQ(sm_prop_get_int(c.id, c.prop), c.read) << c.prop << " " << c.value;
    }
    // 132 is what the last case left behind; a P_TRIM_ENDS case added after it changes this
    // expectation too.
    EXPECT_EQ(sm_prop_get_int(id_of(line), P_TRIM_ENDS + 0), 132);
    // 1 and 2 were accepted above, and the next number up is refused with the general error, not
    // with PR_E_RANGE.
    EXPECT_EQ(sm_prop_set_int(sid, P_HORIZ_SHRINKING, 3), PR_E_ERROR);
}

TEST_F(GuiPropsTest, AnchorsReadTheFractionAndDefaultLeftAndMiddle)
{
    WIDGET_REC *w = builder->widget(2, 2, 6, "w");
    int id = id_of(w);
    EXPECT_EQ(sm_prop_get_int(id, P_HORIZ_ANCHOR), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_VERTICAL_ANCHOR), 1);
    char fraction[] = "0.6";
    // The fraction is stored beneath the property layer, under code 18. Reading has to map it to
    // one of the settings, and 0.6 reads as 1, not as 2.
    ASSERT_EQ(addin_prop_set(obj_ext_chain(w), 18, 0, fraction), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_HORIZ_ANCHOR), 1);
    ASSERT_EQ(sm_prop_set_int(id, P_HORIZ_ANCHOR, 2), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_HORIZ_ANCHOR), 2);
    EXPECT_EQ(sm_prop_set_int(id, P_HORIZ_ANCHOR, 3), PR_E_ERROR);
}

TEST_F(GuiPropsTest, WindowStylesFollowTheDialogAndFrameRules)
{
    int sid = screen_id();
    builder->screen()->flags |= SCR_DIALOG;
    EXPECT_EQ(sm_prop_get_int(sid, P_KEEP_IN_FRAME), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(sid, P_KEEP_ON_TOP), 0);
    /* only an interactive request may set it */
    EXPECT_EQ(sm_prop_set_int(sid, P_KEEP_ON_TOP, 1), PR_E_NO_SET);
    // The cast makes the complement a 32-bit mask, so this clears the dialog bit and leaves the
    // other flags alone. Both answers then swap: the frame property exists and keep-on-top does
    // not.
    builder->screen()->flags &= ~static_cast<uint32_t>(SCR_DIALOG);
    EXPECT_EQ(sm_prop_get_int(sid, P_KEEP_IN_FRAME), 1);
    EXPECT_EQ(sm_prop_get_int(sid, P_KEEP_ON_TOP), PR_E_PROP); /* kept in the frame */
}

TEST_F(GuiPropsTest, TheMessageBoxWidthIsRangeChecked)
{
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_MESSAGE_BOX_WIDTH), 240);
    // No exact limit is pinned down: 50 is too small, 5000 is too large and 300 lies inside.
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_MESSAGE_BOX_WIDTH, 50), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_MESSAGE_BOX_WIDTH, 5000), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_MESSAGE_BOX_WIDTH, 300), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_MESSAGE_BOX_WIDTH), 300);
}

TEST_F(GuiPropsTest, ToolbarAndRowMarginGoToTheWindowSystem)
{
    // Without a hook the toolbar property does not exist at all, whereas the row margin still
    // answers, with 9999.
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_TOOLBAR_HIDDEN), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_DEFAULT_ROW_MARGIN), 9999);
    with_platform();
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, P_TOOLBAR_HIDDEN, 1), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_TOOLBAR_HIDDEN), 1);
    EXPECT_EQ(count(WSR_TOOLBAR_PROP_SET), 1);
    // The 7 is the fake's reply to a group query with a negative value, which shows that the
    // margin is asked for and not remembered.
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_DEFAULT_ROW_MARGIN), 7);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_DEFAULT_ROW_MARGIN, -1), PR_E_PROP_VAL);
}

TEST_F(GuiPropsTest, TurningPositionRegionOffDropsTheSpacingSettings)
{
    BOX_REC *box = builder->box(5, 5, 10, 30);
    box->box_flags = BX_BOX;
    int id = id_of(box);
    EXPECT_EQ(sm_prop_get_int(id, P_POSITION_REGION), 1);
    // Both settings must be in place before the region is turned off, or the empty reads
    // afterwards would prove nothing.
    ASSERT_EQ(sm_prop_set_str(id, P_MIN_HORIZ_SPACE, "4"), 0);
    ASSERT_EQ(sm_prop_set_str(id, P_REGION_MARGIN, "2"), 0);
    ASSERT_EQ(sm_prop_set_int(id, P_POSITION_REGION, 0), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_POSITION_REGION), 0);
    EXPECT_EQ(text(id, P_MIN_HORIZ_SPACE), "");
    EXPECT_EQ(text(id, P_REGION_MARGIN), "");
    /* a box's anchors need position_region on */
    EXPECT_EQ(sm_prop_get_int(id, P_HORIZ_ANCHOR), PR_E_ERROR);
}

TEST_F(GuiPropsTest, KeepImageSizeExistsOnlyWithAnActivePixmap)
{
    WIDGET_REC *w = builder->widget(2, 2, 6, "w");
    w->widget_type = 4; /* push button */
    int id = id_of(w);
    EXPECT_EQ(sm_prop_get_int(id, P_KEEP_IMAGE_SIZE), PR_E_PROP);
    // The hook goes in after the first read, so the record starts with the requests caused by the
    // pixmap.
    with_platform();
    ASSERT_EQ(sm_prop_set_str(id, P_ACTIVE_PIXMAP, "ok.bmp"), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_KEEP_IMAGE_SIZE), 0);
    /* a new picture may change the size: width and height are told first */
    ASSERT_GE(platform().calls.size(), 3u);
    // The size check above keeps these indexes inside the vector. Order matters here: 14 is told
    // before 13.
    EXPECT_EQ(platform().calls[0].request, WSR_PROPERTY_CHANGED);
    EXPECT_EQ(platform().calls[0].value, 14);
    EXPECT_EQ(platform().calls[1].value, 13);
}

/* The platform sizes the array after a set; one that answers a new size
   every time is stopped after a few rounds instead of asked forever. */
TEST_F(GuiPropsTest, APlatformThatKeepsAnsweringIsAskedOnlyAFewTimes)
{
    WIDGET_REC *w = builder->widget(2, 2, 6, "w", 3);
    int id = id_of(w);
    with_platform();
    // The array starts with 3 elements and the answers alternate 4, 5, 4, so no answer ever
    // confirms the size before it.
    platform().array_sizes = {4, 5};
    // 100 is far more than the rounds allowed, so the asking must end by the property code's own
    // limit and not because the fake ran dry.
    platform().array_answers = 100;
    ASSERT_EQ(sm_prop_set_str(id, P_GUI_WIDTH, "50"), 0);
    EXPECT_LE(count(WSR_PROPERTY_OTHER), 9);
    EXPECT_GE(count(WSR_PROPERTY_OTHER), 2);
    /* an answer that stands ends the asking at once */
    platform() = FakePlatform{};
    // The first 6 changes the size and the second 6 confirms it, which makes exactly two requests.
    platform().array_sizes = {6};
    platform().array_answers = 100;
    ASSERT_EQ(sm_prop_set_str(id, P_GUI_WIDTH, "60"), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_ARRAY_SIZE), 6);
    EXPECT_EQ(count(WSR_PROPERTY_OTHER), 2);
}

TEST_F(GuiPropsTest, AnActiveXControlKeepsOneSettingPerElement)
{
    WIDGET_REC *ax = builder->widget(2, 2, 6, "ax", 3);
    ax->widget_type = 20;
    WIDGET_REC *plain = builder->widget(6, 2, 6, "plain");
    plain->widget_type = 2;
    int id = id_of(ax);
    with_platform();
    ASSERT_EQ(sm_prop_set_m_str(id, P_OTHER_PROPS, 1, "Caption=One"), 0);
    // Element 2 is skipped on purpose: it must read as an empty text between its two neighbours.
    ASSERT_EQ(sm_prop_set_m_str(id, P_OTHER_PROPS, 3, "Caption=Three"), 0);
    auto element = [&](int n) {
        char *t = sm_prop_get_m_str(id, P_OTHER_PROPS, n);
        return std::string(t ? t : "<null>");
    };
    EXPECT_EQ(element(1), "Caption=One");
    EXPECT_EQ(element(2), "");
    EXPECT_EQ(element(3), "Caption=Three");
    // count() looks at the request alone, so the calls are walked here to pick out property 73;
    // each of the two sets must be told once.
    int told = 0;
    for (const Call &c : platform().calls)
        told += c.request == WSR_PROPERTY_CHANGED && c.value == 73;
    EXPECT_EQ(told, 2);
    /* the empty text removes one element's setting, not its neighbours' */
    ASSERT_EQ(sm_prop_set_m_str(id, P_OTHER_PROPS, 1, ""), 0);
    EXPECT_EQ(element(1), "");
    EXPECT_EQ(element(3), "Caption=Three");
    /* the last one removed takes the empty ones before it along */
    ASSERT_EQ(sm_prop_set_m_str(id, P_OTHER_PROPS, 3, ""), 0);
    // Element 1 was emptied before, so removing element 3 leaves nothing worth keeping and the
    // number of stored edits drops to zero.
    EXPECT_EQ(edit_count(obj_ext_chain(ax), 62, 73), 0);
    // Setting the third element again, with no edits left, shows that the gap before it is filled
    // anew.
    ASSERT_EQ(sm_prop_set_m_str(id, P_OTHER_PROPS, 3, "Caption=3"), 0);
    EXPECT_EQ(element(3), "Caption=3");
    // 251 characters are the longest text accepted. One more is refused, and the element keeps its
    // earlier text.
    EXPECT_EQ(sm_prop_set_m_str(id, P_OTHER_PROPS, 2, std::string(251, 'x').c_str()), 0);
    EXPECT_EQ(sm_prop_set_m_str(id, P_OTHER_PROPS, 2, std::string(252, 'x').c_str()), PR_E_RANGE);
    EXPECT_EQ(element(2), std::string(251, 'x'));
    EXPECT_EQ(sm_prop_set_str(id_of(plain), P_OTHER_PROPS, "Caption=No"), PR_E_PROP);
    // The refusal must come before anything is stored, so the plain widget carries no edit
    // afterwards.
    EXPECT_EQ(edit_count(obj_ext_chain(plain), 62, 73), 0);
}

// Filled by the dispatcher below, which is a plain function and cannot reach a test's locals; a
// test clears it before use.
std::vector<std::pair<int, void *>> menu_calls;
int recording_dispatcher(int operation, int, void *data)
{
    menu_calls.emplace_back(operation, data);
    return 0;
}

TEST_F(GuiPropsTest, ANewPopupMenuNameDropsTheScreensPopup)
{
    auto saved = menu_state().dispatcher;
    int error = menu_state().last_error;
    menu_state().dispatcher = recording_dispatcher;
    menu_calls.clear();
    EXPECT_EQ(sm_prop_set_str(screen_id(), P_POPUP_MENU, "edits"), 0);
    WIDGET_REC *w = builder->widget(2, 2, 6, "w");
    EXPECT_EQ(sm_prop_set_str(id_of(w), P_POPUP_MENU, "wmenu"), 0);
    // The dispatcher is put back before the ASSERT, because a failing ASSERT leaves the test at
    // once and would keep the recorder installed.
    menu_state().dispatcher = saved;
    ASSERT_EQ(menu_calls.size(), 1u) << "a widget's popup is none of the screen's";
    EXPECT_EQ(menu_calls[0].first, 47);
    // The pointer is compared as an address, to show that the screen itself was passed.
    EXPECT_EQ(menu_calls[0].second, builder->screen());
    EXPECT_EQ(menu_state().last_error, error) << "a property set is no menu call of the application";
    EXPECT_EQ(text(screen_id(), P_POPUP_MENU), "edits");
}

TEST_F(GuiPropsTest, NoWidthTrimsALabelThatSizesToItsContents)
{
    REGION_REC *sized = builder->region(3, 2, "Total   ");
    // Edit 102 with the text "1" is what sets this label apart from the fixed one; both texts are
    // 8 long with their trailing blanks.
    ASSERT_EQ(edit_put_text(obj_ext_chain(sized), 102, "1"), 0);
    REGION_REC *fixed = builder->region(4, 2, "Sum     ");
    struct Case {
        REGION_REC *label;
        const char *width;
        // Width 12 leaves the 8 characters alone, and so does width 0 on the fixed label. Width 0
        // on the sized label cuts three blanks, 8 to 5. That case must come after the 12, since
        // the trimmed text does not grow back.
        int length;
    } cases[] = {{sized, "12", 8}, {fixed, "0", 8}, {sized, "0", 5}};
    for (const Case &c : cases) {
        ASSERT_EQ(sm_prop_set_str(id_of(c.label), P_GUI_WIDTH, c.width), 0);
        EXPECT_EQ(c.label->length, c.length) << c.label->text << " " << c.width;
    }
    // The text itself is cut, not just the recorded length.
    EXPECT_STREQ(sized->text, "Total");
}

} // namespace
