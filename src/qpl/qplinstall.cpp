/*
 * qplinstall.cpp - start-up and reset of the subsystem, and the cells it
 * owns.
 */
#include "korv/qpl/qplinstall.h"

#include "calcref.h"
#include "korv/qpl/calc.h"
#include "korv/qpl/calccells.h"
#include "korv/qpl/fnbridge.h"
#include "qpllinks.h"

CalcCells &calc_cells()
{
    static CalcCells cells;
    return cells;
}

QplLinks &qpl_links()
{
    static QplLinks links;
    return links;
}

void qpl_install()
{
    calc_init(1);
    qpl_reference_reader_install();
    fnbridge_install();
}

void qpl_reset()
{
    calc_state_reset();
    fnbridge_reset();
    calc_cells() = CalcCells{};
    qpl_links() = QplLinks{};
}
