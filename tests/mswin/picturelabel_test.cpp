/*
 * picturelabel_test.cpp - widgets that name a picture: the picture comes
 * from the picture cache, its pixels show in the window, and the cache
 * lets it go when the screen closes.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gif_writer.h"
#include "jpeg_fixture.h"
#include "korv/bitop.h"
#include "korv/model/addin.h"
#include "mwpictures.h"
#include "widget_windows.h"

namespace {

enum { ADDIN_ACTIVE_PIXMAP = 28, ADDIN_INACTIVE_PIXMAP = 36, ADDIN_CUSTOMER_DRAWN = 152 };

/* The GIF's two halves and the JPEG fixture's (red left, blue right). */
constexpr uint32_t GIF_LEFT = 0x20C040, GIF_RIGHT = 0xE0A000;
constexpr uint32_t JPG_LEFT = 0xFF0000, JPG_RIGHT = 0x0000FF;

class PictureLabels : public WidgetWindows {
  protected:
    void SetUp() override
    {
        WidgetWindows::SetUp();
        mw_pictures_reset();
        sm_mw_jpeg_lib_load();
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        dir_ = std::string(dir) + "korv-piclabel-" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(dir_.c_str(), nullptr);
        GifSpec g;
        g.width = 8;
        g.height = 6;
        g.colours = {GIF_LEFT, GIF_RIGHT};
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                g.pixels.push_back(x < g.width / 2 ? 0 : 1);
        gif_ = write("halves.gif", gif_file(g));
        jpg_ = write("halves.jpg", std::string(reinterpret_cast<const char *>(TWO_JPG), sizeof TWO_JPG));
    }
    void TearDown() override
    {
        WidgetWindows::TearDown();
        mw_pictures_reset();
        for (const std::string &f : files_)
            DeleteFileA(f.c_str());
        RemoveDirectoryA(dir_.c_str());
    }
    std::string write(const std::string &name, const std::string &bytes)
    {
        std::string path = dir_ + name;
        FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        files_.push_back(path);
        return path;
    }
    static void name_picture(WIDGET_REC *w, int code, const std::string &file)
    {
        ASSERT_EQ(addin_prop_set(&w->h.extensions, code, 0, const_cast<char *>(file.c_str())), 0);
    }
    /* The screen closed by the test itself, not by the fixture. */
    void close(SCREEN_REC *s)
    {
        sm_pi_screen_close(s, 0);
        sm_pi_flush();
        opened_.erase(std::remove(opened_.begin(), opened_.end(), s), opened_.end());
    }
    static int cached_entries()
    {
        int n = 0;
        for (MW_PIXMAP_ENTRY *e = mw_pictures().cache; e; e = e->next)
            ++n;
        return n;
    }
    std::string dir_, gif_, jpg_;
    std::vector<std::string> files_;
};

bool close_to(COLORREF seen, uint32_t rgb, int tolerance)
{
    const int r = static_cast<int>(rgb >> 16), g = static_cast<int>((rgb >> 8) & 0xFF), b = static_cast<int>(rgb & 0xFF);
    return std::abs(GetRValue(seen) - r) <= tolerance && std::abs(GetGValue(seen) - g) <= tolerance &&
           std::abs(GetBValue(seen) - b) <= tolerance;
}

/* The colour shown at a fraction of the window's client area, read back
   from the screen after the window painted; waits, bounded, for it. */
COLORREF shown_at(HWND w, double fx, double fy, uint32_t wanted, int tolerance)
{
    RECT r{};
    GetClientRect(w, &r);
    const int x = static_cast<int>(r.right * fx), y = static_cast<int>(r.bottom * fy);
    COLORREF seen = CLR_INVALID;
    for (int attempt = 0; attempt < 40; ++attempt) {
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        HDC dc = GetDC(w);
        seen = GetPixel(dc, x, y);
        ReleaseDC(w, dc);
        if (seen != CLR_INVALID && close_to(seen, wanted, tolerance))
            break;
        Sleep(50);
    }
    return seen;
}

std::string hex(COLORREF c)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

TEST_F(PictureLabels, AGifAndAJpegShowTheirPixelsAndGoWithTheScreen)
{
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *gif = b.widget(1, 1, 10, "gif");
    gif->widget_type = WT_LABEL;
    name_picture(gif, ADDIN_ACTIVE_PIXMAP, gif_);
    WIDGET_REC *again = b.widget(8, 1, 10, "again");
    again->widget_type = WT_LABEL;
    name_picture(again, ADDIN_ACTIVE_PIXMAP, gif_);
    WIDGET_REC *jpg = b.widget(14, 1, 10, "jpg");
    jpg->widget_type = WT_LABEL;
    name_picture(jpg, ADDIN_ACTIVE_PIXMAP, jpg_);
    SCREEN_REC *s = open(b);

    MW_WIDGET *g = rec(gif), *j = rec(jpg);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(j, nullptr);
    ASSERT_NE(g->picture, nullptr) << "the GIF comes from the picture cache";
    ASSERT_NE(j->picture, nullptr) << "the JPEG comes from the picture cache";
    EXPECT_EQ(rec(again)->picture, g->picture) << "one picture for one name";
    EXPECT_EQ(mw_pixmap_count(g->picture), 2);
    EXPECT_EQ(mw_pixmap_count(j->picture), 1);

    struct Case {
        WIDGET_REC *widget;
        uint32_t left, right;
        int tolerance;
    } const cases[] = {{gif, GIF_LEFT, GIF_RIGHT, 0}, {again, GIF_LEFT, GIF_RIGHT, 0}, {jpg, JPG_LEFT, JPG_RIGHT, 48}};
    for (const Case &c : cases) {
        HWND w = window(c.widget);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(IsWindowVisible(w));
        RECT r{};
        GetClientRect(w, &r);
        int width = 0, height = 0;
        sm_mw_pixmap_size(rec(c.widget)->picture, &width, &height);
        EXPECT_GE(r.right, width) << "the label is at least as large as its picture";
        EXPECT_GE(r.bottom, height);
        COLORREF left = shown_at(w, 0.25, 0.5, c.left, c.tolerance);
        COLORREF right = shown_at(w, 0.75, 0.5, c.right, c.tolerance);
        EXPECT_TRUE(close_to(left, c.left, c.tolerance)) << hex(left);
        EXPECT_TRUE(close_to(right, c.right, c.tolerance)) << hex(right);
    }

    close(s);
    EXPECT_EQ(cached_entries(), 0) << "every reference went with the screen's widgets";
}

TEST_F(PictureLabels, ALabelWhoseFieldTakesNoInputShowsItsInactivePicture)
{
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *label = b.widget(1, 1, 10, "label");
    label->widget_type = WT_LABEL;
    name_picture(label, ADDIN_ACTIVE_PIXMAP, gif_);
    name_picture(label, ADDIN_INACTIVE_PIXMAP, jpg_);
    SCREEN_REC *s = open(b);
    HWND w = window(label);
    ASSERT_NE(w, nullptr);
    MW_WIDGET *mw = rec(label);
    ASSERT_NE(mw->picture, nullptr);
    EXPECT_EQ(cached_entries(), 2) << "the inactive picture is loaded beside the active one";
    COLORREF left = shown_at(w, 0.25, 0.5, GIF_LEFT, 0);
    EXPECT_TRUE(close_to(left, GIF_LEFT, 0)) << "taking input: the active picture; " << hex(left);
    FIELD_REC *f = sm_pi_element_field(mw->element);
    ASSERT_NE(f, nullptr);
    sm_bitop(f->field_no, BIT_SET, N_TPROTECT);
    sm_pi_flush();
    ASSERT_EQ(sm_pi_field_is_enabled(f), 0);
    left = shown_at(w, 0.25, 0.5, JPG_LEFT, 48);
    EXPECT_TRUE(close_to(left, JPG_LEFT, 48)) << "protected: the inactive picture; " << hex(left);
    close(s);
    EXPECT_EQ(cached_entries(), 0);
}

TEST_F(PictureLabels, ACustomerDrawnLabelWithoutItsFunctionShowsItsPicture)
{
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *drawn = b.widget(1, 1, 10, "drawn");
    drawn->widget_type = WT_LABEL;
    name_picture(drawn, ADDIN_ACTIVE_PIXMAP, gif_);
    ASSERT_EQ(addin_prop_set(&drawn->h.extensions, ADDIN_CUSTOMER_DRAWN, 1, nullptr), 0);
    SCREEN_REC *s = open(b);
    MW_WIDGET *mw = rec(drawn);
    ASSERT_NE(mw, nullptr);
    EXPECT_EQ(mw->kind, PK_PICTURE_LABEL);
    HWND w = window(drawn);
    ASSERT_NE(w, nullptr);
    COLORREF right = shown_at(w, 0.75, 0.5, GIF_RIGHT, 0);
    EXPECT_TRUE(close_to(right, GIF_RIGHT, 0)) << hex(right);
    close(s);
    EXPECT_EQ(cached_entries(), 0);
}

TEST_F(PictureLabels, AButtonShowsItsPictureOnItsFace)
{
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *button = b.widget(1, 1, 8, "button");
    button->widget_type = WT_BUTTON;
    name_picture(button, ADDIN_ACTIVE_PIXMAP, jpg_);
    SCREEN_REC *s = open(b);
    HWND w = window(button);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)) & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    RECT r{};
    GetClientRect(w, &r);
    EXPECT_GE(r.right, 16 + 4) << "the face holds the picture and its edges";
    COLORREF left = shown_at(w, 0.3, 0.5, JPG_LEFT, 48);
    COLORREF right = shown_at(w, 0.7, 0.5, JPG_RIGHT, 48);
    EXPECT_TRUE(close_to(left, JPG_LEFT, 48)) << hex(left);
    EXPECT_TRUE(close_to(right, JPG_RIGHT, 48)) << hex(right);
    close(s);
    EXPECT_EQ(cached_entries(), 0);
}

} // namespace
