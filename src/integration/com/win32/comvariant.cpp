/*
 * comvariant.cpp - calculator values into VARIANTs and results into texts.
 */
#include "comvariant.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "korv/com.h"
#include "korv/foundation/smmem.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model/arrays.h"
#include "korv/model/numbers.h"

namespace {
/* The start of a VARIANT's data union. */
void *variant_data(VARIANT *v) { return &V_UI1(v); }

bool is_text(uint32_t type) { return type & (QV_TEXT | QV_STRING); }

/* The IDispatch of an object id, one reference taken. */
int object_dispatch(const QPL_VALUE &value, IDispatch **out)
{
    *out = nullptr;
    HRESULT hr = sm_com_QueryInterface(com_value_object_id(value), &IID_IDispatch, reinterpret_cast<void **>(out));
    return SUCCEEDED(hr) && *out ? 0 : SM_MISMATCH_MSG;
}

// An object fits only VT_DISPATCH, and VT_DISPATCH takes only an object; both mismatches are
// turned away before a number is read.
int store_integer(const QPL_VALUE &value, VARTYPE type, void *data)
{
    int64_t n = 0;
    if (value.type & QV_OBJECT) {
        if (type != VT_DISPATCH)
            return SM_MISMATCH_MSG;
        return object_dispatch(value, static_cast<IDispatch **>(data));
    }
    if (type == VT_DISPATCH)
        return SM_MISMATCH_MSG;
    if (int rc = com_value_int(value, &n))
        return rc;
    switch (type) {
    // VARIANT_TRUE is -1, not 1, so n itself must not be stored.
    case VT_BOOL: *static_cast<VARIANT_BOOL *>(data) = n ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_I1:
    case VT_UI1: *static_cast<uint8_t *>(data) = static_cast<uint8_t>(n); break;
    // Narrow targets keep the low bits without a range check: 70000 in a VT_I2 becomes 70000 -
    // 65536 = 4464.
    case VT_I2:
    case VT_UI2: *static_cast<uint16_t *>(data) = static_cast<uint16_t>(n); break;
    default: *static_cast<uint32_t *>(data) = static_cast<uint32_t>(n); break;
    }
    return 0;
}

int store_text(const QPL_VALUE &value, VARTYPE type, void *data)
{
    std::string text;
    if (int rc = com_value_text(value, text))
        return rc;
    // This copy comes from CoTaskMemAlloc and so has to be freed with CoTaskMemFree, unlike the
    // BSTR below.
    if (type == VT_LPSTR) {
        char *copy = static_cast<char *>(CoTaskMemAlloc(text.size() + 1));
        if (!copy)
            return SM_MALLOC_MSG;
        std::memcpy(copy, text.c_str(), text.size() + 1);
        *static_cast<char **>(data) = copy;
        return 0;
    }
    BSTR *slot = static_cast<BSTR *>(data);
    // The old string is freed first, so the slot must come in as null or as a BSTR that may be
    // freed. It is nulled at once, so a failed conversion leaves no dangling pointer.
    SysFreeString(*slot);
    *slot = nullptr;
    // The wide text is only borrowed from the shared buffer; SysAllocString makes the copy the
    // slot owns.
    const wchar_t *wide = sm_com_to_wide(text.c_str(), static_cast<int>(text.size()));
    if (!wide)
        return SM_MALLOC_MSG;
    *slot = SysAllocString(wide);
    return *slot ? 0 : SM_MALLOC_MSG;
}
/* A reference that names a whole field array (no occurrence of its own). */
bool names_array(const QPL_VALUE &value)
{
    // An index above 0 picks one occurrence, so such a reference counts as a single field.
    // Otherwise the field must have room for at least two occurrences.
    PARSED_REF *parsed = value.v.ref;
    if (!parsed || parsed->index > 0)
        return false;
    DATA_REF ref{};
    bool array = dataref_from_parsed(parsed, &ref, 0, DR_READ) && dataref_max_occurs(&ref) >= 2;
    dataref_release(&ref, 0);
    return array;
}

/* The text of the referenced occurrence. */
std::string ref_text(DATA_REF &ref)
{
    // One byte more than the length leaves room for the NUL. Returning c_str() cuts the string at
    // the first NUL, so the padding does not become part of the text.
    std::string buffer(static_cast<size_t>(ref.length > 0 ? ref.length : 0) + 1, '\0');
    if (dataref_copy_text(buffer.data(), &ref) < 0)
        buffer[0] = 0;
    return buffer.c_str();
}

/* Fills a one-dimensional array: one element per occurrence holding data
   of a field array, else one element (every element for a plain value). */
int fill_array(const QPL_VALUE &value, VARTYPE element, SAFEARRAY **slot)
{
    bool is_ref = value.type & QV_REF;
    DATA_REF ref{};
    if (is_ref && !dataref_from_parsed(value.v.ref, &ref, 0, DR_WRITE)) {
        dataref_release(&ref, 0);
        return SM_FNUM_MSG;
    }
    bool array = is_ref && names_array(value);
    LONG count = array ? dataref_num_occurs(&ref) : 1;
    if (count < 0)
        count = 0;
    if (!*slot) {
        *slot = SafeArrayCreateVector(element, 0, static_cast<ULONG>(count));
    } else if (is_ref) {
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(*slot, 1, &lower);
        SafeArrayGetUBound(*slot, 1, &upper);
        // An existing array is resized to the field but keeps its lower bound. The empty one from
        // sm_com_arg_variant has bounds 1 to 0, size 0 - 1 + 1 = 0; with three occurrences holding
        // data it becomes 1 to 3.
        if (upper - lower + 1 != count) {
            SAFEARRAYBOUND bound{static_cast<ULONG>(count), lower};
            if (FAILED(SafeArrayRedim(*slot, &bound))) {
                // When the resize is refused, the array's own size sets the number of elements.
                SafeArrayGetUBound(*slot, 1, &upper);
                count = upper - lower + 1;
            }
        }
    }
    if (!*slot) {
        dataref_release(&ref, 0);
        return SM_MALLOC_MSG;
    }
    // The bounds are read again because the array may just have been created or resized.
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(*slot, 1, &lower);
    SafeArrayGetUBound(*slot, 1, &upper);
    LONG elements = upper - lower + 1;
    if (is_ref && count < elements)
        elements = count;
    char *base = nullptr;
    if (FAILED(SafeArrayAccessData(*slot, reinterpret_cast<void **>(&base)))) {
        dataref_release(&ref, 0);
        return SM_MALLOC_MSG;
    }
    // Elements lie one after the other in the locked data, so the offset is i times this size,
    // whatever the lower bound.
    UINT size = SafeArrayGetElemsize(*slot);
    int rc = 0;
    for (LONG i = 0; i < elements && rc == 0; ++i) {
        if (!is_ref) {
            rc = sm_com_value_to_variant(&value, element, base + static_cast<size_t>(i) * size);
            continue;
        }
        // Occurrences count from 1, so element 0 takes occurrence 1.
        if (array && !dataref_set_occurrence(&ref, i + 1, DR_WRITE)) {
            rc = SM_FNUM_MSG;
            break;
        }
        // t only borrows these characters, so text must outlive the conversion below.
        std::string text = ref_text(ref);
        QPL_VALUE t{};
        t.type = QV_STRING;
        t.v.text = text.data();
        rc = sm_com_value_to_variant(&t, element, base + static_cast<size_t>(i) * size);
    }
    // Each exit after the lock passes here; an array left locked could be neither resized nor
    // destroyed.
    SafeArrayUnaccessData(*slot);
    dataref_release(&ref, 0);
    return rc;
}

/* One element of a result into the referenced occurrence. */
int store_element(VARTYPE type, void *data, DATA_REF *ref)
{
    if (type & VT_BYREF) {
        data = *static_cast<void **>(data);
        type = static_cast<VARTYPE>(type & ~VT_BYREF);
        if (!data)
            return SM_MISMATCH_MSG;
    }
    switch (type) {
    case VT_VARIANT: {
        auto *v = static_cast<VARIANT *>(data);
        // A nested VARIANT names its own type, so it goes back through sm_com_variant_to_field,
        // which also takes an array inside it.
        return sm_com_variant_to_field(V_VT(v), variant_data(v), ref);
    }
    case VT_I2: return dataref_store_int(ref, *static_cast<int16_t *>(data)) < 0 ? SM_FNUM_MSG : 0;
    case VT_UI2: return dataref_store_int(ref, *static_cast<uint16_t *>(data)) < 0 ? SM_FNUM_MSG : 0;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: return dataref_store_int(ref, *static_cast<int32_t *>(data)) < 0 ? SM_FNUM_MSG : 0;
    case VT_R4: return dataref_store_double(ref, *static_cast<float *>(data), nullptr) < 0 ? SM_FNUM_MSG : 0;
    case VT_R8: return dataref_store_double(ref, *static_cast<double *>(data), nullptr) < 0 ? SM_FNUM_MSG : 0;
    // VARIANT_TRUE would read as -1; the field gets 1 or 0.
    case VT_BOOL: return dataref_store_int(ref, *static_cast<VARIANT_BOOL *>(data) ? 1 : 0) < 0 ? SM_FNUM_MSG : 0;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        int id = 0;
        // The field receives the object id of the wrapped interface. A failed wrap stores 0 and is
        // not reported as an error.
        if (sm_com_wrap_interface(*static_cast<IUnknown **>(data), &id) != 0)
            id = 0;
        return dataref_store_int(ref, id) < 0 ? SM_FNUM_MSG : 0;
    }
    case VT_BSTR: {
        BSTR b = *static_cast<BSTR *>(data);
        const char *narrow = sm_com_to_narrow(b ? b : L"", b ? static_cast<int>(SysStringLen(b)) : 0);
        return dataref_store(ref, narrow ? narrow : "") < 0 ? SM_FNUM_MSG : 0;
    }
    default: {
        // Types without a direct store go through a local VARIANT that VariantChangeType turns
        // into text, so a VT_DATE arrives as date text. Types not listed, VT_EMPTY and VT_NULL
        // among them, are a mismatch.
        VARIANT v, text;
        VariantInit(&v);
        VariantInit(&text);
        V_VT(&v) = type;
        UINT size = 0;
        switch (type) {
        case VT_I1:
        case VT_UI1: size = 1; break;
        case VT_ERROR:
        case VT_DATE:
        case VT_CY:
        case VT_I8:
        case VT_UI8: size = 8; break;
        default: return SM_MISMATCH_MSG;
        }
        std::memcpy(variant_data(&v), data, size);
        if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR)))
            return SM_MISMATCH_MSG;
        const char *narrow = sm_com_to_narrow(V_BSTR(&text) ? V_BSTR(&text) : L"", 0);
        int rc = dataref_store(ref, narrow ? narrow : "") < 0 ? SM_FNUM_MSG : 0;
        VariantClear(&text);
        return rc;
    }
    }
}
} // namespace

int sm_com_variant_to_field(VARTYPE type, void *data, DATA_REF *ref)
{
    if (!ref)
        return SM_FNUM_MSG;
    if (type & VT_BYREF) {
        data = *static_cast<void **>(data);
        type = static_cast<VARTYPE>(type & ~VT_BYREF);
        if (!data)
            return SM_FNUM_MSG;
    }
    if (!(type & VT_ARRAY))
        return store_element(type, data, ref);
    SAFEARRAY *sa = *static_cast<SAFEARRAY **>(data);
    // A null array counts as success and leaves the field as it was.
    if (!sa)
        return 0;
    VARTYPE element = static_cast<VARTYPE>(type & ~VT_ARRAY);
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(sa, 1, &lower);
    SafeArrayGetUBound(sa, 1, &upper);
    LONG count = upper - lower + 1;
    bool array = dataref_max_occurs(ref) >= 2;
    if (array) {
        // The field is cleared before the fill. Selecting occurrence 1 here is what lets the loop
        // below skip the selection for i = 0.
        if (!dataref_set_occurrence(ref, 1, DR_WRITE) || dataref_clear(ref, 1) < 0)
            return SM_FNUM_MSG;
    } else if (count > 1) {
        // A single field takes one element at most; a longer array is refused before anything is
        // stored.
        return SM_FNUM_MSG;
    }
    char *base = nullptr;
    if (FAILED(SafeArrayAccessData(sa, reinterpret_cast<void **>(&base))))
        return SM_MALLOC_MSG;
    UINT size = SafeArrayGetElemsize(sa);
    int rc = 0;
    for (LONG i = 0; i < count; ++i) {
        if (i > 0 && !dataref_set_occurrence(ref, i + 1, DR_WRITE)) {
            rc = SM_FNUM_MSG;
            break;
        }
        int one = store_element(element, base + static_cast<size_t>(i) * size, ref);
        // A field error stops the fill. Any other error, such as an element of an unsupported
        // type, is kept as the result while the remaining elements are still stored.
        if (one == SM_FNUM_MSG) {
            rc = one;
            break;
        }
        if (one != 0)
            rc = one;
    }
    SafeArrayUnaccessData(sa);
    return rc;
}

// Writes the value at data in the form type asks for, peeling one layer at a time: VT_BYREF,
// array, field reference, VARIANT, then the plain types. Field references and VARIANTs end in a
// call to itself with a simpler value or type.
int sm_com_value_to_variant(const QPL_VALUE *value, VARTYPE type, void *data)
{
    if (!value)
        return SM_MISMATCH_MSG;
    if (type & VT_BYREF) {
        data = *static_cast<void **>(data);
        type = static_cast<VARTYPE>(type & ~VT_BYREF);
    }
    if (type & VT_ARRAY)
        return fill_array(*value, static_cast<VARTYPE>(type & ~VT_ARRAY), static_cast<SAFEARRAY **>(data));
    if (value->type & QV_REF) {
        DATA_REF ref{};
        if (!dataref_from_parsed(value->v.ref, &ref, 0, DR_WRITE)) {
            dataref_release(&ref, 0);
            return SM_FNUM_MSG;
        }
        // The field is read as text and released before the conversion, which then works on a
        // plain string.
        std::string text = ref_text(ref);
        dataref_release(&ref, 0);
        QPL_VALUE t{};
        t.type = QV_STRING;
        t.v.text = text.data();
        return sm_com_value_to_variant(&t, type, data);
    }
    if (type == VT_VARIANT) {
        auto *v = static_cast<VARIANT *>(data);
        // The first match wins, so text comes before numbers. An integer becomes VT_I4 here, even
        // where sm_com_arg_type would pick VT_I2.
        VARTYPE chosen = is_text(value->type)         ? VT_BSTR
                         : (value->type & QV_REAL)    ? VT_R8
                         : (value->type & QV_OBJECT)  ? VT_DISPATCH
                         : (value->type & (QV_INT | QV_BOOL)) ? VT_I4
                                                              : VT_EMPTY;
        if (chosen == VT_EMPTY)
            return SM_MISMATCH_MSG;
        V_VT(v) = chosen;
        return sm_com_value_to_variant(value, chosen, variant_data(v));
    }
    if ((value->type & QV_OBJECT) && type != VT_DISPATCH)
        return SM_MISMATCH_MSG;
    switch (type) {
    case VT_I2:
    case VT_I4:
    case VT_DISPATCH:
    case VT_BOOL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: return store_integer(*value, type, data);
    case VT_R4:
    case VT_R8: {
        double d = 0;
        if (int rc = com_value_real(*value, &d))
            return rc;
        if (type == VT_R4)
            *static_cast<float *>(data) = static_cast<float>(d);
        else
            *static_cast<double *>(data) = d;
        return 0;
    }
    case VT_BSTR:
    case VT_LPSTR: return store_text(*value, type, data);
    case VT_I8:
    case VT_UI8: {
        int64_t n = 0;
        if (int rc = com_value_int(*value, &n))
            return rc;
        *static_cast<int64_t *>(data) = n;
        return 0;
    }
    default: return SM_MISMATCH_MSG;
    }
}

VARTYPE sm_com_arg_type(const QPL_VALUE *value, const MEMBER_PARAM *param)
{
    if (param) {
        bool out = param->flags & PARAMFLAG_FOUT;
        VARTYPE declared = param->type;
        // A declared type is used as it stands, with VT_BYREF added for an out parameter: VT_I4
        // becomes VT_BYREF | VT_I4. An in-only VT_VARIANT or a type of 0 leaves the choice to the
        // value below.
        if (!(declared == VT_VARIANT && !out) && declared != 0)
            return static_cast<VARTYPE>(out ? declared | VT_BYREF : declared);
    }
    if (!value)
        return VT_ERROR;
    if (value->type & QV_REAL)
        return VT_R8;
    if (value->type & QV_BOOL)
        return VT_BOOL;
    // 32767 goes as VT_I2 and 32768 as VT_I4; -32768 would fit 16 bits but also goes as VT_I4.
    if (value->type & QV_INT)
        return value->v.integer >= -32767 && value->v.integer <= 32767 ? VT_I2 : VT_I4;
    if (value->type & QV_OBJECT)
        return VT_BYREF | VT_DISPATCH;
    if (value->type & QV_REF) {
        VARTYPE t = names_array(*value) ? static_cast<VARTYPE>(VT_ARRAY | VT_BSTR) : static_cast<VARTYPE>(VT_BSTR);
        return static_cast<VARTYPE>(t | VT_BYREF);
    }
    return VT_BSTR;
}

// Builds one argument of a call. A by-reference argument points into a cell owned by cells, so
// cells must live until the call is over and its results have been read.
int sm_com_arg_variant(const QPL_VALUE *value, const MEMBER_PARAM *param, VARIANT *out, ComCells &cells)
{
    VariantInit(out);
    if (!value) {
        // This is how OLE Automation marks an optional argument that was left out.
        V_VT(out) = VT_ERROR;
        V_ERROR(out) = DISP_E_PARAMNOTFOUND;
        return 0;
    }
    VARTYPE type = sm_com_arg_type(value, param);
    if (type & VT_BYREF) {
        try {
            // Each cell is allocated on its own, so out keeps pointing at it when the vector
            // grows.
            cells.cells.push_back(std::make_unique<VARIANT>());
        } catch (...) {
            return SM_MALLOC_MSG;
        }
        VARIANT *cell = cells.cells.back().get();
        VariantInit(cell);
        VARTYPE base = static_cast<VARTYPE>(type & ~VT_BYREF);
        V_VT(out) = type;
        if (base == VT_VARIANT) {
            V_VARIANTREF(out) = cell;
        } else {
            // The cell carries the type without VT_BYREF while out points straight at its data;
            // for VT_VARIANT above, out points at the whole cell.
            V_VT(cell) = base;
            V_BYREF(out) = variant_data(cell);
        }
        if (base & VT_ARRAY) {
            // An empty array with lower bound 1 gives the called member a real SAFEARRAY to work
            // on; fill_array resizes it for a field reference.
            V_ARRAY(cell) = SafeArrayCreateVector(static_cast<VARTYPE>(base & ~VT_ARRAY), 1, 0);
            if (!V_ARRAY(cell))
                return SM_MALLOC_MSG;
        }
        // An out-only parameter sends no input; the typed cell is enough to receive the result.
        if (param && (param->flags & (PARAMFLAG_FIN | PARAMFLAG_FOUT)) == PARAMFLAG_FOUT)
            return 0;
        // type still has VT_BYREF, so the address of the pointer is passed, and
        // sm_com_value_to_variant follows it into the cell.
        return sm_com_value_to_variant(value, type, &V_BYREF(out));
    }
    V_VT(out) = type;
    if (type & VT_ARRAY) {
        V_ARRAY(out) = SafeArrayCreateVector(static_cast<VARTYPE>(type & ~VT_ARRAY), 1, 0);
        if (!V_ARRAY(out)) {
            V_VT(out) = VT_EMPTY;
            return SM_MALLOC_MSG;
        }
    }
    int rc = sm_com_value_to_variant(value, type, variant_data(out));
    // The type is reset so that a later VariantClear does not try to free data that was never
    // stored.
    if (rc != 0)
        V_VT(out) = VT_EMPTY;
    return rc;
}

// The text returned lies in a shared buffer and must be copied to be kept. The conversion to text
// is done in place, so value may come back as a VT_BSTR.
HRESULT sm_com_result_text(VARIANT *value, OBJ_HEADER *owner, char **text, bool *made)
{
    *text = nullptr;
    VARIANT local;
    VariantInit(&local);
    VARIANT *v = value;
    // The interface is looked at through a local VARIANT without taking a reference, so local must
    // not be cleared.
    if (V_VT(v) == (VT_BYREF | VT_DISPATCH) || V_VT(v) == (VT_BYREF | VT_UNKNOWN)) {
        V_VT(&local) = static_cast<VARTYPE>(V_VT(v) & ~VT_BYREF);
        V_UNKNOWN(&local) = V_BYREF(v) ? *static_cast<IUnknown **>(V_BYREF(v)) : nullptr;
        v = &local;
    }
    if (V_VT(v) == VT_DISPATCH || V_VT(v) == VT_UNKNOWN) {
        COM_OBJECT *o = com_object_of(owner);
        int id = -1;
        // A COM object registers the interface itself; for any other owner the ActiveX service is
        // asked. With no owner id stays -1 and the result is E_NOINTERFACE.
        if (o) {
            id = sm_com_subobject_register(o, v, made);
        } else if (owner) {
            AX_SERVICE_CALL call{};
            call.owner = owner;
            call.variant = v;
            if (ax_service_call(AX_OP_SUBOBJECT, &call) == 0)
                id = static_cast<int>(call.result);
        }
        if (id < 1)
            return E_NOINTERFACE;
        char *buffer = scratch_buffer();
        std::snprintf(buffer, 32, "%d", id);
        *text = buffer;
        return S_OK;
    }
    if (V_VT(v) == VT_NULL) {
        *text = scratch_buffer();
        (*text)[0] = 0;
        return S_OK;
    }
    // VARIANT_NOVALUEPROP keeps the conversion from fetching an object's Value property to make
    // the text.
    HRESULT hr = VariantChangeType(v, v, VARIANT_NOVALUEPROP, VT_BSTR);
    if (FAILED(hr))
        return hr;
    char *narrow = sm_com_to_narrow(V_BSTR(v) ? V_BSTR(v) : L"", V_BSTR(v) ? static_cast<int>(SysStringLen(V_BSTR(v))) : 0);
    if (!narrow)
        return E_OUTOFMEMORY;
    *text = narrow;
    return S_OK;
}
