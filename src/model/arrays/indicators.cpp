/*
 * indicators.cpp - scroll and shift indicators marked for redrawing: which
 * arrows are on and where the shift-bar thumb stands. Drawing them is the
 * display's.
 */
#include "arraystate.h"
#include "korv/foundation.h"
#include "korv/model/datacells.h"
#include "korv/model/objects.h"
#include "refinternal.h"

namespace {
enum { OPT_IND_OPTIONS = 29, OPT_READ = 65535, IND_SHIFT = 3 };
enum { SCREEN_NO_INDICATORS = 0x80 };
enum : uint16_t { WR_SCROLL_STATE = 2, WR_SHIFT_THUMB = 8, WR_SHIFT_ARROWS = 0x10, WR_SCROLL_BAR = 0x20 };
enum { SHIFT_BAR = 1, IND_LEFT_POS = 0x10, IND_RIGHT_POS = 0x20, IND_LEFT_ON = 0x01, IND_RIGHT_ON = 0x02 };
enum { ATTR_BLANK = 8 };

bool ldb_screen(const WIDGET_REC *w) { return w->h.owner && (w->h.owner->flags & SF_LDB); }

void redraw(WIDGET_REC *w, uint16_t bits)
{
    w->widget_flags |= bits;
    if (w->h.owner)
        w->h.owner->flags |= SF_FIELDS_CHANGED;
}

/* The display last drew the element (its attribute lacks BLANK). */
bool displayed(FIELD_REC *e)
{
    auto display = data_cells().field_display;
    return display && !(display(e) & ATTR_BLANK);
}
} // namespace

SHIFT_INFO *widget_shift(const WIDGET_REC *w)
{
    if (!w || !(w->ext_bits & 1))
        return nullptr;
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_SHIFT);
    return b ? ext_data<SHIFT_INFO>(b) : nullptr;
}

void array_mark_scroll_redraw(FIELD_REC *e)
{
    if (!e || ldb_screen(e->widget))
        return;
    ARRAY_INFO *info = elem_array_info(e);
    if (!info) {
        redraw(e->widget, WR_SCROLL_STATE);
        return;
    }
    if (info->flags & AF_NO_INDICATORS)
        return;
    ARRAY_INFO *a = info;
    do {
        redraw(a->widget, WR_SCROLL_BAR);
        a = a->ring_next;
    } while (a != info);
}

static void element_shift_arrows(FIELD_REC *e, SHIFT_INFO *sh)
{
    WIDGET_REC *w = e->widget;
    SCREEN_REC *s = w->h.owner;
    if (sm_option(OPT_IND_OPTIONS, OPT_READ) == 0 || ldb_screen(w) || (s && (s->flags & SCREEN_NO_INDICATORS)) ||
        sh->increment == 0)
        return;
    int index = static_cast<int>(e - w->elements);
    uint8_t &cell = sh->indicators[index];
    bool shown = displayed(e);
    int full = sh->full_length, length = w->elem_length;
    if (cell & IND_LEFT_POS) {
        cell &= static_cast<uint8_t>(~IND_LEFT_ON);
        int n = sh->offset;
        if (element_rtjust(e))
            for (int i = 0; i < full && e->text[i] == ' ' && n > 0; ++i)
                --n;
        if (shown && n > 0)
            cell |= IND_LEFT_ON;
    }
    if (cell & IND_RIGHT_POS) {
        cell &= static_cast<uint8_t>(~IND_RIGHT_ON);
        int n = full - length - sh->offset;
        if (!element_rtjust(e))
            for (int i = full - 1; i >= 0 && e->text[i] == ' ' && n > 0; --i)
                --n;
        if (shown && n > 0)
            cell |= IND_RIGHT_ON;
    }
    redraw(w, WR_SHIFT_ARROWS);
}

void widget_shift_indicator_update(WIDGET_REC *w)
{
    SHIFT_INFO *sh = widget_shift(w);
    if (!sh || ldb_screen(w) || sh->increment == 0)
        return;
    int full = sh->full_length, length = w->elem_length;
    if (length >= full)
        return;
    if (!(sh->options & SHIFT_BAR)) {
        for (int k = 0; k < w->elem_count; ++k) {
            element_shift_arrows(&w->elements[k], sh);
            if (data_cells().field_mark_changed)
                data_cells().field_mark_changed(&w->elements[k]);
        }
        return;
    }
    if (length < 2)
        sh->indicator_pos = 255;
    else {
        int thumb = ((length - 3) * sh->offset + (full - length) / 2) / (full - length);
        sh->indicator_pos = static_cast<uint8_t>(thumb < 0 ? 0 : thumb);
    }
    redraw(w, WR_SHIFT_THUMB);
}
