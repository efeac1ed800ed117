/*
 * output.h - the run time's error output on Windows, which has no
 * console: collected and shown at the next input wait in a message box,
 * or appended to the "Output Messages From" window.
 */
#ifndef KORV_MSWIN_OUTPUT_H
#define KORV_MSWIN_OUTPUT_H

#include "korv/mswin/win.h"

#include <string>

/* Characters appended to the output window at a time. */
enum { MW_OUTPUT_PIECE = 510 };

struct MW_OUTPUT {
    HWND edit;                 /* the read-only EDIT child; null */
    int end;                   /* where the next text goes */
    int space_error;           /* -1 once the control ran out of space */
    int buffered;              /* characters in buffer */
    char buffer[MW_OUTPUT_PIECE + 2];
    int posted;                /* an update message is on its way */
    std::string pending;       /* collected text not shown yet */
};
MW_OUTPUT &mw_output();
void mw_output_reset();

extern "C" {
void sm_mw_output_collect(const char *text);
void sm_mw_output_flush(void);
int sm_mw_output_show(const char *text);
void sm_mw_outwin_add(const char *text);
int sm_mw_outwin_register(void);
void sm_mw_outwin_destroy(void);
LRESULT CALLBACK sm_mw_outwin_wndproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
void sm_mw_outwin_append(void);
}

#endif
