/*
 * splitrec.cpp - records of type 41 in the screen file: one a splitter or
 * pane, the kind in the header's subtype.
 *
 * Subtype 2, a splitter:
 *   offset 0  1  rows (1-16)
 *   offset 1  1  columns (1-16; rows x columns at least 2)
 *   offset 2  .. the splitter's edit list, to the record's end
 * Subtype 1, a pane of the last splitter read before it:
 *   offset 0  1  row, from 0, inside that splitter's grid
 *   offset 1  1  column, from 0, inside that splitter's grid
 *   offset 2  .. the pane's edit list, to the record's end
 * A splitter's record is followed by its panes' records row by row. The
 * edit list must end (a zero byte) where the record ends; an empty rest
 * means no edits. A pane before any splitter, a subtype other than 1 and 2,
 * a grid beyond the limits, a pane outside its grid or an edit list that
 * does not fit its record is a bad record: -1, and the screen read ends.
 */
#include <cstring>
#include <new>
#include <vector>

#include "korv/foundation/records.h"
#include "korv/foundation/vofile.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "splitint.h"

namespace {

enum { SUB_PANE = 1, SUB_SPLITTER = 2, REC_SPLIT = 41 };
enum { READ_BAD = -1, READ_NOMEM = -5 };

/* Whether a record's rest is empty or one edit list that ends with it. */
bool edits_fit(const unsigned char *p, size_t n)
{
    return n == 0 || (edits_list_validate(p, n) == 0 && edits_list_size(p) == n);
}

/* The edit list of a record's rest into the object's chain. */
int edits_take(void *object, const unsigned char *p, size_t n)
{
    if (n <= 1)
        return 0;
    EXT_BLOCK *b = ext_block_new(EXT_EDITS, EXT_HEAD + n);
    if (!b)
        return READ_NOMEM;
    std::memcpy(ext_payload(b), p, n);
    edit_block_install(obj_ext_chain(object), b);
    return 0;
}

int record_write(QFILE *f, int subtype, int a, int b, void *object)
{
    const edit_item *list = edits_list_find(obj_ext_chain(object));
    size_t n = edits_list_size(list);
    std::vector<unsigned char> body;
    body.reserve(n + 2);
    body.push_back(static_cast<unsigned char>(a));
    body.push_back(static_cast<unsigned char>(b));
    body.insert(body.end(), list, list + n);
    REC_HEADER h{};
    h.type = REC_SPLIT;
    h.subtype = subtype;
    h.short_form = body.size() + REC_SHORT_SIZE <= REC_SHORT_MAX ? 1 : 0;
    if (record_begin(f, &h) != 0)
        return -1;
    if (vofile_write(f, body.data(), static_cast<int32_t>(body.size())) != static_cast<int32_t>(body.size()))
        return -1;
    return record_end(f, &h);
}

} // namespace

int split_record_read(const RECORD_REQ *req)
{
    SCREEN_REC *screen = req->screen;
    const REC_HEADER *rec = req->record;
    size_t head = rec->short_form ? REC_SHORT_SIZE : REC_LONG_SIZE;
    if (!screen || rec->length < head + 2 || (rec->subtype != SUB_PANE && rec->subtype != SUB_SPLITTER))
        return READ_BAD;
    if (rec->subtype == SUB_PANE && !split_last(screen))
        return READ_BAD;
    size_t n = rec->length - head;
    std::vector<unsigned char> body;
    try {
        body.resize(n);
    } catch (const std::bad_alloc &) {
        return READ_NOMEM;
    }
    if (vofile_read(req->stream, body.data(), static_cast<int32_t>(n)) != static_cast<int32_t>(n))
        return READ_BAD;
    int a = body[0], b = body[1];
    if (rec->subtype == SUB_SPLITTER) {
        if (!split_dimensions_fit(a, b))
            return READ_BAD;
        if (!edits_fit(body.data() + 2, n - 2))
            return READ_BAD;
        SPLITTER_REC *s = split_add(screen, a, b);
        if (!s)
            return READ_NOMEM;
        int rc = edits_take(s, body.data() + 2, n - 2);
        if (rc) {
            split_free(s, false);
            return rc;
        }
        return 0;
    }
    SPLITTER_REC *s = split_last(screen);
    if (a >= s->rows || b >= s->columns)
        return READ_BAD;
    PANE_REC *pane = split_pane(s, a, b);
    if (ext_block_find(pane->h.extensions, EXT_EDITS) || !edits_fit(body.data() + 2, n - 2))
        return READ_BAD; /* the same pane twice, or a damaged list */
    return edits_take(pane, body.data() + 2, n - 2);
}

int split_records_write(const SECTION_REQ *req)
{
    for (SPLITTER_REC *s = split_first(req->screen); s; s = s->next) {
        split_hook_send(SPLIT_CODE_SIZES_READ, s);
        if (record_write(req->stream, SUB_SPLITTER, s->rows, s->columns, s) != 0)
            return -1;
        for (int r = 0; r < s->rows; ++r)
            for (int c = 0; c < s->columns; ++c)
                if (record_write(req->stream, SUB_PANE, r, c, split_pane(s, r, c)) != 0)
                    return -1;
    }
    return 0;
}
