/*
 * syslibreport.h - report definitions in screen descriptions: the report
 * structure, area markers and the report settings of widgets.
 */
#ifndef KORV_TOOLS_SYSLIBREPORT_H
#define KORV_TOOLS_SYSLIBREPORT_H

#include <nlohmann/json.hpp>

#include "korv/model/screen.h"

/* "areas": [{"name": n, "line": l}]: a marker box ends area n at line l
 * (and "gui": its pixel position on a screen laid out in pixels). */
void report_markers_add(SCREEN_REC *screen, const nlohmann::json &areas);
/* "gui": positions of a screen laid out by the platform, add-in values by
 * name: "column", "row", "end_row", "end_column" (grid units), "width",
 * "height", "x", "y", "gap", "x2", "y2" (pixels), and a screen's
 * "cell_width" and "cell_height" (pixels). */
void gui_positions_add(EXT_BLOCK **chain, const nlohmann::json &gui);
/* A widget's "report": {"value", "source", "initialize_in", "update_in",
 * "context", "placement"}. */
void report_settings_add(WIDGET_REC *widget, const nlohmann::json &settings);
/* "reports": the Reports of the screen, stored as its structure items. */
void report_structure_add(SCREEN_REC *screen, const nlohmann::json &reports);

#endif
