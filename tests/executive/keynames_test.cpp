/*
 * Checks the translation between key names and key codes in both directions. sm_key_integer and
 * key_name_parse turn a name with its modifiers into a code, and sm_keylabel turns a code into
 * text, taking the label of an enabled key list before the generated one. Between them stand
 * key_modifier_split and key_modifier_join, which move a modifier out of a code into separate bits
 * and back.
 */
#include <string>

#include "keys_fixture.h"

namespace {

using KeyNames = KeysTest;

TEST_F(KeyNames, NamesGiveCodes)
{
    // A modifier is folded into the code where one exists, as SHIFT-PF3 is SPF(3). Numbers past
    // the range, such as PF32 and APP64, give -1, as do an empty name and a modifier without a
    // key. Lower case is accepted, and so are + and & between the parts.
    struct Case {
        const char *name;
        int code;
    } cases[] = {
        {"CTRL-A", 1},
        {"SHIFT-a", 'A'},
        {"ALT-x", ALT_LETTER('X')},
        {"SHIFT-PF3", SPF(3)},
        {"PF3", PF(3)},
        {"PF31", PF(31)},
        {"PF32", -1},
        {"APP64", -1},
        {"APP63", APP(63)},
        {"APP0", 0x6002},
        {"SFT2", SFT(2)},
        {"xmit", XMIT},
        {"X", 'X'},
        {"ALTZ", ALT_LETTER('Z')},
        {"ABORT", ABORT},
        {"AUTO", AUTO},
        {"SLALL", SLALL},
        {"NOSUCH", -1},
        {"", -1},
        {"CTRL-", -1},
        {"ctrl+shift&PF1", SPF(1) | QK_CTRL_2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sm_key_integer(c.name), c.code) << c.name;
}

TEST_F(KeyNames, ControlWithShiftOnAFunctionKeyKeepsBoth)
{
    /* Shift makes PF into SPF; control stays in the group's bits. */
    EXPECT_EQ(sm_key_integer("CTRL-SHIFT-PF1"), SPF(1) | QK_CTRL_2);
}

TEST_F(KeyNames, ParserStopsAfterTheName)
{
    const char *text = "PF12 XMIT";
    const char *p = text;
    // The pointer is moved to the first character after the name, so the blank is left for the
    // caller.
    EXPECT_EQ(key_name_parse(&p), PF(12));
    EXPECT_STREQ(p, " XMIT");
}

TEST_F(KeyNames, ModifierFormsRoundTrip)
{
    // Characters carry their modifier in the _1 bits and function keys in the _2 bits.
    EXPECT_EQ(key_modifier_split(1), 'a' | QK_CTRL_1);
    EXPECT_EQ(key_modifier_join('a' | QK_CTRL_1), 1);
    EXPECT_EQ(key_modifier_split('A'), 'a' | QK_SHFT_1);
    EXPECT_EQ(key_modifier_split(SPF(4)), PF(4) | QK_SHFT_2);
    EXPECT_EQ(key_modifier_join(PF(4) | QK_SHFT_2), SPF(4));
    EXPECT_EQ(key_modifier_split(ALT_LETTER('Q')), 'q' | QK_ALT_1);
    EXPECT_EQ(key_modifier_join('q' | QK_ALT_1), ALT_LETTER('Q'));
    /* An ALT letter with shift becomes the character form. */
    EXPECT_EQ(key_modifier_join(ALT_LETTER('Q') | QK_SHFT_2), 'Q' | QK_ALT_1);
}

TEST_F(KeyNames, GeneratedLabels)
{
    struct Case {
        int key;
        const char *label;
    } cases[] = {
        {AUTO, "AUTO"},
        {1, "Ctrl-a"},
        {SPF(3), "Shift-PF3"},
        {PF(12), "PF12"},
        {SFT(5), "SFT5"},
        {APP(40), "APP40"},
        {ALT_LETTER('X'), "Alt-x"},
        {'x', "x"},
        {'X', "Shift-x"},
        {XMIT, "XMIT"},
        {ABORT, "ABORT"},
        {PF(2) | QK_CTRL_2, "Ctrl-PF2"},
        {KEY_UNNAMED_304, ""},
    };
    // The unnamed key must give an empty string, since EXPECT_STREQ tells "" from a null pointer.
    for (const Case &c : cases)
        EXPECT_STREQ(sm_keylabel(c.key), c.label) << c.key;
}

TEST_F(KeyNames, KeyFileLabelWhileItsTableIsEnabled)
{
    // The DARR row has no label: key_label_lookup then answers null, while sm_keylabel falls back
    // to the generated name.
    KEY_LIST *l = add_key_list("vt", {{"\x1b[A", UARR, "Up"}, {"\x1b[B", DARR}});
    EXPECT_STREQ(sm_keylabel(UARR), "Up");
    EXPECT_STREQ(key_label_lookup(UARR), "Up");
    EXPECT_EQ(key_label_lookup(DARR), nullptr);
    EXPECT_STREQ(sm_keylabel(DARR), "DARR");
    // The list stays in the chain, but its labels no longer count once the flag is cleared.
    l->flags &= ~KL_ENABLED;
    EXPECT_STREQ(sm_keylabel(UARR), "UARR");
}

/* A menu shows an accelerator only where a key of the key file sends it:
   a label for a key no one can press would promise what is not there. */
TEST_F(KeyNames, AnAcceleratorIsShownOnlyWhenAKeySendsIt)
{
    KEY_LIST *l = add_key_list("vt", {{"\x1b[1;2P", SPF(1), "S-F1"}, {"\x1b[B", DARR}});
    EXPECT_STREQ(key_accelerator_label(SPF(1)), "S-F1");
    EXPECT_STREQ(key_accelerator_label(DARR), "DARR") << "sent, without a label of its own";
    EXPECT_EQ(key_accelerator_label(SPF(9)), nullptr) << "no key sends it";
    l->flags &= ~KL_ENABLED;
    EXPECT_EQ(key_accelerator_label(SPF(1)), nullptr);
}

} // namespace
