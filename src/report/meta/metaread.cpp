/*
 * metaread.cpp - reading report output files: the page index, page
 * selection and the playback of records.
 *
 * The file, all numbers little-endian (u16, u32); record types and lengths
 * and picture-block fields unsigned, other fields signed:
 *   offset  size  meaning
 *   0       4     magic "RW" 0x06 0x03
 *   4       ...   records {u16 type, u16 length, length bytes}
 * Records:
 *   100 title       the title and its 0 byte; once, before the first page
 *   1   page head   36: u32 next-page offset (0 on the last page), u16 unit
 *                   bits, u16 orientation, u32 width, height, left, right,
 *                   top, bottom, u16 cell width, u16 cell height
 *   2   end page    0
 *   4   line        0
 *   3   text        item head; u16 n, n text bytes; u16 f, f font bytes;
 *                   u32 style; u16 size in twips
 *   6   box piece   item head; u16 box kind; u16 widget kind
 *   7   picture     item head; u16 n, name; u32 offset of the picture block,
 *                   which follows here when this is its first record:
 *                   u16 row bytes, width, height, colour count, bits per
 *                   pixel; colour table (count x 4 bytes); height rows
 *   8   chart       item head; u16 n, name; u32 N; then N bytes of chart
 *                   data not counted by the record's length
 *   9   web texts   entries {u16 id, u16 n, n bytes} (9236: a script);
 *                   follows the page head or item it belongs to
 * Item head (28): u32 line position; u16 cell width, cell height, lead
 * offset, placement; u32 x, y, w, h.
 *
 * Checked: the magic; every field read from a record lies inside it (the
 * buffer readers answer 0 or an empty text past its end); a page chain
 * stops at an offset that is not positive or past the file, and at a
 * record that is not a page head; a picture block is taken only when its
 * rows hold its width at its bits, a picture of up to 8 bits has a colour
 * table and a 24-bit one none, and the bytes left in the file hold them
 * (else the item has no picture); chart data
 * is copied only as far as the file goes; a page head or item that lies
 * further than a page reaches (metafit.cpp) is damage: the page index ends
 * before such a page (and says so), playback stops at such an item.
 */
#include <cstring>
#include <string>
#include <vector>

#include "devline.h"
#include "korv/foundation.h"
#include "korv/foundation/osfile.h"
#include "lineblock.h"
#include "metafile.h"
#include "rwalloc.h"
#include "rwdevice.h"
#include "rwhandle.h"
#include "rwmsg.h"

namespace {

enum { NAME_MAX = 255, CHART_PIECE = 80, PICTURE_HEAD = 10, END = -1 };

const unsigned char magic[4] = {'R', 'W', 0x06, 0x03};

struct Record {
    int type = END;
    std::vector<unsigned char> data;
    RW_READ_BUFFER buffer() const { return RW_READ_BUFFER{data.data(), 0, static_cast<int32_t>(data.size())}; }
};

long file_left(FILE *f)
{
    long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0)
        return 0;
    long end = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return end > here ? end - here : 0;
}

int read_u16(FILE *f, uint32_t *out)
{
    unsigned char b[2];
    if (std::fread(b, 1, 2, f) != 2)
        return 1;
    *out = static_cast<uint32_t>(b[0] | b[1] << 8);
    return 0;
}

/* One record; type END at the end of the file or on an error. */
Record record_read(FILE *f)
{
    Record r;
    uint32_t type = 0, length = 0;
    if (read_u16(f, &type) != 0 || read_u16(f, &length) != 0)
        return r;
    r.type = static_cast<int>(type);
    if (length > 0) {
        r.data.resize(length);
        if (std::fread(r.data.data(), 1, length, f) != length) {
            r.type = END;
            r.data.clear();
        }
    }
    return r;
}

int32_t s16(RW_READ_BUFFER *b) { return static_cast<int16_t>(static_cast<uint16_t>(sm_rw_buf_get_u16(b))); }
int32_t s32(RW_READ_BUFFER *b) { return static_cast<int32_t>(sm_rw_buf_get_u32(b)); }

char *text_of(RW_READ_BUFFER *b, int32_t n)
{
    if (n <= 0)
        return nullptr;
    char *t = static_cast<char *>(sm_rw_alloc(static_cast<size_t>(n) + 1));
    if (t)
        sm_rw_buf_get_text(b, t, n);
    return t;
}

/* The web texts of the record that follows, when it is one. */
RW_WEB_TEXTS *web_texts_next(FILE *f)
{
    long here = std::ftell(f);
    uint32_t type = 0;
    if (read_u16(f, &type) != 0 || type != RW_META_WEB) {
        std::fseek(f, here, SEEK_SET);
        return nullptr;
    }
    std::fseek(f, here, SEEK_SET);
    Record r = record_read(f);
    RW_READ_BUFFER b = r.buffer();
    RW_WEB_TEXTS *web = sm_rw_web_texts_read(&b);
    return web ? web : rw_new<RW_WEB_TEXTS>();
}

void page_decode(const Record &r, RW_PAGE_ENTRY *e)
{
    RW_READ_BUFFER b = r.buffer();
    *e = RW_PAGE_ENTRY{};
    e->offset = s32(&b);
    RW_GEOMETRY &g = e->geometry;
    g.units = s16(&b);
    g.orientation = s16(&b);
    g.width = s32(&b);
    g.height = s32(&b);
    g.left = s32(&b);
    g.right = s32(&b);
    g.top = s32(&b);
    g.bottom = s32(&b);
    g.cell_width = s16(&b);
    g.cell_height = s16(&b);
}

/* A row holds width pixels of its bits; up to 8 bits index a colour table
 * that is there, 24 bits are red, green and blue. */
bool picture_shape_valid(int32_t row_bytes, int32_t width, int32_t height, int32_t colours, int32_t bits)
{
    if (width <= 0 || height <= 0)
        return false;
    if (bits == 24 ? colours != 0 : (bits != 1 && bits != 2 && bits != 4 && bits != 8) || colours < 1)
        return false;
    return row_bytes >= (int64_t{width} * bits + 7) / 8;
}

RW_PICTURE *picture_read(FILE *f, uint32_t offset)
{
    long back = std::ftell(f);
    bool moved = static_cast<long>(offset) != back;
    if (moved && std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0)
        return nullptr;
    unsigned char head[PICTURE_HEAD];
    RW_PICTURE *p = nullptr;
    if (std::fread(head, 1, sizeof head, f) == sizeof head) {
        RW_READ_BUFFER b{head, 0, PICTURE_HEAD};
        int32_t row_bytes = static_cast<int32_t>(sm_rw_buf_get_u16(&b));
        int32_t width = static_cast<int32_t>(sm_rw_buf_get_u16(&b));
        int32_t height = static_cast<int32_t>(sm_rw_buf_get_u16(&b));
        int32_t colours = static_cast<int32_t>(sm_rw_buf_get_u16(&b));
        int32_t bits = static_cast<int32_t>(sm_rw_buf_get_u16(&b));
        size_t table = static_cast<size_t>(colours) * 4;
        size_t rows = static_cast<size_t>(row_bytes) * static_cast<size_t>(height);
        /* what the block claims must be in the file before it is allocated */
        if (picture_shape_valid(row_bytes, width, height, colours, bits) &&
            table + rows <= static_cast<size_t>(file_left(f))) {
            p = rw_new<RW_PICTURE>();
            unsigned char *palette = table ? static_cast<unsigned char *>(sm_rw_alloc(table)) : nullptr;
            unsigned char *pixels = static_cast<unsigned char *>(sm_rw_alloc(rows));
            bool ok = p && pixels && (!table || palette) &&
                      (!table || std::fread(palette, 1, table, f) == table) && std::fread(pixels, 1, rows, f) == rows;
            if (ok) {
                *p = RW_PICTURE{0, row_bytes, width, height, colours, bits, palette, pixels};
            } else {
                sm_rw_free(palette);
                sm_rw_free(pixels);
                sm_rw_free(p);
                p = nullptr;
            }
        }
    }
    if (moved)
        std::fseek(f, back, SEEK_SET);
    return p;
}

char *chart_extract(FILE *f, int32_t count)
{
    if (count <= 0)
        return nullptr;
    const char *base = sm_tmpnam();
    std::string name = std::string(base ? base : "") + ".v";
    FILE *out = base ? file_open_path(name.c_str(), FOPEN_WB) : nullptr;
    if (base)
        file_remove(base);
    if (!out) {
        std::fseek(f, count, SEEK_CUR);
        return nullptr;
    }
    char piece[CHART_PIECE];
    int32_t left = count;
    while (left > 0) {
        size_t n = std::fread(piece, 1, std::min<size_t>(sizeof piece, static_cast<size_t>(left)), f);
        if (n == 0)
            break;
        std::fwrite(piece, 1, n, out);
        left -= static_cast<int32_t>(n);
    }
    file_close(out);
    return sm_rw_strdup(name.c_str());
}

RW_META_ITEM *item_decode(FILE *f, const Record &r)
{
    RW_META_ITEM *m = rw_new<RW_META_ITEM>();
    if (!m)
        return nullptr;
    RW_READ_BUFFER b = r.buffer();
    RW_ITEM &it = m->item;
    m->position = s32(&b);
    it.cell_width = s16(&b);
    it.cell_height = s16(&b);
    it.lead = s16(&b);
    it.placement = s16(&b);
    it.x = s32(&b);
    it.y = s32(&b);
    it.w = s32(&b);
    it.h = s32(&b);
    it.column = it.x / 100;
    it.width = it.w / 100;
    switch (r.type) {
    case RW_META_TEXT: {
        it.flags = RW_ITEM_TEXT_KIND;
        RW_ITEM_TEXT *t = rw_new<RW_ITEM_TEXT>();
        if (t) {
            t->text = text_of(&b, static_cast<int32_t>(sm_rw_buf_get_u16(&b)));
            if (!t->text)
                t->text = sm_rw_strdup("");
            t->font = text_of(&b, static_cast<int32_t>(sm_rw_buf_get_u16(&b)));
            t->style = s32(&b);
            t->size = s16(&b);
            it.length = t->text ? static_cast<int32_t>(std::strlen(t->text)) : 0;
        }
        it.payload = t;
        break;
    }
    case RW_META_BOX: {
        it.flags = RW_ITEM_BOX_KIND;
        RW_ITEM_BOX *x = rw_new<RW_ITEM_BOX>();
        if (x) {
            x->box_kind = s16(&b);
            x->widget_kind = s16(&b);
        }
        it.payload = x;
        break;
    }
    case RW_META_PICTURE: {
        it.flags = RW_ITEM_PICTURE_KIND;
        RW_ITEM_PICTURE *p = rw_new<RW_ITEM_PICTURE>();
        if (p) {
            p->name = text_of(&b, static_cast<int32_t>(sm_rw_buf_get_u16(&b)));
            p->picture = picture_read(f, sm_rw_buf_get_u32(&b));
        }
        it.payload = p;
        break;
    }
    default: {
        it.flags = RW_ITEM_CHART_KIND;
        RW_ITEM_CHART *c = rw_new<RW_ITEM_CHART>();
        char *name = text_of(&b, static_cast<int32_t>(sm_rw_buf_get_u16(&b)));
        sm_rw_free(name);
        int32_t count = s32(&b);
        if (c)
            c->file = chart_extract(f, count);
        else if (count > 0)
            std::fseek(f, count, SEEK_CUR);
        it.payload = c;
        break;
    }
    }
    it.web = web_texts_next(f);
    return m;
}

void *decode(RW_METAFILE *m, const Record &r, bool *damaged)
{
    FILE *f = m->stream;
    switch (r.type) {
    case RW_META_PAGE: {
        RW_PAGE_ENTRY *e = rw_new<RW_PAGE_ENTRY>();
        if (e) {
            page_decode(r, e);
            e->geometry.web = web_texts_next(f);
        }
        return e;
    }
    case RW_META_TEXT:
    case RW_META_BOX:
    case RW_META_PICTURE:
    case RW_META_CHART: {
        RW_META_ITEM *item = item_decode(f, r);
        if (item && m->current >= 1 && !sm_rw_metafile_item_fits(item, &m->pages[m->current - 1].geometry)) {
            sm_rw_metafile_record_free(r.type, item);
            *damaged = true;
            return nullptr;
        }
        return item;
    }
    default: return nullptr;
    }
}

void index_free(RW_METAFILE *m)
{
    for (int32_t i = 0; i < m->count; ++i)
        sm_rw_web_texts_free(m->pages[i].geometry.web);
    sm_rw_free(m->pages);
    m->pages = nullptr;
    m->count = 0;
    m->current = 0;
    m->damaged = 0;
}

int index_build(RW_METAFILE *m)
{
    FILE *f = m->stream;
    unsigned char head[4];
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(head, 1, 4, f) != 4 || std::memcmp(head, magic, 4) != 0)
        return 1;
    long size = file_left(f) + 4;
    long first = std::ftell(f);
    Record r = record_read(f);
    if (r.type == RW_META_TITLE) {
        sm_rw_free(m->title);
        m->title = static_cast<char *>(sm_rw_alloc(r.data.size() + 1));
        if (m->title && !r.data.empty())
            std::memcpy(m->title, r.data.data(), r.data.size());
        first = std::ftell(f);
        r = record_read(f);
    }
    std::vector<RW_PAGE_ENTRY> pages;
    long at = first;
    while (r.type == RW_META_PAGE) {
        RW_PAGE_ENTRY e;
        page_decode(r, &e);
        if (!sm_rw_metafile_page_fits(&e.geometry)) {
            m->damaged = 1;
            break;
        }
        e.geometry.web = web_texts_next(f);
        int32_t next = e.offset;
        e.offset = static_cast<int32_t>(at);
        pages.push_back(e);
        if (next <= 0 || next <= at || next >= size || std::fseek(f, next, SEEK_SET) != 0)
            break;
        at = next;
        r = record_read(f);
    }
    m->pages = static_cast<RW_PAGE_ENTRY *>(sm_rw_alloc(sizeof(RW_PAGE_ENTRY) * (pages.size() + 1)));
    if (!m->pages) {
        for (RW_PAGE_ENTRY &e : pages)
            sm_rw_web_texts_free(e.geometry.web);
        return 1;
    }
    for (size_t i = 0; i < pages.size(); ++i)
        m->pages[i] = pages[i];
    m->count = static_cast<int32_t>(pages.size());
    m->current = m->count > 0 ? 1 : 0;
    return 0;
}

} // namespace

void sm_rw_metafile_record_free(int type, void *record)
{
    if (!record)
        return;
    if (type == RW_META_PAGE) {
        sm_rw_web_texts_free(static_cast<RW_PAGE_ENTRY *>(record)->geometry.web);
    } else {
        RW_ITEM &it = static_cast<RW_META_ITEM *>(record)->item;
        if (it.payload && (it.flags & RW_ITEM_PICTURE_KIND)) {
            RW_ITEM_PICTURE *p = static_cast<RW_ITEM_PICTURE *>(it.payload);
            if (p->picture) {
                sm_rw_free(p->picture->palette);
                sm_rw_free(p->picture->pixels);
                sm_rw_free(p->picture);
            }
            sm_rw_free(p->name);
        } else if (it.payload && (it.flags & RW_ITEM_CHART_KIND)) {
            RW_ITEM_CHART *c = static_cast<RW_ITEM_CHART *>(it.payload);
            if (c->file)
                file_remove(c->file);
            sm_rw_free(c->file);
        } else if (it.payload && (it.flags & RW_ITEM_TEXT_KIND)) {
            RW_ITEM_TEXT *t = static_cast<RW_ITEM_TEXT *>(it.payload);
            sm_rw_free(t->text);
            sm_rw_free(t->font);
        }
        sm_rw_free(it.payload);
        sm_rw_web_texts_free(it.web);
    }
    sm_rw_free(record);
}

RW_METAFILE *sm_rw_metafile_open(const char *name)
{
    if (!name || !*name)
        return nullptr;
    RW_METAFILE *m = rw_new<RW_METAFILE>();
    if (!m)
        return nullptr;
    std::strncpy(m->name, name, NAME_MAX);
    m->stream = file_open_path(name, FOPEN_RB);
    if (!m->stream || index_build(m) != 0) {
        sm_rw_metafile_close(m);
        return nullptr;
    }
    return m;
}

void sm_rw_metafile_close(RW_METAFILE *m)
{
    if (!m)
        return;
    if (m->stream)
        file_close(m->stream);
    index_free(m);
    sm_rw_free(m->title);
    sm_rw_free(m);
}

int sm_rw_metafile_reopen(RW_METAFILE *m)
{
    index_free(m);
    if (m->stream)
        file_close(m->stream);
    m->stream = file_open_path(m->name, FOPEN_RB);
    return !m->stream || index_build(m) != 0 ? 1 : 0;
}

int32_t sm_rw_metafile_info(const RW_METAFILE *m, int what)
{
    if (!m || m->count <= 0 || m->current < 1)
        return 0;
    const RW_GEOMETRY &g = m->pages[m->current - 1].geometry;
    bool landscape = g.orientation == 1;
    switch (what) {
    case 0: return m->count;
    case 1: return m->current;
    case 2: return g.orientation;
    case 3: return landscape ? g.height : g.width;
    case 4: return landscape ? g.width : g.height;
    case 5: return g.left;
    case 6: return g.top;
    case 7: return g.cell_width > 0 ? g.cell_width : RW_CELL_WIDTH_DEFAULT;
    case 8: return g.cell_height > 0 ? g.cell_height : RW_CELL_HEIGHT_DEFAULT;
    default: return 0;
    }
}

void *sm_rw_metafile_get(RW_METAFILE *m, int what)
{
    if (!m)
        return nullptr;
    if (what == 100)
        return m->count > 0 && m->current >= 1 ? &m->pages[m->current - 1].geometry : nullptr;
    if (what == 101)
        return m->title;
    return nullptr;
}

int sm_rw_metafile_seek_page(RW_METAFILE *m, int how, int32_t n)
{
    int32_t page = how == RW_SEEK_FROM_END ? m->count - n : how == RW_SEEK_RELATIVE ? m->current + n : n;
    if (page >= 1 && page <= m->count && page != m->current) {
        std::fseek(m->stream, m->pages[page - 1].offset, SEEK_SET);
        m->current = page;
    }
    return std::ferror(m->stream) ? 1 : 0;
}

int sm_rw_metafile_play_page(RW_METAFILE *m, rw_play_fn callback, void *data)
{
    if (!m || m->current < 1)
        return 0;
    FILE *f = m->stream;
    std::clearerr(f);
    if (std::fseek(f, m->pages[m->current - 1].offset, SEEK_SET) != 0)
        return 1;
    Record r = record_read(f);
    if (r.type != RW_META_PAGE || r.data.empty())
        return 1;
    for (;;) {
        bool damaged = false;
        void *record = decode(m, r, &damaged);
        if (damaged)
            return RW_PLAY_DAMAGED;
        int stop = callback(r.type, record, data);
        sm_rw_metafile_record_free(r.type, record);
        if (r.type == RW_META_END_PAGE || stop)
            return 0;
        r = record_read(f);
        if (r.type == END)
            return 1;
    }
}

int sm_rw_metafile_play_rest(RW_METAFILE *m, rw_play_fn callback, void *data)
{
    FILE *f = m->stream;
    std::fseek(f, std::ftell(f), SEEK_SET);
    for (;;) {
        Record r = record_read(f);
        if (r.type == END)
            return 1;
        if (r.type == RW_META_END_PAGE)
            continue;
        bool damaged = false;
        void *record = decode(m, r, &damaged);
        if (damaged)
            return RW_PLAY_DAMAGED;
        int stop = callback(r.type, record, data);
        sm_rw_metafile_record_free(r.type, record);
        if (stop)
            return 1;
    }
}
