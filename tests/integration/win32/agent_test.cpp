/*
 * The test tool's agent: our own agent library, built with the tests,
 * loaded as "assist.dll" when the settings ask for it. It records what
 * the engine registers (the same functions for fields' and screens'
 * windows, each class routed) and calls them on a field's window: the
 * installation directory and the properties of the field's widget; and
 * on a grid's control its cells, rows and columns. An agent without
 * every entry point is refused.
 */
#include "korv/mswin/win.h"

#include <cstdio>
#include <string>

#include "com_fixture.h"
#include "ini.h"
#include "korv/integration/agent.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/fieldset.h"
#include "korv/model/objects.h"
#include "korv/pi/grids.h"
#include "korv/pi/platform.h"
#include "korv/props/cells.h"
#include "korv/props/grid.h"
#include "graphics.h"
#include "gridwidget.h"
#include "mwstate.h"
#include "screen_builder.h"
#include "setupint.h"
#include "subclass.h"
#include "widget_windows.h"

namespace {

// The property numbers travel to the agent as decimal texts and are turned back into integers
// there.
enum { PROP_NAME = 47, PROP_ONSCREEN_ROWS = 112, PROP_FROZEN_COLUMNS = 139, CONTROL_ID = 7 };

using log_fn = const char *(*)();
using call_fn = const char *(*)(const char *, const char *, HWND, const char *, const char *, const char *);

// Builds the path of a file lying beside the running test program, so the agent libraries are
// found whatever the current directory is. The + 1 keeps the last separator, and if there were
// none the result would be the bare file name.
std::string here(const std::string &file)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string exe(path, n);
    return exe.substr(0, exe.find_last_of("\\/") + 1) + file;
}

// Gives each test a temporary folder that holds the settings file and, once agent_is has run, the
// agent library under the name the engine loads. The process id in the folder's name keeps test
// programs running side by side apart.
class Agent : public ComTest {
  protected:
    void SetUp() override
    {
        ComTest::SetUp();
        props_install();
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        folder = std::string(dir) + "korv-agent-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
        ini = folder + "\\korv.ini";
        // The engine state gets its own heap copy, which TearDown frees and sets back to null
        // before the base class resets the rest.
        mw_state().settings_path = _strdup(ini.c_str());
    }
    void TearDown() override
    {
        // Comes before the files are deleted, since Windows does not delete a library that is
        // still loaded. The directory goes last because only an empty one can be removed.
        qap_reset();
        // A null directory puts the standard library search order back for the tests that follow.
        SetDllDirectoryA(nullptr);
        DeleteFileA((folder + "\\assist.dll").c_str());
        DeleteFileA(ini.c_str());
        RemoveDirectoryA(folder.c_str());
        std::free(mw_state().settings_path);
        mw_state().settings_path = nullptr;
        ComTest::TearDown();
    }
    void settings(const char *text)
    {
        FILE *f = std::fopen(ini.c_str(), "w");
        std::fputs(text, f);
        std::fclose(f);
        // With all three names null this call makes Windows drop its cached copy of the file, so
        // that the next read sees the text just written.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
    }
    /* The agent built as this file is what "assist.dll" loads. */
    void agent_is(const char *dll)
    {
        // FALSE lets the copy replace an "assist.dll" that is already in the folder.
        ASSERT_TRUE(CopyFileA(here(dll).c_str(), (folder + "\\assist.dll").c_str(), FALSE));
        ASSERT_TRUE(SetDllDirectoryA(folder.c_str()));
    }
    // Finds an exported function in the library already loaded and does not load it itself, so it
    // gives null when the engine has not done so. The cast goes through void (*)() as a neutral
    // function type between what GetProcAddress returns and F.
    template <class F> F agent(const char *name)
    {
        HMODULE m = GetModuleHandleA("assist.dll");
        return m ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name))) : nullptr;
    }
    std::string folder, ini;
};

TEST_F(Agent, TheSettingAsksForTheAgent)
{
    struct Case {
        const char *text;
        int wanted;
    } const cases[] = {{"[Korvimund Options]\nQAP=yes\n", 1}, {"[Korvimund Options]\nQAP=True\n", 1},
                       {"[Korvimund Options]\nQAP=1\n", 1},   {"[Korvimund Options]\nQAP=No\n", 0},
                       {"[Korvimund Options]\nQAP=\n", 0},    {"[Korvimund Options]\n", 0}};
    // "yes", "True" and "1" turn the agent on whatever their letter case here; "No", an empty
    // value and a missing entry leave it off.
    for (const Case &c : cases) {
        settings(c.text);
        EXPECT_EQ(sm_mw_qap_wanted(), c.wanted) << c.text;
    }
}

TEST_F(Agent, TheEngineRegistersItsFunctionsAndTheAgentCallsThem)
{
    agent_is("korv_test_agent.dll");
    // No settings file is written in this test and the agent starts all the same: the setting is
    // answered by sm_mw_qap_wanted, not needed by this call.
    sm_mw_qap_init();
    ASSERT_EQ(mw_state().qap_started, 1);
    auto log = agent<log_fn>("KorvAgentLog");
    ASSERT_NE(log, nullptr);
    std::string text = log();
    // Searching backwards from position 0 tests for a prefix, so the start with version 2 must be
    // the very first entry. A "reg" line gives class, function, result type and then the argument
    // types.
    EXPECT_EQ(text.rfind("init 2\nreg Control get_sm_base 19\n", 0), 0u) << text;
    EXPECT_NE(text.find("reg Control prop_set_str 17 273 275\n"), std::string::npos);
    EXPECT_NE(text.find("reg MainWin pr_set_x_m_dbl 17 273 273 273 273 274\nroute MainWin\n"), std::string::npos);
    size_t control = text.find("route Control"), child = text.find("route ChildWin"), main = text.find("route MainWin");
    ASSERT_NE(control, std::string::npos);
    EXPECT_LT(control, child);
    EXPECT_LT(child, main);
    // Needed beside the comparison above, because npos is the largest position and a missing
    // MainWin would pass as coming after ChildWin.
    EXPECT_NE(main, std::string::npos);
    size_t grid = text.find("reg CustomWin get_cell_text 19 273 273\n");
    EXPECT_GT(grid, main) << "the grid's functions come last";
    EXPECT_NE(text.find("reg CustomWin get_row_text 147 273\n"), std::string::npos);
    EXPECT_NE(text.find("reg CustomWin prop_col_set_dbl 17 273 273 274\n"), std::string::npos);
    EXPECT_EQ(text.find("route CustomWin"), std::string::npos) << "the agent routes grids itself";

    /* a field's window: a positive control id and its record */
    ScreenBuilder b(5, 30);
    WIDGET_REC *w = b.widget(1, 1, 10, "amount");
    PI_ELEMENT element{};
    // The engine gets from a window to its field through a chain: window property, MW_WIDGET,
    // PI_ELEMENT, field. The test builds that chain by hand around the builder's widget.
    element.field = &w->elements[0];
    MW_WIDGET record{};
    record.element = &element;
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu parameter carries the control id, which is how CONTROL_ID gets
    // onto the window.
    HWND window = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(CONTROL_ID)), nullptr, nullptr);
    SetPropA(window, MW_PROP_RECORD, &record);
    auto call = agent<call_fn>("KorvAgentCall");
    ASSERT_NE(call, nullptr);
    // The agent writes the answer's kind and text, then the engine function's return code. 9 is
    // what QAP_ReturnString returned and 7 what QAP_ReturnInteger returned, so these codes show
    // that the engine passes the agent's result on.
    std::string base = std::string("text ") + smbase_get() + " rc 9";
    EXPECT_EQ(std::string(call("Control", "get_sm_base", window, nullptr, nullptr, nullptr)), base);
    EXPECT_EQ(std::string(call("Control", "prop_get_str", window, std::to_string(PROP_NAME).c_str(), nullptr, nullptr)),
              "text amount rc 9");
    EXPECT_EQ(std::string(call("Control", "prop_error", window, nullptr, nullptr, nullptr)), "int 0 rc 7");
    // The property holds a bare pointer to a local record, so it is taken off before the window
    // goes.
    RemovePropA(window, MW_PROP_RECORD);
    // Destroying the parent destroys the child window with it.
    DestroyWindow(parent);
    sm_mw_qap_term();
    // The log is read through a pointer fetched before the end, so the library has to be still
    // loaded after sm_mw_qap_term.
    EXPECT_NE(std::string(log()).find("term\n"), std::string::npos);
}

TEST_F(Agent, AnAgentWithoutEveryEntryPointIsRefused)
{
    agent_is("korv_test_agent_partial.dll");
    sm_mw_qap_init();
    EXPECT_EQ(mw_state().qap_started, 0);
    auto log = agent<log_fn>("KorvAgentLog");
    // The refused library is still loaded and can be asked for its log. That log is empty, so the
    // entry points were checked before QAP_InitializeV was called.
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(std::string(log()), "");
}

/* The agent on a grid the Windows layer shows: columns a, b, c of 6
   characters over 20 occurrences, "a1", "a2" ... in them, row numbers
   as row titles, "Qty" over column a. Texts come at the cell's length. */
class AgentGrid : public WidgetWindows {
  protected:
    // Starts the agent first, then builds the grid, opens the screen and fills the cells, and last
    // looks up the grid's window, which exists only once the screen is shown.
    void SetUp() override
    {
        WidgetWindows::SetUp();
        props_reset();
        ASSERT_EQ(props_install(), 0);
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        folder = std::string(dir) + "korv-agent-grid-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(here("korv_test_agent.dll").c_str(), (folder + "\\assist.dll").c_str(), FALSE));
        ASSERT_TRUE(SetDllDirectoryA(folder.c_str()));
        sm_mw_qap_init();
        ASSERT_EQ(mw_state().qap_started, 1);
        HMODULE m = GetModuleHandleA("assist.dll");
        ASSERT_NE(m, nullptr);
        agent_call = reinterpret_cast<call_fn>(reinterpret_cast<void (*)()>(GetProcAddress(m, "KorvAgentCall")));
        ASSERT_NE(agent_call, nullptr);

        ScreenBuilder &b = builder(24, 60);
        box = b.box(2, 1, 8, 50);
        box->box_flags = BX_GRID;
        // The grid extension has to exist before the next line dereferences it.
        ASSERT_EQ(grid_ext_create(box), 0);
        GRID_EXT &g = *grid_ext_of(box);
        g.max_occ = 20;
        for (int i = 0; i < 3; ++i) {
            std::string name(1, static_cast<char>('a' + i));
            WIDGET_REC *w = b.widget(4, 2, 6, name.c_str(), 3);
            w->widget_type = WT_TEXT;
            // Gives each column's array 20 occurrences to scroll through, the same number as the
            // grid's max_occ, although 3 rows are shown.
            ASSERT_EQ(array_scroll_init(array_info_attach(w, 20, 0, 1)), 0);
            ASSERT_EQ(grid_member_set(box, w, -1), 0);
            cols.push_back(w);
        }
        b.edit(cols[0], COLUMN_TITLE_EDIT, "Qty");
        g.rows = 3;
        g.row_titles = 1;
        g.column_titles = 3;
        // The widgets were added one by one, so the screen's field list is rebuilt before the
        // layout and the opening; the loop below stores by field number.
        screen_fields_rebuild(b.screen());
        grid_layout_columns(box);
        open(b);
        for (size_t i = 0; i < cols.size(); ++i)
            for (int occ = 1; occ <= 20; ++occ) {
                std::string text = std::string(1, static_cast<char>('a' + i)) + std::to_string(occ);
                ASSERT_EQ(sm_o_putfield(cols[i]->elements[0].field_no, occ, text.c_str()), 0);
            }
        // Brings the display up to date before the window is looked up.
        sm_pi_flush();
        // The way from box to window goes through the box's group and its graphic record. A
        // missing record ends as a null window and is caught by the assertion.
        MW_GRAPHIC *record = mw_graphic_of_group(sm_pi_group_of(box));
        window = record ? record->grid : nullptr;
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        // The windows are closed while the agent is still in place; its state is reset after that
        // and its file deleted last.
        WidgetWindows::TearDown();
        props_reset();
        qap_reset();
        SetDllDirectoryA(nullptr);
        DeleteFileA((folder + "\\assist.dll").c_str());
        RemoveDirectoryA(folder.c_str());
    }
    // Calls a function registered for grids on this grid's window. Arguments left out go as null,
    // which the agent reads as an empty text.
    std::string call(const char *name, const char *a0 = nullptr, const char *a1 = nullptr, const char *a2 = nullptr)
    {
        return agent_call("CustomWin", name, window, a0, a1, a2);
    }
    enum { COLUMN_TITLE_EDIT = 92 };
    std::string folder;
    call_fn agent_call = nullptr;
    BOX_REC *box = nullptr;
    std::vector<WIDGET_REC *> cols;
    HWND window = nullptr;
};

TEST_F(AgentGrid, CellsRowsAndHeadingsOfTheGrid)
{
    struct Case {
        const char *row, *column, *answer;
    } const cases[] = {
        {"1", "1", "text a1     rc 9"},   {"17", "3", "text c17    rc 9"}, {"2", "2", "text b2     rc 9"},
        {"0", "1", "text  Qty   rc 9"},   {"0", "2", "text        rc 9"}, {"2", "0", "text  2 rc 9"},
        {"21", "1", "text  rc 9"},        {"1", "4", "text  rc 9"},      {"-1", "1", "text  rc 9"},
    };
    // Rows and columns count from 1 here, with row 0 for the column titles and column 0 for the
    // row titles. A cell is filled up to the column's 6 characters and "Qty" is centred in them,
    // while a cell outside the 20 rows or 3 columns gives an empty text.
    for (const Case &c : cases)
        EXPECT_EQ(call("get_cell_text", c.row, c.column), c.answer) << c.row << "," << c.column;
    // The comma before the first cell comes from the agent, which puts one in front of a string
    // whenever its answer already has text, here "list ". The code 11 is that of closing the list.
    EXPECT_EQ(call("get_row_text", "5"), "list ,a5    ,b5    ,c5     rc 11");
    EXPECT_EQ(call("get_row_text", "30"), "list ,,, rc 11") << "each cell that is not there is empty";
    EXPECT_EQ(call("get_column_count"), "int 3 rc 7");
    EXPECT_EQ(call("get_total_row_count"), "int 20 rc 7");
    EXPECT_EQ(call("get_onscreen_row_count"), "int 3 rc 7");
    EXPECT_EQ(call("get_column_name", "1"), "text  Qty   rc 9");
    // Changed directly in the extension, without a new layout, and the next call already goes by
    // it.
    grid_ext_of(box)->column_titles = 0;
    EXPECT_EQ(call("get_column_name", "1"), "text  rc 9") << "no titles shown";
}

TEST_F(AgentGrid, TheAgentStoresIntoACellThatCanBeAddressed)
{
    struct Case {
        const char *row, *column, *answer;
    } const cases[] = {{"4", "2", "int 0 rc 7"}, {"0", "2", "int 1 rc 7"}, {"4", "0", "int 1 rc 7"},
                       {"4", "9", "int 1 rc 7"}, {"99", "1", "int 1 rc 7"}};
    // 0 means stored and 1 refused. Title cells can be read but not written, and column 9 and row
    // 99 lie outside the grid.
    for (const Case &c : cases)
        EXPECT_EQ(call("set_cell_text", c.row, c.column, "new"), c.answer) << c.row << "," << c.column;
    EXPECT_EQ(call("get_cell_text", "4", "2"), "text new    rc 9");
    char *stored = sm_o_fptr(cols[1]->elements[0].field_no, 4);
    // The field holds the bare text; the blanks seen in the answer above are added when a cell is
    // read.
    EXPECT_STREQ(stored, "new");
    EXPECT_EQ(call("get_cell_text", "4", "1"), "text a4     rc 9") << "its neighbour unchanged";
}

TEST_F(AgentGrid, TheCursorGoesToACellAndIsReadBack)
{
    EXPECT_EQ(call("set_current_cell", "4", "1"), "int 0 rc 7");
    // Columns count from 0 in the cursor functions, so column 1 is b, whereas get_cell_text calls
    // that column 2. Rows count from 1 in both.
    EXPECT_EQ(sm_pi_field_widget(sm_pi_current_field()), cols[1]);
    EXPECT_EQ(call("get_current_row"), "int 4 rc 7") << "the row get_cell_text reads";
    EXPECT_EQ(call("get_current_column"), "int 1 rc 7");
    EXPECT_EQ(call("is_cell_empty", "4", "1"), "int 0 rc 7");
    // Answers 0 like a call that worked, though the cursor stays in row 4.
    EXPECT_EQ(call("set_current_row", "9"), "int 0 rc 7");
    EXPECT_EQ(call("get_current_row"), "int 4 rc 7") << "setting the row does nothing";
}

TEST_F(AgentGrid, TheGridAndItsColumnsPropertiesAndAWindowThatIsNoGrid)
{
    // The column property functions count columns from 0 as well, so 1 names b.
    EXPECT_EQ(call("prop_col_get_str", "1", std::to_string(PROP_NAME).c_str()), "text b rc 9");
    EXPECT_EQ(call("prop_col_get_str", "7", std::to_string(PROP_NAME).c_str()), "text  rc 9") << "no such column";
    EXPECT_EQ(call("prop_get_int", std::to_string(PROP_ONSCREEN_ROWS).c_str()), "int 3 rc 7");
    EXPECT_EQ(call("prop_set_int", std::to_string(PROP_FROZEN_COLUMNS).c_str(), "1"), "int 0 rc 7");
    EXPECT_EQ(sm_pi_grid_frozen_columns(box), 1) << "the grid's own setting";
    // A plain window with no grid behind it: reading gives an empty text or 0, and storing reports
    // 1.
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(agent_call("CustomWin", "get_cell_text", other, "1", "1", nullptr), std::string("text  rc 9"));
    EXPECT_EQ(agent_call("CustomWin", "get_column_count", other, nullptr, nullptr, nullptr), std::string("int 0 rc 7"));
    EXPECT_EQ(agent_call("CustomWin", "set_cell_text", other, "1", "1", "x"), std::string("int 1 rc 7"));
    DestroyWindow(other);
}

} // namespace
