/* Power loss: a forked run records every write and sync that reaches its
 * files. Then, for each sync, the machine is taken to stop there: the files
 * keep what earlier syncs forced plus a random part of the writes made since
 * (some of them torn, by 512-byte sectors). Each such state must open, pass
 * the page census and every page check, and hold every transaction whose
 * commit had returned and none that had not begun to commit. Deterministic
 * by seed. */
/* Not on Windows: the run is a forked copy of the test. */
#ifndef _WIN32
#include "store_fixture.h"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "page_census.h"

namespace {

enum Kind : unsigned char {
    WRITE = QDB_IO_WRITE,
    SYNC = QDB_IO_SYNC,
    ABOUT_TO_COMMIT = 3,
    COMMITTED = 4,
    BASE = 7, /* a file's contents when the recording starts */
};

enum { DATA = 0, JOURNAL = 1, FILES = 2 };

struct Event {
    Kind kind;
    int file = 0;
    long offset = 0;
    std::vector<unsigned char> bytes;
    int n = 0;
};

/* The recording child's side. */
int g_log = -1;
FILE *g_streams[FILES] = {};

void log_bytes(const void *p, size_t n)
{
    if (::write(g_log, p, n) != static_cast<ssize_t>(n))
        ::_exit(5);
}

void log_event(Kind kind, int file, long offset, const void *bytes, size_t count)
{
    unsigned char k = kind, f = static_cast<unsigned char>(file);
    int64_t at = offset, n = static_cast<int64_t>(count);
    log_bytes(&k, 1);
    log_bytes(&f, 1);
    log_bytes(&at, 8);
    log_bytes(&n, 8);
    if (bytes && count)
        log_bytes(bytes, count);
}

void recorder(int kind, FILE *stream, long offset, const void *bytes, size_t count)
{
    for (int f = 0; f < FILES; ++f)
        if (stream == g_streams[f])
            log_event(static_cast<Kind>(kind), f, offset, bytes, count);
}

constexpr int TRANSACTIONS = 7;
/* Losses drawn at each sync point. */
constexpr unsigned VARIANTS = 8;
/* Rows of transaction k: (k*1000+i, k); the fourth spans several pages. */
int rows_of(int k) { return k == 4 ? 300 : 20; }

std::map<int32_t, int32_t> model(int committed)
{
    std::map<int32_t, int32_t> rows;
    for (int k = 1; k <= committed; ++k)
        for (int i = 0; i < rows_of(k); ++i)
            rows[k * 1000 + i] = k < committed ? -k : k;
    return rows;
}

std::vector<unsigned char> file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

[[noreturn]] void run(const std::string &prefix, const std::string &name, const std::string &log)
{
    g_log = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QDB_DB *db = qdb_database_attach(name.c_str(), prefix.c_str());
    if (g_log < 0 || !db || qdb_io_sync(db->journal) != 0 || qdb_io_sync(db->file) != 0)
        ::_exit(2);
    g_streams[DATA] = db->file;
    g_streams[JOURNAL] = db->journal;
    for (int f = 0; f < FILES; ++f) {
        auto bytes = file_bytes(prefix + (f == DATA ? "" : "j1") + name);
        log_event(BASE, f, 0, bytes.data(), bytes.size());
    }
    qdb_io().record = recorder;
    if (qdb_transaction_begin(db) != 0)
        ::_exit(3);
    for (int32_t k = 1; k <= TRANSACTIONS; ++k) {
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
        for (int32_t i = 0; i < rows_of(k); ++i)
            if (qdb_table_append(scan, 2, IntRow({k * 1000 + i, k}).data()) != 0)
                ::_exit(3);
        IntRow r({0, 0});
        while (qdb_scan_next(scan, 2, r.data()) == 0)
            if (r.values[0] / 1000 == k - 1 && qdb_scan_update(scan, 2, IntRow({r.values[0], -(k - 1)}).data()) != 0)
                ::_exit(3);
        if (qdb_statement_end(db) != 0)
            ::_exit(3);
        /* a statement undone: its rows never count */
        if (k % 2 == 0) {
            if (qdb_statement_begin(db) != 0)
                ::_exit(3);
            for (int32_t i = 0; i < 5; ++i)
                if (qdb_table_append(scan, 2, IntRow({900000 + i, k}).data()) != 0)
                    ::_exit(3);
            if (qdb_statement_undo(db) != 0)
                ::_exit(3);
        }
        qdb_scan_close(scan);
        log_event(ABOUT_TO_COMMIT, 0, k, nullptr, 0);
        if (qdb_transaction_commit(db) != 0)
            ::_exit(3);
        log_event(COMMITTED, 0, k, nullptr, 0);
        if (qdb_transaction_begin(db) != 0)
            ::_exit(3);
    }
    ::_exit(0);
}

std::vector<Event> read_log(const std::string &log)
{
    std::vector<unsigned char> b = file_bytes(log);
    std::vector<Event> events;
    for (size_t at = 0; at + 18 <= b.size();) {
        Event e;
        e.kind = static_cast<Kind>(b[at]);
        e.file = b[at + 1];
        int64_t offset = 0, n = 0;
        std::memcpy(&offset, &b[at + 2], 8);
        std::memcpy(&n, &b[at + 10], 8);
        at += 18;
        e.offset = static_cast<long>(offset);
        e.n = static_cast<int>(offset);
        if (e.kind == WRITE || e.kind == BASE) {
            e.bytes.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + static_cast<size_t>(n)));
            at += static_cast<size_t>(n);
        }
        events.push_back(std::move(e));
    }
    return events;
}

void apply(std::vector<unsigned char> &file, long offset, const std::vector<unsigned char> &bytes, size_t from,
           size_t to)
{
    size_t end = static_cast<size_t>(offset) + to;
    if (file.size() < end)
        file.resize(end, 0);
    std::memcpy(&file[static_cast<size_t>(offset) + from], bytes.data() + from, to - from);
}

/* The files as a power loss at event `stop` leaves them. */
std::vector<std::vector<unsigned char>> after_loss(const std::vector<Event> &events, size_t stop, std::mt19937 &rng)
{
    std::vector<std::vector<unsigned char>> durable(FILES);
    std::vector<std::vector<const Event *>> pending(FILES);
    for (size_t i = 0; i < stop && i < events.size(); ++i) {
        const Event &e = events[i];
        if (e.kind == BASE)
            durable[static_cast<size_t>(e.file)] = e.bytes;
        else if (e.kind == WRITE)
            pending[static_cast<size_t>(e.file)].push_back(&e);
        else if (e.kind == SYNC) {
            for (const Event *w : pending[static_cast<size_t>(e.file)])
                apply(durable[static_cast<size_t>(e.file)], w->offset, w->bytes, 0, w->bytes.size());
            pending[static_cast<size_t>(e.file)].clear();
        }
    }
    /* of what was not forced: a random part, some writes torn by sectors */
    for (int f = 0; f < FILES; ++f)
        for (const Event *w : pending[static_cast<size_t>(f)]) {
            if (rng() % 2)
                continue;
            if (rng() % 4 != 0) {
                apply(durable[static_cast<size_t>(f)], w->offset, w->bytes, 0, w->bytes.size());
                continue;
            }
            for (size_t s = 0; s < w->bytes.size(); s += 512)
                if (rng() % 2)
                    apply(durable[static_cast<size_t>(f)], w->offset, w->bytes, s,
                          s + 512 < w->bytes.size() ? s + 512 : w->bytes.size());
        }
    return durable;
}

int count_before(const std::vector<Event> &events, size_t stop, Kind kind)
{
    int n = 0;
    for (size_t i = 0; i < stop && i < events.size(); ++i)
        n += events[i].kind == kind;
    return n;
}

class QdbPowerLoss : public QdbStoreTest {};

TEST_F(QdbPowerLoss, EveryLossKeepsTheCommittedTransactionsAndNoOther)
{
    QDB_DB *db = open_db("pl");
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(make_int_table(db, "t", 2), 0);
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    ASSERT_EQ(qdb_database_detach(db), 0);
    qdb_store_reset();

    std::string log = path("log");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        run(dir + "/", "pl", log);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::vector<Event> events = read_log(log);

    std::vector<size_t> stops;
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].kind == SYNC)
            stops.push_back(i);
    stops.push_back(events.size());
    /* two syncs per commit, one for the empty commits of CREATE TABLE */
    ASSERT_GE(stops.size(), static_cast<size_t>(2 * TRANSACTIONS));

    std::string loss_dir = dir + "/loss";
    int checked = 0;
    for (size_t stop : stops)
        for (unsigned variant = 0; variant < VARIANTS; ++variant) {
            SCOPED_TRACE("loss at event " + std::to_string(stop) + " of " + std::to_string(events.size()) +
                         ", variant " + std::to_string(variant));
            std::mt19937 rng(static_cast<unsigned>(stop * 7 + variant));
            auto files = after_loss(events, stop, rng);
            std::filesystem::remove_all(loss_dir);
            std::filesystem::create_directory(loss_dir);
            for (int f = 0; f < FILES; ++f)
                std::ofstream(loss_dir + (f == DATA ? "/pl" : "/j1pl"), std::ios::binary)
                    .write(reinterpret_cast<const char *>(files[static_cast<size_t>(f)].data()),
                           static_cast<std::streamsize>(files[static_cast<size_t>(f)].size()));
            qdb_store_reset();
            qdb_state_reset();

            QDB_DB *opened = qdb_database_attach("pl", (loss_dir + "/").c_str());
            ASSERT_NE(opened, nullptr) << "error " << qdb_error() << " " << qdb_error_about(qdb_error());
            ASSERT_EQ(opened->read_only, 0);
            std::map<int32_t, int32_t> found;
            for (auto &row : rows(opened, "t", 2))
                found[row[0]] = row[1];
            int low = count_before(events, stop, COMMITTED), high = count_before(events, stop, ABOUT_TO_COMMIT);
            int committed = -1;
            for (int c = low; c <= high && committed < 0; ++c)
                if (found == model(c))
                    committed = c;
            EXPECT_GE(committed, 0) << found.size() << " rows; committed " << low << ", committing " << high;
            /* a new table belongs to the transaction it was made in */
            std::vector<std::string> tables = live_tables(opened);
            for (int k = 3; k <= TRANSACTIONS; k += 3) {
                bool there = std::find(tables.begin(), tables.end(), "x" + std::to_string(k)) != tables.end();
                EXPECT_EQ(there, k <= committed) << "x" << k << ", committed " << committed;
                if (there) {
                    EXPECT_EQ(rows(opened, ("x" + std::to_string(k)).c_str(), 0).size(), 0u);
                }
            }
            ASSERT_EQ(qdb_database_detach(opened), 0);
            PageCensus census = page_census(bytes_of("loss/pl"));
            EXPECT_TRUE(census.faults.empty()) << census.faults.front();
            ++checked;
        }
    EXPECT_EQ(checked, static_cast<int>(VARIANTS * stops.size()));
}

} // namespace

#endif
