/*
 * Keys are turned into cursor moves, replaced keys or refusals, and these tests drive those
 * actions one at a time on screens built in memory. A test lays out fields with a ScreenBuilder,
 * makes the screen current with use, sets options and the cursor, calls an action and reads back
 * the field number and offset. Actions that take a KEY_EVENT may also change its key, so both the
 * answer and ev.key count. Current screen, options, key bindings and hooks are global to the
 * program, which is why the fixture resets the executive and the options before and after each
 * test.
 */
#include <cstring>
#include <string>
#include <vector>

#include "actions.h"
#include "entrycells.h"
#include "function_bridge.h"
#include "inputsync.h"
#include "keyedit.h"
#include "keys_fixture.h"
#include "korv/bitop.h"
#include "korv/executive.h"
#include "korv/executive/exec.h"
#include "korv/executive/execinstall.h"
#include "korv/foundation/options.h"
#include "korv/model.h"
#include "korv/model/addin.h"
#include "korv/model/arrays.h"
#include "korv/model/containers.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/objects.h"
#include "korv/model/nameindex.h"
#include "korv/model/datacells.h"
#include "korv/model/screenstack.h"
#include "menukeys.h"
#include "navigate.h"
#include "submenus.h"
#include "memory_forms.h"
#include "screen_builder.h"
#include "entry_cells.h"
#include "display_geometry.h"

namespace {


class KeyActions : public KeysTest {
  protected:
    std::unique_ptr<DisplayGeometryScope> geometry; /* windows are placed on it */
    // The base fixture comes first, and the resets come before the installs, which would otherwise
    // be undone by them.
    void SetUp() override
    {
        KeysTest::SetUp();
        geometry = std::make_unique<DisplayGeometryScope>();
        exec_reset();
        exec_install(nullptr);
        model().exec_service_hook = exec_service; /* start-up fills it (cells.def) */
        options_reset();
        data_entry_install();
        model_entry_cells_fill();
        bell_terminal();
    }
    // Undone in reverse: the geometry goes before the base fixture's own clean-up.
    void TearDown() override
    {
        exec_reset();
        options_reset();
        geometry.reset();
        KeysTest::TearDown();
    }
    // Makes the builder's screen current, which the field calls and cursor_field then work on.
    static SCREEN_REC *use(ScreenBuilder &b)
    {
        SCREEN_REC *s = b.screen();
        s->screen_id = 3;
        model().current_screen = s;
        return s;
    }
    // Field numbers start at 1, so 0 can stand for no current field.
    static int cursor_field()
    {
        FIELD_REC *e = model().current_screen->cur_field;
        return e ? e->field_no : 0;
    }
    /* Three rows of three fields: numbers 1-3 on line 2, 4-6 on line 4, 7-9 on line 6. */
    static void grid(ScreenBuilder &b)
    {
        // The field below n is n + 3 and the one to its right is n + 1, and the expected numbers
        // in the arrow tests rest on this.
        for (int row : {2, 4, 6})
            for (int column : {0, 10, 20})
                b.widget(row, column, 5, nullptr);
    }
};

TEST_F(KeyActions, VerticalArrowsUnderTheirOptions)
{
    ScreenBuilder b;
    grid(b);
    use(b);
    // An answer of 0 means the move was made and -1 that it was refused, with "to" then equal to
    // "from". In the case without a note, field 8 is on the last line and DARR wraps to field 2 in
    // the same column.
    struct Case {
        int varrow, wrap, from, key, to, answer;
    } cases[] = {
        {OK_NXTLINE, 1, 2, DARR, 5, 0},  /* the nearest column on the next line */
        {OK_NXTLINE, 1, 1, UARR, 7, 0},  /* wraps to the last line */
        {OK_NXTLINE, 0, 1, UARR, 1, -1}, /* no wrap: the cursor stays */
        {OK_NXTLINE, 1, 8, DARR, 2, 0},
        {OK_TAB, 1, 5, DARR, 6, 0},      /* like TAB */
        {OK_TAB, 1, 5, UARR, 4, 0},
    };
    for (const Case &c : cases) {
        sm_option(IN_VARROW, c.varrow);
        sm_option(IN_WRAP, c.wrap);
        // Every case places the cursor itself, so none depends on where the one before it ended.
        sm_gofield(c.from);
        EXPECT_EQ(vertical_move(c.key, 0), c.answer) << c.varrow << " from " << c.from;
        EXPECT_EQ(cursor_field(), c.to) << c.varrow << " from " << c.from;
    }
}

TEST_F(KeyActions, ColumnModeReachesOnlyFieldsUnderTheCursor)
{
    // Field 1 covers columns 0 to 4, field 2 columns 10 to 14 and field 3 columns 2 to 6, so only
    // field 3 lies under a cursor in column 3.
    ScreenBuilder b;
    b.widget(2, 0, 5, "a");
    b.widget(4, 10, 5, "b");
    b.widget(6, 2, 5, "c");
    use(b);
    sm_option(IN_VARROW, OK_COLM);
    sm_off_gofield(1, 3);
    vertical_move(DARR, 0);
    EXPECT_EQ(cursor_field(), 3);
    // The cursor stays in column 3, and field 3 starts in column 2, which leaves offset 1.
    EXPECT_EQ(sm_disp_off(), 1) << "the same screen column";
    // With the same layout but the next-line option, the closer line wins although field 2 does
    // not reach the cursor's column.
    sm_option(IN_VARROW, OK_NXTLINE);
    sm_gofield(1);
    vertical_move(DARR, 0);
    EXPECT_EQ(cursor_field(), 2);
}

TEST_F(KeyActions, HorizontalArrowsUnderTheirOptions)
{
    ScreenBuilder b;
    grid(b);
    use(b);
    sm_option(IN_HARROW, OK_COLM);
    // The fields are five wide, offsets 0 to 4, so from offset 2 there is still room to move
    // within the field.
    sm_off_gofield(1, 2);
    EXPECT_EQ(horizontal_move(RARR, 0), 0);
    EXPECT_EQ(cursor_field(), 1) << "inside the text first";
    EXPECT_EQ(sm_disp_off(), 3);
    // Offset 4 is the last column, so the next step right leaves the field and enters field 2 at
    // offset 0.
    sm_off_gofield(1, 4);
    horizontal_move(RARR, 0);
    EXPECT_EQ(cursor_field(), 2);
    EXPECT_EQ(sm_disp_off(), 0);
    horizontal_move(LARR, 0);
    EXPECT_EQ(cursor_field(), 1);
    EXPECT_EQ(sm_disp_off(), 4) << "the field's last column going left";
    sm_option(IN_WRAP, 0);
    // Field 3 is the last on its line. With wrapping off the arrow has nowhere to go, and the
    // cursor stays.
    sm_off_gofield(3, 4);
    EXPECT_EQ(horizontal_move(RARR, 0), -1);
    EXPECT_EQ(cursor_field(), 3);
    sm_option(IN_HARROW, OK_RESTRICT);
    EXPECT_EQ(horizontal_move(RARR, 0), -1) << "restricted without an entered group";
}

TEST_F(KeyActions, BackGoesToTheStartThenToThePreviousField)
{
    ScreenBuilder b;
    b.widget(1, 0, 6, "a");
    b.widget(2, 0, 6, "b");
    use(b);
    // Offset 3 is inside the field, so the first backtab only returns to offset 0. The second,
    // already at the start, goes to field 1.
    sm_off_gofield(2, 3);
    sm_backtab();
    EXPECT_EQ(cursor_field(), 2);
    EXPECT_EQ(sm_disp_off(), 0);
    sm_backtab();
    EXPECT_EQ(cursor_field(), 1);
    sm_last();
    EXPECT_EQ(cursor_field(), 2);
}

TEST_F(KeyActions, FirstLetterUniqueOrAmbiguous)
{
    ScreenBuilder b;
    b.widget(1, 0, 8, "f1");
    b.widget(2, 0, 8, "f2");
    b.widget(3, 0, 8, "f3");
    use(b);
    sm_putfield(1, "apple");
    sm_putfield(2, "banana");
    sm_putfield(3, "avocado");
    // The starting field matters: the search begins after the cursor, so from field 2 it meets
    // "avocado" in field 3 before "apple" in field 1.
    sm_gofield(2);
    int field = 0;
    EXPECT_EQ(first_letter_select('a', &field), -1) << "two fields start with a";
    EXPECT_EQ(cursor_field(), 3) << "the first after the cursor";
    // Upper and lower case match alike. A single match answers 1 and gives its number in field.
    EXPECT_EQ(first_letter_select('B', &field), 1);
    EXPECT_EQ(field, 2);
    EXPECT_EQ(cursor_field(), 2);
    EXPECT_EQ(first_letter_select('z', &field), 0);
    /* Through the default handler: the only match is activated. */
    KEY_EVENT ev{'b', EXECUTE, 'b', 0};
    sm_gofield(1);
    EXPECT_EQ(input_key_default(&ev), KH_HANDLED);
    // The handler does not activate the field itself: it leaves ACTIVATE as the next key to be
    // read.
    EXPECT_EQ(sm_getkey(), ACTIVATE);
}

TEST_F(KeyActions, RefusalInTheCascadeKeepsTheCursor)
{
    ScreenBuilder b;
    WIDGET_REC *a = b.widget(2, 0, 5, "a");
    b.widget(3, 0, 5, "b");
    // Only the first field is in the group, so moving down to the second has to leave the group.
    b.group("g", {a});
    SCREEN_REC *s = use(b);
    FunctionBridge::install();
    sm_gofield(1);
    // Without this step the field and its group would not count as entered, and the move would
    // have no exits to run.
    input_position_sync(0, 0);
    ASSERT_NE(screen_entered(s).group, 0);
    // Drops the events of the entry, so the list below holds only what the move causes.
    FunctionBridge::events().clear();
    // A non-zero answer refuses. Only the group's validation gets one, so the field's own exit
    // passes first.
    FunctionBridge::answer() = [](const std::string &event) -> intptr_t { return event == "group validate"; };
    sm_option(IN_VARROW, OK_FREE);
    // The key counts as dealt with even though the cursor was refused its move, so the answer is
    // 0. The -1 shows only in the direct call to field_exit_cascade below.
    EXPECT_EQ(vertical_move(DARR, 0), 0);
    // The field is left before its group is asked, and after the refusal nothing more runs.
    EXPECT_EQ(FunctionBridge::events(), (std::vector<std::string>{"field exit 1", "group validate"}));
    EXPECT_EQ(cursor_field(), 1) << "the group refused";
    EXPECT_NE(screen_entered(s).group, 0) << "and stays entered";
    EXPECT_EQ(field_exit_cascade(K_ARROW, 1, s->fields[1]), -1) << "the refusal passed on";
}

TEST_F(KeyActions, ArrowAtTheEdgeShiftsByTheIncrement)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 10, "s");
    use(b);
    EXT_BLOCK *block = ext_block_new(EXT_SHIFT, EXT_HEAD + sizeof(SHIFT_INFO));
    std::memset(ext_payload(block), 0, sizeof(SHIFT_INFO));
    // A text of 40 in a field 10 wide can shift by 30 at most.
    ext_data<SHIFT_INFO>(block)->full_length = 40;
    ext_data<SHIFT_INFO>(block)->increment = 5;
    ext_block_attach(w, block);
    w->ext_bits |= 1;
    // Offset 9 is the last visible column, so one more step right has to shift the text.
    sm_off_gofield(1, 9);
    EXPECT_EQ(horizontal_move(RARR, 0), 0);
    EXPECT_EQ(widget_shift(w)->offset, 5);
    // The text position goes from 9 to 10. With five characters shifted out, that character is now
    // in column 5.
    EXPECT_EQ(sm_sh_off(), 10) << "the next character of the text";
    EXPECT_EQ(field_shift_current(LSHF), 1);
    EXPECT_EQ(widget_shift(w)->offset, 10);
    // Ten more shifts of 5 would make 60, but the offset stops at 40 - 10 = 30.
    for (int i = 0; i < 10; ++i)
        field_shift_current(LSHF);
    EXPECT_EQ(widget_shift(w)->offset, 30);
    EXPECT_EQ(field_shift_current(LSHF), 0) << "already showing its last characters";
}

TEST_F(KeyActions, ItemWithAControlStringReturnsQctl)
{
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 6, "item", 2);
    use(b);
    sm_o_putfield(1, 1, "Save");
    sm_o_putfield(1, 2, " Quit");
    OCC_PROP_STORE *store = occ_prop_store_new(w, PR_CONTROL_STRING);
    ASSERT_NE(store, nullptr);
    // Only occurrence 1 gets a control string, so the two items take different paths through
    // item_activate.
    ASSERT_GE(occ_prop_put(store, 1, "^saveall"), 0);
    KEY_EVENT ev{NL, EXECUTE, NL, 0};
    EXPECT_EQ(item_activate(&w->elements[0], 1, &ev), KH_RETURN);
    EXPECT_EQ(ev.key, QCTL);
    ASSERT_NE(ctrl_string_for_key(QCTL), nullptr);
    EXPECT_STREQ(ctrl_string_for_key(QCTL), "^saveall");
    // ev.key still holds QCTL from the first item, so the 'Q' can only have been set by this call.
    EXPECT_EQ(item_activate(&w->elements[1], 2, &ev), KH_RETURN);
    EXPECT_EQ(ev.key, 'Q') << "the first non-blank character";
}

TEST_F(KeyActions, DefaultButtonFiresOnNlButNotFromAnotherButton)
{
    ScreenBuilder b;
    b.widget(1, 0, 6, "text");
    WIDGET_REC *ok = b.widget(3, 0, 4, "ok");
    WIDGET_REC *other = b.widget(3, 10, 4, "other");
    ok->widget_type = other->widget_type = 4;
    SCREEN_REC *s = use(b);
    sm_putfield(2, "OK");
    // The default is named by field number: 2 is "ok".
    s->default_button = 2;
    sm_gofield(1);
    KEY_EVENT ev{NL, EXECUTE, NL, 0};
    // NL on a plain field is replaced by the default button's first letter, 'O' from "OK".
    EXPECT_EQ(key_default_button(&ev), KH_RETURN);
    EXPECT_EQ(ev.key, 'O');
    // The call above changed the event, so it is built anew before the next one.
    ev = {NL, EXECUTE, NL, 0};
    // With the cursor on another button NL belongs to that button, so the default must not take
    // it.
    sm_gofield(3);
    EXPECT_EQ(key_default_button(&ev), KH_NOT_HANDLED);
    ev = {TAB, EXECUTE, TAB, 0};
    sm_gofield(1);
    EXPECT_EQ(key_default_button(&ev), KH_NOT_HANDLED) << "only NL";
}

TEST_F(KeyActions, NextCardWrapsOrRefusesWithOneCard)
{
    ScreenBuilder b(12, 40);
    BOX_REC *deck = b.box(0, 0, 10, 40);
    deck->box_flags = BX_CONTAINER;
    WIDGET_REC *cards[3];
    for (int i = 0; i < 3; ++i) {
        cards[i] = b.widget(1, 1 + i * 10, 6, nullptr);
        cards[i]->widget_type = WT_CONTAINER;
        // Passed -1 as the place, the cards line up in the order they are attached and get 0, 1
        // and 2.
        ASSERT_EQ(card_attach(deck, cards[i], -1), i);
    }
    WIDGET_REC *in_first = b.widget(3, 2, 5, "in1");
    WIDGET_REC *in_third = b.widget(4, 2, 5, "in3");
    // The second card gets no field, so the two members show which card the cursor ends up on.
    ASSERT_EQ(container_member_attach(nullptr, cards[0], nullptr, in_first), 0);
    ASSERT_EQ(container_member_attach(nullptr, cards[2], nullptr, in_third), 0);
    container_layout(deck);
    use(b);
    // The third card is brought to the front and the cursor put in it, so the next card has to
    // wrap round.
    card_path_raise(cards[2]);
    sm_gofield(widget_fldno(in_third));
    KEY_EVENT ev{NCARD, EXECUTE, NCARD, 0};
    EXPECT_EQ(key_tab_card(&ev), KH_HANDLED);
    EXPECT_EQ(container_is_current(cards[0]), 1) << "from the third card to the first";
    EXPECT_EQ(container_is_current(cards[2]), 0);
    EXPECT_EQ(cursor_field(), widget_fldno(in_first)) << "the first field of the new card";
    /* the other cards hidden: only this one shows a tab */
    cards[1]->ext_bits |= HIDDEN;
    cards[2]->ext_bits |= HIDDEN;
    // The layout is run again so that the deck takes account of the hidden cards. With one card
    // left there is no next one, and the key is refused.
    container_layout(deck);
    ev = {NCARD, EXECUTE, NCARD, 0};
    EXPECT_EQ(key_tab_card(&ev), KH_REFUSE);
    EXPECT_EQ(container_is_current(cards[0]), 1);
}

TEST_F(KeyActions, TheCloseItemIsUnavailableForAWindowThatMayNotClose)
{
    enum { ADDIN_NO_CLOSE = 130 };
    for (int no_close : {0, 1}) {
        ScreenBuilder form, menu;
        form.widget(1, 0, 5, "f");
        WIDGET_REC *close = menu.widget(1, 0, 8, "close");
        close->elements[0].flags[1] |= FB1_MENU;
        SCREEN_REC *opener = use(form);
        opener->flags |= SF_SIBLING;
        ASSERT_EQ(addin_prop_set(&opener->h.extensions, ADDIN_NO_CLOSE, no_close, nullptr), 0);
        model().current_screen = menu.screen();
        sm_putfield(1, "Close");
        ASSERT_GE(occ_prop_put(occ_prop_store_new(close, PR_CONTROL_STRING), 1, "^closewin"), 0);
        // The menu is the current screen here, while the opener passed in decides which of its
        // items are unavailable.
        sysmenu_mark(opener);
        KEY_EVENT ev{NL, EXECUTE, NL, 0};
        EXPECT_EQ(item_activate(&close->elements[0], 1, &ev), KH_RETURN);
        // An unavailable item turns the key into EXIT, which closes the menu, and an available one
        // into QCTL, which runs its control string.
        EXPECT_EQ(ev.key, no_close ? int{EXIT} : int{QCTL}) << "flag " << no_close;
        // The disabled items are kept outside the screens, so the marks of one round would reach
        // the next if they stayed.
        menu_key_state().disabled.clear();
        model().current_screen = nullptr;
    }
}

TEST_F(KeyActions, UnavailableSystemMenuItemsOnlyClose)
{
    ScreenBuilder form, menu;
    form.widget(1, 0, 5, "f");
    WIDGET_REC *next = menu.widget(1, 0, 8, "next");
    WIDGET_REC *move = menu.widget(2, 0, 8, "move");
    next->elements[0].flags[1] |= FB1_MENU;
    move->elements[0].flags[1] |= FB1_MENU;
    SCREEN_REC *opener = use(form);
    opener->lines = 10;
    opener->vp_bottom = 3;
    opener->vp_right = 40;
    static SCREEN_REC *menu_screen = nullptr;
    menu_screen = menu.screen();
    model().current_screen = menu_screen;
    sm_putfield(1, "Next");
    sm_putfield(2, "Move");
    ASSERT_GE(occ_prop_put(occ_prop_store_new(next, PR_CONTROL_STRING), 1, "^nextwin"), 0);
    ASSERT_GE(occ_prop_put(occ_prop_store_new(move, PR_CONTROL_STRING), 1, "^movewin"), 0);
    sysmenu_mark(opener);
    KEY_EVENT ev{NL, EXECUTE, NL, 0};
    EXPECT_EQ(item_activate(&next->elements[0], 1, &ev), KH_RETURN);
    EXPECT_EQ(ev.key, EXIT) << "not a sibling window: next is unavailable";
    EXPECT_EQ(item_activate(&move->elements[0], 1, &ev), KH_RETURN);
    // The move item stays available for the same opener, so its control string is used.
    EXPECT_EQ(ev.key, QCTL);

    /* The whole run: choosing the unavailable item closes the menu. */
    static std::vector<std::string> log;
    log.clear();
    MemoryForms stack; /* the opener and the menu on the window stack */
    // The menu is offered under the name "sysmenu", built from this function when that form is
    // opened.
    ASSERT_TRUE(stack.add("sysmenu", 6, 20, [](ScreenBuilder &b) {
        for (const char *name : {"next", "move"}) {
            WIDGET_REC *w = b.widget(name[0] == 'n' ? 1 : 2, 0, 8, name);
            w->elements[0].flags[1] |= FB1_MENU;
        }
    }));
    // The builder gives the opener up before it is pushed on the window stack.
    form.release();
    model().current_screen = nullptr;
    ASSERT_EQ(screen_push(opener, 0, 0, false), 0);
    // Records only the sysmenu screen, and skips K_EXPOSE calls so that a screen merely uncovered
    // or covered is not logged as opened or closed.
    data_cells().data_change = [](int, int flags, int, int, FIELD_REC *) {
        SCREEN_REC *s = model().current_screen;
        if (!s || !s->name || std::string(s->name) != "sysmenu" || (flags & K_EXPOSE))
            return 0;
        if (flags & K_ENTRY)
            log.push_back("open sysmenu at " + std::to_string(s->origin_line) + "," +
                          std::to_string(s->origin_column));
        else if (flags & K_EXIT)
            log.push_back("close");
        return 0;
    };
    exec_service(EXEC_BIND_QCTL, nullptr);
    // The menu's cursor is set to "next", the unavailable item, and then the opener becomes
    // current again, as it must be when the menu is called up.
    model().current_screen = menu_screen;
    sm_gofield(1);
    model().current_screen = opener;
    // The key is queued before the run starts, so the menu finds it waiting and does not stop for
    // input.
    sm_ungetkey(NL);
    EXPECT_EQ(system_menu_run(), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"open sysmenu at 1,0", "close"}))
        << "one line below the opener's first visible line";
    EXPECT_EQ(model().current_screen, opener);
    EXPECT_EQ(key_modal_state(), 0);
    // The hook is global and would go on logging in the tests that follow.
    data_cells().data_change = nullptr;
}

} // namespace
