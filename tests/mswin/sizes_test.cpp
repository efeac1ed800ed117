/*
 * sizes_test.cpp - natural sizes of element windows, pixels back to
 * characters, lengths in units, the slider's positions and value texts,
 * and a program run with the active window disabled meanwhile.
 */
#include <cstring>
#include <string>

#include "korv/mswin/win.h"

#include <commctrl.h>

#include "launch.h"
#include "naturalsize.h"
#include "slider.h"
#include "widget_windows.h"

namespace {

using Sizes = WidgetWindows;

/* The text's width in the element's font, as the layer measures it. */
int text_width(MW_WIDGET *mw, const char *text)
{
    // The measurement needs the element's own font in the screen's device context. The old font is
    // selected back before the context is released, because a shared context must not keep a font
    // its owner may delete.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mw_widget_font(mw));
    SIZE s{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &s);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return s.cx;
}

TEST_F(Sizes, ACheckBoxIsItsTextAndGlyphWithTheBigControlsOption)
{
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *check = b.widget(4, 1, 12, "check");
    check->widget_type = WT_CHECK;
    open(b);
    // The size is computed from the text the field holds, so the text has to be stored before
    // anything is measured.
    ASSERT_EQ(sm_putfield(check->elements[0].field_no, "Mail"), 0);
    MW_WIDGET *mw = rec(check);
    ASSERT_NE(mw, nullptr);
    int glyph = 0;
    mw_control_metrics(nullptr, nullptr, &glyph);
    int tw = text_width(mw, "Mail");
    MW_FONT_METRICS m{};
    mw_font_metrics(mw_widget_font(mw), &m);
    // With the option, text plus glyph and the font height are scaled by 1.1 and cut to whole
    // pixels: 30 + 13 gives 47.3, so 47. Without it, half a character width and 5 pixels are
    // added, so a 7-pixel font gives 43 + 3 + 5 = 51, and the height grows by 4.
    struct {
        uint32_t option;
        int width, height;
    } const cases[] = {
        {COREOPT_BIG_CONTROLS, static_cast<int>((tw + glyph) * 1.1), static_cast<int>(m.height * 1.1)},
        {0, tw + glyph + m.width / 2 + 5, m.height + 4},
    };
    for (const auto &c : cases) {
        core_flags().option_word = c.option;
        PI_SIZE_REQ r{sm_pi_element_of_field(&check->elements[0]), 0, 0};
        ASSERT_EQ(mw_natural_from_text(&r), 0);
        EXPECT_EQ(r.width, c.width) << c.option;
        EXPECT_EQ(r.height, c.height) << c.option;
    }
    // Zero means "compute this one". The width of 77 is therefore kept while the height beside it
    // is still filled in.
    PI_SIZE_REQ kept{sm_pi_element_of_field(&check->elements[0]), 77, 0};
    ASSERT_EQ(mw_natural_from_text(&kept), 0);
    EXPECT_EQ(kept.width, 77) << "a size already set stays";
    EXPECT_GT(kept.height, 0);
}

TEST_F(Sizes, FourPixelsOfACheckBoxHoldOneCharacter)
{
    ScreenBuilder &b = builder(20, 60);
    WIDGET_REC *check = b.widget(4, 1, 12, "check");
    check->widget_type = WT_CHECK;
    WIDGET_REC *text = b.widget(6, 1, 12, "text");
    text->widget_type = WT_TEXT;
    open(b);
    ASSERT_EQ(sm_putfield(check->elements[0].field_no, "Mail"), 0);
    sm_pi_flush();
    // Four pixels is the width on offer and 20 the height; the count expected is one, not zero.
    PI_FIT_REQ r{PI_FIT_WIDGET, sm_pi_element_of_field(&check->elements[0])->widget, 4, 20, 0, 0};
    ASSERT_EQ(mw_fit_count(&r), 0);
    EXPECT_EQ(r.characters, 1);
    MW_FONT_METRICS m{};
    mw_font_metrics(mw_widget_font(rec(text)), &m);
    int frame = 0;
    mw_control_metrics(&frame, nullptr, nullptr);
    // The width is ten characters, the frame and 2 spare pixels, so the count must come out as
    // exactly ten.
    PI_FIT_REQ t{PI_FIT_WIDGET, sm_pi_element_of_field(&text->elements[0])->widget,
                 static_cast<int16_t>(10 * m.width + frame + 2), 30, 0, 0};
    ASSERT_EQ(mw_fit_count(&t), 0);
    EXPECT_EQ(t.characters, 10) << "a text box's frame is not room for characters";
}

TEST_F(Sizes, LengthsInUnitsRoundAwayFromZero)
{
    ScreenBuilder &b = builder(20, 60);
    b.widget(4, 1, 12, "text")->widget_type = WT_TEXT;
    SCREEN_REC *s = open(b);
    HDC dc = GetDC(nullptr);
    // The two axes can have different resolutions, so horizontal lengths are checked against one
    // and vertical lengths against the other.
    int dpi_x = GetDeviceCaps(dc, LOGPIXELSX), dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    // The cast cuts towards zero, so the half must carry the sign of the value: -5.67 - 0.5 =
    // -6.17 becomes -6, while adding 0.5 would give -5.
    auto away = [](double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); };
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    MW_FONT_METRICS m{};
    mw_font_metrics(mw_widget_font(rec(b.screen()->fields[0]->widget)), &m);
    struct {
        float value;
        int unit, vertical, pixels;
    } const cases[] = {
        {-1.5f, LU_MM, 0, away(-1.5 * dpi_x / 25.4)}, {2.0f, LU_INCHES, 1, away(2.0 * dpi_y)},
        {0.5f, LU_MM, 0, away(0.5 * dpi_x / 25.4)},   {3.0f, LU_CHARACTERS, 0, 3 * m.width},
        {2.0f, LU_CHARACTERS, 1, 2 * m.height},
    };
    for (const auto &c : cases) {
        // The pixel field starts at 12345, so a call that reports success without storing a result
        // is caught.
        PI_LENGTH_REQ r{0, nullptr, ps, {c.value, c.unit}, 12345};
        ASSERT_EQ(sm_mw_length_to_pixels(c.vertical, &r), 0) << c.value;
        EXPECT_EQ(r.pixels, c.pixels) << c.value << " in unit " << c.unit;
    }
    EXPECT_EQ(away(-1.5 * 96 / 25.4), -6) << "-5.67 at 96 pixels an inch";
    // These units are not converted here: the call answers PI_NO_RECORD and must leave the
    // caller's pixel value alone.
    for (int unit : {LU_PIXELS, LU_GRID, LU_NONE}) {
        PI_LENGTH_REQ r{0, nullptr, ps, {4.0f, unit}, 12345};
        EXPECT_EQ(sm_mw_length_to_pixels(0, &r), PI_NO_RECORD) << unit;
        EXPECT_EQ(r.pixels, 12345) << "left untouched";
    }
    // A length in characters needs a font to multiply by. The cases above get it from the screen
    // alone; here the screen is null too.
    PI_LENGTH_REQ none{0, nullptr, nullptr, {1.0f, LU_CHARACTERS}, 12345};
    EXPECT_EQ(sm_mw_length_to_pixels(0, &none), PI_NO_RECORD) << "characters of nothing";
}

TEST_F(Sizes, SliderValueTexts)
{
    // The value is a whole number of the smallest steps, so 12345 with 2 decimals reads 123.45.
    // Missing decimals are filled with zeros, no zero is put before the point, and the sign comes
    // first: -5 gives -.05. With 0 decimals there is no point at all.
    struct {
        long value;
        int decimals;
        const char *text;
    } const cases[] = {{5, 2, ".05"}, {0, 2, ".00"}, {100, 2, "1.00"}, {-5, 2, "-.05"},
                       {12345, 2, "123.45"}, {100000, 0, "100000"}, {-7, 0, "-7"}};
    for (const auto &c : cases) {
        char out[32];
        mw_slider_value_text(c.value, c.decimals, '.', out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.value << " with " << c.decimals;
    }
}

TEST_F(Sizes, ASliderKeepsAtMostOneStepPerPositionAndShowsItsEnds)
{
    // From 0 to 1 with 2 decimals makes 100 steps, one per position. From 0 to 100000 is reduced
    // to 25000 positions, each standing for 4. A vertical trackbar has its lowest position at the
    // top, so the vertical range is negated, -10 to 0, to put the maximum there.
    struct {
        float minimum, maximum;
        int decimals;
        uint32_t flags;
        long range_low, range_high;
        const char *low_text, *high_text;
    } const cases[] = {
        {0.0f, 1.0f, 2, MSL_HORIZONTAL, 0, 100, ".00", "1.00"},
        {0.0f, 100000.0f, 0, MSL_HORIZONTAL, 0, 25000, "0", "100000"},
        {0.0f, 10.0f, 0, 0, -10, 0, "0", "10"},
    };
    for (const auto &c : cases) {
        // The structure travels as the creation parameter, so the slider has its limits while it
        // is being created.
        MW_SLIDER_CREATE create{c.minimum, c.maximum, c.decimals, 16, c.flags};
        HWND w = CreateWindowExA(0, MW_SLIDER_CLASS, "", WS_POPUP, 0, 0, 200, 60, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), &create);
        ASSERT_NE(w, nullptr);
        HWND bar = GetDlgItem(w, MSL_BAR_ID);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMIN, 0, 0), c.range_low);
        EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0), c.range_high);
        EXPECT_EQ(text_of(w), c.low_text) << "it starts at the minimum";
        /* the maximum end: the right of a horizontal bar, the top of a vertical one */
        long end = (c.flags & MSL_HORIZONTAL) ? c.range_high : c.range_low;
        // The position fits in the 16-bit high word of the message. For the vertical bar -10
        // travels as 0xFFF6 and must be read back as signed to show "10". WM_HSCROLL is sent for
        // both directions here.
        SendMessageA(w, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(end)), reinterpret_cast<LPARAM>(bar));
        EXPECT_EQ(text_of(w), c.high_text);
        DestroyWindow(w);
    }
    MW_SLIDER_CREATE bad{5.0f, 1.0f, 0, 16, MSL_HORIZONTAL};
    EXPECT_EQ(CreateWindowExA(0, MW_SLIDER_CLASS, "", WS_POPUP, 0, 0, 200, 60, nullptr, nullptr,
                              GetModuleHandleA(nullptr), &bad),
              nullptr)
        << "a minimum above the maximum refuses the window";
}

TEST_F(Sizes, TypingABlankValueSetsTheMinimum)
{
    MW_SLIDER_CREATE create{2.0f, 9.0f, 0, 16, MSL_HORIZONTAL};
    HWND w = CreateWindowExA(0, MW_SLIDER_CLASS, "", WS_POPUP, 0, 0, 200, 60, nullptr, nullptr,
                             GetModuleHandleA(nullptr), &create);
    ASSERT_NE(w, nullptr);
    HWND bar = GetDlgItem(w, MSL_BAR_ID);
    // Setting the window's text acts as typing a value: it is parsed, held within 2 to 9, and
    // moves the bar.
    SetWindowTextA(w, "7");
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 7);
    SetWindowTextA(w, "   ");
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 2);
    EXPECT_EQ(text_of(w), "2") << "the blank text is written again";
    SetWindowTextA(w, "50");
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 9) << "above the maximum: the maximum";
    DestroyWindow(w);
}

TEST_F(Sizes, AProgramIsWaitedForWithTheActiveWindowDisabled)
{
    HWND active = CreateWindowExA(0, "kordlg", "active", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(active, nullptr);
    // The launcher is not handed a window; it works on the active one, so this window has to be
    // active first.
    SetActiveWindow(active);
    // With 1 as the first argument the call returns after the program ends and passes on its exit
    // code.
    EXPECT_EQ(sm_mw_program_launch(1, "cmd /c exit 3"), 3) << "the program's exit code";
    EXPECT_TRUE(IsWindowEnabled(active));
    EXPECT_EQ(sm_mw_program_launch(0, "no-such-program-of-korv.exe"), -1);
    EXPECT_TRUE(IsWindowEnabled(active)) << "enabled again after a failed start";
    // The state before the launch has to be restored, not simply set to enabled, or a window its
    // owner had disabled would come back to life.
    EnableWindow(active, FALSE);
    EXPECT_EQ(sm_mw_program_launch(1, "no-such-program-of-korv.exe"), -1);
    EXPECT_FALSE(IsWindowEnabled(active)) << "a window disabled before stays disabled";
    DestroyWindow(active);
}

} // namespace
