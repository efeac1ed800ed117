/*
 * oleclip.cpp - the data object put on the OLE clipboard and its format
 * enumerator.
 */
#include "korv/mswin/olewin.h"

#include "oleclip.h"

#include <cstring>
#include <new>
#include <string>

#include "mwstate.h"

namespace {

enum { NO_TEXT = -10 };

// Takes whichever separator comes last, so "a\b/c.exe" gives "c.exe" and a name without one comes
// back whole. The answer points into the argument, so it lives only as long as that string.
const char *base_name(const char *name)
{
    const char *back = std::strrchr(name, '\\'), *slash = std::strrchr(name, '/');
    const char *last = back > slash ? back : slash;
    return last ? last + 1 : name;
}

// Declared ahead because each class uses the other; the enumerator's members that touch its owner
// are defined after DataObject.
class DataObject;

class FormatEnum final : public IEnumFORMATETC {
  public:
    FormatEnum(DataObject *owner, ULONG index);
    ~FormatEnum();
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumFORMATETC)) {
            *out = this;
            AddRef();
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
    HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC *formats, ULONG *fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        index_ = 0;
        return S_OK;
    }
    // The copy starts at the present position, not at the first format, and takes its own
    // reference on the data object through the constructor.
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC **out) override
    {
        *out = new (std::nothrow) FormatEnum(owner_, index_);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

  private:
    // Starts at one: EnumFormatEtc and Clone hand a new enumerator straight to their caller, who
    // owns that reference.
    ULONG refs_ = 1;
    ULONG index_;
    DataObject *owner_;
};

// Entry i of formats describes entry i of media. The object owns the memory blocks until its last
// Release, and enumerators and handed-out media hold references that keep it alive.
class DataObject final : public IDataObject {
  public:
    // Enough for "Link" and CF_TEXT. Nothing in add checks this bound, so it must grow before
    // another format is added to the same object.
    enum { MAX_FORMATS = 2 };
    FORMATETC formats[MAX_FORMATS]{};
    STGMEDIUM media[MAX_FORMATS]{};
    ULONG count = 0;

    // Takes over the memory: with a null pUnkForRelease, ReleaseStgMedium frees the block itself
    // when the object dies. Formats are listed in the order they are added.
    void add(CLIPFORMAT format, HGLOBAL memory)
    {
        formats[count] = FORMATETC{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        media[count].tymed = TYMED_HGLOBAL;
        media[count].hGlobal = memory;
        media[count].pUnkForRelease = nullptr;
        ++count;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG n = --refs_;
        if (n == 0) {
            for (ULONG i = 0; i < count; ++i)
                ReleaseStgMedium(&media[i]);
            delete this;
        }
        return n;
    }
    // Index of the first format that fits, or -1, also for a null request. The tymed field is a
    // bit mask, so a request for several media matches if TYMED_HGLOBAL is among them; device and
    // lindex are not compared.
    int find(const FORMATETC *wanted) const
    {
        for (ULONG i = 0; wanted && i < count; ++i)
            if (formats[i].cfFormat == wanted->cfFormat && (formats[i].tymed & wanted->tymed) &&
                formats[i].dwAspect == wanted->dwAspect)
                return static_cast<int>(i);
        return -1;
    }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC *wanted, STGMEDIUM *medium) override
    {
        int i = find(wanted);
        if (i < 0 || !medium)
            return DV_E_FORMATETC;
        /* the caller's release lets go of this object, not of the memory */
        AddRef();
        *medium = media[i];
        // ReleaseStgMedium on the receiver's side calls Release here instead of freeing the block,
        // which balances the AddRef above. Left null, the block would be freed once by the
        // receiver and again by this object.
        medium->pUnkForRelease = this;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override { return DV_E_FORMATETC; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *wanted) override { return find(wanted) >= 0 ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *out) override
    {
        if (out)
            out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC **out) override
    {
        if (direction == DATADIR_SET)
            return S_FALSE;
        *out = new (std::nothrow) FormatEnum(this, 0);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_NOCONNECTION; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override { return OLE_E_ADVISENOTSUPPORTED; }

  private:
    // Starts at zero, unlike the enumerator's count: whoever makes the object must call AddRef
    // before passing it on, or the first Release would wrap the count and never delete it.
    ULONG refs_ = 0;
};

/* The enumerator keeps its data object alive while it walks it. */
FormatEnum::FormatEnum(DataObject *owner, ULONG index) : index_(index), owner_(owner) { owner_->AddRef(); }
// May drop the last reference and so destroy the data object with its memory.
FormatEnum::~FormatEnum() { owner_->Release(); }

HRESULT STDMETHODCALLTYPE FormatEnum::Next(ULONG count, FORMATETC *formats, ULONG *fetched)
{
    if (index_ >= owner_->count)
        return S_FALSE;
    // The count delivered may go unreported only when one format is asked for, since S_OK then
    // already means exactly one.
    if (count != 1 && !fetched)
        return E_UNEXPECTED;
    ULONG n = 0;
    for (; n < count && index_ < owner_->count; ++n)
        formats[n] = owner_->formats[index_++];
    if (fetched)
        *fetched = n;
    return S_OK;
}

// Builds the three strings of a DDE link, each with its terminator, and one more zero to close the
// list. Application "C:\bin\app.exe", screen "forms\main.frm" and field "name" give "app.exe",
// "main.frm" and "name" in 8 + 9 + 5 + 1 = 23 bytes. Null when the allocation fails.
HGLOBAL link_memory(const char *screen, const char *field)
{
    const char *app = mw_state().app_name ? base_name(mw_state().app_name) : "";
    std::string data;
    for (const char *t : {app, base_name(screen), field}) {
        data += t;
        data += '\0';
    }
    data += '\0';
    // Clipboard memory has to be moveable, hence the lock around the copy.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, data.size());
    if (g) {
        std::memcpy(GlobalLock(g), data.data(), data.size());
        GlobalUnlock(g);
    }
    return g;
}

} // namespace

// Also null for null text. Once an object is returned it owns the text, and the caller's Release
// may free it.
IDataObject *mw_text_data_object(HGLOBAL text)
{
    auto *object = text ? new (std::nothrow) DataObject : nullptr;
    if (!object)
        return nullptr;
    object->add(CF_TEXT, text);
    object->AddRef();
    return object;
}

extern "C" {

int sm_mw_clip_put_text(HGLOBAL text, const char *screen_name, const char *field_name)
{
    if (!text)
        return 1;
    auto *object = new (std::nothrow) DataObject;
    // Made only when the object exists, so the failure path below has just the text to free. If
    // the link cannot be allocated, the text still goes out alone.
    HGLOBAL link = object && screen_name && field_name && *field_name ? link_memory(screen_name, field_name) : nullptr;
    if (!object) {
        GlobalFree(text);
        return 1;
    }
    // Added before the text, so a program walking the formats meets the link first. Registering
    // the same name gives the same format number in every program.
    if (link)
        object->add(static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Link")), link);
    object->add(CF_TEXT, text);
    object->AddRef();
    HRESULT hr = OleSetClipboard(object);
    /* the clipboard holds its own reference; on failure the memory goes
       with the object */
    object->Release();
    return SUCCEEDED(hr) ? 0 : 1;
}

void sm_mw_ole_clip_flush(void)
{
    // Flushing makes the clipboard keep rendered data and let go of the data object.
    if (mw_state().flags & MWF_OLE)
        OleFlushClipboard();
}

} // extern "C"

int mw_ole_clip_text(std::string *text)
{
    IDataObject *clip = nullptr;
    if (FAILED(OleGetClipboard(&clip)) || !clip)
        return NO_TEXT;
    FORMATETC wanted{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    HRESULT hr = clip->GetData(&wanted, &medium);
    // The medium carries its own release information, so its memory stays valid after the
    // clipboard object is let go; for a DataObject, pUnkForRelease holds the reference.
    clip->Release();
    if (FAILED(hr))
        return NO_TEXT;
    const char *p = static_cast<const char *>(GlobalLock(medium.hGlobal));
    int answer = NO_TEXT;
    if (p) {
        SIZE_T size = GlobalSize(medium.hGlobal);
        // The block comes from any program and may lack a terminator, so the search stops at its
        // size.
        text->assign(p, strnlen(p, size));
        GlobalUnlock(medium.hGlobal);
        answer = 0;
    }
    // Comes after the copy and the unlock, because it may free the block. If the lock failed, the
    // text is left untouched and the answer stays NO_TEXT.
    ReleaseStgMedium(&medium);
    return answer;
}
