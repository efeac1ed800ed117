/*
 * Checks that scanning functions can take numbers and text from screen fields. The fixture fills
 * the scan cells, puts two fields on a screen and makes it current; the parsers then look names up
 * there and move a cursor past what they used.
 */
#include <cstring>

#include "data_fixture.h"
#include "korv/foundation/scan.h"
#include "model_cells.h"
#include "screen_builder.h"

namespace {
class ScanRefs : public DataTest {
  protected:
    ScreenBuilder sb;
    void SetUp() override
    {
        DataTest::SetUp();
        model_scan_cells_fill();
        WIDGET_REC *qty = sb.widget(1, 0, 6, "qty");
        WIDGET_REC *name = sb.widget(2, 0, 8, "name");
        // Copies exactly the field's width, without a NUL.
        std::memcpy(qty->elements[0].text, "  12  ", 6);
        std::memcpy(name->elements[0].text, "Andersen", 8);
        model().current_screen = sb.screen();
    }
    void TearDown() override
    {
        // The cells are global, so they are emptied for later tests.
        scan_cells() = ScanCells{};
        DataTest::TearDown();
    }
};

TEST_F(ScanRefs, NumbersAndValuesFromFields)
{
    const char *cursor = "qty";
    // The blanks around 12 are ignored; an unknown name gives -1.
    EXPECT_EQ(parse_number_or_ref(&cursor, 0, 0), 12);
    cursor = "nothing";
    EXPECT_EQ(parse_number_or_ref(&cursor, 0, 0), -1);

    long values[2];
    int signs[2];
    cursor = "(-qty, 3)";
    ASSERT_EQ(parse_number_list(&cursor, values, signs, 0, 0, 2), 2);
    EXPECT_EQ(values[0], 12);
    // The minus goes into signs, while the value stays positive.
    EXPECT_EQ(signs[0], -1);

    char buffer[32];
    cursor = "name rest";
    ASSERT_EQ(scan_value_text(&cursor, buffer, 32, 0, 0), 8);
    EXPECT_EQ(std::string(buffer, 8), "Andersen");
    EXPECT_STREQ(cursor, " rest");

    cursor = "name(2,3)";
    ASSERT_EQ(scan_value_text(&cursor, buffer, 32, 0, 0), 3);
    // Start 2, counted from 1, and length 3 give "nde".
    EXPECT_EQ(std::string(buffer, 3), "nde");

    cursor = "name";
    DATA_REF *ref = field_ref_parse(&cursor);
    ASSERT_NE(ref, nullptr);
    char window[TEXT_WINDOW_SIZE];
    EXPECT_STREQ(dataref_text_window(ref, window), "Andersen");
    dataref_release(ref, 1);
}
} // namespace
