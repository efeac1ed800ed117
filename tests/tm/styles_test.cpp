/*
 * styles_test.cpp - styles per mode: the built-in classes, classes and
 * styles from both forms of the style file, a widget's own appearance
 * kept under the styles, and "-none-".
 */
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "korv/bitop.h"
#include "korv/executive/exec.h"
#include "korv/executive/menus.h"
#include "korv/foundation/installed.h"
#include "korv/menus.h"
#include "korv/props.h"
#include "korv/props/cells.h"
#include "korv/tm/tmstart.h"
#include "tm_fixture.h"
#include "props_cells.h"

namespace {
/* A style file: magic, one byte, style records, an empty name, classes. */
struct StyleFile {
    std::vector<unsigned char> bytes;
    // Four magic letters and one zero byte open the file. The magic goes with the record form:
    // "VOST" with the long one, "VOMD" with the short.
    explicit StyleFile(const char *magic) : bytes(magic, magic + 4) { bytes.push_back(0); }
    // Numbers take two bytes, high byte first: 0x0700 is written as 07 00.
    StyleFile &number(unsigned v)
    {
        bytes.push_back(static_cast<unsigned char>(v >> 8));
        bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    // A text is its length as a number followed by its bytes, with no closing zero, so the empty
    // text is just two zero bytes.
    StyleFile &text(const std::string &t)
    {
        number(static_cast<unsigned>(t.size()));
        bytes.insert(bytes.end(), t.begin(), t.end());
        return *this;
    }
    // One style record: the name, six numbers, in the long form two more numbers and two texts,
    // and a closing empty text. protect is written twice, in the third and fourth place. The
    // caller ends the run of styles with a further text(""), and class records follow: a name and
    // six style names, in the order of the modes from 0.
    StyleFile &style(const std::string &name, unsigned protect, unsigned flags, bool full)
    {
        text(name).number(0).number(0).number(protect).number(protect).number(0).number(flags);
        if (full)
            number(1).number(2).text("t1").text("t2");
        return text("");
    }
};

bool protected_entry(int field, int occ = 1) { return sm_o_bitop(field, occ, BIT_TST, N_EPROTECT) > 0; }

/* A hook that fetches two rows for a SELECT and none for anything else. */
int two_rows(int event)
{
    // Any event but SELECT, CONTINUE included, reports 0 rows; the test of a continue that fetches
    // nothing relies on this.
    sm_tm_iset(TM_OCC_COUNT, event == TM_SELECT ? 2 : 0);
    return TM_OK;
}
int quiet(int) { return TM_OK; }
FNC_ENTRY g_style_rows[] = {
    {const_cast<char *>("two_rows(i)"), reinterpret_cast<sm_func_t>(two_rows), 0, CALL_PROTO, 0, 0},
    {const_cast<char *>("dm_common_model(i)"), reinterpret_cast<sm_func_t>(quiet), 0, CALL_PROTO, 0, 0},
};
bool inactive(int field) { return sm_o_bitop(field, 1, BIT_TST, N_TPROTECT) > 0; }
} // namespace

class TmStyles : public TmTest {
  protected:
    // The classes come from the properties set here: order_no is the table view's primary key, qty
    // a column of an updatable table view, and save names its class itself. The own appearances
    // are saved last but before a style has touched the widgets, because that copy is what comes
    // back when a widget loses its class.
    void SetUp() override
    {
        TmTest::SetUp();
        key_ = b_.widget(1, 1, 6, "order_no", 3);
        qty_ = b_.widget(1, 10, 4, "qty", 3);
        save_ = b_.widget(5, 1, 6, "save");
        save_->widget_type = 4;
        TVIEW_REC *tv = b_.tview("orders", {key_, qty_});
        prop(key_, DM_COLUMN, "order_no");
        prop(qty_, DM_COLUMN, "qty");
        prop(tv, DM_PKEY, "order_no");
        prop(tv, DM_UPDATABLE, "Y");
        prop(save_, DM_MODALITY, "save_button");
        use(b_);
        dm_enable_styles();
        ASSERT_EQ(tm_styles_save_screen(), 0);
    }
    int f(WIDGET_REC *w) { return widget_fldno(w); }
    Scene b_;
    WIDGET_REC *key_, *qty_, *save_;
};

TEST_F(TmStyles, BuiltInClassesFollowTheMode)
{
    EXPECT_EQ(tm_widget_class(key_), "primary_key");
    EXPECT_EQ(tm_widget_class(qty_), "updatable");
    struct Case {
        int mode;
        bool save_inactive, key_protected;
    } cases[] = {{0, true, false}, {1, false, false}, {2, true, true}, {4, false, false}, {3, false, true}};
    // The modes run on one screen without a reset, so each step must also undo the one before:
    // from 2 to 4 the key has to lose its protection and the save button its inactive state. qty
    // is protected in mode 2 alone.
    for (const Case &c : cases) {
        EXPECT_EQ(tm_styles_apply_screen(c.mode), 0);
        EXPECT_EQ(inactive(f(save_)), c.save_inactive) << c.mode;
        EXPECT_EQ(protected_entry(f(key_)), c.key_protected) << c.mode;
        EXPECT_EQ(protected_entry(f(qty_)), c.mode == 2) << c.mode;
    }
    EXPECT_EQ(tm_widget_style_apply(6, key_, 0, 0), DM_TM_BAD_MODE);
}

TEST_F(TmStyles, AWidgetOfClassNoneKeepsItsOwnAppearance)
{
    prop(key_, DM_MODALITY, "-none-");
    // Set by hand after the appearance was saved. In mode 1 the built-in key class would clear
    // this bit, so its survival shows that "-none-" keeps both the styles and the saved copy away
    // from the widget.
    sm_o_bitop(f(key_), 1, BIT_SET, N_EPROTECT);
    for (int mode = 0; mode <= 4; ++mode) {
        tm_styles_apply_screen(mode);
        EXPECT_TRUE(protected_entry(f(key_))) << mode;
    }
}

TEST_F(TmStyles, StyleFilesOfBothFormsDefineClassesAndStyles)
{
    for (bool full : {true, false}) {
        StyleFile file(full ? "VOST" : "VOMD");
        file.style("locked", 7, 0, full).style("off", 0, 0x20, full).text("");
        file.text("my_class").text("locked").text("locked").text("locked").text("locked").text("locked").text("");
        // The third slot, that of view mode, is left empty: there the button turns active again,
        // while the other five slots name the style that makes it inactive.
        file.text("my_button").text("off").text("off").text("").text("off").text("off").text("off");
        ASSERT_EQ(tm_styles_read_bytes(file.bytes.data(), file.bytes.size()), 0);
        prop(qty_, DM_MODALITY, "my_class");
        // Index 0 replaces the class from the set-up. The name differs in letter case from the
        // file's "my_button" and must still match.
        tm_item_set(&save_->h.extensions, DM_MODALITY, 0, "MY_BUTTON");
        tm_styles_apply_screen(TM_NEW_MODE);
        EXPECT_TRUE(protected_entry(f(qty_))) << full;
        EXPECT_TRUE(inactive(f(save_))) << full;
        tm_styles_apply_screen(TM_VIEW_MODE);
        EXPECT_FALSE(inactive(f(save_))) << "a missing style falls back to all_def";
        // An empty text removes the class item, which also lets prop() store it afresh as the
        // first one in the second pass.
        tm_item_set(&qty_->h.extensions, DM_MODALITY, 0, "");
        tm_styles_apply_screen(TM_NEW_MODE);
        EXPECT_FALSE(protected_entry(f(qty_))) << "the saved own appearance comes back";
    }
}

TEST_F(TmStyles, AShortOrForeignFileChangesNothingAndReadsNoFurther)
{
    StyleFile foreign("XXXX");
    foreign.style("locked", 7, 0, true).text("");
    ASSERT_EQ(tm_styles_read_bytes(foreign.bytes.data(), foreign.bytes.size()), 0);
    StyleFile cut("VOST");
    // The record breaks off after its first number, and the reader must stop at the given size. It
    // returns 0 for this and for a foreign magic alike, so the result does not tell whether
    // anything was loaded.
    cut.text("locked").number(0);
    ASSERT_EQ(tm_styles_read_bytes(cut.bytes.data(), cut.bytes.size()), 0);
    prop(qty_, DM_MODALITY, "locked");
    tm_styles_apply_screen(TM_NEW_MODE);
    EXPECT_FALSE(protected_entry(f(qty_))) << "no class of that name: the empty class's style";
}

TEST_F(TmStyles, ModeChangesApplyTheStyles)
{
    ASSERT_NE(start("t orders"), nullptr);
    EXPECT_EQ(sm_tm_set_mode(TM_VIEW_MODE), 0);
    EXPECT_TRUE(protected_entry(f(key_)));
    EXPECT_TRUE(inactive(f(save_)));
    EXPECT_EQ(sm_tm_set_mode(TM_UPDATE_MODE), 0);
    EXPECT_FALSE(protected_entry(f(key_)));
    EXPECT_FALSE(inactive(f(save_)));
}

TEST_F(TmStyles, AContinueThatFetchesNothingRestylesOnlyTheTableViewsItWalks)
{
    int count = 2;
    sm_install(LIST_PROTO, g_style_rows, &count);
    prop(tm_tv_find("orders"), DM_HOOK_FN, "two_rows");
    prop(tm_tv_find("orders"), DM_TBLNAME, "orders");
    prop(key_, DM_INSELECT, "Y");
    prop(b_.screen(), DM_TRAN_MODEL, "dm_common_model");
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0) << (shown().empty() ? "" : shown()[0]);
    ASSERT_TRUE(protected_entry(f(key_), 2)) << "the key of a fetched row";
    ASSERT_FALSE(protected_entry(f(key_), 3));
    ASSERT_FALSE(inactive(f(save_)));
    /* the key unprotected and the button made inactive behind the styles' back */
    sm_o_bitop(f(key_), 2, BIT_CLR, N_EPROTECT);
    sm_o_bitop(f(save_), 1, BIT_SET, N_TPROTECT);
    EXPECT_EQ(sm_tm_command("CONTINUE"), 0);
    EXPECT_TRUE(protected_entry(f(key_), 2)) << "the fetched rows are styled again";
    EXPECT_TRUE(inactive(f(save_))) << "a widget outside the table views is left alone";
}

TEST_F(TmStyles, TheStyleFileIsFoundAlongTheSearchPath)
{
    StyleFile file("VOMD");
    file.style("locked", 7, 0, false).text("");
    file.text("my_class").text("locked").text("locked").text("locked").text("locked").text("locked").text("");
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("tmsty_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "styles.sty", std::ios::binary);
        out.write(reinterpret_cast<const char *>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    }
    std::filesystem::path was = std::filesystem::current_path();
    prop(qty_, DM_MODALITY, "my_class");
    EXPECT_EQ(tm_styles_read_default(), 0) << "none found is no error";
    tm_styles_apply_screen(TM_NEW_MODE);
    EXPECT_FALSE(protected_entry(f(qty_)));
    // The working directory is part of the search path. It is global to the process, so it is put
    // back before the checks and before the temporary directory is removed.
    std::filesystem::current_path(dir);
    EXPECT_EQ(tm_styles_read_default(), 0);
    std::filesystem::current_path(was);
    std::filesystem::remove_all(dir);
    tm_styles_apply_screen(TM_NEW_MODE);
    EXPECT_TRUE(protected_entry(f(qty_)));
}

class TmStylesProps : public TmStyles {
  protected:
    void SetUp() override
    {
        props_reset();
        ASSERT_EQ(props_install(), 0);
        props_model_cells_fill();
        TmStyles::SetUp();
    }
    void TearDown() override
    {
        exec_reset();
        props_reset();
        TmStyles::TearDown();
    }
};

TEST_F(TmStylesProps, AStyleWithColourBitsDropsTheOwnColourWhichComesBackAfter)
{
    int id = sm_prop_id("qty");
    int bg_type = sm_prop_name_to_id("bg_color_type"), bg_name = sm_prop_name_to_id("bg_color_name");
    ASSERT_GT(id, 0);
    ASSERT_EQ(sm_prop_set_int(id, bg_type, 1), 0);
    ASSERT_EQ(sm_prop_set_str(id, bg_name, "teal"), 0);
    /* the appearance was saved at set-up, without colours: save again */
    ext_block_unlink(&qty_->h.extensions, 8, 1);
    ASSERT_EQ(tm_widget_style_save(qty_), 0);
    StyleFile file("VOMD");
    // Written out number by number because style() puts zeros in the first two places, where this
    // style has its colour bits. The class leaves the third slot empty, so view mode brings back
    // the own colour, type 1 and "teal", after new mode has put the type to 0.
    file.text("blue").number(0x0700).number(0x0100).number(0).number(0).number(0).number(0).text("").text("");
    file.text("colour").text("blue").text("blue").text("").text("blue").text("blue").text("blue");
    ASSERT_EQ(tm_styles_read_bytes(file.bytes.data(), file.bytes.size()), 0);
    prop(qty_, DM_MODALITY, "colour");
    tm_styles_apply_screen(TM_NEW_MODE);
    EXPECT_EQ(sm_prop_get_int(id, bg_type), 0);
    tm_styles_apply_screen(TM_VIEW_MODE);
    EXPECT_EQ(sm_prop_get_int(id, bg_type), 1);
    EXPECT_STREQ(sm_prop_get_str(id, bg_name), "teal");
}

TEST_F(TmStylesProps, MenuItemsTakeTheActiveStateOfTheirClass)
{
    sm_mncrinit6();
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "bar"), 0);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "file"), 0);
    ASSERT_GE(sm_mnitem_create(MNL_APPLIC, "app", "bar", 0, MI_SUBMENU, "file"), 0);
    ASSERT_EQ(sm_mnitem_change(MNL_APPLIC, "app", "bar", 0, MNI_SUBMENU, 0, "file"), 0);
    ASSERT_GE(sm_mnitem_create(MNL_APPLIC, "app", "file", 0, MI_ACTION_BTTN, "save"), 0);
    ASSERT_EQ(sm_mnitem_change(MNL_APPLIC, "app", "file", 0, MNI_TM_CLASS, 0, "save_button"), 0);
    EXPECT_EQ(tm_menu_styles_apply(MNS_APPLIC, TM_INITIAL_MODE), -1) << "no bar installed";
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "app", "bar"), 0);
    for (int mode : {TM_INITIAL_MODE, TM_NEW_MODE, TM_VIEW_MODE, TM_UPDATE_MODE}) {
        // The call for the screen reaches the installed menu too. The item reads 1 in new and
        // update mode and 0 in the other two, in step with the save button, which has the same
        // class.
        tm_styles_apply_screen(mode);
        EXPECT_EQ(sm_mnitem_get_int(MNL_APPLIC, "app", "file", 0, MNI_ACTIVE),
                  mode == TM_NEW_MODE || mode == TM_UPDATE_MODE ? 1 : 0)
            << mode;
    }
}

TEST_F(TmStylesProps, TheStartMakesTheSystemMenusDatabaseItemsActive)
{
    sm_mncrinit6();
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "smsysmen", "sm_main_menu"), 0);
    for (const char *item : {"sm_database", "sm_transaction", "sm_exit"}) {
        ASSERT_GE(sm_n_mnitem_create(MNL_APPLIC, "smsysmen", "sm_main_menu", "", MI_ACTION_BTTN, item), 0);
        // All three items start inactive, so a 1 afterwards comes from dm_dbi6_init, and sm_exit
        // shows that it does not switch on the whole menu.
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_main_menu", item, MNI_ACTIVE, 0, nullptr), 0);
    }
    ASSERT_EQ(dm_dbi6_init(), 0);
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "smsysmen", "sm_main_menu", "sm_database", MNI_ACTIVE), 1);
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "smsysmen", "sm_main_menu", "sm_transaction", MNI_ACTIVE), 1);
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "smsysmen", "sm_main_menu", "sm_exit", MNI_ACTIVE), 0);
}
