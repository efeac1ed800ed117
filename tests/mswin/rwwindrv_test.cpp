/*
 * rwwindrv_test.cpp - the report writer's Windows drivers: pages drawn to
 * the clipboard read back as metafile records, the drivers a window
 * system registers, and placeable metafile headers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv/report/guicells.h"
#include "rwgui.h"
#include "rwpage_fixture.h"
#include "rwwin.h"
#include "rwwindraw.h"

namespace {

/* The texts and line ends of a metafile's records. */
struct Drawn {
    std::vector<std::string> texts;
    int lines = 0;
};

// EnumMetaFile calls this for each record, with the Drawn to fill passed through the last
// parameter. Returning 1 keeps the enumeration going; 0 would stop it and make the whole call
// report failure.
int CALLBACK record(HDC, HANDLETABLE *, METARECORD *r, int, LPARAM data)
{
    auto *d = reinterpret_cast<Drawn *>(data);
    if (r->rdFunction == META_TEXTOUT) {
        // In this record the character count comes first and the characters follow it directly.
        auto length = static_cast<size_t>(r->rdParm[0]);
        d->texts.emplace_back(reinterpret_cast<const char *>(&r->rdParm[1]), length);
    } else if (r->rdFunction == META_EXTTEXTOUT) {
        // Here y and x come first, then the count and the options. A clipping rectangle takes four
        // more words when its option is set, so the text starts at word 8 instead of 4.
        auto length = static_cast<size_t>(r->rdParm[2]);
        d->texts.emplace_back(reinterpret_cast<const char *>(&r->rdParm[4 + ((r->rdParm[3] & ETO_CLIPPED) ? 4 : 0)]),
                              length);
    } else if (r->rdFunction == META_LINETO) {
        ++d->lines;
    }
    return 1;
}

class RwWinDrivers : public RwPageTest {
  protected:
    void SetUp() override
    {
        RwPageTest::SetUp();
        sm_rw_driver_add("clipboard", sm_rw_clipboard_driver);
        // The clipboard outlives a test, so it is emptied first; otherwise an older picture could
        // be taken for the one drawn here.
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    /* The metafile picture on the clipboard: its extents and records. */
    static bool clipboard(Drawn *drawn, LONG *x_ext, LONG *y_ext)
    {
        if (!OpenClipboard(nullptr))
            return false;
        bool found = false;
        // The block belongs to the clipboard. It is locked and read while the clipboard is open,
        // and must not be freed here.
        if (HANDLE block = GetClipboardData(CF_METAFILEPICT)) {
            if (auto *p = static_cast<METAFILEPICT *>(GlobalLock(block))) {
                *x_ext = p->xExt;
                *y_ext = p->yExt;
                HDC screen = GetDC(nullptr);
                found = EnumMetaFile(screen, p->hMF, record, reinterpret_cast<LPARAM>(drawn)) != 0;
                ReleaseDC(nullptr, screen);
                GlobalUnlock(block);
            }
        }
        CloseClipboard();
        return found;
    }
};

TEST_F(RwWinDrivers, TheClipboardHoldsTheLastPagePrintedWithItsTextsAndLines)
{
    RW_HANDLE h = sm_rw_device_open_setup("clipboard", nullptr, nullptr, 0, &geometry_, nullptr, nullptr);
    ASSERT_NE(h, 0u);
    line(h, {text(0, "Orders"), text(20, "page 1")});
    end_page(h);
    // This page is never ended by the test. Closing the device has to finish it and put it on the
    // clipboard in place of the first page.
    line(h, {text(2, "Grand total"), text(20, "1234.50")});
    line(h, {hline(2, 25)});
    sm_rw_device_close(h);
    Drawn drawn;
    LONG x = 0, y = 0;
    ASSERT_TRUE(clipboard(&drawn, &x, &y));
    // 12240 - 1440 = 10800 wide and 15840 - 1440 = 14400 high.
    EXPECT_EQ(x, PAPER_W - 2 * MARGIN) << "the printable width in twips";
    EXPECT_EQ(y, PAPER_H - 2 * MARGIN);
    EXPECT_EQ(drawn.texts, (std::vector<std::string>{"Grand total", "1234.50"})) << "only the last page is left";
    EXPECT_EQ(drawn.lines, 1);
}

TEST_F(RwWinDrivers, ALandscapePageIsAsWideAsThePaperIsHigh)
{
    // Width and height keep their portrait values; the orientation alone makes the driver exchange
    // them. The extents become 14400 by 10800.
    geometry_.orientation = 1;
    RW_HANDLE h = sm_rw_device_open_setup("clipboard", nullptr, nullptr, 0, &geometry_, nullptr, nullptr);
    ASSERT_NE(h, 0u);
    line(h, {text(0, "wide")});
    sm_rw_device_close(h);
    Drawn drawn;
    LONG x = 0, y = 0;
    ASSERT_TRUE(clipboard(&drawn, &x, &y));
    EXPECT_EQ(x, PAPER_H - 2 * MARGIN);
    EXPECT_EQ(y, PAPER_W - 2 * MARGIN);
}

TEST_F(RwWinDrivers, AWindowSystemsDriversReplaceThePlainDefault)
{
    // Both are references to shared state, so what is changed here would reach later tests unless
    // it is put back at the end.
    RwGuiCells &cells = sm_rw_gui_cells();
    RwGuiPlatform &platform = sm_rw_gui_platform();
    cells.services = sm_rw_gui_services;
    platform.drivers_register = [] {
        sm_rw_driver_add("windows", sm_rw_win_driver);
        sm_rw_driver_add("default", sm_rw_win_driver);
        sm_rw_driver_add("clipboard", sm_rw_clipboard_driver);
    };
    sm_rw_drivers_register();
    std::vector<std::string> names;
    for (RW_DRIVER_ENTRY *e = sm_rw_drivers_first(); e; e = e->next)
        names.push_back(e->name);
    // The name "default" appears once, at the place of the later registration, so the window
    // system's entry replaced the plain one and did not merely join it. A null name then finds
    // this default.
    EXPECT_EQ(names,
              (std::vector<std::string>{"text", "rwmetafile", "postscript", "html", "windows", "default", "clipboard"}));
    EXPECT_EQ(sm_rw_driver_get(nullptr), sm_rw_win_driver);
    // The hook is cleared before registering again, since sm_rw_drivers_register would otherwise
    // run it once more. The default is then the text driver again.
    cells = RwGuiCells{};
    platform.drivers_register = nullptr;
    sm_rw_drivers_register();
    EXPECT_EQ(sm_rw_driver_get("default"), sm_rw_text_driver);
}

TEST(RwWmf, APlaceableHeaderGivesTheBoxOrTheInchSizesWhenEmpty)
{
    unsigned char file[30] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0};
    // Values are stored as 16-bit words with the low byte first, as metafile headers have them.
    auto put = [&](int at, int v) {
        file[at] = static_cast<unsigned char>(v & 0xFF);
        file[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    };
    // The box runs from (10, 20) to (1010, 520), which gives 1000 by 500. The word at 14 is the
    // units per inch and does not matter while the box has a size.
    put(6, 10), put(8, 20), put(10, 1010), put(12, 520), put(14, 1440);
    RW_WMF wmf;
    ASSERT_TRUE(sm_rw_wmf_read(file, sizeof file, &wmf));
    EXPECT_EQ(wmf.width, 1000);
    EXPECT_EQ(wmf.height, 500);
    // The header takes 22 of the 30 bytes, so 8 are left as the drawing.
    EXPECT_EQ(wmf.bits.size(), sizeof file - 22);
    // Right and bottom now equal left and top, so the box is empty and the size comes from the
    // units per inch: 96 * 256 = 24576 by 96 * 192 = 18432.
    put(10, 10), put(12, 20), put(14, 96);
    ASSERT_TRUE(sm_rw_wmf_read(file, sizeof file, &wmf));
    EXPECT_EQ(wmf.width, 96 * 256);
    EXPECT_EQ(wmf.height, 96 * 192);
    EXPECT_FALSE(sm_rw_wmf_read(file, 22, &wmf)) << "a header alone holds no drawing";
}

} // namespace
