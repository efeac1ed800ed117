/*
 * scrfile.h - the screen file: reading a screen object from a stream into a
 * new current screen, and writing an open screen back at version 1871.
 */
#ifndef KORV_SCRFILE_H
#define KORV_SCRFILE_H

#include "korv/model/modelstate.h"
#include "korv/model/screen.h"

struct QFILE;

enum { SCREEN_FILE_VERSION = 1871 };

/* Results of reading a screen; screen_open_error reports them. */
enum {
    SCR_BAD_FORMAT = -1,      /* damaged, or not a screen */
    SCR_NOT_FOUND = -2,       /* no screen of that name */
    SCR_WINDOW_FAILED = -3,   /* failed after its window was opened */
    SCR_FORM_ERROR = -4,      /* an edit list that cannot be made valid */
    SCR_NO_MEMORY = -5,
    SCR_NO_MEMORY_EDITS = -6, /* reported, and answered, as SCR_NO_MEMORY */
    SCR_VERSION = -7,         /* a file version this reader refuses */
};

/* Message numbers of the reader's results. */
enum {
    SM_FRMDATA = 32781,
    SM_NOFORM = 32782,
    SM_FRMERR = 32783,
    SM_FILVER = 32843,
    SM_TOO_NEW_WARNING = 33135,
};

/* Message-box options of the version warning: OK/Cancel, warning icon,
   second button default. */
enum { MB_TOO_NEW_OPTIONS = 305, MB_ANSWER_OK = 1 };

int screen_file_read(int row, int column, QFILE *stream);
void *screen_record_hook_set(void *hook, int which);
int screen_open_error(int code);
int screen_prepare_widgets();
void screen_widgets_init();

/* Reads an edit list of n bytes into a new tag-259 block at the head of the
   chain: bytes read, 0 for n = 0, -1 read failure or no memory, -4 when the
   list cannot be made valid. */
int edits_list_read(EXT_BLOCK **chain, QFILE *stream, int n);

int screen_file_write(SCREEN_REC *screen, QFILE *stream, int options);
int edit_list_write(QFILE *stream, const unsigned char *list);

#endif
