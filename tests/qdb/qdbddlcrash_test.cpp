/* CREATE TABLE and DROP TABLE ended at every write and sync they make, as a
 * crash would: after the recovery at the next open the table is whole or
 * gone, no page is in two places, and the database takes new work. */
/* Not on Windows: it has no fork, and each crash is a forked copy of the
 * test ended at a chosen write. */
#ifndef _WIN32
#include "store_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include "page_census.h"

namespace {

namespace fs = std::filesystem;

constexpr int STOPPED = 77;
constexpr int FINISHED = 0;

const std::vector<std::vector<int32_t>> T_ROWS = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
const std::vector<std::vector<int32_t>> X_ROWS = {{100, 1}, {101, 2}, {102, 3}};

class QdbDdlCrash : public QdbStoreTest {
  protected:
    std::string templ;

    /* The starting point: tables t and x with committed rows, closed. */
    void make_template()
    {
        templ = dir + "/template";
        fs::create_directory(templ);
        std::string saved = dir;
        dir = templ;
        QDB_DB *db = open_db();
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(make_int_table(db, "t", 2), 0);
        ASSERT_EQ(make_int_table(db, "x", 2), 0);
        for (auto &r : T_ROWS)
            ASSERT_EQ(append(db, "t", IntRow(r)), 0);
        for (auto &r : X_ROWS)
            ASSERT_EQ(append(db, "x", IntRow(r)), 0);
        ASSERT_EQ(qdb_transaction_commit(db), 0);
        ASSERT_EQ(qdb_database_detach(db), 0);
        dir = saved;
    }

    /* A copy of the template as run n's directory. */
    std::string fresh_copy(int n)
    {
        std::string run = dir + "/run" + std::to_string(n);
        fs::create_directory(run);
        for (auto &e : fs::directory_iterator(templ))
            fs::copy_file(e.path(), run + "/" + e.path().filename().string());
        return run;
    }

    /* Runs `ddl` in a child that ends just before its n-th write or sync;
     * the child's exit status. */
    template <class Ddl> int run_child(const std::string &run, long n, Ddl ddl)
    {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("TMP", run.c_str(), 1);
            QDB_DB *db = qdb_database_attach("db", (run + "/").c_str());
            if (!db || qdb_transaction_begin(db) != 0)
                ::_exit(2);
            qdb_io().stop = [] { ::_exit(STOPPED); };
            qdb_io().stop_at = qdb_io().events + n;
            if (ddl(db) != 0)
                ::_exit(3);
            ::_exit(FINISHED);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static bool has_table(QDB_DB *db, const char *name)
    {
        qdb_set_error(0);
        if (qdb_table_lookup(db, name))
            return true;
        EXPECT_EQ(qdb_error(), QDB_ERR_NO_TABLE) << name;
        return false;
    }

    /* After the recovery: the census, then new work in every table, then the
     * table `name` made again when it is gone, and a reopen. */
    void check_after(const std::string &run, const char *name, int columns, bool &exists)
    {
        std::string prefix = run + "/";
        QDB_DB *db = qdb_database_attach("db", prefix.c_str());
        ASSERT_NE(db, nullptr) << "error " << qdb_error();
        ASSERT_EQ(db->read_only, 0);
        ASSERT_EQ(qdb_database_sync(db), 0);
        std::ifstream in(prefix + "db", std::ios::binary);
        std::vector<unsigned char> f((std::istreambuf_iterator<char>(in)), {});
        PageCensus census = page_census(f);
        EXPECT_EQ(census.faults, std::vector<std::string>{});
        EXPECT_EQ(census.unowned(), 0) << "pages in no table and not free";

        exists = has_table(db, name);
        if (exists) {
            EXPECT_EQ(qdb_table_column_count(db, name), columns);
        }
        ASSERT_EQ(qdb_transaction_begin(db), 0);
        for (int32_t i = 0; i < 30; ++i)
            ASSERT_EQ(append(db, "t", IntRow({1000 + i, 0})), 0);
        EXPECT_EQ(rows(db, "t", 2).size(), T_ROWS.size() + 30);
        if (has_table(db, "x")) {
            EXPECT_EQ(rows(db, "x", 2), X_ROWS);
        }
        if (!exists) {
            EXPECT_EQ(make_int_table(db, name, columns), 0);
        }
        ASSERT_EQ(qdb_transaction_commit(db), 0);
        ASSERT_EQ(qdb_database_detach(db), 0);

        db = qdb_database_attach("db", prefix.c_str());
        ASSERT_NE(db, nullptr) << "error " << qdb_error();
        EXPECT_EQ(qdb_table_column_count(db, name), columns);
        EXPECT_EQ(rows(db, "t", 2).size(), T_ROWS.size() + 30);
        ASSERT_EQ(qdb_database_detach(db), 0);
        qdb_store_reset();
    }
};

TEST_F(QdbDdlCrash, DropTableEndedAtEveryWriteLeavesTheTableWholeOrGone)
{
    make_template();
    int whole = 0, gone = 0;
    long n = 1;
    for (;; ++n) {
        ASSERT_LT(n, 400) << "the drop never finished";
        std::string run = fresh_copy(static_cast<int>(n));
        int status = run_child(run, n, [](QDB_DB *db) { return qdb_table_drop_statement(db, "x"); });
        ASSERT_TRUE(status == STOPPED || status == FINISHED) << "status " << status << " at " << n;
        bool exists = false;
        SCOPED_TRACE("stopped before event " + std::to_string(n));
        check_after(run, "x", 2, exists);
        if (HasFatalFailure())
            return;
        if (status == FINISHED) {
            EXPECT_FALSE(exists);
            break;
        }
        (exists ? whole : gone) += 1;
    }
    EXPECT_GT(whole, 0);
    EXPECT_GT(gone, 0); /* a stop after the commit record */
}

TEST_F(QdbDdlCrash, CreateTableEndedAtEveryWriteLeavesTheTableWholeOrGone)
{
    make_template();
    int whole = 0, gone = 0;
    /* five columns: the column rows need a new page of their own */
    auto create = [](QDB_DB *db) {
        QDB_TREE tree{};
        tree.kind = QDB_S_CREATE_TABLE;
        std::snprintf(tree.create_table.name, QDB_NAME_SIZE, "y");
        std::vector<QDB_COLUMN> cols;
        for (int i = 0; i < 5; ++i)
            cols.push_back(qcol(("c" + std::to_string(i)).c_str(), QDB_T_INTEGER, 4));
        tree.create_table.column_count = 5;
        tree.create_table.columns = cols.data();
        if (qdb_table_create_statement(db, &tree) != 0)
            return -1;
        QDB_SCAN *scan = qdb_scan_open(db, "y", 0, nullptr);
        if (!scan)
            return -1;
        int r = qdb_table_append(scan, 5, IntRow({1, 2, 3, 4, 5}).data());
        qdb_scan_close(scan);
        return r == 0 ? qdb_transaction_commit(db) : -1;
    };
    for (long n = 1;; ++n) {
        ASSERT_LT(n, 400) << "the create never finished";
        std::string run = fresh_copy(static_cast<int>(n));
        int status = run_child(run, n, create);
        ASSERT_TRUE(status == STOPPED || status == FINISHED) << "status " << status << " at " << n;
        bool exists = false;
        SCOPED_TRACE("stopped before event " + std::to_string(n));
        check_after(run, "y", 5, exists);
        if (HasFatalFailure())
            return;
        if (status == FINISHED) {
            EXPECT_TRUE(exists);
            break;
        }
        (exists ? whole : gone) += 1;
    }
    EXPECT_GT(whole, 0);
    EXPECT_GT(gone, 0);
}

} // namespace

#endif
