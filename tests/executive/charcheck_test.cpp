/*
 * Checks what happens to a single typed key: field_char_check looks at the current field, its text
 * and the cursor offset, and answers the character to enter, perhaps converted, or 0 when the key
 * is refused. The fixture's field() builds such a field and makes it current. Refusals send an
 * error message, which a print hook collects in the shared list shown(), and said() searches that
 * list by message number. The list has to be emptied between cases, or an old message would pass
 * for a new one.
 */
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "charcheck.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/options.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/modelstate.h"
#include "korv/model/numbers.h"
#include "korv/model/objects.h"
#include "korv/winstack/reset.h"
#include "msgstate.h"
#include "msgtable.h"
#include "rxedit.h"
#include "screen_builder.h"

/* Of key input; its header's names clash with the message layer's. */
int insert_mode_toggle();
void keys_reset();

namespace {

std::vector<std::string> &shown()
{
    static std::vector<std::string> s;
    return s;
}

// Message numbers the refusals are expected to give: a wrong character has one per kind of field,
// while POSN stands for a character that is acceptable in itself but not at this place.
enum { DIG = 32999, YN = 33000, LET = 33001, NUM = 33002, ANUM = 33003, REXP = 33004, POSN = 33005 };

class CharChecks : public ::testing::Test {
  protected:
    void SetUp() override
    {
        model_reset();
        keys_reset();
        options_reset();
        msgtable_install();
        message_state_reset();
        shown().clear();
        err_print_hook_set([](const char *text, int) {
            // Empty texts are left out, so an empty list means that no message was shown.
            if (*text)
                shown().push_back(text);
            return 0;
        });
        // Option 69 switches the messages on. SilentWithoutMessages sets it to 0 and expects the
        // same refusal without any text.
        sm_option(69, 1);
    }
    void TearDown() override
    {
        err_print_hook_set(nullptr);
        message_state_reset();
        msgtable_remove();
        model_reset();
        keys_reset();
        options_reset();
        // The foundation cells are put back to their default values for whatever runs next.
        foundation_cells() = FoundationCells{};
    }
    /* The cursor on a field of that kind, text and cursor offset. */
    WIDGET_REC *field(ScreenBuilder &b, int kind, const char *text, int offset, bool right = false)
    {
        // The field is exactly as wide as the text, so trailing blanks in a case are part of the
        // field: "12   " makes five positions.
        WIDGET_REC *w = b.widget(1, 1, static_cast<int>(std::string(text).size()), "f");
        FIELD_REC *e = &w->elements[0];
        // The low four bits of this byte hold the kind of field; the upper four are kept.
        e->flags[0] = static_cast<uint8_t>((e->flags[0] & ~0x0f) | kind);
        if (right)
            e->flags[2] |= 0x40;
        model().current_screen = b.screen();
        b.screen()->cur_field = e;
        element_putfield(e, text);
        // The raw bytes go over whatever element_putfield stored, so the field holds exactly the
        // characters of the case, blanks and misplaced signs included.
        std::memcpy(e->text, text, std::string(text).size());
        // Offsets count from 0: offset 2 in "12   " is the first blank after the digits.
        w->cursor_offset = static_cast<uint16_t>(offset);
        return w;
    }
    /* Messages are not loaded here: a message shows as "<class-index>". */
    static bool said(int msgno)
    {
        // The number splits into class and index at 4096: 32999 is 8 * 4096 + 231 and shows as
        // "<8-231>".
        std::string form = "<" + std::to_string(msgno / 4096) + "-" + std::to_string(msgno % 4096) + ">";
        for (const std::string &s : shown())
            if (s.find(form) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(CharChecks, ByClass)
{
    // Kind 1 takes digits, 2 yes or no, 3 letters and blanks, 4 numbers, 5 letters and digits, 0
    // anything. An answer of 0 is a refusal, and a message of 0 expects silence. A digit typed
    // after a gap, as in "1    " at offset 2, is refused for its position, and a blank in a yes/no
    // field becomes 'n'.
    struct Case {
        int kind;
        const char *text;
        int offset;
        int key;
        int answer;
        int message;
    } cases[] = {
        {1, "12   ", 2, '3', '3', 0},
        {1, "12   ", 2, 'x', 0, DIG},
        {1, "1    ", 2, '3', 0, POSN},
        {1, "12-  ", 2, '3', 0, POSN},
        {2, " ", 0, 'Y', 'Y', 0},
        {2, " ", 0, ' ', 'n', 0},
        {2, " ", 0, 'q', 0, YN},
        {3, "ab   ", 2, 'c', 'c', 0},
        {3, "ab   ", 2, ' ', ' ', 0},
        {3, "ab   ", 2, '4', 0, LET},
        {4, "1    ", 1, '2', '2', 0},
        {4, "1    ", 1, '.', '.', 0},
        {4, "1    ", 1, '-', 0, POSN},
        {4, "1    ", 1, 'x', 0, NUM},
        {4, "     ", 0, '-', '-', 0},
        {5, "a1   ", 2, 'b', 'b', 0},
        {5, "a1   ", 2, '%', 0, ANUM},
        {0, "     ", 0, '%', '%', 0},
    };
    for (const Case &c : cases) {
        ScreenBuilder b;
        field(b, c.kind, c.text, c.offset);
        // Cleared after the field is built, so that what is found below comes from the check
        // alone.
        shown().clear();
        EXPECT_EQ(field_char_check(c.key, 0), c.answer) << c.kind << " " << c.text << " " << char(c.key);
        if (c.message)
            EXPECT_TRUE(said(c.message)) << c.kind << " " << c.text << " " << char(c.key);
        else
            EXPECT_TRUE(shown().empty()) << c.kind << " " << c.text << " " << char(c.key);
    }
}

/* A numeric field's amount edit is a binary record: its decimal
   character, separator and currency symbol shape what may be typed. */
TEST_F(CharChecks, AmountEditShapesANumericField)
{
    // The key replaces the character under the cursor and the result is judged as a whole. In
    // "12,50EUR " a 3 at offset 1 gives "13,50EUR ", a number with its currency symbol. With USD
    // behind it the text is no number for this field, and the same key is refused.
    struct Case {
        const char *text;
        int offset;
        int key;
        int answer;
        int message;
    } cases[] = {
        {"1.234,5  ", 7, '0', '0', 0},  /* its separator and decimal character */
        {"1.234    ", 5, ',', ',', 0},  /* its decimal character typed */
        {"1.234    ", 5, '.', 0, NUM},  /* the separator is no decimal point */
        {"12,50EUR ", 1, '3', '3', 0},  /* its currency symbol behind */
        {"12,50USD ", 1, '3', 0, POSN}, /* another one */
    };
    for (const Case &c : cases) {
        ScreenBuilder b;
        WIDGET_REC *w = field(b, 4, c.text, c.offset);
        // Zeroed first, so the members not set below have defined values when the whole record is
        // stored.
        AMOUNT a{};
        a.amt_fill = ' ';
        a.amt_decimal = ',';
        a.amt_min_dec = 2;
        a.amt_max_dec = 2;
        a.amt_thousands = '.';
        a.amt_currency_pos = 'r';
        std::strcpy(a.amt_currency, "EUR");
        // The record is stored with its full size, since it is binary data and may hold zero bytes
        // that would end a string.
        ASSERT_EQ(edit_put(obj_ext_chain(w), CURRED, &a, sizeof a), 0);
        shown().clear();
        EXPECT_EQ(field_char_check(c.key, 0), c.answer) << c.text << " " << char(c.key);
        if (c.message)
            EXPECT_TRUE(said(c.message)) << c.text << " " << char(c.key);
        else
            EXPECT_TRUE(shown().empty()) << c.text << " " << char(c.key);
    }
}

TEST_F(CharChecks, SilentWithoutMessages)
{
    // Undoes what SetUp switched on. The refusal itself must not depend on it.
    sm_option(69, 0);
    ScreenBuilder b;
    field(b, 1, "12   ", 2);
    EXPECT_EQ(field_char_check('x', 0), 0);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(field_char_check('7', 0), '7');
}

TEST_F(CharChecks, CaseFlagsConvert)
{
    ScreenBuilder b;
    WIDGET_REC *w = field(b, 3, "ab   ", 2);
    // This bit asks for upper case. The answer is then not the key that was typed, so a caller has
    // to enter the answer.
    w->elements[0].flags[1] |= 2;
    EXPECT_EQ(field_char_check('c', 0), 'C');
}

TEST_F(CharChecks, RightJustifiedDigitsLookAfterTheCursor)
{
    ScreenBuilder b;
    // The blanks in front of a right-justified number are no gap. Typing at the last position
    // gives "  123", with nothing left open behind it.
    field(b, 1, "  12 ", 4, true);
    EXPECT_EQ(field_char_check('3', 0), '3');
    ScreenBuilder c;
    // Here the digit would give " 132 ", which leaves a blank after the number at offset 4.
    field(c, 1, " 1 2 ", 2, true);
    EXPECT_EQ(field_char_check('3', 0), 0);
    EXPECT_TRUE(said(POSN));
}

TEST_F(CharChecks, EditMaskClasses)
{
    ScreenBuilder b;
    WIDGET_REC *w = field(b, 7, "      ", 0);
    /* "99-XA": digit, digit, literal, letter, letter-or-digit. */
    b.edit(w, EDITMASK, "19190-1X1A");
    EXPECT_EQ(field_char_check('4', 0), '4');
    EXPECT_EQ(field_char_check('q', 0), 0);
    EXPECT_TRUE(said(DIG));
    // Offset 2 is the literal, where even a digit is out of place.
    w->cursor_offset = 2;
    EXPECT_EQ(field_char_check('4', 0), 0);
    EXPECT_TRUE(said(POSN));
    w->cursor_offset = 3;
    EXPECT_EQ(field_char_check('4', 0), 0);
    EXPECT_TRUE(said(LET));
    w->cursor_offset = 4;
    EXPECT_EQ(field_char_check('4', 0), '4');
    // Offset 5 lies behind the last pair of the mask, and nothing may be typed there.
    w->cursor_offset = 5;
    EXPECT_EQ(field_char_check('4', 0), 0);
}

TEST_F(CharChecks, RegularExpressionFilter)
{
    ScreenBuilder b;
    WIDGET_REC *w = field(b, 6, "ab   ", 2);
    unsigned char program[RX_PROGRAM_MAX];
    int length = 0, error = 0;
    ASSERT_EQ(regex_compile("[a-z]*[0-9]", program, &length, &error), 0);
    // The compiled program is binary, so it is stored by its length and not as a string.
    b.edit_bytes(w, CCMASK, std::vector<unsigned char>(program, program + length));
    // The pattern still wants a digit after the letters, so text that can yet become a match is
    // accepted.
    EXPECT_EQ(field_char_check('c', 0), 'c');
    EXPECT_EQ(field_char_check('7', 0), '7');
    EXPECT_EQ(field_char_check('%', 0), 0);
    EXPECT_TRUE(said(REXP));
}

TEST_F(CharChecks, InsertModeChecksTheTextAsItWillBe)
{
    ScreenBuilder b;
    field(b, 4, "12   ", 0);
    // From here on keys push the text to the right instead of replacing a character, also on the
    // second screen below.
    insert_mode_toggle();
    /* "-12": a number; in overstrike "-2" would be one too, so try "1-". */
    EXPECT_EQ(field_char_check('-', 0), '-');
    ScreenBuilder c;
    field(c, 4, "12   ", 1);
    // Inserting at offset 1 would give "1-2", where the sign stands inside the number.
    EXPECT_EQ(field_char_check('-', 0), 0);
}

} // namespace
