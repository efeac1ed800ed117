/*
 * video.h - the video file (kind 8): the 82-entry capability table over one
 * data block, the sizes and attribute masks derived from it, the defaults
 * filled in after loading and the built-in settings of the platform layer.
 */
#ifndef KORV_VIDEO_H
#define KORV_VIDEO_H

#include <cstddef>
#include <cstdint>

#include "korv/termfiles.h"

struct QFILE;

enum { VIDEO_ENTRIES = 82 };
enum { VIDEO_BAD = -1, VIDEO_KEYOPTS = -6 };
enum { SMSGPOS_OPTION = 33 };
enum { VIDEO_FIXED_MASK = 0x1010 };
enum { VIDEO_IMAGE_MAX = 12 + 12 + 65537 + 12 + 2 * 65535 + 6 };

/* Entries with a meaning of their own here. */
enum {
    VC_LINES = 2,
    VC_COLUMNS = 3,
    VC_CURSOR_OFF = 11,
    VC_ATTRS = 17,
    VC_LINEDRAW = 20,
    VC_BORDERS = 21,
    VC_AREA_ATTRS = 23,
    VC_COLOUR_FLAGS = 26,
    VC_STATUS_LINE = 29,
    VC_STATUS_MASK = 40,
    VC_BORDER_MASK = 41,
    VC_RESERVED = 50,
    VC_OVERSTRIKE = 54,
    VC_BELL = 61,
    VC_GROUP_MARK = 67,
    VC_GROUP_UNMARK = 68,
    VC_PLATFORM = 72,
    VC_INACTIVE_MASK = 74,
    VC_INACTIVE_SET = 75,
    VC_BORDER_HI_MASK = 78,
    VC_BORDER_HI_SET = 79,
    VC_DROPDOWN = 80,
    VC_BARS = 81,
};

/* What the table gives the display; the display keeps its own copy. */
struct VIDEO_GEOMETRY {
    int lines;        /* physical lines */
    int usable_lines; /* the status line's row */
    int columns;
    int lmask, lflags; /* I_LMASK, I_LFLAGS */
    int amask, aflags; /* I_AMASK, I_AFLAGS */
    int fixed_mask;
    uint16_t colour_attr[16];
    uint16_t border_mask;
};

/* Services of the layers above, called after a video file is read. */
struct VideoCells {
    int (*key_options_init)() = nullptr; /* non-zero: failed */
    void (*display_setup)() = nullptr;
};
VideoCells &video_cells();

int video_file_reader(QFILE *f);
int video_platform_defaults();
/* 1 when video settings are in force (read or taken from the platform). */
int video_present();
int video_attr_map(int colour_index, int attribute);

/* Entry i: its bytes, or "" when empty, or null (platform entry 20). */
const unsigned char *video_entry(int i);
/* Bytes from the entry to the end of its data; 0 for an empty entry. */
size_t video_entry_size(int i);
const VIDEO_GEOMETRY &video_geometry();
/* A new display size: entries 2 and 3, the physical lines and columns and
 * the status line's row. */
void video_set_size(int lines, int columns, int usable_lines);

/* Test support: no video data, empty table. */
void video_reset();

#endif
