/* The print setup and its settings file: keys found as prefixes, the
   first line winning, the defaults of missing keys, the file written back
   at close-down only when asked, the output driver chosen from it. */
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "korv/foundation/fcells.h"
#include "korv/model/screenstack.h"
#include "rw_fixture.h"
#include "rwgui.h"
#include "rwprint.h"

namespace {

std::string slurp(const std::string &name)
{
    std::ifstream in(name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string text(const char *t) { return t ? t : "(none)"; }

/* Each test runs in a directory of its own, where the settings file is
   found. */
class RwPrintSettings : public RwTest {
  protected:
    void SetUp() override
    {
        RwTest::SetUp();
        char templ[] = "/tmp/rwprtXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        old_dir = here;
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(old_dir.c_str()), 0);
        (void)!std::system(("rm -rf '" + dir + "'").c_str());
        window_state_reset();
        RwTest::TearDown();
    }
    void settings(const std::string &content) { std::ofstream(dir + "/rptvuepr.ini") << content; }
    std::string file() { return slurp(dir + "/rptvuepr.ini"); }
    RW_PRINT_SETUP &p = sm_rw_print_setup();
    std::string dir, old_dir;
};

TEST_F(RwPrintSettings, KeysArePrefixesAndTheFirstLineWins)
{
    settings("DRIVERX laser 2\r\n"
             "DRIVER PostScript printer\n"
             "SPOOL_COMMAND   lpr -Pdesk\n"
             "SPOOL_FILE\n"
             "LEFTMARGIN 1in\n"
             "ORIENTATION 1\n"
             "PIPE_OUTPUT x\n");
    sm_rw_print_settings_read();
    /* the line that only begins with the key is taken, CR removed */
    EXPECT_EQ(text(p.text[RW_SET_DRIVER]), "X laser 2");
    EXPECT_EQ(text(p.text[RW_SET_SPOOL_COMMAND]), "lpr -Pdesk");
    /* an empty value is no value */
    EXPECT_EQ(p.text[RW_SET_SPOOL_FILE], nullptr);
    EXPECT_EQ(p.text[RW_SET_DEVICEFILE], nullptr);
    EXPECT_EQ(p.orientation, 1);
    EXPECT_EQ(p.pipe, 0);
    EXPECT_EQ(p.save_on_exit, 0);
    /* a printer other than the generic one prints PostScript */
    EXPECT_STREQ(p.output_driver, "postscript");
    /* the margin is in the default geometry, with its unit */
    EXPECT_EQ(p.geometry.left, 1000);
    EXPECT_EQ(p.geometry.orientation, 1);
    EXPECT_EQ(p.geometry.width, 12240);
    EXPECT_EQ(p.geometry.height, 15840);
}

TEST_F(RwPrintSettings, MissingFileAndKeysGiveTheDefaults)
{
    sm_rw_print_settings_read();
    for (char *t : p.text)
        EXPECT_EQ(t, nullptr);
    EXPECT_EQ(p.orientation, 0);
    EXPECT_STREQ(p.output_driver, "text");
    EXPECT_STREQ(sm_rw_print_driver_shown(), "Generic Printer");
    EXPECT_EQ(p.geometry.width, 12240);
    EXPECT_EQ(p.geometry.left, -1);
    settings("DRIVER Generic Printer\nPAPER_SIZE Custom\n");
    sm_rw_print_reset();
    sm_rw_print_settings_read();
    /* the generic printer is plain text; "Custom" without a custom size
       is left to the geometry parser, which keeps the default paper */
    EXPECT_STREQ(p.output_driver, "text");
    EXPECT_EQ(text(p.text[RW_SET_PAPER_SIZE]), "Custom");
    EXPECT_EQ(p.geometry.width, 12240);
    settings("PAPER_SIZE Custom\nCUSTOM_PAPER_SIZE 5 x 7 in\n");
    sm_rw_print_reset();
    sm_rw_print_settings_read();
    EXPECT_EQ(p.geometry.width, 5000);
    EXPECT_EQ(p.geometry.height, 7000);
}

TEST_F(RwPrintSettings, WrittenInKeyOrderWhenSaveOnExitIsSet)
{
    settings("SAVE_SETTINGS_ON_EXIT 1\nSPOOL_FILE out.ps\n");
    sm_rw_print_settings_read();
    ASSERT_EQ(p.save_on_exit, 1);
    sm_rw_print_text_set(RW_SET_DRIVER, "Laser");
    sm_rw_print_text_set(RW_SET_TOPMARGIN, "2cm");
    p.orientation = 1;
    sm_rw_print_settings_save();
    EXPECT_EQ(file(), "DRIVER Laser\n"
                      "SPOOL_FILE out.ps\n"
                      "TOPMARGIN 2cm\n"
                      "ORIENTATION 1\n"
                      "PIPE_OUTPUT 0\n"
                      "SAVE_SETTINGS_ON_EXIT 1\n");
    /* the setup is let go at close-down */
    EXPECT_EQ(p.text[RW_SET_DRIVER], nullptr);
}

TEST_F(RwPrintSettings, TurnedOffInMemoryKeepsTheFileSettingsAndClearsItsFlag)
{
    settings("DRIVER Laser\nORIENTATION 1\nSAVE_SETTINGS_ON_EXIT 1\n");
    sm_rw_print_settings_read();
    /* the user changed the driver and turned saving off in the dialog */
    p.save_on_exit = 0;
    sm_rw_print_text_set(RW_SET_DRIVER, "Other");
    p.orientation = 0;
    sm_rw_print_settings_save();
    EXPECT_EQ(file(), "DRIVER Laser\nORIENTATION 1\nPIPE_OUTPUT 0\nSAVE_SETTINGS_ON_EXIT 0\n");
    /* with the flag off in the file too, close-down leaves it alone */
    sm_rw_print_settings_read();
    settings("DRIVER Kept\n");
    sm_rw_print_settings_save();
    EXPECT_EQ(file(), "DRIVER Kept\n");
}

/* The GUI printer defaults: the driver's dialog with the default-printer
   flag, its paper becoming custom paper, its data released at close-down. */
struct RecordedDialog {
    int calls = 0;
    int32_t flags[4] = {};
};
RecordedDialog &recorded()
{
    static RecordedDialog r;
    return r;
}

int recording_gui(int operation, int, void *data)
{
    if (operation != RW_GUI_PRINT_DIALOG)
        return 0;
    auto *d = static_cast<RW_PRINT_DIALOG *>(data);
    RecordedDialog &r = recorded();
    if (r.calls < 4)
        r.flags[r.calls] = d->flags;
    ++r.calls;
    if (d->flags & RW_PD_DEFAULT_PRINTER) {
        d->orientation = 1;
        d->paper = "148 x 210 mm";
        static int printer_data;
        d->data = &printer_data;
    }
    return 1;
}

/* A window system of platform 3. */
int platform_three(int request, int, void *) { return request == 4613 ? 3 : 0; }

TEST_F(RwPrintSettings, GuiPrinterDefaultsThroughTheDialogOperation)
{
    recorded() = RecordedDialog{};
    sm_rw_gui_cells().services = recording_gui;
    /* GUI services alone, without a window system, leave printing ours */
    sm_rw_print_settings_read();
    EXPECT_EQ(p.gui, 0);
    EXPECT_EQ(recorded().calls, 0);
    sm_rw_print_reset();
    foundation_cells().ws_hook = platform_three;
    sm_rw_print_settings_read();
    EXPECT_EQ(p.gui, 1);
    ASSERT_EQ(recorded().calls, 1);
    EXPECT_EQ(recorded().flags[0], RW_PD_DEFAULT_PRINTER);
    EXPECT_STREQ(p.output_driver, "windows");
    EXPECT_EQ(p.orientation, 1);
    EXPECT_EQ(text(p.text[RW_SET_PAPER_SIZE]), "Custom");
    EXPECT_EQ(text(p.text[RW_SET_CUSTOM_PAPER_SIZE]), "148 x 210 mm");
    EXPECT_EQ(p.geometry.width, 148000);
    EXPECT_NE(p.device_data, nullptr);
    sm_rw_print_settings_save();
    ASSERT_EQ(recorded().calls, 2);
    EXPECT_EQ(recorded().flags[1], RW_PD_RELEASE);
    EXPECT_EQ(p.device_data, nullptr);
    foundation_cells().ws_hook = nullptr;
    sm_rw_gui_cells().services = nullptr;
}

} // namespace
