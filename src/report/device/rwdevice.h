/*
 * rwdevice.h - output devices: a driver with its state, a page geometry,
 * the position on the page, the destination and the character-device
 * capabilities of a device-description file.
 */
#ifndef KORV_REPORT_RWDEVICE_H
#define KORV_REPORT_RWDEVICE_H

#include <cstdint>
#include <cstdio>

#include "korv/report/rwtypes.h"

struct RW_NODE;

struct RW_RUN_OPTIONS;

constexpr int RW_BOX_STRINGS = 6;

/* The font of a device's texts that name none, and its size in points. */
inline constexpr char RW_DEFAULT_FONT_NAME[] = "Courier New";
enum { RW_DEFAULT_FONT_POINTS = 12 };

struct RW_DEVICE {
    RW_HANDLE parent;
    int32_t uses;
    int32_t line_extent;  /* right edge of what was drawn on the line, twips */
    int32_t position;     /* twips from the top of the page body */
    int32_t new_output;   /* 1 unless the run appends */
    const char *output;   /* the run options' output file name */
    int32_t end_pending;  /* a page is to be ended before the next output */
    int32_t pages;        /* pages ended so far */
    int32_t page_started; /* the driver was told to start the page */
    int32_t top_counter;  /* 2 after a page top; markers count it down */
    int32_t truncation_warned;
    int32_t no_cancel;
    void *status_screen;        /* the status window while it is aside */
    int32_t status_page;        /* the page number it shows */
    int32_t status_tried;     /* it was opened once, or could not be: not again */
    RW_DRIVER_FN driver;
    RW_DRIVER_SLOT slot; /* the driver's state and the print-setup device data */
    RW_GEOMETRY geometry;
    char *title; /* never null once set */
    RW_HANDLE fonts;
    char *doc_start;
    int32_t doc_start_length;
    char *doc_end;
    int32_t doc_end_length;
    char *printer;
    char *procedure;
    char *spool;
    int32_t buffer_size;
    char *buffer;
    char *font_name;
    int32_t font_size; /* points */
    char *landscape_start;
    int32_t landscape_start_length;
    char *portrait_start;
    int32_t portrait_start_length;
    char *box[2][RW_BOX_STRINGS];
    int32_t box_length[2][RW_BOX_STRINGS];
    int32_t status_countdown;
    int32_t cap11; /* -1, or 1 when tag 232 was read */
};

/* Device queries. */
enum {
    RW_Q_POSITION = 1,
    RW_Q_LINE_EXTENT = 2,
    RW_Q_GEOMETRY = 3,
    RW_Q_BUFFER_SIZE = 8,
    RW_Q_NEW_OUTPUT = 9,
    RW_Q_DOC_START_LENGTH = 10,
    RW_Q_DOC_END_LENGTH = 11,
    RW_Q_ORIENTATION = 12,
    RW_Q_LANDSCAPE_START_LENGTH = 13,
    RW_Q_PORTRAIT_START_LENGTH = 14,
    RW_Q_DEVICE_DATA = 30,
    RW_Q_TITLE = 31,
    RW_Q_DOC_START = 100,
    RW_Q_DOC_END = 101,
    RW_Q_SPOOL = 102,
    RW_Q_OUTPUT = 103,
    RW_Q_BUFFER = 104,
    RW_Q_PROCEDURE = 105,
    RW_Q_DRIVER_STATE = 106,
    RW_Q_PARENT_STATE = 107,
    RW_Q_FONT_NAME = 108,
    RW_Q_PRINTER = 109,
    RW_Q_LANDSCAPE_START = 110,
    RW_Q_PORTRAIT_START = 111,
    RW_Q_BOX1 = 112,
    RW_Q_BOX2 = 118,
    RW_Q_BOX1_LENGTH = 124,
    RW_Q_BOX2_LENGTH = 130,
    RW_Q_SOLE_DESTINATION = 900,
    RW_Q_FONT_TABLE = 901,
    RW_Q_CAP_AREAS = 1001,
    RW_Q_CAP_WHOLE_LINES = 1002,
    RW_Q_CAP_OWN_PICTURES = 1003,
};

/* Output flags of sm_rw_output_file_ready. */
struct RW_OUTPUT_FLAGS {
    int32_t overwrite, append, close_page;
};

RW_HANDLE sm_rw_device_open(RW_HANDLE parent, RW_RUN_OPTIONS *options);
RW_HANDLE sm_rw_device_open_setup(const char *driver, const char *output, const char *spool, int use_spool,
                                  const RW_GEOMETRY *geometry, void *device_data, const char *device_file);
RW_HANDLE sm_rw_device_close(RW_HANDLE device);

/* Where the last run into a file stopped, for a run that appends to it. */
struct RW_APPEND_KEPT {
    char *output;       /* the file; null: nothing kept */
    int32_t position;   /* twips down its last page */
    int32_t page_ended; /* that page was ended: appended output starts the next one */
    RW_NODE *format;    /* a copy of the Format of a page left open, or null */
};
/* What was kept for that output file, or null. */
RW_APPEND_KEPT *sm_rw_append_kept(const char *output);
void sm_rw_append_kept_reset();
int32_t sm_rw_device_query(RW_HANDLE device, int code, void *out);
/* The answer of a query as its type (a zero value when the query fails). */
template <class T> T query_out(RW_HANDLE device, int code)
{
    T value{};
    sm_rw_device_query(device, code, &value);
    return value;
}
int sm_rw_device_file_read(const char *name, RW_DEVICE *device);
void sm_rw_device_title_set(RW_HANDLE device, const char *text);
void sm_rw_device_free(RW_DEVICE *device);
RW_DEVICE *sm_rw_device(RW_HANDLE device);

int sm_rw_output_file_ready(const char *name, RW_OUTPUT_FLAGS *flags);
int sm_rw_output_file_check(const char *path);

FILE *sm_rw_spool_open(const char *spool, char **temp_name);
void sm_rw_spool_close(const char *spool, char **temp_name);
int sm_rw_spool_deliver(const char *target, const char *file, int copy);

int sm_rw_status_poll(RW_HANDLE device, const char *driver_label);
/* The status window closed when the device that owns it closes. */
void sm_rw_status_close(RW_DEVICE *device);
/* Device kinds of the font service. */
enum { RW_FONTS_HTML = 0, RW_FONTS_WINDOWS = 1, RW_FONTS_POSTSCRIPT = 2, RW_FONTS_TEXT = 3 };
int sm_rw_font_resolve(RW_HANDLE device, RW_ITEM_TEXT *font, int kind);

/* Applies the capability entries of a device-description record: 1, or 0
 * after reporting a bad entry. */
int sm_rw_device_capabilities(const unsigned char *record, size_t size, RW_DEVICE *device);

#endif
