/*
 * logo_test.cpp - the start-up logo and the MDI wallpaper from the
 * bitmap files the settings name.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "korv/mswin/mswin.h"
#include "korv/pi/pi.h"
#include "mswin_fixture.h"
#include "logo.h"

namespace {

// Checks the start-up logo window and the MDI wallpaper, both loaded from bitmap files that the
// settings name. Each test that needs a picture writes a small one with bitmap(), puts its path
// into the settings, calls the loader and then reads the handles in mw_state(). The settings must
// be in place before the loader runs, since the path comes from them. The logo's handles are
// cleared when its window goes, while the wallpaper has no window and is released by the fixture.
class LogoTest : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        bmp_ = std::string(dir) + "korv-picture-" + std::to_string(GetCurrentProcessId()) + ".bmp";
        sm_pi_set_platform_callback(sm_mw_dispatch);
    }
    // Destroying the logo window clears its own handles, so only the wallpaper has to be set to
    // null here; otherwise the next test would find a deleted bitmap.
    void TearDown() override
    {
        if (mw_state().logo_window)
            DestroyWindow(mw_state().logo_window);
        if (mw_state().wallpaper)
            DeleteObject(mw_state().wallpaper);
        mw_state().wallpaper = nullptr;
        DeleteFileA(bmp_.c_str());
        MswinTest::TearDown();
    }
    /* A 24-bit bitmap file of the size. */
    const char *bitmap(int width, int height)
    {
        // Rows in a bitmap file are padded to a multiple of four bytes: 40 pixels take 120 bytes
        // and need no padding, while 5 pixels would take 15 and be rounded up to 16.
        int row = (width * 3 + 3) & ~3;
        BITMAPFILEHEADER file{};
        BITMAPINFOHEADER info{};
        info.biSize = sizeof info;
        info.biWidth = width;
        info.biHeight = height;
        info.biPlanes = 1;
        info.biBitCount = 24;
        info.biSizeImage = static_cast<DWORD>(row * height);
        file.bfType = 0x4D42;
        // The pixels start right after the two headers, at 14 + 40 = 54. A 40 by 20 picture has
        // 2400 pixel bytes, so the file size is 2454.
        file.bfOffBits = sizeof file + sizeof info;
        file.bfSize = file.bfOffBits + info.biSizeImage;
        std::vector<char> pixels(info.biSizeImage, '\x40');
        // Binary mode matters, since text mode would put a carriage return before each byte of
        // value 10 and shift everything after it.
        FILE *f = std::fopen(bmp_.c_str(), "wb");
        std::fwrite(&file, sizeof file, 1, f);
        std::fwrite(&info, sizeof info, 1, f);
        std::fwrite(pixels.data(), 1, pixels.size(), f);
        std::fclose(f);
        // The pointer belongs to bmp_ and stays valid for the test; each call overwrites the same
        // file.
        return bmp_.c_str();
    }
    std::string bmp_;
};

TEST_F(LogoTest, TheLogoIsCentredTopMostAndGoesWithItsWindow)
{
    settings(("[Korvimund Options]\nIntroPixmap=" + std::string(bitmap(40, 20)) + "\n").c_str());
    sm_mw_logo_show();
    HWND w = mw_state().logo_window;
    ASSERT_NE(w, nullptr);
    char cls[32] = "";
    GetClassNameA(w, cls, sizeof cls);
    EXPECT_STREQ(cls, "Logo");
    RECT r;
    GetWindowRect(w, &r);
    // The window is the picture plus a border on both sides: with borders one pixel wide, 40 by 20
    // becomes 42 by 22.
    int width = 40 + 2 * GetSystemMetrics(SM_CXBORDER), height = 20 + 2 * GetSystemMetrics(SM_CYBORDER);
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_EQ(r.bottom - r.top, height);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
    EXPECT_TRUE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_NE(mw_state().logo_pixmap, nullptr);
    // Destroys the window directly, with no call into the logo code, so the handles can only be
    // cleared by the window's own handling of its end.
    DestroyWindow(w);
    EXPECT_EQ(mw_state().logo_window, nullptr);
    EXPECT_EQ(mw_state().logo_pixmap, nullptr);
}

TEST_F(LogoTest, TheFirstBlockingWaitClosesTheLogo)
{
    settings(("[Korvimund Options]\nIntroPixmap=" + std::string(bitmap(8, 8)) + "\n").c_str());
    sm_mw_logo_show();
    HWND w = mw_state().logo_window;
    ASSERT_NE(w, nullptr);
    // A message must already be waiting, or the blocking wait below would have nothing to return
    // for.
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    sm_mw_dispatch(256, 1, nullptr);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(mw_state().logo_window, nullptr);
}

TEST_F(LogoTest, NoPictureNoLogo)
{
    // Covers a missing entry and an entry whose file cannot be opened; neither may leave a window
    // behind.
    for (const char *lines : {"[Korvimund Options]\n", "[Korvimund Options]\nIntroPixmap=Z:\\no\\such.bmp\n"}) {
        settings(lines);
        sm_mw_logo_show();
        EXPECT_EQ(mw_state().logo_window, nullptr) << lines;
    }
}

TEST_F(LogoTest, TheWallpaperIsLoadedCentredOrTiled)
{
    struct {
        const char *style;
        bool centred;
    } const rows[] = {{"Center", true}, {"center", true}, {"Tile", false}, {"", false}};
    // Center is accepted in either case, and both Tile and an empty style mean tiled. The centred
    // rows come first, so the later ones also show that an old centred flag is taken away.
    for (const auto &row : rows) {
        settings(("[Korvimund Options]\nMDIWallpaperPixmap=" + std::string(bitmap(16, 16)) +
                  "\nMDIWallpaperStyle=" + row.style + "\n")
                     .c_str());
        sm_mw_wallpaper_init();
        EXPECT_NE(mw_state().wallpaper, nullptr) << row.style;
        EXPECT_EQ((mw_state().flags & MWF_WALLPAPER_CENTRED) != 0, row.centred) << row.style;
    }
    settings("[Korvimund Options]\n");
    sm_mw_wallpaper_init();
    EXPECT_EQ(mw_state().wallpaper, nullptr) << "no picture named: none kept";
}

} // namespace
