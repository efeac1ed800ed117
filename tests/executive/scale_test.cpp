/*
 * Checks the arithmetic behind scale widgets: limits and values are kept as text, read as integers
 * scaled by the number of decimal places, and mapped to and from cells of the track. The fixture
 * builds a one-widget screen and makes it current before the scale functions are called. The last
 * test covers a widget that has no scale parameters of its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "korv/executive/scale.h"
#include "korv/foundation/messages.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/winstack/reset.h"
#include "screen_builder.h"

namespace {

class Scale : public ::testing::Test {
  protected:
    void SetUp() override
    {
        model_reset();
        messages_reset();
    }
    void TearDown() override
    {
        // The screen belongs to the builder, so it is detached before the model is reset.
        model().current_screen = nullptr;
        model_reset();
    }
    /* A scale of the given type, length (or track lines), limits and places. */
    WIDGET_REC *scale(int type, int length, const char *low, const char *high, int places = 0, int track = 1)
    {
        return scale_on(b, type, length, low, high, places, track);
    }
    // Takes the builder as an argument so that one test can lay out several scales. A null limit
    // leaves its edit off.
    static WIDGET_REC *scale_on(ScreenBuilder &b, int type, int length, const char *low, const char *high,
                                int places = 0, int track = 1)
    {
        WIDGET_REC *w = b.widget(1, 1, length, "s");
        w->widget_type = static_cast<uint8_t>(type);
        if (low)
            b.edit(w, 2, low);
        if (high)
            b.edit(w, 3, high);
        // The list item puts a length and a type byte in front of these ten, so places and track
        // are bytes 10 and 11 of what scale_params returns.
        b.edit_bytes(w, SCALE_EDIT, {0, 0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(places),
                                     static_cast<unsigned char>(track)});
        model().current_screen = b.screen();
        return w;
    }
    static void put(WIDGET_REC *w, const char *text)
    {
        // Element text has a fixed length without a closing zero, so the value is padded with
        // blanks or cut to fit.
        std::string t(text);
        t.resize(w->elem_length, ' ');
        std::memcpy(w->elements[0].text, t.data(), t.size());
    }
    ScreenBuilder b;
};

TEST_F(Scale, TheThumbSharesTheTrackBetweenTheLimits)
{
    struct Case {
        int type, track;
        const char *value;
        int cell;
    };
    // On a track of 10 the thumb stays within cells 1 to 8. A vertical scale counts from the
    // bottom, so its low limit is cell 8. On a track of 4 the value 30 falls to the low end both
    // ways: cell 1 across, cell 2 down.
    for (Case c : {Case{WT_SCALE_HORIZONTAL, 10, "0", 1}, Case{WT_SCALE_HORIZONTAL, 10, "100", 8},
                   Case{WT_SCALE_HORIZONTAL, 10, "50", 4}, Case{WT_SCALE_VERTICAL, 10, "0", 8},
                   Case{WT_SCALE_VERTICAL, 10, "100", 1}, Case{WT_SCALE_HORIZONTAL, 4, "30", 1},
                   Case{WT_SCALE_VERTICAL, 4, "30", 2}}) {
        ScreenBuilder fresh;
        bool vertical = c.type == WT_SCALE_VERTICAL;
        WIDGET_REC *w = scale_on(fresh, c.type, vertical ? 4 : c.track, "0", "100", 0, vertical ? c.track : 1);
        put(w, c.value);
        EXPECT_EQ(scale_thumb_pos(&w->elements[0]), c.cell) << c.type << " " << c.track << " " << c.value;
    }
}

TEST_F(Scale, PageStepAndDragMapping)
{
    WIDGET_REC *w = scale(WT_SCALE_HORIZONTAL, 10, "0", "100");
    EXPECT_EQ(scale_page_step(w), 16);
    EXPECT_EQ(scale_value_at(w, 0), 0);
    EXPECT_EQ(scale_value_at(w, 1), 0) << "cell 1 is the low limit";
    EXPECT_EQ(scale_value_at(w, 8), 100) << "length - 2 is the high limit";
    // A straight share of 3/7 would give 42; cell 4 answers 34 instead, and cell 7 stays below the
    // high limit.
    EXPECT_EQ(scale_value_at(w, 4), 34);
    EXPECT_LE(scale_value_at(w, 7), 99);
}

TEST_F(Scale, ValuesReadClampedAndWrittenBack)
{
    WIDGET_REC *w = scale(WT_SCALE_HORIZONTAL, 8, "-5", "100", 1);
    EXPECT_EQ(scale_low(w), -50);
    EXPECT_EQ(scale_high(w), 1000);
    // The widest value is "100.0", five characters.
    EXPECT_EQ(scale_value_width(w), 5);
    put(w, "");
    EXPECT_EQ(scale_value_read(&w->elements[0]), -50) << "empty reads as the low limit";
    put(w, "300");
    EXPECT_EQ(scale_value_read(&w->elements[0]), 1000) << "beyond reads as the nearer limit";
    scale_value_set(&w->elements[0], 125);
    EXPECT_EQ(std::string(w->elements[0].text, 8), "12.5    ");
    EXPECT_TRUE(w->elements[0].flags[0] & 0x40);
    // Writing clamps too: -999 becomes the low limit -50, stored as "-5.0".
    scale_value_set(&w->elements[0], -999);
    EXPECT_EQ(std::string(w->elements[0].text, 8), "-5.0    ");
}

TEST_F(Scale, TextsAndScaledIntegers)
{
    // Places missing from the text count as zeros, so "12.5" with two places is 1250.
    EXPECT_EQ(scaled_parse("12.5", 2), 1250);
    EXPECT_EQ(scaled_parse("-0.07", 2), -7);
    EXPECT_EQ(scaled_parse("  +007", 0), 7);
    // Values are held to nine digits in either direction instead of overflowing.
    EXPECT_EQ(scaled_parse("1234567890", 0), 999999999);
    EXPECT_EQ(scaled_parse("-1234567890", 0), -999999999);
    char buffer[32];
    EXPECT_STREQ(scaled_format(buffer, 2, 1250), "12.50");
    EXPECT_STREQ(scaled_format(buffer, 2, 5), "0.05");
    EXPECT_STREQ(scaled_format(buffer, 1, -7), "-0.7");
    EXPECT_STREQ(scaled_format(buffer, 0, -42), "-42");
    // The sign counts as a character.
    EXPECT_EQ(decimal_length(-50), 3);
}

TEST_F(Scale, WithoutParametersAScaleHasNoPlaces)
{
    WIDGET_REC *w = b.widget(1, 1, 6, "plain");
    w->widget_type = WT_SCALE_VERTICAL;
    model().current_screen = b.screen();
    const unsigned char *p = scale_params(w);
    EXPECT_EQ(p[0], 12);
    EXPECT_EQ(p[1], 14);
    EXPECT_EQ(p[10], 0);
    EXPECT_EQ(p[11], 1);
    EXPECT_EQ(scale_high(w), 100);
}

} // namespace
