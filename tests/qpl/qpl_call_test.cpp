/*
 * Checks the calls between procedures and C functions in both directions. Tests install C
 * functions with sm_install() and call them from a procedure, or look up a name with
 * installed_func_lookup() and let a procedure of the screen's module answer the event. The results
 * are sums in which each argument has its own decimal place, so a wrong or missing argument
 * changes a known digit. Other tests look at what a call leaves behind: the module, the flag for
 * being inside QPL and the globals.
 */
#include "korv/qpl/fnbridge.h"
#include "qpl_fixture.h"

namespace {
// Releases the module whose procedure is making this very call.
int drop_module() { return qpl_screen_module_set(nullptr); }
char drop_row[] = "drop_module()";
} // namespace

TEST_F(QplTest, ReleasingAScreenModuleWhileItRunsFreesItAfterwards)
{
    FNC_ENTRY rows[] = {{drop_row, reinterpret_cast<sm_func_t>(drop_module), 0, CALL_PROTO, 0, 0}};
    int count = 1;
    sm_install(LIST_PROTO, rows, &count);
    // After the call the procedure still has to run its last two statements and reach 4 + 1 = 5,
    // so the module's memory must last until it returns.
    module("proc f()\n"
           "vars a = 4\n"
           "call drop_module()\n"
           "a = a + 1\n"
           "return a\n");
    EXPECT_EQ(sm_qplcall("f"), 5);
    // The release shows at once for new calls: neither the screen nor the list of modules leads to
    // it any more.
    EXPECT_EQ(model().current_screen->qpl_module, nullptr);
    EXPECT_EQ(qpl_state().screens, nullptr);
    EXPECT_EQ(sm_qplcall("f"), -1);
}

TEST_F(QplTest, ProcedureStandsInForAMissingFunction)
{
    module("proc check\n"
           "parms fld, text, occ, ctx\n"
           "return fld * 1000 + occ * 10 + ctx + @length(text)\n"
           "proc control\n"
           "parms a, b\n"
           "return a + b\n"
           "proc grid\n"
           "parms fld, occ, ctx\n"
           "return fld * 1000 + occ * 10 + ctx + @length(fld)\n"
           "proc card\n"
           "parms id, ctx\n"
           "return id * 100 + ctx\n");
    FNC_ENTRY *row = installed_func_lookup(CT_FIELD, "check");
    ASSERT_NE(row, nullptr);
    // As check sees it, fld is 3, text "abcd", occ 2 and ctx 5, giving 3000 + 20 + 5 and 4 for the
    // text's length.
    FUNC_EVENT event{3, const_cast<char *>("abcd"), 2, 5, 0};
    EXPECT_EQ(installed_func_call(CT_FIELD, row, 0, &event), 3000 + 20 + 5 + 4);
    /* A grid's event gives numbers only; a tab card's its object id. */
    FNC_ENTRY *grid = installed_func_lookup(CT_GRID, "grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(installed_func_call(CT_GRID, grid, 0, &event), 3000 + 20 + 5 + 1);
    FNC_ENTRY *card = installed_func_lookup(CT_TABCARD, "card");
    ASSERT_NE(card, nullptr);
    FUNC_EVENT tab{3, nullptr, 2, 5, 42};
    EXPECT_EQ(installed_func_call(CT_TABCARD, card, 0, &tab), 4205);
    FNC_ENTRY *control = installed_func_lookup(CT_CONTROL, "control");
    ASSERT_NE(control, nullptr);
    char text[] = "control 4 5";
    // The name must be the whole control string here, so a copy is changed and the row from the
    // lookup stays as it was.
    FNC_ENTRY copy = *control;
    copy.name = text;
    EXPECT_EQ(installed_func_call(CT_CONTROL, &copy, 0, text), 9);
}

TEST_F(QplTest, AControlStringNamingNoFunctionRunsTheProcedure)
{
    module("proc myproc\n"
           "parms a, b\n"
           "return a * 10 + b + 1\n");
    /* Plain and "qpl "-prefixed, the procedure gets the words after its
       name and the caller's text is left as it was. */
    char plain[] = "myproc 1 2";
    FNC_ENTRY *row = installed_func_lookup(CT_CONTROL, plain);
    ASSERT_NE(row, nullptr);
    // 1 * 10 + 2 + 1 is 13; swapped arguments would give 22.
    EXPECT_EQ(installed_func_call(CT_CONTROL, row, 0, plain), 13);
    char prefixed[] = "qpl myproc 3 4";
    FNC_ENTRY qpl_row{prefixed, nullptr, 0, 0, 0, 0};
    EXPECT_EQ(installed_func_call(CT_CONTROL, &qpl_row, 0, prefixed), 35);
    EXPECT_STREQ(prefixed, "qpl myproc 3 4");
    EXPECT_STREQ(plain, "myproc 1 2");
}

TEST_F(QplTest, InsideQplFlag)
{
    EXPECT_EQ(sm_set_inqpl(1), 0);
    // The unary plus turns the lambda into a plain function pointer, which the cast needs.
    FNC_ENTRY rows[] = {{drop_row, reinterpret_cast<sm_func_t>(+[]() { return sm_set_inqpl(0) * 10 + sm_set_inqpl(1); }), 0,
                         CALL_PROTO, 0, 0}};
    int count = 1;
    sm_install(LIST_PROTO, rows, &count);
    module("proc f()\nreturn drop_module()\n");
    /* The bridge takes the frame out of QPL around a C call. */
    EXPECT_EQ(sm_qplcall("f"), 0);
}

TEST_F(QplTest, ColonExpansionFailureRunsNothing)
{
    module("proc f()\nglobal ran = 1\nreturn 3\n");
    EXPECT_EQ(sm_qplcall("f :nosuchname[abc"), -1);
    // The global would exist if even the first statement had run.
    EXPECT_EQ(qpl_global_find("ran"), nullptr);
    EXPECT_EQ(sm_qplcall("f"), 3);
    EXPECT_NE(qpl_global_find("ran"), nullptr);
}

namespace {
std::string raw_seen;
int raw_call(const char *text)
{
    raw_seen = text ? text : "(null)";
    return 5;
}
char raw_row[] = "raw";
} // namespace

TEST_F(QplTest, AFunctionWithoutPrototypeGetsItsCallTextInAProcedure)
{
    FNC_ENTRY rows[] = {{raw_row, reinterpret_cast<sm_func_t>(raw_call), 0, 0, 0, 0}};
    int count = 1;
    sm_install(LIST_PROTO, rows, &count);
    module("proc f()\n"
           "vars a\n"
           "a = raw(1, 'a b') + 2\n"
           "if raw(a) == 5\n"
           "  a = a + 1\n"
           "return a + raw(3)\n");
    EXPECT_EQ(sm_qplcall("f"), 13);
    EXPECT_EQ(raw_seen, "raw(3)");
    EXPECT_EQ(sm_qplcall("f"), 13) << "the second run goes by the compiled form";
    EXPECT_EQ(raw_seen, "raw(3)");
}
