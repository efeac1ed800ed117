/*
 * Sets up small screens in memory and checks how edits on a field change what is stored, shown and
 * read back: display masks, regular expressions and dates. A test builds a widget, makes its
 * screen current, calls the function under test and compares the element text with what the field
 * functions return. Checks that fail show themselves in two more places, the cursor of the current
 * screen and the list behind seen(), which a print hook fills. That list and the model are shared
 * by the whole process, so the fixture resets them around each test, and loops clear the list
 * again before a row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "korv/model/datacells.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/foundation/fcells.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "msgstate.h"
#include "msgtable.h"
#include "korv/model/objects.h"
#include "korv/foundation/ostime.h"
#include "screen_builder.h"
#include "korv/foundation/smmem.h"
#include "korv/winstack/reset.h"
#include "validation/edcheck.h"
#include "validation/edmsg.h"
#include "validation/edstate.h"
#include "validation/maskref.h"
#include "validation/rxedit.h"
#include "entry_cells.h"

namespace {
/* What the checks did: cursor moves and messages, in order. */
std::vector<std::string> &seen()
{
    static std::vector<std::string> s;
    return s;
}

/* The text a message number shows while no message file is loaded. */
std::string unloaded(int msgno) { return "<" + std::to_string(msgno / 4096) + "-" + std::to_string(msgno % 4096) + ">"; }

// Cursor moves are not recorded as they happen: cursor() reads the final position from the screen,
// and only messages go through the hook into seen().
class FieldEdits : public ::testing::Test {
  protected:
    void SetUp() override
    {
        model_reset();
        msgtable_install();
        message_state_reset();
        seen().clear();
        // The hook has no user argument and the lambda captures nothing, so the list must be
        // reachable through a function instead of a member of the fixture.
        err_print_hook_set([](const char *text, int) {
            // Empty texts are left out, so that seen().empty() in a test means that no message
            // with text was printed.
            if (*text)
                seen().push_back(std::string("msg ") + text);
            return 0;
        });
        model_entry_cells_fill();
    }
    void TearDown() override
    {
        // The hook goes first, so nothing printed by the resets below is added to the list.
        err_print_hook_set(nullptr);
        message_state_reset();
        msgtable_remove();
        model_reset();
        smmem_reset();
        // Drops a ws_hook as well. A test that stops at a failed ASSERT never reaches its own line
        // that clears the hook, and that hook writes through a pointer to a local variable.
        foundation_cells() = FoundationCells{};
    }
    static std::string stored(const char *source)
    {
        char out[256];
        // EXPECT and not ASSERT, because an ASSERT returns without a value and works only in void
        // functions.
        EXPECT_GE(editmask_compile(source, out, sizeof out), 0) << source;
        return out;
    }
    /* A masked widget (character edit 7) on the builder's screen, made current. */
    static WIDGET_REC *masked(ScreenBuilder &sb, int length, const char *source, bool right = false,
                              int elements = 1)
    {
        WIDGET_REC *w = sb.widget(1, 0, length, "f", elements);
        for (int i = 0; i < elements; ++i) {
            // The whole byte is replaced, so the mask kind is the only thing set in it; the
            // justification bit below is added to what flags[2] already holds.
            w->elements[i].flags[0] = EDMASK;
            if (right)
                w->elements[i].flags[2] |= FB2_RTJUST;
        }
        // With a null source the kind is set but no mask is attached, which is the case the rows
        // without a mask in CheckAndFilledOnAReference need.
        if (source)
            sb.edit(w, EDITMASK, stored(source));
        // The field functions take a number and no screen, so the number has to be looked up on
        // the current one.
        model().current_screen = sb.screen();
        return w;
    }
    static std::string get(int field_number)
    {
        char buffer[256];
        // A failed read gives a marker of its own, so it cannot be confused with an empty field,
        // which gives an empty string.
        return sm_getfield(buffer, field_number) < 0 ? "<none>" : buffer;
    }
    static std::string get_occurrence(int occurrence)
    {
        char buffer[256];
        return sm_o_getfield(buffer, 1, occurrence) < 0 ? "<none>" : buffer;
    }
    // Looks for the number's text anywhere in an entry, since entries start with "msg " and may
    // hold more. Message 4099 is looked for as 1-3 in angle brackets: 4099 / 4096 is 1, remainder
    // 3.
    static bool saw_message(int msgno)
    {
        for (const auto &s : seen())
            if (s.find(unloaded(msgno)) != std::string::npos)
                return true;
        return false;
    }
    /* Where the checks left the cursor: field number, occurrence shown
       there and column; "none" while no field has it. */
    static std::string cursor()
    {
        SCREEN_REC *s = model().current_screen;
        FIELD_REC *e = s ? s->cur_field : nullptr;
        if (!e)
            return "none";
        // Field number and occurrence are both given because they part once an array scrolls: the
        // second element can show occurrence 3.
        return "field " + std::to_string(e->field_no) + " occurrence " + std::to_string(elem_occurrence(e)) +
               " column " + std::to_string(e->widget->cursor_offset);
    }
    static std::vector<unsigned char> program(const char *source)
    {
        // regex_compile is not told the size of the buffer, so it gets the largest size a program
        // can have.
        std::vector<unsigned char> p(RX_PROGRAM_MAX);
        int length = 0, at = 0;
        EXPECT_EQ(regex_compile(source, p.data(), &length, &at), 0) << source;
        return p;
    }
};

// An escaped 9 is a place for a digit and the other characters are literals. The mask is 14
// columns wide with ten digits; the literals are in columns 0, 4, 5 and 9.
const char *const phone = "(\\9\\9\\9) \\9\\9\\9-\\9\\9\\9\\9";

TEST_F(FieldEdits, FieldAccessDealsInDataWithoutLiterals)
{
    // Data fills the digit places from the left, or from the right when justified: "12" under a
    // 99/99 mask goes to columns 3 and 4, giving "  /12". In the last row the mask covers three of
    // five columns and the rest stay blank. Reading drops the literals and the padding.
    const struct {
        int length;
        const char *mask;
        bool right;
        const char *data;
        const char *shown;
        const char *read;
    } rows[] = {
        {14, phone, false, "5551234567", "(555) 123-4567", "5551234567"},
        {14, phone, false, "555", "(555)    -    ", "555"},
        {5, "\\9\\9/\\9\\9", true, "12", "  /12", "12"},
        {5, "\\9\\9/\\9\\9", true, "1234", "12/34", "1234"},
        {5, "\\9-\\9", false, "12", "1-2  ", "12"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.data);
        ScreenBuilder sb;
        WIDGET_REC *w = masked(sb, row.length, row.mask, row.right);
        EXPECT_EQ(sm_putfield(1, row.data), 0);
        EXPECT_STREQ(w->elements[0].text, row.shown);
        EXPECT_EQ(get(1), row.read);
    }
}

TEST_F(FieldEdits, WithoutTheEditKindTheMaskIsNotUsed)
{
    ScreenBuilder sb;
    WIDGET_REC *w = masked(sb, 5, "\\9-\\9");
    // The mask edit stays attached to the widget; clearing the kind in the element's flags is
    // enough to make field_mask answer null and the text go in unformatted.
    w->elements[0].flags[0] = 0;
    EXPECT_EQ(sm_putfield(1, "12"), 0);
    EXPECT_STREQ(w->elements[0].text, "12   ");
    EXPECT_EQ(field_mask(w, w->elements[0].flags), nullptr);
}

TEST_F(FieldEdits, TypingOverALiteralSurvivesAsData)
{
    ScreenBuilder sb;
    WIDGET_REC *w = masked(sb, 5, "\\9-\\9");
    // Written straight into the element, because sm_putfield would place the literal itself.
    // Column 1 now holds an x where the mask has a hyphen, and a literal column that no longer
    // holds its literal is read as data.
    std::memcpy(w->elements[0].text, "1x2  ", 5);
    EXPECT_EQ(get(1), "1x2");
}

TEST_F(FieldEdits, CheckAndFilledOnAReference)
{
    // The two answers are independent. "1 " passes the check, as a blank breaks no rule, but is
    // not filled; "1a" is filled but fails. A character past the end of the mask, the 3 in "123",
    // fails too. The reference holds data without literals, so "12   " fills both places of 9-9.
    // Without a mask every position must be non-blank.
    const struct {
        int length;
        const char *mask; /* null: the field has none */
        const char *data;
        int check;
        int filled;
    } rows[] = {
        {2, "\\9\\9", "12", 0, 1},
        {2, "\\9\\9", "1a", -1, 1},
        {3, "\\9\\9", "123", -1, 1},
        {3, "\\9\\9", "12 ", 0, 1},
        {2, "\\9\\9", "1 ", 0, 0},
        {5, "\\9-\\9", "12   ", 0, 1},
        {5, "\\9-\\9", "1    ", 0, 0},
        {5, nullptr, "abcde", 0, 1},
        {5, nullptr, "ab de", 0, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.mask ? row.mask : "-") + " " + row.data);
        ScreenBuilder sb;
        masked(sb, row.length, row.mask);
        DATA_REF ref{};
        ASSERT_NE(dataref_resolve(&ref, nullptr, 1, 0, 0, DR_WRITE), nullptr);
        // Must hold before the copy below, which takes ref.length bytes from row.data.
        ASSERT_EQ(ref.length, std::strlen(row.data));
        std::memcpy(ref.text, row.data, ref.length);
        EXPECT_EQ(editmask_check(&ref), row.check);
        EXPECT_EQ(editmask_filled(&ref), row.filled);
        dataref_release(&ref, 0);
    }
}

TEST_F(FieldEdits, MergeWritesTheElementItShows)
{
    ScreenBuilder sb;
    WIDGET_REC *w = masked(sb, 14, phone);
    DATA_REF ref{};
    ASSERT_NE(dataref_resolve(&ref, nullptr, 1, 0, 0, DR_WRITE), nullptr);
    // The reference works on a buffer of its own. If it pointed at the element, the element check
    // after the merge would prove nothing.
    ASSERT_NE(ref.text, w->elements[0].text);
    std::memcpy(ref.text, "8005550199    ", 14);
    // Takes the ten digits packed at the front of the buffer, spreads them over the mask in place
    // and passes the result on to the element.
    editmask_merge(&ref);
    EXPECT_EQ(std::string(ref.text, 14), "(800) 555-0199");
    EXPECT_STREQ(w->elements[0].text, "(800) 555-0199");
    dataref_release(&ref, 0);

    /* a private copy keeps its writes */
    ASSERT_NE(dataref_resolve(&ref, nullptr, 1, 0, 0, DR_WRITE), nullptr);
    // Set by hand after resolving. The merge still formats the reference's buffer, but the element
    // keeps the number from the first half.
    ref.kind |= DR_PRIVATE;
    std::memcpy(ref.text, "1112223333    ", 14);
    editmask_merge(&ref);
    EXPECT_EQ(std::string(ref.text, 14), "(111) 222-3333");
    EXPECT_STREQ(w->elements[0].text, "(800) 555-0199");
    dataref_release(&ref, 0);
}

TEST_F(FieldEdits, ElementOffsetsAndDataPositions)
{
    ScreenBuilder sb;
    WIDGET_REC *w = masked(sb, 14, phone);
    FIELD_REC *e = &w->elements[0];
    // Data position 0 is column 1, after the opening parenthesis, and position 3 is column 6,
    // after the closing one and the blank. The other way, column 6 has three literals before it,
    // so 6 - 3 gives position 3.
    EXPECT_EQ(editmask_display_offset(e, 0), 1);
    EXPECT_EQ(editmask_display_offset(e, 3), 6);
    EXPECT_EQ(editmask_data_offset(e, 6), 3);
    EXPECT_EQ(editmask_data_offset_at(e, 6), 3);
    EXPECT_EQ(editmask_literal_count(e, 6), 3);
    EXPECT_EQ(field_position_is_data(e, 0), -1);
    EXPECT_EQ(field_position_is_data(e, 1), 0);

    ScreenBuilder short_mask;
    WIDGET_REC *s = masked(short_mask, 5, "\\9-\\9");
    // Column 1 is the hyphen; columns 3 and 4 lie past the end of the mask and take no data
    // either.
    const int expected[] = {0, -1, 0, -1, -1};
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(field_position_is_data(&s->elements[0], p), expected[p]) << p;

    ScreenBuilder digits;
    WIDGET_REC *d = digits.widget(1, 0, 4, "d");
    // Without a mask the digit kind judges a column by what it holds: the point is no data
    // position, a blank is one. Offsets are not shifted by the point, so data position 2 stays
    // column 2.
    d->elements[0].flags[0] = DIGIT;
    std::memcpy(d->elements[0].text, "1.2 ", 4);
    EXPECT_EQ(field_position_is_data(&d->elements[0], 0), 0);
    EXPECT_EQ(field_position_is_data(&d->elements[0], 1), -1);
    EXPECT_EQ(field_position_is_data(&d->elements[0], 3), 0);
    EXPECT_EQ(editmask_display_offset(&d->elements[0], 2), 2);
}

TEST_F(FieldEdits, AMaskChangeReexpressesEveryOccurrence)
{
    ScreenBuilder sb;
    WIDGET_REC *w = masked(sb, 5, "\\9\\9-\\9\\9", false, 3);
    ASSERT_EQ(sm_o_putfield(1, 1, "1234"), 0);
    ASSERT_EQ(sm_o_putfield(1, 3, "56"), 0);
    EXPECT_STREQ(w->elements[0].text, "12-34");
    int notices = 0;
    // Static, so that the lambda can use it without a capture and still convert to a plain
    // function pointer.
    static int *counter;
    counter = &notices;
    foundation_cells().ws_hook = [](int request, int, void *) {
        if (request == WSR_FIELD_TEXT)
            ++*counter;
        return 0;
    };

    ASSERT_EQ(editmask_reexpress(w, stored("\\9\\9/\\9\\9").c_str()), 0);
    EXPECT_STREQ(w->elements[0].text, "12/34");
    EXPECT_STREQ(w->elements[1].text, "  /  ");
    EXPECT_STREQ(w->elements[2].text, "56/  ");
    // One notice for each of the three elements, the empty one included, since its literal changes
    // as well.
    EXPECT_EQ(notices, 3);
    // The new mask replaces the old edit instead of being added beside it.
    EXPECT_EQ(edit_count(obj_ext_chain(w), EDITMASK, -1), 1);
    EXPECT_EQ(get(1), "1234");

    /* a longer mask moves the data to its new places */
    ASSERT_EQ(editmask_reexpress(w, stored("(\\9\\9\\9)").c_str()), 0);
    // Three places are left for four digits, so the 4 of "1234" is lost; "56" leaves the last
    // place blank.
    EXPECT_STREQ(w->elements[0].text, "(123)");
    EXPECT_STREQ(w->elements[2].text, "(56 )");

    /* without a mask the data is left as it is */
    ASSERT_EQ(editmask_reexpress(w, nullptr), 0);
    // The literals are gone and the data closes up at the left. The 4 cut off by the mask before
    // does not come back.
    EXPECT_STREQ(w->elements[0].text, "123  ");
    EXPECT_EQ(edit_find(obj_ext_chain(w), EDITMASK), nullptr);
    foundation_cells().ws_hook = nullptr;
}

/* A scrolling array as the model makes it, with its own storage. */
void make_model_array(WIDGET_REC *w, int maximum)
{
    ARRAY_INFO *info = array_info_attach(w, maximum, 0, 1);
    ASSERT_NE(info, nullptr);
    // Reached only with an info record, as the ASSERT above leaves the function on null. That ends
    // this helper, not the calling test.
    ASSERT_EQ(array_scroll_init(info), 0);
}

/* What the array's storage holds for an occurrence; "(none)" without data. */
std::string stored_occurrence(WIDGET_REC *w, int occurrence)
{
    // Sized in advance, because the fetch gets a bare pointer and writes an element's text there.
    std::string text(static_cast<size_t>(w->elem_length), '\0');
    uint8_t flags[4] = {};
    uint32_t attr = 0;
    int got = widget_occ_fetch(w, occurrence, text.data(), flags, &attr);
    if (got < 0)
        return "(error)";
    return got == OCC_NO_DATA ? "(none)" : text;
}

TEST_F(FieldEdits, AMaskChangeReachesOccurrencesNoElementShows)
{
    ScreenBuilder sb;
    WIDGET_REC *w = masked(sb, 5, "\\9\\9-\\9\\9", false, 2);
    model().current_screen = sb.screen();
    make_model_array(w, 4);
    ASSERT_EQ(sm_o_putfield(1, 1, "1234"), 0);
    const uint8_t flags[4] = {};
    // Put into storage directly, and therefore with its literal already in place. Two elements
    // show occurrences 1 and 2, so no element holds this text.
    ASSERT_EQ(widget_occ_store(w, 3, "56-78", flags), 0);
    EXPECT_EQ(get_occurrence(3), "5678");

    ASSERT_EQ(editmask_reexpress(w, stored("\\9\\9/\\9\\9").c_str()), 0);
    EXPECT_STREQ(w->elements[0].text, "12/34");
    EXPECT_EQ(stored_occurrence(w, 1), "12/34");
    EXPECT_EQ(stored_occurrence(w, 3), "56/78");
    EXPECT_EQ(stored_occurrence(w, 4), "(none)"); /* no data: nothing to write */
    EXPECT_EQ(get_occurrence(3), "5678");
}

TEST_F(FieldEdits, RegexOccurrenceNoElementShows)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "f", 2);
    model().current_screen = sb.screen();
    make_model_array(w, 4);
    auto prog = program("a");
    EXPECT_EQ(regex_check(1, "b", prog.data(), 1, 2), -1);
    EXPECT_EQ(cursor(), "field 2 occurrence 2 column 0");
    seen().clear();
    /* below the shown rows: the array scrolls it into view */
    EXPECT_EQ(regex_check(1, "b", prog.data(), 1, 3), -1);
    EXPECT_EQ(cursor(), "field 2 occurrence 3 column 0");
    // The array scrolls just far enough: rows 2 and 3 are shown, which puts occurrence 3 in the
    // second element.
    EXPECT_EQ(widget_array(w)->first_shown, 2);
    EXPECT_TRUE(saw_message(SM_RX1));
}

TEST_F(FieldEdits, RegexFailurePlacesTheCursorAndReports)
{
    // The offset is where matching stopped. "12" ends too early, so the cursor goes behind it, to
    // 2; "1234" has a surplus character at 3; "12a" has a wrong one at 2. Each case has its own
    // message.
    const struct {
        const char *text;
        int answer;
        int msgno;
        int offset;
    } rows[] = {
        {"123", 0, 0, -1},
        {"12", -1, SM_RX2, 2},
        {"1234", -1, SM_RX3, 3},
        {"12a", -1, SM_RX1, 2},
    };
    auto prog = program("[0-9]\\{3\\}");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        ScreenBuilder sb;
        sb.widget(1, 0, 6, "f");
        model().current_screen = sb.screen();
        seen().clear();
        EXPECT_EQ(regex_check(1, row.text, prog.data(), 1, 0), row.answer);
        if (row.answer == 0) {
            EXPECT_TRUE(seen().empty());
            continue;
        }
        EXPECT_EQ(cursor(), "field 1 occurrence 1 column " + std::to_string(row.offset));
        EXPECT_TRUE(saw_message(row.msgno));
    }
}

TEST_F(FieldEdits, RegexPrefixModeIsSilent)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 6, "f");
    model().current_screen = sb.screen();
    auto prog = program("[0-9]\\{3\\}");
    // With 0 as the fourth argument a text passes if more typing could still complete it: "12" can
    // become three digits, "1a" cannot. Even the failure leaves cursor and messages alone.
    EXPECT_EQ(regex_check(1, "12", prog.data(), 0, 0), 0);
    EXPECT_EQ(regex_check(1, "1a", prog.data(), 0, 0), -1);
    EXPECT_TRUE(seen().empty());
    EXPECT_EQ(cursor(), "none");
}

TEST_F(FieldEdits, RegexCursorGoesThroughTheMaskAndJustification)
{
    {
        ScreenBuilder sb;
        masked(sb, 5, "\\9\\9-\\9\\9");
        auto prog = program("[0-9]*");
        EXPECT_EQ(regex_check(1, "12a4", prog.data(), 1, 0), -1);
        // The a is at data position 2, which the mask shows in column 3, behind the hyphen. The
        // pattern could have ended after "12", so the message is the one for surplus text.
        EXPECT_EQ(cursor(), "field 1 occurrence 1 column 3");
        EXPECT_TRUE(saw_message(SM_RX3));
    }
    seen().clear();
    {
        ScreenBuilder sb;
        WIDGET_REC *w = sb.widget(1, 0, 6, "f");
        w->elements[0].flags[2] |= FB2_RTJUST;
        model().current_screen = sb.screen();
        auto prog = program("[0-9]*");
        EXPECT_EQ(regex_check(1, "12a", prog.data(), 1, 0), -1);
        // Three characters justified in six columns start at column 3, so position 2 of the text
        // is column 5.
        EXPECT_EQ(cursor(), "field 1 occurrence 1 column 5");
    }
}

TEST_F(FieldEdits, RegexOccurrenceIsShownFirst)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "f", 3);
    model().current_screen = sb.screen();
    auto prog = program("a");
    EXPECT_EQ(regex_check(1, "b", prog.data(), 1, 3), -1);
    EXPECT_EQ(cursor(), "field 3 occurrence 3 column 0");

    /* a scrolling array shows the occurrence before the cursor goes there */
    make_model_array(w, 8);
    EXPECT_EQ(regex_check(1, "b", prog.data(), 1, 7), -1);
    EXPECT_EQ(cursor(), "field 3 occurrence 7 column 0");
    // Three rows ending at occurrence 7 begin at 5. Going back to occurrence 2 below makes it the
    // top row, hence field 1.
    EXPECT_EQ(widget_array(w)->first_shown, 5);
    EXPECT_EQ(regex_check(1, "b", prog.data(), 1, 2), -1);
    EXPECT_EQ(cursor(), "field 1 occurrence 2 column 0");

    /* an occurrence that cannot be shown: the message without a cursor move */
    seen().clear();
    // The array has a maximum of 8. The text still fails and is reported, while the cursor stays
    // on occurrence 2.
    EXPECT_EQ(regex_check(1, "b", prog.data(), 1, 9), -1);
    EXPECT_EQ(cursor(), "field 1 occurrence 2 column 0");
    EXPECT_TRUE(saw_message(SM_RX1));
}

TEST_F(FieldEdits, DateCheckRewritesTheCanonicalValue)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 12, "d");
    sb.edit(w, UDATETIME, "n%0m/%0d/%4y");
    model().current_screen = sb.screen();
    // Other separators and missing zeros are accepted. The field was never filled, so the value
    // read next can only have been written by the check.
    EXPECT_EQ(date_field_check("3.5.2003", 1, 0, "n%0m/%0d/%4y"), 0);
    EXPECT_EQ(get(1), "03/05/2003");
    EXPECT_TRUE(seen().empty());
}

TEST_F(FieldEdits, DateCheckFailuresByEdit)
{
    // -1 means the text does not fit the format, -2 that it does but names no real day, such as
    // February 30. The call is the same for both edits, so the choice of message comes from the
    // edit attached to the field.
    const struct {
        int edit;
        const char *text;
        int answer;
        int msgno;
    } rows[] = {
        {UDATETIME, "03052003", -1, SM_DATFRM},
        {UDATETIME, "02/30/2003", -2, SM_DATINV},
        {SDATETIME, "03052003", -1, SM_SYSDATE},
        {SDATETIME, "02/30/2003", -2, SM_DATCLR},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        ScreenBuilder sb;
        WIDGET_REC *w = sb.widget(1, 0, 12, "d", 2);
        sb.edit(w, row.edit, "n%0m/%0d/%4y");
        model().current_screen = sb.screen();
        ASSERT_EQ(sm_o_putfield(1, 2, row.text), 0);
        seen().clear();
        EXPECT_EQ(date_field_check(row.text, 1, 2, "n%0m/%0d/%4y"), row.answer);
        EXPECT_EQ(cursor(), "field 2 occurrence 2 column 0");
        EXPECT_TRUE(saw_message(row.msgno));
        // A rejected text is left as typed, padded with blanks to the field's 12 columns.
        EXPECT_STREQ(w->elements[1].text, (row.text + std::string(12 - std::strlen(row.text), ' ')).c_str());
    }
}

TEST_F(FieldEdits, ClearingADateFieldTakesTheCurrentDate)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 8, "d");
    sb.edit(w, SDATETIME, "n%4y");
    model().current_screen = sb.screen();
    OS_LOCAL_TIME now{};
    ASSERT_EQ(os_local_time(&now), 0);
    EXPECT_GE(now.year, 100);
    EXPECT_TRUE(now.month >= 0 && now.month <= 11 && now.day >= 1 && now.day <= 31);
    // Empty text in a field with this edit is replaced by the current date. The format gives the
    // year alone, so the two clock readings can differ only across a new year.
    EXPECT_EQ(sm_putfield(1, ""), 0);
    // The year is counted from 1900: 124 gives "2024".
    EXPECT_EQ(get(1), std::to_string(1900 + now.year));
}
} // namespace
