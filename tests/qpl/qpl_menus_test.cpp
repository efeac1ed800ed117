/*
 * qpl_menus_test.cpp - the menu functions called from QPL as builtins:
 * integers and texts in, integers and texts back.
 */
#include "qpl_fixture.h"

#include "korv/executive/exec.h"
#include "korv/executive/menus.h"

namespace {

class QplMenus : public QplTest {
  protected:
    void SetUp() override
    {
        // The base fixture comes first, then the executive is emptied, and only after that are the
        // menus set up and their functions made known to QPL.
        QplTest::SetUp();
        exec_reset();
        sm_mncrinit6();
        menu_builtins_install();
    }
    void TearDown() override
    {
        // Undone in reverse order: the executive is emptied while the base fixture still stands.
        exec_reset();
        QplTest::TearDown();
    }
    // Each call replaces the screen's module, yet the menus made by earlier calls remain, so a
    // test can build them step by step.
    int run(const std::string &body)
    {
        std::string text = "proc f()\n" + body + "\n";
        EXPECT_EQ(qpl_screen_module_set(text.c_str()), 0) << text;
        return sm_qplcall("f");
    }
};

TEST_F(QplMenus, MenusAreMadeAndReadFromQpl)
{
    EXPECT_EQ(run("return sm_menu_create(1, \"app\", \"bar\")"), 0);
    EXPECT_EQ(run("return sm_mnitem_create(1, \"app\", \"bar\", -1, 3, \"go\")"), 0);
    EXPECT_EQ(run("return sm_n_mnitem_change_s_app(\"app\", \"bar\", \"go\", 202, \"Go on\")"), 0);
    EXPECT_EQ(run("return sm_n_mnitem_change_i_any(\"app\", \"bar\", \"go\", 209, 0)"), 0);
    EXPECT_EQ(run("return sm_n_mnitem_get_int(1, \"app\", \"bar\", \"go\", 209)"), 0);
    EXPECT_EQ(run("return sm_menu_get_int(1, \"app\", \"bar\", 105)"), 1);
    // `run` wraps its body in a procedure with an integer answer, so texts need a module with a
    // `string proc`.
    ASSERT_EQ(qpl_screen_module_set("string proc g()\nreturn sm_n_mnitem_get_str(1, \"app\", \"bar\", \"go\", 202)\n"), 0);
    EXPECT_EQ(squery("g"), "Go on");
    EXPECT_EQ(run("return sm_menu_install(0, 1, \"app\", \"bar\")"), 0);
    ASSERT_EQ(qpl_screen_module_set("string proc h()\nreturn sm_inst_script(0)\n"), 0);
    EXPECT_EQ(squery("h"), "app");
    EXPECT_EQ(run("return sm_menu_get_int(1, \"app\", \"bar\", 102)"), -1);
    EXPECT_EQ(run("return sm_menu_bar_error()"), MNERR_DATA);
}

} // namespace
