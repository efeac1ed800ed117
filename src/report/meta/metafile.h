/*
 * metafile.h - the report output file (".rwm"): its driver, which records
 * every drawn page, and its reader, which indexes the pages and plays them
 * back.
 */
#ifndef KORV_REPORT_METAFILE_H
#define KORV_REPORT_METAFILE_H

#include <cstdint>
#include <cstdio>

#include "korv/report/rwtypes.h"

enum { RW_META_TITLE = 100, RW_META_PAGE = 1, RW_META_END_PAGE = 2, RW_META_TEXT = 3, RW_META_LINE = 4,
       RW_META_BOX = 6, RW_META_PICTURE = 7, RW_META_CHART = 8, RW_META_WEB = 9 };

int sm_rw_metafile_driver(RW_HANDLE device, int32_t operation, void *record);

struct RW_PAGE_ENTRY {
    int32_t offset; /* the page head's file offset (the next-page offset in a playback record) */
    RW_GEOMETRY geometry;
};

/* Playback record of an item. */
struct RW_META_ITEM {
    int32_t position; /* the line position on the page, twips */
    RW_ITEM item;
};

struct RW_METAFILE {
    char name[256];
    FILE *stream;
    char *title;
    RW_PAGE_ENTRY *pages;
    int32_t count;
    int32_t current; /* 1-based; 0 without pages */
    int32_t damaged; /* the index ended at a page head past what a page holds */
};

using rw_play_fn = int (*)(int type, void *record, void *data);

RW_METAFILE *sm_rw_metafile_open(const char *name);
void sm_rw_metafile_close(RW_METAFILE *file);
int sm_rw_metafile_reopen(RW_METAFILE *file);
int32_t sm_rw_metafile_info(const RW_METAFILE *file, int what);
void *sm_rw_metafile_get(RW_METAFILE *file, int what);
int sm_rw_metafile_seek_page(RW_METAFILE *file, int how, int32_t n);
/* 0, 1 at the end of the file or when the callback stops, or
 * RW_PLAY_DAMAGED at an item past what a page holds. */
enum { RW_PLAY_DAMAGED = 2 };
int sm_rw_metafile_play_page(RW_METAFILE *file, rw_play_fn callback, void *data);
int sm_rw_metafile_play_rest(RW_METAFILE *file, rw_play_fn callback, void *data);
void sm_rw_metafile_record_free(int type, void *record);

/* The cells a replayed page may reach across or down; a file that places
 * anything further is damaged. */
enum { RW_META_CELLS_MAX = 32767 };
bool sm_rw_metafile_page_fits(const RW_GEOMETRY *g);
bool sm_rw_metafile_position_fits(int64_t position, const RW_GEOMETRY *g);
bool sm_rw_metafile_item_fits(const RW_META_ITEM *m, const RW_GEOMETRY *g);

/* Replays pages first..last (1-based, 0 or less: to the end) onto a
 * device: 0, or 1 when the file is damaged there (reported). */
int sm_rw_device_replay(RW_HANDLE device, RW_METAFILE *file, int32_t first, int32_t last);

enum { RW_SEEK_ABSOLUTE = 0, RW_SEEK_FROM_END = 1, RW_SEEK_RELATIVE = 2 };

#endif
