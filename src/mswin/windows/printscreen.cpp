/*
 * printscreen.cpp - sm_mw_PrintScreen: the print dialog or the default
 * printer, a copy of the window's pixels made a device-independent bitmap
 * and stretched onto one page. Every failure is told with a message and
 * frees what was made.
 */
#include "printscreen.h"

#include <commdlg.h>

#include <vector>

#include "korv/emsg.h"
#include "korv/pi/pi.h"
#include "korv/mswin/mswin.h"
#include "mwstate.h"

namespace {

// Prints a picture of a window on one page. sm_mw_PrintScreen gets a printer device context,
// starts the job and lets capture copy the window's pixels into two buffers, one for the header
// with its colour table and one for the bits. mw_print_size then gives the printed size, and the
// picture is stretched from the page's top-left corner. The pixels are read after PrintDlgA has
// returned and sm_pi_pump_frame has run. Once the page is started, the job is ended and the
// printer context deleted whether or not the capture worked.
enum { NO_PRINTER_DEVICES = 4103, NO_DEFAULT_PRINTER = 4104 };

HWND window_of(int what)
{
    MW_STATE &s = mw_state();
    switch (what) {
    case MW_PRINT_MDI: return s.mdi_client;
    case MW_PRINT_FRAME: return s.frame;
    default: return sm_mw_drawingarea();
    }
}

/* The window's picture as a packed bitmap; false after a message. */
bool capture(int what, std::vector<BYTE> &info, std::vector<BYTE> &bits, int *width, int *height)
{
    HWND w = window_of(what);
    if (!w) {
        sm_emsg("Cannot get handle of screen.");
        return false;
    }
    // A window taken with its border is copied from its parent's device context, so its rectangle
    // is mapped to that parent's coordinates. Without a parent, source is null: GetDC then gives
    // the whole screen and the rectangle stays in screen coordinates.
    bool outer = what == MW_PRINT_SCREEN_WINDOW || what == MW_PRINT_FRAME;
    RECT r{};
    HWND source = w;
    if (outer) {
        GetWindowRect(w, &r);
        source = GetParent(w);
        if (source)
            MapWindowPoints(nullptr, source, reinterpret_cast<POINT *>(&r), 2);
    } else {
        GetClientRect(w, &r);
    }
    HDC dc = GetDC(source);
    if (!dc) {
        sm_emsg("Cannot get device context for screen.");
        return false;
    }
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    // The bitmap is made compatible with the window's context, since a new memory context holds a
    // monochrome bitmap and would yield another one.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, *width, *height);
    bool ok = memory && bitmap;
    if (ok) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, *width, *height, dc, r.left, r.top, SRCCOPY);
        // GetDIBits needs a bitmap that is not selected into a device context, so the old one goes
        // back first.
        SelectObject(memory, old);
    } else {
        sm_emsg("Cannot create bitmap.");
    }
    if (ok) {
        BITMAP b{};
        GetObjectA(bitmap, sizeof b, &b);
        int depth = b.bmPlanes * b.bmBitsPixel;
        // Depths are rounded up to 1, 4, 8 or 24 bits, and anything above 8 becomes 24. An 8-bit
        // bitmap needs 256 colour entries; a 32-bit one is fetched as 24 bits with none.
        depth = depth <= 1 ? 1 : depth <= 4 ? 4 : depth <= 8 ? 8 : 24;
        int colours = depth <= 8 ? 1 << depth : 0;
        info.assign(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD), 0);
        auto *h = reinterpret_cast<BITMAPINFOHEADER *>(info.data());
        *h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), *width, *height, 1, static_cast<WORD>(depth), BI_RGB, 0, 0, 0,
                              0, 0};
        // With null bits this call only completes the header. If biSizeImage stays 0, the size is
        // computed with rows padded to 4 bytes: 101 pixels at 24 bits give (2424 + 31) / 32 * 4 =
        // 304 bytes.
        GetDIBits(memory, bitmap, 0, static_cast<UINT>(*height), nullptr, reinterpret_cast<BITMAPINFO *>(h),
                  DIB_RGB_COLORS);
        size_t size = h->biSizeImage ? h->biSizeImage
                                     : static_cast<size_t>((*width * depth + 31) / 32 * 4) * static_cast<size_t>(*height);
        bits.assign(size, 0);
        ok = GetDIBits(memory, bitmap, 0, static_cast<UINT>(*height), bits.data(), reinterpret_cast<BITMAPINFO *>(h),
                       DIB_RGB_COLORS) > 0;
        if (!ok)
            sm_emsg("Cannot create DIB.");
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(source, dc);
    return ok;
}

} // namespace

// For example, 960 by 480 pixels at 96 dpi become 6000 by 3000 at 600 dpi. On a page 4800 wide the
// height shrinks to 3000 * 4800 / 6000 = 2400. The height test then works on the reduced size, so
// both limits hold. A screen resolution of 0 or less leaves that dimension unscaled.
SIZE mw_print_size(int width, int height, int screen_dpi_x, int screen_dpi_y, int printer_dpi_x, int printer_dpi_y,
                   int page_width, int page_height)
{
    long w = screen_dpi_x > 0 ? static_cast<long>(width) * printer_dpi_x / screen_dpi_x : width;
    long h = screen_dpi_y > 0 ? static_cast<long>(height) * printer_dpi_y / screen_dpi_y : height;
    if (w > page_width && w > 0) {
        h = h * page_width / w;
        w = page_width;
    }
    if (h > page_height && h > 0) {
        w = w * page_height / h;
        h = page_height;
    }
    return SIZE{w, h};
}

extern "C" int sm_mw_PrintScreen(int what, int ask)
{
    MW_STATE &s = mw_state();
    PRINTDLGA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = s.frame;
    dialog.nCopies = 1;
    dialog.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIESANDCOLLATE |
                   (ask ? 0 : PD_RETURNDEFAULT);
    // PD_RETURNDEFAULT fetches the default printer without showing a dialog. A failure with error
    // 0 means the user cancelled, which returns 0 quietly; the two missing-printer codes go back
    // to the caller without a message.
    if (!PrintDlgA(&dialog)) {
        DWORD error = CommDlgExtendedError();
        if (error == 0)
            return 0;
        if (error == NO_PRINTER_DEVICES || error == NO_DEFAULT_PRINTER)
            return static_cast<int>(error);
        sm_emsg(ask ? "Unexpected error getting the printer." : "Unexpected error getting default printer.");
        return 0;
    }
    // PrintDlgA leaves both memory blocks to its caller. The device context exists already, so
    // they are no longer needed.
    if (dialog.hDevMode)
        GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames)
        GlobalFree(dialog.hDevNames);
    HDC printer = dialog.hDC;
    DOCINFOA doc{sizeof doc, "Korvimund Screen Print", nullptr, nullptr, 0};
    if (StartDocA(printer, &doc) <= 0) {
        DeleteDC(printer);
        sm_emsg("Cannot start print job.");
        return 0;
    }
    StartPage(printer);
    sm_pi_pump_frame();
    std::vector<BYTE> info, bits;
    int width = 0, height = 0;
    if (capture(what, info, bits, &width, &height)) {
        HDC screen = GetDC(nullptr);
        SIZE size = mw_print_size(width, height, GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY),
                                  GetDeviceCaps(printer, LOGPIXELSX), GetDeviceCaps(printer, LOGPIXELSY),
                                  GetDeviceCaps(printer, HORZRES), GetDeviceCaps(printer, VERTRES));
        ReleaseDC(nullptr, screen);
        StretchDIBits(printer, 0, 0, size.cx, size.cy, 0, 0, width, height, bits.data(),
                      reinterpret_cast<BITMAPINFO *>(info.data()), DIB_RGB_COLORS, SRCCOPY);
    }
    EndPage(printer);
    EndDoc(printer);
    DeleteDC(printer);
    return 0;
}
