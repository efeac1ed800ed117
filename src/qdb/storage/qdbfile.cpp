/*
 * qdbfile.cpp - database files: positioned access, page buffers, create,
 * open, attach, detach and drop, the work database, page allocation and the
 * free list, and the catalog of a new database.
 */
#include "qdbfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "korv/foundation/osfile.h"
#include "qdbcode.h"
#include "qdbjournal.h"
#include "qdbstore.h"

QdbStoreState &qdb_store()
{
    static QdbStoreState s;
    return s;
}

void qdb_store_reset()
{
    QdbStoreState &s = qdb_store();
    while (s.open) {
        s.open->references = 1;
        qdb_database_detach(s.open);
    }
    qdb_workspace_release();
    s = QdbStoreState{};
}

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
    if (!stream || offset < 0 || file_seek(stream, offset, SEEK_SET) != 0 ||
        std::fread(buffer, 1, count, stream) != count) {
        qdb_set_error(QDB_ERR_FILE);
        return -1;
    }
    return 0;
}

int qdb_write_at(FILE *stream, long offset, const void *buffer, size_t count)
{
    if (!stream || offset < 0 || file_seek(stream, offset, SEEK_SET) != 0 ||
        std::fwrite(buffer, 1, count, stream) != count || std::fflush(stream) != 0) {
        qdb_set_error(QDB_ERR_FILE);
        return -1;
    }
    return 0;
}

long qdb_file_size(FILE *stream)
{
    if (!stream || file_seek(stream, 0, SEEK_END) != 0)
        return -1;
    return file_tell(stream);
}

/* ---- page buffers ---- */

int qdb_page_extent(long page) { return page == QDB_SYSTABS_PAGE ? QDB_PAGE_SIZE - QDB_SYSTABS_PAGE : QDB_PAGE_SIZE; }

long qdb_page_of(long position)
{
    return position < QDB_PAGE_SIZE ? static_cast<long>(QDB_SYSTABS_PAGE) : position - position % QDB_PAGE_SIZE;
}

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


int qdb_page_chain_free(FILE *stream, long first)
{
    if (first == 0)
        return 0;
    long link = qdb_free_list_end(stream);
    if (link < 0)
        return -1;
    unsigned char b[4];
    qdb_put32(b, first);
    return qdb_write_at(stream, link, b, 4);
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

/* ---- databases ---- */

static char *join_name(const char *prefix, const char *name)
{
    if (!prefix)
        prefix = "";
    size_t a = std::strlen(prefix), b = std::strlen(name);
    auto *full = static_cast<char *>(qdb_zalloc(a + b + 1));
    if (full) {
        std::memcpy(full, prefix, a);
        std::memcpy(full + a, name, b + 1);
    }
    return full;
}

static void db_free(QDB_DB *db)
{
    if (!db)
        return;
    if (db->file)
        file_close(db->file);
    if (db->journal)
        file_close(db->journal);
    qdb_free(db->name);
    qdb_free(db);
}

int qdb_database_create(const char *name, const char *prefix)
{
    if (!name) {
        qdb_set_error(QDB_ERR_FILE);
        return -1;
    }
    char *full = join_name(prefix, name);
    if (!full)
        return -1;
    if (FILE *existing = file_open_path(full, FOPEN_RB)) {
        file_close(existing);
        qdb_free(full);
        qdb_set_error(QDB_ERR_DATABASE_EXISTS);
        return -1;
    }
    int fd = file_create_new(full);
    if (fd < 0) {
        qdb_set_error(errno == EEXIST ? QDB_ERR_DATABASE_EXISTS : QDB_ERR_FILE);
        qdb_free(full);
        return -1;
    }
    file_close_fd(fd);
    QDB_DB *db = qdb_dbfile_open(name, prefix, QDB_OPEN_CREATE);
    int result = -1;
    if (db) {
        result = qdb_catalog_init(db);
        if (result == 0 && file_commit(db->file) != 0) {
            qdb_set_error(QDB_ERR_FILE);
            result = -1;
        }
        db_free(db);
    }
    if (result != 0)
        file_remove(full);
    qdb_free(full);
    return result;
}

QDB_DB *qdb_dbfile_open(const char *name, const char *prefix, int mode)
{
    if (!name) {
        qdb_set_error(QDB_ERR_FILE);
        return nullptr;
    }
    auto *db = static_cast<QDB_DB *>(qdb_zalloc(sizeof(QDB_DB)));
    if (!db)
        return nullptr;
    db->name = join_name(prefix, name);
    if (!db->name) {
        qdb_free(db);
        return nullptr;
    }
    int code = mode == QDB_OPEN_READ ? FOPEN_RB : mode == QDB_OPEN_WRITE ? FOPEN_RPB : FOPEN_WPB;
    db->file = file_open_path(db->name, code);
    if (!db->file) {
        qdb_set_error(QDB_ERR_FILE);
        db_free(db);
        return nullptr;
    }
    if (mode != QDB_OPEN_CREATE && qdb_dbfile_check(db->file) != 0) {
        qdb_set_error(QDB_ERR_BAD_DATABASE);
        db_free(db);
        return nullptr;
    }
    if (os_file_identity(db->file, &db->device, &db->inode) != 0) {
        qdb_set_error(QDB_ERR_FILE);
        db_free(db);
        return nullptr;
    }
    db->references = 1;
    return db;
}

static QDB_DB *find_open(FILE *stream)
{
    uint64_t device = 0, inode = 0;
    if (os_file_identity(stream, &device, &inode) != 0)
        return nullptr;
    for (QDB_DB *db = qdb_store().open; db; db = db->next)
        if (db->device == device && db->inode == inode)
            return db;
    return nullptr;
}

/* Reopens the database read-only, without a journal. */
static QDB_DB *open_read_only(const char *name, const char *prefix)
{
    QDB_DB *db = qdb_dbfile_open(name, prefix, QDB_OPEN_READ);
    if (!db)
        return nullptr;
    if (os_file_lock(db->file, 1) != 0) {
        qdb_set_error(QDB_ERR_FILE);
        db_free(db);
        return nullptr;
    }
    db->read_only = 1;
    qdb_state().warning = QDB_ERR_READ_ONLY;
    return db;
}

QDB_DB *qdb_database_attach(const char *name, const char *prefix)
{
    QdbStoreState &s = qdb_store();
    if (qdb_workspace_init() != 0)
        return nullptr;
    /* One record per file: a second open shares the first one's buffers and
     * journal instead of renaming that journal under it. */
    char *full = name ? join_name(prefix, name) : nullptr;
    if (full) {
        FILE *probe = file_open_path(full, FOPEN_RB);
        qdb_free(full);
        if (probe) {
            QDB_DB *same = find_open(probe);
            file_close(probe);
            if (same) {
                ++same->references;
                if (same->read_only)
                    qdb_state().warning = QDB_ERR_READ_ONLY;
                return same;
            }
        }
    }
    int saved_error = qdb_error();
    QDB_DB *db = qdb_dbfile_open(name, prefix, QDB_OPEN_WRITE);
    if (!db) {
        if (qdb_error() != QDB_ERR_FILE)
            goto fail;
        qdb_set_error(saved_error);
        db = open_read_only(name, prefix);
        if (!db)
            goto fail;
    } else if (os_file_lock(db->file, 2) != 0) {
        /* another process has it */
        qdb_set_error(QDB_ERR_FILE);
        db_free(db);
        goto fail;
    } else if (qdb_journal_open(db) != 0) {
        db_free(db);
        qdb_set_error(saved_error);
        db = open_read_only(name, prefix);
        if (!db)
            goto fail;
    }
    db->next = s.open;
    s.open = db;
    return db;
fail:
    if (!s.open)
        qdb_workspace_release();
    return nullptr;
}

int qdb_database_detach(QDB_DB *db)
{
    QdbStoreState &s = qdb_store();
    QDB_DB **link = &s.open;
    while (*link && *link != db)
        link = &(*link)->next;
    if (!db || !*link) {
        qdb_set_error(QDB_ERR_NO_FILE);
        return -1;
    }
    if (--db->references > 0)
        return 0;
    qdb_scans_close_for(db);
    qdb_tables_release(db);
    int result = 0;
    if (!db->read_only && file_commit(db->file) != 0) {
        qdb_set_error(QDB_ERR_FILE);
        result = -1;
    }
    if (db->journal && file_commit(db->journal) != 0) {
        qdb_set_error(QDB_ERR_FILE);
        result = -1;
    }
    *link = db->next;
    if (s.shared_page && s.shared_page->stream == db->file)
        qdb_page_forget(s.shared_page);
    db_free(db);
    if (!s.open)
        qdb_workspace_release();
    return result;
}

int qdb_database_drop(const char *name, const char *prefix)
{
    if (!name)
        return -1;
    char *full = join_name(prefix, name);
    if (!full)
        return -1;
    FILE *probe = file_open_path(full, FOPEN_RB);
    if (!probe) {
        qdb_free(full);
        return -1;
    }
    int result = -1;
    if (find_open(probe))
        qdb_set_error(QDB_ERR_DATABASE_OPEN);
    else if (qdb_dbfile_check(probe) != 0)
        /* only database files are ever removed by DROP DATABASE */
        qdb_set_error(QDB_ERR_BAD_DATABASE);
    else
        result = 0;
    file_close(probe);
    if (result == 0)
        result = file_remove(full);
    qdb_free(full);
    return result;
}

/* ---- the work database ---- */

int qdb_workspace_init()
{
    QdbStoreState &s = qdb_store();
    if (s.work)
        return 0;
    s.shared_page = qdb_page_new();
    s.row_buffer = static_cast<unsigned char *>(qdb_zalloc(QDB_PAGE_SIZE));
    if (!s.shared_page || !s.row_buffer) {
        qdb_workspace_release();
        qdb_set_error(QDB_ERR_MEMORY);
        return -1;
    }
    char *name = nullptr;
    FILE *stream = qdb_temp_file(&name);
    if (!stream) {
        qdb_workspace_release();
        qdb_set_error(QDB_ERR_WORK_DATABASE);
        return -1;
    }
    file_close(stream);
    s.work_name = name;
    s.work = qdb_dbfile_open(name, "", QDB_OPEN_CREATE);
    if (!s.work || qdb_catalog_init(s.work) != 0) {
        qdb_workspace_release();
        qdb_set_error(QDB_ERR_WORK_DATABASE);
        return -1;
    }
    s.work->unjournalled = 1;
    return 0;
}

void qdb_workspace_release()
{
    QdbStoreState &s = qdb_store();
    if (s.work) {
        qdb_scans_close_for(s.work);
        qdb_tables_release(s.work);
        db_free(s.work);
        s.work = nullptr;
    }
    if (s.work_name) {
        if (!std::getenv("QDB_DEBUG"))
            file_remove(s.work_name);
        qdb_free(s.work_name);
        s.work_name = nullptr;
    }
    qdb_free(s.shared_page);
    s.shared_page = nullptr;
    qdb_free(s.row_buffer);
    s.row_buffer = nullptr;
}
