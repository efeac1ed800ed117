/*
 * labels.cpp - the window of a text region: a static text child of its
 * screen's window, sized to its text unless the region gives a size, in
 * the region's own font when it has one.
 */
#include <cstdlib>

#include "korv/platformops.h"
#include "labelfont.h"
#include "screens.h"
#include "subclass.h"
#include "widgets.h"

namespace {

enum { NATURAL_OF_LABEL = 8 };

struct XY {
    void *object;
    int16_t x, y;
};

MW_WIDGET *rec(PI_LABEL *l) { return l ? static_cast<MW_WIDGET *>(l->platform) : nullptr; }

HFONT app_font() { return mw_state().app_font ? mw_state().app_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

HFONT font(MW_WIDGET *mw)
{
    HFONT own = mw_label_font(mw);
    return own ? own : app_font();
}

const char *text_of(PI_LABEL *l) { return l->region && l->region->text ? l->region->text : ""; }

SIZE natural(PI_LABEL *l)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font(rec(l)));
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, *text_of(l) ? text_of(l) : " ", -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return SIZE{r.right, r.bottom};
}

int make_window(PI_LABEL *l)
{
    MW_WIDGET *mw = rec(l);
    MW_SCREEN *ms = mw_screen_rec(l->screen);
    if (!mw || !ms || !ms->window)
        return PI_NO_RECORD;
    SIZE n = natural(l);
    int width = l->width > 0 ? l->width : n.cx, height = l->height > 0 ? l->height : n.cy;
    HWND w = CreateWindowExA(0, "STATIC", text_of(l), WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, width, height,
                             ms->window, nullptr, mw_state().instance, nullptr);
    if (!w)
        return -7;
    SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font(mw)), FALSE);
    mw->window = w;
    mw_subclass_label(w, mw);
    return PI_OK;
}

} // namespace

int mw_label_operation(int code, int value, void *data)
{
    switch (code) {
    case PO_LABEL_RECORD: {
        auto *req = static_cast<PI_LABEL_REQ *>(data);
        if (!req || !req->label)
            return PI_NO_RECORD;
        auto *mw = static_cast<MW_WIDGET *>(std::calloc(1, sizeof(MW_WIDGET)));
        if (!mw)
            return PI_NOMEM;
        mw->label = req->label;
        mw->kind = PK_STATIC_TEXT;
        req->label->platform = mw;
        mw_label_font_take(mw);
        return PI_OK;
    }
    case PO_LABEL_WINDOW: {
        auto *req = static_cast<PI_LABEL_REQ *>(data);
        return req && req->label ? make_window(req->label) : PI_NO_RECORD;
    }
    case PO_NATURAL_SIZE: {
        if (value != NATURAL_OF_LABEL)
            return 0;
        auto *req = static_cast<XY *>(data);
        auto *l = req ? static_cast<PI_LABEL *>(req->object) : nullptr;
        if (!l)
            return PI_NO_RECORD;
        SIZE n = natural(l);
        req->x = static_cast<int16_t>(n.cx);
        req->y = static_cast<int16_t>(n.cy);
        return PI_OK;
    }
    default: break;
    }
    bool xy = code == PO_LABEL_SIZE || code == PO_LABEL_POSITION || code == PO_LABEL_MOVE;
    auto *l = static_cast<PI_LABEL *>(xy ? (data ? static_cast<XY *>(data)->object : nullptr) : data);
    MW_WIDGET *mw = rec(l);
    if (code == PO_LABEL_RECORD_FREE) {
        if (mw) {
            if (mw->window)
                DestroyWindow(mw->window);
            mw_label_font_drop(mw);
            std::free(mw);
            l->platform = nullptr;
        }
        return PI_OK;
    }
    if (!mw || !mw->window)
        return code == PO_LABEL_WINDOW_FREE ? PI_OK : PI_NO_RECORD;
    HWND w = mw->window;
    MW_SCREEN *ms = mw_screen_rec(l->screen);
    int dx = ms ? ms->horizontal_offset : 0, dy = ms ? ms->vertical_offset : 0;
    switch (code) {
    case PO_LABEL_WINDOW_FREE:
        if (!value) {
            mw->window = nullptr;
            DestroyWindow(w);
        }
        return PI_OK;
    case PO_LABEL_SIZE: {
        RECT r;
        GetWindowRect(w, &r);
        auto *req = static_cast<XY *>(data);
        req->x = static_cast<int16_t>(r.right - r.left);
        req->y = static_cast<int16_t>(r.bottom - r.top);
        return PI_OK;
    }
    case PO_LABEL_POSITION: {
        RECT r;
        GetWindowRect(w, &r);
        POINT p{r.left, r.top};
        ScreenToClient(GetParent(w), &p);
        auto *req = static_cast<XY *>(data);
        req->x = static_cast<int16_t>(p.x + dx);
        req->y = static_cast<int16_t>(p.y + dy);
        return PI_OK;
    }
    case PO_LABEL_MOVE: {
        auto *req = static_cast<XY *>(data);
        SetWindowPos(w, nullptr, req->x - dx, req->y - dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(w, SW_SHOWNA);
        return PI_OK;
    }
    case PO_LABEL_UPDATE:
        mw_label_font_take(mw);
        SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font(mw)), FALSE);
        SetWindowTextA(w, text_of(l));
        InvalidateRect(w, nullptr, TRUE);
        return PI_OK;
    default: return PI_OK;
    }
}
