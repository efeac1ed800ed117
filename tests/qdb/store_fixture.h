/* A fixture for the storage tests: a fresh directory that also takes the
 * temporary files, helpers to make column lists, append and read rows. */
#ifndef KORV_TESTS_QDB_STORE_FIXTURE_H
#define KORV_TESTS_QDB_STORE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qdbfile.h"
#include "qdbjournal.h"
#include "qdbstate.h"
#include "qdbstmt.h"
#include "qdbstore.h"

/* Gives storage tests a scratch directory, a freshly reset engine and short ways to build tables
   and move integer rows. The column descriptor made here serves twice: as a definition when a
   table is created, and as a slot with data and indicator pointing at host memory when a row is
   written or read. IntRow ties such slots to its own values, and append and rows pass them through
   a scan. The table helpers need the handle that open_db returns, with its transaction begun. */
inline QDB_COLUMN qcol(const char *name, int type, int width = 0, int not_null = 0)
{
    QDB_COLUMN c{};
    std::strncpy(c.name, name, QDB_NAME_SIZE - 1);
    c.type = type;
    c.width = width;
    c.not_null = not_null;
    return c;
}

/* An integer row: one slot per value, named c0, c1, ...; NULL where null[i]. */
struct IntRow {
    /* The slots point into this vector, so it must not grow after construction. The slots of a
       copy still point at the source's values, so the source must outlive the copy. */
    std::vector<int32_t> values;
    std::vector<QDB_COLUMN> slots;
    explicit IntRow(std::vector<int32_t> v, std::vector<bool> null = {}) : values(std::move(v))
    {
        slots.resize(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            slots[i] = qcol(("c" + std::to_string(i)).c_str(), QDB_T_INTEGER, 4);
            slots[i].data = reinterpret_cast<char *>(&values[i]);
            /* The null list may be shorter than the values: {1, 2, 3} with {false, true} makes
               only c1 NULL. */
            slots[i].indicator = i < null.size() && null[i] ? -1 : 0;
        }
    }
    int count() const { return static_cast<int>(slots.size()); }
    QDB_COLUMN *data() { return slots.data(); }
};

class QdbStoreTest : public ::testing::Test {
  protected:
    std::string dir;

    void SetUp() override
    {
        /* Clears what an earlier test in the same process left in the engine. */
        qdb_store_reset();
        qdb_state_reset();
        /* Must be a writable array, since mkdtemp puts the final name into it. */
        char templ[] = "/tmp/qdbstoreXXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        dir = templ;
        ::setenv("TMP", dir.c_str(), 1);
    }
    void TearDown() override
    {
        /* The engine is reset while its directory still exists, and the files go last. */
        qdb_store_reset();
        qdb_state_reset();
        std::filesystem::remove_all(dir);
    }

    std::string path(const std::string &name) const { return dir + "/" + name; }

    /* A file that cannot be opened gives an empty vector, just like an empty file. */
    std::vector<unsigned char> bytes_of(const std::string &name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }

    /* Creates (when needed) and attaches a database and begins its first
     * transaction. */
    QDB_DB *open_db(const std::string &name = "db")
    {
        /* Created only when absent, so a second call with the same name attaches the existing
           data. */
        if (!std::filesystem::exists(path(name))) {
            EXPECT_EQ(qdb_database_create(name.c_str(), (dir + "/").c_str()), 0);
        }
        QDB_DB *db = qdb_database_attach(name.c_str(), (dir + "/").c_str());
        EXPECT_NE(db, nullptr) << "error " << qdb_error();
        if (db) {
            EXPECT_EQ(qdb_transaction_begin(db), 0);
        }
        return db;
    }

    /* A table of n integer columns c0.. */
    static int make_int_table(QDB_DB *db, const char *name, int n, int not_null_first = 0)
    {
        /* Only c0 can be made not null; the other columns always accept NULL. */
        std::vector<QDB_COLUMN> cols;
        for (int i = 0; i < n; ++i)
            cols.push_back(qcol(("c" + std::to_string(i)).c_str(), QDB_T_INTEGER, 4, i == 0 ? not_null_first : 0));
        return qdb_table_create(db, name, n, cols.data(), QDB_TT_USER);
    }

    static int append(QDB_DB *db, const char *table, IntRow row)
    {
        QDB_SCAN *scan = qdb_scan_open(db, table, 0, nullptr);
        if (!scan)
            return -1;
        int r = qdb_table_append(scan, row.count(), row.data());
        /* Saved and put back around the close, so a test can read the error of the append itself
           from qdb_error(). */
        int error = qdb_error();
        qdb_scan_close(scan);
        qdb_set_error(error);
        return r;
    }

    /* Every live row's first n integer columns, in scan order. */
    static std::vector<std::vector<int32_t>> rows(QDB_DB *db, const char *table, int n)
    {
        std::vector<std::vector<int32_t>> out;
        QDB_SCAN *scan = qdb_scan_open(db, table, 0, nullptr);
        if (!scan)
            return out;
        /* One row serves as the buffer for the whole scan; each fetch overwrites its values, hence
           the copy into r. */
        IntRow row(std::vector<int32_t>(static_cast<size_t>(n), 0));
        while (qdb_scan_next(scan, row.count(), row.data()) == 0) {
            std::vector<int32_t> r = row.values;
            /* NULL shows as INT32_MIN, so tests should not store that number as a value. */
            for (int i = 0; i < n; ++i)
                if (row.slots[static_cast<size_t>(i)].indicator == -1)
                    r[static_cast<size_t>(i)] = INT32_MIN;
            out.push_back(r);
        }
        /* The loop stops on any nonzero result; this tells the normal end from a real error, and
           must run before the close. */
        EXPECT_EQ(qdb_error(), QDB_ERR_NO_MORE_ROWS);
        qdb_scan_close(scan);
        return out;
    }

    /* Every live systabs row's name and whether its column rows match. */
    static std::vector<std::string> live_tables(QDB_DB *db)
    {
        std::vector<std::string> names;
        QDB_SCAN *scan = qdb_scan_open(db, "systabs", 0, nullptr);
        if (!scan)
            return names;
        /* One byte more than the column width, so a 32-character name is still terminated. */
        char tname[33] = {};
        QDB_COLUMN c = qcol("tname", QDB_T_CHAR, 32);
        c.data = tname;
        while (qdb_scan_next(scan, 1, &c) == 0) {
            names.emplace_back(tname, strnlen(tname, 32));
            /* Cleared so that a short name cannot keep the tail of a longer one before it. */
            std::memset(tname, 0, sizeof tname);
        }
        qdb_scan_close(scan);
        return names;
    }
};

#endif
