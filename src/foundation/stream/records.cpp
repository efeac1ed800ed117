/*
 * records.cpp - reading and writing record headers, the file header and the
 * closing record; object kinds.
 *
 * Every binary file of the system is a sequence of records; numbers are
 * big-endian.
 *
 * Record header, short form (6 bytes):
 *   offset size meaning
 *   0      1    type (255 closes the file)
 *   1      1    subtype
 *   2      2    total length of the record, this header included (not 0)
 *   4      2    count of items in the record
 * Long form (12 bytes), when bytes 2-3 are 0:
 *   0      4    type, subtype, 0, 0
 *   4      2    count
 *   6      4    total length, header included
 *   10     2    0
 *
 * File header: the first record, its type and subtype bytes "VO":
 *   offset size meaning
 *   0      2    "VO"
 *   2      4    length and count of the header (short or long form)
 *   h      2    version: major in the high byte, minor in the low
 *   h+2    1    kind of object (screen, library, message file ...)
 *   h+3    1    subkind
 *   h+4    2    extra word (optional; a library's own version)
 * where h is the header size (6 or 12).
 *
 * Checks: a short length below 6 or a long length of 12 or less sets the
 * stream's error (the next record would overlap this one); the file header
 * is at most 256 bytes and holds at least version, kind and subkind.
 */
#include "korv/foundation/records.h"

#include <cerrno>
#include <cstring>

#include "korv/foundation/fname.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/options.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/smmem.h"

int record_header_read(QFILE *f, REC_HEADER *h)
{
    std::memset(h, 0, sizeof *h);
    int32_t at = vofile_seek(f, 0, 1);
    if (at < 0)
        return -1;
    h->start = at;
    unsigned char b[REC_LONG_SIZE];
    if (vofile_read(f, b, REC_SHORT_SIZE) != REC_SHORT_SIZE)
        return -1;
    h->type = b[0];
    h->subtype = b[1];
    h->length = static_cast<uint32_t>((b[2] << 8) | b[3]);
    h->count = static_cast<uint16_t>((b[4] << 8) | b[5]);
    if (b[0] == 'V' && b[1] == 'O') {
        h->type = REC_TYPE_VO;
        h->subtype = 0;
    }
    if (h->length != 0) {
        h->short_form = 1;
        /* A length inside the header would put the next record on top of
         * this one: the same stored error as a bad long header. */
        if (h->length < REC_SHORT_SIZE)
            vofile_set_error(f, VOE_IO);
        return 0;
    }
    if (vofile_read(f, b + REC_SHORT_SIZE, REC_SHORT_SIZE) != REC_SHORT_SIZE)
        return -1;
    h->length = static_cast<uint32_t>(be_get32(b, 6));
    if (h->length <= REC_LONG_SIZE)
        vofile_set_error(f, VOE_IO);
    return 0;
}

int record_header_write(QFILE *f, const REC_HEADER *h)
{
    unsigned char b[REC_LONG_SIZE] = {};
    if (h->type == REC_TYPE_VO) {
        b[0] = 'V';
        b[1] = 'O';
    } else {
        b[0] = static_cast<unsigned char>(h->type);
        b[1] = static_cast<unsigned char>(h->subtype);
    }
    b[4] = static_cast<unsigned char>(h->count >> 8);
    b[5] = static_cast<unsigned char>(h->count);
    int32_t n = REC_SHORT_SIZE;
    if (h->short_form) {
        if (h->length > REC_SHORT_MAX)
            return -1;
        b[2] = static_cast<unsigned char>(h->length >> 8);
        b[3] = static_cast<unsigned char>(h->length);
    } else {
        b[6] = static_cast<unsigned char>(h->length >> 24);
        b[7] = static_cast<unsigned char>(h->length >> 16);
        b[8] = static_cast<unsigned char>(h->length >> 8);
        b[9] = static_cast<unsigned char>(h->length);
        n = REC_LONG_SIZE;
    }
    return vofile_write(f, b, n) == n ? 0 : -1;
}

int file_header_read(QFILE *f, FILE_HEADER *fh)
{
    REC_HEADER h;
    if (record_header_read(f, &h) != 0 || vofile_error(f) || h.type != REC_TYPE_VO || h.length > FILE_HEADER_MAX)
        return -1;
    int32_t header = h.short_form ? REC_SHORT_SIZE : REC_LONG_SIZE;
    int32_t payload = static_cast<int32_t>(h.length) - header;
    /* Version, kind and subkind must lie inside the record. */
    if (payload < 4)
        return -1;
    int32_t want = payload < 6 ? payload : 6;
    unsigned char b[6] = {};
    if (vofile_read(f, b, want) != want)
        return -1;
    int32_t end = h.start + static_cast<int32_t>(h.length);
    if (vofile_seek(f, end, 0) != end)
        return -1;
    fh->version = (b[0] << 8) | b[1];
    fh->kind = b[2];
    fh->subkind = b[3];
    fh->extra = want > 4 ? (b[4] << 8) | b[5] : 0;
    return 0;
}

int file_header_write(QFILE *f, const FILE_HEADER *fh)
{
    unsigned char b[REC_LONG_SIZE] = {'V', 'O', 0, REC_LONG_SIZE, 0, 0};
    b[6] = static_cast<unsigned char>(fh->version >> 8);
    b[7] = static_cast<unsigned char>(fh->version);
    b[8] = fh->kind;
    b[9] = fh->subkind;
    b[10] = static_cast<unsigned char>(fh->extra >> 8);
    b[11] = static_cast<unsigned char>(fh->extra);
    return vofile_write(f, b, REC_LONG_SIZE) == REC_LONG_SIZE ? 0 : -1;
}

int record_begin(QFILE *f, REC_HEADER *h)
{
    int32_t at = vofile_seek(f, 0, 1);
    if (at < 0)
        return -1;
    h->start = at;
    return record_header_write(f, h);
}

int record_count_item(QFILE *, REC_HEADER *h)
{
    h->count = static_cast<uint16_t>(h->count + 1);
    return 0;
}

int record_split_if_full(QFILE *f, REC_HEADER *h, int n)
{
    if (!h->short_form)
        return 0;
    int32_t at = vofile_seek(f, 0, 1);
    if (at < 0 || static_cast<int64_t>(at) + n - h->start <= REC_SHORT_MAX)
        return 0;
    if (record_end(f, h) != 0)
        return -1;
    h->length = 0;
    h->count = 0;
    if (record_begin(f, h) != 0)
        return -1;
    return 1;
}

int record_end(QFILE *f, REC_HEADER *h)
{
    int32_t at = vofile_seek(f, 0, 1);
    if (at < 0)
        return -1;
    int32_t length = at - h->start;
    if (vofile_seek(f, h->start, 0) != h->start)
        return -1;
    if (length == (h->short_form ? REC_SHORT_SIZE : REC_LONG_SIZE))
        return 0;
    h->length = static_cast<uint32_t>(length);
    if (record_header_write(f, h) != 0)
        return -1;
    return vofile_seek(f, at, 0) == at ? 0 : -1;
}

int record_write_end(QFILE *f, int position)
{
    if (position != -1 && vofile_seek(f, position, 0) != position)
        return -1;
    static const unsigned char closing[REC_SHORT_SIZE] = {0xFF, 0, 0, 6, 0, 0};
    return vofile_write(f, closing, REC_SHORT_SIZE) == REC_SHORT_SIZE ? 0 : -1;
}

const char *kind_default_ext(int kind)
{
    switch (kind) {
    case KIND_SCREEN: {
        const char *ext = setup_value("SMFEXTENSION");
        return ext && *ext ? ext : "scr";
    }
    case KIND_LIBRARY: return "lib";
    case KIND_QPL: return "qpl";
    case KIND_MENU: return "mnu";
    case KIND_REPORT: return "rpt";
    case KIND_SERVICE: return "svr";
    case KIND_TEXT_MEMBER: return "asc";
    default: return "bin";
    }
}

char *kind_temp_name(char *buffer, int kind)
{
    /* The name with its extension is made exclusively too; the bare name
     * only reserved it and goes again. A few tries cover a collision. */
    for (int tries = 0; tries < 100; ++tries) {
        const char *bare = sm_tmpnam();
        if (!bare)
            return nullptr;
        char *full = file_name_build_alloc(bare, "", kind_default_ext(kind), FNB_ADD_IF_NONE);
        if (!full)
            return nullptr;
        if (std::strcmp(full, bare) == 0) {
            bool fits = std::strlen(full) < KIND_TEMP_NAME_SIZE;
            if (fits)
                std::strcpy(buffer, full);
            else
                file_remove(bare);
            sm_ffree(full);
            return fits ? buffer : nullptr;
        }
        int fd = std::strlen(full) < KIND_TEMP_NAME_SIZE ? file_create_temp(full) : -2;
        file_remove(bare);
        if (fd >= 0) {
            file_close_fd(fd);
            std::strcpy(buffer, full);
            sm_ffree(full);
            return buffer;
        }
        sm_ffree(full);
        if (fd == -2 || errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

int kind_accepts(int found, int wanted)
{
    const HookCells &c = hook_cells();
    bool report = c.report_writer_hook != nullptr;
    bool service = c.xa_hook != nullptr || c.middleware_hook != nullptr;
    bool splitter = c.splitter_hook != nullptr;
    if (found == wanted || wanted == KIND_ANY)
        return 1;
    if (wanted == KIND_SCREEN)
        return (found == KIND_REPORT && report) || (found == KIND_SERVICE && service) ||
               (found == KIND_SPLITTER && splitter);
    if (wanted == KIND_PLAIN) {
        switch (found) {
        case KIND_SCREEN:
        case KIND_QPL:
        case KIND_MENU: return 0;
        case KIND_REPORT: return !report;
        case KIND_SERVICE: return !service;
        case KIND_SPLITTER: return !splitter;
        default: return 1;
        }
    }
    return 0;
}
