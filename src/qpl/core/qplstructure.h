/*
 * qplstructure.h - whether a module's statements have a structure the
 * source compiler can make: a stored module that does not was damaged or
 * written by something else, and is refused when it is read.
 */
#ifndef KORV_QPLSTRUCTURE_H
#define KORV_QPLSTRUCTURE_H

#include "qplrec.h"

/* The compiler's rules over the procedures in order: kinds 1-76; braces
   counted over the whole text, never below 0 and closed at its end; a
   body after every if, else if, else and while (a procedure's header
   ends the wait, the end of the text does not); an else, else if or }
   never as a body; a for's step and while after it, and a step nowhere
   else; a break's text its count in
   digits, a next's empty; and a record closing a chain (which only the
   authoring tools write) only right after a chain, no else or else if
   after it. */
bool qpl_structure_valid(const QPL_PROC *procs);

#endif
