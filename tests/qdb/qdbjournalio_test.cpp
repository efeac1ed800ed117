/* The journal against its file: every commit, rollback and recovery forces
 * its writes to disk; a failed or short journal write is cut off again; a
 * torn last record left by a crash is dropped when the database opens. */
#include "store_fixture.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "qdbcode.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Rows = std::vector<std::vector<int32_t>>;

class QdbJournalIo : public QdbStoreTest {
  protected:
#ifndef _WIN32 /* no fork on Windows */
    /* Table t with rows 1 and 2 committed, then (in a child that ends
     * without committing, as a crash would) row 3 written to the file. */
    void crashed_run()
    {
        QDB_DB *db = open_db();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(make_int_table(db, "t", 1), 0);
        ASSERT_EQ(append(db, "t", IntRow({1})), 0);
        ASSERT_EQ(append(db, "t", IntRow({2})), 0);
        ASSERT_EQ(qdb_transaction_commit(db), 0);
        ASSERT_EQ(qdb_database_detach(db), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            QDB_DB *child = qdb_database_attach("db", (dir + "/").c_str());
            if (!child || qdb_transaction_begin(child) != 0 || append(child, "t", IntRow({3})) != 0 ||
                qdb_database_sync(child) != 0)
                ::_exit(2);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        qdb_store_reset();
    }
#endif

    void write_file(const std::string &name, const Bytes &bytes)
    {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    /* Walks the trailers back from the end: true when they chain down to
     * the header, each record starting with a known letter. */
    static bool trailers_chain(const Bytes &j)
    {
        long at = static_cast<long>(j.size());
        int records = 0;
        while (at > QDB_JOURNAL_HEADER) {
            long start = qdb_get32(&j[static_cast<size_t>(at - 4)]);
            if (start < QDB_JOURNAL_HEADER || start >= at - 4 ||
                std::string("BCRbcrAFIMDU").find(static_cast<char>(j[static_cast<size_t>(start)])) == std::string::npos)
                return false;
            at = start;
            ++records;
        }
        return at == QDB_JOURNAL_HEADER && records > 0;
    }
};

TEST_F(QdbJournalIo, CommitAndRollbackEachForceTheDatabaseAndTheirRecord)
{
    QDB_DB *db = open_db();
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(make_int_table(db, "t", 1), 0);
    ASSERT_EQ(append(db, "t", IntRow({1})), 0);
    long before = qdb_io().syncs;
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    EXPECT_EQ(qdb_io().syncs - before, 2);
    Bytes j = bytes_of("j1db");
    EXPECT_EQ(j[j.size() - 5], 'C');

    ASSERT_EQ(qdb_transaction_begin(db), 0);
    ASSERT_EQ(append(db, "t", IntRow({2})), 0);
    before = qdb_io().syncs;
    Bytes file_before = bytes_of("db");
    ASSERT_EQ(qdb_transaction_undo(db), 0);
    /* nothing of it reached the file: only the rollback record is forced */
    EXPECT_EQ(qdb_io().syncs - before, 1);
    EXPECT_EQ(bytes_of("db"), file_before);
    j = bytes_of("j1db");
    EXPECT_EQ(j[j.size() - 5], 'R');
    EXPECT_EQ(rows(db, "t", 1), (Rows{{1}}));

    /* statements are not forced */
    ASSERT_EQ(qdb_transaction_begin(db), 0);
    before = qdb_io().syncs;
    ASSERT_EQ(qdb_statement_begin(db), 0);
    ASSERT_EQ(append(db, "t", IntRow({3})), 0);
    ASSERT_EQ(qdb_statement_end(db), 0);
    EXPECT_EQ(qdb_io().syncs, before);
}

/* Not on Windows: it has no fork, and the crash is a forked copy of the
 * test ending without a commit. */
#ifndef _WIN32
TEST_F(QdbJournalIo, RecoveryForcesTheUndoneDatabaseAndItsRollbackRecord)
{
    crashed_run();
    Bytes crashed = bytes_of("j1db");
    QDB_DB *db = qdb_database_attach("db", (dir + "/").c_str());
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->read_only, 0);
    EXPECT_EQ(qdb_io().syncs, 2);
    EXPECT_EQ(rows(db, "t", 1), (Rows{{1}, {2}}));
    Bytes kept = bytes_of("j0db");
    ASSERT_EQ(kept.size(), crashed.size() + 5);
    EXPECT_EQ(kept[crashed.size()], 'R');
    EXPECT_TRUE(trailers_chain(kept));
}
#endif

TEST_F(QdbJournalIo, AFailedOrShortJournalWriteIsCutOffAndLaterRecordsChain)
{
    for (bool shorten : {false, true}) {
        SCOPED_TRACE(shorten ? "short write" : "failed write");
        qdb_store_reset();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        QDB_DB *db = open_db();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(make_int_table(db, "t", 1), 0);
        ASSERT_EQ(append(db, "t", IntRow({1})), 0);
        ASSERT_EQ(qdb_transaction_commit(db), 0);
        ASSERT_EQ(qdb_transaction_begin(db), 0);
        ASSERT_EQ(qdb_database_sync(db), 0);
        Bytes journal = bytes_of("j1db");
        Bytes file = bytes_of("db");

        /* the next write is the journal's gathered records, at the commit:
         * they are lost, so the transaction can only be rolled back */
        (shorten ? qdb_io().short_write : qdb_io().fail_write) = qdb_io().writes + 1;
        qdb_set_error(0);
        ASSERT_EQ(append(db, "t", IntRow({2})), 0);
        EXPECT_EQ(qdb_transaction_commit(db), -1);
        EXPECT_EQ(qdb_error(), QDB_ERR_FILE);
        EXPECT_EQ(bytes_of("j1db"), journal);
        EXPECT_EQ(qdb_transaction_commit(db), -1);
        EXPECT_EQ(bytes_of("db"), file);
        ASSERT_EQ(qdb_transaction_undo(db), 0);
        EXPECT_EQ(bytes_of("db"), file);
        ASSERT_EQ(qdb_transaction_begin(db), 0);

        ASSERT_EQ(append(db, "t", IntRow({3})), 0);
        ASSERT_EQ(qdb_transaction_commit(db), 0);
        EXPECT_TRUE(trailers_chain(bytes_of("j1db")));
        ASSERT_EQ(qdb_transaction_begin(db), 0);
        ASSERT_EQ(append(db, "t", IntRow({4})), 0);
        ASSERT_EQ(qdb_transaction_undo(db), 0);
        EXPECT_EQ(rows(db, "t", 1), (Rows{{1}, {3}}));
    }
}

/* Not on Windows: it has no fork, and the crash is a forked copy of the
 * test ending without a commit. */
#ifndef _WIN32
TEST_F(QdbJournalIo, ATornLastRecordIsDroppedAndTheOpenTransactionUndone)
{
    struct Case {
        const char *what;
        Bytes tail;
    } cases[] = {
        {"letter only", {'I'}},
        {"body cut short", {'I', 0, 0, 0x0c, 0x06, 0, 5, 0}},
        {"wrong trailer", {'c', 0, 0, 0, 9}},
        {"unknown letter", {'Z', 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qdb_store_reset();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        crashed_run();
        Bytes j = bytes_of("j1db");
        j.insert(j.end(), c.tail.begin(), c.tail.end());
        write_file("j1db", j);
        QDB_DB *db = qdb_database_attach("db", (dir + "/").c_str());
        ASSERT_NE(db, nullptr) << "error " << qdb_error();
        EXPECT_EQ(db->read_only, 0);
        EXPECT_EQ(rows(db, "t", 1), (Rows{{1}, {2}}));
        Bytes kept = bytes_of("j0db");
        EXPECT_EQ(kept.size(), j.size() - c.tail.size() + 5) << "the torn tail goes, an R takes its place";
        EXPECT_TRUE(trailers_chain(kept));
        ASSERT_EQ(qdb_transaction_begin(db), 0);
        ASSERT_EQ(append(db, "t", IntRow({5})), 0);
        ASSERT_EQ(qdb_transaction_commit(db), 0);
        ASSERT_EQ(qdb_database_detach(db), 0);
    }
}
#endif

/* Not on Windows: it has no fork, and the crash is a forked copy of the
 * test ending without a commit. */
#ifndef _WIN32
TEST_F(QdbJournalIo, AnImageBeyondTheFileIsNotWrittenAtOpen)
{
    crashed_run();
    Bytes j = bytes_of("j1db");
    size_t size = bytes_of("db").size();
    /* an insert record, whole and chained, whose row lies far past the end */
    Bytes record = {'I', 0, 0, 0, 0, 0, 4, 1, 2, 3, 4, 0, 0, 0, 0};
    qdb_put32(&record[1], 0x7FFF0006);
    qdb_put32(&record[11], static_cast<long>(j.size()));
    j.insert(j.end(), record.begin(), record.end());
    write_file("j1db", j);
    QDB_DB *db = qdb_database_attach("db", (dir + "/").c_str());
    if (db) {
        ASSERT_EQ(qdb_database_detach(db), 0);
    }
    EXPECT_EQ(bytes_of("db").size(), size);
}
#endif

} // namespace
