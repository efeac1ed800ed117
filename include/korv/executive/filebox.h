/*
 * filebox.h - the file selection box: a file (or a directory) picked by
 * the user, through the window system's own dialog when there is one,
 * else on the built-in screen "qmfilebx" ("qmdirbx" for directories).
 */
#ifndef KORV_EXECUTIVE_FILEBOX_H
#define KORV_EXECUTIVE_FILEBOX_H

/* Options, and the check-button bits of the result. */
enum { FB_OPEN = 0, FB_SAVE = 1, FB_NEW = 2, FB_MODE_MASK = 3, FB_BUTTON1 = 16, FB_BUTTON2 = 32 };
/* Window-system requests of the native dialogs. */
enum { WS_FILEBOX = 2304, WS_DIRBOX = 2305 };

/* The record of a native dialog request. */
struct FILEBOX_REQUEST {
    char *result;          /* the chosen path, set by the platform (its own copy) */
    char *end_directory;   /* the directory the user ended in, set by the platform */
    const char *directory; /* starting directory, "." when none */
    const char *pattern;
    const char *title;
    int button_bits;       /* out */
};

extern "C" {
int sm_filebox(char *buffer, int size, const char *directory, const char *pattern, const char *title, int options);
int sm_jfilebox(const char *target, const char *directory, const char *pattern, const char *title, int options);
int sm_filetypes(const char *description, const char *pattern);
}
/* The file-type filters of the native file dialog: NUL-terminated texts
   in pairs (description, pattern), ended by one more NUL; null while
   empty. Its length in bytes, with that last NUL, goes to *length. */
const char *filebox_filter_list(int *length);
void filebox_filter_reset();
/* The chosen directory (a static buffer), or null. */
const char *dirbox_run(const char *directory, const char *pattern, const char *title);

void filebox_texts_set(const char *first, const char *second);
void filebox_texts_get(const char **first, const char **second);
void filebox_flags_set(int flags);
int filebox_flags_get();

/* The directory remembered for a pattern, or null; the recent directories,
   most recent first. */
const char *filebox_pattern_directory(const char *pattern);
/* Remembers a pattern's directory: 10 patterns at most, a known one
   takes the new directory. */
void filebox_pattern_remember(const char *pattern, const char *directory);
int filebox_recent_count();
const char *filebox_recent(int n);
void filebox_recent_add(const char *directory);

/* The box's builtin "fbx_mdbl()", named by the double-click control of
   its lists: a double click accepts as Enter does. */
void filebox_builtins_install();

/* Test support. */
void filebox_reset();

#endif
