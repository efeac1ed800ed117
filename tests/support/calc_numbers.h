/*
 * calc_numbers.h - the number services the calculator reaches through its
 * cells (a real as text, a field read as a real, a real stored by format),
 * written for tests while the screen model does not offer them.
 */
#ifndef KORV_TEST_CALC_NUMBERS_H
#define KORV_TEST_CALC_NUMBERS_H

/* Fills the calculator's number cells with the test versions. */
void calc_numbers_install();

#endif
