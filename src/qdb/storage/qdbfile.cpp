/*
 * qdbfile.cpp - database files: positioned access, page buffers, page
 * allocation and the free list, and the catalog of a new database.
 *
 * Database file (big-endian), pages of 1024 bytes on 1024-byte boundaries;
 * the header page holds the first systabs page at 64:
 *   offset size meaning
 *   0      4    "QDB "
 *   4      2    1               6   2   1            8   2   0
 *   10     2    page size 1024
 *   12     4    first free page (0: none); each free page's first 4 bytes
 *               link the next
 *   16     4    64              20  44  zero
 *   64     960  first page of systabs
 * Page: 4 next page of the table (0 last), 2 row slots used, then the rows.
 * Row: 1 status (0 live, 1 deleted), then per column its value in its
 * width and a 2-byte indicator (-1 NULL).
 * Checks: on open the signature and the page size; while reading, a page
 * link is a multiple of 1024, a chain holds no more links than the file
 * has pages, and a slot count keeps its rows inside the page.
 */
#include "qdbfile.h"
#include "qdbmem.h"
#include "qdbstate.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "korv/foundation/invariant.h"
#include "korv/foundation/osfile.h"
#include "qdbcode.h"

void *qdb_zalloc(size_t size)
{
    void *block = qdb_alloc(size);
    if (!block) {
        qdb_set_error(QDB_ERR_MEMORY);
        return nullptr;
    }
    std::memset(block, 0, size);
    return block;
}

int qdb_read_at(FILE *stream, long offset, void *buffer, size_t count)
{
    if (qdb_io_read(stream, offset, buffer, count) != 0) {
        qdb_set_error(QDB_ERR_FILE);
        return -1;
    }
    return 0;
}

int qdb_write_at(FILE *stream, long offset, const void *buffer, size_t count)
{
    if (qdb_io_write(stream, offset, buffer, count) != 0) {
        qdb_file_failed(stream);
        return -1;
    }
    return 0;
}

/* ---- page buffers ---- */

int qdb_page_extent(long page) { return page == QDB_SYSTABS_PAGE ? QDB_PAGE_SIZE - QDB_SYSTABS_PAGE : QDB_PAGE_SIZE; }

long qdb_page_of(long position)
{
    return position < QDB_PAGE_SIZE ? static_cast<long>(QDB_SYSTABS_PAGE) : position - position % QDB_PAGE_SIZE;
}

namespace {
/* A page holds nothing, or the page that starts at its offset of a file;
   only a page of a file waits to be written. */
bool page_holds(const QDB_PAGE *page)
{
    if (page->offset < 0)
        return !page->dirty;
    return page->stream && page->offset == qdb_page_of(page->offset);
}
} // namespace

QDB_PAGE *qdb_page_new()
{
    auto *page = static_cast<QDB_PAGE *>(qdb_zalloc(sizeof(QDB_PAGE)));
    if (page)
        page->offset = -1;
    return page;
}

int qdb_page_write_back(QDB_PAGE *page)
{
    if (!page || !page->dirty || page->offset < 0)
        return 0;
    KORV_ASSERT(page_holds(page));
    if (qdb_write_at(page->stream, page->offset, page->bytes, static_cast<size_t>(qdb_page_extent(page->offset))) != 0)
        return -1;
    page->dirty = 0;
    return 0;
}

int qdb_page_load(QDB_PAGE *page, FILE *stream, long offset)
{
    if (page->stream == stream && page->offset == offset)
        return 0;
    if (qdb_page_write_back(page) != 0)
        return -1;
    page->offset = -1;
    if (offset < QDB_SYSTABS_PAGE || (offset != QDB_SYSTABS_PAGE && offset % QDB_PAGE_SIZE != 0)) {
        qdb_set_error(QDB_ERR_BAD_DATABASE);
        return -1;
    }
    std::memset(page->bytes, 0, sizeof page->bytes);
    if (qdb_read_at(stream, offset, page->bytes, static_cast<size_t>(qdb_page_extent(offset))) != 0) {
        qdb_set_error(QDB_ERR_BAD_DATABASE);
        return -1;
    }
    page->stream = stream;
    page->offset = offset;
    page->dirty = 0;
    page->checked = 0;
    KORV_ASSERT(page_holds(page));
    return 0;
}

int qdb_page_switch(QDB_PAGE *page, FILE *stream, long offset)
{
    if (qdb_page_write_back(page) != 0)
        return -1;
    std::memset(page->bytes, 0, sizeof page->bytes);
    page->stream = stream;
    page->offset = offset;
    page->dirty = 1;
    page->checked = 1;
    KORV_ASSERT(page_holds(page));
    return 0;
}

void qdb_page_forget(QDB_PAGE *page)
{
    if (page) {
        page->offset = -1;
        page->stream = nullptr;
        page->dirty = 0;
    }
}

/* ---- pages of the file ---- */

long qdb_page_alloc(FILE *stream)
{
    unsigned char b[4];
    if (qdb_read_at(stream, QDB_FREE_HEAD, b, 4) != 0)
        return 0;
    long size = qdb_file_size(stream);
    long page = qdb_get32(b);
    if (page != 0) {
        if (page < QDB_PAGE_SIZE || page % QDB_PAGE_SIZE != 0 || page + QDB_PAGE_SIZE > size) {
            qdb_set_error(QDB_ERR_BAD_DATABASE);
            return 0;
        }
        if (qdb_read_at(stream, page, b, 4) != 0 || qdb_write_at(stream, QDB_FREE_HEAD, b, 4) != 0)
            return 0;
    } else {
        if (size < 0) {
            qdb_set_error(QDB_ERR_FILE);
            return 0;
        }
        page = (size + QDB_PAGE_SIZE - 1) / QDB_PAGE_SIZE * QDB_PAGE_SIZE;
        if (page > INT32_MAX - QDB_PAGE_SIZE) {
            qdb_set_error(QDB_ERR_FILE);
            return 0;
        }
    }
    static const unsigned char zero[QDB_PAGE_SIZE] = {};
    if (qdb_write_at(stream, page, zero, QDB_PAGE_SIZE) != 0)
        return 0;
    return page;
}

/* A free list that loops or leaves the file is a damaged database. */
long qdb_free_list_end(FILE *stream)
{
    long size = qdb_file_size(stream);
    long link = QDB_FREE_HEAD;
    for (long steps = 0; steps <= size / QDB_PAGE_SIZE + 1; ++steps) {
        unsigned char b[4];
        if (qdb_read_at(stream, link, b, 4) != 0)
            return -1;
        long next = qdb_get32(b);
        if (next == 0)
            return link;
        if (next < QDB_PAGE_SIZE || next % QDB_PAGE_SIZE != 0 || next + 4 > size)
            break;
        link = next;
    }
    qdb_set_error(QDB_ERR_BAD_DATABASE);
    return -1;
}


/* The chain goes to the head of the free list: walking the list to its end
 * would cost every drop of a temporary table the pages freed before it. */
int qdb_page_chain_free(FILE *stream, long first)
{
    if (first == 0)
        return 0;
    long size = qdb_file_size(stream);
    long last = first;
    unsigned char b[4];
    for (long steps = 0;; ++steps) {
        if (steps > size / QDB_PAGE_SIZE || last < QDB_PAGE_SIZE || last % QDB_PAGE_SIZE != 0 || last + 4 > size) {
            qdb_set_error(QDB_ERR_BAD_DATABASE);
            return -1;
        }
        if (qdb_read_at(stream, last, b, 4) != 0)
            return -1;
        long next = qdb_get32(b);
        if (next == 0)
            break;
        last = next;
    }
    unsigned char head[4];
    if (qdb_read_at(stream, QDB_FREE_HEAD, head, 4) != 0 || qdb_write_at(stream, last, head, 4) != 0)
        return -1;
    qdb_put32(b, first);
    return qdb_write_at(stream, QDB_FREE_HEAD, b, 4);
}

/* ---- a new database ---- */

namespace {
struct CatalogColumn {
    const char *table;
    const char *name;
    int type;
    int width;
};
const CatalogColumn catalog_columns[] = {
    {"systabs", "tname", 106, 32},     {"systabs", "ttype", 101, 2},      {"systabs", "ncols", 101, 2},
    {"systabs", "seek", 102, 4},       {"syscols", "tname", 106, 32},     {"syscols", "cname", 106, 32},
    {"syscols", "ctype", 101, 2},      {"syscols", "length", 101, 2},     {"syskeys", "tname", 106, 32},
    {"syskeys", "keyno", 102, 4},      {"syskeys", "resolved", 106, 1},   {"syskeys", "hasreflist", 106, 1},
    {"syskeys", "rtname", 106, 32},    {"syskeys", "keytype", 106, 1},    {"syskeycols", "tname", 106, 32},
    {"syskeycols", "keyno", 102, 4},   {"syskeycols", "position", 102, 4}, {"syskeycols", "cname", 106, 32},
    {"sysrkeycols", "tname", 106, 32}, {"sysrkeycols", "keyno", 102, 4},  {"sysrkeycols", "position", 102, 4},
    {"sysrkeycols", "cname", 106, 32},
};
struct CatalogTable {
    const char *name;
    int ncols;
    int seek;
};
const CatalogTable catalog_tables[] = {
    {"systabs", 4, QDB_SYSTABS_PAGE}, {"syscols", 4, QDB_SYSCOLS_PAGE}, {"syskeys", 6, 0},
    {"syskeycols", 4, 0},             {"sysrkeycols", 4, 0},
};

/* Catalog row writer: a name padded with NUL to 32 bytes, then indicator 0. */
unsigned char *put_name(unsigned char *p, const char *name)
{
    std::memset(p, 0, 34);
    std::memcpy(p, name, std::strlen(name));
    return p + 34;
}
unsigned char *put_small(unsigned char *p, int value)
{
    qdb_put16(p, value);
    p[2] = p[3] = 0;
    return p + 4;
}
unsigned char *put_long(unsigned char *p, long value)
{
    qdb_put32(p, value);
    p[4] = p[5] = 0;
    return p + 6;
}
} // namespace

/* The 3072 bytes of a new database. */
static void catalog_image(unsigned char *image)
{
    std::memset(image, 0, QDB_FILE_SIZE_NEW);
    std::memcpy(image, "QDB ", 4);
    qdb_put16(image + 4, 1);
    qdb_put16(image + 6, 1);
    qdb_put16(image + 8, 0);
    qdb_put16(image + 10, QDB_PAGE_SIZE);
    qdb_put32(image + 12, 0);
    qdb_put32(image + 16, 64);

    unsigned char *page = image + QDB_SYSTABS_PAGE;
    qdb_put32(page, 0);
    qdb_put16(page + 4, 5);
    unsigned char *p = page + QDB_PAGE_DATA;
    for (const CatalogTable &t : catalog_tables) {
        *p++ = 0;
        p = put_name(p, t.name);
        p = put_small(p, QDB_TT_CATALOG);
        p = put_small(p, t.ncols);
        p = put_long(p, t.seek);
    }
    for (int k = 0; k < 2; ++k) {
        page = image + QDB_SYSCOLS_PAGE * (k + 1);
        int first = k == 0 ? 0 : 13, count = k == 0 ? 13 : 9;
        qdb_put32(page, k == 0 ? 2048 : 0);
        qdb_put16(page + 4, count);
        p = page + QDB_PAGE_DATA;
        for (int i = first; i < first + count; ++i) {
            const CatalogColumn &c = catalog_columns[i];
            *p++ = 0;
            p = put_name(p, c.table);
            p = put_name(p, c.name);
            p = put_small(p, c.type);
            p = put_small(p, c.width);
        }
    }
}

int qdb_catalog_init(QDB_DB *db)
{
    if (!db || !db->file) {
        qdb_set_error(QDB_ERR_NO_FILE);
        return -1;
    }
    auto *image = static_cast<unsigned char *>(qdb_zalloc(QDB_FILE_SIZE_NEW));
    if (!image)
        return -1;
    catalog_image(image);
    int result = qdb_write_at(db->file, 0, image, QDB_FILE_SIZE_NEW);
    qdb_free(image);
    return result;
}

int qdb_dbfile_check(FILE *stream)
{
    unsigned char b[12];
    if (!stream || file_seek(stream, 0, SEEK_SET) != 0 || std::fread(b, 1, 12, stream) != 12)
        return -1;
    return std::memcmp(b, "QDB ", 4) == 0 && qdb_get16(b + 10) == QDB_PAGE_SIZE ? 0 : -1;
}
