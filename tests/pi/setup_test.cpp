/*
 * Covers the installation of the platform layer, the key tables and help viewer it registers, and
 * the record pool beneath it. Setup first asks the platform to start; if that fails nothing is
 * installed, otherwise key tables, colours, font and options are fetched in a fixed order and the
 * hook and device driver are put in place. The results land in state shared by the whole program,
 * such as the key lists, the install slots and pi_state(), so tests restore what they change. The
 * pool tests need no setup call and work on a pool of their own.
 */
#include <cstring>
#include <string>
#include <vector>

#include "korv/display/status.h"
#include "korv/foundation.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/keyfile.h"
#include "korv/platformops.h"
#include "korv/wsrequests.h"
#include "installint.h"
#include "pi_fixture.h"
#include "pool.h"

namespace {

// Key lists and installed functions outlive a test. The lists are freed on both sides of each one,
// so the checks on their number and order start from nothing.
class Setup : public PiTest {
  protected:
    void SetUp() override
    {
        PiTest::SetUp();
        key_lists_free();
    }
    void TearDown() override
    {
        key_lists_free();
        install_reset();
        PiTest::TearDown();
    }
};

TEST_F(Setup, WithoutAPlatformCallbackNothingIsInstalled)
{
    // Takes the fake platform away. The hook and driver noted below must then be the same after
    // the failed setup as before it.
    platform.reset();
    ws_hook_fn before = foundation_cells().ws_hook;
    device_driver_fn driver = term_out_state().driver;
    int argc = 1;
    char **argv = nullptr;
    EXPECT_EQ(sm_pi_setup(&argc, &argv), -1);
    EXPECT_EQ(foundation_cells().ws_hook, before);
    EXPECT_EQ(term_out_state().driver, driver);
}

TEST_F(Setup, SendsItsStartSequenceAndInstallsHookAndDriver)
{
    int argc = 1;
    char **argv = nullptr;
    ASSERT_EQ(sm_pi_setup(&argc, &argv), 0);
    EXPECT_EQ(platform->operations(), (std::vector<int>{PO_START, PO_CURSOR_SHAPE, PO_KEYMAP_DEFAULT,
                                                        PO_KEYMAP_WORDWRAP, PO_KEYMAP_OPTIONMENU, PO_BASIC_COLOURS,
                                                        PO_APP_FONT, PO_OPTIONS}));
    EXPECT_EQ(platform->values(PO_CURSOR_SHAPE), std::vector<int>{1}) << "busy at once";
    EXPECT_EQ(foundation_cells().ws_hook, &sm_pi_window_system_hook);
    EXPECT_EQ(term_out_state().driver, &sm_pi_device_driver);
    EXPECT_EQ(sm_pi_window_system_hook_get(), &sm_pi_window_system_hook);
    EXPECT_EQ(sm_pi_device_driver_get(), &sm_pi_device_driver);
    // The positions 5 and 7 follow from the sequence checked above, where PO_BASIC_COLOURS is the
    // sixth call and PO_OPTIONS the eighth. A step added to the sequence shifts them.
    EXPECT_EQ(platform->calls[5].value, 16) << "the 16 basic colours";
    EXPECT_EQ(platform->calls[7].data, &pi_state().options) << "the platform fills the options";
    // No menu is current after setup, and -1 says so because 0 is a usable index.
    EXPECT_EQ(pi_state().menu.current, -1);
    EXPECT_NE(pi_state().menu.menus, nullptr);
}

TEST_F(Setup, APlatformThatDoesNotStartLeavesCharacterMode)
{
    // The start is the one step whose failure ends the setup: no further operation may follow it,
    // and the hook stays as it was.
    platform->answer(PO_START, -1);
    ws_hook_fn before = foundation_cells().ws_hook;
    int argc = 1;
    char **argv = nullptr;
    EXPECT_EQ(sm_pi_setup(&argc, &argv), -1);
    EXPECT_EQ(platform->operations(), std::vector<int>{PO_START});
    EXPECT_EQ(foundation_cells().ws_hook, before);
}

TEST_F(Setup, ThePlatformMayReplaceTheArguments)
{
    // These are static because the handler captures nothing and because the caller goes on using
    // the vector after the handler has returned.
    static int own_argc = 3;
    static char *own_vector[] = {const_cast<char *>("prog"), nullptr};
    static char **own_argv = own_vector;
    platform->on(PO_START, [](int, void *data) {
        // The platform gets two pointers, to the argument count and to the vector, and may point
        // them at its own. Setup then copies what they lead to back to the caller, here 3 and
        // own_vector.
        auto **words = static_cast<void **>(data);
        words[0] = &own_argc;
        words[1] = &own_argv;
        return 0;
    });
    int argc = 1;
    char **argv = nullptr;
    ASSERT_EQ(sm_pi_setup(&argc, &argv), 0);
    EXPECT_EQ(argc, 3);
    EXPECT_EQ(argv, own_vector);
}

TEST_F(Setup, OptionsAndColoursComeFromThePlatform)
{
    static const char *red = "red";
    platform->on(PO_BASIC_COLOURS, [](int, void *data) {
        // The platform stores a pointer and not the letters, and the check compares addresses. The
        // string must therefore live as long as the colour names are in use.
        static_cast<const char **>(data)[4] = red;
        return 0;
    });
    platform->on(PO_OPTIONS, [](int, void *data) {
        auto *o = static_cast<PI_OPTIONS *>(data);
        o->flags = PIO_HIDE_HIDDEN;
        o->move_threshold = 4;
        std::strcpy(o->help_path, "/help");
        return 0;
    });
    int argc = 0;
    char **argv = nullptr;
    ASSERT_EQ(sm_pi_setup(&argc, &argv), 0);
    EXPECT_EQ(pi_state().colour_names[4], red);
    EXPECT_EQ(pi_state().options.flags, PIO_HIDE_HIDDEN);
    EXPECT_STREQ(pi_state().options.help_path, "/help");
}

// Copies the sequence without its ending zero; the cleared record supplies it, as long as the
// sequence is shorter than the field.
KEY_TRANS row(const char *sequence, int key)
{
    KEY_TRANS t{};
    std::memcpy(t.sequence, sequence, std::strlen(sequence));
    t.key = key;
    return t;
}

TEST_F(Setup, KeyTablesBecomeKeyListsSortedBySequence)
{
    // The lists use these rows in place and do not copy them, so they must outlast the handler.
    // Static storage also lets a handler without captures reach them.
    static KEY_TRANS defaults[3];
    defaults[0] = row("b", 2);
    // As a signed char 0x90 is -112, below 'a' at 97 and 'b' at 98. The sorted keys are therefore
    // 3, 1, 2.
    defaults[1] = row("\x90", 3); /* a negative first byte sorts first */
    defaults[2] = row("a", 1);
    static KEY_TRANS wrap[1] = {row("w", 9)};
    platform->on(PO_KEYMAP_DEFAULT, [](int, void *data) {
        *static_cast<KEY_TRANS **>(data) = defaults;
        return 3;
    });
    platform->on(PO_KEYMAP_WORDWRAP, [](int, void *data) {
        *static_cast<KEY_TRANS **>(data) = wrap;
        return 0; /* a count of 0 registers nothing */
    });
    platform->on(PO_KEYMAP_OPTIONMENU, [](int, void *data) {
        *static_cast<KEY_TRANS **>(data) = wrap;
        return 1;
    });
    sm_pi_window_system_hook(WSR_KEYMAPS, 0, nullptr);
    std::vector<std::string> names;
    for (KEY_LIST *l = key_lists(); l; l = l->next)
        names.push_back(l->name ? l->name : "");
    // The default table is registered without a name and shows up as "". The word wrap table is
    // absent because its handler answered 0 rows.
    EXPECT_EQ(names, (std::vector<std::string>{"optionmenu", ""})) << "newest first";
    KEY_LIST *d = key_lists()->next;
    ASSERT_EQ(d->count, 3);
    EXPECT_EQ(d->flags, KL_ENABLED) << "the rows stay the platform's";
    EXPECT_EQ((std::vector<int>{d->trans[0].key, d->trans[1].key, d->trans[2].key}), (std::vector<int>{3, 1, 2}));
}

TEST_F(Setup, TheToolbarOptionSetsBothMenuFlags)
{
    // The option has to be set before the setup, which reads it once to fill the menu flags. It is
    // put back at the end because options outlast the test.
    sm_option(84, 1);
    int argc = 0;
    char **argv = nullptr;
    ASSERT_EQ(sm_pi_setup(&argc, &argv), 0);
    EXPECT_EQ(pi_state().menu.flags & (MENU_TOOLBARS_WANTED | MENU_TOOLBARS_SHOWN),
              MENU_TOOLBARS_WANTED | MENU_TOOLBARS_SHOWN);
    sm_option(84, 0);
}

// The hook is a plain function and cannot capture anything, so its calls and the last text are
// noted in globals, which a test resets before use.
int g_help_calls = 0;
std::string g_help_text;
int help_hook(char *text)
{
    ++g_help_calls;
    g_help_text = text;
    return 0;
}
// Never meant to be called: its address alone shows whether the earlier entry is back in the slot.
void kept_hook() {}

TEST_F(Setup, TheHelpViewerTakesTheHelpSlotAndGivesItBack)
{
    FNC_ENTRY kept{};
    kept.func = kept_hook;
    int one = 1;
    // Puts an entry in slot 105 first, so that there is something to save and give back.
    sm_install(105, &kept, &one);
    platform->on(PO_HELP_VIEWER, [](int, void *data) {
        static_cast<FNC_ENTRY *>(data)->func = reinterpret_cast<sm_func_t>(help_hook);
        return 0;
    });
    g_help_calls = 0;
    // Turning the viewer on puts the platform's function in the slot and calls it once with the
    // reserved tag. Turning it off calls it a second time and then brings back kept_hook.
    sm_pi_window_system_hook(WSR_HELP_VIEWER, 1, nullptr);
    ASSERT_NE(install_slot(105), nullptr);
    EXPECT_EQ(install_slot(105)->func, reinterpret_cast<sm_func_t>(help_hook));
    EXPECT_EQ(g_help_calls, 1);
    EXPECT_EQ(g_help_text, "SM_RESERVED_QUIT_TAG");
    sm_pi_window_system_hook(WSR_HELP_VIEWER, 0, nullptr);
    EXPECT_EQ(g_help_calls, 2);
    ASSERT_NE(install_slot(105), nullptr);
    EXPECT_EQ(install_slot(105)->func, &kept_hook);
    EXPECT_EQ(platform->values(PO_HELP_NOTICE), (std::vector<int>{1, 0}));
}

TEST_F(Setup, WithoutAViewerTheHelpSlotIsEmptiedForTheWhile)
{
    FNC_ENTRY kept{};
    kept.func = kept_hook;
    int one = 1;
    sm_install(105, &kept, &one);
    // No handler supplies a viewer here, so the slot stays empty until the call with 0 restores
    // the saved entry.
    sm_pi_help_setup(1);
    EXPECT_EQ(install_slot(105), nullptr);
    sm_pi_help_setup(0);
    ASSERT_NE(install_slot(105), nullptr);
    EXPECT_EQ(install_slot(105)->func, &kept_hook);
}

using Pool = PiTest;

// The pool holds 25 records to a block, with indexes 0 to 24. The next one gets index 25 and
// forces a second block, while the first records stay reachable by index.
TEST_F(Pool, The26thRecordGrowsASecondBlock)
{
    PI_POOL *pool = sm_pi_pool_new(25, 16);
    ASSERT_NE(pool, nullptr);
    int index = -1;
    PI_POOL_NODE *last = nullptr;
    for (int i = 0; i < 25; ++i) {
        // Handing in the previous node chains the records in order, which the link from 24 to 25
        // below depends on across the two blocks.
        ASSERT_NE(sm_pi_pool_alloc(pool, last, &index), nullptr);
        last = pi_pool_node(pool, index);
    }
    EXPECT_EQ(pool->blocks, 1);
    void *record = sm_pi_pool_alloc(pool, last, &index);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(index, 25);
    EXPECT_EQ(pool->blocks, 2);
    EXPECT_EQ(sm_pi_pool_get(pool, 25), record);
    EXPECT_EQ(pi_pool_node(pool, 24)->next, pi_pool_node(pool, 25)) << "linked after the given node";
    sm_pi_pool_free(pool);
}

TEST_F(Pool, ReleasingTwiceChangesNothingTheSecondTime)
{
    PI_POOL *pool = sm_pi_pool_new(4, 8);
    int a = -1, b = -1, c = -1;
    sm_pi_pool_alloc(pool, nullptr, &a);
    sm_pi_pool_alloc(pool, pi_pool_node(pool, a), &b);
    sm_pi_pool_alloc(pool, pi_pool_node(pool, b), &c);
    // Releasing the middle record joins its neighbours, so a leads straight to c.
    sm_pi_pool_release(pool, b);
    EXPECT_EQ(pi_pool_node(pool, a)->next, pi_pool_node(pool, c)) << "unlinked from the caller's list";
    // If the second release put the record on the free list again, two later callers could be
    // given the same memory. An unchanged head shows that it did not, and that the index 99,
    // outside the pool, is ignored too.
    PI_POOL_NODE *free_head = pool->free_list;
    sm_pi_pool_release(pool, b);
    sm_pi_pool_release(pool, 99);
    EXPECT_EQ(pool->free_list, free_head);
    EXPECT_EQ(sm_pi_pool_get(pool, b), nullptr);
    // The walk starts from -1 and skips released records. It ends at 4, the size of the block, not
    // at the number of records in use.
    int i = -1;
    std::vector<int> in_use;
    while (sm_pi_pool_next(pool, &i))
        in_use.push_back(i);
    EXPECT_EQ(in_use, (std::vector<int>{a, c}));
    EXPECT_EQ(i, 4) << "past the end the index is the total count";
    sm_pi_pool_free(pool);
}

void *no_memory(size_t) { return nullptr; }

TEST_F(Pool, APoolThatCannotGrowAnswersNull)
{
    // Each allocation made through the shared state now fails, so even the first block cannot be
    // had. The pointer goes back to null afterwards, or later tests would run out of memory as
    // well.
    pi_state().alloc = no_memory;
    EXPECT_EQ(sm_pi_pool_new(25, 16), nullptr);
    pi_state().alloc = nullptr;
}

} // namespace
