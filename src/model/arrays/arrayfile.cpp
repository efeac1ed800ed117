/*
 * arrayfile.cpp - the screen-file records of arrays: 13 (array settings and
 * shifting), 22 (initial occurrence texts) and 26/28 (per-occurrence
 * property texts), read for the screen reader and written for its writer.
 *
 * Record 13, one 8-byte entry per item:
 *   offset size meaning
 *   0      2    field number of the widget's first element (big-endian)
 *   2      2    maximum occurrences (big-endian); 0 for no limit
 *   4      1    scroll increment; non-zero makes a scrolling array
 *   5      1    array flags (the count-known bit 0x04 is dropped)
 *   6      1    data length (full length of a shiftable widget)
 *   7      1    shift increment
 * Records 22, 26 and 28, items of:
 *   0      2    item length, counting these 6 bytes (big-endian)
 *   2      2    field number
 *   4      2    occurrence (22: 0 is the hidden part of a shifted text)
 *   6      n-6  text; its last byte (a terminator) is not part of it
 * Record 28 begins with a 16-bit property key before its items.
 * Every length is checked against the payload, and a record's against the
 * file before its payload is allocated; a damaged record fails the read.
 */
#include <cstring>
#include <string>
#include <vector>

#include "arraystate.h"
#include "korv/model/cursor.h"
#include "korv/foundation.h"
#include "korv/foundation/records.h"
#include "korv/model.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/fieldacc.h"
#include "korv/model/objects.h"
#include "korv/model/scrollkeys.h"
#include "korv/model/syncgroups.h"
#include "korv/model/wrap.h"
#include "refinternal.h"

namespace {
constexpr int READ_FAILED = -1, READ_NOMEM = -5;
enum { ENTRY13 = 8, ITEM_HEAD = 6 };
enum { OCC_PROPS_VERSION = 1862 };

using Bytes = std::vector<unsigned char>;

// High byte first: the bytes 0x01 0x2C give 300.
int u16(const unsigned char *p) { return p[0] << 8 | p[1]; }

/* The payload of the record at the stream position. */
int payload_read(RECORD_REQ *req, Bytes &out, int short_error)
{
    // The recorded length includes the record's own header, whose size depends on its form. A
    // length below the header size must be refused here, because the unsigned subtraction that
    // follows would wrap to a huge payload.
    size_t head = req->record->short_form ? REC_SHORT_SIZE : REC_LONG_SIZE;
    if (req->record->length < head)
        return short_error;
    size_t n = req->record->length - head;
    /* a length from the file is paid for by the file before it is allocated */
    int32_t size = vofile_size(req->stream);
    // The sum is made in 64 bits so that a large start and length cannot wrap round and pass. When
    // the stream gives a negative size the comparison is skipped, and a short read is then what
    // catches a bad length.
    if (size >= 0 && int64_t{req->record->start} + int64_t{req->record->length} > size)
        return READ_FAILED;
    try {
        out.assign(n, 0);
    } catch (const std::bad_alloc &) {
        return READ_NOMEM;
    }
    // An empty payload is a success and reads nothing. On a short read, a stream error is returned
    // negated; with no stream error the caller's own short_error is returned.
    if (n && vofile_read(req->stream, out.data(), static_cast<int32_t>(n)) != static_cast<int32_t>(n)) {
        int error = vofile_error(req->stream);
        return error ? -error : short_error;
    }
    return 0;
}

// Accepts only the number of a widget's first element, so a record that names a later element
// counts as not found. The null test must come first, since it guards the index into fields.
WIDGET_REC *widget_at(SCREEN_REC *s, int field_number)
{
    WIDGET_REC *w = screen_widget_of(s, field_number);
    return w && s->fields[field_number - 1] == &w->elements[0] ? w : nullptr;
}

/* A new shift block of the given full length; element texts grow to it. */
int shift_replace(WIDGET_REC *w, int full, int increment)
{
    size_t size = EXT_HEAD + sizeof(SHIFT_INFO);
    // The old block goes before the new one is built, and bit 0 of ext_bits is cleared with it;
    // the bit is set again only once the new block is attached.
    ext_block_detach(w, EXT_SHIFT, 1);
    w->ext_bits &= static_cast<uint16_t>(~1);
    EXT_BLOCK *b = ext_block_new(EXT_SHIFT, size);
    if (!b)
        return READ_NOMEM;
    std::memset(ext_payload(b), 0, size - EXT_HEAD);
    auto *sh = ext_data<SHIFT_INFO>(b);
    sh->full_length = static_cast<uint16_t>(full);
    sh->increment = static_cast<uint8_t>(increment);
    int top = full - w->elem_length;
    // A right-justified widget starts with its tail in view: full length 30 on 10 columns gives
    // offset 20. Others start at 0, with the hidden part to the right.
    sh->offset = static_cast<uint16_t>(element_rtjust(&w->elements[0]) && top > 0 ? top : 0);
    // Each element gets a new buffer of blanks with room for a terminator; the earlier text is not
    // carried over. The initial texts in record 22 are put in separately by values_read.
    for (int k = 0; k < w->elem_count; ++k) {
        auto *text = static_cast<char *>(sm_fmalloc(static_cast<size_t>(full) + 1));
        if (!text) {
            // The block is not attached yet, so nothing else would free it.
            sm_ffree(b);
            return READ_NOMEM;
        }
        std::memset(text, ' ', static_cast<size_t>(full));
        text[full] = 0;
        sm_ffree(w->elements[k].text);
        w->elements[k].text = text;
    }
    ext_block_attach(w, b);
    w->ext_bits |= 1;
    return 0;
}

// Applies the record 13 entries in order. Entries handled before a failing one stay applied, so
// the caller must treat the screen as incomplete when the answer is not 0.
int arrays_read(RECORD_REQ *req)
{
    Bytes p;
    int rc = payload_read(req, p, READ_NOMEM);
    if (rc)
        return rc;
    // One test for the whole table allows the loop to index entries without checking each: 3
    // entries need at least 24 bytes, and extra bytes are ignored.
    if (static_cast<size_t>(req->record->count) * ENTRY13 > p.size())
        return READ_FAILED;
    SCREEN_REC *s = req->screen;
    for (int i = 0; i < req->record->count; ++i) {
        const unsigned char *e = p.data() + static_cast<size_t>(i) * ENTRY13;
        WIDGET_REC *w = widget_at(s, u16(e));
        if (!w)
            return READ_FAILED;
        // A data length of 0 means the widget does not shift, so its element length stands. A
        // length below the element length is refused: 5 on a 10-column widget fails, while 30
        // builds a shift block.
        int length = e[6] ? e[6] : w->elem_length;
        if (length < w->elem_length)
            return READ_FAILED;
        if (length != widget_data_length(w) && (rc = shift_replace(w, length, e[7])) != 0)
            return rc;
        // Word-wrapped widgets get array settings even with a scroll increment of 0. The shift
        // step comes first, so the array is set up on a widget that already has its full data
        // length.
        if (e[4] || element_wrap(&w->elements[0])) {
            // Array settings already present, as from a second entry for the same widget, fail the
            // read rather than being replaced.
            if (w->array_info)
                return READ_FAILED;
            ARRAY_INFO *info = array_info_attach(w, u16(e + 2), static_cast<uint8_t>(e[5] & ~AF_COUNT_KNOWN), e[4]);
            if (!info || array_scroll_init(info) < 0)
                return READ_NOMEM;
        }
    }
    return 0;
}

/* Walks the items of a record-22/26/28 payload from `at`. */
template <class F> int items_each(const Bytes &p, size_t at, int count, F fn)
{
    // The head must lie inside the payload before its length is read, and the length must then
    // cover the head and end inside the payload. Refusing lengths below 6 also ensures that each
    // step moves forward. The callback gets the byte count after the head, terminator included,
    // and a non-zero answer from it ends the walk.
    for (int i = 0; i < count; ++i) {
        if (at + ITEM_HEAD > p.size())
            return READ_FAILED;
        size_t length = static_cast<size_t>(u16(&p[at]));
        if (length < ITEM_HEAD || at + length > p.size())
            return READ_FAILED;
        int rc = fn(u16(&p[at + 2]), u16(&p[at + 4]), reinterpret_cast<const char *>(&p[at + ITEM_HEAD]),
                    static_cast<int>(length - ITEM_HEAD));
        if (rc)
            return rc;
        at += length;
    }
    return 0;
}

// Gathers the separate occurrences of one word-wrapped array into a single text, because wrapping
// has to see the text as a whole. The widget is null while nothing is being gathered.
struct WrapCollect {
    WIDGET_REC *widget = nullptr;
    std::string text;
    int last_occurrence = 0;
    // Blanks still owed after the last occurrence to fill its line. They are added only if another
    // occurrence follows, so the gathered text does not end in padding.
    int padding = 0;
    void flush()
    {
        if (widget)
            ww_initial_text_append(widget, text.data(), static_cast<int>(text.size()));
        widget = nullptr;
        text.clear();
        last_occurrence = 0;
        padding = 0;
    }
};

// Puts the initial texts into the screen: ordinary occurrences at once, wrapped ones through
// WrapCollect. Then it brings the scroll and shift indicators up to date, and does so even when an
// item failed.
int values_read(RECORD_REQ *req)
{
    Bytes p;
    if (payload_read(req, p, READ_FAILED))
        return READ_FAILED;
    SCREEN_REC *s = req->screen;
    SCREEN_REC *saved = model().current_screen;
    // sm_o_putfield takes a field number and no screen, so the screen being read is made current
    // for the duration. The early return above comes before the switch, and every later path
    // passes the line that restores it.
    model().current_screen = s;
    WrapCollect wrap;
    int rc = items_each(p, 0, req->record->count, [&](int field, int occurrence, const char *text, int n) {
        WIDGET_REC *w = screen_widget_of(s, field);
        if (!w)
            return READ_FAILED;
        FIELD_REC *e = s->fields[field - 1];
        // Drops the terminator from the count; an item with no text bytes at all gives an empty
        // value instead of a negative length.
        std::string value(text, static_cast<size_t>(n > 0 ? n - 1 : 0));
        if (element_wrap(e) && widget_array(w)) {
            // A change of widget ends the gathering, so the items of one wrapped array must follow
            // each other to be joined into one text.
            if (wrap.widget != w) {
                wrap.flush();
                wrap.widget = w;
            }
            // Occurrences missing from the file become blank lines. With 10 columns, "abc" at
            // occurrence 1 leaves a padding of 7; if occurrence 3 comes next, the gap is 1 and 10
            // + 7 = 17 blanks are added, so its text starts at position 20.
            int gap = occurrence - wrap.last_occurrence - 1;
            if (gap > 0 || wrap.last_occurrence)
                wrap.text.append(static_cast<size_t>(gap > 0 ? gap : 0) * w->elem_length + wrap.padding, ' ');
            wrap.text += value;
            // A line that ends in a newline gets no padding, since the newline already ends it; a
            // value longer than the element would give a negative padding, which is brought to 0.
            wrap.padding = !value.empty() && value.back() == '\n' ? 0 : w->elem_length - static_cast<int>(value.size());
            if (wrap.padding < 0)
                wrap.padding = 0;
            wrap.last_occurrence = occurrence;
            return 0;
        }
        // Occurrence 0 carries the part that is out of view, so it is laid over the element's
        // present text: from the left end when right-justified, otherwise just after the visible
        // columns. The item with the visible text has to come earlier, or there is nothing yet to
        // merge with. Bytes beyond the full length are dropped.
        if (occurrence == 0) {
            int full = widget_data_length(w);
            std::string whole(e->text, static_cast<size_t>(full));
            size_t from = element_rtjust(e) ? 0 : w->elem_length;
            for (size_t i = 0; i < value.size() && from + i < whole.size(); ++i)
                whole[from + i] = value[i];
            value = whole;
        }
        sm_o_putfield(field, occurrence, value.c_str());
        return 0;
    });
    // The last wrapped array has no following widget to trigger its flush. This must happen before
    // the current screen is restored.
    wrap.flush();
    for (int f = 0; f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        if (e != &e->widget->elements[0])
            continue;
        // Arrays that scroll together form a ring. An array is marked when it is alone or when the
        // next in the ring starts at a higher field number: with fields 3 and 8 linked, 3 is
        // marked and 8, whose next is 3, is not.
        if (ARRAY_INFO *info = widget_array(e->widget))
            if (info == info->ring_next || array_first_elem(info->ring_next)->field_no > e->field_no)
                array_mark_scroll_redraw(e);
        widget_shift_indicator_update(e->widget);
    }
    model().current_screen = saved;
    return rc;
}

int occ_props_read(RECORD_REQ *req)
{
    Bytes p;
    if (payload_read(req, p, READ_FAILED))
        return READ_FAILED;
    size_t at = 0;
    // Record 26 has no key of its own and holds control strings. Record 28 names its property in
    // its first two bytes, so its items start at offset 2.
    int key = PR_CONTROL_STRING;
    if (req->record->type == 28) {
        if (p.size() < 2)
            return READ_FAILED;
        key = u16(p.data());
        at = 2;
    }
    SCREEN_REC *s = req->screen;
    int last_field = 0;
    OCC_PROP_STORE *store = nullptr;
    return items_each(p, at, req->record->count, [&](int field, int occurrence, const char *text, int n) {
        int length = n > 0 ? n - 1 : 0;
        // This limit protects the fixed buffer below, which has one byte more for the terminator.
        if (length > OCC_PROP_TEXT_MAX)
            return READ_FAILED;
        if (field != last_field) {
            WIDGET_REC *w = screen_widget_of(s, field);
            if (!w)
                return READ_FAILED;
            // A store already present for this key is reused, so items from several records with
            // the same key end up together.
            store = ext_block_find_keyed(w, key);
            if (!store)
                store = occ_prop_store_new(w, key);
            last_field = field;
        }
        char value[OCC_PROP_TEXT_MAX + 1];
        std::memcpy(value, text, static_cast<size_t>(length));
        value[length] = 0;
        occ_prop_put(store, occurrence, value);
        return 0;
    });
}

/* Record writing in the framing of the screen writer. */
struct Out {
    explicit Out(QFILE *stream) : f(stream) {}
    QFILE *f;
    REC_HEADER h{};
    bool failed = false;
    Bytes lead;        /* bytes that start every record of the section */
    int type = 0;      /* record type */
    bool begun = false; /* a record is open: begun with the first item */
    // Called by the first item, not by the constructor, so a section without items leaves no
    // record in the file.
    void begin()
    {
        h = REC_HEADER{};
        h.type = type;
        h.short_form = 1;
        failed = failed || record_begin(f, &h) != 0;
        put(lead);
        begun = true;
    }
    void put(const Bytes &b)
    {
        if (!failed && !b.empty() && vofile_write(f, b.data(), static_cast<int32_t>(b.size())) != static_cast<int32_t>(b.size()))
            failed = true;
    }
    void item(int field, int occurrence, const char *text, size_t n)
    {
        Bytes b;
        // The length counts the head and the terminator: "AB" is written as 6 + 2 + 1 = 9, and the
        // readers get back to 2 characters by taking off 6 and then 1.
        size_t length = n + ITEM_HEAD + 1;
        b.push_back(static_cast<unsigned char>(length >> 8));
        b.push_back(static_cast<unsigned char>(length));
        b.push_back(static_cast<unsigned char>(field >> 8));
        b.push_back(static_cast<unsigned char>(field));
        b.push_back(static_cast<unsigned char>(occurrence >> 8));
        b.push_back(static_cast<unsigned char>(occurrence));
        b.insert(b.end(), text, text + n);
        b.push_back(0);
        if (!begun)
            begin();
        if (failed)
            return;
        // Has to come before the item is written, so that an item is not divided between two
        // records. A positive answer means a new record was started, which needs the lead bytes
        // again because each record is read by itself.
        int split = record_split_if_full(f, &h, static_cast<int>(b.size()));
        if (split < 0)
            failed = true;
        else if (split > 0)
            put(lead);
        put(b);
        // Counted only after the bytes are written; the reader relies on this count to know how
        // many items to walk.
        if (!failed)
            record_count_item(f, &h);
    }
    void end()
    {
        if (begun)
            failed = failed || record_end(f, &h) != 0;
    }
};

// Writes the texts as record 22 items, with the screen made current while they are read and the
// earlier one restored on success and failure alike.
int values_section_write(SECTION_REQ *req)
{
    SCREEN_REC *s = req->screen;
    SCREEN_REC *saved = model().current_screen;
    model().current_screen = s;
    Out out(req->stream);
    out.type = 22;
    for (int f = 0; f < s->field_count && !out.failed; ++f) {
        FIELD_REC *e = s->fields[f];
        WIDGET_REC *w = e->widget;
        // Each widget is handled once, through its first element. Widgets with an SDATETIME edit
        // are left out.
        if (e != &w->elements[0] || edit_find(&w->h.extensions, SDATETIME))
            continue;
        ARRAY_INFO *info = widget_array(w);
        // An array with settings is counted through them, which includes occurrences not shown;
        // without settings the elements are the occurrences.
        int count = info ? array_count(info) : w->elem_count;
        for (int occ = 1; occ <= count; ++occ) {
            DATA_REF ref{};
            if (!dataref_fill_element(&ref, e, occ, DR_READ))
                continue;
            char text[256];
            // Null values count as empty, and empty texts are not written. The reader does not
            // need them: each item carries its occurrence number, and gaps in wrapped text are
            // filled with blanks.
            int n = dataref_is_null(&ref) == 1 ? 0 : dataref_copy_text(text, &ref);
            dataref_release(&ref, 0);
            if (n > 0)
                out.item(e->field_no, occ, text, static_cast<size_t>(n));
        }
    }
    out.end();
    model().current_screen = saved;
    return out.failed ? -1 : 0;
}

int occ_props_section_write(SECTION_REQ *req)
{
    SCREEN_REC *s = req->screen;
    bool failed = false;
    for (int f = 0; f < s->field_count && !failed; ++f) {
        FIELD_REC *e = s->fields[f];
        WIDGET_REC *w = e->widget;
        if (e != &w->elements[0])
            continue;
        for (EXT_BLOCK *b = w->h.extensions; b && !failed; b = b->next) {
            if (b->tag != EXT_OCC_PROPS)
                continue;
            auto *store = ext_data<OCC_PROP_STORE>(b);
            // A new Out for each store, since the key in the lead bytes applies to a whole record:
            // a widget with two properties gives at least two records.
            Out out(req->stream);
            out.lead = {static_cast<unsigned char>(store->key >> 8), static_cast<unsigned char>(store->key)};
            out.type = 28;
            int count = occ_prop_count(store);
            for (int occ = 1; occ <= count; ++occ) {
                char text[OCC_PROP_TEXT_MAX + 1];
                // Empty texts are skipped. If a store has none to write, no record is begun and
                // the end call does nothing.
                if (scroll_get_trimmed(store, occ, text) >= 0 && text[0])
                    out.item(e->field_no, occ, text, std::strlen(text));
            }
            out.end();
            failed = out.failed;
        }
    }
    return failed ? -1 : 0;
}

} // namespace

// Copies one stored occurrence out, whether or not it is on screen. The buffer needs
// widget_ref_length(w) bytes and gets no terminator from here; flags needs 4 bytes. An occurrence
// outside 1 to held_count gives OCC_NO_DATA, and a failed fetch gives -1, with the outputs
// untouched in both cases.
int widget_occ_fetch(WIDGET_REC *w, int occurrence, char *buffer, uint8_t *flags, uint32_t *attr)
{
    ARRAY_INFO *info = widget_array(w);
    if (!info || occurrence < 1 || static_cast<uint32_t>(occurrence) > info->held_count)
        return OCC_NO_DATA;
    DATA_REF ref{};
    ref.kind = DR_OFFSCREEN;
    ref.object = array_first_elem(info);
    ref.screen = w->h.owner;
    ref.length = static_cast<uint8_t>(array_data_length(info));
    ref.occurrence = occurrence;
    int rc = array_occ_fetch(&ref);
    if (rc >= 0) {
        std::memcpy(buffer, ref.text, static_cast<size_t>(widget_ref_length(w)));
        std::memcpy(flags, ref.field_flags, 4);
        *attr = ref.attr_override;
    }
    dataref_release(&ref, 0);
    return rc < 0 ? -1 : OCC_HAS_DATA;
}

// Replaces the text and the four flag bytes of one occurrence. It fetches the stored occurrence
// first so that what it does not replace is written back unchanged; one not held yet starts from a
// blank. The text must supply widget_ref_length(w) bytes.
int widget_occ_store(WIDGET_REC *w, int occurrence, const char *text, const uint8_t *flags)
{
    ARRAY_INFO *info = widget_array(w);
    if (!info)
        return -1;
    DATA_REF ref{};
    ref.kind = DR_OFFSCREEN;
    ref.object = array_first_elem(info);
    ref.screen = w->h.owner;
    ref.length = static_cast<uint8_t>(array_data_length(info));
    ref.occurrence = occurrence;
    /* the stored attribute override stays as it was */
    if (static_cast<uint32_t>(occurrence) > info->held_count || array_occ_fetch(&ref) < 0) {
        dataref_release(&ref, 0);
        ref.text = nullptr;
        if (array_blank_occurrence(&ref, info) < 0)
            return -1;
        ref.occurrence = occurrence;
    }
    // If the occurrence is on screen, the reference is pointed at its element before the commit.
    // The answer counts elements from 1, so 1 is elements[0], and 0 or less means not shown.
    int k = occurrence_to_elem(occurrence, &w->elements[0]);
    if (k > 0) {
        ref.kind = DR_SHOWN;
        ref.object = &w->elements[k - 1];
    }
    std::memcpy(ref.text, text, static_cast<size_t>(widget_ref_length(w)));
    std::memcpy(ref.field_flags, flags, 4);
    int rc = array_occ_commit(&ref);
    dataref_release(&ref, 0);
    return rc < 0 ? -1 : 0;
}

/* Its text is the reference's length, which for some widget types is
   shorter than what storage keeps. */
int array_ref_commit(DATA_REF *ref)
{
    FIELD_REC *e = dataref_element(ref);
    WIDGET_REC *w = e ? e->widget : nullptr;
    ARRAY_INFO *info = widget_array(w);
    if (!info)
        return -1;
    // Equal lengths can be committed directly. Otherwise the text goes through widget_occ_store,
    // which copies only the widget's reference length over the stored text.
    if (ref->length == array_data_length(info))
        return array_occ_commit(ref) < 0 ? -1 : 0;
    uint32_t attribute = ref->attr_override;
    int rc = widget_occ_store(w, ref->occurrence, ref->text, ref->field_flags);
    // widget_occ_store keeps the old attribute override, so a non-zero new one needs a second
    // fetch and store. This comes after the text is stored, so that the fetch picks up the new
    // text.
    if (rc == 0 && attribute) {
        DATA_REF stored{};
        stored.kind = DR_OFFSCREEN;
        stored.object = array_first_elem(info);
        stored.screen = w->h.owner;
        stored.length = static_cast<uint8_t>(array_data_length(info));
        stored.occurrence = ref->occurrence;
        if (array_occ_fetch(&stored) >= 0) {
            stored.attr_override = attribute;
            rc = array_occ_store(&stored) < 0 ? -1 : 0;
        }
        dataref_release(&stored, 0);
    }
    return rc;
}

// A negative value asks and gets 1 or 0; zero clears the selection and a positive value sets it,
// both answering 0. Failure is -1 in each case.
int widget_occ_selected(WIDGET_REC *w, int occurrence, int value)
{
    ARRAY_INFO *info = widget_array(w);
    if (!info)
        return -1;
    DATA_REF ref{};
    ref.kind = DR_OFFSCREEN;
    ref.object = array_first_elem(info);
    ref.screen = w->h.owner;
    ref.length = static_cast<uint8_t>(array_data_length(info));
    ref.occurrence = occurrence;
    int answer = -1;
    if (value < 0) {
        if (array_occ_fetch(&ref) >= 0)
            answer = (ref.field_flags[2] & FB2_SELECTED) ? 1 : 0;
    } else {
        // Setting the flag on an occurrence not held yet starts from a blank one, whereas the
        // query above never creates anything. Should no text result, the store below is passed
        // over and the answer is -1.
        if (static_cast<uint32_t>(occurrence) > info->held_count || array_occ_fetch(&ref) < 0) {
            dataref_release(&ref, 0);
            array_blank_occurrence(&ref, info);
            ref.occurrence = occurrence;
        }
        ref.field_flags[2] = static_cast<uint8_t>(value ? ref.field_flags[2] | FB2_SELECTED
                                                        : ref.field_flags[2] & ~FB2_SELECTED);
        answer = ref.text && array_occ_store(&ref) >= 0 ? 0 : -1;
    }
    dataref_release(&ref, 0);
    return answer;
}

// Goes through first elements only, so an array of several elements is repositioned once and not
// once per element.
void screen_arrays_rewind(SCREEN_REC *s)
{
    for (int f = 0; f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        if (e == &e->widget->elements[0] && widget_array(e->widget))
            screen_fldno_scroll_position(s, e->field_no, 1, -1);
    }
}

// Record types not handled here answer 0, which is not a failure, so the caller may pass any
// record through.
int screen_file_arrays_read(RECORD_REQ *request)
{
    switch (request->record->type) {
    case 13: return arrays_read(request);
    case 22: return values_read(request);
    case 26:
    case 28: return occ_props_read(request);
    default: return 0;
    }
}

int screen_file_values_write(SECTION_REQ *request) { return values_section_write(request); }
int screen_file_occ_props_write(SECTION_REQ *request) { return occ_props_section_write(request); }
