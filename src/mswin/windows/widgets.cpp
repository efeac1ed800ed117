/*
 * widgets.cpp - one native control per widget element: an edit control
 * for text, a button, a check box, a list or a drop-down list, a static
 * text; its size from the element's natural size, its text from the core.
 */
#include "widgets.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korv/platformops.h"
#include "screens.h"
#include "subclass.h"

namespace {

enum { EDIT_MARGIN_X = 8, EDIT_MARGIN_Y = 8, BUTTON_MARGIN_X = 16, BUTTON_MARGIN_Y = 10 };
enum { NATURAL_OF_LABEL = 8 };

struct XY {
    void *object;
    int16_t x, y;
};

struct ControlClass {
    const char *name;
    DWORD style;
};

ControlClass class_of(int kind)
{
    const DWORD base = WS_CHILD | WS_TABSTOP;
    switch (kind) {
    case PK_CHECK_BOX: return {"BUTTON", base | BS_CHECKBOX};
    case PK_RADIO_BUTTON: return {"BUTTON", base | BS_RADIOBUTTON};
    case PK_TOGGLE_BUTTON: return {"BUTTON", base | BS_CHECKBOX | BS_PUSHLIKE};
    case PK_PUSH_BUTTON:
    case PK_PICTURE_BUTTON: return {"BUTTON", base | BS_PUSHBUTTON};
    case PK_STATIC_TEXT:
    case PK_PICTURE_LABEL: return {"STATIC", WS_CHILD | SS_LEFT | SS_NOPREFIX};
    case PK_LIST_BOX: return {"LISTBOX", base | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT};
    case PK_MULTI_LINE: return {"EDIT", base | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL};
    case PK_OPTION_MENU: return {"COMBOBOX", base | CBS_DROPDOWNLIST | WS_VSCROLL};
    case PK_COMBO_BOX: return {"COMBOBOX", base | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL};
    default: return {"EDIT", base | WS_BORDER | ES_AUTOHSCROLL};
    }
}

MW_WIDGET *rec(PI_ELEMENT *e) { return e ? static_cast<MW_WIDGET *>(e->platform) : nullptr; }

MW_SCREEN *screen_of(PI_ELEMENT *e) { return e && e->widget ? mw_screen_rec(e->widget->screen) : nullptr; }

HFONT font() { return mw_state().app_font ? mw_state().app_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

SIZE text_size(const char *text)
{
    MW_STATE &s = mw_state();
    HDC dc = s.display_dc ? s.display_dc : GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font());
    SIZE size{};
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_NOPREFIX);
    size.cx = r.right;
    size.cy = r.bottom;
    SelectObject(dc, old);
    if (!s.display_dc)
        ReleaseDC(nullptr, dc);
    return size;
}

/* The window's position in the screen's content coordinates. */
POINT content_position(HWND w, MW_SCREEN *ms)
{
    RECT r;
    GetWindowRect(w, &r);
    POINT p{r.left, r.top};
    ScreenToClient(GetParent(w), &p);
    if (ms) {
        p.x += ms->horizontal_offset;
        p.y += ms->vertical_offset;
    }
    return p;
}

void move_to(HWND w, MW_SCREEN *ms, int x, int y)
{
    int dx = ms ? ms->horizontal_offset : 0, dy = ms ? ms->vertical_offset : 0;
    SetWindowPos(w, nullptr, x - dx, y - dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void set_text(MW_WIDGET *mw, const PI_TEXT_REQ *req)
{
    HWND w = mw->window;
    const char *text = req->text ? req->text : "";
    switch (mw->kind) {
    case PK_LIST_BOX: {
        int row = req->occurrence > 0 ? req->occurrence - 1 : 0;
        while (SendMessageA(w, LB_GETCOUNT, 0, 0) <= row)
            SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
        SendMessageA(w, LB_DELETESTRING, static_cast<WPARAM>(row), 0);
        SendMessageA(w, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
        return;
    }
    case PK_OPTION_MENU: {
        /* The drop-down list shows the field's text as its one row. */
        SendMessageA(w, CB_RESETCONTENT, 0, 0);
        SendMessageA(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendMessageA(w, CB_SETCURSEL, 0, 0);
        return;
    }
    case PK_SINGLE_LINE: {
        /* Only the changed range is replaced, so the caret stays after
           what was typed. */
        size_t length = std::strlen(text);
        size_t first = req->first > 0 ? static_cast<size_t>(req->first) : 0;
        size_t end = req->last >= req->first && req->last >= 0 ? static_cast<size_t>(req->last) + 1 : length;
        if (first > length)
            first = length;
        if (end > length)
            end = length;
        if (end < first)
            end = first;
        std::string part(text + first, end - first);
        SendMessageA(w, EM_SETSEL, first, end);
        SendMessageA(w, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(part.c_str()));
        return;
    }
    default: SetWindowTextA(w, text); return;
    }
}

/* A new window's first contents: the field's text; a button's caption
   without the blanks that place it in a character cell. */
void load(MW_WIDGET *mw)
{
    FIELD_REC *f = mw->element ? mw->element->field : nullptr;
    if (!f || !f->text || mw->kind == PK_LIST_BOX)
        return;
    std::string text = f->text;
    if (mw->kind == PK_PUSH_BUTTON || mw->kind == PK_TOGGLE_BUTTON || mw->kind == PK_CHECK_BOX ||
        mw->kind == PK_RADIO_BUTTON) {
        size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }
    PI_TEXT_REQ req{};
    req.element = mw->element;
    req.text = text.c_str();
    req.last = static_cast<int32_t>(text.size()) - 1;
    set_text(mw, &req);
}

} // namespace

MW_WIDGET *mw_widget_of_window(HWND w) { return w ? static_cast<MW_WIDGET *>(GetPropA(w, MW_PROP_RECORD)) : nullptr; }

extern "C" {

int sm_mw_widget_record_new(PI_ELEMENT *e)
{
    if (!e)
        return PI_NO_RECORD;
    auto *mw = static_cast<MW_WIDGET *>(std::calloc(1, sizeof(MW_WIDGET)));
    if (!mw)
        return PI_NOMEM;
    mw->element = e;
    mw->kind = e->kind;
    e->platform = mw;
    return PI_OK;
}

void sm_mw_widget_record_free(PI_ELEMENT *e)
{
    MW_WIDGET *mw = rec(e);
    if (!mw)
        return;
    if (mw->window && IsWindow(mw->window))
        DestroyWindow(mw->window);
    std::free(mw);
    e->platform = nullptr;
}

int sm_mw_element_window(int kind, PI_ELEMENT *e)
{
    MW_WIDGET *mw = rec(e);
    MW_SCREEN *ms = screen_of(e);
    if (!mw || !ms || !ms->window)
        return PI_NO_RECORD;
    mw->kind = kind;
    ControlClass c = class_of(kind);
    int width = 0, height = 0;
    sm_pi_element_natural_size(e, &width, &height);
    int create_height = kind == PK_OPTION_MENU || kind == PK_COMBO_BOX ? height * 6 : height;
    HWND w = CreateWindowExA(0, c.name, "", c.style, 0, 0, width, create_height, ms->window, nullptr,
                             mw_state().instance, nullptr);
    if (!w)
        return PI_NOMEM;
    SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font()), FALSE);
    mw->window = w;
    mw_subclass_control(w, mw);
    load(mw);
    /* A widget made with its screen shows with it; one made later waits
       for the core's show. */
    if (e->widget && (e->widget->flags & PW_CREATED_WITH_SCREEN) && !sm_pi_element_is_hidden(e))
        ShowWindow(w, SW_SHOWNA);
    return PI_OK;
}

void sm_mw_element_window_destroy(int going, PI_ELEMENT *e)
{
    MW_WIDGET *mw = rec(e);
    if (!mw || !mw->window)
        return;
    if (going)
        mw->flags |= 1;
    HWND w = mw->window;
    mw->window = nullptr;
    DestroyWindow(w);
}

} // extern "C"

int mw_element_operation(int code, int value, void *data)
{
    if (code == PO_NATURAL_SIZE) {
        if (value != NATURAL_OF_ELEMENT)
            return 0;
        auto *r = static_cast<PI_SIZE_REQ *>(data);
        MW_WIDGET *mw = r ? rec(r->element) : nullptr;
        if (!mw || !r->element->field)
            return PI_NO_RECORD;
        const char *text = r->element->field->text ? r->element->field->text : "";
        SIZE t = text_size(*text ? text : "0");
        r->width = static_cast<int16_t>(t.cx + BUTTON_MARGIN_X);
        r->height = static_cast<int16_t>(t.cy + BUTTON_MARGIN_Y);
        return PI_OK;
    }
    if (code == PO_TEXT_EXTENT) {
        auto *r = static_cast<PI_EXTENT_REQ *>(data);
        int cw = 1, ch = 1;
        mw_app_cell(&cw, &ch);
        int chars = r->characters > 0 ? r->characters : 1, lines = r->lines > 0 ? r->lines : 1;
        int mx = EDIT_MARGIN_X, my = EDIT_MARGIN_Y;
        if (value == PK_PUSH_BUTTON || value == PK_TOGGLE_BUTTON) {
            mx = BUTTON_MARGIN_X;
            my = BUTTON_MARGIN_Y;
        } else if (value == PK_STATIC_TEXT) {
            mx = my = 0;
        } else if (value == PK_CHECK_BOX || value == PK_RADIO_BUTTON) {
            mx = GetSystemMetrics(SM_CXMENUCHECK) + 6;
            my = 4;
        }
        /* The extent record carries the pixels back in its two counts. */
        r->characters = chars * cw + mx;
        r->lines = lines * ch + my;
        return PI_OK;
    }
    if (code == PO_IN_PLACE)
        return 0;
    void *object = data;
    if (code == PO_ELEMENT_SIZE || code == PO_ELEMENT_POSITION || code == PO_ELEMENT_MOVE || code == PO_SET_TEXT ||
        code == PO_SET_CHECK)
        object = data ? *static_cast<void **>(data) : nullptr;
    if (code == PO_ELEMENT_RESIZE)
        object = data ? *static_cast<PI_ELEMENT **>(data) : nullptr;
    auto *e = static_cast<PI_ELEMENT *>(object);
    MW_WIDGET *mw = rec(e);
    if (!mw || !mw->window)
        return PI_NO_RECORD;
    HWND w = mw->window;
    MW_SCREEN *ms = screen_of(e);
    switch (code) {
    case PO_ELEMENT_SIZE: {
        RECT r;
        GetWindowRect(w, &r);
        auto *req = static_cast<PI_SIZE_REQ *>(data);
        int height = r.bottom - r.top;
        if (mw->kind == PK_OPTION_MENU || mw->kind == PK_COMBO_BOX) {
            /* the closed box, not the list it drops down */
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            if (GetComboBoxInfo(w, &info))
                height = info.rcButton.bottom + info.rcButton.top;
        }
        req->width = static_cast<int16_t>(r.right - r.left);
        req->height = static_cast<int16_t>(height);
        return PI_OK;
    }
    case PO_ELEMENT_POSITION: {
        POINT p = content_position(w, ms);
        auto *req = static_cast<XY *>(data);
        req->x = static_cast<int16_t>(p.x);
        req->y = static_cast<int16_t>(p.y);
        return PI_OK;
    }
    case PO_ELEMENT_MOVE: {
        auto *req = static_cast<XY *>(data);
        move_to(w, ms, req->x, req->y);
        return PI_OK;
    }
    case PO_SET_TEXT: set_text(mw, static_cast<PI_TEXT_REQ *>(data)); return PI_OK;
    case PO_SET_CHECK:
        if (mw->kind == PK_LIST_BOX)
            SendMessageA(w, LB_SETSEL, value ? TRUE : FALSE,
                          static_cast<LPARAM>(static_cast<PI_CHECK_REQ *>(data)->occurrence - 1));
        else
            SendMessageA(w, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
        return PI_OK;
    case PO_ELEMENT_HIDE: ShowWindow(w, value ? SW_HIDE : SW_SHOWNA); return PI_OK;
    case PO_ELEMENT_SHOW: ShowWindow(w, SW_SHOWNA); return PI_OK;
    case PO_ENABLED_STATE: EnableWindow(w, value ? TRUE : FALSE); return PI_OK;
    case PO_DEFAULT_STATE:
        if (mw->kind == PK_PUSH_BUTTON)
            SendMessageA(w, BM_SETSTYLE, value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        return PI_OK;
    case PO_ELEMENT_RESIZE: {
        int width = 0, height = 0;
        if (sm_pi_element_natural_size(e, &width, &height) == 0)
            SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return PI_OK;
    }
    default: return PI_OK;
    }
}

int mw_length_to_pixels(int vertical, PI_LENGTH_REQ *r)
{
    if (!r)
        return PI_NO_RECORD;
    double value = r->length.value;
    double pixels;
    if (r->length.unit == LU_CHARACTERS) {
        int cw = 0, ch = 0;
        MW_SCREEN *ms = r->screen ? mw_screen_rec(r->screen) : nullptr;
        if (ms) {
            cw = ms->cell_width;
            ch = ms->cell_height;
        } else {
            mw_app_cell(&cw, &ch);
        }
        pixels = value * (vertical ? ch : cw);
    } else if (r->length.unit == LU_INCHES || r->length.unit == LU_MM) {
        HDC dc = GetDC(nullptr);
        int per_inch = GetDeviceCaps(dc, vertical ? LOGPIXELSY : LOGPIXELSX);
        ReleaseDC(nullptr, dc);
        pixels = value * per_inch / (r->length.unit == LU_MM ? 25.4 : 1.0);
    } else {
        return PI_NO_RECORD;
    }
    r->pixels = static_cast<int>(pixels < 0 ? -std::floor(-pixels + 0.5) : std::floor(pixels + 0.5));
    return PI_OK;
}

int mw_focus_set(int, void *request)
{
    auto *r = static_cast<PI_FOCUS_REQ *>(request);
    MW_WIDGET *mw = r ? rec(r->element) : nullptr;
    if (!mw || !mw->window)
        return PI_NOMEM;
    if (GetFocus() != mw->window)
        SetFocus(mw->window);
    if (mw->kind == PK_SINGLE_LINE || mw->kind == PK_MULTI_LINE) {
        int at = r->cursor_column > 0 ? r->cursor_column : 0;
        SendMessageA(mw->window, EM_SETSEL, static_cast<WPARAM>(at), static_cast<LPARAM>(at));
    }
    return PI_OK;
}
