/*
 * splitterwnd.h - the static splitter window of the layer's own window
 * library: a fixed grid of rows and columns of child windows (its cells,
 * each found by its control id) with bars between them that the user drags
 * to share the space anew. A row or column takes its ideal size; those
 * without one share what is left, and the last one takes the rest.
 */
#ifndef KORV_MSWIN_SPLITTERWND_H
#define KORV_MSWIN_SPLITTERWND_H

#include "korv/mswin/win.h"

#include <vector>

#define SPLITTER_CLASS "SmSplitterWnd"

enum {
    SPLITTER_FIRST_PANE = 0xE900, /* the cell at row 0, column 0 */
    SPLITTER_LAST_PANE = 0xE9FF,
    SPLITTER_MAX = 16,            /* rows and columns each */
    SPLITTER_BAR = 6,             /* pixels of a bar, the gap between two cells */
};

class SplitterWnd {
  public:
    SplitterWnd() = default;
    SplitterWnd(const SplitterWnd &) = delete;
    SplitterWnd &operator=(const SplitterWnd &) = delete;
    virtual ~SplitterWnd();

    static bool register_class(HINSTANCE instance);
    /* The object of a splitter window; null for any other window. */
    static SplitterWnd *from_handle(HWND window);

    /* Makes the window as a child of parent with rows x columns empty
       cells; false when the sizes are out of range or the window fails. */
    bool create_static(HWND parent, int rows, int columns, DWORD style, int id);
    HWND hwnd() const { return hwnd_; }
    int rows() const { return static_cast<int>(rows_.size()); }
    int columns() const { return static_cast<int>(columns_.size()); }

    void set_row_info(int row, int ideal, int minimum);
    void set_column_info(int column, int ideal, int minimum);
    /* The size the row or column has now, and its minimum. */
    void row_info(int row, int *current, int *minimum) const;
    void column_info(int column, int *current, int *minimum) const;

    static int pane_id(int row, int column) { return SPLITTER_FIRST_PANE + 16 * row + column; }
    static bool is_pane_id(int id) { return id >= SPLITTER_FIRST_PANE && id <= SPLITTER_LAST_PANE; }
    HWND pane(int row, int column) const;
    /* Every cell's window put in its place. */
    virtual void recalc_layout();
    /* The object forgets its window without destroying it. */
    void forget_window();

  protected:
    virtual LRESULT window_proc(UINT message, WPARAM wp, LPARAM lp);
    virtual void on_size();
    virtual void on_destroy() {}

  private:
    struct Track {
        int ideal = 0, minimum = 0, current = 0;
    };
    static LRESULT CALLBACK procedure(HWND w, UINT m, WPARAM wp, LPARAM lp);
    static void share(std::vector<Track> &tracks, int total);
    /* The bar under a point: its axis (0 between columns, 1 between rows)
       and the track before it; false when none. */
    bool bar_at(POINT p, int *axis, int *index) const;
    void paint();
    void drag_to(POINT p);

    std::vector<Track> rows_, columns_;
    HWND hwnd_ = nullptr;
    int drag_axis_ = -1;  /* the bar being dragged: -1 none */
    int drag_index_ = 0;
    int drag_start_ = 0;  /* the track's size when the drag began */
    POINT drag_origin_{};
};

#endif
