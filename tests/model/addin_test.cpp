/* Add-in properties: value texts, decimal values kept with a full stop,
   the flag item's four bytes, and the layout reset. */
#include <cstring>
#include <string>

#include "korv/model/addin.h"
#include "korv/model/edits.h"
#include "korv/model/numbers.h"
#include "korv/model/objects.h"
#include "model_fixture.h"
#include "screen_builder.h"

namespace {
// Drives the add-in property setter and getter on the extension chains of screens and widgets
// built for each test, then checks the stored text, flag bits and item count. The decimal
// character is set in number state that outlives a test's local objects, so teardown resets it
// before the base fixture's own teardown.
class Addin : public ModelTest {
  protected:
    void TearDown() override
    {
        number_state_reset();
        ModelTest::TearDown();
    }
    static int items(EXT_BLOCK **chain) { return edit_count(chain, ED_ADDIN, -1); }
};

TEST_F(Addin, NumericCodesTakeTheFullStopOthersKeepTheirText)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 1, 5, "w");
    EXT_BLOCK **chain = &w->h.extensions;
    number_state().decimal_override = ',';
    // A writable array, because the setter changes the comma in the caller's own buffer: "12,5"
    // reads "12.5" after the call, and the stored value matches it.
    char height[] = "12,5";
    EXPECT_EQ(addin_prop_set(chain, 13, 0, height), 0);
    EXPECT_STREQ(height, "12.5");
    EXPECT_STREQ(addin_prop_get(chain, 13, nullptr), "12.5");
    char other[] = "12,5";
    EXPECT_EQ(addin_prop_set(chain, 2, 0, other), 0);
    EXPECT_STREQ(addin_prop_get(chain, 2, nullptr), "12,5");
}

TEST_F(Addin, SameTextTwiceChangesNothingAndEmptyRemoves)
{
    ScreenBuilder sb;
    EXT_BLOCK **chain = &sb.screen()->h.extensions;
    char text[] = "Arial";
    ASSERT_EQ(addin_prop_set(chain, 4, 0, text), 0);
    EXT_BLOCK *block = ext_block_find(*chain, EXT_EDITS);
    ASSERT_EQ(addin_prop_set(chain, 4, 0, text), 0);
    // An unchanged block address shows that the repeated set did not rebuild the edits block; the
    // count of 1 rules out a duplicate item.
    EXPECT_EQ(ext_block_find(*chain, EXT_EDITS), block);
    EXPECT_EQ(items(chain), 1);
    char empty[] = "";
    EXPECT_EQ(addin_prop_set(chain, 4, 0, empty), 0);
    EXPECT_EQ(addin_prop_get(chain, 4, nullptr), nullptr);
    // Removing a property that is already gone still answers 0, with null text as with empty text.
    EXPECT_EQ(addin_prop_set(chain, 4, 0, nullptr), 0);
    std::string longer(260, 'x');
    EXPECT_EQ(addin_prop_set(chain, 5, 0, longer.data()), -2);
}

TEST_F(Addin, FlagItemHoldsFourBytesOnlyWhileABitIsSet)
{
    ScreenBuilder sb;
    EXT_BLOCK **chain = &sb.screen()->h.extensions;
    // Codes from 128 up share one 32-bit item, low byte first. Code 130 is bit 130 - 128 = 2,
    // giving 04 00 00 00; code 159 is bit 31, the 0x80 in the last byte.
    EXPECT_EQ(addin_prop_set(chain, 130, 1, nullptr), 0);
    int flag = -1;
    const char *bytes = addin_prop_get(chain, 130, &flag);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(std::memcmp(bytes, "\x04\x00\x00\x00", 4), 0);
    EXPECT_EQ(addin_prop_set(chain, 159, 1, nullptr), 0);
    bytes = addin_prop_get(chain, 159, &flag);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(static_cast<unsigned char>(bytes[3]), 0x80);
    // The item still exists for bits 2 and 31, so the answer for code 131 must come from its own
    // bit, overwriting the 1 left in flag.
    addin_prop_get(chain, 131, &flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(addin_prop_set(chain, 130, 0, nullptr), 0);
    // Clearing the last set bit removes the whole item, so the count drops to 0.
    EXPECT_EQ(addin_prop_set(chain, 159, 0, nullptr), 0);
    EXPECT_EQ(addin_prop_get(chain, 130, &flag), nullptr);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(items(chain), 0);
}

TEST_F(Addin, LayoutResetDropsOnlyTheLayoutCodesOfEachKind)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 1, 5, "w");
    for (int code : {13, 14, 24, 25, 44, 45, 16, 2}) {
        char v[] = "7";
        ASSERT_EQ(addin_prop_set(&sb.screen()->h.extensions, code, 0, v), 0);
        char u[] = "7";
        ASSERT_EQ(addin_prop_set(&w->h.extensions, code, 0, u), 0);
    }
    // One call on the screen also reaches its widgets, with different codes: the screen loses the
    // six and keeps 16, while the widget loses 16 and keeps the six and 2.
    screen_addin_layout_reset(sb.screen());
    for (int code : {13, 14, 24, 25, 44, 45})
        EXPECT_EQ(addin_prop_get(&sb.screen()->h.extensions, code, nullptr), nullptr) << code;
    EXPECT_NE(addin_prop_get(&sb.screen()->h.extensions, 16, nullptr), nullptr);
    EXPECT_EQ(addin_prop_get(&w->h.extensions, 16, nullptr), nullptr);
    for (int code : {13, 14, 24, 25, 44, 45, 2})
        EXPECT_NE(addin_prop_get(&w->h.extensions, code, nullptr), nullptr) << code;
}
} // namespace
