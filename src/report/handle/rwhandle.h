/*
 * rwhandle.h - the typed handle registry, device font tables, the
 * little-endian number writers and memory-buffer readers of report output
 * files, and web texts.
 */
#ifndef KORV_REPORT_RWHANDLE_H
#define KORV_REPORT_RWHANDLE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "korv/report/rwtypes.h"

struct ByteCursor;

/* Registry. */
RW_HANDLE sm_rw_handle_new(int cls, size_t size);
void *sm_rw_handle_get(int cls, RW_HANDLE handle);
RW_HANDLE sm_rw_handle_copy(int cls, RW_HANDLE handle);
void sm_rw_handle_free(RW_HANDLE handle);
/* Slots in use or free of a class (the list length). */
int sm_rw_handle_slots(int cls);
void sm_rw_handles_reset();

template <class T> T *rw_handle_object(int cls, RW_HANDLE handle)
{
    return static_cast<T *>(sm_rw_handle_get(cls, handle));
}

/* Device font tables. */
struct RW_NAMED_FONT {
    char *name;
    char *select;
    char *leave;
    RW_NAMED_FONT *next;
};

enum { RW_FONT_BOLD_ON = 0, RW_FONT_BOLD_OFF, RW_FONT_ITALIC_ON, RW_FONT_ITALIC_OFF, RW_FONT_UNDERLINE_ON,
       RW_FONT_UNDERLINE_OFF, RW_FONT_STRINGS };

struct RW_FONT_TABLE {
    char *strings[RW_FONT_STRINGS]; /* bold, italic, underline on and off; empty at creation */
    int32_t current;                /* bit 0 bold, 1 italic, 2 underline */
    RW_NAMED_FONT *current_font;    /* the named font selected last */
    RW_NAMED_FONT *fonts;           /* newest first */
};

enum { RW_TAG_BOLD_ON = 100, RW_TAG_UNDERLINE_OFF = 105, RW_TAG_FONT_SELECT = 230, RW_TAG_FONT_LEAVE = 231 };

RW_HANDLE sm_rw_font_table_new();
/* Reads the tag's strings from a device-description record: the length of
 * the (last) string read, 0 for another tag or no table; -1 when the record
 * ends inside the value. */
int sm_rw_font_table_set(RW_HANDLE handle, int tag, ByteCursor *record);
void sm_rw_font_table_free(RW_HANDLE handle);
/* Control text before an item of that font (null: plain, no named font). */
const char *sm_rw_font_switch(RW_HANDLE handle, const RW_ITEM_TEXT *font, int *length);

/* Reads a device-description string: 16-bit big-endian length, bytes.
 * Answers the length, or -1 when the record ends first; *out gets an owned
 * copy (null for length 0). */
int sm_rw_record_string(ByteCursor *record, char **out);

/* Little-endian writers: 0, or 1 on a short write. */
int sm_rw_put_u16(FILE *stream, uint32_t value);
int sm_rw_put_u16b(FILE *stream, uint32_t value);
int sm_rw_put_u32(FILE *stream, uint32_t value);

struct RW_READ_BUFFER {
    const unsigned char *bytes;
    int32_t position;
    int32_t size;
};

uint32_t sm_rw_buf_get_u16(RW_READ_BUFFER *buffer);
uint32_t sm_rw_buf_get_u32(RW_READ_BUFFER *buffer);
int32_t sm_rw_buf_get_text(RW_READ_BUFFER *buffer, char *destination, int32_t length);

/* Web texts. */
enum { RW_PR_JAVASCRIPT = 9236 };
const char *sm_rw_web_text(const RW_WEB_TEXTS *web, int id);
RW_TEXT_LIST *sm_rw_web_scripts(const RW_WEB_TEXTS *web);
int32_t sm_rw_web_texts_write(FILE *stream, const RW_WEB_TEXTS *web);
/* Null when the bytes hold no entry; a triple running past the end is cut. */
RW_WEB_TEXTS *sm_rw_web_texts_read(RW_READ_BUFFER *buffer);
/* Appends a pair (or a script for id 9236); 0, or -1 out of memory. */
int sm_rw_web_text_add(RW_WEB_TEXTS *web, int id, const char *text);
void sm_rw_web_texts_free(RW_WEB_TEXTS *web);

#endif
