/* Damaged database files: a page chain that loops and row counts that leave
 * their page are error 18, with nothing written to the file. */
#include "store_fixture.h"

#include "qdbcode.h"

namespace {

using Bytes = std::vector<unsigned char>;

class QdbDamage : public QdbStoreTest {
  protected:
    /* A committed table t of two integer columns with `n` rows; the file
     * offset of its first page. */
    long make_table(int n)
    {
        QDB_DB *db = open_db();
        EXPECT_NE(db, nullptr);
        if (!db)
            return 0;
        EXPECT_EQ(make_int_table(db, "t", 2), 0);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(append(db, "t", IntRow({i, 10 * i})), 0);
        long first = qdb_table_lookup(db, "t")->first_page;
        EXPECT_EQ(qdb_transaction_commit(db), 0);
        EXPECT_EQ(qdb_database_detach(db), 0);
        return first;
    }

    void put(Bytes &f, long at, long value, int size)
    {
        unsigned char b[4];
        if (size == 4)
            qdb_put32(b, value);
        else
            qdb_put16(b, static_cast<int>(value));
        std::memcpy(&f[static_cast<size_t>(at)], b, static_cast<size_t>(size));
        std::ofstream(path("db"), std::ios::binary)
            .write(reinterpret_cast<const char *>(f.data()), static_cast<std::streamsize>(f.size()));
    }
};

TEST_F(QdbDamage, APageChainThatLoopsEndsTheScanWithError18)
{
    long first = make_table(3);
    ASSERT_GT(first, 0);
    Bytes f = bytes_of("db");
    put(f, first, first, 4); /* the page links to itself */

    QDB_DB *db = qdb_database_attach("db", (dir + "/").c_str());
    ASSERT_NE(db, nullptr);
    QDB_SCAN *scan = qdb_scan_open(db, "t", 0, nullptr);
    ASSERT_NE(scan, nullptr);
    IntRow row({0, 0});
    int fetched = 0, result = 0;
    while (fetched < 100000 && (result = qdb_scan_next(scan, 2, row.data())) == 0)
        ++fetched;
    EXPECT_EQ(result, -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_BAD_DATABASE);
    /* a few rounds of the loop at most: no more than the file has pages */
    EXPECT_LE(fetched, 3 * static_cast<int>(f.size() / QDB_PAGE_SIZE + 2));
    /* every later fetch says the same, the scan does not start over */
    EXPECT_EQ(qdb_scan_next(scan, 2, row.data()), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_BAD_DATABASE);
    qdb_scan_close(scan);
    ASSERT_EQ(qdb_database_detach(db), 0);
    EXPECT_EQ(bytes_of("db"), f);
}

TEST_F(QdbDamage, ASortedScanOverALoopingChainFailsToo)
{
    long first = make_table(3);
    ASSERT_GT(first, 0);
    Bytes f = bytes_of("db");
    put(f, first, first, 4);
    QDB_DB *db = qdb_database_attach("db", (dir + "/").c_str());
    ASSERT_NE(db, nullptr);
    QDB_COLUMN key = qcol("c0", QDB_T_INTEGER, 4);
    key.sort_direction = 1;
    EXPECT_EQ(qdb_scan_open(db, "t", 1, &key), nullptr);
    EXPECT_EQ(qdb_error(), QDB_ERR_BAD_DATABASE);
    ASSERT_EQ(qdb_database_detach(db), 0);
    EXPECT_EQ(bytes_of("db"), f);
}

TEST_F(QdbDamage, AScanThatMeetsItsOwnAppendsIsNoLoop)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 2), 0);
    ASSERT_EQ(append(db, "t", IntRow({0, 0})), 0);
    QDB_SCAN *reader = qdb_scan_open(db, "t", 0, nullptr);
    QDB_SCAN *writer = qdb_scan_open(db, "t", 0, nullptr);
    ASSERT_NE(reader, nullptr);
    IntRow row({0, 0});
    /* every row read adds two: the chain grows past the size the scan saw */
    int seen = 0;
    while (seen < 2000 && qdb_scan_next(reader, 2, row.data()) == 0) {
        ++seen;
        if (seen < 1000) {
            ASSERT_EQ(qdb_table_append(writer, 2, IntRow({seen, 1}).data()), 0);
            ASSERT_EQ(qdb_table_append(writer, 2, IntRow({seen, 2}).data()), 0);
        }
    }
    EXPECT_EQ(qdb_error(), QDB_ERR_NO_MORE_ROWS);
    EXPECT_EQ(seen, 1 + 2 * 999);
    qdb_scan_close(reader);
    qdb_scan_close(writer);
}

TEST_F(QdbDamage, InsertRefusesACountThatLeavesTheLastPage)
{
    struct Case {
        const char *what;
        long count;
    } cases[] = {
        {"negative", -1},
        {"far negative", -30000},
        {"past the page end", 200},
        {"one row past the last that fits", (QDB_PAGE_SIZE - QDB_PAGE_DATA) / 13 + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        long first = make_table(3);
        ASSERT_GT(first, 0);
        /* a second table right behind, whose page a bad count would reach */
        QDB_DB *db = qdb_database_attach("db", (dir + "/").c_str());
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(qdb_transaction_begin(db), 0);
        ASSERT_EQ(make_int_table(db, "u", 2), 0);
        ASSERT_EQ(append(db, "u", IntRow({7, 7})), 0);
        ASSERT_EQ(qdb_transaction_commit(db), 0);
        ASSERT_EQ(qdb_database_detach(db), 0);

        Bytes f = bytes_of("db");
        put(f, first + 4, c.count, 2);
        db = qdb_database_attach("db", (dir + "/").c_str());
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(qdb_transaction_begin(db), 0);
        qdb_set_error(0);
        EXPECT_EQ(append(db, "t", IntRow({99, 99})), -1);
        EXPECT_EQ(qdb_error(), QDB_ERR_BAD_DATABASE);
        EXPECT_EQ(rows(db, "u", 2), (std::vector<std::vector<int32_t>>{{7, 7}}));
        ASSERT_EQ(qdb_transaction_commit(db), 0);
        ASSERT_EQ(qdb_database_detach(db), 0);
        EXPECT_EQ(bytes_of("db"), f);
    }
}

} // namespace
