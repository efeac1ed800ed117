/*
 * smsplitter.h - the splitter of a screen as a window: a static splitter
 * over its screen window's client area (or filling a pane of its parent
 * splitter), whose empty cells hold transparent blank panes through which
 * the host screen stays visible and takes the mouse.
 */
#ifndef KORV_MSWIN_SMSPLITTER_H
#define KORV_MSWIN_SMSPLITTER_H

#include "korv/mswin/win.h"

#include "korv/pi/splitter.h"
#include "mwstate.h"
#include "splitterwnd.h"

#define SPLITTER_BLANK_CLASS "SmSplitterBlankPane"

class SmSplitterWnd : public SplitterWnd {
  public:
    SPLITTER_PI *platform = nullptr;   /* the splitter's platform extension */
    MW_SCREEN *screen = nullptr;       /* the record of the splitter's screen */
    SPLITTER_REC *splitter = nullptr;
    SmSplitterWnd *parent = nullptr;   /* a nested splitter's parent; null at the top */
    HWND host = nullptr;               /* the screen window a top-level splitter lies on */
    WNDPROC previous_proc = nullptr;   /* the host's procedure it replaced (top level) */

    SmSplitterWnd() = default;
    /* Its extension forgets it; the cells' windows go with it. */
    ~SmSplitterWnd() override;
    static SmSplitterWnd *of(HWND window) { return static_cast<SmSplitterWnd *>(from_handle(window)); }
    /* A transparent blank pane in the cell, replacing nothing. */
    HWND create_blank_pane(int row, int column);
    /* The host's contents under the blank panes, for a region of this
       window's client area (null: all of it), invalidated in the host. */
    void update_screen_region(HRGN region);
    /* The outermost splitter and the screen window under it. */
    SmSplitterWnd *outermost();
    HWND screen_window();
    /* The window in the cell destroyed, with its object when it has one. */
    void cell_clear(int row, int column);

  protected:
    void on_size() override;
    void on_destroy() override;
};

/* A blank pane's own record, kept in its window. */
struct SmPaneWnd {
    int row, column;
    SmSplitterWnd *splitter;
};

LRESULT CALLBACK mw_blank_pane_proc(HWND w, UINT m, WPARAM wp, LPARAM lp);

#endif
