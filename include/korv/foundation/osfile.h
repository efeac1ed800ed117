/*
 * osfile.h - the operating-system side of the file layer: opening by names
 * that may hold $SMBASE, shared opens, byte-range locks, exclusive creation,
 * temporary names, directories, program launch, ticks, the character classes
 * of the system code page (Latin-1), remote-aware copy, move, remove and
 * existence tests, and the bracket matcher of statement parsers.
 *
 * Every POSIX call of the engine's file layer is made in os*.cpp. A "\" in a
 * name is taken as a separator, like "/".
 */
#ifndef KORV_OSFILE_H
#define KORV_OSFILE_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "korv/foundation.h"

/* The name as the system wants it: "\" is a separator too. */
std::string os_native_name(const char *name);

/* Names. The expansion lives in one shared buffer until the next call. */
const char *smbase_expand(const char *name);

/* Open codes of file_open_path. */
enum {
    FOPEN_R = 0, FOPEN_RB, FOPEN_W, FOPEN_WB, FOPEN_A, FOPEN_AB, FOPEN_RPB, FOPEN_WPB, FOPEN_APB,
};
/* Opens after $SMBASE expansion, shared with other processes; null with
 * errno set on failure (a directory gives EISDIR). */
FILE *file_open_path(const char *name, int code);
int file_close(FILE *stream);
/* A second read stream on the file of an open stream, so that the caller's
 * stream stays the caller's; it shares the file position. */
FILE *file_reopen_shared(FILE *stream);
int file_seek(FILE *stream, long offset, int origin);
long file_tell(FILE *stream);
int file_flush_keep(FILE *stream);
int file_commit(FILE *stream);
/* Sets the file's length (shorter, or longer with zero bytes). */
int file_truncate(FILE *stream, long size);
/* Reads or writes count bytes at offset of the stream's file, past the
 * stream's buffer (which must hold no unwritten data): 0, or -1 when not all
 * of them moved. */
int file_read_at(FILE *stream, long offset, void *buffer, size_t count);
int file_write_at(FILE *stream, long offset, const void *buffer, size_t count);
/* The length of the stream's file, its buffer flushed first; -1 on failure. */
long file_length(FILE *stream);
/* Creates a file that must not exist yet, write only; descriptor or -1
 * (errno 17 when it exists). file_create_temp does the same with mode 0600. */
int file_create_new(const char *name);
int file_create_temp(const char *name);
void file_close_fd(int fd);
int file_rename(const char *old_name, const char *new_name);
int file_remove(const char *name);
/* Forces the names in the directory that holds the named file (creations,
 * renames, removals) to disk: 0, or -1 with errno. */
int dir_commit(const char *name_in_dir);

/* Byte-range lock of the whole file through open-file-description locks:
 * state 0 unlock, 1 shared, 2 exclusive. Does not wait: -1 with errno. */
int os_file_lock(FILE *stream, int state);

/* The device and file number of an open file, to tell two names of one
 * file apart from two files. -1 on failure. */
int os_file_identity(FILE *stream, uint64_t *device, uint64_t *inode);

/* Current directory in a new 257-byte block, or null. */
char *current_dir_dup();
/* Makes a directory current: 0, or -1 when it cannot be. */
int current_dir_set(const char *directory);
/* The drive letters that can be made current, "A".."Z" in order, into
   letters (room for 27); their count. None where drives have no meaning. */
int drive_letters(char *letters);

/* One directory listing in progress. */
struct DIR_SEARCH {
    char *directory;
    int started;
    void *handle;
    char *name;
    long long size;
    int is_directory;
};
DIR_SEARCH *dir_search_open(const char *directory);
DIR_SEARCH *dir_search_next(DIR_SEARCH *search);
int dir_search_close(DIR_SEARCH *search);

/* Time. */
uint32_t tick_count();
void sleep_ms(int milliseconds);
/* The id of this process, for names it makes. */
int os_process_id();

/* Statement scanning: the position just behind the matching close, or null. */
const char *text_match_bracket(const char *text, char open, char close);

/* Test support: forget the expansion buffer and the temporary name. */
void osfile_reset();

#endif
