/*
 * display_geometry.h - a display (24 lines by 80 columns unless given) for
 * tests that open windows without starting the display: the window stack
 * places them through the display's viewports, which keep them on it. The
 * geometry before is put back at the end of the scope.
 */
#ifndef KORV_TEST_DISPLAY_GEOMETRY_H
#define KORV_TEST_DISPLAY_GEOMETRY_H

#include "dispstate.h"

class DisplayGeometryScope {
  public:
    explicit DisplayGeometryScope(int lines = 24, int columns = 80) : saved_(dgeo())
    {
        dgeo().phys_lines = lines;
        dgeo().status_line = lines - 1;
        dgeo().columns = dgeo().phys_columns = columns;
    }
    ~DisplayGeometryScope() { dgeo() = saved_; }
    DisplayGeometryScope(const DisplayGeometryScope &) = delete;
    DisplayGeometryScope &operator=(const DisplayGeometryScope &) = delete;

  private:
    DisplayGeometry saved_;
};

#endif
