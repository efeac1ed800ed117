/*
 * keys_test.cpp - key messages become the exact words of the input
 * queue, and the default key maps turn them into logical keys.
 */
#include <vector>

#include "keymaps.h"
#include "korv/executive/keycodes.h"
#include "mswin_fixture.h"

namespace {

// Sends key messages to a window, checks the integer words they leave in the input queue, and then
// checks the tables that give key sequences their logical keys. A character is queued as one word;
// other keys are queued as 0, the virtual key and a modifier number, which is 1 alone, 3 with
// Shift, 5 with Ctrl and 7 with both. In a test, hold() sets the modifiers, press() sends the key
// down and up, and words() empties the queue. hold() must come before press(), because the
// modifiers are not part of the message.
enum { ALT_BIT = 1 << 29 };

class KeysTest : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        // The window is never shown; it only gives the messages a target, and send() collects the
        // resulting characters by its handle.
        window_ = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    // The keyboard state belongs to the thread and not to the window, so keys left held here would
    // still be down in the next test.
    void TearDown() override
    {
        hold({});
        DestroyWindow(window_);
        MswinTest::TearDown();
    }
    /* The modifier keys held while the messages arrive. */
    void hold(std::vector<int> keys)
    {
        // Starts with all keys up, so each call replaces the former set of held keys and does not
        // add to it. The high bit, 0x80, is what marks a key as down.
        BYTE state[256] = {};
        for (int k : keys)
            state[k] = 0x80;
        SetKeyboardState(state);
    }
    /* One key message through translation, then the characters it made. */
    void send(UINT message, WPARAM vk, LPARAM data = 1)
    {
        MSG m{window_, message, vk, data, 0, {}};
        // A nonzero result means that the translation has dealt with the message, so only the
        // others go on to the window procedure.
        if (!sm_mw_key_translate(&m))
            DispatchMessageA(&m);
        MSG made;
        // Characters made by the translation wait in the thread's queue and take the same path as
        // the key did. The loop runs until none is left, so nothing spills into the next key.
        while (PeekMessageA(&made, window_, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
            if (!sm_mw_key_translate(&made))
                DispatchMessageA(&made);
    }
    // The release repeats the data of the press with bits 30 and 31 set, which mark a key that was
    // down and is now going up: data 1 becomes 0xC0000001. The system flag only picks the message
    // pair; a caller that means Alt must also pass ALT_BIT in the data.
    void press(WPARAM vk, LPARAM data = 1, bool system = false)
    {
        send(system ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, data);
        send(system ? WM_SYSKEYUP : WM_KEYUP, vk, data | (1 << 30) | (1u << 31));
    }
    // Reading empties the queue, so a test can press several keys in turn and each check sees only
    // the words pushed since the last one.
    std::vector<int> words()
    {
        std::vector<int> out;
        while (sm_pi_queue_count() > 0)
            out.push_back(sm_pi_queue_pop());
        return out;
    }
    HWND window_ = nullptr;
};

using Words = std::vector<int>;

TEST_F(KeysTest, CtrlAArrivesAsTheCharacterOne)
{
    // The general and the left-hand code are set together, as a real key press does. Ctrl turns A,
    // 0x41, into the control character 0x41 - 0x40 = 1.
    hold({VK_CONTROL, VK_LCONTROL});
    press('A');
    EXPECT_EQ(words(), Words({1}));
}

TEST_F(KeysTest, AltAPushesTheMnemonicWord)
{
    hold({VK_MENU, VK_LMENU});
    // Bit 29 of the data tells Windows that Alt is down, so the data here is 0x20000001. The one
    // word expected has the letter's code, 0x41, in its high byte.
    press('A', 1 | ALT_BIT, true);
    EXPECT_EQ(words(), Words({0x4103}));
}

TEST_F(KeysTest, CtrlShiftAPushesTheExtendedKey)
{
    hold({VK_CONTROL, VK_LCONTROL, VK_SHIFT, VK_LSHIFT});
    press('A');
    // With Shift added, Ctrl A is no longer the character 1 but a key of three words; the 7 is 1
    // plus 2 for Shift plus 4 for Ctrl.
    EXPECT_EQ(words(), Words({0, 0x41, 7}));
}

TEST_F(KeysTest, TabArrivesAsACharacterAndShiftTabAsAKey)
{
    press(VK_TAB);
    EXPECT_EQ(words(), Words({9}));
    hold({VK_SHIFT, VK_LSHIFT});
    press(VK_TAB);
    EXPECT_EQ(words(), Words({0, 9, 3}));
    // hold() drops the Shift of the step before, so this is Ctrl Tab with 5 and not 7.
    hold({VK_CONTROL, VK_LCONTROL});
    press(VK_TAB);
    EXPECT_EQ(words(), Words({0, 9, 5}));
}

TEST_F(KeysTest, F10IsAKeyAndOpensNoMenu)
{
    // Windows reports F10 as a system key even without Alt, so the system messages are used with
    // plain data.
    press(VK_F10, 1, true);
    EXPECT_EQ(words(), Words({0, VK_F10, 1}));
    MSG left;
    // A null window makes the peek cover all windows of this thread.
    EXPECT_FALSE(PeekMessageA(&left, nullptr, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE)) << "no menu was asked for";
}

TEST_F(KeysTest, PlainKeysPushTheirRow)
{
    // Space shows both forms: alone it is the character 32, with Ctrl it is a key of three words.
    // The last row presses Shift itself, which must leave the queue empty.
    struct {
        WPARAM vk;
        std::vector<int> held;
        Words words;
    } const rows[] = {
        {'7', {}, {'7'}},
        {VK_RETURN, {}, {13}},
        {VK_ESCAPE, {}, {27}},
        {VK_F1, {}, {0, VK_F1, 1}},
        {VK_HOME, {VK_CONTROL}, {0, VK_HOME, 5}},
        {VK_DELETE, {}, {0, VK_DELETE, 1}},
        {VK_SPACE, {}, {' '}},
        {VK_SPACE, {VK_CONTROL}, {0, VK_SPACE, 5}},
        {VK_LEFT, {VK_SHIFT}, {0, VK_LEFT, 3}},
        {VK_SHIFT, {VK_SHIFT}, {}},
    };
    // hold() replaces the last row's modifiers and words() drains the queue, so no row depends on
    // the one before.
    for (const auto &r : rows) {
        hold(r.held);
        press(r.vk);
        EXPECT_EQ(words(), r.words) << "virtual key " << r.vk;
    }
}

/* The default key map as the system defines it, in its stored order. */
struct Expected {
    // A row is a character when the first field is not zero, and vk and mods are then ignored;
    // otherwise those two describe the key. The key field is the logical key the row must give.
    int character, vk, mods, key;
    const char *label;
};
// The order counts: row i is compared with row i of the real map, so one row added in the middle
// shifts all rows after it. In the function key rows at the end, the high byte of the logical key
// is 0x60 plus the number, or 0x40 with Shift: F10 is 0x6a01 and ShF10 is 0x4a01. F1 and ShF8
// don't follow this, since they map to HELP and ADDM further up.
const Expected KEYMAP[] = {
    {0, 0x05, 5, CLAPP, "Alt F4"},        {0x1b, 0, 0, EXIT, "Esc"},
    {0x05, 0, 0, EXIT, "Ctrl E"},         {0x14, 0, 0, XMIT, "Ctrl T"},
    {0, 0x70, 1, HELP, "F1"},             {0, 0x70, 5, FHLP, "Ctrl F1"},
    {0x08, 0, 0, BKSP, "Ctrl H"},         {0x09, 0, 0, TAB, "Tab"},
    {0x0d, 0, 0, NL, "Enter"},            {0, 0x09, 3, BACK, "Shift Tab"},
    {0, 0x2e, 1, DELE, "Del"},            {0, 0x2d, 1, INS, "Ins"},
    {0x10, 0, 0, LP, "Ctrl P"},           {0, 0x2e, 5, FERA, "Ctrl Del"},
    {0, 0x22, 5, CLR, "Ctrl PgDn"},       {0, 0x22, 1, SPGU, "PgDn"},
    {0, 0x21, 1, SPGD, "PgUp"},           {0, 0x27, 13, LSHF, "ShAlt RtArrow"},
    {0, 0x25, 13, RSHF, "ShAlt LfArrow"}, {0, 0x25, 1, LARR, "LfArrow"},
    {0, 0x27, 1, RARR, "RtArrow"},        {0, 0x26, 1, UARR, "UpArrow"},
    {0, 0x28, 1, DARR, "DnArrow"},        {0, 0x25, 5, LWRD, "Ctrl LfArrow"},
    {0, 0x27, 5, RWRD, "Ctrl RtArrow"},   {0, 0x21, 5, REFR, "Ctrl PgUP"},
    {0x0c, 0, 0, EMOH, "Ctrl L"},         {0, 0x2d, 7, INSL, "ShCtrl Ins"},
    {0, 0x2e, 7, DELL, "ShCtrl Del"},     {0x1a, 0, 0, ZOOM, "Ctrl Z"},
    {0x13, 0, 0, SFTS, "Ctrl S"},         {0, 0x4d, 7, MTGL, "ShCtrl M"},
    {0x07, 0, 0, DBUG, "Ctrl G"},         {0, 0x24, 1, BOLN, "Home"},
    {0, 0x23, 1, EOLN, "End"},            {0, 0x24, 5, BOFD, "Ctrl Home"},
    {0, 0x23, 5, EOFD, "Ctrl End"},       {0, 0x09, 5, NCARD, "Ctrl Tab"},
    {0, 0x09, 7, PCARD, "ShCtrl Tab"},    {0, 0x77, 3, ADDM, "ShF8"},
    {0, 0x20, 5, EXT, "Ctrl Space"},      {0, 0x26, 3, EXTU, "Shift UpArrow"},
    {0, 0x28, 3, EXTD, "Shift DnArrow"},  {0, 0x25, 3, EXTL, "Shift LfArrow"},
    {0, 0x27, 3, EXTR, "Shift RtArrow"},  {0, 0x25, 7, EXTWL, "ShCtrl LfArrow"},
    {0, 0x27, 7, EXTWR, "ShCtrl RtArrow"}, {0, 0x24, 3, EXTLB, "Shift Home"},
    {0, 0x23, 3, EXTLE, "Shift End"},     {0, 0x21, 3, EXTPU, "Shift PgUp"},
    {0, 0x22, 3, EXTPD, "Shift PgDn"},    {0, 0x24, 7, EXTFB, "ShCtrl Home"},
    {0, 0x23, 7, EXTFE, "ShCtrl End"},    {0x17, 0, 0, SLWRD, "Ctrl W"},
    {0x01, 0, 0, SLALL, "Ctrl A"},
    {0, 0x71, 1, 0x6201, "F2"},           {0, 0x72, 1, 0x6301, "F3"},
    {0, 0x73, 1, 0x6401, "F4"},           {0, 0x74, 1, 0x6501, "F5"},
    {0, 0x75, 1, 0x6601, "F6"},           {0, 0x76, 1, 0x6701, "F7"},
    {0, 0x77, 1, 0x6801, "F8"},           {0, 0x78, 1, 0x6901, "F9"},
    {0, 0x79, 1, 0x6a01, "F10"},          {0, 0x7a, 1, 0x6b01, "F11"},
    {0, 0x7b, 1, 0x6c01, "F12"},
    {0, 0x70, 3, 0x4101, "ShF1"},         {0, 0x71, 3, 0x4201, "ShF2"},
    {0, 0x72, 3, 0x4301, "ShF3"},         {0, 0x73, 3, 0x4401, "ShF4"},
    {0, 0x74, 3, 0x4501, "ShF5"},         {0, 0x75, 3, 0x4601, "ShF6"},
    {0, 0x76, 3, 0x4701, "ShF7"},         {0, 0x78, 3, 0x4901, "ShF9"},
    {0, 0x79, 3, 0x4a01, "ShF10"},        {0, 0x7a, 3, 0x4b01, "ShF11"},
    {0, 0x7b, 3, 0x4c01, "ShF12"},
};
// Here Tab and Enter give WTAB and WNL, so the ordinary TAB and NL move to Shift Tab and Ctrl
// Enter. Shift Tab is therefore TAB here but BACK in the default map.
const Expected WORDWRAP[] = {
    {0x09, 0, 0, WTAB, "Tab"}, {0x0d, 0, 0, WNL, "Enter"}, {0, 0x09, 3, TAB, "Shift Tab"}, {0x0a, 0, 0, NL, "Ctrl Enter"},
};

// Builds the stored form of each expected row and compares it byte by byte. Ctrl E becomes 5
// followed by zeros, and Shift Tab becomes 0, 9, 3 and zeros, the same shape as the words in the
// queue. All KEY_SEQ_MAX bytes are compared, so a stray byte after the sequence fails too. The
// count must not exceed either table, because both arrive as bare pointers.
void check_rows(const KEY_TRANS *rows, const Expected *expected, int count)
{
    for (int i = 0; i < count; ++i) {
        const Expected &e = expected[i];
        unsigned char want[KEY_SEQ_MAX] = {};
        if (e.character) {
            want[0] = static_cast<unsigned char>(e.character);
        } else {
            want[1] = static_cast<unsigned char>(e.vk);
            want[2] = static_cast<unsigned char>(e.mods);
        }
        for (int b = 0; b < KEY_SEQ_MAX; ++b)
            EXPECT_EQ(rows[i].sequence[b], want[b]) << "row " << i + 1 << " byte " << b;
        EXPECT_EQ(rows[i].key, e.key) << "row " << i + 1;
        EXPECT_STREQ(rows[i].label, e.label) << "row " << i + 1;
    }
}

TEST(KeyMaps, TheDefaultKeyMapRowByRow)
{
    // check_rows() cannot see the length of the table, so the count is fixed at compile time: a
    // row added or dropped here stops the build until 77 is changed in all its places.
    static_assert(sizeof KEYMAP / sizeof KEYMAP[0] == 77);
    check_rows(mw_keymap_rows(), KEYMAP, 77);
}

TEST(KeyMaps, TheWordWrapKeyMapRowByRow) { check_rows(mw_wordwrap_rows(), WORDWRAP, 4); }

TEST(KeyMaps, TheCoreGetsACopyItMaySort)
{
    KEY_TRANS *copy = nullptr;
    // The caller owns the copy and releases it with std::free. The assertion ends the test on a
    // wrong count, before the copy is written to.
    ASSERT_EQ(sm_mw_keymap_default(&copy), 77);
    copy[0].key = 0;
    // CLAPP is the key of the first row, so finding it unchanged shows that the write above did
    // not reach the shared table.
    EXPECT_EQ(mw_keymap_rows()[0].key, CLAPP);
    std::free(copy);
}

} // namespace
