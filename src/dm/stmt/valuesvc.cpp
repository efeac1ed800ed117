/*
 * valuesvc.cpp - the literal conversions drivers reach through the service
 * table: a value to its SQL literal, a value's text as a plain number, a
 * text as a quoted literal; each on the in-out value record.
 */
#include <cstring>
#include <string>

#include "stmtstate.h"
#include "korv/model/dataref.h"
#include "korv/model/numbers.h"

namespace {
/* The literal handed back: in the work buffer when it fits there with its
 * terminator, else in memory that becomes the caller's. */
int output_set(DM_VALUE_DESC *d, const std::string &text)
{
    char *place = nullptr;
    if (text.size() < DM_WORK_BUFFER_HALF) {
        place = dm_work_buffer();
        d->out_owned = 0;
    } else {
        place = static_cast<char *>(sm_fmalloc(text.size() + 1));
        d->out_owned = 1;
    }
    if (!place) {
        d->out_owned = 0;
        return DM_SM_MALLOC;
    }
    std::memcpy(place, text.c_str(), text.size() + 1);
    d->out = place;
    d->out_length = static_cast<int>(text.size());
    return 0;
}

std::string input_of(const DM_VALUE_DESC *d)
{
    if (!d->in)
        return "";
    return std::string(d->in, d->in_length >= 0 ? static_cast<size_t>(d->in_length) : std::strlen(d->in));
}

DATA_REF *source_of(const DM_VALUE_DESC *d)
{
    return d->source.kind != DM_DEST_NONE ? static_cast<DATA_REF *>(d->source.ref) : nullptr;
}
} // namespace

extern "C" int dm_value_literal(DM_VALUE_DESC *d, int type, const char *format)
{
    if (!d)
        return DM_BAD_ARGS;
    if (!dm_current())
        return DM_NODATABASE;
    std::string out;
    /* no type given (0): the source field's own, when there is one */
    int rc = dm_literal(input_of(d), type > 0 ? type : -1, source_of(d), d->compare != 0, &out, format);
    return rc ? rc : output_set(d, out);
}

extern "C" int dm_value_quoted_literal(DM_VALUE_DESC *d)
{
    if (!d)
        return DM_BAD_ARGS;
    if (!dm_current())
        return DM_NODATABASE;
    std::string out;
    int rc = dm_literal_quoted(input_of(d), &out);
    return rc ? rc : output_set(d, out);
}

extern "C" int dm_value_plain_literal(DM_VALUE_DESC *d)
{
    if (!d)
        return DM_BAD_ARGS;
    DM_ENGINE *e = dm_current();
    if (!e)
        return DM_NODATABASE;
    /* without a field there is no amount edit to undo */
    DATA_REF *source = source_of(d);
    if (!source)
        return 0;
    std::string text = input_of(d);
    text.push_back('\0');
    AMOUNT amount;
    bool amounted = dataref_amount(source, &amount);
    amount_text_to_number(text.data(), amounted ? &amount : nullptr, static_cast<int>(text.size()));
    std::string number = text.c_str();
    return output_set(d, number.empty() ? std::string(e->null_text ? e->null_text : "") : number);
}
