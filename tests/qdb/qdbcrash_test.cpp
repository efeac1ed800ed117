/* Crash test: a child process inserts and updates inside transactions and
 * is killed with SIGKILL at random points; the database must then open with
 * every committed change and none of the rest, and a consistent catalog. */
/* Not on Windows: it has no fork, and the crash is a forked copy of the
 * test killed mid-transaction. */
#ifndef _WIN32
#include "store_fixture.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Message {
    int32_t kind; /* 1 about to commit transaction n, 2 committed it */
    int32_t n;
};

constexpr int ROWS_PER_TRANSACTION = 20;

void say(int fd, int32_t kind, int32_t n)
{
    Message m{kind, n};
    if (::write(fd, &m, sizeof m) != static_cast<ssize_t>(sizeof m))
        ::_exit(4);
}

/* Transaction k: (every third) a new table x<k>, then 20 rows (k*100+i, k)
 * and the rows of transaction k-1 set to -(k-1). */
[[noreturn]] void child(const std::string &prefix, const std::string &name, int fd, int stop_after)
{
    QDB_DB *db = qdb_database_attach(name.c_str(), prefix.c_str());
    if (!db || qdb_transaction_begin(db) != 0)
        ::_exit(2);
    for (int32_t k = 1;; ++k) {
        if (k % 3 == 0) {
            QDB_TREE tree{};
            tree.kind = QDB_S_CREATE_TABLE;
            std::snprintf(tree.create_table.name, QDB_NAME_SIZE, "x%d", k);
            QDB_COLUMN cols[2] = {qcol("a", QDB_T_INTEGER), qcol("b", QDB_T_CHAR, 40)};
            tree.create_table.column_count = 2;
            tree.create_table.columns = cols;
            if (qdb_table_create_statement(db, &tree) != 0)
                ::_exit(3);
        }
        if (qdb_statement_begin(db) != 0)
            ::_exit(3);
        QDB_SCAN *scan = qdb_scan_open(db, "t", 0, nullptr);
        if (!scan)
            ::_exit(3);
        for (int32_t i = 0; i < ROWS_PER_TRANSACTION; ++i)
            if (qdb_table_append(scan, 2, IntRow({k * 100 + i, k}).data()) != 0)
                ::_exit(3);
        IntRow r({0, 0});
        while (qdb_scan_next(scan, 2, r.data()) == 0)
            if (r.values[0] / 100 == k - 1 && qdb_scan_update(scan, 2, IntRow({r.values[0], -(k - 1)}).data()) != 0)
                ::_exit(3);
        qdb_scan_close(scan);
        if (qdb_statement_end(db) != 0)
            ::_exit(3);
        say(fd, 1, k);
        if (qdb_transaction_commit(db) != 0)
            ::_exit(3);
        say(fd, 2, k);
        if (qdb_transaction_begin(db) != 0)
            ::_exit(3);
        if (k == stop_after)
            for (;;)
                ::pause();
    }
}

/* The rows that transactions 1..K leave. */
std::map<int32_t, int32_t> model(int32_t committed)
{
    std::map<int32_t, int32_t> rows;
    for (int32_t k = 1; k <= committed; ++k)
        for (int32_t i = 0; i < ROWS_PER_TRANSACTION; ++i)
            rows[k * 100 + i] = k < committed ? -k : k;
    return rows;
}

class QdbCrash : public QdbStoreTest {};

TEST_F(QdbCrash, KilledRunsKeepExactlyTheirCommittedWork)
{
    std::mt19937 rng(20261214);
    const int runs = 12;
    int partial = 0;
    for (int run = 0; run <= runs; ++run) {
        const bool after_commit = run == runs;
        std::string name = "crash" + std::to_string(run);
        QDB_DB *db = open_db(name);
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(make_int_table(db, "t", 2), 0);
        ASSERT_EQ(qdb_transaction_commit(db), 0);
        qdb_store_reset();

        int pipe_fd[2];
        ASSERT_EQ(::pipe(pipe_fd), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(pipe_fd[0]);
            child(dir + "/", name, pipe_fd[1], after_commit ? 3 : -1);
        }
        ::close(pipe_fd[1]);
        std::vector<Message> messages;
        if (after_commit) {
            Message m{};
            while (::read(pipe_fd[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m)) {
                messages.push_back(m);
                if (m.kind == 2 && m.n == 3)
                    break;
            }
        } else {
            ::usleep(static_cast<useconds_t>(2000 + rng() % 60000));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;
        Message m{};
        while (::read(pipe_fd[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m))
            messages.push_back(m);
        ::close(pipe_fd[0]);

        int32_t done = 0, about = 0;
        for (const Message &msg : messages)
            (msg.kind == 2 ? done : about) = std::max(msg.kind == 2 ? done : about, msg.n);

        db = qdb_database_attach(name.c_str(), (dir + "/").c_str());
        ASSERT_NE(db, nullptr) << "run " << run << " error " << qdb_error();
        ASSERT_EQ(db->read_only, 0);
        std::map<int32_t, int32_t> found;
        for (auto &row : rows(db, "t", 2))
            found[row[0]] = row[1];
        /* killed between "about to commit" and "committed": either is right */
        int32_t committed = found == model(done) ? done : about > done && found == model(about) ? about : -1;
        ASSERT_NE(committed, -1) << "run " << run << ": " << found.size() << " rows after commit " << done;
        if (after_commit) {
            EXPECT_EQ(committed, 3);
        }
        partial += found.size() != 0;
        /* the catalog: each table there with its columns, the rolled-back ones gone */
        std::vector<std::string> tables = live_tables(db);
        for (const std::string &table : tables)
            EXPECT_GE(qdb_table_column_count(db, table.c_str()), 1) << table;
        for (int32_t k = 3; k <= committed + 3; k += 3) {
            bool there = std::find(tables.begin(), tables.end(), "x" + std::to_string(k)) != tables.end();
            EXPECT_EQ(there, k <= committed) << "run " << run << " table x" << k;
        }
        /* and it takes new work */
        ASSERT_EQ(qdb_transaction_begin(db), 0);
        ASSERT_EQ(append(db, "t", IntRow({1, 1})), 0);
        ASSERT_EQ(qdb_transaction_commit(db), 0);
        qdb_store_reset();
    }
    EXPECT_GT(partial, 0);
}

} // namespace

#endif
