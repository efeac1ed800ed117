/*
 * droppeer.cpp - the peer's drag of a text onto a point of the screen:
 * an OLE drag whose source lets go after a few turns of the drag loop, so
 * the program under the point gets an enter, a move and a drop.
 *
 *   korv_dde_peer drop <out> X Y TEXT [ctrl]
 *     writes "drop <hresult> <effect>" (hex, decimal) into <out>; with
 *     ctrl the Ctrl key is held for the whole drag.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "droppeer.h"

namespace {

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
    ULONG refs_ = 1;
};

class TextData final : public Unknown<IDataObject> {
  public:
    explicit TextData(std::string text) : text_(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC *wanted, STGMEDIUM *medium) override
    {
        if (QueryGetData(wanted) != S_OK)
            return DV_E_FORMATETC;
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, text_.size() + 1);
        if (!g)
            return E_OUTOFMEMORY;
        std::memcpy(GlobalLock(g), text_.c_str(), text_.size() + 1);
        GlobalUnlock(g);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = g;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *wanted) override
    {
        return wanted && wanted->cfFormat == CF_TEXT && (wanted->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_NOCONNECTION; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override { return OLE_E_ADVISENOTSUPPORTED; }

  private:
    std::string text_;
};

/* Goes on for a few checks (the loop's timer runs them every 50 ms), so
   the target sees an enter and moves before the drop. */
class LateDrop final : public Unknown<IDropSource> {
  public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override
    {
        if (escape)
            return DRAGDROP_S_CANCEL;
        return ++checks_ < 6 ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

  private:
    int checks_ = 0;
};

void hold_control(bool down)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

} // namespace

int peer_drop(const char *path, int x, int y, const std::string &text, bool control)
{
    FILE *out = std::fopen(path, "w");
    if (!out)
        return 1;
    if (FAILED(OleInitialize(nullptr))) {
        std::fputs("no ole\n", out);
        std::fclose(out);
        return 2;
    }
    /* the drag loop takes the point of each of its messages */
    SetCursorPos(x, y);
    if (control)
        hold_control(true);
    auto *data = new TextData(text);
    auto *source = new LateDrop;
    DWORD effect = DROPEFFECT_NONE;
    HRESULT hr = DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    if (control)
        hold_control(false);
    std::fprintf(out, "drop %08lx %lu\n", static_cast<unsigned long>(hr), static_cast<unsigned long>(effect));
    source->Release();
    data->Release();
    OleUninitialize();
    std::fclose(out);
    return 0;
}
