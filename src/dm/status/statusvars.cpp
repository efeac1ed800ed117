/*
 * statusvars.cpp - the status table: 21 variables of 20 cells each, shown to
 * the application through global variables whose provider copies the cells
 * out whenever a variable is read.
 */
#include "statusvars.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "dmstate.h"
#include "stmtstate.h"
#include "korv/model/globals.h"

namespace {
// Keeps the status values in a fixed table of cells and serves them to global variables through a
// callback. Setters write integers or texts into cells, and provide turns a cell into text when a
// variable is read. Fifteen variables are created by dm_status_vars_create; the other six are
// created by dm_status_vars_grow, sized to the engines' limits. The reset functions write start
// values, while dm_status_state_reset empties the cells and forgets the recorded sizes, so growth
// begins again.
struct Cell {
    int kind = DM_SV_TEXT; /* DM_SV_TEXT or DM_SV_INT */
    long value = 0;        /* the integer of an integer cell */
    char *text = nullptr;  /* owned text of a text cell; null is the empty text */
    char number[13] = {};  /* the integer as text, built when asked for */
};

// The maxima record the largest size asked for so far, which lets growth recreate a variable only
// when an engine needs more.
struct StatusState {
    Cell cells[DM_SV_COUNT][DM_SV_OCCURS]; /* occurrences 1 to 20 by variable */
    int highest[DM_SV_COUNT] = {};         /* highest occurrence set, by variable */
    int err_max = 0;                       /* largest err_max of the engines */
    int warn_max = 0;                      /* largest warn_max */
    int err_state_max = 0;                 /* largest err_state_max */
    int warn_state_max = 0;                /* largest warn_state_max */
    int warn_codes = 0;                    /* largest warning-code count */
    bool grown = false;                    /* growth has run once */
    DmStatusIndexes indexes;               /* running error and warning indexes */
};
StatusState g_status;

struct VarDef {
    const char *name;
    int length;
};
// Indexed directly by the DM_SV_ numbers, so the order here must follow them. The length is the
// one each variable is created with.
constexpr VarDef k_vars[DM_SV_COUNT] = {
    {"@dmtmp", 1},          {"@dmengerrcode", 13},       {"@dmengerrdesc", 11},  {"@dmengerrmsg", 255},
    {"@dmengreturn", 11},   {"@dmengwarncode", 11},      {"@dmengwarnmsg", 255}, {"@dmretcode", 11},
    {"@dmretmsg", 255},     {"@dmrowcount", 11},         {"@dmserial", 11},      {"@dmwarncode", 11},
    {"@dmwarnmsg", 255},    {"@dmerrsqlstate", 6},       {"@dmwarnsqlstate", 6}, {"@sm_tm_initialized", 1},
    {"@tm_occ", 10},        {"@tm_occ_type", 1},         {"@tm_pocc", 1},        {"@tm_save_cursor", 31},
    {"@tm_sel_cursor", 31},
};

/* The fifteen variables made at start-up, in their order. */
constexpr int k_fixed[] = {DM_SV_ENGRETURN, DM_SV_ENGWARNMSG, DM_SV_TMP,        DM_SV_RETCODE,
                           DM_SV_RETMSG,    DM_SV_ROWCOUNT,   DM_SV_SERIAL,     DM_SV_TM_INITIALIZED,
                           DM_SV_TM_OCC,    DM_SV_TM_OCC_TYPE, DM_SV_TM_POCC,   DM_SV_TM_SAVE_CURSOR,
                           DM_SV_TM_SEL_CURSOR, DM_SV_WARNCODE, DM_SV_WARNMSG};

constexpr int WARN_FLAG_COUNT = 8;

// Gives the cell for writing and raises the highest occurrence on the way. Occurrences count from
// 1, so occurrence 20 is element 19; others outside 1 to 20 give null.
Cell *cell_at(int index, int occ)
{
    if (occ == DM_SV_FIRST)
        occ = 1;
    if (index < 0 || index >= DM_SV_COUNT || occ < 1 || occ > DM_SV_OCCURS)
        return nullptr;
    if (occ > g_status.highest[index])
        g_status.highest[index] = occ;
    return &g_status.cells[index][occ - 1];
}

// Same lookup as cell_at for reading, with no change to the highest occurrence.
const Cell *cell_read(int index, int occ)
{
    if (occ == DM_SV_FIRST)
        occ = 1;
    if (index < 0 || index >= DM_SV_COUNT || occ < 1 || occ > DM_SV_OCCURS)
        return nullptr;
    return &g_status.cells[index][occ - 1];
}

void cell_clear(Cell &cell)
{
    // Freed before the assignment, which would overwrite the only pointer to the text.
    sm_ffree(cell.text);
    cell = Cell{};
}

// The buffer has room for 12 characters and the NUL, so -2147483648 with its 11 characters fits.
void format_int(Cell &cell) { std::snprintf(cell.number, sizeof cell.number, "%-ld", cell.value); }

/* Provider of the global variables: index in arg1. */
int provide(const char *, int32_t index, int32_t, char *data, int length, int count)
{
    if (index < 0 || index >= DM_SV_COUNT)
        return 0;
    // A call without a buffer is a request to empty the variable, not to read it.
    if (!data) {
        dm_status_var_clear(index);
        return 0;
    }
    for (int occ = 1; occ <= count; ++occ) {
        // The cells lie one after another, length bytes apart: with length 11, occurrence 3 starts
        // at byte 22.
        char *out = data + static_cast<size_t>(length) * static_cast<size_t>(occ - 1);
        std::memset(out, 0, static_cast<size_t>(length));
        // Occurrences beyond the table stay zero filled, so they read as empty.
        if (occ > DM_SV_OCCURS)
            continue;
        const char *text = dm_status_var_get_str(index, occ);
        size_t n = std::strlen(text);
        // A text of length bytes or more fills its slot completely, with no NUL inside the slot.
        std::memcpy(out, text, n < static_cast<size_t>(length) ? n : static_cast<size_t>(length));
    }
    return 0;
}

void set_occurrences(int index, int first, int last, const char *text)
{
    for (int occ = first; occ <= last && occ <= DM_SV_OCCURS; ++occ)
        dm_status_var_set_str(index, occ, text);
}

// Sizes only go up. The maximum keeps the full number wanted while the variable gets at most 20
// occurrences: a wish for 30 records 30 and creates 20, and a later 25 changes nothing.
void grow_one(int &maximum, int wanted, int index)
{
    if (wanted <= maximum)
        return;
    maximum = wanted;
    int count = wanted < DM_SV_OCCURS ? wanted : DM_SV_OCCURS;
    dm_status_var_create(index, k_vars[index].length, count);
}
} // namespace

int dm_status_var_set_int(int index, int occ, long value)
{
    Cell *cell = cell_at(index, occ);
    if (!cell)
        return -1;
    // A cell may hold text from before, which must be released when it becomes an integer.
    sm_ffree(cell->text);
    cell->text = nullptr;
    cell->kind = DM_SV_INT;
    cell->value = value;
    return 0;
}

// Goes through the integer setter, which checks the range and frees the old text. The new text
// must therefore not point at this cell's own stored text. A null or empty text is stored as a
// null pointer; if the copy fails the cell is left empty.
int dm_status_var_set_str(int index, int occ, const char *text)
{
    if (dm_status_var_set_int(index, occ, 0) != 0)
        return -1;
    Cell *cell = cell_at(index, occ);
    cell->kind = DM_SV_TEXT;
    if (text && *text) {
        cell->text = sm_strdup(text);
        if (!cell->text)
            return DM_SM_MALLOC;
    }
    return 0;
}

long dm_status_var_get_int(int index, int occ)
{
    const Cell *cell = cell_read(index, occ);
    if (!cell)
        return 0;
    if (cell->kind == DM_SV_INT)
        return cell->value;
    // A text cell is read up to its first non-digit, so "00000" gives 0 and "12ab" gives 12.
    return cell->text ? std::strtol(cell->text, nullptr, 10) : 0;
}

// The result is never null and belongs to the table. It holds good only until the cell is next set
// or cleared, so a caller that needs it longer must copy it.
const char *dm_status_var_get_str(int index, int occ)
{
    const Cell *cell = cell_read(index, occ);
    if (!cell)
        return "";
    if (cell->kind == DM_SV_INT) {
        // cell_read has already checked the range, so the table can be indexed directly to get a
        // cell that may be written.
        Cell *own = &g_status.cells[index][(occ == DM_SV_FIRST ? 1 : occ) - 1];
        format_int(*own);
        return own->number;
    }
    return cell->text ? cell->text : "";
}

const char *dm_status_var_name(int index)
{
    return index >= 0 && index < DM_SV_COUNT ? k_vars[index].name : nullptr;
}

int dm_status_var_create(int index, int length, int occurrences)
{
    if (index < 0 || index >= DM_SV_COUNT)
        return -1;
    // The index travels with the variable and comes back to provide, which is how one callback
    // serves the whole table.
    return global_var_create_cb(k_vars[index].name, length, occurrences, index, provide, 0);
}

int dm_status_var_clear(int index)
{
    if (index < 0 || index >= DM_SV_COUNT)
        return -1;
    for (Cell &cell : g_status.cells[index]) {
        cell_clear(cell);
    }
    g_status.highest[index] = 0;
    return 0;
}

void dm_status_vars_create()
{
    for (int index : k_fixed)
        dm_status_var_create(index, k_vars[index].length, 1);
    dm_status_vars_reset();
}

// Sets only occurrence 1 of these variables and leaves DM_SV_TMP as it is. The initialized mark is
// the text "0", not an integer cell.
void dm_status_vars_reset()
{
    for (int index : {DM_SV_ENGRETURN, DM_SV_RETCODE, DM_SV_ROWCOUNT, DM_SV_SERIAL, DM_SV_TM_OCC, DM_SV_TM_POCC,
                      DM_SV_TM_OCC_TYPE, DM_SV_WARNCODE})
        dm_status_var_set_int(index, 1, 0);
    for (int index : {DM_SV_ENGWARNMSG, DM_SV_RETMSG, DM_SV_TM_SAVE_CURSOR, DM_SV_TM_SEL_CURSOR, DM_SV_WARNMSG})
        dm_status_var_set_str(index, 1, "");
    dm_status_var_set_str(DM_SV_TM_INITIALIZED, 1, "0");
    dm_engine_status_clear();
}

// Enlarges the variables that depend on the engine, so an engine with smaller limits than those
// before it changes nothing.
void dm_status_vars_grow(const DM_ENGINE *engine)
{
    StatusState &s = g_status;
    s.grown = true;
    int before_err = s.err_max;
    grow_one(s.err_max, engine->err_max, DM_SV_ENGERRCODE);
    // The error description has no maximum of its own and follows the error code: when err_max
    // goes from 0 to 3, both are created with 3 occurrences.
    if (s.err_max > before_err) {
        int count = s.err_max < DM_SV_OCCURS ? s.err_max : DM_SV_OCCURS;
        dm_status_var_create(DM_SV_ENGERRDESC, k_vars[DM_SV_ENGERRDESC].length, count);
    }
    grow_one(s.err_state_max, engine->err_state_max, DM_SV_ERRSQLSTATE);
    grow_one(s.warn_state_max, engine->warn_state_max, DM_SV_WARNSQLSTATE);
    /* Error messages are written at error entries and sized by warnings:
     * size the variable for whichever needs more. */
    int messages = engine->warn_max > engine->err_max ? engine->warn_max : engine->err_max;
    // This maximum holds the larger of the two limits: with 1 warning and 5 errors it becomes 5.
    grow_one(s.warn_max, messages, DM_SV_ENGERRMSG);
    grow_one(s.warn_codes, (engine->features & DM_FEAT_WARN_FLAGS) ? WARN_FLAG_COUNT : 1, DM_SV_ENGWARNCODE);
}

void dm_engine_status_clear()
{
    const StatusState &s = g_status;
    // Before the first growth none of the variables written below has been created.
    if (!s.grown)
        return;
    if (s.err_max) {
        dm_status_var_set_int(DM_SV_ENGERRCODE, 1, 0);
        dm_status_var_set_int(DM_SV_ENGERRDESC, 1, -1);
    }
    if (s.err_state_max)
        dm_status_var_set_str(DM_SV_ERRSQLSTATE, 1, "00000");
    if (s.warn_state_max)
        dm_status_var_set_str(DM_SV_WARNSQLSTATE, 1, "00000");
}

void dm_stmt_status_reset()
{
    DM_ENGINE *e = dm_current();
    if (e) {
        e->err_code = 0;
        e->err_detail = -1;
        // Points at a literal, so code that follows must not write through this field or free it.
        e->err_text = const_cast<char *>("");
        e->warn_code = 0;
        e->warn_detail = -1;
        e->warn_text = const_cast<char *>("");
        e->row_count = 0;
        e->serial = 0;
        e->engine_return = 0;
    }
    // Done with or without an engine; only the engine's own fields need one.
    dm_status_indexes_reset();
    dm_stmt_status_vars_reset();
}

// Clears the general variables first, then the occurrences the current engine can fill, at most
// 20. Without an engine it stops after the general ones.
void dm_stmt_status_vars_reset()
{
    dm_named_vars_reset();
    for (int index : {DM_SV_RETCODE, DM_SV_WARNCODE, DM_SV_ROWCOUNT, DM_SV_SERIAL})
        dm_status_var_set_int(index, 1, 0);
    for (int index : {DM_SV_RETMSG, DM_SV_WARNMSG, DM_SV_ENGRETURN})
        dm_status_var_set_str(index, 1, "");
    DM_ENGINE *e = dm_current();
    if (!e)
        return;
    for (int occ = 1; occ <= e->err_max && occ <= DM_SV_OCCURS; ++occ) {
        dm_status_var_set_int(DM_SV_ENGERRCODE, occ, 0);
        dm_status_var_set_str(DM_SV_ENGERRMSG, occ, "");
    }
    bool flags = (e->features & DM_FEAT_WARN_FLAGS) != 0;
    for (int occ = 1; occ <= e->warn_max && occ <= DM_SV_OCCURS; ++occ) {
        // The warning code is text for an engine with warning flags and a number for others, so
        // its empty value differs too.
        if (flags)
            dm_status_var_set_str(DM_SV_ENGWARNCODE, occ, "");
        else
            dm_status_var_set_int(DM_SV_ENGWARNCODE, occ, 0);
        dm_status_var_set_str(DM_SV_ENGWARNMSG, occ, "");
    }
    if (e->err_state_max) {
        dm_status_var_set_str(DM_SV_ERRSQLSTATE, 1, "00000");
        // The literal supplies six bytes with its NUL, so DM_SQLSTATE_SIZE must not be larger than
        // that.
        std::memcpy(e->err_sqlstate, "00000", DM_SQLSTATE_SIZE);
        // Only occurrence 1 shows "00000"; the later ones are blank.
        set_occurrences(DM_SV_ERRSQLSTATE, 2, e->err_state_max, "");
    }
    if (e->warn_state_max) {
        dm_status_var_set_str(DM_SV_WARNSQLSTATE, 1, "00000");
        std::memcpy(e->warn_sqlstate, "00000", DM_SQLSTATE_SIZE);
        set_occurrences(DM_SV_WARNSQLSTATE, 2, e->warn_state_max, "");
    }
}

void dm_status_cells_clear()
{
    for (int index = 0; index < DM_SV_COUNT; ++index)
        dm_status_var_clear(index);
}

// Gives the shared object itself, so a change by the caller lasts until the next index reset.
DmStatusIndexes &dm_status_indexes() { return g_status.indexes; }

void dm_status_indexes_reset() { g_status.indexes = DmStatusIndexes{}; }

void dm_status_state_reset()
{
    dm_status_cells_clear();
    // With the maxima at 0 the next growth creates the engine variables again, even for an engine
    // no larger than the last.
    g_status.err_max = g_status.warn_max = g_status.err_state_max = g_status.warn_state_max = 0;
    g_status.warn_codes = 0;
    g_status.grown = false;
    dm_status_indexes_reset();
}
