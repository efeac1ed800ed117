/*
 * records.h - the binary record format shared by every file of the engine:
 * short (6-byte) and long (12-byte) record headers, the "VO" file header,
 * the closing record, and the object kinds with their
 * default extensions.
 */
#ifndef KORV_RECORDS_H
#define KORV_RECORDS_H

#include <cstdint>

#include "korv/foundation/bigendian.h"
#include "korv/foundation/vofile.h"

enum { REC_SHORT_SIZE = 6, REC_LONG_SIZE = 12, REC_SHORT_MAX = 65535, REC_TYPE_VO = 256, REC_TYPE_END = 255 };
enum { FILE_HEADER_MAX = 256 };

/* Object kinds of binary files. */
enum {
    KIND_ANY = -1,
    KIND_PLAIN = -2,
    KIND_SCREEN = 0,
    KIND_MESSAGES = 5,
    KIND_LIBRARY = 6,
    KIND_KEYS = 7,
    KIND_VIDEO = 8,
    KIND_SETUP = 9,
    KIND_QPL = 11,
    KIND_MENU = 12,
    KIND_REPORT = 13,
    KIND_COLMAP = 15,
    KIND_SERVICE = 18,
    KIND_SPLITTER = 19,
    KIND_TEXT_MEMBER = 253,
    KIND_FILE_MEMBER = 254,
};

struct REC_HEADER {
    int32_t start;  /* stream position of the header's first byte */
    int short_form; /* 1: 6-byte header, 0: 12-byte header */
    int type;       /* 0-255, 256 for the file-header magic */
    int subtype;
    uint32_t length; /* total length, header included */
    uint16_t count;
};

struct FILE_HEADER {
    int32_t version; /* major in bits 8-15, minor in 0-7 */
    int32_t extra;
    uint8_t kind;
    uint8_t subkind;
};


int record_header_read(QFILE *f, REC_HEADER *h);
int record_header_write(QFILE *f, const REC_HEADER *h);
int file_header_read(QFILE *f, FILE_HEADER *fh);
int file_header_write(QFILE *f, const FILE_HEADER *fh);
int record_begin(QFILE *f, REC_HEADER *h);
int record_count_item(QFILE *f, REC_HEADER *h);
int record_split_if_full(QFILE *f, REC_HEADER *h, int n);
int record_end(QFILE *f, REC_HEADER *h);
int record_write_end(QFILE *f, int position);

const char *kind_default_ext(int kind);
/* buffer holds KIND_TEMP_NAME_SIZE; null when no temporary file could be
 * made or its name does not fit. */
enum { KIND_TEMP_NAME_SIZE = 260 };
char *kind_temp_name(char *buffer, int kind);
int kind_accepts(int found_kind, int wanted_kind);

#endif
