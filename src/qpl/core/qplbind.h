/*
 * qplbind.h - database statements whose plain colon references go to the
 * database as bind values instead of text.
 */
#ifndef KORV_QPL_QPLBIND_H
#define KORV_QPL_QPLBIND_H

#include <cstddef>
#include <string>

struct QPL_EXEC_CTX;

/* Whether a reference whose colon is at `at` of text stands where SQL
   takes a value: outside quotes, not glued to a word, after a comparison
   or arithmetic operator, "(", a "," inside parentheses, LIKE, BETWEEN or
   the AND of a BETWEEN. */
bool qpl_value_place(const char *text, size_t at);

/* 1 when the statement ran with its bind values (*answer is the database's
   answer), 0 when it cannot carry them and its expanded text runs as
   before (or *pasted, when that is not empty: the text with the values
   inside quoted literals escaped), or a message number. */
int qpl_sql_bound_run(QPL_EXEC_CTX &ctx, int *answer, std::string *pasted);

#endif
