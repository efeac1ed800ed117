/* Damaged database files: a page chain that loops and row counts that leave
 * their page are error 18, with nothing written to the file. */
#include "store_fixture.h"

#include "qdbcode.h"

#include <random>
#include <string>

namespace {

using Bytes = std::vector<unsigned char>;

// These tests damage a committed database file on disk and check that reading or changing the
// table ends in a bad-database error, with the file's bytes left as they were. A test builds a
// table, closes the database, takes the file's bytes, patches them at an offset from the table's
// first page, writes them back and attaches again. The byte vector that was written is then
// compared with the file after the detach. Patching must happen while the database is detached,
// except in the one test that writes through the open file on purpose. A second fixture adds a
// table spanning several pages and a helper that tries a read, an append and an update in turn.
class QdbDamage : public QdbStoreTest {
  protected:
    /* A committed table t of two integer columns with `n` rows; the file
     * offset of its first page. */
    long make_table(int n)
    {
        // Returns 0 when the database can't be opened; callers assert a positive offset before
        // they patch anything with it.
        QDB_DB *db = open_db();
        EXPECT_NE(db, nullptr);
        if (!db)
            return 0;
        EXPECT_EQ(make_int_table(db, "t", 2), 0);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(append(db, "t", IntRow({i, 10 * i})), 0);
        // The offset has to be read while the database is attached, since it comes from the open
        // table's record.
        long first = qdb_table_lookup(db, "t")->first_page;
        EXPECT_EQ(qdb_transaction_commit(db), 0);
        EXPECT_EQ(qdb_database_detach(db), 0);
        return first;
    }

    // Patches `size` bytes of f, 4 for a page link or 2 for a row count, and writes all of f out.
    // Because f itself changes too, it stays the exact image to compare the file with later.
    void put(Bytes &f, long at, long value, int size)
    {
        unsigned char b[4];
        if (size == 4)
            qdb_put32(b, value);
        else
            qdb_put16(b, static_cast<int>(value));
        std::memcpy(&f[static_cast<size_t>(at)], b, static_cast<size_t>(size));
        // The stream is a temporary, so the file is truncated, written and closed by the end of
        // this statement, before the next attach.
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
    // The cap of 100000 fetches ends the test even if the loop in the chain goes unnoticed and
    // rows keep coming.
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
    // Neither the failed scan nor the detach may have changed the damaged image.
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
    // With a sort key the failure comes from the open itself, which returns null, and not from a
    // later fetch as in the unsorted scan.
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
    // The limit of 2000 is one more than the 1999 rows expected, so a correct run leaves the loop
    // through the fetch, which sets the end-of-rows error checked below.
    while (seen < 2000 && qdb_scan_next(reader, 2, row.data()) == 0) {
        ++seen;
        // Appends happen for seen = 1 to 999, two rows each time. With the row there at the start
        // that makes 1 + 2 * 999 = 1999 rows, all of which the reader must meet.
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

// A row of two integers takes 13 bytes: a status byte and twice four data bytes with a two-byte
// indicator. The last case is one more than the whole rows that fit behind the page header, the
// smallest count that is too large.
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
        // Each case starts from an empty directory, as make_table would otherwise meet the table
        // and the damage of the case before.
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
        // The row count is the two bytes after the four-byte link at the start of the page.
        put(f, first + 4, c.count, 2);
        db = qdb_database_attach("db", (dir + "/").c_str());
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(qdb_transaction_begin(db), 0);
        // Clears any older error, so that the code checked below can only come from the append.
        qdb_set_error(0);
        EXPECT_EQ(append(db, "t", IntRow({99, 99})), -1);
        EXPECT_EQ(qdb_error(), QDB_ERR_BAD_DATABASE);
        // Table u must still hold its single row, which shows that the refused append didn't spill
        // into the neighbouring page.
        EXPECT_EQ(rows(db, "u", 2), (std::vector<std::vector<int32_t>>{{7, 7}}));
        // The commit succeeds although the append failed, and the comparison below shows that it
        // had nothing to write.
        ASSERT_EQ(qdb_transaction_commit(db), 0);
        ASSERT_EQ(qdb_database_detach(db), 0);
        EXPECT_EQ(bytes_of("db"), f);
    }
}

/* A table of a number and a text column whose rows fill more than one page. */
class QdbPageCheck : public QdbDamage {
  protected:
    // File offset of cust's first page, set by SetUp; the damage offsets in the tests are counted
    // from it.
    long first = 0;
    void SetUp() override
    {
        QdbDamage::SetUp();
        QDB_DB *db = open_db();
        ASSERT_NE(db, nullptr);
        QDB_COLUMN cols[2] = {qcol("n", QDB_T_INTEGER, 4), qcol("s", QDB_T_CHAR, 20)};
        ASSERT_EQ(qdb_table_create(db, "cust", 2, cols, QDB_TT_USER), 0);
        QDB_SCAN *scan = qdb_scan_open(db, "cust", 0, nullptr);
        ASSERT_NE(scan, nullptr);
        // A row takes 29 bytes, so 100 rows need 2900 bytes besides the page headers.
        for (int32_t i = 0; i < 100; ++i) {
            // The initializer zeroes the rest of the array, so the bytes after "Ann" are zero. The
            // case that plants a byte behind the text's end depends on this.
            char text[21] = "Ann";
            QDB_COLUMN slots[2] = {qcol("n", QDB_T_INTEGER, 4), qcol("s", QDB_T_CHAR, 20)};
            slots[0].data = reinterpret_cast<char *>(&i);
            slots[1].data = text;
            ASSERT_EQ(qdb_table_append(scan, 2, slots), 0);
        }
        qdb_scan_close(scan);
        first = qdb_table_lookup(db, "cust")->first_page;
        ASSERT_EQ(qdb_transaction_commit(db), 0);
        ASSERT_EQ(qdb_database_detach(db), 0);
    }

    void write_file(const Bytes &f)
    {
        std::ofstream(path("db"), std::ios::binary)
            .write(reinterpret_cast<const char *>(f.data()), static_cast<std::streamsize>(f.size()));
    }

    /* Reads every row, then tries a change of each kind: the first error. */
    struct Outcome {
        // 0 when the scan ran to its normal end, otherwise the error that stopped it.
        int read_error = 0;
        std::string about;
        int append_error = 0, update_error = 0;
    };
    // Runs the read, the append and the update on one scan inside one transaction and records each
    // error separately, clearing it in between. The transaction is undone at the end, so a change
    // that succeeds on a sound table isn't kept either.
    Outcome try_table()
    {
        Outcome o;
        QDB_DB *db = qdb_database_attach("db", (dir + "/").c_str());
        EXPECT_NE(db, nullptr);
        if (!db)
            return o;
        EXPECT_EQ(qdb_transaction_begin(db), 0);
        QDB_SCAN *scan = qdb_scan_open(db, "cust", 0, nullptr);
        EXPECT_NE(scan, nullptr);
        if (!scan)
            return o;
        IntRow row({0});
        // The scan asks for column n alone, one of the table's two; the fetched number lands in
        // row.values[0].
        row.slots[0] = qcol("n", QDB_T_INTEGER, 4);
        row.slots[0].data = reinterpret_cast<char *>(&row.values[0]);
        int32_t first_n = -1;
        while (qdb_scan_next(scan, 1, row.data()) == 0)
            if (first_n < 0)
                first_n = row.values[0];
        o.read_error = qdb_error() == QDB_ERR_NO_MORE_ROWS ? 0 : qdb_error();
        // The message must be taken here, before the error is cleared for the append.
        o.about = qdb_error_about(qdb_error());
        qdb_set_error(0);
        o.append_error = qdb_table_append(scan, 1, IntRow({7}).data()) == 0 ? 0 : qdb_error();
        qdb_set_error(0);
        // An update needs a current row, so the scan is rewound and fetches one first. If that
        // fails, its error counts as the update's error.
        if (qdb_scan_rewind(scan) == 0 && qdb_scan_next(scan, 1, row.data()) == 0)
            o.update_error = qdb_scan_update(scan, 1, row.data()) == 0 ? 0 : qdb_error();
        else
            o.update_error = qdb_error();
        qdb_scan_close(scan);
        qdb_transaction_undo(db);
        qdb_database_detach(db);
        return o;
    }
};

// The control for the damage tests: the same helper on an untouched file must report no error, or
// the errors found there would prove nothing.
TEST_F(QdbPageCheck, ASoundTableReadsAndChanges)
{
    Outcome o = try_table();
    EXPECT_EQ(o.read_error, 0);
    EXPECT_EQ(o.append_error, 0);
    EXPECT_EQ(o.update_error, 0);
}

TEST_F(QdbPageCheck, APageWrittenAfterItWasFoundSoundIsCheckedAgain)
{
    QDB_DB *db = qdb_database_attach("db", (dir + "/").c_str());
    ASSERT_NE(db, nullptr);
    auto read_all = [&] {
        QDB_SCAN *scan = qdb_scan_open(db, "cust", 0, nullptr);
        EXPECT_NE(scan, nullptr);
        IntRow row({0});
        row.slots[0] = qcol("n", QDB_T_INTEGER, 4);
        row.slots[0].data = reinterpret_cast<char *>(&row.values[0]);
        while (qdb_scan_next(scan, 1, row.data()) == 0) {
        }
        int error = qdb_error();
        qdb_set_error(0);
        qdb_scan_close(scan);
        return error;
    };
    EXPECT_EQ(read_all(), QDB_ERR_NO_MORE_ROWS);
    // The second pass reads pages that have already been found sound, which is the state the write
    // below has to upset.
    EXPECT_EQ(read_all(), QDB_ERR_NO_MORE_ROWS);
    const long row = 1 + 4 + 2 + 20 + 2;
    unsigned char status = 7;
    // Overwrites the status byte of the fourth row, at 6 + 3 * 29 = 93 in the page, through the
    // database's own open file. A result remembered from the earlier passes must not hide it.
    ASSERT_EQ(qdb_write_at(db->file, first + 6 + 3 * row, &status, 1), 0);
    EXPECT_EQ(read_all(), QDB_ERR_BAD_DATABASE);
    qdb_database_detach(db);
}

TEST_F(QdbPageCheck, EachBrokenRuleIsDamageNamingTheTable)
{
    const long row = 1 + 4 + 2 + 20 + 2; /* 29 bytes */
    // Offsets count the 6-byte page header, then 29 bytes a row. In the fourth row, from byte 93,
    // the indicator of n is at 93 + 5 = 98 and the text starts at 93 + 7 = 100, so byte 110 lies
    // behind the end of "Ann". A count of 0x30 is 48 rows, or 1392 bytes.
    struct Case {
        const char *what;
        long at;      /* from the first page */
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"link to a page past the end", 0, {0x00, 0x7f, 0x00, 0x00}},
        {"link inside the header page", 0, {0x00, 0x00, 0x00, 0x40}},
        {"negative row count", 4, {0x80, 0x05}},
        {"row count past the page", 4, {0x00, 0x30}},
        {"row status 7", 6 + 3 * row, {7}},
        {"indicator 5", 6 + 3 * row + 5, {0x00, 0x05}},
        {"negative zero integer", 6 + 3 * row + 1, {0x80, 0x00, 0x00, 0x00}},
        {"text byte after its end", 6 + 3 * row + 7 + 10, {'x'}},
    };
    Bytes sound = bytes_of("db");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes f = sound;
        // Each case patches a new copy of the sound image, so only one rule is broken at a time.
        std::copy(c.bytes.begin(), c.bytes.end(), f.begin() + first + c.at);
        write_file(f);
        Outcome o = try_table();
        EXPECT_EQ(o.read_error, QDB_ERR_BAD_DATABASE);
        EXPECT_NE(o.about.find("table cust: "), std::string::npos) << o.about;
        EXPECT_NE(o.about.find("(db)"), std::string::npos) << o.about;
        EXPECT_EQ(o.append_error, QDB_ERR_BAD_DATABASE);
        EXPECT_EQ(o.update_error, QDB_ERR_BAD_DATABASE);
        EXPECT_EQ(bytes_of("db"), f) << "the damaged file was written";
    }
}

TEST_F(QdbPageCheck, RandomBytesInADataPageAreFoundAndNothingIsWritten)
{
    Bytes sound = bytes_of("db");
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        // The generator's sequence for a given seed is fixed by the C++ standard, so a failing
        // seed in the trace can be run again with the same bytes.
        std::mt19937 rng(seed);
        Bytes f = sound;
        // The start is at most QDB_PAGE_SIZE - 101 into the page, so the 100 random bytes stay
        // within the first page.
        long at = first + static_cast<long>(rng() % (QDB_PAGE_SIZE - 100));
        for (int i = 0; i < 100; ++i)
            f[static_cast<size_t>(at + i)] = static_cast<unsigned char>(rng());
        write_file(f);
        Outcome o = try_table();
        EXPECT_EQ(o.read_error, QDB_ERR_BAD_DATABASE) << o.about;
        EXPECT_NE(o.about.find("table cust"), std::string::npos) << o.about;
        // The read must report a damaged database, while the two changes need only fail with some
        // error.
        EXPECT_NE(o.append_error, 0);
        EXPECT_NE(o.update_error, 0);
        EXPECT_EQ(bytes_of("db"), f) << "the damaged file was written";
    }
}

} // namespace
