/*
 * qdbparse.h - the SQL parser: reads the scanner's tokens and builds the
 * current statement's tree.
 */
#ifndef KORV_QDBPARSE_H
#define KORV_QDBPARSE_H

/* 0 when the text was accepted, 1 when the parse failed. */
int qdb_parse();

#endif
