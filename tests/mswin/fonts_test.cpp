/*
 * fonts_test.cpp - font texts, the shared GDI object caches and
 * the modal state around common dialogs.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "mwfonts.h"
#include "mswin_fixture.h"

namespace {

// Follows a font from its text to a shared GDI object, then checks the metrics read from it and
// the modal state around dialogs. A text such as "Arial-10.5-bold" is split into parts with the
// size in tenths, or parsed into a LOGFONTA, which sm_mw_font_get() turns into a cached handle.
// Each get adds a hold and each release drops one, but only a purge or a free deletes objects. The
// caches outlive a single test, so they are reset before and after each one; the exact counts and
// sizes expected here depend on that.
class FontsTest : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        mw_gdi_reset();
    }
    void TearDown() override
    {
        mw_gdi_reset();
        MswinTest::TearDown();
    }
};

/* A TrueType face the display has: which ones depends on the machine. */
int CALLBACK first_face(const LOGFONTA *font, const TEXTMETRICA *, DWORD type, LPARAM data)
{
    auto *face = reinterpret_cast<std::string *>(data);
    // A hyphen separates the parts of a font text, so a face with one in its name is passed over
    // to keep the texts built from it plain.
    if ((type & TRUETYPE_FONTTYPE) && font->lfFaceName[0] != '@' && !std::strchr(font->lfFaceName, '-')) {
        *face = font->lfFaceName;
        // Zero ends the enumeration, so the first match is kept.
        return 0;
    }
    return 1;
}

std::string face()
{
    // Looked up once and shared by the tests; while it is empty, each call searches again.
    static std::string found;
    if (found.empty()) {
        HDC dc = GetDC(nullptr);
        EnumFontFamiliesA(dc, nullptr, first_face, reinterpret_cast<LPARAM>(&found));
        ReleaseDC(nullptr, dc);
    }
    return found;
}

struct Split {
    std::string face;
    // The size is in tenths of a point, and 0 means the text named none.
    int size, bold, italic, underline;
};

Split split(const char *spec)
{
    char *face = nullptr;
    Split s{"", 0, 0, 0, 0};
    EXPECT_EQ(sm_mw_font_spec_split(spec, &face, &s.size, &s.bold, &s.italic, &s.underline), 0);
    if (face)
        s.face = face;
    // The splitter allocates the face and the caller frees it; free() accepts null.
    std::free(face);
    return s;
}

TEST_F(FontsTest, AFontTextIsReadFromTheRight)
{
    // Parts are taken from the right until one is neither a number nor a lower-case flag, and
    // whatever remains is the face, hyphens included. In "Small-Fonts-8" the 8 gives 80 and
    // "Fonts" stops the reading. "Arial-BOLD-italic" gives up only its italic, because BOLD does
    // not match in capitals. "10x" and "1.2.3" are not numbers and stay in the face. 0.05 points
    // is half a tenth and comes out as 1.
    struct {
        const char *spec;
        Split want;
    } const rows[] = {
        {"Arial", {"Arial", 0, 0, 0, 0}},
        {"Arial-10", {"Arial", 100, 0, 0, 0}},
        {"Arial-10.5-bold-italic", {"Arial", 105, 1, 1, 0}},
        {"Arial-underline-12", {"Arial", 120, 0, 0, 1}},
        {"Small-Fonts-8", {"Small-Fonts", 80, 0, 0, 0}},
        {"Arial-BOLD", {"Arial-BOLD", 0, 0, 0, 0}},
        {"Arial-BOLD-italic", {"Arial-BOLD", 0, 0, 1, 0}},
        {"Arial-", {"Arial", 0, 0, 0, 0}},
        {"Arial-10x", {"Arial-10x", 0, 0, 0, 0}},
        {"Arial-10 ", {"Arial", 100, 0, 0, 0}},
        {"Arial-1.2.3", {"Arial-1.2.3", 0, 0, 0, 0}},
        {"Arial-0.05", {"Arial", 1, 0, 0, 0}},
        {"-bold", {"", 0, 1, 0, 0}},
    };
    for (const auto &r : rows) {
        Split s = split(r.spec);
        EXPECT_EQ(s.face, r.want.face) << r.spec;
        EXPECT_EQ(s.size, r.want.size) << r.spec;
        EXPECT_EQ(s.bold, r.want.bold) << r.spec;
        EXPECT_EQ(s.italic, r.want.italic) << r.spec;
        EXPECT_EQ(s.underline, r.want.underline) << r.spec;
    }
    // A non-null start value shows that the call really writes null. The pointer is never
    // followed.
    char *face = reinterpret_cast<char *>(1);
    EXPECT_EQ(sm_mw_font_spec_split(nullptr, &face, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(face, nullptr);
}

TEST_F(FontsTest, AFontFormatsBackToItsText)
{
    // These texts already have the order the formatter writes, size, bold, italic, underline, so
    // they must come back unchanged.
    for (const char *spec : {"Arial-10.5", "Arial-10", "Arial-12-bold-italic-underline", "Small-Fonts-8-italic"}) {
        Split s = split(spec);
        char *text = sm_mw_font_spec_format(s.face.c_str(), s.size, s.bold, s.italic, s.underline);
        EXPECT_STREQ(text, spec);
        std::free(text);
    }
    // A size of 0 is left out of the text too.
    char *text = sm_mw_font_spec_format("Arial", 0, 2, 0, 0);
    EXPECT_STREQ(text, "Arial") << "only flags equal to 1 are written";
    std::free(text);
}

TEST_F(FontsTest, ParsingGivesALogicalFontOfAFaceTheDisplayHas)
{
    LOGFONTA f;
    ASSERT_FALSE(face().empty());
    ASSERT_EQ(sm_mw_font_spec_parse(&f, (face() + "-10.5-bold-underline").c_str()), 1);
    EXPECT_EQ(std::string(f.lfFaceName), face());
    HDC dc = GetDC(nullptr);
    const int logpixels = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    // The half point is dropped: at 96 dots per inch, 96 * 10 / -72 gives -13, where 10.5 points
    // would give -14. A negative lfHeight asks for character height rather than cell height.
    EXPECT_EQ(f.lfHeight, logpixels * 10 / -72) << "the height of 10 points";
    EXPECT_EQ(f.lfWeight, FW_BOLD);
    EXPECT_EQ(f.lfUnderline, 1);
    EXPECT_EQ(f.lfItalic, 0);
    EXPECT_EQ(f.lfQuality, 2);

    ASSERT_EQ(sm_mw_font_spec_parse(&f, face().c_str()), 1);
    // Without a size the height stays 0, which leaves the choice to GDI.
    EXPECT_EQ(f.lfHeight, 0);
    EXPECT_EQ(f.lfWeight, FW_NORMAL);
    EXPECT_EQ(sm_mw_font_spec_parse(&f, "No Such Face-10"), 0);
    EXPECT_EQ(sm_mw_font_spec_parse(&f, ""), 0);
    EXPECT_EQ(sm_mw_font_spec_parse(&f, nullptr), 0);
}

TEST_F(FontsTest, StockFontNamesAreFoundInAnyCase)
{
    int stock = -1;
    EXPECT_EQ(sm_mw_stock_font_find("system_font", &stock), 1);
    EXPECT_EQ(stock, SYSTEM_FONT);
    EXPECT_EQ(sm_mw_stock_font_find("DEFAULT_GUI_FONT", &stock), 1);
    EXPECT_EQ(stock, DEFAULT_GUI_FONT);
    // The whole name has to match; a leading part of SYSTEM_FONT is not enough.
    EXPECT_EQ(sm_mw_stock_font_find("SYSTEM", &stock), 0);
    EXPECT_EQ(sm_mw_stock_font_find(nullptr, &stock), 0);
}

TEST_F(FontsTest, TheApplicationFontTextFallsBackAndIsTranslated)
{
    // The text comes from ApplicationFont, else SystemFont, else the built-in name. The result is
    // then looked up in the FontTable, so "body" ends as "Tahoma-9".
    settings("[Korvimund Fonts]\n");
    EXPECT_STREQ(sm_mw_app_font_spec(), "SYSTEM_FONT");
    settings("[Korvimund Fonts]\nSystemFont=ansi_var_font\n");
    EXPECT_STREQ(sm_mw_app_font_spec(), "ansi_var_font");
    settings("[Korvimund Fonts]\nApplicationFont=body\nSystemFont=ANSI_VAR_FONT\n"
             "[Korvimund FontTable]\nbody=Tahoma-9\n");
    EXPECT_STREQ(sm_mw_app_font_spec(), "Tahoma-9");
    settings("[Korvimund Fonts]\nApplicationFont=Courier New-10\n");
    EXPECT_STREQ(sm_mw_app_font_spec(), "Courier New-10") << "no entry: the name itself";
}

TEST_F(FontsTest, EqualDescriptionsShareOneObjectUntilPurgedUnused)
{
    LOGFONTA f;
    ASSERT_EQ(sm_mw_font_spec_parse(&f, (face() + "-10").c_str()), 1);
    HFONT a = sm_mw_font_get(&f);
    ASSERT_NE(a, nullptr);
    HFONT b = sm_mw_font_get(&f);
    EXPECT_EQ(a, b);
    // Both gets returned the same handle, and each counts as a hold that needs its own release.
    EXPECT_EQ(mw_gdi_cache_count(MW_CACHE_FONT, a), 2);

    LOGFONTA g = f;
    // The key covers the whole structure, bytes behind the terminator included, so two
    // descriptions share an object only if those bytes agree as well.
    g.lfFaceName[std::strlen(g.lfFaceName) + 1] = 'x';
    HFONT c = sm_mw_font_get(&g);
    EXPECT_NE(c, a) << "a byte after the face name's end makes another key";
    sm_mw_font_release(&g);

    sm_mw_font_release(&f);
    sm_mw_gdi_cache_purge();
    EXPECT_EQ(mw_gdi_cache_count(MW_CACHE_FONT, a), 1) << "still held once";
    // -1 means the object is not in the cache, while 0 means it is there but unused and will go at
    // the next purge.
    EXPECT_EQ(mw_gdi_cache_count(MW_CACHE_FONT, c), -1) << "the unused one went";
    EXPECT_EQ(GetObjectType(c), 0u) << "and its object was deleted";
    sm_mw_font_release(&f);
    // One hold was left, so the first release brings the count to 0 and this one must leave it
    // there.
    sm_mw_font_release(&f);
    EXPECT_EQ(mw_gdi_cache_count(MW_CACHE_FONT, a), 0) << "never below 0";
    EXPECT_EQ(GetObjectType(a), static_cast<DWORD>(OBJ_FONT)) << "a release deletes nothing";
    sm_mw_gdi_cache_purge();
    EXPECT_EQ(mw_gdi_cache_size(MW_CACHE_FONT), 0u);
}

TEST_F(FontsTest, BrushesStaySortedAsTheCacheGrows)
{
    std::vector<HBRUSH> got;
    for (int i = 0; i < 25; ++i) {
        // The red part wraps, 222 at i = 6 and then 3 at i = 7, so brushes do not arrive in sorted
        // order; i in the green part keeps all 25 different.
        LOGBRUSH b{BS_SOLID, RGB((i * 37) % 256, i, 0), 0};
        got.push_back(sm_mw_brush_get(&b));
        ASSERT_NE(got.back(), nullptr);
    }
    EXPECT_EQ(mw_gdi_cache_size(MW_CACHE_BRUSH), 25u);
    for (int i = 0; i < 25; ++i) {
        LOGBRUSH b{BS_SOLID, RGB((i * 37) % 256, i, 0), 0};
        // Each brush must still be found after the insertions around it; a missed lookup would not
        // return the first handle.
        EXPECT_EQ(sm_mw_brush_get(&b), got[static_cast<size_t>(i)]) << i;
    }
    // Every brush is held twice by now. Unlike a purge, this call drops entries that are still in
    // use.
    sm_mw_gdi_cache_free();
    EXPECT_EQ(mw_gdi_cache_size(MW_CACHE_BRUSH), 0u);
    EXPECT_EQ(GetObjectType(got[0]), 0u);
}

TEST_F(FontsTest, MetricsMeasureTheFontOfTheObject)
{
    LOGFONTA f;
    ASSERT_EQ(sm_mw_font_spec_parse(&f, (face() + "-20").c_str()), 1);
    HFONT big = sm_mw_font_get(&f);
    int w = 0, h = 0, widest = 0;
    ASSERT_EQ(sm_mw_font_metrics(MW_FONT_HANDLE, big, &w, &h, &widest), 0);
    int sw = 0, sh = 0;
    // The widest-character output may be null when it is not wanted.
    ASSERT_EQ(sm_mw_font_metrics(MW_FONT_HANDLE, GetStockObject(ANSI_VAR_FONT), &sw, &sh, nullptr), 0);
    EXPECT_GT(h, sh);
    EXPECT_GT(w, 0);
    EXPECT_GE(widest, w);

    MW_SCREEN screen{};
    screen.font_handle = big;
    sm_mw_screen_font_metrics(&screen);
    EXPECT_EQ(screen.cell_width, w);
    EXPECT_EQ(screen.cell_height, h);
    // The font is looked for in steps: the owner's own, then that of its screen. With no object at
    // all, as in the last check, the application font answers.
    MW_FONT_OWNER owner{nullptr, &screen};
    EXPECT_EQ(sm_mw_widget_font(MW_FONT_OF_OWNED, &owner), big) << "no font of its own: the screen's";
    owner.font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    EXPECT_EQ(sm_mw_widget_font(MW_FONT_OF_OWNED, &owner), owner.font);
    mw_state().app_font = static_cast<HFONT>(GetStockObject(OEM_FIXED_FONT));
    EXPECT_EQ(sm_mw_widget_font(MW_FONT_OF_SCREEN, nullptr), mw_state().app_font);
}

TEST_F(FontsTest, TheModalStateDisablesTheFrameAndGivesTheFocusBack)
{
    HWND frame = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, frame, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    mw_state().frame = frame;
    SetFocus(edit);
    // Set beforehand so that the test can see the flag taken away for the dialog and given back
    // afterwards.
    mw_state().flags |= MWF_BUSY;
    sm_mw_modal_begin_end(1);
    EXPECT_FALSE(IsWindowEnabled(frame));
    EXPECT_TRUE(mw_gdi().modal & MWM_MODAL);
    EXPECT_FALSE(mw_state().flags & MWF_BUSY) << "no wait cursor over a dialog";
    // The focus is cleared so that finding it on the edit control later proves that the end call
    // restored it.
    SetFocus(nullptr);
    sm_mw_modal_begin_end(0);
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_FALSE(mw_gdi().modal & MWM_MODAL);
    EXPECT_TRUE(mw_state().flags & MWF_BUSY);
    EXPECT_EQ(GetFocus(), edit);

    // The begin call has to remember whether the frame was enabled; an end call that simply
    // enabled it would fail here.
    EnableWindow(frame, FALSE);
    sm_mw_modal_begin_end(1);
    sm_mw_modal_begin_end(0);
    EXPECT_FALSE(IsWindowEnabled(frame)) << "a frame disabled before stays disabled";
    // Destroying the frame destroys its child edit control too.
    DestroyWindow(frame);
}

} // namespace
