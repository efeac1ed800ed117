/*
 * nametable.cpp - reading a name table through platform operations 4-7
 * (open, next row, release a row, close) and looking names up in it.
 */
#include "nametable.h"

#include <algorithm>
#include <cstring>

#include "korv/platformops.h"
#include "pistate.h"

namespace {

// Collects the platform's rows into one array sorted by name and searches it by halving. The
// platform is asked for rows between an open and a close; each row kept is given back through the
// platform when the table is freed. Reading and lookup must order names alike, or the search
// misses rows.
enum { ROWS_STEP = 20 };

void release_rows(PI_NAME_ROW *rows, int count)
{
    for (int i = 0; i < count; ++i)
        pi_platform(PO_NAME_ROW_FREE, 0, &rows[i]);
}

} // namespace

PI_NAME_TABLE *sm_pi_key_tables_read(int table)
{
    PI_KEY_LIST_REQ req{};
    if (pi_platform(PO_NAME_TABLE_OPEN, table, &req) != 0)
        return nullptr;
    PI_NAME_ROW *rows = nullptr;
    int count = 0, capacity = 0;
    bool failed = false;
    while (pi_platform(PO_NAME_TABLE_NEXT, table, &req) == 0) {
        if (count == capacity) {
            auto *more = static_cast<PI_NAME_ROW *>(pi_alloc(sizeof(PI_NAME_ROW) * static_cast<size_t>(capacity + ROWS_STEP)));
            if (!more) {
                // This row is not in the array yet, so release_rows below would not reach it.
                pi_platform(PO_NAME_ROW_FREE, 0, &req.row);
                failed = true;
                break;
            }
            if (count)
                std::memcpy(more, rows, sizeof(PI_NAME_ROW) * static_cast<size_t>(count));
            pi_free(rows);
            rows = more;
            capacity += ROWS_STEP;
        }
        rows[count++] = req.row;
    }
    // A table without rows is answered with null, just like a failed read.
    auto *t = failed || count == 0 ? nullptr : static_cast<PI_NAME_TABLE *>(pi_alloc(sizeof(PI_NAME_TABLE)));
    if (!t) {
        release_rows(rows, count);
        pi_free(rows);
        pi_platform(PO_NAME_TABLE_CLOSE, table, &req);
        return nullptr;
    }
    pi_platform(PO_NAME_TABLE_CLOSE, table, &req);
    // A null name sorts as an empty one. The order of equal names is not fixed, so which duplicate
    // a lookup finds is open.
    std::sort(rows, rows + count, [](const PI_NAME_ROW &a, const PI_NAME_ROW &b) {
        return std::strcmp(a.name ? a.name : "", b.name ? b.name : "") < 0;
    });
    *t = PI_NAME_TABLE{count, rows};
    return t;
}

intptr_t sm_pi_key_table_find(const char *name, const PI_NAME_TABLE *t)
{
    // A miss returns the pointer itself as a number, so the caller can go on with the name.
    auto self = reinterpret_cast<intptr_t>(name);
    if (!name || !t)
        return self;
    auto end = t->rows + t->count;
    auto it = std::lower_bound(t->rows, end, name, [](const PI_NAME_ROW &r, const char *n) {
        return std::strcmp(r.name ? r.name : "", n) < 0;
    });
    // The null test keeps a nameless row from matching a search for "".
    return it != end && it->name && std::strcmp(it->name, name) == 0 ? it->value : self;
}

void sm_pi_key_table_free(PI_NAME_TABLE *t)
{
    if (!t)
        return;
    // The rows go back first, while the array that holds them still exists.
    release_rows(t->rows, t->count);
    pi_free(t->rows);
    pi_free(t);
}
