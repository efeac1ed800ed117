/*
 * Tests the path a key takes before sm_getkey returns it. Keys come from two sources, the stack
 * that sm_ungetkey pushes on and the characters typed at the scripted driver, and pass
 * translation, routing and the installed hooks on the way. Pushed keys come back in reverse, so a
 * test pushes first what it expects to read last. Tables, options and hooks are state shared by
 * the whole process, which the fixture resets before and after each test.
 */
#include <vector>

#include "exit_trap.h"
#include "keys_fixture.h"
#include "keystack.h"
#include "korv/bitop.h"
#include "korv/foundation/invariant.h"

namespace {

using KeyInput = KeysTest;

TEST_F(KeyInput, PushedKeysComeBackLastInFirstOut)
{
    sm_ungetkey('a');
    sm_ungetkey('b');
    sm_ungetkey('c');
    EXPECT_EQ(read(3), (std::vector<int>{'c', 'b', 'a'}));
}

TEST_F(KeyInput, EleventhKeyGrowsTheStack)
{
    // Eleven pushes leave a capacity of 20, and reading all eleven back in reverse shows that the
    // keys pushed before the growth were kept.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(sm_ungetkey('a' + i), 'a' + i);
    EXPECT_EQ(key_stack().capacity, 20);
    std::vector<int> expected;
    for (int i = 10; i >= 0; --i)
        expected.push_back('a' + i);
    EXPECT_EQ(read(11), expected);
}

/* A count the stack's storage cannot hold is caught before a key is read
   from outside it. */
TEST_F(KeyInput, ABrokenStackEndsTheProcess)
{
    sm_ungetkey('a');
    KeyStackState &s = key_stack();
    // One more than the capacity is the smallest count the storage cannot hold.
    s.count = s.capacity + 1;
    // While the trap lives, ending the process arrives as an ExitCalled exception with the status,
    // so the test can go on and compare it.
    ExitTrap trap;
    int status = 0;
    try {
        key_stack_pop();
    } catch (const ExitCalled &e) {
        status = e.status;
    }
    EXPECT_EQ(status, ASSERT_EXIT_STATUS);
    // s refers to the shared stack, so the broken count is undone before the fixture's reset and
    // the next test use it.
    s.count = 0;
}

/* An application's input table translates what is typed. */
TEST_F(KeyInput, TypedCharactersPassTheInputTable)
{
    // Static because the table is kept by address, as the later call that hands the same pointer
    // back shows. It starts as the identity, so with 'a' changed to 'b' the typed "ac" reads as
    // 'b', 'c'.
    static unsigned char table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
    table['a'] = 'b';
    EXPECT_EQ(sm_xlate_table(XLATE_INPUT, table), nullptr);
    driver.type("ac");
    EXPECT_EQ(read(2), (std::vector<int>{'b', 'c'}));
    EXPECT_EQ(sm_xlate_table(XLATE_INPUT, nullptr), table);
    driver.type("a");
    EXPECT_EQ(read(1), (std::vector<int>{'a'})) << "without a table the key is as typed";
}

TEST_F(KeyInput, AbortIsDroppedWhileDisabled)
{
    ASSERT_EQ(sm_isabort(ABT_NOCHANGE), ABT_DISABLE);
    sm_ungetkey('x');
    // Pushed last, ABORT is met first; it is dropped and the same sm_getkey call goes on to 'x'.
    sm_ungetkey(ABORT);
    EXPECT_EQ(sm_getkey(), 'x');
}

TEST_F(KeyInput, AbortIsStickyOnceSeen)
{
    // ABT_OFF lets ABORT be seen. Reading it turns the state to ABT_ON, and further reads answer
    // ABORT without using up 'x', until the state is set to ABT_OFF again.
    sm_isabort(ABT_OFF);
    sm_ungetkey('x');
    sm_ungetkey(ABORT);
    EXPECT_EQ(sm_getkey(), ABORT);
    EXPECT_EQ(sm_isabort(ABT_NOCHANGE), ABT_ON);
    EXPECT_EQ(sm_getkey(), ABORT);
    EXPECT_EQ(sm_isabort(ABT_OFF), ABT_ON);
    EXPECT_EQ(sm_getkey(), 'x');
}

TEST_F(KeyInput, InsertRoutedExecuteIsSwallowed)
{
    // sm_keyoption answers the value it replaces, so this also checks that INS was routed EXECUTE
    // before. The key toggles insert mode and the read goes on to 'a'.
    ASSERT_EQ(sm_keyoption(INS, KEY_ROUTING, EXECUTE), EXECUTE);
    sm_ungetkey('a');
    sm_ungetkey(INS);
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(insert_mode(), 1);
}

TEST_F(KeyInput, InsertRoutedBothIsDelivered)
{
    sm_keyoption(INS, KEY_ROUTING, EXECUTE | RETURN);
    sm_ungetkey('a');
    sm_ungetkey(INS);
    EXPECT_EQ(sm_getkey(), INS);
    EXPECT_EQ(insert_mode(), 1);
    EXPECT_EQ(sm_getkey(), 'a');
}

TEST_F(KeyInput, InsertToggleHookGetsTheNewMode)
{
    // Static so that the hook, a lambda without captures, can reach it; cleared because it
    // outlives the test.
    static std::vector<int> modes;
    modes.clear();
    // The unary plus turns the lambda into a plain function pointer, which the cast to sm_func_t
    // needs.
    FNC_ENTRY row{const_cast<char *>("ins"), reinterpret_cast<sm_func_t>(+[](int m) { modes.push_back(m); return 0; }), 0, 0, 0, 0};
    sm_install(6, &row, nullptr);
    insert_mode_toggle();
    insert_mode_toggle();
    EXPECT_EQ(modes, (std::vector<int>{1, 0}));
}

TEST_F(KeyInput, KeyChangeHookReplacesOrDrops)
{
    // The hook's answer takes the place of the key and 0 drops it: 'q' vanishes, 'a' becomes 'b'
    // and 'c' passes, so two reads use up three typed characters.
    FNC_ENTRY row{const_cast<char *>("chg"), reinterpret_cast<sm_func_t>(+[](int k) { return k == 'q' ? 0 : k == 'a' ? 'b' : k; }), 0, 0, 0, 0};
    sm_install(5, &row, nullptr);
    driver.type("qac");
    EXPECT_EQ(read(2), (std::vector<int>{'b', 'c'}));
}

TEST_F(KeyInput, KeyHitKeepsTheKeyForTheNextRead)
{
    static int changes = 0;
    changes = 0;
    FNC_ENTRY row{const_cast<char *>("chg"), reinterpret_cast<sm_func_t>(+[](int k) { ++changes; return k; }), 0, 0, 0, 0};
    sm_install(5, &row, nullptr);
    sm_keyoption(INS, KEY_ROUTING, EXECUTE | RETURN);
    driver.type("a");
    EXPECT_EQ(sm_keyhit(0), 1);
    EXPECT_EQ(sm_keyhit(0), 1);
    EXPECT_EQ(sm_getkey(), 'a');
    /* Fetched once: hooks and immediate actions do not run again. */
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(sm_keyhit(0), 0);
}

TEST_F(KeyInput, PlaybackAndRecordHooksWithTheFilter)
{
    static std::vector<int> recorded;
    static int played = 0;
    recorded.clear();
    played = 0;
    // Plays 'p', then 'q', then 0 for nothing to play, after which the read turns to the typed
    // 'z'. The recorder sees played and typed keys alike.
    FNC_ENTRY play{const_cast<char *>("play"), reinterpret_cast<sm_func_t>(+[]() { return played < 2 ? 'p' + played++ : 0; }), 0, 0, 0, 0};
    FNC_ENTRY rec{const_cast<char *>("rec"), reinterpret_cast<sm_func_t>(+[](int k) { recorded.push_back(k); return 0; }), 0, 0, 0, 0};
    keys_install();
    /* What start-up fills: an install of the hooks reaches key input. */
    install_cells().key_filter_reread = key_filter_reread;
    sm_install(7, &play, nullptr);
    sm_install(8, &rec, nullptr);
    driver.type("z");
    EXPECT_EQ(read(3), (std::vector<int>{'p', 'q', 'z'}));
    EXPECT_EQ(recorded, (std::vector<int>{'p', 'q', 'z'}));
    /* With the filter switched off neither hook is asked. */
    EXPECT_EQ(sm_keyfilter(0), 1);
    // Gives the playback hook keys to offer again, so that reading 'y' proves it was not asked.
    played = 0;
    driver.type("y");
    EXPECT_EQ(sm_getkey(), 'y');
    EXPECT_EQ(recorded.size(), 3u);
}

TEST_F(KeyInput, KeyOptionBounds)
{
    EXPECT_EQ(sm_keyoption(-1, KEY_ROUTING, 1), -1);
    EXPECT_EQ(sm_keyoption(325, KEY_ROUTING, 1), -1);
    EXPECT_EQ(sm_keyoption('a', KEY_XLATE, 'b'), -1);
    EXPECT_EQ(sm_keyoption(XMIT, 7, 0), -1);
    // Each call answers the old value. The space starts with group bits 20 and EXECUTE, and once
    // both are cleared its routing is 0.
    EXPECT_EQ(sm_keyoption(' ', KEY_GROUP, 0), 20);
    EXPECT_EQ(sm_keyoption(' ', KEY_ROUTING, 0), EXECUTE);
    EXPECT_EQ(key_routing(' '), 0);
    EXPECT_EQ(sm_keyoption(TAB, KEY_XLATE, BACK), TAB);
    EXPECT_EQ(key_translate(TAB), BACK);
    EXPECT_EQ(sm_keyoption(TAB, KEY_GROUP, 0), 128);
}

TEST_F(KeyInput, DefaultRouting)
{
    struct Case {
        int key;
        int routing;
    } cases[] = {{0, 0}, {'a', 1}, {' ', 21}, {CLWIN, 2}, {EXIT, 3}, {MDBL, 3}, {NL, 17}, {BKSP, 21},
                 {TAB, 129}, {BACK, 129}, {KEY_UNNAMED_304, 0}, {SLALL, 17}, {HOME, 1}, {ABORT, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(key_routing(c.key), c.routing) << c.key;
}

TEST_F(KeyInput, PrivateRoutingCopyStartsFromTheDefaults)
{
    // This changes the shared routing before the private copy is made. The copy still answers
    // EXECUTE for 'a', and freeing it brings the shared RETURN back.
    sm_keyoption('a', KEY_ROUTING, RETURN);
    EXPECT_EQ(key_routing_private_copy(), 0);
    EXPECT_EQ(key_routing('a'), EXECUTE);
    key_routing_private_free();
    EXPECT_EQ(key_routing('a'), RETURN);
}

TEST_F(KeyInput, SoftKeyBecomesItsFunctionKey)
{
    sm_ungetkey(SFT(4));
    EXPECT_EQ(sm_getkey(), PF(4));
}

TEST_F(KeyInput, ResetEmptiesTheQueues)
{
    sm_ungetkey('a');
    driver.type("b");
    key_input_reset();
    // Both the pushed 'a' and the typed 'b' are gone, so the read has to wait for this byte.
    driver.bytes_at(5, "c");
    EXPECT_EQ(sm_getkey(), 'c');
}

} // namespace
