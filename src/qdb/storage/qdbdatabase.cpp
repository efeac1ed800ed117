/*
 * qdbdatabase.cpp - databases as the engine holds them: create, open, attach
 * (with the journal's recovery), detach and drop, and the work database.
 * Above the page layer, the journal and the scans, which it opens and closes.
 */
#include "qdbfile.h"
#include "qdbmem.h"
#include "qdbstate.h"

#include <cerrno>
#include <cstdio>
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
    qdb_damaged_forget(nullptr);
    qdb_key_indexes_forget(nullptr);
    qdb_io_reset();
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

void qdb_file_failed(FILE *stream)
{
    int os_error = errno;
    const char *cause = os_error ? std::strerror(os_error) : "a write failed";
    char *name = nullptr;
    for (QDB_DB *db = qdb_store().open; db && !name; db = db->next)
        if (stream && stream == db->file)
            name = join_name("", db->name);
        else if (stream && stream == db->journal)
            name = qdb_journal_name(db->name, 1);
    if (!name && qdb_store().work && stream == qdb_store().work->file)
        cause = "the work database could not be written";
    qdb_set_error_about(QDB_ERR_FILE, cause, nullptr, name);
    qdb_free(name);
}


static void db_free(QDB_DB *db)
{
    if (!db)
        return;
    if (db->file) {
        qdb_damaged_forget(db->file);
        qdb_key_indexes_forget(db->file);
        qdb_io_forget(db->file);
        file_close(db->file);
    }
    if (db->journal)
        file_close(db->journal);
    qdb_free(db->journal_buffer);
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
        qdb_set_error_about(QDB_ERR_DATABASE_EXISTS, nullptr, nullptr, full);
        qdb_free(full);
        return -1;
    }
    int fd = file_create_new(full);
    if (fd < 0) {
        int os_error = errno;
        qdb_set_error_about(os_error == EEXIST ? QDB_ERR_DATABASE_EXISTS : QDB_ERR_FILE,
                            os_error == EEXIST ? nullptr : std::strerror(os_error), nullptr, full);
        qdb_free(full);
        return -1;
    }
    file_close_fd(fd);
    QDB_DB *db = qdb_dbfile_open(name, prefix, QDB_OPEN_CREATE);
    int result = -1;
    if (db) {
        result = qdb_catalog_init(db);
        if (result == 0 && qdb_io_sync(db->file) != 0) {
            qdb_set_error_about(QDB_ERR_FILE, std::strerror(errno), nullptr, full);
            result = -1;
        }
        db_free(db);
    }
    /* A journal left by an earlier file of this name would be carried out
     * over the new one at its first opening. */
    char *stale = result == 0 ? qdb_journal_name(full, 1) : nullptr;
    if (stale) {
        if (FILE *old = file_open_path(stale, FOPEN_RB)) {
            file_close(old);
            if (qdb_io_remove(stale) != 0) {
                qdb_set_error_about(QDB_ERR_FILE, std::strerror(errno), nullptr, stale);
                result = -1;
            }
        }
        qdb_free(stale);
    }
    /* the new name is on disk before the creation is reported */
    if (result == 0 && qdb_io_sync_dir(full) != 0) {
        qdb_set_error_about(QDB_ERR_FILE, std::strerror(errno), nullptr, full);
        result = -1;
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
        qdb_set_error_about(QDB_ERR_FILE, std::strerror(errno), nullptr, db->name);
        db_free(db);
        return nullptr;
    }
    if (mode != QDB_OPEN_CREATE && qdb_dbfile_check(db->file) != 0) {
        long size = file_length(db->file);
        qdb_set_error_about(QDB_ERR_BAD_DATABASE, size == 0 ? "an empty file" : "not a database file", nullptr,
                            db->name);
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

/* A full or failing disk, as against a place where nothing may be written. */
static bool disk_trouble(int os_error)
{
#ifdef EDQUOT
    if (os_error == EDQUOT)
        return true;
#endif
    return os_error == ENOSPC || os_error == EIO || os_error == EFBIG;
}

/* What a lock held by another process means to the user. */
constexpr const char *IN_USE = "in use by another program";

/* Reopens the database read-only, without a journal. */
static QDB_DB *open_read_only(const char *name, const char *prefix)
{
    QDB_DB *db = qdb_dbfile_open(name, prefix, QDB_OPEN_READ);
    if (!db)
        return nullptr;
    if (os_file_lock(db->file, 1) != 0) {
        qdb_set_error_about(QDB_ERR_DATABASE_OPEN, IN_USE, nullptr, db->name);
        db_free(db);
        return nullptr;
    }
    qdb_io_cache_reads(db->file);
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
        qdb_set_error_about(QDB_ERR_DATABASE_OPEN, IN_USE, nullptr, db->name);
        db_free(db);
        goto fail;
    } else {
        /* nobody else writes the file while the lock is held: reads come
         * from a copy (without one they go to the file) */
        qdb_io_cache_reads(db->file);
        int os_error = 0;
        if (qdb_journal_open(db, &os_error) != 0) {
            db_free(db);
            /* Only a place where nothing may be written makes a read-only
             * database; a full disk or a failing one is an error. */
            if (disk_trouble(os_error))
                goto fail;
            char journal_cause[QDB_ABOUT_SIZE];
            std::snprintf(journal_cause, sizeof journal_cause, "its journal cannot be made: %s", qdb_error_about(qdb_error()));
            qdb_set_error(saved_error);
            db = open_read_only(name, prefix);
            if (!db)
                goto fail;
            qdb_set_about(QDB_ERR_READ_ONLY, journal_cause, nullptr, nullptr);
        } else {
            qdb_io_hold_writes(db->file);
        }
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
    /* what no commit took is undone at the next open anyway: it never
     * reaches the file */
    qdb_io_discard(db->file);
    int result = 0;
    if (!db->read_only && qdb_io_sync(db->file) != 0) {
        qdb_file_failed(db->file);
        result = -1;
    }
    /* a prepared transaction stays the journal's last: the next opening
     * keeps it prepared */
    if (result == 0 && db->journal && !db->written_early && !db->prepared[0] && qdb_journal_closed(db) != 0)
        result = -1;
    if (db->journal && qdb_journal_force(db) != 0)
        result = -1;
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
        result = qdb_io_remove(full);
    /* a dropped database does not come back after a power loss */
    if (result == 0 && qdb_io_sync_dir(full) != 0) {
        qdb_set_error_about(QDB_ERR_FILE, std::strerror(errno), nullptr, full);
        result = -1;
    }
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
    /* Its pages live in memory; the file stays empty beside them, except
     * when QDB_DEBUG asks to see them on disk. */
    if (s.work && !std::getenv("QDB_DEBUG") && qdb_io_keep_in_memory(s.work->file) != 0) {
        qdb_workspace_release();
        qdb_set_error(QDB_ERR_MEMORY);
        return -1;
    }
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
        qdb_io_forget(s.work->file);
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
