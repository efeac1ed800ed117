/*
 * webprops_test.cpp - the web family on the fixture screen: texts in
 * numbered pieces and their item counts, texts that need a picture or a
 * link first, settings that are on until turned off, and the HTML names
 * of widgets and field groups.
 */
#include <string>

#include "korv/foundation/hookcells.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/props/cells.h"
#include "props_fixture.h"
#include "webprops.h"

namespace {

// Drives the property calls on widgets, a box, the screen, the application and a bare frameset
// header, and checks both what they return and the code left in sm_prop_error. Each property test
// turns its object into an id, sets values through that id and reads them back. A refused text get
// gives a null pointer and leaves the reason in sm_prop_error, while a refused set returns the
// reason itself, so the two are checked in different ways. The frameset test also looks below the
// property calls at the stored items, and the last test calls web_hook directly.
enum {
    P_ON_CLICK = 9221, P_PREFIX_MARKUP = 9228, P_IMAGE_MAP = 9234, P_SECURE_POST = 9235, P_SCROLL_BUTTONS = 9244,
    P_HTML_NAME = 9249, P_SUBMIT = 9251, P_HTML_MAX_LOOP = 9259, P_LINK = 9217, P_HTML_TEMPLATE = 9218,
    P_ACTIVE_PIXMAP = 3100, P_EXPORT_TO_HTML = 9241, P_FRAME_ROW_HEIGHT = 9263, P_FRAME_COL_WIDTH = 9264,
    P_SPLITTER_ROWS = 450,
};
enum { WT_DYNAMIC_LABEL = 1, WT_SINGLE_LINE = 2, WT_MULTILINE = 3, WT_PUSH = 4 };
constexpr uint16_t HIDDEN_FLAG = 0x8000;

class WebPropsTest : public PropsTest {
  protected:
    // A null result becomes "<null>", because a std::string must not be built from a null pointer.
    // A refused get then shows up as a readable mismatch.
    std::string text(char *t) { return t ? t : "<null>"; }
    WIDGET_REC *widget(int type, const char *name, int elements = 1)
    {
        WIDGET_REC *w = builder->widget(row++, 2, 8, name, elements);
        // The type is written straight into the record, and this has to come before the property
        // calls, since which properties a widget answers to depends on it.
        w->widget_type = static_cast<uint8_t>(type);
        return w;
    }
    // Advanced by each widget() call, so the widgets of one test start on different rows.
    int row = 1;
};

TEST_F(WebPropsTest, TextsHoldNumberedPiecesAndCountTheLastNonBlankOne)
{
    WIDGET_REC *w = widget(WT_SINGLE_LINE, "total");
    int id = id_of(w);
    // Piece 3 is set while 1 and 2 are still missing. The count below is then 3, the number of the
    // last filled piece, and not 1, the number of pieces filled.
    ASSERT_EQ(sm_prop_set_m_str(id, P_PREFIX_MARKUP, 3, "<b>"), 0);
    EXPECT_EQ(text(sm_prop_get_m_str(id, P_PREFIX_MARKUP, 3)), "<b>");
    // A piece in the gap reads as an empty text and not as null: it is blank, not refused.
    EXPECT_EQ(text(sm_prop_get_m_str(id, P_PREFIX_MARKUP, 1)), "");
    EXPECT_EQ(sm_prop_num_items(PROP_SPACE_API, id, 0, P_PREFIX_MARKUP), 3);
    ASSERT_EQ(sm_prop_set_m_str(id, P_PREFIX_MARKUP, 1, "<i>"), 0);
    // Filling piece 1 afterwards must not shift piece 3 or overwrite it.
    EXPECT_EQ(text(sm_prop_get_m_str(id, P_PREFIX_MARKUP, 3)), "<b>");
    /* the empty text removes a piece; too long a text is refused */
    ASSERT_EQ(sm_prop_set_m_str(id, P_PREFIX_MARKUP, 3, ""), 0);
    // Piece 2 was never filled, so with piece 3 gone the count drops from 3 straight to 1.
    EXPECT_EQ(sm_prop_num_items(PROP_SPACE_API, id, 0, P_PREFIX_MARKUP), 1);
    // 252 characters is one more than a piece can hold; the 251 below are taken whole.
    EXPECT_EQ(sm_prop_set_str(id, P_PREFIX_MARKUP, std::string(252, 'x').c_str()), PR_E_RANGE);
    ASSERT_EQ(sm_prop_set_m_str(id, P_PREFIX_MARKUP, 2, std::string(251, 'x').c_str()), 0) << "the longest text";
    EXPECT_EQ(text(sm_prop_get_m_str(id, P_PREFIX_MARKUP, 2)), std::string(251, 'x'));
    /* a screen's own texts */
    ASSERT_EQ(sm_prop_set_str(screen_id(), P_HTML_TEMPLATE, "page.htm"), 0);
    EXPECT_EQ(text(sm_prop_get_str(screen_id(), P_HTML_TEMPLATE)), "page.htm");
}

TEST_F(WebPropsTest, PictureAndLinkTextsWaitForTheirPictureOrLink)
{
    WIDGET_REC *label = widget(WT_DYNAMIC_LABEL, "logo");
    int id = id_of(label);
    // The label has neither picture nor link yet, so the property is refused as one the widget
    // does not have.
    EXPECT_EQ(sm_prop_get_str(id, P_IMAGE_MAP), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    // The picture has to be set first; with it in place the same image map property can be set and
    // read.
    ASSERT_EQ(sm_prop_set_str(id, P_ACTIVE_PIXMAP, "logo.gif"), 0);
    ASSERT_EQ(sm_prop_set_str(id, P_IMAGE_MAP, "map1"), 0);
    EXPECT_EQ(text(sm_prop_get_str(id, P_IMAGE_MAP)), "map1");
    /* on_click of a dynamic label is a link text once there is an image map */
    ASSERT_EQ(sm_prop_set_str(id, P_ON_CLICK, "go()"), 0);
    EXPECT_EQ(text(sm_prop_get_str(id, P_ON_CLICK)), "go()");
    // A second label shows the other way in. Without a picture or link its on_click is refused;
    // once P_LINK is set it reads as empty, because the property now applies but nothing has been
    // stored in it.
    WIDGET_REC *plain = widget(WT_DYNAMIC_LABEL, "plain");
    EXPECT_EQ(sm_prop_get_str(id_of(plain), P_ON_CLICK), nullptr);
    ASSERT_EQ(sm_prop_set_str(id_of(plain), P_LINK, "next.htm"), 0);
    EXPECT_EQ(text(sm_prop_get_str(id_of(plain), P_ON_CLICK)), "");
}

TEST_F(WebPropsTest, InvertedSettingsAreOnUntilTurnedOff)
{
    BOX_REC *grid = builder->box(12, 2, 18, 40);
    grid->box_flags = BX_GRID;
    int gid = id_of(grid);
    // Nothing has been set yet, so this 1 is the default of an inverted setting.
    EXPECT_EQ(sm_prop_get_int(gid, P_SCROLL_BUTTONS), 1);
    ASSERT_EQ(sm_prop_set_int(gid, P_SCROLL_BUTTONS, 0), 0);
    EXPECT_EQ(sm_prop_get_int(gid, P_SCROLL_BUTTONS), 0);
    // Turning it on again must bring back the starting value, so the setting is checked in both
    // directions.
    ASSERT_EQ(sm_prop_set_int(gid, P_SCROLL_BUTTONS, 1), 0);
    EXPECT_EQ(sm_prop_get_int(gid, P_SCROLL_BUTTONS), 1);
    WIDGET_REC *button = widget(WT_PUSH, "send");
    EXPECT_EQ(sm_prop_get_int(id_of(button), P_SUBMIT), 1);
    /* a plain setting is off until turned on */
    EXPECT_EQ(sm_prop_get_int(screen_id(), P_SECURE_POST), 0);
    // The 7 reads back as 1: the setting is kept as on or off, not as the number given.
    ASSERT_EQ(sm_prop_set_int(screen_id(), P_SECURE_POST, 7), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id(), P_SECURE_POST), 1);
    // A numeric default, read from the application object without any set before it.
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_HTML_MAX_LOOP), 1000);
}

TEST_F(WebPropsTest, HtmlNamesFollowTheKindNameAndOccurrence)
{
    WIDGET_REC *named = widget(WT_SINGLE_LINE, "qty", 3);
    WIDGET_REC *memo = widget(WT_MULTILINE, "notes");
    WIDGET_REC *unnamed = widget(WT_SINGLE_LINE, nullptr);
    WIDGET_REC *button = widget(WT_PUSH, "send");
    // The name is joined from a prefix for the kind, the occurrence and the widget name:
    // occurrence 3 of "qty" gives "i_3_qty".
    EXPECT_EQ(text(sm_prop_get_x_str(id_of(named), 3, P_HTML_NAME)), "i_3_qty");
    // Asked without an occurrence, the name has no number part, and the prefix differs with the
    // widget type.
    EXPECT_EQ(text(sm_prop_get_str(id_of(memo), P_HTML_NAME)), "mn_notes");
    // Without a widget name the field number takes its place, here behind "f_". Asked with
    // occurrence 1, the same widget answers with "o_1_" and that number.
    EXPECT_EQ(text(sm_prop_get_str(id_of(unnamed), P_HTML_NAME)),
              "f_" + std::to_string(unnamed->elements[0].field_no));
    EXPECT_EQ(text(sm_prop_get_str(id_of(button), P_HTML_NAME)), "spn_send");
    EXPECT_EQ(text(sm_prop_get_x_str(id_of(unnamed), 1, P_HTML_NAME)),
              "o_1_" + std::to_string(unnamed->elements[0].field_no));
    // The widget has three elements, so occurrence 9 is refused with the item error, not the
    // object type error that a hidden widget gives below.
    EXPECT_EQ(sm_prop_get_x_str(id_of(named), 9, P_HTML_NAME), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_ITEM);
    /* a hidden widget has none unless it is exported */
    named->widget_flags |= HIDDEN_FLAG;
    EXPECT_EQ(sm_prop_get_str(id_of(named), P_HTML_NAME), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_OBJ_TYPE);
    // The hidden bit stays set; exporting alone brings the name back.
    ASSERT_EQ(sm_prop_set_int(id_of(named), P_EXPORT_TO_HTML, 1), 0);
    EXPECT_EQ(text(sm_prop_get_x_str(id_of(named), 2, P_HTML_NAME)), "i_2_qty");
}

/* A frameset of the splitter layer: two rows and one column. */
int two_by_one(int operation, void *data)
{
    auto *r = static_cast<PROP_REQUEST *>(data);
    // Operation 6 is the one request answered. The answer goes into the caller's request record,
    // and the return value just says whether it was served.
    if (operation != 6)
        return PR_E_PROP;
    r->type = PROP_T_INT;
    // Rows are told apart from the rest; any other property gets 1, which makes the frameset one
    // column wide.
    r->int_value = r->prop_id == P_SPLITTER_ROWS ? 2 : 1;
    return 0;
}

TEST_F(WebPropsTest, FramesetRowHeightsAreKeptPerRowItHas)
{
    // The header holds no row or column counts, so the limits in this test come from the hook. Its
    // type number 17 is the one passed when the id is made.
    static OBJ_HEADER frameset{17, nullptr, nullptr};
    int id = sm_prop_objid_make(PROP_SPACE_API, 17, &frameset);
    hook_cells().splitter_hook = two_by_one;
    // Row 2 is set before row 1, so the reads below also show that a row's text is found by its
    // number and not by the order of storing.
    ASSERT_EQ(sm_prop_set_m_str(id, P_FRAME_ROW_HEIGHT, 2, "30%"), 0);
    ASSERT_EQ(sm_prop_set_m_str(id, P_FRAME_ROW_HEIGHT, 1, "*"), 0);
    EXPECT_EQ(text(sm_prop_get_m_str(id, P_FRAME_ROW_HEIGHT, 1)), "*");
    EXPECT_EQ(text(sm_prop_get_m_str(id, P_FRAME_ROW_HEIGHT, 2)), "30%");
    int length = 0;
    // Stored items are indexed from 0 while properties count from 1, so row 2 is found under index
    // 1.
    const edit_item *second = edit_find_index(&frameset.extensions, 120, 1, &length);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(second), "30%");
    struct Case {
        int prop, element;
    } refused[] = {{P_FRAME_ROW_HEIGHT, 3}, {P_FRAME_ROW_HEIGHT, 0}, {P_FRAME_COL_WIDTH, 1}};
    // With two rows, elements 3 and 0 lie on either side of the range 1 to 2. A column width is
    // refused even for element 1, since there is a single column. Get and set must agree on the
    // error.
    for (const Case &c : refused) {
        EXPECT_EQ(sm_prop_get_m_str(id, c.prop, c.element), nullptr) << c.prop << " " << c.element;
        EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM) << c.prop << " " << c.element;
        EXPECT_EQ(sm_prop_set_m_str(id, c.prop, c.element, "10"), PR_E_PROP_ITEM) << c.prop << " " << c.element;
    }
    ASSERT_EQ(sm_prop_set_m_str(id, P_FRAME_ROW_HEIGHT, 2, ""), 0);
    // Setting the empty text takes the item off the chain; it does not leave an empty one behind.
    EXPECT_EQ(edit_find_index(&frameset.extensions, 120, 1, &length), nullptr);
    sm_prop_objid_release(PROP_SPACE_API, id);
    // The header belongs to the test and not to the builder, so the item still held for row 1 is
    // freed here, after the id has been released.
    ext_chain_free(&frameset, &frameset.extensions);
}

TEST_F(WebPropsTest, TheHookGivesTheTemplatesFileFilterAndNothingElse)
{
    const char *filter = nullptr;
    EXPECT_EQ(web_hook(WEBHOOK_FILE_FILTER, P_HTML_TEMPLATE, &filter), 0);
    EXPECT_STREQ(filter, "*.htm*");
    // Cleared so that the check below shows that a refused request leaves the caller's pointer
    // untouched.
    filter = nullptr;
    EXPECT_EQ(web_hook(WEBHOOK_FILE_FILTER, P_LINK, &filter), -1) << "another property has no filter";
    EXPECT_EQ(filter, nullptr);
    // With no place to put the answer, even the property that has a filter is refused.
    EXPECT_EQ(web_hook(WEBHOOK_FILE_FILTER, P_HTML_TEMPLATE, nullptr), -1);
    EXPECT_EQ(web_hook(99, 3, nullptr), -1) << "a request the hook does not serve";
}

} // namespace
