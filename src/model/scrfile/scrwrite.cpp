/*
 * scrwrite.cpp - the screen-file writer: an open screen written as one
 * object of records at version 1871, in the order the reader expects.
 */
#include <cstdlib>
#include <cstring>
#include <vector>

#include "korv/model/build.h"
#include "korv/model/arrays.h"
#include "korv/model/containers.h"
#include "korv/model/edits.h"
#include "korv/foundation/fcells.h"
#include "korv/model/groups.h"
#include "korv/model/syncgroups.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/settings.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/foundation/records.h"
#include "korv/model/scrfile.h"
#include "korv/model/addin.h"
#include "korv/foundation/vofile.h"

namespace {
// Turns an open screen into a file header followed by typed records on a stream. screen_file_write
// runs the section functions one after another over a single Writer, whose failed flag, once set,
// makes the later steps do nothing and the whole call return -1. A typical section fills a Bytes
// buffer and passes it to entry or emit between begin and end. field_count_write has to run before
// widgets_write, because it leaves in count_word_at the file position that widgets_write goes back
// to when the widgets overflow their first record.
struct Writer {
    QFILE *f;
    SCREEN_REC *s;
    int options;
    // -1 means that no position has been recorded; widgets_write tests for it before seeking back.
    int32_t count_word_at = -1; /* record 10's first count word */
    bool failed = false;
};

using Bytes = std::vector<unsigned char>;

// Keeps only the low eight bits, so -1 is stored as 255.
void put8(Bytes &b, int v) { b.push_back(static_cast<unsigned char>(v)); }
// High byte first whatever the machine order: 1871 becomes 0x07, 0x4F. Bits above the sixteenth
// are dropped.
void put16(Bytes &b, int v)
{
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    b.push_back(static_cast<unsigned char>(v & 0xFF));
}
// Copies the list with its closing zero byte, which the size includes: an empty list has size 1.
void put_list(Bytes &b, const edit_item *list) { b.insert(b.end(), list, list + edits_list_size(list)); }

bool emit(Writer &w, const Bytes &b)
{
    if (w.failed)
        return false;
    // An empty buffer counts as success without touching the stream; a short write sets the
    // failure for good.
    if (!b.empty() && vofile_write(w.f, b.data(), static_cast<int32_t>(b.size())) != static_cast<int32_t>(b.size()))
        w.failed = true;
    return !w.failed;
}

void begin(Writer &w, REC_HEADER &h, int type, int subtype = 0, bool long_form = false)
{
    // Clearing the header first lets widgets_write reuse one REC_HEADER for several records
    // without carrying over the old count and start.
    h = REC_HEADER{};
    h.type = type;
    h.subtype = subtype;
    h.short_form = long_form ? 0 : 1;
    if (!w.failed && record_begin(w.f, &h) != 0)
        w.failed = true;
}

// Does nothing after a failure, so a record that was open at that point stays unfinished and the
// file is reported as bad.
void end(Writer &w, REC_HEADER &h)
{
    if (!w.failed && record_end(w.f, &h) != 0)
        w.failed = true;
}

/* One entry of a record that continues in a new record of the same type. */
void entry(Writer &w, REC_HEADER &h, const Bytes &b)
{
    if (w.failed)
        return;
    // The split has to be settled before any byte goes out, so that an entry lies whole in one
    // record.
    if (record_split_if_full(w.f, &h, static_cast<int>(b.size())) < 0)
        w.failed = true;
    // Counting after the write credits the entry to the record that really holds it, and leaves
    // out one that failed.
    if (emit(w, b))
        record_count_item(w.f, &h);
}

std::vector<WIDGET_REC *> widgets_of(SCREEN_REC *s)
{
    std::vector<WIDGET_REC *> list;
    // A widget with several elements fills several field slots. Only the slot of its first element
    // lets it in, so fields a, b1, b2, c give the widgets a, b, c, each once and in field order.
    for (int f = 0; f < s->field_count; ++f)
        if (s->fields[f] == &s->fields[f]->widget->elements[0])
            list.push_back(s->fields[f]->widget);
    return list;
}

// The body has a fixed size of 26 bytes, zero padding included, so a value added here must replace
// padding or the reader loses its place.
void header_write(Writer &w)
{
    SCREEN_REC *s = w.s;
    REC_HEADER h;
    begin(w, h, 1);
    Bytes b;
    put8(b, s->lines);
    put8(b, s->columns);
    put16(b, static_cast<int>(s->attribute & 0xFFFF));
    put8(b, s->border_style);
    put16(b, static_cast<int>(s->border_attribute & 0xFFFF));
    b.insert(b.end(), 3, 0);
    // Only the bits in SF_HEADER_OPTIONS reach the file; they go out as two 16-bit halves, high
    // half first.
    uint32_t options = s->flags & SF_HEADER_OPTIONS;
    put16(b, static_cast<int>(options >> 16));
    put16(b, static_cast<int>(options & 0xFFFF));
    put8(b, s->layout_mode);
    b.insert(b.end(), 11, 0);
    emit(w, b);
    end(w, h);
}

/* Bytes a widget's edit area takes beyond its list: the option item. */
constexpr int OPTION_ITEM = 10;

void field_count_write(Writer &w)
{
    SCREEN_REC *s = w.s;
    if (s->field_count <= 0)
        return;
    int with_edits = 0;
    long bytes = 0;
    for (WIDGET_REC *wd : widgets_of(s)) {
        const edit_item *list = edits_list_find(&wd->h.extensions);
        if (list[0]) {
            ++with_edits;
            // The 11 is the option item's 10 bytes plus the closing zero that the -1 took off. A
            // list of size 6 adds 5 + 11 = 16, the same as OPTION_ITEM plus the list size in
            // widget_entry.
            bytes += static_cast<long>(edits_list_size(list)) - 1 + 11;
        }
    }
    REC_HEADER h;
    begin(w, h, 10);
    // Taken after begin and before the body is written, so it is the position of the first count
    // word.
    w.count_word_at = vofile_seek(w.f, 0, 1);
    Bytes b;
    // Both words start out equal; the first is overwritten if widgets_write has to continue in a
    // second record.
    put16(b, s->field_count);
    put16(b, s->field_count);
    put16(b, 0);
    put16(b, with_edits);
    put16(b, static_cast<int>(bytes & 0xFFFF));
    emit(w, b);
    end(w, h);
}

Bytes widget_entry(WIDGET_REC *wd)
{
    const FIELD_REC &first = wd->elements[0];
    int line_step = 0, column_step = 0;
    // A grid column is stored as stepping one line down, whatever positions its elements have.
    if (wd->ext_bits & EXT_BITS_GRID_COLUMN) {
        line_step = 1;
    } else if (wd->elem_count > 1) {
        // The first two elements stand for the whole widget: rows 5 and 7 in the same column give
        // steps 2 and 0. A step of -1 is stored as 255.
        line_step = wd->elements[1].row - first.row;
        column_step = wd->elements[1].column - first.column;
    }
    const edit_item *list = edits_list_find(&wd->h.extensions);
    size_t list_size = edits_list_size(list);
    Bytes b;
    // The length counts itself: 13 fixed bytes, two for each element number, the option item and
    // the list. Three elements and an empty list give 13 + 6 + 10 + 1 = 30. Any byte added below
    // must be added here too.
    put16(b, static_cast<int>(13 + 2 * wd->elem_count + OPTION_ITEM + list_size));
    put8(b, wd->elem_count);
    put8(b, line_step & 0xFF);
    put8(b, column_step & 0xFF);
    put8(b, first.row);
    put8(b, first.column);
    put16(b, static_cast<int>(first.attribute & 0xFFFF));
    put8(b, wd->elem_length);
    // The masked bits are live state and do not go into the file here. Selection is written
    // separately by group_selections_write.
    put8(b, first.flags[0] & ~(FB0_VALIDED | FB0_MDT));
    put8(b, first.flags[1] | FB1_UNNAMED);
    put8(b, first.flags[2] & ~(FB2_SELECTED | 0x80));
    // Later elements contribute only their field numbers; attribute and flags are those of the
    // first element.
    for (int i = 0; i < wd->elem_count; ++i)
        put16(b, wd->elements[i].field_no);
    SHIFT_INFO *shift = nullptr;
    // Without the bit in ext_bits the block is not even looked for, and the three shift bytes
    // below are written as zero.
    if (wd->ext_bits & 1)
        if (EXT_BLOCK *sb = ext_block_find(wd->h.extensions, EXT_SHIFT))
            shift = ext_data<SHIFT_INFO>(sb);
    EXT_BLOCK *ob = (wd->ext_bits & 256) ? ext_block_find(wd->h.extensions, EXT_WIDGET_OPTION) : nullptr;
    // The item opens with its own length like any edit item, so it forms the head of the list that
    // put_list appends, and that list's zero closes both.
    put8(b, OPTION_ITEM);
    put8(b, REL6DATA);
    put8(b, first.flags[3] & 15);
    put8(b, shift ? shift->full_length : 0);
    put8(b, shift ? shift->increment : 0);
    put8(b, shift ? shift->options : 0);
    // Moves bits 14 and 15 of ext_bits to bits 6 and 7: 0x4000 gives 64 and 0xC000 gives 192. The
    // cut to one byte drops anything higher.
    put8(b, (wd->ext_bits / 0x4000) * 64);
    put8(b, 0);
    put8(b, wd->widget_type);
    // Bit 7 tells a present option from a missing one: a value of 5 is stored as 133, a value of 0
    // as 128, and no block as 0.
    put8(b, ob ? (ext_data<WIDGET_OPTION>(ob)->value & 0x7F) | 128 : 0);
    put_list(b, list);
    return b;
}

// Splits by hand instead of through entry, because the continuation has another type, 14, and the
// first split must also correct record 10.
void widgets_write(Writer &w)
{
    if (w.s->field_count <= 0)
        return;
    REC_HEADER h;
    begin(w, h, 11);
    bool continued = false;
    for (WIDGET_REC *wd : widgets_of(w.s)) {
        Bytes b = widget_entry(wd);
        if (w.failed)
            return;
        int32_t at = vofile_seek(w.f, 0, 1);
        // Measures the open record from its start to the end of the new entry; one that ends
        // exactly at REC_SHORT_MAX still fits. The sum is done in 64 bits so it cannot overflow.
        if (static_cast<int64_t>(at) + static_cast<int64_t>(b.size()) - h.start > REC_SHORT_MAX) {
            // Saved now because begin clears the header for the next record.
            int first_count = h.count;
            end(w, h);
            // Only the first split patches record 10, so its word keeps the entry count of record
            // 11 and not that of a later record 14.
            if (!continued && w.count_word_at >= 0 && !w.failed) {
                int32_t resume = vofile_seek(w.f, 0, 1);
                Bytes word;
                put16(word, first_count);
                if (vofile_seek(w.f, w.count_word_at, 0) != w.count_word_at)
                    w.failed = true;
                emit(w, word);
                // Without this return to the saved position the next record would be written over
                // the data that follows the count word.
                if (vofile_seek(w.f, resume, 0) != resume)
                    w.failed = true;
            }
            continued = true;
            begin(w, h, 14);
        }
        if (emit(w, b))
            record_count_item(w.f, &h);
    }
    end(w, h);
}

/* Record 13: the stored bytes are the ones the arrays reader takes: the
   scroll increment at offset 4, and a maximum that fits 16 bits (0 for no
   limit). */
void arrays_write(Writer &w)
{
    REC_HEADER h;
    begin(w, h, 13);
    for (WIDGET_REC *wd : widgets_of(w.s)) {
        if (!wd->array_info)
            continue;
        auto *info = ext_data<ARRAY_INFO>(wd->array_info);
        SHIFT_INFO *shift = nullptr;
        // Looks the block up directly, without the ext_bits test that widget_entry makes.
        if (EXT_BLOCK *sb = ext_block_find(wd->h.extensions, EXT_SHIFT))
            shift = ext_data<SHIFT_INFO>(sb);
        Bytes b;
        put16(b, widget_fldno(wd));
        put16(b, info->maximum > 0 && info->maximum <= 65535 ? info->maximum : 0);
        put8(b, info->scroll_increment);
        // Clears the bit of value 4 and keeps the other seven.
        put8(b, info->flags & 0xFB);
        // An array with no shift block stores its element length as the full length, with an
        // increment of 0.
        put8(b, shift ? shift->full_length : wd->elem_length);
        put8(b, shift ? shift->increment : 0);
        entry(w, h, b);
    }
    end(w, h);
}

std::vector<WIDGET_REC *> group_members(GROUP_REC *g)
{
    std::vector<WIDGET_REC *> list;
    // The callback reaches the vector through the user argument, and members keep the order in
    // which the call reports them.
    group_member_widgets(
        g,
        [](WIDGET_REC *wd, void *user) {
            static_cast<std::vector<WIDGET_REC *> *>(user)->push_back(wd);
            return 0;
        },
        &list);
    return list;
}

void groups_write(Writer &w)
{
    SCREEN_REC *s = w.s;
    // Slot 0 is not written as a group, so a count of 1 means there are none and no record 16 is
    // made.
    if (s->group_count < 2)
        return;
    REC_HEADER h;
    begin(w, h, 16);
    for (int slot = 1; slot < s->group_count; ++slot) {
        GROUP_REC *g = s->groups[slot];
        std::vector<WIDGET_REC *> members = group_members(g);
        const edit_item *list = edits_list_find(&g->h.extensions);
        size_t size = edits_list_size(list);
        Bytes b;
        // The 5 covers the length word, the member count and the flag byte. Three members and an
        // empty list give 1 + 6 + 5 = 12.
        put16(b, static_cast<int>(size + 2 * members.size() + 5));
        put16(b, static_cast<int>(members.size()));
        // Drops bits 5 and 6 of the flags.
        put8(b, g->group_flags & 0x9F);
        for (WIDGET_REC *wd : members)
            put16(b, widget_fldno(wd));
        put_list(b, list);
        entry(w, h, b);
    }
    end(w, h);
}

/* Record 19: the entry length written is the entry's true size. */
void tviews_write(Writer &w)
{
    REC_HEADER h;
    begin(w, h, 19);
    for (TVIEW_REC *t = screen_tviews(w.s); t; t = t->next) {
        std::vector<WIDGET_REC *> members;
        // The limit keeps the member count within its 16-bit word.
        for (WIDGET_REC *wd = t->first_member; wd && members.size() < 65535; wd = tview_next_member(wd, t))
            members.push_back(wd);
        const edit_item *list = edits_list_find(&t->h.extensions);
        size_t size = edits_list_size(list);
        Bytes b;
        // Two words, the member numbers and the list: two members and an empty list give 4 + 4 + 1
        // = 9.
        put16(b, static_cast<int>(4 + 2 * members.size() + size));
        put16(b, static_cast<int>(members.size()));
        for (WIDGET_REC *wd : members)
            put16(b, widget_fldno(wd));
        put_list(b, list);
        entry(w, h, b);
    }
    end(w, h);
}

// Adapts a writer that takes a SECTION_REQ and returns 0 on success to the failed flag used here.
void array_section(Writer &w, int (*writer)(SECTION_REQ *))
{
    if (w.failed)
        return;
    SECTION_REQ req{w.f, w.s, w.options};
    if (writer(&req) != 0)
        w.failed = true;
}

void regions_write(Writer &w)
{
    REC_HEADER h;
    begin(w, h, 20);
    for (REGION_REC *r = w.s->regions; r; r = r->next) {
        if (r->generated)
            continue;
        Bytes b;
        // Seven bytes before the text and the closing zero after it make the 8, so a text of 10
        // bytes is stored with length 18.
        put16(b, r->length + 8);
        put8(b, r->row);
        put8(b, r->column);
        put16(b, r->attribute);
        put8(b, r->length);
        b.insert(b.end(), r->text, r->text + r->length);
        put8(b, 0);
        entry(w, h, b);
    }
    end(w, h);
}

void region_edits_write(Writer &w)
{
    REC_HEADER h;
    begin(w, h, 27);
    int position = 0;
    for (REGION_REC *r = w.s->regions; r; r = r->next) {
        if (r->generated)
            continue;
        // Counts from 1 over the regions that regions_write puts out, before the check for an
        // empty list. If the first region has no edits and the second has some, the entry carries
        // 2. Both functions must skip the same regions or the edits attach to the wrong one.
        ++position;
        const edit_item *list = edits_list_find(&r->h.extensions);
        size_t size = edits_list_size(list);
        if (size <= 1)
            continue;
        Bytes b;
        // The three words written ahead of the list account for the 6.
        put16(b, static_cast<int>(size + 6));
        put16(b, position);
        put16(b, static_cast<int>(size));
        put_list(b, list);
        entry(w, h, b);
    }
    end(w, h);
}

void boxes_write(Writer &w)
{
    REC_HEADER h;
    begin(w, h, 25);
    for (BOX_REC *bx = w.s->boxes; bx; bx = bx->next) {
        if (bx->box_flags & BX_RUNTIME)
            continue;
        Bytes b;
        // Room for the entry length, which is known only when the variable parts are in; it is
        // filled in just before entry is called.
        put16(b, 0);
        put8(b, bx->line_style);
        put8(b, bx->top);
        put8(b, bx->left);
        put8(b, bx->bottom);
        put8(b, bx->right);
        for (int i = 0; i < 3; ++i)
            put16(b, static_cast<int>(bx->attribute & 0xFFFF));
        unsigned char item[256];
        uint16_t members[256];
        int count = 0, item_length = 0;
        bool area = bx->box_flags & (BX_GRID | BX_CONTAINER | BX_CHART);
        // The container test comes first, so a box with both bits set takes its item and members
        // from deck_cards_write.
        if (bx->box_flags & BX_CONTAINER)
            item_length = deck_cards_write(bx, item, members, &count);
        else if ((bx->box_flags & BX_GRID) && model().cells.box_area_write)
            item_length = model().cells.box_area_write(bx, item, members, &count);
        const edit_item *list = edits_list_find(&bx->h.extensions);
        size_t size = edits_list_size(list);
        if (item_length > 0) {
            // The item goes ahead of the box's own edits as part of one list. The box's list
            // brings the closing zero; when it is empty the zero is added here.
            b.insert(b.end(), item, item + item_length);
            if (size < 2)
                put8(b, 0);
        }
        if (size >= 2)
            put_list(b, list);
        else if (item_length <= 0 && area)
            put8(b, 0); /* an empty list, so the area data after the flags is not taken for one */
        put16(b, static_cast<int>(bx->box_flags & 0xFFFF));
        if (bx->box_flags & (BX_GRID | BX_CONTAINER)) {
            // Written even when the count is 0, for instance for a grid box with no box_area_write
            // cell installed.
            put16(b, count);
            for (int i = 0; i < count; ++i)
                put16(b, members[i]);
        }
        if ((bx->box_flags & BX_CHART) && model().cells.chart_data_write) {
            int length = 0;
            if (unsigned char *data = model().cells.chart_data_write(bx, &length)) {
                b.insert(b.end(), data, data + length);
                // The chart cell hands over a malloc block, which this function must release once
                // it is copied.
                std::free(data);
            }
        }
        b[0] = static_cast<unsigned char>(b.size() >> 8);
        b[1] = static_cast<unsigned char>(b.size() & 0xFF);
        entry(w, h, b);
    }
    end(w, h);
}

/* Occurrences of a member that carry a selection bit. */
int existing_occurrences(WIDGET_REC *wd)
{
    int count = wd->elem_count;
    if (wd->array_info) {
        auto *info = ext_data<ARRAY_INFO>(wd->array_info);
        // An array may hold more occurrences than it has elements on the screen. With 5 elements,
        // 12 held and a share of 10 in the group, the result is 10.
        if (static_cast<int64_t>(info->held_count) > count)
            count = static_cast<int>(info->held_count);
    }
    int share = member_occurrences(wd);
    return count < share ? count : share;
}

bool occurrence_selected(WIDGET_REC *wd, int occurrence)
{
    int k = occurrence_to_elem_index(wd, occurrence);
    // An occurrence shown in an element is judged by that element's flag; the others are asked of
    // the widget, where a negative answer counts as not selected.
    if (k >= 0 && k < wd->elem_count)
        return wd->elements[k].flags[2] & FB2_SELECTED;
    return widget_occ_selected(wd, occurrence, -1) > 0;
}

// A single-choice group is stored as one 16-bit position, 0 for no selection. Other groups are
// stored as bits, lowest bit first, running on from one member or group to the next without
// padding. Three occurrences with the first and third selected give bits 0 and 2, value 5, and the
// next group starts at bit 3.
void group_selections_write(Writer &w)
{
    SCREEN_REC *s = w.s;
    REC_HEADER h;
    begin(w, h, 23);
    Bytes b;
    int bit = 0, byte = 0;
    auto flush = [&] {
        if (bit) {
            put8(b, byte);
            bit = byte = 0;
        }
    };
    for (int slot = 1; slot < s->group_count; ++slot) {
        GROUP_REC *g = s->groups[slot];
        std::vector<WIDGET_REC *> members = group_members(g);
        if (g->group_flags & GP_SINGLE) {
            // Closes a partly filled byte so that the position word starts on a byte boundary.
            flush();
            int position = 0, before = 0;
            for (WIDGET_REC *wd : members) {
                int count = member_occurrences(wd);
                for (int occ = 1; occ <= count && occ <= existing_occurrences(wd) && !position; ++occ)
                    if (occurrence_selected(wd, occ))
                        position = before + occ;
                // Advances by the member's full share, not by what exists, so positions do not
                // depend on how much data is held. After a first member with a share of 4, the
                // second occurrence of the next member is position 6.
                before += count;
            }
            put16(b, position);
            continue;
        }
        for (WIDGET_REC *wd : members) {
            int count = existing_occurrences(wd);
            for (int occ = 1; occ <= count; ++occ) {
                if (occurrence_selected(wd, occ))
                    byte |= 1 << bit;
                if (++bit == 8) {
                    put8(b, byte);
                    bit = byte = 0;
                }
            }
        }
    }
    flush();
    emit(w, b);
    end(w, h);
}

void screen_edits_write(Writer &w)
{
    const edit_item *list = edits_list_find(&w.s->h.extensions);
    if (!list[0])
        return;
    REC_HEADER h;
    // The body goes out in one piece and is not split, and this is the one record here begun in
    // long form.
    begin(w, h, 30, 0, true);
    // Each item starts with its own length, so adding that byte moves to the next item and a zero
    // ends the walk. The record's count is thus the number of items.
    for (const edit_item *it = list; *it; it += *it)
        record_count_item(w.f, &h);
    emit(w, Bytes(list, list + edits_list_size(list)));
    end(w, h);
}

void containers_write(Writer &w)
{
    auto container_of = container_widget_of;
    SCREEN_REC *s = w.s;
    // Writes one record 37 for each kind of member, told apart by subtype: 1 for fields, 2 for
    // regions, 3 for boxes.
    for (int kind = 1; kind <= 3; ++kind) {
        REC_HEADER h;
        begin(w, h, 37, kind);
        int position = 0;
        auto add = [&](WIDGET_REC *container, int member) {
            Bytes b;
            // Container numbers are stored from 0, so the widget with field number 5 is stored as
            // 4.
            put16(b, widget_fldno(container) - 1);
            put16(b, member);
            entry(w, h, b);
        };
        if (kind == 1) {
            for (int f = 0; f < s->field_count; ++f)
                if (WIDGET_REC *c = container_of(s->fields[f]->widget))
                    add(c, f);
        } else if (kind == 2) {
            for (REGION_REC *r = s->regions; r; r = r->next)
                if (!r->generated) {
                    if (WIDGET_REC *c = container_of(r))
                        add(c, position);
                    // Advances for members outside a container too, so the number is the region's
                    // place, from 0, among those regions_write stores. The box branch counts the
                    // same way against boxes_write.
                    ++position;
                }
        } else {
            for (BOX_REC *bx = s->boxes; bx; bx = bx->next)
                if (!(bx->box_flags & BX_RUNTIME)) {
                    if (WIDGET_REC *c = container_of(bx))
                        add(c, position);
                    ++position;
                }
        }
        end(w, h);
    }
}

void hook_sections(Writer &w)
{
    const HookCells &hooks = hook_cells();
    if (w.failed)
        return;
    EXT_BLOCK *tp = ext_block_find(w.s->h.extensions, EXT_TP_SERVICE);
    // The block alone is not enough: without an installed hook nothing is written for it.
    if (hooks.xa_hook && tp) {
        struct {
            QFILE *stream;
            EXT_BLOCK *block;
        } req{w.f, tp};
        if (hooks.xa_hook(TP_OP_WRITE, &req) != 0)
            w.failed = true;
    }
    if (hooks.splitter_hook && !w.failed) {
        SECTION_REQ req{w.f, w.s, w.options};
        if (hooks.splitter_hook(SPLIT_OP_WRITE, &req) != 0)
            w.failed = true;
    }
}

void kept_records_write(Writer &w)
{
    for (EXT_BLOCK *b = ext_block_find(w.s->h.extensions, EXT_KEPT_RECORDS); b && !w.failed;
         b = ext_block_find(b->next, EXT_KEPT_RECORDS)) {
        auto *kept = ext_data<KEPT_RECORD>(b);
        // The stored bytes lie directly behind the KEPT_RECORD structure. They go out as they are,
        // with no begin or end, so any framing must already be in them.
        auto *bytes = reinterpret_cast<unsigned char *>(kept + 1);
        emit(w, Bytes(bytes, bytes + kept->length));
    }
}

int ctrl_section(Writer &w)
{
    if (hook_fn hook = model().exec_service_hook) {
        SECTION_REQ req{w.f, w.s, w.options};
        return hook(1, &req);
    }
    // No hook counts as success, since the section is optional.
    return 0;
}
} // namespace

int edit_list_write(QFILE *stream, const unsigned char *list)
{
    int32_t n = static_cast<int32_t>(edits_list_size(list));
    return vofile_write(stream, list, n) == n ? 0 : -1;
}

// Returns 0 when everything was written and -1 otherwise; after a failure the bytes already
// written stay in the stream.
int screen_file_write(SCREEN_REC *screen, QFILE *stream, int options)
{
    const HookCells &hooks = hook_cells();
    if (ws_hook_fn ws = foundation_cells().ws_hook)
        ws(WSR_SCREEN_WRITE, 0, screen);
    if (hooks.report_writer_hook)
        hooks.report_writer_hook(RW_OP_WRITE, options, screen);
    if (screen->layout_mode == 1)
        screen_addin_layout_reset(screen);
    SCREEN_REC *saved = model().current_screen;
    // The database hook is given no screen, so current_screen points at this one for the call and
    // is put back right after.
    model().current_screen = screen;
    dbi_hook_fn db = dbi_hook();
    // The result is kept and handed back to the hook in the closing call, so the two calls form a
    // pair.
    int db_kept = db ? db(DBI_SCREEN_WRITE, 1, nullptr) : 0;
    screen_arrays_rewind(screen);
    model().current_screen = saved;

    int kind = KIND_SCREEN;
    // The first match wins: a screen with both a service and a splitter block is stored as
    // KIND_SERVICE.
    if (hooks.report_writer_hook && hooks.report_writer_hook(RW_OP_KIND, 0, screen))
        kind = KIND_REPORT;
    else if (ext_block_find(screen->h.extensions, EXT_TP_SERVICE))
        kind = KIND_SERVICE;
    else if (ext_block_find(screen->h.extensions, EXT_SPLITTER))
        kind = KIND_SPLITTER;

    Writer w{stream, screen, options};
    FILE_HEADER fh{SCREEN_FILE_VERSION, 0, static_cast<uint8_t>(kind), 0};
    if (file_header_write(stream, &fh) != 0)
        w.failed = true;
    // Tests the stream before and after each section, so an error that a section did not notice
    // still stops the rest.
    auto step = [&](auto section) {
        if (!w.failed && !vofile_error(stream))
            section(w);
        if (vofile_error(stream))
            w.failed = true;
    };
    // The order of these steps is the order of records in the file and must stay what the reader
    // expects.
    step(header_write);
    step(field_count_write);
    step(widgets_write);
    step(arrays_write);
    step(groups_write);
    step(tviews_write);
    step([](Writer &wr) { array_section(wr, screen_file_sync_groups_write); });
    step(regions_write);
    step(region_edits_write);
    step(boxes_write);
    step([](Writer &wr) { array_section(wr, screen_file_values_write); });
    step([](Writer &wr) { array_section(wr, screen_file_occ_props_write); });
    step(group_selections_write);
    step(screen_edits_write);
    step([](Writer &wr) {
        if (ctrl_section(wr) != 0)
            wr.failed = true;
    });
    step(containers_write);
    step(hook_sections);
    step(kept_records_write);
    // Called even after a failure; its own result is one of the three conditions for success.
    bool closed = record_write_end(stream, -1) == 0;

    model().current_screen = screen;
    if (db)
        db(DBI_SCREEN_WRITE, db_kept, nullptr);
    model().current_screen = saved;
    return w.failed || !closed || vofile_error(stream) ? -1 : 0;
}
