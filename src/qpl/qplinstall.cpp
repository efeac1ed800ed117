/*
 * qplinstall.cpp - start-up and reset of the subsystem, and the cells it
 * owns.
 */
#include "korv/qpl/qplinstall.h"

#include <algorithm>
#include <cstring>

#include "calcref.h"
#include "korv/model/numbers.h"
#include "korv/props/cells.h"
#include "korv/qpl/calc.h"
#include "korv/qpl/calccells.h"
#include "korv/qpl/extobj.h"
#include "korv/qpl/fnbridge.h"
#include "qpllinks.h"
#include "qplfast.h"
#include "qplrec.h"

CalcCells &calc_cells()
{
    static CalcCells cells;
    return cells;
}

/* Bits of the application's first compatibility word. */
enum { COMPAT_FMT_IS_NUMERIC = 0x4, COMPAT_BLANK_NOT_NUMERIC = 0x10 };

bool calc_fmt_is_numeric() { return (app_compat_word(1) & COMPAT_FMT_IS_NUMERIC) != 0; }
bool calc_blank_not_numeric() { return (app_compat_word(1) & COMPAT_BLANK_NOT_NUMERIC) != 0; }

QplLinks &qpl_links()
{
    static QplLinks links;
    return links;
}

namespace {
/* The calculator hands amount edits as edit records (length, kind, payload). */
const char *real_text(double value, const char *format, int places, const unsigned char *)
{
    return double_format(value, format, places, nullptr);
}

void amount_normalise(char *text, const unsigned char *edit)
{
    AMOUNT amount{};
    if (edit && edit[0] > 2)
        std::memcpy(&amount, edit + 2, std::min<size_t>(edit[0] - 2u, sizeof amount));
    amount_format_load(&amount);
    amount_text_to_number(text, &amount, QV_POOL_BUFFER);
}

/* The screen model's number services for the calculator. */
void number_cells_fill()
{
    CalcCells &c = calc_cells();
    c.double_format = real_text;
    c.text_parse_double = text_parse_double;
    c.amount_text_to_number = amount_normalise;
    c.dataref_double = dataref_double;
    c.dataref_store_double = dataref_store_double;
}
} // namespace

const QplRealText qpl_model_real_text = real_text;

bool qpl_real_text_is_model() { return calc_cells().double_format == real_text; }

void qpl_install()
{
    number_cells_fill();
    calc_init(1);
    fnbridge_install();
    extobj_builtins_install();
    qpl_core_install();
}

void qpl_reset()
{
    qpl_core_reset();
    calc_state_reset();
    fnbridge_reset();
    extobj_call_reset();
    calc_cells() = CalcCells{};
    qpl_links() = QplLinks{};
}
