/*
 * rwwindrv.cpp - the "windows" report driver: a document on a printer's
 * device context, chosen by the print dialog's data, by a printer name or
 * by the dialog itself. Positions in twips are scaled to device units;
 * texts go through the report writer's text placement.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "mwfonts.h"
#include "rwalloc.h"
#include "rwdevice.h"
#include "rwgeom.h"
#include "rwmsg.h"
#include "rwpaper.h"
#include "rwwin.h"
#include "rwwindraw.h"

namespace {

enum { PROFILE_ANSWER = 80, QUARTER_INCH = 250, COPY_STEP = 65520, RW_MSG_NO_DEFAULT_PRINTER = 86 };

// Makes an empty text count as not given, so callers can fall back with one null test.
const char *nonempty(const char *text) { return text && *text ? text : nullptr; }

/* An owned copy of a settings block, copied in steps as large blocks were. */
HGLOBAL mode_copy(const DEVMODEA *mode)
{
    // A driver keeps private data behind the public structure, so both sizes count: 156 and 1000
    // make a block of 1156 bytes. Copying only the structure would lose the driver's part.
    size_t size = static_cast<size_t>(mode->dmSize) + mode->dmDriverExtra;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto *to = block ? static_cast<char *>(GlobalLock(block)) : nullptr;
    if (!to) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    const char *from = reinterpret_cast<const char *>(mode);
    // A block of 70000 bytes is copied as 65520 and then 4480; the minimum keeps the last step
    // inside both blocks.
    for (size_t done = 0; done < size; done += COPY_STEP)
        std::memcpy(to + done, from + done, std::min<size_t>(size - done, COPY_STEP));
    GlobalUnlock(block);
    return block;
}

/* Margins not given are a quarter inch; a page size not given is the
   printer's paper; an orientation not given the printer's. */
void sm_rw_win_device_setup(RW_HANDLE device, RW_WIN_STATE *s)
{
    // This is the device's own geometry, so the values filled in below are seen by later queries
    // too.
    RW_GEOMETRY *g = query_out<RW_GEOMETRY *>(device, RW_Q_GEOMETRY);
    if (!g || !s->dc)
        return;
    int32_t *margins[] = {&g->left, &g->right, &g->top, &g->bottom};
    int shifts[] = {RW_UNIT_SHIFT_LEFT, RW_UNIT_SHIFT_RIGHT, RW_UNIT_SHIFT_TOP, RW_UNIT_SHIFT_BOTTOM};
    for (int i = 0; i < 4; ++i)
        if (*margins[i] < 0) {
            *margins[i] = QUARTER_INCH;
            // Each margin has a two-bit unit field. It is cleared before inches are set, so the
            // filled-in value is not read in the unit left there.
            g->units = (g->units & ~(3 << shifts[i])) | RW_UNIT_INCHES << shifts[i];
        }
    if (auto *mode = s->mode ? static_cast<DEVMODEA *>(GlobalLock(s->mode)) : nullptr) {
        char paper[64] = "";
        int32_t orientation = 0;
        sm_rw_paper_sync(mode, paper, sizeof paper, &orientation);
        GlobalUnlock(s->mode);
        // The printer's paper is used only when both sides are missing; the orientation already in
        // the geometry is passed along to the parser.
        if (g->width < 0 && g->height < 0) {
            int32_t keep = g->orientation;
            sm_rw_geometry_parse(g, keep, paper, nullptr, nullptr, nullptr, nullptr);
        }
        // This comes after the parse, so the printer's orientation fills only what is still unset.
        if (g->orientation < 0)
            g->orientation = orientation;
    }
    int px = GetDeviceCaps(s->dc, LOGPIXELSX), py = GetDeviceCaps(s->dc, LOGPIXELSY);
    // The scale is device units per twip: 600 units per inch over 1440 twips is about 0.417.
    s->x_scale = static_cast<float>(px) / static_cast<float>(RW_TWIPS_PER_INCH);
    s->y_scale = static_cast<float>(py) / static_cast<float>(RW_TWIPS_PER_INCH);
    // The origin starts an eighth of an inch in, 75 units at 600 per inch. sm_rw_win_start_page
    // replaces it with the page's margins.
    s->x_origin = px / 8;
    s->y_origin = py / 8;
    // The conversion comes last because the values filled in above are still in their own units.
    sm_rw_geometry_to_twips(g, 1, 1);
}

/* The printer of the print dialog's data; its port is the document's
   output when the device names none. */
void open_chosen(RW_WIN_STATE *s, std::string &port)
{
    auto *names = static_cast<DEVNAMES *>(GlobalLock(s->printer->names));
    auto *mode = s->printer->mode ? static_cast<DEVMODEA *>(GlobalLock(s->printer->mode)) : nullptr;
    if (names) {
        // The offsets in DEVNAMES count characters from the start of the block, hence the char
        // pointer.
        const char *base = reinterpret_cast<const char *>(names);
        s->dc = CreateDCA(base + names->wDriverOffset, base + names->wDeviceOffset, nullptr, mode);
        // The port is copied into the caller's string because the names block is unlocked before
        // StartDocA needs the text.
        if (!s->output)
            port = base + names->wOutputOffset;
    }
    if (mode) {
        // The device gets its own copy, since it changes the block for each page geometry and
        // frees it at close, while the chosen printer's block must survive for the next dialog.
        s->mode = mode_copy(mode);
        GlobalUnlock(s->printer->mode);
    }
    if (names)
        GlobalUnlock(s->printer->names);
    if (s->dc && s->mode) {
        auto *own = static_cast<const DEVMODEA *>(GlobalLock(s->mode));
        // The context is reset to the copy, so it and the block the device keeps start from the
        // same settings.
        ResetDCA(s->dc, own);
        GlobalUnlock(s->mode);
    }
}

/* A printer by name: its driver and port from the "devices" profile. */
void open_named(RW_WIN_STATE *s, const char *printer)
{
    char answer[PROFILE_ANSWER + 1] = "";
    GetProfileStringA("devices", printer, "?", answer, PROFILE_ANSWER);
    std::string entry = answer, driver = entry, port;
    // An entry such as "winspool,Ne00:" gives the driver "winspool" and the port "Ne00". Without a
    // comma the whole entry is the driver and the port stays empty.
    if (size_t comma = entry.find(','); comma != std::string::npos) {
        driver = entry.substr(0, comma);
        port = entry.substr(comma + 1);
        port = port.substr(0, port.find(':'));
    }
    // Printing to the FILE port needs an output name. Without one no context is made, and
    // sm_rw_win_printer_open returns 1.
    if (!(port == "FILE" && !s->output))
        s->dc = CreateDCA(driver.c_str(), printer, nullptr, nullptr);
    HANDLE handle = nullptr;
    if (!OpenPrinterA(const_cast<char *>(printer), &handle, nullptr)) {
        char context[96];
        std::snprintf(context, sizeof context, "Printer: %.80s", printer);
        sm_rw_set_context(RW_CTX_EXTRA, context);
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_EXTRA, RW_MSG_NO_PRINTER));
        return;
    }
    // The first call only asks for the size, which includes the driver's private data; the second
    // fills a block of that size.
    LONG size = DocumentPropertiesA(nullptr, handle, const_cast<char *>(printer), nullptr, nullptr, 0);
    if (size > 0) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size));
        auto *mode = block ? static_cast<DEVMODEA *>(GlobalLock(block)) : nullptr;
        if (mode) {
            DocumentPropertiesA(nullptr, handle, const_cast<char *>(printer), mode, nullptr, DM_OUT_BUFFER);
            GlobalUnlock(block);
            // The state takes over the block here, and mode_free releases it.
            s->mode = block;
        } else if (block) {
            GlobalFree(block);
        }
    }
    ClosePrinter(handle);
}

/* No printer named (or "?", "!"): the print dialog, or without one the
   default printer when an output file is named or the name says so. */
void open_by_dialog(RW_WIN_STATE *s, const char *printer)
{
    PRINTDLGA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = sm_mw_modal_begin_end(1);
    dialog.Flags = PD_USEDEVMODECOPIESANDCOLLATE | PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    // Here the default printer is taken without showing a dialog. PrintDlgA demands null block
    // handles for this, which the zeroed record gives.
    if (s->output || (printer && printer[0] == '!'))
        dialog.Flags |= PD_RETURNDEFAULT;
    dialog.nCopies = 1;
    if (PrintDlgA(&dialog)) {
        // The state takes over the context and both blocks. The names are kept so that mode_follow
        // can make a new context from them.
        s->dc = dialog.hDC;
        s->mode = dialog.hDevMode;
        s->names = dialog.hDevNames;
    }
    sm_mw_modal_begin_end(0);
    // The message is given only when an output was named; a user who cancels the dialog without
    // one gets no error.
    if (!s->dc && s->output)
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_REPORT, RW_MSG_NO_DEFAULT_PRINTER));
}

void mode_free(RW_WIN_STATE *s)
{
    if (s->mode)
        GlobalFree(s->mode);
    if (s->names)
        GlobalFree(s->names);
    // Both handles are cleared, so another call frees nothing.
    s->mode = s->names = nullptr;
}

/* The page geometry on the settings block: the context follows a change. */
void mode_follow(RW_WIN_STATE *s, const RW_GEOMETRY *g)
{
    auto *mode = s->mode ? static_cast<DEVMODEA *>(GlobalLock(s->mode)) : nullptr;
    if (!mode)
        return;
    // The context is touched only when the block really changed, so pages of equal geometry cost
    // nothing here.
    if (sm_rw_win_devmode_apply(mode, g)) {
        auto *names = s->names ? static_cast<DEVNAMES *>(GlobalLock(s->names)) : nullptr;
        if (names) {
            const char *base = reinterpret_cast<const char *>(names);
            if (HDC fresh = CreateDCA(base + names->wDriverOffset, base + names->wDeviceOffset, nullptr, mode)) {
                // The old context is deleted only once the new one exists; if creating it fails,
                // the device keeps a usable one.
                DeleteDC(s->dc);
                s->dc = fresh;
            }
            GlobalUnlock(s->names);
        } else {
            ResetDCA(s->dc, mode);
        }
    }
    GlobalUnlock(s->mode);
}

int sm_rw_win_printer_open(RW_HANDLE device, RW_WIN_STATE *s, const char *printer)
{
    std::string port;
    // A printer kept from the print dialog comes before a printer name, and the dialog is the last
    // resort.
    if (s->printer && s->printer->names)
        open_chosen(s, port);
    else if (printer && *printer && printer[0] != '?' && printer[0] != '!')
        open_named(s, printer);
    else
        open_by_dialog(s, printer);
    if (!s->dc)
        return 1;
    sm_rw_win_device_setup(device, s);
    // The geometry must be complete and in twips before it goes into the settings block, so this
    // follows the setup. It can also replace the context, so the background mode and the document
    // start come after it.
    if (RW_GEOMETRY *g = query_out<RW_GEOMETRY *>(device, RW_Q_GEOMETRY))
        mode_follow(s, g);
    SetBkMode(s->dc, TRANSPARENT);
    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = nonempty(query_out<const char *>(device, RW_Q_TITLE));
    if (!doc.lpszDocName)
        doc.lpszDocName = "Korvimund Report Output";
    doc.lpszOutput = s->output ? s->output : nonempty(port.c_str());
    if (StartDocA(s->dc, &doc) <= 0) {
        // The null context is what tells sm_rw_win_open about the failure, as it tests the context
        // and not the result of this method.
        DeleteDC(s->dc);
        s->dc = nullptr;
        mode_free(s);
        return 1;
    }
    return 0;
}

int sm_rw_win_open(RW_HANDLE device, RW_DRIVER_SLOT *slot)
{
    auto *s = rw_new<RW_WIN_STATE>();
    if (!s)
        return 1;
    const char *output = nonempty(query_out<const char *>(device, RW_Q_OUTPUT));
    if (!output)
        output = nonempty(query_out<const char *>(device, RW_Q_SPOOL));
    const char *printer = query_out<const char *>(device, RW_Q_PRINTER);
    sm_rw_placement_init(&s->placement);
    auto *parent = query_out<RW_WIN_STATE *>(device, RW_Q_PARENT_STATE);
    // A device with a parent and no output of its own draws into the parent's document. Its
    // context, blocks and output are borrowed, so only a device marked as own may end the document
    // or free them.
    if (!parent || output) {
        s->own = true;
        s->output = output ? sm_rw_strdup(output) : nullptr;
        s->printer = query_out<RW_WIN_PRINTER *>(device, RW_Q_DEVICE_DATA);
        sm_rw_win_printer_open(device, s, printer);
    } else {
        s->dc = parent->dc;
        s->mode = parent->mode;
        s->names = parent->names;
        s->output = parent->output;
        if (s->dc)
            sm_rw_win_device_setup(device, s);
    }
    if (!s->dc) {
        if (s->own)
            sm_rw_free(s->output);
        sm_rw_free(s);
        return 1;
    }
    slot->state = s;
    return 0;
}

int sm_rw_win_close(RW_DRIVER_SLOT *slot)
{
    auto *s = static_cast<RW_WIN_STATE *>(slot->state);
    if (!s)
        return 0;
    int rc = 0;
    sm_rw_text_place(nullptr, &s->placement, 0, 0, nullptr, nullptr);
    if (s->own) {
        /* The last page is ended here; a document without pages has none. */
        if ((s->page_open && EndPage(s->dc) < 0) || EndDoc(s->dc) < 0)
            rc = 1;
        // The context goes only after the document has been ended on it, then the settings blocks
        // and the output name follow.
        DeleteDC(s->dc);
        mode_free(s);
        sm_rw_free(s->output);
    }
    sm_rw_free(s);
    slot->state = nullptr;
    // The cache serves the whole process, so font handles fetched earlier are no longer valid
    // after this; later requests make new ones.
    sm_rw_win_fonts_free();
    return rc;
}

int sm_rw_win_start_page(RW_WIN_STATE *s, const RW_GEOMETRY *g)
{
    if (g) {
        s->geometry = *g;
        // The settings must change before StartPage, because ResetDC is not allowed inside a page.
        // Without a record the previous geometry stays in force.
        mode_follow(s, g);
    }
    // The resolution is read again because following the geometry may have changed the context.
    s->x_scale = static_cast<float>(GetDeviceCaps(s->dc, LOGPIXELSX)) / static_cast<float>(RW_TWIPS_PER_INCH);
    s->y_scale = static_cast<float>(GetDeviceCaps(s->dc, LOGPIXELSY)) / static_cast<float>(RW_TWIPS_PER_INCH);
    s->x_origin = static_cast<int32_t>(s->geometry.left * s->x_scale);
    s->y_origin = static_cast<int32_t>(s->geometry.top * s->y_scale);
    if (StartPage(s->dc) < 0)
        return 1;
    // Set only after the page has really started, so that closing the device does not end a page
    // that never began.
    s->page_open = true;
    return 0;
}

int sm_rw_win_end_page(RW_WIN_STATE *s)
{
    // Cleared even if EndPage fails, so sm_rw_win_close does not try to end the same page again.
    s->page_open = false;
    return EndPage(s->dc) < 0 ? 1 : 0;
}

/* The font a text item gets on a Windows printer. */
int sm_rw_win_font(RW_HANDLE device, RW_ITEM *item)
{
    sm_rw_font_resolve(device, item ? static_cast<RW_ITEM_TEXT *>(item->payload) : nullptr, RW_FONTS_WINDOWS);
    return 0;
}

} // namespace

int sm_rw_win_driver(RW_HANDLE device, int32_t operation, void *record)
{
    // These operations are handled before the state is fetched: opening creates it, closing gets
    // it through the slot, and the font and dialog operations do without it.
    switch (operation) {
    case RW_OP_OPEN: return sm_rw_win_open(device, static_cast<RW_DRIVER_SLOT *>(record));
    case RW_OP_CLOSE: return sm_rw_win_close(static_cast<RW_DRIVER_SLOT *>(record));
    case RW_OP_FONT: return sm_rw_win_font(device, static_cast<RW_ITEM *>(record));
    case -1: return sm_rw_win_print_dialog(record);
    case -2: sm_rw_win_print_dialog_free(record); return 0;
    default: break;
    }
    auto *s = query_out<RW_WIN_STATE *>(device, RW_Q_DRIVER_STATE);
    // Without a state or context the drawing operations answer 0, just like an unknown operation.
    if (!s || !s->dc)
        return 0;
    switch (operation) {
    case RW_OP_LINE: return sm_rw_win_line(s);
    case RW_OP_END_PAGE: return sm_rw_win_end_page(s);
    case RW_OP_START_PAGE: return sm_rw_win_start_page(s, static_cast<const RW_GEOMETRY *>(record));
    case RW_OP_ITEM: return sm_rw_win_item(device, s, static_cast<RW_ITEM *>(record));
    default: return 0;
    }
}
