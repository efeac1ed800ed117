/*
 * scrread.cpp - the screen-file reader: the file header and version rules,
 * the record loop, the records the screen model reads itself and the end
 * processing. Records of other layers go to their cells or are skipped.
 *
 * Every record this file reads is taken whole into memory first and parsed
 * through a bounded cursor, so a damaged file can only give the bad-format
 * result.
 *
 * Screen file: the file header (kind screen, or a kind the hooks accept),
 * then records (big-endian) up to the end record. Record types:
 *   1   screen header    1 lines, 1 columns, 2 attribute, 1 border style,
 *                        2 border attribute; when the payload is 26 bytes
 *                        also 3 skipped, 4 option bits, 1 layout mode
 *   10  field count      2 count, 2 count (the second wins when not 0)
 *   11, 14  widgets      per entry: 2 entry length, 1 elements n, 1 line
 *                        step, 1 column step, 1 row, 1 column, 2 attribute,
 *                        1 element length, 3 flag bytes, n x 2 field
 *                        numbers, the edit list to the entry's end
 *   16  groups           per entry: 2 length, 2 members m, 1 flags,
 *                        m x 2 field numbers, the edit list
 *   19  table views      per entry: 2 skipped, 2 members m, m x 2 field
 *                        numbers, an edit list ended by its own terminator
 *   20  regions          per entry: 2 length, 1 line, 1 column, 2 attribute,
 *                        1 text length k, k bytes of text, rest
 *   25  boxes            per entry: 2 length, 1 skipped, 1 top, 1 left,
 *                        1 bottom, 1 right, 4 skipped, 2 attribute, then
 *                        the box's edit list, flags and member area
 *   27  region edits     per entry: 2 length, 2 region position, 2 list
 *                        size d, d bytes of edit list
 *   23  group selections the selection bits of every group, in slot order
 *   30  screen edits     the screen's edit list, the whole payload
 *   37  containers       subtype 1-3 (widget, region, box members); per
 *                        entry 2 container index, 2 position
 *   13, 17, 18, 22, 26, 28, 35, 32, 40, 41  read by other layers' cells
 *   12, 21               skipped; other types go to the unknown-record hook
 * Checks: every entry length is at least its fixed part and ends inside
 * the record; field numbers lie in 1..field count and name no element
 * twice; an edit list's items end inside it; the fields are complete
 * before records past 14 are read; the file ends with the end record.
 */
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "korv/model/build.h"
#include "korv/emsg.h"
#include "korv/foundation/bytecursor.h"
#include "korv/model/arrays.h"
#include "korv/model/containers.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/extobj.h"
#include "korv/model/fieldacc.h"
#include "korv/model/screenstack.h"
#include "korv/foundation/fcells.h"
#include "korv/model/groups.h"
#include "korv/model/syncgroups.h"
#include "korv/foundation/hookcells.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/wrap.h"
#include "korv/foundation/records.h"
#include "korv/model/scrfile.h"
#include "korv/model/addin.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation/vofile.h"
#include "korv/winstack/stackcells.h"

// reading_name_set lets vofile_name write straight into the model's name buffer, so both sizes
// have to agree.
static_assert(static_cast<int>(MODEL_STREAM_NAME_SIZE) == static_cast<int>(VOFILE_NAME_SIZE),
              "a stream name fits the model's buffer");

namespace {
// R_NOMEM_EDITS stays inside the reading code: screen_file_read turns it into R_NOMEM before
// returning.
enum { R_BAD = SCR_BAD_FORMAT, R_WINDOW = SCR_WINDOW_FAILED, R_NOMEM = SCR_NO_MEMORY, R_NOMEM_EDITS = SCR_NO_MEMORY_EDITS };

using Cursor = ByteCursor;

// The state of one reading. screen is null until record 1 has been read, and window_opened picks
// the way a failed reading is undone. index_built and stream_closed keep those two steps from
// happening twice.
struct Reader {
    QFILE *f = nullptr;
    FILE_HEADER fh{};
    int row = -1, column = -1;
    SCREEN_REC *screen = nullptr;
    bool window_opened = false;
    bool index_built = false;
    bool stream_closed = false;
    REC_HEADER rec{};
    std::vector<unsigned char> payload;
};

/* A line of QPL text is text up to its NUL (an empty line has none). */
bool qpl_line_sound(const unsigned char *item)
{
    // The first byte counts the whole item, including itself and the type byte. An item of 5
    // therefore has 3 bytes of text, and "ab" with its NUL passes.
    size_t n = item[0];
    const unsigned char *text = item + 2, *end = item + n;
    if (n == 2)
        return true;
    for (const unsigned char *p = text; p < end; ++p) {
        if (*p == 0)
            return true;
        // Tab, carriage return and form feed are the control characters allowed before the NUL.
        // Text that reaches the end of the item without a NUL is refused below.
        if (*p < 0x20 && *p != '\t' && *p != '\r' && *p != '\f')
            return false;
    }
    return false;
}

/* Edit list of n bytes from the cursor into a tag-259 block of the chain;
   when the items do not end within n bytes, the stored size lost its upper
   bits: 65536 more bytes are taken until they do. A list whose end marker
   comes before its size, or whose QPL lines are not text, is damaged: its
   screen would load without what it lost. */
int take_edit_list(EXT_BLOCK **chain, Cursor &c, size_t n, bool keep_empty = false)
{
    // On success the cursor stands just past the list and the chain has a new block, unless the
    // list was empty.
    size_t start = c.at;
    if (!c.need(n))
        return R_BAD;
    if (n == 0)
        return 0; /* nothing stored: no list */
    // Example: a list of 65636 bytes was stored with size 100. It does not validate at 100, so
    // 65636 is tried next. The upper limit keeps the sum from wrapping, and n may not pass the end
    // of the payload.
    while (edits_list_validate(c.p + start, n) != 0) {
        n += 65536;
        if (n >= 0xFFFF0000u || start + n > c.n)
            return R_BAD;
    }
    c.at = start + n;
    size_t size = edits_list_size(c.p + start);
    // The terminator has to be the last of the n bytes; one that comes earlier means the rest
    // would be lost.
    if (size != n)
        return R_BAD;
    // The walk relies on the validation above, which showed that the item lengths lead to the
    // terminator inside the list.
    for (size_t at = start; c.p[at]; at += c.p[at])
        if (c.p[at + 1] == QPLTEXT && !qpl_line_sound(c.p + at))
            return R_BAD;
    // A size of 1 is the terminator alone, so no block is made unless the caller wants an empty
    // one.
    if (size <= 1 && !keep_empty)
        return 0;
    EXT_BLOCK *b = ext_block_new(EXT_EDITS, EXT_HEAD + size);
    if (!b)
        return R_NOMEM;
    std::memcpy(ext_payload(b), c.p + start, size);
    edit_block_install(chain, b);
    return 0;
}

/* An edit list that runs to its own terminator (table views, boxes). */
int take_terminated_list(EXT_BLOCK **chain, Cursor &c)
{
    // Measures the list before taking it. Items of 3 and 4 bytes followed by the zero byte give 8,
    // terminator included.
    size_t at = c.at;
    while (at < c.n && c.p[at]) {
        // An item needs at least its length and type bytes.
        if (c.p[at] < 2)
            return R_BAD;
        at += c.p[at];
    }
    if (at >= c.n)
        return R_BAD;
    return take_edit_list(chain, c, at + 1 - c.at);
}

// The record length includes the header, whose size depends on the short or long form, so that is
// taken off first. The payload replaces the previous record's.
int read_payload(Reader &r)
{
    size_t head = r.rec.short_form ? REC_SHORT_SIZE : REC_LONG_SIZE;
    if (r.rec.length < head)
        return R_BAD;
    size_t n = r.rec.length - head;
    int32_t size = vofile_size(r.f);
    // Checked before memory is taken, so a wrong length cannot ask for a huge buffer. The sum is
    // made in 64 bits to avoid wrapping; a negative size skips the check.
    if (size >= 0 && static_cast<int64_t>(r.rec.start) + static_cast<int64_t>(r.rec.length) > size)
        return R_BAD;
    try {
        r.payload.assign(n, 0);
    } catch (const std::bad_alloc &) {
        return R_NOMEM;
    }
    // A short read is treated as bad format, not as a shorter record.
    if (n && vofile_read(r.f, r.payload.data(), static_cast<int32_t>(n)) != static_cast<int32_t>(n))
        return R_BAD;
    return 0;
}

// The cursor points into r.payload and is good only until the next payload is read.
Cursor payload_cursor(Reader &r) { return Cursor{r.payload.data(), r.payload.size()}; }

using record_reader = int (*)(Reader &r, Cursor &c);

/* A record this file reads itself: its payload is taken whole, then parsed
   by the reader through a bounded cursor. */
int own_record(Reader &r, record_reader read)
{
    int rc = read_payload(r);
    if (rc)
        return rc;
    Cursor c = payload_cursor(r);
    return read(r, c);
}

/* Record 1. */
int header_read(Reader &r, Cursor &c)
{
    if (r.screen)
        return R_BAD;
    int lines = c.u8(), columns = c.u8();
    uint32_t attribute = static_cast<uint32_t>(c.u16());
    int border_style = c.u8();
    int border_attribute = c.u16();
    if (c.bad)
        return R_BAD;
    uint32_t options = 0;
    int layout_mode = 0;
    // The fixed part takes 7 bytes, so after the 3 skipped ones the option bits lie at offsets 10
    // to 13 and the layout mode at 14. The direct indexing is in range because the payload is
    // exactly 26 bytes; with other sizes both values stay 0.
    if (r.payload.size() == 26) {
        c.take(3);
        options = (uint32_t{c.p[c.at]} << 24) | (uint32_t{c.p[c.at + 1]} << 16) |
                  (uint32_t{c.p[c.at + 2]} << 8) | c.p[c.at + 3];
        c.at += 4;
        layout_mode = c.u8();
    }
    // The low three bits are rebuilt from the background bits: 0 on backgrounds 0x700, 0x600 and
    // 0x300, and 7 on the rest. So 0x123 becomes 0x127, and 0x723 becomes 0x720.
    uint32_t background = attribute & 0x700;
    attribute &= ~7u;
    if (background != 0x700 && background != 0x600 && background != 0x300)
        attribute |= 7;

    SCREEN_REC *s = screen_new(lines, columns);
    if (!s)
        return R_NOMEM;
    s->attribute = attribute;
    s->border_style = static_cast<uint8_t>(border_style);
    s->border_attribute = static_cast<uint32_t>(border_attribute);
    s->flags = options | SF_NEW;
    s->layout_mode = static_cast<uint8_t>(layout_mode);
    const ModelCells &cells = model().cells;
    // A report file marks its screen as a report, except while modal_state answers nonzero.
    if (r.fh.kind == KIND_REPORT && !(cells.modal_state && cells.modal_state()))
        s->flags |= SF_REPORT;
    if (stack_cells().vp_resize_menu)
        stack_cells().vp_resize_menu(!(s->flags & SF_NO_RESIZE));

    r.screen = s;
    // Worked out before the push, which itself changes the current screen.
    bool as_window = model().current_screen && r.row >= 0;
    if (screen_push(s, r.row, r.column, false)) {
        // A failed push leaves the screen unlinked, so it is freed here. r.screen is cleared as
        // well, or the cleanup in screen_file_read would look at freed memory.
        screen_free(s);
        r.screen = nullptr;
        return as_window ? R_WINDOW : R_NOMEM;
    }
    // Set only after the push succeeded, so a later failure closes a window that really exists.
    r.window_opened = as_window;
    if (s->border_style & 128)
        s->flags |= SF_FULL_REFRESH;
    return 0;
}

/* Record 10. */
int field_count_read(Reader &r, Cursor &c)
{
    int a = c.u16(), b = c.u16();
    // A screen that has its field table already cannot get another, so a second record 10 is
    // refused.
    if (c.bad || r.screen->fields)
        return R_BAD;
    return screen_fields_alloc(r.screen, b ? b : a) ? R_NOMEM : 0;
}

/* Takes the option item (type 5) out of a widget's edit bytes and applies it. */
struct OptionItem {
    // option starts at -1 because 0 is a value a file can store.
    int flags3 = 0, full = 0, increment = 0, shift_options = 0, hidden = 0, type = 0, option = -1;
};

// The edits must have passed edits_list_validate, since the walk trusts their length bytes. The
// item is removed once read, so the widget's own edit list does not carry it; without such an item
// the defaults stand.
void option_item_take(std::vector<unsigned char> &edits, OptionItem &o)
{
    size_t at = 0;
    while (at < edits.size() && edits[at]) {
        size_t len = edits[at];
        if (edits[at + 1] == REL6DATA) {
            const unsigned char *it = &edits[at];
            o.flags3 = len > 2 ? it[2] : 0;
            // Later parts of the item are present only when it is long enough. An item of 10 bytes
            // whose last byte is 0x85 gives option 5; without the 0x80 bit the option stays -1.
            if (len >= 6) {
                o.full = it[3];
                o.increment = it[4];
                o.shift_options = it[5];
            }
            if (len >= 7)
                o.hidden = it[6] & 0xC0;
            if (len >= 9)
                o.type = it[8];
            if (len >= 10 && (it[9] & 128))
                o.option = it[9] & 0x7F;
            edits.erase(edits.begin() + static_cast<long>(at), edits.begin() + static_cast<long>(at + len));
            return;
        }
        at += len;
    }
}

/* Records 11 and 14. */
int widgets_read(Reader &r, Cursor &c)
{
    SCREEN_REC *s = r.screen;
    for (int entry = 0; entry < r.rec.count; ++entry) {
        size_t start = c.at;
        int length = c.u16();
        int n = c.u8();
        int line_step = c.u8(), column_step = c.u8();
        int row = c.u8(), column = c.u8();
        int attribute = c.u16();
        int elem_length = c.u8();
        uint8_t flags[4] = {static_cast<uint8_t>(c.u8()), static_cast<uint8_t>(c.u8()),
                            static_cast<uint8_t>(c.u8()), 0};
        // The fixed part is 13 bytes and a field number takes 2, so three elements need a length
        // of at least 19. This also keeps the edit byte count below from going negative.
        if (c.bad || n < 1 || length < 13 + 2 * n || start + static_cast<size_t>(length) > c.n)
            return R_BAD;
        // The element count is a single byte, so 255 places are enough.
        int numbers[255];
        for (int i = 0; i < n; ++i) {
            numbers[i] = c.u16();
            // A slot that is already filled means an earlier entry owns that field number.
            if (numbers[i] < 1 || numbers[i] > s->field_count || s->fields[numbers[i] - 1])
                return R_BAD;
            // The numbers of this entry go into the table only at the end, so repeats within the
            // entry have to be looked for here.
            for (int k = 0; k < i; ++k)
                if (numbers[k] == numbers[i])
                    return R_BAD;
        }
        size_t edit_bytes = start + static_cast<size_t>(length) - c.at;
        std::vector<unsigned char> edits(c.p + c.at, c.p + c.at + edit_bytes);
        c.at += edit_bytes;
        OptionItem o;
        // Older files carry no option item, and their right-justify flag comes from bit 8 of the
        // first flag byte. Version 1536 also has three bytes after the edit list, which are cut
        // off: 10 bytes become 7.
        if (r.fh.version <= 1536) {
            if (r.fh.version == 1536)
                edits.resize(edits.size() >= 3 ? edits.size() - 3 : 0);
            flags[2] = static_cast<uint8_t>((flags[0] & 8) ? (flags[2] | FB2_RTJUST) : (flags[2] & ~FB2_RTJUST));
        }
        // Unlike take_edit_list, an entry with no bytes at all is refused here; at least the
        // terminator must be present.
        if (edits.empty() || edits_list_validate(edits.data(), edits.size()) != 0)
            return R_BAD;
        // Anything after the terminator is dropped, so the later size test sees the list alone.
        edits.resize(edits_list_size(edits.data()));
        if (r.fh.version > 1536)
            option_item_take(edits, o);
        flags[3] = static_cast<uint8_t>(o.flags3);
        // Neither the modified nor the validated mark is taken over from the file.
        flags[0] &= static_cast<uint8_t>(~(FB0_VALIDED | FB0_MDT));
        if (o.type != 0 && (flags[1] & 1)) {
            flags[1] &= static_cast<uint8_t>(~1);
            flags[2] &= static_cast<uint8_t>(~2);
        }

        WIDGET_SPEC spec{};
        spec.elements = n;
        spec.row = row;
        spec.column = column;
        spec.line_step = line_step;
        spec.column_step = column_step;
        spec.elem_length = elem_length;
        // A widget can hold more than it shows. With element length 10 and a full length of 30 the
        // data length is 30; a full length of 0 means both are the same.
        spec.data_length = o.full ? o.full : elem_length;
        spec.attribute = static_cast<uint32_t>(attribute);
        std::memcpy(spec.flags, flags, 4);
        WIDGET_REC *w = widget_build(s, spec);
        if (!w) {
            s->field_count = 0;
            return R_BAD;
        }
        w->widget_type = static_cast<uint8_t>(o.type);
        w->ext_bits = static_cast<uint16_t>((o.hidden & 0x40 ? HIDDEN_SECOND : 0) | (o.hidden & 0x80 ? HIDDEN : 0));
        // ok gathers failures of the three optional steps below, and a single exit frees the
        // widget.
        bool ok = true;
        if (o.full) {
            EXT_BLOCK *b = ext_block_attach(w, ext_block_new(EXT_SHIFT, EXT_HEAD + sizeof(SHIFT_INFO)));
            if (b) {
                auto *shift = ext_data<SHIFT_INFO>(b);
                shift->full_length = static_cast<uint16_t>(o.full);
                shift->increment = static_cast<uint8_t>(o.increment);
                shift->options = static_cast<uint8_t>(o.shift_options);
                // Right-justified data starts shifted to its end: with 30 characters in 10 columns
                // the offset is 20, so the last 10 are in view.
                if ((flags[2] & FB2_RTJUST) && o.full > elem_length)
                    shift->offset = static_cast<uint16_t>(o.full - elem_length);
            }
            ok = b != nullptr;
        }
        if (ok && o.option >= 0) {
            EXT_BLOCK *b = ext_block_attach(w, ext_block_new(EXT_WIDGET_OPTION, EXT_HEAD + sizeof(WIDGET_OPTION)));
            if (b)
                ext_data<WIDGET_OPTION>(b)->value = static_cast<uint8_t>(o.option);
            ok = b != nullptr;
        }
        // After the option item has been taken out, a size of 1 is the terminator alone and needs
        // no list.
        if (ok && edits.size() > 1)
            ok = edit_list_set(&w->h.extensions, edits.data(), edits.size()) == 0;
        if (!ok) {
            // The widget is not in the field table yet, so it has to be freed here. Once
            // widget_enter_fields has run, its elements are reached through the screen.
            widget_free_core(w);
            return R_NOMEM;
        }
        widget_enter_fields(s, w, numbers);
        for (int i = 0; i < n; ++i) {
            w->elements[i].flags[3] |= FB3_CHANGED;
            w->elements[i].flags[1] &= static_cast<uint8_t>(~FB1_UNNAMED);
        }
        w->widget_flags |= WF_FROM_FILE;
        s->flags |= SF_FIELDS_CHANGED;
    }
    return 0;
}

/* The widget of a member field number of groups, table views and
   containers: only a widget's first element names it. */
WIDGET_REC *member_widget(SCREEN_REC *s, int field_number, bool first_only)
{
    // Field numbers count from 1 and the table from 0. With first_only a later element of a widget
    // gives null, which groups_read has to tell apart from a wrong number.
    if (field_number < 1 || field_number > s->field_count || !s->fields[field_number - 1])
        return nullptr;
    FIELD_REC *e = s->fields[field_number - 1];
    if (first_only && e != &e->widget->elements[0])
        return nullptr;
    return e->widget;
}

/* Record 16. */
int groups_read(Reader &r, Cursor &c)
{
    SCREEN_REC *s = r.screen;
    // Groups start at slot 1, so a count above 1 means the screen already has some.
    if (s->group_count > 1)
        return R_BAD;
    for (int entry = 0; entry < r.rec.count; ++entry) {
        size_t start = c.at;
        int length = c.u16();
        int m = c.u16();
        int flags = c.u8();
        // 5 fixed bytes, 2 for a member and at least 1 for the edit list: four members need a
        // length of 14 or more.
        if (c.bad || length < 5 + 2 * m + 1 || start + static_cast<size_t>(length) > c.n)
            return R_BAD;
        std::vector<WIDGET_REC *> members;
        for (int i = 0; i < m; ++i) {
            int number = c.u16();
            // A wrong number spoils the file, whereas a later element of a widget gives null from
            // member_widget below and is passed over, so a widget is not entered again through its
            // other elements.
            if (number < 1 || number > s->field_count || !s->fields[number - 1])
                return R_BAD;
            WIDGET_REC *w = member_widget(s, number, true);
            if (!w)
                continue;
            if (w->ext_bits & 4)
                return R_BAD;
            members.push_back(w);
        }
        GROUP_REC *g = group_create(s, static_cast<uint8_t>(flags), members.data(), static_cast<int>(members.size()));
        if (!g)
            return R_NOMEM;
        // m is the count from the file, passed-over numbers included, and may exceed the number of
        // widgets given to group_create. It is set before the shares are computed.
        g->member_count = m;
        group_shares_compute(g);
        // The list takes whatever is left of the entry, which moves the cursor to the next one.
        int rc = take_edit_list(&g->h.extensions, c, start + static_cast<size_t>(length) - c.at);
        if (rc)
            return rc;
    }
    return 0;
}

/* Record 19. The stored entry length is not used: the entry ends with its
   edit list's terminator. */
int tviews_read(Reader &r, Cursor &c)
{
    SCREEN_REC *s = r.screen;
    for (int entry = 0; entry < r.rec.count; ++entry) {
        c.u16();
        int m = c.u16();
        if (c.bad)
            return R_BAD;
        std::vector<WIDGET_REC *> members;
        for (int i = 0; i < m; ++i) {
            // Any element may name its widget here, so two numbers can lead to the same widget;
            // the loop below refuses that. Example: fields 5 and 6 of one array cannot both be
            // members.
            WIDGET_REC *w = member_widget(s, c.u16(), false);
            if (c.bad || !w || (w->ext_bits & 32))
                return R_BAD;
            for (WIDGET_REC *other : members)
                if (other == w)
                    return R_BAD;
            members.push_back(w);
        }
        TVIEW_REC *t = tview_create(s, members.data(), m);
        // The table view is created before its edit list is read, because the list is hung on the
        // view's own chain.
        if (!t)
            return R_NOMEM;
        int rc = take_terminated_list(&t->h.extensions, c);
        if (rc)
            return rc;
    }
    return 0;
}

/* Record 20. */
int regions_read(Reader &r, Cursor &c)
{
    for (int entry = 0; entry < r.rec.count; ++entry) {
        size_t start = c.at;
        int length = c.u16();
        int line = c.u8(), column = c.u8();
        int attribute = c.u16();
        int k = c.u8();
        const unsigned char *text = c.take(static_cast<size_t>(k));
        // 7 fixed bytes plus the text must fit in the entry. The test comes before the text
        // pointer is used, since a take past the end marks the cursor bad.
        if (c.bad || length < 7 + k || start + static_cast<size_t>(length) > c.n)
            return R_BAD;
        if (!region_new(r.screen, line, column, k, attribute, reinterpret_cast<const char *>(text)))
            return R_NOMEM;
        // Jumps over whatever follows the text in the entry.
        c.at = start + static_cast<size_t>(length);
    }
    return 0;
}

/* Region at a position counted from 1 over the regions read from the file. */
REGION_REC *region_at(SCREEN_REC *s, int position)
{
    // Generated regions are not counted, so positions keep the order of the file even after
    // regions have been added. Position 0 finds nothing.
    int n = 0;
    for (REGION_REC *reg = s->regions; reg; reg = reg->next)
        if (!reg->generated && ++n == position)
            return reg;
    return nullptr;
}

/* Record 27. */
int region_edits_read(Reader &r, Cursor &c)
{
    for (int entry = 0; entry < r.rec.count; ++entry) {
        size_t start = c.at;
        int length = c.u16();
        int position = c.u16();
        int d = c.u16();
        REGION_REC *reg = region_at(r.screen, position);
        if (c.bad || !reg || start + static_cast<size_t>(length) > c.n || length < 6)
            return R_BAD;
        // The list is bounded by the payload and not by the entry, because its size may have lost
        // upper bits and grow in steps of 65536.
        int rc = take_edit_list(&reg->h.extensions, c, static_cast<size_t>(d));
        if (rc)
            return rc;
        // Moves forward only: a list that grew has already passed the stored entry length, and
        // going back would read edit bytes as the next entry.
        if (c.at < start + static_cast<size_t>(length))
            c.at = start + static_cast<size_t>(length);
    }
    return 0;
}

/* Record 25. */
int boxes_read(Reader &r, Cursor &c)
{
    SCREEN_REC *s = r.screen;
    // Keeps the last box read, so that the list stays in file order wherever box_new links the new
    // one. containers_read counts boxes in that order.
    BOX_REC *previous = nullptr;
    for (int entry = 0; entry < r.rec.count; ++entry) {
        size_t start = c.at;
        int length = c.u16();
        c.u8();
        int top = c.u8(), left = c.u8(), bottom = c.u8(), right = c.u8();
        c.take(4);
        int attribute = c.u16();
        size_t end = start + static_cast<size_t>(length);
        // The fixed fields up to the attribute add up to 13 bytes.
        if (c.bad || length < 13 || end > c.n)
            return R_BAD;
        BOX_REC *b = box_new(s, top, left, bottom, right, attribute);
        if (!b)
            return R_NOMEM;
        if (previous && previous->next != b) {
            box_unlink(s, b);
            b->next = previous->next;
            previous->next = b;
        }
        previous = b;
        // This cursor ends where the entry ends, so an edit list or member count that is too large
        // cannot run into the next box.
        Cursor entry_c{c.p, end, c.at};
        // With exactly 2 bytes left they are the flags and there is no edit list.
        if (entry_c.left() > 2) {
            int rc = take_terminated_list(&b->h.extensions, entry_c);
            if (rc)
                return rc;
        }
        if (entry_c.left() >= 2)
            b->box_flags = static_cast<uint32_t>(entry_c.u16());
        // Without flags other than the vertical one, the shape decides: top 2, bottom 6, left 3,
        // right 20 extends both ways and becomes a box, while equal top and bottom leave a line.
        if ((b->box_flags & ~BX_VERTICAL) == 0 && b->top != b->bottom && b->left != b->right)
            b->box_flags = (b->box_flags & ~BX_VERTICAL) | BX_BOX;
        std::vector<uint16_t> members;
        // These members are table positions counted from 0, unlike the field numbers of groups and
        // table views, which count from 1.
        if ((b->box_flags & (BX_GRID | BX_CONTAINER)) && entry_c.left() >= 2) {
            int count = entry_c.u16();
            for (int i = 0; i < count; ++i) {
                int index = entry_c.u16();
                if (entry_c.bad || index >= s->field_count || !s->fields[index])
                    return R_BAD;
                members.push_back(static_cast<uint16_t>(index));
            }
        }
        box_style_apply(b);
        int rc = 0;
        if (b->box_flags & BX_CONTAINER)
            rc = deck_cards_read(b, members.data(), static_cast<int>(members.size()));
        else if (stack_cells().box_area_read && (b->box_flags & (BX_GRID | BX_CHART)))
            rc = stack_cells().box_area_read(b, members.data(), static_cast<int>(members.size()),
                                             entry_c.p + entry_c.at, static_cast<int>(entry_c.left()));
        if (rc)
            return rc;
        // A box with both the chart flag and a box_area_read cell passes through both cells, the
        // chart data last. Both are given the bytes after the members.
        if ((b->box_flags & BX_CHART) && stack_cells().chart_data_read &&
            stack_cells().chart_data_read(b, entry_c.p + entry_c.at, static_cast<int>(entry_c.left())) < 0)
            return R_NOMEM;
        // Continues at the entry's stored end, however much of it was parsed.
        c.at = end;
    }
    return 0;
}

/* Selection bits of one member occurrence. */
int existing_occurrences(WIDGET_REC *w)
{
    // Takes the larger of the elements and the occurrences held, but no more than the member's
    // share in the group. With 5 elements, 12 held and a share of 8 the answer is 8.
    int count = w->elem_count;
    if (w->array_info) {
        auto *info = ext_data<ARRAY_INFO>(w->array_info);
        if (static_cast<int64_t>(info->held_count) > count)
            count = static_cast<int>(info->held_count);
    }
    int share = member_occurrences(w);
    return count < share ? count : share;
}

void occurrence_select(WIDGET_REC *w, int occurrence)
{
    // An occurrence now shown by an element is marked in that element's flags; one scrolled out of
    // view is marked through widget_occ_selected.
    int k = occurrence_to_elem_index(w, occurrence);
    if (k >= 0 && k < w->elem_count)
        w->elements[k].flags[2] |= FB2_SELECTED;
    else
        widget_occ_selected(w, occurrence, 1);
}

struct MemberList {
    std::vector<WIDGET_REC *> widgets;
};

// The widgets are collected first, which lets the callers loop over them with early exits.
MemberList members_of(GROUP_REC *g)
{
    MemberList list;
    group_member_widgets(
        g,
        [](WIDGET_REC *w, void *user) {
            static_cast<MemberList *>(user)->widgets.push_back(w);
            return 0;
        },
        &list);
    return list;
}

/* Record 23. */
int group_selections_read(Reader &r, Cursor &c)
{
    SCREEN_REC *s = r.screen;
    // bit counts the bits used of the current byte, and 8 means a new byte is due. Bits run on
    // from one group to the next: groups of 3 and 6 occurrences take 9 bits, so the second group
    // ends in bit 0 of the second byte.
    int bit = 8, byte = 0;
    for (int slot = 1; slot < s->group_count; ++slot) {
        GROUP_REC *g = s->groups[slot];
        MemberList list = members_of(g);
        if (g->group_flags & GP_SINGLE) {
            // A single-selection group stores a 2-byte position instead of bits, so what is left
            // of the last byte is given up and the next group starts on a fresh one.
            bit = 8;
            int position = c.u16();
            if (c.bad)
                return R_BAD;
            // The position counts occurrences across all members. With members of 4 and 5
            // occurrences, position 6 becomes 2 in the second member. Position 0 selects nothing.
            for (WIDGET_REC *w : list.widgets) {
                if (position <= 0)
                    break;
                int count = member_occurrences(w);
                if (position <= count) {
                    occurrence_select(w, position);
                    break;
                }
                position -= count;
            }
            continue;
        }
        for (WIDGET_REC *w : list.widgets) {
            int count = existing_occurrences(w);
            for (int occ = 1; occ <= count; ++occ) {
                if (bit == 8) {
                    byte = c.u8();
                    if (c.bad)
                        return R_BAD;
                    bit = 0;
                }
                // The lowest bit belongs to the first occurrence.
                if (byte & (1 << bit++))
                    occurrence_select(w, occ);
            }
        }
    }
    // Without the hook the elements of all groups are marked changed, selected or not.
    if (!foundation_cells().ws_hook)
        for (int slot = 1; slot < s->group_count; ++slot)
            for (WIDGET_REC *w : members_of(s->groups[slot]).widgets)
                for (int i = 0; i < w->elem_count; ++i)
                    w->elements[i].flags[3] |= FB3_CHANGED;
    return 0;
}

/* Record 30. */
int screen_edits_read(Reader &r, Cursor &c)
{
    if (r.payload.empty())
        return 0;
    int rc = take_edit_list(&r.screen->h.extensions, c, r.payload.size());
    // Running out of memory here has its own code. dispatch makes the same change for a failure
    // while the payload is taken, so both look alike to the caller.
    if (rc)
        return rc == R_NOMEM ? R_NOMEM_EDITS : rc;
    screen_menus_install(r.screen, r.fh.version);
    return 0;
}

/* Record 37. */
int containers_read(Reader &r, Cursor &c)
{
    SCREEN_REC *s = r.screen;
    int kind = r.rec.subtype;
    if (kind < 1 || kind > 3)
        return R_BAD;
    // Region and box positions may not go down from one entry to the next, because the walks below
    // resume where the previous entry stopped. An equal position finds the same member again.
    int last = -1;
    REGION_REC *region = s->regions;
    int region_pos = 0;
    BOX_REC *box = s->boxes;
    int box_pos = 0;
    for (int entry = 0; entry < r.rec.count; ++entry) {
        int container_index = c.u16();
        int position = c.u16();
        if (c.bad || container_index >= s->field_count || !s->fields[container_index])
            return R_BAD;
        WIDGET_REC *container = s->fields[container_index]->widget;
        void *member = nullptr;
        if (kind == 1) {
            // A widget member is given by its table position, counted from 0, and needs no walk,
            // so its order is free.
            if (position >= s->field_count || !s->fields[position])
                return R_BAD;
            member = s->fields[position]->widget;
        } else {
            if (position < last)
                return R_BAD;
            if (kind == 2) {
                // Counts from 0, where region_at counts from 1: position 0 stops at the first
                // region from the file, and position 2 walks past two of them. Generated regions
                // are stepped over without counting.
                for (; region && (region->generated || region_pos < position); region = region->next)
                    if (!region->generated)
                        ++region_pos;
                member = region;
            } else {
                // The same walk over the boxes, where those made at run time are stepped over
                // without counting.
                for (; box && ((box->box_flags & BX_RUNTIME) || box_pos < position); box = box->next)
                    if (!(box->box_flags & BX_RUNTIME))
                        ++box_pos;
                member = box;
            }
            // The list ended before the position was reached.
            if (!member)
                return R_BAD;
        }
        last = position;
        if (int rc = container_member_read(container, kind, member))
            return rc;
    }
    return 0;
}

/* Records of arrays and sync groups: handed over with the stream at the payload. */
int array_record(Reader &r, int (*reader)(RECORD_REQ *))
{
    // These readers take their bytes from the stream themselves. How much they leave unread does
    // not matter, since screen_file_read seeks to the next record afterwards.
    RECORD_REQ req{r.f, &r.rec, r.screen, r.fh.version};
    return reader(&req);
}

// Without a hook the answer is 0, and the record is skipped as if it had been read.
int hook_record(Reader &r, int operation, bool splitter)
{
    RECORD_REQ req{r.f, &r.rec, r.screen, r.fh.version};
    const HookCells &hooks = hook_cells();
    if (splitter)
        return hooks.splitter_hook ? hooks.splitter_hook(operation, &req) : 0;
    return hooks.xa_hook ? hooks.xa_hook(operation, &req) : 0;
}

// Hands over the stream at the payload; a nonzero answer from the hook stops the reading.
int unknown_record(Reader &r)
{
    unknown_record_fn hook = model().unknown_record_hook;
    return hook ? hook(r.f, &r.rec) : 0;
}

int dispatch(Reader &r)
{
    int type = r.rec.type;
    // Past this test every case but record 1 may count on a screen, so the readers do not check
    // for one.
    if (type != 1 && !r.screen)
        return R_BAD;
    switch (type) {
    case 1: {
        int rc = r.screen ? R_BAD : own_record(r, header_read);
        // The splitter hook is called only once the header has been accepted and the screen is on
        // the stack.
        if (rc == 0 && r.fh.kind == KIND_SPLITTER && hook_cells().splitter_hook)
            rc = hook_cells().splitter_hook(SPLIT_OP_READ, nullptr);
        return rc;
    }
    case 10: return own_record(r, field_count_read);
    case 11:
    case 14: return own_record(r, widgets_read);
    case 13: return array_record(r, screen_file_arrays_read);
    case 16: return own_record(r, groups_read);
    case 19: return own_record(r, tviews_read);
    case 17:
    case 18: return array_record(r, screen_file_old_sync_read);
    case 35: return array_record(r, screen_file_sync_groups_read);
    case 20: return own_record(r, regions_read);
    case 27: return own_record(r, region_edits_read);
    case 25: return own_record(r, boxes_read);
    case 22: return array_record(r, screen_file_arrays_read);
    case 26: return array_record(r, screen_file_arrays_read);
    // A record 28 from a version before 1862 is skipped.
    case 28: return r.fh.version >= 1862 ? array_record(r, screen_file_arrays_read) : 0;
    case 23: return own_record(r, group_selections_read);
    case 30: {
        int rc = own_record(r, screen_edits_read);
        // Covers the payload buffer as well, whose failure arrives as plain R_NOMEM.
        return rc == R_NOMEM ? R_NOMEM_EDITS : rc;
    }
    case 32:
        // Without the service hook the record gets the same treatment as an unknown type.
        if (hook_fn hook = model().exec_service_hook) {
            RECORD_REQ req{r.f, &r.rec, r.screen, r.fh.version};
            return hook(0, &req);
        }
        return unknown_record(r);
    case 37: return own_record(r, containers_read);
    case 40: return hook_record(r, TP_OP_READ, false);
    case 41: return hook_record(r, SPLIT_OP_READ, true);
    case 12:
    case 21: return 0;
    default: return unknown_record(r);
    }
}

/* Every field number must have its element before anything walks the table. */
bool fields_complete(const SCREEN_REC *s)
{
    // A screen with a field count of 0 is complete.
    for (int f = 0; f < s->field_count; ++f)
        if (!s->fields[f])
            return false;
    return true;
}

// May be called again without effect: end_processing closes the stream early, and screen_file_read
// closes it when the end record was not processed.
void close_stream(Reader &r)
{
    if (!r.stream_closed)
        vofile_close(r.f, 0);
    r.stream_closed = true;
}

void end_processing(Reader &r)
{
    SCREEN_REC *s = r.screen;
    const StackCells &cells = stack_cells();
    // The file is released before the screen is laid out and entered; nothing after this point
    // reads from it.
    close_stream(r);
    if (s->flags & SF_CONTAINERS)
        screen_containers_layout(s);
    // Files with no record past 20 other than 27 have not triggered this in the read loop, so it
    // is done now, before the name lookup below.
    if (!r.index_built) {
        screen_name_index_build(s);
        ww_fields_attach(s);
    }
    // A field of this name is what puts a screen in menu mode.
    if (screen_fldno_by_name("qor_menu", s))
        s->flags |= SF_MENU_MODE;
    for (int f = 0; f < s->field_count; ++f)
        s->fields[f]->flags[3] &= static_cast<uint8_t>(~0x60);
    // screen_widgets_init works on the current screen, so s is made current for the call and the
    // earlier one is put back.
    SCREEN_REC *saved = model().current_screen;
    model().current_screen = s;
    screen_widgets_init();
    model().current_screen = saved;
    if (s->layout_mode == 1)
        screen_addin_layout_reset(s);
    // Fonts are converted only for versions before 1792, and only if the cell is set.
    if (r.fh.version < 1792 && cells.fonts_convert)
        cells.fonts_convert(s, r.fh.version);
    /* an opening that asked to enter later (a deferred entry) is left */
    if (!window_state().pending.defer_entry)
        screen_enter_after_read(s, 0);
}

/* Empty elements of a widget with a null edit, an edit mask or a date
   default are stored once more, so the null text or the date shows. */
void empty_elements_store(WIDGET_REC *w)
{
    // Widgets with none of these three edits are left alone, since storing an empty value would
    // show nothing new.
    EXT_BLOCK **chain = &w->h.extensions;
    if (!edit_find(chain, NULLFLD) && !edit_find(chain, EDITMASK) && !edit_find(chain, SDATETIME))
        return;
    int length = widget_data_length(w);
    for (int i = 0; i < w->elem_count; ++i) {
        FIELD_REC *e = &w->elements[i];
        // Elements that already have text keep it; only those judged empty are stored to.
        if (e->text && field_text_empty(nullptr, e->text, length, e->flags))
            element_putfield(e, "");
    }
}
} // namespace

void screen_widgets_init()
{
    SCREEN_REC *s = model().current_screen;
    if (!s)
        return;
    /* The stores below show defaults: the opening screen marks no field
       modified, and no value reaches a local data block's twin (whose own
       value the entry then fetches). */
    ++data_state().shadow_suspend;
    const StackCells &cells = stack_cells();
    for (int f = 0; f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        WIDGET_REC *w = e->widget;
        // Later elements are passed over, so a widget is set up once. The defaults are stored
        // before widget_init sees the widget.
        if (e != &w->elements[0])
            continue;
        empty_elements_store(w);
        if (cells.widget_init)
            cells.widget_init(w);
        if (w->widget_type == WT_ACTIVEX && cells.activex_props_register)
            cells.activex_props_register(w);
    }
    // A count and not a switch: an outer suspension stays in force after this one ends, and every
    // increase needs its decrease.
    --data_state().shadow_suspend;
}

// Works on the current screen, so the read loop makes the opening screen current around the call.
// Shift indicators and array indicators are laid out here, once the widgets exist. The answer is 0
// on every path.
int screen_prepare_widgets()
{
    SCREEN_REC *s = model().current_screen;
    if (!s || (s->flags & (0x2000 | 128)))
        return 0;
    for (int f = 0; f < s->field_count; ++f) {
        FIELD_REC *e = s->fields[f];
        WIDGET_REC *w = e->widget;
        if (e != &w->elements[0])
            continue;
        if (w->ext_bits & 1) {
            // Relies on bit 1 of ext_bits being set only while a shift block is attached, since
            // the block is used without a test.
            EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_SHIFT);
            auto *shift = ext_data<SHIFT_INFO>(b);
            std::memset(shift->indicators, 0, sizeof shift->indicators);
            if (shift->increment != 0 && (shift->options & 1)) {
                // Elements standing in one column can share an indicator position, and a single
                // element counts as such. When the first two stand in different columns, the
                // indicator option is switched off instead. The count is tested first, so
                // elements[1] is not touched when there is only one.
                if (w->elem_count == 1 || w->elements[0].column == w->elements[1].column) {
                    shift->indicator_pos = 255;
                    w->widget_flags |= WF_SINGLE_COLUMN_SHIFT;
                    s->flags |= SF_FIELDS_CHANGED;
                } else {
                    shift->options &= static_cast<uint8_t>(~1);
                }
            }
        }
        if (w->array_info)
            array_indicators_layout(w);
    }
    return 0;
}

// Puts in a new hook and returns the one it replaces, so that a caller can restore it. 0 selects
// the unknown-record hook and 1 the service hook; any other value changes nothing and returns
// null. A null hook removes the current one.
void *screen_record_hook_set(void *hook, int which)
{
    ModelState &m = model();
    void *previous;
    if (which == 0) {
        previous = reinterpret_cast<void *>(m.unknown_record_hook);
        m.unknown_record_hook = reinterpret_cast<unknown_record_fn>(hook);
    } else if (which == 1) {
        previous = reinterpret_cast<void *>(m.exec_service_hook);
        m.exec_service_hook = reinterpret_cast<hook_fn>(hook);
    } else {
        return nullptr;
    }
    return previous;
}

// Shows the message for a code and hands the code back, so callers can return the result directly.
// Codes without a case of their own are reported as out of memory.
int screen_open_error(int code)
{
    int msgno;
    switch (code) {
    case SCR_BAD_FORMAT: msgno = SM_FRMDATA; break;
    case SCR_NOT_FOUND: msgno = SM_NOFORM; break;
    case SCR_FORM_ERROR: msgno = SM_FRMERR; break;
    case SCR_VERSION: msgno = SM_FILVER; break;
    default: msgno = SM_MALLOC; break;
    }
    if (code == SCR_NO_MEMORY_EDITS)
        code = SCR_NO_MEMORY;
    const char *text = msg_text_or(msgno, nullptr);
    char line[600];
    if (!text) {
        // With no message text to be had, the message number is shown instead.
        std::snprintf(line, sizeof line, "%d", msgno);
        text = line;
    }
    char message[1024];
    // The name comes from the last reading_name_set or screen_open_error_named, so it has to be
    // set before an error is reported.
    if (model().reading_name[0])
        std::snprintf(message, sizeof message, "%s (%s)", text, model().reading_name);
    else
        std::snprintf(message, sizeof message, "%s", text);
    sm_qui_msg(message);
    return code;
}

// Sets the name shown in the message first; a null name becomes empty and the message then has no
// parentheses.
int screen_open_error_named(int code, const char *name)
{
    std::snprintf(model().reading_name, sizeof model().reading_name, "%s", name ? name : "");
    return screen_open_error(code);
}

/* Version warning of a file from a newer major version: answers true when
   the user chose to read it. */
static bool newer_version_accepted(QFILE *f)
{
    auto box = stack_cells().message_box;
    // With nobody to ask, a newer file is refused.
    if (!box)
        return false;
    const char *format = msg_text_or(SM_TOO_NEW_WARNING, nullptr);
    char text[1024];
    // The message text is never used as a format itself. It is cut at the first %s and the file
    // name is put between the halves: "File %s is newer" becomes "File ", the name and " is
    // newer". If another % follows, the text is shown unchanged.
    const char *percent = format ? std::strstr(format, "%s") : nullptr;
    if (percent && !std::strchr(percent + 2, '%'))
        std::snprintf(text, sizeof text, "%.*s%s%s", static_cast<int>(percent - format), format,
                      model().reading_name, percent + 2);
    else
        std::snprintf(text, sizeof text, "%s", format ? format : model().reading_name);
    (void)f;
    return box(text, " ", MB_TOO_NEW_OPTIONS) == MB_ANSWER_OK;
}

/* The name a reading error shows: a library member's names its library
   too ("customer in /app/orders.lib"), else the stream's own. */
static void reading_name_set(QFILE *stream)
{
    char *name = model().reading_name;
    const size_t size = sizeof model().reading_name;
    name[0] = 0;
    vofile_name(stream, 2, name);
    name[size - 1] = 0;
    char full[VOFILE_NAME_SIZE] = "";
    // Streams outside a library keep the name written above.
    if (vofile_driver_id(stream) != VOF_LIBRARY || !vofile_name(stream, 0, full))
        return;
    /* the member driver names itself "library\member" */
    const char *cut = std::strrchr(full, '\\');
    if (!cut)
        return;
    // Both parts are copied because the result is written into the buffer the member name may come
    // from. A name "app.lib\main" is cut at the last backslash into "app.lib" and "main"; the
    // second half serves only when the stream gave no name.
    std::string library(full, static_cast<size_t>(cut - full));
    std::string member = name[0] ? name : cut + 1;
    std::snprintf(name, size, "%s in %s", member.c_str(), library.c_str());
}

// Closes the stream on every path, so the caller must not use it afterwards. Records are read
// until the end record or the first failure. A result of 0 means the screen was read to its end
// and, unless entry is deferred, entered.
int screen_file_read(int row, int column, QFILE *stream)
{
    Reader r;
    r.f = stream;
    r.row = row;
    r.column = column;
    reading_name_set(stream);
    // Nothing has been pushed yet, so closing the stream is all there is to undo.
    if (file_header_read(stream, &r.fh) != 0 || !kind_accepts(r.fh.kind, KIND_SCREEN)) {
        vofile_close(stream, 0);
        return screen_open_error(R_BAD);
    }
    // The high byte of the version is the major one: 1862 gives 7 and passes, while 2048 gives 8
    // and needs the user's consent. A refusal shows no further message.
    if ((r.fh.version >> 8) > 7 && !newer_version_accepted(stream)) {
        vofile_close(stream, 0);
        return R_BAD;
    }
    int result = 0;
    bool ended = false;
    for (;;) {
        // A file that stops without an end record fails here too, when no further header can be
        // read.
        if (record_header_read(stream, &r.rec) != 0 || vofile_error(stream)) {
            result = R_BAD;
            break;
        }
        int type = r.rec.type;
        if (type == REC_TYPE_END) {
            // An end record before any screen header, or with field numbers still missing, is
            // refused before anything walks the fields.
            if (!r.screen || !fields_complete(r.screen)) {
                result = R_BAD;
                break;
            }
            end_processing(r);
            ended = true;
            break;
        }
        // Records 1, 10, 11 and 14 are the ones that build the table, so they alone may meet gaps
        // in it.
        if (r.screen && type != 1 && type != 10 && type != 11 && type != 14 && !fields_complete(r.screen)) {
            result = R_BAD;
            break;
        }
        if (type > 20 && type != 27 && !r.index_built && r.screen) {
            // Set before the work, so that it is done once for a file, at the first record that
            // calls for it.
            r.index_built = true;
            screen_name_index_build(r.screen);
            ww_fields_attach(r.screen);
            SCREEN_REC *saved = model().current_screen;
            model().current_screen = r.screen;
            result = screen_prepare_widgets();
            model().current_screen = saved;
            if (result)
                break;
        }
        // The position is needed only to learn whether the stream can be positioned; the place of
        // the next record comes from the header.
        int32_t payload_at = vofile_seek(stream, 0, 1);
        result = dispatch(r);
        if (result)
            break;
        // The next record starts at this one's start plus its length, so a reader that took too
        // little or too much does not disturb the rest. The sum is made in 64 bits and must fit
        // the seek's 32-bit offset.
        int64_t next = static_cast<int64_t>(r.rec.start) + r.rec.length;
        if (payload_at < 0 || next > 0x7FFFFFFF || vofile_seek(stream, static_cast<int32_t>(next), 0) != next) {
            result = R_BAD;
            break;
        }
    }
    if (!ended)
        close_stream(r);
    if (result) {
        /* nothing half read stays: a form that failed goes as a window does */
        if (r.window_opened) {
            // A window goes through the ordinary close, which deals with the screen it covered.
            sm_close_window();
        } else if (r.screen && model().current_screen == r.screen) {
            // A form is taken off and freed without a close, and only if it is still the current
            // screen.
            screen_stack_take_off(r.screen);
            screen_free(r.screen);
        }
        // Reported with the original code, so the message names the real cause; only then is the
        // result turned into R_WINDOW for a caller whose window had been opened.
        screen_open_error(result);
        if (r.window_opened)
            result = R_WINDOW;
        if (result == R_NOMEM_EDITS)
            result = R_NOMEM;
    }
    return result;
}

// The counterpart of take_edit_list for a list still in the stream. It returns the number of bytes
// taken, which can be more than n, 0 when there is no list, and -1 or -4 on failure.
int edits_list_read(EXT_BLOCK **chain, QFILE *stream, int n)
{
    if (n == 0)
        return 0;
    if (n < 0)
        return -1;
    std::vector<unsigned char> bytes;
    size_t total = static_cast<size_t>(n);
    try {
        bytes.resize(total);
        if (vofile_read(stream, bytes.data(), n) != n)
            return -1;
        // The stored size may lack its upper bits, so 65536 more bytes are read until the items
        // end: 100 is followed by 65636. The limit keeps the total from growing past what the size
        // can hold.
        while (edits_list_validate(bytes.data(), total) != 0) {
            if (total + 65536 >= 0xFFFF0000u)
                return -4;
            bytes.resize(total + 65536);
            if (vofile_read(stream, bytes.data() + total, 65536) != 65536)
                return -1;
            total += 65536;
        }
    } catch (const std::bad_alloc &) {
        return -1;
    }
    EXT_BLOCK *b = ext_block_new(EXT_EDITS, EXT_HEAD + total);
    if (!b)
        return -1;
    std::memcpy(ext_payload(b), bytes.data(), total);
    // The chain is touched only after every read and allocation has succeeded, so a failure leaves
    // it as it was.
    edit_block_install(chain, b);
    return static_cast<int>(total);
}
