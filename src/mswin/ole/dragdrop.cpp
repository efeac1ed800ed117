/*
 * dragdrop.cpp - OLE drag and drop of field text: the drop source, the
 * drag started by a press inside a field's selection, and the drop target
 * shared by every field window.
 */
#include "korv/mswin/olewin.h"

#include "dragdrop.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <windowsx.h>

#include "korv/bitop.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "mtextint.h"
#include "mwstate.h"
#include "oleclip.h"
#include "subclass.h"
#include "textsel.h"

namespace {

enum { HANDLED = 0, NOT_HANDLED = 1 };

struct DragState {
    bool dragging = false; /* a drag of ours runs: no second one */
    bool dropping = false; /* a drop is being pasted: its click starts no drag */
    bool moved = false;    /* the mouse left the threshold around the start */
    POINT start{};         /* screen coordinates of the press */
    HWND source = nullptr;
    HWND hit = nullptr;
};
DragState g_drag;

template <class Interface> class Unknown : public Interface {
  public:
    virtual ~Unknown() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface))) {
            *out = this;
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }

  private:
    ULONG refs_ = 0;
};

class DropSource final : public Unknown<IDropSource> {
  public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override
    {
        if (escape)
            return DRAGDROP_S_CANCEL;
        return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

MW_WIDGET *record_of(HWND w)
{
    MW_WIDGET *mw = w ? static_cast<MW_WIDGET *>(GetPropA(w, MW_PROP_RECORD)) : nullptr;
    if (!mw && w)
        if (HWND parent = GetParent(w); parent && GetDlgCtrlID(w) > 0)
            mw = static_cast<MW_WIDGET *>(GetPropA(parent, MW_PROP_RECORD));
    return mw && mw->element && mw->element->field ? mw : nullptr;
}

/* The field of a widget record when it is on the current screen: the
   core's text commands address fields of that screen by index. */
FIELD_REC *current_field(MW_WIDGET *mw)
{
    FIELD_REC *f = mw ? mw->element->field : nullptr;
    if (!f || !f->widget || f->widget->h.owner != model().current_screen)
        return nullptr;
    return f;
}

bool protected_by(FIELD_REC *f, int occurrence, int bit)
{
    return sm_o_bitop(f->field_no, occurrence, BIT_TST, bit) == 1;
}

bool moved_from_start(POINTL pt)
{
    int threshold = mw_state().move_threshold;
    return std::abs(pt.x - g_drag.start.x) > threshold || std::abs(pt.y - g_drag.start.y) > threshold;
}

/* The window under the point, hit-tested as the mouse would: a drop from
   another program moves the mouse under that program's capture, so the
   window last hit-tested here may be any. */
HWND hit_at(POINTL pt)
{
    g_drag.hit = nullptr;
    HWND at = WindowFromPoint(POINT{pt.x, pt.y});
    if (!g_drag.hit)
        g_drag.hit = at;
    return g_drag.hit;
}

class DropTarget final : public Unknown<IDropTarget> {
  public:
    ~DropTarget() override { hold(nullptr); }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *data, DWORD keys, POINTL pt, DWORD *effect) override
    {
        note_moved(pt);
        hold(data);
        *effect = effect_for(held_, keys, pt, *effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD *effect) override
    {
        note_moved(pt);
        *effect = effect_for(held_, keys, pt, *effect);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override
    {
        hold(nullptr);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject *data, DWORD keys, POINTL pt, DWORD *effect) override;

  private:
    static void note_moved(POINTL pt)
    {
        if (g_drag.dragging && moved_from_start(pt))
            g_drag.moved = true;
    }
    void hold(IDataObject *data)
    {
        if (data)
            data->AddRef();
        if (held_)
            held_->Release();
        held_ = data;
    }
    static DWORD effect_for(IDataObject *data, DWORD keys, POINTL pt, DWORD allowed)
    {
        if (!data || !(allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE)))
            return DROPEFFECT_NONE;
        MW_WIDGET *mw = record_of(hit_at(pt));
        FIELD_REC *f = current_field(mw);
        if (!f || mw->kind == PK_GRID_COLUMN || protected_by(f, elem_occurrence(f), N_EPROTECT))
            return DROPEFFECT_NONE;
        return (keys & MK_CONTROL) || !(allowed & DROPEFFECT_MOVE) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    }
    IDataObject *held_ = nullptr;
};

DropTarget *g_target = nullptr;

HRESULT STDMETHODCALLTYPE DropTarget::Drop(IDataObject *data, DWORD keys, POINTL pt, DWORD *effect)
{
    hold(nullptr);
    *effect = effect_for(data, keys, pt, *effect);
    /* a press let go where it started is a click, not a drop */
    if (!data || *effect == DROPEFFECT_NONE || (g_drag.dragging && !moved_from_start(pt))) {
        *effect = DROPEFFECT_NONE;
        return E_FAIL;
    }
    FORMATETC wanted{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&wanted, &medium)) || medium.tymed != TYMED_HGLOBAL) {
        *effect = DROPEFFECT_NONE;
        return E_FAIL;
    }
    HWND w = g_drag.hit;
    MW_WIDGET *mw = record_of(w);
    MW_STATE &s = mw_state();
    s.drop_data = medium.hGlobal;
    s.drop_target = mw->window;
    /* the click places the caret where the text goes */
    POINT at{pt.x, pt.y};
    ScreenToClient(w, &at);
    g_drag.dropping = true;
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    g_drag.dropping = false;
    FIELD_REC *f = current_field(mw);
    if (f)
        sm_pi_text_paste(f->field_no - 1, PASTE_DROP);
    /* the memory goes with the medium: no handle to it is kept */
    s.drop_data = nullptr;
    ReleaseStgMedium(&medium);
    return S_OK;
}

/* The selection as character positions of the window's text, and the
   position under the point, in the same count. */
bool point_in_selection(MW_WIDGET *mw, HWND w, TEXT_SELECTION *ts, LPARAM point)
{
    int start = ts->start_off, end = ts->end_off, at = -1;
    if (MTEXT_STATE *s = mt_state(mw->window)) {
        if (mt_wrapped(s)) {
            start = ts->start_char;
            end = ts->end_char;
        } else {
            start = static_cast<int>(SendMessageA(mw->window, EM_LINEINDEX, static_cast<WPARAM>(ts->start_occ), 0)) +
                    ts->start_off;
            end = static_cast<int>(SendMessageA(mw->window, EM_LINEINDEX, static_cast<WPARAM>(ts->end_occ), 0)) +
                  ts->end_off;
        }
        at = sm_mw_mtext_char_at(mw->window, point);
    } else if (w != mw->window) {
        /* the edit part of a combo box: the press is on it */
        at = LOWORD(SendMessageA(w, EM_CHARFROMPOS, 0, point));
    }
    return at >= start && at < end;
}

HGLOBAL text_memory(const std::string &text)
{
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 2);
    if (g) {
        std::memcpy(GlobalLock(g), text.c_str(), text.size() + 1);
        GlobalUnlock(g);
    }
    return g;
}

/* Runs the drag; true when the text went somewhere. */
bool run_drag(MW_WIDGET *mw, FIELD_REC *f, TEXT_SELECTION *ts, HWND w, LPARAM point)
{
    HGLOBAL memory = text_memory(mw_selection_text(ts));
    IDataObject *data = memory ? mw_text_data_object(memory) : nullptr;
    auto *source = new (std::nothrow) DropSource;
    if (!data || !source) {
        if (data)
            data->Release();
        else if (memory)
            GlobalFree(memory);
        delete source;
        return false;
    }
    source->AddRef();
    int occurrence = (ts->flags & TS_SHARED) ? elem_occurrence(f) + ts->start_occ : elem_occurrence(f);
    DWORD allowed = protected_by(f, occurrence, N_CPROTECT) ? DROPEFFECT_COPY : DROPEFFECT_COPY | DROPEFFECT_MOVE;
    POINT start{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
    ClientToScreen(w, &start);
    g_drag.start = start;
    g_drag.moved = false;
    g_drag.source = w;
    g_drag.dragging = true;
    DWORD effect = DROPEFFECT_NONE;
    HRESULT hr = DoDragDrop(data, source, allowed, &effect);
    bool dropped = hr == DRAGDROP_S_DROP && effect != DROPEFFECT_NONE;
    if (dropped && effect == DROPEFFECT_MOVE && current_field(mw) == f)
        sm_pi_text_delete_selection(f->field_no - 1, 0);
    bool moved = g_drag.moved;
    data->Release();
    source->Release();
    g_drag.source = nullptr;
    g_drag.dragging = false;
    if (!dropped && !moved) {
        /* the press acts as a plain click */
        mw_selection_operation(PO_SELECTION_CLEAR, ts);
        SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, point);
        SendMessageA(w, WM_LBUTTONUP, 0, point);
    }
    return true;
}

} // namespace

extern "C" {

int sm_mw_drag_start(HWND w, LPARAM point)
{
    if (g_drag.dragging || g_drag.dropping || !(mw_state().flags & MWF_OLE))
        return NOT_HANDLED;
    MW_WIDGET *mw = record_of(w);
    FIELD_REC *f = current_field(mw);
    if (!f || (mw->kind != PK_MULTI_LINE && mw->kind != PK_SINGLE_LINE && mw->kind != PK_COMBO_BOX))
        return NOT_HANDLED;
    TEXT_SELECTION ts{};
    ts.element = mw->element;
    if (mw_selection_operation(PO_SELECTION_READ, &ts) != 1 || !point_in_selection(mw, w, &ts, point))
        return NOT_HANDLED;
    return run_drag(mw, f, &ts, w, point) ? HANDLED : NOT_HANDLED;
}

HRESULT sm_mw_drop_register(HWND w)
{
    if (!(mw_state().flags & MWF_OLE))
        return E_FAIL;
    if (!g_target) {
        g_target = new (std::nothrow) DropTarget;
        if (!g_target)
            return E_OUTOFMEMORY;
        g_target->AddRef();
        /* lives while OLE does, whoever else lets go of it */
        CoLockObjectExternal(g_target, TRUE, FALSE);
    }
    return RegisterDragDrop(w, g_target);
}

void sm_mw_droptarget_free(void)
{
    if (!g_target)
        return;
    CoLockObjectExternal(g_target, FALSE, TRUE);
    DropTarget *target = g_target;
    g_target = nullptr;
    target->Release();
}

void sm_mw_set_hit_window(HWND w) { g_drag.hit = w; }

HWND sm_mw_get_hit_window(void) { return g_drag.hit; }

} // extern "C"

void mw_drop_revoke(HWND w)
{
    /* the name OLE keeps a registered window's target under */
    if (GetPropA(w, "OleDropTargetInterface"))
        RevokeDragDrop(w);
}
