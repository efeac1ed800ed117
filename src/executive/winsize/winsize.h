/*
 * winsize.h - moving, resizing and scrolling the current window from the
 * keyboard: the geometry being edited and one step of it.
 */
#ifndef KORV_WINSIZE_H
#define KORV_WINSIZE_H

/* One axis, in display coordinates. */
struct WS_AXIS {
    int first;  /* display position of the first line (column) shown */
    int last;   /* of the last one shown */
    int origin; /* display position of the screen's line (column) 0 */
    int limit;  /* the last usable display line (column) */
    int size;   /* the screen's height (width) less 1 */
};
struct WS_GEOMETRY {
    WS_AXIS lines, columns;
};

/* Modes: move, resize (the bottom right corner), offset (the screen
   scrolls inside the window), and the two border scrolls of the mouse. */
enum { WS_MOVE = 0, WS_RESIZE = 1, WS_OFFSET = 2, WS_BOTTOM_BORDER = 3, WS_RIGHT_BORDER = 4 };

/* One key's step repeated count times; 0, or -1 when the key has no step
   in the mode (the caller rings the bell). */
int winsize_step(WS_GEOMETRY *geometry, int key, int mode, int count);

/* The cells the mode marks: the window's four corners (on its border
   when it has one) and the handle, the cell the mode moves, where the
   cursor stands. The mouse's border scrolls mark nothing (count 0, handle
   line -1). */
struct WS_MARKS {
    int count;
    int lines[4], columns[4];
    int handle_line, handle_column;
};
WS_MARKS winsize_marks(const WS_GEOMETRY &geometry, int mode, int border);

/* Enters (1) or leaves (0) the mode's surroundings: the window-size menu,
   the window's emphasis, the message line. Entering answers 1 when the
   menu shows the mode. */
int winsize_menu_state(int on);

#endif
