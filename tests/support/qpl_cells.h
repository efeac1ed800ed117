/*
 * qpl_cells.h - what start-up puts into the cells of the layers below QPL
 * (the calculator's reference reader, QPL variables, a screen's QPL text
 * run and unloaded, the installed-function caller), for tests of QPL and
 * the layers above it that do not run start-up.
 */
#ifndef KORV_TEST_QPL_CELLS_H
#define KORV_TEST_QPL_CELLS_H

void qpl_model_cells_fill();

#endif
