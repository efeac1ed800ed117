/*
 * menupopup_test.cpp - the popup menu chosen at the cursor: the field's
 * own popup (installed from its widget's edits when first asked), else the
 * screen's, else the bar shown.
 */
#include "menu_fixture.h"

#include "keystack.h"
#include "menuops.h"
#include "screen_builder.h"

#include "korv/executive/keycodes.h"
#include "korv/executive/winleave.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"

namespace {

// Checks which menu a popup request leads to. sm_popup_at_cur notes the place and puts POPUP_MENU
// on the key stack; menu_popup_choose then settles on the installed menu to show. The fixture
// creates "bar" and "fieldmenu" in the application script "app" but installs only "bar", so
// "fieldmenu" turns up only where a field's edit or a screen asks for it. The model and the menu
// state are global, so the tests set current_screen back to null before their builders' screens
// go.
class MenuPopup : public MenuTest {
  protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // Only the two menu tags are passed on to sm_mn_free_request; a block with another tag is
        // left alone.
        model().cells.ext_release = [](void *, EXT_BLOCK *b) {
            if (b->tag == EXT_MENU || b->tag == EXT_MENU_REQUEST)
                sm_mn_free_request(b);
        };
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "bar"), 0);
        ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "fieldmenu"), 0);
        ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), 0);
    }
    void TearDown() override
    {
        // Each successful sm_popup_at_cur leaves a POPUP_MENU behind, and not every test pops it,
        // so the stack is emptied before the next test.
        key_stack_clear();
        MenuTest::TearDown();
    }
};

TEST_F(MenuPopup, AtTheCursorTheFieldsEditsNameItsPopup)
{
    EXPECT_EQ(sm_popup_at_cur(), MNERR_NOT_SUPPORTED) << "no current screen";
    ScreenBuilder screen;
    WIDGET_REC *plain = screen.widget(1, 1, 5, "plain");
    WIDGET_REC *with_popup = screen.widget(2, 1, 5, "popup");
    // Only this widget gets an edit naming a menu, so moving cur_field between the two is enough
    // to change the choice.
    screen.edit(with_popup, 25, "fieldmenu");
    SCREEN_REC *s = screen.screen();
    model().current_screen = s;
    s->cur_field = plain->elements;
    ASSERT_EQ(sm_popup_at_cur(), 0);
    EXPECT_EQ(key_stack_pop(), POPUP_MENU);
    EXPECT_EQ(menu_popup_at().field, plain->elements);
    MENU_INSTALLED *chosen = menu_popup_choose();
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen->menu->name, "bar") << "no popup of its own: the bar shown";

    s->cur_field = with_popup->elements;
    ASSERT_EQ(sm_popup_at_cur(), 0);
    chosen = menu_popup_choose();
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen->menu->name, "fieldmenu");
    EXPECT_EQ(menu_state().slots[MNS_FIELD], chosen);
    // The same pointer comes back, so the second request did not install the menu again.
    EXPECT_EQ(menu_popup_choose(), chosen) << "asked again, the installed popup";
    model().current_screen = nullptr;
}

} // namespace

namespace {

int nodes_showing(MENU_NODE *menu)
{
    // A menu shown on two screens has two nodes, one for each installation.
    int n = 0;
    for (MENU_SHOW_NODE *node = menu->shown; node; node = node->next)
        ++n;
    return n;
}

TEST_F(MenuPopup, ANewScreenMenuReplacesTheOneItsScreenStillHolds)
{
    ScreenBuilder a, b;
    MENU_NODE *bar = nullptr;
    // The variable bar points at the menu "fieldmenu" here, the one installed on both screens
    // below.
    ASSERT_EQ(menu_find_in_scope(MNL_APPLIC, nullptr, "app", "fieldmenu", &bar, nullptr), 0);
    model().current_screen = a.screen();
    ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, "app", "fieldmenu"), 0);
    model().current_screen = b.screen();
    ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, "app", "fieldmenu"), 0);
    EXPECT_EQ(nodes_showing(bar), 2) << "a's menu stays with a while b's is shown";
    model().current_screen = a.screen();
    // With one node from each screen, a third install that kept a's old record would count 3.
    ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_APPLIC, "app", "fieldmenu"), 0);
    EXPECT_EQ(nodes_showing(bar), 2) << "a's old menu is gone, not left behind";
    model().current_screen = nullptr;
}

} // namespace

namespace {

/* A screen the window stack frees gives up its fields' popups, unless the
 * saved-screen list keeps its records; kept, the popup stays installed. */
TEST_F(MenuPopup, AFreedScreenGivesUpItsFieldsPopupUnlessKept)
{
    // The last row sets both flags and expects the popup to stay, so WS_FREE_KEPT wins over
    // WS_FREE_POPPED.
    const struct {
        int flags;
        bool released;
    } cases[] = {{WS_FREE_POPPED, true}, {0, true}, {WS_FREE_KEPT | WS_FREE_POPPED, false}};
    for (const auto &c : cases) {
        ScreenBuilder screen;
        WIDGET_REC *with_popup = screen.widget(1, 1, 5, "popup");
        screen.edit(with_popup, 25, "fieldmenu");
        SCREEN_REC *s = screen.screen();
        model().current_screen = s;
        s->cur_field = with_popup->elements;
        ASSERT_EQ(sm_popup_at_cur(), 0);
        key_stack_clear();
        MENU_INSTALLED *chosen = menu_popup_choose();
        ASSERT_NE(chosen, nullptr);
        ASSERT_EQ(menu_state().slots[MNS_FIELD], chosen);
        model().current_screen = nullptr;
        screen_freeing(s, c.flags);
        EXPECT_EQ(menu_state().slots[MNS_FIELD] == nullptr, c.released) << "flags " << c.flags;
        // Without the kept flag the popup goes in the last row too; for the first two rows the
        // slot is already empty and a second call leaves it so.
        screen_freeing(s, WS_FREE_POPPED);
        EXPECT_EQ(menu_state().slots[MNS_FIELD], nullptr);
    }
}

} // namespace
