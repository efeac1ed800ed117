/*
 * metadrv.cpp - the driver "rwmetafile": every drawn page recorded in a
 * report output file, whose format is written down at the head of its
 * reader (metaread.cpp).
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "korv/foundation.h"
#include "korv/foundation/osfile.h"
#include "metafile.h"
#include "rwalloc.h"
#include "rwdevice.h"
#include "rwhandle.h"
#include "rwmsg.h"
#include "rwviewer.h"

namespace {

// Turns the device's drawing operations into a stream of typed, length-prefixed records. Opening
// writes the magic, the first page adds the title, and page heads, items, lines and page ends
// follow in the order they arrive. Values known only later, such as the next-page offset, are
// written as 0 and patched by seeking back. A failed write sets a flag in the driver state that
// suppresses the remaining writes of that operation; the next operation clears it. A device
// without its own output can write into its parent's stream and hands the page chain back when it
// closes.
enum { CHART_PIECE = 80, MARGIN_DEFAULT = 250, WEB_MAX = 65535, WEB_TEXT_MAX = 32767 };
enum { RW_MSG_META_OUTPUT = 78 };

const unsigned char magic[4] = {'R', 'W', 0x06, 0x03};

// Remembers where a named picture's block was first written, so later uses of the name can point
// back to it.
struct PictureEntry {
    std::string name;
    uint32_t offset;
};

struct RW_META_STATE {
    FILE *stream = nullptr;
    long next_field = 0; /* offset of the current page head's next-page field; 0 before the first page */
    bool shared = false; /* the stream belongs to the parent device */
    bool failed = false; /* a write of this operation failed: the rest is skipped */
    std::vector<PictureEntry> pictures; /* sorted by name */
    bool viewed = false; /* a temporary file the viewer shows while it grows */
};

// With n 0 the data pointer is not touched, so a null text, whose length counts as 0, may be
// passed.
void bytes(RW_META_STATE *s, const void *data, size_t n)
{
    if (!s->failed && n > 0 && std::fwrite(data, 1, n, s->stream) != n)
        s->failed = true;
}

void u16(RW_META_STATE *s, int32_t v)
{
    if (!s->failed && sm_rw_put_u16(s->stream, static_cast<uint32_t>(v)) != 0)
        s->failed = true;
}

void u32(RW_META_STATE *s, int32_t v)
{
    if (!s->failed && sm_rw_put_u32(s->stream, static_cast<uint32_t>(v)) != 0)
        s->failed = true;
}

size_t length_of(const char *t) { return t ? std::strlen(t) : 0; }

/* A texts' length field holds 16 bits. */
size_t capped(const char *t, size_t max = 0xFFFF) { return std::min(length_of(t), max); }

// Must directly follow the page head or item the texts belong to, because a reader ties them to
// the record before. The length is unknown until the entries are out, so a 0 holds its place and
// is patched afterwards.
void web_record(RW_META_STATE *s, const RW_WEB_TEXTS *web)
{
    if (!web || s->failed)
        return;
    u16(s, RW_META_WEB);
    long length_at = std::ftell(s->stream);
    u16(s, 0);
    int32_t total = 0;
    auto entry = [&](int id, const char *text) {
        size_t n = capped(text, WEB_TEXT_MAX);
        // An entry that would overflow the record's 16-bit length is left out whole, while a
        // later, shorter one may still fit. Two texts of 32767 bytes need 32771 each, 65542
        // together, so the second is dropped.
        if (total + 4 + static_cast<int32_t>(n) > WEB_MAX)
            return;
        u16(s, id);
        u16(s, static_cast<int32_t>(n));
        bytes(s, text, n);
        total += 4 + static_cast<int32_t>(n);
    };
    for (const RW_WEB_PAIR *p = web->texts; p; p = p->next)
        entry(p->id, p->text);
    for (const RW_TEXT_LIST *t = web->scripts; t; t = t->next)
        entry(RW_PR_JAVASCRIPT, t->text);
    long end = std::ftell(s->stream);
    if (!s->failed && total > 0) {
        std::fseek(s->stream, length_at, SEEK_SET);
        u16(s, total);
        std::fseek(s->stream, end, SEEK_SET);
    }
}

// Writes the record's type and length and the 28 bytes common to the item kinds. The caller's
// length must count those 28 and whatever it writes after them.
void item_head(RW_META_STATE *s, int type, int32_t length, int32_t position, const RW_ITEM *item)
{
    u16(s, type);
    u16(s, length);
    u32(s, position);
    u16(s, item->cell_width);
    u16(s, item->cell_height);
    u16(s, item->lead);
    u16(s, item->placement);
    u32(s, item->x);
    u32(s, item->y);
    u32(s, item->w);
    u32(s, item->h);
}

/* The offset of the picture block of name: a known one, or the candidate. */
uint32_t picture_offset(RW_META_STATE *s, const char *name, uint32_t candidate)
{
    std::string key = name ? name : "";
    // Finds either the entry or the place where inserting keeps the list sorted, which this search
    // depends on.
    auto it = std::lower_bound(s->pictures.begin(), s->pictures.end(), key,
                               [](const PictureEntry &e, const std::string &k) { return e.name < k; });
    if (it != s->pictures.end() && it->name == key)
        return it->offset;
    // Running out of memory here loses only the entry: the block is still written at the candidate
    // offset, and a later use of the name writes it again.
    try {
        s->pictures.insert(it, PictureEntry{key, candidate});
    } catch (const std::bad_alloc &) {
    }
    return candidate;
}

// Without pixels the five head fields are still written, as zeros, which the reader takes as no
// picture.
void picture_block(RW_META_STATE *s, const RW_PICTURE *p)
{
    bool pixels = p && p->pixels && p->width > 0 && p->height > 0;
    u16(s, pixels ? p->row_bytes : 0);
    u16(s, pixels ? p->width : 0);
    u16(s, pixels ? p->height : 0);
    u16(s, pixels ? p->colours : 0);
    u16(s, pixels ? p->bits : 0);
    if (!pixels)
        return;
    if (p->palette && p->colours > 0)
        bytes(s, p->palette, static_cast<size_t>(p->colours) * 4);
    bytes(s, p->pixels, static_cast<size_t>(p->row_bytes) * static_cast<size_t>(p->height));
}

// Copies the chart file into the stream and then removes it. The record's length does not cover
// these bytes, so the count in front of them is what lets a reader get past. It stays 0 when the
// file cannot be opened.
void chart_data(RW_META_STATE *s, const char *file)
{
    long count_at = std::ftell(s->stream);
    u32(s, 0);
    FILE *in = file && *file ? file_open_path(file, FOPEN_RB) : nullptr;
    if (!in)
        return;
    char piece[CHART_PIECE];
    size_t n;
    int32_t copied = 0;
    while (!s->failed && (n = std::fread(piece, 1, sizeof piece, in)) > 0) {
        bytes(s, piece, n);
        copied += static_cast<int32_t>(n);
    }
    file_close(in);
    file_remove(file);
    if (copied > 0 && !s->failed) {
        long end = std::ftell(s->stream);
        std::fseek(s->stream, count_at, SEEK_SET);
        u32(s, copied);
        std::fseek(s->stream, end, SEEK_SET);
    }
}

// The first kind whose flag is set, with a payload present, decides the record; an item of no such
// kind writes nothing and counts as success.
int meta_item(RW_HANDLE device, RW_META_STATE *s, RW_ITEM *item)
{
    int32_t position = 0;
    sm_rw_device_query(device, RW_Q_POSITION, &position);
    if ((item->flags & RW_ITEM_TEXT_KIND) && item->payload) {
        const RW_ITEM_TEXT *t = static_cast<const RW_ITEM_TEXT *>(item->payload);
        // The item's length limits the text, a negative one counting as 0: ten characters with
        // length 4 write four bytes.
        size_t n = std::min<size_t>(capped(t->text), static_cast<size_t>(std::max(item->length, 0)));
        size_t f = capped(t->font);
        // 38 is the 28-byte item head, two 2-byte lengths, 4 bytes of style and 2 of size; a
        // 5-byte text with a 7-byte font name makes 50.
        item_head(s, RW_META_TEXT, static_cast<int32_t>(38 + n + f), position, item);
        u16(s, static_cast<int32_t>(n));
        bytes(s, t->text, n);
        u16(s, static_cast<int32_t>(f));
        bytes(s, t->font, f);
        u32(s, t->style);
        u16(s, t->size);
    } else if ((item->flags & RW_ITEM_BOX_KIND) && item->payload) {
        const RW_ITEM_BOX *b = static_cast<const RW_ITEM_BOX *>(item->payload);
        item_head(s, RW_META_BOX, 32, position, item);
        u16(s, b->box_kind);
        u16(s, b->widget_kind);
    } else if ((item->flags & RW_ITEM_PICTURE_KIND) && item->payload) {
        const RW_ITEM_PICTURE *p = static_cast<const RW_ITEM_PICTURE *>(item->payload);
        size_t n = capped(p->name);
        item_head(s, RW_META_PICTURE, static_cast<int32_t>(34 + n), position, item);
        u16(s, static_cast<int32_t>(n));
        bytes(s, p->name, n);
        // A block written now would start just after the 4-byte offset field: with the stream at
        // 1000, at 1004. Getting this same value back from picture_offset means no earlier block
        // is known, so the block must follow here.
        uint32_t candidate = static_cast<uint32_t>(std::ftell(s->stream)) + 4;
        uint32_t offset = picture_offset(s, p->name, candidate);
        u32(s, static_cast<int32_t>(offset));
        if (offset == candidate)
            picture_block(s, p->picture);
    } else if ((item->flags & RW_ITEM_CHART_KIND) && item->payload) {
        const RW_ITEM_CHART *c = static_cast<const RW_ITEM_CHART *>(item->payload);
        size_t n = capped(c->file);
        item_head(s, RW_META_CHART, static_cast<int32_t>(34 + n), position, item);
        u16(s, static_cast<int32_t>(n));
        bytes(s, c->file, n);
        chart_data(s, c->file);
    } else {
        return 0;
    }
    web_record(s, item->web);
    if (s->failed)
        return 1;
    // The viewer reads the file while it grows, so the record is flushed before the viewer is told
    // of it.
    if (s->viewed)
        return std::fflush(s->stream) != 0 ? 1 : sm_rw_view_progress(RW_PROGRESS_ITEM);
    return sm_rw_status_poll(device, "Metafile") ? 1 : 0;
}

// Picks the stream in order: the named output, the parent's stream, then a temporary file for the
// viewer. On success the slot holds the state until meta_close; on failure it is deleted here and
// the slot stays as it was.
int meta_open(RW_HANDLE device, RW_DRIVER_SLOT *slot)
{
    const char *output = query_out<const char *>(device, RW_Q_OUTPUT);
    RW_META_STATE *parent = query_out<RW_META_STATE *>(device, RW_Q_PARENT_STATE);
    RW_META_STATE *s = new (std::nothrow) RW_META_STATE;
    if (!s)
        return 1;
    if (output && *output) {
        s->stream = file_open_path(output, FOPEN_WB);
        if (s->stream)
            bytes(s, magic, sizeof magic);
        else {
            sm_rw_set_context(RW_CTX_FILE, output);
            sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_REPORT_FILE, RW_MSG_CREATE_OUTPUT));
        }
    } else if (parent) {
        s->stream = parent->stream;
        // A nonzero value tells meta_start_page that the title is already in the stream.
        s->next_field = parent->next_field;
        s->shared = true;
    } else if (const char *temp = sm_tmpnam()) {
        /* without a name the viewer shows the pages as they are written;
           sm_tmpnam made the file, private to this user */
        s->stream = file_open_path(temp, FOPEN_WB);
        if (s->stream) {
            s->viewed = true;
            bytes(s, magic, sizeof magic);
            // The magic has to be in the file before the viewer opens it.
            if (!s->failed && std::fflush(s->stream) == 0)
                sm_rw_view_file(temp, RW_VIEW_TEMPORARY);
        }
    } else {
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_DETAIL, RW_MSG_META_OUTPUT));
    }
    if (!s->stream || s->failed || std::ferror(s->stream)) {
        // A borrowed stream stays open, since the parent device still owns it.
        if (s->stream && !s->shared)
            file_close(s->stream);
        delete s;
        return 1;
    }
    RW_GEOMETRY *g = query_out<RW_GEOMETRY *>(device, RW_Q_GEOMETRY);
    struct Margin {
        int32_t *field;
        int shift;
    } margins[] = {{&g->left, RW_UNIT_SHIFT_LEFT}, {&g->right, RW_UNIT_SHIFT_RIGHT}, {&g->top, RW_UNIT_SHIFT_TOP},
                   {&g->bottom, RW_UNIT_SHIFT_BOTTOM}};
    // A negative margin means none was set. Only that side's two unit bits are replaced, so the
    // other margins keep their units.
    for (const Margin &m : margins)
        if (*m.field < 0) {
            *m.field = MARGIN_DEFAULT;
            g->units = (g->units & ~(3 << m.shift)) | RW_UNIT_INCHES << m.shift;
        }
    slot->state = s;
    return 0;
}

int meta_start_page(RW_HANDLE device, RW_META_STATE *s, const RW_GEOMETRY *g)
{
    s->failed = false;
    if (s->next_field == 0) {
        const char *title = query_out<const char *>(device, RW_Q_TITLE);
        if (!title || !*title)
            title = "Untitled";
        // Leaves room for the closing 0 byte, so that n + 1 still fits the 16-bit length.
        size_t n = std::min<size_t>(std::strlen(title), 0xFFFE);
        u16(s, RW_META_TITLE);
        u16(s, static_cast<int32_t>(n + 1));
        bytes(s, title, n);
        bytes(s, "", 1);
    }
    u16(s, RW_META_PAGE);
    // 4 bytes of next-page offset, 4 of units and orientation, 24 for six measures and 4 of cell
    // size.
    u16(s, 36);
    s->next_field = std::ftell(s->stream);
    u32(s, 0);
    u16(s, g->units);
    u16(s, g->orientation);
    u32(s, g->width);
    u32(s, g->height);
    u32(s, g->left);
    u32(s, g->right);
    u32(s, g->top);
    u32(s, g->bottom);
    u16(s, g->cell_width);
    u16(s, g->cell_height);
    web_record(s, g->web);
    return s->failed ? 1 : 0;
}

// Ends the page and links it: the offset just past the end record, where a following page head
// would start, goes into this page's next-page field.
int meta_end_page(RW_META_STATE *s)
{
    s->failed = false;
    u16(s, RW_META_END_PAGE);
    u16(s, 0);
    long end = std::ftell(s->stream);
    if (!s->failed && s->next_field > 0) {
        std::fseek(s->stream, s->next_field, SEEK_SET);
        u32(s, static_cast<int32_t>(end));
        std::fseek(s->stream, end, SEEK_SET);
    }
    if (s->failed)
        return 1;
    if (s->viewed)
        return std::fflush(s->stream) != 0 ? 1 : sm_rw_view_progress(RW_PROGRESS_PAGE);
    return 0;
}

int meta_close(RW_HANDLE device, RW_DRIVER_SLOT *slot)
{
    RW_META_STATE *s = static_cast<RW_META_STATE *>(slot->state);
    if (!s)
        return 0;
    s->failed = false;
    int rc = 0;
    // Handing the field back lets the parent go on with the page chain without writing a second
    // title.
    if (s->shared) {
        if (RW_META_STATE *parent = query_out<RW_META_STATE *>(device, RW_Q_PARENT_STATE))
            parent->next_field = s->next_field;
    } else {
        // The last page's link leads to this extra record; as it is not a page head, a reader
        // following the chain stops here.
        if (s->next_field > 0) {
            u16(s, RW_META_END_PAGE);
            u16(s, 0);
        }
        rc = s->failed ? 1 : 0;
        // Closing can still fail while writing buffered data, so its result counts too.
        if (file_close(s->stream) != 0)
            rc = 1;
        if (s->viewed && sm_rw_view_progress(RW_PROGRESS_DOCUMENT) != 0)
            rc = 1;
    }
    delete s;
    slot->state = nullptr;
    return rc;
}

} // namespace

// Open and close are handled before the state is looked up because they create and end it through
// the slot. Other operations do nothing and answer 0 when the device has no state.
int sm_rw_metafile_driver(RW_HANDLE device, int32_t operation, void *record)
{
    switch (operation) {
    case RW_OP_OPEN: return meta_open(device, static_cast<RW_DRIVER_SLOT *>(record));
    case RW_OP_CLOSE: return meta_close(device, static_cast<RW_DRIVER_SLOT *>(record));
    default: break;
    }
    RW_META_STATE *s = query_out<RW_META_STATE *>(device, RW_Q_DRIVER_STATE);
    if (!s)
        return 0;
    switch (operation) {
    case RW_OP_START_PAGE: return meta_start_page(device, s, static_cast<const RW_GEOMETRY *>(record));
    case RW_OP_ITEM: s->failed = false; return meta_item(device, s, static_cast<RW_ITEM *>(record));
    case RW_OP_LINE:
        s->failed = false;
        u16(s, RW_META_LINE);
        u16(s, 0);
        return s->failed ? 1 : 0;
    case RW_OP_END_PAGE: return meta_end_page(s);
    default: return 0;
    }
}
