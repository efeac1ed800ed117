/*
 * charts_test.cpp - chart groups on a screen opened through the core: the
 * "graphchart" window, the picture the chart library renders into it,
 * moves, repaints before any rendering, charts on cards behind others,
 * metafile export, and a chart file drawn on any device context.
 */
/* before the Win32 headers, whose clipboard formats would take its names */
#include "korv/props/chartdesc.h"

#include "korv/mswin/win.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chartgdi.h"
#include "korv/report/chartlib.h"
#include "chartwin.h"
#include "graphics.h"
#include "mwcolours.h"
#include "korv/model/containers.h"
#include "korv/platformops.h"
#include "korv/report/chart.h"
#include "screens.h"
#include "widget_windows.h"

namespace {

// Cards are plain widgets of the container type; card_attach then puts them on a BX_CONTAINER box.
enum { WT_CARD = WT_CONTAINER };
/* The colour number of red: its bars are drawn in EGA red. */
enum { RED_NUMBER = 4 };
// GetPixel results are compared with this value exactly, so a blended edge pixel or a display that
// rounds 168 to another level does not count as red.
constexpr COLORREF RED = RGB(168, 0, 0);

// Tests build boxes with chart(), open the screen, flush, and then look at the MW_GRAPHIC record
// behind each box. The chart library's state outlives a test, so it is reset both before and after
// each one; the test that stops the library for good relies on this.
class Charts : public WidgetWindows {
  protected:
    void SetUp() override
    {
        WidgetWindows::SetUp();
        sm_chart_lib_reset();
        chart_fields_init();
    }
    void TearDown() override
    {
        // charts_ holds bare pointers to the builder's boxes, so their descriptions are released
        // before the base fixture is taken down.
        for (BOX_REC *c : charts_)
            chart_desc_release(c);
        WidgetWindows::TearDown();
        sm_chart_lib_reset();
    }
    /* A bar chart of 10, 20 and 30 in red over rows top-bottom. */
    BOX_REC *chart(ScreenBuilder &b, int top, int left, int bottom, int right)
    {
        // A failed check here is an EXPECT, because an ASSERT returns without a value and cannot
        // stand in a function that returns the box.
        BOX_REC *box = b.box(top, left, bottom, right);
        box->box_flags = BX_CHART;
        // Reading with no stored data has to come first: it gives the box the description that
        // chart_desc_of returns on the next line.
        EXPECT_EQ(chart_desc_read(box, nullptr, 0, 1), 0);
        CHART_DESC *d = chart_desc_of(box);
        d->chart_type = CT_BAR;
        EXPECT_EQ(text_vector_set(&d->value_source, 0, "=10 20 30"), 0);
        // The colour goes in at index 0, the same index as the value source, so both belong to the
        // one series.
        EXPECT_EQ(short_vector_set(&d->data_basic_color, 0, RED_NUMBER), 0);
        charts_.push_back(box);
        return box;
    }
    ScreenBuilder &screen_with_field()
    {
        // The charts and the deck in these tests end at row 14 or above, so the field on row 18
        // never lies under them. The builder is returned by reference, and callers add their boxes
        // to the same screen.
        ScreenBuilder &b = builder(20, 60);
        b.widget(18, 1, 10, "field")->widget_type = WT_TEXT;
        return b;
    }
    // The way leads from box to group to graphic, so the tests ask for it only after the screen is
    // open.
    static MW_GRAPHIC *graphic(BOX_REC *box) { return mw_graphic_of_group(sm_pi_group_of(box)); }
    static MW_SCREEN *screen_rec(SCREEN_REC *s) { return mw_screen_rec(sm_pi_screen_of_screen(s)); }
    /* How many pixels of a picture are red. */
    static int red_pixels(HBITMAP picture)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        // A bitmap can be selected into just one device context at a time, so the picture must not
        // be selected anywhere else when this is called.
        HGDIOBJ old = SelectObject(dc, picture);
        BITMAP bm{};
        GetObjectA(picture, sizeof bm, &bm);
        int red = 0;
        // Every second pixel of every second row is read, about a quarter of the picture: a solid
        // red block of 20 by 20 counts as 100. The thresholds in the tests are in these samples,
        // not in pixels.
        for (int y = 0; y < bm.bmHeight; y += 2)
            for (int x = 0; x < bm.bmWidth; x += 2)
                red += GetPixel(dc, x, y) == RED;
        SelectObject(dc, old);
        DeleteDC(dc);
        return red;
    }
    static int red_in_window(HWND w)
    {
        RECT r{};
        GetClientRect(w, &r);
        // This context is clipped to what the window shows. GetPixel gives CLR_INVALID outside the
        // clip, so a hidden window counts 0 instead of failing.
        HDC dc = GetDC(w);
        int red = 0;
        for (int y = 0; y < r.bottom; y += 2)
            for (int x = 0; x < r.right; x += 2)
                red += GetPixel(dc, x, y) == RED;
        ReleaseDC(w, dc);
        return red;
    }
    /* A picture of a window for people to look at, as a BMP file in the
       test's folder. */
    static void screenshot(HWND w, const char *file)
    {
        RECT r{};
        GetClientRect(w, &r);
        int width = r.right, height = r.bottom;
        if (width <= 0 || height <= 0)
            return;
        BITMAPINFO info{};
        // A positive height makes the rows run bottom-up, which is the order a BMP file wants, so
        // the bits can be written out unchanged.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        HDC dc = GetDC(w);
        HBITMAP shot = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, shot);
        BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        ReleaseDC(w, dc);
        // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes, and (15 + 3) & ~3
        // gives 16.
        int row = (width * 3 + 3) & ~3;
        // The pixels start at byte 54, after the 14 bytes of this header and the 40 of the info
        // header.
        BITMAPFILEHEADER head{0x4D42, static_cast<DWORD>(54 + row * height), 0, 0, 54};
        // A file that cannot be opened is passed over in silence, since no check depends on the
        // screenshot.
        if (FILE *f = std::fopen(file, "wb")) {
            std::fwrite(&head, sizeof head, 1, f);
            std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f);
            std::fwrite(bits, static_cast<size_t>(row) * static_cast<size_t>(height), 1, f);
            std::fclose(f);
        }
        // The pixel memory belongs to the bitmap, so it is deleted only after the bits have been
        // written.
        DeleteObject(shot);
    }
    std::vector<BOX_REC *> charts_;
};

TEST_F(Charts, AChartGetsAWindowOfItsOwnShowingItsBars)
{
    ScreenBuilder &b = screen_with_field();
    BOX_REC *box = chart(b, 1, 2, 12, 40);
    SCREEN_REC *s = open(b);
    sm_pi_flush();
    MW_GRAPHIC *g = graphic(box);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->window, nullptr);
    char name[32] = "";
    GetClassNameA(g->window, name, sizeof name);
    EXPECT_STREQ(name, "graphchart");
    EXPECT_EQ(GetParent(g->window), screen_rec(s)->window);
    EXPECT_EQ(GetDlgCtrlID(g->window), MW_CHART_CONTROL_ID);
    // This is the way back, from the window handle to the record that owns it.
    EXPECT_EQ(mw_chart_record(g->window), g);
    EXPECT_EQ(sm_chart_state(), CHART_STARTED);
    EXPECT_TRUE(IsWindowVisible(g->window)) << "shown once rendered";
    RECT r{};
    GetClientRect(g->window, &r);
    EXPECT_EQ(r.right, g->width);
    EXPECT_EQ(r.bottom, g->height);
    // Both are ASSERTs because the pixel count below needs a real bitmap.
    ASSERT_TRUE(g->chart_rendered);
    ASSERT_NE(g->chart_picture, nullptr);
    EXPECT_GT(red_pixels(g->chart_picture), 50) << "the bars in the series' colour";
    // UpdateWindow has the pending paint handled before it returns; without it the pixels could be
    // read before the picture reaches the window.
    UpdateWindow(g->window);
    EXPECT_GT(red_in_window(g->window), 50) << "the picture copied to the window";
    screenshot(screen_rec(s)->window, "chart_screen.bmp");
}

TEST_F(Charts, AChartIsDrawnOnItsBoxsBackground)
{
    ScreenBuilder &b = screen_with_field();
    BOX_REC *box = chart(b, 1, 2, 12, 40);
    // The value is a 1, the nine letters of the name and a closing 0, eleven bytes in all, and it
    // must be in the box before the screen opens.
    std::vector<unsigned char> highlight{1}; /* a named background colour */
    for (char c : std::string("Highlight"))
        highlight.push_back(static_cast<unsigned char>(c));
    highlight.push_back(0);
    b.edit_bytes(box, 84, highlight);
    SCREEN_REC *s = open(b);
    sm_pi_flush();
    MW_GRAPHIC *g = graphic(box);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->window, nullptr);
    ASSERT_TRUE(g->chart_rendered);
    ASSERT_EQ(g->fill.lbStyle, static_cast<UINT>(BS_SOLID)) << "the box has a background colour";
    // Both sides go through sm_mw_color_rgb, so a palette-relative colour in the brush still
    // compares equal to the plain system colour.
    COLORREF back = sm_mw_color_rgb(g->fill.lbColor);
    ASSERT_EQ(back, sm_mw_color_rgb(GetSysColor(COLOR_HIGHLIGHT)));
    // If the highlight colour were the window colour, the corner checks below would pass without
    // proving anything.
    ASSERT_NE(back, sm_mw_color_rgb(GetSysColor(COLOR_WINDOW)));
    UpdateWindow(g->window);
    HDC dc = GetDC(g->window);
    // Both points lie one pixel inside the upper edge's corners, where a chart that painted its
    // own background would show.
    COLORREF corner = GetPixel(dc, 1, 1), other = GetPixel(dc, g->width - 2, 1);
    ReleaseDC(g->window, dc);
    EXPECT_EQ(corner, back);
    EXPECT_EQ(other, back);
    EXPECT_GT(red_in_window(g->window), 50) << "the bars over it";
    screenshot(screen_rec(s)->window, "chart_on_blue.bmp");
}

TEST_F(Charts, MovingToTheSamePlaceRepaintsNothingAndElsewhereRedraws)
{
    ScreenBuilder &b = screen_with_field();
    BOX_REC *box = chart(b, 1, 2, 12, 40);
    SCREEN_REC *s = open(b);
    sm_pi_flush();
    MW_SCREEN *ms = screen_rec(s);
    MW_GRAPHIC *g = graphic(box);
    // Painting left over from opening is finished first, otherwise the check after the move could
    // not tell old invalid areas from new ones.
    UpdateWindow(ms->window);
    ASSERT_FALSE(GetUpdateRect(ms->window, nullptr, FALSE));
    // The request's fields are 16 bits wide, and brace initialisation refuses to narrow an int
    // without the casts.
    MW_CHART_MOVE_REQ same{sm_pi_group_of(box), static_cast<int16_t>(g->x), static_cast<int16_t>(g->y),
                           static_cast<int16_t>(g->width), static_cast<int16_t>(g->height)};
    EXPECT_EQ(sm_mw_chart_move(&same), 0);
    EXPECT_FALSE(GetUpdateRect(ms->window, nullptr, FALSE)) << "an unchanged area invalidates nothing";
    EXPECT_FALSE(sm_pi_group_has_change(sm_pi_group_of(box), 512)) << "nor marks the chart";
    MW_CHART_MOVE_REQ to{sm_pi_group_of(box), 30, 40, 200, 120};
    EXPECT_EQ(sm_mw_chart_move(&to), 0);
    EXPECT_TRUE(GetUpdateRect(ms->window, nullptr, FALSE));
    RECT r{};
    GetWindowRect(g->window, &r);
    // The RECT is mapped as two points, from screen coordinates to the parent's client area.
    MapWindowPoints(nullptr, ms->window, reinterpret_cast<POINT *>(&r), 2);
    // The requested x does not allow for scrolling: the window lands at 30 less the screen's
    // horizontal offset, while width and height are taken as they are.
    EXPECT_EQ(r.left, 30 - ms->horizontal_offset);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 120);
    EXPECT_TRUE(sm_pi_group_has_change(sm_pi_group_of(box), 512)) << "drawn again at its new size";
    MW_CHART_MOVE_REQ nothing{nullptr, 0, 0, 1, 1};
    EXPECT_EQ(sm_mw_chart_move(&nothing), -2);
}

TEST_F(Charts, ARepaintBeforeAnyRenderingDoesNothing)
{
    ScreenBuilder &b = screen_with_field();
    BOX_REC *box = chart(b, 1, 2, 12, 40);
    // The library is stopped before the screen opens, so the very first chart pass already finds
    // it unavailable. The window is still created, but it stays hidden and has no picture.
    sm_ChartWarning(CHART_STOP_FOR_GOOD);
    open(b);
    sm_pi_flush();
    MW_GRAPHIC *g = graphic(box);
    ASSERT_NE(g->window, nullptr);
    EXPECT_FALSE(g->chart_rendered) << "no chart library, no picture";
    // Refreshing a chart without a picture counts as success, unlike the call below that names no
    // group and gets -2.
    EXPECT_EQ(sm_mw_dispatch(PO_CHART_REFRESH, 0, sm_pi_group_of(box)), 0);
    EXPECT_EQ(g->chart_picture, nullptr);
    EXPECT_FALSE(IsWindowVisible(g->window));
    EXPECT_EQ(sm_mw_dispatch(PO_CHART_REFRESH, 1, nullptr), -2) << "no box record";
    EXPECT_EQ(sm_mw_dispatch(PO_CHART_PASS_END, 0, nullptr), 1);
}

TEST_F(Charts, AChartOnACardBehindAnotherIsRenderedButNotShown)
{
    ScreenBuilder &b = screen_with_field();
    // The deck spans rows 2 to 14. The two charts take rows 4 to 8 and 9 to 13, so they do not
    // overlap, and the back one is missing because of its card, not because the front one covers
    // it.
    BOX_REC *deck = b.box(2, 1, 14, 50);
    deck->box_flags = BX_CONTAINER;
    std::vector<WIDGET_REC *> cards;
    const char *names[] = {"front", "back"};
    for (int i = 0; i < 2; ++i) {
        WIDGET_REC *card = b.widget(2, 2 + 10 * i, 8, names[i]);
        card->widget_type = WT_CARD;
        // With -1 as position each card goes to the end, so the index returned equals i.
        EXPECT_EQ(card_attach(deck, card, -1), i);
        cards.push_back(card);
    }
    BOX_REC *front = chart(b, 4, 3, 8, 20);
    BOX_REC *back = chart(b, 9, 3, 13, 20);
    EXPECT_EQ(container_member_attach(nullptr, cards[0], nullptr, front), 0);
    EXPECT_EQ(container_member_attach(nullptr, cards[1], nullptr, back), 0);
    // The layout runs once both charts belong to their cards and before the screen opens.
    container_layout(deck);
    open(b);
    sm_pi_flush();
    MW_GRAPHIC *f = graphic(front), *k = graphic(back);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(k, nullptr);
    /* both rendered */
    EXPECT_TRUE(f->chart_rendered);
    EXPECT_TRUE(k->chart_rendered);
    ASSERT_NE(k->chart_picture, nullptr);
    // These charts are 5 rows high instead of 12, hence the lower threshold.
    EXPECT_GT(red_pixels(k->chart_picture), 10);
    /* painted over, refreshed: only the current card's chart comes back */
    for (MW_GRAPHIC *g : {f, k}) {
        HDC dc = GetDC(g->window);
        RECT all{0, 0, g->width, g->height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        ReleaseDC(g->window, dc);
        // Dropping the pending paint leaves the refresh below as the one source of red: anything
        // counted afterwards was drawn by it and not by an ordinary repaint.
        ValidateRect(g->window, nullptr);
        EXPECT_EQ(sm_mw_dispatch(PO_CHART_REFRESH, 0, g->object), 0);
    }
    EXPECT_GT(red_in_window(f->window), 10);
    EXPECT_EQ(red_in_window(k->window), 0);
}

TEST_F(Charts, TheCurrentChartExportsAsAPlaceableMetafile)
{
    // The process number keeps test runs going on at the same time from writing to each other's
    // files.
    std::string out = "chart_export_" + std::to_string(GetCurrentProcessId()) + ".wmf";
    EXPECT_EQ(sm_mw_dispatch(PO_CHART_EXPORT, 0, const_cast<char *>(out.c_str())), -3) << "no chart yet";
    // The export works on the chart the library currently holds, so the library is started and
    // given a plot first.
    sm_ChartWarning(CHART_START);
    RW_CHART_PLOT plot;
    plot.series.push_back(RW_CHART_SERIES{"", {}, {1, 2, 3}});
    chart_lib_describe(plot);
    EXPECT_EQ(sm_mw_dispatch(PO_CHART_EXPORT, 0, const_cast<char *>(out.c_str())), -18);
    FILE *f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char head[22] = {};
    EXPECT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
    std::fclose(f);
    // These four bytes are the placeable metafile key 0x9AC6CDD7, lowest byte first.
    EXPECT_EQ(head[0], 0xD7);
    EXPECT_EQ(head[1], 0xCD);
    EXPECT_EQ(head[2], 0xC6);
    EXPECT_EQ(head[3], 0x9A);
    // The right edge is a 16-bit value at byte 10, low byte first: 4 * 1440 is 5760, or 0x1680,
    // stored as 0x80 and then 0x16.
    EXPECT_EQ(head[10] | head[11] << 8, 4 * 1440) << "the box's right edge";
    /* the report writer's metafile path goes through the same export */
    std::string saved = "chart_export_" + std::to_string(GetCurrentProcessId()) + ".v";
    ASSERT_EQ(rw_chart_plot_write(plot, saved.c_str()), 0);
    EXPECT_EQ(sm_chart_render_file(saved.c_str(), "grafsmanV", out.c_str(), "wmf"), 0);
    std::remove(out.c_str());
    std::remove(saved.c_str());
}

TEST_F(Charts, AChartFileDrawsOnAnyDeviceContext)
{
    RW_CHART_PLOT plot;
    plot.palette = RW_PALETTE_COLOUR;
    RW_CHART_SERIES s{"", {}, {5, 10}};
    // This is the same number as RED_NUMBER, so red_pixels can find the bars.
    s.colour = 4;
    plot.series.push_back(s);
    std::string file = "chart_draw_" + std::to_string(GetCurrentProcessId()) + ".v";
    ASSERT_EQ(rw_chart_plot_write(plot, file.c_str()), 0);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen's context, because a fresh memory context holds a
    // monochrome bitmap and would give a picture without colours.
    HBITMAP picture = CreateCompatibleBitmap(screen, 200, 150);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, picture);
    RECT r{0, 0, 200, 150};
    EXPECT_EQ(sm_mw_chart_file_draw(dc, &r, file.c_str()), 0);
    // The picture has to leave this context before red_pixels selects it into its own.
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_GT(red_pixels(picture), 50);
    DeleteObject(picture);
    // An empty rectangle is refused even though the file is good.
    RECT empty{0, 0, 0, 0};
    EXPECT_EQ(sm_mw_chart_file_draw(GetDC(nullptr), &empty, file.c_str()), -1);
    EXPECT_EQ(sm_mw_chart_file_draw(nullptr, &r, "no-such-chart.v"), -1);
    std::remove(file.c_str());
}

} // namespace
