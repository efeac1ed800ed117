/*
 * qpl_debughook_test.cpp - what a debugger listening to QPL hears: the
 * statements, in order, that a run passes through (a line per statement,
 * so the sequence shows which ran), the same with the compiled forms on
 * or off, and the procedure's result and messages unchanged by listening;
 * and errors, their positions and stored numbers the same whichever way a
 * statement runs (its form, its handler, under a debugger).
 */
#include <cstring>
#include <string>
#include <vector>

#include "forms_fixture.h"
#include "korv/qpl/fnbridge.h"

namespace {
// The hook gets events of several classes; those of this one carry the statement's line as their
// value.
constexpr int STATEMENT_EVENT = 12;

// One program for both tests of QplDebugHook, which run it through its string procedure t.
struct HookCase {
    const char *name;
    const char *text;   /* a module whose string procedure t is called */
    const char *result; /* what t answers */
    const char *heard;  /* the lines of the statements heard, in order (the
                           procedure's own line first) */
    bool error;         /* a message is shown */
};

const HookCase hook_cases[] = {
    {"if chain taking its else if",
     "string proc t()\n" /* 1 */
     "vars n\n"          /* 2 */
     "n = 5\n"           /* 3 */
     "if n < 3\n"        /* 4 */
     "  n = 1\n"         /* 5 */
     "else if n < 7\n"   /* 6 */
     "  n = 2\n"         /* 7 */
     "else\n"            /* 8 */
     "  n = 3\n"         /* 9 */
     "return n\n",       /* 10 */
     "2", "1 2 3 4 6 7 8 10", false},
    {"if chain taking its else",
     "string proc t()\nvars n\nn = 9\nif n < 3\n  n = 1\nelse if n < 7\n  n = 2\nelse\n  n = "
     "3\nreturn n\n",
     "3", "1 2 3 4 6 8 9 10", false},
    {"if taken before an else if and an else",
     "string proc t()\nvars n\nn = 1\nif n < 3\n  n = 1\nelse if n < 7\n  n = 2\nelse\n  n = "
     "3\nreturn n\n",
     "1", "1 2 3 4 5 6 8 10", false},
    {"while false at once", "string proc t()\nvars i\ni = 5\nwhile i < 2\n  i = i + 1\nreturn i\n",
     "5", "1 2 3 4 6", false},
    {"if taken with no else", "string proc t()\nvars n\nn = 1\nif n < 3\n  n = 7\nreturn n\n", "7",
     "1 2 3 4 5 6", false},
    {"for with a step",
     "string proc t()\n"              /* 1 */
     "vars i, n\n"                    /* 2 */
     "n = 0\n"                        /* 3 */
     "for i = 1 while i < 6 step 2\n" /* 4 */
     "  n = n + i\n"                  /* 5 */
     "return n\n",                    /* 6 */
     "9", "1 2 3 4 4 4 5 4 5 4 5 4 6", false},
    {"while with a braced body",
     "string proc t()\n" /* 1 */
     "vars i\n"          /* 2 */
     "i = 0\n"           /* 3 */
     "while i < 2\n"     /* 4 */
     "{\n"               /* 5 */
     "  i = i + 1\n"     /* 6 */
     "}\n"               /* 7 */
     "return i\n",       /* 8 */
     "2", "1 2 3 4 5 6 7 4 5 6 7 4 8", false},
    {"break and next",
     "string proc t()\n"       /* 1 */
     "vars i, n\n"             /* 2 */
     "n = 0\n"                 /* 3 */
     "for i = 0 while i < 9\n" /* 4 */
     "{\n"                     /* 5 */
     "  if i == 1\n"           /* 6 */
     "    next\n"              /* 7 */
     "  if i == 3\n"           /* 8 */
     "    break\n"             /* 9 */
     "  n = n + 10\n"          /* 10 */
     "}\n"                     /* 11 */
     "return n\n",             /* 12 */
     "20", "1 2 3 4 4 4 5 6 8 10 11 4 5 6 7 4 5 6 8 10 11 4 5 6 8 9 12", false},
    {"nested braces",
     "string proc t()\n" /* 1 */
     "vars n\n"          /* 2 */
     "{\n"               /* 3 */
     "  {\n"             /* 4 */
     "    n = 4\n"       /* 5 */
     "  }\n"             /* 6 */
     "  n = n * 2\n"     /* 7 */
     "}\n"               /* 8 */
     "return n\n",       /* 9 */
     "8", "1 2 3 4 5 6 7 8 9", false},
    {"a colon-expanded statement", "string proc t()\nvars n, m\nm = 3\nn = :m + 1\nreturn n\n", "4",
     "1 2 3 4 5", false},
    {"a call heard in the callee",
     "string proc t()\n"      /* 1 */
     "vars a\n"               /* 2 */
     "a = p(2)\n"             /* 3 */
     "return a\n"             /* 4 */
     "proc p(x)\n"            /* 5 */
     "if x < 1\n"             /* 6 */
     "  return 0\n"           /* 7 */
     "return x + p(x - 1)\n", /* 8 */
     "3", "1 2 3 5 6 8 5 6 8 5 6 7 4", false},
    {"an error in a loop's body",
     "string proc t()\n"                /* 1 */
     "vars i, n\n"                      /* 2 */
     "n = 0\n"                          /* 3 */
     "for i = 2 while i > -3 step -1\n" /* 4 */
     "  n = n + 6 / i\n"                /* 5 */
     "return n\n",                      /* 6 */
     "<null>", "1 2 3 4 4 4 5 4 5 4 5", true},
    /* A second else after a loop body's chain is skipped in each round the
       chain's if was taken, and refused once the loop is left but by a
       return. */
    {"a second else in a loop's body, left by a return",
     "string proc t()\n"          /* 1 */
     "vars i, n\n"                /* 2 */
     "n = 0\n"                    /* 3 */
     "for i = 0 while 1\n"        /* 4 */
     "  if i < 2\n"               /* 5 */
     "    n = n + 1\n"            /* 6 */
     "  else\n"                   /* 7 */
     "    return n * 10 + i\n"    /* 8 */
     "  else\n"                   /* 9 */
     "    n = n + 50\n"           /* 10 */
     "return 0\n",                /* 11 */
     "22", "1 2 3 4 4 4 5 6 7 9 4 5 6 7 9 4 5 7 8", false},
    {"a second else in a loop's body, refused after the loop",
     "string proc t()\n" /* 1 */
     "vars i\n"          /* 2 */
     "i = 0\n"           /* 3 */
     "while i < 2\n"     /* 4 */
     "  if 1\n"          /* 5 */
     "    i = i + 1\n"   /* 6 */
     "  else\n"          /* 7 */
     "    i = 9\n"       /* 8 */
     "  else\n"          /* 9 */
     "    i = 7\n"       /* 10 */
     "return i\n",       /* 11 */
     "<null>", "1 2 3 4 5 6 7 9 4 5 6 7 9 4 9", true},
    {"a second else bound to the inner chain of a loop's body",
     "string proc t()\n" /* 1 */
     "vars i\n"          /* 2 */
     "i = 0\n"           /* 3 */
     "while i < 2\n"     /* 4 */
     "  if 0\n"          /* 5 */
     "    i = 9\n"       /* 6 */
     "  else\n"          /* 7 */
     "    if 1\n"        /* 8 */
     "      i = i + 1\n" /* 9 */
     "    else\n"        /* 10 */
     "      i = 8\n"     /* 11 */
     "  else\n"          /* 12 */
     "    i = 7\n"       /* 13 */
     "return i\n",       /* 14 */
     "<null>", "1 2 3 4 5 7 8 9 10 12 4 5 7 8 9 10 12 4 12", true},
};

// Runs each program with a hook in the global debugger cell and gathers the lines it reports.
// run_heard() sets the hook, runs the program through run_forms() and takes the hook away again,
// so a following run_forms() is not listened to.
class QplDebugHook : public QplFormsTest, public ::testing::WithParamInterface<HookCase> {
  protected:
    // Static because the hook is a plain function pointer: its lambda can capture nothing and has
    // to reach the list without an object.
    static std::vector<std::string> &heard() {
        static std::vector<std::string> events;
        return events;
    }
    /* The run of the case with a debugger listening: the lines heard. */
    FormsOutcome run_heard(const HookCase &c, bool forms, std::string *lines) {
        // The list outlives a single run, and each test makes more than one or follows another, so
        // it is emptied first.
        heard().clear();
        // Set before the run so that the procedure's own line, the first event expected, is heard
        // too.
        qpl_debugger_hook_cell() = [](int event_class, int, void *, intptr_t value) {
            if (event_class == STATEMENT_EVENT) heard().push_back(std::to_string(value));
            return 0;
        };
        FormsOutcome out = run_forms(c.text, "t", forms);
        qpl_debugger_hook_cell() = nullptr;
        lines->clear();
        // Joins the lines with single spaces, without one in front, to match the layout of
        // HookCase::heard.
        for (const std::string &line : heard())
            *lines += (lines->empty() ? "" : " ") + line;
        return out;
    }
    void TearDown() override {
        // The cell is global, so it is cleared before the base class takes its own state down.
        qpl_debugger_hook_cell() = nullptr;
        QplFormsTest::TearDown();
    }
};

TEST_P(QplDebugHook, HearsEachStatementRunInOrder) {
    const HookCase &c = GetParam();
    // The same lines are expected with the forms on and off, so a form may not merge or skip
    // statements as far as a listener can tell.
    for (bool forms : {false, true}) {
        std::string lines;
        FormsOutcome out = run_heard(c, forms, &lines);
        EXPECT_EQ(lines, c.heard) << (forms ? "forms on" : "forms off");
        EXPECT_EQ(out.result, c.result) << (forms ? "forms on" : "forms off");
        // A row marked error must show exactly one message and any other row none.
        EXPECT_EQ(out.shown.size(), c.error ? 1u : 0u) << (forms ? "forms on" : "forms off");
        /* Heard as the procedure's plan runs, nothing handed back. */
        EXPECT_GT(out.handled, 0) << (forms ? "forms on" : "forms off");
    }
}

/* Listening changes nothing the program does: its result and messages are
   those of the run nobody listens to. */
TEST_P(QplDebugHook, ListeningChangesNoResultNorMessage) {
    const HookCase &c = GetParam();
    std::string lines;
    // Both runs have the forms on, which leaves the listener as the only difference between them.
    FormsOutcome listened = run_heard(c, true, &lines);
    FormsOutcome plain = run_forms(c.text, "t", true);
    EXPECT_EQ(listened.result, plain.result);
    EXPECT_EQ(listened.shown, plain.shown);
}

// Every row of hook_cases becomes one instance of each of the two tests above.
INSTANTIATE_TEST_SUITE_P(Programs, QplDebugHook, ::testing::ValuesIn(hook_cases),
                         forms_row_name<HookCase>);

/* Errors and stored numbers come out the same whichever way a statement
   runs: by its form, by its handler (the forms off), or one by one under a
   debugger. */
struct WaysCase {
    const char *name;
    // Called without arguments, so everything a case needs is computed inside its text.
    const char *text;   /* a module whose string procedure t is called */
    const char *result; /* what t answers */
    // Written as a pattern: a name such as ":SM_BREAK" stands for that message's text and is
    // replaced before comparing. The other parts are the line, the procedure and the statement; in
    // an E3 message the statement is split by a bar at the place of the error.
    const char *shown;  /* the one message shown, or null for none */
};

// Many results are built so that their digits tell what ran. "a break of two loops" leaves when i
// is 2 and j is 3, after 5 + 5 + 3 additions, so 13 * 100 + 2 * 10 + 3 is 1323; a break of one
// loop would go on counting. In "a next in a for with a step" i runs through 1, 4 and 7, and 4 is
// skipped, so n is 8 and the loop ends at 10: 810. It shows that next still applies the step.
const WaysCase ways_cases[] = {
    {"a break outside any loop", "string proc t()\nvars n\nn = 1\nif n\n  break\nreturn 5\n",
     "<null>", "E1[:SM_BREAK|5|t()|break ]"},
    {"a next outside any loop", "string proc t()\nvars n\nn = 1\n{\n  next\n}\nreturn 5\n",
     "<null>", "E1[:SM_NEXT|5|t()|next ]"},
    {"an else with no if left",
     "string proc t()\nvars x\nif 0\n  x = 1\nelse\n  x = 2\nelse\n  x = 3\nreturn 5\n", "<null>",
     "E1[:SM_ILLELSE|7|t()|else ]"},
    {"a second else after an if taken",
     "string proc t()\nvars x\nx = 0\nif 1\n  x = 1\nelse\n  x = 2\nelse\n  x = x + 3\nreturn x\n", "1",
     nullptr},
    {"an else if after an else, its if taken",
     "string proc t()\nvars x\nx = 0\nif 1\n  x = 1\nelse\n  x = 2\nelse if :nosuch\n  x = 9\nreturn x\n", "1",
     nullptr},
    {"a second else after an else whose if was taken",
     "string proc t()\nvars x\nx = 0\nif 0\n  x = 1\nelse\n  if 1\n    x = 2\n  else\n    x = 3\nelse\n"
     "  x = x + 5\nreturn x\n",
     "2", nullptr},
    {"a second else in a numeric procedure",
     "string proc t()\nreturn g(1) + g(2)\nproc g(n)\nif n > 0\n  n = 1\nelse\n  n = 2\nelse\n  n = 3\nreturn n\n",
     "2", nullptr},
    /* Its branches are numeric returns, so only the second else keeps the
       calls from the numeric run. */
    {"a second else ending a numeric procedure",
     "string proc t()\nreturn g(1) * 10 + g(0)\nproc g(n)\nif n > 0\n  return 1\nelse\n  return 2\nelse\n"
     "  return 3\n",
     "12", nullptr},
    {"a second else after elses taken all the way",
     "string proc t()\nvars x\nx = 0\nif 0\n  x = 1\nelse\n  if 0\n    x = 2\n  else\n    x = 3\nelse\n"
     "  x = x + 5\nreturn x\n",
     "<null>", "E1[:SM_ILLELSE|11|t()|else ]"},
    {"a second else in a loop's body, left by a return",
     "string proc t()\nvars i, n\nn = 0\nfor i = 0 while 1\n  if i < 2\n    n = n + 1\n  else\n"
     "    return n * 10 + i\n  else\n    n = n + 50\nreturn 0\n",
     "22", nullptr},
    {"a second else in a loop's body, refused after the loop",
     "string proc t()\nvars i\ni = 0\nwhile i < 2\n  if 1\n    i = i + 1\n  else\n    i = 9\n  else\n"
     "    i = 7\nreturn i\n",
     "<null>", "E1[:SM_ILLELSE|9|t()|else ]"},
    {"a division by zero in a loop's body",
     "string proc t()\nvars i, n\nn = 0\nfor i = 2 while i > -3 step -1\n  n = n + 6 / i\nreturn "
     "n\n",
     "<null>", "E3[:SM_DZERO|5|t()|n = n + 6 |/ i]"},
    {"a colon reference to no name", "string proc t()\nvars n\nn = :nosuch + 1\nreturn n\n",
     "<null>", "E3[:SM_FNUM|3|t()|n = |:nosuch + 1]"},
    {"a break of two loops",
     "string proc t()\nvars i, j, n\nn = 0\nfor i = 0 while i < 5\n{\n"
     "  for j = 0 while j < 5\n  {\n    if i * j == 6\n      break 2\n    n = n + 1\n  "
     "}\n}\nreturn n * 100 + i * 10 + j\n",
     "1323", nullptr},
    {"a next in a for with a step",
     "string proc t()\nvars i, n\nn = 0\nfor i = 1 while i < 10 step 3\n{\n  if i == 4\n    next\n "
     " n = n + i\n}\n"
     "return n * 100 + i\n",
     "810", nullptr},
    {"fractions stored as %g",
     "string proc t()\nvars i, s(40)\nfor i = 0 while i < 1 step 0.3\n  cat s s \" \" i\nreturn "
     "s\n",
     " 0 0.3 0.6 0.9", nullptr},
    {"fifteen significant digits", "string proc t()\nvars n\nn = 2 / 3\nreturn n\n",
     "0.666666666666667", nullptr},
    {"empty blocks as bodies",
     "string proc t()\nvars i, n\nn = 1\nif n > 0\n{}\nelse\n  n = 7\nfor i = 0 while i < 3\n{}\n"
     "while n > 5\n{}\nreturn n * 10 + i\n",
     "13", nullptr},
};

// Runs each program in three ways and expects one result and one list of messages from all of
// them. The expected message is built from the pattern in the row, so the texts of the error
// numbers need not be repeated here.
class QplWays : public QplFormsTest, public ::testing::WithParamInterface<WaysCase> {
  protected:
    void TearDown() override {
        // Clears the global hook before the base class is torn down, so that no later test runs
        // under it.
        qpl_debugger_hook_cell() = nullptr;
        QplFormsTest::TearDown();
    }
    /* The expected message with its ":SM_" names made the messages' texts. */
    static std::string expected_shown(const char *pattern) {
        // A pattern may use only the names in this table; another one would stay in the text as
        // written and the comparison would fail.
        static const struct {
            const char *name;
            int number;
        } names[] = {{":SM_BREAK", SM_BREAK},
                     {":SM_NEXT", SM_NEXT},
                     {":SM_ILLELSE", SM_ILLELSE},
                     {":SM_DZERO", SM_DZERO},
                     {":SM_FNUM", SM_FNUM}};
        std::string out = pattern;
        for (const auto &n : names) {
            size_t at = out.find(n.name);
            // Replaces the first place where the name stands, which is enough as a pattern has
            // one. The text comes from sm_msg_get(), so the comparison follows whatever wording is
            // loaded.
            if (at != std::string::npos) out.replace(at, std::strlen(n.name), sm_msg_get(n.number));
        }
        return out;
    }
};

TEST_P(QplWays, FormsHandlersAndTheDebuggerAgree) {
    const WaysCase &c = GetParam();
    // Short templates put bars between the arguments, which makes the line, the procedure and the
    // split of the statement visible in the shown message. They have to be set before the runs, as
    // the messages are formatted with them.
    sm_msg_set(SM_1QPL_ERR, "E1[%s|%d|%s|%s]");
    sm_msg_set(SM_3QPL_ERR, "E3[%s|%d|%s|%s|%s]");
    std::vector<std::string> expected;
    // For a row without a message the list stays empty, and then any message shown is a failure.
    if (c.shown) expected.push_back(expected_shown(c.shown));
    const char *ways[] = {"forms", "handlers", "debugger"};
    for (int way = 0; way < 3; ++way) {
        // This listener ignores what it hears and answers 0. Its presence alone changes how the
        // statements are run.
        if (way == 2) qpl_debugger_hook_cell() = [](int, int, void *, intptr_t) { return 0; };
        // Only the second way turns the forms off. The debugger way leaves them on, and yet its
        // statements go through the handlers, as the checks on handled and plans below require.
        FormsOutcome out = run_forms(c.text, "t", way != 1);
        // Taken away before the checks, and before the loop can run the program another way.
        qpl_debugger_hook_cell() = nullptr;
        EXPECT_EQ(out.result, c.result) << ways[way];
        EXPECT_EQ(out.shown, expected) << ways[way];
        /* Every way is the procedure's plan, by handler where not by form. */
        EXPECT_EQ(out.handled > 0, way != 0) << ways[way];
        // Only the first way, with forms on and nobody listening, counts any plans; the other two
        // must have none.
        EXPECT_EQ(out.plans > 0, way == 0) << ways[way];
    }
}

// Each row is one test that covers all three ways, and the name of the way is printed with a
// failed check.
INSTANTIATE_TEST_SUITE_P(Programs, QplWays, ::testing::ValuesIn(ways_cases),
                         forms_row_name<WaysCase>);
} // namespace
