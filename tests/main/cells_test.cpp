/*
 * cells_test.cpp - after the installer table has run, every cell of the
 * list of upward cells holds its provider (or stays empty when its layer is
 * not built), and what the filled cells carry reaches the user.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>
#include <cstring>

#include "celllist.h"
#include "installers.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/model/arrays.h"
#include "korv/model/wrap.h"
#include "memory_forms.h"
#include "screen_builder.h"
#include "setup_values.h"
#include "scripted_driver.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/display_install.h"
#include "korv/display/status.h"
#include "korv/display/window.h"
#include "korv/foundation/video.h"
#include "korv/dm.h"
#include "korv/dm/dmcells.h"
#include "korv/executive/exec.h"
#include "korv/executive/keys.h"
#include "korv/executive/menus.h"
#include "korv/foundation/appfuncs.h"
#include "korv/foundation/libcells.h"
#include "korv/foundation/msgcells.h"
#include "korv/foundation/startup.h"
#include "korv/model/modelstate.h"
#include "korv/foundation/smmem.h"
#include "korv/model/dataref.h"
#include "korv/model/screenstack.h"
#include "korv/model/scrollkeys.h"
#include "korv/props.h"
#include "korv/qpl.h"
#include "korv/qpl/fnbridge.h"
#include "korv/foundation/hookcells.h"
#include "korv/install.h"
#include "korv/executive/mouse.h"
#include "korv/foundation/installed.h"
#include "installint.h"
#include "mousestate.h"
#include "startstate.h"
#include "korv/display/paint.h"
#include "korv/foundation/options.h"
#include "korv/foundation/settings.h"
#include "korv/winstack/reset.h"
#include "korv/winstack/wopen.h"

namespace {

void after_start_up_reset()
{
    model().current_screen = nullptr;
    keys_reset();
    model_reset();
    startup_reset();
    message_cells() = MessageCells{};
}

/* Keys reach the menu system once start-up has installed its dispatcher. */
TEST(Cells, TheMenuSystemIsReachedAfterItsStart)
{
    installers_run();
    EXPECT_FALSE(menus_reachable());
    startup_cells().menu_dispatcher_init();
    EXPECT_TRUE(menus_reachable());
    menu_state_reset();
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

/* Every cell of the list lets a lower layer reach a higher one: the rank of
 * the layer left of "<-" is below that of the layer right of it, in the
 * layer order the include check uses. */
TEST(Cells, EveryListedCellReachesUp)
{
    std::map<std::string, int> rank;
    std::ifstream order(KORV_SOURCE_DIR "/tools/layers/layers.txt");
    ASSERT_TRUE(order.good());
    for (std::string line; std::getline(order, line);) {
        std::istringstream words(line);
        int r;
        std::string layer;
        if (line.empty() || line[0] == '#' || !(words >> r >> layer))
            continue;
        rank.emplace(layer, r);
    }
    std::string wrong;
    for (const CELL_ROW *row = cell_list(); row->boundary; ++row) {
        std::string b = row->boundary;
        size_t arrow = b.find(" <- ");
        std::string lower = b.substr(0, arrow), higher = arrow == std::string::npos ? "" : b.substr(arrow + 4);
        if (!rank.count(lower) || !rank.count(higher))
            wrong += "\n  unknown layer: " + b + " (" + row->slot + ")";
        else if (rank[lower] >= rank[higher])
            wrong += "\n  not upward: " + b + " (" + row->slot + ")";
    }
    EXPECT_EQ(wrong, "");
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

/* The run time's start toggles each mode once from its value before the
 * start: the run begins overstriking with add mode off, and the
 * insert-toggle function of slot 6 is told so (the cell was empty: the
 * function heard nothing until the first INS). */
TEST(Cells, TheRunBeginsOverstrikingAndTellsTheInsertToggleFunction)
{
    enum { SLOT_INSERT_TOGGLE = 6 };
    ScriptedDriver driver;
    installers_run();
    static std::vector<int> told;
    FNC_ENTRY row{const_cast<char *>("cells_insert_toggle"),
                  reinterpret_cast<sm_func_t>(+[](int mode) {
                      told.push_back(mode);
                      return 0;
                  }),
                  0, 0, 0, 0};
    int one = 1;
    sm_install(SLOT_INSERT_TOGGLE, &row, &one);
    ASSERT_NE(startup_cells().modes_toggle, nullptr);
    const struct {
        int insert, add;
    } before[] = {{0, 0}, {1, 1}, {1, 0}};
    for (const auto &b : before) {
        *inquiry_int(I_INSMODE) = b.insert;
        *inquiry_int(I_ADDMODE) = b.add;
        told.clear();
        startup_cells().modes_toggle();
        EXPECT_EQ(sm_inquire(I_INSMODE), 0) << "overstrike after " << b.insert;
        EXPECT_EQ(sm_inquire(I_ADDMODE), 0) << "add mode off after " << b.add;
        EXPECT_EQ(told, std::vector<int>{0}) << "told once, overstrike";
    }
    /* A character typed over a field's text at the start replaces it. */
    ScreenBuilder b;
    b.widget(2, 0, 10, "f");
    model().current_screen = b.screen();
    sm_n_putfield("f", "*.txt");
    sm_gofield(1);
    for (int key : std::initializer_list<int>{KEY_QUIT, 't', 'a', 'd', '.', '*'})
        sm_ungetkey(key);
    while (sm_input(IN_AUTO) != KEY_QUIT) {
    }
    char text[20] = {};
    sm_n_getfield(text, "f");
    EXPECT_STREQ(text, "*.dat");
    int none = 0;
    sm_install(SLOT_INSERT_TOGGLE, nullptr, &none);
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

/* The application property that asks for screen-coloured scroll and shift
   indicators reaches the display through its property flag word. */
TEST(Cells, TheIndicatorLookPropertyReachesTheDisplay)
{
    installers_run();
    enum { P_QOR5_IND_ATTR = 532, INDICATOR_LOOK = 0x40 };
    ASSERT_NE(display_cells().app_property_flags, nullptr);
    EXPECT_EQ(display_cells().app_property_flags() & INDICATOR_LOOK, 0);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, P_QOR5_IND_ATTR, 1), 0);
    EXPECT_EQ(display_cells().app_property_flags() & INDICATOR_LOOK, INDICATOR_LOOK);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, P_QOR5_IND_ATTR, 0), 0);
    EXPECT_EQ(display_cells().app_property_flags() & INDICATOR_LOOK, 0);
    after_start_up_reset();
}

/* sm_pinquire and sm_pset read and write the status line: its text as wide
   as the display, and its 1,024 bytes of attributes. */
TEST(Cells, TheStatusLineIsReadAndWrittenByCode)
{
    enum { SP_STATLINE = 514, SP_STATATTR = 515, ATTR_BYTES = 1024 };
    ScriptedDriver driver;
    installers_run();
    ASSERT_EQ(sm_n_vinit(KORV_TERMDIR "/ansi.vid"), 0);
    display_init();
    int lines = 0, columns = 0;
    display_size_get(&lines, &columns);
    ASSERT_GT(columns, 10);
    sm_pset(SP_STATLINE, const_cast<char *>("Ready"));
    const char *text = sm_pinquire(SP_STATLINE);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "Ready" + std::string(static_cast<size_t>(columns - 5), ' '));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(status_line_chars()), 5), "Ready");
    sm_pset(SP_STATLINE, const_cast<char *>(std::string(static_cast<size_t>(columns + 20), 'x').c_str()));
    EXPECT_EQ(std::string(sm_pinquire(SP_STATLINE)), std::string(static_cast<size_t>(columns), 'x'))
        << "cut to the width";
    const char *attrs = sm_pinquire(SP_STATATTR);
    ASSERT_NE(attrs, nullptr);
    std::vector<char> changed(attrs, attrs + ATTR_BYTES);
    uint32_t reverse_blue = 0x0100 | 7 | 0x1000;
    std::memcpy(changed.data() + 4 * 3, &reverse_blue, sizeof reverse_blue);
    sm_pset(SP_STATATTR, changed.data());
    const char *back = sm_pinquire(SP_STATATTR);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<char>(back, back + ATTR_BYTES), changed);
    status_reset();
    display_reset();
    video_reset();
    after_start_up_reset();
}

/* A field or group function asks sm_inquire which call it runs for (the
 * cells were empty: the SC_A codes answered -1 even while one ran). */
struct ActiveAnswers {
    int field = 0, occurrence = 0, modified = 0, group = -2; /* -2: the group function never ran */
};
ActiveAnswers &active_answers()
{
    static ActiveAnswers a;
    return a;
}

TEST(Cells, AFieldOrGroupFunctionLearnsItsCallFromInquire)
{
    enum { CPROG = 7, LIST_FIELD_FUNCS = 15, LIST_GROUP_FUNCS = 19, SC_AFLDNO = 16655, SC_AFLDOCC = 16656,
           SC_AFLDMDT = 16657, SC_AGRPMDT = 16658, K_MDT = 64 };
    installers_run();
    FNC_ENTRY field_row{};
    field_row.name = const_cast<char *>("asks_field");
    field_row.func = reinterpret_cast<sm_func_t>(+[](int, char *, int, int) {
        active_answers().field = sm_inquire(SC_AFLDNO);
        active_answers().occurrence = sm_inquire(SC_AFLDOCC);
        active_answers().modified = sm_inquire(SC_AFLDMDT);
        return 0;
    });
    FNC_ENTRY group_row{};
    group_row.name = const_cast<char *>("asks_group");
    group_row.func = reinterpret_cast<sm_func_t>(+[](char *, int) {
        active_answers().group = sm_inquire(SC_AGRPMDT);
        return 0;
    });
    int field_count = 1, group_count = 1;
    sm_install(LIST_FIELD_FUNCS, &field_row, &field_count);
    sm_install(LIST_GROUP_FUNCS, &group_row, &group_count);
    ScreenBuilder b;
    b.widget(1, 1, 5, "first");
    WIDGET_REC *asking = b.widget(3, 1, 5, "second");
    b.edit(asking, CPROG, "asks_field");
    WIDGET_REC *box1 = b.widget(5, 1, 1, "c1");
    WIDGET_REC *box2 = b.widget(6, 1, 1, "c2");
    GROUP_REC *g = b.group("choice", {box1, box2});
    b.edit(g, CPROG, "asks_group");
    model().current_screen = b.screen();
    active_answers() = ActiveAnswers{};
    ASSERT_EQ(sm_n_putfield(const_cast<char *>("second"), const_cast<char *>("typed")), 0);
    EXPECT_EQ(sm_s_val(), 0);
    EXPECT_EQ(active_answers().field, 2) << "the field function's own field";
    EXPECT_EQ(active_answers().occurrence, 1);
    EXPECT_TRUE(active_answers().modified & K_MDT) << "a changed field runs with MDT in its context";
    EXPECT_GE(active_answers().group, 0) << "the group function's context";
    EXPECT_EQ(sm_inquire(SC_AFLDNO), -1) << "no call runs now";
    EXPECT_EQ(sm_inquire(SC_AGRPMDT), -1);
    model().current_screen = nullptr;
    int none = 0;
    sm_install(LIST_FIELD_FUNCS, nullptr, &none);
    sm_install(LIST_GROUP_FUNCS, nullptr, &none);
    after_start_up_reset();
}

/* sm_pinquire(16386) answers the display's description record, which
 * names the status line and the column count (the cell was empty: null). */
TEST(Cells, TheDisplayDescriptionRecordIsInquired)
{
    enum { P_DISPLAY_RECORD = 16386, STATUS_LINE_BYTE = 16, COLUMNS_BYTE = 17 };
    ScriptedDriver driver;
    installers_run();
    ASSERT_EQ(sm_n_vinit(KORV_TERMDIR "/ansi.vid"), 0);
    display_init();
    auto *record = reinterpret_cast<const unsigned char *>(sm_pinquire(P_DISPLAY_RECORD));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record[STATUS_LINE_BYTE], display_status_line());
    EXPECT_EQ(record[COLUMNS_BYTE], display_columns());
    EXPECT_GT(record[COLUMNS_BYTE], 10);
    status_reset();
    display_reset();
    video_reset();
    after_start_up_reset();
}

/* An array with rows above and below its window shows both scroll arrows
 * unless its first element is not displayed (BLANK); the cell was empty,
 * so the arrows never came on. */
TEST(Cells, AnArraysScrollArrowsComeOnWhenItIsShown)
{
    enum { ATTR_WHITE = 7, ATTR_BLANK = 8, IND_PLACE_OPTION = 30, IND_MIDDLE = 768, UP_DOWN_ON = 0x03 };
    const struct {
        uint32_t attribute;
        int arrows;
    } cases[] = {{ATTR_WHITE, UP_DOWN_ON}, {ATTR_WHITE | ATTR_BLANK, 0}};
    installers_run();
    for (const auto &c : cases) {
        ScreenBuilder sb(24, 80);
        WIDGET_REC *w = sb.widget(2, 5, 10, "rows", 10);
        for (int i = 0; i < w->elem_count; ++i)
            w->elements[i].attribute = c.attribute;
        model().current_screen = sb.screen();
        ARRAY_INFO *info = array_info_attach(w, 200, 0, 1);
        ASSERT_EQ(array_scroll_init(info), 0);
        ASSERT_EQ(sync_arrays_set_count(info, 100), 0);
        info->first_shown = 46;
        array_indicators_layout(w);
        sm_option(IND_PLACE_OPTION, IND_MIDDLE);
        array_indicators_update(w);
        EXPECT_EQ(array_cells(info)[4] & UP_DOWN_ON, c.arrows) << "attribute " << c.attribute;
        model().current_screen = nullptr;
    }
    options_reset();
    after_start_up_reset();
}

/* A window's position may name a field: its value is the line (the field
 * reference reader is QPL's, so only the joined engine resolves it). */
TEST(Cells, AWindowPositionNamesAField)
{
    ScriptedDriver driver;
    installers_run();
    ASSERT_EQ(sm_n_vinit(KORV_TERMDIR "/ansi.vid"), 0);
    display_init();
    {
        MemoryForms forms;
        ASSERT_TRUE(forms.add("base", 10, 40, [](ScreenBuilder &b) { b.widget(8, 0, 3, "known"); }));
        ASSERT_TRUE(forms.add("name", 3, 12));
        ASSERT_EQ(sm_r_form("base"), 0);
        ASSERT_EQ(sm_n_putfield("known", "7"), 0);
        auto opened_at = [] {
            SCREEN_REC *s = model().current_screen;
            return s ? std::vector<int>{s->origin_line, s->origin_column} : std::vector<int>{};
        };
        EXPECT_EQ(sm_window_open_spec("(known,2)name", WOPEN_WINDOW), 0);
        EXPECT_EQ(opened_at(), (std::vector<int>{6, 1}));
        ASSERT_EQ(sm_close_window(), 0);
        ASSERT_EQ(sm_n_putfield("known", "x"), 0);
        EXPECT_EQ(sm_window_open_spec("(known,2)name", WOPEN_WINDOW), 0);
        EXPECT_EQ(opened_at(), (std::vector<int>{0, 1})); /* not a number: the top line */
        wopen_opts_clear_viewport();
    }
    display_reset();
    video_reset();
    after_start_up_reset();
}
/* "&&name" brings an open sibling window of that name to the top instead
 * of opening it again (the window select cell was empty: a copy opened). */
TEST(Cells, AnOpenSiblingWindowIsSelectedByName)
{
    ScriptedDriver driver;
    installers_run();
    std::vector<std::vector<unsigned char>> images;
    for (int i = 0; i < 3; ++i) {
        ScreenBuilder b(5, 20);
        b.widget(1, 1, 5, "f");
        images.push_back(screen_file_bytes(b.screen()));
    }
    const char *names[] = {"base", "one", "two"};
    ASSERT_EQ(sm_d_form(reinterpret_cast<const char *>(images[0].data())), 0);
    for (int i = 1; i < 3; ++i)
        ASSERT_EQ(sm_d_window(reinterpret_cast<const char *>(images[static_cast<size_t>(i)].data()), i, i), 0);
    int i = 2;
    for (SCREEN_REC *s = model().current_screen; s; s = s->below, --i) {
        sm_ffree(s->name);
        s->name = sm_strdup(names[i]);
        if (i > 0)
            s->flags |= SF_SIBLING;
    }
    int windows = sm_wcount();
    EXPECT_EQ(sm_jwindow("&&one"), 0);

    ASSERT_NE(model().current_screen, nullptr);
    EXPECT_STREQ(model().current_screen->name, "one");
    EXPECT_EQ(sm_wcount(), windows) << "selected, not opened again";
    while (model().current_screen && sm_close_window() == 0) {
    }
    after_start_up_reset();
}
/* A window opened by "&&name" when none of that name is open is a sibling
 * of the one below, so a later "&&" finds and raises it (the cell that
 * marks it was empty: it opened as a plain window). */
TEST(Cells, AWindowOpenedByTwoAmpersandsIsASibling)
{
    ScriptedDriver driver;
    installers_run();
    {
        MemoryForms forms;
        for (const char *name : {"base", "one", "two"})
            ASSERT_TRUE(forms.add(name));
        ASSERT_EQ(sm_jform("base"), 0);
        ASSERT_EQ(sm_jwindow("&&one"), 0);
        ASSERT_NE(model().current_screen, nullptr);
        EXPECT_TRUE(model().current_screen->flags & SF_SIBLING);
        ASSERT_EQ(sm_jwindow("&&two"), 0);
        int windows = sm_wcount();
        EXPECT_EQ(sm_jwindow("&&one"), 0);
        ASSERT_NE(model().current_screen, nullptr);
        EXPECT_STREQ(model().current_screen->name, "one");
        EXPECT_EQ(sm_wcount(), windows) << "raised, not opened again";
    }
    after_start_up_reset();
}
/* sm_window_resize runs the screen's resize function (edit 8) as a control
 * function, with that screen current while it runs (the cell was empty:
 * the function never ran). */
std::string resize_text;
SCREEN_REC *resize_current = nullptr;

TEST(Cells, AScreensResizeFunctionRunsWithTheScreenCurrent)
{
    installers_run();
    resize_text.clear();
    resize_current = nullptr;
    FNC_ENTRY row{const_cast<char *>("cells_resized"), reinterpret_cast<sm_func_t>(+[](char *text) {
                      resize_text = text;
                      resize_current = model().current_screen;
                      return 0;
                  }),
                  0, 0, 0, 0};
    int count = 1;
    sm_install(17, &row, &count);
    ScreenBuilder under(5, 20), b(10, 40);
    SCREEN_REC *s = b.screen();
    b.edit(s, 8, "cells_resized");
    model().current_screen = under.screen();
    ASSERT_EQ(sm_window_resize(s, 6, 50), 0);
    EXPECT_EQ(resize_text, "cells_resized 10 40 6 50");
    EXPECT_EQ(resize_current, s);
    EXPECT_EQ(model().current_screen, under.screen()) << "the current screen comes back";
    EXPECT_EQ(s->lines, 6);
    EXPECT_EQ(s->columns, 50);
    after_start_up_reset();
}

/* Shrinking a window first runs the exit of the field the cursor is in,
 * with its validation unless IN_VALID says otherwise (the cell was empty:
 * the field stayed entered and unchecked). */
std::vector<std::string> field_calls;

TEST(Cells, ShrinkingAWindowRunsTheCurrentFieldsExitFirst)
{
    enum { CPROG = 7, FX_CPROG = 50, FIELD_FUNCTIONS = 15, IN_VALID = 7 };
    static FNC_ENTRY functions[] = {
        {const_cast<char *>("cells_check"), reinterpret_cast<sm_func_t>(+[](int, char *, int, int) {
             field_calls.push_back("check");
             return 0;
         }),
         0, 0, 0, 0},
        {const_cast<char *>("cells_leave"), reinterpret_cast<sm_func_t>(+[](int, char *, int, int context) {
             field_calls.push_back(context & K_EXIT ? "leave" : "?");
             return 0;
         }),
         0, 0, 0, 0},
    };
    const struct {
        int in_valid;
        std::vector<std::string> calls;
    } cases[] = {
        {0, {"check", "leave"}},
        {1, {"leave"}},
    };
    for (const auto &c : cases) {
        ScriptedDriver driver;
        installers_run();
        int count = 2;
        sm_install(FIELD_FUNCTIONS, functions, &count);
        ScreenBuilder b(6, 20);
        WIDGET_REC *w = b.widget(1, 0, 5, "name");
        b.edit(w, CPROG, "cells_check");
        b.edit(w, FX_CPROG, "cells_leave");
        model().current_screen = b.screen();
        window_state().display_top = b.screen();
        sm_gofield(1);
        sm_ungetkey(KEY_QUIT);
        while (sm_input(IN_AUTO) != KEY_QUIT) {
        }
        sm_option(IN_VALID, c.in_valid);
        field_calls.clear();
        sm_shrink_to_fit();
        EXPECT_EQ(field_calls, c.calls) << "IN_VALID " << c.in_valid;
        sm_option(IN_VALID, 0);
        window_state().display_top = nullptr;
        int none = 0;
        sm_install(FIELD_FUNCTIONS, nullptr, &none);
        after_start_up_reset();
    }
}

/* The current item of a menu is shown marked even when its text is blank;
 * in compatibility mode a blank occurrence counts as empty and is shown
 * plain (the cell was empty: every blank text counted as empty). */
TEST(Cells, ABlankMenuItemIsMarkedUnlessBlanksCountAsEmpty)
{
    enum { QOR5_COMPATIBLE = 81, SF_MENU_MODE = 2, FB1_MENU = 0x01, FB3_ATTR_VALID = 0x40, REVERSE = 0x10, HILIGHT = 0x80 };
    installers_run();
    sm_option(HILIGHT_CURRENT_OPT, 0);
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(1, 0, 5, "item");
    FIELD_REC *e = &w->elements[0];
    e->flags[1] |= FB1_MENU;
    SCREEN_REC *s = b.screen();
    s->flags |= SF_MENU_MODE;
    model().current_screen = s;
    window_state().display_top = s;
    auto attr_with_cursor = [s, e](FIELD_REC *cursor) {
        s->cur_field = cursor;
        e->flags[3] &= static_cast<uint8_t>(~FB3_ATTR_VALID);
        return field_effective_attr(e);
    };
    for (int compatible : {0, 1}) {
        sm_option(QOR5_COMPATIBLE, compatible);
        uint32_t plain = attr_with_cursor(nullptr);
        uint32_t current = attr_with_cursor(e);
        if (compatible)
            EXPECT_EQ(current, plain) << "a blank occurrence is empty: not marked";
        else
            EXPECT_EQ(current, ((plain | HILIGHT) ^ REVERSE) & 0xFFFFu) << "marked";
    }
    sm_option(QOR5_COMPATIBLE, 0);
    window_state().display_top = nullptr;
    after_start_up_reset();
}

/* The cursor of a scale sits on its thumb, where the value lies between
 * the limits (the cell was empty: always at the track's start). */
TEST(Cells, TheCursorOfAScaleSitsOnItsThumb)
{
    enum { HSCALE = 10, VSCALE = 11, SCALE_PARAMS = 14, RANGE_HIGH = 3 };
    const struct {
        int type;
        const char *value;
        int line, column;
    } cases[] = {
        {HSCALE, "100", 2, 3 + 8}, /* the last cell before the right arrow */
        {HSCALE, "0  ", 2, 3 + 1},
        {VSCALE, "100", 2 + 1, 3}, /* the top of a vertical track */
        {VSCALE, "0  ", 2 + 8, 3},
    };
    installers_run();
    for (const auto &c : cases) {
        ScreenBuilder b(20, 40);
        WIDGET_REC *w = b.widget(2, 3, c.type == HSCALE ? 10 : 3);
        w->widget_type = static_cast<uint8_t>(c.type);
        b.edit(w, RANGE_HIGH, "100");
        b.edit_bytes(w, SCALE_PARAMS, {0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(c.type == HSCALE ? 1 : 10)});
        std::memcpy(w->elements[0].text, c.value, 3);
        SCREEN_REC *s = b.screen();
        s->cur_field = &w->elements[0];
        s->flags |= SF_CURSOR_MOVED;
        sm_cursor_recompute(s);
        EXPECT_EQ(s->cursor_line, c.line) << c.type << " " << c.value;
        EXPECT_EQ(s->cursor_column, c.column) << c.type << " " << c.value;
    }
    after_start_up_reset();
}

/* A field whose next typed character replaces its text (a clear-on-input
 * field just entered) is painted in the selection attribute, and no longer
 * once a character was typed (the cell was empty: never shown selected). */
TEST(Cells, AFieldEnteredForReplacingIsShownSelected)
{
    enum { CLEAR_ON_INPUT = 0x80, SELECT_ATTR = 0x10 };
    ScriptedDriver driver;
    installers_run();
    ASSERT_EQ(sm_n_vinit(KORV_TERMDIR "/ansi.vid"), 0);
    display_init();
    sm_option(TXT_SELECT_MASK_OPT, 0);
    sm_option(TXT_SELECT_ATTR_OPT, SELECT_ATTR);
    ScreenBuilder b;
    WIDGET_REC *w = b.widget(2, 0, 10, "name");
    w->elements[0].flags[0] |= CLEAR_ON_INPUT;
    std::memcpy(w->elements[0].text, "abc", 3);
    b.screen()->origin_line = 0;
    b.screen()->origin_column = 0;
    model().current_screen = b.screen();
    window_state().display_top = b.screen();
    sm_gofield(1);
    auto painted_attr = [w] {
        element_paint(&w->elements[0], 0, 79, 1);
        return display_compose_attrs()[0];
    };
    sm_ungetkey(KEY_QUIT);
    while (sm_input(IN_AUTO) != KEY_QUIT) {
    }
    EXPECT_EQ(painted_attr() & SELECT_ATTR, static_cast<uint32_t>(SELECT_ATTR)) << "selected after entry";
    sm_ungetkey(KEY_QUIT);
    sm_ungetkey('x');
    while (sm_input(IN_AUTO) != KEY_QUIT) {
    }
    EXPECT_EQ(std::string(w->elements[0].text, 3), "x  ") << "the typed character replaced the text";
    EXPECT_EQ(painted_attr() & SELECT_ATTR, 0u) << "no longer selected";
    sm_option(TXT_SELECT_ATTR_OPT, 0);
    display_reset();
    video_reset();
    after_start_up_reset();
}
/* Scrolling the field the cursor is in takes the cursor along to the
 * occurrence asked for, at the same offset (the cell was empty: the cursor
 * stayed on its element, which then showed another occurrence). */
TEST(Cells, ScrollingTheCurrentFieldTakesTheCursorToTheOccurrence)
{
    const struct {
        int occurrence, shown_by_first, field, offset;
    } cases[] = {
        {20, 18, 3, 2}, /* past the last window: the third element shows it */
        {5, 5, 1, 1},   /* shown by the element the cursor is in */
    };
    installers_run();
    for (const auto &c : cases) {
        ScreenBuilder b(24, 40);
        WIDGET_REC *a = b.widget(1, 0, 4, "a", 3);
        b.widget(6, 0, 4, "after");
        ASSERT_EQ(array_scroll_init(array_info_attach(a, 20, 0, 3)), 0);
        model().current_screen = b.screen();
        ASSERT_EQ(sm_off_gofield(1, c.offset), 0);
        EXPECT_EQ(sm_ascroll(1, c.occurrence), c.shown_by_first) << c.occurrence;
        EXPECT_EQ(sm_getcurno(), c.field) << c.occurrence;
        EXPECT_EQ(sm_occur_no(), c.occurrence);
        EXPECT_EQ(a->cursor_offset, c.offset) << c.occurrence;
        model().current_screen = nullptr;
    }
    after_start_up_reset();
}

/* While a message box holds the keyboard, a window opened under it runs no
 * entry function; a yes/no question stops nothing (the cell was empty: the
 * model never saw the dialogs' modal word). */
std::vector<std::string> &screen_calls()
{
    static std::vector<std::string> calls;
    return calls;
}

TEST(Cells, AMessageBoxStopsScreenEntryProcessing)
{
    enum { LIST_SCREEN_FUNCS = 16, SCREEN_ENTRY_FUNCTION = 37, MESSAGE_BOX = 20, QUESTION = 2 };
    const struct {
        int modal;
        bool runs;
    } cases[] = {{0, true}, {MESSAGE_BOX, false}, {QUESTION, true}};
    ScriptedDriver driver;
    installers_run();
    FNC_ENTRY row{const_cast<char *>("cells_entered"), reinterpret_cast<sm_func_t>(+[](char *name, int) {
                      screen_calls().push_back(name ? name : "");
                      return 0;
                  }),
                  0, 0, 0, 0};
    int count = 1;
    sm_install(LIST_SCREEN_FUNCS, &row, &count);
    ScreenBuilder base(10, 40), window(5, 20);
    base.widget(1, 1, 5, "f");
    window.widget(1, 1, 5, "g");
    window.edit(window.screen(), SCREEN_ENTRY_FUNCTION, "cells_entered");
    std::vector<unsigned char> base_image = screen_file_bytes(base.screen());
    std::vector<unsigned char> window_image = screen_file_bytes(window.screen());
    ASSERT_EQ(sm_d_form(reinterpret_cast<const char *>(base_image.data())), 0);
    for (const auto &c : cases) {
        screen_calls().clear();
        int before = key_modal_set(c.modal);
        int opened = sm_d_window(reinterpret_cast<const char *>(window_image.data()), 1, 1);
        key_modal_set(before);
        ASSERT_EQ(opened, 0);
        EXPECT_EQ(screen_calls().size(), c.runs ? 1u : 0u) << "modal word " << c.modal;
        EXPECT_EQ(sm_close_window(), 0);
    }
    while (model().current_screen && sm_close_window() == 0) {
    }
    count = 0;
    sm_install(LIST_SCREEN_FUNCS, nullptr, &count);
    after_start_up_reset();
}

/* The modules SMINITQPL names are made public when the executive starts,
 * so their procedures can be called (the cell was empty: each name failed). */
TEST(Cells, TheInitialModulesArePublicAfterTheExecutiveStarts)
{
    installers_run();
    const char *file = "korv_initqpl.qpl";
    {
        std::ofstream out(file);
        out << "proc initial_answer()\nreturn 41 + 1\n";
    }
    {
        SetupValues setup;
        setup.set("SMINITQPL", "korv_initqpl.qpl");
        EXPECT_EQ(sm_load_init_qpl(), 0);
        EXPECT_EQ(sm_qplcall("initial_answer()"), 42);
    }
    std::remove(file);
    after_start_up_reset();
}

/* Start-up makes SMINITQPL's modules public before the first screen (the
 * start-up cell was empty: the setting was ignored). */
TEST(Cells, StartUpMakesTheInitialModulesPublic)
{
    /* the modules are made public once per run */
    exec_reset();
    installers_run();
    const char *file = "korv_startqpl.qpl";
    {
        std::ofstream out(file);
        out << "proc started_answer()\nreturn 6 * 7\n";
    }
    {
        SetupValues setup;
        setup.set("SMINITQPL", "korv_startqpl.qpl");
        ASSERT_NE(startup_cells().load_init_qpl, nullptr);
        EXPECT_EQ(startup_cells().load_init_qpl(), 0);
        EXPECT_EQ(sm_qplcall("started_answer()"), 42);
    }
    std::remove(file);
    after_start_up_reset();
}

/* The run time's start binds the keys SMINICTRL names (control string, NUL,
 * key high byte first) and drops the built-in bindings (the start-up cell
 * was empty: the setting was ignored). */
TEST(Cells, TheSetupsControlStringsBindTheKeysAtTheRunTimesStart)
{
    installers_run();
    static const char packed[] = "^qm_exit\0\x65\x01^qm_keys\0\x66\x01";
    static_assert(PF(5) == 0x6501 && PF(6) == 0x6601, "keys packed above");
    SetupValues setup;
    setup.set("SMINICTRL", std::string(packed, sizeof packed - 1));
    EXPECT_EQ(ctrl_string_for_key(PF(5)), nullptr);
    EXPECT_STREQ(sm_getjctrl(SPF(1), 1), "^qm_gotop") << "built in before";
    ASSERT_NE(startup_cells().control_strings_load, nullptr);
    startup_cells().control_strings_load();
    EXPECT_STREQ(ctrl_string_for_key(PF(5)), "^qm_exit");
    EXPECT_STREQ(ctrl_string_for_key(PF(6)), "^qm_keys");
    EXPECT_EQ(sm_getjctrl(SPF(1), 1), nullptr) << "no built-in binding left";
    after_start_up_reset();
}

/* A "!" control string leaves the screen for the command and waits for a
 * key before the screen comes back (the cell was empty: the command ran
 * over the screen and the screen came back at once). */
TEST(Cells, AShellControlStringLeavesTheScreenAndWaitsForAKey)
{
    enum { DEV_CONTROL = 7, DEV_RUN_COMMAND = 10 };
    ScriptedDriver driver;
    installers_run();
    ASSERT_EQ(sm_n_vinit(KORV_TERMDIR "/ansi.vid"), 0);
    display_init();
    driver.bytes_at(1, " "); /* pressed once the wait for it shows */
    ctrl_string_run("!echo done");
    int reset_at = -1, command_at = -1;
    for (size_t i = 0; i < driver.calls.size(); ++i) {
        const ScriptedDriver::Call &c = driver.calls[i];
        if (c.operation == DEV_CONTROL && c.value == DC_RESET && command_at < 0)
            reset_at = static_cast<int>(i);
        if (c.operation == DEV_RUN_COMMAND)
            command_at = static_cast<int>(i);
    }
    ASSERT_GE(command_at, 0);
    EXPECT_EQ(driver.calls[static_cast<size_t>(command_at)].text, "echo done");
    EXPECT_GE(reset_at, 0) << "the terminal was not reset before the command";
    EXPECT_EQ(driver.pending(), 0) << "no key was waited for";
    display_reset();
    video_reset();
    after_start_up_reset();
}

/* QPL's one debugger hook hears of key input, screens, validation and
 * database statements (their cells were empty: it heard only QPL). */
TEST(Cells, QplsDebuggerHookHearsTheEventsOfEveryLayer)
{
    enum { SCREENS = 1, KEYS = 6, FIELDS = 7, DATABASE = 10 };
    enum { SCREEN_ENTRY = 0, KEY_PUSHED = 1, FIELD_VALIDATION = 2, STATEMENT_ENTRY = 1 };
    ScriptedDriver driver;
    installers_run();
    ASSERT_EQ(sm_n_vinit(KORV_TERMDIR "/ansi.vid"), 0);
    display_init();
    static std::vector<std::pair<int, int>> heard;
    heard.clear();
    struct HookOff {
        ~HookOff() { qpl_debugger_hook_cell() = nullptr; }
    } off;
    /* The manager's start below installs its database hook; the hook
       cannot be emptied alone, so without one found the settings start
       again. */
    struct DatabaseHookBack {
        dbi_hook_fn found = dbi_hook();
        ~DatabaseHookBack()
        {
            if (found)
                dbi_hook_set(found);
            else
                settings_reset();
        }
    } hook_back;
    qpl_debugger_hook_cell() = [](int event_class, int event, void *, intptr_t) {
        heard.emplace_back(event_class, event);
        return 0;
    };
    auto told = [](int event_class, int event) {
        bool found = std::find(heard.begin(), heard.end(), std::make_pair(event_class, event)) != heard.end();
        heard.clear();
        return found;
    };
    {
        MemoryForms forms;
        ASSERT_TRUE(forms.add("base", 10, 40, [](ScreenBuilder &b) { b.widget(2, 0, 3, "known"); }));
        ASSERT_EQ(sm_r_form("base"), 0);
        EXPECT_TRUE(told(SCREENS, SCREEN_ENTRY));
        sm_ungetkey('x');
        EXPECT_TRUE(told(KEYS, KEY_PUSHED));
        sm_fval(1);
        EXPECT_TRUE(told(FIELDS, FIELD_VALIDATION));
        ASSERT_EQ(dm_dbi_init(), 0);
        dm_sql("select 1"); /* no database: refused, but told first */
        EXPECT_TRUE(told(DATABASE, STATEMENT_ENTRY));
        qpl_debugger_hook_cell() = nullptr;
        sm_ungetkey('y');
        EXPECT_TRUE(heard.empty()) << "nobody is told once the hook is gone";
    }
    display_reset();
    video_reset();
    after_start_up_reset();
}

/* A video file loaded sets the key routing back to its defaults (the cell
 * was empty: a key's routing changed before survived). */
TEST(Cells, LoadingAVideoFileSetsTheKeyRoutingBack)
{
    ScriptedDriver driver;
    installers_run();
    int routing = sm_keyoption(XMIT, KEY_ROUTING, KEY_IGNORE);
    ASSERT_NE(routing, KEY_IGNORE);
    ASSERT_EQ(sm_keyoption(XMIT, KEY_ROUTING, KEY_IGNORE), KEY_IGNORE);
    ASSERT_EQ(sm_n_vinit(KORV_TERMDIR "/ansi.vid"), 0);
    EXPECT_EQ(sm_keyoption(XMIT, KEY_ROUTING, routing), routing);
    video_reset();
    after_start_up_reset();
}

/* A mouse driver the application installs once the run-time has started
 * runs at once (the cell was empty: it never ran); before that, the
 * run-time start starts it. */
int g_mouse_starts;
int counting_mouse_driver(int operation, void *)
{
    if (operation == MD_START)
        ++g_mouse_starts;
    return 0;
}

TEST(Cells, AMouseDriverInstalledAfterTheRunTimeStartRuns)
{
    installers_run();
    struct Case {
        int started, starts;
    } cases[] = {{0, 0}, {1, 1}};
    for (const Case &c : cases) {
        install_reset();
        cell_list_fill("install_cells()");
        mouse_reset();
        g_mouse_starts = 0;
        startup_state().started = c.started;
        FNC_ENTRY row{};
        row.name = const_cast<char *>("PI");
        row.func = reinterpret_cast<sm_func_t>(&counting_mouse_driver);
        int count = 1;
        sm_install(LIST_MOUSE, &row, &count);
        EXPECT_EQ(g_mouse_starts, c.starts) << "run-time started: " << c.started;
        EXPECT_EQ(mouse_layer().driver.func != nullptr, c.starts == 1);
    }
    startup_state().started = 0;
    mouse_reset();
    install_reset();
    after_start_up_reset();
}

/* The application's validate_pushbuttons property makes screen validation
 * check push buttons too (the cell was empty: they never were). */
TEST(Cells, ValidatePushbuttonsMakesScreenValidationCheckButtons)
{
    enum { CPROG = 7, LIST_FIELD_FUNCS = 15, PR_VALIDATE_PUSHBUTTONS = 528 };
    installers_run();
    static int checked;
    checked = 0;
    FNC_ENTRY row{};
    row.name = const_cast<char *>("button_check");
    row.func = reinterpret_cast<sm_func_t>(+[](int, char *, int, int) { return ++checked, 0; });
    int count = 1;
    sm_install(LIST_FIELD_FUNCS, &row, &count);
    ScreenBuilder b;
    WIDGET_REC *button = b.widget(2, 10, 6, "ok");
    button->widget_type = WT_PUSH_BUTTON;
    b.edit(button, CPROG, "button_check");
    model().current_screen = b.screen();
    EXPECT_EQ(sm_s_val(), 0);
    EXPECT_EQ(checked, 0) << "a push button is left alone by default";
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_VALIDATE_PUSHBUTTONS, 1), 0);
    EXPECT_EQ(sm_s_val(), 0);
    EXPECT_EQ(checked, 1) << "validated once the property is set";
    sm_prop_set_int(PR_APPLICATION, PR_VALIDATE_PUSHBUTTONS, 0);
    model().current_screen = nullptr;
    int none = 0;
    sm_install(LIST_FIELD_FUNCS, nullptr, &none);
    after_start_up_reset();
}
} // namespace
