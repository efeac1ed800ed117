/*
 * cursors_test.cpp - the cursor shown by precedence, the busy cursor's
 * states, icon files read and refused, named system cursors and icons,
 * and the wake-up timer's steps of at most a minute.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "cursors.h"
#include "korv/platformops.h"
#include "mswin_fixture.h"

namespace {

// The tests share the layer's table of cursors, so the arrow is put in it before each one: it is
// what must be shown again when no busy or help cursor is set. The fixture also writes small icon
// files and deletes them at the end.
class Cursors : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        mw_state().cursors[MW_CURSOR_ARROW] = LoadCursorA(nullptr, IDC_ARROW);
    }
    /* A 16 by 16 icon file of 1 bit a pixel, of the type given. */
    std::string icon_file(int type, size_t cut = 0)
    {
        // The icon directory and the start of its one entry: the type, a count of 1, 16 by 16
        // pixels, 2 colours, 1 plane and 1 bit a pixel. Type 1 is an icon and 2 a cursor.
        std::vector<uint8_t> f = {0, 0, static_cast<uint8_t>(type), 0, 1, 0, 16, 16, 2, 0, 1, 0, 1, 0};
        // The image is a header of 40 bytes, two palette entries of 4 and two bit planes of 16
        // rows by 4 bytes, 176 in all. It starts at 22, after 6 bytes of directory and 16 of
        // entry.
        const uint32_t image = 40 + 8 + 64 + 64, offset = 22;
        for (uint32_t v : {image, offset})
            for (int i = 0; i < 4; ++i)
                f.push_back(static_cast<uint8_t>(v >> (8 * i)));
        // Numbers in the file have their lowest byte first, whatever machine runs the test.
        auto put32 = [&f](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                f.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        put32(40);
        put32(16);
        // The height is 32 for an icon of 16, because the colour rows and the mask rows are
        // counted together.
        put32(32);
        f.insert(f.end(), {1, 0, 1, 0});
        put32(0);
        put32(128);
        put32(0);
        put32(0);
        put32(2);
        put32(0);
        put32(0x000000);
        put32(0xFFFFFF);
        f.insert(f.end(), 128, 0x55);
        // Bytes are cut from the end while the entry still promises 176. A cut of 20 leaves 156 of
        // them.
        f.resize(f.size() - cut);
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        // Type and cut are part of the name, so two files made in one test do not overwrite each
        // other.
        std::string path = std::string(dir) + "korv-icon-" + std::to_string(type) + "-" + std::to_string(cut) + ".ico";
        FILE *out = std::fopen(path.c_str(), "wb");
        std::fwrite(f.data(), 1, f.size(), out);
        std::fclose(out);
        files_.push_back(path);
        return path;
    }
    void TearDown() override
    {
        for (const std::string &f : files_)
            DeleteFileA(f.c_str());
        MswinTest::TearDown();
    }
    std::vector<std::string> files_;
};

TEST_F(Cursors, BusyAnswersItsStateAndTwoIsOnlyAQuestion)
{
    EXPECT_EQ(sm_mw_dispatch(PO_CURSOR_SHAPE, 2, nullptr), 0);
    EXPECT_EQ(mw_state().cursors[MW_CURSOR_BUSY], nullptr) << "2 changes nothing";
    // The answer is the state before the call: 0 when it is first turned on, 1 for the second call
    // and also 1 when it is turned off.
    EXPECT_EQ(sm_mw_busy_cursor(1), 0);
    HCURSOR busy = mw_state().cursors[MW_CURSOR_BUSY];
    // System cursors are shared, so loading one again gives the same handle and handles can be
    // compared.
    EXPECT_EQ(busy, LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_EQ(GetCursor(), busy);
    EXPECT_EQ(sm_mw_busy_cursor(1), 1) << "on twice: the state, nothing loaded again";
    EXPECT_EQ(sm_mw_busy_cursor(2), 1);
    EXPECT_TRUE(mw_state().flags & MWF_BUSY);
    EXPECT_EQ(sm_mw_busy_cursor(0), 1);
    EXPECT_EQ(mw_state().cursors[MW_CURSOR_BUSY], nullptr);
    EXPECT_EQ(GetCursor(), mw_state().cursors[MW_CURSOR_ARROW]);
}

TEST_F(Cursors, TheHelpCursorStaysWhileBusyComesAndGoes)
{
    HCURSOR help = LoadCursorA(nullptr, IDC_HELP);
    mw_state().cursors[MW_CURSOR_HELP] = help;
    sm_mw_cursor_apply();
    // Help takes precedence over busy: the busy state changes underneath, and the cursor on show
    // does not.
    sm_mw_busy_cursor(1);
    EXPECT_EQ(GetCursor(), help);
    sm_mw_busy_cursor(0);
    EXPECT_EQ(GetCursor(), help);
    EXPECT_EQ(sm_mw_cursor_override(), 1);
    mw_state().cursors[MW_CURSOR_HELP] = nullptr;
    EXPECT_EQ(sm_mw_cursor_override(), 0) << "neither set: the window sets its own";
}

TEST_F(Cursors, AnIconFileIsReadAndACursorFileRefused)
{
    HICON icon = sm_mw_icon_file_load(icon_file(1).c_str());
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP mask{};
    GetObjectA(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, 16);
    // GetIconInfo makes new bitmaps that the caller owns, so they are deleted apart from the icon
    // itself.
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    DestroyIcon(icon);
    EXPECT_EQ(sm_mw_icon_file_load(icon_file(2).c_str()), nullptr) << "type 2 is a cursor file";
    EXPECT_EQ(sm_mw_icon_file_load(icon_file(1, 20).c_str()), nullptr) << "a short image gives no icon";
    EXPECT_EQ(sm_mw_icon_file_load("no-such-icon"), nullptr);
}

TEST_F(Cursors, SystemNamesGiveSystemCursorsAndIcons)
{
    EXPECT_EQ(mw_system_cursor("IDC_WAIT"), LoadCursorA(nullptr, IDC_WAIT));
    // The names are matched without regard to letter case.
    EXPECT_EQ(mw_system_cursor("idc_help"), LoadCursorA(nullptr, IDC_HELP));
    EXPECT_EQ(mw_system_cursor("IDC_NOTHING"), nullptr);
    EXPECT_EQ(mw_system_icon("IDI_HAND"), LoadIconA(nullptr, IDI_HAND));
    EXPECT_EQ(mw_system_icon("IDI_ERROR"), mw_system_icon("IDI_HAND"));
}

TEST_F(Cursors, AWakeUpOf1500TenthsRunsMinutesThenTheRest)
{
    EXPECT_EQ(sm_mw_dispatch(PO_TIMER, -1, nullptr), -2);
    // The time is given in tenths of a second: 1500 of them are 150000 milliseconds, run as 60000,
    // 60000 and 30000.
    ASSERT_EQ(sm_mw_dispatch(PO_TIMER, 1500, nullptr), 0);
    MW_TIMER &t = mw_state().timer;
    ASSERT_NE(t.id, 0u);
    EXPECT_EQ(sm_mw_dispatch(PO_TIMER_RUNNING, 0, nullptr), -1);
    EXPECT_EQ(sm_mw_dispatch(PO_TIMER, 10, nullptr), -7) << "one runs already";
    // The first step is already set by the start, so it is noted before the timer fires.
    std::vector<uint32_t> steps{t.step};
    for (int fired = 0; fired < 3 && t.id; ++fired) {
        // The timer's procedure is called directly, so the test does not wait the minutes out.
        // Because t is a reference, it shows the step set for the next firing.
        t.procedure(nullptr, WM_TIMER, t.id, 0);
        // After the last step the id is 0 and there is no further step to note.
        if (t.id)
            steps.push_back(t.step);
    }
    EXPECT_EQ(steps, (std::vector<uint32_t>{60000, 60000, 30000})) << "fires at 60, 120 and 150 seconds";
    EXPECT_EQ(t.id, 0u) << "and then stops";
    MSG woken{};
    EXPECT_TRUE(PeekMessageA(&woken, nullptr, WM_NULL, WM_NULL, PM_REMOVE)) << "the waiting pump is woken";
    ASSERT_EQ(sm_mw_dispatch(PO_TIMER, 5, nullptr), 0);
    EXPECT_EQ(t.step, 500u);
    EXPECT_EQ(sm_mw_dispatch(PO_TIMER, 0, nullptr), 0);
    EXPECT_EQ(sm_mw_dispatch(PO_TIMER_RUNNING, 0, nullptr), 0) << "0 tenths stops it";
}

} // namespace
