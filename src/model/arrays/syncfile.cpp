/*
 * syncfile.cpp - the screen-file records that make synchronised groups.
 *
 * Record 35, one entry per item (16-bit words signed, big-endian):
 *   offset    size  meaning
 *   0         2     entry length, counting this word; at least 6
 *   2         2     member count n, 0 or more
 *   4         2n    first field numbers of the members
 *   4+2n      2     edit-list length e; 0 or less: no edit list
 *   6+2n      e     the group's edit list (a valid list)
 *   6+2n+e    rest  skipped
 * Invariant checked before use: 6 + 2n + max(e, 0) <= entry length, and
 * every entry lies inside the record; the record lies inside the file
 * before its payload is allocated. A damaged entry fails the read.
 *
 * Records 17 and 18 (older files), one group per item: 16-bit field
 * numbers ending when the group's first field number comes again.
 */
#include <cstdint>
#include <new>
#include <vector>

#include "korv/foundation.h"
#include "korv/foundation/records.h"
#include "korv/foundation/vofile.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "syncstate.h"

namespace {
constexpr int READ_FAILED = -1;
enum { ENTRY_HEAD = 6, WORD = 2 };
constexpr const char *OLD_PREFIX = "sync";
constexpr const char *NAMELESS_PREFIX = "sync_f";
enum { NAME_BUFFER = 64 };

using Bytes = std::vector<unsigned char>;

int s16(const unsigned char *p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] << 8 | p[1])); }

int payload_read(RECORD_REQ *req, Bytes &out)
{
    size_t head = req->record->short_form ? REC_SHORT_SIZE : REC_LONG_SIZE;
    if (req->record->length < head)
        return READ_FAILED;
    size_t n = req->record->length - head;
    /* a length from the file is paid for by the file before it is allocated */
    int32_t size = vofile_size(req->stream);
    if (size >= 0 && int64_t{req->record->start} + int64_t{req->record->length} > size)
        return READ_FAILED;
    try {
        out.assign(n, 0);
    } catch (const std::bad_alloc &) {
        return READ_FAILED;
    }
    if (n && vofile_read(req->stream, out.data(), static_cast<int32_t>(n)) != static_cast<int32_t>(n))
        return READ_FAILED;
    return 0;
}

/* The widget whose first element has the field number. */
WIDGET_REC *member_widget(SCREEN_REC *s, int field_number)
{
    WIDGET_REC *w = screen_widget_of(s, field_number);
    return w && s->fields[field_number - 1] == &w->elements[0] ? w : nullptr;
}

int name_unique(SYNC_REC *g, const char *prefix)
{
    char name[NAME_BUFFER];
    if (!screen_unique_name(g->h.owner, prefix, name, sizeof name))
        return READ_FAILED;
    return edit_put_text(&g->h.extensions, NAMED, name) ? READ_FAILED : 0;
}

int groups_read(SCREEN_REC *s, const Bytes &p, int count)
{
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        if (at + WORD > p.size())
            return READ_FAILED;
        int length = s16(&p[at]);
        if (length < ENTRY_HEAD || at + static_cast<size_t>(length) > p.size())
            return READ_FAILED;
        const unsigned char *e = &p[at];
        int n = s16(e + 2);
        if (n < 0 || ENTRY_HEAD + WORD * n > length)
            return READ_FAILED;
        int edits = s16(e + 4 + WORD * n);
        if (edits > 0 && ENTRY_HEAD + WORD * n + edits > length)
            return READ_FAILED;
        SYNC_REC *g = sync_group_alloc(s);
        if (!g)
            return READ_FAILED;
        for (int k = 0; k < n; ++k) {
            WIDGET_REC *w = member_widget(s, s16(e + 4 + WORD * k));
            if (!w || sync_group_add_array(g, w) != 0)
                return READ_FAILED;
        }
        if (edits > 0) {
            const unsigned char *list = e + ENTRY_HEAD + WORD * n;
            if (edits_list_validate(list, static_cast<size_t>(edits)) != 0 ||
                edit_list_set(&g->h.extensions, list, static_cast<size_t>(edits)) != 0)
                return READ_FAILED;
        } else if (name_unique(g, NAMELESS_PREFIX) != 0) {
            return READ_FAILED;
        }
        at += static_cast<size_t>(length);
    }
    return 0;
}

int old_groups_read(SCREEN_REC *s, const Bytes &p, int count)
{
    size_t at = 0;
    auto next = [&](int &out) {
        if (at + WORD > p.size())
            return false;
        out = s16(&p[at]);
        at += WORD;
        return true;
    };
    for (int i = 0; i < count; ++i) {
        SYNC_REC *g = sync_group_new_unique(s);
        int first = 0;
        if (!g || !next(first))
            return READ_FAILED;
        WIDGET_REC *lead = member_widget(s, first);
        if (!lead || sync_group_add_array(g, lead) < 0)
            return READ_FAILED;
        for (int f = 0;;) {
            if (!next(f))
                return READ_FAILED;
            if (f == first)
                break;
            WIDGET_REC *w = member_widget(s, f);
            if (!w)
                return READ_FAILED;
            if (w->elem_count != lead->elem_count)
                continue;
            if (sync_group_add_array(g, w) < 0)
                return READ_FAILED;
        }
    }
    return 0;
}

template <class F> int with_screen_current(RECORD_REQ *req, F fn)
{
    Bytes p;
    if (payload_read(req, p) != 0)
        return READ_FAILED;
    SCREEN_REC *saved = model().current_screen;
    model().current_screen = req->screen;
    int rc = fn(p);
    model().current_screen = saved;
    return rc;
}

void put16(Bytes &b, int v)
{
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}
} // namespace

int screen_file_sync_groups_read(RECORD_REQ *req)
{
    return with_screen_current(req, [&](const Bytes &p) { return groups_read(req->screen, p, req->record->count); });
}

int screen_file_old_sync_read(RECORD_REQ *req)
{
    return with_screen_current(req,
                               [&](const Bytes &p) { return old_groups_read(req->screen, p, req->record->count); });
}

int screen_file_sync_groups_write(SECTION_REQ *req)
{
    enum { OPT_EMPTY_GROUPS = 2, RECORD_TYPE = 35 };
    REC_HEADER h{};
    bool begun = false, failed = false;
    for (SYNC_REC *g = screen_sync_groups(req->screen); g && !failed; g = g->next) {
        std::vector<ARRAY_INFO *> members = sync_members(g);
        if (members.empty() && !(req->options & OPT_EMPTY_GROUPS))
            continue;
        edit_item *list = edits_list_find(&g->h.extensions);
        int edits = list ? static_cast<int>(edits_list_size(list)) : 0;
        if (edits <= 1)
            edits = 0; /* an empty list reads back as none: a made-up name */
        Bytes b;
        put16(b, edits + WORD * static_cast<int>(members.size()) + ENTRY_HEAD);
        put16(b, static_cast<int>(members.size()));
        for (ARRAY_INFO *a : members)
            put16(b, array_first_elem(a)->field_no);
        put16(b, edits);
        if (list)
            b.insert(b.end(), list, list + edits);
        if (!begun) {
            h.type = RECORD_TYPE;
            h.short_form = 1;
            failed = record_begin(req->stream, &h) != 0;
            begun = true;
        }
        failed = failed || record_split_if_full(req->stream, &h, static_cast<int>(b.size())) < 0 ||
                 vofile_write(req->stream, b.data(), static_cast<int32_t>(b.size())) != static_cast<int32_t>(b.size());
        if (!failed)
            record_count_item(req->stream, &h);
    }
    if (begun && !failed)
        failed = record_end(req->stream, &h) != 0;
    return failed ? READ_FAILED : 0;
}
