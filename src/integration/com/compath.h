/*
 * compath.h - member paths and argument texts of automation calls: one
 * segment of a path ("Item(2)", "Cells[1, 2]", "Name") read into its name
 * and its arguments, each evaluated by the calculator.
 */
#ifndef KORV_INTEGRATION_COMPATH_H
#define KORV_INTEGRATION_COMPATH_H

#include <vector>

#include "korv/qpl/calc.h"

enum { COM_NAME_MAX = 32, SM_SYNTAX = 32897 };

/* One argument: its value, or none for an empty argument (a comma with
 * nothing before it), and where its text starts. */
struct COM_ARG {
    QPL_VALUE value;
    bool present;
    const char *at;
};

/* One segment: its name and its arguments in source order. */
struct COM_SEGMENT {
    char name[COM_NAME_MAX + 1];
    std::vector<COM_ARG> args;
};

/* Reads the segment at *cursor (which moves past it and the blanks after
 * it). When the name ends the text, call_args (when not null) is read as
 * the arguments. 0, -1 for a text that is no segment (no name, a name too
 * long, a stray character), or 1 after an argument error, which was shown
 * at its place. The segment's values are freed on failure. */
int com_segment_parse(const char **cursor, const char *call_args, COM_SEGMENT &segment);
void com_segment_free(COM_SEGMENT &segment);

/* Evaluates one argument at *cursor, moving it past: 0 (a comma there is
 * an empty argument: value left empty) or a message number. */
int sm_com_arg_eval(const char **cursor, QPL_VALUE *value);

#endif
