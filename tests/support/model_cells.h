/*
 * model_cells.h - what start-up puts into the foundation's cells from the
 * window stack (screens read through the library layer and the form list,
 * the window count of the scanners), for tests of the model and of the layers between it
 * and start-up.
 */
#ifndef KORV_TEST_MODEL_CELLS_H
#define KORV_TEST_MODEL_CELLS_H

void model_foundation_cells_fill();
/* The text scanners' field references (the model's data references). */
void model_scan_cells_fill();

#endif
