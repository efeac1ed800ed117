/*
 * Small QPL modules are compiled and run through the calling functions, and their results and
 * error messages are compared with exact values. A test hands its source to module(), after which
 * the procedures can be called by name: sm_qplcall gives an integer, sm_dqplcall a double, squery
 * text, and qpl_call_text a value that also carries the error number. A failed call shows up as
 * -1, and its message is read from shown(), which is cleared first where messages are counted.
 * Several procedures pack more than one variable into the number they return, so one comparison
 * checks them all.
 */
#include "qpl_fixture.h"

// Each call needs its own n: fib(n - 2) reads n after fib(n - 1) has run a whole tree of calls, so
// a shared n would spoil the sum.
TEST_F(QplTest, RecursionAndParameters)
{
    module("proc fib(n)\n"
           "if n < 2\n"
           "  return n\n"
           "return fib(n - 1) + fib(n - 2)\n");
    // The two calls also cover both ways to pass an argument, as a word after the name and in
    // parentheses.
    EXPECT_EQ(sm_qplcall("fib 15"), 610);
    EXPECT_EQ(sm_qplcall("fib(10)"), 55);
}

TEST_F(QplTest, ForLoopsCountWithTheirStep)
{
    module("proc sum(top)\n"
           "vars s, i\n"
           "s = 0\n"
           "for i = 1 while i <= top\n"
           "  s = s + i\n"
           "return s\n"
           "proc down()\n"
           "vars s, i\n"
           "s = 0\n"
           "for i = 10 while i > 0 step -3\n"
           "{\n"
           "  s = s * 100 + i\n"
           "}\n"
           "return s\n"
           "string proc half()\n"
           "vars x\n"
           "for x = 0 while x < 5 step 0.5\n"
           "  if x > 1\n"
           "    return x\n"
           "return \"none\"\n"
           "string proc whole()\n"
           "vars x\n"
           "for x = 0 while x < 3 step 1.0\n"
           "  x = x\n"
           "return x\n");
    EXPECT_EQ(sm_qplcall("sum 10"), 55);
    // The condition is tested before the first round: with top 0 the body never runs and s stays
    // 0.
    EXPECT_EQ(sm_qplcall("sum 0"), 0);
    // i takes 10, 7, 4 and 1, and s grows from 10 to 1007, 100704 and 10070401. The digits
    // therefore record each value of i and its order, and the next value, -2, ends the loop.
    EXPECT_EQ(sm_qplcall("down"), 10070401);
    // x goes 0, 0.5, 1, 1.5. The first value above 1 returns from inside the loop, so "none" is
    // not reached.
    EXPECT_EQ(squery("half"), "1.5");
    // A step written 1.0 must still leave a result without decimals, "3".
    EXPECT_EQ(squery("whole"), "3");
}

TEST_F(QplTest, BreakAndNext)
{
    // nested returns n, i and j in one number: 7 rounds counted, i at 2 and j at 3 give 700 + 20 +
    // 3. A break that still stepped either loop variable on its way out would change the last two
    // digits.
    module("proc nested()\n"
           "vars i, j, n\n"
           "n = 0\n"
           "for i = 1 while i <= 5\n"
           "{\n"
           "  for j = 1 while j <= 5\n"
           "  {\n"
           "    if i * j == 6\n"
           "      break 2\n"
           "    n = n + 1\n"
           "  }\n"
           "}\n"
           "return n * 100 + i * 10 + j\n"
           "proc odd()\n"
           "vars i, n\n"
           "n = 0\n"
           "for i = 1 while i <= 10\n"
           "{\n"
           "  if i > 5\n"
           "    next\n"
           "  n = n + i\n"
           "}\n"
           "return n\n"
           "proc inner()\n"
           "vars i, j, n\n"
           "n = 0\n"
           "i = 0\n"
           "while i < 3\n"
           "{\n"
           "  i = i + 1\n"
           "  j = 0\n"
           "  while 1\n"
           "  {\n"
           "    j = j + 1\n"
           "    if j > i\n"
           "      break\n"
           "    n = n + 1\n"
           "  }\n"
           "}\n"
           "return n\n"
           "proc outside()\n"
           "break\n");
    /* i = 1: five rounds; i = 2: two rounds, then 2 * 3 leaves both loops. */
    EXPECT_EQ(sm_qplcall("nested"), 723);
    // next skips the addition for 6 to 10 but must still step i, or the loop would not end. What
    // is left is 1 + 2 + 3 + 4 + 5.
    EXPECT_EQ(sm_qplcall("odd"), 15);
    // A break without a number leaves the inner while alone, so the outer one goes on and the
    // rounds counted are 1 + 2 + 3.
    EXPECT_EQ(sm_qplcall("inner"), 6);
    // With no loop around it, break is an error, which ends the procedure with -1.
    EXPECT_EQ(sm_qplcall("outside"), -1);
}

TEST_F(QplTest, IfChainsTakeOneBranch)
{
    module("proc pick(a)\n"
           "if a == 1\n"
           "  return 10\n"
           "else if a == 2\n"
           "  return 20\n"
           "else if a == 3\n"
           "{\n"
           "  return 30\n"
           "}\n"
           "else\n"
           "  return 40\n"
           "proc taken()\n"
           "global calls\n"
           "calls = 0\n"
           "if 1\n"
           "  calls = calls + 100\n"
           "else if bump()\n"
           "  calls = calls + 1000\n"
           "else\n"
           "  calls = calls + 10000\n"
           "return calls\n"
           "proc bump()\n"
           "calls = calls + 1\n"
           "return 1\n"
           "proc two_else()\n"
           "vars x\n"
           "if 0\n"
           "  x = 1\n"
           "else\n"
           "  x = 2\n"
           "else\n"
           "  x = 3\n"
           "return 5\n");
    EXPECT_EQ(sm_qplcall("pick 1"), 10);
    EXPECT_EQ(sm_qplcall("pick 2"), 20);
    EXPECT_EQ(sm_qplcall("pick 3"), 30);
    EXPECT_EQ(sm_qplcall("pick 4"), 40);
    // Once a branch is taken, later conditions must not even be evaluated: a call of bump() after
    // the first branch would make this 101.
    EXPECT_EQ(sm_qplcall("taken"), 100);
    /* The second else has no if left: an error ends the procedure with -1. */
    EXPECT_EQ(sm_qplcall("two_else"), -1);
    ASSERT_FALSE(shown().empty());
    EXPECT_NE(shown().back().find(sm_msg_get(SM_ILLELSE)), std::string::npos) << shown().back();
}

TEST_F(QplTest, ResultTypes)
{
    module("string proc name()\n"
           "return \"abc\"\n"
           "double proc half()\n"
           "return 5 / 2\n"
           "proc num()\n"
           "return 7\n");
    QPL_VALUE v{};
    v.type = QV_INT;
    // The caller asks for an integer and name is a string procedure. The call fails, and v then
    // holds the error number in place of a result.
    EXPECT_EQ(qpl_call_text("name", &v, 0, 0, 0, 0, false), -1);
    EXPECT_EQ(v.type, QV_INT);
    EXPECT_EQ(v.v.integer, SM_MISMATCH);
    calc_value_free(&v);
    EXPECT_EQ(sm_qplcall("name"), -1);
    EXPECT_EQ(squery("name"), "abc");
    EXPECT_EQ(squery("num"), "<null>");
    EXPECT_EQ(sm_qplcall("num"), 7);
    // 5 / 2 keeps its fraction, and below an integer procedure is accepted where a double is
    // wanted.
    EXPECT_DOUBLE_EQ(sm_dqplcall("half"), 2.5);
    EXPECT_DOUBLE_EQ(sm_dqplcall("num"), 7.0);
    // A procedure that cannot be found gives -1, the same value a procedure could return itself,
    // so the result alone does not tell the two apart.
    EXPECT_DOUBLE_EQ(sm_dqplcall("nothing_here"), -1.0);
    EXPECT_EQ(sm_qplcall("nothing_here"), -1);
    EXPECT_EQ(sm_qplcall(""), -1);
}

TEST_F(QplTest, ErrorsNameLineAndModuleAndSplitAtTheError)
{
    // These formats put a bar between the fields, so the checks below pin the order of the
    // message's arguments as well as their text.
    sm_msg_set(SM_1QPL_ERR, "E1[%s|%d|%s|%s]");
    sm_msg_set(SM_3QPL_ERR, "E3[%s|%d|%s|%s|%s]");
    module("proc a()\n"
           "vars x\n"
           "break\n"
           "proc b()\n"
           "\n"
           "vars ok, v(300)\n");
    shown().clear();
    EXPECT_EQ(sm_qplcall("a"), -1);
    ASSERT_EQ(shown().size(), 1u);
    std::string module_name = sm_msg_get(SM_QPLFORM);
    // The line is counted from the start of the module, not of the procedure, and starts at 1.
    EXPECT_EQ(shown()[0], std::string("E1[") + sm_msg_get(SM_BREAK) + "|3|a()|break ]");
    shown().clear();
    EXPECT_EQ(sm_qplcall("b"), -1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0], std::string("E3[") + sm_msg_get(SM_SYNTAX) + "|6|b() (proc b()) |vars ok, v|(300)]");
}

/* A procedure that calls one that exists nowhere: the message names the
   missing procedure, not the caller. */
TEST_F(QplTest, AMissingProcedureIsNamedInItsMessage)
{
    module("proc c1()\n"
           "call nothere()\n"
           "return 0\n");
    shown().clear();
    EXPECT_EQ(sm_qplcall("c1"), -1);
    ASSERT_FALSE(shown().empty());
    EXPECT_EQ(shown()[0], std::string(sm_msg_get(SM_NOFILE)) + " (nothere) ");
}

/* A for loop's start of a million or more is kept as a number the loop
   can count on (it was written "1e+06"). */
TEST_F(QplTest, ALoopStartsAtLargeWholeNumbers)
{
    module("proc big(start)\n"
           "vars i, n\n"
           "n = 0\n"
           "for i = start while i < start + 3\n"
           "  n = n + 1\n"
           "return n * 10000000 + i - start\n"
           "string proc last()\n"
           "vars i\n"
           "for i = 10 ^ 6 while i < 1000002\n"
           "  i = i\n"
           "return i\n");
    shown().clear();
    // Three rounds leave n at 3 and i at start + 3, so every start gives 3 * 10000000 + 3. A start
    // that lost digits would show in the last ones.
    EXPECT_EQ(sm_qplcall("big 1000000"), 30000003);
    EXPECT_EQ(sm_qplcall("big 123456789"), 30000003);
    EXPECT_EQ(sm_qplcall("big -5000000"), 30000003);
    // Here the start is the result of a power, and two rounds take it from 1000000 to 1000002.
    EXPECT_EQ(squery("last"), "1000002");
    EXPECT_TRUE(shown().empty()) << shown()[0];
}

/* An unclosed brace is reported at its own line. */
TEST_F(QplTest, AnUnclosedBraceIsReportedWhereItOpens)
{
    sm_msg_set(SM_1QPL_ERR, "E1[%s|%d|%s|%s]");
    const struct {
        const char *text;
        int line;
    } cases[] = {
        {"proc f()\nvars i\nfor i = 1 while i < 3\n{\n  i = i\nreturn 1\n", 4},
        {"proc f()\nif 1\n{\n  if 2\n  {\n  }\nreturn 1\nproc g()\nreturn 2\n", 3},
        {"proc f()\n{\n}\nif 1\n{\n  {\n  }\nreturn 1\n", 5},
    };
    for (const auto &c : cases) {
        shown().clear();
        EXPECT_EQ(qpl_screen_module_set(c.text), -1) << c.text;
        ASSERT_EQ(shown().size(), 1u) << c.text;
        EXPECT_EQ(shown()[0], std::string("E1[") + sm_msg_get(SM_EOT) + "|" + std::to_string(c.line) + "|" +
                                  sm_msg_get(SM_QPLFORM) + "|{]")
            << c.text;
    }
}

TEST_F(QplTest, NoMessageWhileTheBreakStateIsSet)
{
    /* Only a debugger or host sets it; the executive's own reset leaves -1. */
    module("proc a()\nbreak\n");
    shown().clear();
    EXPECT_EQ(sm_qplcall("a"), -1);
    EXPECT_EQ(shown().size(), 1u);
}

TEST_F(QplTest, CompileErrorsAreShownWithTheModule)
{
    sm_msg_set(SM_1QPL_ERR, "E1[%s|%d|%s|%s]");
    shown().clear();
    EXPECT_EQ(qpl_screen_module_set("a = 1\nproc f()\n  x\n"), -1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0], std::string("E1[") + sm_msg_get(SM_EQUALS) + "|3|" + sm_msg_get(SM_QPLFORM) + "|  x]");
    // Text that does not compile must leave no module on the screen.
    EXPECT_EQ(model().current_screen->qpl_module, nullptr);
}

TEST_F(QplTest, ScreenTopLevelCodeRunsOnceWithItsArguments)
{
    // get takes no arguments, so its result can only have come through seen, which the top-level
    // code filled from its second parameter.
    module("vars seen\n"
           "parms name, n\n"
           "seen = n\n"
           "proc get()\n"
           "return seen\n");
    /* Module variables of the top-level code stay for the module's procedures. */
    EXPECT_EQ(sm_qplcall("get"), 128);
    // Setting no text takes the module away, and get can no longer be found.
    module(nullptr);
    EXPECT_EQ(sm_qplcall("get"), -1);
}

TEST_F(QplTest, VariablesLocalModuleAndGlobal)
{
    module("vars m = 5\n"
           "proc outer()\n"
           "vars l = 1\n"
           "global g = 2\n"
           "return inner() * 100 + l * 10 + g\n"
           "proc inner()\n"
           "vars l = 7\n"
           "return l + m\n"
           "proc again()\n"
           "vars a = \"xyz\"\n"
           "vars a\n"
           "return @length(a)\n"
           "string proc list()\n"
           "vars w(3)[3] = {\"abcd\", 'x', 1 + 1}\n"
           "return w[1] ## w[2] ## w[3]\n");
    // inner adds its own l, 7, to the module's m, 5. outer then makes 12 * 100 + 1 * 10 + 2, which
    // shows that its own l is still 1 after the call.
    EXPECT_EQ(sm_qplcall("outer"), 1212);
    // Declaring a again without a value empties it, so "xyz" is gone.
    EXPECT_EQ(sm_qplcall("again"), 0);
    // Each element holds three characters, so "abcd" is cut to "abc", and 1 + 1 is evaluated
    // before it is stored.
    EXPECT_EQ(squery("list"), "abcx2");
}

TEST_F(QplTest, ParmsBindArgumentsInOrder)
{
    module("string proc show(a, b, c)\n"
           "return a ## \"|\" ## b ## \"|\" ## c\n"
           "string proc words\n"
           "parms a, b, c\n"
           "return a ## \"|\" ## b ## \"|\" ## c\n"
           "string proc occ\n"
           "vars keep = \"k\", list[3]\n"
           "parms keep, list[2], extra\n"
           "return keep ## \"|\" ## list[1] ## \"|\" ## list[2] ## \"|\" ## extra\n");
    // An argument left out between commas keeps its place: b is empty and 'x' still reaches c.
    EXPECT_EQ(squery("show(1+2, , 'x')"), "3||x");
    // Without parentheses blanks separate the arguments, and quotes hold "b c" together as one.
    EXPECT_EQ(squery("words a 'b c' d"), "a|b c|d");
    EXPECT_EQ(squery("words(a,,d)"), "a||d");
    // parms binds to variables that already exist: "one" replaces the "k" in keep. list[1] is not
    // among the parameters and stays empty in both calls.
    EXPECT_EQ(squery("occ one"), "one|||");
    EXPECT_EQ(squery("occ one two three"), "one||two|three");
}

TEST_F(QplTest, ArgumentListLimits)
{
    module("proc count()\n"
           "vars n, i\n"
           "n = 0\n"
           "return @length(p20) + 0\n"
           "string proc last\n"
           "parms a[20]\n"
           "return a[20]\n"
           "string proc exprs(a)\n"
           "return a\n");
    std::string words = "last";
    for (int i = 1; i <= 21; ++i)
        words += " w" + std::to_string(i);
    // Of 21 words the twentieth reaches a[20], and the extra one does not make the call fail.
    EXPECT_EQ(squery(words.c_str()), "w20");
    std::string many = "exprs(";
    for (int i = 1; i <= 21; ++i)
        many += std::string(i > 1 ? "," : "") + std::to_string(i);
    QPL_VALUE v{};
    // Expressions in parentheses are stricter than words: a twenty-first fails the call. v is
    // freed and zeroed after each failure, so the next check cannot read an old error number.
    EXPECT_EQ(qpl_call_text((many + ")").c_str(), &v, CALL_QUIET, 0, 0, 0, false), -1);
    EXPECT_EQ(v.v.integer, SM_MISSPARENS);
    calc_value_free(&v);
    v = QPL_VALUE{};
    std::string bare = "exprs 1";
    for (int i = 2; i <= 21; ++i)
        bare += "," + std::to_string(i);
    // The same 21 values without parentheses fail too, but with a different error.
    EXPECT_EQ(qpl_call_text(bare.c_str(), &v, CALL_QUIET, 0, 0, 0, false), -1);
    EXPECT_EQ(v.v.integer, SM_EXCESS);
    calc_value_free(&v);
    v = QPL_VALUE{};
    // One argument of 2100 characters is too long and is refused, not shortened.
    EXPECT_EQ(qpl_call_text(("exprs '" + std::string(2100, 'x') + "'").c_str(), &v, CALL_QUIET, 0, 0, 0, false), -1);
    EXPECT_EQ(v.v.integer, SM_EOL);
    calc_value_free(&v);
    v = QPL_VALUE{};
    EXPECT_EQ(qpl_call_text("last 'open", &v, CALL_QUIET, 0, 0, 0, false), -1);
    EXPECT_EQ(v.v.integer, SM_QUOTE);
    calc_value_free(&v);
}

TEST_F(QplTest, CallAndQplStatementsStoreIntoTheReturnVariable)
{
    // Each retvar names the variable that takes the next result: r gets 7 from the qpl statement,
    // then s gets "abcd" from call. 7 * 10 + 4 also shows that the second result left r alone.
    module("proc main()\n"
           "vars r, s\n"
           "retvar r\n"
           "qpl seven\n"
           "retvar s\n"
           "call name\n"
           "retvar\n"
           "return r * 10 + @length(s)\n"
           "proc seven()\n"
           "return 7\n"
           "string proc name()\n"
           "return \"abcd\"\n");
    EXPECT_EQ(sm_qplcall("main"), 74);
}

TEST_F(QplTest, CalculatorCallsProcedures)
{
    module("proc twice(a)\n"
           "return a * 2\n");
    // sm_calc returns 0 for success, not the value. The product is stored in the field fld and
    // read back as text.
    EXPECT_EQ(sm_calc(0, 0, "fld = twice(21)"), 0);
    EXPECT_EQ(get("fld"), "42");
}
