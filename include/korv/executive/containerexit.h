/*
 * containerexit.h - what the display asks of data entry before it shrinks
 * a window (through a cell that start-up fills): the current field and
 * every level above it left.
 */
#ifndef KORV_EXECUTIVE_CONTAINEREXIT_H
#define KORV_EXECUTIVE_CONTAINEREXIT_H

/* The exit processing of the current field, its grid row, group, grid and
   tab cards, validating as the IN_VALID option says. */
void field_exit_to_container();

#endif
