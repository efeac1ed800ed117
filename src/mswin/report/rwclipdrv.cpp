/*
 * rwclipdrv.cpp - the "clipboard" report driver: each page drawn into a
 * metafile in twips and put on the clipboard as a metafile picture, so
 * the last page printed is the one left there. Everything else is the
 * Windows driver's.
 */
#include "mwstate.h"
#include "rwalloc.h"
#include "rwdevice.h"
#include "rwwin.h"

namespace {

/* The printable width and height in twips; a landscape page has the
   geometry's height across. */
void printable(const RW_GEOMETRY &g, int32_t *width, int32_t *height)
{
    bool landscape = g.orientation == 1;
    *width = (landscape ? g.height : g.width) - g.left - g.right;
    *height = (landscape ? g.width : g.height) - g.top - g.bottom;
}

int clip_open(RW_DRIVER_SLOT *slot)
{
    auto *s = rw_new<RW_WIN_STATE>();
    if (!s)
        return -1;
    s->x_scale = s->y_scale = 1.0f;
    sm_rw_placement_init(&s->placement);
    slot->state = s;
    return 0;
}

int clip_start_page(RW_WIN_STATE *s, const RW_GEOMETRY *g)
{
    s->dc = CreateMetaFileA(nullptr);
    if (!s->dc)
        return -1;
    if (g)
        s->geometry = *g;
    int32_t width, height;
    printable(s->geometry, &width, &height);
    SetWindowOrgEx(s->dc, 0, 0, nullptr);
    SetWindowExtEx(s->dc, width, height, nullptr);
    return 0;
}

/* The page's metafile onto the clipboard, beside what is there. */
int clip_put(RW_WIN_STATE *s)
{
    if (!s->dc)
        return 0;
    sm_rw_text_place(nullptr, &s->placement, 0, 0, nullptr, nullptr);
    if (!OpenClipboard(mw_state().frame))
        return -1;
    HMETAFILE metafile = CloseMetaFile(s->dc);
    s->dc = nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT));
    auto *picture = block ? static_cast<METAFILEPICT *>(GlobalLock(block)) : nullptr;
    if (picture) {
        int32_t width, height;
        printable(s->geometry, &width, &height);
        picture->mm = MM_ANISOTROPIC;
        picture->xExt = width;
        picture->yExt = height;
        picture->hMF = metafile;
        GlobalUnlock(block);
        if (!SetClipboardData(CF_METAFILEPICT, block)) {
            GlobalFree(block);
            DeleteMetaFile(metafile);
        }
    } else {
        if (block)
            GlobalFree(block);
        DeleteMetaFile(metafile);
    }
    return CloseClipboard() ? 0 : -1;
}

int clip_close(RW_DRIVER_SLOT *slot)
{
    auto *s = static_cast<RW_WIN_STATE *>(slot->state);
    if (!s)
        return 0;
    int rc = clip_put(s);
    sm_rw_free(s);
    slot->state = nullptr;
    sm_rw_win_fonts_free();
    return rc;
}

} // namespace

int sm_rw_clipboard_driver(RW_HANDLE device, int32_t operation, void *record)
{
    switch (operation) {
    case RW_OP_OPEN: return clip_open(static_cast<RW_DRIVER_SLOT *>(record));
    case RW_OP_CLOSE: return clip_close(static_cast<RW_DRIVER_SLOT *>(record));
    default: break;
    }
    auto *s = query_out<RW_WIN_STATE *>(device, RW_Q_DRIVER_STATE);
    switch (operation) {
    case RW_OP_END_PAGE: return s ? clip_put(s) : 0;
    case RW_OP_START_PAGE: return s ? clip_start_page(s, static_cast<const RW_GEOMETRY *>(record)) : -1;
    default: return sm_rw_win_driver(device, operation, record);
    }
}
