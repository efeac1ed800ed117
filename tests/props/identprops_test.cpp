/*
 * identprops_test.cpp - the identity, link, navigation and caption rows of
 * widgets: field numbers, links to groups, table views and synchronised
 * groups, control strings, tab stops, help screens, the popup script,
 * button roles, mnemonics, borders and captions.
 */
#include <string>
#include <vector>

#include "korv/foundation/startup.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/groups.h"
#include "korv/model/objects.h"
#include "korv/model/syncgroups.h"
#include "korv/model/buttons.h"
#include "props_fixture.h"

namespace {

// Property numbers for the sm_prop calls. They are a different numbering from the edit types
// below: P_NEXT_TAB and ED_MNEMONIC are both 56 and have nothing to do with each other.
enum {
    P_TITLE = 30, P_BORDER = 37, P_BORDER_STYLE = 38, P_FLDNUM = 45, P_NAME = 47, P_CONTROL_STRING = 52,
    P_NEXT_TAB = 56, P_ALT_NEXT_TAB = 57, P_PREV_TAB = 58, P_ALT_PREV_TAB = 59, P_HELP_SCREEN = 62,
    P_SELECTION_SCREEN = 63, P_AUTO_HELP = 64, P_AUTO_ITEM = 65, P_GROUP = 124, P_STYLE = 143, P_LABEL = 303,
    P_POPUP_SCRIPT = 305, P_DEFAULT_CANCEL = 314, P_MNEMONIC_POSITION = 321, P_MNEMONIC_CHARACTER = 322,
    P_TABLEVIEW = 323, P_SYNC_GROUP = 324,
};
// Types of the edits in which the properties are stored. One property may live in either of two
// types, such as ED_HELP and ED_AUTO_HELP, and the tests look at the edits to see which one was
// used.
enum { ED_NEXT_TAB = 4, ED_HELP = 9, ED_BORDER = 17, ED_POPUP = 18, ED_SELECT = 20, ED_AUTO_HELP = 23,
       ED_AUTO_ITEM = 24, ED_PREV_TAB = 49, ED_MNEMONIC = 56 };
enum { ED_DEFAULT_BUTTON = 13, ED_CANCEL_BUTTON = 21 };
constexpr int WT_DYNAMIC_LABEL = 1, WT_MULTILINE = 3, WT_PUSH = 4, WT_RADIO = 6, WT_CHECK = 7, WT_LIST_BOX = 9;
// A bit in the second flag byte of an element; while it is set on the first element, the selection
// screen property is refused.
constexpr uint8_t FB1_WRAP = 0x40;

// The fixture checks each property from two sides: through the sm_prop calls, and through the
// edits and records that these calls leave behind.
class IdentPropsTest : public PropsTest {
  protected:
    void TearDown() override
    {
        // One test installs menu script functions here; left in place, they would be called by
        // later tests that set a popup script.
        startup_cells() = StartupCells{};
        PropsTest::TearDown();
    }
    static std::string text_of(const char *s) { return s ? s : "<null>"; }
    static std::string edit_of(void *object, int type)
    {
        const edit_item *p = edit_find(obj_ext_chain(object), type);
        return p ? reinterpret_cast<const char *>(p + 2) : "<none>";
    }
    // Builds an unnamed widget and then overwrites its type. Each one goes below the previous one,
    // a row further down for each element, so arrays do not overlap and later widgets get higher
    // field numbers.
    WIDGET_REC *typed(int type, int elements = 1, int length = 8)
    {
        WIDGET_REC *w = builder->widget(next_row_, 1, length, nullptr, elements);
        next_row_ += elements;
        w->widget_type = static_cast<uint8_t>(type);
        return w;
    }
    int next_row_ = 1;
};

// Both stops of a direction share one edit, written as primary|alternative. Changing one half must
// keep the other: "b|c" with a new primary "a" becomes "a|c", and clearing the alternative drops
// the bar as well.
TEST_F(IdentPropsTest, TabStopsKeepAPrimaryAndAnAlternative)
{
    struct Case {
        const char *stored; /* null: no edit */
        int prop;
        const char *value;
        const char *result; /* the edit afterwards */
    } cases[] = {
        {"b|c", P_NEXT_TAB, "a", "a|c"},
        {"a|c", P_ALT_NEXT_TAB, "", "a"},
        {"b", P_ALT_NEXT_TAB, "c", "b|c"},
        /* without a primary stop the alternative moves up */
        {"b|c", P_NEXT_TAB, "", "c"},
        {nullptr, P_ALT_NEXT_TAB, "x", "x"},
        {"b", P_NEXT_TAB, "", "<none>"},
        {"p|q", P_ALT_PREV_TAB, "r", "p|r"},
        {nullptr, P_PREV_TAB, "p", "p"},
    };
    for (const Case &c : cases) {
        // A new widget for each case keeps the edit of one case from leaking into the next.
        WIDGET_REC *w = typed(0);
        // The two next-tab properties are stored in one edit type and the two previous-tab
        // properties in another.
        int type = c.prop == P_PREV_TAB || c.prop == P_ALT_PREV_TAB ? ED_PREV_TAB : ED_NEXT_TAB;
        if (c.stored)
            builder->edit(w, type, c.stored);
        EXPECT_EQ(sm_prop_set_str(id_of(w), c.prop, c.value), 0) << c.stored << " " << c.prop;
        EXPECT_EQ(edit_of(w, type), c.result) << (c.stored ? c.stored : "-") << " " << c.prop << " " << c.value;
    }
    WIDGET_REC *w = typed(0);
    builder->edit(w, ED_NEXT_TAB, "b|c");
    EXPECT_EQ(text_of(sm_prop_get_str(id_of(w), P_NEXT_TAB)), "b");
    EXPECT_EQ(text_of(sm_prop_get_str(id_of(w), P_ALT_NEXT_TAB)), "c");
    // This widget has no previous-tab edit; the read gives an empty text, not null.
    EXPECT_EQ(text_of(sm_prop_get_str(id_of(w), P_ALT_PREV_TAB)), "");
    // An alternative of 251 characters is refused and the stored pair stays whole, with no
    // half-written edit.
    EXPECT_EQ(sm_prop_set_str(id_of(w), P_ALT_NEXT_TAB, std::string(251, 'x').c_str()), PR_E_ERROR);
    EXPECT_EQ(edit_of(w, ED_NEXT_TAB), "b|c");
    // A dynamic label accepts a next stop but has no previous one.
    WIDGET_REC *label = typed(WT_DYNAMIC_LABEL);
    EXPECT_EQ(sm_prop_set_str(id_of(label), P_NEXT_TAB, "a"), 0);
    EXPECT_EQ(sm_prop_set_str(id_of(label), P_PREV_TAB, "a"), PR_E_PROP);
}

TEST_F(IdentPropsTest, HelpScreensStayOrdinaryOrAutomatic)
{
    WIDGET_REC *w = typed(0);
    int wid = id_of(w);
    // The widget starts with the automatic kind, so the set below must change the name inside that
    // edit and not add an ordinary one beside it.
    builder->edit(w, ED_AUTO_HELP, "h1");
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_HELP_SCREEN)), "h1");
    EXPECT_EQ(sm_prop_set_str(wid, P_HELP_SCREEN, "h2"), 0);
    EXPECT_EQ(edit_of(w, ED_AUTO_HELP), "h2");
    EXPECT_EQ(edit_of(w, ED_HELP), "<none>");
    EXPECT_EQ(sm_prop_get_int(wid, P_AUTO_HELP), 1);
    // Turning the automatic flag off moves the name "h2" from one edit type to the other; the two
    // never hold it together.
    EXPECT_EQ(sm_prop_set_int(wid, P_AUTO_HELP, 0), 0);
    EXPECT_EQ(edit_of(w, ED_HELP), "h2");
    EXPECT_EQ(edit_of(w, ED_AUTO_HELP), "<none>");
    EXPECT_EQ(sm_prop_set_str(wid, P_HELP_SCREEN, ""), 0);
    EXPECT_EQ(edit_of(w, ED_HELP), "<none>");
    /* nothing to retype: nothing changes */
    EXPECT_EQ(sm_prop_set_int(wid, P_AUTO_HELP, 1), 0);
    EXPECT_EQ(edit_of(w, ED_AUTO_HELP), "<none>");
    // The set before this returned success, yet the flag reads 0: it exists only as the type of a
    // help edit, and there is none.
    EXPECT_EQ(sm_prop_get_int(wid, P_AUTO_HELP), 0);
    EXPECT_EQ(sm_prop_set_str(wid, P_HELP_SCREEN, std::string(253, 'h').c_str()), PR_E_ERROR);

    EXPECT_EQ(sm_prop_set_str(wid, P_SELECTION_SCREEN, "pick"), 0);
    EXPECT_EQ(edit_of(w, ED_SELECT), "pick");
    // Selection screens follow the same pattern with their own pair of edit types, and the name
    // reads back whichever type holds it.
    EXPECT_EQ(sm_prop_set_int(wid, P_AUTO_ITEM, 1), 0);
    EXPECT_EQ(edit_of(w, ED_AUTO_ITEM), "pick");
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_SELECTION_SCREEN)), "pick");
    w->elements[0].flags[1] |= FB1_WRAP;
    // The property is text, but an integer fetch is enough here because just the error code
    // matters. The edit is still present; the element flag alone makes the property unavailable.
    EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API, wid, 0, P_SELECTION_SCREEN, 0), PR_E_PROP);
    WIDGET_REC *button = typed(WT_PUSH);
    EXPECT_EQ(sm_prop_set_str(id_of(button), P_SELECTION_SCREEN, "pick"), PR_E_PROP);
}

TEST_F(IdentPropsTest, DefaultAndCancelRoles)
{
    WIDGET_REC *ok = typed(WT_PUSH, 2);
    WIDGET_REC *other = typed(WT_PUSH);
    int id = id_of(ok);
    // The lambda must convert to a plain function pointer and so cannot capture; it reaches a
    // static instead. The static keeps its value between runs, hence the separate assignment of 0.
    static int notices;
    notices = 0;
    // The comma expression adds 1 for each matching request and then returns 0 as the hook's
    // answer.
    foundation_cells().ws_hook = [](int request, int, void *) { return notices += request == 1801, 0; };
    ASSERT_EQ(cancel_button_set(builder->screen(), widget_fldno(ok), 1), 0);
    // 1 stands for cancel, 2 for default and 3 for both. Only the cancel role was given, so this
    // button already counted as the default one.
    EXPECT_EQ(sm_prop_get_int(id, P_DEFAULT_CANCEL), 3);
    /* the cancel button made the default button only */
    EXPECT_EQ(sm_prop_set_int(id, P_DEFAULT_CANCEL, 2), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_DEFAULT_CANCEL), 2);
    // The cancel role is kept as an edit on the screen, not on the button, so that is where its
    // removal shows.
    EXPECT_EQ(edit_find(&builder->screen()->h.extensions, ED_CANCEL_BUTTON), nullptr);
    // That is 1 + 3: the first button has two elements and the second has one.
    EXPECT_EQ(notices, 4); /* the new default button's element, then every push button's */
    EXPECT_EQ(sm_prop_set_int(id, P_DEFAULT_CANCEL, 1), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_DEFAULT_CANCEL), 1);
    /* clearing leaves another button's role alone */
    EXPECT_EQ(sm_prop_set_int(id_of(other), P_DEFAULT_CANCEL, 3), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_DEFAULT_CANCEL), 2);
    EXPECT_EQ(sm_prop_set_int(id, P_DEFAULT_CANCEL, 0), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_DEFAULT_CANCEL), 0);
    EXPECT_EQ(sm_prop_get_int(id_of(other), P_DEFAULT_CANCEL), 3);
    // 0 to 3 are the valid combinations; the next number is refused.
    EXPECT_EQ(sm_prop_set_int(id, P_DEFAULT_CANCEL, 4), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API, id_of(typed(0)), 0, P_DEFAULT_CANCEL, 0), PR_E_PROP);
}

TEST_F(IdentPropsTest, MnemonicsPointIntoTheCaption)
{
    WIDGET_REC *w = typed(WT_PUSH, 1, 6);
    int id = id_of(w);
    // The caption has to be there first, because a mnemonic character is looked up in it and a
    // position is checked against its length.
    ASSERT_EQ(sm_putfield(widget_fldno(w), "Cancel"), 0);
    static int told;
    told = 0;
    foundation_cells().ws_hook = [](int request, int, void *) { return told += request == 1804, 0; };
    EXPECT_EQ(sm_prop_get_int(id, P_MNEMONIC_POSITION), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(id, P_MNEMONIC_CHARACTER)), "");
    EXPECT_EQ(sm_prop_set_str(id, P_MNEMONIC_CHARACTER, "x"), PR_E_PROP_VAL);
    // "x" does not occur in "Cancel", and the refused set leaves no edit behind.
    EXPECT_EQ(edit_find(obj_ext_chain(w), ED_MNEMONIC), nullptr);
    EXPECT_EQ(sm_prop_set_str(id, P_MNEMONIC_CHARACTER, "n"), 0);
    // Positions count from 1, so "n" in "Cancel" is 3 and position 5 is "e".
    EXPECT_EQ(sm_prop_get_int(id, P_MNEMONIC_POSITION), 3);
    EXPECT_EQ(sm_prop_set_int(id, P_MNEMONIC_POSITION, 5), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(id, P_MNEMONIC_CHARACTER)), "e");
    const edit_item *p = edit_find(obj_ext_chain(w), ED_MNEMONIC);
    ASSERT_NE(p, nullptr);
    // The first byte is 3 for two leading bytes and one byte of data. The data byte counts from 0,
    // so position 5 is stored as 4.
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[2], 4);
    // "Cancel" has six letters, so 7 points past its end. Position 0 is the way to remove the
    // mnemonic.
    EXPECT_EQ(sm_prop_set_int(id, P_MNEMONIC_POSITION, 7), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(id, P_MNEMONIC_POSITION, -1), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(id, P_MNEMONIC_POSITION, 0), 0);
    EXPECT_EQ(edit_find(obj_ext_chain(w), ED_MNEMONIC), nullptr);
    // The three successful changes are told: the character, position 5 and the removal. The
    // refused sets send nothing.
    EXPECT_EQ(told, 3);
}

TEST_F(IdentPropsTest, BorderStyleAndTitleShareOneEdit)
{
    WIDGET_REC *w = typed(WT_MULTILINE);
    int id = id_of(w);
    static int geometry;
    geometry = 0;
    foundation_cells().ws_hook = [](int request, int, void *) { return geometry += request == 3081, 0; };
    EXPECT_EQ(sm_prop_get_int(id, P_BORDER), 0);
    // A title needs a border to live in; without one the property does not exist.
    EXPECT_EQ(sm_prop_set_str(id, P_TITLE, "T"), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(id, P_BORDER, 1), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_STYLE), 1);
    EXPECT_EQ(sm_prop_set_str(id, P_TITLE, "Notes"), 0);
    EXPECT_EQ(sm_prop_set_int(id, P_BORDER_STYLE, 4), 0);
    // Style 10 is refused and must leave the 4 in place, as the bytes below confirm.
    EXPECT_EQ(sm_prop_set_int(id, P_STYLE, 10), PR_E_PROP_VAL);
    int length = 0;
    // The pointer from this call is at the content itself, without the two leading bytes that
    // edit_find includes.
    const edit_item *p = edit_find_len(obj_ext_chain(w), ED_BORDER, &length);
    ASSERT_NE(p, nullptr);
    // The content has zero bytes inside, so it is compared with an explicit length: the style 4, a
    // zero, the five letters and a closing zero make 8.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p), static_cast<size_t>(length)),
              std::string("\x04\0Notes\0", 8));
    EXPECT_EQ(text_of(sm_prop_get_str(id, P_TITLE)), "Notes");
    EXPECT_EQ(sm_prop_set_str(id, P_TITLE, std::string(251, 't').c_str()), PR_E_PROP_VAL);
    // 250 characters are the longest title accepted. Replacing the title rewrites the edit, and
    // the style must survive that.
    EXPECT_EQ(sm_prop_set_str(id, P_TITLE, std::string(250, 't').c_str()), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_STYLE), 4);
    // Border, style and title are one edit, so removing the border takes the other two along.
    EXPECT_EQ(sm_prop_set_int(id, P_BORDER, 0), 0);
    EXPECT_EQ(edit_find(obj_ext_chain(w), ED_BORDER), nullptr);
    EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API, id, 0, P_STYLE, 0), PR_E_PROP);
    /* border, two titles and the removal; the style is changed in place */
    EXPECT_EQ(geometry, 4);
}

TEST_F(IdentPropsTest, ControlStringsPerOccurrence)
{
    WIDGET_REC *w = typed(WT_PUSH, 3);
    int id = id_of(w);
    // The widget has three occurrences, so both 5 and 4 are out of reach, for reading and for
    // writing alike.
    EXPECT_EQ(sm_prop_get_x_int(id, 5, P_CONTROL_STRING), PR_E_ITEM);
    EXPECT_EQ(sm_prop_set_x_str(id, 4, P_CONTROL_STRING, "^x"), PR_E_ITEM);
    // Trailing blanks are cut before the string is stored.
    EXPECT_EQ(sm_prop_set_x_str(id, 2, P_CONTROL_STRING, "^jm_save  "), 0);
    EXPECT_EQ(text_of(sm_prop_get_x_str(id, 2, P_CONTROL_STRING)), "^jm_save");
    // The neighbours of the one occurrence that was set must read as empty texts, not as null and
    // not as copies of it.
    EXPECT_EQ(text_of(sm_prop_get_x_str(id, 1, P_CONTROL_STRING)), "");
    EXPECT_EQ(text_of(sm_prop_get_x_str(id, 3, P_CONTROL_STRING)), "");
    /* item 0 is the first occurrence */
    EXPECT_EQ(sm_prop_set_str(id, P_CONTROL_STRING, "^first"), 0);
    EXPECT_EQ(text_of(sm_prop_get_x_str(id, 1, P_CONTROL_STRING)), "^first");
    EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API, id_of(typed(0)), 1, P_CONTROL_STRING, 0), PR_E_PROP);
}

TEST_F(IdentPropsTest, GroupLinksCheckKindScreenAndType)
{
    WIDGET_REC *radio = typed(WT_RADIO);
    WIDGET_REC *radio2 = typed(WT_RADIO);
    WIDGET_REC *check = typed(WT_CHECK);
    GROUP_REC *radios = builder->group("radios", {radio2});
    GROUP_REC *checks = builder->group("checks", {check});
    int id = id_of(radio);
    EXPECT_EQ(sm_prop_get_int(id, P_GROUP), 0);
    // The group holds check boxes, so a radio button is refused, and the refusal must leave it
    // without a group.
    EXPECT_EQ(sm_prop_set_int(id, P_GROUP, id_of(checks)), PR_E_OBJ_TYPE);
    EXPECT_EQ(widget_group_member(radio), nullptr);
    // This id belongs to a widget. An object that is no group gives another error than a group of
    // the wrong type.
    EXPECT_EQ(sm_prop_set_int(id, P_GROUP, id_of(check)), PR_E_OBJID);
    // A second screen, kept alive to the end of the test, supplies a group that is valid but lies
    // elsewhere.
    ScreenBuilder elsewhere;
    GROUP_REC *far = elsewhere.group("far", {elsewhere.widget(1, 1, 4)});
    EXPECT_EQ(sm_prop_set_int(id, P_GROUP, id_of(far)), PR_E_BEYOND_SCREEN);

    EXPECT_EQ(sm_prop_set_int(id, P_GROUP, id_of(radios)), 0);
    EXPECT_EQ(sm_prop_get_int(id, P_GROUP), id_of(radios));
    // The group began with one radio button; linking adds the second and setting 0 takes it out
    // again.
    EXPECT_EQ(radios->member_count, 2);
    EXPECT_EQ(sm_prop_set_int(id, P_GROUP, 0), 0);
    EXPECT_EQ(widget_group_member(radio), nullptr);
    EXPECT_EQ(radios->member_count, 1);
    /* a push button cannot join a group */
    EXPECT_EQ(sm_prop_set_int(id_of(typed(WT_PUSH)), P_GROUP, id_of(radios)), PR_E_NO_SET);
    /* a group whose name no longer finds it */
    ASSERT_EQ(edit_put_text(obj_ext_chain(radios), NAMED, nullptr), 0);
    // The button is still a member, but the link is resolved through the group's name, and that
    // was just removed.
    EXPECT_EQ(sm_prop_get_int(id_of(radio2), P_GROUP), PR_E_OBJECT);
}

TEST_F(IdentPropsTest, TableViewAndSyncGroupLinks)
{
    WIDGET_REC *a = typed(0, 3);
    WIDGET_REC *b = typed(0, 3);
    WIDGET_REC *c = typed(WT_LIST_BOX, 3);
    TVIEW_REC *view = builder->tview("view", {b});
    // The last widget joins first and the first one last, so the order a, b, c found below cannot
    // come from the order of joining.
    EXPECT_EQ(sm_prop_set_int(id_of(c), P_TABLEVIEW, id_of(view)), 0);
    EXPECT_EQ(sm_prop_set_int(id_of(a), P_TABLEVIEW, id_of(view)), 0);
    /* members chained in field order */
    EXPECT_EQ(view->first_member, a);
    // Property 128 lists the members of the view, counted from 1.
    EXPECT_EQ(sm_prop_get_m_int(id_of(view), 128, 2), id_of(b));
    EXPECT_EQ(sm_prop_get_m_int(id_of(view), 128, 3), id_of(c));
    EXPECT_EQ(sm_prop_get_int(id_of(c), P_TABLEVIEW), id_of(view));
    EXPECT_EQ(sm_prop_set_int(id_of(a), P_TABLEVIEW, 0), 0);
    EXPECT_EQ(view->first_member, b);
    EXPECT_EQ(sm_prop_get_int(id_of(a), P_TABLEVIEW), 0);

    SYNC_REC *rows = sync_group_new_named(builder->screen(), "rows");
    ASSERT_NE(rows, nullptr);
    // A table view is no synchronised group, so its id is refused even though it is on the same
    // screen.
    EXPECT_EQ(sm_prop_set_int(id_of(a), P_SYNC_GROUP, id_of(view)), PR_E_OBJID);
    EXPECT_EQ(sm_prop_set_int(id_of(a), P_SYNC_GROUP, id_of(rows)), 0);
    EXPECT_EQ(sm_prop_set_int(id_of(c), P_SYNC_GROUP, id_of(rows)), 0);
    // The link is kept on the widget's array record. This check stops the test before a null
    // pointer is followed.
    ASSERT_NE(widget_array(a), nullptr);
    EXPECT_EQ(widget_array(a)->sync_group, rows);
    EXPECT_EQ(sm_prop_get_int(id_of(c), P_SYNC_GROUP), id_of(rows));
    EXPECT_EQ(sm_prop_set_int(id_of(a), P_SYNC_GROUP, 0), 0);
    // Setting 0 clears the pointer in the array record, not just the answer of the property.
    EXPECT_EQ(widget_array(a)->sync_group, nullptr);
    EXPECT_EQ(sm_prop_get_int(id_of(a), P_SYNC_GROUP), 0);
    EXPECT_EQ(sm_prop_set_int(id_of(typed(WT_PUSH + 8)), P_SYNC_GROUP, id_of(rows)), PR_E_NO_SET);
}

TEST_F(IdentPropsTest, FieldNumbersNamesAndCaptions)
{
    WIDGET_REC *first = typed(0);
    WIDGET_REC *w = typed(WT_DYNAMIC_LABEL, 3, 5);
    int id = id_of(w);
    // Field numbers run on from one widget to the next, so the array begins right after the single
    // field.
    EXPECT_EQ(sm_prop_get_int(id, P_FLDNUM), widget_fldno(first) + 1);
    EXPECT_EQ(sm_prop_get_m_int(id, P_FLDNUM, 0), widget_fldno(w));
    // Elements and occurrences both count from 1: element 3 is two fields after the first and
    // occurrence 2 is one after it. The array has three, so occurrence 4 is refused.
    EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API | PROP_F_ELEMENT, id, 3, P_FLDNUM, 0), widget_fldno(w) + 2);
    EXPECT_EQ(sm_prop_get_x_int(id, 2, P_FLDNUM), widget_fldno(w) + 1);
    EXPECT_EQ(sm_prop_get_x_int(id, 4, P_FLDNUM), PR_E_ITEM);
    EXPECT_EQ(sm_prop_set_int(id, P_FLDNUM, 9), PR_E_NO_SET);

    EXPECT_EQ(sm_prop_set_str(id, P_NAME, "agree"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(id, P_NAME)), "agree");
    // A name can be used once on a screen; the second widget asking for it is refused.
    EXPECT_EQ(sm_prop_set_str(id_of(first), P_NAME, "agree"), PR_E_PROP_VAL);

    EXPECT_EQ(sm_prop_set_x_str(id, 2, P_LABEL, "Yes"), 0);
    EXPECT_EQ(text_of(sm_prop_get_x_str(id, 2, P_LABEL)), "Yes");
    // The caption is the field's own content, so the ordinary field calls see the same text.
    EXPECT_EQ(text_of(sm_fptr(widget_fldno(w) + 1)), "Yes");
    EXPECT_EQ(sm_prop_store_str(PROP_SPACE_API | PROP_F_ELEMENT, id, 3, P_LABEL, 0, "No"), 0);
    EXPECT_EQ(text_of(sm_o_fptr(widget_fldno(w), 3)), "No");
    // Without an item number the first occurrence is read, which neither of the two sets touched.
    EXPECT_EQ(text_of(sm_prop_get_str(id, P_LABEL)), "");
    EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API | PROP_F_ELEMENT, id, 4, P_LABEL, 0), PR_E_ITEM);
    EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API, id_of(first), 0, P_LABEL, 0), PR_E_PROP);
}

TEST_F(IdentPropsTest, PopupScriptLoadsOrKeepsTheOldName)
{
    WIDGET_REC *w = typed(0);
    int id = id_of(w);
    /* without the menu system only the name is kept */
    EXPECT_EQ(sm_prop_set_str(id, P_POPUP_SCRIPT, "old.mnu"), 0);
    EXPECT_EQ(edit_of(w, ED_POPUP), "old.mnu");
    // The lambdas below become plain function pointers and cannot capture, so the calls are noted
    // in a static vector, emptied before use.
    static std::vector<std::string> calls;
    calls.clear();
    startup_cells().menu_script_load = [](int scope, const char *name) {
        calls.push_back("load " + std::to_string(scope) + " " + name);
        // One name is made to fail, which lets the test follow both outcomes of a load.
        return std::string(name) == "bad.mnu" ? -1 : 0;
    };
    startup_cells().menu_script_unload = [](int scope, const char *name) {
        calls.push_back("unload " + std::to_string(scope) + " " + name);
        return 0;
    };
    EXPECT_EQ(sm_prop_set_str(id, P_POPUP_SCRIPT, "bad.mnu"), PR_E_PROP_VAL);
    // The load failed, so the old name stays and, as the list of calls shows, the old script is
    // not unloaded.
    EXPECT_EQ(edit_of(w, ED_POPUP), "old.mnu");
    EXPECT_EQ(sm_prop_set_str(id, P_POPUP_SCRIPT, "new.mnu"), 0);
    EXPECT_EQ(text_of(sm_prop_get_str(id, P_POPUP_SCRIPT)), "new.mnu");
    // The new script is loaded before the old one is unloaded. The other order would leave the
    // widget without a script when a load fails.
    EXPECT_EQ(calls, (std::vector<std::string>{"load 4 bad.mnu", "load 4 new.mnu", "unload 4 old.mnu"}));
    EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API, id_of(typed(WT_DYNAMIC_LABEL)), 0, P_POPUP_SCRIPT, 0), PR_E_PROP);
}

} // namespace
