/*
 * qdbjournal.cpp - the journal: names, records with their trailers,
 * transaction and statement brackets, the logical undo walk, and recovery
 * of a crashed run's unfinished transaction when the database is opened.
 *
 * Journal file (big-endian):
 *   offset size meaning
 *   0      4    "QDBJ"
 *   4      2    1               6   2   1
 *   8      ...  records: a letter, its body, then 4 bytes holding the
 *               offset of the letter (so the journal reads backwards)
 * Bodies: B C R (transaction) and b c r (statement) none; A 4 page;
 * F 4 link offset, 4 first page of the chain; I and M 4 offset, 2 n,
 * n new bytes; D 4 offset, 2 n, n old bytes; U 4 offset, 2 n, n old and
 * n new bytes; P (transaction prepared) 2 n, n bytes of its name.
 * Checks when undoing and recovering: every record starts between the
 * header and the end, its letter is known and its body fits; recovery
 * takes a record only when the trailer behind it points back at it.
 *
 * Order on disk. The database file's writes are held in memory until the
 * commit (qdb_io_hold_writes), so no page is overwritten in place before
 * the journal records that protect it are on disk. A commit appends the
 * new image of every 1024-byte block the transaction changed (M records
 * of a whole block, at a block's start) and forces the journal (1); only
 * then does it append C and force again (2). So a C on disk always follows
 * images that are whole: a torn or lost sector can only hit a transaction
 * whose C never reached the disk, which was never acknowledged. Then the
 * blocks are written to the file, which is not forced: until it is, the
 * images in the journal are what holds those commits. A commit without
 * images forces the file first, so it marks a point from which the file
 * holds every earlier commit (closing writes one; so does a rollback that
 * had to undo on disk).
 * Opening carries out again, in order, every committed transaction with
 * images after the last one without, then undoes an unfinished last
 * transaction, each record only where the file shows its change (a record
 * the file does not show was torn, or its change never reached the file).
 * Then the journal is put aside (j1 renamed j0, a new j1) and the
 * directory forced, before any commit relies on the new journal: a lost
 * rename could otherwise bring an old j1 back, to be carried out over newer
 * data.
 * A prepared transaction (B, its records, the images of its blocks, P)
 * ends neither way: opening writes its images to the file, so that the
 * file holds its changes, and copies its records into a new journal, made
 * as "j2" and forced before it replaces j1 in one rename: at no point is
 * there a j1 without them. It stays prepared until a C or an undo and R.
 */
#include "qdbjournal.h"
#include "qdbmem.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "korv/foundation/invariant.h"
#include "korv/foundation/osfile.h"
#include "qdbstate.h"
#include "qdbcode.h"
#include "qdbstore.h"

namespace {
constexpr int MAX_IMAGE = QDB_PAGE_SIZE;
constexpr int MAX_RECORD = 1 + 4 + 2 + 2 * MAX_IMAGE + 4;

/* 0: the database takes journal calls; 1: they do nothing; -1: error 40. */
int journal_state(QDB_DB *db)
{
    if (!db) {
        qdb_set_error(QDB_ERR_NO_FILE);
        return -1;
    }
    if (db->read_only || db->unjournalled)
        return 1;
    if (!db->journal) {
        qdb_set_error(QDB_ERR_NO_JOURNAL);
        return -1;
    }
    return 0;
}

/* The journal's end lies past its header, and the buffered records are its
 * last bytes, within the buffer. */
bool journal_holds(const QDB_DB *db)
{
    return db->journal_end >= QDB_JOURNAL_HEADER && db->journal_buffered >= 0 &&
           db->journal_buffered <= QDB_JOURNAL_BUFFER && db->journal_buffered <= db->journal_end - QDB_JOURNAL_HEADER &&
           (db->journal_buffered == 0 || db->journal_buffer);
}

/* Writes the records gathered in the journal's buffer; a failed write is
 * cut off again so that the trailers still chain, and the transaction can
 * then only be rolled back (its records are lost). */
int flush_buffer(QDB_DB *db)
{
    KORV_ASSERT(journal_holds(db));
    if (!db->journal_buffered)
        return 0;
    long start = db->journal_end - db->journal_buffered;
    size_t n = static_cast<size_t>(db->journal_buffered);
    db->journal_buffered = 0;
    if (qdb_io_append(db->journal, start, db->journal_buffer, n) == 0)
        return 0;
    qdb_file_failed(db->journal);
    std::clearerr(db->journal);
    file_truncate(db->journal, start);
    db->journal_end = start;
    db->journal_lost = 1;
    return -1;
}

/* Appends letter, body and trailer: into the journal's buffer (written
 * before the journal is read or forced), else in one write, a failed one
 * cut off again so that the trailers still chain. The record's offset, or
 * -1. */
long append_record(QDB_DB *db, int letter, const unsigned char *body, size_t size, bool force = false)
{
    unsigned char record[MAX_RECORD];
    FILE *j = db->journal;
    long end = db->journal_end;
    if (end < QDB_JOURNAL_HEADER || 1 + size + 4 > sizeof record) {
        qdb_set_error(QDB_ERR_FILE);
        return -1;
    }
    record[0] = static_cast<unsigned char>(letter);
    if (size)
        std::memcpy(record + 1, body, size);
    qdb_put32(record + 1 + size, end);
    size_t total = 1 + size + 4;
    if (db->journal_buffer) {
        if (db->journal_buffered + static_cast<long>(total) > QDB_JOURNAL_BUFFER && flush_buffer(db) != 0)
            return -1;
        end = db->journal_end;
        qdb_put32(record + 1 + size, end);
        std::memcpy(db->journal_buffer + db->journal_buffered, record, total);
        db->journal_buffered += static_cast<long>(total);
        db->journal_end = end + static_cast<long>(total);
        KORV_ASSERT(journal_holds(db));
        if (force && (flush_buffer(db) != 0 || qdb_io_sync(j) != 0)) {
            if (!db->journal_lost)
                qdb_file_failed(j);
            return -1;
        }
        return end;
    }
    bool ok = qdb_io_append(j, end, record, total) == 0;
    if (ok && force)
        ok = qdb_io_sync(j) == 0;
    if (!ok) {
        qdb_file_failed(j);
        std::clearerr(j);
        file_truncate(j, end);
        return -1;
    }
    db->journal_end = end + static_cast<long>(total);
    KORV_ASSERT(journal_holds(db));
    return end;
}

/* Body size of a record, from its letter and (for images) the 6 bytes after it. */
long body_size(int letter, const unsigned char *head, bool have_head)
{
    switch (letter) {
    case 'B': case 'C': case 'R': case 'b': case 'c': case 'r':
        return 0;
    case 'A':
        return 4;
    case 'P': {
        if (!have_head)
            return -2;
        long n = qdb_get16(head);
        if (n <= 0 || n >= QDB_XID_SIZE)
            return -1;
        return 2 + n;
    }
    case 'F':
        return 8;
    case 'I': case 'M': case 'D': case 'U': {
        if (!have_head)
            return -2;
        long n = qdb_get16(head + 4);
        if (n <= 0 || n > MAX_IMAGE)
            return -1;
        return 6 + (letter == 'U' ? 2 * n : n);
    }
    default:
        return -1;
    }
}

/* Puts an old image back: into the page buffer that holds the whole of it,
 * else straight into the file. */
int write_image(QDB_DB *db, long offset, const unsigned char *image, int n)
{
    long page = qdb_page_of(offset);
    /* a page the file never got (its writes were still held) has nothing
     * to undo */
    if (page >= qdb_file_size(db->file) && page > QDB_SYSTABS_PAGE)
        return 0;
    /* an image outside the file's pages is a damaged journal: writing it
     * would grow the file */
    if (offset < page + QDB_PAGE_DATA || offset + n > page + qdb_page_extent(page) ||
        page + qdb_page_extent(page) > qdb_file_size(db->file)) {
        qdb_set_error(QDB_ERR_INTERNAL);
        return -1;
    }
    for (QDB_TABLE *t = qdb_store().tables; t; t = t->next) {
        QDB_PAGE *p = t->page;
        if (t->db != db || !p || p->stream != db->file || p->offset != page)
            continue;
        std::memcpy(p->bytes + (offset - page), image, static_cast<size_t>(n));
        p->dirty = 1;
        return 0;
    }
    return qdb_write_at(db->file, offset, image, static_cast<size_t>(n));
}

/* Takes a chain off the free list again: the link it was hung on held 0
 * before. A link that no longer names the chain has been reused since and
 * stays as it is. */
int undo_free(QDB_DB *db, FILE *journal, long at)
{
    unsigned char body[8], now[4];
    if (qdb_read_at(journal, at + 1, body, 8) != 0)
        return -1;
    long link = qdb_get32(body), first = qdb_get32(body + 4);
    if (link < QDB_FREE_HEAD || first <= 0 || qdb_read_at(db->file, link, now, 4) != 0) {
        qdb_set_error(QDB_ERR_INTERNAL);
        return -1;
    }
    if (qdb_get32(now) != first)
        return 0;
    static const unsigned char zero[4] = {};
    return qdb_write_at(db->file, link, zero, 4);
}

/* Recovery undoes a record only where the file shows its change: an
 * inserted row as inserted, a deleted row deleted, an updated row with its
 * new image. A record whose change never reached the file, or whose bytes
 * were torn, is left alone. `body` holds the image(s) after the header. */
bool file_shows(QDB_DB *db, int letter, long offset, const unsigned char *body, int n)
{
    unsigned char now[MAX_IMAGE];
    if (offset < 0 || offset + n > qdb_file_size(db->file) ||
        qdb_read_at(db->file, offset, now, static_cast<size_t>(n)) != 0)
        return false;
    size_t size = static_cast<size_t>(n);
    if (letter == 'D')
        return now[0] == 1 && std::memcmp(now + 1, body + 1, size - 1) == 0;
    return std::memcmp(now, letter == 'U' ? body + n : body, size) == 0;
}

/* The undo walk over one journal stream, from the record that ends at
 * `end` back to (not including) the record at `stop`. */
int undo_walk(QDB_DB *db, FILE *journal, long end, long stop, bool recovering = false)
{
    unsigned char b[4];
    if (end <= QDB_JOURNAL_HEADER)
        return 0;
    if (qdb_read_at(journal, end - 4, b, 4) != 0)
        return -1;
    long at = qdb_get32(b);
    unsigned char image[2 * MAX_IMAGE];
    while (at > 4 && at > stop) {
        if (at < QDB_JOURNAL_HEADER || at >= end) {
            qdb_set_error(QDB_ERR_INTERNAL);
            return -1;
        }
        unsigned char letter = 0, head[6] = {};
        long previous = 0;
        if (qdb_read_at(journal, at - 4, b, 4) != 0 || qdb_read_at(journal, at, &letter, 1) != 0)
            return -1;
        previous = qdb_get32(b);
        if (at == QDB_JOURNAL_HEADER)
            previous = 0;
        if (body_size(letter, nullptr, false) == -1) {
            qdb_set_error(QDB_ERR_INTERNAL);
            return -1;
        }
        if (letter == 'I' || letter == 'D' || letter == 'U') {
            if (qdb_read_at(journal, at + 1, head, 6) != 0)
                return -1;
            long offset = qdb_get32(head);
            int n = qdb_get16(head + 4);
            if (body_size(letter, head, true) < 0) {
                qdb_set_error(QDB_ERR_INTERNAL);
                return -1;
            }
            size_t size = static_cast<size_t>(letter == 'U' && recovering ? 2 * n : n);
            if (qdb_read_at(journal, at + 7, image, size) != 0)
                return -1;
            /* inserted rows become deleted rows; deleted and updated rows
             * get their old image back */
            bool undo = !recovering || file_shows(db, letter, offset, image, n);
            image[0] = letter == 'I' ? 1 : 0;
            if (undo && write_image(db, offset, image, n) != 0)
                return -1;
        }
        if (letter == 'F' && undo_free(db, journal, at) != 0)
            return -1;
        if (previous >= at) {
            qdb_set_error(QDB_ERR_INTERNAL);
            return -1;
        }
        at = previous;
    }
    return 0;
}

/* A committed transaction: the offsets of its B and its C. */
struct Committed {
    long begin;
    long commit;
};

/* What a journal left behind: where its whole records end, the offset of
 * its last transaction record (B, C or R) with that letter, and the
 * committed transactions whose blocks the file may lack. */
struct JournalScan {
    long end = QDB_JOURNAL_HEADER;
    long last_offset = -1;
    int last_letter = 0;
    std::vector<Committed> redo = {};
    /* the last transaction when it was prepared: its B and its P */
    Committed prepared = {-1, -1};
};

/* An M record that holds a whole block, as a commit writes them; the other
 * M records change a few bytes of a page's header or a catalog row. */
bool is_image(const unsigned char *head)
{
    return qdb_get32(head) % QDB_IO_BLOCK == 0 && qdb_get16(head + 4) > QDB_PAGE_DATA;
}

JournalScan scan_journal(FILE *j)
{
    JournalScan result;
    unsigned char header[8];
    if (qdb_read_at(j, 0, header, 8) != 0 || std::memcmp(header, "QDBJ", 4) != 0) {
        result.end = -1;
        return result;
    }
    long size = qdb_file_size(j);
    long at = QDB_JOURNAL_HEADER, begin = QDB_JOURNAL_HEADER;
    bool images = false;
    while (at < size) {
        unsigned char letter = 0, head[6] = {}, b[4];
        if (qdb_read_at(j, at, &letter, 1) != 0)
            break;
        long body = body_size(letter, head, false);
        if (body == -2) {
            if (qdb_read_at(j, at + 1, head, 6) != 0)
                break;
            body = body_size(letter, head, true);
        }
        if (body < 0 || at + 1 + body + 4 > size)
            break;
        if (qdb_read_at(j, at + 1 + body, b, 4) != 0 || qdb_get32(b) != at)
            break;
        if (letter == 'M' && is_image(head))
            images = true;
        if (letter == 'B' || letter == 'C' || letter == 'R' || letter == 'P') {
            result.last_letter = letter;
            result.last_offset = at;
            if (letter == 'B') {
                begin = at;
                images = false;
            }
            if (letter == 'P')
                result.prepared = Committed{begin, at};
        }
        if (letter == 'C') {
            /* a commit without images forced the file: what came before
             * is in it */
            if (!images)
                result.redo.clear();
            else
                result.redo.push_back(Committed{begin, at});
            images = false;
        }
        at += 1 + body + 4;
    }
    result.end = at;
    return result;
}

/* A committed transaction whose blocks may not all have reached the file:
 * writes its block images from its B to its C again, in order, so the last
 * image of each block stands. An image may reach past the file's end (new
 * pages), never further than the journal is long. */
int redo_walk(QDB_DB *db, FILE *journal, const Committed &range, bool *wrote)
{
    long size = qdb_file_size(db->file), limit = size + qdb_file_size(journal);
    unsigned char head[6], image[MAX_IMAGE];
    for (long at = range.begin; at < range.commit;) {
        unsigned char letter = 0;
        if (qdb_read_at(journal, at, &letter, 1) != 0)
            return -1;
        long body = body_size(letter, head, false);
        if (body == -2) {
            if (qdb_read_at(journal, at + 1, head, 6) != 0)
                return -1;
            body = body_size(letter, head, true);
        }
        if (body < 0) {
            qdb_set_error(QDB_ERR_INTERNAL);
            return -1;
        }
        if (letter == 'M' && is_image(head)) {
            long offset = qdb_get32(head);
            int n = qdb_get16(head + 4);
            if (offset < 0 || offset + n > limit) {
                qdb_set_error(QDB_ERR_INTERNAL);
                return -1;
            }
            if (qdb_read_at(journal, at + 7, image, static_cast<size_t>(n)) != 0 ||
                qdb_write_at(db->file, offset, image, static_cast<size_t>(n)) != 0)
                return -1;
            *wrote = true;
        }
        at += 1 + body + 4;
    }
    return 0;
}

/* A crashed run's committed transactions are carried out again, as their
 * blocks may not all be in the file; an unfinished last transaction is
 * undone before the journal is put aside, so its changes never count. A
 * prepared last transaction is carried out too, and its B and P offsets
 * returned in `prepared` ({-1, -1} when there is none). */
int recover(QDB_DB *db, const char *name, Committed *prepared)
{
    *prepared = Committed{-1, -1};
    FILE *j = file_open_path(name, FOPEN_RPB);
    if (!j)
        return -1;
    int result = 0;
    bool wrote = false;
    JournalScan scan = scan_journal(j);
    for (size_t i = 0; scan.end > 0 && result == 0 && i < scan.redo.size(); ++i)
        result = redo_walk(db, j, scan.redo[i], &wrote);
    if (result == 0 && scan.end > 0 && scan.last_letter == 'P') {
        result = redo_walk(db, j, scan.prepared, &wrote);
        *prepared = scan.prepared;
    }
    bool undo = scan.end > 0 && scan.last_letter == 'B';
    if (result == 0 && undo) {
        result = undo_walk(db, j, scan.end, scan.last_offset, true);
        if (result == 0)
            result = qdb_reclaim_pages(db);
        wrote = true;
    }
    if (result == 0 && wrote && qdb_io_sync(db->file) != 0) {
        qdb_file_failed(db->file);
        result = -1;
    }
    if (result == 0 && undo && file_truncate(j, scan.end) == 0) {
        QDB_DB holder{};
        holder.journal = j;
        holder.journal_end = scan.end;
        append_record(&holder, 'R', nullptr, 0, true);
    }
    file_close(j);
    return result;
}
/* Reads the record at `at` of a journal: its letter, and its body into
 * `body` (MAX_RECORD bytes); the body's size, or -1. */
long read_record(FILE *j, long at, unsigned char *letter, unsigned char *body)
{
    if (qdb_read_at(j, at, letter, 1) != 0)
        return -1;
    long size = body_size(*letter, nullptr, false);
    if (size == -2) {
        if (qdb_read_at(j, at + 1, body, 6) != 0)
            return -1;
        size = body_size(*letter, body, true);
    }
    if (size < 0 || (size > 0 && qdb_read_at(j, at + 1, body, static_cast<size_t>(size)) != 0)) {
        qdb_set_error(QDB_ERR_INTERNAL);
        return -1;
    }
    return size;
}

/* Keeps a crashed run's prepared transaction: its records, B to P, copied
 * into a new journal made as j2 and forced, which then replaces `current`
 * and becomes the database's journal. 0 or -1. */
int carry_prepared(QDB_DB *db, const char *current, const Committed &range)
{
    char *fresh = qdb_journal_name(db->name, 2);
    FILE *old = file_open_path(current, FOPEN_RB);
    if (!fresh || !old) {
        qdb_free(fresh);
        if (old)
            file_close(old);
        return -1;
    }
    qdb_io_remove(fresh);
    QDB_DB holder{};
    holder.journal = qdb_io_create(fresh);
    holder.journal_end = QDB_JOURNAL_HEADER;
    static const unsigned char header[8] = {'Q', 'D', 'B', 'J', 0, 1, 0, 1};
    int result = holder.journal && qdb_io_append(holder.journal, 0, header, 8) == 0 ? 0 : -1;
    std::vector<unsigned char> body(MAX_RECORD);
    for (long at = range.begin; result == 0 && at <= range.commit;) {
        unsigned char letter = 0;
        long size = read_record(old, at, &letter, body.data());
        if (size < 0 || append_record(&holder, letter, body.data(), static_cast<size_t>(size)) < 0) {
            result = -1;
            break;
        }
        if (letter == 'P') {
            long n = qdb_get16(body.data());
            std::memcpy(db->prepared, body.data() + 2, static_cast<size_t>(n));
            db->prepared[n] = 0;
        }
        at += 1 + size + 4;
    }
    file_close(old);
    if (result == 0 && qdb_io_sync(holder.journal) != 0)
        result = -1;
    if (holder.journal)
        file_close(holder.journal);
    /* one rename: j1 holds the prepared transaction before and after */
    if (result == 0 && qdb_io_rename(fresh, current) != 0)
        result = -1;
    if (result == 0) {
        db->journal = file_open_path(current, FOPEN_APB);
        db->journal_end = holder.journal_end;
        if (!db->journal)
            result = -1;
    }
    qdb_free(fresh);
    if (result != 0)
        db->prepared[0] = 0;
    /* the file holds its changes: an undo must undo them there */
    db->written_early = result == 0;
    return result;
}
} // namespace

char *qdb_journal_name(const char *db_name, int digit)
{
    if (!db_name)
        db_name = "";
    size_t n = std::strlen(db_name);
    size_t cut = 0;
    for (size_t i = 0; i < n; ++i)
        if (db_name[i] == '/' || db_name[i] == '\\')
            cut = i + 1;
    auto *name = static_cast<char *>(qdb_zalloc(n + 3));
    if (!name)
        return nullptr;
    std::memcpy(name, db_name, cut);
    name[cut] = 'j';
    name[cut + 1] = static_cast<char>('0' + digit);
    std::memcpy(name + cut + 2, db_name + cut, n - cut + 1);
    return name;
}

int qdb_journal_open(QDB_DB *db, int *os_error)
{
    char *current = qdb_journal_name(db->name, 1);
    char *previous = qdb_journal_name(db->name, 0);
    int result = -1, failure = 0;
    const char *step = nullptr;
    if (current && previous) {
        result = 0;
        Committed prepared{-1, -1};
        if (FILE *old = file_open_path(current, FOPEN_RB)) {
            file_close(old);
            errno = 0;
            if (recover(db, current, &prepared) != 0) {
                failure = errno;
                step = "the last run's changes cannot be undone";
                result = -1;
            }
            if (result == 0 && prepared.begin >= 0) {
                errno = 0;
                if (carry_prepared(db, current, prepared) != 0) {
                    failure = errno;
                    step = "the prepared transaction cannot be kept";
                    result = -1;
                }
            } else {
                qdb_io_remove(previous);
                if (result == 0 && qdb_io_rename(current, previous) != 0) {
                    failure = errno;
                    result = -1;
                }
            }
        }
        if (result == 0)
            db->journal_buffer = static_cast<unsigned char *>(qdb_alloc(QDB_JOURNAL_BUFFER));
        if (result == 0 && !db->journal) {
            db->journal = qdb_io_create(current);
            static const unsigned char header[8] = {'Q', 'D', 'B', 'J', 0, 1, 0, 1};
            if (!db->journal || qdb_io_append(db->journal, 0, header, 8) != 0) {
                failure = errno;
                result = -1;
            }
            db->journal_end = QDB_JOURNAL_HEADER;
        }
        /* the old journal's new name and the new one's are on disk before
         * any commit relies on them */
        if (result == 0 && qdb_io_sync_dir(current) != 0) {
            failure = errno;
            step = "the journal's directory cannot be forced";
            result = -1;
        }
    }
    if (result != 0 && current) {
        int error = qdb_error() && step ? qdb_error() : QDB_ERR_FILE;
        char cause[QDB_ABOUT_SIZE];
        std::snprintf(cause, sizeof cause, "%s%s%s", step ? step : "", step && failure ? ": " : "",
                      failure ? std::strerror(failure) : step ? "" : "the journal cannot be made");
        qdb_set_error_about(error, cause, nullptr, current);
    }
    if (os_error)
        *os_error = failure;
    if (result != 0 && db->journal) {
        file_close(db->journal);
        db->journal = nullptr;
    }
    db->transaction_start = db->statement_start = QDB_JOURNAL_HEADER;
    qdb_free(current);
    qdb_free(previous);
    return result;
}

int qdb_journal_record(QDB_DB *db, int letter, long offset, int length, const void *old_bytes,
                       const void *new_bytes)
{
    int state = journal_state(db);
    if (state != 0)
        return state > 0 ? 0 : -1;
    bool has_new = letter == 'I' || letter == 'M' || letter == 'U';
    bool has_old = letter == 'D' || letter == 'U';
    if ((letter != 'I' && letter != 'M' && letter != 'D' && letter != 'U') || length <= 0 ||
        length > MAX_IMAGE || (has_new && !new_bytes) || (has_old && !old_bytes)) {
        qdb_set_error(QDB_ERR_INTERNAL);
        return -1;
    }
    unsigned char body[6 + 2 * MAX_IMAGE];
    qdb_put32(body, offset);
    if (qdb_encode16(body + 4, length) != 0)
        return -1;
    size_t size = 6;
    if (has_old) {
        std::memcpy(body + size, old_bytes, static_cast<size_t>(length));
        size += static_cast<size_t>(length);
    }
    if (has_new) {
        std::memcpy(body + size, new_bytes, static_cast<size_t>(length));
        size += static_cast<size_t>(length);
    }
    return append_record(db, letter, body, size) < 0 ? -1 : 0;
}

int qdb_journal_force(QDB_DB *db)
{
    if (!db->journal)
        return 0;
    if (flush_buffer(db) != 0)
        return -1;
    if (qdb_io_sync(db->journal) != 0) {
        qdb_file_failed(db->journal);
        return -1;
    }
    return 0;
}

int qdb_journal_closed(QDB_DB *db)
{
    int state = journal_state(db);
    if (state != 0)
        return state > 0 ? 0 : -1;
    return append_record(db, 'B', nullptr, 0) < 0 || append_record(db, 'C', nullptr, 0) < 0 ? -1 : 0;
}

int qdb_journal_alloc(QDB_DB *db, long page)
{
    int state = journal_state(db);
    if (state != 0)
        return state > 0 ? 0 : -1;
    unsigned char body[4];
    qdb_put32(body, page);
    return append_record(db, 'A', body, 4) < 0 ? -1 : 0;
}

int qdb_journal_free(QDB_DB *db, long link, long first)
{
    int state = journal_state(db);
    if (state != 0)
        return state > 0 ? 0 : -1;
    unsigned char body[8];
    qdb_put32(body, link);
    qdb_put32(body + 4, first);
    return append_record(db, 'F', body, 8) < 0 ? -1 : 0;
}

namespace {
int write_back_buffers(QDB_DB *db)
{
    int result = 0;
    for (QDB_TABLE *t = qdb_store().tables; t; t = t->next)
        if (t->db == db && t->page && t->page->stream == db->file && qdb_page_write_back(t->page) != 0)
            result = -1;
    return result;
}

/* Appends the new image of every block changed since the last commit. */
int append_images(QDB_DB *db, const std::vector<long> &blocks)
{
    long size = qdb_file_size(db->file);
    unsigned char image[QDB_IO_BLOCK];
    for (long block : blocks) {
        long at = block * QDB_IO_BLOCK;
        long n = size - at < QDB_IO_BLOCK ? size - at : static_cast<long>(QDB_IO_BLOCK);
        if (n <= 0)
            continue;
        if (qdb_read_at(db->file, at, image, static_cast<size_t>(n)) != 0 ||
            qdb_journal_record(db, 'M', at, static_cast<int>(n), nullptr, image) != 0)
            return -1;
    }
    return 0;
}
} // namespace

namespace {
int sync_file(QDB_DB *db)
{
    if (qdb_io_sync(db->file) != 0) {
        qdb_file_failed(db->file);
        return -1;
    }
    db->file_unsynced = 0;
    return 0;
}
} // namespace

int qdb_database_sync(QDB_DB *db)
{
    int result = write_back_buffers(db);
    /* the records that undo what is written in place are on disk first */
    if (result == 0 && db->journal && qdb_io_pending(db->file) && qdb_journal_force(db) != 0) {
        qdb_file_failed(db->journal);
        result = -1;
    }
    if (result == 0 && qdb_io_pending(db->file))
        db->written_early = 1;
    if (result == 0 && sync_file(db) != 0)
        result = -1;
    return result;
}

int qdb_transaction_begin(QDB_DB *db)
{
    int state = journal_state(db);
    if (state != 0)
        return state > 0 ? 0 : -1;
    long at = append_record(db, 'B', nullptr, 0);
    if (at < 0)
        return -1;
    db->transaction_start = at;
    return 0;
}

int qdb_transaction_commit(QDB_DB *db)
{
    int state = journal_state(db);
    if (state != 0)
        return state > 0 ? 0 : -1;
    if (db->journal_lost) {
        qdb_set_error_about(QDB_ERR_FILE, "records of the transaction could not be written; it can only be rolled back",
                            nullptr, db->name);
        return -1;
    }
    const std::vector<long> *touched = qdb_io_touched(db->file);
    if (!touched) {
        /* writes go straight to the file: the data first, then a commit
         * record that is on disk before we answer */
        if (qdb_database_sync(db) != 0)
            return -1;
        return append_record(db, 'C', nullptr, 0, true) < 0 ? -1 : 0;
    }
    if (write_back_buffers(db) != 0)
        return -1;
    if (touched->empty()) {
        /* no images: recovery takes this commit as the point where the
         * file holds every earlier one */
        if (db->file_unsynced && sync_file(db) != 0)
            return -1;
        db->written_early = 0;
        return append_record(db, 'C', nullptr, 0, true) < 0 ? -1 : 0;
    }
    /* the images are whole on disk before a C can follow them */
    if (append_images(db, *touched) != 0 || qdb_journal_force(db) != 0 ||
        append_record(db, 'C', nullptr, 0, true) < 0)
        return -1;
    /* committed: the journal holds it. A failed write leaves the blocks
     * held, for the next commit or the close to write. */
    qdb_io_touched_clear(db->file);
    db->written_early = 0;
    db->file_unsynced = 1;
    if (qdb_io_flush(db->file) != 0) {
        qdb_file_failed(db->file);
        return -1;
    }
    return 0;
}

int qdb_transaction_prepare(QDB_DB *db, const char *xid)
{
    int state = journal_state(db);
    if (state != 0) {
        /* a database that keeps no journal cannot keep a prepared one */
        if (state > 0)
            qdb_set_error(db->read_only ? QDB_ERR_READ_ONLY : QDB_ERR_NO_JOURNAL);
        return -1;
    }
    size_t n = xid ? std::strlen(xid) : 0;
    if (n == 0 || n >= QDB_XID_SIZE) {
        qdb_set_error(QDB_ERR_NO_PREPARED);
        return -1;
    }
    if (db->journal_lost) {
        qdb_set_error_about(QDB_ERR_FILE, "records of the transaction could not be written; it can only be rolled back",
                            nullptr, db->name);
        return -1;
    }
    unsigned char body[2 + QDB_XID_SIZE];
    qdb_put16(body, static_cast<int32_t>(n));
    std::memcpy(body + 2, xid, n);
    const std::vector<long> *touched = qdb_io_touched(db->file);
    if (!touched) {
        /* writes went to the file: it holds them before the P */
        if (qdb_database_sync(db) != 0)
            return -1;
        db->written_early = 1;
    } else if (write_back_buffers(db) != 0 || append_images(db, *touched) != 0) {
        return -1;
    }
    /* the blocks stay held: the file gets them at the commit, or from the
     * images when the process ends before it */
    if (qdb_journal_force(db) != 0 || append_record(db, 'P', body, 2 + n, true) < 0)
        return -1;
    std::memcpy(db->prepared, xid, n + 1);
    return 0;
}

int qdb_transaction_commit_prepared(QDB_DB *db)
{
    int state = journal_state(db);
    if (state != 0 || !db->prepared[0]) {
        if (state >= 0)
            qdb_set_error(QDB_ERR_NO_PREPARED);
        return -1;
    }
    const std::vector<long> *touched = qdb_io_touched(db->file);
    if (!touched || touched->empty()) {
        /* the file holds the changes (forced at the prepare or when the
         * database was opened), or there were none */
        if (db->file_unsynced && sync_file(db) != 0)
            return -1;
        if (append_record(db, 'C', nullptr, 0, true) < 0)
            return -1;
        db->written_early = 0;
        db->prepared[0] = 0;
        return 0;
    }
    if (append_record(db, 'C', nullptr, 0, true) < 0)
        return -1;
    db->prepared[0] = 0;
    qdb_io_touched_clear(db->file);
    db->written_early = 0;
    db->file_unsynced = 1;
    if (qdb_io_flush(db->file) != 0) {
        qdb_file_failed(db->file);
        return -1;
    }
    return 0;
}

int qdb_transaction_undo_prepared(QDB_DB *db)
{
    int state = journal_state(db);
    if (state != 0 || !db->prepared[0]) {
        if (state >= 0)
            qdb_set_error(QDB_ERR_NO_PREPARED);
        return -1;
    }
    char xid[QDB_XID_SIZE];
    std::memcpy(xid, db->prepared, sizeof xid);
    db->prepared[0] = 0;
    if (qdb_transaction_undo(db) == 0)
        return 0;
    /* half undone: it stays prepared, as the next opening finds it */
    std::memcpy(db->prepared, xid, sizeof xid);
    return -1;
}

int qdb_undo(QDB_DB *db, long stop)
{
    int state = journal_state(db);
    if (state != 0)
        return state > 0 ? 0 : -1;
    ++db->changes;
    if (flush_buffer(db) != 0)
        return -1;
    int result = undo_walk(db, db->journal, db->journal_end, stop);
    /* the cached catalog, descriptors and indexes may describe undone rows */
    qdb_tables_refresh(db);
    qdb_key_indexes_forget(db->file);
    return result;
}

int qdb_transaction_undo(QDB_DB *db)
{
    int state = journal_state(db);
    if (state != 0)
        return state > 0 ? 0 : -1;
    if (qdb_io_touched(db->file) && !db->written_early) {
        /* nothing of the transaction reached the file: forget its writes */
        write_back_buffers(db);
        ++db->changes;
        qdb_io_discard(db->file);
        db->journal_lost = 0;
        qdb_tables_refresh(db);
        qdb_key_indexes_forget(db->file);
        qdb_scans_after_discard(db);
        return append_record(db, 'R', nullptr, 0, true) < 0 ? -1 : 0;
    }
    if (qdb_undo(db, db->transaction_start) != 0)
        return -1;
    if (qdb_database_sync(db) != 0)
        return -1;
    qdb_io_touched_clear(db->file);
    db->written_early = 0;
    /* the file now holds the undone blocks: a commit without images tells
     * recovery not to carry older images over them */
    if (append_record(db, 'R', nullptr, 0) < 0 || append_record(db, 'B', nullptr, 0) < 0)
        return -1;
    return append_record(db, 'C', nullptr, 0, true) < 0 ? -1 : 0;
}

int qdb_statement_begin(QDB_DB *db)
{
    int pending = qdb_error();
    int state = journal_state(db);
    if (state != 0)
        return state > 0 ? 0 : -1;
    long at = append_record(db, 'b', nullptr, 0);
    if (at < 0)
        return -1;
    db->statement_start = at;
    qdb_set_error(pending);
    return 0;
}

int qdb_statement_end(QDB_DB *db)
{
    int pending = qdb_error();
    int state = journal_state(db);
    if (state != 0)
        return state > 0 ? 0 : -1;
    if (append_record(db, 'c', nullptr, 0) < 0)
        return -1;
    qdb_set_error(pending);
    return 0;
}

int qdb_statement_undo(QDB_DB *db)
{
    int pending = qdb_error();
    int state = journal_state(db);
    if (state != 0)
        return state > 0 ? 0 : -1;
    if (qdb_undo(db, db->statement_start) != 0)
        return -1;
    if (append_record(db, 'r', nullptr, 0) < 0)
        return -1;
    qdb_set_error(pending);
    return 0;
}
