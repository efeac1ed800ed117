/*
 * rwwindraw.cpp - items of the Windows report drivers drawn on the
 * device context: edges, placed texts (measured on the printer, or for
 * the clipboard on the screen in twips), pictures and chart metafiles.
 */
#include "rwwindraw.h"

#include <cstdio>
#include <cstring>

#include "korv/foundation/osfile.h"
#include "mwpictures.h"
#include "rwalloc.h"
#include "korv/report/rwchart.h"
#include "rwdevice.h"
#include "rwgeom.h"

namespace {

enum { PLACEABLE_HEADER = 22, EMPTY_BOX_WIDTH = 256, EMPTY_BOX_HEIGHT = 192, CHART_TO_WMF = 1 };

// Reads a little-endian signed word: the bytes FE FF give -2. Going byte by byte also avoids any
// alignment demand on the buffer.
int16_t word_at(const unsigned char *p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

int32_t position_of(RW_HANDLE device)
{
    int32_t position = 0;
    sm_rw_device_query(device, RW_Q_POSITION, &position);
    return position;
}

// Lengths are scaled without the origin and cut toward zero: at 600 units per inch, 100 twips are
// 41.67 and become 41. Positions go through sm_rw_win_x and sm_rw_win_y, which add the origin.
int32_t length_x(const RW_WIN_STATE *s, int32_t twips) { return static_cast<int32_t>(twips * s->x_scale); }
int32_t length_y(const RW_WIN_STATE *s, int32_t twips) { return static_cast<int32_t>(twips * s->y_scale); }

int sm_rw_win_edge(void *data, int32_t x, int32_t y, int32_t length, int horizontal)
{
    auto *s = static_cast<RW_WIN_STATE *>(data);
    MoveToEx(s->dc, sm_rw_win_x(s, x), sm_rw_win_y(s, y), nullptr);
    // The end point is converted from its own twip position, not as start plus scaled length, so
    // edges that share a corner in twips get the same device point.
    LineTo(s->dc, sm_rw_win_x(s, horizontal ? x + length : x), sm_rw_win_y(s, horizontal ? y : y + length));
    return 0;
}

int sm_rw_win_text_out(void *data, int32_t x, int32_t y, const char *text, const char *font, int32_t size, int32_t style)
{
    auto *s = static_cast<RW_WIN_STATE *>(data);
    HGDIOBJ old = nullptr;
    // When no font can be made, the text is still drawn in whatever font the context holds.
    if (HFONT f = sm_rw_win_font_get(s, size, style, font))
        old = SelectObject(s->dc, f);
    BOOL ok = TextOutA(s->dc, sm_rw_win_x(s, x), sm_rw_win_y(s, y), text, static_cast<int>(std::strlen(text)));
    // The font belongs to the shared cache, and GDI does not delete a font that is still selected,
    // so the former one is put back.
    if (old)
        SelectObject(s->dc, old);
    return ok ? 0 : 1;
}

/* The width of a text in twips: on the printer, or, for the clipboard's
   metafile (no settings block), on the screen in twips. */
int32_t text_width(const RW_WIN_STATE *s, const RW_ITEM_TEXT *t)
{
    const char *text = t->text ? t->text : "";
    HDC dc = s->dc;
    bool screen = !s->mode;
    // Text cannot be measured on a metafile context, so the screen stands in for it. In MM_TWIPS
    // its logical unit is a twip.
    if (screen) {
        dc = GetDC(nullptr);
        SetMapMode(dc, MM_TWIPS);
    }
    HGDIOBJ old = nullptr;
    if (HFONT f = sm_rw_win_font_get(s, t->size, t->style, t->font))
        old = SelectObject(dc, f);
    SIZE extent{0, 0};
    GetTextExtentPointA(dc, text, static_cast<int>(std::strlen(text)), &extent);
    if (old)
        SelectObject(dc, old);
    if (screen) {
        // The screen context goes back in its default mapping mode.
        SetMapMode(dc, MM_TEXT);
        ReleaseDC(nullptr, dc);
    }
    // Device units are turned back into twips: 250 units at 600 per inch are 600 twips. A scale of
    // zero would divide by zero, so the extent is then taken as it is.
    return s->x_scale > 0 ? static_cast<int32_t>(extent.cx / s->x_scale) : extent.cx;
}

/* A text measured in its font, then placed: each piece it gives is drawn. */
int sm_rw_win_text(RW_WIN_STATE *s, RW_ITEM *item, int32_t line)
{
    const auto *t = static_cast<const RW_ITEM_TEXT *>(item->payload);
    // Placement needs the width before it can decide where the text goes. It then calls
    // sm_rw_win_text_out with s as its data, and texts it holds back come out later through
    // sm_rw_win_line.
    return sm_rw_text_place(item, &s->placement, line, text_width(s, t), sm_rw_win_text_out, s) != 0;
}

int sm_rw_win_picture(RW_WIN_STATE *s, const RW_ITEM *item, int32_t line)
{
    const auto *p = static_cast<const RW_ITEM_PICTURE *>(item->payload);
    // A picture that does not meet these conditions is skipped and counts as success, so the
    // report goes on.
    if (!p || !p->picture || !(p->picture->kind & 1) || !p->picture->pixels)
        return 0;
    RW_RECT r = sm_rw_item_rect(item);
    // The top comes from the line's position plus the item's offset. The offset is scaled as a
    // length, since the origin is already in the line's part.
    int32_t left = sm_rw_win_x(s, r.x), top = sm_rw_win_y(s, line) + length_y(s, r.offset);
    RECT box{left, top, left + length_x(s, r.width), top + length_y(s, r.height)};
    sm_mw_dib_draw(s->dc, &box, reinterpret_cast<MW_PIXMAP *>(p->picture->pixels));
    return 0;
}

bool file_bytes(const char *name, std::vector<unsigned char> *out)
{
    FILE *f = file_open_path(name, FOPEN_RB);
    if (!f)
        return false;
    unsigned char piece[4096];
    size_t n;
    // The file is appended in pieces of up to 4096 bytes, so its size need not be known. An empty
    // file still gives true; sm_rw_wmf_read then turns it down.
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0)
        out->insert(out->end(), piece, piece + n);
    file_close(f);
    return true;
}

void chart_play(RW_WIN_STATE *s, const RW_WMF &wmf, const RW_RECT &r, int32_t line)
{
    HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(wmf.bits.size()), wmf.bits.data());
    if (!metafile)
        return;
    int32_t x = sm_rw_win_x(s, r.x), y = sm_rw_win_y(s, line) + length_y(s, r.offset);
    int32_t width = length_x(s, r.width), height = length_y(s, r.height);
    // Both the mapping set below and the records played can change the context, so its state is
    // saved here and restored after playing.
    SaveDC(s->dc);
    SetMapMode(s->dc, MM_ANISOTROPIC);
    // On a printer the metafile's box is the window and the item's rectangle in device units the
    // viewport, so the chart is stretched to fill the rectangle.
    if (s->mode) {
        SetWindowOrgEx(s->dc, 0, 0, nullptr);
        SetWindowExtEx(s->dc, wmf.width, wmf.height, nullptr);
        SetViewportOrgEx(s->dc, x, y, nullptr);
        SetViewportExtEx(s->dc, width, height, nullptr);
    } else if (width > 0 && height > 0) {
        const RW_GEOMETRY &g = s->geometry;
        // Orientation 1 swaps the page's sides before the margins come off. A page 12240 wide and
        // 15840 high with side margins of 1440 has 9360 printable across, or 12960 when swapped.
        int32_t printable_w = (g.orientation == 1 ? g.height : g.width) - g.left - g.right;
        int32_t printable_h = (g.orientation == 1 ? g.width : g.height) - g.top - g.bottom;
        // The position is given in window units here: with x 720, width 1440 and a box 1000 wide,
        // the origin is -500, which moves the chart right by half its width. The viewport is then
        // scaled by the chart's share of the printable area, 1440/9360 in width. The checks for
        // values above zero keep these divisions valid.
        SetWindowOrgEx(s->dc, -x * wmf.width / width, -y * wmf.height / height, nullptr);
        SetWindowExtEx(s->dc, wmf.width, wmf.height, nullptr);
        if (printable_w > 0 && printable_h > 0)
            ScaleViewportExtEx(s->dc, width, printable_w, height, printable_h, nullptr);
    }
    PlayMetaFile(s->dc, metafile);
    RestoreDC(s->dc, -1);
    DeleteMetaFile(metafile);
}

int sm_rw_win_chart(RW_WIN_STATE *s, RW_ITEM *item, int32_t line)
{
    auto *c = static_cast<RW_ITEM_CHART *>(item->payload);
    if (!c || !c->file)
        return 0;
    sm_rw_chart_export(&c->file, CHART_TO_WMF);
    // The export gets the address of the name and can change it, so the name is tested again.
    if (!c->file)
        return 0;
    std::vector<unsigned char> bytes;
    RW_WMF wmf;
    if (file_bytes(c->file, &bytes) && sm_rw_wmf_read(bytes.data(), bytes.size(), &wmf))
        chart_play(s, wmf, sm_rw_item_rect(item), line);
    // The file is removed and its name freed even when reading it failed. The null name makes
    // another drawing of this item return at once.
    file_remove(c->file);
    sm_rw_free(c->file);
    c->file = nullptr;
    return 0;
}

} // namespace

int32_t sm_rw_win_x(const RW_WIN_STATE *s, int32_t twips) { return length_x(s, twips) + s->x_origin; }
int32_t sm_rw_win_y(const RW_WIN_STATE *s, int32_t twips) { return length_y(s, twips) + s->y_origin; }

bool sm_rw_wmf_read(const unsigned char *bytes, size_t size, RW_WMF *out)
{
    // More than the header is required, so the words up to offset 15 lie inside the buffer and at
    // least one byte is left for the bits.
    if (!bytes || size <= PLACEABLE_HEADER || !out)
        return false;
    int32_t inch = static_cast<uint16_t>(word_at(bytes + 14));
    // The box is right minus left and bottom minus top: left -100 and right 1100 give 1200. An
    // empty or reversed box is sized from the units per inch instead, so 96 gives 24576 by 18432.
    out->width = word_at(bytes + 10) - word_at(bytes + 6);
    out->height = word_at(bytes + 12) - word_at(bytes + 8);
    if (out->width <= 0)
        out->width = inch * EMPTY_BOX_WIDTH;
    if (out->height <= 0)
        out->height = inch * EMPTY_BOX_HEIGHT;
    // SetMetaFileBitsEx takes a plain metafile, so the placeable header is left out.
    out->bits.assign(bytes + PLACEABLE_HEADER, bytes + size);
    return true;
}

int sm_rw_win_line(RW_WIN_STATE *s) { return sm_rw_text_place(nullptr, &s->placement, 0, 0, sm_rw_win_text_out, s) != 0; }

int sm_rw_win_item(RW_HANDLE device, RW_WIN_STATE *s, RW_ITEM *item)
{
    if (!item)
        return 0;
    int32_t line = position_of(device);
    int rc = 0;
    // The kinds are tested in this order and the first match wins. A text without a payload is not
    // drawn as text, but still falls through to the other tests.
    if ((item->flags & RW_ITEM_TEXT_KIND) && item->payload) {
        rc = sm_rw_win_text(s, item, line);
    } else if (item->flags & RW_ITEM_BOX_KIND) {
        sm_rw_box_edges(item, line, sm_rw_win_edge, s);
    } else if (item->flags & RW_ITEM_PICTURE_KIND) {
        rc = sm_rw_win_picture(s, item, line);
    } else if (item->flags & RW_ITEM_CHART_KIND) {
        rc = sm_rw_win_chart(s, item, line);
    }
    // The poll follows each item, so a cancel is reported as a failure even when the item itself
    // was drawn.
    if (sm_rw_status_poll(device, "Windows"))
        rc = 1;
    return rc;
}
