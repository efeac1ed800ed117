/*
 * chartdata.cpp - a chart's record: made from the stored chart data (a
 * big-endian tagged form), written back, copied, freed and given defaults.
 */
#include <cstdlib>
#include <cstring>

#include "korv/props/chartdesc.h"
#include "korv/model/objects.h"
#include "korv/props/objid.h"

namespace {

// The stored form is a two-byte total that counts itself, then items of a two-byte length, a
// one-byte field code and the payload. An item's length includes its three head bytes, so a short
// takes 5.
enum { ITEM_HEAD = 3, TOTAL_HEAD = 2, WRITE_SLACK = 5 };

/* Colour numbers of the series, in turn. */
const int16_t series_colours[] = {0, 1, 2, 3, 4, 5, 6, 7, 128, 129, 130, 131, 132, 133, 134, 135};
// Must equal the number of entries in series_colours, since it is the modulus that keeps the index
// inside the table.
constexpr int SERIES_COLOURS = 16;
constexpr int16_t X_AXIS_LOCATION = 77;
const char PIE_VERT_ROTATION[] = "30";

// The field's type shares the flags word with bits such as CF_REQUIRED and CF_SERIES, so it has to
// be masked out before comparing. A row whose flags are 0 ends the table.
int type_of(const CHART_FIELD_ROW *row) { return row->flags & CF_TYPE; }

// The result is signed: bytes FF FE give -2. Callers reading a length cast it to uint16_t, which
// turns the same bytes into 65534.
int read16(const unsigned char *p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }
void write16(unsigned char *p, int v)
{
    p[0] = static_cast<unsigned char>((v >> 8) & 0xff);
    p[1] = static_cast<unsigned char>(v & 0xff);
}

// Stored text may lack its terminator, so the search stops after most bytes and the whole span
// then counts as the text.
size_t bounded_length(const char *text, size_t most)
{
    const void *end = std::memchr(text, '\0', most);
    return end ? static_cast<size_t>(static_cast<const char *>(end) - text) : most;
}

// The copy is allocated with malloc and belongs to the caller; null means memory ran out. text
// needs no terminator, as one is added.
char *copy_n(const char *text, size_t n)
{
    auto *copy = static_cast<char *>(std::malloc(n + 1));
    if (copy) {
        std::memcpy(copy, text, n);
        copy[n] = '\0';
    }
    return copy;
}

/* One item's payload stored into its field; false when memory runs out. */
bool item_read(CHART_DESC *d, const CHART_FIELD_ROW *row, const unsigned char *p, int n)
{
    const char *text = reinterpret_cast<const char *>(p);
    switch (type_of(row)) {
    case CF_TEXT: {
        // The old value is freed first, so when a code occurs twice in the data the later item
        // wins.
        char **slot = chart_text_at(d, row);
        std::free(*slot);
        *slot = copy_n(text, bounded_length(text, static_cast<size_t>(n)));
        return *slot != nullptr;
    }
    case CF_SHORT:
        // A payload too short for a number is ignored and the field keeps what it had, CHART_UNSET
        // after a fresh start.
        if (n >= 2)
            *chart_short_at(d, row) = static_cast<int16_t>(read16(p));
        return true;
    case CF_TEXTS: {
        char ***slot = chart_texts_at(d, row);
        text_vector_free(*slot);
        // Each terminator counts as one text, so bytes after the last one are dropped: "a", 0, "b"
        // without a closing 0 gives a single entry.
        int count = 0;
        for (int i = 0; i < n; ++i)
            count += p[i] == '\0';
        *slot = static_cast<char **>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char *)));
        // The zeroed slots keep the vector null-terminated while it is being filled, so a failure
        // halfway leaves something chart_desc_free_fields can release.
        if (!*slot)
            return false;
        for (int i = 0, at = 0; i < count; ++i) {
            size_t len = bounded_length(text + at, static_cast<size_t>(n - at));
            (*slot)[i] = copy_n(text + at, len);
            if (!(*slot)[i])
                return false;
            at += static_cast<int>(len) + 1;
        }
        return true;
    }
    default: {
        int16_t **slot = chart_shorts_at(d, row);
        std::free(*slot);
        // Two bytes make one number and an odd last byte is dropped: 5 bytes give 2 values. The
        // extra slot allocated holds the end mark.
        int count = n / 2;
        *slot = static_cast<int16_t *>(std::malloc((static_cast<size_t>(count) + 1) * sizeof(int16_t)));
        if (!*slot)
            return false;
        for (int i = 0; i < count; ++i)
            (*slot)[i] = static_cast<int16_t>(read16(p + 2 * i));
        (*slot)[count] = CHART_SHORTS_END;
        return true;
    }
    }
}

/* Every absent vector given an empty one. */
bool vectors_present(CHART_DESC *d)
{
    // The rest of the code can then walk vectors without testing for null: a text vector ends in a
    // null pointer, a short vector in CHART_SHORTS_END.
    for (const CHART_FIELD_ROW *row = chart_fields(); row->flags; ++row) {
        if (type_of(row) == CF_TEXTS && !*chart_texts_at(d, row)) {
            *chart_texts_at(d, row) = static_cast<char **>(std::calloc(1, sizeof(char *)));
            if (!*chart_texts_at(d, row))
                return false;
        } else if (type_of(row) == CF_SHORTS && !*chart_shorts_at(d, row)) {
            auto *v = static_cast<int16_t *>(std::malloc(sizeof(int16_t)));
            if (!v)
                return false;
            *v = CHART_SHORTS_END;
            *chart_shorts_at(d, row) = v;
        }
    }
    return true;
}

/* The payload of a field as written; 0 when it is left out. */
int payload_size(CHART_DESC *d, const CHART_FIELD_ROW *row)
{
    // Empty texts, unset shorts and empty vectors give 0. The sizes must match what payload_write
    // puts out byte for byte, because the output buffer is allocated from them.
    switch (type_of(row)) {
    case CF_TEXT: {
        const char *t = *chart_text_at(d, row);
        return t && *t ? static_cast<int>(std::strlen(t)) + 1 : 0;
    }
    case CF_SHORT: return *chart_short_at(d, row) == CHART_UNSET ? 0 : 2;
    case CF_TEXTS: {
        int n = 0;
        for (char **v = *chart_texts_at(d, row); v && *v; ++v)
            n += static_cast<int>(std::strlen(*v)) + 1;
        return n;
    }
    default: return 2 * short_vector_count(*chart_shorts_at(d, row));
    }
}

unsigned char *payload_write(CHART_DESC *d, const CHART_FIELD_ROW *row, unsigned char *p)
{
    // Called just for fields whose payload_size is not 0, so the text or vector is known to be
    // present and is not tested for null here.
    switch (type_of(row)) {
    case CF_TEXT: {
        const char *t = *chart_text_at(d, row);
        size_t n = std::strlen(t) + 1;
        std::memcpy(p, t, n);
        return p + n;
    }
    case CF_SHORT: write16(p, *chart_short_at(d, row)); return p + 2;
    case CF_TEXTS:
        for (char **v = *chart_texts_at(d, row); *v; ++v) {
            size_t n = std::strlen(*v) + 1;
            std::memcpy(p, *v, n);
            p += n;
        }
        return p;
    default:
        for (const int16_t *v = *chart_shorts_at(d, row); *v != CHART_SHORTS_END; ++v, p += 2)
            write16(p, *v);
        return p;
    }
}

} // namespace

// The row's offset locates the field inside the record. The caller must pick the accessor that
// fits the row's type, since nothing here checks it.
int16_t *chart_short_at(CHART_DESC *d, const CHART_FIELD_ROW *row)
{
    return reinterpret_cast<int16_t *>(reinterpret_cast<unsigned char *>(d) + row->offset);
}
char **chart_text_at(CHART_DESC *d, const CHART_FIELD_ROW *row)
{
    return reinterpret_cast<char **>(reinterpret_cast<unsigned char *>(d) + row->offset);
}
char ***chart_texts_at(CHART_DESC *d, const CHART_FIELD_ROW *row)
{
    return reinterpret_cast<char ***>(reinterpret_cast<unsigned char *>(d) + row->offset);
}
int16_t **chart_shorts_at(CHART_DESC *d, const CHART_FIELD_ROW *row)
{
    return reinterpret_cast<int16_t **>(reinterpret_cast<unsigned char *>(d) + row->offset);
}

// The record lives inside the chart's extension block, so the pointer is good only until that
// block is detached. Null when there is no chart or it has no such block.
CHART_DESC *chart_desc_of(BOX_REC *chart)
{
    EXT_BLOCK *b = chart ? ext_block_find(chart->h.extensions, EXT_CHART) : nullptr;
    return b ? ext_data<CHART_DESC>(b) : nullptr;
}

// The entries of value_source define how many series the chart has; the per-series vectors are
// filled up to this number.
int chart_series_count(const CHART_DESC *d) { return text_vector_count(d->value_source); }

int chart_max_series() { return CHART_MAX_SERIES; }

void chart_desc_free_fields(CHART_DESC *d)
{
    // Pointers are set to null after freeing, so the record can be freed again or refilled.
    // chart_desc_read relies on this: after a failure it leaves the emptied record attached for a
    // later release.
    for (const CHART_FIELD_ROW *row = chart_fields(); row->flags; ++row) {
        switch (type_of(row)) {
        case CF_TEXT: std::free(*chart_text_at(d, row)); *chart_text_at(d, row) = nullptr; break;
        case CF_SHORT: break;
        case CF_TEXTS: text_vector_free(*chart_texts_at(d, row)); *chart_texts_at(d, row) = nullptr; break;
        default: std::free(*chart_shorts_at(d, row)); *chart_shorts_at(d, row) = nullptr; break;
        }
    }
}

int chart_data_read(BOX_REC *chart, const unsigned char *data, int length)
{
    // A length of 0 or less passes null data, which yields a blank record with neither vectors nor
    // defaults filled in.
    return chart_desc_read(chart, length > 0 ? data : nullptr, length, 1);
}

// Frees what the fields own, not the block itself and not the chart's object id.
void chart_block_release(EXT_BLOCK *block) { chart_desc_free_fields(ext_data<CHART_DESC>(block)); }

void chart_desc_release(BOX_REC *chart)
{
    CHART_DESC *d = chart_desc_of(chart);
    if (!d)
        return;
    // Fields and id go first because both are reached through the record, which goes away with the
    // block.
    chart_desc_free_fields(d);
    if (d->chart_id > 0)
        sm_prop_objid_release(PROP_SPACE_ENGINE, d->chart_id);
    ext_block_detach(chart, EXT_CHART, 1);
}

int chart_desc_read(BOX_REC *chart, const unsigned char *data, int length, int fill)
{
    // A chart holds one record at a time, so reading replaces the previous one along with its id.
    chart_desc_release(chart);
    EXT_BLOCK *b = ext_block_new(EXT_CHART, EXT_HEAD + sizeof(CHART_DESC));
    if (!b)
        return -1;
    // item_read and the free functions look at the old pointers, so they must start as null.
    std::memset(ext_payload(b), 0, sizeof(CHART_DESC));
    ext_block_attach(chart, b);
    CHART_DESC *d = ext_data<CHART_DESC>(b);
    d->chart = chart;
    d->chart_id = sm_prop_objid_make(PROP_SPACE_ENGINE, OBJ_BOX, chart);
    // Zero is a proper value for a short, so a separate mark tells fields that were not in the
    // data.
    for (const CHART_FIELD_ROW *row = chart_fields(); row->flags; ++row)
        if (type_of(row) == CF_SHORT)
            *chart_short_at(d, row) = CHART_UNSET;
    if (!data || length < TOTAL_HEAD)
        return 0;
    // Taken as unsigned so that totals above 32767 are not read as negative. When the total claims
    // more than was passed in, nothing is parsed and the blank record stands.
    int total = static_cast<uint16_t>(read16(data));
    if (total > length)
        return 0;
    for (int at = TOTAL_HEAD; at + ITEM_HEAD <= total;) {
        int n = static_cast<uint16_t>(read16(data + at));
        // A length below the head size could stop the loop from advancing, and one past the total
        // would read outside the data. Items already read are kept.
        if (n < ITEM_HEAD || at + n > total)
            break; /* a broken item ends the data */
        // A code not in the field table is stepped over by its length.
        const CHART_FIELD_ROW *row = chart_field_by_code(data[at + 2]);
        if (row && !item_read(d, row, data + at + ITEM_HEAD, n - ITEM_HEAD)) {
            chart_desc_free_fields(d);
            return -1;
        }
        at += n;
    }
    if (!vectors_present(d)) {
        chart_desc_free_fields(d);
        return -1;
    }
    // With fill, required texts and all unset shorts get defaults here; without it the record
    // holds the data as stored, plus empty vectors.
    return fill ? chart_defaults_fill(d, 0) : 0;
}

// The returned buffer is allocated with malloc and the caller must free it. Null with a length of
// 0 means there is no record or no memory.
unsigned char *chart_desc_write(BOX_REC *chart, int *length)
{
    CHART_DESC *d = chart_desc_of(chart);
    *length = 0;
    if (!d)
        return nullptr;
    // The first pass adds up the sizes and the second writes, so the fields must not change in
    // between. The slack covers the two-byte total.
    size_t size = WRITE_SLACK;
    for (const CHART_FIELD_ROW *row = chart_fields(); row->flags; ++row)
        if (int n = payload_size(d, row))
            size += static_cast<size_t>(n) + ITEM_HEAD;
    auto *out = static_cast<unsigned char *>(std::malloc(size));
    if (!out)
        return nullptr;
    unsigned char *p = out + TOTAL_HEAD;
    for (const CHART_FIELD_ROW *row = chart_fields(); row->flags; ++row) {
        int n = payload_size(d, row);
        if (!n)
            continue;
        write16(p, n + ITEM_HEAD);
        p[2] = row->code;
        p = payload_write(d, row, p + ITEM_HEAD);
    }
    *length = static_cast<int>(p - out);
    // The total is known only after the last item and goes into the space left at the front. A
    // record with nothing to store comes out as 2 bytes holding the number 2.
    write16(out, *length);
    return out;
}

// Mode 0 duplicates the texts and vectors; any other mode shares the source's pointers, so only
// one of the two records may free them. Pointers already in the target are overwritten without
// being freed, so it must be emptied beforehand.
CHART_DESC *chart_desc_copy(const CHART_DESC *source, CHART_DESC *target, int mode)
{
    target->chart = source->chart;
    target->chart_id = source->chart_id;
    target->document = source->document;
    // The field accessors take a non-const record; the source is only read.
    auto *from = const_cast<CHART_DESC *>(source);
    for (const CHART_FIELD_ROW *row = chart_fields(); row->flags; ++row) {
        switch (type_of(row)) {
        case CF_TEXT: {
            char *t = *chart_text_at(from, row);
            *chart_text_at(target, row) = mode == 0 && t ? copy_n(t, std::strlen(t)) : t;
            break;
        }
        case CF_SHORT: *chart_short_at(target, row) = *chart_short_at(from, row); break;
        case CF_TEXTS: {
            char **v = *chart_texts_at(from, row);
            *chart_texts_at(target, row) = mode == 0 ? text_vector_copy(v) : v;
            break;
        }
        default: {
            int16_t *v = *chart_shorts_at(from, row);
            int16_t *copy = v;
            if (mode == 0 && v) {
                // One more than the count, so that the end mark is copied as well.
                size_t n = (static_cast<size_t>(short_vector_count(v)) + 1) * sizeof(int16_t);
                copy = static_cast<int16_t *>(std::malloc(n));
                if (copy)
                    std::memcpy(copy, v, n);
            }
            *chart_shorts_at(target, row) = copy;
            break;
        }
        }
    }
    return target;
}

// A source without a record counts as success and leaves the target as it was.
int chart_desc_copy_new(BOX_REC *source, BOX_REC *target, int mode)
{
    CHART_DESC *from = chart_desc_of(source);
    if (!from)
        return 0;
    // Null data gives the target a blank record with its own back pointer and a new object id.
    if (chart_desc_read(target, nullptr, 0, 0) < 0)
        return -1;
    CHART_DESC *to = chart_desc_of(target);
    chart_desc_free_fields(to);
    // The copy also overwrites chart and chart_id, so the target's own are saved and put back.
    // Otherwise releasing the target would release the id of the source.
    BOX_REC *owner = to->chart;
    int32_t id = to->chart_id;
    chart_desc_copy(from, to, mode);
    to->chart = owner;
    to->chart_id = id;
    return 0;
}

// The result is a constant string, not null when no default exists but empty. Callers must copy it
// before storing it in a field that is later freed.
const char *chart_text_default(const CHART_DESC *d, const CHART_FIELD_ROW *row)
{
    if (row->code == CC_VERT_ROTATION && d->chart_type == CT_PIE)
        return PIE_VERT_ROTATION;
    return row->text_default ? row->text_default : "";
}

// index is the position in a vector, or -1 for a single short. Only the first axis gets its own
// location. Colours repeat after 16 series: index 8 gives 128, and index 17 wraps to 1 and gives
// colour 1.
int16_t chart_short_default(const CHART_DESC *, const CHART_FIELD_ROW *row, int index)
{
    if (row->code == CC_AXIS_LOCATION && index == 0)
        return X_AXIS_LOCATION;
    if (row->code == CC_DATA_BASIC_COLOR)
        return series_colours[(index < 0 ? 0 : index) % SERIES_COLOURS];
    return row->short_default;
}

// Fills gaps only; values already present stay. Texts get their default when the row is required
// or all is set, while unset shorts are filled in either case.
int chart_defaults_fill(CHART_DESC *d, int all)
{
    // Counted once before the loop, so entries added along the way do not change how far the later
    // vectors are filled.
    int series = chart_series_count(d);
    bool ok = vectors_present(d);
    for (const CHART_FIELD_ROW *row = chart_fields(); row->flags && ok; ++row) {
        bool wanted = (row->flags & CF_REQUIRED) || all;
        // A vector has one entry per series or one per axis, depending on the row.
        int count = (row->flags & CF_SERIES) ? series : CHART_AXES;
        switch (type_of(row)) {
        case CF_TEXT: {
            char **t = chart_text_at(d, row);
            if ((!*t || !**t) && wanted) {
                const char *def = chart_text_default(d, row);
                std::free(*t);
                *t = copy_n(def, std::strlen(def));
                ok = *t != nullptr;
            }
            break;
        }
        case CF_SHORT:
            if (*chart_short_at(d, row) == CHART_UNSET)
                *chart_short_at(d, row) = chart_short_default(d, row, -1);
            break;
        case CF_TEXTS: {
            char ***v = chart_texts_at(d, row);
            int have = text_vector_count(*v);
            // With 3 series and a vector of 1, entries 1 and 2 are appended in order and entry 0
            // is replaced only if empty. Where no default is wanted an empty text still holds the
            // place, so indexes match the series. Entries beyond count are left alone.
            for (int i = 0; i < count && ok; ++i)
                if (i >= have || !*(*v)[i])
                    ok = text_vector_set(v, i, wanted ? chart_text_default(d, row) : "") == 0;
            break;
        }
        default: {
            int16_t **v = chart_shorts_at(d, row);
            int have = short_vector_count(*v);
            // Positions past the end and those marked CHART_UNSET both take the default for their
            // index, so each series gets its own colour.
            for (int i = 0; i < count && ok; ++i)
                if (i >= have || (*v)[i] == CHART_UNSET)
                    ok = short_vector_set(v, i, chart_short_default(d, row, i)) == 0;
            break;
        }
        }
    }
    // Running out of memory empties all fields, including those that held data before the call;
    // the record itself stays attached.
    if (!ok) {
        chart_desc_free_fields(d);
        return -1;
    }
    return 0;
}
