/* Sorted scans and the external merge sort: NULL order, mixed directions,
 * runs, a large file against std::stable_sort, running out of memory. */
#include "store_fixture.h"
#include "qdbmem.h"
#include "qdbstate.h"

#include <algorithm>
#include <array>
#include <random>

#include "qdbcode.h"

namespace {

using Rows = std::vector<std::vector<int32_t>>;

// The tests reach the sort in two ways: sorted() goes through a scan whose row slots name the
// keys, while others call qdb_file_sort on a file of raw records. Counters in qdb_store() show
// which path ran and add up from scan to scan, so a test zeroes the one it reads before the first
// scan it measures.
class QdbSort : public QdbStoreTest {
  protected:
    /* Rows of a sorted scan over t: key slots per (column, direction). */
    Rows sorted(QDB_DB *db, std::vector<std::pair<int, int>> keys, int n)
    {
        IntRow r(std::vector<int32_t>(static_cast<size_t>(n), 0));
        // The order of the pairs ranks the keys: {{1, -1}, {0, 1}} gives column 1 position 0 and
        // column 0 position 1, so column 1 is compared first.
        int position = 0;
        for (auto [column, direction] : keys) {
            r.slots[static_cast<size_t>(column)].sort_direction = direction;
            r.slots[static_cast<size_t>(column)].position = position++;
        }
        Rows out;
        QDB_SCAN *scan = qdb_scan_open(db, "t", n, r.data());
        EXPECT_NE(scan, nullptr) << qdb_error();
        if (!scan)
            return out;
        while (qdb_scan_next(scan, n, r.data()) == 0) {
            // A slot with indicator -1 is reported as INT32_MIN whatever its value holds, so a
            // table read through this helper must not contain a real INT32_MIN.
            std::vector<int32_t> row = r.values;
            for (int i = 0; i < n; ++i)
                if (r.slots[static_cast<size_t>(i)].indicator == -1)
                    row[static_cast<size_t>(i)] = INT32_MIN;
            out.push_back(row);
        }
        // The loop stops on any non-zero result; this check tells the normal end, which an empty
        // table reaches too, from a failed fetch.
        EXPECT_EQ(qdb_error(), QDB_ERR_NO_MORE_ROWS);
        qdb_scan_close(scan);
        return out;
    }
};

constexpr int32_t NUL = INT32_MIN;

TEST_F(QdbSort, NullsFirstAscendingAndLastDescending)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 2), 0);
    ASSERT_EQ(append(db, "t", IntRow({3, 1})), 0);
    ASSERT_EQ(append(db, "t", IntRow({0, 2}, {true, false})), 0);
    ASSERT_EQ(append(db, "t", IntRow({-4, 3})), 0);
    ASSERT_EQ(append(db, "t", IntRow({0, 4}, {true, false})), 0);
    // Rows 2 and 4 tie on NULL and keep their append order in both directions of a single key.
    // Only the second descending key below puts 4 before 2.
    EXPECT_EQ(sorted(db, {{0, 1}}, 2), (Rows{{NUL, 2}, {NUL, 4}, {-4, 3}, {3, 1}}));
    EXPECT_EQ(sorted(db, {{0, -1}}, 2), (Rows{{3, 1}, {-4, 3}, {NUL, 2}, {NUL, 4}}));
    EXPECT_EQ(sorted(db, {{0, QDB_SORT_DESC}, {1, QDB_SORT_DESC}}, 2), (Rows{{3, 1}, {-4, 3}, {NUL, 4}, {NUL, 2}}));
}

TEST_F(QdbSort, OneNumberKeySortsAsTheComparisonDoesAtTheEdgesOfItsRange)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 2), 0);
    std::mt19937 rng(3);
    // INT32_MIN is left out because it stands for NULL in the expected rows. 65536 and -65536 have
    // zero low 16 bits, so a comparison of the low half alone would tie them with 0.
    const int32_t edges[] = {INT32_MAX, -INT32_MAX, -1, 0, 1, 65536, -65536};
    Rows rows;
    QDB_SCAN *scan = qdb_scan_open(db, "t", 0, nullptr);
    ASSERT_NE(scan, nullptr);
    for (int32_t i = 0; i < 600; ++i) {
        bool null = rng() % 10 == 0;
        // About a third of the values come from the edges and the rest from -20 to 20, so 600 rows
        // must repeat keys. The row number in the second column then shows whether tied rows kept
        // their order.
        int32_t v = rng() % 3 == 0 ? edges[rng() % 7] : static_cast<int32_t>(rng() % 41) - 20;
        IntRow r({v, i}, {null, false});
        ASSERT_EQ(qdb_table_append(scan, 2, r.data()), 0);
        rows.push_back({null ? NUL : v, i});
    }
    qdb_scan_close(scan);
    for (int direction : {1, -1}) {
        SCOPED_TRACE(direction);
        Rows want = rows;
        std::stable_sort(want.begin(), want.end(), [&](const auto &a, const auto &b) {
            /* NULL first ascending, last descending; ties in table order */
            bool na = a[0] == NUL, nb = b[0] == NUL;
            // For NULL against 5, c is -1: ascending yields -1 < 0 and NULL goes first, descending
            // yields 1 and it goes last. A tie yields 0 either way, so a descending sort does not
            // reverse tied rows.
            int c = na || nb ? (na == nb ? 0 : na ? -1 : 1) : (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0);
            return direction * c < 0;
        });
        EXPECT_EQ(sorted(db, {{0, direction}}, 2), want);
    }
}

TEST_F(QdbSort, MixedDirectionsAndSmallInputsInOneRun)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 3), 0);
    std::mt19937 rng(1);
    Rows want;
    for (int i = 0; i < 300; ++i) {
        // Only 5 x 7 = 35 key pairs exist for 300 rows, so ties are certain, and i tells the tied
        // rows apart.
        std::vector<int32_t> v = {static_cast<int32_t>(rng() % 5), static_cast<int32_t>(rng() % 7), i};
        want.push_back(v);
        ASSERT_EQ(append(db, "t", IntRow(v)), 0);
    }
    std::stable_sort(want.begin(), want.end(), [](const auto &a, const auto &b) {
        if (a[1] != b[1])
            return a[1] > b[1];
        return a[0] < b[0];
    });
    qdb_store().sort_runs = 0;
    qdb_store().sort_files = 0;
    /* in memory: no sort file */
    EXPECT_EQ(sorted(db, {{1, -1}, {0, 1}}, 3), want);
    EXPECT_EQ(qdb_store().sort_files, 0);
    /* through a sort file: records of 2 x 6 + 4 bytes, 300 of them fit one run */
    qdb_store().sort_memory = 0;
    EXPECT_EQ(sorted(db, {{1, -1}, {0, 1}}, 3), want);
    EXPECT_EQ(qdb_store().sort_runs, 1);
    EXPECT_EQ(qdb_store().sort_files, 1);
    /* past the bound after 100 records: the file takes those too */
    qdb_store().sort_memory = 100 * 16;
    EXPECT_EQ(sorted(db, {{1, -1}, {0, 1}}, 3), want);
    // The counter was not reset, so 2 means one more file for this scan: 1600 bytes hold 100 of
    // the 300 records, which need 4800.
    EXPECT_EQ(qdb_store().sort_files, 2);
}

TEST_F(QdbSort, OneRowOrNoneMakesNoSecondFile)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 1), 0);
    qdb_store().sort_files = 0;
    EXPECT_TRUE(sorted(db, {{0, 1}}, 1).empty());
    ASSERT_EQ(append(db, "t", IntRow({1})), 0);
    EXPECT_EQ(sorted(db, {{0, 1}}, 1), (Rows{{1}}));
    // The counter was zeroed before the empty scan, so this covers both the empty table and the
    // single row.
    EXPECT_EQ(qdb_store().sort_files, 0);
}

TEST_F(QdbSort, ASortedScanOverManyPagesWithUpdates)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 2), 0);
    std::mt19937 rng(2);
    QDB_SCAN *scan = qdb_scan_open(db, "t", 0, nullptr);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(qdb_table_append(scan, 2, IntRow({static_cast<int32_t>(rng() % 1000), i}).data()), 0);
    qdb_scan_close(scan);
    // The expected result starts from table order, since rows with equal keys must come out in
    // that order; 3000 rows over 1000 possible keys give many of them.
    Rows all = rows(db, "t", 2);
    Rows want = all;
    std::stable_sort(want.begin(), want.end(), [](const auto &a, const auto &b) { return a[0] < b[0]; });
    qdb_store().sort_runs = 0;
    EXPECT_EQ(sorted(db, {{0, 1}}, 2), want);
    qdb_store().sort_memory = 0;
    EXPECT_EQ(sorted(db, {{0, 1}}, 2), want);
    // More than one run means that the result above also went through a merge.
    EXPECT_GT(qdb_store().sort_runs, 1);
    /* update through a sorted scan: the rows are written where they are */
    IntRow r({0, 0});
    r.slots[0].sort_direction = 1;
    // sort_memory is still 0, so the scan being updated sorts under the same limit as the last
    // one.
    scan = qdb_scan_open(db, "t", 2, r.data());
    ASSERT_NE(scan, nullptr);
    while (qdb_scan_next(scan, 2, r.data()) == 0) {
        // The key is written back unchanged and only the second column is negated.
        IntRow change({r.values[0], -r.values[1]});
        ASSERT_EQ(qdb_scan_update(scan, 2, change.data()), 0);
    }
    qdb_scan_close(scan);
    Rows after = rows(db, "t", 2);
    ASSERT_EQ(after.size(), all.size());
    // Rows are matched by table position: a change written to another row's place would put the
    // wrong number at some i.
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(after[i][1], -all[i][1]);
}

/* Records: a small integer key with its indicator, then a 4-byte ordinal. */
int compare_small(const unsigned char *a, const unsigned char *b, void *)
{
    // The key is at offset 0, the indicator at 2 and the ordinal at 4. The ordinal is not
    // compared, so equal keys tie, and two NULLs tie whatever their key bytes are.
    bool na = qdb_get16(a + 2) == -1, nb = qdb_get16(b + 2) == -1;
    if (na || nb)
        return na == nb ? 0 : na ? -1 : 1;
    return qdb_compare_int16(a, b, 2);
}

TEST_F(QdbSort, FiftyThousandRecordsInStableSortOrder)
{
    const long n = 50000;
    std::mt19937 rng(9);
    std::vector<std::array<unsigned char, 8>> records(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        auto &r = records[static_cast<size_t>(i)];
        // Keys run from -1000 to 1000, about 25 records for each, so the order of ties matters
        // throughout the file.
        int key = static_cast<int>(rng() % 2001) - 1000;
        qdb_put16(r.data(), key);
        qdb_put16(r.data() + 2, rng() % 50 == 0 ? -1 : 0);
        qdb_put32(r.data() + 4, i);
    }
    char *name = nullptr;
    FILE *f = qdb_temp_file(&name);
    ASSERT_NE(f, nullptr);
    for (auto &r : records)
        ASSERT_EQ(std::fwrite(r.data(), 1, 8, f), 8u);
    std::fflush(f);
    qdb_store().sort_runs = 0;
    ASSERT_EQ(qdb_file_sort(f, 8, n, compare_small, nullptr), 0);
    // At least 41 runs for 50000 records means at most 1219 records per run on average, so the
    // merge has many inputs.
    EXPECT_GT(qdb_store().sort_runs, 40);
    std::stable_sort(records.begin(), records.end(),
                     [](const auto &a, const auto &b) { return compare_small(a.data(), b.data(), nullptr) < 0; });
    std::vector<unsigned char> got(static_cast<size_t>(n) * 8);
    ASSERT_EQ(qdb_read_at(f, 0, got.data(), got.size()), 0);
    // All 8 bytes are compared, so the ordinal exposes tied records that changed places, which the
    // key alone would hide.
    for (long i = 0; i < n; ++i)
        ASSERT_EQ(std::memcmp(&got[static_cast<size_t>(i) * 8], records[static_cast<size_t>(i)].data(), 8), 0)
            << "record " << i;
    std::fclose(f);
    // The name is needed for the removal, so it is freed last.
    std::filesystem::remove(name);
    qdb_free(name);
}

TEST_F(QdbSort, RunningOutOfMemoryFailsTheSort)
{
    char *name = nullptr;
    FILE *f = qdb_temp_file(&name);
    ASSERT_NE(f, nullptr);
    unsigned char r[8] = {};
    for (int i = 0; i < 10; ++i) {
        qdb_put16(r, 10 - i);
        std::fwrite(r, 1, 8, f);
    }
    std::fflush(f);
    /* one failed allocation only halves the run */
    qdb_mem_state().fail_allocation_after = 1;
    qdb_store().sort_runs = 0;
    ASSERT_EQ(qdb_file_sort(f, 8, 10, compare_small, nullptr), 0);
    // Half of ten records is five, which makes two runs.
    EXPECT_EQ(qdb_store().sort_runs, 2);
    /* none at all: the sort fails instead of leaving the file as it was */
    qdb_store().fail_sort_memory = 1;
    // The return value has to be checked here, because the file is already sorted by the call
    // above and its contents would look right.
    EXPECT_EQ(qdb_file_sort(f, 8, 10, compare_small, nullptr), -1);
    EXPECT_EQ(qdb_error(), QDB_ERR_MEMORY);
    qdb_store().fail_sort_memory = 0;
    std::fclose(f);
    std::filesystem::remove(name);
    qdb_free(name);
}

TEST_F(QdbSort, TemporaryNamesStayTheirOwners)
{
    QDB_DB *db = open_db();
    ASSERT_EQ(make_int_table(db, "t", 1), 0);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(append(db, "t", IntRow({5 - i})), 0);
    // The name is copied, so that the later comparison is with its value before the sort.
    std::string work = qdb_store().work_name;
    EXPECT_EQ(sorted(db, {{0, 1}}, 1), (Rows{{1}, {2}, {3}, {4}, {5}}));
    /* the sort's temporary names did not take the work database's */
    EXPECT_EQ(std::string(qdb_store().work_name), work);
    EXPECT_TRUE(std::filesystem::exists(work));
    int files = 0;
    // rfind with position 0 matches only at the start of the name, so this counts files whose
    // names begin with the prefix.
    for (auto &e : std::filesystem::directory_iterator(dir))
        files += e.path().filename().string().rfind("Krv", 0) == 0;
    EXPECT_EQ(files, 1); /* sort files are gone */
}

} // namespace
