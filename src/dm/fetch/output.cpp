/*
 * output.cpp - rows as text lines: the widths and templates of the
 * columns, the heading and its underline, one line per row, and where the
 * lines go (the cursor's output file, or the occurrences of a CATQUERY
 * variable).
 */
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fetch.h"
#include "namelists.h"
#include "stmtstate.h"
#include "korv/model/dataref.h"
#include "korv/foundation/osfile.h"
#include "korv/model/fieldacc.h"

namespace {
/* Longest line built; longer lines end at the last whole column. */
constexpr size_t ROW_LINE_MAX = 1023;
constexpr char DEFAULT_SEPARATOR[] = "  ";
// Bits of redirect_flags. Without OUT_TEE an open file takes the rows alone; with it they also go
// on to the CATQUERY variable or the destinations.
enum { OUT_HEADING = 0x1, OUT_TEE = 0x2 };
/* Widest column text: a template field is never longer. */
constexpr int WIDTH_MAX = 1023;

// The separator set in catquery_text serves the lines of the output file as well as those of the
// CATQUERY variable.
const char *separator_of(const DM_CURSOR *cursor)
{
    return cursor->catquery_text ? cursor->catquery_text : DEFAULT_SEPARATOR;
}

FILE *file_of(const DM_CURSOR *cursor) { return static_cast<FILE *>(cursor->redirect_file); }

bool tee(const DM_CURSOR *cursor) { return cursor->redirect_flags & OUT_TEE; }

bool heading(const DM_CURSOR *cursor) { return cursor->redirect_flags & OUT_HEADING; }

// The file must be open: callers test file_of first.
void write_line(const DM_CURSOR *cursor, const std::string &line)
{
    FILE *f = file_of(cursor);
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
}

/* Occurrences of the CATQUERY target, resolved again for this select; -1
 * when it names no data. */
int catquery_occurrences(DM_CURSOR *cursor)
{
    // Cleared first, so a name that no longer resolves leaves no earlier target behind.
    cursor->catquery_ref.kind = DM_DEST_NONE;
    cursor->catquery_ref.ref = nullptr;
    DATA_REF ref{};
    if (!cursor->catquery_buf || !cursor->catquery_buf[0] || !dm_var_resolve(&ref, cursor->catquery_buf, 1, DR_READ))
        return -1;
    int count = dataref_max_occurs(&ref);
    cursor->catquery_ref.kind = ref.kind;
    // Points at the cursor's own name buffer, not at a copy, so the reference must be dropped when
    // catquery_buf is freed.
    cursor->catquery_ref.ref = cursor->catquery_buf;
    dataref_release(&ref, 0);
    return count > 0 ? count : 1;
}

/* A template that can lend its edits: a field or a plain variable. */
bool template_kind(int kind) { return kind <= DR_OFFSCREEN || kind == DR_VARIABLE; }

/* The value of one row in a stretch of width characters: shaped by the
 * template's edits while its text is pointed at the stretch, or as plain
 * text. */
std::string stretch_text(DM_RESULT_COLUMN *c, int row, int width, const char *format)
{
    std::string stretch(static_cast<size_t>(width), ' ');
    // A null value gives a blank stretch of full width, which keeps the columns after it in line.
    if (c->indicators && c->indicators[row] < 0)
        return stretch;
    DATA_REF ref{};
    bool shaped = false;
    // The length of a reference is held in 8 bits, so a column wider than 255 is written as plain
    // text instead.
    if (c->dest_name && template_kind(c->dest.kind) && width <= UINT8_MAX &&
        dm_var_resolve(&ref, c->dest_name, 1, DR_READ)) {
        if (template_kind(dataref_base_kind(&ref))) {
            int field_type = dataref_ftype(&ref, nullptr, nullptr) & DM_COL_TYPE_MASK;
            DmRowValue v = dm_row_value(c, row, &ref, field_type);
            // One byte more than the width keeps a terminator behind a value that fills the
            // stretch.
            std::string buffer(static_cast<size_t>(width) + 1, '\0');
            std::memset(buffer.data(), ' ', static_cast<size_t>(width));
            if (v.kind != DmRowValue::NOTHING && (v.kind == DmRowValue::NUMBER || !v.text.empty())) {
                /* the template's own text stays untouched: only the copy
                 * pointed at the stretch is written */
                char *text = ref.text;
                uint16_t flags = ref.ref_flags;
                uint8_t kind = ref.kind, length = ref.length;
                ref.text = buffer.data();
                ref.ref_flags &= static_cast<uint16_t>(~(RF_OWNS_TEXT | RF_MULTI));
                ref.kind |= DR_PRIVATE;
                ref.length = static_cast<uint8_t>(width);
                dm_value_write(&ref, v, field_type, format);
                // The borrowed members are put back before dataref_release, so that it gets the
                // reference as it was resolved and not one pointing at the local buffer.
                ref.text = text;
                ref.ref_flags = flags;
                ref.kind = kind;
                ref.length = length;
            }
            // Only the text before a terminator is copied: for a width of 8 and a text of 3
            // characters, the other 5 stay blanks.
            size_t n = strnlen(buffer.c_str(), static_cast<size_t>(width));
            stretch.replace(0, n, buffer, 0, n);
            shaped = true;
        }
        dataref_release(&ref, 0);
    }
    // Reached without a usable template too; a text longer than the width is cut, a shorter one
    // leaves blanks behind it.
    if (!shaped) {
        std::string text = dm_value_plain(c, row, format);
        stretch.replace(0, std::min(text.size(), stretch.size()), text, 0, std::min(text.size(), stretch.size()));
    }
    return stretch;
}

/* The print format of a FORMAT entry, or null. */
const char *entry_format(const DM_CURSOR *cursor, const DM_RESULT_COLUMN *c)
{
    // Only an entry starting with a percent sign is a print format; any other names a template.
    const char *entry = dm_column_format_entry(cursor, c);
    return entry && entry[0] == '%' ? entry : nullptr;
}

// A line of nothing but blanks becomes empty.
void trim_right(std::string *line)
{
    size_t end = line->find_last_not_of(' ');
    line->resize(end == std::string::npos ? 0 : end + 1);
}
} // namespace

// Sets dest_len, the width in characters, for each column, along with the template that shapes it.
// The precision is the starting value, replaced by the width in a print format or by the length of
// a template that resolves. The line builders and the row distribution rely on these results, so
// this has to run before them when lines are wanted.
void dm_fetch_widths(DM_CURSOR *cursor)
{
    for (DM_RESULT_COLUMN *c = cursor->columns; c; c = c->next) {
        dm_dest_none(c);
        int width = c->precision;
        const char *entry = dm_column_format(cursor, c);
        if (entry[0] == '%') {
            /* the number before any point is the width */
            const char *p = entry + 1;
            // Skips flags but stops at the point: "%-12.3f" gives 12, while "%.2f" has no width
            // and keeps the precision.
            while (*p && *p != '.' && (*p < '0' || *p > '9'))
                ++p;
            if (*p >= '0' && *p <= '9') {
                width = 0;
                // The bound ends the loop before the number can overflow: the largest value
                // reached is 10239, which is cut to WIDTH_MAX below.
                while (*p >= '0' && *p <= '9' && width <= WIDTH_MAX)
                    width = width * 10 + (*p++ - '0');
            }
        } else if (entry[0]) {
            DATA_REF ref{};
            if (dm_var_resolve(&ref, entry, 1, DR_READ)) {
                width = ref.length;
                c->dest.kind = ref.kind;
                dataref_release(&ref, 0);
                // The column needs its own copy, as entry belongs to the settings list or is the
                // column's name. If the copy fails, the width stays but the values are written as
                // plain text.
                c->dest_name = sm_strdup(entry);
                if (!c->dest_name)
                    c->dest.kind = DM_DEST_NONE;
                c->dest.ref = c->dest_name;
            }
        }
        // A width of 0 leaves the column out of headings and rows alike.
        c->dest_len = width < 0 ? 0 : width > WIDTH_MAX ? WIDTH_MAX : width;
    }
}

std::string dm_heading_line(const DM_CURSOR *cursor, bool underline, const char *separator)
{
    std::string line;
    bool first = true;
    for (const DM_RESULT_COLUMN *c = cursor->columns; c; c = c->next) {
        if (c->dest_len <= 0)
            continue;
        size_t width = static_cast<size_t>(c->dest_len);
        std::string sep = first ? "" : separator ? separator : DEFAULT_SEPARATOR;
        // Columns are never split: at 1000 characters, a separator of 2 and a width of 30 would
        // make 1032, so the line ends here. dm_row_text applies the same limit, which keeps
        // heading and rows to the same columns.
        if (line.size() + sep.size() + width > ROW_LINE_MAX)
            break;
        std::string text = underline ? std::string(width, '-') : dm_column_alias(cursor, c);
        // A long alias is cut and a short one padded, so each heading stands over its values.
        text.resize(width, ' ');
        line += sep + text;
        first = false;
    }
    return line;
}

std::string dm_row_text(DM_CURSOR *cursor, int row, const char *separator)
{
    DM_ENGINE *e = dm_current();
    std::string line;
    bool first = true;
    for (DM_RESULT_COLUMN *c = cursor->columns; c; c = c->next) {
        if (c->dest_len <= 0)
            continue;
        std::string sep = first ? "" : separator;
        if (line.size() + sep.size() + static_cast<size_t>(c->dest_len) > ROW_LINE_MAX)
            break;
        // In a replay dm_store_read has already pointed the columns at the stored record, so the
        // driver is asked only for live rows.
        if (!(cursor->flags & DM_CUR_REPLAYING)) {
            e->arg_index = c->number;
            if (dm_driver_request_arg(DM_REQ_COLUMN_DATA, c) != 0)
                break;
        }
        // Added only after the request succeeded; a failure ends the line with the columns built
        // so far.
        line += sep;
        line += c->data ? stretch_text(c, row, c->dest_len, entry_format(cursor, c))
                        : std::string(static_cast<size_t>(c->dest_len), ' ');
        first = false;
    }
    trim_right(&line);
    return line;
}

bool dm_output_rows_wanted(DM_CURSOR *cursor, int first, int *rows)
{
    // A file that takes the rows alone sets no limit, so the whole result can be fetched at once.
    if (file_of(cursor) && !tee(cursor)) {
        dm_fetch_widths(cursor);
        *rows = INT_MAX;
        return true;
    }
    if (!cursor->catquery_buf)
        return false;
    int count = catquery_occurrences(cursor);
    // With 10 occurrences and first at 3 there is room for 8 rows, or 7 when the heading takes
    // one.
    int room = count < 0 ? 0 : count - first + 1;
    if (room > 0 && heading(cursor))
        --room;
    // An unresolved target also ends here: the output still claims the rows, but wants none.
    if (room <= 0) {
        *rows = 0;
        return true;
    }
    *rows = room < cursor->max_occ ? room : cursor->max_occ;
    dm_fetch_widths(cursor);
    return true;
}

bool dm_output_prepare(DM_CURSOR *cursor)
{
    if (file_of(cursor)) {
        /* one heading per execution, not one per CONTINUE */
        if (heading(cursor) && !(cursor->flags & DM_CUR_FETCHED)) {
            write_line(cursor, dm_heading_line(cursor, false, separator_of(cursor)));
            write_line(cursor, dm_heading_line(cursor, true, separator_of(cursor)));
        }
        if (!tee(cursor))
            return true;
    }
    if (!cursor->catquery_buf)
        return false;
    // The heading takes the first occurrence and moves first_occ on, so the rows start below it. A
    // variable with a single occurrence gets no heading. Unlike the file's heading, this one does
    // not depend on DM_CUR_FETCHED.
    if (heading(cursor) && cursor->first_occ != 0 && dm_var_occurrences(cursor->catquery_buf) > 1) {
        std::string line = dm_heading_line(cursor, false, separator_of(cursor));
        trim_right(&line);
        dm_var_store(cursor->catquery_buf, cursor->first_occ, line.c_str());
        ++cursor->first_occ;
    }
    // Must come after the heading's step of first_occ, or the heading just stored would be
    // cleared.
    dm_dest_clear_rows(cursor->catquery_buf, cursor->first_occ, cursor->rows_wanted);
    return true;
}

// Expects the columns to hold the current block, or in a replay the one stored record. False tells
// the caller to store the rows in the destinations, also after a tee has written them to the file.
bool dm_output_distribute(DM_CURSOR *cursor, int first, int rows)
{
    if (file_of(cursor)) {
        for (int row = 0; row < rows; ++row)
            write_line(cursor, dm_row_text(cursor, row, separator_of(cursor)));
        if (!tee(cursor))
            return true;
    }
    if (!cursor->catquery_buf)
        return false;
    // Rows past the variable's last occurrence are dropped.
    int last = dm_var_occurrences(cursor->catquery_buf);
    for (int row = 0; row < rows && first + row <= last; ++row)
        dm_var_store(cursor->catquery_buf, first + row, dm_row_text(cursor, row, separator_of(cursor)).c_str());
    return true;
}

// Each pointer is cleared once released, so closing again does nothing. The reference goes too,
// since it points into catquery_buf, and only the two output bits of redirect_flags are reset.
void dm_output_close(DM_CURSOR *cursor)
{
    if (FILE *f = file_of(cursor))
        file_close(f);
    cursor->redirect_file = nullptr;
    sm_ffree(cursor->catquery_text);
    cursor->catquery_text = nullptr;
    sm_ffree(cursor->catquery_buf);
    cursor->catquery_buf = nullptr;
    cursor->catquery_ref.kind = DM_DEST_NONE;
    cursor->catquery_ref.ref = nullptr;
    cursor->redirect_flags &= ~static_cast<unsigned>(OUT_HEADING | OUT_TEE);
}
