/* Expression evaluation: promotion, three-valued logic, operators, LIKE, IN,
 * BETWEEN, subqueries through the subquery cell, partial and describe modes.
 * Expressions are parsed from SQL text and their column references bound to
 * slots of a small fixture row. */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "qdbconv.h"
#include "qdbstate.h"
#include "qdbeval.h"
#include "qdbstmt.h"

namespace {

// The tests evaluate SQL expressions and conditions without a database and check the value, the
// truth value and the error code. The fixture holds one row in memory as column slots; it parses a
// select statement, points the column references of its blocks at those slots and hands the tree
// to the evaluator. Column values are set after the row is built and before evaluation, and a row
// that exists is kept by later parses. Error code and evaluator state are global, so loops over
// cases reset them in between. Subquery tests plug a fake open and fetch pair into the evaluator's
// subquery cell, and other tests call the operator functions directly or build trees by hand.
struct Column {
    const char *name;
    int type;
    int width;
};

class QdbEval : public ::testing::Test {
  protected:
    // Both resets run before and after a test, because the error code and the evaluator's state
    // are global and would carry over to the next test.
    void SetUp() override
    {
        qdb_state_reset();
        qdb_eval_state_reset();
    }
    void TearDown() override
    {
        qdb_state_reset();
        qdb_eval_state_reset();
    }

    /* The row's columns: a, b integer; c, d text; r double; dt date. */
    std::vector<Column> columns = {
        {"a", QDB_T_INTEGER, 4}, {"b", QDB_T_INTEGER, 4}, {"c", QDB_T_CHAR, 10},
        {"d", QDB_T_CHAR, 10},   {"r", QDB_T_DOUBLE, 8},  {"dt", QDB_T_DATETIME, 36},
    };
    // The row under evaluation. Each slot's data pointer leads into the buffer of the same index,
    // so the two vectors must be rebuilt together.
    std::vector<QDB_COLUMN> slots;
    std::vector<std::vector<char>> buffers;
    // Column references hold pointers to these elements, so the vector must not reallocate while a
    // parsed tree is in use.
    std::vector<QDB_COLUSE> uses;
    // The statement parsed last; param() looks up its parameters here.
    QDB_STMT *stmt = nullptr;
    int statements = 0;

    // Builds the row anew with all columns NULL. A test sets the values it needs afterwards.
    void make_row()
    {
        slots.assign(columns.size(), QDB_COLUMN{});
        buffers.assign(columns.size(), {});
        for (size_t i = 0; i < columns.size(); ++i) {
            // One byte more than the width leaves room for a text's terminator, so a column of
            // width 10 gets 11 bytes.
            buffers[i].assign(static_cast<size_t>(columns[i].width) + 1, 0);
            qdb_name_set(slots[i].name, columns[i].name);
            slots[i].type = columns[i].type;
            slots[i].width = columns[i].width;
            slots[i].data = buffers[i].data();
            slots[i].indicator = -1;
        }
    }

    // Null for an unknown name and also before make_row has run, so the setters below need a built
    // row and a name from the column list.
    QDB_COLUMN *slot(const char *name)
    {
        for (auto &s : slots)
            if (std::strcmp(s.name, name) == 0)
                return &s;
        return nullptr;
    }

    // Stores through the library's value-to-slot conversion, which also ends the NULL state that
    // make_row left.
    void set_int(const char *name, int32_t v)
    {
        QDB_VALUE value{QDB_T_INTEGER, 4, {}};
        value.data.i = v;
        qdb_value_to_slot(slot(name), &value);
    }
    void set_text(const char *name, const char *text)
    {
        QDB_VALUE value{QDB_T_CHAR, static_cast<int>(std::strlen(text)), {}};
        value.data.s = const_cast<char *>(text);
        qdb_value_to_slot(slot(name), &value);
    }
    void set_null(const char *name) { slot(name)->indicator = -1; }

    /* Parses "select <select> from t where <where>" and binds every column
     * reference of every block to the fixture row. */
    QDB_QUERY_SPEC *parse(const std::string &select, const std::string &where = "")
    {
        // Builds a row only if there is none, so values a test has set beforehand survive the
        // parse.
        if (slots.empty())
            make_row();
        // The counter gives each statement its own name, s1, s2 and so on, so that several can be
        // parsed in one test.
        stmt = qdb_statement_record_new(("s" + std::to_string(++statements)).c_str());
        if (!stmt)
            return nullptr;
        std::string text = "select " + select + " from t" + (where.empty() ? "" : " where " + where);
        EXPECT_EQ(qdb_statement_parse(stmt, text.c_str()), 0) << text;
        if (!stmt->tree)
            return nullptr;
        // Room is reserved up front because r->use points into the vector. It isn't emptied
        // between parses, so the parses of one test share these 64 places.
        uses.reserve(64);
        for (QDB_BLOCK *b = stmt->blocks.head; b; b = b->next)
            for (QDB_COLREF *r = b->colrefs.head; r; r = r->next) {
                uses.push_back(QDB_COLUSE{});
                uses.back().slot = slot(r->name);
                r->use = &uses.back();
            }
        return stmt->tree->select.query->spec;
    }

    // Counts parameters from 0 and returns null when the statement has fewer, which one test uses
    // to tell whether a condition has a parameter at all.
    QDB_PARAM *param(int i)
    {
        QDB_PARAM *p = stmt->binds.head;
        while (p && i--)
            p = p->next;
        return p;
    }

    // Evaluates only the where clause; 99 marks a failed parse.
    int condition(const std::string &where, int partial = 0)
    {
        QDB_QUERY_SPEC *spec = parse("a", where);
        return spec ? qdb_eval_condition(spec->where, partial) : 99;
    }

    // Evaluates the first item of a select list. After a failed parse the value comes back
    // zero-initialized.
    QDB_VALUE value(const std::string &expr, int describe = 0)
    {
        QDB_VALUE v{};
        QDB_QUERY_SPEC *spec = parse(expr);
        if (spec)
            qdb_eval_value(spec->select->head, &v, describe, nullptr);
        return v;
    }
};

const int T = QDB_TRUE, F = QDB_FALSE, U = QDB_UNKNOWN;

// The describe test below shows 102 as integer, 104 as double and 106 as text; -1 means no type.
// Promotion and common type differ on equal operands: two texts promote to 104 but have 106 in
// common, and 101 with 101 promotes to 102 but stays 101.
TEST_F(QdbEval, PromotionTable)
{
    struct Case {
        int a, b, result;
    } cases[] = {
        {101, 101, 102}, {101, 102, 102}, {102, 103, 104}, {101, 104, 104}, {102, 105, -1},  {102, 106, 104},
        {103, 103, 104}, {104, 102, 104}, {103, 106, 104}, {104, 105, -1},  {105, 105, 105}, {105, 106, 105},
        {106, 105, 105}, {106, 106, 104}, {106, 101, 104}, {105, 102, -1},  {102, 107, -1},  {107, 107, 107},
        {-1, 103, 103},  {103, -1, 103},  {-1, 107, -1},   {108, -1, -1},   {-1, -1, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qdb_type_promote(c.a, c.b), c.result) << c.a << " " << c.b;
    EXPECT_EQ(qdb_type_common(106, 106), 106);
    EXPECT_EQ(qdb_type_common(101, 101), 101);
    EXPECT_EQ(qdb_type_common(101, 102), 102);
    EXPECT_EQ(qdb_type_length(101), 4);
    EXPECT_EQ(qdb_type_length(103), 4);
    EXPECT_EQ(qdb_type_length(104), 8);
    EXPECT_EQ(qdb_type_length(105), 36);
    EXPECT_EQ(qdb_type_length(106), 0);
}

TEST_F(QdbEval, ThreeValuedLogicTables)
{
    // Rows and columns of the tables follow this order. For example or_t[2][0] is unknown or true,
    // which is true.
    const int v[] = {T, F, U};
    const int and_t[3][3] = {{T, F, U}, {F, F, F}, {U, F, U}};
    const int or_t[3][3] = {{T, T, T}, {T, F, U}, {T, U, U}};
    const int not_t[3] = {F, T, U};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(qdb_not(v[i]), not_t[i]);
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(qdb_and(v[i], v[j]), and_t[i][j]) << i << j;
            EXPECT_EQ(qdb_or(v[i], v[j]), or_t[i][j]) << i << j;
        }
    }
}

// With a NULL and b = 2, an unknown part decides the result only if the other part doesn't. So "a
// = 1 and b = 3" is false, while "a = 1 or b = 3" stays unknown.
TEST_F(QdbEval, ConditionsOverANullColumn)
{
    struct Case {
        const char *where;
        int expect;
    } cases[] = {
        {"a = a", U},
        {"a is null", T},
        {"a is not null", F},
        {"not (a = 1)", U},
        {"a = 1 or b = 2", T},
        {"a = 1 or b = 3", U},
        {"a = 1 and b = 3", F},
        {"a = 1 and b = 2", U},
        {"a between 1 and 3", U},
        {"b between 1 and 3", T},
        {"b between 3 and 4", F},
        {"b not between 3 and 4", T},
        {"b in (1, 2)", T},
        {"a in (1, 2)", U},
    };
    for (const Case &c : cases) {
        qdb_state_reset();
        slots.clear();
        // The row is rebuilt and filled before the condition is parsed; otherwise the values of
        // the case before would remain.
        make_row();
        set_null("a");
        set_int("b", 2);
        EXPECT_EQ(condition(c.where), c.expect) << c.where;
        EXPECT_EQ(qdb_error(), 0) << c.where;
    }
}

TEST_F(QdbEval, ArithmeticValues)
{
    // In an expression, dividing two integers gives a double. The integer divider itself
    // truncates, as the direct calls in the next test show, so the operands are converted before
    // it is reached.
    QDB_VALUE v = value("7 / 2");
    EXPECT_EQ(v.type, QDB_T_DOUBLE);
    EXPECT_EQ(v.length, 8);
    EXPECT_DOUBLE_EQ(v.data.d, 3.5);

    qdb_state_reset();
    // Division by zero yields NULL and leaves the error code at 0.
    EXPECT_EQ(value("7 / 0").type, QDB_T_NULL);
    EXPECT_EQ(qdb_error(), 0);

    qdb_state_reset();
    // Integer addition wraps: one above the largest value is the smallest.
    v = value("2147483647 + 1");
    EXPECT_EQ(v.type, QDB_T_INTEGER);
    EXPECT_EQ(v.data.i, INT32_MIN);

    qdb_state_reset();
    v = value("'10' + 5");
    EXPECT_EQ(v.type, QDB_T_DOUBLE);
    EXPECT_DOUBLE_EQ(v.data.d, 15.0);

    qdb_state_reset();
    v = value("-(3 - 10) * 2");
    EXPECT_EQ(v.type, QDB_T_INTEGER);
    EXPECT_EQ(v.data.i, 14);

    qdb_state_reset();
    v = value("1.5 * 2");
    EXPECT_EQ(v.type, QDB_T_DOUBLE);
    EXPECT_DOUBLE_EQ(v.data.d, 3.0);

    qdb_state_reset();
    make_row();
    set_null("a");
    EXPECT_EQ(value("a + 1").type, QDB_T_NULL);
}

// The operators are called directly here, without the parser and without promotion, so the
// operands reach them with exactly the types given.
TEST_F(QdbEval, IntegerEvaluatorsWrapWithoutUndefinedBehaviour)
{
    auto I = [](int32_t x) {
        QDB_VALUE v{QDB_T_INTEGER, 4, {}};
        v.data.i = x;
        return v;
    };
    QDB_VALUE a = I(INT32_MIN), b = I(-1), out{};
    qdb_sub(&a, &b, &out); /* INT32_MIN - (-1) */
    EXPECT_EQ(out.data.i, INT32_MIN + 1);
    QDB_VALUE one = I(1);
    qdb_sub(&a, &one, &out);
    EXPECT_EQ(out.data.i, INT32_MAX);
    qdb_mul(&a, &b, &out);
    EXPECT_EQ(out.data.i, INT32_MIN);
    // The quotient 2147483648 doesn't fit, and in C++ this signed division is undefined, so the
    // divider has to treat the pair specially. The expected result is the wrapped value.
    qdb_div(&a, &b, &out);
    EXPECT_EQ(out.data.i, INT32_MIN);
    qdb_minus(&a, &out);
    EXPECT_EQ(out.data.i, INT32_MIN);
    QDB_VALUE big = I(65536);
    // 65536 * 65536 is 2 to the power of 32, whose low 32 bits are all zero.
    qdb_mul(&big, &big, &out);
    EXPECT_EQ(out.data.i, 0);
    QDB_VALUE seven = I(-7), two = I(2);
    // The quotient is cut towards zero: -3.5 becomes -3, not -4.
    qdb_div(&seven, &two, &out);
    EXPECT_EQ(out.data.i, -3);
    QDB_VALUE zero = I(0);
    qdb_div(&seven, &zero, &out);
    EXPECT_EQ(out.type, QDB_T_NULL);
    EXPECT_EQ(qdb_error(), 0);

    /* operand types must be equal */
    QDB_VALUE d{QDB_T_DOUBLE, 8, {}};
    d.data.d = 1;
    qdb_add(&one, &d, &out);
    EXPECT_EQ(qdb_error(), QDB_ERR_TYPE_MISMATCH);
    EXPECT_EQ(out.type, QDB_T_NULL);
}

TEST_F(QdbEval, FloatingOverflowIsOutOfRangeNotInfinity)
{
    // The product would be 1e600, far above the largest double of about 1.8e308. The result is
    // NULL together with the range error, unlike integers, which wrap silently.
    QDB_VALUE v = value("1e300 * 1e300");
    EXPECT_EQ(qdb_error(), QDB_ERR_SMALLINT_RANGE);
    EXPECT_EQ(v.type, QDB_T_NULL);

    qdb_state_reset();
    QDB_VALUE f{QDB_T_FLOAT, 4, {}}, out{};
    // Twice 3e38 is 6e38, above the float limit of about 3.4e38. It would fit a double, so the
    // check has to be made in the operand's own type.
    f.data.f = 3e38f;
    qdb_add(&f, &f, &out);
    EXPECT_EQ(qdb_error(), QDB_ERR_SMALLINT_RANGE);
    EXPECT_EQ(out.type, QDB_T_NULL);

    qdb_state_reset();
    QDB_VALUE z{QDB_T_DOUBLE, 8, {}};
    qdb_div(&z, &z, &out); /* 0/0 is a division by zero, not a NaN */
    EXPECT_EQ(out.type, QDB_T_NULL);
    EXPECT_EQ(qdb_error(), 0);
}

// Texts compare byte by byte without blank padding: 'abc' differs from 'abc ' and sorts before it,
// and 'B' sorts before 'a'. A text against a number compares as numbers. A date against a number
// is unknown without an error, while a date against a text compares as dates, here down to one
// second.
TEST_F(QdbEval, ComparisonsOfTextsNumbersAndDates)
{
    struct Case {
        const char *where;
        int expect;
    } cases[] = {
        {"c < 'abd'", T},
        {"c = 'abc'", T},
        {"c = 'abc '", F},
        {"c < 'abc '", T},
        {"'B' < 'a'", T},
        {"c <> 'abc'", F},
        {"c >= 'abc'", T},
        {"c <= 'abb'", F},
        {"c > 'ab'", T},
        {"'10' = 10", T},
        {"b = 2.0", T},
        {"b >= 3", F},
        {"dt = dt", T},
        {"dt = 5", U},
        {"dt > 0", U},
        {"dt = '1999/01/02 03:04:05'", T},
        {"dt < '1999/01/02 03:04:06'", T},
        {"dt > '1998/12/31 23:59:59'", T},
        {"dt = '19990102030404'", F},
    };
    for (const Case &c : cases) {
        qdb_state_reset();
        slots.clear();
        make_row();
        set_int("b", 2);
        set_text("c", "abc");
        QDB_VALUE date{QDB_T_CHAR, 0, {}};
        date.data.s = const_cast<char *>("1999/01/02 03:04:05");
        // The conversion turns the text into the date slot's own form, so the comparisons run on a
        // real date value.
        qdb_value_to_slot(slot("dt"), &date);
        EXPECT_EQ(condition(c.where), c.expect) << c.where;
        EXPECT_EQ(qdb_error(), 0) << c.where;
    }
}

TEST_F(QdbEval, CompareItself)
{
    QDB_VALUE a{QDB_T_INTEGER, 4, {}}, b{QDB_T_SMALLINT, 4, {}}, n{QDB_T_NULL, 0, {}};
    // -2 means the two can't be ordered and is separate from -1, 0 and 1. A NULL operand gives it
    // without an error; unequal types give it with a type mismatch.
    EXPECT_EQ(qdb_compare(&a, &n), -2);
    EXPECT_EQ(qdb_error(), 0);
    EXPECT_EQ(qdb_compare(&a, &b), -2);
    EXPECT_EQ(qdb_error(), QDB_ERR_TYPE_MISMATCH);
    qdb_state_reset();
    b.type = QDB_T_INTEGER;
    b.data.i = 1;
    // a was zero-initialized, so this compares 0 with 1.
    EXPECT_EQ(qdb_compare(&a, &b), -1);
    EXPECT_EQ(qdb_compare(&b, &a), 1);
    EXPECT_EQ(qdb_compare(&b, &b), 0);
    EXPECT_EQ(qdb_is_null_eval(nullptr), T);
    EXPECT_EQ(qdb_is_null_eval(&n), T);
    QDB_VALUE u{QDB_T_NOVALUE, 0, {}};
    // A value marked as not available is neither NULL nor not NULL, so the test for NULL itself is
    // unknown.
    EXPECT_EQ(qdb_is_null_eval(&u), U);
    EXPECT_EQ(qdb_is_null_eval(&a), F);
}

// The escape character makes the next character literal: 'a!%c' matches "a%c" but not "abc", and
// '!!' stands for one '!'. Matching respects case, and the pattern must cover the whole text.
TEST_F(QdbEval, LikeWithEscape)
{
    struct Case {
        const char *text;
        const char *where;
        int expect;
    } cases[] = {
        {"abc", "c like 'a%'", T},
        {"abc", "c like 'a_'", F},
        {"abc", "c like 'ab%c'", T},
        {"abc", "c like 'ABC'", F},
        {"abc", "c like '%'", T},
        {"abc", "c like '___'", T},
        {"abc", "c like '____'", F},
        {"abc", "c like '%b%'", T},
        {"abc", "c like '%%c'", T},
        {"abc", "c like '%d'", F},
        {"abc", "c not like 'a%'", F},
        {"a%c", "c like 'a!%c' escape '!'", T},
        {"abc", "c like 'a!%c' escape '!'", F},
        {"a_c", "c like 'a!_c' escape '!'", T},
        {"abc", "c like 'a!_c' escape '!'", F},
        {"a!c", "c like 'a!!c' escape '!'", T},
        {"", "c like ''", T},
        {"", "c like '%'", T},
        {"", "c like '_'", F},
        /* an escape at the very end matches nothing */
        {"abc!", "c like 'abc!' escape '!'", F},
        {"abc", "c like 'abc!' escape '!'", F},
    };
    for (const Case &k : cases) {
        qdb_state_reset();
        slots.clear();
        make_row();
        set_text("c", k.text);
        EXPECT_EQ(condition(k.where), k.expect) << k.text << " " << k.where;
        EXPECT_EQ(qdb_error(), 0) << k.where;
    }
    qdb_state_reset();
    slots.clear();
    make_row();
    EXPECT_EQ(condition("c like 'a%'"), U); /* c is NULL */
}

TEST_F(QdbEval, LikeOnANumberColumnConvertsBothSidesToText)
{
    make_row();
    set_int("b", 42);
    EXPECT_EQ(condition("b like '4%'"), T);
    qdb_state_reset();
    QDB_QUERY_SPEC *spec = parse("a", "b like :p");
    ASSERT_TRUE(spec);
    QDB_PARAM *p = param(0);
    p->value.type = QDB_T_INTEGER;
    p->value.length = 4;
    // Parameters are read at evaluation time, so one parsed tree can be evaluated again after its
    // parameter changes. b is 42, which doesn't match the pattern "43" but does match "42".
    p->value.data.i = 43;
    EXPECT_EQ(qdb_eval_condition(spec->where, 0), F);
    p->value.data.i = 42;
    EXPECT_EQ(qdb_eval_condition(spec->where, 0), T);
}

TEST_F(QdbEval, LikePercentIsNotExponential)
{
    std::string text(4000, 'a');
    std::string pattern;
    // Each of the 40 "%a" parts could match at thousands of positions. A matcher that tried all
    // combinations before finding that there is no 'b' would practically never return.
    for (int i = 0; i < 40; ++i)
        pattern += "%a";
    pattern += "%b";
    QDB_VALUE v{QDB_T_CHAR, 0, {}}, p{QDB_T_CHAR, 0, {}}, e{QDB_T_CHAR, 0, {}};
    v.data.s = text.data();
    p.data.s = pattern.data();
    e.data.s = const_cast<char *>("");
    EXPECT_EQ(qdb_like_eval(&v, &p, &e), F);
    text.back() = 'b';
    EXPECT_EQ(qdb_like_eval(&v, &p, &e), T);
    // Called directly, LIKE refuses a number with a type mismatch; the conversion to text seen in
    // the test above happens before this function.
    QDB_VALUE n{QDB_T_INTEGER, 4, {}};
    EXPECT_EQ(qdb_like_eval(&n, &p, &e), U);
    EXPECT_EQ(qdb_error(), QDB_ERR_TYPE_MISMATCH);
}

// IN works as a chain of equalities joined by OR. For 1 in (2, NULL) that is false or unknown,
// hence unknown; a 1 in the list makes it true whatever else is there. NOT IN negates the result,
// so unknown stays unknown.
TEST_F(QdbEval, InListWithNulls)
{
    QDB_QUERY_SPEC *spec = parse("a", "1 in (2, :p)");
    ASSERT_TRUE(spec);
    param(0)->value.type = QDB_T_NULL;
    EXPECT_EQ(qdb_eval_condition(spec->where, 0), U);
    param(0)->value.type = QDB_T_INTEGER;
    param(0)->value.data.i = 3;
    EXPECT_EQ(qdb_eval_condition(spec->where, 0), F);
    param(0)->value.data.i = 1;
    EXPECT_EQ(qdb_eval_condition(spec->where, 0), T);

    struct Case {
        const char *where;
        int expect;
    } cases[] = {
        {"1 in (1, :p)", T},  {"1 not in (2, :p)", U}, {"1 not in (1, :p)", F}, {"a in (1, 2)", U},
        {"'2' in (1, 2)", T}, {"2.0 in (1, 2)", T},    {"b in ('x', 1)", F},
    };
    for (const Case &c : cases) {
        qdb_state_reset();
        slots.clear();
        make_row();
        set_int("b", 2);
        spec = parse("a", c.where);
        ASSERT_TRUE(spec);
        // Only some of the conditions have a parameter; for the others param(0) is null.
        if (param(0))
            param(0)->value.type = QDB_T_NULL;
        EXPECT_EQ(qdb_eval_condition(spec->where, 0), c.expect) << c.where;
        EXPECT_EQ(qdb_error(), 0) << c.where;
    }
}

TEST_F(QdbEval, DescribeGivesTypeAndLengthWithoutEvaluating)
{
    make_row();
    QDB_QUERY_SPEC *spec = parse("c, b + r, b / b, b * 2, r, count(*), max(c), 'xy'");
    ASSERT_TRUE(spec);
    struct Want {
        // Expected type and length per item, in select order. Column c reports its declared width
        // of 10, the constant 'xy' reports 3 for two characters, and b / b is already a double
        // here, as it is when evaluated.
        int type, length;
    } want[] = {{106, 10}, {104, 8}, {104, 8}, {102, 4}, {104, 8}, {102, 4}, {106, 10}, {106, 3}};
    int i = 0;
    // Filled with junk to show that an item which isn't a plain column empties the name rather
    // than leaving it untouched.
    char name[QDB_NAME_SIZE] = "junk";
    for (QDB_EXPR *e = spec->select->head; e; e = e->next, ++i) {
        QDB_VALUE v{};
        EXPECT_EQ(qdb_eval_value(e, &v, 1, name), 0);
        EXPECT_EQ(v.type, want[i].type) << i;
        EXPECT_EQ(v.length, want[i].length) << i;
        EXPECT_STREQ(name, i == 0 ? "c" : (i == 4 ? "r" : "")) << i;
    }
    // Makes sure the loop saw all eight items and didn't end early on a shorter list.
    EXPECT_EQ(i, 8);
}

TEST_F(QdbEval, SetFunctionBeforeItsGroupIsError15)
{
    QDB_QUERY_SPEC *spec = parse("sum(b)");
    ASSERT_TRUE(spec);
    QDB_SETFUNC *f = spec->select->head->u.setfunc;
    // Marks the sum as not yet computed. Evaluating a set function only reads this accumulator; it
    // doesn't add up rows itself, as the 9 planted below shows.
    f->accumulator.type = QDB_T_NOVALUE;
    QDB_VALUE v{};
    EXPECT_EQ(qdb_eval_value(spec->select->head, &v, 0, nullptr), QDB_ERR_AGGREGATE);
    qdb_set_error(0);
    f->accumulator.type = QDB_T_INTEGER;
    f->accumulator.data.i = 9;
    EXPECT_EQ(qdb_eval_value(spec->select->head, &v, 0, nullptr), 0);
    EXPECT_EQ(v.data.i, 9);
}

TEST_F(QdbEval, ColumnWithoutARowIsUnknownAndAGroupedColumnReadsItsSavedCopy)
{
    make_row();
    set_int("b", 2);
    QDB_QUERY_SPEC *spec = parse("b", "b = 2");
    ASSERT_TRUE(spec);
    // The record is reached through the select item, yet its flags also govern b in the where
    // clause, so both mentions of b must share one reference.
    QDB_COLUSE *use = spec->select->head->u.column->use;
    use->no_row = 1;
    EXPECT_EQ(qdb_eval_condition(spec->where, 0), U);
    use->no_row = 0;
    EXPECT_EQ(qdb_eval_condition(spec->where, 0), T);
    // A copy of the slot with its data redirected to 3, while the live slot still holds 2. Once
    // the column is grouped, "b = 2" must be false, which proves that the copy was read.
    QDB_COLUMN saved = *slot("b");
    int32_t three = 3;
    saved.data = reinterpret_cast<char *>(&three);
    use->grouped = 1;
    use->saved = &saved;
    EXPECT_EQ(qdb_eval_condition(spec->where, 0), F);

    spec = parse("a", "b is null");
    ASSERT_TRUE(spec);
    // Without a row even "is null" is unknown: a missing row isn't the same as a NULL value.
    spec->where->u.op->operand[0]->u.column->use->no_row = 1;
    EXPECT_EQ(qdb_eval_condition(spec->where, 0), U);
}

TEST_F(QdbEval, MalformedTreesAreError41WithTheirDetail)
{
    QDB_VALUE v{};
    QDB_EXPR bad{};
    bad.kind = 999;
    EXPECT_EQ(qdb_eval_value(&bad, &v, 0, nullptr), QDB_ERR_INTERNAL);
    EXPECT_EQ(qdb_state().detail, 5);
    qdb_set_error(0);
    EXPECT_EQ(qdb_eval_condition(&bad, 0), U);
    EXPECT_EQ(qdb_state().detail, 1);

    QDB_OPERATOR op{12345, 2, {}};
    QDB_EXPR e{};
    e.kind = QDB_N_OPERATOR;
    e.u.op = &op;
    // Value and condition evaluation number the same faults differently, 5 to 8 and 1 to 4. They
    // are, in order, an unknown node kind, an unknown operator, an operand count wrong for that
    // operator, and a count such as 0 or 4 that is reported as its own fault.
    struct Case {
        int code, count, value_detail, condition_detail;
    } cases[] = {
        {12345, 2, 6, 2},
        {QDB_OP_ADD, 3, 7, 3},
        {QDB_OP_EQ, 1, 7, 3},
        {QDB_OP_ADD, 0, 8, 4},
        {QDB_OP_EQ, 4, 8, 4},
    };
    for (const Case &c : cases) {
        op.op = c.code;
        op.count = c.count;
        qdb_set_error(0);
        qdb_eval_value(&e, &v, 0, nullptr);
        EXPECT_EQ(qdb_state().detail, c.value_detail) << c.code << " " << c.count;
        qdb_set_error(0);
        EXPECT_EQ(qdb_eval_condition(&e, 0), U);
        EXPECT_EQ(qdb_state().detail, c.condition_detail) << c.code << " " << c.count;
    }
    // An absent condition is true, so a query without a where clause passes its rows.
    EXPECT_EQ(qdb_eval_condition(nullptr, 0), T);
}

/* A subquery that yields a fixed list of integer rows (nullopt for NULL). */
struct FakeSubquery {
    // The result rows, set by a test before evaluation.
    std::vector<std::optional<int32_t>> rows;
    size_t next = 0;
    // Counts opens, so a test can prove that a subquery was not run.
    int opens = 0;
    // If not 0, fetches return this code instead of a row.
    int fetch_error = 0;
    // The only data cell: the result column points here and each row fetched overwrites the last.
    int32_t buffer = 0;
} fake;

// Starts again at the first row on each open, so one parsed subquery can be evaluated several
// times. It also describes column 0 as an integer backed by the shared buffer.
int fake_open(QDB_QUERY_SPEC *q)
{
    fake.next = 0;
    ++fake.opens;
    q->columns[0].type = QDB_T_INTEGER;
    q->columns[0].width = 4;
    q->columns[0].data = reinterpret_cast<char *>(&fake.buffer);
    return 0;
}

// A set error comes before any row, then the end of the list, then the next row. A NULL row is
// marked by indicator -1, with 0 left in the buffer.
int fake_fetch(QDB_QUERY_SPEC *q)
{
    if (fake.fetch_error)
        return fake.fetch_error;
    if (fake.next >= fake.rows.size())
        return QDB_ERR_NO_MORE_ROWS;
    const std::optional<int32_t> &row = fake.rows[fake.next++];
    q->columns[0].indicator = row ? 0 : -1;
    fake.buffer = row.value_or(0);
    return 0;
}

class QdbSubquery : public QdbEval {
  protected:
    void SetUp() override
    {
        QdbEval::SetUp();
        fake = FakeSubquery{};
        // Wired after the base class has reset the evaluator's state; TearDown empties the cell
        // again so that the fakes don't stay behind.
        qdb_eval_state().subquery = {fake_open, fake_fetch};
    }
    void TearDown() override
    {
        qdb_eval_state().subquery = {};
        QdbEval::TearDown();
    }

    // Evaluates a condition with b = 2, the other columns NULL and the given subquery rows. The
    // error code and the open count start at zero, but a planted fetch error is kept from one run
    // to the next.
    int run(const char *where, std::vector<std::optional<int32_t>> rows, int partial = 0)
    {
        qdb_state_reset();
        slots.clear();
        make_row();
        set_int("b", 2);
        fake.rows = std::move(rows);
        fake.opens = 0;
        QDB_QUERY_SPEC *spec = parse("a", where);
        return spec ? qdb_eval_condition(spec->where, partial) : 99;
    }
};

const std::optional<int32_t> NUL;

// ANY joins its comparisons with OR starting from false, ALL with AND starting from true, which
// gives the results for an empty list, even when a is NULL. For "b < all" over 5, NULL, 1 with b =
// 2 the steps are true, unknown, false, so the result is false.
TEST_F(QdbSubquery, QuantifiedComparisonsAccumulateInThreeValuedLogic)
{
    struct Case {
        const char *where;
        std::vector<std::optional<int32_t>> rows;
        int expect;
    } cases[] = {
        {"b = any (select a from u)", {}, F},
        {"b = all (select a from u)", {}, T},
        {"b > any (select a from u)", {NUL, NUL}, U},
        {"b = any (select a from u)", {1, 2, NUL}, T},
        {"b = any (select a from u)", {NUL, 3}, U},
        {"b = some (select a from u)", {1, 3}, F},
        {"b < all (select a from u)", {5, NUL, 1}, F},
        {"b < all (select a from u)", {5, NUL, 7}, U},
        {"b < all (select a from u)", {5, 7}, T},
        {"b in (select a from u)", {2, 3}, T},
        {"b in (select a from u)", {NUL, 3}, U},
        {"b not in (select a from u)", {1, NUL}, U},
        {"b not in (select a from u)", {1, 3}, T},
        {"b not in (select a from u)", {NUL, 2}, F},
        {"b not in (select a from u)", {}, T},
        {"a = any (select a from u)", {}, F},
        {"a = any (select a from u)", {1}, U},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.where, c.rows), c.expect) << c.where << " over " << c.rows.size() << " rows";
        EXPECT_EQ(qdb_error(), 0) << c.where;
    }
}

TEST_F(QdbSubquery, ScalarSubquery)
{
    // An empty scalar subquery counts as NULL: the comparison is unknown and no error is set. Two
    // rows, below, are an error.
    EXPECT_EQ(run("b = (select a from u)", {}), U);
    EXPECT_EQ(qdb_error(), 0);
    EXPECT_EQ(run("b = (select a from u)", {2}), T);
    EXPECT_EQ(run("b < (select a from u)", {2}), F);
    EXPECT_EQ(run("b = (select a from u)", {NUL}), U);
    EXPECT_EQ(qdb_error(), 0);
    EXPECT_EQ(run("b = (select a from u)", {2, 3}), U);
    EXPECT_EQ(qdb_error(), QDB_ERR_SUBQUERY_ROWS);

    /* as a value, and as an operand of arithmetic */
    qdb_state_reset();
    fake.rows = {5};
    QDB_QUERY_SPEC *spec = parse("a", "b = (select a from u)");
    ASSERT_TRUE(spec);
    // The parsed subquery node is taken out to be evaluated alone and then as an operand of a tree
    // built by hand, which adds 1 to it.
    QDB_EXPR *sub = spec->where->u.op->operand[1];
    ASSERT_EQ(sub->kind, QDB_N_SUBQUERY);
    QDB_VALUE v{};
    EXPECT_EQ(qdb_eval_value(sub, &v, 0, nullptr), 0);
    EXPECT_EQ(v.type, QDB_T_INTEGER);
    EXPECT_EQ(v.data.i, 5);
    QDB_EXPR one{};
    QDB_VALUE one_value{QDB_T_INTEGER, 4, {}};
    one_value.data.i = 1;
    one.kind = QDB_N_CONSTANT;
    one.u.value = &one_value;
    QDB_OPERATOR add{QDB_OP_ADD, 2, {sub, &one, nullptr}};
    QDB_EXPR sum{};
    sum.kind = QDB_N_OPERATOR;
    sum.u.op = &add;
    EXPECT_EQ(qdb_eval_value(&sum, &v, 0, nullptr), 0);
    EXPECT_EQ(v.data.i, 6);
    // With two rows the error passes up through the addition, and the sum becomes NULL instead of
    // keeping the earlier 6.
    fake.rows = {5, 6};
    EXPECT_EQ(qdb_eval_value(&sum, &v, 0, nullptr), QDB_ERR_SUBQUERY_ROWS);
    EXPECT_EQ(v.type, QDB_T_NULL);
}

TEST_F(QdbSubquery, Exists)
{
    EXPECT_EQ(run("exists (select a from u)", {}), F);
    EXPECT_EQ(qdb_error(), 0);
    // EXISTS asks only whether there is a row, so one holding NULL is enough.
    EXPECT_EQ(run("exists (select a from u)", {NUL}), T);
    EXPECT_EQ(run("not exists (select a from u)", {1}), F);
    // Stays in force for both runs below. A failed fetch must not pass for an empty result, so the
    // answer is unknown and the error code is kept.
    fake.fetch_error = QDB_ERR_FILE;
    EXPECT_EQ(run("exists (select a from u)", {1}), U);
    EXPECT_EQ(qdb_error(), QDB_ERR_FILE);
    EXPECT_EQ(run("b = any (select a from u)", {1}), U);
    EXPECT_EQ(qdb_error(), QDB_ERR_FILE);
}

// In partial mode a subquery counts as unknown and the rest is evaluated as usual. With b = 2, "b
// = 3 and exists" is false and "b = 2 or" a subquery is true. The single row 2 would make "b =
// (select ...)" true if it were read, so unknown there shows that it wasn't.
TEST_F(QdbSubquery, PartialModeRunsNoSubquery)
{
    struct Case {
        const char *where;
        int expect;
    } cases[] = {
        {"exists (select a from u)", U},
        {"b = any (select a from u)", U},
        {"b = all (select a from u)", U},
        {"b = (select a from u)", U},
        {"b = 3 and exists (select a from u)", F},
        {"b = 2 or b = (select a from u)", T},
        {"b = 2 and b in (select a from u)", U},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(c.where, {2}, 1), c.expect) << c.where;
        EXPECT_EQ(fake.opens, 0) << c.where;
        EXPECT_EQ(qdb_error(), 0) << c.where;
    }
}

// A subquery compared with a single value must deliver exactly one column, whether quantified or
// scalar.
TEST_F(QdbSubquery, WrongColumnCountIsError35)
{
    EXPECT_EQ(run("b = any (select a, b from u)", {1}), U);
    EXPECT_EQ(qdb_error(), QDB_ERR_COLUMN_COUNT);
    EXPECT_EQ(run("b = (select a, b from u)", {1}), U);
    EXPECT_EQ(qdb_error(), QDB_ERR_COLUMN_COUNT);
}

TEST_F(QdbEval, WithoutTheExecutorsASubqueryIsError14)
{
    const char *forms[] = {"exists (select a from u)", "b = any (select a from u)", "1 = (select a from u)",
                           "b in (select a from u)"};
    /* The cell is wiring that outlives the resets: a test run earlier in the
     * same process may have filled it. */
    QDB_SUBQUERY_CELL wired = qdb_eval_state().subquery;
    qdb_eval_state().subquery = QDB_SUBQUERY_CELL{};
    for (const char *where : forms) {
        qdb_state_reset();
        EXPECT_EQ(condition(where), U) << where;
        EXPECT_EQ(qdb_error(), QDB_ERR_UNSUPPORTED) << where;
    }
    // Puts the cell back as it was found; the expectations above don't leave the function when
    // they fail, so this line is still reached.
    qdb_eval_state().subquery = wired;
}

} // namespace
