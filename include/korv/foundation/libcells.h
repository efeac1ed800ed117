/*
 * libcells.h - what the library interface and configuration management need
 * of the layers above the foundation: the message box and display state of
 * the display layer, the command runner, the memory-resident form list, and
 * the screen reader of the window stack. Each cell is filled by its owner;
 * an empty cell is that service absent.
 */
#ifndef KORV_FOUNDATION_LIBCELLS_H
#define KORV_FOUNDATION_LIBCELLS_H

struct QFILE;

struct LibraryCells {
    /* Message box: the button chosen. Empty: texts go to the error output. */
    int (*message_box)(const char *text, const char *title, int options) = nullptr;
    /* Non-zero while the engine's display is up (library messages then go
       to a message box). Empty: no display. */
    int (*display_up)() = nullptr;
    /* Runs a conversion command line whose file names are single-quoted;
       0 when it ran and succeeded. Empty: the program is run directly,
       without a shell. */
    int (*run_command)(const char *command_line) = nullptr;
    /* Memory-resident form list: a memory stream over the form of that
       name, or null. Empty: the list is empty. */
    QFILE *(*formlist_open)(const char *name) = nullptr;
    /* Window stack: reads a screen from an open stream as a window at row
       and column (-1, -1: the base form) under that name. */
    int (*screen_read_named)(QFILE *stream, int row, int column, const char *name) = nullptr;
    /* Where a window opened at the cursor goes. */
    void (*cursor_window_position)(int *row, int *column) = nullptr;
};

LibraryCells &library_cells();

#endif
