/*
 * startcells.h - fills the start-up cells with the layers of this build.
 */
#ifndef KORV_MAIN_STARTCELLS_H
#define KORV_MAIN_STARTCELLS_H

void startup_cells_fill();

#endif
