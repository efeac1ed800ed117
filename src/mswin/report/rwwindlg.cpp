/*
 * rwwindlg.cpp - the print and print-setup dialogs of the report viewer
 * on a print-dialog record: the chosen printer is kept in the record
 * between dialogs, with the pages, paper and orientation read back.
 */
#include <algorithm>
#include <new>

#include "mwfonts.h"
#include "rwgeom.h"
#include "rwgui.h"
#include "rwpaper.h"
#include "rwwin.h"

namespace {

/* The record's paper and orientation put into the printer's settings. */
void paper_apply(const RW_PRINT_DIALOG &d, const RW_WIN_PRINTER *printer)
{
    // The settings block is movable global memory, so it has a usable address only between
    // GlobalLock and GlobalUnlock. Without a printer, or without a block, there is nothing to
    // prepare and the dialog starts from its own defaults.
    auto *mode = printer && printer->mode ? static_cast<DEVMODEA *>(GlobalLock(printer->mode)) : nullptr;
    if (!mode)
        return;
    RW_GEOMETRY g{};
    sm_rw_geometry_unset(&g);
    // A paper text that parses is brought to twips. One that is missing or fails to parse leaves
    // width and height at -1, so only the orientation carries a value from the record.
    if (d.paper && sm_rw_geometry_parse(&g, d.orientation, d.paper, nullptr, nullptr, nullptr, nullptr) == 0)
        sm_rw_geometry_to_twips(&g, 1, 1);
    else
        g.width = g.height = -1;
    g.orientation = d.orientation;
    sm_rw_win_devmode_apply(mode, &g);
    GlobalUnlock(printer->mode);
}

} // namespace

int sm_rw_win_print_dialog(void *record)
{
    auto *d = static_cast<RW_PRINT_DIALOG *>(record);
    if (!d)
        return 0;
    auto *printer = static_cast<RW_WIN_PRINTER *>(d->data);
    // This must come before PrintDlgA, which takes its first settings from the block.
    paper_apply(*d, printer);
    PRINTDLGA dialog{};
    dialog.lStructSize = sizeof dialog;
    // Null handles make the dialog allocate both blocks itself; they come back in the same two
    // fields.
    dialog.hDevMode = printer ? printer->mode : nullptr;
    dialog.hDevNames = printer ? printer->names : nullptr;
    dialog.Flags = PD_USEDEVMODECOPIESANDCOLLATE | PD_RETURNDC | PD_NOSELECTION;
    if (d->flags & RW_PD_SETUP)
        dialog.Flags |= PD_PRINTSETUP;
    // With this flag PrintDlgA shows no dialog and answers with the default printer.
    if (d->flags & RW_PD_DEFAULT_PRINTER)
        dialog.Flags |= PD_RETURNDEFAULT;
    if (d->flags & RW_PD_TO_FILE)
        dialog.Flags |= PD_PRINTTOFILE;
    if (!(d->flags & RW_PD_ALL_PAGES))
        dialog.Flags |= PD_PAGENUMS;
    int pages = std::max(d->pages, 1);
    dialog.nMinPage = 1;
    dialog.nMaxPage = static_cast<WORD>(pages);
    // The range is held within the document: with 10 pages, first 3 and last 20 become 3 to 10,
    // while first 0 and last 0 become 1 to 1.
    dialog.nFromPage = static_cast<WORD>(d->first > 0 ? std::min(d->first, pages) : 1);
    dialog.nToPage = static_cast<WORD>(d->last > dialog.nFromPage ? std::min(d->last, pages) : dialog.nFromPage);
    dialog.nCopies = 1;
    dialog.hwndOwner = sm_mw_modal_begin_end(1);
    BOOL chosen = PrintDlgA(&dialog);
    sm_mw_modal_begin_end(0);
    if (printer) {
        /* The dialog may hand back new blocks even when cancelled. */
        printer->mode = dialog.hDevMode;
        printer->names = dialog.hDevNames;
    }
    if (!chosen) {
        // Without a kept printer nobody else holds these blocks, so they are freed here. Otherwise
        // they stay with the printer for the next dialog.
        if (!printer) {
            if (dialog.hDevMode)
                GlobalFree(dialog.hDevMode);
            if (dialog.hDevNames)
                GlobalFree(dialog.hDevNames);
        }
        return 0;
    }
    if (!printer) {
        printer = new (std::nothrow) RW_WIN_PRINTER{};
        if (!printer) {
            if (dialog.hDC)
                DeleteDC(dialog.hDC);
            return 0;
        }
        printer->mode = dialog.hDevMode;
        printer->names = dialog.hDevNames;
        d->data = printer;
    }
    // The context is not used for printing: open_chosen makes its own from the kept names and
    // settings.
    if (dialog.hDC)
        DeleteDC(dialog.hDC);
    d->first = dialog.nFromPage;
    d->last = dialog.nToPage;
    d->flags = (dialog.Flags & PD_PRINTTOFILE) ? d->flags | RW_PD_TO_FILE : d->flags & ~RW_PD_TO_FILE;
    if (!(dialog.Flags & PD_PAGENUMS))
        d->flags |= RW_PD_ALL_PAGES;
    if (auto *mode = printer->mode ? static_cast<const DEVMODEA *>(GlobalLock(printer->mode)) : nullptr) {
        int32_t orientation = d->orientation;
        sm_rw_paper_sync(mode, printer->paper, sizeof printer->paper, &orientation);
        d->orientation = orientation;
        // The record points into the printer's own buffer, so this text lasts only as long as the
        // printer does.
        d->paper = printer->paper;
        GlobalUnlock(printer->mode);
    }
    return 1;
}

void sm_rw_win_print_dialog_free(void *record)
{
    auto *d = static_cast<RW_PRINT_DIALOG *>(record);
    auto *printer = d ? static_cast<RW_WIN_PRINTER *>(d->data) : nullptr;
    if (!printer)
        return;
    if (printer->mode)
        GlobalFree(printer->mode);
    if (printer->names)
        GlobalFree(printer->names);
    delete printer;
    // Clearing the pointer makes a second call return early instead of freeing twice.
    d->data = nullptr;
}
