/*
 * celllist.cpp - the fill and the check of every row of cells.def, both
 * expanded from the list itself.
 */
#include "celllist.h"

#include <cstring>

#include "cellheaders.h"

// Expands cells.def twice: into plain assignments for start-up, and into a table whose rows can
// each test or fill their own slot, so the fill and the check follow the same list. Absent slots
// are not assigned here, only expected to be null.
void cell_list_fill()
{
#define CELL(boundary, slot, provider) slot = provider;
#define ABSENT(boundary, slot, reason)
#include "cells.def"
#undef CELL
#undef ABSENT
}

namespace {
const CELL_ROW k_rows[] = {
#define CELL(boundary, slot, provider)                                                                         \
    {boundary, #slot, #provider, true, [] { return slot == provider; }, [] { slot = provider; }},
#define ABSENT(boundary, slot, reason) {boundary, #slot, reason, false, [] { return slot == nullptr; }, [] {}},
#include "cells.def"
#undef CELL
#undef ABSENT
    {nullptr, nullptr, nullptr, false, nullptr, nullptr},
};
} // namespace

const CELL_ROW *cell_list() { return k_rows; }

void cell_list_fill(const char *record)
{
    // The match is by prefix: "ldb_cells()" fills each row whose slot text begins with it, and an
    // empty record matches every row.
    size_t n = std::strlen(record);
    for (const CELL_ROW *row = k_rows; row->boundary; ++row)
        if (std::strncmp(row->slot, record, n) == 0)
            row->fill();
}
