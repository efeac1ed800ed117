/*
 * labelfont_test.cpp - a text region's own font on its label window: its
 * face, size and styles as its font settings give them; a face that is
 * not installed keeps the application's face with the label's size; a
 * label without settings keeps the application's font.
 */
#include <cstring>
#include <string>

#include "korv/model/regions.h"
#include "korv/pi/groups.h"
#include "korv/pi/platform.h"
#include "korv/props.h"
#include "korv/props/cells.h"
#include "korv/props/objid.h"
#include "widget_windows.h"

namespace {

class LabelFonts : public WidgetWindows {
  protected:
    void SetUp() override
    {
        WidgetWindows::SetUp();
        props_reset();
        ASSERT_EQ(props_install(), 0);
    }
    void TearDown() override
    {
        WidgetWindows::TearDown();
        props_reset();
    }
};

HWND window_of(REGION_REC *r)
{
    PI_LABEL *l = sm_pi_label_of(r);
    auto *mw = l ? static_cast<MW_WIDGET *>(l->platform) : nullptr;
    return mw ? mw->window : nullptr;
}

/* A text added to the open screen, as the report viewer adds its page's. */
REGION_REC *added(SCREEN_REC *s, int line, const char *text)
{
    return region_new(s, line, 2, static_cast<int>(std::strlen(text)), 7, text);
}

LOGFONTA font_of(HWND w)
{
    LOGFONTA f{};
    auto font = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0));
    GetObjectA(font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT), sizeof f, &f);
    return f;
}

LOGFONTA app_font()
{
    LOGFONTA f{};
    HGDIOBJ app = mw_state().app_font ? static_cast<HGDIOBJ>(mw_state().app_font) : GetStockObject(DEFAULT_GUI_FONT);
    GetObjectA(app, sizeof f, &f);
    return f;
}

int pixels_of_tenths(int tenths)
{
    HDC dc = GetDC(nullptr);
    int pixels = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return -MulDiv(tenths, pixels, 720);
}

TEST_F(LabelFonts, ALabelTakesTheFaceSizeAndStylesOfItsSettings)
{
    struct Case {
        const char *face; /* null: none set */
        double points;    /* 0: none set */
        int bold;         /* -1: none set */
        const char *want_face; /* null: the application font's */
        int want_tenths;  /* 0: the application font's height */
        bool want_bold;
    } const cases[] = {
        {nullptr, 0, -1, nullptr, 0, false},
        {"DejaVu Sans Mono", 20, -1, "DejaVu Sans Mono", 200, false},
        {"DejaVu Sans Mono", 0, 1, "DejaVu Sans Mono", 0, true},
        {nullptr, 7.5, -1, nullptr, 75, false},
        {"No Such Face Here", 12, 1, nullptr, 120, true},
    };
    for (const Case &k : cases) {
        SCREEN_REC *s = open(builder(10, 40));
        REGION_REC *r = added(s, 2, "Orders by customer");
        ASSERT_NE(r, nullptr);
        int id = sm_prop_objid_of(PROP_SPACE_API, r);
        if (k.face) {
            ASSERT_EQ(sm_prop_set_str(id, sm_prop_name_to_id("font_name"), k.face), 0);
        }
        if (k.points > 0) {
            ASSERT_EQ(sm_prop_set_dbl(id, sm_prop_name_to_id("point_size"), k.points), 0);
        }
        if (k.bold >= 0) {
            ASSERT_EQ(sm_prop_set_int(id, sm_prop_name_to_id("bold"), k.bold), 0);
        }
        sm_pi_flush();
        HWND w = window_of(r);
        ASSERT_NE(w, nullptr);
        LOGFONTA got = font_of(w), app = app_font();
        std::string what = std::string(k.face ? k.face : "no face") + ", " + std::to_string(k.points) + " points";
        EXPECT_STREQ(got.lfFaceName, k.want_face ? k.want_face : app.lfFaceName) << what;
        EXPECT_EQ(got.lfHeight, k.want_tenths ? pixels_of_tenths(k.want_tenths) : app.lfHeight) << what;
        EXPECT_EQ(got.lfWeight >= FW_BOLD, k.want_bold) << what;
    }
}

/* The window is as tall as its text in its own font, so a small font
   makes a low window and texts a small line apart do not cover another. */
TEST_F(LabelFonts, TheWindowIsSizedToTheTextInItsOwnFont)
{
    SCREEN_REC *s = open(builder(10, 40));
    REGION_REC *plain = added(s, 1, "Page total"), *small = added(s, 3, "Page total"), *large = added(s, 5, "Page total");
    ASSERT_EQ(sm_prop_set_dbl(sm_prop_objid_of(PROP_SPACE_API, small), sm_prop_name_to_id("point_size"), 4), 0);
    ASSERT_EQ(sm_prop_set_dbl(sm_prop_objid_of(PROP_SPACE_API, large), sm_prop_name_to_id("point_size"), 30), 0);
    sm_pi_flush();
    auto height = [](REGION_REC *r) {
        RECT rc{};
        GetWindowRect(window_of(r), &rc);
        return rc.bottom - rc.top;
    };
    auto width = [](REGION_REC *r) {
        RECT rc{};
        GetWindowRect(window_of(r), &rc);
        return rc.right - rc.left;
    };
    EXPECT_LT(height(small), height(plain));
    EXPECT_GT(height(large), height(plain));
    EXPECT_LT(width(small), width(large));
}

/* A label's font changed while its window is open follows at the sync. */
TEST_F(LabelFonts, AChangedSettingReachesTheOpenWindow)
{
    SCREEN_REC *s = open(builder(10, 40));
    REGION_REC *r = added(s, 2, "Grand total");
    sm_pi_flush();
    HWND w = window_of(r);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(font_of(w).lfHeight, app_font().lfHeight);
    ASSERT_EQ(sm_prop_set_dbl(sm_prop_objid_of(PROP_SPACE_API, r), sm_prop_name_to_id("point_size"), 16), 0);
    sm_pi_flush();
    EXPECT_EQ(font_of(window_of(r)).lfHeight, pixels_of_tenths(160));
}

} // namespace
