/*
 * cells_test.cpp - after the installer table has run, every cell of the
 * list of upward cells holds its provider (or stays empty when its layer is
 * not built), and what the filled cells carry reaches the user.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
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
#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/foundation/video.h"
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

void after_start_up_reset()
{
    model().current_screen = nullptr;
    keys_reset();
    model_reset();
    startup_reset();
    message_cells() = MessageCells{};
}

/* The menu system's cells that its own join fills. */
TEST(Cells, TheMenuSystemIsJoined)
{
    installers_run();
    EXPECT_NE(key_cells().menu_accelerator, nullptr);
    EXPECT_NE(key_cells().menu_dispatch, nullptr);
    EXPECT_NE(exec_cells().menus_start, nullptr);
    EXPECT_NE(exec_cells().system_item, nullptr);
    after_start_up_reset();
}

/* Generated from cells.def: every row as the list declares it. */
TEST(Cells, EveryListedCellHoldsItsProviderAfterStartUp)
{
    installers_run();
    std::string wrong;
    int rows = 0;
    std::set<std::string> slots;
    for (const CELL_ROW *row = cell_list(); row->boundary; ++row, ++rows)
        if (!slots.insert(row->slot).second)
            wrong += std::string("\n  declared twice: ") + row->slot;
        else if (!row->as_listed())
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

/* The status bar's overlay section follows INS: "OVR" while overstriking,
 * nothing while inserting. */
TEST(Cells, InsChangesTheStatusBarsOverlaySection)
{
    ScriptedDriver driver;
    installers_run();
    ASSERT_EQ(sm_n_vinit(KORV_TERMDIR "/ansi.vid"), 0);
    line_draw_init();
    display_init();
    sb_layout_create();
    int section = sm_sb_insert(0, SBS_OVERLAY, 0);
    ASSERT_GE(section, 0);
    auto shown = [section] {
        const char *text = sm_sb_gettext(section);
        return std::string(text ? text : "");
    };
    EXPECT_NE(shown().find("OVR"), std::string::npos);
    ScreenBuilder b;
    b.widget(2, 0, 10, "f");
    model().current_screen = b.screen();
    sm_gofield(1);
    sm_ungetkey(KEY_QUIT);
    sm_ungetkey(INS);
    while (sm_input(IN_AUTO) != KEY_QUIT) {
    }
    EXPECT_EQ(sm_inquire(I_INSMODE), 1);
    EXPECT_EQ(shown().find("OVR"), std::string::npos);
    status_reset();
    display_reset();
    video_reset();
    after_start_up_reset();
}

} // namespace
