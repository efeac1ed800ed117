/*
 * qdbsort.cpp - sorted scans: sort records of key bytes and row offsets, the
 * external merge sort of a file of fixed-length records between two
 * temporary files, and the pointer chain in the work database.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "korv/foundation.h"
#include "qdbmem.h"
#include "korv/foundation/osfile.h"
#include "qdbcode.h"
#include "qdbstore.h"

// Builds the order in which a sorted scan visits a table's rows. qdb_scan_sort walks the table's
// pages and packs each live row into a record of key bytes plus the row's file offset, held in
// memory up to a bound and in a temporary file past it. Memory records are ordered through an
// index array, the file by qdb_file_sort, whose Sorter merges between that file and a second one.
// SortedRecords hides which way was taken, and write_pointers copies the offsets into a page chain
// in the work database. A temporary name belongs to the caller, who frees it with qdb_free.
FILE *qdb_temp_file(char **name)
{
    *name = nullptr;
    /* the name is made exclusively and copied at once: the next temporary
     * name must not free it under us */
    const char *made = sm_tmpnam();
    if (!made)
        return nullptr;
    size_t n = std::strlen(made) + 1;
    auto *own = static_cast<char *>(qdb_zalloc(n));
    if (!own) {
        file_remove(made);
        return nullptr;
    }
    std::memcpy(own, made, n);
    FILE *stream = file_open_path(own, FOPEN_WPB);
    if (!stream) {
        file_remove(own);
        qdb_free(own);
        return nullptr;
    }
    *name = own;
    return stream;
}

namespace {
/* Records on their way to a sort file, gathered so that the library is
 * called once per block rather than once per record; the bytes written
 * and their order are the same. */
struct Output {
    FILE *file;
    size_t used = 0;
    unsigned char bytes[4096];

    explicit Output(FILE *f) : file(f) {}
    bool put(const unsigned char *record, size_t n)
    {
        // With 4000 bytes gathered, a 100-byte record would reach 4100, so the 4000 go out first
        // and the record starts an empty buffer.
        if (used + n > sizeof bytes && !drain())
            return false;
        // A record larger than the buffer has already forced the drain above, so writing it
        // directly keeps it behind the earlier ones.
        if (n > sizeof bytes)
            return std::fwrite(record, 1, n, file) == n;
        std::memcpy(bytes + used, record, n);
        used += n;
        return true;
    }
    bool drain()
    {
        size_t n = used;
        used = 0;
        return n == 0 || std::fwrite(bytes, 1, n, file) == n;
    }
    /* the rest written and the stream flushed */
    bool finish() { return drain() && std::fflush(file) == 0; }
};

// Sorts a range of at most run records in the work area; splits a longer one, sorts its halves
// into the other file and merges them back. The three buffers belong to qdb_file_sort, which
// allocates and frees them.
struct Sorter {
    int length;
    // Records that fit in area, and entries in order and spare. It is at least 2 once the buffers
    // exist, so that merge can give each side its own half.
    long run;
    QDB_RECORD_COMPARE compare;
    void *context;
    unsigned char *area;
    int *order;
    int *spare;

    int cmp(const unsigned char *a, const unsigned char *b) const { return compare(a, b, context); }

    /* A stable merge sort of the records in the work area, by index. */
    void sort_indices(int n)
    {
        for (int i = 0; i < n; ++i)
            order[i] = i;
        // Bottom-up passes: 5 records take widths 1, 2 and 4. At width 2 the group at lo = 4 has
        // mid and hi both clamped to 5, so it is copied unchanged.
        for (int width = 1; width < n; width *= 2) {
            for (int lo = 0; lo < n; lo += 2 * width) {
                int mid = lo + width < n ? lo + width : n, hi = lo + 2 * width < n ? lo + 2 * width : n;
                int a = lo, b = mid, k = lo;
                // The right index is taken only when its record is strictly smaller, which keeps
                // equal records in the order met.
                while (a < mid && b < hi)
                    spare[k++] = cmp(rec(order[b]), rec(order[a])) < 0 ? order[b++] : order[a++];
                while (a < mid)
                    spare[k++] = order[a++];
                while (b < hi)
                    spare[k++] = order[b++];
            }
            std::memcpy(order, spare, sizeof(int) * static_cast<size_t>(n));
        }
    }

    unsigned char *rec(long i) const { return area + i * length; }

    int read(FILE *f, long at, unsigned char *to, long n) const
    {
        return qdb_read_at(f, at * length, to, static_cast<size_t>(n * length));
    }

    // Leaves records lo to hi sorted in dst. On entry both files must hold the same records in
    // that range, since the depth of the recursion decides which one a leaf reads. src is
    // overwritten as scratch when the range is split.
    int sort_range(long lo, long hi, FILE *src, FILE *dst)
    {
        long n = hi - lo;
        if (n <= run) {
            ++qdb_store().sort_runs;
            if (read(src, lo, area, n) != 0)
                return -1;
            sort_indices(static_cast<int>(n));
            if (file_seek(dst, lo * length, SEEK_SET) != 0)
                return fail();
            Output out(dst);
            for (long i = 0; i < n; ++i)
                if (!out.put(rec(order[i]), static_cast<size_t>(length)))
                    return fail();
            return out.finish() ? 0 : fail();
        }
        // With 10 records and a run of 4, the range splits into 5 and 5, then each into 2 and 3,
        // which fit the work area.
        long mid = (lo + hi) / 2;
        // The files swap roles, so the sorted halves land in src, from where the merge brings them
        // to dst without copying anything back.
        if (sort_range(lo, mid, dst, src) != 0 || sort_range(mid, hi, dst, src) != 0)
            return -1;
        return merge(lo, mid, hi, src, dst);
    }

    /* Merges two sorted halves of src into dst, each read through one half
     * of the work area; on equal heads the left one goes first. */
    int merge(long lo, long mid, long hi, FILE *src, FILE *dst)
    {
        // Both halves together must not exceed the run records of the area: a run of 5 gives 2
        // records a side and leaves one place unused.
        long half = run / 2 > 0 ? run / 2 : 1;
        unsigned char *left = area, *right = area + half * length;
        // a and b are the next records to take; a_from and b_from are the record numbers at the
        // start of each loaded block, -1 before the first read.
        long a = lo, b = mid, a_from = -1, b_from = -1;
        if (file_seek(dst, lo * length, SEEK_SET) != 0)
            return fail();
        Output out(dst);
        /* dst is written sequentially; src is read in blocks */
        while (a < mid || b < hi) {
            // A side is refilled once its block is used up. With half = 40 and a_from = 0, that
            // happens when a reaches 40, unless mid comes first.
            if (a < mid && (a_from < 0 || a >= a_from + half)) {
                a_from = a;
                long n = mid - a < half ? mid - a : half;
                if (read(src, a, left, n) != 0)
                    return -1;
            }
            if (b < hi && (b_from < 0 || b >= b_from + half)) {
                b_from = b;
                long n = hi - b < half ? hi - b : half;
                if (read(src, b, right, n) != 0)
                    return -1;
            }
            const unsigned char *take;
            // The a < mid test guards the comparison: once the left side is exhausted, its block
            // holds no current record to compare.
            if (b >= hi || (a < mid && cmp(right + (b - b_from) * length, left + (a - a_from) * length) >= 0))
                take = left + (a++ - a_from) * length;
            else
                take = right + (b++ - b_from) * length;
            if (!out.put(take, static_cast<size_t>(length)))
                return fail();
        }
        return out.finish() ? 0 : fail();
    }

    static int fail()
    {
        qdb_set_error(QDB_ERR_FILE);
        return -1;
    }
};
} // namespace

// Sorts the first count records of stream in place and stably. After a failure the stream may be
// partly rewritten, so its contents must not be used.
int qdb_file_sort(FILE *stream, int length, long count, QDB_RECORD_COMPARE compare, void *context)
{
    if (count <= 1 || length <= 0)
        return 0;
    long size = qdb_file_size(stream);
    if (size <= 0)
        return 0;
    // Records of 100 bytes give 81, made even as 80. Records of 5000 bytes give 1, which rounds to
    // 0 and is raised to 2, the least a merge can work with.
    long run = 8192 / length;
    run -= run % 2;
    if (run == 0)
        run = 2;
    // A small file is sorted in a single run, with buffers no larger than it needs.
    if (count < run)
        run = count;
    Sorter s{length, run, compare, context, nullptr, nullptr, nullptr};
    for (;;) {
        if (qdb_store().fail_sort_memory) {
            qdb_set_error(QDB_ERR_MEMORY);
            return -1;
        }
        s.area = static_cast<unsigned char *>(qdb_alloc(static_cast<size_t>(s.run * length)));
        s.order = static_cast<int *>(qdb_alloc(sizeof(int) * static_cast<size_t>(s.run)));
        s.spare = static_cast<int *>(qdb_alloc(sizeof(int) * static_cast<size_t>(s.run)));
        if (s.area && s.order && s.spare)
            break;
        qdb_free(s.area);
        qdb_free(s.order);
        qdb_free(s.spare);
        // A smaller run only costs more merging, so 80 falls to 40, 20, 10, 5 and 2 before the
        // sort gives up.
        s.run /= 2;
        if (s.run < 2) {
            /* an unsorted file must never pass for a sorted one */
            qdb_set_error(QDB_ERR_MEMORY);
            return -1;
        }
    }
    int result = -1;
    char *name = nullptr;
    FILE *second = qdb_temp_file(&name);
    if (!second) {
        qdb_set_error(QDB_ERR_FILE);
    } else {
        ++qdb_store().sort_files;
        /* both files start with the same records */
        result = 0;
        for (long at = 0; at < count && result == 0; at += s.run) {
            long n = count - at < s.run ? count - at : s.run;
            if (s.read(stream, at, s.area, n) != 0 ||
                qdb_write_at(second, at * length, s.area, static_cast<size_t>(n * length)) != 0)
                result = -1;
        }
        // stream is passed as dst, so the final merge ends in the caller's file and the second one
        // can be discarded.
        if (result == 0)
            result = s.sort_range(0, count, second, stream);
        file_close(second);
        file_remove(name);
        qdb_free(name);
    }
    qdb_free(s.area);
    qdb_free(s.order);
    qdb_free(s.spare);
    return result;
}

namespace {
/* Bytes of sorted records read at a time while the pointer chain is built. */
constexpr long SORT_BLOCK = 8192;

/* Sort records: for each key with a direction its value and indicator, then
 * the row's file offset. */
int key_part_length(const QDB_SCAN *scan)
{
    int n = 0;
    for (int k = 0; k < scan->nkeys; ++k)
        if (scan->keys[k].direction)
            n += scan->keys[k].width + 2;
    // Two directed keys of widths 4 and 10 give 6 + 12 = 18 bytes; the caller adds 4 for the row
    // offset.
    return n;
}

// Walks the keys in the layout qdb_scan_sort packs: value, two-byte indicator, next directed key.
// Both must skip keys without a direction alike, or the offsets drift apart.
int compare_records(const unsigned char *a, const unsigned char *b, void *context)
{
    const auto *scan = static_cast<const QDB_SCAN *>(context);
    int at = 0;
    for (int k = 0; k < scan->nkeys; ++k) {
        const QDB_SORTKEY &key = scan->keys[k];
        if (!key.direction)
            continue;
        bool null_a = qdb_get16(a + at + key.width) == -1, null_b = qdb_get16(b + at + key.width) == -1;
        int c = 0;
        if (null_a && null_b)
            c = 0;
        else if (null_a)
            c = -1;
        else if (null_b)
            c = 1;
        else
            c = key.compare(a + at, b + at, key.width);
        // The first differing key decides. Negating c also moves NULLs, which rank below values,
        // to the end of a descending sort.
        if (c != 0)
            return key.direction < 0 ? -c : c;
        at += key.width + 2;
    }
    return 0;
}

/* The one key of a sort by a single SMALLINT or INTEGER column, or null. */
const QDB_SORTKEY *single_number_key(const QDB_SCAN *scan)
{
    const QDB_SORTKEY *found = nullptr;
    for (int k = 0; k < scan->nkeys; ++k) {
        const QDB_SORTKEY &key = scan->keys[k];
        if (!key.direction)
            continue;
        // A second directed key, or one compared in another way, rules out the packed form; the
        // caller then falls back to compare_records.
        if (found || (key.compare != qdb_compare_int16 && key.compare != qdb_compare_int32))
            return nullptr;
        found = &key;
    }
    return found;
}

/* Orders records by a single number key as compare_records does (NULL
 * first, then by value; all reversed when descending; equal keys in the
 * order met): each record's key and number packed into one integer, so
 * that the sort compares integers instead of calling the comparison. */
void sort_by_number(const unsigned char *base, int length, const QDB_SORTKEY &key, std::vector<uint32_t> &order)
{
    std::vector<uint64_t> packed(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const unsigned char *r = base + i * static_cast<size_t>(length);
        uint64_t rank = 0; /* NULL */
        if (qdb_get16(r + key.width) != -1) {
            int32_t v = key.compare == qdb_compare_int16 ? qdb_get16(r) : qdb_get32(r);
            // Flipping the sign bit makes unsigned order match signed order: -1 becomes 0x7fffffff
            // and 0 becomes 0x80000000. Adding 1 keeps rank 0 free for NULL, so ranks run up to
            // 2^32 and need 33 bits.
            rank = (static_cast<uint64_t>(static_cast<uint32_t>(v) ^ 0x80000000u)) + 1;
        }
        // Mirrors the rank within 33 bits: NULL goes from 0 to 2^33 - 1, the highest, and so comes
        // last.
        if (key.direction < 0)
            rank = (uint64_t{1} << 33) - 1 - rank;
        // 33 bits of rank and 31 of record number fill the 64 exactly, so there must be fewer than
        // 2^31 records.
        packed[i] = (rank << 31) | i;
    }
    // std::sort is not stable, but the record number in the low bits settles ties: equal keys in
    // records 5 and 9 stay in that order.
    std::sort(packed.begin(), packed.end());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint32_t>(packed[i] & 0x7fffffffu);
}

/* The sorted records one by one: from the sorted file in blocks, or from
 * memory in the order found. */
struct SortedRecords {
    FILE *file = nullptr;
    const unsigned char *memory = nullptr;
    const uint32_t *order = nullptr;
    int length = 0;
    // Holds either a block of whole records within SORT_BLOCK or, when one record is longer than
    // that, that single record.
    unsigned char block[SORT_BLOCK + QDB_PAGE_SIZE + 4];
    long per_block = 1;

    const unsigned char *at(long i, long count)
    {
        if (memory)
            return memory + static_cast<size_t>(order[i]) * static_cast<size_t>(length);
        // A block is read only when i is a multiple of per_block, so callers must step i upwards
        // from 0 one at a time. The returned pointer lasts until the next block is read.
        if (i % per_block == 0) {
            long n = count - i < per_block ? count - i : per_block;
            if (qdb_read_at(file, i * length, block, static_cast<size_t>(n * length)) != 0)
                return nullptr;
        }
        return block + (i % per_block) * length;
    }
};

int write_pointers(QDB_SCAN *scan, SortedRecords &records, int length, long count)
{
    QdbStoreState &s = qdb_store();
    FILE *work = s.work->file;
    QDB_PAGE *buffer = scan->table->page;
    if (scan->chain) {
        /* the buffer may hold rows appended since the last sort */
        if (buffer->stream == work) {
            if (qdb_page_write_back(buffer) != 0)
                return -1;
            // The buffer must let go of its page before the chain is freed, or it would still
            // stand for a page that can be allocated again.
            qdb_page_forget(buffer);
        }
        qdb_page_chain_free(work, scan->chain);
        // Cleared at once, so that a failure further on does not leave the scan pointing at freed
        // pages.
        scan->chain = 0;
    }
    long first = qdb_page_alloc(work);
    if (first == 0 || qdb_page_switch(buffer, work, first) != 0)
        return -1;
    int entries = 0;
    records.per_block = SORT_BLOCK / length > 0 ? SORT_BLOCK / length : 1;
    for (long i = 0; i < count; ++i) {
        const unsigned char *record = records.at(i, count);
        if (!record)
            return -1;
        // A chain page holds the next page's offset in bytes 0 to 3, its entry count at 4, and
        // four-byte row offsets from QDB_PAGE_DATA on.
        if (QDB_PAGE_DATA + 4 * (entries + 1) > QDB_PAGE_SIZE) {
            long fresh = qdb_page_alloc(work);
            if (fresh == 0)
                return -1;
            // The link and count go into the full page while the buffer still holds it; after the
            // switch the buffer stands for the fresh page.
            qdb_put32(buffer->bytes, fresh);
            qdb_put16(buffer->bytes + 4, entries);
            buffer->dirty = 1;
            if (qdb_page_switch(buffer, work, fresh) != 0)
                return -1;
            entries = 0;
        }
        // The row offset is the last four bytes of a record, already in stored form, so it is
        // copied without decoding.
        std::memcpy(buffer->bytes + QDB_PAGE_DATA + 4 * entries, record + length - 4, 4);
        ++entries;
    }
    qdb_put16(buffer->bytes + 4, entries);
    buffer->dirty = 1;
    if (qdb_page_write_back(buffer) != 0)
        return -1;
    // Set only after the last page is written, so the scan does not see a half-built chain. An
    // empty table still gets one page, with 0 entries.
    scan->chain = first;
    return 0;
}
} // namespace

// Needs an open work database. It goes through the table's own page buffer, first for the rows and
// then for the chain, so the page held there before the call is displaced.
int qdb_scan_sort(QDB_SCAN *scan)
{
    QdbStoreState &s = qdb_store();
    QDB_TABLE *t = scan->table;
    if (!s.work) {
        qdb_set_error(QDB_ERR_WORK_DATABASE);
        return -1;
    }
    int row_length = qdb_row_length(t);
    if (row_length == 0)
        return -1;
    int key_length = key_part_length(scan);
    int length = key_length + 4;
    long count = 0;
    int result = 0;
    unsigned char record[QDB_PAGE_SIZE + 4];
    /* the records stay in memory while they fit; past the bound they go
     * to a sort file, which the external merge sort then orders */
    std::vector<unsigned char> memory;
    char *name = nullptr;
    FILE *sorted = nullptr;
    std::unique_ptr<Output> out;
    auto put = [&](const unsigned char *r) {
        // Once a sort file exists, later records go there too, even if they would fit in memory;
        // otherwise the order met would be lost.
        if (!sorted && static_cast<long>(memory.size()) + length <= s.sort_memory) {
            try {
                memory.insert(memory.end(), r, r + length);
                return true;
            } catch (const std::bad_alloc &) {
                /* a file takes them */
            }
        }
        if (!sorted) {
            sorted = qdb_temp_file(&name);
            if (!sorted || file_seek(sorted, 0, SEEK_SET) != 0)
                return false;
            out = std::make_unique<Output>(sorted);
            for (size_t at = 0; at < memory.size(); at += static_cast<size_t>(length))
                if (!out->put(memory.data() + at, static_cast<size_t>(length)))
                    return false;
            // Swapping with an empty vector gives the memory back, which clear() need not do.
            std::vector<unsigned char>().swap(memory);
        }
        return out->put(r, static_cast<size_t>(length));
    };
    /* every live row, through the table's page buffer */
    long page = t->first_page;
    // A chain cannot have more pages than the file, so one that loops back on itself runs out of
    // steps and is reported as a bad database.
    long limit = qdb_file_size(scan->file) / QDB_PAGE_SIZE + 2;
    while (page && result == 0) {
        if (--limit < 0 || qdb_page_load(t->page, scan->file, page) != 0) {
            qdb_set_error(QDB_ERR_BAD_DATABASE);
            result = -1;
            break;
        }
        if (qdb_table_page_check(t, t->page, row_length) != 0) {
            result = -1;
            break;
        }
        const unsigned char *bytes = t->page->bytes;
        int slots = qdb_get16(bytes + 4);
        // The slot count comes from the file, so it is checked against the page's extent before
        // any row is addressed with it.
        if (slots < 0 || QDB_PAGE_DATA + static_cast<long>(slots) * row_length > qdb_page_extent(page)) {
            qdb_set_error(QDB_ERR_BAD_DATABASE);
            result = -1;
            break;
        }
        for (int i = 0; i < slots; ++i) {
            const unsigned char *row = bytes + QDB_PAGE_DATA + i * row_length;
            if (row[0] != 0)
                continue;
            int at = 0;
            for (int k = 0; k < scan->nkeys; ++k) {
                const QDB_SORTKEY &key = scan->keys[k];
                if (!key.direction)
                    continue;
                std::memcpy(record + at, row + key.offset, static_cast<size_t>(key.width + 2));
                at += key.width + 2;
            }
            // page is itself a file offset, so the sum locates the row in the file: slot 2 with
            // rows of 50 bytes lies 100 bytes past the start of the page's data.
            qdb_put32(record + at, page + QDB_PAGE_DATA + static_cast<long>(i) * row_length);
            if (!put(record)) {
                qdb_set_error(QDB_ERR_FILE);
                result = -1;
                break;
            }
            ++count;
        }
        page = qdb_get32(bytes);
        // A link of 0 ends the chain; any other must be a multiple of the page size and cannot be
        // the file's first page.
        if (page && (page < QDB_PAGE_SIZE || page % QDB_PAGE_SIZE != 0)) {
            qdb_set_error(QDB_ERR_BAD_DATABASE);
            result = -1;
        }
    }
    SortedRecords records;
    records.length = length;
    std::vector<uint32_t> order;
    if (result == 0 && !sorted) {
        try {
            order.resize(static_cast<size_t>(count));
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = static_cast<uint32_t>(i);
            const unsigned char *base = memory.data();
            const QDB_SORTKEY *number = single_number_key(scan);
            if (number && order.size() < (size_t{1} << 31))
                sort_by_number(base, length, *number, order);
            else
                std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
                    return compare_records(base + static_cast<size_t>(a) * static_cast<size_t>(length),
                                           base + static_cast<size_t>(b) * static_cast<size_t>(length), scan) < 0;
                });
        } catch (const std::bad_alloc &) {
            qdb_set_error(QDB_ERR_MEMORY);
            result = -1;
        }
        records.memory = memory.data();
        records.order = order.data();
    } else if (result == 0) {
        // The gathered tail must reach the file first, because the sort reads the records back by
        // position.
        if (!out->finish()) {
            qdb_set_error(QDB_ERR_FILE);
            result = -1;
        }
        if (result == 0)
            result = qdb_file_sort(sorted, length, count, compare_records, scan);
        records.file = sorted;
    }
    if (result == 0)
        result = write_pointers(scan, records, length, count);
    if (sorted) {
        file_close(sorted);
        file_remove(name);
    } else if (result != 0 && qdb_error() == 0) {
        // Makes sure a failed sort without a sort file leaves some error set, while keeping a more
        // specific one already reported.
        qdb_set_error(QDB_ERR_FILE);
    }
    qdb_free(name);
    if (result != 0)
        return -1;
    scan->page = scan->chain;
    scan->count = 0;
    scan->index = 0;
    return 0;
}
