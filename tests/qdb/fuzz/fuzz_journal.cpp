/*
 * fuzz_journal.cpp - libFuzzer target: the journal of a crashed run, damaged
 * by the input (its first two bytes a new length, then pairs of a 16-bit
 * offset and a byte), is met when the database opens. The recovery must end
 * in an open database (read-write or read-only) or an engine error, and the
 * tables must still read to their end. Built with clang; not part of ctest.
 */
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz_support.h"
#include "qdbfile.h"
#include "qdbjournal.h"
#include "qdbstate.h"
#include "qdbstore.h"

namespace {

// The directory name and both file images are set once, in LLVMFuzzerInitialize, and only read
// afterwards. An input damages a copy of the journal and rewrites both files from the images, so
// it starts from the same crashed run as the input before it.
std::string dir;
std::vector<unsigned char> pristine_db, pristine_journal;

void reset()
{
    qdb_store_reset();
    qdb_state_reset();
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<unsigned char> read_all(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Opening truncates the file, so a shortened journal keeps no old tail. The temporary stream
// closes at the end of the statement, before the engine opens the file.
void write_all(const std::string &path, const std::vector<unsigned char> &bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

QDB_COLUMN column(const char *name, int32_t *value)
{
    QDB_COLUMN c{};
    std::snprintf(c.name, sizeof c.name, "%s", name);
    c.type = QDB_T_INTEGER;
    c.width = 4;
    c.data = reinterpret_cast<char *>(value);
    return c;
}

int append(QDB_DB *db, const char *table, int32_t a, int32_t b)
{
    QDB_SCAN *scan = qdb_scan_open(db, table, 0, nullptr);
    if (!scan)
        return -1;
    QDB_COLUMN cols[2] = {column("a", &a), column("b", &b)};
    int r = qdb_table_append(scan, 2, cols);
    qdb_scan_close(scan);
    return r;
}

void read_table(QDB_DB *db, const char *table)
{
    QDB_SCAN *scan = qdb_scan_open(db, table, 0, nullptr);
    if (!scan)
        return;
    int32_t a = 0, b = 0;
    QDB_COLUMN cols[2] = {column("a", &a), column("b", &b)};
    // The seeded tables hold at most 300 rows, so a count past 100000 is taken for an endless
    // chain and aborts, which libFuzzer reports.
    for (long n = 0; qdb_scan_next(scan, 2, cols) == 0; ++n)
        if (n > 100000)
            std::abort();
    qdb_scan_close(scan);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    dir = fuzz_temp_dir("fuzzqdbj");
    ::setenv("TMP", dir.c_str(), 1);
    reset();
    std::string prefix = dir + "/";
    if (qdb_database_create("db", prefix.c_str()) != 0)
        std::abort();
    QDB_DB *db = qdb_database_attach("db", prefix.c_str());
    if (!db || qdb_transaction_begin(db) != 0)
        std::abort();
    QDB_COLUMN cols[2] = {column("a", nullptr), column("b", nullptr)};
    if (qdb_table_create(db, "t", 2, cols, QDB_TT_USER) != 0 || qdb_table_create(db, "x", 2, cols, QDB_TT_USER) != 0)
        std::abort();
    for (int i = 0; i < 200; ++i)
        append(db, "t", i, i);
    append(db, "x", 1, 1);
    qdb_transaction_commit(db);
    qdb_transaction_begin(db);
    /* the unfinished transaction: inserts over a page boundary, updates,
     * deletes, a table made and one dropped */
    for (int i = 0; i < 100; ++i)
        append(db, "t", 1000 + i, i);
    QDB_SCAN *scan = qdb_scan_open(db, "t", 0, nullptr);
    int32_t a = 0, b = 0;
    QDB_COLUMN row[2] = {column("a", &a), column("b", &b)};
    // Rows 0, 7, 14 are deleted and rows 5, 10, 15 updated with the values just read; row 35 fits
    // both tests and is deleted, as that test comes first.
    for (int k = 0; scan && qdb_scan_next(scan, 2, row) == 0; ++k) {
        if (k % 7 == 0)
            qdb_scan_delete(scan);
        else if (k % 5 == 0)
            qdb_scan_update(scan, 2, row);
    }
    qdb_scan_close(scan);
    qdb_table_create(db, "y", 2, cols, QDB_TT_USER);
    append(db, "y", 5, 5);
    qdb_table_drop(db, "x");
    // The images are copied from disk while the transaction is still open, so its work is synced
    // first, and reset() comes only after the reads.
    qdb_database_sync(db);
    pristine_db = read_all(dir + "/db");
    pristine_journal = read_all(dir + "/j1db");
    reset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<unsigned char> journal = pristine_journal;
    if (size >= 2) {
        // With a 1000-byte journal the bytes 04 10 give 1040 % 1064 = 1040, so 40 zero bytes are
        // added. The result can be 0 and is at most 63 bytes past the old length.
        size_t length = ((static_cast<size_t>(data[0]) << 8) | data[1]) % (journal.size() + 64);
        journal.resize(length, 0);
    }
    // An incomplete last triple is ignored. An empty journal skips the loop, as the modulo would
    // divide by zero.
    for (size_t i = 2; i + 2 < size && !journal.empty(); i += 3) {
        size_t at = ((static_cast<size_t>(data[i]) << 8) | data[i + 1]) % journal.size();
        journal[at] = data[i + 2];
    }
    std::filesystem::remove(dir + "/j0db");
    write_all(dir + "/db", pristine_db);
    write_all(dir + "/j1db", journal);
    reset();
    // A refused open is a valid end. A table may be absent too, since the unfinished transaction
    // dropped x and made y.
    if (QDB_DB *db = qdb_database_attach("db", (dir + "/").c_str())) {
        for (const char *t : {"t", "x", "y"})
            read_table(db, t);
        if (!db->read_only && qdb_transaction_begin(db) == 0) {
            append(db, "t", 1, 2);
            qdb_transaction_commit(db);
        }
        qdb_database_detach(db);
    }
    reset();
    return 0;
}
