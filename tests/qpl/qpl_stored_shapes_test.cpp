/*
 * qpl_stored_shapes_test.cpp - procedures read from stored modules in
 * shapes the source compiler never makes (an if chain closed by its own
 * record, bodies that do not nest, statements out of place), and a
 * parameter list no form takes: each runs by its plan with the results,
 * messages, error positions and debugger hearing it always had.
 */
#include <algorithm>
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
    {"if with no body, true",
     {{K_VARS, "n"}, {K_MATH, "n = 1"}, {K_IF, "n < 3"}}, "<null>",
     "Unexpected end of the procedure text in t() (proc t()) ", "1 2 3 4", false},
    {"if with no body, false",
     {{K_VARS, "n"}, {K_MATH, "n = 5"}, {K_IF, "n < 3"}}, "<null>",
     "Unexpected end of the procedure text at line 4 of t() (proc t()) : if n < 3", "1 2 3 4", false},
    {"else straight after its if, true",
     {{K_VARS, "n"}, {K_MATH, "n = 1"}, {K_IF, "n < 3"}, {K_ELSE, ""}, {K_MATH, "n = 7"}, {K_RETURN, "n"}},
     "1", nullptr, "1 2 3 4 5 7", false},
    {"else straight after its if, false",
     {{K_VARS, "n"}, {K_MATH, "n = 5"}, {K_IF, "n < 3"}, {K_ELSE, ""}, {K_MATH, "n = 7"}, {K_RETURN, "n"}},
     "7", nullptr, "1 2 3 4 6 7", false},
    {"brace never closed",
     {{K_VARS, "n"}, {K_LBRACE, ""}, {K_MATH, "n = 2"}, {K_RETURN, "n"}}, "2", nullptr, "1 2 3 4 5", false},
    {"brace never closed in a taken if",
     {{K_VARS, "n"}, {K_IF, "1"}, {K_LBRACE, ""}, {K_MATH, "n = 2"}}, "<null>",
     "Unexpected end of the procedure text in t() (proc t()) ", "1 2 3 4 5", false},
    {"while with no body",
     {{K_VARS, "n"}, {K_MATH, "n = 5"}, {K_WHILE, "n < 3"}}, "<null>",
     "Unexpected end of the procedure text at line 4 of t() (proc t()) : while n < 3", "1 2 3 4", false},
    {"chain closed then an else",
     {{K_VARS, "n"}, {K_MATH, "n = 5"}, {K_IF, "n < 3"}, {K_MATH, "n = 1"}, {K_CLOSE_CHAIN, ""}, {K_ELSE, ""},
      {K_MATH, "n = 2"}, {K_RETURN, "n"}},
     "2", nullptr, "1 2 3 4 6 7 8 9", false},
    {"stray step",
     {{K_VARS, "n"}, {K_STEP, "2"}, {K_RETURN, "n"}}, "<null>",
     "for needs a target, an initial value and while at line 3 of t() (proc t()) : step 2", "1 2 3", false},
    {"else if straight after its if",
     {{K_VARS, "n"}, {K_MATH, "n = 1"}, {K_IF, "n < 3"}, {K_ELSEIF, "n > 0"}, {K_MATH, "n = 7"}, {K_RETURN, "n"}},
     "1", nullptr, "1 2 3 4 5 7", false},
    {"closing brace as an if's body",
     {{K_VARS, "n"}, {K_MATH, "n = 1"}, {K_IF, "n < 3"}, {K_RBRACE, ""}, {K_RETURN, "n"}}, "<null>",
     "} without a matching { at line 5 of t() (proc t()) : } ", "1 2 3 4 5", false},
    {"else with no body",
     {{K_VARS, "n"}, {K_MATH, "n = 5"}, {K_IF, "n < 3"}, {K_MATH, "n = 1"}, {K_ELSE, ""}}, "<null>",
     "Unexpected end of the procedure text in t() (proc t()) ", "1 2 3 4 6", false},
    {"chain closed then an else if",
     {{K_VARS, "n"}, {K_MATH, "n = 5"}, {K_IF, "n < 3"}, {K_MATH, "n = 1"}, {K_CLOSE_CHAIN, ""},
      {K_ELSEIF, "n > 3"}, {K_MATH, "n = 2"}, {K_RETURN, "n"}},
     "2", nullptr, "1 2 3 4 6 7 8 9", false},
    {"for with no body",
     {{K_VARS, "i"}, {K_FOR, "i = 0"}, {K_STEP, "1"}, {K_WHILE, "i < 3"}}, "<null>",
     "Unexpected end of the procedure text in t() (proc t()) ", "1 2 3 4 5", false},
    {"stray closing brace",
     {{K_VARS, "n"}, {K_MATH, "n = 2"}, {K_RBRACE, ""}, {K_RETURN, "n"}}, "<null>",
     "} without a matching { at line 4 of t() (proc t()) : } ", "1 2 3 4", false},
    {"break with a colon reference",
     {{K_VARS, "i, k"}, {K_MATH, "k = 1"}, {K_FOR, "i = 0"}, {K_STEP, "1"}, {K_WHILE, "i < 5"}, {K_LBRACE, ""},
      {K_IF, "i == 2"}, {K_BREAK, ":k"}, {K_RBRACE, ""}, {K_RETURN, "i"}},
     "2", nullptr, "1 2 3 4 5 6 7 8 10 6 7 8 10 6 7 8 9 11", false},
    {"next with a colon reference",
     {{K_VARS, "i, n, e"}, {K_MATH, "n = 0"}, {K_FOR, "i = 0"}, {K_STEP, "1"}, {K_WHILE, "i < 4"}, {K_LBRACE, ""},
      {K_MATH, "n = n + 1"}, {K_NEXT, ":e"}, {K_MATH, "n = n + 100"}, {K_RBRACE, ""}, {K_RETURN, "n"}},
     "4", nullptr, "1 2 3 4 5 6 7 8 9 6 7 8 9 6 7 8 9 6 7 8 9 6 12", false},
};

class QplStoredShapes : public QplFormsTest, public ::testing::WithParamInterface<ShapeCase> {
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
    /* Writes the body as the stored module of string proc t and loads it. */
    void stored_load(const std::vector<Stored> &body)
    {
        FormProc top;
        FormProc t;
        t.named = true;
        t.header = "t()";
        t.flags = PF_STRING;
        t.statements.push_back({K_DEREF, 1, 0, 0, 0, 0, ""});
        int line = 1;
        for (const Stored &s : body) {
            /* Its colons counted and the last placed as the compiler does. */
            std::string text = s.text;
            size_t last = text.rfind(':');
            int colons = static_cast<int>(std::count(text.begin(), text.end(), ':'));
            t.statements.push_back(
                {s.kind, ++line, last == std::string::npos ? 0 : static_cast<int>(last), colons, 0, 0, text});
        }
        std::vector<uint8_t> data = qpl_form_b({top, t});
        std::filesystem::path p = dir_ / "shape.qpl";
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
        ASSERT_EQ(sm_qplpublic(p.generic_string().c_str()), 0);
    }
    /* Calls t with the forms on or off, heard by a debugger when lines is
       given. */
    FormsOutcome stored_run(const ShapeCase &c, bool forms, std::string *lines)
    {
        module("proc unused()\nreturn 0\n");
        stored_load(c.body);
        qpl_form_state() = FormState{};
        qpl_form_state().enabled = forms;
        qpl_numeric_state() = NumericState{};
        heard().clear();
        if (lines)
            qpl_debugger_hook_cell() = [](int event_class, int, void *, intptr_t value) {
                if (event_class == STATEMENT_EVENT)
                    heard().push_back(std::to_string(value));
                return 0;
            };
        shown().clear();
        FormsOutcome out;
        out.result = squery("t");
        out.shown = shown();
        out.plans = qpl_form_state().plans;
        out.hand_backs = qpl_form_state().hand_backs;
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
    std::filesystem::path dir_;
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
            EXPECT_EQ(out.hand_backs, 0) << way;
            EXPECT_EQ(forms ? out.plans : out.handled, 1) << way;
            EXPECT_EQ(listened.hand_backs, 0) << way;
            EXPECT_EQ(listened.handled, 1) << way;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stored, QplStoredShapes, ::testing::ValuesIn(shape_cases), forms_row_name<ShapeCase>);
} // namespace
