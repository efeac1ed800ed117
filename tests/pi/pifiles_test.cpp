/* File names for the platform's file dialogs. */
#include <cstring>
#include <string>

#include "korv/executive/filebox.h"
#include "korv/foundation/smmem.h"
#include "pi_fixture.h"
#include "pifiles.h"
#include "setup_values.h"

namespace {

// SMFEXTENSION is unset before each test, so the expected default does not depend on a value left
// in the environment.
class PiFiles : public PiTest {
  protected:
    void SetUp() override
    {
        PiTest::SetUp();
        setup_.set("SMFEXTENSION", std::nullopt);
    }
    void TearDown() override
    {
        // The box texts are held outside the fixture, so they are dropped here or the next test
        // would still find them.
        filebox_texts_set(nullptr, nullptr);
        PiTest::TearDown();
    }

    SetupValues setup_;
};

TEST_F(PiFiles, TheScreenExtensionIsTheSetUpOneElseScr)
{
    EXPECT_STREQ(sm_pi_screen_extension(), "scr");
    setup_.set("SMFEXTENSION", "frm");
    EXPECT_STREQ(sm_pi_screen_extension(), "frm");
}

TEST_F(PiFiles, ANameGetsTheDefaultExtensionOnlyWhenItHasNone)
{
    // The dot in dir.d belongs to the directory, so only the part after the last slash decides:
    // dir.d/orders still gets .scr, while orders.frm keeps its own extension.
    const struct {
        const char *name, *extension, *result;
    } rows[] = {
        {"orders", "scr", "orders.scr"},
        {"orders.frm", "scr", "orders.frm"},
        {"dir.d/orders", "scr", "dir.d/orders.scr"},
    };
    for (const auto &row : rows) {
        char *name = sm_pi_file_name(row.name, row.extension);
        ASSERT_NE(name, nullptr) << row.name;
        EXPECT_STREQ(name, row.result);
        // The name is an allocation the caller owns, given back through sm_ffree.
        sm_ffree(name);
    }
    EXPECT_EQ(sm_pi_file_name(nullptr, "scr"), nullptr);
}

TEST_F(PiFiles, AWildcardsExtensionFollowsItsStarAndDots)
{
    // The star must come first, and the dots after it are skipped: "*..c" gives "c". A lone star
    // gives an empty string, which is not the null that "a*.txt" and an empty pattern give.
    const struct {
        const char *pattern, *extension;
    } rows[] = {
        {"*.txt", "txt"}, {"*..c", "c"}, {"*", ""}, {"*.*", "*"}, {"a*.txt", nullptr}, {"", nullptr},
    };
    for (const auto &row : rows) {
        const char *extension = sm_pi_wildcard_extension(row.pattern);
        if (row.extension) {
            EXPECT_STREQ(extension, row.extension) << row.pattern;
        } else {
            EXPECT_EQ(extension, nullptr) << row.pattern;
        }
    }
    EXPECT_EQ(sm_pi_wildcard_extension(nullptr), nullptr);
}

TEST_F(PiFiles, TheFileBoxTextsAreTheCurrentBoxs)
{
    filebox_texts_set("Read only", "Keep backup");
    const char *first = nullptr, *second = nullptr;
    sm_pi_filebox_texts(&first, &second);
    EXPECT_STREQ(first, "Read only");
    EXPECT_STREQ(second, "Keep backup");
}

} // namespace
