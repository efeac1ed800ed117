/*
 * mtext_test.cpp - the layer's text control as a real window under
 * Wine: positions and selections in fixed-line mode, the edit-control
 * messages, reading the text, scrolling and the wheel, the mouse, and the
 * small text functions of the layer.
 */
#include <gtest/gtest.h>
#include "korv/mswin/win.h"

#include <cstring>
#include <string>
#include <vector>

#include "caret.h"
#include "mtextint.h"
#include "mwstate.h"
#include "textmeasure.h"

namespace {

/* The model behind a fixed-line control: one text a line. */
struct Lines {
    std::vector<std::string> text;
    int reads = 0;
};

int line_get(void *data, int line, char *buffer, int width)
{
    auto *m = static_cast<Lines *>(data);
    ++m->reads;
    if (line < 0 || line >= static_cast<int>(m->text.size()))
        return 0;
    int n = std::min<int>(width, static_cast<int>(m->text[static_cast<size_t>(line)].size()));
    std::memcpy(buffer, m->text[static_cast<size_t>(line)].data(), static_cast<size_t>(n));
    return n;
}

class TextControl : public ::testing::Test {
  protected:
    void SetUp() override
    {
        HINSTANCE instance = GetModuleHandleA(nullptr);
        sm_mw_mtext_register(instance);
        parent_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, instance, nullptr);
    }
    void TearDown() override { DestroyWindow(parent_); }
    /* A fixed-line control of lines of width characters, high enough for
       rows lines of the system font. */
    HWND make(int lines, int width, int rows, DWORD style = ES_MULTILINE, int text_width = 300)
    {
        model_.text.clear();
        for (int i = 0; i < lines; ++i)
            model_.text.push_back("line" + std::to_string(i));
        MTEXT_CREATE c{};
        c.size = sizeof c;
        c.last_line = lines - 1;
        c.get_line = line_get;
        c.data = &model_;
        c.width = width;
        HDC dc = GetDC(parent_);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        ReleaseDC(parent_, dc);
        height_ = tm.tmHeight;
        HWND w = CreateWindowExA(0, MW_MTEXT_CLASS, "", WS_CHILD | WS_VISIBLE | style, 0, 0, text_width,
                                 rows * tm.tmHeight + 4, parent_, nullptr, GetModuleHandleA(nullptr), &c);
        return w;
    }
    /* The control takes the caret only as a widget's window. */
    void focus(HWND w)
    {
        SetPropA(w, "extoff", &widget_);
        SendMessageA(w, WM_SETFOCUS, 0, 0);
    }
    static int anchor(HWND w, int *line)
    {
        return static_cast<int>(SendMessageA(w, MTM_GETANCHOR, 0, reinterpret_cast<LPARAM>(line)));
    }
    static int caret(HWND w, int *line)
    {
        return static_cast<int>(SendMessageA(w, MTM_GETCARET, 0, reinterpret_cast<LPARAM>(line)));
    }
    HWND parent_ = nullptr;
    Lines model_;
    MW_WIDGET widget_{};
    int height_ = 16;
};

TEST_F(TextControl, LineCountAndLineIndexOfAFixedLineControl)
{
    HWND w = make(5, 10, 3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SendMessageA(w, EM_GETLINECOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessageA(w, EM_LINEINDEX, 4, 0), 40);
    EXPECT_EQ(SendMessageA(w, EM_LINEINDEX, 5, 0), -1) << "above the last line";
    EXPECT_EQ(SendMessageA(w, EM_LINEFROMCHAR, 23, 0), 2);
    EXPECT_EQ(SendMessageA(w, EM_LINELENGTH, 23, 0), 10);
}

TEST_F(TextControl, SetSelBackwardsKeepsItsEndsAndGetSelSortsThem)
{
    HWND w = make(5, 10, 3);
    SendMessageA(w, EM_SETSEL, 12, 3);
    int line = -1;
    EXPECT_EQ(anchor(w, &line), 2);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(caret(w, &line), 3);
    EXPECT_EQ(line, 0);
    DWORD start = 0, end = 0;
    LRESULT both = SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 12u);
    EXPECT_EQ(both, 12 * 65536 + 3);
}

TEST_F(TextControl, ACaretBeyondTheLinesGoesToTheEndOfTheText)
{
    HWND w = make(5, 10, 3);
    SendMessageA(w, MTM_SETCARET, 3, static_cast<LPARAM>(-1));
    int line = -1;
    EXPECT_EQ(caret(w, &line), 10);
    EXPECT_EQ(line, 4);
    SendMessageA(w, MTM_SETCARET, 99, 1);
    EXPECT_EQ(caret(w, &line), 10) << "a column is clamped to the line width";
    EXPECT_EQ(line, 1);
}

TEST_F(TextControl, GetTextNeedsRoomForItsTerminatingZero)
{
    HWND w = make(2, 6, 2);
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(SendMessageA(w, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), -1);
    EXPECT_EQ(buffer[0], 'x') << "room 0 writes nothing";
    EXPECT_EQ(SendMessageA(w, WM_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 1);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(SendMessageA(w, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 13);
    EXPECT_STREQ(buffer, "line0 line1 ") << "each line at the full width, without separators";
    EXPECT_EQ(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0), (6 + 2) * 2);
}

TEST_F(TextControl, LinesInsertedAboveTheWindowMoveTheTopLineWithoutReading)
{
    HWND w = make(30, 10, 3);
    SendMessageA(w, EM_LINESCROLL, 0, 10);
    ASSERT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 10);
    model_.reads = 0;
    SendMessageA(w, MTM_LINESCHANGED, 2, 3);
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 13);
    EXPECT_EQ(model_.reads, 0);
    EXPECT_EQ(SendMessageA(w, EM_GETLINECOUNT, 0, 0), 33);
}

TEST_F(TextControl, LinesChangedInTheWindowAreReadAgain)
{
    HWND w = make(10, 10, 3);
    model_.text[1] = "changed";
    SendMessageA(w, MTM_LINESCHANGED, 1, 0);
    char buffer[64];
    SendMessageA(w, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    EXPECT_EQ(std::string(buffer).substr(10, 10), "changed   ");
}

TEST_F(TextControl, AWheelNotchScrollsThreeLinesOfTenVisible)
{
    HWND w = make(40, 10, 10);
    SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
    SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(TextControl, PageDownOnOneVisibleLineDoesNotMove)
{
    HWND w = make(5, 10, 1);
    SendMessageA(w, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessageA(w, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(SendMessageA(w, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
}

TEST_F(TextControl, ScrollingFurtherThanTheWindowReadsEveryRow)
{
    HWND w = make(40, 10, 3);
    model_.reads = 0;
    SendMessageA(w, EM_LINESCROLL, 0, 20);
    EXPECT_EQ(model_.reads, 3);
    char buffer[64];
    SendMessageA(w, WM_GETTEXT, 11, reinterpret_cast<LPARAM>(buffer));
    model_.reads = 0;
    SendMessageA(w, EM_LINESCROLL, 0, 1);
    EXPECT_EQ(model_.reads, 1) << "one line scrolled in, one read";
}

TEST_F(TextControl, ADoubleClickSelectsTheWordUnderTheMouse)
{
    HWND w = make(2, 10, 2);
    model_.text[0] = "ab cd";
    SendMessageA(w, MTM_LINESCHANGED, 0, 0);
    focus(w);
    RECT r;
    SendMessageA(w, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    HDC dc = GetDC(w);
    SIZE abcd{}, abc{};
    GetTextExtentPoint32A(dc, "ab cd", 5, &abcd);
    GetTextExtentPoint32A(dc, "ab c", 4, &abc);
    ReleaseDC(w, dc);
    int x = r.left + (abc.cx + abcd.cx) / 2 - 1; /* column 4, inside the d */
    SendMessageA(w, WM_LBUTTONDBLCLK, 0, MAKELPARAM(x, r.top + 1));
    int line = -1;
    EXPECT_EQ(anchor(w, &line), 3);
    EXPECT_EQ(caret(w, &line), 5);
}

TEST_F(TextControl, ShiftAndControlClicksDoNotMoveTheCaret)
{
    HWND w = make(2, 10, 2);
    focus(w);
    SendMessageA(w, MTM_SETANCHOR, 1, 0);
    SendMessageA(w, MTM_SETCARET, 1, 0);
    RECT r;
    SendMessageA(w, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    for (WPARAM held : {static_cast<WPARAM>(MK_SHIFT), static_cast<WPARAM>(MK_CONTROL)}) {
        SendMessageA(w, WM_LBUTTONDOWN, held, MAKELPARAM(r.right - 2, r.top + 1));
        int line = -1;
        EXPECT_EQ(caret(w, &line), 1);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(TextControl, ReplacingAPieceOfARowKeepsTheRestOfTheBlock)
{
    HWND w = make(3, 6, 3);
    SendMessageA(w, EM_SETSEL, 1, 4);
    SendMessageA(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("XYZ"));
    char buffer[64];
    SendMessageA(w, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    EXPECT_STREQ(buffer, "lXYZ0 line1 line2 ");
    DWORD start = 0, end = 0;
    SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 1u) << "the selection collapses to its start";
}

TEST_F(TextControl, ShorteningTheBlockReadsTheRowsLeftStale)
{
    HWND w = make(3, 6, 3);
    model_.text = {"line0", "line2", "line3"};
    SendMessageA(w, EM_SETSEL, 6, 12);
    SendMessageA(w, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
    char buffer[64];
    SendMessageA(w, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    EXPECT_STREQ(buffer, "line0 line2 ") << "a whole line less, the last row read again";
}

TEST_F(TextControl, VisibleColumnsOfARowThatFits)
{
    HWND w = make(2, 4, 2);
    LRESULT both = SendMessageA(w, MTM_GETVISIBLECOLUMNS, 0, 0);
    EXPECT_EQ(LOWORD(both), 0);
    EXPECT_EQ(HIWORD(both), 4);
}

TEST(TextFunctions, FitCharsRoundsToTheNearestBoundaryTiesUp)
{
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    std::string two;
    int w1 = 0;
    for (char c = 'a'; c <= 'z' && two.empty(); ++c) {
        SIZE s{};
        GetTextExtentPoint32A(dc, &c, 1, &s);
        if (s.cx % 2 == 0 && s.cx > 0)
            two = std::string(2, c), w1 = s.cx;
    }
    ASSERT_FALSE(two.empty());
    EXPECT_EQ(sm_mw_text_fit_chars(dc, 0, two.c_str(), 2, 0), 0);
    EXPECT_EQ(sm_mw_text_fit_chars(dc, 3 * w1, two.c_str(), 2, 0), 2) << "beyond the text";
    EXPECT_EQ(sm_mw_text_fit_chars(dc, w1 + w1 / 2, two.c_str(), 2, 0), 2) << "exactly between: the upper one";
    EXPECT_EQ(sm_mw_text_fit_chars(dc, w1 / 2 - 1, two.c_str(), 2, 0), 0) << "nearer the start";
    if (w1 > 2) {
        EXPECT_EQ(sm_mw_text_fit_chars(dc, w1 + 1, two.c_str(), 2, 0), 1) << "nearer the first boundary";
    }
    SIZE size{};
    EXPECT_EQ(sm_mw_text_extent(dc, "ab", -1, 0, &size), 0);
    EXPECT_NE(sm_mw_text_extent(dc, "a\tb", 3, 40, &size), 0);
    EXPECT_GE(size.cx, 40) << "the tab reaches its stop";
    DeleteDC(dc);
}

TEST(TextFunctions, TrimKeepsTheFirstCharacterAndMnemonicsDoubleAmpersands)
{
    char blanks[] = "   ";
    EXPECT_STREQ(sm_mw_text_trim(blanks, 0), " ");
    char blanks2[] = "   ";
    EXPECT_STREQ(sm_mw_text_trim(blanks2, 1), "");
    char padded[] = "  ab  ";
    EXPECT_STREQ(sm_mw_text_trim(padded, 1), "ab");
    char out[16];
    sm_mw_text_mnemonic("a&b", out, 0);
    EXPECT_STREQ(out, "&a&&b");
    sm_mw_text_mnemonic("ab", out, 5);
    EXPECT_STREQ(out, "ab") << "an index outside the text marks nothing";
}

TEST(Caret, ABitmapCaretIsInvertedOnDarkBackgrounds)
{
    struct Row {
        COLORREF colour;
        int inverts;
        const char *what;
    } const rows[] = {
        {RGB(255, 255, 255), 0, "white"},
        {RGB(0, 0, 128), 1, "navy: lightness 64"},
        {RGB(160, 40, 40), 1, "dark red: lightness 100, hue 0"},
        {RGB(40, 160, 40), 0, "green of the same lightness"},
        {RGB(40, 40, 160), 1, "blue of the same lightness: hue 240"},
        {RGB(0, 178, 0), 1, "green just below 90"},
        {RGB(0, 180, 0), 0, "green at 90"},
        {RGB(100, 100, 100), 1, "grey below 128: hue 0"},
        {RGB(128, 128, 128), 0, "grey at 128"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(sm_mw_caret_inverts(r.colour), r.inverts) << r.what;
}

} // namespace

namespace {

/* The colour of the caret bitmap made on a background colour, with the
   application palette in use. */
COLORREF caret_colour(COLORREF background)
{
    HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[1];
    } entries{};
    entries.head.palVersion = 0x300;
    entries.head.palNumEntries = 1;
    MW_STATE &s = mw_state();
    s.palette = CreatePalette(&entries.head);
    HBRUSH brush = CreateSolidBrush(background);
    sm_mw_caret_create(brush, background, w, 2, 10);
    COLORREF colour = CLR_INVALID;
    if (s.caret_bitmap) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, s.caret_bitmap);
        colour = GetPixel(dc, 0, 0);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    DestroyCaret();
    DeleteObject(brush);
    DeleteObject(s.palette);
    s.palette = nullptr;
    DestroyWindow(w);
    mw_state_reset();
    return colour;
}

TEST(Caret, TheCaretBitmapIsTheBackgroundOrItsInverse)
{
    EXPECT_EQ(caret_colour(RGB(255, 255, 255)), RGB(255, 255, 255)) << "white: the brush colour";
    EXPECT_EQ(caret_colour(RGB(0, 0, 128)), RGB(255, 255, 127)) << "navy: inverted";
}

} // namespace
