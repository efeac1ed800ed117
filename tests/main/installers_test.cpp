/*
 * Checks that running the start-up installers joins the layers: first the installer table itself,
 * then the function slots it fills, then behaviour that works only through those slots, such as
 * field validation and cursor calls from QPL. The cells, the model and the installed message
 * function are shared by the whole process. Each test that calls installers_run() therefore ends
 * by resetting the model, the start-up state and the message cells. Tests that build a screen also
 * clear current_screen before those resets.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "installers.h"
#include "screen_builder.h"
#include "korv/executive.h"
#include "korv/install.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/bundle.h"
#include "korv/props/cells.h"
#include "korv/display/dispcells.h"
#include "korv/display/status.h"
#include "korv/dm.h"
#include "korv/dm/dmcells.h"
#include "korv/qpl.h"
#include "korv/foundation/msgcells.h"
#include "korv/dialogs/msgshow.h"
#include "korv/foundation/startup.h"
#include "korv/model/datacells.h"
#include "korv/model/modelstate.h"
#include "korv/qdb.h"
#include "korv/executive/exec.h"
#include "korv/model/screenstack.h"
#include "korv/qpl/qplscreen.h"
#include "korv/winstack/reset.h"
#include "korv/winstack/stackcells.h"

namespace {
/* The single-hook slot of the message function. */
constexpr int MESSAGE_FUNCTION_SLOT = 12;
/* The math edit's edit type. */
constexpr int CALC_EDIT = 10;

TEST(Installers, FoundationFirstStartupCellsLastEachOnce)
{
    const LAYER_INSTALLER *rows = layer_installers();
    ASSERT_NE(rows[0].layer, nullptr);
    EXPECT_STREQ(rows[0].layer, "foundation");
    std::set<std::string> seen;
    const LAYER_INSTALLER *last = nullptr;
    // The table ends at a row whose layer is null. The assertion above guarantees at least one
    // row, so last is set when it is read after the loop.
    for (const LAYER_INSTALLER *r = rows; r->layer; ++r) {
        EXPECT_NE(r->install, nullptr) << r->layer;
        // insert() reports false in second for a name already in the set, so a layer listed twice
        // fails here.
        EXPECT_TRUE(seen.insert(r->layer).second) << r->layer;
        last = r;
    }
    EXPECT_STREQ(last->layer, "cell list");
}

TEST(Installers, RunningThemFillsTheLayersCells)
{
    installers_run();
    EXPECT_NE(data_cells().ref_parse, nullptr);
    EXPECT_EQ(startup_cells().dm_init, &dm_init);
    /* start-up registers the SQL engine, and only it */
    ASSERT_NE(startup_cells().engine_list, nullptr);
    const ENGINE_LIST_ROW *engines = startup_cells().engine_list();
    EXPECT_STREQ(engines[0].name, "qdb");
    EXPECT_EQ(engines[0].driver, &qdb_driver);
    // The list ends with a null name, so a null in the second row proves that exactly one engine
    // is registered.
    EXPECT_EQ(engines[1].name, nullptr);
    EXPECT_NE(startup_cells().memory_scroll, nullptr);
    /* Messages reach the display that composes them and waits for keys. */
    EXPECT_EQ(message_cells().message_show, &message_display);
    /* QPL's message and query statements reach the display. */
    EXPECT_EQ(dm_cells().qpl_call, &sm_qplcall);
    EXPECT_EQ(prop_cells().bundle_max_count, &bundle_max_count);
    EXPECT_NE(startup_cells().window_close, nullptr);
    model_reset();
    startup_reset();
    // The message cells are assigned a fresh value of their own, so the display function checked
    // above does not stay in place for the next test.
    message_cells() = MessageCells{};
}

/* A screen's QPL text, its buttons' control strings and the executive's
 * questions reach QPL and the display. */
TEST(Installers, ScreenQplControlStringsAndQuestionsAreJoined)
{
    installers_run();
    EXPECT_NE(stack_cells().qpl_run, nullptr);
    EXPECT_NE(stack_cells().qpl_unload, nullptr);
    EXPECT_NE(exec_cells().ctrl_call, nullptr);
    EXPECT_NE(exec_cells().message_box, nullptr);
    model_reset();
    startup_reset();
    message_cells() = MessageCells{};
}

/* A widget's QPL text runs when its field is validated: its answer
 * decides. */
TEST(Installers, AWidgetsQplTextValidatesItsField)
{
    installers_run();
    /* messages are recorded instead of waiting for a key */
    static std::vector<std::string> shown;
    shown.clear();
    // The unary plus turns the lambda into a plain function pointer, which the cast needs. Such a
    // lambda can capture nothing, which is why shown is static and has to be cleared at the start
    // of a run.
    FNC_ENTRY message{nullptr, reinterpret_cast<sm_func_t>(+[](int, char *text, int) {
                          shown.push_back(text ? text : "");
                          return 1;
                      }),
                      0, 0, 0, 0};
    int one = 1;
    sm_install(MESSAGE_FUNCTION_SLOT, &message, &one);
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(2, 0, 10, "w");
    int n = 0;
    // The text is stored one line per edit, numbered from 1 by the pre-increment, and each length
    // counts the terminating null.
    for (std::string line : {"proc v(fld, txt, occ, ctx)", "return txt == \"bad\""})
        ASSERT_EQ(edit_put_nth(&w->h.extensions, QPLTEXT, ++n, line.c_str(), line.size() + 1), 0);
    model().current_screen = sb.screen();
    ASSERT_EQ(sm_n_putfield("w", "good"), 0);
    EXPECT_EQ(sm_n_fval("w"), 0);
    ASSERT_EQ(sm_n_putfield("w", "bad"), 0);
    // For "bad" the procedure's comparison yields true, a nonzero answer, and validation returns
    // -1; for "good" it yields 0 and the field passes.
    EXPECT_EQ(sm_n_fval("w"), -1);
    // The streamed front() is evaluated only when the expectation fails, that is when shown has an
    // element, so it never reads an empty vector.
    EXPECT_TRUE(shown.empty()) << shown.front();
    int zero = 0;
    sm_install(MESSAGE_FUNCTION_SLOT, nullptr, &zero);
    // The screen comes from the local builder, which is destroyed when the test ends, so the model
    // must not keep pointing at it.
    model().current_screen = nullptr;
    model_reset();
    startup_reset();
    message_cells() = MessageCells{};
}

/* A widget's math edit runs when its field is validated; a failing one
 * reports the calculator's message. */
TEST(Installers, AWidgetsMathEditRunsAtValidation)
{
    installers_run();
    static std::vector<std::string> shown;
    shown.clear();
    FNC_ENTRY message{nullptr, reinterpret_cast<sm_func_t>(+[](int, char *text, int) {
                          shown.push_back(text ? text : "");
                          return 1;
                      }),
                      0, 0, 0, 0};
    int one = 1;
    sm_install(MESSAGE_FUNCTION_SLOT, &message, &one);
    ScreenBuilder sb;
    WIDGET_REC *a = sb.widget(2, 0, 10, "a");
    sb.widget(3, 0, 10, "b");
    WIDGET_REC *c = sb.widget(4, 0, 10, "c");
    sb.edit(a, CALC_EDIT, "b = a * 2");
    // No widget here is called nosuch, so this expression cannot be evaluated; it serves as the
    // failing case.
    sb.edit(c, CALC_EDIT, "b = nosuch + 1");
    model().current_screen = sb.screen();
    ASSERT_EQ(sm_n_putfield("a", "21"), 0);
    EXPECT_EQ(sm_n_fval("a"), 0);
    char b[32] = "";
    sm_n_getfield(b, "b");
    // Validating a stores 21 * 2 in the other field, b.
    EXPECT_STREQ(b, "42");
    EXPECT_TRUE(shown.empty()) << shown.front();
    ASSERT_EQ(sm_n_putfield("c", "1"), 0);
    EXPECT_EQ(sm_n_fval("c"), -1);
    EXPECT_EQ(shown.size(), 1u);
    int zero = 0;
    sm_install(MESSAGE_FUNCTION_SLOT, nullptr, &zero);
    model().current_screen = nullptr;
    model_reset();
    startup_reset();
    message_cells() = MessageCells{};
}

/* A procedure moves the cursor with the same calls C code uses. */
TEST(Installers, QplMovesTheCursorThroughTheCursorCalls)
{
    installers_run();
    ScreenBuilder sb;
    sb.widget(2, 0, 10, "a");
    sb.widget(3, 0, 10, "b");
    sb.widget(4, 0, 10, "c");
    model().current_screen = sb.screen();
    // Every call of go first puts the cursor in a at offset 3, so the cases do not depend on each
    // other. Its return value carries the final offset back through sm_qplcall.
    ASSERT_EQ(qpl_screen_module_set("proc go(to)\n"
                                    "call sm_n_off_gofield(\"a\", 3)\n"
                                    "if to == 1\n"
                                    "    call sm_tab()\n"
                                    "if to == 2\n"
                                    "{\n"
                                    "    call sm_tab()\n"
                                    "    call sm_tab()\n"
                                    "    call sm_backtab()\n"
                                    "}\n"
                                    "if to == 3\n"
                                    "    call sm_last()\n"
                                    "return sm_disp_off()\n"),
              0);
    // Fields are numbered 1 to 3 from a to c. go(2) tabs from 1 to 2 and 3, then goes back to 2.
    // The starting offset 3 differs from the 0 expected after a move, so a move that left the
    // offset alone would show.
    const struct {
        const char *call;
        int field, offset;
    } cases[] = {{"go(0)", 1, 3}, {"go(1)", 2, 0}, {"go(2)", 2, 0}, {"go(3)", 3, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(sm_qplcall(c.call), c.offset) << c.call;
        EXPECT_EQ(sm_getcurno(), c.field) << c.call;
    }
    model().current_screen = nullptr;
    model_reset();
    startup_reset();
    message_cells() = MessageCells{};
}

} // namespace

