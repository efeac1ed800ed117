/* Texts on their way to the platform through the translation tables. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "korv/bitop.h"
#include "korv/executive/menus.h"
#include "korv/menus.h"
#include "linecache.h"
#include "menuacc.h"
#include "xlate.h"

namespace {

/* Lower case shown as upper case while it lives. */
class UpperCaseOutput {
  public:
    // Fills all 256 entries, since each byte is looked up: letters a to z change and everything
    // else maps to itself. The table in force before is kept for the destructor.
    explicit UpperCaseOutput(int which = XLATE_OUTPUT) : which_(which)
    {
        for (int c = 0; c < 256; ++c)
            table_[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        old_ = sm_xlate_table(which_, table_);
    }
    // Puts the former table back, so a test cannot change what later ones see.
    ~UpperCaseOutput() { sm_xlate_table(which_, old_); }

  private:
    int which_;
    unsigned char table_[256];
    unsigned char *old_;
};

TEST(Xlate, WithoutItsTableTheTextItselfComesBack)
{
    const char *text = "abc";
    // This compares addresses: with no table the caller's own pointer is returned, not a copy.
    EXPECT_EQ(sm_pi_xlate_text(1, text), text);
    // A first argument of 0 chooses the input table and 1 the output table.
    UpperCaseOutput input(XLATE_INPUT);
    EXPECT_EQ(sm_pi_xlate_text(1, text), text) << "only the input table is installed";
    EXPECT_STREQ(sm_pi_xlate_text(0, text), "ABC");
    EXPECT_STREQ(text, "abc") << "the caller's text is untouched";
    EXPECT_EQ(sm_pi_xlate_text(1, nullptr), nullptr);
}

TEST(Xlate, AShortAndALongTextAreHeldAtOnce)
{
    UpperCaseOutput output;
    std::string long_text(300, 'x');
    const char *title = sm_pi_xlate_text(1, "title");
    // The long text must not take the place of the short one, as both results are read afterwards.
    const char *value = sm_pi_xlate_text(1, long_text.c_str());
    EXPECT_STREQ(title, "TITLE");
    EXPECT_EQ(std::string(value), std::string(300, 'X'));
    EXPECT_STREQ(sm_pi_xlate_text(1, std::string(254, 'y').c_str()), std::string(254, 'Y').c_str())
        << "254 characters still fit the short buffer";
    // The 254 characters reused the short buffer, so the long result has to be unchanged; `title`
    // is no longer valid to check.
    EXPECT_EQ(std::string(value), std::string(300, 'X'));
}

TEST(Xlate, MenuLabelsAndTheStatusLineAreTranslated)
{
    UpperCaseOutput output;
    MENU_ITEM item{};
    // The label is a string literal, so translation has to work on a copy and never write in
    // place.
    item.label = const_cast<char *>("Save");
    item.control = const_cast<char *>("^save");
    PI_PROP_VALUE v{};
    ASSERT_EQ(sm_pi_item_prop(&item, MNI_LABEL, &v), 0);
    EXPECT_STREQ(v.text, "SAVE");
    ASSERT_EQ(sm_pi_item_prop(&item, MNI_CONTROL, &v), 0);
    EXPECT_STREQ(v.text, "^save") << "the control string is no display text";

    char text[STATUS_LINE_MAX];
    int32_t attributes[STATUS_LINE_MAX];
    std::memset(text, ' ', sizeof text);
    std::memcpy(text, "ready", 5);
    for (int32_t &a : attributes)
        a = NORMAL_ATTRIBUTE;
    LINE_CACHE *c = sm_pi_line_cache_new();
    ASSERT_NE(c, nullptr);
    int count = 0;
    EXPECT_EQ(sm_pi_line_cache_update(c, text, attributes, &count), 0);
    // The rest of the line is blank, so "READY" alone shows that trailing blanks are dropped.
    char shown[8] = {};
    sm_pi_line_cache_text(c, shown, sizeof shown);
    EXPECT_STREQ(shown, "READY");
    EXPECT_STREQ(std::string(text, 5).c_str(), "ready") << "the caller's line is untouched";
    // The cache must compare like with like: setting the raw "ready" against a kept "READY" would
    // count as a change each time.
    sm_pi_line_cache_update(c, text, attributes, &count);
    EXPECT_EQ(count, 0) << "the same line again is no change";
    sm_pi_line_cache_free(c);
}

} // namespace
