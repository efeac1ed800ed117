/*
 * settings_test.cpp - the settings-file readers and options of the
 * Windows layer.
 */
#include <cstring>
#include <string>

#include "ini.h"
#include "korv/pi/platform.h"
#include "mswin_fixture.h"
#include "mwoptions.h"
#include "start.h"

namespace {

using SettingsTest = MswinTest;

// The two neighbouring lengths, 253 and 254, catch an off-by-one at the end of a read, and 300 and
// 700 a value cut at a fixed length. The last character differs from the filler, so the comparison
// also shows that the true end of the value came back.
TEST_F(SettingsTest, ALongValueComesBackWhole)
{
    for (size_t length : {253u, 254u, 300u, 700u}) {
        std::string value(length, 'v');
        value.back() = 'z';
        settings(("[Korvimund Options]\nLong=" + value + "\n").c_str());
        EXPECT_EQ(std::string(sm_mw_ini_get(MW_SEC_OPTIONS, "Long", "")), value) << length;
    }
}

// The section exists in the file, so the default comes back because the key alone is absent.
TEST_F(SettingsTest, AMissingKeyGivesItsDefault)
{
    settings("[Korvimund Options]\nOther=1\n");
    EXPECT_STREQ(sm_mw_ini_get(MW_SEC_OPTIONS, "Missing", "dflt"), "dflt");
    EXPECT_STREQ(sm_mw_ini_get("korvimund options", "other", ""), "1") << "names are case-blind";
}

TEST_F(SettingsTest, TheStartupStateGivesTheShowCommand)
{
    // A value has to be the whole word "maximized", in either case, to maximize: "max" gives the
    // minimized command and "x" the normal one. StartupSize counts only when StartupState is
    // absent, so in the last row the unrecognised "x" still wins over StartupSize=Maximized.
    struct {
        const char *lines;
        UINT show;
    } const rows[] = {
        {"StartupState=minimized\n", SW_SHOWMINNOACTIVE},
        {"StartupState=Maximized\n", SW_SHOWMAXIMIZED},
        {"StartupState=MAXIMIZED\n", SW_SHOWMAXIMIZED},
        {"StartupState=max\n", SW_SHOWMINNOACTIVE},
        {"StartupState=x\n", SW_SHOWNORMAL},
        {"", SW_SHOWNORMAL},
        {"StartupSize=Maximized\n", SW_SHOWMAXIMIZED},
        {"StartupState=x\nStartupSize=Maximized\n", SW_SHOWNORMAL},
    };
    HWND frame = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(frame, nullptr);
    for (const auto &r : rows) {
        settings((std::string("[Korvimund Options]\n") + r.lines).c_str());
        WINDOWPLACEMENT p{};
        // SW_HIDE is passed in and is expected in no row, so a result that merely echoed the
        // argument would fail.
        ASSERT_EQ(sm_mw_placement_read(frame, &p, SW_HIDE), 1);
        EXPECT_EQ(p.showCmd, r.show) << r.lines;
    }
    DestroyWindow(frame);
}

TEST_F(SettingsTest, SizePositionAndIconPositionSetThePlacement)
{
    // NormalSize is width then height, and the placement stores edges: left 50 plus width 400
    // gives right 450, and top 60 plus height 300 gives bottom 360.
    settings("[Korvimund Options]\nNormalSize=400 300\nNormalPosition=50 60\nIconPosition=7 8\n");
    HWND frame = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 10, 20, 100, 100, nullptr, nullptr, nullptr,
                                 nullptr);
    WINDOWPLACEMENT p{};
    ASSERT_EQ(sm_mw_placement_read(frame, &p, SW_SHOW), 1);
    EXPECT_EQ(p.rcNormalPosition.left, 50);
    EXPECT_EQ(p.rcNormalPosition.top, 60);
    EXPECT_EQ(p.rcNormalPosition.right - p.rcNormalPosition.left, 400);
    EXPECT_EQ(p.rcNormalPosition.bottom - p.rcNormalPosition.top, 300);
    EXPECT_EQ(p.ptMinPosition.x, 7);
    EXPECT_EQ(p.ptMinPosition.y, 8);
    // Windows ignores ptMinPosition when a placement is applied unless this flag is set.
    EXPECT_TRUE(p.flags & WPF_SETMINPOSITION);
    DestroyWindow(frame);
}

TEST_F(SettingsTest, StatusLineFlags)
{
    // Words are matched without regard to case and separated by a space or a tab, and an unknown
    // word adds nothing. Empty text gives 0x1, purecolors adds 0x2 to make 0x3, and the true
    // argument takes that 0x2 away again.
    EXPECT_EQ(mw_status_flags("ETCHEDIN statusbarcolors", false), 0x100u);
    EXPECT_EQ(mw_status_flags("", false), 0x1u);
    EXPECT_EQ(mw_status_flags("purecolors\tunknown", false), 0x3u);
    EXPECT_EQ(mw_status_flags("PURECOLORS", true), 0x1u) << "no pure colours with a palette";
}

TEST_F(SettingsTest, SavingTheStateRewritesOnlyTheKeysPresent)
{
    // Only NormalSize stands in the file beside the switch. Its value of 1 1 differs from the
    // window's 320 by 240, so a rewrite is visible.
    const char *path = settings("[Korvimund Options]\nSaveStateOnExit=yes\nNormalSize=1 1\n");
    HWND frame = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 30, 40, 320, 240, nullptr, nullptr, nullptr,
                                 nullptr);
    sm_mw_state_save(frame);
    DestroyWindow(frame);
    char value[64];
    GetPrivateProfileStringA(MW_SEC_OPTIONS, "NormalSize", "", value, sizeof value, path);
    EXPECT_STREQ(value, "320 240");
    // The default "absent" tells a key that was never written from one written with an empty
    // value.
    for (const char *key : {"StartupState", "NormalPosition", "IconPosition"}) {
        GetPrivateProfileStringA(MW_SEC_OPTIONS, key, "absent", value, sizeof value, path);
        EXPECT_STREQ(value, "absent") << key;
    }
}

TEST_F(SettingsTest, TheSettingsOptionIsTakenOutOfTheArguments)
{
    // The option and its value both go, so argc drops from 4 to 2, "keep" moves to index 1 and the
    // closing null to index 2. The path has no extension and gets ".ini" appended.
    char a0[] = "C:\\bin\\korv.exe", a1[] = "-ini", a2[] = "C:\\apps\\myapp", a3[] = "keep";
    char *v[] = {a0, a1, a2, a3, nullptr};
    char **argv = v;
    int argc = 4;
    sm_mw_ini_setup(&argc, &argv);
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "keep");
    EXPECT_EQ(argv[2], nullptr);
    EXPECT_STREQ(mw_state().settings_path, "C:\\apps\\myapp.ini");
}

TEST_F(SettingsTest, AnOptionBeforeAnotherOptionKeepsTheOther)
{
    // A slash introduces the option as well as a dash. The word after it begins with a dash, so it
    // is not taken as the file name: only "/ini" is removed, and the default name is used.
    char a0[] = "korv.exe", a1[] = "/ini", a2[] = "-x";
    char *v[] = {a0, a1, a2, nullptr};
    char **argv = v;
    int argc = 3;
    sm_mw_ini_setup(&argc, &argv);
    EXPECT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "-x");
    EXPECT_STREQ(mw_state().settings_path, "korv4w32.ini") << "no such file beside Windows";
}

TEST_F(SettingsTest, DisplayOptionsGoToTheCore)
{
    settings("[Korvimund Options]\nMoveThreshold=abc\nStackedWindowType=MDI\nHideHiddenWindows=no\n"
             "[Korvimund Help]\nEditorHelpPath=C:\\help\\ed\n");
    PI_OPTIONS o{};
    // Both flags start set, so the first read has to clear them to pass.
    o.flags = PIO_STACKED_DIALOGS | PIO_HIDE_HIDDEN;
    sm_mw_options_read(&o);
    EXPECT_EQ(o.move_threshold, 0);
    EXPECT_EQ(o.flags & PIO_STACKED_DIALOGS, 0);
    EXPECT_EQ(o.flags & PIO_HIDE_HIDDEN, 0);
    EXPECT_STREQ(o.help_path, "C:/help/ed");
    // This file leaves out the keys that cleared the flags. The same structure is read into again,
    // so the read has to set both flags itself. The threshold takes the leading digits of "25px",
    // where "abc" gave 0.
    settings("[Korvimund Options]\nMoveThreshold=25px\n");
    sm_mw_options_read(&o);
    EXPECT_EQ(o.move_threshold, 25);
    EXPECT_EQ(o.flags & PIO_STACKED_DIALOGS, PIO_STACKED_DIALOGS) << "dialogs unless MDI is asked for";
    EXPECT_EQ(o.flags & PIO_HIDE_HIDDEN, PIO_HIDE_HIDDEN);
}

TEST_F(SettingsTest, TheThreeDimensionalLook)
{
    settings("[Korvimund Options]\n3D=no\n");
    sm_mw_options_env();
    EXPECT_EQ(mw_state().flags & (MWF_3D | MWF_3D_CONTROLS), 0u);
    // An empty value counts as yes. The read before left both bits clear, so they must be set by
    // this one.
    settings("[Korvimund Options]\n3D=\n");
    sm_mw_options_env();
    EXPECT_EQ(mw_state().flags & (MWF_3D | MWF_3D_CONTROLS), MWF_3D | MWF_3D_CONTROLS);
}

TEST_F(SettingsTest, AColourTableEndsAtAnEmptyValue)
{
    settings("[Korvimund ColorTable]\nsky=1/2/3\nnone=\nsea=4/5/6\n");
    PI_KEY_LIST_REQ req{};
    // The keys are listed first and then fetched one at a time through the same request. The empty
    // value of "none" ends the walk with -1, so "sea" is never delivered.
    ASSERT_EQ(sm_mw_ini_section_keys(0, &req), 0);
    ASSERT_EQ(sm_mw_ini_section_get(0, &req), 0);
    EXPECT_STREQ(req.row.name, "sky");
    EXPECT_STREQ(reinterpret_cast<const char *>(req.row.value), "1/2/3");
    // A fetched row is released by the caller, separately from the key list, which goes with the
    // iterator below.
    sm_mw_ini_entry_free(&req.row);
    EXPECT_EQ(sm_mw_ini_section_get(0, &req), -1);
    sm_mw_ini_iter_free(0, &req);
    EXPECT_EQ(req.list, nullptr);
    EXPECT_EQ(sm_mw_ini_section_keys(3, &req), -1) << "no fourth table";
}

TEST_F(SettingsTest, BasicColoursHaveTheirDefaults)
{
    // Only index 4 is overridden; the other entries checked keep their built-in values, which are
    // written with three digits per component, as in 000/255/255.
    settings("[Korvimund NoPaletteColors]\nred=200/0/0\n");
    const char *names[16] = {};
    sm_mw_palette_colors(16, names);
    EXPECT_STREQ(names[0], "128/128/128");
    EXPECT_STREQ(names[4], "200/0/0");
    EXPECT_STREQ(names[7], "192/192/192");
    EXPECT_STREQ(names[11], "000/255/255");
    // The strings belong to the caller and are released with free, including the defaults, so each
    // entry must be its own heap allocation.
    for (const char *n : names)
        std::free(const_cast<char *>(n));
}

TEST_F(SettingsTest, TheTestAgentIsWantedOnlyWhenAsked)
{
    // The last row has the section but no key, which counts as no.
    struct {
        const char *text;
        int wanted;
    } const rows[] = {{"QAP=1\n", 1}, {"QAP=yes\n", 1}, {"QAP=True\n", 1}, {"QAP=No\n", 0}, {"", 0}};
    for (const auto &r : rows) {
        settings((std::string("[Korvimund Options]\n") + r.text).c_str());
        EXPECT_EQ(sm_mw_qap_wanted(), r.wanted) << r.text;
    }
}

} // namespace
