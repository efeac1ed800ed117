/*
 * filedialog.h - the native open and save file dialogs with the
 * application's file-type filters and the file box's two check boxes,
 * and the folder browser.
 */
#ifndef KORV_MSWIN_FILEDIALOG_H
#define KORV_MSWIN_FILEDIALOG_H

#include "korv/mswin/win.h"

#include <string>

#include "korv/executive/filebox.h"

enum { MW_FILE_CANCELLED = -16 };
/* Ids of the two check boxes, and the dialog flags that ask for them. */
enum { MW_FILE_BOX1 = 16, MW_FILE_BOX2 = 32, MW_FILE_SAVE = 1 };

/* What the dialogs keep: the texts of the last answer (the requester
   copies them) and the check-box state of the dialog running. */
struct MW_FILE_DIALOG {
    char *path;
    char *directory;
    int flags;                 /* of the dialog running */
    int state;                 /* the checked box's id, or 0 */
    WNDPROC dialog_proc;       /* the Explorer dialog's own procedure */
    HWND dialog;
};

MW_FILE_DIALOG &mw_file_dialog_state();
void mw_file_dialog_reset();
/* The default filter list for a pattern: NUL-terminated pairs with one
   more NUL at the end. */
std::string mw_file_dialog_filters(const char *pattern);

extern "C" {
int sm_mw_file_dialog(int flags, FILEBOX_REQUEST *request);
int sm_mw_folder_browse(FILEBOX_REQUEST *request);
}

#endif
