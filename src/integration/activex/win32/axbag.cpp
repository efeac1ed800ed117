/*
 * axbag.cpp - the property bag a control loads from: the widget's stored
 * property texts as items sorted by name, read in the type the control
 * asks; what the control writes lives and dies with the bag.
 */
#include "axcontainer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "comvariant.h"
#include "korv/foundation/smmem.h"
#include "korv/integration/axprops.h"

namespace {
// Serves a widget's stored properties to a control through IPropertyBag. ax_bag_new collects the
// texts of three indexes, sorts them and fixes the number that Read may search. Read converts an
// item to the wanted type and marks it, and ax_bag_unread then hands out the items without a mark.
// Write replaces an item of the same name or appends a new one behind the sorted part, without
// touching the widget's stored texts.
enum { ITEMS_STEP = 64, NAME_MAX_WRITTEN = 32, AX_OBJECT = -1 };
const char SKIPPED_NAMES[] = "_ExtentX\n_ExtentY\n_StockProps\n_Version";

struct AX_PROP_ITEM {
    int16_t kind;   /* AX_ kinds, or AX_OBJECT */
    int16_t read;
    // Name and value are separate malloc blocks, freed by the bag's destructor.
    char *name;
    char *value;
};

char *copy(const char *text)
{
    size_t n = std::strlen(text) + 1;
    auto *out = static_cast<char *>(std::malloc(n));
    if (out)
        std::memcpy(out, text, n);
    return out;
}

int item_compare(const void *a, const void *b)
{
    // Sorting and searching must agree on the order, so both use this comparison.
    return nocase_compare(static_cast<const AX_PROP_ITEM *>(a)->name, static_cast<const AX_PROP_ITEM *>(b)->name, -1);
}
} // namespace

// A bag starts with no references; ax_bag_new takes the first. It deletes itself when the last one
// is released, so a control that keeps a reference can hold the bag beyond the load.
struct AX_PROP_BAG : public IPropertyBag {
    explicit AX_PROP_BAG(WIDGET_REC *w) : widget(w) {}
    virtual ~AX_PROP_BAG()
    {
        for (int i = 0; i < count; ++i) {
            std::free(items[i].name);
            std::free(items[i].value);
        }
        std::free(items);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (IsEqualIID(iid, IID_IPropertyBag) || IsEqualIID(iid, IID_IUnknown)) {
            *out = static_cast<IPropertyBag *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG n = --refs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT *v, IErrorLog *) override
    {
        if (!name || !v)
            return E_POINTER;
        const char *narrow = sm_com_to_narrow(name, 0);
        // The key only borrows the name, since the comparison looks at nothing else.
        AX_PROP_ITEM key{0, 0, const_cast<char *>(narrow ? narrow : ""), nullptr};
        // The search stops at the sorted items. Those that Write appended are in no order and
        // would mislead a binary search, so Read does not find them.
        auto *item = static_cast<AX_PROP_ITEM *>(std::bsearch(&key, items, static_cast<size_t>(sorted),
                                                              sizeof(AX_PROP_ITEM), item_compare));
        if (!item)
            return E_INVALIDARG;
        QPL_VALUE value{};
        value.type = QV_STRING;
        value.v.text = item->value;
        // A control that leaves the type open gets the one that suits the stored kind; colours,
        // dates and plain texts come as BSTR.
        if (V_VT(v) == VT_EMPTY)
            V_VT(v) = item->kind == AX_INT ? VT_INT : item->kind == AX_BOOL ? VT_BOOL : VT_BSTR;
        // A date asked for as a date or a double is read by the user's locale. Asked for in any
        // other type, it goes through the general conversion like the rest.
        if (item->kind == AX_DATE && (V_VT(v) == VT_R8 || V_VT(v) == VT_DATE)) {
            wchar_t *wide = sm_com_to_wide(item->value, 0);
            DATE d = 0;
            if (!wide || FAILED(VarDateFromStr(wide, LOCALE_USER_DEFAULT, 0, &d)))
                return E_FAIL;
            if (V_VT(v) == VT_DATE)
                V_DATE(v) = d;
            else
                V_R8(v) = d;
        } else if (sm_com_value_to_variant(&value, V_VT(v), &V_UI1(v)) != 0) {
            return E_FAIL;
        }
        // Marked only after the conversion worked, so an item whose read failed still counts as
        // unread.
        item->read = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT *v) override
    {
        if (!name || !v)
            return E_POINTER;
        const char *narrow = sm_com_to_narrow(name, 0);
        char key[NAME_MAX_WRITTEN + 1];
        // A name longer than 32 characters is cut, and the cut form is the one compared and kept.
        std::snprintf(key, sizeof key, "%s", narrow ? narrow : "");
        if (std::strstr(SKIPPED_NAMES, key))
            return S_OK;
        int kind;
        // The mask takes off the array and by-reference flags, so an integer passed by reference
        // still counts as AX_INT.
        switch (V_VT(v) & VT_TYPEMASK) {
        case VT_I2: case VT_I4: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8:
        case VT_INT: case VT_UINT: kind = AX_INT; break;
        case VT_DATE: kind = AX_DATE; break;
        case VT_BOOL: kind = AX_BOOL; break;
        case VT_DISPATCH: case VT_UNKNOWN: case VT_SAFEARRAY: case VT_CARRAY: case VT_USERDEFINED:
            kind = AX_OBJECT;
            break;
        default: kind = AX_TEXT;
        }
        VARIANT text;
        VariantInit(&text);
        HRESULT hr;
        try {
            // VARIANT_NOVALUEPROP keeps the conversion from fetching an object's value property to
            // make a text of it.
            hr = VariantChangeType(&text, v, VARIANT_NOVALUEPROP, VT_BSTR);
        } catch (...) {
            hr = DISP_E_EXCEPTION;
        }
        if (FAILED(hr)) {
            VariantClear(&text);
            return E_FAIL;
        }
        // A null BSTR means an empty string in COM, so it is replaced before the conversion.
        const char *value_text = sm_com_to_narrow(V_BSTR(&text) ? V_BSTR(&text) : L"", 0);
        char *value = copy(value_text ? value_text : "");
        VariantClear(&text);
        if (!value)
            return E_FAIL;
        for (int i = 0; i < count; ++i)
            if (std::strcmp(items[i].name, key) == 0) {
                // The name stays, so replacing the value of a loaded item keeps the sorted part in
                // order. Its read mark stays as well.
                std::free(items[i].value);
                items[i].value = value;
                items[i].kind = static_cast<int16_t>(kind);
                return S_OK;
            }
        // When add fails it has not taken the value over, so it is freed here.
        if (!add(kind, key, value)) {
            std::free(value);
            return E_FAIL;
        }
        return S_OK;
    }

    /* A new item taking over the value; false without memory. */
    bool add(int kind, const char *name, char *value)
    {
        if (count == capacity) {
            auto *grown = static_cast<AX_PROP_ITEM *>(
                std::realloc(items, sizeof(AX_PROP_ITEM) * static_cast<size_t>(capacity + ITEMS_STEP)));
            // After a failed realloc the old array is still valid, and items still points to it.
            if (!grown)
                return false;
            items = grown;
            capacity += ITEMS_STEP;
        }
        char *n = copy(name);
        if (!n)
            return false;
        items[count++] = AX_PROP_ITEM{static_cast<int16_t>(kind), 0, n, value};
        return true;
    }

    ULONG refs = 0;
    WIDGET_REC *widget;
    AX_PROP_ITEM *items = nullptr;
    int count = 0, capacity = 0;
    int sorted = 0; /* items a Read searches: the loaded ones */
};

AX_PROP_BAG *ax_bag_new(WIDGET_REC *widget)
{
    auto *bag = new (std::nothrow) AX_PROP_BAG(widget);
    if (!bag)
        return nullptr;
    bag->AddRef();
    struct Collect {
        static int visit(int kind, const char *name, const char *value, void *data)
        {
            // A text without an equals sign has no value to load and is left out.
            if (!value)
                return 0;
            auto *b = static_cast<AX_PROP_BAG *>(data);
            char *v = copy(value);
            // Without memory only this item is lost and the walk goes on; freeing a null pointer
            // does nothing.
            if (!v || !b->add(kind, name, v))
                std::free(v);
            return 0;
        }
    };
    for (int index : {AX_PROPS_NAMED, AX_PROPS_MORE, AX_PROPS_LAST})
        sm_ax_prop_texts(widget, index, Collect::visit, bag);
    if (bag->count > 1)
        std::qsort(bag->items, static_cast<size_t>(bag->count), sizeof(AX_PROP_ITEM), item_compare);
    // Set once, after the sort: whatever Write appends later lies behind this mark.
    bag->sorted = bag->count;
    return bag;
}

// Adds no reference. It is the same object under its interface, so one Release gives up what
// ax_bag_new returned.
IPropertyBag *ax_bag_interface(AX_PROP_BAG *bag) { return bag; }

int ax_bag_count(AX_PROP_BAG *bag) { return bag ? bag->count : 0; }

// Goes over the loaded items only and needs a bag that is still referenced. A loaded item can have
// the object kind when Write has replaced it.
void ax_bag_unread(AX_PROP_BAG *bag, void (*function)(const char *name, const char *value, void *data), void *data)
{
    for (int i = 0; i < bag->sorted; ++i)
        if (!bag->items[i].read && bag->items[i].kind != AX_OBJECT)
            function(bag->items[i].name, bag->items[i].value, data);
}
