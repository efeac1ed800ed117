/* Database files and the catalog: the new file byte by byte, tables and
 * their limits, row placement, slot and free-list reuse, drop. */
#include "store_fixture.h"

#include <cerrno>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "qdbcode.h"

namespace {

using Bytes = std::vector<unsigned char>;

/* The new database, written out by hand. */
Bytes golden_new_database()
{
    // Three pages of 1024 bytes. The zero fill already gives whatever is not written below its
    // value: the free-list head at 12, the ttype values, the indicators, the deleted flags and the
    // unused tail of each page.
    Bytes f(3072, 0);
    // Numbers lie in the file high byte first, whatever order the machine uses: 1024 is stored as
    // the bytes 4, 0.
    auto be16 = [&](size_t at, int v) {
        f[at] = static_cast<unsigned char>(v >> 8);
        f[at + 1] = static_cast<unsigned char>(v & 0xff);
    };
    // The shifts are 24, 16, 8 and 0, so 2048 becomes 0, 0, 8, 0.
    auto be32 = [&](size_t at, long v) {
        for (int i = 0; i < 4; ++i)
            f[at + static_cast<size_t>(i)] = static_cast<unsigned char>((v >> (24 - 8 * i)) & 0xff);
    };
    // Copies the characters without a terminator; the zero fill pads a name to its full width.
    auto text = [&](size_t at, const char *s) { std::memcpy(&f[at], s, std::strlen(s)); };
    text(0, "QDB ");
    be16(4, 1);
    be16(6, 1);
    be16(10, 1024);
    // The first systabs page starts at 64, the same value as its own seek below. It ends where
    // syscols begins, at 1024, so it is shorter than the other pages.
    be32(16, 64);
    /* systabs page: next 0, five rows of 49 bytes */
    be16(64 + 4, 5);
    // The seek is the table's first page. It is 0 for the three key tables, which have no rows yet
    // and so no page. The column counts add up to the 22 syscols rows further down.
    struct T {
        const char *name;
        int ncols;
        long seek;
    } tabs[] = {{"systabs", 4, 64}, {"syscols", 4, 1024}, {"syskeys", 6, 0}, {"syskeycols", 4, 0}, {"sysrkeycols", 4, 0}};
    // 64 + 6: a page opens with a 4-byte link to the next page and a 2-byte row count, and the
    // rows follow.
    size_t row = 70;
    for (const T &t : tabs) {
        // A row is a deleted flag and then each value followed by a 2-byte indicator: 1 + (32 + 2)
        // + (2 + 2) + (2 + 2) + (4 + 2) = 49. That puts tname at 1, ttype at 35, ncols at 39 and
        // seek at 43.
        text(row + 1, t.name);
        be16(row + 39, t.ncols);
        be32(row + 43, t.seek);
        row += 49;
    }
    // The order counts, because the comparison is by byte: table by table as in systabs, and
    // within a table in column order.
    struct C {
        const char *table, *name;
        int type, length;
    } cols[] = {{"systabs", "tname", 106, 32},     {"systabs", "ttype", 101, 2},       {"systabs", "ncols", 101, 2},
                {"systabs", "seek", 102, 4},       {"syscols", "tname", 106, 32},      {"syscols", "cname", 106, 32},
                {"syscols", "ctype", 101, 2},      {"syscols", "length", 101, 2},      {"syskeys", "tname", 106, 32},
                {"syskeys", "keyno", 102, 4},      {"syskeys", "resolved", 106, 1},    {"syskeys", "hasreflist", 106, 1},
                {"syskeys", "rtname", 106, 32},    {"syskeys", "keytype", 106, 1},     {"syskeycols", "tname", 106, 32},
                {"syskeycols", "keyno", 102, 4},   {"syskeycols", "position", 102, 4}, {"syskeycols", "cname", 106, 32},
                {"sysrkeycols", "tname", 106, 32}, {"sysrkeycols", "keyno", 102, 4},   {"sysrkeycols", "position", 102, 4},
                {"sysrkeycols", "cname", 106, 32}};
    // Thirteen rows of 77 bytes end at 6 + 1001 = 1007, and a fourteenth would end at 1084, past
    // the page. The other nine go to the page at 2048, whose own link stays 0 and so ends the
    // chain.
    be32(1024, 2048);
    be16(1024 + 4, 13);
    be16(2048 + 4, 9);
    for (int i = 0; i < 22; ++i) {
        // Row 12 lands at 1030 + 924 = 1954; row 13 opens the second page at 2054.
        size_t at = (i < 13 ? 1024 + 6 + 77 * static_cast<size_t>(i) : 2048 + 6 + 77 * static_cast<size_t>(i - 13));
        // The 77 bytes are 1 + (32 + 2) + (32 + 2) + (2 + 2) + (2 + 2), hence tname at 1, cname at
        // 35, ctype at 69 and length at 73.
        text(at + 1, cols[i].table);
        text(at + 35, cols[i].name);
        be16(at + 69, cols[i].type);
        be16(at + 73, cols[i].length);
    }
    return f;
}

class QdbFile : public QdbStoreTest {};

TEST_F(QdbFile, ANewDatabaseIsTheGoldenFile)
{
    ASSERT_EQ(qdb_database_create("new", (dir + "/").c_str()), 0);
    Bytes got = bytes_of("new");
    // Checked before the loop, which would index past the end of a shorter file.
    ASSERT_EQ(got.size(), 3072u);
    Bytes want = golden_new_database();
    // One assertion for each byte stops at the first difference and names its offset, which points
    // straight at the field that changed.
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << "at offset " << i;

    // A second create must refuse the name and not write over the file that has it.
    EXPECT_EQ(qdb_database_create("new", (dir + "/").c_str()), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_DATABASE_EXISTS);

    QDB_DB *db = open_db("new");
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(live_tables(db), (std::vector<std::string>{"systabs", "syscols", "syskeys", "syskeycols", "sysrkeycols"}));
    EXPECT_EQ(qdb_table_column_count(db, "syskeys"), 6);
}

TEST_F(QdbFile, OnlyDatabaseFilesOpen)
{
    // The junk is exactly as long as a new database, so its size cannot be what gives it away. The
    // temporary stream closes at the end of the statement, which puts the bytes in the file before
    // the attach.
    std::ofstream(path("junk")) << std::string(3072, 'x');
    EXPECT_EQ(qdb_database_attach("junk", (dir + "/").c_str()), nullptr);
    EXPECT_EQ(qdb_error(), QDB_ERR_BAD_DATABASE);
    // An absent file gets a different error from a file with the wrong contents.
    EXPECT_EQ(qdb_database_attach("missing", (dir + "/").c_str()), nullptr);
    EXPECT_EQ(qdb_error(), QDB_ERR_FILE);
    /* no database open: the work database went away again */
    EXPECT_EQ(qdb_store().work, nullptr);
}

TEST_F(QdbFile, TableDefinitionsAreChecked)
{
    QDB_DB *db = open_db();
    ASSERT_NE(db, nullptr);
    // The two types differ on purpose: the equal names alone make the definition invalid.
    QDB_COLUMN dup[2] = {qcol("a", QDB_T_INTEGER), qcol("a", QDB_T_SMALLINT)};
    EXPECT_EQ(qdb_table_create(db, "t", 2, dup, QDB_TT_USER), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_DUP_COLUMN);
    QDB_COLUMN bad[1] = {qcol("a", 107)};
    EXPECT_EQ(qdb_table_create(db, "t", 1, bad, QDB_TT_USER), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_BAD_TYPE);
    /* 1 + 1015 + 2 = 1018 fits; one byte more does not */
    QDB_COLUMN fits[1] = {qcol("a", QDB_T_CHAR, 1015)};
    // 1018 is also what a page can hold for a single row: 1024 less the 6 bytes in front of the
    // rows.
    EXPECT_EQ(qdb_table_create(db, "wide", 1, fits, QDB_TT_USER), 0);
    QDB_COLUMN too_long[1] = {qcol("a", QDB_T_CHAR, 1016)};
    EXPECT_EQ(qdb_table_create(db, "wider", 1, too_long, QDB_TT_USER), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_ROW_TOO_LONG);
    EXPECT_EQ(make_int_table(db, "T", 1), 0);
    // The column count differs from the first table's, so the name alone decides that the table
    // exists.
    EXPECT_EQ(make_int_table(db, "T", 2), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_TABLE_EXISTS);
    /* names are exact: t and T are two tables */
    EXPECT_EQ(make_int_table(db, "t", 2), 0);
    EXPECT_EQ(qdb_table_column_count(db, "T"), 1);
    EXPECT_EQ(qdb_table_column_count(db, "t"), 2);
    EXPECT_EQ(qdb_table_lookup(db, "nothing"), nullptr);
    EXPECT_EQ(qdb_error(), QDB_ERR_NO_TABLE);
    // A result of 1 comes with the error already set, so a caller can simply return. The check
    // reaches beyond the five tables of a new database, as sysviews shows, and it is
    // case-sensitive, as Syscols shows.
    EXPECT_EQ(qdb_catalog_protected("syscols"), 1);
    EXPECT_EQ(qdb_error(), QDB_ERR_CATALOG);
    EXPECT_EQ(qdb_catalog_protected("sysviews"), 1);
    EXPECT_EQ(qdb_catalog_protected("Syscols"), 0);

    /* the catalog read back by a fresh lookup says the same */
    qdb_tables_release(db);
    QDB_COLUMN described[1];
    ASSERT_EQ(qdb_table_describe(db, "wide", described), 0);
    EXPECT_STREQ(described[0].name, "a");
    EXPECT_EQ(described[0].type, QDB_T_CHAR);
    // The width comes back as declared, without the two indicator bytes that the row adds.
    EXPECT_EQ(described[0].width, 1015);
}

/* A column row whose length does not fit its type or makes the row longer
 * than a page is a damaged catalog: the table is refused, never read or
 * written past its row. */
TEST_F(QdbFile, CatalogWidthsThatDoNotFitTheRowAreRefused)
{
    struct Case {
        const char *column;
        int width;
    } cases[] = {
        {"coltwo", 1001}, /* 1 + 6 + 1003 + 9: one byte past the longest row */
        {"colone", 1},    /* an integer stored in 4 bytes */
        {"colthree", 2},  /* a date stored in 7 bytes */
    };
    // Gives each case a database of its own (cat0, cat1, cat2), so one damaged catalog cannot
    // affect the next case.
    int k = 0;
    for (const Case &c : cases) {
        std::string name = "cat" + std::to_string(k++);
        QDB_DB *db = open_db(name);
        ASSERT_NE(db, nullptr);
        // Sound as created: 1 + 6 + 502 + 9 = 518 bytes. Each case then spoils one width in the
        // stored catalog, which the checks made at table creation do not see.
        QDB_COLUMN cols[3] = {qcol("colone", QDB_T_INTEGER), qcol("coltwo", QDB_T_CHAR, 500),
                              qcol("colthree", QDB_T_DATETIME)};
        ASSERT_EQ(qdb_table_create(db, "w", 3, cols, QDB_TT_USER), 0);
        // Commit and detach come before the file is edited, so the table is stored and no open
        // database works on the file while its bytes are changed.
        ASSERT_EQ(qdb_transaction_commit(db), 0);
        ASSERT_EQ(qdb_database_detach(db), 0);

        Bytes f = bytes_of(name);
        std::string text(f.begin(), f.end());
        // The added zero byte matches the padding after the name, so only a complete column name
        // is found.
        size_t at = text.find(std::string(c.column) + '\0');
        ASSERT_NE(at, std::string::npos) << c.column;
        // The match is at cname, offset 35 of the syscols row, and the length is at offset 73,
        // hence 38 further on. High byte first, 1001 is written as 3 and 233.
        f[at + 38] = static_cast<unsigned char>(c.width >> 8);
        f[at + 39] = static_cast<unsigned char>(c.width & 0xff);
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char *>(f.data()),
                                                          static_cast<std::streamsize>(f.size()));

        // The attach still succeeds; the bad width comes to light when the table is looked up.
        db = qdb_database_attach(name.c_str(), (dir + "/").c_str());
        ASSERT_NE(db, nullptr);
        // Clears the error so that the code checked below must come from the lookup.
        qdb_set_error(0);
        EXPECT_EQ(qdb_table_lookup(db, "w"), nullptr) << c.column;
        EXPECT_EQ(qdb_error(), QDB_ERR_BAD_DATABASE) << c.column;
        // A scan has to be refused too, since it would read rows by the damaged widths.
        EXPECT_EQ(qdb_scan_open(db, "w", 0, nullptr), nullptr) << c.column;
        ASSERT_EQ(qdb_database_detach(db), 0);
    }
}

TEST_F(QdbFile, RowsOf121BytesGoEightToAPage)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 20), 0);
    // This pointer is used again after the appends to read first_page, so the test also relies on
    // the appends updating this same table record.
    QDB_TABLE *t = qdb_table_lookup(db, "t");
    // 1 + 20 * (4 + 2) = 121. Eight rows end at 6 + 968 = 974, and a ninth would need 1095 bytes.
    EXPECT_EQ(qdb_row_length(t), 121);
    for (int i = 0; i < 17; ++i)
        ASSERT_EQ(append(db, "t", IntRow(std::vector<int32_t>(20, i))), 0);
    // The test reads the file itself below, so changed pages must be on disk first.
    ASSERT_EQ(qdb_database_sync(db), 0);
    Bytes f = bytes_of("db");
    /* the 20 column rows took the rest of the second syscols page and two more */
    size_t first = static_cast<size_t>(t->first_page);
    // A new database ends at 3072 with room for 4 more rows in its second syscols page. The 20
    // column rows go 4 there, 13 at 3072 and 3 at 4096, so the table's first page is 5120.
    ASSERT_EQ(first, 5120u);
    // The 17 rows fall 8, 8 and 1 on three pages, each linked to the next; the last link is 0.
    EXPECT_EQ(qdb_get16(&f[first + 4]), 8);
    EXPECT_EQ(qdb_get32(&f[first]), static_cast<long>(first + 1024));
    EXPECT_EQ(qdb_get16(&f[first + 1024 + 4]), 8);
    EXPECT_EQ(qdb_get16(&f[first + 2048 + 4]), 1);
    EXPECT_EQ(qdb_get32(&f[first + 2048]), 0);
    EXPECT_EQ(f.size(), first + 3072);
    auto all = rows(db, "t", 20);
    ASSERT_EQ(all.size(), 17u);
    // The last column is checked because a wrong row length or page step would show there first as
    // a shifted value.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(all[static_cast<size_t>(i)][19], i);
}

TEST_F(QdbFile, RowsOf1018BytesTakeAPageEachAndTouchNoOther)
{
    QDB_DB *db = open_db();
    QDB_COLUMN c[1] = {qcol("c0", QDB_T_CHAR, 1015)};
    ASSERT_EQ(qdb_table_create(db, "w", 1, c, QDB_TT_USER), 0);
    ASSERT_EQ(qdb_database_sync(db), 0);
    // The file before the first append. The table has no page yet, so the row pages are expected
    // to start exactly at this length.
    Bytes before = bytes_of("db");
    const int n = 6;
    for (int i = 0; i < n; ++i) {
        // Each row is filled with its own letter, so a row written into a neighbour's page would
        // be recognised.
        std::string text(1015, static_cast<char>('a' + i));
        QDB_COLUMN s = qcol("c0", QDB_T_CHAR, 1015);
        s.data = text.data();
        QDB_SCAN *scan = qdb_scan_open(db, "w", 0, nullptr);
        ASSERT_NE(scan, nullptr);
        ASSERT_EQ(qdb_table_append(scan, 1, &s), 0) << i;
        qdb_scan_close(scan);
    }
    ASSERT_EQ(qdb_database_sync(db), 0);
    Bytes f = bytes_of("db");
    // A row of 1018 bytes and the 6 bytes before it fill a page exactly, so six rows add six
    // pages.
    ASSERT_EQ(f.size(), before.size() + n * 1024u);
    for (int i = 0; i < n; ++i) {
        size_t page = before.size() + 1024u * static_cast<size_t>(i);
        EXPECT_EQ(qdb_get16(&f[page + 4]), 1) << i;
        EXPECT_EQ(qdb_get32(&f[page]), i + 1 < n ? static_cast<long>(page + 1024) : 0) << i;
        // The deleted flag is the first byte of the row, and 0 means a live row.
        EXPECT_EQ(f[page + 6], 0);
        EXPECT_EQ(f[page + 7], 'a' + i) << i;
        // The last character, at 1021 of the page; the indicator takes the remaining two bytes,
        // 1022 and 1023.
        EXPECT_EQ(f[page + 7 + 1014], 'a' + i) << i;
    }
    /* the old pages changed only in the table's first-page value */
    QDB_TABLE *t = qdb_table_lookup(db, "w");
    // The four bytes left out are the seek value in the table's systabs row. The first append has
    // to change them from 0 to the new page.
    for (size_t i = 0; i < before.size(); ++i)
        if (static_cast<long>(i) < t->seek_position || static_cast<long>(i) >= t->seek_position + 4) {
            ASSERT_EQ(f[i], before[i]) << "offset " << i;
        }
}

TEST_F(QdbFile, SmallIntegersAtTheEdgesOfTheirRange)
{
    QDB_DB *db = open_db();
    QDB_COLUMN c[1] = {qcol("c0", QDB_T_SMALLINT)};
    ASSERT_EQ(qdb_table_create(db, "s", 1, c, QDB_TT_USER), 0);
    EXPECT_EQ(append(db, "s", IntRow({32767})), 0);
    EXPECT_EQ(append(db, "s", IntRow({-32767})), 0);
    // -32768 fits in two bytes and is refused all the same: the accepted range is symmetric, from
    // -32767 to 32767.
    EXPECT_EQ(append(db, "s", IntRow({-32768})), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_SMALLINT_RANGE);
    // The refused append must leave no row behind.
    EXPECT_EQ(rows(db, "s", 1), (std::vector<std::vector<int32_t>>{{32767}, {-32767}}));
}

TEST_F(QdbFile, NotNullColumns)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 2, 1), 0);
    /* left out of an append: error 45 */
    IntRow only_second({5, 6});
    QDB_SCAN *scan = qdb_scan_open(db, "t", 0, nullptr);
    ASSERT_NE(scan, nullptr);
    // Passes the slot of the second column alone, so the not-null first column has no value at
    // all.
    EXPECT_EQ(qdb_table_append(scan, 1, &only_second.slots[1]), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_NULL_IN_NOT_NULL);
    // Here the first column is named, but its slot is marked null. Both ways of leaving it without
    // a value give the same error.
    EXPECT_EQ(qdb_table_append(scan, 2, IntRow({1, 2}, {true, false}).data()), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_NULL_IN_NOT_NULL);
    ASSERT_EQ(qdb_table_append(scan, 2, IntRow({1, 2}).data()), 0);
    /* left out of an update: the old value stays */
    ASSERT_EQ(qdb_scan_rewind(scan), 0);
    IntRow r({0, 0});
    // An update works on the row last read, so the scan has to step onto the row first.
    ASSERT_EQ(qdb_scan_next(scan, 2, r.data()), 0);
    IntRow second({0, 9});
    // Only the second column is passed; the first keeps its 1 and the not-null rule is not broken.
    ASSERT_EQ(qdb_scan_update(scan, 1, &second.slots[1]), 0);
    qdb_scan_close(scan);
    EXPECT_EQ(rows(db, "t", 2), (std::vector<std::vector<int32_t>>{{1, 9}}));
}

TEST_F(QdbFile, DeletedRowsAreSkippedAndTheirSlotsNotReused)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 1), 0);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(append(db, "t", IntRow({i})), 0);
    QDB_SCAN *scan = qdb_scan_open(db, "t", 0, nullptr);
    IntRow r({0});
    ASSERT_EQ(qdb_scan_next(scan, 1, r.data()), 0);
    // The second read makes row 1 the current row, and that is the row deleted.
    ASSERT_EQ(qdb_scan_next(scan, 1, r.data()), 0);
    ASSERT_EQ(qdb_scan_delete(scan), 0);
    // The offset still refers to the deleted row after the delete: first_page + 6 + 7.
    long deleted = scan->row_offset;
    ASSERT_EQ(qdb_table_append(scan, 1, IntRow({9}).data()), 0);
    qdb_scan_close(scan);
    EXPECT_EQ(rows(db, "t", 1), (std::vector<std::vector<int32_t>>{{0}, {2}, {3}, {9}}));
    QDB_TABLE *t = qdb_table_lookup(db, "t");
    // A row here is 1 + 4 + 2 = 7 bytes. Five slots are used, the four first rows and the new one,
    // so the hint stands just behind the fifth. Had the deleted slot been taken again, it would
    // stand at four.
    EXPECT_EQ(t->hint, t->first_page + 6 + 5 * 7);
    // hint - 7 is the slot of the newest row, and the deleted one lies before it.
    EXPECT_LT(deleted, t->hint - 7);
    /* changes without a current row */
    scan = qdb_scan_open(db, "t", 0, nullptr);
    // A scan just opened has read nothing, so there is no row to delete.
    EXPECT_EQ(qdb_scan_delete(scan), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_NO_CURRENT_ROW);
    qdb_scan_close(scan);
    /* the catalog is not for writing */
    scan = qdb_scan_open(db, "systabs", 0, nullptr);
    // Opening a catalog table for reading is allowed; the append is what gets refused.
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(qdb_table_append(scan, 0, nullptr), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_CATALOG);
    qdb_scan_close(scan);
}

TEST_F(QdbFile, SavedPositions)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 1), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(append(db, "t", IntRow({i})), 0);
    QDB_SCAN *scan = qdb_scan_open(db, "t", 0, nullptr);
    IntRow r({0});
    ASSERT_EQ(qdb_scan_next(scan, 1, r.data()), 0);
    // Saves the place of row 0, the row just read.
    QDB_SAVED *saved = qdb_scan_save(scan);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(qdb_scan_at_saved(scan, saved), 1);
    ASSERT_EQ(qdb_scan_next(scan, 1, r.data()), 0);
    EXPECT_EQ(r.values[0], 1);
    EXPECT_EQ(qdb_scan_at_saved(scan, saved), 0);
    // The restore goes back onto row 0 itself, so the next read gives row 1 a second time.
    ASSERT_EQ(qdb_scan_restore(scan, saved), 0);
    EXPECT_EQ(qdb_scan_at_saved(scan, saved), 1);
    ASSERT_EQ(qdb_scan_next(scan, 1, r.data()), 0);
    EXPECT_EQ(r.values[0], 1);
    EXPECT_EQ(qdb_scan_forget(scan, saved), 0);
    // This was the scan's one saved position, so forgetting it must leave the list empty.
    EXPECT_EQ(scan->saved, nullptr);
    qdb_scan_save(scan); /* freed by the close */
    qdb_scan_close(scan);
}

/* A bound slot array may name the columns in another order or leave some
 * out; its rows go to and come from the right columns, and another array
 * passed to the same scan is still matched by name. */
TEST_F(QdbFile, BoundSlotsMatchTheirColumnsByNameOnce)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 3), 0);
    ASSERT_EQ(append(db, "t", IntRow({1, 2, 3})), 0);
    QDB_SCAN *scan = qdb_scan_open(db, "t", 0, nullptr);
    ASSERT_NE(scan, nullptr);
    IntRow bound({0, 0});
    // Slot 0 now stands for the third column and slot 1 for the first; c1 is not named at all.
    std::strcpy(bound.slots[0].name, "c2");
    std::strcpy(bound.slots[1].name, "c0");
    ASSERT_EQ(qdb_scan_bind(scan, bound.count(), bound.data()), 0);
    ASSERT_EQ(qdb_scan_next(scan, bound.count(), bound.data()), 0);
    // The row is 1, 2, 3, so the slots receive c2 = 3 and c0 = 1, in slot order.
    EXPECT_EQ(bound.values, (std::vector<int32_t>{3, 1}));
    bound.values = {30, 10};
    // Writes c2 = 30 and c0 = 10 through the same binding; c1 is left out and keeps its 2.
    ASSERT_EQ(qdb_scan_update(scan, bound.count(), bound.data()), 0);
    bound.values = {300, 100};
    ASSERT_EQ(qdb_table_append(scan, bound.count(), bound.data()), 0);
    ASSERT_EQ(qdb_scan_rewind(scan), 0);
    IntRow other({0, 0, 0});
    // An array other than the bound one. If the column match of the bound array were used here,
    // the values would land in the wrong slots.
    ASSERT_EQ(qdb_scan_next(scan, other.count(), other.data()), 0);
    EXPECT_EQ(other.values, (std::vector<int32_t>{10, 2, 30}));
    qdb_scan_close(scan);
    // The appended row had no value for c1, so that column is null, which rows() shows as
    // INT32_MIN.
    EXPECT_EQ(rows(db, "t", 3), (std::vector<std::vector<int32_t>>{{10, 2, 30}, {100, INT32_MIN, 300}}));
}

TEST_F(QdbFile, DroppedSlotsAndPagesAreReusedInOrder)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "a", 20), 0);
    ASSERT_EQ(make_int_table(db, "b", 20), 0);
    // Appending in turn interleaves the pages of the two tables, so the order of the free list can
    // be told apart from plain order by address.
    for (int i = 0; i < 10; ++i) { /* two pages each */
        ASSERT_EQ(append(db, "a", IntRow(std::vector<int32_t>(20, i))), 0);
        ASSERT_EQ(append(db, "b", IntRow(std::vector<int32_t>(20, i))), 0);
    }
    QDB_TABLE *ta = qdb_table_lookup(db, "a");
    // Kept now because the record that ta points to is not to be used once the table is dropped.
    long a_seek = ta->seek_position;
    /* column rows take 3072-5120; then a: 6144 -> 8192, b: 7168 -> 9216 */
    ASSERT_EQ(ta->first_page, 6144);
    // The 40 column rows fill the 4 free places of the second syscols page and then 13, 13 and 10
    // on pages 3072, 4096 and 5120. The first free address is therefore 6144, and b's first page
    // follows a's.
    ASSERT_EQ(qdb_table_lookup(db, "b")->first_page, 7168);
    ASSERT_EQ(qdb_table_drop_statement(db, "a"), 0);
    ASSERT_EQ(qdb_table_drop_statement(db, "b"), 0);
    EXPECT_EQ(qdb_table_lookup(db, "a"), nullptr);
    EXPECT_EQ(qdb_error(), QDB_ERR_NO_TABLE);
    ASSERT_EQ(qdb_database_sync(db), 0);
    Bytes f = bytes_of("db");
    // Offset 12 of the header is the head of the free list, and each free page links to the next
    // through its first four bytes. The list is a's chain and then b's: 6144, 8192, 7168, 9216.
    EXPECT_EQ(qdb_get32(&f[12]), 6144);
    EXPECT_EQ(qdb_get32(&f[6144]), 8192);
    EXPECT_EQ(qdb_get32(&f[8192]), 7168); /* b's chain joined the end */
    EXPECT_EQ(qdb_get32(&f[7168]), 9216);
    EXPECT_EQ(qdb_get32(&f[9216]), 0);
    /* a new table takes a's systabs slot and a's column slots */
    ASSERT_EQ(make_int_table(db, "c", 20), 0);
    // The same seek_position means that the systabs row went into the slot a had, not behind the
    // last row.
    EXPECT_EQ(qdb_table_lookup(db, "c")->seek_position, a_seek);
    EXPECT_EQ(qdb_table_column_count(db, "c"), 20);
    ASSERT_EQ(qdb_database_sync(db), 0);
    EXPECT_EQ(bytes_of("db").size(), f.size()); /* the column rows fitted in freed slots */
    /* pages come back in free-list order */
    std::vector<long> pages;
    // Four pages are free, so the fifth request must extend the file: 9216 + 1024 = 10240.
    for (int i = 0; i < 5; ++i)
        pages.push_back(qdb_page_alloc(db->file));
    EXPECT_EQ(pages, (std::vector<long>{6144, 8192, 7168, 9216, 10240}));
}

TEST_F(QdbFile, WorkPagesFreedGoToTheHeadOfTheFreeList)
{
    QDB_DB *db = open_db();
    // A row is 1 + 400 + 2 = 403 bytes: two end at 812 and a third would need 1215. Three rows
    // therefore take two pages.
    QDB_COLUMN c[1] = {qcol("x", QDB_T_CHAR, 400)};
    char text[401] = "x";
    c[0].data = text;
    /* two result tables of two pages each (two rows to a page) */
    QDB_SCAN *a = qdb_result_table(db, 1, c), *b = qdb_result_table(db, 1, c);
    ASSERT_TRUE(a && b);
    // Even turns go to a and odd ones to b, three rows each.
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(qdb_table_append(i % 2 ? b : a, 1, c), 0);
    long a_first = a->table->first_page, b_first = b->table->first_page;
    FILE *work = qdb_store().work->file;
    // Reads the first four bytes at an offset. That serves for a page's link and for the list head
    // alike, both being 32-bit page offsets.
    auto link_at = [&](long at) {
        unsigned char l[4];
        EXPECT_EQ(qdb_io_read(work, at, l, 4), 0);
        return qdb_get32(l);
    };
    // The links are read while the tables exist, because closing the scans gives the pages to the
    // free list.
    long a_second = link_at(a_first), b_second = link_at(b_first);
    ASSERT_NE(a_second, 0);
    ASSERT_NE(b_second, 0);
    // Closing the scan of a result table drops the table and frees its chain.
    qdb_scan_close(a);
    qdb_scan_close(b);
    /* the last chain freed comes first, ahead of the one before it */
    EXPECT_EQ(link_at(QDB_FREE_HEAD), b_first);
    // Within each chain the order is kept; only the chains are stacked, b before a. In an ordinary
    // database file a dropped chain joins the end instead.
    EXPECT_EQ(link_at(b_first), b_second);
    EXPECT_EQ(link_at(b_second), a_first);
    EXPECT_EQ(link_at(a_first), a_second);
    /* a chain that loops is not hung on the list */
    long page = qdb_page_alloc(work);
    unsigned char self[4];
    // The page names itself as its next page, the shortest possible loop.
    qdb_put32(self, page);
    ASSERT_EQ(qdb_io_write(work, page, self, 4), 0);
    EXPECT_EQ(qdb_page_chain_free(work, page), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_BAD_DATABASE);
    // The allocation above took b_first off the head, which left b_second there. The refused chain
    // must not have changed that.
    EXPECT_EQ(link_at(QDB_FREE_HEAD), b_second);
}

TEST_F(QdbFile, AFullReadCopyDropsTheChunksUsedLongestAgo)
{
    /* a file of eight chunks, read through a copy that holds four */
    Bytes bytes(8 * QDB_IO_CHUNK, 0);
    // A mark in chunk 5 proves that the later read returns that chunk's own data.
    bytes[5 * QDB_IO_CHUNK] = 5;
    FILE *file = std::fopen(path("plain").c_str(), "w+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    // Moves the bytes out of the stdio buffer into the file before they are read by other means.
    ASSERT_EQ(std::fflush(file), 0);
    ASSERT_EQ(qdb_io_cache_reads(file), 0);
    qdb_io().cache_max = 4 * QDB_IO_CHUNK;
    unsigned char b = 0;
    // Reading chunk 0 again makes it the newest, so the order from oldest to newest is 1, 2, 3, 0.
    for (int k : {0, 1, 2, 3, 0})
        ASSERT_EQ(qdb_io_read(file, static_cast<long>(k) * QDB_IO_CHUNK, &b, 1), 0);
    // The repeated read of chunk 0 adds nothing: four different chunks fill the copy exactly, and
    // the next new one must push something out.
    ASSERT_EQ(qdb_io().cached_bytes, 4 * QDB_IO_CHUNK);
    ASSERT_EQ(qdb_io_read(file, 5L * QDB_IO_CHUNK, &b, 1), 0);
    EXPECT_EQ(b, 5);
    const QdbCachedFile &c = qdb_io().cached.at(0);
    /* chunk 1 was used longest ago; chunk 0, read again, stays */
    EXPECT_TRUE(c.chunks[1].empty());
    EXPECT_FALSE(c.chunks[0].empty());
    EXPECT_FALSE(c.chunks[5].empty());
    EXPECT_LE(qdb_io().cached_bytes, qdb_io().cache_max);
    // The copy is tied to this FILE pointer, so it is given up before the pointer becomes invalid.
    qdb_io_forget(file);
    std::fclose(file);
}

TEST_F(QdbFile, TablesInUseCannotBeDropped)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 1), 0);
    QDB_SCAN *scan = qdb_scan_open(db, "t", 0, nullptr);
    // The open scan holds the table. Once it is closed, the same drop succeeds at the end of the
    // test.
    EXPECT_EQ(qdb_table_drop(db, "t"), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_TABLE_IN_USE);
    qdb_scan_close(scan);
    EXPECT_EQ(qdb_table_drop(db, "syscols"), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_CATALOG);
    EXPECT_EQ(qdb_table_drop(db, "none"), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_NO_TABLE);
    EXPECT_EQ(qdb_table_drop(db, "t"), 0);
}

TEST_F(QdbFile, KeyRowsAreRecordedAndRemovedWithTheirTable)
{
    QDB_STMT *stmt = qdb_statement_record_new("s");
    // Three keys come out of this: the reference written at column c, the primary key on a, and
    // the foreign key on b and c. They are numbered in the order in which they appear in the text.
    ASSERT_EQ(qdb_statement_parse(stmt, "create table k (a int not null, b char(12), c int references u (x), "
                                        "primary key (a), foreign key (b, c) references v (p, q))"),
              0);
    QDB_DB *db = open_db();
    ASSERT_EQ(qdb_table_create_statement(db, stmt->tree), 0);
    EXPECT_EQ(qdb_table_column_count(db, "k"), 3);
    struct Key {
        int32_t keyno;
        std::string type, rtname, hasreflist;
        int rt_null;
    };
    auto keys = [&] {
        std::vector<Key> out;
        QDB_SCAN *scan = qdb_scan_open(db, "syskeys", 0, nullptr);
        int32_t keyno = 0;
        // Each buffer is one byte longer than its column and starts zeroed, so the characters read
        // into it end as a C string.
        char type[2] = {}, rt[33] = {}, has[2] = {};
        // Names four of the six syskeys columns, in an order of its own; the scan matches them by
        // name.
        QDB_COLUMN c[4] = {qcol("keyno", 102, 4), qcol("keytype", 106, 1), qcol("rtname", 106, 32),
                           qcol("hasreflist", 106, 1)};
        c[0].data = reinterpret_cast<char *>(&keyno);
        c[1].data = type;
        c[2].data = rt;
        c[3].data = has;
        while (qdb_scan_next(scan, 4, c) == 0) {
            out.push_back({keyno, type, rt, has, c[2].indicator});
            // Clears the name before the next row, so that a null or shorter name cannot show
            // characters of an earlier key.
            std::memset(rt, 0, sizeof rt);
        }
        qdb_scan_close(scan);
        return out;
    };
    auto got = keys();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].keyno, 1);
    EXPECT_EQ(got[0].type, "F");
    EXPECT_EQ(got[0].rtname, "u");
    EXPECT_EQ(got[0].hasreflist, "y");
    EXPECT_EQ(got[1].type, "P");
    // A primary key refers to no table, so its rtname is null, which the indicator reports as -1.
    EXPECT_EQ(got[1].rt_null, -1);
    EXPECT_EQ(got[2].type, "F");
    EXPECT_EQ(got[2].rtname, "v");
    EXPECT_EQ(got[2].hasreflist, "y");
    // Reading with no columns still counts the rows.
    EXPECT_EQ(rows(db, "syskeycols", 0).size(), 4u); /* c; a; b, c */
    EXPECT_EQ(rows(db, "sysrkeycols", 0).size(), 3u); /* x; p, q */
    ASSERT_EQ(qdb_table_drop_statement(db, "k"), 0);
    // Dropping the table must take its rows out of all three key tables, or they would apply to a
    // later table of the same name.
    EXPECT_TRUE(keys().empty());
    EXPECT_TRUE(rows(db, "syskeycols", 0).empty());
    EXPECT_TRUE(rows(db, "sysrkeycols", 0).empty());
}

TEST_F(QdbFile, ResultTablesLiveInTheWorkDatabaseUntilClosed)
{
    QDB_DB *db = open_db();
    QDB_COLUMN c[2] = {qcol("x", QDB_T_INTEGER), qcol("y", QDB_T_CHAR, 5)};
    QDB_SCAN *scan = qdb_result_table(db, 2, c);
    ASSERT_NE(scan, nullptr);
    // The name is "@" and a running number. The number goes on after a close: the next table is @1
    // although @0 is gone.
    EXPECT_STREQ(scan->table->name, "@0");
    int32_t x = 4;
    char y[6] = "hello";
    c[0].data = reinterpret_cast<char *>(&x);
    c[1].data = y;
    ASSERT_EQ(qdb_table_append(scan, 2, c), 0);
    QDB_DB *work = qdb_store().work;
    ASSERT_NE(qdb_table_lookup(work, "@0"), nullptr);
    EXPECT_EQ(work->journal, nullptr);
    EXPECT_EQ(qdb_statement_begin(work), 0); /* nothing to journal, no error */
    ASSERT_EQ(qdb_scan_rewind(scan), 0);
    // Both buffers are cleared so that the values checked below must have come from the table.
    x = 0;
    std::memset(y, 0, sizeof y);
    ASSERT_EQ(qdb_scan_next(scan, 2, c), 0);
    EXPECT_EQ(x, 4);
    EXPECT_STREQ(y, "hello");
    qdb_scan_close(scan);
    EXPECT_EQ(qdb_table_lookup(work, "@0"), nullptr);
    QDB_SCAN *next = qdb_result_table(db, 2, c);
    ASSERT_NE(next, nullptr);
    EXPECT_STREQ(next->table->name, "@1");
    qdb_scan_close(next);
    /* the work database goes with the last database */
    std::string work_name = qdb_store().work_name;
    // The name is copied into a string above because it is needed after the detach, when the work
    // database is closed.
    EXPECT_TRUE(std::filesystem::exists(work_name));
    // The only open database goes, and the file of the work database has to go with it.
    ASSERT_EQ(qdb_database_detach(db), 0);
    EXPECT_FALSE(std::filesystem::exists(work_name));
}

TEST_F(QdbFile, DropDatabaseRemovesOnlyClosedDatabaseFiles)
{
    std::ofstream(path("notes.txt")) << "keep me";
    // The contents decide, not the name: a file that is no database must survive the drop.
    EXPECT_EQ(qdb_database_drop("notes.txt", (dir + "/").c_str()), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_BAD_DATABASE);
    EXPECT_TRUE(std::filesystem::exists(path("notes.txt")));
    qdb_set_error(0);
    EXPECT_EQ(qdb_database_drop("missing", (dir + "/").c_str()), -1);
    // A missing file still gives -1, but sets no error.
    EXPECT_EQ(qdb_error(), 0);
    QDB_DB *db = open_db();
    EXPECT_EQ(qdb_database_drop("db", (dir + "/").c_str()), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_DATABASE_OPEN);
    // The database is committed and detached first; the same drop was refused while it was open.
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    ASSERT_EQ(qdb_database_detach(db), 0);
    EXPECT_EQ(qdb_database_drop("db", (dir + "/").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(path("db")));
    // The drop removes the database file alone, so a journal stays behind.
    EXPECT_TRUE(std::filesystem::exists(path("j0db")) || std::filesystem::exists(path("j1db")));
}

TEST_F(QdbFile, TwoOpensOfOneFileShareOneRecord)
{
    QDB_DB *a = open_db();
    ASSERT_EQ(make_int_table(a, "t", 1), 0);
    ASSERT_EQ(append(a, "t", IntRow({1})), 0);
    // Another spelling of the same path must be recognised as the same file and give back the same
    // record.
    QDB_DB *b = qdb_database_attach("./db", (dir + "/").c_str());
    ASSERT_EQ(b, a);
    // A true second open would have renamed j1db, the journal in use, to j0db.
    EXPECT_FALSE(std::filesystem::exists(path("j0db"))); /* the live journal stayed */
    EXPECT_EQ(rows(b, "t", 1).size(), 1u);
    // Each attach needs its own detach: the first leaves the database open for the other holder,
    // and the second closes it.
    ASSERT_EQ(qdb_database_detach(b), 0);
    EXPECT_EQ(qdb_store().open, a);
    EXPECT_EQ(rows(a, "t", 1).size(), 1u);
    ASSERT_EQ(qdb_database_detach(a), 0);
    EXPECT_EQ(qdb_store().open, nullptr);
}

/* A database that cannot be opened or written says why and names the file. */
TEST_F(QdbFile, OpenFailuresNameTheCauseAndTheFile)
{
    ASSERT_EQ(qdb_database_create("db", (dir + "/").c_str()), 0);
    std::ofstream(path("empty")).close();
    std::ofstream(path("junk")) << "these are not the pages of a database, only some words";
    struct Case {
        const char *name;
        int error;
        std::string about;
        long fail_write; /* with "No space left on device" */
    } cases[] = {
        {"missing", QDB_ERR_FILE, std::string(std::strerror(ENOENT)) + " (missing)", 0},
        {"empty", QDB_ERR_BAD_DATABASE, "an empty file (empty)", 0},
        {"junk", QDB_ERR_BAD_DATABASE, "not a database file (junk)", 0},
        /* a full disk is not a read-only database */
        {"db", QDB_ERR_FILE, std::string(std::strerror(ENOSPC)) + " (j1db)", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // fail_write is compared with the count of writes, so the count starts again at 0 for each
        // case. With 1, the very first write of the attach fails, and that is a write to the
        // journal, hence j1db in the text.
        qdb_io().writes = 0;
        qdb_io().fail_write = c.fail_write;
        qdb_io().fail_errno = ENOSPC;
        qdb_state().warning = 0;
        qdb_set_error(0);
        EXPECT_EQ(qdb_database_attach(c.name, (dir + "/").c_str()), nullptr);
        EXPECT_EQ(qdb_error(), c.error);
        EXPECT_EQ(qdb_error_about(c.error), c.about);
        // Warning 39 is for a database opened read-only; none of these failures may be taken for
        // that.
        EXPECT_EQ(qdb_state().warning, 0);
        // Ends the simulated failure so that it cannot reach the next case or the closing work.
        qdb_io().fail_write = 0;
    }
}

TEST_F(QdbFile, AFullDiskAtCommitNamesTheFile)
{
    QDB_DB *db = open_db();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(make_int_table(db, "t", 1), 0);
    ASSERT_EQ(append(db, "t", IntRow({1})), 0);
    // One more than the writes made so far, so the next write is the one that fails.
    qdb_io().fail_write = qdb_io().writes + 1;
    qdb_io().fail_errno = ENOSPC;
    EXPECT_EQ(qdb_transaction_commit(db), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_FILE);
    std::string about = qdb_error_about(QDB_ERR_FILE);
    EXPECT_EQ(about.find(std::strerror(ENOSPC)), 0u) << about;
    // The text must end the file name with db and a bracket, which fits both the database and its
    // journal.
    EXPECT_NE(about.find("db)"), std::string::npos) << about;
}

/* Not on Windows: the other process is a forked copy of the test. */
#ifndef _WIN32
TEST_F(QdbFile, AnotherProcessCannotOpenAnOpenDatabase)
{
    QDB_DB *db = open_db();
    ASSERT_NE(db, nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        // Without this the child would find the parent's open record and share it, as two opens in
        // one process do.
        qdb_store() = QdbStoreState{}; /* the parent's records are not ours */
        QDB_DB *other = qdb_database_attach("db", (dir + "/").c_str());
        /* the text says why and names the file */
        ::_exit(other == nullptr && qdb_error() == QDB_ERR_DATABASE_OPEN &&
                        std::string(qdb_error_about(QDB_ERR_DATABASE_OPEN)) == "in use by another program (db)"
                    ? 0
                    : 1);
    }
    // The child reports through its exit status alone. It leaves by _exit, so neither the test
    // framework nor any exit handler runs a second time in the copy.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
#endif

} // namespace
