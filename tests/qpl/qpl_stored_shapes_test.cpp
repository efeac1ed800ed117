/*
 * qpl_stored_shapes_test.cpp - procedures read from stored modules: an if
 * chain closed by its own record runs by its plan with the results,
 * messages, error positions and debugger hearing it always had; shapes
 * the source compiler never makes are refused when the module is read or
 * the source compiled; shapes it makes across two procedures are read.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "forms_fixture.h"
#include "korv/qpl/fnbridge.h"
#include "qpl_form_writer.h"

namespace {
constexpr int STATEMENT_EVENT = 12;

/* One stored statement: its kind and text; its line is its place. */
struct Stored {
    int kind;
    const char *text;
};

struct ShapeCase {
    const char *name;
    std::vector<Stored> body; /* of string proc t, after its empty parameter list */
    const char *result;       /* what t answers */
    const char *shown;        /* the one message shown, or null for none */
    const char *heard;        /* the lines a debugger hears */
    bool planned = true;      /* its plan runs it all, nothing handed back */
    /* Instead of the stored body: a source module compiled as the
       screen's, with t in a shape the compiler makes across procedures. */
    const char *source = nullptr;
};

const ShapeCase shape_cases[] = {
    {"chain closed taking its if",
     {{K_VARS, "n"}, {K_MATH, "n = 1"}, {K_IF, "n < 3"}, {K_MATH, "n = n + 1"}, {K_ELSE, ""},
      {K_MATH, "n = 7"}, {K_CLOSE_CHAIN, ""}, {K_MATH, "n = n * 10"}, {K_RETURN, "n"}},
     "20", nullptr, "1 2 3 4 5 6 8 9 10"},
    {"chain closed taking its else",
     {{K_VARS, "n"}, {K_MATH, "n = 5"}, {K_IF, "n < 3"}, {K_MATH, "n = n + 1"}, {K_ELSE, ""},
      {K_MATH, "n = 7"}, {K_CLOSE_CHAIN, ""}, {K_MATH, "n = n * 10"}, {K_RETURN, "n"}},
     "70", nullptr, "1 2 3 4 6 7 8 9 10"},
    {"chain closed in a loop's body",
     {{K_VARS, "i, n"}, {K_MATH, "n = 0"}, {K_FOR, "i = 0"}, {K_STEP, "1"}, {K_WHILE, "i < 4"}, {K_IF, "i == 2"},
      {K_MATH, "n = n + 100"}, {K_ELSE, ""}, {K_MATH, "n = n + 1"}, {K_CLOSE_CHAIN, ""}, {K_RETURN, "n"}},
     "103", nullptr, "1 2 3 4 5 6 7 9 10 6 7 9 10 6 7 8 9 11 6 7 9 10 6 11 12"},
    {"closed chains nested in a loop's body",
     {{K_VARS, "i, n"}, {K_MATH, "n = 0"}, {K_FOR, "i = 0"}, {K_STEP, "1"}, {K_WHILE, "i < 4"}, {K_IF, "i < 3"},
      {K_IF, "i == 1"}, {K_MATH, "n = n + 100"}, {K_ELSE, ""}, {K_MATH, "n = n + 1"}, {K_ELSE, ""},
      {K_MATH, "n = n + 20"}, {K_CLOSE_CHAIN, ""}, {K_CLOSE_CHAIN, ""}, {K_RETURN, "n"}},
     "122", nullptr,
     "1 2 3 4 5 6 7 8 10 11 12 14 15 6 7 8 9 10 12 14 15 6 7 8 10 11 12 14 15 6 7 12 13 6 14 15 16"},
    /* Compiled from source: a wait for a body ends at the next header, and
       braces are counted over the whole text, so a procedure may end
       waiting for a body or hold braces that do not pair. */
    {"if with no body ending t, true", {}, "<null>", "Unexpected end of the procedure text in t()", "1 2 3 4", true,
     "string proc t()\nvars n\nn = 1\nif n < 3\nproc u()\nreturn 0\n"},
    {"if with no body ending t, false", {}, "<null>", "Unexpected end of the procedure text at line 4 of t(): if n < 3", "1 2 3 4", true,
     "string proc t()\nvars n\nn = 5\nif n < 3\nproc u()\nreturn 0\n"},
    {"else with no body ending t, if true", {}, "<null>", "Unexpected end of the procedure text at line 6 of t(): else ", "1 2 3 4 5 6", true,
     "string proc t()\nvars n\nn = 1\nif n < 3\nn = 2\nelse\nproc u()\nreturn 0\n"},
    {"else with no body ending t, if false", {}, "<null>", "Unexpected end of the procedure text in t()", "1 2 3 4 6", true,
     "string proc t()\nvars n\nn = 5\nif n < 3\nn = 2\nelse\nproc u()\nreturn 0\n"},
    {"while with no body ending t, true", {}, "<null>", "Unexpected end of the procedure text in t()", "1 2 3 4", true,
     "string proc t()\nvars n\nn = 1\nwhile n < 3\nproc u()\nreturn 0\n"},
    {"for with no body ending t, false", {}, "<null>", "Unexpected end of the procedure text at line 3 of t(): while i < 3", "1 2 3 3 3", true,
     "string proc t()\nvars i\nfor i = 5 while i < 3\nproc u()\nreturn 0\n"},
    {"brace opened in t, closed in u", {}, "2", nullptr, "1 2 3 4 5", true,
     "string proc t()\nvars n\n{\nn = 2\nreturn n\nproc u()\n}\nreturn 0\n"},
    {"brace opened in a taken if of t", {}, "<null>", "Unexpected end of the procedure text in t()", "1 2 3 4 5", true,
     "string proc t()\nvars n\nif 1\n{\nn = 2\nproc u()\n}\nreturn 0\n"},
    {"brace opened in a loop of t", {}, "<null>", "Unexpected end of the procedure text in t()", "1 2 3 4 5 6", true,
     "string proc t()\nvars n\nn = 0\nwhile n < 3\n{\nn = n + 1\nproc u()\n}\nreturn 0\n"},
    {"t closing a brace opened in u", {}, "<null>", "} without a matching { at line 7 of t() (proc t()) : } ", "4 5 6 7", true,
     "proc u()\n{\nreturn 0\nstring proc t()\nvars n\nn = 2\n}\nreturn n\n"},
};

/* Source the compiler refuses: a block ending where a body is due, and a
   step line of its own (only a for line makes one). */
struct SourceRefusedCase {
    const char *name;
    const char *source;
    const char *shown; /* the compile error as shown */
};

const SourceRefusedCase source_refused_cases[] = {
    {"closing brace as an if's body, true", "string proc t()\nvars n\nn = 1\n{\nif n < 3\n}\nn = n + 10\nreturn n\n",
     "E1[Unexpected end of the procedure text|6|%s|}]"},
    {"closing brace as an if's body, false", "string proc t()\nvars n\nn = 5\n{\nif n < 3\n}\nn = n + 10\nreturn n\n",
     "E1[Unexpected end of the procedure text|6|%s|}]"},
    {"closing brace as a loop's body", "string proc t()\nvars n\nn = 1\n{\nwhile n < 3\n}\nn = n + 10\nreturn n\n",
     "E1[Unexpected end of the procedure text|6|%s|}]"},
    {"step as a for's body", "string proc t()\nvars i\nfor i = 0 while i < 20\nstep 5\nreturn i\n",
     "E1[Unknown statement|4|%s|step 5]"},
    {"step in an if", "string proc t()\nvars i\nfor i = 0 while i < 3\nif i == 1\nstep 2\nreturn i\n",
     "E1[Unknown statement|5|%s|step 2]"},
};
/* Shapes the source compiler never makes: the module holding one is
   refused when it is read. */
struct RefusedCase {
    const char *name;
    std::vector<Stored> body; /* of string proc t, after its empty parameter list */
};

const RefusedCase refused_cases[] = {
    {"if with no body, true",
     {{K_VARS, "n"}, {K_MATH, "n = 1"}, {K_IF, "n < 3"}}},
    {"if with no body, false",
     {{K_VARS, "n"}, {K_MATH, "n = 5"}, {K_IF, "n < 3"}}},
    {"else straight after its if, true",
     {{K_VARS, "n"}, {K_MATH, "n = 1"}, {K_IF, "n < 3"}, {K_ELSE, ""}, {K_MATH, "n = 7"}, {K_RETURN, "n"}}},
    {"else straight after its if, false",
     {{K_VARS, "n"}, {K_MATH, "n = 5"}, {K_IF, "n < 3"}, {K_ELSE, ""}, {K_MATH, "n = 7"}, {K_RETURN, "n"}}},
    {"brace never closed",
     {{K_VARS, "n"}, {K_LBRACE, ""}, {K_MATH, "n = 2"}, {K_RETURN, "n"}}},
    {"brace never closed in a taken if",
     {{K_VARS, "n"}, {K_IF, "1"}, {K_LBRACE, ""}, {K_MATH, "n = 2"}}},
    {"while with no body",
     {{K_VARS, "n"}, {K_MATH, "n = 5"}, {K_WHILE, "n < 3"}}},
    {"chain closed then an else",
     {{K_VARS, "n"}, {K_MATH, "n = 5"}, {K_IF, "n < 3"}, {K_MATH, "n = 1"}, {K_CLOSE_CHAIN, ""}, {K_ELSE, ""},
      {K_MATH, "n = 2"}, {K_RETURN, "n"}}},
    {"else if straight after its if",
     {{K_VARS, "n"}, {K_MATH, "n = 1"}, {K_IF, "n < 3"}, {K_ELSEIF, "n > 0"}, {K_MATH, "n = 7"}, {K_RETURN, "n"}}},
    {"closing brace as an if's body",
     {{K_VARS, "n"}, {K_LBRACE, ""}, {K_MATH, "n = 1"}, {K_IF, "n < 3"}, {K_RBRACE, ""}, {K_RETURN, "n"}}},
    {"closing brace as an else's body",
     {{K_VARS, "n"}, {K_LBRACE, ""}, {K_MATH, "n = 1"}, {K_IF, "n < 3"}, {K_MATH, "n = 2"}, {K_ELSE, ""},
      {K_RBRACE, ""}, {K_RETURN, "n"}}},
    {"closing brace as a loop's body",
     {{K_VARS, "n"}, {K_LBRACE, ""}, {K_MATH, "n = 1"}, {K_WHILE, "n < 3"}, {K_RBRACE, ""}, {K_RETURN, "n"}}},
    {"stray step",
     {{K_VARS, "n"}, {K_STEP, "2"}, {K_RETURN, "n"}}},
    {"step as a for's body",
     {{K_VARS, "i"}, {K_FOR, "i = 0"}, {K_STEP, "1"}, {K_WHILE, "i < 20"}, {K_STEP, "5"}, {K_RETURN, "i"}}},
    {"step in its for's braces",
     {{K_VARS, "i"}, {K_FOR, "i = 0"}, {K_STEP, "1"}, {K_WHILE, "i < 20"}, {K_LBRACE, ""}, {K_STEP, "5"},
      {K_RBRACE, ""}, {K_RETURN, "i"}}},
    {"step in an if",
     {{K_VARS, "i"}, {K_FOR, "i = 0"}, {K_STEP, "1"}, {K_WHILE, "i < 3"}, {K_IF, "i == 1"}, {K_STEP, "2"},
      {K_RETURN, "i"}}},
    {"else with no body",
     {{K_VARS, "n"}, {K_MATH, "n = 5"}, {K_IF, "n < 3"}, {K_MATH, "n = 1"}, {K_ELSE, ""}}},
    {"chain closed then an else if",
     {{K_VARS, "n"}, {K_MATH, "n = 5"}, {K_IF, "n < 3"}, {K_MATH, "n = 1"}, {K_CLOSE_CHAIN, ""},
      {K_ELSEIF, "n > 3"}, {K_MATH, "n = 2"}, {K_RETURN, "n"}}},
    {"for with no body",
     {{K_VARS, "i"}, {K_FOR, "i = 0"}, {K_STEP, "1"}, {K_WHILE, "i < 3"}}},
    {"stray closing brace",
     {{K_VARS, "n"}, {K_MATH, "n = 2"}, {K_RBRACE, ""}, {K_RETURN, "n"}}},
    {"break with a colon reference",
     {{K_VARS, "i, k"}, {K_MATH, "k = 1"}, {K_FOR, "i = 0"}, {K_STEP, "1"}, {K_WHILE, "i < 5"}, {K_LBRACE, ""},
      {K_IF, "i == 2"}, {K_BREAK, ":k"}, {K_RBRACE, ""}, {K_RETURN, "i"}}},
    {"next with a colon reference",
     {{K_VARS, "i, n, e"}, {K_MATH, "n = 0"}, {K_FOR, "i = 0"}, {K_STEP, "1"}, {K_WHILE, "i < 4"}, {K_LBRACE, ""},
      {K_MATH, "n = n + 1"}, {K_NEXT, ":e"}, {K_MATH, "n = n + 100"}, {K_RBRACE, ""}, {K_RETURN, "n"}}},
};

/* Stored modules written to a folder of the case's own process. */
class StoredModules : public QplFormsTest {
  protected:
    void SetUp() override
    {
        QplFormsTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() /
               ("qplshape-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        qpl_debugger_hook_cell() = nullptr;
        std::filesystem::remove_all(dir_);
        QplFormsTest::TearDown();
    }
    static std::vector<std::string> &heard()
    {
        static std::vector<std::string> events;
        return events;
    }
    static void listen()
    {
        heard().clear();
        qpl_debugger_hook_cell() = [](int event_class, int, void *, intptr_t value) {
            if (event_class == STATEMENT_EVENT)
                heard().push_back(std::to_string(value));
            return 0;
        };
    }
    /* The statements of string proc t: its empty parameter list, then the
       body, one line each from line 2, with their colons counted and the
       last placed as the compiler does. */
    static FormProc t_proc(const std::vector<Stored> &body)
    {
        FormProc t;
        t.named = true;
        t.header = "t()";
        t.line = 1;
        t.length = 3;
        t.offset = 12;
        t.flags = PF_STRING;
        t.statements.push_back({K_DEREF, 1, 0, 0, 0, 0, ""});
        int line = 1;
        for (const Stored &s : body) {
            std::string text = s.text;
            size_t last = text.rfind(':');
            int colons = static_cast<int>(std::count(text.begin(), text.end(), ':'));
            ++line;
            t.statements.push_back({s.kind, line, last == std::string::npos ? 0 : static_cast<int>(last), colons,
                                    static_cast<int>(text.size()), 0, text});
        }
        return t;
    }
    /* The body as a stored module object (form B) after empty top-level
       code: its path. */
    std::string form_b_write(const std::vector<Stored> &body)
    {
        std::vector<uint8_t> data = qpl_form_b({FormProc{}, t_proc(body)});
        std::filesystem::path p = dir_ / "shape.qpl";
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
        return p.generic_string();
    }
    /* The body as the compiled records of a screen's QPL text (form A):
       the header's line, then one line per statement holding its text. */
    static std::vector<uint8_t> form_a(const std::vector<Stored> &body)
    {
        std::vector<std::string> lines = {"string proc t()"};
        for (const Stored &s : body)
            lines.emplace_back(s.text);
        return qpl_form_a(lines, {t_proc(body)});
    }
    /* String proc t, then string proc u, as a module object. */
    std::string form_b_write(const std::vector<Stored> &body, const std::vector<Stored> &after, const std::string &name)
    {
        FormProc u = t_proc(after);
        u.header = "u()";
        std::vector<uint8_t> data = qpl_form_b({t_proc(body), u});
        std::filesystem::path p = dir_ / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
        return p.generic_string();
    }
    std::filesystem::path dir_;
};

class QplStoredShapes : public StoredModules, public ::testing::WithParamInterface<ShapeCase> {
  protected:
    void stored_load(const std::vector<Stored> &body) { ASSERT_EQ(sm_qplpublic(form_b_write(body).c_str()), 0); }
    /* Calls t with the forms on or off, heard by a debugger when lines is
       given. */
    FormsOutcome stored_run(const ShapeCase &c, bool forms, std::string *lines)
    {
        if (c.source) {
            module(c.source);
        } else {
            module("proc unused()\nreturn 0\n");
            stored_load(c.body);
        }
        qpl_form_state() = FormState{};
        qpl_form_state().enabled = forms;
        qpl_numeric_state() = NumericState{};
        heard().clear();
        if (lines)
            listen();
        shown().clear();
        FormsOutcome out;
        out.result = squery("t");
        out.shown = shown();
        out.plans = qpl_form_state().plans;
        out.handled = qpl_form_state().handled;
        qpl_debugger_hook_cell() = nullptr;
        if (lines) {
            lines->clear();
            for (const std::string &line : heard())
                *lines += (lines->empty() ? "" : " ") + line;
        }
        qpl_form_state().enabled = true;
        return out;
    }
};

TEST_P(QplStoredShapes, RunsByItsPlanAsItAlwaysRan)
{
    const ShapeCase &c = GetParam();
    for (bool forms : {true, false}) {
        const char *way = forms ? "forms on" : "forms off";
        FormsOutcome out = stored_run(c, forms, nullptr);
        EXPECT_EQ(out.result, c.result) << way;
        std::vector<std::string> shown;
        if (c.shown)
            shown.emplace_back(c.shown);
        EXPECT_EQ(out.shown, shown) << way;
        std::string lines;
        FormsOutcome listened = stored_run(c, forms, &lines);
        EXPECT_EQ(lines, c.heard) << way;
        EXPECT_EQ(listened.result, c.result) << way;
        EXPECT_EQ(listened.shown, shown) << way;
        if (c.planned) {
            EXPECT_EQ(forms ? out.plans : out.handled, 1) << way;
            EXPECT_EQ(listened.handled, 1) << way;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stored, QplStoredShapes, ::testing::ValuesIn(shape_cases), forms_row_name<ShapeCase>);

/* The compiler counts braces over the whole text and waits for a body
   only up to the next procedure's header: shapes it makes across two
   procedures are read, and run as their source runs. */
TEST_F(StoredModules, ShapesTheCompilerMakesAcrossProceduresAreRead)
{
    struct AcrossCase {
        const char *name;
        const char *source;
        std::vector<Stored> t, u;
    };
    const AcrossCase cases[] = {
        {"if with no body ending t", "string proc t()\nvars n\nn = 5\nif n < 3\nstring proc u()\nreturn 0\n",
         {{K_VARS, "n"}, {K_MATH, "n = 5"}, {K_IF, "n < 3"}}, {{K_RETURN, "0"}}},
        {"brace opened in t, closed in u", "string proc t()\nvars n\n{\nn = 2\nreturn n\nstring proc u()\n}\nreturn 0\n",
         {{K_VARS, "n"}, {K_LBRACE, ""}, {K_MATH, "n = 2"}, {K_RETURN, "n"}}, {{K_RBRACE, ""}, {K_RETURN, "0"}}},
        {"else with no body ending t", "string proc t()\nvars n\nn = 5\nif n < 3\nn = 2\nelse\nstring proc u()\nreturn 0\n",
         {{K_VARS, "n"}, {K_MATH, "n = 5"}, {K_IF, "n < 3"}, {K_MATH, "n = 2"}, {K_ELSE, ""}}, {{K_RETURN, "0"}}},
    };
    module("proc unused()\nreturn 0\n");
    for (const AcrossCase &c : cases) {
        /* The same module name both ways, as messages name it. */
        std::string path = (dir_ / "across.qpl").generic_string();
        std::ofstream(path, std::ios::binary) << c.source;
        ASSERT_EQ(sm_qplpublic(path.c_str()), 0) << c.name;
        shown().clear();
        std::string compiled = squery("t");
        std::vector<std::string> compiled_shown = shown();
        ASSERT_EQ(sm_qplunload(path.c_str()), 0);
        ASSERT_EQ(form_b_write(c.t, c.u, "across.qpl"), path);
        ASSERT_EQ(sm_qplpublic(path.c_str()), 0) << c.name;
        shown().clear();
        EXPECT_EQ(squery("t"), compiled) << c.name;
        EXPECT_EQ(shown(), compiled_shown) << c.name;
        ASSERT_EQ(sm_qplunload(path.c_str()), 0);
    }
}

class QplRefusedShapes : public StoredModules, public ::testing::WithParamInterface<RefusedCase> {};

/* Loading the module fails as a damaged one in both forms, and t is not
   there to run: a debugger hears none of its lines. */
TEST_P(QplRefusedShapes, IsRefusedWhenRead)
{
    const RefusedCase &c = GetParam();
    module("proc unused()\nreturn 0\n");
    /* The writers' modules load when their structure is one the compiler makes. */
    const std::vector<Stored> well_formed = {{K_RETURN, "1"}};
    std::vector<uint8_t> good = form_a(well_formed);
    ASSERT_EQ(qpl_screen_module_records(good.data(), good.size()), 0);
    ASSERT_EQ(sm_qplload(form_b_write(well_formed).c_str()), 0);
    ASSERT_EQ(sm_qplunload(form_b_write(well_formed).c_str()), 0);
    EXPECT_EQ(sm_qplload(form_b_write(c.body).c_str()), SM_FILEIO);
    EXPECT_EQ(qpl_state().loaded, nullptr);
    std::vector<uint8_t> records = form_a(c.body);
    EXPECT_EQ(qpl_screen_module_records(records.data(), records.size()), -1);
    listen();
    EXPECT_EQ(squery("t"), "<null>");
    qpl_debugger_hook_cell() = nullptr;
    EXPECT_TRUE(heard().empty());
}

INSTANTIATE_TEST_SUITE_P(Stored, QplRefusedShapes, ::testing::ValuesIn(refused_cases), forms_row_name<RefusedCase>);

class QplRefusedSources : public StoredModules, public ::testing::WithParamInterface<SourceRefusedCase> {};

/* The compile stops at the line, shown as every compile error is, and t is
   not there to run. */
TEST_P(QplRefusedSources, IsRefusedWhenCompiled)
{
    const SourceRefusedCase &c = GetParam();
    sm_msg_set(SM_1QPL_ERR, "E1[%s|%d|%s|%s]");
    shown().clear();
    EXPECT_EQ(qpl_screen_module_set(c.source), -1);
    char expected[256];
    std::snprintf(expected, sizeof expected, c.shown, sm_msg_get(SM_QPLFORM));
    EXPECT_EQ(shown(), std::vector<std::string>{expected});
    listen();
    EXPECT_EQ(squery("t"), "<null>");
    qpl_debugger_hook_cell() = nullptr;
    EXPECT_TRUE(heard().empty());
}

INSTANTIATE_TEST_SUITE_P(Source, QplRefusedSources, ::testing::ValuesIn(source_refused_cases),
                         forms_row_name<SourceRefusedCase>);

/* Each module alone is read, but spliced into a stored procedure the
   included code parts an if chain from the record that closes it: the
   load is refused with a message naming the include. */
TEST_F(StoredModules, AnIncludeThatPartsAChainFromItsClosingRecordIsRefused)
{
    module("proc unused()\nreturn 0\n");
    std::filesystem::path inc = dir_ / "inc.qpl";
    std::ofstream(inc, std::ios::binary) << "n = n + 1\n";
    std::string include = "'" + inc.generic_string() + "'";
    const std::vector<Stored> fits = {{K_VARS, "n"},      {K_MATH, "n = 1"}, {K_INCLUDE, include.c_str()},
                                      {K_IF, "n < 3"},     {K_MATH, "n = 7"}, {K_CLOSE_CHAIN, ""},
                                      {K_RETURN, "n"}};
    std::string path = form_b_write(fits);
    ASSERT_EQ(sm_qplpublic(path.c_str()), 0);
    EXPECT_EQ(squery("t"), "7");
    ASSERT_EQ(sm_qplunload(path.c_str()), 0);
    const std::vector<Stored> parts = {{K_VARS, "n"},  {K_MATH, "n = 1"},     {K_IF, "n < 3"},
                                       {K_INCLUDE, include.c_str()}, {K_CLOSE_CHAIN, ""}, {K_RETURN, "n"}};
    ASSERT_EQ(form_b_write(parts), path);
    shown().clear();
    EXPECT_NE(sm_qplpublic(path.c_str()), 0);
    EXPECT_EQ(qpl_state().loaded, nullptr);
    std::string message = "Included code does not fit the statements around it. File: " + path + " line: 5 include " +
                          inc.generic_string();
    EXPECT_NE(std::find(shown().begin(), shown().end(), message), shown().end()) << (shown().empty() ? "" : shown()[0]);
    EXPECT_EQ(squery("t"), "<null>");
}
} // namespace
