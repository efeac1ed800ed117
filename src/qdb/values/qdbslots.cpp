/*
 * qdbslots.cpp - column slot arrays: each slot's data buffer holds its
 * length plus one byte (the NUL of a text).
 */
#include "qdbslots.h"
#include "qdbmem.h"

#include <cstring>

namespace {

size_t buffer_size(const QDB_COLUMN &slot) { return static_cast<size_t>(slot.width) + 1; }

void free_data(QDB_COLUMN *slots, int n)
{
    for (int i = 0; i < n; ++i) {
        qdb_mem_free(slots[i].data);
        slots[i].data = nullptr;
    }
}

} // namespace

void qdb_slots_free(QDB_COLUMN *slots, int n)
{
    if (!slots)
        return;
    if (qdb_error())
        free_data(slots, n);
    qdb_mem_free(slots);
}

// Old buffers are freed first, so each data pointer must be null or own its buffer on entry. Slots
// without a width get none.
int qdb_slots_alloc_data(QDB_COLUMN *slots, int n)
{
    free_data(slots, n);
    for (int i = 0; i < n; ++i) {
        if (slots[i].width <= 0)
            continue;
        slots[i].data = static_cast<char *>(qdb_mem_alloc(buffer_size(slots[i])));
        if (!slots[i].data) {
            // The slots from i on are already null, so after a failure none of the n holds a
            // buffer.
            free_data(slots, i);
            return qdb_error();
        }
    }
    return 0;
}

// Takes over the descriptions only. The pointer is cleared so that two slots never own one buffer.
void qdb_slots_load(QDB_COLUMN *slots, const QDB_COLUMN *source, int n)
{
    for (int i = 0; i < n; ++i) {
        slots[i] = source[i];
        slots[i].data = nullptr;
    }
}

// The arrays must be different ones, since the target's buffers are freed before the source is
// read.
int qdb_slots_copy(QDB_COLUMN *to, const QDB_COLUMN *from, int n)
{
    free_data(to, n);
    for (int i = 0; i < n; ++i) {
        to[i] = from[i];
        // Cleared before the allocation can fail; the pointer just copied still belongs to the
        // source.
        to[i].data = nullptr;
        if (from[i].width <= 0 || !from[i].data)
            continue;
        to[i].data = static_cast<char *>(qdb_mem_alloc(buffer_size(from[i])));
        if (!to[i].data) {
            free_data(to, i);
            return qdb_error();
        }
        std::memcpy(to[i].data, from[i].data, buffer_size(from[i]));
    }
    return 0;
}

int qdb_slots_equal(const QDB_COLUMN *a, const QDB_COLUMN *b, int n)
{
    for (int i = 0; i < n; ++i) {
        const QDB_COLUMN &x = a[i], &y = b[i];
        if (x.indicator != y.indicator || x.width != y.width || !x.data != !y.data)
            return 0;
        if (!x.data)
            continue;
        // Text is compared up to its NUL, so leftover bytes behind it do not count; other types
        // compare the whole buffer.
        if (x.type == QDB_T_CHAR ? std::strncmp(x.data, y.data, buffer_size(x)) != 0
                                 : std::memcmp(x.data, y.data, buffer_size(x)) != 0)
            return 0;
    }
    return 1;
}
