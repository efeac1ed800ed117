/*
 * qpl_fastcall_test.cpp - calls of QPL procedures made by compiled forms:
 * the name is found again whenever what it names may have changed, each
 * call is made once even when the form hands the statement back to the
 * calculator, and the results equal the calculator's.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "korv/foundation/options.h"
#include "korv/model/numbers.h"
#include "korv/qpl/fnbridge.h"
#include "forms_fixture.h"
#include "qplstmtform.h"
#include "qplnumeric.h"
#include "refinternal.h"

namespace {
class QplFastCalls : public QplFormsTest {
  protected:
    void SetUp() override
    {
        QplTest::SetUp();
        /* The process too: shards run side by side in processes whose
           fixtures may sit at one address (no address randomisation under
           Wine). Short: module paths have a length limit. */
        dir_ = std::filesystem::temp_directory_path() /
               ("qfc-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir_);
        QplTest::TearDown();
    }
    std::string file(const std::string &name, const std::string &text)
    {
        std::filesystem::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.generic_string();
    }
    /* Runs a string procedure of a fresh screen module with the forms on or
       off: its result and the messages shown. */
    std::pair<std::string, std::vector<std::string>> run(const std::string &text, const char *call, bool forms)
    {
        FormsOutcome out = run_forms(text, call, forms);
        return {out.result, out.shown};
    }
    std::filesystem::path dir_;
};

int unload_newer()
{
    const char *name = std::getenv("QPL_FASTCALL_UNLOAD");
    return sm_qplunload(name ? name : "");
}
char unload_row[] = "unload_newer()";

void unload_install(const std::string &name)
{
    setenv("QPL_FASTCALL_UNLOAD", name.c_str(), 1);
    FNC_ENTRY rows[] = {{unload_row, reinterpret_cast<sm_func_t>(unload_newer), 0, CALL_PROTO, 0, 0}};
    int count = 1;
    sm_install(LIST_PROTO, rows, &count);
}
} // namespace

/* Between two runs of one form the newest public module goes: the next call
   finds the older one's procedure (a kept pointer would reach freed code). */
TEST_F(QplFastCalls, AProcedureUnloadedBetweenCallsIsFoundAgain)
{
    std::string older = file("older", "proc who(x)\nreturn x\n");
    std::string newer = file("newer", "proc who(x)\nreturn x + 1\n");
    unload_install(newer);
    ASSERT_EQ(sm_qplpublic(older.c_str()), 0);
    ASSERT_EQ(sm_qplpublic(newer.c_str()), 0);
    module("proc loop()\n"
           "vars i, s\n"
           "s = 0\n"
           "for i = 0 while i < 3\n"
           "{\n"
           "  s = s * 10 + who(2)\n"
           "  if i == 0\n"
           "    call unload_newer()\n"
           "}\n"
           "return s\n");
    qpl_form_state() = FormState{};
    EXPECT_EQ(sm_qplcall("loop"), 322);
    EXPECT_EQ(qpl_form_state().calls, 3);
    unsetenv("QPL_FASTCALL_UNLOAD");
}

/* A string procedure runs by its plan, its return by its form, and gives
   what the statement loop gives. */
TEST_F(QplFastCalls, AStringProcedureRunsByItsPlan)
{
    const char *text = "string proc t()\nvars a(20)\na = twice(\"ab\") ## \"/\" ## twice(\"c\")\nreturn a\n"
                       "string proc twice(x)\nvars r(9)\ncat r x x\nreturn r\n";
    FormsOutcome slow = run_forms(text, "t", false);
    FormsOutcome fast = run_forms(text, "t", true);
    EXPECT_EQ(fast.result, "abab/cc");
    EXPECT_EQ(fast.result, slow.result);
    EXPECT_EQ(fast.shown, slow.shown);
    EXPECT_EQ(fast.plans, 3); /* t, and twice two times */
}

/* A procedure called from outside binds its parameters by their
   statement, and its plan runs the rest: loops, a return, an error. */
TEST_F(QplFastCalls, AProcedureCalledFromOutsideRunsByItsPlanAfterItsParameters)
{
    struct Case {
        const char *call;
        const char *expected;
        long plans;
    };
    const char *text = "string proc add(top, k)\nvars i, s\ns = 0\nfor i = 0 while i < top\n  s = s + i * k\n"
                       "return s ## \"/\" ## i\n"
                       "proc bad(n)\nvars r\nr = n + 1\nr = r / (n - n)\nreturn r\n";
    for (Case c : {Case{"add(10, 2)", "90/10", 1}, Case{"bad(3)", nullptr, 1}}) {
        FormsOutcome slow = run_forms(text, c.call, false);
        FormsOutcome fast = run_forms(text, c.call, true);
        if (c.expected) {
            EXPECT_EQ(fast.result, c.expected) << c.call;
        } else {
            EXPECT_FALSE(fast.shown.empty()) << c.call;
        }
        EXPECT_EQ(fast.result, slow.result) << c.call;
        EXPECT_EQ(fast.shown, slow.shown) << c.call;
        EXPECT_EQ(fast.plans, c.plans) << c.call;
    }
}

int places_two()
{
    sm_option(DECIMAL_PLACES, 2);
    return 0;
}
char places_row[] = "places_two()";

/* A function a loop's statement calls may set an option the loop's own
   stores follow: the stores after it follow it too. */
TEST_F(QplFastCalls, AnOptionSetInsideALoopHoldsForItsNextStores)
{
    FNC_ENTRY rows[] = {{places_row, reinterpret_cast<sm_func_t>(places_two), 0, CALL_PROTO, 0, 0}};
    int count = 1;
    sm_install(LIST_PROTO, rows, &count);
    const char *text = "string proc t()\nvars i, n, s(60)\nn = 0\nfor i = 0 while i < 3\n{\n  n = n + 1\n"
                       "  if i == 1\n    call places_two()\n  cat s s n \",\"\n}\nreturn s\n";
    FormsOutcome out[2];
    for (int forms = 0; forms < 2; ++forms) {
        sm_option(DECIMAL_PLACES, PRECISION_ANY);
        out[forms] = run_forms(text, "t", forms == 1);
    }
    sm_option(DECIMAL_PLACES, PRECISION_ANY);
    EXPECT_GT(out[1].loops, 0);
    EXPECT_EQ(out[1].result, out[0].result);
    EXPECT_EQ(out[1].shown, out[0].shown);
}

/* The same from a plan: its first call unloads the newest module, and the
   next calls of the same statement find the older procedure. */
TEST_F(QplFastCalls, AModuleUnloadedBetweenTwoPlannedCallsIsNotCalledAgain)
{
    std::string older = file("older", "proc who(x)\nreturn x + 1\n");
    std::string newer = file("newer", "proc who(x)\ncall unload_newer()\nreturn x + 2\n");
    const char *text = "proc p(n)\nif n < 1\n  return 0\nreturn who(n * 1) * 10 + p(n - 1)\n"
                       "proc t()\nvars a\na = p(3)\nreturn a\n";
    unload_install(newer);
    long results[2] = {};
    for (int forms = 0; forms < 2; ++forms) {
        ASSERT_EQ(sm_qplpublic(older.c_str()), 0);
        ASSERT_EQ(sm_qplpublic(newer.c_str()), 0);
        module(text);
        qpl_form_state() = FormState{};
        qpl_form_state().enabled = forms == 1;
        results[forms] = sm_qplcall("t");
        if (forms) {
            /* t, p four times, the newer who once, the older who twice */
            EXPECT_EQ(qpl_form_state().plans, 8);
        }
        sm_qplunload(older.c_str());
    }
    /* who(3) of the newer module, then who(2) and who(1) of the older. */
    EXPECT_EQ(results[1], 5 * 10 + 3 * 10 + 2 * 10);
    EXPECT_EQ(results[1], results[0]);
    unsetenv("QPL_FASTCALL_UNLOAD");
}

/* Frames are kept for the next call: an error names the call it came
   from, however little that call's text differs from the last one's. */
TEST_F(QplFastCalls, AnErrorInAPlannedCallNamesItsOwnCall)
{
    const char *names[] = {"ab()", "ac()", "ba()", "abcde()", "abcdf()", "abcdefghijklmnop()", "Abcdefghijklmnop()",
                           "abcdefghijklmnopq()", "abcdefghijklmnopr()", "abcdefghXjklmnopr()"};
    std::string text = "proc p(n)\nif n < 1\n  return 0\nreturn g(n * 1) + p(n - 1)\n"
                       "proc g(x)\nif x < 2\n  return 1 / (x - 1)\nreturn x\n";
    for (const char *name : names) {
        std::string proc(name, std::strlen(name) - 2);
        text += "string proc " + proc + "()\nvars a\na = p(2)\nreturn a\n";
    }
    module(text.c_str());
    for (const char *name : names) {
        shown().clear();
        squery(std::string(name, std::strlen(name) - 2).c_str());
        ASSERT_FALSE(shown().empty()) << name;
        EXPECT_NE(shown().front().find(std::string(" of ") + name), std::string::npos) << shown().front();
    }
}

/* The first call of an expression unloads the module of both: the second
   call of the same statement is looked up again. */
TEST_F(QplFastCalls, ACallInsideTheExpressionChangesWhatTheNextFinds)
{
    std::string older = file("older", "proc who(x)\nreturn x + 1\n");
    std::string newer = file("newer", "proc who(x)\ncall unload_newer()\nreturn x + 2\n");
    unload_install(newer);
    ASSERT_EQ(sm_qplpublic(older.c_str()), 0);
    ASSERT_EQ(sm_qplpublic(newer.c_str()), 0);
    module("proc both()\nvars s\ns = who(0) * 10 + who(0)\nreturn s\n");
    qpl_form_state() = FormState{};
    EXPECT_EQ(sm_qplcall("both"), 21);
    EXPECT_EQ(qpl_form_state().calls, 2);
    unsetenv("QPL_FASTCALL_UNLOAD");
}

/* The first call makes the second name a global variable (so a substring):
   the form cannot finish, and the calculator runs the statement with the
   first call's result instead of calling it again. */
TEST_F(QplFastCalls, AFormThatCannotFinishDoesNotCallTwice)
{
    const std::string text = "vars made\n"
                             "made = 0\n"
                             "proc mk(k)\n"
                             "made = made + k\n"
                             "global g(5) = \"12345\"\n"
                             "return 1\n"
                             "string proc t()\n"
                             "vars a, r(20)\n"
                             "a = 7\n"
                             "a = mk(1) + g(2, 3)\n"
                             "cat r a \" \" made\n"
                             "return r\n";
    auto fast = run(text, "t", true);
    long calls = qpl_form_state().calls;
    auto slow = run(text, "t", false);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fast, slow);
    EXPECT_EQ(fast.first, "235 1");
}

/* Names beside a call in one expression read what the calculator reads: a
   module variable the callee changes (the form leaves it to the calculator)
   and locals no callee reaches (the form runs it). */
TEST_F(QplFastCalls, NamesBesideACallReadWhatTheCalculatorReads)
{
    const std::string text = "vars g\n"
                             "g = 5\n"
                             "proc bump()\n"
                             "g = g + 10\n"
                             "return 1\n"
                             "proc twice(n)\n"
                             "return n * 2\n"
                             "string proc t()\n"
                             "vars r, s, x, y, o(30)\n"
                             "r = g + bump()\n"
                             "s = bump() + g\n"
                             "x = 3\n"
                             "y = x * twice(x) + x\n"
                             "x = twice(x + twice(x)) - x\n"
                             "cat o r \" \" s \" \" y \" \" x\n"
                             "return o\n";
    auto fast = run(text, "t", true);
    long calls = qpl_form_state().calls;
    auto slow = run(text, "t", false);
    EXPECT_EQ(fast, slow);
    EXPECT_EQ(fast.first, "16 26 21 15");
    EXPECT_GE(calls, 3);
}

/* Each statement error of the calculator comes out the same after calls:
   a division by a call's zero result. */
TEST_F(QplFastCalls, AnErrorAfterCallsIsTheCalculators)
{
    const std::string text = "vars made\n"
                             "made = 0\n"
                             "proc id(x)\n"
                             "made = made + 1\n"
                             "return x\n"
                             "string proc t()\n"
                             "vars a, r(20)\n"
                             "a = id(6) / id(0)\n"
                             "return made\n"
                             "string proc u()\n"
                             "vars r(20)\n"
                             "call t\n"
                             "cat r made\n"
                             "return r\n";
    auto fast = run(text, "u", true);
    EXPECT_EQ(qpl_form_state().calls, 2);
    auto slow = run(text, "u", false);
    EXPECT_EQ(fast, slow);
    EXPECT_EQ(fast.first, "2");
    EXPECT_EQ(fast.second.size(), 1u);
}

/* A pure run finds every call's procedure again at its start: a global
   made between two runs makes the callee's name a substring. */
TEST_F(QplFastCalls, APureRunFindsItsCallsAgainAtEachStart)
{
    const std::string text =
        "string proc t()\nvars a, b, r(20)\na = p(4)\nglobal q(5) = \"12345\"\nb = p(4)\ncat r a \" \" b\nreturn r\n"
        "proc p(n)\nif n < 1\n  return 0\nreturn q(n - 1) + 1\nproc q(n)\nif n < 1\n  return 0\nreturn p(n - 1) + 1\n";
    FormsOutcome out[3]; /* forms off, plans alone, pure runs */
    for (int k = 0; k < 3; ++k) {
        pure_ = k == 2;
        out[k] = run_forms(text, "t", k > 0);
        qpl_globals_free();
    }
    EXPECT_EQ(out[2].result, "4 346");
    EXPECT_EQ(out[2].pure, 1); /* the first p(4); the second calls a substring */
    EXPECT_EQ(out[1].pure, 0);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(out[k].result, out[2].result) << k;
        EXPECT_EQ(out[k].shown, out[2].shown) << k;
    }
    EXPECT_EQ(out[1].runs, out[2].runs);
    EXPECT_EQ(out[1].calls, out[2].calls);
    EXPECT_EQ(out[1].plans, out[2].plans);
}

/* A recursion through a procedure no pure run can take in: the calls are
   looked up at the first start only, not at every call. */
TEST_F(QplFastCalls, APlanThatReachesNoPurePlanIsNotTriedAgain)
{
    const std::string text = "vars m\nm = 2\nstring proc t()\nvars a\na = p(12)\nreturn a\n"
                             "proc p(n)\nif n < 2\n  return n\nreturn q(n - 1) + q(n - 2)\n"
                             "proc q(n)\nif n < m\n  return n\nreturn p(n - 1) + p(n - 2)\n";
    pure_ = false;
    FormsOutcome planned = run_forms(text, "t", true);
    pure_ = true;
    FormsOutcome pure = run_forms(text, "t", true);
    EXPECT_EQ(pure.result, "144");
    EXPECT_EQ(pure.result, planned.result);
    EXPECT_EQ(pure.runs, planned.runs);
    EXPECT_EQ(pure.plans, planned.plans);
    EXPECT_EQ(pure.pure, 0);
    /* The first p finds q's plan not made yet; the next finds q no pure plan. */
    EXPECT_EQ(qpl_numeric_state().looked_up, 2);
}

/* With decimal places set, a plan's calls write their arguments through
   the formatter: no pure run then, and the same results. */
TEST_F(QplFastCalls, NoPureRunWhileArgumentsAreFormatted)
{
    const std::string text = "string proc t()\nvars a\na = f(6)\nreturn a\n"
                             "double proc f(n)\nif n < 1\n  return 0.25\nreturn f(n - 1) * 2 + n / 4\n";
    struct Case {
        int places;
        long pure;
    };
    for (Case c : {Case{2, 0}, Case{PRECISION_ANY, 1}, Case{0, 1}}) {
        sm_option(DECIMAL_PLACES, c.places);
        pure_ = false;
        FormsOutcome planned = run_forms(text, "t", true);
        pure_ = true;
        FormsOutcome pure = run_forms(text, "t", true);
        EXPECT_EQ(pure.pure, c.pure) << c.places;
        EXPECT_EQ(pure.result, planned.result) << c.places;
        EXPECT_EQ(pure.runs, planned.runs) << c.places;
        EXPECT_EQ(pure.plans, planned.plans) << c.places;
    }
    sm_option(DECIMAL_PLACES, PRECISION_ANY);
}

/* A recursion passing its parameters and its calls' results on whole
   (tak) runs pure, from the first call a form makes: every level below
   reads its parameters as the digits they were written as. */
TEST_F(QplFastCalls, ARecursionPassingItsParametersOnRunsPure)
{
    const std::string text = "string proc t()\nvars a, b\nb = \"12\"\na = tak(b, 8, 4)\nreturn a\n"
                             "proc tak(x, y, z)\nif y >= x\n  return z\n"
                             "return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))\n";
    pure_ = false;
    FormsOutcome planned = run_forms(text, "t", true);
    pure_ = true;
    FormsOutcome pure = run_forms(text, "t", true);
    EXPECT_EQ(pure.result, "5");
    EXPECT_EQ(planned.result, "5");
    EXPECT_EQ(pure.pure, 1);
    EXPECT_EQ(pure.calls, planned.calls);
    EXPECT_EQ(pure.plans, planned.plans);
    EXPECT_EQ(pure.runs, planned.runs);
    EXPECT_EQ(planned.plans, planned.calls + 1); /* and t's own */
}

/* A recursion with a local it declares first and assigns whole numbers
   runs pure too, the local kept as a number; the counters are the plans'. */
TEST_F(QplFastCalls, ARecursionWithALocalRunsPure)
{
    const std::string text = "string proc t()\nvars a\na = fibl(12) * 1000 + fibl(1)\nreturn a\n"
                             "proc fibl(n)\nvars r, s(20)\nif n < 2\n  return n\nr = fibl(n - 1) * 1\n"
                             "s = r + fibl(n - 2)\nreturn s\n";
    pure_ = false;
    FormsOutcome planned = run_forms(text, "t", true);
    pure_ = true;
    FormsOutcome pure = run_forms(text, "t", true);
    EXPECT_EQ(planned.result, "144001");
    EXPECT_EQ(pure.result, planned.result);
    EXPECT_EQ(planned.pure, 0);
    /* Both calls the form makes. */
    EXPECT_EQ(pure.pure, 2);
    EXPECT_EQ(pure.calls, planned.calls);
    EXPECT_EQ(pure.plans, planned.plans);
    EXPECT_EQ(pure.runs, planned.runs);
    EXPECT_TRUE(pure.shown.empty());
}

/* A plan's assignment stores its number as the form would, through the
   formatter when decimal places are set. */
TEST_F(QplFastCalls, APlannedAssignmentStoresAsTheFormDoes)
{
    const std::string text = "vars m(20)\nstring proc t()\nvars a\na = p(3)\nreturn a ## \"/\" ## m\n"
                             "proc p(n)\nvars r(20), w\nr = n / 4\nw = n * 2\nm = w\nif r < 1\n  return r * 1000 + w\n"
                             "return 0\n";
    for (int places : {2, PRECISION_ANY}) {
        sm_option(DECIMAL_PLACES, places);
        FormsOutcome out[3]; /* forms off, plans alone, pure runs */
        for (int k = 0; k < 3; ++k) {
            pure_ = k == 2;
            out[k] = run_forms(text, "t", k > 0);
        }
        EXPECT_EQ(out[0].result, places == 2 ? "756/6.00" : "756/6") << places;
        for (int k = 1; k < 3; ++k) {
            EXPECT_EQ(out[k].result, out[0].result) << places << " " << k;
            EXPECT_EQ(out[k].shown, out[0].shown) << places << " " << k;
        }
        EXPECT_GT(out[1].plans, 0) << places;
    }
    sm_option(DECIMAL_PLACES, PRECISION_ANY);
}

/* With decimal places set, a name or a call's result passed on keeps the
   text the calculator gives it (an integer's digits, or the name's own),
   not a real's: forms off, plans alone and pure runs agree. */
TEST_F(QplFastCalls, ArgumentsPassedOnKeepTheirTextsUnderDecimalPlaces)
{
    const std::string text = "string proc t()\nvars a\na = outer(7) * 100 + pass(7)\nreturn a\n"
                             "proc outer(n)\nreturn len(one(n))\nproc one(m)\nreturn m\n"
                             "proc pass(x)\nreturn len(x)\nproc len(y)\nreturn @length(y)\n";
    for (int places : {2, PRECISION_ANY}) {
        sm_option(DECIMAL_PLACES, places);
        FormsOutcome out[3]; /* forms off, plans alone, pure runs */
        for (int k = 0; k < 3; ++k) {
            pure_ = k == 2;
            out[k] = run_forms(text, "t", k > 0);
        }
        EXPECT_EQ(out[0].result, places == 2 ? "104.00" : "101") << places;
        for (int k = 1; k < 3; ++k) {
            EXPECT_EQ(out[k].result, out[0].result) << places << " " << k;
            EXPECT_EQ(out[k].shown, out[0].shown) << places << " " << k;
        }
        EXPECT_EQ(out[1].runs, out[2].runs) << places;
        EXPECT_EQ(out[1].calls, out[2].calls) << places;
        EXPECT_EQ(out[1].plans, out[2].plans) << places;
    }
    sm_option(DECIMAL_PLACES, PRECISION_ANY);
}

/* Every call of a recursion runs by plan (fib(10) makes 177 calls); with
   a debugger hook none by its forms, and the hook hears every statement. */
TEST_F(QplFastCalls, EveryCallOfARecursionRunsByPlanButNotUnderTheDebugger)
{
    static int statements = 0;
    const char *text = "proc fib(n)\nif n < 2\n  return n\nreturn fib(n - 1) + fib(n - 2)\n"
                       "proc t()\nvars a\na = fib(10)\nreturn a\n";
    module(text);
    qpl_form_state() = FormState{};
    EXPECT_EQ(sm_qplcall("t"), 55);
    EXPECT_EQ(qpl_form_state().plans, 1 + 177); /* t's own too */
    EXPECT_EQ(qpl_form_state().calls, 177);
    /* All of them in one pure run, from the first call's frame. */
    EXPECT_EQ(qpl_numeric_state().runs, 1);
    qpl_debugger_hook_cell() = [](int event_class, int, void *, intptr_t) {
        statements += event_class == 12;
        return 0;
    };
    int heard[2] = {};
    for (int forms = 0; forms < 2; ++forms) {
        statements = 0;
        qpl_form_state() = FormState{};
        qpl_form_state().enabled = forms == 1;
        EXPECT_EQ(sm_qplcall("t"), 55);
        EXPECT_EQ(qpl_form_state().plans, 0);
        EXPECT_EQ(qpl_numeric_state().runs, 1); /* the one before */
        heard[forms] = statements;
    }
    qpl_debugger_hook_cell() = nullptr;
    /* At least the if and a return of every call. */
    EXPECT_GT(heard[1], 177 * 2);
    EXPECT_EQ(heard[1], heard[0]);
}

namespace {
/* A function that switches the compiled forms off (so the plan hands back
   what follows) and one that switches them back as they were. */
bool forms_were = true;
int forms_pause()
{
    forms_were = qpl_form_state().enabled;
    qpl_form_state().enabled = false;
    return 0;
}
int forms_again()
{
    qpl_form_state().enabled = forms_were;
    return 0;
}
char pause_row[] = "forms_pause()";
char again_row[] = "forms_again()";

void forms_switch_install()
{
    FNC_ENTRY rows[] = {{pause_row, reinterpret_cast<sm_func_t>(forms_pause), 0, CALL_PROTO, 0, 0},
                        {again_row, reinterpret_cast<sm_func_t>(forms_again), 0, CALL_PROTO, 0, 0}};
    int count = 2;
    sm_install(LIST_PROTO, rows, &count);
}
} // namespace

/* A loop whose own plan does not run (the forms switched off before it)
   is gone round by the procedure's plan, nothing handed back, with the
   results, messages and error positions of the forms off. */
TEST_F(QplFastCalls, ALoopItsOwnPlanDoesNotRunStaysInTheProcedurePlan)
{
    forms_switch_install();
    struct Case {
        const char *name;
        const char *after; /* the statements after the loop */
        const char *expected; /* null: an error is shown */
    };
    const std::string loop = "string proc t()\nvars a\na = p(3)\nreturn a\n"
                             "proc p(x)\nvars i, n\nn = 0\ncall forms_pause()\nfor i = 0 while i < x\n"
                             "  n = n + i * 3\ncall forms_again()\n";
    const Case cases[] = {
        {"assignments and a return", "n = n * 2\nn = n + 1\nreturn n\n", "19"},
        {"a chain deciding the return", "if n > 5\n  return n * 10\nreturn 0\n", "90"},
        {"a second loop handed back too",
         "n = n + 1\ncall forms_pause()\nfor i = 0 while i < 2\n  n = n + 100 + i\ncall forms_again()\n"
         "n = n * 2\nreturn n\n",
         "422"},
        {"an error after the loop", "n = n + 1\nn = n / (n - 10)\nreturn n\n", nullptr},
        {"a message after the loop", "msg qui_msg \"n is :n\"\nn = n + 1\nreturn n\n", "10"},
    };
    for (const Case &c : cases) {
        std::string text = loop + c.after;
        FormsOutcome slow = run_forms(text, "t", false);
        FormsOutcome fast = run_forms(text, "t", true);
        if (c.expected) {
            EXPECT_EQ(fast.result, c.expected) << c.name;
        } else {
            EXPECT_FALSE(fast.shown.empty()) << c.name;
        }
        EXPECT_EQ(fast.result, slow.result) << c.name;
        EXPECT_EQ(fast.shown, slow.shown) << c.name;
        EXPECT_EQ(fast.plans, 2) << c.name;
    }
    qpl_form_state().enabled = true;
}

/* Where the forms go off inside a loop's round, the inner loop's plan
   does not run: the outer loop's run goes round it itself and finishes
   the round, nothing handed back, with the results and messages of the
   forms off. */
TEST_F(QplFastCalls, ALoopRoundLeftHalfWayIsFinishedByTheRunner)
{
    forms_switch_install();
    struct Case {
        const char *name;
        const char *inner;    /* the outer round's inner loop, the forms off */
        const char *expected; /* null: an error is shown */
    };
    const Case cases[] = {
        {"a for", "  for j = 0 while j < i\n    n = n + 10\n", "33"},
        {"a while with next and break",
         "  j = 0\n  while j < 9\n  {\n    j = j + 1\n    if j == 2\n      next\n    if j > i + 1\n      break\n"
         "    n = n + 10\n  }\n",
         "43"},
        {"a break of both loops", "  for j = 0 while j < 5\n  {\n    if i == 2\n      break 2\n    n = n + 10\n  }\n",
         "103"},
        {"a kept number read in the inner round",
         "  for j = 0 while j < i\n  {\n    n = n + 10\n    msg qui_msg \"inner :n\"\n  }\n", "33"},
        {"an error in the inner round", "  for j = 0 while j < i\n    n = n / (j - 1)\n", nullptr},
    };
    for (const Case &c : cases) {
        std::string text = std::string("string proc t()\nvars a\na = p(3)\nreturn a\n"
                                       "proc p(x)\nvars i, j, n\nn = 0\nfor i = 0 while i < x\n{\n  n = n + 1\n"
                                       "  call forms_pause()\n") +
                           c.inner + "  call forms_again()\n}\nmsg qui_msg \"n is :n\"\nreturn n\n";
        FormsOutcome slow = run_forms(text, "t", false);
        FormsOutcome fast = run_forms(text, "t", true);
        if (c.expected)
            EXPECT_EQ(fast.result, c.expected) << c.name;
        else
            EXPECT_EQ(fast.shown.size(), 1u) << c.name;
        EXPECT_EQ(fast.result, slow.result) << c.name;
        EXPECT_EQ(fast.shown, slow.shown) << c.name;
        EXPECT_GT(fast.plans, 0) << c.name;
        EXPECT_EQ(fast.loops, 1) << c.name; /* the outer loop, by its plan */
    }
    qpl_form_state().enabled = true;
}

/* Under the debugger the plans run by their statements' handlers, none
   by its forms, and the hook hears each statement. */
TEST_F(QplFastCalls, UnderTheDebuggerPlansRunByHandlers)
{
    static int statements = 0;
    forms_switch_install();
    const char *text = "string proc t()\nvars a\na = p(3)\nreturn a\n"
                       "proc p(x)\nvars i, n\nn = 0\ncall forms_pause()\nfor i = 0 while i < x\n"
                       "  n = n + i\ncall forms_again()\nn = n + 1\nreturn n\n";
    qpl_debugger_hook_cell() = [](int event_class, int, void *, intptr_t) {
        statements += event_class == 12;
        return 0;
    };
    int heard[2] = {};
    for (int forms = 0; forms < 2; ++forms) {
        statements = 0;
        FormsOutcome out = run_forms(text, "t", forms == 1);
        EXPECT_EQ(out.result, "4");
        EXPECT_EQ(out.plans, 0);
        EXPECT_EQ(out.handled, 2); /* t and p */
        heard[forms] = statements;
    }
    qpl_debugger_hook_cell() = nullptr;
    EXPECT_GT(heard[1], 10);
    EXPECT_EQ(heard[1], heard[0]);
}

/* A pure run given up for its arguments (a fraction from a whole
   procedure) runs by plans that once; later calls run pure again. */
TEST_F(QplFastCalls, APureRunGivenUpOnceRunsPureAgainLater)
{
    const char *text = "proc d(n)\nif n < 1\n  return n / 2\nreturn d(n - 1) + 1\n"
                       "string proc t()\nvars a\na = d(5)\nreturn a\n"
                       "string proc u()\nvars a\na = d(-3)\nreturn a\n";
    module(text);
    qpl_numeric_state() = NumericState{};
    EXPECT_EQ(squery("t"), "5");
    EXPECT_EQ(qpl_numeric_state().runs, 1);
    squery("u");
    EXPECT_EQ(qpl_numeric_state().given_up, 1);
    EXPECT_EQ(qpl_numeric_state().runs, 1);
    EXPECT_EQ(squery("t"), "5");
    EXPECT_EQ(qpl_numeric_state().runs, 2);
    EXPECT_EQ(qpl_numeric_state().given_up, 1);
}

namespace {
struct CallCase {
    const char *name;
    const char *text; /* a module with "string proc t()" */
    const char *expected;
    bool calls; /* forms call procedures themselves */
};

const CallCase call_cases[] = {
    {"a local declared again in a plan",
     "string proc t()\nvars a\na = p(1)\nreturn a\nproc p(n)\nvars r\nr = n + 1\nvars r\nr = r + 5\nreturn r * 10 + n\n",
     nullptr, true},
    {"a module variable's substring beside a call",
     "vars m(9)\nm = \"abcdef\"\nstring proc t()\nvars a(20)\na = m(2, 2) ## dbl(3)\nreturn a\nproc dbl(x)\nreturn x * 2\n",
     "bc6", false},
    /* Statements a plan runs by their handlers where they stand. */
    {"a message between planned statements",
     "string proc t()\nvars a\na = p(4)\nreturn a\nproc p(n)\nvars r\nr = n + 1\nmsg qui_msg \"r is :r\"\nr = r * 3\n"
     "return r\n",
     "15", true},
    {"an error in a planned statement",
     "string proc t()\nvars a\na = p(4)\nreturn a\nproc p(n)\nvars r\nr = n + 1\nr = r / (n - 4)\nreturn r\n", nullptr,
     true},
    {"a local declared again by the calculator in a plan",
     "string proc t()\nvars a\na = p(4)\nreturn a\nproc p(n)\nvars r\nr = n + 1\nvars r(:n)\nr = n * 100\n"
     "return r + 1\n",
     "401", true},
    {"conditions the calculator decides in a plan",
     "string proc t()\nvars a\na = p(2) * 100 + p(5)\nreturn a\nproc p(n)\nvars r\nr = 0\nif :n > 2\n  r = 1\n"
     "else if :n > 1\n  r = 2\nreturn r * 10 + n\n",
     "2215", true},
    {"an error in a planned condition",
     "string proc t()\nvars a\na = p(2)\nreturn a\nproc p(n)\nvars r\nr = 1\nif n / (n - 2) > 1\n  r = 2\nreturn r\n",
     nullptr, true},
    /* Loops in planned procedures. */
    {"a for loop in a plan, then more",
     "string proc t()\nvars a\na = p(5)\nreturn a\nproc p(n)\nvars i, s\ns = 0\nfor i = 1 while i <= n\n  s = s + i\n"
     "s = s * 10\nreturn s + i\n",
     "156", true},
    {"a loop in a plan, then a statement handed back",
     "string proc t()\nvars a\na = p(4)\nreturn a\nproc p(n)\nvars i, s\ns = 0\nfor i = 0 while i < n\n  s = s + 1\n"
     "if :n > 2\n  s = s + 100\nreturn s\n",
     "104", true},
    {"a while loop in a plan",
     "string proc t()\nvars a\na = p(3) * 100 + p(0)\nreturn a\nproc p(n)\nvars k\nk = 0\nwhile k < n\n  k = k + 2\n"
     "return k\n",
     "400", true},
    {"a loop left by a return",
     "string proc t()\nvars a\na = p(9)\nreturn a\nproc p(n)\nvars i\nfor i = 0 while i < n\n{\n  if i * i > n\n"
     "    return i\n}\nreturn -1\n",
     "4", true},
    {"a loop left by a break, then more",
     "string proc t()\nvars a\na = p(9)\nreturn a\nproc p(n)\nvars i, s\ns = 0\nfor i = 0 while i < n\n{\n"
     "  if i == 3\n    break\n  s = s + i\n}\nreturn s * 10 + i\n",
     "33", true},
    {"nested loops in a plan",
     "string proc t()\nvars a\na = p(4)\nreturn a\nproc p(n)\nvars i, j, s\ns = 0\nfor i = 0 while i < n\n  for j = 0 "
     "while j < i\n    s = s + 1\nreturn s\n",
     "6", true},
    {"a loop inside a branch of a plan",
     "string proc t()\nvars a\na = p(4)\nreturn a\nproc p(n)\nvars i, s\ns = 0\nif n > 2\n{\n  for i = 0 while i < n\n"
     "    s = s + 2\n}\nreturn s\n",
     "8", true},
    {"an error inside a planned loop",
     "string proc t()\nvars a\na = p(4)\nreturn a\nproc p(n)\nvars i, s\ns = 0\nfor i = 0 while i < n\n  s = s + 1 / (i - 2)\n"
     "return s\n",
     nullptr, true},
    {"an error in a planned loop's start",
     "string proc t()\nvars a\na = p(4)\nreturn a\nproc p(n)\nvars i\nfor i = 1 / 0 while i < n\n  n = n + 1\n"
     "return n\n",
     nullptr, true},
    {"a loop whose condition its form cannot decide",
     "string proc t()\nvars a\na = p(3)\nreturn a\nproc p(n)\nvars i, w(9)\nw = \"x\"\nfor i = 0 while w < \"xxxx\"\n"
     "  cat w w \"x\"\nreturn @length(w) * 10 + i\n",
     "43", true},
    {"a parameter's occurrence", "string proc t()\nvars a\na = p(5)\nreturn a\nproc p(x)\nreturn x[1] + 1\n", "6", true},
    {"a parameter's substring",
     "string proc t()\nvars a\na = p(\"xyz\")\nreturn a\nproc p(x)\nvars r(5)\nr = x(2, 1)\nreturn @length(r) + (r == \"y\")\n",
     "2", true},
    {"a string procedure returning a substring",
     "string proc t()\nvars a(9)\na = s(\"abc\") ## s(\"de\")\nreturn a\nstring proc s(x)\nreturn x(2)\n", "bce", true},
    {"a string procedure's result joined",
     "string proc t()\nvars a(20), n\nn = 2\na = up(\"q\") ## n ## up(n)\nreturn a\nstring proc up(x)\nvars r(9)\ncat r x x\n"
     "return r\n",
     "qq222", true},
    {"ifs inside ifs without braces in a recursion",
     "string proc t()\nvars a\na = f(6)\nreturn a\nproc f(n)\nif n < 3\n  if n < 1\n    return 0\n  else\n    return 1\n"
     "return f(n - 1) + f(n - 2)\n",
     "8", true},
    {"a recursion with a local",
     "string proc t()\nvars a\na = fibl(10)\nreturn a\nproc fibl(n)\nvars r\nif n < 2\n  return n\n"
     "r = fibl(n - 1) + fibl(n - 2)\nreturn r\n",
     "55", true},
    /* Locals declared beside parameters still waiting. */
    {"a parameter declared again beside a local",
     "string proc t()\nvars a(20)\na = p(4, 5)\nreturn a\nstring proc p(n, m)\nvars r(20)\nvars n\n"
     "cat r \"[\" n \"]\" m\nreturn r\n",
     "[]5", true},
    {"a parameter declared again on every call",
     "string proc t()\nvars a(30), r(9), i\nfor i = 1 while i <= 3\n{\n  r = p(i, \"x\")\n  cat a a r \"/\"\n}\nreturn a\n"
     "string proc p(n, m)\nvars r(20)\nvars n\ncat r \"[\" n \"]\" m\nreturn r\n",
     "[]x/[]x/[]x/", true},
    {"a local beside parameters shadows a module variable",
     "vars r\nr = 9\nstring proc t()\nvars a\na = p(4)\nreturn a ## \"/\" ## r\nproc p(n)\nvars r\nr = n * 2\n"
     "return r + n\n",
     "12/9", true},
    {"a local beside parameters named as a procedure",
     "string proc t()\nvars a\na = q(1) * 1000 + q(2)\nreturn a\nproc q(k)\nif k > 1\n{\n  vars s(9)\n"
     "  s = \"12345\"\n}\nreturn s(k, 1) + k\nproc s(x, y)\nreturn 100\n",
     "101004", true},
    {"a parameter read by colon beside a local",
     "string proc t()\nvars a(20)\na = p(7, \"x\")\nreturn a\nstring proc p(n, m)\nvars r(20)\nr = \"v:n\"\n"
     "return r ## m ## n\n",
     "v7x7", true},
    /* A caller's names found once stay found across calls whose frames
       make and free variables, of the same names too. */
    {"a callee's local of the caller's name",
     "string proc t()\nvars r, i, n\nn = 0\nfor i = 0 while i < 3\n{\n  r = p(i)\n  n = n * 10 + r\n}\n"
     "return n ## \"/\" ## r\nproc p(k)\nvars r\nr = k + 1\nreturn r * 2\n",
     "246/6", true},
    {"a caller's local declared again between calls",
     "vars r\nr = 100\nstring proc t()\nvars i, n\nn = 0\nfor i = 0 while i < 3\n{\n  n = n + r + p(i)\n"
     "  vars r\n  r = i\n}\nreturn n ## \"/\" ## r\nproc p(k)\nvars q\nq = k\nreturn q\n",
     "104/2", true},
    {"a short local assigned by a plan",
     "string proc t()\nvars a\na = p(1)\nreturn a\nproc p(n)\nvars r(3)\nr = n * 1000 + 5\nreturn r\n", "100", true},
    {"a module variable assigned in a plan",
     "vars m\nstring proc t()\nvars a\na = p(3)\nreturn a ## \"/\" ## m\nproc p(n)\nm = n * 2\nreturn m + 1\n", "7/6", true},
    {"a fraction assigned in a plan",
     "string proc t()\nvars a\na = p(3)\nreturn a\nproc p(n)\nvars r\nr = n / 4\nreturn r * 4\n", "3", true},
    {"a division by zero assigned in a plan",
     "string proc t()\nvars a\na = p(0)\nreturn a\nproc p(n)\nvars r\nr = 1 / n\nreturn r\n", nullptr, true},
    {"a parameter assigned in a plan",
     "string proc t()\nvars a\na = p(4)\nreturn a\nproc p(n)\nn = n * 3\nreturn n + 1\n", "13", true},
    {"a declaration with a value in a plan",
     "string proc t()\nvars a\na = p(4)\nreturn a\nproc p(n)\nvars r = 7\nr = r + n\nreturn r\n", nullptr, true},
    {"names and calls as arguments",
     "string proc t()\nvars a\na = tak(12, 8, 4)\nreturn a\nproc tak(x, y, z)\nif y >= x\n  return z\n"
     "return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))\n",
     "5", true},
    {"a name passed on keeps its text",
     "string proc t()\nvars a, b\nb = \"+7\"\na = pass(b) * 10 + pass(7)\nreturn a\nproc pass(x)\nreturn len(x)\n"
     "proc len(y)\nreturn @length(y)\n",
     "21", true},
    {"a name not given passed on",
     "string proc t()\nvars a\na = pass()\nreturn a\nproc pass(x)\nreturn len(x)\nproc len(y)\nreturn @length(y)\n", "0", true},
    {"a call's result passed on",
     "string proc t()\nvars a\na = outer(5)\nreturn a\nproc outer(n)\nreturn len(one(n) * 3)\n"
     "proc one(m)\nreturn m + 1000\nproc len(y)\nreturn @length(y)\n",
     "4", true},
    {"a local named like the procedure",
     "string proc t()\nvars a, r(20)\na = dbl(3)\nvars dbl\ndbl = \"xyz\"\ncat r a \"/\"\na = dbl(2, 1)\ncat r r a\n"
     "return r\nproc dbl(x)\nreturn x * 2\n",
     "6/y", true},
    {"sum of calls", "string proc t()\nvars a\na = dbl(3) + dbl(4 - 1 / 2)\nreturn a\nproc dbl(x)\nreturn x * 2\n", "13",
     true},
    {"nested calls", "string proc t()\nvars a\na = dbl(dbl(dbl(1)) + 1)\nreturn a\nproc dbl(x)\nreturn x * 2\n", "10",
     true},
    {"two parameters", "string proc t()\nvars a\na = sub(10, 3) * 10 + sub(1, 1)\nreturn a\nproc sub(x, y)\nreturn x - y\n",
     "70", true},
    {"nine arguments",
     "string proc t()\nvars a\na = s(1, 2, 3, 4, 5, 6, 7, 8, 9)\nreturn a\n"
     "proc s(a, b, c, d, e, f, g, h, i)\nreturn a + b + c + d + e + f + g + h + i\n",
     "45", false},
    {"fewer arguments", "string proc t()\nvars a\na = f(5) + 1\nreturn a\nproc f(x, y)\nif y == \"\"\n  return x\nreturn 0\n",
     "6", true},
    {"fraction argument", "string proc t()\nvars a\na = f(1 / 4)\nreturn a\nproc f(x)\nreturn @length(x)\n", nullptr,
     true},
    {"real result", "string proc t()\nvars a\na = half(3) + 1\nreturn a\ndouble proc half(x)\nreturn x / 2\n", "2.5", true},
    {"string procedure", "string proc t()\nvars a\na = s(3) + 1\nreturn a\nstring proc s(x)\nreturn x\n", nullptr, true},
    {"string procedure with strings",
     "string proc t()\nvars a(30), n\na = j3(\"ab\", 'c', `de`)\nn = @length(a)\ncat a a n\nreturn a\n"
     "string proc j3(x, y, z)\nvars r(20)\ncat r x \"-\" y \"-\" z\nreturn r\n",
     "ab-c-de7", true},
    {"string procedure compared",
     "string proc t()\nvars n\nn = 0\nif up(\"a\") == \"a!\"\n  n = 1\nreturn n\nstring proc up(x)\nvars r(9)\ncat r x \"!\"\n"
     "return r\n",
     "1", true},
    {"string procedure returning a number",
     "string proc t()\nvars a\na = half(7)\nreturn a\nstring proc half(x)\nreturn x / 2\n", "3.5", true},
    {"string procedure returning a long text",
     "string proc t()\nvars a(255), n\na = twice(\"abcdefghij\")\nn = @length(a)\nreturn n\n"
     "string proc twice(x)\nreturn x ## x ## x ## x ## x ## x ## x ## x ## x ## x ## x ## x ## x ## x ## x ## x ## x ## x ## x ## x ## "
     "x ## x ## x ## x ## x ## x ## x\n",
     "255", true},
    {"text argument", "string proc t()\nvars a, b\nb = \"ab\"\na = len(b)\nreturn a\nproc len(x)\nreturn @length(x)\n",
     "2", true},
    {"long text argument",
     "string proc t()\nvars a, b(120)\ncat b \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"\na = len(b, b)\nreturn a\n"
     "proc len(x, y)\nreturn @length(x) + @length(y)\n",
     "200", true},
    {"stored number as argument",
     "string proc t()\nvars a, b\nb = 12345 * 10\na = len(b)\nreturn a\nproc len(x)\nreturn @length(x)\n", "6", true},
    {"local named like the procedure",
     "string proc t()\nvars dbl(10), a\ndbl = \"123456\"\na = dbl(2, 3)\nreturn a\nproc dbl(x)\nreturn x * 2\n", nullptr,
     false},
    {"global and local of one name",
     "string proc t()\nvars r\nglobal gv\ngv = 5\nr = loc(2) + gv\nreturn r\nproc loc(x)\nvars gv\ngv = x * 3\nreturn gv\n",
     "11", true},
    {"module variable after a call",
     "vars m\nm = 1\nstring proc t()\nvars a\na = bump(1) * 10 + m\nreturn a\nproc bump(k)\nm = m + k\nreturn m\n",
     "22", true},
    {"recursion depth",
     "string proc t()\nvars a\na = down(300)\nreturn a\nproc down(n)\nif n < 1\n  return 0\nreturn down(n - 1) + 1\n",
     "300", true},
    {"comparison of calls", "string proc t()\nvars a\na = 0\nif dbl(2) > dbl(1)\n  a = 1\nreturn a\nproc dbl(x)\nreturn x * 2\n",
     "1", true},
    {"return of a call", "string proc t()\nvars a\na = r()\nreturn a\nproc r()\nreturn dbl(21)\nproc dbl(x)\nreturn x * 2\n",
     "42", true},
    {"colon after numeric stores",
     "string proc t()\nvars x, s(40)\nfor x = 0 while x < 2 step 0.5\n  cat s s \":x,\"\nreturn s\n", "0,0.5,1,1.5,",
     false},
    {"parameter with a length", "string proc t()\nvars a\na = f(12345)\nreturn a\nproc f(x(3))\nreturn x\n", "123", true},
    {"parameters read by colon expansion",
     "vars m(40)\nstring proc t()\nvars a\na = f(12, 5) + 1\ncat m m \" \" a\nreturn m\n"
     "proc f(x, y)\ncat m \":x/:y\"\nreturn x - y\n",
     "12/5 8", true},
    {"callee declaring more variables",
     "string proc t()\nvars a\na = f(4) * 100 + g(4)\nreturn a\nproc f(x)\nvars y, z\ny = x * 2\nz = y + x\nreturn z\n"
     "proc g(x)\nvars x\nreturn @length(x)\n",
     "1200", true},
    {"parameter written by the callee", "string proc t()\nvars a\na = f(4) + f(1)\nreturn a\nproc f(x)\nx = x + 1\nreturn x * 2\n",
     "14", true},
    {"parms after the parameter list", "string proc t()\nvars a\na = f(3, 4)\nreturn a\nproc f(x, k)\nvars y\nparms y\nreturn x * 10 + y\n",
     "33", true},
    {"callee failing midway",
     "vars m\nm = 0\nstring proc t()\nvars a\na = f(4) + 1\nreturn m\nproc f(x)\nvars y\nm = x\ny = x / (x - 4)\nm = 9\nreturn y\n",
     "4", true},
    {"parameter named like a global",
     "string proc t()\nvars r\nglobal gv\ngv = 5\nr = f(2) + gv\nreturn r\nproc f(gv)\nreturn gv * 3\n", "11", true},
    {"parameter named like a module variable",
     "vars m\nm = 7\nstring proc t()\nvars a\na = f(2) * 10 + m\nreturn a\nproc f(m)\nreturn m\n", "27", true},
    {"parameter named like a procedure",
     "string proc t()\nvars a, b\nb = 12345\na = f(b) + 1\nreturn a\nproc f(g)\nreturn g(2, 3)\nproc g(x)\nreturn 99\n", "235",
     true},
    {"text with trailing blanks as argument",
     "string proc t()\nvars a, b(6)\ncat b \"ab   \"\na = len(b) * 10 + len(b, 7)\nreturn a\n"
     "proc len(x, y)\nreturn @length(x) + @length(y)\n",
     "23", true},
    {"texts with trailing blanks on either side of sixteen characters as arguments",
     "string proc t()\nvars a\na = len(\"abcdefghijklm   \", \"abcdefghijklmn   \") * 100 + len(\"abcdefghijklmnop\", \"\")\n"
     "return a\nproc len(x, y)\nreturn @length(x) + @length(y)\n",
     "2716", true},
    {"for counter raised after calls that make and drop locals",
     "string proc t()\nvars i, n, r(20)\nn = 0\nfor i = 1 while i <= 5\n{\n  r = j(\"ab\", i)\n  n = n + @length(r) * i\n}\n"
     "return n ## \"/\" ## i\nstring proc j(a, b)\nvars s(20)\ncat s a b\nreturn s\n",
     "45/6", true},
    {"for counter a module variable with calls in the body",
     "vars i\nstring proc t()\nvars n\nn = 0\nfor i = 1 while i <= 3\n  n = n + f(i)\nreturn n ## \"/\" ## i\n"
     "proc f(x)\nvars y\ny = x * 2\nreturn y\n",
     "12/4", false},
    {"for counter stepping by a fraction with calls in the body",
     "string proc t()\nvars i, n\nn = 0\nfor i = 1 while i < 3 step 0.5\n  n = n + f(i)\nreturn n ## \"/\" ## i\n"
     "proc f(x)\nvars y\ny = x * 2\nreturn y\n",
     "14/3", true},
    {"more parameters than arguments",
     "string proc t()\nvars a\na = s(1, 2)\nreturn a\nproc s(a, b, c, d, e, f, g, h, i)\nreturn a + b + @length(i) + @length(c)\n",
     "3", true},
    {"fraction parameter compared",
     "string proc t()\nvars a\na = f(1 / 4) * 10 + f(3)\nreturn a\nproc f(x)\nif x > 0.2\n  if x < 1\n    return 1\nreturn 2\n",
     "12", true},
    {"negative, long and truth arguments",
     "string proc t()\nvars a\na = f(-5, 123456789 * 10) * 100 + f(3 > 2, 0 - 7)\nreturn a\n"
     "proc f(x, y)\nreturn x * 2 + @length(y)\n",
     "4", true},
    {"loop reading a parameter",
     "vars m, top\ntop = 100\nm = 0\nstring proc t()\nvars a\na = f(5) + 1\nreturn a\n"
     "proc f(top)\nwhile m < 12\n  m = m + top\nreturn m\n",
     "16", true},
    {"recursion with two parameters",
     "string proc t()\nvars a\na = sum(300, 0)\nreturn a\nproc sum(n, acc)\nif n < 1\n  return acc\nreturn sum(n - 1, acc + n)\n",
     "45150", true},
    /* Procedures run by plan: each row hands back, or would go wrong, at a
       different place. */
    {"plan: fib", "string proc t()\nvars a\na = fib(15)\nreturn a\nproc fib(n)\nif n < 2\n  return n\n"
     "return fib(n - 1) + fib(n - 2)\n", "610", true},
    {"plan: hand back inside a taken if and an else",
     "string proc t()\nvars a\na = f(1) * 100 + f(2) * 10 + f(3)\nreturn a\n"
     "proc f(x)\nif x < 2\n{\n  vars y\n  y = x * 5\n}\nelse if x < 3\n  return 20 + x\nelse\n{\n"
     "  vars z\n  z = x\n}\nreturn 7\n",
     "927", true},
    {"plan: hand back at an else if",
     "string proc t()\nvars a\na = g(1) * 100 + g(2) * 10 + g(3)\nreturn a\n"
     "proc g(x)\nif x < 2\n  return 1\nelse if :x == 2\n  return 2\nelse\n  return 3\n",
     "123", true},
    {"plan: nested chains in braces",
     "string proc t()\nvars a\na = h(1) * 1000 + h(2) * 100 + h(3) * 10 + h(4)\nreturn a\n"
     "proc h(x)\nif x > 2\n{\n  if x == 3\n  {\n    return 3\n  }\n  else\n    return 4\n}\nelse\n{\n"
     "  if x < 2\n    return 1\n}\nreturn 2\n",
     "1234", true},
    {"plan: calling an unplanned procedure and back",
     "string proc t()\nvars a\na = p(6)\nreturn a\nproc p(n)\nif n < 1\n  return 0\nreturn q(n - 1) + 1\n"
     "proc q(n)\nvars k\nk = n\nreturn p(k)\n",
     "6", true},
    {"plan: argument text that is no number",
     "string proc t()\nvars a, b\nb = \"abc\"\na = f(b) * 10 + f(1 * 1)\nreturn a\nproc f(x)\nif x < 2\n  return 1\n"
     "return 2\n",
     nullptr, true},
    {"plan: string procedure after a call",
     "vars made\nmade = 0\nstring proc t()\nvars a, r(20)\na = f(3)\ncat r a \" \" made\nreturn r\n"
     "proc f(n)\nif n < 1\n  return 0\nreturn g(n - 1) + s(n * 2)\n"
     "proc g(n)\nif n < 0\n  return 0\nmade = made + 1\nreturn n\nstring proc s(x)\nreturn x\n",
     nullptr, true},
    {"plan: mutual recursion",
     "string proc t()\nvars a\na = ev(10) * 10 + od(7)\nreturn a\nproc ev(n)\nif n == 0\n  return 1\n"
     "return od(n - 1)\nproc od(n)\nif n == 0\n  return 0\nreturn ev(n - 1)\n",
     "11", true},
    {"plan: division by zero before a call",
     "string proc t()\nvars a\na = f(2)\nreturn a\nproc f(n)\nif n < 1\n  return 0\n"
     "return 10 / (n - 2) + f(n - 1)\n",
     nullptr, true},
    {"plan: division by zero after a call",
     "string proc t()\nvars a\na = f(2)\nreturn a\nproc f(n)\nif n < 1\n  return 0\n"
     "return f(n - 1) + 10 / (n - 2)\n",
     nullptr, true},
    {"plan: double procedure",
     "string proc t()\nvars a\na = h(3)\nreturn a\ndouble proc h(x)\nif x < 1\n  return 0.5\n"
     "return h(x - 1) + x / 4\n",
     "2", true},
    {"plan: fraction returned by a whole procedure",
     "string proc t()\nvars a\na = r(2) * 64\nreturn a\nproc r(n)\nif n < 1\n  return 1\nreturn r(n - 1) / 4\n",
     nullptr, true},
    {"plan: module variable read with and without calls",
     "vars m\nm = 3\nstring proc t()\nvars a\na = f(5)\nreturn a\nproc f(n)\nif n < m\n  return n\n"
     "return f(n - 1) + m\n",
     "11", true},
    {"plan: fewer arguments than parameters",
     "string proc t()\nvars a\na = f(4 * 1)\nreturn a\nproc f(x, y)\nif y < 1\n  return x\nreturn y\n", nullptr,
     true},
    {"plan: no return",
     "string proc t()\nvars a\na = f(4 * 1) + 1\nreturn a\nproc f(x)\nif x < 1\n  return 9\n", "1", true},
    {"plan: two procedures called with computed arguments",
     "string proc t()\nvars a\na = p(2)\nreturn a\nproc p(n)\nif n < 1\n  return 0\n"
     "return a(n * 2) * 100 + b(n + 1) * 10 + a(n - n)\nproc a(x)\nreturn x + 1\nproc b(x)\nreturn x * 3\n",
     "591", true},
    {"plan: first if returning a fraction",
     "string proc t()\nvars a\na = f(1 * 1) * 8 + f(9 * 1) + f(2 * 1)\nreturn a\n"
     "proc f(x)\nif x < 5\n  return x / 4\nreturn 3\n",
     nullptr, true},
    {"plan: first if returning a text",
     "string proc t()\nvars a, b\nb = \"abc\"\na = f(1 * 1, b) + f(7 * 1, b)\nreturn a\n"
     "proc f(x, y)\nif x < 5\n  return y\nreturn 3\n",
     nullptr, true},
    {"plan: first if on a text",
     "string proc t()\nvars a, b\nb = \"abc\"\na = f(b) * 10 + f(1 * 1)\nreturn a\n"
     "proc f(x)\nif x == \"abc\"\n  return 5\nreturn 2\n",
     "52", true},
    /* A plan's call leaves whole-number arguments as numbers: each row reads
       their texts another way. */
    {"plan: arguments read by colon expansion",
     "vars m(40)\nstring proc t()\nvars a\na = p(2)\ncat m m \" \" a\nreturn m\n"
     "proc p(n)\nif n < 1\n  return 0\nreturn g(n * 3, 0 - n) + p(n - 1)\n"
     "proc g(x, y)\ncat m m \":x,:y;\"\nreturn x * 2 + y\n",
     "6,-2;3,-1; 15", true},
    {"plan: argument read by a form and a declaration",
     "string proc t()\nvars a\na = p(2)\nreturn a\nproc p(n)\nif n < 1\n  return 0\n"
     "return g(n * -111) + p(n - 1)\nproc g(x)\nif @length(x) > 3\n{\n  vars y\n  y = x\n  return @length(y) * 1000 + x\n}\n"
     "return 1\n",
     "7667", true},
    {"plan: argument lengths of one to three digits and a sign",
     "string proc t()\nvars a\na = p(3)\nreturn a\nproc p(n)\nif n < 1\n  return 0\n"
     "return g(n * 4) * 100 + g(n * 40) * 10 + g(n * -4) + p(n - 1) * 1000\nproc g(x)\nreturn @length(x)\n",
     "122122233", true},
    {"plan: argument read by parms",
     "string proc t()\nvars a\na = p(2)\nreturn a\nproc p(n)\nif n < 1\n  return 0\n"
     "return g(n * 12, n + 30) + p(n - 1)\nproc g(x, k)\nvars y\nparms y\nreturn x * 100 + y\n",
     "3636", true},
    {"plan: argument longer than the parameter",
     "string proc t()\nvars a\na = p(2)\nreturn a\nproc p(n)\nif n < 1\n  return 0\n"
     "return f(n * 12345) + p(n - 1)\nproc f(x(3))\nreturn x\n",
     "369", true},
    {"plan: real and large arguments",
     "string proc t()\nvars a\na = p(3)\nreturn a\nproc p(n)\nif n < 1\n  return 0\n"
     "return g(n / 2, n * 1000000000) + p(n - 1)\nproc g(x, y)\nreturn @length(x) * 100 + @length(y)\n",
     "730", true},
    {"plan: more arguments than parameters",
     "string proc t()\nvars a\na = p(2)\nreturn a\nproc p(n)\nif n < 1\n  return 0\n"
     "return g(n * 5, n - 7) + p(n - 1)\nproc g(x)\nvars y, z\nparms y, z\nreturn x * 10 + z\n",
     "139", true},
    /* Pure numeric runs: each row either runs whole without frames or is
       given up somewhere, and must come out as the plans make it. */
    {"pure: division by zero deep inside",
     "string proc t()\nvars a\na = f(5)\nreturn a\nproc f(n)\nif n < 1\n  return 10 / n\nreturn f(n - 1) + 1\n", nullptr,
     true},
    {"pure: argument that is no whole number",
     "string proc t()\nvars a\na = h(3)\nreturn a\nproc h(n)\nif n < 1\n  return 1\nreturn h(n - 1) + h(n / 4)\n", "4",
     true},
    {"pure: a fraction as argument",
     "string proc t()\nvars a\na = h(2)\nreturn a\ndouble proc h(x)\nif x < 1\n  return (x * 3 - 2) * 1000000\n"
     "return h(x / 3)\n",
     nullptr, true},
    {"pure: division by zero in a double procedure",
     "string proc t()\nvars a\na = d(3)\nreturn a\ndouble proc d(n)\nif n < 1\n  return 1 / (n * 1)\n"
     "return d(n - 1) + 1\n",
     nullptr, true},
    {"pure: calling a planned procedure that reads a module variable",
     "vars m\nm = 2\nstring proc t()\nvars a\na = p(5)\nreturn a\nproc p(n)\nif n < 1\n  return 0\n"
     "return q(n - 1) + 1\nproc q(n)\nif n < m\n  return n\nreturn p(n - 1) * 2\n",
     "7", true},
    {"pure: a parameter the inner call does not give",
     "string proc t()\nvars a\na = f(3, 5)\nreturn a\nproc f(x, y)\nif x < 1\n  return y\n"
     "return 0 * (1 + (2 + 3)) + f(x - 1)\n",
     nullptr, true},
    {"pure: negative zero as argument",
     "string proc t()\nvars a\na = z(1)\nreturn a\ndouble proc z(x)\nif x > 0\n  return z(x * 0 * -1)\n"
     "return x * -1\n",
     nullptr, true},
    {"pure: a whole result out of range",
     "string proc t()\nvars a\na = g(3)\nreturn a\nproc g(n)\nif n < 1\n  return 2000000000\n"
     "return g(n - 1) * 2 - 1900000000\n",
     nullptr, true},
    {"pure: nested chains, blocks and an else",
     "string proc t()\nvars a\na = c(7) * 100 + c(2)\nreturn a\nproc c(n)\nif n > 5\n{\n  if n == 6\n    return 1\n"
     "  else if n == 7\n  {\n    return c(n - 2) + 10\n  }\n}\nelse\n{\n  if n < 3\n    return n * 2\n}\n"
     "return c(n - 1) + 1\n",
     "1704", true},
    {"pure: four arguments",
     "string proc t()\nvars a\na = s(3, 0, 0, 7)\nreturn a\nproc s(n, a, b, c)\nif n < 1\n"
     "  return a * 100 + b * 10 + c\nreturn s(n - 1, a + 1, b - 1, c + 1)\n",
     "280", true},
    {"pure: four long arguments",
     "string proc t()\nvars a\na = s(2, 0, 0, 7)\nreturn a\nproc s(n, a, b, c)\nif n < 1\n"
     "  return a + b + c\nreturn s(n - 1, a + 1000000000, b - 1000000000, c - 1000000000)\n",
     "-1999999993", true},
    /* Locals in pure runs: each row runs pure or gives up somewhere. */
    {"pure: a local read before it is assigned",
     "string proc t()\nvars a\na = f(3)\nreturn a\nproc f(n)\nvars r\nif n < 1\n  return r + 1\n"
     "r = f(n - 1) + 1\nreturn r\n",
     nullptr, true},
    {"pure: a fraction stored in a local",
     "string proc t()\nvars a\na = f(4)\nreturn a\nproc f(n)\nvars r\nif n < 1\n  return 0\n"
     "r = n / 3\nreturn f(n - 1) + r * 3\n",
     nullptr, true},
    {"pure: a local too large to be stored as digits",
     "string proc t()\nvars a\na = f(2)\nreturn a\ndouble proc f(n)\nvars r\nif n < 1\n  return 1\n"
     "r = n * 1000000000 * 1000000\nreturn f(n - 1) + r / 1000000000000000\n",
     "4", true},
    {"pure: a local named as a called procedure",
     "string proc t()\nvars a\na = f(2)\nreturn a\nproc f(n)\nvars g\ng = n * 11\nif n < 1\n  return 0\n"
     "return f(n - 1) + g(1, 1)\nproc g(x, y)\nreturn 1000\n",
     "3", true},
    {"pure: a local of a parameter's name",
     "string proc t()\nvars a\na = f(2)\nreturn a\nproc f(n)\nvars n\nn = 5\nreturn n\n", "5", true},
    {"pure: a negative zero stored in a local",
     "string proc t()\nvars a\na = z(1)\nreturn a\ndouble proc z(x)\nvars r\nif x < 1\n  return 7\n"
     "r = x * 0 * -1\nreturn (z(x - 1) + r) * -1\n",
     nullptr, true},
    {"pure: locals in a caller and its callee",
     "string proc t()\nvars a\na = f(3)\nreturn a\nproc f(n)\nvars r\nif n < 1\n  return 0\n"
     "r = n * 10\nreturn g(n) + f(n - 1) + r\nproc g(k)\nvars q\nq = k + 100\nreturn q\n",
     "366", true},
    {"pure: a procedure ending without a return",
     "string proc t()\nvars a\na = e(3)\nreturn a\nproc e(n)\nif n > 0\n  return e(n - 1) + 5\n", "15", true},
    /* Each callee's locals made afresh: the second finds none of the
       first's text, and its shorter locals cut what is stored. */
    {"string procedures' locals made afresh",
     "string proc t()\nvars a(40), b(40)\na = j3(\"alpha\", \"beta\", \"gamma\")\nb = k2(a)\nreturn a ## \"|\" ## b\n"
     "string proc j3(x, y, z)\nvars r(60)\ncat r x \"-\" y \"-\" z\nreturn r\n"
     "string proc k2(s)\nvars q(4), e(60)\ncat q s\nreturn q ## \"/\" ## e ## \"/\"\n",
     "alpha-beta-gamma|alph//", true},
    {"a local given a substring of itself",
     "string proc t()\nvars a(20)\na = p(\"abcdef\")\nreturn a\nstring proc p(s)\nvars w(9)\nw = s\nw = w(2, 3)\n"
     "cat w w w(1, 1)\nreturn w\n",
     "bcdb", true},
};

class QplCallCases : public QplFormsTest, public ::testing::WithParamInterface<CallCase> {
  protected:
    std::pair<std::string, std::vector<std::string>> run_with(bool forms, long *calls)
    {
        FormsOutcome out = run_forms(GetParam().text, "t", forms);
        *calls = out.calls;
        return {out.result, out.shown};
    }
};

TEST_P(QplCallCases, CallsFromFormsGiveWhatTheCalculatorGives)
{
    const CallCase &c = GetParam();
    long slow_calls = 0, fast_calls = 0;
    auto slow = run_with(false, &slow_calls);
    auto fast = run_with(true, &fast_calls);
    EXPECT_EQ(slow_calls, 0);
    EXPECT_EQ(fast, slow);
    if (c.expected) {
        EXPECT_EQ(fast.first, c.expected);
    }
    EXPECT_EQ(fast_calls > 0, c.calls);

}

/* A pure numeric run gives what the plans give: result, messages and
   the counters of forms, calls and plans. */
TEST_P(QplCallCases, PureRunsGiveWhatPlansGive)
{
    pure_ = false;
    FormsOutcome planned = run_forms(GetParam().text, "t", true);
    pure_ = true;
    FormsOutcome pure = run_forms(GetParam().text, "t", true);
    EXPECT_EQ(planned.pure, 0);
    EXPECT_EQ(pure.result, planned.result);
    EXPECT_EQ(pure.shown, planned.shown);
    EXPECT_EQ(pure.runs, planned.runs);
    EXPECT_EQ(pure.calls, planned.calls);
    EXPECT_EQ(pure.plans, planned.plans);
}

INSTANTIATE_TEST_SUITE_P(Programs, QplCallCases, ::testing::ValuesIn(call_cases), forms_row_name<CallCase>);
} // namespace
/* A read-only local data block's screen refuses stores into variables as
   well: the forms store nothing the calculator would not. */
TEST_F(QplFastCalls, StoresRefusedUnderAReadOnlyBlockAsByTheCalculator)
{
    const std::string text = "string proc t()\nvars a(20), n\nn = 0\na = \"x\"\ncat a a \"y\"\na = j(a)\n"
                             "return a ## n\nstring proc j(s)\nvars r(9)\ncat r s \"-\"\nreturn r\n";
    auto open = run(text, "t", true);
    EXPECT_EQ(open.first, "xy-0");
    SCREEN_REC *screen = model().current_screen;
    ASSERT_NE(screen, nullptr);
    screen->flags |= SF_LDB | SF_LDB_READ_ONLY;
    auto slow = run(text, "t", false);
    auto fast = run(text, "t", true);
    screen->flags &= ~(SF_LDB | SF_LDB_READ_ONLY);
    EXPECT_EQ(fast, slow);
    EXPECT_NE(fast.first, open.first);
}

/* A planned condition whose sub-expressions overflow to an unordered
   number compares as the forms and the calculator compare it. */
TEST_F(QplFastCalls, APlannedComparisonOfUnorderedNumbers)
{
    std::string product = "m";
    for (int k = 1; k < 32; ++k)
        product += " * m";
    std::string text = "vars m\nm = 10000000000\nstring proc t()\nvars a\na = f(1 * 1)\nreturn a\nproc f(x)\nif " +
                       product + " - " + product + " == 0\n  return 1\nreturn 2\n";
    auto fast = run(text, "t", true);
    EXPECT_EQ(qpl_form_state().plans, 2);
    auto slow = run(text, "t", false);
    EXPECT_EQ(fast, slow);
}

/* A NaN is unequal to every number and neither less nor greater, compared
   as sub-expressions and in a plan, with the forms and pure runs on or
   off (m to the 32nd overflows; its difference with itself is a NaN). */
TEST_F(QplFastCalls, ANaNComparesUnequalAndUnordered)
{
    std::string product = "m";
    for (int k = 1; k < 32; ++k)
        product += " * m";
    const std::string nan = product + " - " + product;
    const char *ops[] = {"==", "!=", "<", "<=", ">", ">="};
    std::string text = "vars m\nm = 10000000000\nstring proc t()\nvars q(9), s\nq = \"\"\ns = 9\n";
    std::string procs;
    for (int k = 0; k < 6; ++k) {
        std::string op = ops[k], name = "c" + std::to_string(k);
        text += "if " + nan + " " + op + " 0 * 1\n  q = q ## \"1\"\nelse\n  q = q ## \"0\"\n";
        text += "s = s * 10 + " + name + "(1 * 1)\n";
        procs += "proc " + name + "(x)\nif " + nan + " " + op + " x - 1\n  return 1\nreturn 0\n";
    }
    text += "return q ## \"/\" ## s\n" + procs;
    for (int k = 0; k < 4; ++k) {
        pure_ = k & 1;
        FormsOutcome out = run_forms(text, "t", k & 2);
        EXPECT_EQ(out.result, "010000/9010000") << "pure " << (k & 1) << " forms " << (k & 2);
        EXPECT_TRUE(out.shown.empty());
    }
}

namespace {
/* What a called procedure changes under a running plan, through functions
   the test installs; each is undone before the next run. */
int places_set(int places)
{
    sm_option(DECIMAL_PLACES, places);
    return 0;
}
char places_row[] = "places_set(i)";

int hook_heard = 0;
int hook_set()
{
    qpl_debugger_hook_cell() = [](int event_class, int, void *, intptr_t) {
        hook_heard += event_class == 12;
        return 0;
    };
    return 0;
}
char hook_row[] = "hook_set()";

void changers_install()
{
    FNC_ENTRY rows[] = {{places_row, reinterpret_cast<sm_func_t>(places_set), 0, CALL_PROTO, 0, 0},
                        {hook_row, reinterpret_cast<sm_func_t>(hook_set), 0, CALL_PROTO, 0, 0}};
    int count = 2;
    sm_install(LIST_PROTO, rows, &count);
}

void changers_undo()
{
    sm_option(DECIMAL_PLACES, PRECISION_ANY);
    qpl_debugger_hook_cell() = nullptr;
}

struct ChangeCase {
    const char *name;
    const char *text; /* a module with "string proc t()"; its procedure c makes the change */
    const char *expected;
};

/* In each, p's plan calls g before and after c changes how its argument
   reads, within one run of the plan and in the next run. */
const ChangeCase change_cases[] = {
    {"decimal places",
     "string proc t()\nvars a\na = p(2)\nreturn a\nproc p(n)\nif n < 1\n  return 0\n"
     "return g(n * 3) + c(n * 1) + g(n * 3) * 10 + p(n - 1) * 100\n"
     "proc g(x)\nreturn @length(x)\nproc c(n)\nif n == 2\n  call places_set(2)\nreturn 0\n",
     "4441"},
    /* One place: the model's formatter writes whole reals as "6.0". */
    {"one decimal place",
     "string proc t()\nvars a\na = p(2)\nreturn a\nproc p(n)\nif n < 1\n  return 0\n"
     "return g(n * 3) + c(n * 1) + g(n * 3) * 10 + p(n - 1) * 100\n"
     "proc g(x)\nreturn @length(x)\nproc c(n)\nif n == 2\n  call places_set(1)\nreturn 0\n",
     "3331"},
    {"debugger hook",
     "string proc t()\nvars a\na = p(2)\nreturn a\nproc p(n)\nif n < 1\n  return 0\n"
     "return g(n * 3) + c(n * 1) + g(n * 3) * 10 + p(n - 1) * 100\n"
     "proc g(x)\nreturn @length(x)\nproc c(n)\nif n == 2\n  call hook_set()\nreturn 0\n",
     "1111"},
};

class QplChangeCases : public QplFormsTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(QplChangeCases, AChangeMadeByACalledProcedureIsSeenByTheNextCall)
{
    const ChangeCase &c = GetParam();
    changers_install();
    FormsOutcome out[2];
    int heard[2] = {};
    for (int forms = 0; forms < 2; ++forms) {
        hook_heard = 0;
        out[forms] = run_forms(c.text, "t", forms == 1);
        heard[forms] = hook_heard;
        changers_undo();
    }
    EXPECT_EQ(out[1].result, c.expected);
    EXPECT_EQ(out[1].result, out[0].result);
    EXPECT_EQ(out[1].shown, out[0].shown);
    /* The plan made the calls before the change itself. */
    EXPECT_GT(out[1].calls, 0);
    EXPECT_EQ(heard[1], heard[0]);
}

INSTANTIATE_TEST_SUITE_P(Programs, QplChangeCases, ::testing::ValuesIn(change_cases), forms_row_name<ChangeCase>);
} // namespace

/* Between two runs the newest public module goes: the same planned call
   site reaches the older procedure, with its own parameter, in the second
   run. */
TEST_F(QplFastCalls, APlannedCallSiteFindsItsNewTargetInTheNextRun)
{
    std::string older = file("older", "proc who(y)\nreturn y + 1\n");
    std::string newer = file("newer", "proc who(x)\nreturn x + 2\n");
    ASSERT_EQ(sm_qplpublic(older.c_str()), 0);
    ASSERT_EQ(sm_qplpublic(newer.c_str()), 0);
    module("proc p(n)\nif n < 1\n  return 0\nreturn who(n * 1) * 10 + p(n - 1)\n"
           "proc t()\nvars a\na = p(2)\nreturn a\n");
    qpl_form_state() = FormState{};
    EXPECT_EQ(sm_qplcall("t"), 4 * 10 + 3 * 10);
    long plans = qpl_form_state().plans;
    EXPECT_GT(plans, 2);
    ASSERT_EQ(sm_qplunload(newer.c_str()), 0);
    EXPECT_EQ(sm_qplcall("t"), 3 * 10 + 2 * 10);
    EXPECT_EQ(qpl_form_state().plans, 2 * plans);
    sm_qplunload(older.c_str());
}

/* A parameter list no form takes (a name given twice) is bound by its
   handler, and the rest of the procedure still runs by its plan. */
TEST_F(QplFastCalls, AProcedureOfItsParameterListAloneRunsByThePlan)
{
    const char *text = "string proc t()\nvars r\nr = p(3) + 1\nreturn r\nproc p(a)\n";
    FormsOutcome slow = run_forms(text, "t", false);
    FormsOutcome fast = run_forms(text, "t", true);
    EXPECT_EQ(slow.result, "1"); /* p answers its untouched 0 */
    EXPECT_EQ(fast.result, slow.result);
    EXPECT_TRUE(fast.shown.empty());
    EXPECT_EQ(fast.plans, 2); /* t and p */
    EXPECT_EQ(slow.handled, 2);
}

TEST_F(QplFastCalls, AParameterListNoFormTakesRunsByThePlan)
{
    const char *text = "string proc t()\nvars r\nr = p(3, 4)\nreturn r\n"
                       "proc p(a, a)\nvars n\nn = a * 2\nif n > 7\n  return n + 1\nreturn n\n";
    FormsOutcome slow = run_forms(text, "t", false);
    FormsOutcome fast = run_forms(text, "t", true);
    EXPECT_EQ(slow.result, "9"); /* the second a is bound */
    EXPECT_EQ(fast.result, slow.result);
    EXPECT_TRUE(fast.shown.empty());
    EXPECT_EQ(fast.plans, 2); /* t and p */
    EXPECT_EQ(slow.handled, 2);
}
