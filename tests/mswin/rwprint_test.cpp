/*
 * rwprint_test.cpp - a report printed through a PostScript printer of the
 * test's Wine prefix into a file: the printer set up here (port FILE:),
 * chosen as a print dialog would hand it over. The file is left for the other target,
 * where Ghostscript reads it (tests/report/xtarget_test.cpp).
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rwpage_fixture.h"
#include "testprinter.h"
#include "rwwin.h"
#include "xtarget.h"

namespace {

const char *const PRINTER = "Korv Test PostScript";

/* What a print dialog hands over for the printer: its names and settings. */
RW_WIN_PRINTER *chosen_printer()
{
    std::string driver = "winspool", device = PRINTER, port = "FILE:";
    // The block holds the structure and behind it three strings, and the 3 is for their
    // terminating zeros: 8 + 8 + 20 + 5 + 3 = 44 bytes.
    size_t size = sizeof(DEVNAMES) + driver.size() + device.size() + port.size() + 3;
    HGLOBAL names = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto *n = static_cast<DEVNAMES *>(GlobalLock(names));
    char *text = reinterpret_cast<char *>(n);
    // Offsets count from the start of the structure. The driver name lies at 8, the device name at
    // 8 + 8 + 1 = 17 and the port at 17 + 20 + 1 = 38, where its 6 bytes end exactly at 44.
    n->wDriverOffset = sizeof(DEVNAMES);
    n->wDeviceOffset = static_cast<WORD>(n->wDriverOffset + driver.size() + 1);
    n->wOutputOffset = static_cast<WORD>(n->wDeviceOffset + device.size() + 1);
    std::snprintf(text + n->wDriverOffset, driver.size() + 1, "%s", driver.c_str());
    std::snprintf(text + n->wDeviceOffset, device.size() + 1, "%s", device.c_str());
    std::snprintf(text + n->wOutputOffset, port.size() + 1, "%s", port.c_str());
    GlobalUnlock(names);
    HANDLE handle = nullptr;
    HGLOBAL mode = nullptr;
    if (OpenPrinterA(const_cast<char *>(PRINTER), &handle, nullptr)) {
        // A call with mode 0 only returns the bytes needed. A driver may keep private data behind
        // DEVMODEA, so sizeof(DEVMODEA) would not be enough.
        LONG bytes = DocumentPropertiesA(nullptr, handle, const_cast<char *>(PRINTER), nullptr, nullptr, 0);
        if (bytes > 0) {
            mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(bytes));
            DocumentPropertiesA(nullptr, handle, const_cast<char *>(PRINTER), static_cast<DEVMODEA *>(GlobalLock(mode)),
                                nullptr, DM_OUT_BUFFER);
            GlobalUnlock(mode);
        }
        ClosePrinter(handle);
    }
    // The caller owns the object and both global blocks and frees them after closing the device.
    // The settings stay null when the printer could not be opened or gave no size, which the test
    // checks before it goes on.
    return new RW_WIN_PRINTER{names, mode, ""};
}

class RwPrintToFile : public RwPageTest {
  protected:
    void SetUp() override
    {
        RwPageTest::SetUp();
        // The driver is added after the base SetUp, which resets the report writer's state and
        // registers the standard drivers first.
        sm_rw_driver_add("windows", sm_rw_win_driver);
    }
};

TEST_F(RwPrintToFile, AReportPrintedToAPostScriptPrinterGivesOneFilePageAPage)
{
    std::string error = test_printer_install(PRINTER, "FILE:");
    ASSERT_EQ(error, "");
    std::string file = xtarget_write_dir("winprint") + "/orders.ps";
    // A file left by an earlier run is removed, so the checks below can only read what this run
    // printed.
    std::remove(file.c_str());
    RW_WIN_PRINTER *printer = chosen_printer();
    ASSERT_NE(printer->mode, nullptr) << "the printer has no settings";
    RW_HANDLE h = sm_rw_device_open_setup("windows", file.c_str(), nullptr, 0, &geometry_, printer, nullptr);
    ASSERT_NE(h, 0u) << "the printer did not open";
    line(h, {text(2, "Orders by customer")});
    line(h, {text(2, "Anders Berglund 120.00")});
    end_page(h);
    line(h, {text(2, "Chen Wei 80.50")});
    line(h, {text(2, "Grand total 200.50")});
    // The second page gets no end_page(), so closing must finish it as well as the print job. The
    // file is read only after this, and the printer's blocks are freed only after it too.
    sm_rw_device_close(h);
    GlobalFree(printer->names);
    GlobalFree(printer->mode);
    delete printer;
    EXPECT_TRUE(test_printer_remove(PRINTER)) << "the test's printer stayed in the prefix";
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream all;
    all << in.rdbuf();
    std::string ps = all.str();
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(ps.rfind("%!PS-Adobe", 0), 0u) << ps.substr(0, 40);
    size_t pages = 0;
    // The line break in front ties the match to the start of a line, and the colon right after
    // Page keeps the %%Pages: total from being counted as a page.
    for (size_t at = ps.find("\n%%Page:"); at != std::string::npos; at = ps.find("\n%%Page:", at + 1))
        ++pages;
    EXPECT_EQ(pages, 2u);
}

} // namespace
