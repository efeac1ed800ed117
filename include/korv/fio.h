/*
 * fio.h - exported C interface of script file I/O: text files through the
 * handles 0-63, files into and out of fields and arrays, and the external
 * editor. Every function leaves its outcome in the last-error code.
 */
#ifndef KORV_FIO_H
#define KORV_FIO_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SMFIO_INVALID_HANDLE = -1,
    SMFIO_HANDLE_CLOSED = -2,
    SMFIO_EOF = -3,
    SMFIO_IO_ERROR = -4,
    SMFIO_INVALID_MODE = -5,
    SMFIO_NO_HANDLES = -6,
    SMFIO_OPEN_ERROR = -7,
    SMFIO_FIELD_ERROR = -8,
    SMFIO_FILE_TRUNCATE = -9,
    SMFIO_LINE_BREAK = -10,
    SMFIO_NO_EDITOR = -11,
    SMFIO_PUTFIELD = -12,
    SMFIO_GETFIELD = -13
};

/* A handle 0-63, or an error. Modes: "r" "rb" "w" "wb" "a" "ab" "r+b"
 * "w+b" "a+b", exactly. */
int sm_fio_open(const char *name, const char *mode);
/* The slot is empty afterwards, whatever the result. */
int sm_fio_close(int handle);
/* The text and a newline. */
int sm_fio_puts(const char *text, int handle);
int sm_fio_putc(int character, int handle);
/* One line of at most n characters (n outside 1-255: 255) without its
 * newline, in a buffer shared by all handles and valid until the next
 * call; empty with the error at the end of the file. */
char *sm_fio_gets(int handle, int n);
/* The byte 0-255, or an error. */
int sm_fio_getc(int handle);
int sm_fio_rewind(int handle);
int sm_fio_error(void);
/* The previous last error; stores the code. */
int sm_fio_error_set(int code);
/* The file stream of a handle, or NULL for a bad or empty handle. */
FILE *sm_fio_handle(int handle);
/* A text file into the occurrences of a field or array, and back. */
int sm_fio_f2a(const char *file_name, const char *field_name);
int sm_fio_a2f(const char *file_name, const char *field_name);
/* The field or array edited in the editor that SMEDITOR names. */
int sm_fio_editor(const char *field_name);

#ifdef __cplusplus
}
#endif

#endif
