/*
 * Exercises calls of installed C functions by a piece of call text. install_rows fills the
 * prototyped list and the field list; a test then looks a name up and hands the row to a call
 * variant for an integer, string or real result. Most of the C functions below write what reached
 * them into the shared seen, which has to be reset before calls are counted. A lookup's row is
 * used before the next lookup, since that may overwrite it.
 */
#include "calc_fixture.h"

#include "korv/qpl/fnbridge.h"

namespace {
using Bridge = CalcTest;

// The -1 in i tells a function that never ran from one that was handed 0.
struct Seen {
    bool null = false;
    std::string s;
    int i = -1;
    int calls = 0;
} seen;

extern "C" int f_si(const char *s, int i)
{
    // A null pointer and an empty string both end up as "" in s, so the null is noted separately.
    seen.null = s == nullptr;
    seen.s = s ? s : "";
    seen.i = i;
    ++seen.calls;
    return 40 + i;
}
extern "C" int raw_text(const char *text)
{
    seen.s = text;
    ++seen.calls;
    return 7;
}
extern "C" void nothing(const char *) { ++seen.calls; }
extern "C" double half(int i) { return i / 2.0; }
extern "C" int field_fn(int field, char *text, int occurrence, int context)
{
    // Packs three numbers into one: field 3, occurrence 2 and context 1 give 3021.
    seen.i = field * 1000 + occurrence * 10 + context;
    seen.s = text ? text : "";
    return 5;
}

/* Calls another installed function, which overwrites the lookup row. */
extern "C" const char *outer_text(const char *)
{
    // The outer call is still running here, so whatever it needs for its own result must not be
    // read from the shared row afterwards.
    FNC_ENTRY *inner = installed_func_lookup(CT_CONTROL, "f(1)");
    installed_func_call(CT_CONTROL, inner, 0, nullptr);
    return "outer";
}

// The letters in parentheses are the prototype and must agree with the C parameters: s for a
// string, i for an int. A name without them, such as raw, gets the call text unparsed.
char f_name[] = "f(s,i)";
char raw_name[] = "raw";
char none_name[] = "none(s)";
char half_name[] = "half(i)";
char outer_name[] = "outer(s)";
char long_name[] = "a_function_name_of_more_than_31_characters(i)";
char field_name[] = "ffn";

void install_rows()
{
    // The flags have to match the C result: here 0x20 goes with the void function, 0x10 with the
    // double and 0x04 with the string.
    FNC_ENTRY rows[] = {
        {f_name, reinterpret_cast<sm_func_t>(f_si), 0, 0x08, 0, 0},
        {raw_name, reinterpret_cast<sm_func_t>(raw_text), 0, 0x08, 0, 0},
        {none_name, reinterpret_cast<sm_func_t>(nothing), 0, 0x08 | 0x20, 0, 0},
        {half_name, reinterpret_cast<sm_func_t>(half), 0, 0x08 | 0x10, 0, 0},
        {outer_name, reinterpret_cast<sm_func_t>(outer_text), 0, 0x08 | 0x04, 0, 0},
        {long_name, reinterpret_cast<sm_func_t>(f_si), 0, 0x08, 0, 0},
    };
    int count = static_cast<int>(sizeof rows / sizeof rows[0]);
    sm_install(LIST_PROTO, rows, &count);
    FNC_ENTRY field_row{field_name, reinterpret_cast<sm_func_t>(field_fn), 0, 0, 0, 0};
    count = 1;
    sm_install(CT_FIELD, &field_row, &count);
}

intptr_t call_text(const char *text)
{
    FNC_ENTRY *row = installed_func_lookup(CT_CONTROL, text);
    return installed_func_call(CT_CONTROL, row, 0, const_cast<char *>(text));
}

TEST_F(Bridge, PrototypedArgumentsFromTheCallText)
{
    install_rows();
    // The rows cover quoted, bare, computed, hexadecimal and binary arguments: 1+2 arrives as the
    // string "3", 0x10 as 16 and 0b11 as 3. A missing int arrives as 0, and a string left out
    // before a comma as "" rather than null.
    struct Row {
        const char *text;
        bool null;
        const char *s;
        int i;
    } rows[] = {
        {"f(@NULL, 3)", true, "", 3},
        {"f('abc')", false, "abc", 0},
        {"f(1+2, '7')", false, "3", 7},
        {"f 'a b' 0x10", false, "a b", 16},
        {"f word 0b11", false, "word", 3},
        {"f(, 4)", false, "", 4},
    };
    for (const Row &r : rows) {
        // Without the reset, calls would add up over the rows and values of the previous row could
        // pass for this one's.
        seen = Seen{};
        intptr_t answer = call_text(r.text);
        EXPECT_EQ(seen.calls, 1) << r.text;
        EXPECT_EQ(seen.null, r.null) << r.text;
        EXPECT_EQ(seen.s, r.s) << r.text;
        EXPECT_EQ(seen.i, r.i) << r.text;
        EXPECT_EQ(answer, 40 + r.i) << r.text;
    }
}

TEST_F(Bridge, RawTextVoidRealAndNop)
{
    install_rows();
    seen = Seen{};
    EXPECT_EQ(call_text("raw anything at all"), 7);
    EXPECT_EQ(seen.s, "raw anything at all");
    FNC_ENTRY *none = installed_func_lookup(CT_CONTROL, "none('x')");
    // A void function still has a defined answer in each variant: 0, an empty string or 0.0.
    EXPECT_EQ(installed_func_call(CT_CONTROL, none, 0, nullptr), 0);
    none = installed_func_lookup(CT_CONTROL, "none('x')");
    EXPECT_STREQ(installed_func_call_string(CT_CONTROL, none, 0, nullptr), "");
    none = installed_func_lookup(CT_CONTROL, "none('x')");
    EXPECT_EQ(installed_func_call_real(CT_CONTROL, none, 0, nullptr), 0.0);
    FNC_ENTRY *h = installed_func_lookup(CT_CONTROL, "half(5)");
    // The call passes no text, so the 5 can only come from the text given to the lookup; 5 / 2.0
    // is 2.5.
    EXPECT_EQ(installed_func_call_real(CT_CONTROL, h, 0, nullptr), 2.5);
    // raw_text would answer 7 and count itself, so 0 with no count shows that a row named nop is
    // not run.
    FNC_ENTRY nop{const_cast<char *>("nop"), reinterpret_cast<sm_func_t>(raw_text), 0, 0, 0, 0};
    seen = Seen{};
    EXPECT_EQ(installed_func_call(CT_CONTROL, &nop, 0, nullptr), 0);
    EXPECT_EQ(seen.calls, 0);
}

TEST_F(Bridge, LookupFallsBackAndMatchesOn31Characters)
{
    install_rows();
    FNC_ENTRY *row = installed_func_lookup(CT_FIELD, "ffn");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, 0);
    // f is not in the field list; the lookup goes on to the prototyped list and finds it there.
    row = installed_func_lookup(CT_FIELD, "f(1)");
    EXPECT_EQ(row->kind, 0);
    EXPECT_EQ(row->func, reinterpret_cast<sm_func_t>(f_si));
    row = installed_func_lookup(CT_FIELD, "unknown");
    // An unknown name still yields a row, marked by its kind. Null comes back for list 14 and for
    // an empty name, so callers have to check both.
    EXPECT_EQ(row->kind, FNC_NOT_FOUND);
    EXPECT_EQ(row->call_flags, 0x02);
    // "a_function_name_of_more_than_31" is exactly 31 characters long, so the differing tails do
    // not count.
    row = installed_func_lookup(CT_CONTROL, "a_function_name_of_more_than_31_xyz 5");
    EXPECT_EQ(row->func, reinterpret_cast<sm_func_t>(f_si));
    EXPECT_EQ(installed_func_lookup(14, "f"), nullptr);
    EXPECT_EQ(installed_func_lookup(CT_CONTROL, ""), nullptr);
    /* A list without prototype in list 20 takes the raw text. */
    row = installed_func_lookup(CT_CONTROL, "raw x");
    EXPECT_EQ(row->arg_kinds, ARG_KINDS_RAW);
    /* Installing again sorts again. */
    char z_name[] = "aaa(i)";
    FNC_ENTRY z{z_name, reinterpret_cast<sm_func_t>(half), 0, 0x18, 0, 0};
    int count = 1;
    sm_install(LIST_PROTO, &z, &count);
    // The new name sorts before the others, and f must still be found after the rows have moved.
    EXPECT_EQ(installed_func_lookup(CT_CONTROL, "aaa")->func, reinterpret_cast<sm_func_t>(half));
    EXPECT_EQ(installed_func_lookup(CT_CONTROL, "f")->func, reinterpret_cast<sm_func_t>(f_si));
}

TEST_F(Bridge, FieldFunctionsGetTheRecordWords)
{
    install_rows();
    FUNC_EVENT event{3, const_cast<char *>("text"), 2, 1, 0};
    FNC_ENTRY *row = installed_func_lookup(CT_FIELD, "ffn");
    EXPECT_EQ(installed_func_call(CT_FIELD, row, 0, &event), 5);
    EXPECT_EQ(seen.i, 3021);
    EXPECT_EQ(seen.s, "text");
}

TEST_F(Bridge, ANestedCallDoesNotChangeTheOuterResult)
{
    install_rows();
    FNC_ENTRY *row = installed_func_lookup(CT_CONTROL, "outer('x')");
    seen = Seen{};
    EXPECT_STREQ(installed_func_call_string(CT_CONTROL, row, 0, nullptr), "outer");
    // outer_text does not count itself; the one call is the nested f.
    EXPECT_EQ(seen.calls, 1);
}

std::string shown;

TEST_F(Bridge, UnknownNamesRunQplOrReportNoFunction)
{
    install_rows();
    /* No procedure of that name: the call answers -1 and runs nothing. */
    EXPECT_EQ(call_text("myproc 1 2"), -1);
    char qpl_text[] = "qpl myproc 1 2";
    FNC_ENTRY qpl_row{qpl_text, nullptr, 0, 0, 0, 0};
    EXPECT_EQ(installed_func_call(CT_CONTROL, &qpl_row, 0, qpl_text), -1);
    EXPECT_STREQ(qpl_text, "qpl myproc 1 2");
    /* An installed row without a function says so. */
    char empty_name[] = "empty";
    // A null function under a plain name answers 0, unlike the -1 of a missing procedure, and the
    // name stays readable afterwards.
    FNC_ENTRY empty{empty_name, nullptr, 0, 0, 0, 0};
    EXPECT_EQ(installed_func_call(CT_CONTROL, &empty, 0, nullptr), 0);
    EXPECT_STREQ(installed_func_name(), "empty");
}

TEST_F(Bridge, TheDebuggerHearsOfEveryCall)
{
    install_rows();
    // Static, so that the hook's lambda can reach it without a capture.
    static std::vector<int> events;
    events.clear();
    qpl_debugger_hook_cell() = [](int event_class, int event, void *, intptr_t) {
        // Class and event share one number: 903 is event 3 of class 9.
        events.push_back(event_class * 100 + event);
        return 0;
    };
    call_text("f('a', 1)");
    EXPECT_EQ(events, (std::vector<int>{900, 903, 904}));
}
} // namespace
