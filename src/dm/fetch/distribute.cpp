/*
 * distribute.cpp - where fetched rows go: each column into the field or
 * variable of its alias (or name), occurrence after occurrence, converted
 * from the driver's type to the field's text by the field's own edits;
 * and how many rows that allows.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "binary.h"
#include "fetch.h"
#include "namelists.h"
#include "stmtstate.h"
#include "korv/model.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model/numbers.h"

namespace {
// Moves fetched rows out of the column buffers into fields, variables and BINARY variables. Before
// a fetch, the destinations are resolved and the smallest capacity sets the rows wanted; then
// those occurrences are emptied; after each driver fetch, the rows are converted and stored column
// by column. A value passes through a DmRowValue, which keeps reading the driver's type apart from
// writing by the destination's edits. A column remembers its destination by name, and the name is
// resolved again for each write. The output functions are asked first at each of the three steps
// and may take it over.
constexpr int INT_FIELD_FIRST = 3, INT_FIELD_LAST = 6;
enum { FLOAT_FIELD = 7, DOUBLE_FIELD = 8 };
/* A word-wrapped destination's width stays below 2^31. */
constexpr int WRAP_WIDTH_MAX = 2147483647 - 1;
} // namespace

// Clears only the two destination flags: the UNIQUE mark in col_flags is set before the
// destinations are resolved and has to survive this.
void dm_dest_none(DM_RESULT_COLUMN *c)
{
    c->col_flags &= ~static_cast<unsigned>(DM_COLF_ONE_OCC | DM_COLF_WRAP);
    sm_ffree(c->dest_name);
    c->dest_name = nullptr;
    c->dest.kind = DM_DEST_NONE;
    c->dest_len = 0;
}

namespace {
/* The destination's capacity (occurrences), 0 when it does not resolve. */
int destination(const DM_CURSOR *cursor, DM_RESULT_COLUMN *c)
{
    dm_dest_none(c);
    /* an engine's procedure binds its outputs by their own names */
    const char *name = (cursor->flags & DM_CUR_PROC_BINDING) ? c->name : dm_column_alias(cursor, c);
    /* BINARY variables and blob bindings come before fields */
    DM_BINARY_VAR *var = dm_bin_find(name);
    // A BINARY variable hides a blob binding of the same name.
    DM_BLOB_BINDING *blob = var ? nullptr : dm_blob_find(name);
    if (var || blob) {
        c->dest_name = sm_strdup(name);
        if (!c->dest_name)
            return 0;
        c->dest.kind = var ? DM_DEST_BINARY_VAR : DM_DEST_BLOB;
        // ref shares the string of dest_name, so only dest_name is freed.
        c->dest.ref = c->dest_name;
        c->dest_len = var ? var->length : dm_current()->binary_size;
        return var ? var->max_occurs : blob->count;
    }
    /* a subscript in the name picks the one occurrence written */
    bool one = std::strchr(name, '[') != nullptr;
    DATA_REF ref{};
    // An unresolved name is no error: the 0 keeps the column out of the row count, and its data is
    // not stored.
    if (!name[0] || !dm_var_resolve(&ref, name, one ? 0 : 1, DR_WRITE))
        return 0;
    int capacity = one ? 1 : dataref_max_occurs(&ref);
    if (one)
        c->col_flags |= DM_COLF_ONE_OCC;
    c->dest_len = ref.length;
    // A field 30 wide with 5 lines takes a text of 150, and its capacity drops to 1 because all
    // the lines together hold one row's value.
    if (!one && dm_ref_wrapped(&ref)) {
        /* one text over all the lines */
        long long width = static_cast<long long>(ref.length) * (capacity > 0 ? capacity : 1);
        c->dest_len = static_cast<int>(std::min(width, static_cast<long long>(WRAP_WIDTH_MAX)));
        c->col_flags |= DM_COLF_WRAP;
        capacity = 1;
    }
    c->dest.kind = ref.kind;
    dataref_release(&ref, 0);
    c->dest_name = sm_strdup(name);
    if (!c->dest_name) {
        dm_dest_none(c);
        return 0;
    }
    c->dest.ref = c->dest_name;
    return capacity > 0 ? capacity : 1;
}

// Prints with ten decimals and strips the padding: 12.5 becomes "12.5" and 100 becomes "100". The
// zeros are dropped only behind a decimal point, or 100 would shrink to "1".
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

// Copies the bytes out with memcpy because a row inside the buffer need not be aligned for its
// type. DM_COL_LONG is read as 32 bits, like DM_COL_INT32. A false return means the column has to
// be converted some other way.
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

/* The bytes of a binary row behind the engine's binary header, their
 * length converted by the driver (request 54); false when it refuses. */
bool row_bytes(DM_RESULT_COLUMN *c, int row, const unsigned char **bytes, size_t *n)
{
    DM_ENGINE *e = dm_current();
    char *data = static_cast<char *>(c->data) + static_cast<size_t>(row) * static_cast<size_t>(c->row_len);
    // The row's own length is preferred; without row_lengths the described column length stands in
    // for it.
    int length = c->row_lengths ? c->row_lengths[row] : c->length;
    if (dm_driver_convert(data, &length, DM_REQ_BINARY_LENGTH) != 0)
        return false;
    // With a row of 20 bytes and a header of 4, a reported length of 30 is cut to 16 and a
    // negative one becomes 0.
    int header = e->len_adjust > 0 ? e->len_adjust : 0;
    int room = c->row_len - header; /* never past the row */
    if (room < 0)
        room = 0;
    *bytes = reinterpret_cast<const unsigned char *>(data) + (header < c->row_len ? header : c->row_len);
    *n = static_cast<size_t>(std::clamp(length, 0, room));
    return true;
}

const char *row_data(const DM_RESULT_COLUMN *c, int row)
{
    return static_cast<const char *>(c->data) + static_cast<size_t>(row) * static_cast<size_t>(c->row_len);
}

} // namespace

namespace {
// Decodes by bind_flags, the type as bound, trying the numeric types first. ref serves only the
// date format and field_type only the choice of hex. A blob, or a value the driver refuses to
// convert, comes back without a kind being set here.
DmRowValue converted(DM_RESULT_COLUMN *c, int row, DATA_REF *ref, int field_type)
{
    DM_ENGINE *e = dm_current();
    const char *data = row_data(c, row);
    int type = static_cast<int>(c->bind_flags & DM_COL_TYPE_MASK);
    DmRowValue v;
    if (numeric_column(type, &v.number, data)) {
        v.kind = DmRowValue::NUMBER;
        return v;
    }
    switch (type) {
    case DM_COL_BLOB:
        return v;
    case DM_COL_DATE:
        /* no date: the destination is emptied */
        if (!dm_date_text(data, dm_field_date_format(ref), &v.text))
            v.text.clear();
        v.kind = DmRowValue::DATE;
        return v;
    case DM_COL_AMOUNT: {
        // The driver swaps arg_text for the converted text. A nonzero arg_int afterwards means
        // that the text was allocated and must be freed here, once it has been copied.
        e->arg_text = const_cast<char *>(data);
        e->arg_int = 0;
        if (dm_driver_request_arg(DM_REQ_TEXT_CONVERT, const_cast<char *>(data)) != 0 || !e->arg_text)
            return v;
        v.text = e->arg_text;
        if (e->arg_int)
            sm_ffree(e->arg_text);
        v.kind = DmRowValue::AMOUNT_TEXT;
        return v;
    }
    case DM_COL_BYTES:
    case DM_COL_BINARY:
        if (field_type == DM_FTYPE_HEX) {
            const unsigned char *bytes = nullptr;
            size_t n = 0;
            if (!row_bytes(c, row, &bytes, &n))
                return v;
            // One character more than the digits leaves room for the terminator: 3 bytes need 7,
            // and the string is then cut to 6.
            std::string hex(2 * n + 1, '\0');
            dm_bytes_to_hex(hex.data(), hex.size(), bytes, n);
            hex.resize(2 * n);
            v.text = hex;
        } else {
            // For other field types the bytes are taken as text, up to the first zero byte or the
            // end of the row.
            v.text.assign(data, static_cast<size_t>(c->length < c->row_len ? c->length : c->row_len));
            v.text.resize(strnlen(v.text.c_str(), v.text.size()));
        }
        v.kind = DmRowValue::TEXT;
        return v;
    default:
        v.text.assign(data, strnlen(data, static_cast<size_t>(c->row_len)));
        v.kind = DmRowValue::TEXT;
        return v;
    }
}
} // namespace

// Compares two types: type_flags keeps the described type, while converted() worked from the bound
// one in bind_flags.
DmRowValue dm_row_value(DM_RESULT_COLUMN *c, int row, DATA_REF *ref, int field_type)
{
    DmRowValue v = converted(c, row, ref, field_type);
    /* a column declared as a double but delivered as text holds a number */
    if (v.kind == DmRowValue::TEXT && (c->type_flags & DM_COL_TYPE_MASK) == DM_COL_DOUBLE) {
        const char *p = v.text.c_str();
        while (*p == ' ')
            ++p;
        // Text of blanks alone stays text, so that an empty value does not turn into 0.
        if (*p) {
            v.number = text_parse_double(&p);
            v.kind = DmRowValue::NUMBER;
        }
    }
    return v;
}

namespace {
/* UNIQUE: true when the row's data equals the value stored before it in
 * the column; otherwise the row's data becomes that value. */
int unique_repeat(DM_RESULT_COLUMN *c, int row, bool *repeat)
{
    const char *data = row_data(c, row);
    int type = static_cast<int>(c->bind_flags & DM_COL_TYPE_MASK);
    // Character data is compared up to its terminator, so leftover bytes behind it cannot make
    // equal values differ. Other types compare the column length, held within the row.
    size_t n = type == DM_COL_CHAR ? strnlen(data, static_cast<size_t>(c->row_len))
                                   : static_cast<size_t>(std::clamp(c->length, 0, c->row_len));
    *repeat =
        c->last_length >= 0 && static_cast<size_t>(c->last_length) == n && std::memcmp(c->last_value, data, n) == 0;
    // The rows A, A, B store A, report a repeat, then store B. A last_length of -1 matches
    // nothing, so the first row is kept.
    if (*repeat)
        return 0;
    // The copy is made before the old value is freed, so a failed allocation leaves the old value
    // usable. The extra byte also keeps the request above zero for an empty value.
    char *copy = static_cast<char *>(sm_fmalloc(n + 1));
    if (!copy)
        return DM_SM_MALLOC;
    std::memcpy(copy, data, n);
    copy[n] = '\0';
    sm_ffree(c->last_value);
    c->last_value = copy;
    c->last_length = static_cast<int>(n);
    return 0;
}

/* Writes a number by the destination's kind: integer fields without
 * decimals, amount and floating fields (and any field under FORMAT) by the
 * number formatting with their own edits, the rest as the shortest text. */
void store_number(DATA_REF *ref, double value, int field_type, const char *format_entry)
{
    // A FORMAT entry lacks its conversion letter: "%8.2" becomes "%8.2f". For an integer field the
    // format without decimals replaces it.
    std::string format;
    if (format_entry)
        format = std::string(format_entry) + "f";
    bool integer = field_type >= INT_FIELD_FIRST && field_type <= INT_FIELD_LAST;
    if (integer)
        format = "%-.0f";
    AMOUNT amount;
    bool amounted = dataref_is_field(ref) && dataref_amount(ref, &amount);
    // A null format leaves the formatting to the destination's own edits.
    if (amounted || field_type == FLOAT_FIELD || field_type == DOUBLE_FIELD || format_entry) {
        dataref_store_double(ref, value, format.empty() ? nullptr : format.c_str());
        return;
    }
    // Reached only without amount edit and FORMAT entry; the print rounds, so 2.7 is stored as
    // "3".
    if (integer) {
        char text[64];
        std::snprintf(text, sizeof text, "%-.0f", value);
        dataref_store(ref, text);
        return;
    }
    dataref_store(ref, trimmed_number(value).c_str());
}

void store_text(DATA_REF *ref, const std::string &text)
{
    AMOUNT amount;
    if (dataref_is_field(ref) && dataref_amount(ref, &amount)) {
        dataref_store_amount(ref, text.c_str());
        return;
    }
    // An empty text is stored as one blank, which keeps it apart from a database null, stored as
    // "".
    dataref_store(ref, text.empty() ? " " : text.c_str());
}

/* A FORMAT entry that is a print format, or null. */
const char *print_format(const DM_CURSOR *cursor, const DM_RESULT_COLUMN *c)
{
    const char *entry = cursor ? dm_column_format_entry(cursor, c) : nullptr;
    return entry && entry[0] == '%' ? entry : nullptr;
}
} // namespace

// A date does not go through store_text, because an absent date must empty the destination and not
// leave a blank in it. NOTHING leaves the old content alone.
void dm_value_write(DATA_REF *ref, const DmRowValue &v, int field_type, const char *format)
{
    switch (v.kind) {
    case DmRowValue::NUMBER:
        store_number(ref, v.number, field_type, format);
        break;
    case DmRowValue::DATE:
        dataref_store(ref, v.text.c_str());
        break;
    case DmRowValue::TEXT:
    case DmRowValue::AMOUNT_TEXT:
        store_text(ref, v.text);
        break;
    case DmRowValue::NOTHING:
        break;
    }
}

// Gives the value as text without a destination, so no field edits take part. If the FORMAT entry
// yields no text, the number falls back to its trimmed form.
std::string dm_value_plain(DM_RESULT_COLUMN *c, int row, const char *format)
{
    DmRowValue v = dm_row_value(c, row, nullptr, 0);
    if (v.kind != DmRowValue::NUMBER)
        return v.text;
    if (format) {
        std::string f = std::string(format) + "f";
        if (const char *text = double_format(v.number, f.c_str(), PRECISION_ANY, nullptr))
            return text;
    }
    return trimmed_number(v.number);
}

namespace {
/* Rows into a BINARY variable: a null deletes the occurrence, other rows
 * replace its bytes, cut to the declared length. */
int binary_store(DM_RESULT_COLUMN *c, int first, int rows)
{
    for (int row = 0; row < rows; ++row) {
        /* looked up again: a BINARY statement may have replaced it */
        DM_BINARY_VAR *var = dm_bin_find(c->dest_name);
        int occ = first + row;
        // Occurrences only rise from here, so once one lies past the end the remaining rows cannot
        // fit either.
        if (!var || occ < 1 || occ > var->max_occurs)
            break;
        if (c->indicators && c->indicators[row] < 0) {
            dm_bin_occur_free(var, occ);
            continue;
        }
        const unsigned char *bytes = nullptr;
        size_t n = 0;
        // A row whose length the driver refuses is skipped, and its occurrence keeps what it held.
        if (!row_bytes(c, row, &bytes, &n))
            continue;
        void *block = dm_bin_occur(var, occ, 1);
        if (!block)
            return DM_SM_MALLOC;
        // The length is cut before the copy, as a fetched value may be longer than the variable's
        // declared length.
        n = std::min(n, static_cast<size_t>(var->length));
        std::memcpy(dm_bin_block_data(block), bytes, n);
        dm_bin_block_length_set(block, static_cast<int>(n));
    }
    return 0;
}

// Selects the destinations that are emptied and trimmed by name before a fetch; BINARY variables
// and blobs are left out of both.
bool stores_text(const DM_RESULT_COLUMN *c)
{
    return c->dest.kind != DM_DEST_NONE && c->dest.kind != DM_DEST_BINARY_VAR && c->dest.kind != DM_DEST_BLOB &&
           c->dest_name;
}
} // namespace

namespace {
/* A row into a word-wrapped field: its text over all the lines. */
int wrap_column_store(DM_RESULT_COLUMN *c, int first, int rows, const char *format)
{
    // The field holds one text, so only the first row going to occurrence 1 is used; further rows
    // and later batches are ignored.
    if (rows < 1 || first != 1)
        return 0;
    // Stays empty for a null, and storing it then clears all the lines.
    std::string text;
    if (!c->indicators || c->indicators[0] >= 0) {
        DATA_REF ref{};
        if (!dm_var_resolve(&ref, c->dest_name, 1, DR_READ))
            return 0;
        int field_type = dataref_ftype(&ref, nullptr, nullptr) & DM_COL_TYPE_MASK;
        DmRowValue v = dm_row_value(c, 0, &ref, field_type);
        // The reference was needed only for the type and date format; dm_wrap_store resolves the
        // name for itself.
        dataref_release(&ref, 0);
        if (v.kind == DmRowValue::NOTHING)
            return 0;
        text = v.kind == DmRowValue::NUMBER ? dm_value_plain(c, 0, format) : v.text;
    }
    dm_wrap_store(c->dest_name, 1, text.c_str());
    dm_dest_validate(c->dest_name, 1);
    return 0;
}
} // namespace

// Sets first_occ and rows_wanted, and on the way gives each column its destination unless an
// output function answers first. It must therefore run before the buffers are bound, since their
// sizes depend on dest_len.
int dm_fetch_rows_wanted(DM_CURSOR *cursor)
{
    // A negative start stands for the current occurrence; whatever the source, counting begins at
    // 1 or above.
    int first = cursor->start_occ;
    if (first < 0)
        first = sm_occur_no();
    if (first < 1)
        first = 1;
    cursor->first_occ = first;
    int wanted = 0;
    if (dm_output_rows_wanted(cursor, first, &wanted)) {
        cursor->rows_wanted = wanted;
        return wanted;
    }
    int capacity = 0;
    bool limited = false;
    for (DM_RESULT_COLUMN *c = cursor->columns; c; c = c->next) {
        // Called for each column, even when the limit can no longer fall, because the call also
        // sets the column's destination.
        int room = destination(cursor, c);
        if (room <= 0)
            continue;
        if (!limited || room < capacity)
            capacity = room;
        limited = true;
    }
    if (!limited)
        capacity = dm_set_max_fetches(0);
    // Capacities of 10 and 8 with a first occurrence of 3 give 8 - 3 + 1 = 6 rows. A start beyond
    // the capacity gives a negative number, raised to 0 below. Without a resolved destination the
    // fetch limit is used as it stands.
    int rows = limited ? capacity - first + 1 : capacity;
    if (rows < 0)
        rows = 0;
    // This flag allows one row at most, yet does not turn 0 rows into 1.
    if (cursor->flags3 & 1u)
        rows = rows > 0 ? 1 : 0;
    if (rows > cursor->max_occ)
        rows = cursor->max_occ;
    cursor->rows_wanted = rows;
    return rows;
}

// Works in two passes: emptying one column's rows can lengthen a ring of synchronised arrays
// shared with other columns, so the counts are trimmed only when all of them are empty.
void dm_fetch_prepare(DM_CURSOR *cursor)
{
    if (dm_output_prepare(cursor))
        return;
    for (DM_RESULT_COLUMN *c = cursor->columns; c; c = c->next)
        if (stores_text(c))
            dm_dest_clear_rows(c->dest_name, cursor->first_occ, cursor->rows_wanted);
    for (DM_RESULT_COLUMN *c = cursor->columns; c; c = c->next)
        if (stores_text(c))
            dm_dest_sync_count(c->dest_name);
}

// The driver is asked about each column, even one without a destination, and n follows the
// column's place in the list. An error stops the loop, but the columns before it have already been
// stored.
int dm_fetch_distribute(DM_CURSOR *cursor, int first, int rows)
{
    if (dm_output_distribute(cursor, first, rows))
        return 0;
    DM_ENGINE *e = dm_current();
    int n = 0;
    for (DM_RESULT_COLUMN *c = cursor->columns; c; c = c->next) {
        ++n;
        /* a replayed row is the store file's: the driver has nothing to do */
        int rc = 0;
        if (!(cursor->flags & DM_CUR_REPLAYING)) {
            e->arg_index = n;
            rc = dm_driver_request_arg(DM_REQ_COLUMN_DATA, c);
        }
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

// Stores the rows of one column from occurrence first onwards. Rows beyond the destination's end
// are dropped without an error. Blobs are not written here.
int dm_column_store(DM_RESULT_COLUMN *c, int first, int rows)
{
    if (!c->dest_name || !c->data || c->dest.kind == DM_DEST_BLOB)
        return 0;
    if (c->dest.kind == DM_DEST_BINARY_VAR)
        return binary_store(c, first, rows);
    DM_ENGINE *e = dm_current();
    // The print format comes from the engine's current cursor; without one the value is written
    // unformatted.
    const DM_CURSOR *cursor = e ? e->cur_cursor : nullptr;
    const char *format_entry = print_format(cursor, c);
    if (c->col_flags & DM_COLF_WRAP)
        return wrap_column_store(c, first, rows, format_entry);
    bool one = c->col_flags & DM_COLF_ONE_OCC;
    // With a subscripted name only occurrence 1 passes the check below, so of 5 rows starting at 1
    // just the first is written. The name is then resolved with occurrence 0, as its subscript
    // already picks the place.
    int last = one ? 1 : dm_var_occurrences(c->dest_name);
    for (int row = 0; row < rows; ++row) {
        int occ = first + row;
        DATA_REF ref{};
        if (occ < 1 || occ > last || !dm_var_resolve(&ref, c->dest_name, one ? 0 : occ, DR_WRITE))
            break;
        bool repeat = false;
        int rc = 0;
        // Nulls are handled before UNIQUE and do not touch the remembered value: for A, null, A
        // the third row is still a repeat and is emptied.
        if (c->indicators && c->indicators[row] < 0) {
            dataref_store(&ref, "");
        } else if ((c->col_flags & 1u) && ((rc = unique_repeat(c, row, &repeat)) != 0 || repeat)) {
            // After a failed copy nothing is stored, but control still reaches the release below
            // before the error is returned.
            if (!rc)
                dataref_store(&ref, "");
        } else {
            int field_type = dataref_ftype(&ref, nullptr, nullptr) & DM_COL_TYPE_MASK;
            DmRowValue v = dm_row_value(c, row, &ref, field_type);
            // Nothing was written, so the field edits are skipped too; the reference must still be
            // released before moving on.
            if (v.kind == DmRowValue::NOTHING) {
                dataref_release(&ref, 0);
                continue;
            }
            dm_value_write(&ref, v, field_type, format_entry);
        }
        dataref_release(&ref, 0);
        if (rc)
            return rc;
        // Runs after the release because it resolves the name again, and it covers nulls and
        // emptied repeats as well as written values.
        dm_dest_validate(c->dest_name, one ? 0 : occ);
    }
    return 0;
}
