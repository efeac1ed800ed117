/*
 * Exercises how text enters a field's element and comes back out, on small screens assembled in
 * memory. Except for the option test at the end, a test adds widgets to a ScreenBuilder, adjusts
 * their flags or edits, and makes the screen current before calling the sm_ functions, which find
 * fields by number or name there. Results are then checked twice over: as raw element text, padded
 * to the element's width, and as the trimmed text that a read returns. Hook tests replace function
 * pointers shared by the whole model and collect what the hooks report in the fixture's notices
 * list.
 */
#include <climits>
#include <cstring>
#include <string>

#include "data_fixture.h"
#include "korv/model/arrays.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model.h"
#include "korv/foundation/options.h"
#include "screen_builder.h"

namespace {
using Stores = DataTest;
using FieldData = DataTest;

TEST_F(Stores, LayoutLeftRightAndCentred)
{
    // With six cells, type 4 puts "ab" behind two blanks and leaves two after it. Type 5 with
    // "abc" has three spare cells, so the odd one goes to the right: one blank before, two after.
    // Input longer than the element is cut at six characters without an error being returned.
    const struct {
        int type;
        bool rtjust;
        const char *in;
        const char *stored;
        const char *read;
    } rows[] = {
        {0, false, "ab", "ab    ", "ab"},
        {0, true, "12", "    12", "12"},
        {4, false, "ab", "  ab  ", "ab"},
        {4, false, " ab", "  ab  ", "ab"},
        {5, false, "abc", " abc  ", "abc"},
        {0, false, "abcdefgh", "abcdef", "abcdef"},
        {4, false, "abcdef", "abcdef", "abcdef"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.in);
        ScreenBuilder sb;
        WIDGET_REC *w = sb.widget(1, 0, 6, "f");
        w->widget_type = static_cast<uint8_t>(row.type);
        if (row.rtjust)
            w->elements[0].flags[2] |= FB2_RTJUST;
        model().current_screen = sb.screen();
        EXPECT_EQ(sm_n_putfield("f", row.in), 0);
        EXPECT_STREQ(w->elements[0].text, row.stored);
        char buffer[256];
        // The returned length counts the trimmed text, so the right-justified "    12" reads back
        // as 2 characters: padding is removed on the left as well as on the right.
        EXPECT_EQ(sm_getfield(buffer, 1), static_cast<int>(std::strlen(row.read)));
        EXPECT_STREQ(buffer, row.read);
        EXPECT_STREQ(sm_fptr(1), row.read);
    }
}

TEST_F(Stores, ChangeMarkAndNoticesOnlyOnARealChange)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "f");
    model().current_screen = sb.screen();
    record_hooks();
    EXPECT_EQ(sm_putfield(1, "ab"), 0);
    // Both notices must arrive exactly once and in this order, because the recorded list is
    // compared as a whole.
    EXPECT_EQ(notices(), (std::vector<std::string>{"dc 1 4 1 1", "ws 1792 0"}));
    EXPECT_TRUE(w->elements[0].flags[0] & FB0_MDT);
    EXPECT_FALSE(w->elements[0].flags[0] & FB0_VALIDED);
    EXPECT_TRUE(w->widget_flags & 256);
    EXPECT_TRUE(sb.screen()->flags & SF_FIELDS_CHANGED);

    notices().clear();
    // Wiping the flag byte first makes the next check meaningful: if storing identical text set
    // the mark again, it would show up here.
    w->elements[0].flags[0] = 0;
    EXPECT_EQ(sm_putfield(1, "ab"), 0);
    EXPECT_TRUE(notices().empty());
    EXPECT_FALSE(w->elements[0].flags[0] & FB0_MDT);

    /* a screen whose entry has not run takes the text without the mark */
    sb.screen()->flags |= 0x2000000;
    EXPECT_EQ(sm_putfield(1, "cd"), 0);
    EXPECT_FALSE(w->elements[0].flags[0] & FB0_MDT);
    EXPECT_STREQ(w->elements[0].text, "cd  ");
}

TEST_F(Stores, WindowSystemHookComesBeforeTheTextChanges)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 4, "f");
    model().current_screen = sb.screen();
    // The hooks are plain function pointers, so these lambdas cannot capture anything and report
    // through notices() instead.
    foundation_cells().ws_hook = [](int, int, void *data) {
        notices().push_back(std::string("ws sees ") + static_cast<WS_ELEM_VALUE *>(data)->element->text);
        return 0;
    };
    data_cells().data_change = [](int, int, int, int, FIELD_REC *e) {
        notices().push_back(std::string("dc sees ") + e->text);
        return 0;
    };
    EXPECT_EQ(sm_putfield(1, "xy"), 0);
    // Both hooks read the element's text while they run and still find four blanks, so "xy" has
    // not been written when either is called. The data change hook goes first.
    EXPECT_EQ(notices(), (std::vector<std::string>{"dc sees     ", "ws sees     "}));
}

TEST_F(Stores, NullFillAndClear)
{
    // The characters after the flag form the pattern. With "y12" it repeats over six cells as
    // 121212, with "n*" it is written once and padded, and a bare "n" has an empty pattern, which
    // leaves blanks.
    const struct {
        const char *null_edit;
        const char *stored;
    } rows[] = {
        {"y*", "******"},
        {"n*", "*     "},
        {"y12", "121212"},
        {"n", "      "},
        /* the first character is the repeat flag: "nnone" shows "none" */
        {"nnone", "none  "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.null_edit);
        ScreenBuilder sb;
        WIDGET_REC *w = sb.widget(1, 0, 6, "f");
        sb.edit(w, NULLFLD, row.null_edit);
        model().current_screen = sb.screen();
        // Old text in all six cells exposes any cell the store fails to overwrite. The copy brings
        // no terminator, so the string comparison below relies on the one already standing behind
        // the sixth cell.
        std::memcpy(w->elements[0].text, "abcdef", 6);
        EXPECT_EQ(sm_putfield(1, ""), 0);
        EXPECT_STREQ(w->elements[0].text, row.stored);
    }
}

TEST_F(Stores, ClearKeepsPunctuationOfDigitFields)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 6, "f");
    w->elements[0].flags[0] = 1; /* digits */
    model().current_screen = sb.screen();
    std::memcpy(w->elements[0].text, "12/34/", 6);
    // A null pointer clears the field just as an empty string does. Only the digits turn to
    // blanks; the slashes at offsets 2 and 5 stay.
    EXPECT_EQ(sm_putfield(1, nullptr), 0);
    EXPECT_STREQ(w->elements[0].text, "  /  /");
    DATA_REF ref{};
    ASSERT_NE(dataref_resolve(&ref, nullptr, 1, 0, 0, DR_WRITE), nullptr);
    std::memcpy(w->elements[0].text, "12/34/", 6);
    char buffer[256];
    // Clearing from offset 3 leaves "12/" alone, blanks the 3 and the 4, and keeps the final
    // slash. The reference has to be resolved for writing first, since it tells the call which
    // element to work on.
    EXPECT_EQ(dataref_clear_from(&ref, 3, buffer, 1), 1);
    EXPECT_STREQ(w->elements[0].text, "12/  /");
}

TEST_F(Stores, DateDefaultComesFromTheDateService)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 8, "d");
    sb.edit(w, SDATETIME, "%m/%d");
    model().current_screen = sb.screen();
    data_cells().sdtime = [](const char *format) { return std::strcmp(format, "%m/%d") == 0 ? "12/31" : "?"; };
    EXPECT_EQ(sm_putfield(1, ""), 0);
    EXPECT_STREQ(w->elements[0].text, "12/31   ");
    // A default filled in by the store counts as validated, whereas ordinary text stored with
    // sm_putfield leaves that bit off.
    EXPECT_TRUE(w->elements[0].flags[0] & FB0_VALIDED);
}

TEST_F(Stores, IntegerStores)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 12, "n");
    model().current_screen = sb.screen();
    char buffer[256];
    // The smallest value needs eleven characters, sign included, and so fits the twelve-cell
    // field. It is also the case where negating the number in 32 bits would overflow.
    const long values[] = {0, 7, -15, 2147483647, INT32_MIN};
    for (long v : values) {
        EXPECT_EQ(sm_n_ltofield("n", v), 0);
        sm_getfield(buffer, 1);
        EXPECT_EQ(std::string(buffer), std::to_string(v));
    }
    EXPECT_EQ(sm_itofield(1, -3), 0);
    EXPECT_STREQ(sm_fptr(1), "-3");
    char digits[16];
    // The result may start anywhere inside the caller's buffer, so callers must use the returned
    // pointer and not the start of digits.
    char *p = int_to_text(45, digits);
    EXPECT_STREQ(p, "45");
    EXPECT_GE(p, digits);
    EXPECT_LT(p, digits + 16);
}

TEST_F(Stores, CopyArray)
{
    ScreenBuilder sb;
    WIDGET_REC *source = sb.widget(1, 0, 4, "src", 4);
    WIDGET_REC *target = sb.widget(5, 0, 4, "dst", 2);
    WIDGET_REC *wide = sb.widget(7, 0, 4, "wide", 5);
    model().current_screen = sb.screen();
    for (int k = 0; k < 3; ++k)
        std::memcpy(source->elements[k].text, k == 1 ? "    " : "s   ", 4);
    source->elements[0].text[1] = '1';
    source->elements[2].text[1] = '3';
    // The target comes first in the argument list. With two elements it takes the source's first
    // two texts, and the blank second one is copied like the others.
    EXPECT_EQ(sm_n_copyarray("dst", "src"), 0);
    EXPECT_STREQ(target->elements[0].text, "s1  ");
    EXPECT_STREQ(target->elements[1].text, "    ");
    for (int k = 0; k < 5; ++k)
        std::memcpy(wide->elements[k].text, "old ", 4);
    // The target has five elements and the source four, so the last one has no counterpart and
    // must be blanked too; the "old " texts written above would reveal a leftover.
    EXPECT_EQ(sm_copyarray(wide->elements[0].field_no, 1), 0);
    EXPECT_STREQ(wide->elements[2].text, "s3  ");
    EXPECT_STREQ(wide->elements[3].text, "    ");
    EXPECT_STREQ(wide->elements[4].text, "    ");
    EXPECT_EQ(sm_n_copyarray("nothing", "src"), -1);
}

TEST_F(Stores, VariablesTakeTheTextAsItIs)
{
    ScreenBuilder sb;
    model().current_screen = sb.screen();
    // No widget is on the screen, so the name can only resolve to a built-in variable, which takes
    // the two characters without padding.
    EXPECT_EQ(sm_n_putfield("@SM_SHORT_MAX", "12"), 0);
    char buffer[256];
    EXPECT_EQ(sm_n_getfield(buffer, "@SM_SHORT_MAX"), 2);
    EXPECT_STREQ(buffer, "12");
}

TEST_F(FieldData, TypesOfFields)
{
    const struct {
        int kind;
        int edit;
        const char *edit_text;
        bool wrap, reqd;
        int type, precision;
    } rows[] = {
        {1, 0, "", false, false, 4, 0},
        {1, NULLFLD, "n0", false, false, 36, 0},
        {0, 0, "", true, false, 130, 0},
        {2, 0, "", false, true, 19 | 64, 0},
        {4, 0, "", false, false, 8, 2},
        {0, SDATETIME, "%m", false, false, 18, 0},
        {0, 16, "\x35", false, false, 5, 3},
        {1, 16, "\x21", false, false, 4 | 256, 2},
    };
    // The kind 4 row has no edit that gives a precision, and its expected 2 is the number of
    // places set here.
    sm_option(DECIMAL_PLACES, 2);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.type);
        ScreenBuilder sb;
        WIDGET_REC *w = sb.widget(1, 0, 6, "f");
        w->elements[0].flags[0] = static_cast<uint8_t>(row.kind | (row.reqd ? 0x10 : 0));
        if (row.wrap)
            w->elements[0].flags[1] |= 0x40;
        if (row.edit)
            sb.edit(w, row.edit, row.edit_text);
        model().current_screen = sb.screen();
        // Starting at -1 proves that the call writes the precision even where the answer is 0.
        int precision = -1;
        EXPECT_EQ(sm_ftype(1, &precision), row.type);
        EXPECT_EQ(precision, row.precision);
        EXPECT_EQ(sm_n_ftype("f", nullptr), row.type);
    }
    ScreenBuilder sb;
    model().current_screen = sb.screen();
    EXPECT_EQ(sm_ftype(9, nullptr), 0);
    EXPECT_EQ(sm_n_ftype("@SM_INT_MAX", nullptr), 2);
}

TEST_F(FieldData, NullTests)
{
    // A repeating edit matches only when it fills the element, so "***** " is not null. A
    // non-repeating one is compared with the whole trimmed text: "    00" and "NAx" both fail.
    // Without a null edit even a blank field is not null.
    const struct {
        const char *edit; /* null: no null edit */
        bool rtjust;
        const char *text;
        int null;
    } rows[] = {
        {nullptr, false, "      ", 0},
        {"y*", false, "******", 1},
        {"y*", false, "***** ", 0},
        {"n0", true, "     0", 1},
        {"n0", true, "    00", 0},
        {"n0", false, "0     ", 1},
        {"nNA", false, "NA    ", 1},
        {"nNA", false, "NAx   ", 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        ScreenBuilder sb;
        WIDGET_REC *w = sb.widget(1, 0, 6, "f");
        if (row.edit)
            sb.edit(w, NULLFLD, row.edit);
        if (row.rtjust)
            w->elements[0].flags[2] |= FB2_RTJUST;
        std::memcpy(w->elements[0].text, row.text, 6);
        model().current_screen = sb.screen();
        EXPECT_EQ(sm_null(1), row.null);
        EXPECT_EQ(sm_n_null("f"), row.null);
    }
    EXPECT_EQ(sm_null(3), -1);
}

TEST_F(FieldData, LengthsAndOccurrence)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 6, "f", 3);
    WIDGET_REC *check = sb.widget(5, 0, 6, "c");
    check->widget_type = 7;
    std::memcpy(w->elements[1].text, "ab    ", 6);
    model().current_screen = sb.screen();
    EXPECT_EQ(sm_length(1), 6);
    // Six cells minus the four taken by the selection mark leave 2.
    EXPECT_EQ(sm_n_length("c"), 2);
    EXPECT_EQ(sm_n_length("none"), 0);
    // Field 2 is the second element of "f", so the calls by number, by occurrence and by name all
    // measure the same "ab".
    EXPECT_EQ(sm_dlength(2), 2);
    EXPECT_EQ(sm_o_dlength(1, 2), 2);
    EXPECT_EQ(sm_i_dlength("f", 2), 2);
    EXPECT_EQ(sm_e_dlength("f", 3), 0);
    EXPECT_EQ(sm_dlength(9), -1);
    EXPECT_EQ(sm_occur_no(), 0);
    sb.screen()->cur_field = &w->elements[2];
    // Occurrence and field number agree here only because "f" is the first widget; both count from
    // 1.
    EXPECT_EQ(sm_occur_no(), 3);
    EXPECT_EQ(sm_getcurno(), 3);
}

TEST_F(FieldData, OptionsReadAndSet)
{
    EXPECT_EQ(sm_option(F_EXTSEP, OPTION_READ_ONLY), 46);
    EXPECT_EQ(sm_option(92, 0), -1);
}
} // namespace
