/*
 * menuinstall_test.cpp - installed menus: override stacking, the bar shown
 * and the notices to the window-system hook, reloading, instance trees and
 * toolbars, accelerators and mnemonics, screen and field locations.
 */
#include "menu_fixture.h"

#include <string>
#include <vector>

#include "menuops.h"
#include "model_cells.h"
#include "screen_builder.h"

#include "korv/executive/charmenu.h"
#include "korv/display.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/dispstart.h"
#include "korv/foundation/video.h"
#include "korv/termfiles.h"
#include "scripted_driver.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "korv/winstack/stackcells.h"

namespace {

// Most tests load the script from app_script(), install one of its menus and look at the record
// shown. The character display is brought up only by the tests that need it.
class MenuInstall : public MenuTest {
  protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        /* screens hand their menu blocks back when freed, as start-up arranges */
        model().cells.ext_release = [](void *, EXT_BLOCK *b) {
            // Only the two menu tags are handled; a block with another tag is left alone.
            if (b->tag == EXT_MENU || b->tag == EXT_MENU_REQUEST)
                sm_mn_free_request(b);
        };
    }
    /* The character menu display, as start-up installs it without a
       window-system hook, over a display that is up, with the script's bar
       installed. */
    void character_bar_over_display(std::string &app)
    {
        // The display must be up before the character menus are installed, and they must be
        // installed before the bar, because installing the bar is what makes them build theirs.
        // The script name goes out through a parameter because ASSERT macros can only be used in a
        // function returning void.
        ASSERT_EQ(sm_n_vinit(KORV_TERMDIR "/ansi.vid"), 0);
        display_init();
        display_run_start();
        model_foundation_cells_fill();
        stack_cells().menu_image = char_menu_image;
        display_cells().char_menu_active = char_menu_open;
        // The answer 1 means the character menus are in use. With a window-system hook set it is
        // 0.
        ASSERT_EQ(char_menu_install(), 1);
        app = app_script();
        ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, app.c_str()), 0);
        ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, app.c_str(), "bar"), 0);
    }
    /* A script with a bar "bar" (two actions and a submenu "tools") and the
       menu "tools"; a second bar "other". */
    std::string app_script(const std::string &file = "app")
    {
        // "bar" holds "save" and the submenu item "more"; "quit" sits in "tools". The mnemonics
        // are a for "Save" (index 1) and q for "quit" (index 0). Entry tag 7 carries the control
        // string that the item's accelerator runs.
        ItemSpec save = MenuScriptBytes::action("save", "Save", PF(2));
        ItemSpec quit = MenuScriptBytes::action("quit", "quit");
        quit.mnemonic = 0;
        quit.entries.push_back(text_entry(7, "^quit_fn"));
        quit.accel = PF(3);
        save.entries.push_back(text_entry(7, "^save_fn"));
        save.mnemonic = 1;
        // "bar" has to stay the first menu, since an install without a menu name takes the
        // script's first one.
        MenuBytesVec bytes = MenuScriptBytes()
                                 .menu("bar")
                                 .items({save, MenuScriptBytes::submenu("more", "tools")})
                                 .menu("tools")
                                 .items({quit})
                                 .menu("other")
                                 .items({MenuScriptBytes::action("x")})
                                 .done();
        return script_file(file, bytes);
    }
    MENU_INSTALLED *shown() { return menu_shown_record(); }
};

TEST_F(MenuInstall, OverridesStackAndOneRemoveShowsTheFirstAgain)
{
    std::string app = app_script();
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, app.c_str()), 0);
    ASSERT_EQ(sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, app.c_str(), "bar"), 0);
    // Kept so that the test can check that the same record comes back, not a new one for the same
    // menu.
    MENU_INSTALLED *first = shown();
    ASSERT_EQ(sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, app.c_str(), "other"), 0);
    EXPECT_STREQ(shown()->menu->name, "other");
    // The newest override is at the head and links to the one it covers.
    EXPECT_EQ(shown()->next, first);
    // Recording starts only now, so the list holds what the removal sends and nothing from the
    // installs.
    record_notices();
    ASSERT_EQ(sm_menu_remove(MNS_OVERRIDE), 0);
    EXPECT_EQ(shown(), first);
    EXPECT_EQ(menu_shown_scope(), MNS_OVERRIDE);
    EXPECT_EQ(notices().back(), (Notice{WSR_MENU_NOTHING, 0})) << "the first is marked changed and shown again";
    ASSERT_EQ(sm_menu_remove(MNS_OVERRIDE), 0);
    // An empty scope and a number that is no scope give different errors.
    EXPECT_EQ(sm_menu_remove(MNS_OVERRIDE), MNERR_EMPTY_SCOPE);
    EXPECT_EQ(sm_menu_remove(MNS_SCOPES), MNERR_NOT_SUPPORTED);
}

TEST_F(MenuInstall, TheApplicationBarIsReplacedAndAMaskOfZeroRemovesItFirst)
{
    std::string app = app_script();
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, app.c_str()), 0);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, app.c_str(), "bar"), 0);
    // Without a script name the menu is looked for by its own name among the application's
    // scripts.
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, nullptr, "other"), 0);
    EXPECT_STREQ(shown()->menu->name, "other");
    // In this scope an install takes the place of the old record; nothing is stacked under it as
    // with overrides.
    EXPECT_EQ(shown()->next, nullptr);
    EXPECT_STREQ(sm_inst_script(MNS_APPLIC), app.c_str());
    EXPECT_EQ(sm_menu_bar_error(), 0);
    // The call fails, but the bar installed before is already gone by then, as the empty slot
    // shows. A caller cannot count on a failed install leaving the old bar in place.
    EXPECT_EQ(sm_menu_install(MNS_APPLIC, 0, app.c_str(), "bar"), MNERR_LOCATION);
    EXPECT_EQ(menu_state().slots[MNS_APPLIC], nullptr);
    EXPECT_EQ(sm_inst_script(MNS_APPLIC), nullptr);
    // Asking for the script of an empty scope answers null and sets MNERR_DATA; the successful
    // query above left 0.
    EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA);
    EXPECT_EQ(sm_inst_script(6), nullptr);
    EXPECT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, nullptr, nullptr), MNERR_SCRIPT);
    EXPECT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, app.c_str(), "absent"), MNERR_MENU);
    EXPECT_EQ(sm_menu_install(MNS_APPLIC, MNL_SCREEN, app.c_str(), "bar"), MNERR_LOCATION)
        << "the application scope takes only the application location";
    // MNL_ANY is accepted although MNL_SCREEN alone is refused: the search keeps to the locations
    // the scope can take.
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_ANY, app.c_str(), nullptr), 0);
    EXPECT_STREQ(shown()->menu->name, "bar") << "no menu name: the script's first menu";
}

TEST_F(MenuInstall, ReloadingAScriptRemovesItsInstalledMenus)
{
    std::string app = app_script();
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, app.c_str()), 0);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, app.c_str(), "bar"), 0);
    // Two scopes now hold menus of the same script, so the reload has to clear both and not just
    // the one shown.
    ASSERT_EQ(sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, app.c_str(), "tools"), 0);
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, app.c_str()), 0);
    EXPECT_EQ(menu_state().slots[MNS_APPLIC], nullptr);
    EXPECT_EQ(menu_state().slots[MNS_OVERRIDE], nullptr);
    // With no menu installed anywhere, the scope shown falls back to the system one.
    EXPECT_EQ(menu_shown_scope(), MNS_SYSTEM);
    ASSERT_NE(menu_state().app_scripts, nullptr);
    EXPECT_EQ(menu_state().app_scripts->next, nullptr) << "the old script is gone";
}

TEST_F(MenuInstall, NoticesReachTheHookInOrder)
{
    // The hook is set before the load because the load itself already sends a notice.
    record_notices();
    std::string app = app_script();
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, app.c_str()), 0);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, app.c_str(), "bar"), 0);
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, app.c_str(), "bar", MN_TITLE, 0, "Main"), 0);
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, app.c_str(), "bar", MN_TITLE, 0, "Main"), 0) << "no change, no notice";
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, app.c_str(), "bar", "save", MNI_LABEL, 0, "Keep"), 0);
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, app.c_str(), "bar", -1, MI_ACTION_BTTN, "new"), 0);
    // The new item is already in the menu, so showing it in both places reports only the toolbar.
    // Hiding it from both then gives one notice with the two places combined.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, app.c_str(), "bar", "new", MNI_DISPLAY_ON, DISPLAY_BOTH, nullptr), 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, app.c_str(), "bar", "new", MNI_DISPLAY_ON, DISPLAY_NEITHER, nullptr),
              0);
    // The item is displayed nowhere by now, yet its deletion is still reported, with
    // MENU_PLACE_DELETED.
    ASSERT_EQ(sm_n_mnitem_delete(MNL_APPLIC, app.c_str(), "bar", "new"), 0);
    ASSERT_EQ(sm_menu_remove(MNS_APPLIC), 0);
    // The whole list is compared, so a notice too many, one missing or two swapped all fail the
    // test. Removing the bar unlinks the submenu before the bar itself.
    const std::vector<Notice> want = {
        {WSR_MENU_NOTHING, 0}, /* after the load: the empty system bar */
        {WSR_MENU_INSTALL, MNS_APPLIC},
        {WSR_MENU_NOTHING, 0},
        {WSR_MENU_NOTHING, 0}, /* the title changed the menu shown */
        {WSR_MENU_CHANGED, MN_TITLE},
        {WSR_MENU_ITEM_CHANGED, MNI_LABEL},
        {WSR_MENU_NOTHING, 0},
        {WSR_MENU_NOTHING, 0},
        {WSR_MENU_ITEM_SHOW, MENU_PLACE_NEW},
        {WSR_MENU_ITEM_SHOW, MENU_PLACE_TOOLBAR},
        {WSR_MENU_NOTHING, 0},
        {WSR_MENU_ITEM_HIDE, MENU_PLACE_MENU | MENU_PLACE_TOOLBAR},
        {WSR_MENU_NOTHING, 0},
        {WSR_MENU_ITEM_HIDE, MENU_PLACE_DELETED},
        {WSR_MENU_NOTHING, 0},
        {WSR_MENU_UNLINKED, 0}, /* the submenu "tools" */
        {WSR_MENU_UNLINKED, 0}, /* the bar */
        {WSR_MENU_OPENER_GONE, 0},
        {WSR_MENU_NOTHING, 0}, /* nothing shown now */
    };
    EXPECT_EQ(notices(), want);
}

TEST_F(MenuInstall, SubmenuTreesEndAtACycleAndKeepMissingSubmenusAsEmptyInstances)
{
    // "self" opens the menu it belongs to, and "gap" names a menu that does not exist yet.
    MenuBytesVec bytes = MenuScriptBytes()
                             .menu("loop")
                             .items({MenuScriptBytes::submenu("self", "loop"), MenuScriptBytes::submenu("gap", "none")})
                             .done();
    std::string name = script_file("loop", bytes);
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, name.c_str()), 0);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, name.c_str(), "loop"), 0);
    MENU_INSTALLED *record = shown();
    MENU_ITEM *self = record->menu->items;
    // The child instance exists but has no menu in it. Without that stop, building the tree for
    // "loop" would never end.
    ASSERT_NE(self->children, nullptr);
    EXPECT_EQ(self->children->node, nullptr) << "a menu that opens itself ends at the second level";
    MENU_ITEM *gap = self->next;
    ASSERT_NE(gap->children, nullptr);
    EXPECT_EQ(gap->children->node, nullptr);
    // The lookup answers null for an empty instance, so callers need no separate check for a
    // missing submenu.
    EXPECT_EQ(menu_item_submenu(gap, record), nullptr);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, name.c_str(), "none"), 0);
    EXPECT_EQ(menu_item_submenu(gap, record), nullptr) << "the tree is not rebuilt by a new menu";
    // No menu "other" exists in this script, so the child stays empty. The step is needed because
    // "gap" already names "none": only after another name is setting "none" a real change.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, name.c_str(), "loop", "gap", MNI_SUBMENU, 0, "other"), MNERR_OK);
    EXPECT_EQ(menu_item_submenu(gap, record), nullptr);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, name.c_str(), "loop", "gap", MNI_SUBMENU, 0, "none"), MNERR_OK);
    ASSERT_NE(menu_item_submenu(gap, record), nullptr) << "a changed submenu name rebuilds the child";
    EXPECT_STREQ(menu_item_submenu(gap, record)->name, "none");
}

TEST_F(MenuInstall, ToolbarItemsSortByOrderThenMenuOrder)
{
    ItemSpec a = MenuScriptBytes::action("a"), b = MenuScriptBytes::action("b"), c = MenuScriptBytes::action("c");
    // 0x9900 is the usual 0x1900 plus 0x8000, which puts the item on the toolbar. The loop goes
    // over pointers so that the specs themselves change, not copies.
    for (ItemSpec *i : {&a, &b, &c})
        i->flags = 0x9900;
    // An entry written by hand: length 4, tag 15 and the order 50 in two bytes, high byte first.
    // The other items keep the order 100.
    c.entries.push_back({4, 15, 0, 50});
    MenuBytesVec bytes = MenuScriptBytes()
                             .menu("bar")
                             .items({a, MenuScriptBytes::submenu("s", "sub"), b})
                             .menu("sub")
                             .items({c, MenuScriptBytes::action("d")})
                             .done();
    std::string name = script_file("tool", bytes);
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, name.c_str()), 0);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, name.c_str(), "bar"), 0);
    // "d" joins the toolbar after the install, so the list has to follow changes and not only be
    // built once.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, name.c_str(), "sub", "d", MNI_DISPLAY_ON, DISPLAY_BOTH, nullptr), 0);
    // Starts from the shown record on every call, so no pointer into an earlier toolbar list is
    // kept across a change.
    auto names = [&] {
        std::string s;
        for (MENU_TOOLBAR_ENTRY *e = shown()->root->toolbar; e; e = e->next)
            s += e->item->name;
        return s;
    };
    EXPECT_EQ(names(), "cadb") << "order 50 first; equal orders by their place below the bar";
    // Now c has 50, d and b have 100 and a has 200. The tie between d and b is settled by the
    // menu: the submenu with d comes before b.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, name.c_str(), "bar", "a", MNI_ORDER, 200, nullptr), 0);
    EXPECT_EQ(names(), "cdba");
    // Showing b in the menu only takes it off the toolbar and leaves the order of the rest alone.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, name.c_str(), "bar", "b", MNI_DISPLAY_ON, DISPLAY_MENU, nullptr), 0);
    EXPECT_EQ(names(), "cda");
}

TEST_F(MenuInstall, AcceleratorsBindTheItemsControlStringToQctl)
{
    std::string app = app_script();
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, app.c_str()), 0);
    // A key that is no accelerator comes back unchanged, so the caller can go on handling it as
    // usual.
    EXPECT_EQ(menu_key_translate(PF(2)), PF(2)) << "nothing shown yet";
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, app.c_str(), "bar"), 0);
    // The translation has two results: the key QCTL, and the item's control string bound to that
    // key.
    EXPECT_EQ(menu_key_translate(PF(2)), QCTL);
    EXPECT_STREQ(ctrl_string_for_key(QCTL), "^save_fn");
    EXPECT_EQ(menu_key_translate(PF(3)), QCTL) << "items of submenus are searched too";
    // The string of "save" has been replaced. All accelerators share QCTL, so the string counts
    // only until the next translation.
    EXPECT_STREQ(ctrl_string_for_key(QCTL), "^quit_fn");
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, app.c_str(), "bar", "save", MNI_ACCEL_ACTIVE, 0, nullptr), 0);
    EXPECT_EQ(menu_key_translate(PF(2)), PF(2));
    // The accelerator is switched on again first, so that the refusal below can only come from the
    // inactive item.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, app.c_str(), "bar", "save", MNI_ACCEL_ACTIVE, 1, nullptr), 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, app.c_str(), "bar", "save", MNI_ACTIVE, 0, nullptr), 0);
    EXPECT_EQ(menu_key_translate(PF(2)), PF(2)) << "inactive items have no accelerator";
}

TEST_F(MenuInstall, AltLettersGoToTheCharacterMenuDisplay)
{
    // The driver must outlive the display, which is why the test shuts the display down itself
    // before it returns.
    ScriptedDriver driver;
    std::string app;
    character_bar_over_display(app);
    ASSERT_EQ(char_menu_bar_present(), 1) << "the bar changed: the character display built its bar";
    EXPECT_EQ(menu_key_translate('a' | QK_ALT_1), MNBR) << "\"Save\" has the mnemonic a";
    // Reading the key also empties the queue, so the letter does not turn up in the next check.
    EXPECT_EQ(sm_getkey(), 'a') << "the letter waits for the bar to take it";
    EXPECT_EQ(menu_key_translate('A' | QK_ALT_1), MNBR) << "shift is stripped for the lookup";
    EXPECT_EQ(sm_getkey(), 'a');
    // The q belongs to "quit" in the submenu "tools", and only items on the bar itself count here.
    EXPECT_EQ(menu_key_translate('q' | QK_ALT_1), 'q' | QK_ALT_1) << "no mnemonic: the alt-held key, never a typed letter";
    char_menu_service(CM_CLOSE_TO, 0, nullptr);
    /* installed again as under a window-system hook: no character menus */
    record_notices();
    // A window-system hook shows the menus itself, so the character menus decline with 0.
    ASSERT_EQ(char_menu_install(), 0);
    char_menu_reset();
    // Closes every open screen; the loop ends when no current screen is left.
    while (model().current_screen)
        screen_close_core(nullptr);
    // These pointers are shared by the whole test program. Left set, they would lead later tests
    // into character menus that are no longer up.
    stack_cells().menu_image = nullptr;
    // Shut down in the reverse order of the start: the running display, its state, then the video
    // data.
    display_run_stop();
    display_reset();
    video_reset();
    display_cells().char_menu_active = nullptr;
}

TEST_F(MenuInstall, TheMnemonicTableFollowsTheShownBar)
{
    std::string app = app_script();
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, app.c_str()), 0);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, app.c_str(), "bar"), 0);
    // The answer is a state, not a place in the bar: 0 for no such mnemonic, 1 for an active item
    // and 2 for an inactive one.
    EXPECT_EQ(menu_key_lookup('a'), 1) << "\"Save\" at index 1";
    // The mnemonic is the letter at the index given, so the first letter of "Save" finds nothing.
    EXPECT_EQ(menu_key_lookup('s'), 0);
    EXPECT_EQ(menu_key_lookup('q'), 0) << "items of submenus are not on the bar";
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, app.c_str(), "bar", "save", MNI_ACTIVE, 0, nullptr), 0);
    // "save" is still the first item; only its state has changed. Inactive items stay in the
    // table, so the letter is still known as a mnemonic.
    EXPECT_EQ(menu_key_lookup('a'), 2);
    // The override hides the application bar, and the table now holds the letters of "tools": the
    // a is gone and the q is found.
    ASSERT_EQ(sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, app.c_str(), "tools"), 0);
    EXPECT_EQ(menu_key_lookup('a'), 0);
    EXPECT_EQ(menu_key_lookup('q'), 1);
}

TEST_F(MenuInstall, ScreenMenusAndTheSystemSwitch)
{
    std::string app = app_script();
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, app.c_str()), 0);
    ASSERT_EQ(sm_menu_install(MNS_SYSTEM, MNL_APPLIC, app.c_str(), "tools"), 0);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, app.c_str(), "bar"), 0);
    // The system menu was installed first and stays installed, but an application bar is shown in
    // preference to it.
    EXPECT_EQ(menu_shown_scope(), MNS_APPLIC);
    {
        // The block sets how long the screen lives: the builder is destroyed at its end, and the
        // checks after it need the screen to be gone.
        ScreenBuilder screen;
        screen.widget(1, 1, 5, "f");
        model().current_screen = screen.screen();
        // A screen's bar cannot come from a field. The location is refused even though a script of
        // that name is loaded for the application.
        EXPECT_EQ(sm_menu_install(MNS_SCREEN, MNL_FIELD, app.c_str(), "other"), MNERR_LOCATION);
        // The same file is now loaded a second time, for the screen. "screenbar" is added only to
        // that copy, so finding it proves which one was searched.
        ASSERT_EQ(sm_mnscript_load(MNL_SCREEN, app.c_str()), 0);
        ASSERT_EQ(sm_menu_create(MNL_SCREEN, app.c_str(), "screenbar"), 0);
        ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_ANY, app.c_str(), "screenbar"), 0);
        EXPECT_EQ(menu_shown_scope(), MNS_SCREEN);
        EXPECT_EQ(menu_shown_record()->location, MNL_SCREEN);
        // The key switches between the system menu and the normal choice and is handed back
        // unchanged. A second press switches back.
        EXPECT_EQ(menu_system_key(SFTS), SFTS);
        EXPECT_EQ(menu_shown_scope(), MNS_SYSTEM) << "the system menu wins over the screen's";
        EXPECT_EQ(menu_system_key(SFTS), SFTS);
        EXPECT_EQ(menu_shown_scope(), MNS_SCREEN);
        // Cleared before the builder goes, so the model never points at a destroyed screen.
        model().current_screen = nullptr;
    }
    /* the screen went with its menus: the application bar is back */
    ASSERT_EQ(menu_dispatch(MENU_OP_BAR_SELECT, 0, nullptr), 0);
    // Selecting the bar again clears out the record of the lost screen, so the slot is empty and
    // the search goes on to the application.
    EXPECT_EQ(menu_state().slots[MNS_SCREEN], nullptr);
    EXPECT_EQ(menu_shown_scope(), MNS_APPLIC);
}

TEST_F(MenuInstall, FieldScriptsAreFoundBeforeTheScreensAndTheApplications)
{
    ScreenBuilder screen;
    screen.widget(1, 1, 5, "f");
    SCREEN_REC *s = screen.screen();
    // The field location means the current field, so one must be set before a menu can be created
    // there.
    s->cur_field = s->fields[0];
    model().current_screen = s;
    // Script, menu and item names are the same on purpose: only the order of the search can decide
    // which one is meant.
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "same", "m"), 0);
    ASSERT_EQ(sm_menu_create(MNL_SCREEN, "same", "m"), 0);
    ASSERT_EQ(sm_menu_create(MNL_FIELD, "same", "m"), 0);
    ASSERT_EQ(sm_mnitem_create(MNL_FIELD, "same", "m", -1, MI_ACTION_BTTN, "i"), 0);
    ASSERT_EQ(sm_mnitem_create(MNL_SCREEN, "same", "m", -1, MI_ACTION_BTTN, "i"), 0);
    // The change reaches the field's item and stops there; the screen's item of the same name is
    // still active.
    EXPECT_EQ(sm_n_mnitem_change_i_any("same", "m", "i", MNI_ACTIVE, 0), 0);
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_FIELD, "same", "m", "i", MNI_ACTIVE), 0);
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_SCREEN, "same", "m", "i", MNI_ACTIVE), 1);
    ASSERT_EQ(sm_menu_install(MNS_FIELD, MNL_ANY, "same", "m"), 0);
    EXPECT_EQ(menu_state().slots[MNS_FIELD]->location, MNL_FIELD);
    // A popup of the screen scope passes over the field's menu and takes the screen's, though
    // MNL_ANY was given and the field comes first elsewhere.
    ASSERT_EQ(sm_menu_install(MNS_SCRN_POPUP, MNL_ANY, "same", "m"), 0);
    EXPECT_EQ(menu_state().slots[MNS_SCRN_POPUP]->location, MNL_SCREEN);
    // Dropping the screen's popup empties its slot without unloading the script it came from.
    EXPECT_EQ(menu_screen_popup_drop(s), 0);
    EXPECT_EQ(menu_state().slots[MNS_SCRN_POPUP], nullptr);
    // The builder ends with the test, and the model must let go of the screen before that.
    model().current_screen = nullptr;
}

/* The bar as the display draws it below the form (null: not drawn). */
SCREEN_REC *bar_drawn() { return char_menu_bar_below(nullptr); }

TEST_F(MenuInstall, TheShownBarIsOffTheDisplayWhileAnInstalledFunctionRuns)
{
    ScriptedDriver driver;
    std::string app;
    character_bar_over_display(app);
    ASSERT_EQ(char_menu_bar_present(), 1);
    sm_flush();
    ASSERT_NE(bar_drawn(), nullptr) << "the bar is shown";
    EXPECT_EQ(sm_line_is_dirty(0), 0);

    // The answer says who must put the bar back: after 1 the caller owes a CM_BAR_ON, after 0 it
    // does not.
    EXPECT_EQ(char_menu_service(CM_BAR_OFF, 0, nullptr), 1) << "taken off: the caller puts it back";
    EXPECT_EQ(sm_line_is_dirty(0), 1) << "the bar line is repainted";
    EXPECT_EQ(bar_drawn(), nullptr) << "off the display during the call";
    // If this call answered 1 as well, the inner caller would bring the bar back while the outer
    // function is still running.
    EXPECT_EQ(char_menu_service(CM_BAR_OFF, 0, nullptr), 0) << "a nested call leaves it to the outer one";
    // Clears the dirty mark left by taking the bar off, so that the next check sees the repaint
    // caused by putting it back.
    sm_flush();
    char_menu_service(CM_BAR_ON, 0, nullptr);
    EXPECT_EQ(sm_line_is_dirty(0), 1) << "the bar line is repainted";
    EXPECT_NE(bar_drawn(), nullptr) << "back after the call";
    EXPECT_EQ(char_menu_service(CM_BAR_OFF, 0, nullptr), 1) << "the next call takes it off again";
    // A newly installed bar ends the hidden state at once, without waiting for CM_BAR_ON.
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, app.c_str(), "other"), 0);
    EXPECT_NE(bar_drawn(), nullptr) << "a bar the call puts up is shown during the call";
    // The call still owed from the last CM_BAR_OFF. It must do no harm when a new bar is already
    // showing.
    char_menu_service(CM_BAR_ON, 0, nullptr);
    EXPECT_NE(bar_drawn(), nullptr);

    char_menu_service(CM_CLOSE_TO, 0, nullptr);
    // Closing the character menus took the bar away, so there is nothing to hide and no later call
    // is owed.
    EXPECT_EQ(char_menu_service(CM_BAR_OFF, 0, nullptr), 0) << "no bar: nothing to take off";
    char_menu_reset();
    while (model().current_screen)
        screen_close_core(nullptr);
    // The shared pointers are cleared before the display stops, so nothing can reach the character
    // menus during the shutdown.
    stack_cells().menu_image = nullptr;
    display_cells().char_menu_active = nullptr;
    display_run_stop();
    display_reset();
    video_reset();
}

} // namespace
