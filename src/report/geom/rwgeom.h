/*
 * rwgeom.h - page geometry and length units. Lengths are given as texts
 * with a unit (C cells, IN inches, MM millimetres) and laid out in twips.
 */
#ifndef KORV_REPORT_RWGEOM_H
#define KORV_REPORT_RWGEOM_H

#include <cstdint>

#include "korv/report/rwtypes.h"

int sm_rw_unit_parse(const char *text);
int sm_rw_length_parse(const char *text, double *value, int *unit);
int32_t sm_rw_length_to_twips(const char *text, int32_t cell_size);
int32_t sm_rw_to_twips(int32_t thousandths, int unit, int32_t cell_size);
/* Every geometry value "not given". */
void sm_rw_geometry_unset(RW_GEOMETRY *geometry);
int sm_rw_geometry_parse(RW_GEOMETRY *geometry, int orientation, const char *paper, const char *left,
                         const char *right, const char *top, const char *bottom);
void sm_rw_geometry_to_twips(RW_GEOMETRY *geometry, int32_t cell_width, int32_t cell_height);

struct RW_RECT {
    int32_t x, offset, width, height;
};
RW_RECT sm_rw_item_rect(const RW_ITEM *item);

using rw_line_fn = int (*)(void *data, int32_t x, int32_t y, int32_t length, int horizontal);
int sm_rw_box_edges(const RW_ITEM *item, int32_t y, rw_line_fn line, void *data);

#endif
