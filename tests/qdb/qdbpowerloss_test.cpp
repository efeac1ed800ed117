/* Power loss: a forked run records every write and sync that reaches its
 * files, and every change of a name in their directory. Then, for each sync,
 * the machine is taken to stop there: the files keep what earlier syncs
 * forced plus a part of the writes made since, and the directory what its
 * last force made lasting plus a part of the name changes since. The parts
 * are drawn at random (writes lost, torn by 512-byte sectors) and, for
 * every sector the writes since the last sync reach, that sector alone lost
 * and the writes cut off there. Each such state must open, pass the page
 * census, and hold every transaction whose commit had returned and none
 * that had not begun to commit. Deterministic by seed. */
/* Not on Windows: the run is a forked copy of the test. */
#ifndef _WIN32
#include "store_fixture.h"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qdbcode.h"
#include "page_census.h"

namespace {

enum Kind : unsigned char {
    WRITE = QDB_IO_WRITE,
    SYNC = QDB_IO_SYNC,
    CREATE = QDB_IO_CREATE,
    REMOVE = QDB_IO_REMOVE,
    RENAME = QDB_IO_RENAME,
    SYNC_DIR = QDB_IO_SYNC_DIR,
    BASE = 7, /* a file's contents when the recording starts, and its name */
    ABOUT_TO_COMMIT = 8,
    COMMITTED = 9,
    ABOUT_TO_PREPARE = 10,
    PREPARED = 11,
};

/* The names in the directory; files are told apart by their inode. */
enum Name { DB, J0, J1, J2, NAMES };
const char *const NAME_TEXT[NAMES] = {"pl", "j0pl", "j1pl", "j2pl"};

struct Event {
    Kind kind;
    int file = 0;    /* a file's number; for name changes the name */
    long offset = 0; /* for a rename the new name, a creation the file */
    std::vector<unsigned char> bytes;
};

/* The recording child's side. */
int g_log = -1;
std::vector<ino_t> g_inodes; /* file number -> inode */

void log_bytes(const void *p, size_t n)
{
    if (::write(g_log, p, n) != static_cast<ssize_t>(n))
        ::_exit(5);
}

void log_event(Kind kind, int file, long offset, const void *bytes, size_t count)
{
    if (g_log < 0)
        return;
    unsigned char k = kind, f = static_cast<unsigned char>(file);
    int64_t at = offset, n = static_cast<int64_t>(count);
    log_bytes(&k, 1);
    log_bytes(&f, 1);
    log_bytes(&at, 8);
    log_bytes(&n, 8);
    if (bytes && count)
        log_bytes(bytes, count);
}

int file_number(ino_t inode)
{
    for (size_t i = 0; i < g_inodes.size(); ++i)
        if (g_inodes[i] == inode)
            return static_cast<int>(i);
    g_inodes.push_back(inode);
    return static_cast<int>(g_inodes.size() - 1);
}

int file_number(FILE *stream)
{
    struct stat st;
    return ::fstat(::fileno(stream), &st) == 0 ? file_number(st.st_ino) : -1;
}

void recorder(int kind, FILE *stream, long offset, const void *bytes, size_t count)
{
    int f = file_number(stream);
    if (f >= 0)
        log_event(static_cast<Kind>(kind), f, offset, bytes, count);
}

int name_of(const char *path)
{
    std::string p = path;
    for (int n = 0; n < NAMES; ++n)
        if (p.size() >= std::strlen(NAME_TEXT[n]) + 1 && p.substr(p.size() - std::strlen(NAME_TEXT[n]) - 1) ==
                                                             std::string("/") + NAME_TEXT[n])
            return n;
    return -1;
}

/* A new file is a new number, though the system may give it the inode of
 * a file just removed. */
int new_file_number(FILE *stream)
{
    struct stat st;
    if (::fstat(::fileno(stream), &st) != 0)
        return -1;
    for (ino_t &inode : g_inodes)
        if (inode == st.st_ino)
            inode = 0;
    g_inodes.push_back(st.st_ino);
    return static_cast<int>(g_inodes.size() - 1);
}

void name_recorder(int kind, const char *name, const char *to, FILE *stream)
{
    long second = kind == RENAME ? name_of(to) : kind == CREATE ? new_file_number(stream) : 0;
    log_event(static_cast<Kind>(kind), name_of(name), second, nullptr, 0);
}

std::vector<unsigned char> file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

constexpr int TRANSACTIONS = 7;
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

/* Transaction k: (every third) a new table x<k>, the rows of k, those of
 * k-1 negated, and (every second) a statement undone; committed, or
 * prepared as "x<k>" and left so. */
bool transaction(QDB_DB *db, int32_t k, bool prepare = false)
{
    if (k % 3 == 0) {
        QDB_TREE tree{};
        tree.kind = QDB_S_CREATE_TABLE;
        std::snprintf(tree.create_table.name, QDB_NAME_SIZE, "x%d", k);
        QDB_COLUMN cols[2] = {qcol("a", QDB_T_INTEGER), qcol("b", QDB_T_CHAR, 40)};
        tree.create_table.column_count = 2;
        tree.create_table.columns = cols;
        if (qdb_table_create_statement(db, &tree) != 0)
            return false;
    }
    if (qdb_statement_begin(db) != 0)
        return false;
    QDB_SCAN *scan = qdb_scan_open(db, "t", 0, nullptr);
    if (!scan)
        return false;
    for (int32_t i = 0; i < rows_of(k); ++i)
        if (qdb_table_append(scan, 2, IntRow({k * 1000 + i, k}).data()) != 0)
            return false;
    IntRow r({0, 0});
    while (qdb_scan_next(scan, 2, r.data()) == 0)
        if (r.values[0] / 1000 == k - 1 && qdb_scan_update(scan, 2, IntRow({r.values[0], -(k - 1)}).data()) != 0)
            return false;
    if (qdb_statement_end(db) != 0)
        return false;
    if (k % 2 == 0) {
        if (qdb_statement_begin(db) != 0)
            return false;
        for (int32_t i = 0; i < 5; ++i)
            if (qdb_table_append(scan, 2, IntRow({900000 + i, k}).data()) != 0)
                return false;
        if (qdb_statement_undo(db) != 0)
            return false;
    }
    qdb_scan_close(scan);
    if (prepare) {
        log_event(ABOUT_TO_PREPARE, 0, k, nullptr, 0);
        if (qdb_transaction_prepare(db, ("x" + std::to_string(k)).c_str()) != 0)
            return false;
        log_event(PREPARED, 0, k, nullptr, 0);
        return true;
    }
    log_event(ABOUT_TO_COMMIT, 0, k, nullptr, 0);
    if (qdb_transaction_commit(db) != 0)
        return false;
    log_event(COMMITTED, 0, k, nullptr, 0);
    return qdb_transaction_begin(db) == 0;
}

/* Opens the database and runs transactions first..last, then ends without
 * closing it. With a log, the opening and all after it is recorded. A
 * transaction the opening finds prepared ("x<k>") is committed first; with
 * `prepare_last` the last one is prepared, not committed. */
[[noreturn]] void run(const std::string &prefix, int first, int last, const std::string &log,
                      bool prepare_last = false)
{
    if (!log.empty()) {
        g_log = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (g_log < 0)
            ::_exit(2);
        for (int n = 0; n < NAMES; ++n) {
            struct stat st;
            std::string path = prefix + NAME_TEXT[n];
            if (::stat(path.c_str(), &st) != 0)
                continue;
            auto bytes = file_bytes(path);
            log_event(BASE, file_number(st.st_ino), n, bytes.data(), bytes.size());
        }
        qdb_io().record = recorder;
        qdb_io().record_name = name_recorder;
    }
    QDB_DB *db = qdb_database_attach("pl", prefix.c_str());
    if (!db)
        ::_exit(2);
    if (db->prepared[0]) {
        int k = std::atoi(db->prepared + 1);
        log_event(ABOUT_TO_COMMIT, 0, k, nullptr, 0);
        if (qdb_transaction_commit_prepared(db) != 0)
            ::_exit(2);
        log_event(COMMITTED, 0, k, nullptr, 0);
    }
    if (qdb_transaction_begin(db) != 0)
        ::_exit(2);
    for (int32_t k = first; k <= last; ++k)
        if (!transaction(db, k, prepare_last && k == last))
            ::_exit(3);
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
        e.bytes.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + static_cast<size_t>(n)));
        at += static_cast<size_t>(n);
        events.push_back(std::move(e));
    }
    return events;
}

/* The bytes of a write that fall in [from, to) of the file, applied. */
void apply(std::vector<unsigned char> &file, const Event &w, long from, long to)
{
    long end = w.offset + static_cast<long>(w.bytes.size());
    from = std::max(from, w.offset);
    to = std::min(to, end);
    if (from >= to)
        return;
    if (file.size() < static_cast<size_t>(to))
        file.resize(static_cast<size_t>(to), 0);
    std::memcpy(&file[static_cast<size_t>(from)], &w.bytes[static_cast<size_t>(from - w.offset)],
                static_cast<size_t>(to - from));
}

constexpr long SECTOR = 512;
constexpr long WHOLE = 1L << 40;

/* What a loss keeps of the writes and name changes not yet forced. */
struct Loss {
    enum Way { RANDOM, LOSE_SECTOR, CUT_AT_SECTOR, NAMES_ONLY } way = RANDOM;
    size_t write = 0; /* the pending write (in order) the sector is in */
    long sector = 0;  /* its sector, as a file offset */
    size_t names = 0; /* pending name changes kept, in order (NAMES_ONLY) */
    unsigned seed = 0;
};

/* The directory and files as a loss at event `stop` leaves them, by name. */
std::vector<std::vector<unsigned char>> after_loss(const std::vector<Event> &events, size_t stop, const Loss &loss)
{
    std::map<int, std::vector<unsigned char>> durable;
    std::map<int, std::vector<const Event *>> pending;
    std::vector<const Event *> pending_order, pending_names;
    int named[NAMES] = {-1, -1, -1, -1};
    for (size_t i = 0; i < stop && i < events.size(); ++i) {
        const Event &e = events[i];
        if (e.kind == BASE) {
            durable[e.file] = e.bytes;
            named[e.offset] = e.file;
        } else if (e.kind == WRITE) {
            pending[e.file].push_back(&e);
            pending_order.push_back(&e);
        } else if (e.kind == SYNC) {
            for (const Event *w : pending[e.file])
                apply(durable[e.file], *w, 0, WHOLE);
            pending[e.file].clear();
            pending_order.erase(std::remove_if(pending_order.begin(), pending_order.end(),
                                               [&](const Event *w) { return w->file == e.file; }),
                                pending_order.end());
        } else if (e.kind == CREATE || e.kind == REMOVE || e.kind == RENAME) {
            pending_names.push_back(&e);
        } else if (e.kind == SYNC_DIR) {
            for (const Event *n : pending_names) {
                if (n->kind == CREATE)
                    named[n->file] = static_cast<int>(n->offset);
                else if (n->kind == REMOVE)
                    named[n->file] = -1;
                else {
                    named[n->offset] = named[n->file];
                    named[n->file] = -1;
                }
            }
            pending_names.clear();
        }
    }
    std::mt19937 rng(loss.seed);
    size_t keep_names = pending_names.size();
    if (loss.way == Loss::RANDOM)
        keep_names = rng() % (pending_names.size() + 1);
    else if (loss.way == Loss::NAMES_ONLY)
        keep_names = loss.names;
    for (size_t i = 0; i < keep_names; ++i) {
        const Event *n = pending_names[i];
        if (n->kind == CREATE)
            named[n->file] = static_cast<int>(n->offset);
        else if (n->kind == REMOVE)
            named[n->file] = -1;
        else {
            named[n->offset] = named[n->file];
            named[n->file] = -1;
        }
    }
    for (size_t i = 0; i < pending_order.size(); ++i) {
        const Event &w = *pending_order[i];
        std::vector<unsigned char> &file = durable[w.file];
        switch (loss.way) {
        case Loss::NAMES_ONLY:
            apply(file, w, 0, WHOLE);
            break;
        case Loss::LOSE_SECTOR:
            apply(file, w, 0, i == loss.write ? loss.sector : WHOLE);
            if (i == loss.write)
                apply(file, w, loss.sector + SECTOR, WHOLE);
            break;
        case Loss::CUT_AT_SECTOR:
            if (i < loss.write)
                apply(file, w, 0, WHOLE);
            else if (i == loss.write)
                apply(file, w, 0, loss.sector);
            break;
        case Loss::RANDOM:
            if (rng() % 2)
                break;
            if (rng() % 4 != 0) {
                apply(file, w, 0, WHOLE);
                break;
            }
            for (long s = w.offset / SECTOR * SECTOR; s < w.offset + static_cast<long>(w.bytes.size()); s += SECTOR)
                if (rng() % 2)
                    apply(file, w, s, s + SECTOR);
            break;
        }
    }
    std::vector<std::vector<unsigned char>> files(NAMES);
    for (int n = 0; n < NAMES; ++n)
        if (named[n] >= 0)
            files[static_cast<size_t>(n)] = durable[named[n]];
        else
            files[static_cast<size_t>(n)] = {'-'}; /* marks a missing name */
    return files;
}

/* Every loss to try at event `stop`: random ones, then each sector that the
 * writes the sync at `stop` forces reach (at the end: all writes not
 * forced), lost alone and cut at, then each part of the name changes since
 * the directory's last force. */
std::vector<Loss> losses_at(const std::vector<Event> &events, size_t stop, unsigned randoms)
{
    std::vector<Loss> out;
    for (unsigned v = 0; v < randoms; ++v) {
        Loss l;
        l.seed = static_cast<unsigned>(stop * 7 + v);
        out.push_back(l);
    }
    std::map<int, std::vector<size_t>> pending;
    std::vector<size_t> order;
    size_t names = 0;
    for (size_t i = 0; i < stop && i < events.size(); ++i) {
        const Event &e = events[i];
        if (e.kind == WRITE)
            order.push_back(i);
        else if (e.kind == SYNC)
            order.erase(std::remove_if(order.begin(), order.end(), [&](size_t w) { return events[w].file == e.file; }),
                        order.end());
        else if (e.kind == CREATE || e.kind == REMOVE || e.kind == RENAME)
            ++names;
        else if (e.kind == SYNC_DIR)
            names = 0;
    }
    bool end = stop >= events.size();
    for (size_t i = 0; i < order.size(); ++i) {
        const Event &w = events[order[i]];
        if (!end && (events[stop].kind != SYNC || w.file != events[stop].file))
            continue;
        for (long s = w.offset / SECTOR * SECTOR; s < w.offset + static_cast<long>(w.bytes.size()); s += SECTOR) {
            Loss lose;
            lose.way = Loss::LOSE_SECTOR;
            lose.write = i;
            lose.sector = s;
            out.push_back(lose);
            Loss cut = lose;
            cut.way = Loss::CUT_AT_SECTOR;
            out.push_back(cut);
        }
    }
    for (size_t n = 0; n < names; ++n) {
        Loss l;
        l.way = Loss::NAMES_ONLY;
        l.names = n;
        out.push_back(l);
    }
    return out;
}

/* The events up to `stop`, short: kind, file, offset and size. */
std::string describe(const std::vector<Event> &events, size_t stop)
{
    std::string out;
    for (size_t i = 0; i < stop && i < events.size(); ++i)
        out += " " + std::to_string(events[i].kind) + ":" + std::to_string(events[i].file) + "@" +
               std::to_string(events[i].offset) + "+" + std::to_string(events[i].bytes.size());
    return out;
}

int count_before(const std::vector<Event> &events, size_t stop, Kind kind)
{
    int n = 0;
    for (size_t i = 0; i < stop && i < events.size(); ++i)
        n += events[i].kind == kind;
    return n;
}

class QdbPowerLoss : public QdbStoreTest {
  protected:
    /* The database with its table, closed. */
    void make_database()
    {
        QDB_DB *db = open_db("pl");
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(make_int_table(db, "t", 2), 0);
        ASSERT_EQ(qdb_transaction_commit(db), 0);
        ASSERT_EQ(qdb_database_detach(db), 0);
        qdb_store_reset();
    }

    void run_child(int first, int last, const std::string &log, bool prepare_last = false)
    {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            run(dir + "/", first, last, log, prepare_last);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    /* Tries every loss at every sync of the recorded run; `before` is the
     * count of transactions committed before the recording began, and
     * `prepared` the transaction the run prepares or (`found_prepared`)
     * finds prepared, 0 none. The number of states checked. */
    int check_losses(const std::vector<Event> &events, int before, unsigned randoms, int prepared = 0,
                     bool found_prepared = false)
    {
        std::vector<size_t> stops;
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i].kind == SYNC || events[i].kind == SYNC_DIR)
                stops.push_back(i);
        stops.push_back(events.size());
        std::string loss_dir = dir + "/loss";
        int checked = 0;
        for (size_t stop : stops) {
            std::vector<Loss> losses = losses_at(events, stop, randoms);
            for (size_t v = 0; v < losses.size(); ++v) {
                SCOPED_TRACE("loss at event " + std::to_string(stop) + " of " + std::to_string(events.size()) +
                             ", way " + std::to_string(losses[v].way) + " write " + std::to_string(losses[v].write) +
                             " sector " + std::to_string(losses[v].sector) + ", variant " + std::to_string(v) +
                             "; events" + describe(events, stop));
                auto files = after_loss(events, stop, losses[v]);
                std::filesystem::remove_all(loss_dir);
                std::filesystem::create_directory(loss_dir);
                for (int n = 0; n < NAMES; ++n) {
                    auto &f = files[static_cast<size_t>(n)];
                    if (f.size() == 1 && f[0] == '-')
                        continue;
                    std::ofstream(loss_dir + "/" + NAME_TEXT[n], std::ios::binary)
                        .write(reinterpret_cast<const char *>(f.data()), static_cast<std::streamsize>(f.size()));
                }
                if (prepared)
                    check_prepared_state(loss_dir, before + count_before(events, stop, COMMITTED),
                                         before + count_before(events, stop, ABOUT_TO_COMMIT), prepared,
                                         found_prepared || count_before(events, stop, ABOUT_TO_PREPARE) > 0,
                                         found_prepared || count_before(events, stop, PREPARED) > 0);
                else
                    check_state(loss_dir, before + count_before(events, stop, COMMITTED),
                                before + count_before(events, stop, ABOUT_TO_COMMIT));
                if (HasFatalFailure())
                    return checked;
                ++checked;
            }
        }
        return checked;
    }

    /* With transaction k prepared, or about to be: the database in `where`
     * holds it prepared as "x<k>" (its rows in the file: those of 1..k),
     * and its undo leaves 1..k-1; or it holds 1..c for a c in [low, high],
     * c < k only while the prepare had not returned and c >= k only once
     * the prepared transaction's commit had begun. The undone or committed
     * state survives another opening. */
    void check_prepared_state(const std::string &where, int low, int high, int k, bool preparing, bool prepared)
    {
        qdb_store_reset();
        qdb_state_reset();
        QDB_DB *opened = qdb_database_attach("pl", (where + "/").c_str());
        ASSERT_NE(opened, nullptr) << "error " << qdb_error() << " " << qdb_error_about(qdb_error());
        ASSERT_EQ(opened->read_only, 0);
        std::map<int32_t, int32_t> found;
        for (auto &row : rows(opened, "t", 2))
            found[row[0]] = row[1];
        if (opened->prepared[0]) {
            EXPECT_STREQ(opened->prepared, ("x" + std::to_string(k)).c_str());
            EXPECT_TRUE(preparing) << "prepared before its prepare began";
            EXPECT_LT(low, k) << "still prepared after its commit returned";
            EXPECT_TRUE(found == model(k)) << found.size() << " rows in the prepared state";
            ASSERT_EQ(qdb_transaction_undo_prepared(opened), 0) << qdb_error_about(qdb_error());
            found.clear();
            for (auto &row : rows(opened, "t", 2))
                found[row[0]] = row[1];
            EXPECT_TRUE(found == model(k - 1)) << found.size() << " rows after the undo";
            ASSERT_EQ(qdb_database_detach(opened), 0);
            qdb_store_reset();
            opened = qdb_database_attach("pl", (where + "/").c_str());
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(opened->prepared[0], 0);
            found.clear();
            for (auto &row : rows(opened, "t", 2))
                found[row[0]] = row[1];
            EXPECT_TRUE(found == model(k - 1)) << found.size() << " rows after the undo and another opening";
        } else {
            int committed = -1;
            for (int c = low; c <= high && committed < 0; ++c)
                if (found == model(c))
                    committed = c;
            EXPECT_GE(committed, 0) << found.size() << " rows; committed " << low << ", committing " << high;
            if (committed >= 0 && committed < k) {
                EXPECT_FALSE(prepared) << "the prepared transaction was lost";
            }
        }
        ASSERT_EQ(qdb_database_detach(opened), 0);
        PageCensus census = page_census(file_bytes(where + "/pl"));
        EXPECT_TRUE(census.faults.empty()) << census.faults.front();
    }

    /* The database in `where` holds transactions 1..c for a c in [low, high]. */
    void check_state(const std::string &where, int low, int high)
    {
        qdb_store_reset();
        qdb_state_reset();
        QDB_DB *opened = qdb_database_attach("pl", (where + "/").c_str());
        ASSERT_NE(opened, nullptr) << "error " << qdb_error() << " " << qdb_error_about(qdb_error());
        ASSERT_EQ(opened->read_only, 0);
        std::map<int32_t, int32_t> found;
        for (auto &row : rows(opened, "t", 2))
            found[row[0]] = row[1];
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
        PageCensus census = page_census(file_bytes(where + "/pl"));
        EXPECT_TRUE(census.faults.empty()) << census.faults.front();
    }
};

TEST_F(QdbPowerLoss, EveryLossKeepsTheCommittedTransactionsAndNoOther)
{
    make_database();
    std::string log = path("log");
    run_child(1, TRANSACTIONS, log);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<Event> events = read_log(log);
    /* two syncs per commit, one for the empty commits of CREATE TABLE */
    ASSERT_GE(count_before(events, events.size(), SYNC), 2 * TRANSACTIONS);
    ASSERT_EQ(count_before(events, events.size(), SYNC_DIR), 1);
    int checked = check_losses(events, 0, 8);
    std::printf("%d losses checked\n", checked);
    EXPECT_GE(checked, 300);
}

/* The run before ended after its third commit, its file never forced
 * since: the opening carries that journal out, puts it aside and begins a
 * new one, each step lost or kept by the loss. */
TEST_F(QdbPowerLoss, LossesAfterARecoveryKeepTheCommittedTransactions)
{
    make_database();
    run_child(1, 3, "");
    ASSERT_FALSE(HasFatalFailure());
    std::string log = path("log");
    run_child(4, TRANSACTIONS, log);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<Event> events = read_log(log);
    ASSERT_EQ(count_before(events, events.size(), RENAME), 1);
    int checked = check_losses(events, 3, 4);
    std::printf("%d losses checked\n", checked);
    EXPECT_GE(checked, 100);
}

/* Transactions 1-3 committed and the fourth prepared: every loss keeps the
 * prepared transaction once its prepare returned, whole and undoable. */
TEST_F(QdbPowerLoss, EveryLossKeepsAPreparedTransactionOnceItsPrepareReturned)
{
    make_database();
    std::string log = path("log");
    run_child(1, 4, log, true);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<Event> events = read_log(log);
    ASSERT_EQ(count_before(events, events.size(), PREPARED), 1);
    int checked = check_losses(events, 0, 6, 4);
    std::printf("%d losses checked\n", checked);
    EXPECT_GE(checked, 150);
}

/* The run before ended with the third transaction (which makes a table)
 * prepared: the opening carries it into a new journal, then it is
 * committed and the fourth follows; every loss keeps it prepared or
 * committed. */
TEST_F(QdbPowerLoss, LossesWhileAPreparedTransactionIsCarriedOverKeepIt)
{
    make_database();
    run_child(1, 3, "", true);
    ASSERT_FALSE(HasFatalFailure());
    std::string log = path("log");
    run_child(4, 4, log);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<Event> events = read_log(log);
    ASSERT_EQ(count_before(events, events.size(), RENAME), 1);
    ASSERT_EQ(count_before(events, events.size(), COMMITTED), 2);
    int checked = check_losses(events, 2, 2, 3, true);
    std::printf("%d losses checked\n", checked);
    EXPECT_GE(checked, 100);
}

/* A torn sector inside a block image of a commit that never finished must
 * not reach earlier, acknowledged rows: 60 one-row commits, then a 61st
 * stopped just before its journal is first forced, with the journal's bytes
 * 512-1023 (inside an image) lost as zeros. */
FILE *g_stopping_journal = nullptr;
void stop_at_journal_sync(int kind, FILE *stream, long, const void *, size_t)
{
    if (kind == QDB_IO_SYNC && stream == g_stopping_journal)
        ::_exit(0);
}

/* Calls visit(letter, offset, n) for each record of the journal's bytes
 * in order, n the size of an I, M, D or U record's image (else 0). */
template <class Visit>
void walk_records(const std::vector<unsigned char> &j, Visit visit)
{
    long size = static_cast<long>(j.size());
    for (long at = QDB_JOURNAL_HEADER; at + 5 <= size;) {
        char letter = static_cast<char>(j[static_cast<size_t>(at)]);
        long n = 0;
        long body = std::string("BCRbcr").find(letter) != std::string::npos ? 0
                    : letter == 'A'                                        ? 4
                    : letter == 'F'                                        ? 8
                                                                           : -1;
        if (body < 0) {
            if (std::string("IMDU").find(letter) == std::string::npos || at + 7 > size)
                break;
            n = qdb_get16(&j[static_cast<size_t>(at + 5)]);
            body = 6 + (letter == 'U' ? 2 * n : n);
        }
        visit(letter, at, n);
        at += 1 + body + 4;
    }
}

/* The offset and length of the block image that holds the journal's
 * bytes [from, to), or {0, 0}. */
std::pair<long, long> image_holding(const std::vector<unsigned char> &j, long from, long to)
{
    std::pair<long, long> found{0, 0};
    walk_records(j, [&](char letter, long at, long n) {
        if (!found.second && letter == 'M' && n == QDB_PAGE_SIZE && at + 7 <= from && to <= at + 7 + n)
            found = {qdb_get32(&j[static_cast<size_t>(at + 1)]), n};
    });
    return found;
}

TEST_F(QdbPowerLoss, ATornImageOfAnUnfinishedCommitLeavesEarlierRowsWhole)
{
    QDB_DB *db = open_db("pl");
    ASSERT_NE(db, nullptr);
    ASSERT_EQ(make_int_table(db, "t", 4), 0);
    ASSERT_EQ(qdb_transaction_commit(db), 0);
    std::vector<std::vector<int32_t>> want;
    for (int32_t i = 0; i < 60; ++i) {
        want.push_back({i, i * 2, i * 3, i * 4});
        ASSERT_EQ(qdb_transaction_begin(db), 0);
        ASSERT_EQ(append(db, "t", IntRow(want.back())), 0);
        ASSERT_EQ(qdb_transaction_commit(db), 0);
    }
    ASSERT_EQ(qdb_database_detach(db), 0);
    qdb_store_reset();

    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        QDB_DB *d = qdb_database_attach("pl", (dir + "/").c_str());
        if (!d || qdb_transaction_begin(d) != 0 || append(d, "t", IntRow({60, 120, 180, 240})) != 0)
            ::_exit(2);
        g_stopping_journal = d->journal;
        qdb_io().record = stop_at_journal_sync;
        qdb_transaction_commit(d);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

    auto j = bytes_of("j1pl");
    ASSERT_NE(image_holding(j, 512, 1024).second, 0) << "bytes 512-1023 are not inside a block image";
    std::fill(j.begin() + 512, j.begin() + 1024, 0);
    std::ofstream(path("j1pl"), std::ios::binary)
        .write(reinterpret_cast<const char *>(j.data()), static_cast<std::streamsize>(j.size()));

    qdb_store_reset();
    qdb_state_reset();
    db = qdb_database_attach("pl", (dir + "/").c_str());
    ASSERT_NE(db, nullptr) << "error " << qdb_error();
    auto found = rows(db, "t", 4);
    /* the 61st row was never acknowledged: there or not, whole */
    if (found.size() == 61)
        want.push_back({60, 120, 180, 240});
    EXPECT_EQ(found, want);
    ASSERT_EQ(qdb_database_detach(db), 0);
    PageCensus census = page_census(bytes_of("pl"));
    EXPECT_TRUE(census.faults.empty()) << census.faults.front();
}

/* The offset and image size of the last record with this letter, or {0, 0}. */
std::pair<long, long> last_record_of(const std::vector<unsigned char> &j, char wanted)
{
    std::pair<long, long> last{0, 0};
    walk_records(j, [&](char letter, long at, long n) {
        if (letter == wanted)
            last = {at, n};
    });
    return last;
}

/* A lost sector inside the old image of an unfinished transaction's
 * update or delete record, its letter, head and trailer whole, reads as a
 * sound record; its change never reached the file, so putting that image
 * back would write the lost bytes over a committed row. Rows of 160
 * columns make records wide enough to hold a whole sector; the second of
 * two changes is torn, its record far enough in for that sector. */
TEST_F(QdbPowerLoss, ATornUndoRecordOfAnUnfinishedTransactionLeavesTheRowWhole)
{
    constexpr int WIDE = 160;
    auto row_of = [](int32_t r) {
        std::vector<int32_t> v;
        for (int32_t c = 0; c < WIDE; ++c)
            v.push_back(r * 1000 + c + 1);
        return v;
    };
    for (char letter : {'U', 'D'}) {
        std::string name = std::string("torn") + letter;
        SCOPED_TRACE(name);
        qdb_store_reset();
        qdb_state_reset();
        QDB_DB *db = open_db(name);
        ASSERT_NE(db, nullptr);
        ASSERT_EQ(make_int_table(db, "t", WIDE), 0) << qdb_error();
        std::vector<std::vector<int32_t>> want;
        for (int32_t r = 0; r < 3; ++r) {
            want.push_back(row_of(r));
            ASSERT_EQ(append(db, "t", IntRow(want.back())), 0);
        }
        ASSERT_EQ(qdb_transaction_commit(db), 0);
        ASSERT_EQ(qdb_database_detach(db), 0);
        qdb_store_reset();

        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            QDB_DB *d = qdb_database_attach(name.c_str(), (dir + "/").c_str());
            QDB_SCAN *scan = d && qdb_transaction_begin(d) == 0 ? qdb_scan_open(d, "t", 0, nullptr) : nullptr;
            IntRow r(std::vector<int32_t>(WIDE, 0));
            for (int32_t changes = 0; changes < 2; ++changes) {
                if (!scan || qdb_scan_next(scan, WIDE, r.data()) != 0)
                    ::_exit(2);
                int changed = letter == 'U' ? qdb_scan_update(scan, WIDE, IntRow(row_of(7 + changes)).data())
                                            : qdb_scan_delete(scan);
                if (changed != 0)
                    ::_exit(3);
            }
            qdb_scan_close(scan);
            g_stopping_journal = d->journal;
            qdb_io().record = stop_at_journal_sync;
            qdb_transaction_commit(d);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;

        std::string journal = "j1" + name;
        auto j = bytes_of(journal);
        auto [at, n] = last_record_of(j, letter);
        ASSERT_GT(n, 512) << "no record wide enough";
        long sector = (at + 7 + SECTOR - 1) / SECTOR * SECTOR;
        ASSERT_LE(sector + SECTOR, at + 7 + n) << "no whole sector inside the old image";
        std::fill(j.begin() + sector, j.begin() + sector + SECTOR, 0);
        std::ofstream(path(journal), std::ios::binary)
            .write(reinterpret_cast<const char *>(j.data()), static_cast<std::streamsize>(j.size()));

        qdb_store_reset();
        qdb_state_reset();
        db = qdb_database_attach(name.c_str(), (dir + "/").c_str());
        ASSERT_NE(db, nullptr) << "error " << qdb_error();
        EXPECT_EQ(rows(db, "t", WIDE), want);
        ASSERT_EQ(qdb_database_detach(db), 0);
        PageCensus census = page_census(bytes_of(name));
        EXPECT_TRUE(census.faults.empty()) << census.faults.front();
    }
}

} // namespace

#endif
