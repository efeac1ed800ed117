/*
 * convert.cpp - a value carried between a field and its twin when their
 * edits differ: dates in another format or as day numbers, amounts in
 * another currency edit or as plain numbers, groups as numbers, and null
 * texts; and the shadowed references that read and write the twin of a
 * field whose screen has not been filled yet.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korv/foundation/smmem.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/numbers.h"
#include "korv/model/objects.h"
#include "korv/model/ldbint.h"
#include "refinternal.h"

namespace {
// Turns one field's text into the form its twin's edits call for, and moves values between the two
// in both directions. ldb_convert puts a null text ahead of convert's choice of form and leaves
// the answer in a scratch buffer. ldb_value_to_copy and ldb_value_to_ref lay that answer out to
// the destination's length, the first in memory the reference owns, the second in scratch space.
// ldb_shadow_fill reads the twin into a reference, and ldb_shadow_commit writes the reference back
// to the twin. Dates pass through one record behind the ldb_cells functions, so a date must be set
// there just before it is formatted or counted.
enum { VALUE_MAX = 255 };

const char *date_format(DATA_REF *r)
{
    // SDATETIME wins when a field has both kinds; UDATETIME is looked up only when the first is
    // missing.
    unsigned char *d = dataref_edit_find(r, SDATETIME);
    if (!d)
        d = dataref_edit_find(r, UDATETIME);
    // An edit starts with its length and type bytes, so the format text begins at the third byte.
    return d ? reinterpret_cast<const char *>(d + 2) : nullptr;
}

bool is_group(const DATA_REF *r) { return dataref_base_kind(r) == DR_GROUP; }
bool numeric_filter(const DATA_REF *r) { return (r->field_flags[0] & FB0_KIND) == N_NUMERIC; }

/* The text reduced to a plain number, with the amount edit when given. */
std::string plain_number(const std::string &text, DATA_REF *currency_of)
{
    char work[VALUE_MAX + 1];
    std::snprintf(work, sizeof work, "%s", text.c_str());
    AMOUNT a;
    bool amounted = currency_of && dataref_amount(currency_of, &a);
    amount_text_to_number(work, amounted ? &a : nullptr, sizeof work);
    return work;
}

bool currency(DATA_REF *r) { return dataref_edit_find(r, CURRED) != nullptr; }

/* A date taken through the executive's record; empty when the date is not
   possible. */
std::string formatted_date(const char *format)
{
    LdbCells &c = ldb_cells();
    // date_check is optional; where it is set, a non-zero answer rejects the date now in the
    // record.
    if (!c.date_format || (c.date_check && c.date_check() != 0))
        return {};
    const char *t = c.date_format(format);
    return t ? t : "";
}

// The first case that fits decides: group destination, date destination, date into a numeric
// field, currency destination. Text that fits none goes over as it stands, and a conversion that
// fails falls back to text rather than reporting an error.
std::string convert(DATA_REF *r, DATA_REF *d)
{
    LdbCells &c = ldb_cells();
    char buffer[VALUE_MAX + 1] = "";
    dataref_copy_text(buffer, r);
    std::string text = *buffer ? buffer : " ";
    // atoi keeps the whole part only: an amount reduced to "12.50" gives member number 12, and
    // text without a leading number gives 0.
    if (is_group(d))
        return std::to_string(std::atoi(plain_number(text, currency(r) ? r : nullptr).c_str()));
    if (is_group(r))
        text = plain_number(text, nullptr);
    const char *d_date = date_format(d);
    const char *r_date = date_format(r);
    if (d_date) {
        if (!r_date) {
            // A source without a date format must be numeric to count as a day number: "45"
            // reaches days_to_date as 45, while other text is left alone.
            if (!numeric_filter(r))
                return text;
            text = plain_number(text, nullptr);
            if (!c.days_to_date || c.days_to_date(std::atoi(text.c_str())) != 0)
                return text;
        } else if (std::strcmp(d_date, r_date) == 0 || !c.date_parse || c.date_parse(r_date, text.c_str()) != 0) {
            return text;
        }
        // Reached only after days_to_date or date_parse answered 0, so the record holds this
        // value's date.
        std::string date = formatted_date(d_date);
        return date.empty() ? text : date;
    }
    if (r_date && numeric_filter(d) && c.date_parse && c.date_days && c.date_parse(r_date, text.c_str()) == 0) {
        int days = c.date_days();
        // A negative count is no day number; the value then goes on to the currency case or stays
        // text.
        if (days >= 0)
            return std::to_string(static_cast<long>(days));
    }
    if (currency(d)) {
        char work[VALUE_MAX + 1];
        std::snprintf(work, sizeof work, "%s", plain_number(text, currency(r) ? r : nullptr).c_str());
        AMOUNT a;
        if (dataref_amount(d, &a) && d->length <= VALUE_MAX && amount_apply(work, &a, d) == 0)
            return work;
        return plain_number(text, currency(r) ? r : nullptr);
    }
    return text;
}

/* The value laid out to the destination's length. */
char *laid_out(const std::string &value, int length)
{
    // Pads or cuts to the exact length: at length 5, "12" becomes "12" and three blanks, and
    // "1234567" becomes "12345". The caller owns the block.
    auto *t = static_cast<char *>(sm_fmalloc(static_cast<size_t>(length) + 1));
    if (!t)
        return nullptr;
    std::memset(t, ' ', static_cast<size_t>(length));
    std::memcpy(t, value.data(), value.size() < static_cast<size_t>(length) ? value.size() : static_cast<size_t>(length));
    t[length] = 0;
    return t;
}
} // namespace

const char *ldb_convert(DATA_REF *source, DATA_REF *destination)
{
    char *out = scratch_buffer();
    const char *null_text = dataref_null_text(destination);
    std::string value = null_text && dataref_is_null(source) == 1 ? std::string(null_text) : convert(source, destination);
    std::snprintf(out, SCRATCH_SIZE, "%s", value.c_str());
    return out;
}

int ldb_value_to_copy(DATA_REF *source, DATA_REF *destination)
{
    // Built before the old text is freed, so a failed allocation leaves the destination as it was.
    char *t = laid_out(ldb_convert(source, destination), destination->length);
    if (!t)
        return -1;
    if (destination->ref_flags & RF_OWNS_TEXT)
        sm_ffree(destination->text);
    destination->text = t;
    destination->ref_flags |= RF_OWNS_TEXT;
    return 0;
}

int ldb_value_to_ref(DATA_REF *destination, DATA_REF *source)
{
    // Held in a string of its own because the next line asks for a scratch buffer again, which
    // could be the same storage.
    std::string value = ldb_convert(source, destination);
    char *out = scratch_buffer();
    int length = destination->length < SCRATCH_SIZE - 1 ? destination->length : SCRATCH_SIZE - 1;
    std::memset(out, ' ', static_cast<size_t>(length));
    std::memcpy(out, value.data(), value.size() < static_cast<size_t>(length) ? value.size() : static_cast<size_t>(length));
    out[length] = 0;
    if (destination->ref_flags & RF_OWNS_TEXT)
        sm_ffree(destination->text);
    // The new text is scratch space, so the ownership flag must go or a later replacement would
    // pass it to sm_ffree.
    destination->ref_flags &= ~RF_OWNS_TEXT;
    destination->text = out;
    return 0;
}

DATA_REF *ldb_shadow_fill(DATA_REF *ref, FIELD_REC *element, int occurrence, int mode)
{
    void *twin = ldb_twin_find(element->widget);
    if (!twin || obj_kind(twin) != OBJ_WIDGET)
        return nullptr;
    if (!dataref_fill_element(ref, element, occurrence, mode))
        return nullptr;
    DATA_REF t{};
    // RF_SHADOWED is set only when the twin's value was really taken over; otherwise the reference
    // is still returned, with the element's own text.
    if (dataref_of_object(&t, twin, ref->occurrence, DR_READ, 0) && ldb_value_to_copy(&t, ref) == 0)
        ref->ref_flags |= RF_SHADOWED;
    dataref_release(&t, 0);
    return ref;
}

int ldb_shadow_commit(DATA_REF *ref)
{
    FIELD_REC *e = dataref_element(ref);
    void *twin = e ? ldb_twin_find(e->widget) : nullptr;
    if (!twin || obj_kind(twin) != OBJ_WIDGET)
        return 0;
    // A twin in a read-only block is left untouched, and the answer is 0 as for a field without a
    // twin.
    SCREEN_REC *block = static_cast<WIDGET_REC *>(twin)->h.owner;
    if (block && (block->flags & SF_LDB_RDONLY))
        return 0;
    DATA_REF t{};
    int done = 0;
    if (dataref_of_object(&t, twin, ref->occurrence, DR_WRITE, 0)) {
        char value[VALUE_MAX + 1];
        std::snprintf(value, sizeof value, "%s", ldb_convert(ref, &t));
        done = dataref_store(&t, value) < 0 ? 0 : 1;
    }
    dataref_release(&t, 0);
    return done;
}
