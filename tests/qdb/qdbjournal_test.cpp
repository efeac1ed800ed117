/* The journal: its file and rotation, statement and transaction undo with
 * the catalog and the caches, read-only databases. */
#include "store_fixture.h"
#include "qdbstate.h"

#include "qdbcode.h"

namespace {

using Rows = std::vector<std::vector<int32_t>>;

class QdbJournal : public QdbStoreTest {};

TEST_F(QdbJournal, OpeningWritesHeaderAndBeginAndRotatesTheLastJournal)
{
    QDB_DB *db = open_db();
    /* records are gathered and written when the journal is forced */
    ASSERT_EQ(qdb_journal_force(db), 0);
    auto j = bytes_of("j1db");
    // 8 bytes of header, which are the letters and two 16-bit numbers, and a begin record of 5:
    // its letter and a 32-bit number.
    ASSERT_EQ(j.size(), 13u);
    EXPECT_EQ(std::string(j.begin(), j.begin() + 4), "QDBJ");
    EXPECT_EQ(qdb_get16(&j[4]), 1);
    EXPECT_EQ(qdb_get16(&j[6]), 1);
    EXPECT_EQ(j[8], 'B');
    // The number in the begin record is 8, the offset at which that record itself stands.
    EXPECT_EQ(qdb_get32(&j[9]), 8);
    ASSERT_EQ(make_int_table(db, "t", 1), 0);
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    ASSERT_EQ(qdb_database_detach(db), 0);
    auto first = bytes_of("j1db");
    EXPECT_EQ(first.back() == 0 || first.size() > 13, true);
    // The commit record has the same 5-byte form, so its letter is found 5 from the end.
    EXPECT_EQ(first[first.size() - 5], 'C');

    db = open_db();
    // Opening renames the last journal to j0db, byte for byte, and starts a new j1db.
    EXPECT_EQ(bytes_of("j0db"), first);
    ASSERT_EQ(qdb_journal_force(db), 0);
    EXPECT_EQ(bytes_of("j1db").size(), 13u);
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    ASSERT_EQ(qdb_database_detach(db), 0);
    db = open_db();
    ASSERT_EQ(qdb_journal_force(db), 0);
    EXPECT_EQ(bytes_of("j1db").size(), 13u);
    // The second run's journal has taken the place of the first, which is now gone: one old
    // journal is kept.
    EXPECT_NE(bytes_of("j0db"), first);
    int journals = 0;
    // rfind with position 0 tests for a leading "j", so this counts the journal files in the
    // directory.
    for (auto &e : std::filesystem::directory_iterator(dir))
        journals += e.path().filename().string().rfind("j", 0) == 0;
    EXPECT_EQ(journals, 2);
    // The j and the digit go in front of the last part of the path, after a backslash or a slash.
    // The caller owns the string and frees it.
    char *name = qdb_journal_name("dir\\sales", 1);
    EXPECT_STREQ(name, "dir\\j1sales");
    qdb_free(name);
    name = qdb_journal_name("a/b/sales", 0);
    EXPECT_STREQ(name, "a/b/j0sales");
    qdb_free(name);
}

TEST_F(QdbJournal, RecordsWithoutDataAreRefused)
{
    QDB_DB *db = open_db();
    long before = static_cast<long>(bytes_of("j1db").size());
    // A change record needs its old and new bytes, so a zero length or a null image is refused,
    // and so is a kind the journal does not know.
    EXPECT_EQ(qdb_journal_record(db, 'M', 100, 0, nullptr, "x"), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_INTERNAL);
    EXPECT_EQ(qdb_journal_record(db, 'I', 100, 3, nullptr, nullptr), -1);
    EXPECT_EQ(qdb_journal_record(db, 'Z', 100, 3, "abc", "abc"), -1);
    EXPECT_EQ(static_cast<long>(bytes_of("j1db").size()), before);
    // A zeroed record has no journal at all, which is an error here. A read-only database is
    // different: there the same call returns 0 and does nothing.
    QDB_DB none{};
    EXPECT_EQ(qdb_transaction_begin(&none), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_NO_JOURNAL);
}

TEST_F(QdbJournal, StatementUndoRestoresRowsAndKeepsThePendingError)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 2), 0);
    ASSERT_EQ(append(db, "t", IntRow({1, 10})), 0);
    ASSERT_EQ(append(db, "t", IntRow({2, 20})), 0);
    // The two rows are committed first, so the undo below has just the statement's changes to take
    // back.
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    ASSERT_EQ(qdb_transaction_begin(db), 0);

    ASSERT_EQ(qdb_statement_begin(db), 0);
    QDB_SCAN *scan = qdb_scan_open(db, "t", 0, nullptr);
    IntRow r({0, 0});
    ASSERT_EQ(qdb_scan_next(scan, 2, r.data()), 0);
    // One change of each kind, so that the undo has to restore an old value, revive a deleted row
    // and remove a new one.
    ASSERT_EQ(qdb_scan_update(scan, 2, IntRow({1, 11}).data()), 0);
    ASSERT_EQ(qdb_scan_next(scan, 2, r.data()), 0);
    ASSERT_EQ(qdb_scan_delete(scan), 0);
    ASSERT_EQ(qdb_table_append(scan, 2, IntRow({3, 30}).data()), 0);
    EXPECT_EQ(rows(db, "t", 2), (Rows{{1, 11}, {3, 30}}));
    qdb_set_error(QDB_ERR_SMALLINT_RANGE); /* the statement's own failure */
    ASSERT_EQ(qdb_statement_undo(db), 0);
    // The undo succeeds, yet the caller must still see why the statement failed, so the earlier
    // error has to survive.
    EXPECT_EQ(qdb_error(), QDB_ERR_SMALLINT_RANGE);
    /* the open scan still works on the restored table */
    ASSERT_EQ(qdb_scan_rewind(scan), 0);
    ASSERT_EQ(qdb_scan_next(scan, 2, r.data()), 0);
    EXPECT_EQ(r.values, (std::vector<int32_t>{1, 10}));
    qdb_scan_close(scan);
    EXPECT_EQ(rows(db, "t", 2), (Rows{{1, 10}, {2, 20}}));
    ASSERT_EQ(qdb_journal_force(db), 0);
    auto j = bytes_of("j1db");
    // The small r is the record of an undone statement; it is the last record, 5 bytes long.
    EXPECT_EQ(j[j.size() - 5], 'r');
}

TEST_F(QdbJournal, AFailingSecondRowIsUndoneAndLeavesADeletedFirstRow)
{
    QDB_DB *db = open_db();
    QDB_COLUMN c[1] = {qcol("c0", QDB_T_SMALLINT)};
    ASSERT_EQ(qdb_table_create(db, "s", 1, c, QDB_TT_USER), 0);
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    ASSERT_EQ(qdb_transaction_begin(db), 0);
    ASSERT_EQ(qdb_statement_begin(db), 0);
    QDB_SCAN *scan = qdb_scan_open(db, "s", 0, nullptr);
    ASSERT_EQ(qdb_table_append(scan, 1, IntRow({5}).data()), 0);
    // 70000 is outside the smallint range, so this row fails after the first has already been
    // stored.
    ASSERT_EQ(qdb_table_append(scan, 1, IntRow({70000}).data()), -1);
    ASSERT_EQ(qdb_statement_undo(db), 0);
    qdb_scan_close(scan);
    EXPECT_TRUE(rows(db, "s", 1).empty());
    ASSERT_EQ(qdb_database_sync(db), 0);
    QDB_TABLE *t = qdb_table_lookup(db, "s");
    auto f = bytes_of("db");
    // The undo does not shrink the page. The count stays 1 and the first row keeps its slot with
    // the deleted flag set, which is why a scan finds nothing.
    EXPECT_EQ(qdb_get16(&f[static_cast<size_t>(t->first_page) + 4]), 1); /* the slot stays counted */
    EXPECT_EQ(f[static_cast<size_t>(t->first_page) + 6], 1);             /* marked deleted */
}

TEST_F(QdbJournal, RollbackUndoesRowsCatalogAndCaches)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "keep", 1), 0);
    ASSERT_EQ(append(db, "keep", IntRow({1})), 0);
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    ASSERT_EQ(qdb_transaction_begin(db), 0);

    ASSERT_EQ(append(db, "keep", IntRow({2})), 0);
    ASSERT_EQ(make_int_table(db, "fresh", 3), 0);
    ASSERT_EQ(append(db, "fresh", IntRow({7, 8, 9})), 0);
    // Noted before the rollback, which takes the table and its record away.
    long fresh_first = qdb_table_lookup(db, "fresh")->first_page;
    /* enough tables to spill the catalog out of its first pages */
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(make_int_table(db, ("x" + std::to_string(i)).c_str(), 4), 0) << i;
    // Together with the catalog, keep and fresh there are 27 tables by now. The first systabs page
    // has room for 19 rows, (960 - 6) / 49, so rows from x12 on lie on a second page that the
    // rollback must take back as well.
    ASSERT_EQ(qdb_transaction_undo(db), 0);
    ASSERT_EQ(qdb_transaction_begin(db), 0);

    EXPECT_EQ(rows(db, "keep", 1), (Rows{{1}}));
    EXPECT_EQ(qdb_table_lookup(db, "fresh"), nullptr);
    EXPECT_EQ(qdb_error(), QDB_ERR_NO_TABLE);
    // x19 had its row on the later page, so this checks the part of the catalog that spilled over.
    EXPECT_EQ(qdb_table_lookup(db, "x19"), nullptr);
    EXPECT_EQ(live_tables(db), (std::vector<std::string>{"systabs", "syscols", "syskeys", "syskeycols",
                                                         "sysrkeycols", "keep"}));
    /* nothing of the rolled-back transaction reached the file: the file
     * ends before the page the new table had */
    ASSERT_EQ(qdb_database_sync(db), 0);
    auto f = bytes_of("db");
    EXPECT_LE(static_cast<long>(f.size()), fresh_first);
    /* the same names can be made again, and the catalog holds them right */
    ASSERT_EQ(make_int_table(db, "fresh", 2), 0);
    ASSERT_EQ(append(db, "fresh", IntRow({4, 5})), 0);
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    // Throws away the tables held in memory, so the count below is read from the stored catalog.
    qdb_tables_release(db);
    EXPECT_EQ(qdb_table_column_count(db, "fresh"), 2);
    EXPECT_EQ(rows(db, "fresh", 2), (Rows{{4, 5}}));
    EXPECT_EQ(rows(db, "keep", 1), (Rows{{1}}));
}

TEST_F(QdbJournal, ARolledBackTableHeldByAScanRefusesWork)
{
    QDB_DB *db = open_db();
    // The commit and the new begin put the table's creation into a transaction of its own.
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    ASSERT_EQ(qdb_transaction_begin(db), 0);
    ASSERT_EQ(make_int_table(db, "t", 1), 0);
    QDB_SCAN *scan = qdb_scan_open(db, "t", 0, nullptr);
    ASSERT_NE(scan, nullptr);
    ASSERT_EQ(qdb_transaction_undo(db), 0);
    // The scan outlives its table. Its pointer stays valid, but work through it has to fail,
    // because the table's pages are no longer its own.
    EXPECT_EQ(qdb_table_append(scan, 1, IntRow({1}).data()), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_NO_TABLE);
    qdb_scan_close(scan);
    // The five catalog tables and nothing else.
    EXPECT_EQ(live_tables(db).size(), 5u);
}

TEST_F(QdbJournal, ADroppedTableStaysDroppedWhole)
{
    QDB_STMT *stmt = qdb_statement_record_new("s");
    ASSERT_EQ(qdb_statement_parse(stmt, "create table k (c0 int not null, primary key (c0))"), 0);
    QDB_DB *db = open_db();
    ASSERT_EQ(qdb_table_create_statement(db, stmt->tree), 0);
    ASSERT_EQ(append(db, "k", IntRow({1})), 0);
    // The table is committed before the drop, so the rollback that follows covers the drop alone.
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    ASSERT_EQ(qdb_transaction_begin(db), 0);
    ASSERT_EQ(qdb_table_drop_statement(db, "k"), 0);
    ASSERT_EQ(qdb_transaction_undo(db), 0);
    ASSERT_EQ(qdb_transaction_begin(db), 0);
    // A rollback does not bring a dropped table back. What matters is that no part returns:
    // neither its name nor its key rows.
    EXPECT_EQ(qdb_table_lookup(db, "k"), nullptr);
    EXPECT_TRUE(rows(db, "syskeys", 0).empty());
    EXPECT_TRUE(rows(db, "syskeycols", 0).empty());
    /* its name is free again, with consistent column rows */
    ASSERT_EQ(make_int_table(db, "k", 3), 0);
    // Forces the lookup to read syscols again, where a leftover row of the old k would spoil the
    // count of 3.
    qdb_tables_release(db);
    EXPECT_EQ(qdb_table_column_count(db, "k"), 3);
}

TEST_F(QdbJournal, AReadOnlyDatabaseGivesWarning39AndRefusesChanges)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 1), 0);
    ASSERT_EQ(append(db, "t", IntRow({1})), 0);
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    ASSERT_EQ(qdb_database_detach(db), 0);
    /* a journal that cannot be made */
    std::filesystem::remove(path("j0db"));
    std::filesystem::rename(path("j1db"), path("keep"));
    // A directory under the journal's name keeps the file from being created, whatever rights the
    // user running the test has.
    std::filesystem::create_directory(path("j1db"));
    qdb_state().warning = 0;
    db = qdb_database_attach("db", (dir + "/").c_str());
    ASSERT_NE(db, nullptr);
    // The attach succeeds with a warning in place of an error: reading must still work.
    EXPECT_EQ(qdb_state().warning, QDB_ERR_READ_ONLY);
    EXPECT_EQ(db->read_only, 1);
    EXPECT_EQ(qdb_transaction_begin(db), 0); /* journal calls do nothing */
    EXPECT_EQ(rows(db, "t", 1), (Rows{{1}}));
    // The read-only mark is added to the table type, so a comparison with QDB_TT_USER alone would
    // fail here.
    EXPECT_EQ(qdb_table_lookup(db, "t")->type, QDB_TT_USER + QDB_TT_READ_ONLY);
    EXPECT_EQ(append(db, "t", IntRow({2})), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_READ_ONLY);
    QDB_SCAN *scan = qdb_scan_open(db, "t", 0, nullptr);
    IntRow r({0});
    // Reading gives the scan a current row, so the two refusals below cannot be for want of one.
    ASSERT_EQ(qdb_scan_next(scan, 1, r.data()), 0);
    EXPECT_EQ(qdb_scan_update(scan, 1, r.data()), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_READ_ONLY);
    EXPECT_EQ(qdb_scan_delete(scan), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_READ_ONLY);
    qdb_scan_close(scan);
    EXPECT_EQ(make_int_table(db, "u", 1), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_READ_ONLY);
    EXPECT_EQ(qdb_table_drop(db, "t"), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_READ_ONLY);
}

TEST_F(QdbJournal, AnUnfinishedTransactionOfAnEarlierRunIsUndoneAtOpen)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 1), 0);
    ASSERT_EQ(append(db, "t", IntRow({1})), 0);
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    ASSERT_EQ(qdb_transaction_begin(db), 0);
    ASSERT_EQ(append(db, "t", IntRow({2})), 0);
    ASSERT_EQ(make_int_table(db, "u", 1), 0);
    /* the run ends without commit or rollback, its pages on disk: a copy
     * of the files is what a crash would leave */
    ASSERT_EQ(qdb_database_sync(db), 0);
    std::filesystem::copy_file(path("db"), path("crash"));
    // The journal is found by the database's name, so its copy must be called j1crash to belong to
    // crash.
    std::filesystem::copy_file(path("j1db"), path("j1crash"));
    auto crashed = bytes_of("j1crash");
    QDB_DB *again = open_db("crash");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(rows(again, "t", 1), (Rows{{1}}));
    EXPECT_EQ(qdb_table_lookup(again, "u"), nullptr);
    // Five catalog tables and t; the uncommitted u is gone.
    EXPECT_EQ(live_tables(again).size(), 6u);
    auto previous = bytes_of("j0crash");
    // The open added one 5-byte R record, the mark of a rollback, to the journal and then renamed
    // it to j0crash.
    ASSERT_EQ(previous.size(), crashed.size() + 5);
    EXPECT_EQ(previous[crashed.size()], 'R');
    /* a torn last record is cut off, not read */
    ASSERT_EQ(qdb_transaction_commit(again), 0);
    ASSERT_EQ(qdb_transaction_begin(again), 0);
    ASSERT_EQ(append(again, "t", IntRow({3})), 0);
    ASSERT_EQ(qdb_database_sync(again), 0);
    std::filesystem::copy_file(path("crash"), path("torn"));
    auto j = bytes_of("j1crash");
    // Two bytes are too few for even the shortest record, as if the write had stopped halfway.
    j.push_back('I');
    j.push_back(0);
    std::ofstream(path("j1torn"), std::ios::binary).write(reinterpret_cast<const char *>(j.data()),
                                                           static_cast<std::streamsize>(j.size()));
    QDB_DB *torn = open_db("torn");
    ASSERT_NE(torn, nullptr);
    // Row 3 was on disk but not committed, so it is undone in spite of the torn end of the
    // journal.
    EXPECT_EQ(rows(torn, "t", 1), (Rows{{1}}));
}

// Kept at file level because the hook is a plain function and has no other place to store what it
// sees.
std::vector<std::pair<int, std::string>> g_names;
void record_name(int kind, const char *name, const char *, FILE *)
{
    std::string n = name;
    // Drops the directory, which differs from run to run. Without a slash rfind gives npos, and
    // npos + 1 is 0, so the whole name is kept.
    g_names.emplace_back(kind, n.substr(n.rfind('/') + 1));
}

/* A created or dropped database's name is forced to disk before the call
 * returns; a journal left by an earlier file of the same name is removed
 * first, or its committed images would be carried out over the new file. */
TEST_F(QdbJournal, CreateAndDropForceTheDirectoryAndCreateTakesNoOldJournal)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 1), 0);
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    ASSERT_EQ(qdb_transaction_begin(db), 0);
    ASSERT_EQ(append(db, "t", IntRow({1})), 0);
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    // Taken before the detach, while the journal still looks as it does when a run stops without
    // closing.
    auto left = bytes_of("j1db");
    ASSERT_EQ(qdb_database_detach(db), 0);

    g_names.clear();
    qdb_io().record_name = record_name;
    ASSERT_EQ(qdb_database_drop("db", (dir + "/").c_str()), 0);
    // The order is checked too: the directory is forced after the removal, since forcing it
    // earlier would not cover the change.
    EXPECT_EQ(g_names, (std::vector<std::pair<int, std::string>>{{QDB_IO_REMOVE, "db"}, {QDB_IO_SYNC_DIR, "db"}}));
    EXPECT_FALSE(std::filesystem::exists(path("db")));

    /* the journal as a run that ended without closing left it */
    std::ofstream(path("j1db"), std::ios::binary)
        .write(reinterpret_cast<const char *>(left.data()), static_cast<std::streamsize>(left.size()));
    g_names.clear();
    ASSERT_EQ(qdb_database_create("db", (dir + "/").c_str()), 0);
    // The old journal goes before the directory is forced, so the one force covers both its
    // removal and the new name.
    EXPECT_EQ(g_names, (std::vector<std::pair<int, std::string>>{{QDB_IO_REMOVE, "j1db"}, {QDB_IO_SYNC_DIR, "db"}}));
    // Unhooked before the attach, whose file operations are not part of what is compared.
    qdb_io().record_name = nullptr;
    db = qdb_database_attach("db", (dir + "/").c_str());
    ASSERT_NE(db, nullptr);
    // The left journal holds a committed row for t; finding no t shows that nothing of it reached
    // the new file.
    EXPECT_EQ(qdb_table_lookup(db, "t"), nullptr);
    EXPECT_EQ(live_tables(db).size(), 5u);
}

} // namespace
