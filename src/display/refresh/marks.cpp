/*
 * marks.cpp - single cells drawn over every window, and the cell the
 * cursor stands on while they show: the window-size mode marks the
 * corners of the window it works on without opening windows, which would
 * run the covered field's exit processing at every key.
 */
#include "dispstate.h"
#include "winstack.h"

namespace {
void cells_invalidate(const DisplayMarks &m)
{
    for (const DISPLAY_MARK &c : m.cells)
        sm_inval_span(c.line, c.column, 1);
}
} // namespace

void display_marks_set(const DISPLAY_MARK *marks, int count, int handle_line, int handle_column)
{
    DisplayMarks &m = display_state().marks;
    cells_invalidate(m);
    m.cells.clear();
    const DisplayGeometry &g = dgeo();
    for (int k = 0; marks && k < count; ++k)
        if (marks[k].line >= 0 && marks[k].line < g.status_line && marks[k].column >= 0 &&
            marks[k].column < g.columns)
            m.cells.push_back(marks[k]);
    m.handle_line = handle_line;
    m.handle_column = handle_column;
    cells_invalidate(m);
}

void display_marks_clear() { display_marks_set(nullptr, 0, -1, -1); }

void display_marks_paint(int line)
{
    for (const DISPLAY_MARK &c : display_state().marks.cells)
        if (c.line == line)
            display_compose_cell_mark(c.column, c.ch, ~uint32_t{0}, c.attr);
}

bool display_marks_handle(int *line, int *column)
{
    const DisplayMarks &m = display_state().marks;
    if (m.handle_line < 0)
        return false;
    *line = m.handle_line;
    *column = m.handle_column;
    return true;
}
