/*
 * textdrv.cpp - the plain-text driver: items on a character grid whose cell
 * is the page geometry's, styles through the device's control strings,
 * boxes with its box strings, pages ended by a form feed or filler lines.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "korv/foundation/osenv.h"
#include "korv/foundation/osfile.h"
#include "korv/report/report.h"
#include "rwalloc.h"
#include "rwdevice.h"
#include "rwdriver.h"
#include "rwexec.h"
#include "rwhandle.h"
#include "rwmsg.h"

namespace {

// Writes report pages as lines of characters. sm_rw_text_driver receives the operations: opening
// creates this state in the device's slot, page, line and item calls move its line and column, and
// closing flushes and frees it. Items, page starts and line ends go through text_write into the
// device's buffer and from there to the output procedure or the stream, while the document start
// and end strings bypass the buffer. Inner functions return 0 for success and nonzero for failure,
// and loops stop at the first failure.
struct RW_TEXT_STATE {
    FILE *stream;
    char *spool_name; /* temporary file handed to the spool target at close */
    char *buffer;     /* the device's line buffer */
    // Null when the device names none; text_open turns an empty name into null so that later tests
    // need check only the pointer.
    const char *procedure;
    int32_t buffer_size;
    // Bytes waiting in buffer, from 0 to buffer_size.
    int32_t held;
    /* wide: a position from a file, plus a cell, must not overflow */
    int64_t line;   /* twips from the page top */
    // Counts cells written, left margin included; bytes of style strings are not added.
    int64_t column; /* twips */
    int32_t left_columns;
    int32_t pages;
    int32_t web;
    bool shared; /* the stream belongs to the parent device */
    bool utf8;   /* the file is written in UTF-8, the locale's character set */
};

RW_TEXT_STATE *state_of(RW_HANDLE device) { return query_out<RW_TEXT_STATE *>(device, RW_Q_DRIVER_STATE); }

// Last step before the stream. With no stream, as when the output procedure took the open, the
// text is dropped and counts as written. Conversion happens here, after buffering, so the rest of
// the driver can count one byte as one cell.
int raw_write(RW_TEXT_STATE *s, const char *text, size_t n)
{
    if (!s->stream)
        return 0;
    if (!s->utf8)
        return std::fwrite(text, 1, n, s->stream) == n ? 0 : 1;
    /* the engine's single-byte text in the locale's character set */
    std::string out;
    out.reserve(n + n / 8);
    for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // A byte from 0x80 up becomes two: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
            // 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return std::fwrite(out.data(), 1, out.size(), s->stream) == out.size() ? 0 : 1;
}

/* Past the buffer and the output procedure, which saw the text already. */
int direct_write(RW_TEXT_STATE *s, const char *text, size_t n)
{
    if (!text || n == 0)
        return 0;
    // Called here and in text_write but not in raw_write, so buffered text is shown once, when it
    // is handed in, and not again when flushed.
    sm_rw_debugger(RW_DBG_TEXT, const_cast<char *>(text), static_cast<intptr_t>(n));
    return raw_write(s, text, n);
}

/* The output procedure's answer to a text: 0 write it too, 1 taken, -1 failed. */
int procedure_call(RW_TEXT_STATE *s, int operation, const char *text, size_t n)
{
    // The procedure gets a terminated copy it may write to; the line buffer itself has no
    // terminator at the end of the held bytes.
    std::string copy(text ? text : "", text ? n : 0);
    int answer = sm_rw_call_data_function(s->procedure, operation, copy.data());
    return answer == 0 || answer == 1 ? answer : -1;
}

int text_flush(RW_TEXT_STATE *s)
{
    if (s->held <= 0)
        return 0;
    size_t n = static_cast<size_t>(s->held);
    // Emptied before the output is tried, so text that fails is dropped and not sent again by the
    // next flush.
    s->held = 0;
    int answer = s->procedure ? procedure_call(s, SM_RW_P_WRITE, s->buffer, n) : 0;
    if (answer < 0)
        return 1;
    return answer == 1 ? 0 : raw_write(s, s->buffer, n);
}

/* Buffered write; a text longer than the buffer goes on in pieces. */
int text_write(RW_TEXT_STATE *s, const char *text, size_t n, bool flush)
{
    if (!text || n == 0)
        return flush ? text_flush(s) : 0;
    sm_rw_debugger(RW_DBG_TEXT, const_cast<char *>(text), static_cast<intptr_t>(n));
    if (!s->buffer || s->buffer_size <= 0)
        return raw_write(s, text, n);
    int rc = 0;
    while (n > 0 && rc == 0) {
        // Held text goes out first if the new text would reach the end of the buffer. With a size
        // of 10, 4 bytes held and 13 coming, the 4 are flushed, 10 are copied and flushed, and the
        // last 3 stay held.
        if (s->held + static_cast<int32_t>(n) >= s->buffer_size)
            rc = text_flush(s);
        size_t room = static_cast<size_t>(s->buffer_size - s->held);
        size_t k = std::min(n, room);
        std::memcpy(s->buffer + s->held, text, k);
        s->held += static_cast<int32_t>(k);
        text += k;
        n -= k;
        if (n > 0 && rc == 0)
            rc = text_flush(s);
    }
    if (flush && rc == 0)
        rc = text_flush(s);
    return rc;
}

// Unset margins are negative and count as none.
int32_t margin(int32_t v) { return v > 0 ? v : 0; }

// Asks for the switch to no text item's style, so that padding, blanks and line ends do not carry
// the style of the item before them.
int style_reset(RW_HANDLE device, RW_TEXT_STATE *s)
{
    int n = 0;
    const char *t = sm_rw_font_switch(static_cast<RW_HANDLE>(query_out<int32_t>(device, RW_Q_FONT_TABLE)), nullptr, &n);
    return text_write(s, t, static_cast<size_t>(n), false);
}

// Fills a line with blanks when the fixed_length option is 1; otherwise it writes nothing.
int pad_line(RW_TEXT_STATE *s, const RW_GEOMETRY *g)
{
    const RW_DRIVER_OPTIONS *o = static_cast<const RW_DRIVER_OPTIONS *>(g->options);
    if (!o || o->fixed_length != 1)
        return 0;
    int32_t cw = g->cell_width > 0 ? g->cell_width : RW_CELL_WIDTH_DEFAULT;
    // Orientation 1 turns the page, so its height runs across the line.
    int32_t width = g->orientation == 1 ? g->height : g->width;
    // With width 11520, margins of 720 on both sides, column 2880 and cells of 144 this gives 7200
    // / 144 = 50 blanks. A line already past the limit gives a count below 1 and gets none. The
    // column is not moved by the padding.
    int64_t n = (int64_t{width} - margin(g->left) - margin(g->right) - s->column) / cw;
    int rc = 0;
    for (int64_t i = 0; i < n && rc == 0; ++i)
        rc = text_write(s, " ", 1, false);
    return rc;
}

int newline(RW_HANDLE device, RW_TEXT_STATE *s, const RW_GEOMETRY *g)
{
    int rc = style_reset(device, s);
    if (rc == 0)
        rc = pad_line(s, g);
    return rc ? rc : text_write(s, "\n", 1, true);
}

const RW_GEOMETRY *device_geometry(RW_HANDLE device) { return query_out<RW_GEOMETRY *>(device, RW_Q_GEOMETRY); }

// Sets up the state, picks the destination and fills in unset page measures. The slot receives the
// state only at the end; a failure before that releases what was acquired and leaves the slot
// untouched.
int text_open(RW_HANDLE device, RW_DRIVER_SLOT *slot)
{
    RW_TEXT_STATE *s = rw_new<RW_TEXT_STATE>();
    if (!s)
        return 1;
    s->utf8 = os_locale_utf8() != 0;
    bool append = sm_rw_device_query(device, RW_Q_NEW_OUTPUT, nullptr) == 0;
    const char *start = query_out<const char *>(device, RW_Q_DOC_START);
    int32_t start_length = sm_rw_device_query(device, RW_Q_DOC_START_LENGTH, nullptr);
    const char *output = query_out<const char *>(device, RW_Q_OUTPUT);
    const char *spool = query_out<const char *>(device, RW_Q_SPOOL);
    s->procedure = query_out<const char *>(device, RW_Q_PROCEDURE);
    if (s->procedure && !*s->procedure)
        s->procedure = nullptr;
    s->buffer = query_out<char *>(device, RW_Q_BUFFER);
    s->buffer_size = sm_rw_device_query(device, RW_Q_BUFFER_SIZE, nullptr);
    RW_TEXT_STATE *parent = query_out<RW_TEXT_STATE *>(device, RW_Q_PARENT_STATE);
    // A stream borrowed from the parent or standard output is left open, as this device does not
    // own it.
    auto fail = [&]() {
        if (s->stream && !s->shared && s->stream != stdout)
            file_close(s->stream);
        if (s->spool_name) {
            file_remove(s->spool_name);
            sm_rw_free(s->spool_name);
        }
        sm_rw_free(s);
        return 1;
    };
    int taken = 0;
    // The procedure is asked before a destination is chosen, because its answer of 1 makes the
    // default temporary file unnecessary and keeps the start string out of the stream.
    if (s->procedure) {
        taken = procedure_call(s, SM_RW_P_OPEN, start, static_cast<size_t>(start ? start_length : 0));
        if (taken < 0)
            return fail();
    }
    /* appended lines go on below the ones already in the file */
    if (append) {
        int32_t position = 0;
        sm_rw_device_query(device, RW_Q_POSITION, &position);
        s->line = position;
    }
    // Order of choice: named file, spool target, the parent's stream, then a temporary file. A
    // named file or spool target is opened even if the procedure took the start.
    if (output && *output) {
        s->stream = file_open_path(output, append ? FOPEN_A : FOPEN_W);
        if (!s->stream) {
            sm_rw_set_context(RW_CTX_FILE, output);
            sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_REPORT_FILE, RW_MSG_CREATE_OUTPUT));
            return fail();
        }
    } else if (spool && *spool) {
        s->stream = sm_rw_spool_open(spool, &s->spool_name);
    } else if (parent) {
        s->stream = parent->stream;
        // Page counting goes on from the parent's; text_close hands the new count back.
        s->pages = parent->pages;
        s->web = parent->web;
        s->shared = true;
    } else if (taken != 1) {
        s->stream = sm_rw_spool_open(nullptr, &s->spool_name);
    }
    if (taken != 1 &&
        (!s->stream || direct_write(s, start, static_cast<size_t>(start ? start_length : 0)) != 0))
        return fail();
    RW_GEOMETRY *g = query_out<RW_GEOMETRY *>(device, RW_Q_GEOMETRY);
    // The units word packs a two-bit unit code for each measure at its own shift, so a default
    // value must be stored together with its code, leaving the other codes as they are.
    int height_unit = (g->units >> RW_UNIT_SHIFT_HEIGHT) & 3;
    if (height_unit != RW_UNIT_CELLS && g->top < 0 && g->bottom < 0) {
        g->bottom = 1000;
        g->units = (g->units & ~(3 << RW_UNIT_SHIFT_BOTTOM)) | RW_UNIT_INCHES << RW_UNIT_SHIFT_BOTTOM;
    }
    if (g->width < 0) {
        g->width = 11520;
        g->units &= ~(3 << RW_UNIT_SHIFT_WIDTH);
    }
    if (g->height < 0) {
        g->height = 14400;
        g->units &= ~(3 << RW_UNIT_SHIFT_HEIGHT);
    }
    // Only negative sizes are replaced here. A zero stays, which is why the functions below test
    // for a size above 0 before dividing by it.
    if (g->cell_width < 0)
        g->cell_width = RW_CELL_WIDTH_DEFAULT;
    if (g->cell_height < 0)
        g->cell_height = RW_CELL_HEIGHT_DEFAULT;
    slot->state = s;
    return 0;
}

// Writes the start string for the page's orientation, then the top margin as empty lines. Those
// lines do not move s->line; text_end_page takes the top margin off separately.
int text_start_page(RW_HANDLE device, RW_TEXT_STATE *s, const RW_GEOMETRY *g)
{
    s->pages++;
    bool landscape = g->orientation == 1;
    const char *start = query_out<const char *>(device, landscape ? RW_Q_LANDSCAPE_START : RW_Q_PORTRAIT_START);
    int32_t n = sm_rw_device_query(device, landscape ? RW_Q_LANDSCAPE_START_LENGTH : RW_Q_PORTRAIT_START_LENGTH,
                                   nullptr);
    int rc = start ? text_write(s, start, static_cast<size_t>(n), false) : 0;
    int32_t cw = g->cell_width > 0 ? g->cell_width : RW_CELL_WIDTH_DEFAULT;
    int32_t ch = g->cell_height > 0 ? g->cell_height : RW_CELL_HEIGHT_DEFAULT;
    // Whole cells only: a margin of 720 with cells of 144 gives 5 columns. text_item adds them to
    // each item's target column.
    s->left_columns = margin(g->left) / cw;
    for (int32_t i = margin(g->top) / ch; i > 0 && rc == 0; --i)
        rc = newline(device, s, g);
    return rc;
}

// Ends the current line and moves down to the device's new position.
int text_line(RW_HANDLE device, RW_TEXT_STATE *s, const RW_GEOMETRY *g)
{
    int rc = style_reset(device, s);
    if (rc == 0)
        rc = pad_line(s, g);
    int32_t position = 0;
    sm_rw_device_query(device, RW_Q_POSITION, &position);
    if (g->cell_height > 0)
        while (rc == 0 && position >= s->line + g->cell_height) {
            rc = text_write(s, "\n", 1, true);
            s->line += g->cell_height;
        }
    // Drops a remainder smaller than one cell, so the next line is measured from the device's true
    // position.
    s->line = position;
    s->column = 0;
    return rc;
}

// Writes the bottom margin, then gets to the next page with a form feed, or with filler lines when
// the feed_lines option is set to something other than -1.
int text_end_page(RW_HANDLE device, RW_TEXT_STATE *s, const RW_GEOMETRY *g)
{
    int32_t ch = g->cell_height > 0 ? g->cell_height : RW_CELL_HEIGHT_DEFAULT;
    int rc = 0;
    for (int32_t i = margin(g->bottom) / ch; i > 0 && rc == 0; --i)
        rc = newline(device, s, g);
    const RW_DRIVER_OPTIONS *o = static_cast<const RW_DRIVER_OPTIONS *>(g->options);
    if (o && o->feed_lines != -1) {
        int32_t height = g->orientation == 1 ? g->width : g->height;
        int64_t n = (int64_t{height} - margin(g->top) - margin(g->bottom) - s->line) / ch + o->feed_lines;
        for (int64_t i = 0; i < n && rc == 0; ++i)
            rc = newline(device, s, g);
    } else if (rc == 0) {
        rc = text_write(s, "\f", 1, true);
    }
    s->line = 0;
    s->column = 0;
    return rc;
}

/* The box string of a piece kind: its query and its length query. */
bool box_string(int kind, int *query, int *length_query)
{
    switch (kind) {
    // The six strings have consecutive query numbers from RW_Q_BOX1, and their lengths follow the
    // same order from RW_Q_BOX1_LENGTH. One offset thus serves both: a horizontal line is at 5 in
    // each.
    case RW_BOX_HLINE: *query = RW_Q_BOX1 + 5; break;
    case RW_BOX_VLINE:
    case RW_BOX_VLINE2:
    case RW_BOX_VLINE3: *query = RW_Q_BOX1 + 4; break;
    case RW_BOX_TOP_RIGHT: *query = RW_Q_BOX1; break;
    case RW_BOX_TOP_LEFT: *query = RW_Q_BOX1 + 1; break;
    case RW_BOX_BOTTOM_RIGHT: *query = RW_Q_BOX1 + 2; break;
    case RW_BOX_BOTTOM_LEFT: *query = RW_Q_BOX1 + 3; break;
    default: return false;
    }
    *length_query = RW_Q_BOX1_LENGTH + (*query - RW_Q_BOX1);
    return true;
}

// Moves down and right to the item's place, then writes its box string or styled text. Output can
// only go forward, so an item that starts left of the current column loses its first cells.
int text_item(RW_HANDLE device, RW_TEXT_STATE *s, RW_ITEM *item)
{
    /* a character grid draws no chart: its file is only done with */
    if ((item->flags & RW_ITEM_CHART_KIND) && item->payload) {
        RW_ITEM_CHART *c = static_cast<RW_ITEM_CHART *>(item->payload);
        if (c->file)
            file_remove(c->file);
        sm_rw_free(c->file);
        // Cleared because the name was just freed and the item still exists.
        c->file = nullptr;
        return 0;
    }
    RW_ITEM_TEXT *text = item->flags & RW_ITEM_TEXT_KIND ? static_cast<RW_ITEM_TEXT *>(item->payload) : nullptr;
    // Leaves before the column moves, so the gap is filled with blanks by the next item on the
    // line.
    if (text && (text->style & RW_STYLE_BLANK))
        return 0;
    int32_t cw = item->cell_width > 0 ? item->cell_width : RW_CELL_WIDTH_DEFAULT;
    int32_t ch = item->cell_height;
    int rc = style_reset(device, s);
    int32_t position = 0;
    sm_rw_device_query(device, RW_Q_POSITION, &position);
    // Starts a line for each full cell height between the last line and the device's position:
    // from 480 to 960 with a height of 240 is two. A height of 0 or less starts none.
    while (rc == 0 && ch > 0 && position >= s->line + ch) {
        rc = text_write(s, "\n", 1, true);
        s->line += ch;
        s->column = 0;
    }
    s->line = position;
    int64_t current = s->column / cw;
    // With column 12, lead 1 and 5 margin columns the target is 18; if 10 cells are already out, 8
    // blanks follow.
    int64_t target = int64_t{item->column} + item->lead + s->left_columns;
    while (rc == 0 && current < target) {
        rc = text_write(s, " ", 1, false);
        s->column += cw;
        ++current;
    }
    // If 20 cells are out and the target is 18, the overshoot is 2: an item of length 6 loses its
    // first two characters, and one of length 2 or less is not written at all.
    int64_t overshoot = current - target;
    int32_t length = item->length;
    if (rc != 0 || overshoot >= length)
        return rc;
    int32_t skip = overshoot > 0 ? static_cast<int32_t>(overshoot) : 0;
    if (item->flags & RW_ITEM_BOX_KIND) {
        const RW_ITEM_BOX *box = static_cast<const RW_ITEM_BOX *>(item->payload);
        item->lead += skip;
        length -= skip;
        int query = 0, length_query = 0;
        if (box && box_string(box->box_kind, &query, &length_query)) {
            const char *str = query_out<const char *>(device, query);
            int32_t n = sm_rw_device_query(device, length_query, nullptr);
            // A horizontal line repeats its string across the cells left to it, up to the item's
            // width; corners and vertical lines are written once.
            int32_t copies = box->box_kind == RW_BOX_HLINE ? std::min(item->width, length) : 1;
            for (int32_t i = 0; i < copies && rc == 0 && str; ++i)
                rc = text_write(s, str, static_cast<size_t>(n), false);
        }
        // Moves by cells and not by the string's bytes, since a box string may take several bytes
        // for one cell.
        s->column += int64_t{length} * cw;
    } else if (text && text->text) {
        int n = 0;
        const char *sw = sm_rw_font_switch(static_cast<RW_HANDLE>(query_out<int32_t>(device, RW_Q_FONT_TABLE)), text, &n);
        rc = text_write(s, sw, static_cast<size_t>(n), false);
        int32_t available = static_cast<int32_t>(std::strlen(text->text));
        // The text may be shorter than its field: length 6, 5 characters available and 2 skipped
        // leave 3 to write. The column moves by those 3, and the next item's blanks fill the rest.
        int32_t count = std::min(length, available) - skip;
        if (rc == 0 && count > 0)
            rc = text_write(s, text->text + skip, static_cast<size_t>(count), false);
        s->column += int64_t{count > 0 ? count : 0} * cw;
    }
    // A nonzero answer from the poll ends the item as a failed write would.
    if (rc == 0 && sm_rw_status_poll(device, "Text"))
        rc = 1;
    return rc;
}

// Goes on after a failure so that the stream and the state are still released, and reports it in
// the result. A second close finds a null state and returns 0.
int text_close(RW_HANDLE device, RW_DRIVER_SLOT *slot)
{
    RW_TEXT_STATE *s = static_cast<RW_TEXT_STATE *>(slot->state);
    if (!s)
        return 0;
    const char *end = query_out<const char *>(device, RW_Q_DOC_END);
    size_t n = end ? static_cast<size_t>(sm_rw_device_query(device, RW_Q_DOC_END_LENGTH, nullptr)) : 0;
    // Held text must go out before the end string, which does not pass through the buffer.
    int rc = text_flush(s);
    int taken = s->procedure ? procedure_call(s, SM_RW_P_CLOSE, end, n) : 0;
    if (taken < 0)
        rc = 1;
    else if (taken == 0 && direct_write(s, end, n) != 0)
        rc = 1;
    if (s->shared) {
        if (RW_TEXT_STATE *parent = query_out<RW_TEXT_STATE *>(device, RW_Q_PARENT_STATE))
            parent->pages = s->pages;
    } else if (s->stream && s->stream != stdout) {
        if (file_close(s->stream) != 0)
            rc = 1;
    } else if (s->stream) {
        std::fflush(s->stream);
    }
    // Comes after the stream is closed, so that the spool target is handed a completely written
    // file.
    if (s->spool_name)
        sm_rw_spool_close(query_out<const char *>(device, RW_Q_SPOOL), &s->spool_name);
    sm_rw_free(s);
    slot->state = nullptr;
    return rc;
}

} // namespace

int sm_rw_text_driver(RW_HANDLE device, int32_t operation, void *record)
{
    // These operations need no driver state, so they work with device 0 or before the open.
    switch (operation) {
    case RW_OP_OPTIONS_NEW: {
        RW_DRIVER_OPTIONS *o = rw_new<RW_DRIVER_OPTIONS>();
        if (o) {
            o->size = 16;
            // Later calls find the driver by this name; the copy is freed by
            // sm_rw_driver_options_free.
            o->driver = sm_rw_strdup("text");
            // With -1 in both fields lines are not padded and pages end with a form feed.
            o->fixed_length = -1;
            o->feed_lines = -1;
        }
        *static_cast<void **>(record) = o;
        return 0;
    }
    case RW_OP_OPTIONS_SET: {
        RW_OPTION_SET *set = static_cast<RW_OPTION_SET *>(record);
        // Key 1 sets line padding and key 0 the filler lines; other keys are ignored.
        if (set->key == 1)
            set->options->fixed_length = set->value;
        else if (set->key == 0)
            set->options->feed_lines = set->value;
        return 0;
    }
    case RW_OP_CAP_AREAS:
    case RW_OP_CAP_WHOLE_LINES: return 1;
    case RW_OP_OPEN: return text_open(device, static_cast<RW_DRIVER_SLOT *>(record));
    case RW_OP_CLOSE: return text_close(device, static_cast<RW_DRIVER_SLOT *>(record));
    case RW_OP_FONT: sm_rw_font_resolve(device, static_cast<RW_ITEM_TEXT *>(static_cast<RW_ITEM *>(record)->payload),
                                       RW_FONTS_TEXT);
        return 0;
    default: break;
    }
    RW_TEXT_STATE *s = state_of(device);
    // Without an open state, page, line and item operations do nothing and count as done.
    if (!s)
        return 0;
    switch (operation) {
    case RW_OP_START_PAGE: return text_start_page(device, s, static_cast<const RW_GEOMETRY *>(record));
    // A line operation may come without a geometry; the device's own is used then.
    case RW_OP_LINE: return text_line(device, s, record ? static_cast<const RW_GEOMETRY *>(record) : device_geometry(device));
    case RW_OP_END_PAGE: return text_end_page(device, s, static_cast<const RW_GEOMETRY *>(record));
    case RW_OP_ITEM: return text_item(device, s, static_cast<RW_ITEM *>(record));
    default: return 0;
    }
}
