/*
 * distribute.cpp - where fetched rows go: each column into the field or
 * variable of its name, occurrence after occurrence, converted from the
 * driver's type to the field's text; and how many rows that allows.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "binary.h"
#include "fetch.h"
#include "stmtstate.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"

namespace {
constexpr int INT_FIELD_FIRST = 3, INT_FIELD_LAST = 6;

/* The destination's capacity (occurrences), 0 when it does not resolve. */
int destination(DM_RESULT_COLUMN *c)
{
    sm_ffree(c->dest_name);
    c->dest_name = nullptr;
    c->dest.kind = DM_DEST_NONE;
    c->dest_len = 0;
    /* BINARY variables and blob bindings come before fields */
    DM_BINARY_VAR *var = dm_bin_find(c->name);
    DM_BLOB_BINDING *blob = var ? nullptr : dm_blob_find(c->name);
    if (var || blob) {
        c->dest_name = sm_strdup(c->name);
        if (!c->dest_name)
            return 0;
        c->dest.kind = var ? DM_DEST_BINARY_VAR : DM_DEST_BLOB;
        c->dest.ref = c->dest_name;
        c->dest_len = var ? var->length : dm_current()->binary_size;
        return var ? var->max_occurs : blob->count;
    }
    DATA_REF ref{};
    if (!c->name[0] || !dm_var_resolve(&ref, c->name, 1, DR_WRITE))
        return 0;
    int capacity = dataref_max_occurs(&ref);
    c->dest_len = ref.length;
    c->dest.kind = ref.kind;
    dataref_release(&ref, 0);
    c->dest_name = sm_strdup(c->name);
    if (!c->dest_name) {
        c->dest.kind = DM_DEST_NONE;
        c->dest_len = 0;
        return 0;
    }
    c->dest.ref = c->dest_name;
    return capacity > 0 ? capacity : 1;
}

std::string trimmed_number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%40.10f", value);
    std::string s(text);
    s.erase(0, s.find_first_not_of(' '));
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    return s;
}

std::string number_text(double value, int field_type)
{
    if (field_type >= INT_FIELD_FIRST && field_type <= INT_FIELD_LAST) {
        char text[64];
        std::snprintf(text, sizeof text, "%-.0f", value);
        return text;
    }
    return trimmed_number(value);
}

bool numeric_column(int type, double *value, const char *data)
{
    switch (type) {
    case DM_COL_INT32:
    case DM_COL_LONG: {
        int32_t v;
        std::memcpy(&v, data, sizeof v);
        *value = v;
        return true;
    }
    case DM_COL_UINT32: {
        uint32_t v;
        std::memcpy(&v, data, sizeof v);
        *value = v;
        return true;
    }
    case DM_COL_INT16: {
        int16_t v;
        std::memcpy(&v, data, sizeof v);
        *value = v;
        return true;
    }
    case DM_COL_FLOAT: {
        float v;
        std::memcpy(&v, data, sizeof v);
        *value = v;
        return true;
    }
    case DM_COL_DOUBLE: {
        double v;
        std::memcpy(&v, data, sizeof v);
        *value = v;
        return true;
    }
    case DM_COL_UINT8:
        *value = static_cast<unsigned char>(*data);
        return true;
    default:
        return false;
    }
}

void store(const char *name, int occ, const std::string &text)
{
    DATA_REF ref{};
    if (!dm_var_resolve(&ref, name, occ, DR_WRITE))
        return;
    dataref_store(&ref, text.c_str());
    dataref_release(&ref, 0);
}

int field_type_of(const char *name, int occ)
{
    DATA_REF ref{};
    if (!dm_var_resolve(&ref, name, occ, DR_READ))
        return 0;
    int type = dataref_ftype(&ref, nullptr, nullptr) & DM_COL_TYPE_MASK;
    dataref_release(&ref, 0);
    return type;
}

/* The date format of a destination occurrence. */
std::string field_date_format(const char *name, int occ)
{
    DATA_REF ref{};
    if (!dm_var_resolve(&ref, name, occ, DR_READ))
        return dm_field_date_format(nullptr);
    std::string format = dm_field_date_format(&ref);
    dataref_release(&ref, 0);
    return format;
}

/* The bytes of a binary row behind the engine's binary header, their
 * length converted by the driver (request 54); false when it refuses. */
bool row_bytes(DM_RESULT_COLUMN *c, int row, const unsigned char **bytes, size_t *n)
{
    DM_ENGINE *e = dm_current();
    char *data = static_cast<char *>(c->data) + static_cast<size_t>(row) * static_cast<size_t>(c->row_len);
    int length = c->row_lengths ? c->row_lengths[row] : c->length;
    if (dm_driver_convert(data, &length, DM_REQ_BINARY_LENGTH) != 0)
        return false;
    int header = e->len_adjust > 0 ? e->len_adjust : 0;
    int room = c->row_len - header; /* never past the row */
    if (room < 0)
        room = 0;
    *bytes = reinterpret_cast<const unsigned char *>(data) + (header < c->row_len ? header : c->row_len);
    *n = static_cast<size_t>(std::clamp(length, 0, room));
    return true;
}

/* The value of one row as text; false when nothing is to be stored. */
bool row_text(DM_RESULT_COLUMN *c, int row, int field_type, std::string *out, bool *is_number, int occ)
{
    DM_ENGINE *e = dm_current();
    const char *data = static_cast<const char *>(c->data) + static_cast<size_t>(row) * static_cast<size_t>(c->row_len);
    int type = static_cast<int>(c->bind_flags & DM_COL_TYPE_MASK);
    *is_number = false;
    double value = 0;
    if (numeric_column(type, &value, data)) {
        *out = number_text(value, field_type);
        *is_number = true;
        return true;
    }
    switch (type) {
    case DM_COL_BLOB:
        return false;
    case DM_COL_DATE:
        /* no date: the destination is emptied */
        if (!dm_date_text(data, field_date_format(c->dest_name, occ).c_str(), out))
            out->clear();
        *is_number = true;
        return true;
    case DM_COL_AMOUNT: {
        e->arg_ptr = const_cast<char *>(data);
        e->arg_text = const_cast<char *>(data);
        e->arg_int = 0;
        if (dm_driver_request(DM_REQ_TEXT_CONVERT) != 0 || !e->arg_text)
            return false;
        *out = e->arg_text;
        if (e->arg_int)
            sm_ffree(e->arg_text);
        return true;
    }
    case DM_COL_BYTES:
    case DM_COL_BINARY:
        if (field_type == DM_FTYPE_HEX) {
            const unsigned char *bytes = nullptr;
            size_t n = 0;
            if (!row_bytes(c, row, &bytes, &n))
                return false;
            std::string hex(2 * n + 1, '\0');
            dm_bytes_to_hex(hex.data(), hex.size(), bytes, n);
            hex.resize(2 * n);
            *out = hex;
            return true;
        }
        out->assign(data, static_cast<size_t>(c->length < c->row_len ? c->length : c->row_len));
        out->resize(strnlen(out->c_str(), out->size()));
        return true;
    default:
        out->assign(data, strnlen(data, static_cast<size_t>(c->row_len)));
        return true;
    }
}
} // namespace

namespace {
/* Rows into a BINARY variable: a null deletes the occurrence, other rows
 * replace its bytes, cut to the declared length. */
int binary_store(DM_RESULT_COLUMN *c, int first, int rows)
{
    for (int row = 0; row < rows; ++row) {
        /* looked up again: a BINARY statement may have replaced it */
        DM_BINARY_VAR *var = dm_bin_find(c->dest_name);
        int occ = first + row;
        if (!var || occ < 1 || occ > var->max_occurs)
            break;
        if (c->indicators && c->indicators[row] < 0) {
            dm_bin_occur_free(var, occ);
            continue;
        }
        const unsigned char *bytes = nullptr;
        size_t n = 0;
        if (!row_bytes(c, row, &bytes, &n))
            continue;
        void *block = dm_bin_occur(var, occ, 1);
        if (!block)
            return DM_SM_MALLOC;
        n = std::min(n, static_cast<size_t>(var->length));
        std::memcpy(dm_bin_block_data(block), bytes, n);
        dm_bin_block_length_set(block, static_cast<int>(n));
    }
    return 0;
}
} // namespace

int dm_fetch_rows_wanted(DM_CURSOR *cursor)
{
    int first = cursor->start_occ < 1 ? 1 : cursor->start_occ;
    cursor->first_occ = first;
    int capacity = 0;
    bool limited = false;
    for (DM_RESULT_COLUMN *c = cursor->columns; c; c = c->next) {
        int room = destination(c);
        if (room <= 0)
            continue;
        if (!limited || room < capacity)
            capacity = room;
        limited = true;
    }
    if (!limited)
        capacity = dm_set_max_fetches(0);
    int rows = limited ? capacity - first + 1 : capacity;
    if (rows < 0)
        rows = 0;
    if (cursor->flags3 & 1u)
        rows = rows > 0 ? 1 : 0;
    if (rows > cursor->max_occ)
        rows = cursor->max_occ;
    cursor->rows_wanted = rows;
    return rows;
}

void dm_fetch_prepare(DM_CURSOR *cursor)
{
    for (DM_RESULT_COLUMN *c = cursor->columns; c; c = c->next) {
        if (c->dest.kind == DM_DEST_NONE || c->dest.kind == DM_DEST_BINARY_VAR || c->dest.kind == DM_DEST_BLOB ||
            !c->dest_name)
            continue;
        int last = dm_var_occurrences(c->dest_name);
        for (int occ = cursor->first_occ; occ < cursor->first_occ + cursor->rows_wanted && occ <= last; ++occ)
            store(c->dest_name, occ, "");
    }
}

void dm_dest_clear_all(const char *name)
{
    for (int occ = 1, last = dm_var_occurrences(name); occ <= last; ++occ)
        store(name, occ, "");
}

int dm_fetch_distribute(DM_CURSOR *cursor, int first, int rows)
{
    DM_ENGINE *e = dm_current();
    int n = 0;
    for (DM_RESULT_COLUMN *c = cursor->columns; c; c = c->next) {
        ++n;
        e->arg_ptr = c;
        e->arg_index = n;
        int rc = dm_driver_request(DM_REQ_COLUMN_DATA);
        if (rc)
            return rc;
        if (c->dest.kind != DM_DEST_NONE) {
            rc = dm_column_store(c, first, rows);
            if (rc)
                return rc;
        }
    }
    return 0;
}

int dm_column_store(DM_RESULT_COLUMN *c, int first, int rows)
{
    if (!c->dest_name || !c->data || c->dest.kind == DM_DEST_BLOB)
        return 0;
    if (c->dest.kind == DM_DEST_BINARY_VAR)
        return binary_store(c, first, rows);
    int last = dm_var_occurrences(c->dest_name);
    for (int row = 0; row < rows; ++row) {
        int occ = first + row;
        if (occ < 1 || occ > last)
            break;
        if (c->indicators && c->indicators[row] < 0) {
            store(c->dest_name, occ, "");
            continue;
        }
        int field_type = field_type_of(c->dest_name, occ);
        std::string text;
        bool is_number = false;
        if (!row_text(c, row, field_type, &text, &is_number, occ))
            continue;
        if (c->col_flags & 1u) {
            bool same = c->last_length >= 0 && static_cast<size_t>(c->last_length) == text.size() &&
                        std::memcmp(c->last_value, text.data(), text.size()) == 0;
            if (same) {
                store(c->dest_name, occ, "");
                continue;
            }
            char *copy = static_cast<char *>(sm_fmalloc(text.size() + 1));
            if (!copy)
                return DM_SM_MALLOC;
            std::memcpy(copy, text.c_str(), text.size() + 1);
            sm_ffree(c->last_value);
            c->last_value = copy;
            c->last_length = static_cast<int>(text.size());
        }
        if (!is_number && text.empty())
            text = " ";
        store(c->dest_name, occ, text);
    }
    return 0;
}
