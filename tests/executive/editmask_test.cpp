/*
 * Checks the edit-mask functions from source text to cursor arithmetic. A mask source is compiled
 * into a stored string of two-byte pairs, one pair per display position, and that string is what
 * merging, stripping, checking and the offset functions work from. Merging lays a field's data
 * characters between the mask's literals and stripping takes the literals out again, so the two
 * are tested as inverses. A right-justified field lines the mask up with the field's end instead
 * of its start, which changes each offset rule and gets its own cases. The tests share no state
 * beyond constants.
 */
#include <gtest/gtest.h>

#include <string>

#include "validation/editmask.h"

namespace {
// Turns a refused source into the text "<invalid>", so one table of expected strings can hold good
// and bad masks. The returned length, not a terminator, sizes the result.
std::string compile(const char *source)
{
    char out[512];
    int n = editmask_compile(source, out, sizeof out);
    return n < 0 ? "<invalid>" : std::string(out, static_cast<size_t>(n));
}

// The result is read as a C string, so `length` has to stay below the 300 bytes of `out`.
std::string merge(const std::string &mask, const char *data, int length, bool right = false)
{
    char out[300];
    editmask_merge_into(mask.c_str(), data, out, length, right);
    return out;
}

// The result keeps the field's full length: taking four literals out of 14 characters leaves ten
// data characters and four blanks.
std::string strip(const std::string &mask, const char *text, int length, bool right = false)
{
    char out[300];
    editmask_strip_into(mask.c_str(), text, out, length, right);
    return out;
}

// Ten data positions and four literals: both parentheses, the blank and the hyphen. Unescaped
// characters are literals, and a backslash introduces a data class.
const char *const phone = "(\\9\\9\\9) \\9\\9\\9-\\9\\9\\9\\9";

TEST(EditMask, PhoneNumberMergesAndStrips)
{
    std::string mask = compile(phone);
    ASSERT_EQ(mask.size(), 28u); /* 14 positions */
    int data_positions = 0;
    // The first byte of a pair tells the kind, '1' for data and '0' for a literal, hence the step
    // of two.
    for (size_t i = 0; i < mask.size(); i += 2)
        data_positions += mask[i] == '1';
    EXPECT_EQ(data_positions, 10);
    EXPECT_EQ(merge(mask, "5551234567", 14), "(555) 123-4567");
    EXPECT_EQ(strip(mask, "(555) 123-4567", 14), "5551234567    ");
    /* Partial data leaves blanks at the unfilled data positions. */
    EXPECT_EQ(merge(mask, "555", 14), "(555)    -    ");
    /* A character typed over a literal survives as data. */
    EXPECT_EQ(strip(mask, "(555)x123-4567", 14), "555x1234567   ");
}

TEST(EditMask, SourceSyntax)
{
    // A backslash at the end and an unknown class letter make a source invalid, while a doubled
    // backslash is a literal backslash. An empty source is valid and stores nothing.
    struct Case {
        const char *source;
        const char *stored;
    } cases[] = {
        {"ab\\", "<invalid>"},
        {"a\\Qb", "<invalid>"},
        {"a\\\\b", "0a0\\0b"},
        {"\\9\\A\\X\\*", "191A1X1*"},
        {"", ""},
        {"-", "0-"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compile(c.source), c.stored) << c.source;
}

TEST(EditMask, PrintGivesTheSourceBack)
{
    // A literal backslash has to come back doubled, or the printed text would compile to a
    // different mask.
    for (const char *source : {phone, "a\\\\b", "\\9-\\*x\\X\\A", "plain"}) {
        std::string mask = compile(source);
        char out[256];
        editmask_print(out, sizeof out, mask.c_str());
        EXPECT_STREQ(out, source);
    }
    // Four bytes leave room for three characters and the terminator. One printed data position
    // takes two, and a second would need four, so the output stops after the first.
    char small[4];
    EXPECT_EQ(editmask_print(small, sizeof small, "1919"), 2); /* cut, never split a pair */
    EXPECT_STREQ(small, "\\9");
}

TEST(EditMask, PropertySetterRefusesInvalidAndLongMasks)
{
    char out[EDITMASK_MAX_STORED + 1];
    EXPECT_EQ(editmask_compile_checked("a\\Qb", out), PR_E_BAD_MASK);
    EXPECT_EQ(editmask_compile_checked(std::string(254, 'x').c_str(), out), PR_E_BAD_MASK);
    /* 127 literal positions are 254 stored bytes: too long. */
    EXPECT_EQ(editmask_compile_checked(std::string(127, 'x').c_str(), out), PR_E_BAD_MASK);
    // One position costs two bytes, so 126 literals give 252 and are the longest source accepted
    // here; one more is refused.
    EXPECT_EQ(editmask_compile_checked(std::string(126, 'x').c_str(), out), 252);
    EXPECT_EQ(editmask_compile_checked(phone, out), 28);
    // Three literals need six stored bytes, more than the five on offer, and the compile fails
    // instead of storing a shortened mask.
    char tiny[5];
    EXPECT_EQ(editmask_compile("abc", tiny, sizeof tiny), -1);
}

TEST(EditMask, RightJustifiedPartialValue)
{
    // The data's end meets the mask's end. In "   12" the last two characters fill the positions
    // after the slash, and the positions before it stay blank. Stripping removes one literal, so
    // the data moves up and one more blank appears at the left.
    std::string mask = compile("\\9\\9/\\9\\9");
    EXPECT_EQ(merge(mask, "   12", 5, true), "  /12");
    EXPECT_EQ(strip(mask, "  /12", 5, true), "   12");
    EXPECT_EQ(merge(mask, "1234", 5, true), "12/34");
    EXPECT_EQ(strip(mask, "12/34", 5, true), " 1234");
    /* Mask shorter than the field: it sits at the field's end. */
    EXPECT_EQ(merge(compile("\\9-\\9"), "12", 5, true), "  1-2");
    EXPECT_EQ(strip(compile("\\9-\\9"), "  1-2", 5, true), "   12");
}

TEST(EditMask, Check)
{
    // An answer of 0 accepts and -1 refuses. Blanks pass at data positions, and field positions
    // outside the mask must be blank: "12x" fails at its third character, and "x12",
    // right-justified, at its first.
    std::string two = compile("\\9\\9");
    struct Case {
        const char *data;
        int length;
        bool right;
        int want;
    } cases[] = {
        {"12", 2, false, 0},  {"1a", 2, false, -1}, {"12x", 3, false, -1}, {"12 ", 3, false, 0},
        {"1 ", 2, false, 0},  {"x12", 3, true, -1}, {" 12", 3, true, 0},   {"12", 2, true, 0},
        {"a2", 2, true, -1},  {"123", 2, false, 0}, /* beyond the field's length is not looked at */
    };
    for (const Case &c : cases)
        EXPECT_EQ(editmask_check_data(two.c_str(), c.data, c.length, c.right), c.want) << c.data;
    // The classes as these four cases show them: A takes a letter or a digit but no percent sign,
    // X refuses a digit, and * takes the percent sign.
    std::string classes = compile("\\9\\A\\X\\*");
    EXPECT_EQ(editmask_check_data(classes.c_str(), "1aB%", 4, false), 0);
    EXPECT_EQ(editmask_check_data(classes.c_str(), "11B%", 4, false), 0);
    EXPECT_EQ(editmask_check_data(classes.c_str(), "1a1%", 4, false), -1);
    EXPECT_EQ(editmask_check_data(classes.c_str(), "1%B%", 4, false), -1);
    EXPECT_EQ(editmask_check_data(classes.c_str(), "1\xe9\xc9%", 4, false), 0); /* Latin-1 letters */
}

TEST(EditMask, FilledAndPositionsBeyondTheMask)
{
    // Filled means a nonblank character at each data position, so a string that ends early counts
    // as unfilled. A mask of literals alone is filled with no data, and without a mask the field's
    // whole length has to be nonblank.
    std::string mask = compile("\\9-\\9");
    MASK_VIEW view{mask.c_str(), 5, false};
    EXPECT_EQ(editmask_filled_data(mask.c_str(), "12", 5, false), 1);
    EXPECT_EQ(editmask_filled_data(mask.c_str(), "1 ", 5, false), 0);
    EXPECT_EQ(editmask_filled_data(mask.c_str(), "1", 5, false), 0);
    EXPECT_EQ(editmask_filled_data(mask.c_str(), "   12", 5, true), 1);
    EXPECT_EQ(editmask_filled_data(mask.c_str(), "  1 2", 5, true), 0);
    EXPECT_EQ(editmask_filled_data(mask.c_str(), "   1 ", 5, true), 0);
    EXPECT_EQ(editmask_filled_data(compile("--").c_str(), "", 2, false), 1);
    EXPECT_EQ(editmask_filled_data(nullptr, "abc", 3, false), 1);
    EXPECT_EQ(editmask_filled_data(nullptr, "a c", 3, false), 0);
    EXPECT_EQ(editmask_filled_data(nullptr, "ab", 3, false), 0);

    // 0 marks a position that takes data. The literal at 1 and the positions past the mask's three
    // answer -1.
    int want[] = {0, -1, 0, -1, -1};
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(field_position_is_data(view, EDMASK, ' ', p), want[p]) << p;
    MASK_VIEW rview{mask.c_str(), 5, true};
    // Right-justified in five, the mask covers positions 2 to 4, so its data positions are 2 and
    // 4.
    int rwant[] = {-1, -1, 0, -1, 0};
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(field_position_is_data(rview, EDMASK, ' ', p), rwant[p]) << p;
    MASK_VIEW plain{nullptr, 5, false};
    EXPECT_EQ(field_position_is_data(plain, DIGIT, '.', 0), -1);
    EXPECT_EQ(field_position_is_data(plain, ALPHNUM, ' ', 0), 0);
    EXPECT_EQ(field_position_is_data(plain, NUMERIC, '.', 0), 0);
}

TEST(EditMask, OffsetsLeftJustified)
{
    // Left-justified, a data offset is the number of data positions before the display offset.
    // Before 6 stand "(555) ", which gives 3. Results are kept within 0 to 10 for display offsets
    // outside the field.
    std::string mask = compile(phone);
    MASK_VIEW v{mask.c_str(), 14, false};
    /* display "(555) 123-4567" */
    EXPECT_EQ(editmask_data_offset(v, 0), 0);
    EXPECT_EQ(editmask_data_offset(v, 1), 0);
    EXPECT_EQ(editmask_data_offset(v, 4), 3);
    EXPECT_EQ(editmask_data_offset(v, 6), 3);
    EXPECT_EQ(editmask_data_offset(v, 14), 10);
    EXPECT_EQ(editmask_data_offset(v, 99), 10);
    EXPECT_EQ(editmask_data_offset(v, -3), 0);
    EXPECT_EQ(editmask_data_offset_at(v, 6), 3);
    EXPECT_EQ(editmask_display_offset(v, 0), 1);
    EXPECT_EQ(editmask_display_offset(v, 3), 6);
    EXPECT_EQ(editmask_display_offset(v, 9), 13);
    EXPECT_EQ(editmask_display_offset(v, 10), 13); /* too few: the last data position */
    // Going to the display and back must return the same data offset, which holds because a
    // display offset made from data lands on a data position, not on a literal.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(editmask_data_offset(v, editmask_display_offset(v, i)), i);
    EXPECT_EQ(editmask_literal_count(v, 6), 3);
    EXPECT_EQ(editmask_literal_count(v, 14), 4);
    std::string lits = compile("--");
    EXPECT_EQ(editmask_display_offset(MASK_VIEW{lits.c_str(), 2, false}, 1), 0);
    // Without a mask, data and display offsets are the same.
    MASK_VIEW none{nullptr, 8, false};
    EXPECT_EQ(editmask_data_offset(none, 5), 5);
    EXPECT_EQ(editmask_display_offset(none, 5), 5);
}

TEST(EditMask, OffsetsRightJustified)
{
    // Right-justified, the count runs from the end: the field's length less the data positions at
    // or after the display offset. At the slash, offset 2, two data positions follow, so the
    // answer is 5 - 2 = 3.
    std::string mask = compile("\\9\\9/\\9\\9");
    MASK_VIEW v{mask.c_str(), 5, true};
    /* display "12/34", data " 1234" */
    EXPECT_EQ(editmask_data_offset(v, 5), 5);
    EXPECT_EQ(editmask_data_offset(v, 3), 3);
    EXPECT_EQ(editmask_data_offset(v, 2), 3);
    EXPECT_EQ(editmask_data_offset(v, 0), 1);
    EXPECT_EQ(editmask_data_offset_at(v, 4), 4);
    EXPECT_EQ(editmask_data_offset_at(v, 3), 3);
    EXPECT_EQ(editmask_data_offset_at(v, 1), 2);
    EXPECT_EQ(editmask_display_offset(v, 4), 4);
    EXPECT_EQ(editmask_display_offset(v, 3), 3);
    EXPECT_EQ(editmask_display_offset(v, 2), 1);
    EXPECT_EQ(editmask_display_offset(v, 1), 0);
    EXPECT_EQ(editmask_display_offset(v, 0), 0); /* too few: the first data position */
    EXPECT_EQ(editmask_literal_count(v, 3), 1);
    EXPECT_EQ(editmask_literal_count(v, 2), 0);
    // A mask without data positions answers 1 here, where the left-justified form answers 0.
    std::string lits = compile("--");
    EXPECT_EQ(editmask_display_offset(MASK_VIEW{lits.c_str(), 2, true}, 1), 1);
    /* a data offset at (or past) the field's length: the last data position */
    EXPECT_EQ(editmask_display_offset(v, 5), 4);
    EXPECT_EQ(editmask_display_offset(v, 7), 4);
    // The mask covers display positions 3 to 7, so data offset 6 is the '3' at display position 6.
    MASK_VIEW wide{mask.c_str(), 8, true}; /* "   12/34" */
    EXPECT_EQ(editmask_display_offset(wide, 8), 7);
    EXPECT_EQ(editmask_display_offset(wide, 7), 7);
    EXPECT_EQ(editmask_display_offset(wide, 6), 6);
}

TEST(EditMask, LiteralsPastTheMaskEndOfALeftJustifiedField)
{
    std::string mask = compile("\\9-\\9");
    MASK_VIEW v{mask.c_str(), 6, false}; /* "1-2   ": the mask covers 3 of 6 */
    // Positions past the mask's end are no literals, so the count stays at 1 from the hyphen
    // onwards, even for an offset outside the field.
    struct Case {
        int n, literals;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {6, 1}, {99, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(editmask_literal_count(v, c.n), c.literals) << c.n;
}

TEST(EditMask, CharacterEditsDecideWhichPositionsTakeInput)
{
    std::string mask = compile("\\9-\\9");
    MASK_VIEW masked{mask.c_str(), 3, false};
    MASK_VIEW plain{nullptr, 3, false};
    // These three edits answer alike: a letter or digit is taken at a literal's position too, and
    // punctuation is refused even at a data position.
    for (int edit : {DIGIT, ALPHA, ALPHNUM}) {
        for (const MASK_VIEW &view : {masked, plain}) {
            /* the character decides, the literal at position 1 does not */
            EXPECT_EQ(field_position_is_data(view, edit, 'a', 1), 0) << edit;
            EXPECT_EQ(field_position_is_data(view, edit, '7', 0), 0) << edit;
            EXPECT_EQ(field_position_is_data(view, edit, '-', 1), -1) << edit;
            EXPECT_EQ(field_position_is_data(view, edit, '.', 2), -1) << edit;
        }
    }
    // NUMERIC leaves the choice to the mask: the same 'a' is refused at the literal and accepted
    // at the data position beside it.
    EXPECT_EQ(field_position_is_data(masked, NUMERIC, 'a', 1), -1);
    EXPECT_EQ(field_position_is_data(masked, NUMERIC, 'a', 2), 0);
}
} // namespace
