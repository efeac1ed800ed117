/*
 * cells_test.cpp - after the installer table has run, every cell of the
 * list of upward cells holds its provider (or stays empty when its layer is
 * not built), and what the filled cells carry reaches the user.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "celllist.h"
#include "installers.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/model/wrap.h"
#include "screen_builder.h"
#include "scripted_driver.h"
#include "korv/display/dispcells.h"
#include "korv/dm/dmcells.h"
#include "korv/executive/exec.h"
#include "korv/executive/keys.h"
#include "korv/foundation/appfuncs.h"
#include "korv/foundation/libcells.h"
#include "korv/foundation/msgcells.h"
#include "korv/foundation/startup.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/model/scrollkeys.h"

namespace {

struct CellRow {
    const char *cell;
    bool (*filled)();
};
#define CELL(expr) {#expr, [] { return (expr) != nullptr; }}

const CellRow k_cells[] = {
    /* Start-up and close-down. */
    CELL(startup_cells().dm_dbi_init),
    CELL(startup_cells().engine_list),
    CELL(startup_cells().dm_init),
    CELL(startup_cells().app_functions_install),
    CELL(startup_cells().dm_dbi_init_2),
    CELL(startup_cells().jtop),
    CELL(startup_cells().display_buffers_alloc),
    CELL(startup_cells().display_start),
    CELL(startup_cells().display_clear),
    CELL(startup_cells().display_stop),
    CELL(startup_cells().output_attribute_reset),
    CELL(startup_cells().current_screen_present),
    CELL(startup_cells().window_close),
    CELL(startup_cells().memory_scroll),
    CELL(startup_cells().display_suppressed),
    CELL(app_func_cells().prop_text),
    CELL(app_func_cells().put_occurrence),
    /* The window stack's calls of the display and of data entry. */
    CELL(window_cells().pending_get),
    CELL(window_cells().pending_set),
    CELL(window_cells().viewport),
    CELL(window_cells().colours),
    CELL(window_cells().stack_changed),
    CELL(window_cells().area_exclude),
    CELL(window_cells().area_repaint),
    CELL(window_cells().cursor_recompute),
    CELL(window_cells().viewport_follow),
    CELL(window_cells().display_size),
    CELL(window_cells().flush),
    CELL(window_cells().char_menu_active),
    CELL(window_cells().sibling_value),
    CELL(window_cells().java_event),
    CELL(window_cells().field_exit),
    CELL(window_cells().field_reenter),
    CELL(window_cells().home),
    /* Scrolling keys' calls of data entry. */
    CELL(scroll_key_cells().field_enterable),
    CELL(scroll_key_cells().field_exit_run),
    CELL(scroll_key_cells().grid_row_exit_run),
    CELL(scroll_key_cells().field_occ_validate),
    CELL(scroll_key_cells().selection_kind),
    /* Screens, messages and boxes. */
    CELL(model().cells.screen_open),
    CELL(model().cells.inval_span),
    CELL(model().cells.quiet_text),
    CELL(model().cells.message_box),
    CELL(library_cells().message_box),
    CELL(library_cells().display_up),
    CELL(dm_cells().message_box),
    CELL(dm_cells().qpl_call),
    CELL(dm_cells().func_lookup),
    CELL(dm_cells().func_call),
    CELL(message_cells().compose),
    CELL(message_cells().getkey),
    /* The executive's services. */
    CELL(exec_cells().window_open),
    CELL(exec_cells().window_close),
    CELL(exec_cells().message_box),
    CELL(exec_cells().status_message),
    CELL(exec_cells().runtime_reset),
    CELL(key_cells().wait_refresh),
    CELL(key_cells().display_size),
    CELL(display_cells().window_open),
    CELL(display_cells().query_window_open),
    /* The menu system. */
    CELL(key_cells().menu_accelerator),
    CELL(key_cells().menu_dispatch),
    CELL(exec_cells().menus_start),
    CELL(exec_cells().system_item),
};

TEST(Cells, EveryCellWithAProviderIsFilled)
{
    installers_run();
    std::string empty;
    for (const CellRow &row : k_cells)
        if (!row.filled())
            empty += std::string(" ") + row.cell;
    EXPECT_EQ(empty, "");
    model_reset();
    startup_reset();
    message_cells() = MessageCells{};
}

void after_start_up_reset()
{
    model().current_screen = nullptr;
    keys_reset();
    model_reset();
    startup_reset();
    message_cells() = MessageCells{};
}

/* Generated from cells.def: every row as the list declares it. */
TEST(Cells, EveryListedCellHoldsItsProviderAfterStartUp)
{
    installers_run();
    std::string wrong;
    int rows = 0;
    for (const CELL_ROW *row = cell_list(); row->boundary; ++row, ++rows)
        if (!row->as_listed())
            wrong += std::string("\n  ") + row->boundary + ": " + row->slot + (row->built ? " lacks " : " filled, ") +
                     row->provider;
    EXPECT_GT(rows, 0);
    EXPECT_EQ(wrong, "");
    after_start_up_reset();
}

/* The data-entry loop's insert mode is the one sm_inquire answers, and the
 * word-wrap engine asks sm_inquire: after INS a typed character inserts. */
TEST(Cells, InsThenATypedCharacterInsertsInAWordWrappedField)
{
    ScriptedDriver driver;
    installers_run();
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(2, 0, 10, "memo", 3);
    for (int k = 0; k < 3; ++k)
        w->elements[k].flags[1] |= 0x40;
    model().current_screen = b.screen();
    ww_fields_attach(b.screen());
    sm_gofield(1);
    auto input = [](std::initializer_list<int> keys) {
        std::vector<int> k(keys);
        sm_ungetkey(KEY_QUIT);
        for (auto it = k.rbegin(); it != k.rend(); ++it)
            sm_ungetkey(*it);
        while (sm_input(IN_AUTO) != KEY_QUIT) {
        }
    };
    auto text = [] {
        char buffer[100];
        int n = sm_gwrap(buffer, 1, sizeof buffer);
        return std::string(buffer, static_cast<size_t>(n < 0 ? 0 : n));
    };
    input({'a', 'b', 'c', LARR, LARR, LARR});
    EXPECT_EQ(sm_inquire(I_INSMODE), 0);
    input({'X'});
    EXPECT_EQ(text(), "Xbc") << "overstrike";
    input({LARR, INS});
    EXPECT_EQ(sm_inquire(I_INSMODE), 1);
    input({'Y'});
    EXPECT_EQ(text(), "YXbc") << "insert";
    EXPECT_EQ(sm_iset(I_INSMODE, 0), 1);
    input({'Z'});
    EXPECT_EQ(text(), "YZbc") << "overstrike again";
    after_start_up_reset();
}

} // namespace
