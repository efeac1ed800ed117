/*
 * devfile.cpp - device-description files: the capabilities of a character
 * device (control strings, page size, fonts, box-drawing strings).
 *
 * A binary record file of object kind 14, version 6.1 (0x0601) or later;
 * all numbers big-endian:
 *   file header record   kind 14, version >= 1537
 *   record 1             the capabilities: entries to the record's end
 * Entry:
 *   offset  size  meaning
 *   0       1     tag
 *   1       ...   value: a number is 2 bytes; a string is a 2-byte length
 *                 n and n bytes (no terminator); tags 230 and 231 carry
 *                 two strings (font name, then its select or leave string)
 * Tags: 1 document start, 2 document end, 3 spool, 4 page lines, 5 page
 * columns, 6 feed lines, 7 left margin columns, 8 fixed length on, 9 off,
 * 10 output procedure, 11 buffer size, 20 font name, 21 driver, 22 cell
 * width, 23 cell height, 24 font size, 25 printer, 26 landscape, 27
 * portrait, 100-105 style strings, 106/107 page-start strings, 200-211 box
 * strings, 230/231 named fonts, 232 capability 11 off.
 *
 * Checked: the header's kind and version; the record lies inside the file;
 * every value lies inside the record; unknown tags stop the reading with
 * "bad format" (message 8). Entries before a bad one stay applied.
 */
#include <cstring>
#include <string>
#include <vector>

#include "korv/foundation/bytecursor.h"
#include "korv/foundation/objopen.h"
#include "korv/foundation/records.h"
#include "rwalloc.h"
#include "rwdevice.h"
#include "rwdriver.h"
#include "rwhandle.h"
#include "rwmsg.h"

namespace {

enum { KIND_DEVICE = 14, DEVICE_MIN_VERSION = 1537, BUFFER_MIN = 256 };

enum {
    TAG_DOC_START = 1, TAG_DOC_END = 2, TAG_SPOOL = 3, TAG_LINES = 4, TAG_COLUMNS = 5, TAG_FEED = 6, TAG_LEFT = 7,
    TAG_FIXED_ON = 8, TAG_FIXED_OFF = 9, TAG_PROCEDURE = 10, TAG_BUFFER = 11, TAG_FONT = 20, TAG_DRIVER = 21,
    TAG_CELL_WIDTH = 22, TAG_CELL_HEIGHT = 23, TAG_FONT_SIZE = 24, TAG_PRINTER = 25, TAG_LANDSCAPE = 26,
    TAG_PORTRAIT = 27, TAG_LANDSCAPE_START = 106, TAG_PORTRAIT_START = 107, TAG_BOX_FIRST = 200,
    TAG_BOX_LAST = 211, TAG_CAP11_OFF = 232,
};

void report_file(const char *name, int number)
{
    sm_rw_set_context(RW_CTX_FILE, name);
    sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_REPORT_FILE, number));
}

/* A string value into slot (and its length); false when cut. */
bool string_into(ByteCursor *c, char **slot, int32_t *length)
{
    char *text = nullptr;
    int n = sm_rw_record_string(c, &text);
    if (n < 0)
        return false;
    sm_rw_free(*slot);
    *slot = text;
    if (length)
        *length = n;
    return true;
}

void set_cells(RW_GEOMETRY *g, int32_t *field, int shift, int n)
{
    *field = n * 1000;
    g->units = (g->units & ~(3 << shift)) | (RW_UNIT_CELLS << shift);
}

void options_for(RW_DEVICE *d, const char *driver)
{
    RW_DRIVER_OPTIONS *o = static_cast<RW_DRIVER_OPTIONS *>(d->geometry.options);
    if (o && o->driver && driver && std::strcmp(o->driver, driver) == 0)
        return;
    sm_rw_driver_options_free(o);
    d->geometry.options = sm_rw_driver_options_new(driver);
}

void option_set(RW_DEVICE *d, int key, int value)
{
    sm_rw_driver_options_set(static_cast<RW_DRIVER_OPTIONS *>(d->geometry.options), key, value);
}

/* One entry: 1 applied, 0 bad format. */
int apply_entry(int tag, ByteCursor *c, RW_DEVICE *d)
{
    RW_GEOMETRY *g = &d->geometry;
    if (tag >= RW_TAG_BOLD_ON && tag <= RW_TAG_UNDERLINE_OFF)
        return sm_rw_font_table_set(d->fonts, tag, c) >= 0 && !c->bad;
    if (tag == RW_TAG_FONT_SELECT || tag == RW_TAG_FONT_LEAVE)
        return sm_rw_font_table_set(d->fonts, tag, c) >= 0 && !c->bad;
    if (tag >= TAG_BOX_FIRST && tag <= TAG_BOX_LAST) {
        int set = (tag - TAG_BOX_FIRST) / RW_BOX_STRINGS, i = (tag - TAG_BOX_FIRST) % RW_BOX_STRINGS;
        return string_into(c, &d->box[set][i], &d->box_length[set][i]);
    }
    switch (tag) {
    case TAG_DOC_START: return string_into(c, &d->doc_start, &d->doc_start_length);
    case TAG_DOC_END: return string_into(c, &d->doc_end, &d->doc_end_length);
    case TAG_SPOOL: return string_into(c, &d->spool, nullptr);
    case TAG_PROCEDURE: return string_into(c, &d->procedure, nullptr);
    case TAG_FONT: return string_into(c, &d->font_name, nullptr);
    case TAG_PRINTER: return string_into(c, &d->printer, nullptr);
    case TAG_LANDSCAPE_START: return string_into(c, &d->landscape_start, &d->landscape_start_length);
    case TAG_PORTRAIT_START: return string_into(c, &d->portrait_start, &d->portrait_start_length);
    case TAG_DRIVER: {
        char *name = nullptr;
        if (sm_rw_record_string(c, &name) < 0)
            return 0;
        d->driver = sm_rw_driver_get(name);
        if (d->geometry.options)
            options_for(d, name);
        sm_rw_free(name);
        return 1;
    }
    default: break;
    }
    int n = c->u16();
    if (c->bad)
        return 0;
    switch (tag) {
    case TAG_LINES: set_cells(g, &g->height, RW_UNIT_SHIFT_HEIGHT, n); return 1;
    case TAG_COLUMNS: set_cells(g, &g->width, RW_UNIT_SHIFT_WIDTH, n); return 1;
    case TAG_LEFT: set_cells(g, &g->left, RW_UNIT_SHIFT_LEFT, n); return 1;
    case TAG_FEED: option_set(d, 0, n); return 1;
    case TAG_FIXED_ON: option_set(d, 1, 1); return 1;
    case TAG_FIXED_OFF: option_set(d, 1, 0); return 1;
    case TAG_BUFFER:
        if (n > BUFFER_MIN && n != d->buffer_size) {
            char *buffer = static_cast<char *>(sm_rw_alloc(static_cast<size_t>(n)));
            if (!buffer)
                return 0;
            sm_rw_free(d->buffer);
            d->buffer = buffer;
            d->buffer_size = n;
        }
        return 1;
    case TAG_CELL_WIDTH: g->cell_width = n; return 1;
    case TAG_CELL_HEIGHT: g->cell_height = n; return 1;
    case TAG_FONT_SIZE:
        d->font_size = n;
        if (g->cell_width == -1)
            g->cell_width = n * 12;
        if (g->cell_height == -1)
            g->cell_height = n * 20;
        return 1;
    case TAG_LANDSCAPE:
    case TAG_PORTRAIT: return 1;
    case TAG_CAP11_OFF: d->cap11 = 1; return 1;
    default: return 0;
    }
}

/* Opens name as a device file: 1 open (header read), 0 not found or not a
 * device file, -1 too old a version (reported). */
int open_device_file(const char *name, QFILE **out)
{
    *out = object_file_open(name, KIND_DEVICE, 0);
    if (!*out)
        return 0;
    FILE_HEADER fh{};
    if (file_header_read(*out, &fh) != 0 || fh.kind != KIND_DEVICE) {
        vofile_close(*out, 0);
        *out = nullptr;
        return 0;
    }
    if (fh.version < DEVICE_MIN_VERSION) {
        vofile_close(*out, 0);
        *out = nullptr;
        report_file(name, RW_MSG_WRONG_VERSION);
        return -1;
    }
    return 1;
}

} // namespace

int sm_rw_device_capabilities(const unsigned char *record, size_t size, RW_DEVICE *device)
{
    ByteCursor c{record, size};
    while (c.left() > 0) {
        int tag = c.u8();
        if (!apply_entry(tag, &c, device) || c.bad)
            return 0;
    }
    return 1;
}

int sm_rw_device_file_read(const char *name, RW_DEVICE *device)
{
    QFILE *f = nullptr;
    int rc = open_device_file(name, &f);
    if (rc == 0 && name) {
        std::string bin = std::string(name) + ".bin";
        rc = open_device_file(bin.c_str(), &f);
    }
    if (rc < 0)
        return 0;
    if (rc == 0) {
        report_file(name, RW_MSG_OPEN_INPUT);
        return 0;
    }
    int32_t file_size = vofile_size(f);
    REC_HEADER h{};
    std::vector<unsigned char> payload;
    bool ok = true;
    /* a file without a capabilities record describes a plain device */
    if (record_header_read(f, &h) == 0 && !vofile_error(f) && h.type != REC_TYPE_END) {
        long head = h.short_form ? REC_SHORT_SIZE : REC_LONG_SIZE;
        long end = static_cast<long>(h.start) + static_cast<long>(h.length);
        ok = static_cast<long>(h.length) >= head && (file_size < 0 || end <= file_size);
        if (ok) {
            payload.resize(static_cast<size_t>(h.length - head));
            ok = payload.empty() ||
                 vofile_read(f, payload.data(), static_cast<int32_t>(payload.size())) ==
                     static_cast<int32_t>(payload.size());
        }
    }
    vofile_close(f, 0);
    if (!ok || !sm_rw_device_capabilities(payload.data(), payload.size(), device)) {
        sm_rw_set_context(RW_CTX_FILE, name);
        sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_REPORT_FILE, RW_MSG_CORRUPT));
        return 0;
    }
    return 1;
}
