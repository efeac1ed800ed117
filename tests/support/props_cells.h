/*
 * props_cells.h - what start-up puts into the screen model's cells from
 * the property system (references with "->", object ids, chart settings,
 * old font settings, grids), for tests of the property system and the layers
 * above it that do not run start-up.
 */
#ifndef KORV_TEST_PROPS_CELLS_H
#define KORV_TEST_PROPS_CELLS_H

void props_model_cells_fill();

#endif
