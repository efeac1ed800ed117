/* Local data blocks joined to the executive's dates and the property
   system's object ids: values change format on their way between a block
   and a screen. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installers.h"
#include "korv/executive/exec.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/msgcells.h"
#include "korv/foundation/startup.h"
#include "korv/ldb.h"
#include "korv/library.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/ldb.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/props.h"
#include "korv/props/cells.h"
#include "korv/props/objid.h"
#include "korv/qpl/qplinstall.h"
#include "korv/setup.h"
#include "celllist.h"
#include "model_cells.h"
#include "msgstate.h"
#include "screen_builder.h"
#include "korv/qpl/modelcells.h"
#include "korv/model/datacells.h"
#include "korv/winstack/reset.h"
#include "korv/winstack/wopen.h"

namespace {
// IMAGE_SIZE is the fixed length of each buffer that holds a screen image; a smaller image is
// followed by zero bytes.
enum { IMAGE_SIZE = 65520, NUMERIC_FILTER = 4, SO_LDBLIBNAME = 4 };
constexpr const char *ISO = "n%4y-%0m-%0d";
constexpr const char *US = "n%0m/%0d/%4y";

// The fixture leaves loading to the cases: each one adds its screens, loads and activates the
// block where it needs one, and only then opens a form. TearDown undoes the model state, so no
// case sees another's blocks or windows.
class LdbJoin : public ::testing::Test {
  protected:
    void SetUp() override
    {
        model_reset();
        model_foundation_cells_fill();
        data_cells().ref_parse = calc_reference_eval;
        ldb_install();
        cell_list_fill("ldb_cells()");
        /* a block loaded takes its screen's object id from the props */
        cell_list_fill("stack_cells().screen_objid");
    }
    void TearDown() override
    {
        // Closes windows until no screen is current. A refused close ends the loop, which would
        // otherwise never finish.
        while (model().current_screen)
            if (window_close_opt(1) != 0)
                break;
        // The form list points into images_, so it is emptied here, while the fixture still owns
        // those buffers.
        sm_rmformlist();
        model_reset();
    }
    // Registers a built screen under a name, so that the block and form loaders can find it in
    // memory. The image has to fit in IMAGE_SIZE bytes.
    void add(const char *name, ScreenBuilder &sb)
    {
        std::vector<unsigned char> bytes = screen_file_bytes(sb.screen());
        ASSERT_FALSE(bytes.empty());
        // Growing images_ moves the inner vectors but not their heap data, so the pointers already
        // in the form list stay valid when a second screen is added.
        images_.emplace_back(IMAGE_SIZE, 0);
        std::memcpy(images_.back().data(), bytes.data(), bytes.size());
        FORMLIST_ITEM items[] = {{name, images_.back().data()}, {nullptr, nullptr}};
        ASSERT_EQ(sm_formlist(items), 0);
    }
    static std::string screen_value(const char *name)
    {
        char buffer[256] = "";
        return sm_n_getfield(buffer, name) < 0 ? "<none>" : std::string(buffer);
    }
    static std::string block_value(const char *name)
    {
        char buffer[256] = "";
        return sm_n_ldb_getfield(buffer, name, "blk") < 0 ? "<none>" : std::string(buffer);
    }
    // Owns the bytes behind the registered forms, and must keep them for as long as the form list
    // names them.
    std::vector<std::vector<char>> images_;
};

TEST_F(LdbJoin, DatesChangeFormatAndBecomeDayNumbersBothWays)
{
    ScreenBuilder block(10, 40);
    block.edit(block.widget(1, 1, 10, "when"), SDATETIME, ISO);
    block.edit(block.widget(2, 1, 10, "stamp"), SDATETIME, ISO);
    block.widget(3, 1, 10, "plain");
    add("blk", block);
    ScreenBuilder form(10, 40);
    form.edit(form.widget(1, 1, 10, "when"), SDATETIME, US);
    // The screen's "stamp" gets the numeric flag and no date edit, unlike the block's. That
    // difference is what turns the date into a day number.
    form.widget(2, 1, 8, "stamp")->elements[0].flags[0] |= NUMERIC_FILTER;
    // Here only the screen side has a date format; the block's "plain" is ordinary text.
    form.edit(form.widget(3, 1, 10, "plain"), SDATETIME, US);
    add("form", form);

    int h = sm_ldb_load("blk");
    ASSERT_GT(h, 0);
    ASSERT_EQ(sm_ldb_h_state_set(h, LDB_ACTIVE, 1), 0);
    // The block gets its values before the form is opened, because opening the form is what copies
    // them to the screen.
    ASSERT_EQ(sm_n_ldb_putfield("when", "blk", "2003-03-05"), 0);
    ASSERT_EQ(sm_n_ldb_putfield("stamp", "blk", "2000-01-01"), 0);
    ASSERT_EQ(sm_n_ldb_putfield("plain", "blk", "not a date"), 0);
    ASSERT_EQ(sm_r_form("form"), 0);
    EXPECT_EQ(screen_value("when"), "03/05/2003");
    /* 1 January 2000 is day 90214 counted from 1 January 1753. */
    EXPECT_EQ(screen_value("stamp"), "90214");
    /* A text that is no date passes unchanged. */
    EXPECT_EQ(screen_value("plain"), "not a date");

    ASSERT_EQ(sm_n_putfield("when", "12/31/1999"), 0);
    // Day 0 is 1 January 1753 itself. Up to 1 January 2000 there are 247 years of 365 days, 90155,
    // plus 59 leap days (1800 and 1900 have none), which makes the 90214 above.
    ASSERT_EQ(sm_n_putfield("stamp", "0"), 0);
    EXPECT_EQ(sm_lstore(), 0);
    EXPECT_EQ(block_value("when"), "1999-12-31");
    EXPECT_EQ(block_value("stamp"), "1753-01-01");
}

/* A form read over an active block: its empty null-edit fields show their
 * null text only where the block has no value, and the block keeps its
 * values (a store at the read reached the block's twins: "(none)" came
 * back from the block). */
TEST_F(LdbJoin, ANullTextShowsOnlyWhereTheBlockHasNoValue)
{
    ScreenBuilder block(10, 40);
    block.widget(1, 1, 10, "city");
    block.widget(2, 1, 10, "note");
    add("blk", block);
    ScreenBuilder form(10, 40);
    // The leading "n" belongs to the edit string; the text shown is "(none)".
    form.edit(form.widget(1, 1, 10, "city"), NULLFLD, "n(none)");
    form.edit(form.widget(2, 1, 10, "note"), NULLFLD, "n(none)");
    add("form", form);

    int h = sm_ldb_load("blk");
    ASSERT_GT(h, 0);
    ASSERT_EQ(sm_ldb_h_state_set(h, LDB_ACTIVE, 1), 0);
    // Only "city" gets a value. "note" stays empty in the block, so the two fields cover both
    // outcomes of one read.
    ASSERT_EQ(sm_n_ldb_putfield("city", "blk", "Oslo"), 0);
    ASSERT_EQ(sm_r_form("form"), 0);
    EXPECT_EQ(screen_value("city"), "Oslo");
    EXPECT_EQ(screen_value("note"), "(none)");
    EXPECT_EQ(block_value("city"), "Oslo");
    // Still empty: the null text on the screen was not written back to the block.
    EXPECT_EQ(block_value("note"), "");
}

TEST_F(LdbJoin, AHandleIsTheBlockScreensObjectId)
{
    ScreenBuilder block(10, 40);
    block.widget(1, 1, 10, "a");
    add("blk", block);
    int h = sm_ldb_load("blk");
    ASSERT_GT(h, 0);
    // The property system and the block table must resolve the handle to the same screen pointer.
    // This relies on the screen_objid cell filled in SetUp.
    EXPECT_EQ(sm_prop_objid_object(PROP_SPACE_API, h), ldb_find_by_handle(h));
    EXPECT_EQ(sm_ldb_h_unload(h), 0);
}

TEST_F(LdbJoin, StartUpReadsEveryScreenOfTheBlockLibrariesActive)
{
    sm_soption(SO_LDBLIBNAME, KORV_SYSLIB);
    EXPECT_EQ(sm_ldb_init(), 0);
    // The option outlives the call, so it is cleared before the checks.
    sm_soption(SO_LDBLIBNAME, nullptr);
    /* Every screen of the library is a block, each active. */
    int blocks = 0;
    // The walk ends at the first handle that is not positive.
    for (int a = sm_ldb_get_active(); a > 0; a = sm_ldb_get_next_active(a))
        ++blocks;
    EXPECT_GE(blocks, 2);
    int h = sm_ldb_handle("qmmessage");
    ASSERT_GT(h, 0);
    EXPECT_EQ(sm_ldb_is_loaded("qmmsgbox"), 1);
    EXPECT_EQ(sm_ldb_h_state_get(h, LDB_ACTIVE), 1);
    EXPECT_GT(sm_n_ldb_h_fldno("message", h), 0);
    EXPECT_GT(sm_n_ldb_h_fldno("ok", h), 0);
    // Loading blocks opens no window.
    EXPECT_EQ(model().current_screen, nullptr);
}

TEST_F(LdbJoin, TheScrollingMergePropertyReachesTheBlocks)
{
    enum { PR_QOR70_SCROLLING_MERGE = 503, PR_QOR70_BROKEN_C_OFF = 504 };
    // The cell stays empty until the properties are installed, so this comes before the first
    // check.
    props_install();
    ASSERT_NE(ldb_cells().scrolling_merge, nullptr);
    EXPECT_EQ(ldb_cells().scrolling_merge(), 0);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_QOR70_SCROLLING_MERGE, 1), 0);
    EXPECT_EQ(ldb_cells().scrolling_merge(), 1);
    /* Another switch of the same word leaves it alone. */
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_QOR70_SCROLLING_MERGE, 0), 0);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_QOR70_BROKEN_C_OFF, 1), 0);
    EXPECT_EQ(ldb_cells().scrolling_merge(), 0);
    props_reset();
}

TEST_F(LdbJoin, TheMenuCloseOnSelectPropertyReachesTheMenuBar)
{
    enum { PR_MENU_CLOSE_ON_SELECT = 530, PR_QOR5_IND_ATTR = 532 };
    props_install();
    // SetUp does not fill the executive's cells, so this case does, and empties them again at its
    // end.
    cell_list_fill("exec_cells()");
    ASSERT_NE(exec_cells().menu_close_on_select, nullptr);
    EXPECT_EQ(exec_cells().menu_close_on_select(), 0);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_MENU_CLOSE_ON_SELECT, 1), 0);
    EXPECT_EQ(exec_cells().menu_close_on_select(), 1);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_MENU_CLOSE_ON_SELECT, 0), 0);
    // A different property is switched on, to show that it does not turn on the menu setting.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_QOR5_IND_ATTR, 1), 0);
    EXPECT_EQ(exec_cells().menu_close_on_select(), 0);
    exec_cells() = ExecCells{};
    props_reset();
}

// The print hook's lambda captures nothing, so it collects its text through this static string.
// The string lasts between calls and has to be cleared before use.
std::string &error_output()
{
    static std::string text;
    return text;
}

TEST_F(LdbJoin, AMissingBlockLibraryIsPassedOverWithoutAMessage)
{
    error_output().clear();
    err_print_hook_set([](const char *text, int) {
        error_output() += text;
        return 0;
    });
    sm_soption(SO_LDBLIBNAME, "nowhere.lib");
    EXPECT_EQ(sm_ldb_init(), 0);
    EXPECT_EQ(error_output(), "");
    /* Opened directly, the same name is reported. */
    EXPECT_LT(sm_l_open("nowhere.lib"), 0);
    // This also proves that the hook was catching messages, so the empty text after sm_ldb_init
    // means that none was printed.
    EXPECT_NE(error_output().find("could not be opened"), std::string::npos) << error_output();
    sm_soption(SO_LDBLIBNAME, nullptr);
    err_print_hook_set(nullptr);
    // With no block loaded, the first active handle is -1, which also ends a walk like the one in
    // the start-up case.
    EXPECT_EQ(sm_ldb_get_active(), -1);
}

TEST_F(LdbJoin, InstallersJoinBlocksToStartUpAndTheWindowStack)
{
    installers_run();
    EXPECT_EQ(startup_cells().ldb_init, &sm_ldb_init);
    EXPECT_NE(ldb_cells().date_parse, nullptr);
    // installers_run fills tables shared by the whole program; the start-up and message cells are
    // emptied here because TearDown does not reset them itself.
    startup_reset();
    message_cells() = MessageCells{};
}
} // namespace
