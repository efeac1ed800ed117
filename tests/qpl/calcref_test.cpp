#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "calcref.h"
#include "korv/model/datacells.h"
#include "korv/model/modelstate.h"
#include "screen_builder.h"
#include "korv/foundation/smmem.h"
#include "korv/qpl/modelcells.h"
#include "korv/winstack/reset.h"

namespace {
class CalcRef : public ::testing::Test {
  protected:
    void SetUp() override { model_reset(); }
    void TearDown() override
    {
        model_reset();
        smmem_reset();
    }
};

// The three numbers after text are inputs: the current field number and occurrence, from which
// relative forms count, and the parser flags. Everything from answer on is the expected outcome.
struct Row {
    const char *text;
    int field_number, occurrence, flags;
    int answer;
    int kind;
    const char *name;
    int field_no;
    int sub_kind, index, range_end;
    int sub_start, sub_length;
    int scope;
    const char *scope_name;
    int scope_number;
    const char *rest;
};

TEST_F(CalcRef, ReferenceFormsParse)
{
    // Relative forms add to the inputs: #-2 from field 4 is field 2, and a[+1] from occurrence 4
    // is 5. An open range, a[2..], ends at INT32_MAX. The wrapping rows follow 32-bit arithmetic:
    // 4 + 2147483647 passes the limit by 4 and lands on INT32_MIN + 3. The 40-character name is
    // cut to 31 characters, but all 40 are consumed.
    const Row rows[] = {
        {"name", 0, 0, 0, 0, PR_NAME, "name", 0, 0, 0, 0, 0, 0, 0, "", 0, ""},
        {"cust.id_2$", 0, 0, 0, 0, PR_NAME, "cust.id_2$", 0, 0, 0, 0, 0, 0, 0, "", 0, ""},
        {"#12", 0, 0, 0, 0, PR_FLDNO, "", 12, 0, 0, 0, 0, 0, 0, "", 0, ""},
        {"#+1", 4, 0, 0, 0, PR_FLDNO, "", 5, 0, 0, 0, 0, 0, 0, "", 0, ""},
        {"#-2", 4, 0, 0, 0, PR_FLDNO, "", 2, 0, 0, 0, 0, 0, 0, "", 0, ""},
        {"a[3]", 0, 0, 0, 0, PR_NAME, "a", 0, PS_INDEX, 3, 0, 0, 0, 0, "", 0, ""},
        {"a[+1]", 0, 4, 0, 0, PR_NAME, "a", 0, PS_INDEX, 5, 0, 0, 0, 0, "", 0, ""},
        {"a[-1]", 0, 4, 0, 0, PR_NAME, "a", 0, PS_INDEX, 3, 0, 0, 0, 0, "", 0, ""},
        {"a[[2]]", 0, 0, 0, 0, PR_NAME, "a", 0, PS_INDEX | PS_ELEMENT, 2, 0, 0, 0, 0, "", 0, ""},
        {"a[]", 0, 0, 0, 0, PR_NAME, "a", 0, PS_EMPTY, 0, 0, 0, 0, 0, "", 0, ""},
        {"a[2..5]", 0, 0, 0, 0, PR_NAME, "a", 0, PS_INDEX, 2, 5, 0, 0, 0, "", 0, ""},
        {"a[2..]", 0, 0, 0, 0, PR_NAME, "a", 0, PS_INDEX, 2, INT32_MAX, 0, 0, 0, "", 0, ""},
        {"a[1+2]", 0, 0, 0, 0, PR_NAME, "a", 0, PS_INDEX, 3, 0, 0, 0, 0, "", 0, ""},
        {"a(2,3)", 0, 0, 0, 0, PR_NAME, "a", 0, 0, 0, 0, 2, 3, 0, "", 0, ""},
        {"a(2)", 0, 0, 0, 0, PR_NAME, "a", 0, 0, 0, 0, 2, 0, 0, "", 0, ""},
        {"a@scr2", 0, 0, 0, 0, PR_NAME, "a", 0, 0, 0, 0, 0, 0, SCOPE_WINDOW_NAME, "scr2", 0, ""},
        {"a@#2", 0, 0, 0, 0, PR_NAME, "a", 0, 0, 0, 0, 0, 0, SCOPE_WINDOW_NUMBER, "", 2, ""},
        {"a@#-1", 0, 0, 0, 0, PR_NAME, "a", 0, 0, 0, 0, 0, 0, SCOPE_WINDOW_NUMBER, "", -1, ""},
        /* numbers past 32 bits wrap instead of overflowing */
        {"a@#-2147483648", 0, 0, 0, 0, PR_NAME, "a", 0, 0, 0, 0, 0, 0, SCOPE_WINDOW_NUMBER, "", INT32_MIN, ""},
        {"#+2147483647", 4, 0, 0, 0, PR_FLDNO, "", INT32_MIN + 3, 0, 0, 0, 0, 0, 0, "", 0, ""},
        {"#-2147483648", 4, 0, 0, 0, PR_FLDNO, "", INT32_MIN + 4, 0, 0, 0, 0, 0, 0, "", 0, ""},
        {"a@*", 0, 0, 0, 0, PR_NAME, "a", 0, 0, 0, 0, 0, 0, SCOPE_ALL_WINDOWS, "", 0, ""},
        {"a@@blk", 0, 0, 0, 0, PR_NAME, "a", 0, 0, 0, 0, 0, 0, SCOPE_LDB_NAME, "blk", 0, ""},
        {"a@@*", 0, 0, 0, 0, PR_NAME, "a", 0, 0, 0, 0, 0, 0, SCOPE_ALL_LDBS, "", 0, ""},
        {"a[2]@w(1,2)", 0, 0, 0, 0, PR_NAME, "a", 0, PS_INDEX, 2, 0, 1, 2, SCOPE_WINDOW_NAME, "w", 0, ""},
        {"@current", 0, 0, 0, 0, PR_NAME, "@current", 0, 0, 0, 0, 0, 0, 0, "", 0, ""},
        {"@dmrowcount", 0, 0, 0, 0, PR_NAME, "@dmrowcount", 0, 0, 0, 0, 0, 0, 0, "", 0, ""},
        {"abcdefghijabcdefghijabcdefghijabcdefghij", 0, 0, 0, 0, PR_NAME, "abcdefghijabcdefghijabcdefghija", 0,
         0, 0, 0, 0, 0, 0, "", 0, ""},
        /* where the reference ends */
        {"a b", 0, 0, REF_BLANK_ENDS, 0, PR_NAME, "a", 0, 0, 0, 0, 0, 0, 0, "", 0, " b"},
        {"a b", 0, 0, 0, 0, PR_NAME, "a", 0, 0, 0, 0, 0, 0, 0, "", 0, "b"},
        {"a [2]", 0, 0, 0, 0, PR_NAME, "a", 0, PS_INDEX, 2, 0, 0, 0, 0, "", 0, ""},
        {"a=1", 0, 0, 0, 0, PR_NAME, "a", 0, 0, 0, 0, 0, 0, 0, "", 0, "=1"},
        {"a)", 0, 0, REF_PARENS, 0, PR_NAME, "a", 0, 0, 0, 0, 0, 0, 0, "", 0, ")"},
        {"a's", 0, 0, 0, 0, PR_NAME, "a", 0, 0, 0, 0, 0, 0, 0, "", 0, "'s"},
        {"a:b", 0, 0, 0, 0, PR_NAME, "a", 0, 0, 0, 0, 0, 0, 0, "", 0, ":b"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        // Zeroed for each row, so the 0 and "" columns show members that the form does not set.
        PARSED_REF p{};
        const char *cursor = row.text;
        // ASSERT ends the whole test at the first wrong answer, as the members below mean little
        // after a failed parse.
        ASSERT_EQ(calc_reference_eval(&p, &cursor, row.field_number, row.occurrence, row.flags, nullptr),
                  row.answer);
        EXPECT_EQ(p.kind, row.kind);
        EXPECT_STREQ(p.name, row.name);
        EXPECT_EQ(p.field_no, row.field_no);
        EXPECT_EQ(p.sub_kind, row.sub_kind);
        EXPECT_EQ(p.index, row.index);
        EXPECT_EQ(p.range_end, row.range_end);
        EXPECT_EQ(p.sub_start, row.sub_start);
        EXPECT_EQ(p.sub_length, row.sub_length);
        EXPECT_EQ(p.scope, row.scope);
        EXPECT_STREQ(p.scope_name, row.scope_name);
        EXPECT_EQ(p.scope_number, row.scope_number);
        // Blanks after a reference are skipped, so "a b" leaves "b"; with REF_BLANK_ENDS the blank
        // stays in the rest.
        EXPECT_STREQ(cursor, row.rest);
    }
}

TEST_F(CalcRef, ErrorsAndTheirPositions)
{
    // A repeated part is reported where the second one begins: 4 in "a[1][2]", 3 in "a@w@x". a[-1]
    // fails because it counts from occurrence 0, while a[0] is accepted and a(0) is not, since
    // substring positions start at 1. An error_offset of -1 means the position is not looked at.
    const struct {
        const char *text;
        int field_number, occurrence;
        int answer;
        int error_offset;
    } rows[] = {
        {"", 0, 0, SM_NOARGS, 0},
        {"   ", 0, 0, SM_NOARGS, 3},
        {"#+1", 0, 0, SM_FNUM, 0},
        {"#", 0, 0, SM_FNUM, 0},
        {"#x", 0, 0, SM_FNUM, 0},
        {"12", 0, 0, SM_FNUM, 0},
        {"30", 0, 0, SM_FNUM, 0},
        {"'str'", 0, 0, SM_FNUM, 0},
        {"'open", 0, 0, SM_QUOTE, 0},
        {"a[-1]", 0, 0, SM_SYNTAX, 1},
        {"a[0]", 0, 0, 0, -1},
        {"a[1][2]", 0, 0, SM_SYNTAX, 4},
        {"a[2", 0, 0, SM_SYNTAX, 3},
        {"a@w@x", 0, 0, SM_MISMATCH, 3},
        {"a@@#2", 0, 0, SM_MISMATCH, 3},
        {"a(0)", 0, 0, SM_SYNTAX, 1},
        {"a(1)(2)", 0, 0, SM_SYNTAX, 4},
        {"a->colour", 0, 0, SM_BADPROP, 1},
        {"+", 0, 0, SM_ORAND, 0},
        {"a[1.5]", 0, 0, SM_MISMATCH, 2},
        {"x", 0, -1, SM_FNUM, -1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        PARSED_REF p{};
        const char *cursor = row.text;
        const char *error_at = nullptr;
        EXPECT_EQ(calc_reference_eval(&p, &cursor, row.field_number, row.occurrence, 0, &error_at), row.answer);
        // A null position is a failure here, and ASSERT_NE stops before the subtraction would use
        // it.
        if (row.error_offset >= 0) {
            ASSERT_NE(error_at, nullptr);
            EXPECT_EQ(error_at - row.text, row.error_offset);
        }
    }
}

TEST_F(CalcRef, SubscriptNamesAreReadAsValues)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 4, "i");
    sb.widget(2, 0, 4, "word");
    sb.widget(3, 0, 12, "big");
    model().current_screen = sb.screen();
    // A name inside a subscript is a reference in its own right, so the same parser is registered
    // as the model's hook for them.
    data_cells().ref_parse = calc_reference_eval;
    // The texts are padded with blanks to the field width of 4; the trailing blanks must not keep
    // "3   " from being read as a number.
    std::strcpy(sb.screen()->fields[0]->text, "3   ");
    std::strcpy(sb.screen()->fields[1]->text, "ab  ");
    PARSED_REF p{};
    const char *cursor = "arr[i + 1]";
    // The field i holds 3, so the subscript is 3 + 1 = 4.
    ASSERT_EQ(calc_reference_eval(&p, &cursor, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(p.index, 4);
    // p is not cleared between the calls, so every parse has to overwrite the index and range end
    // left by the one before: index goes 4, 3, 1 and range_end goes from 5 to 3.
    cursor = "arr[i..5]";
    ASSERT_EQ(calc_reference_eval(&p, &cursor, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(p.index, 3);
    EXPECT_EQ(p.range_end, 5);
    cursor = "arr[1..i]";
    ASSERT_EQ(calc_reference_eval(&p, &cursor, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(p.index, 1);
    EXPECT_EQ(p.range_end, 3);
    /* A subscript value past 32 bits wraps. */
    std::memcpy(sb.screen()->fields[2]->text, "-2147483648 ", 12);
    cursor = "arr[big]";
    EXPECT_EQ(calc_reference_eval(&p, &cursor, 0, 0, 0, nullptr), SM_SYNTAX);
    // The field exists but holds "ab", which is no number, so this is a mismatch; a missing field,
    // as in the next case, gives SM_FNUM.
    cursor = "arr[word]";
    EXPECT_EQ(calc_reference_eval(&p, &cursor, 0, 0, 0, nullptr), SM_MISMATCH);
    cursor = "arr[nowhere]";
    EXPECT_EQ(calc_reference_eval(&p, &cursor, 0, 0, 0, nullptr), SM_FNUM);
    /* Checking resolves nothing. */
    EXPECT_EQ(calc_reference_check("arr[nowhere]", 0, 0), 0);
    // The check wants the reference to fill the whole text, where calc_reference_eval would stop
    // and leave "+ 2" to its caller.
    EXPECT_EQ(calc_reference_check("arr[1] + 2", 0, 0), SM_EXCESS);
}

TEST_F(CalcRef, PropertiesGoThroughThePropertySystem)
{
    data_cells().prop_name_lookup = [](const char *name) { return std::strcmp(name, "colour") == 0 ? 7 : 0; };
    data_cells().prop_object_id = [](const PARSED_REF *p) { return std::strcmp(p->name, "w") == 0 ? 40 : 0; };
    PARSED_REF p{};
    const char *cursor = "w->colour[2]";
    ASSERT_EQ(calc_reference_eval(&p, &cursor, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(p.prop_id, 7);
    EXPECT_EQ(p.object_id, 40);
    // A subscript after the property belongs to the property: it goes to prop_index, and the
    // field's own sub_kind stays 0.
    EXPECT_EQ(p.prop_index, 2);
    EXPECT_EQ(p.sub_kind, 0);
    cursor = "w->size";
    EXPECT_EQ(calc_reference_eval(&p, &cursor, 0, 0, 0, nullptr), SM_BADPROP);
    // The property is known this time, so the failure comes from the object lookup, which
    // recognises only w.
    cursor = "v->colour";
    EXPECT_EQ(calc_reference_eval(&p, &cursor, 0, 0, 0, nullptr), SM_PR_OBJECT);
}
} // namespace
