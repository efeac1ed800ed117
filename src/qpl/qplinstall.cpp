/*
 * qplinstall.cpp - start-up and reset of the subsystem, and the cells it
 * owns.
 */
#include "korv/qpl/qplinstall.h"

#include "calcref.h"
#include "korv/props/cells.h"
#include "korv/qpl/calc.h"
#include "korv/qpl/calcshared.h"
#include "korv/qpl/extobj.h"
#include "korv/qpl/fnbridge.h"
#include "qpllinks.h"
#include "qplstmtform.h"
#include "qplrec.h"

/* Bits of the application's first compatibility word. */
enum { COMPAT_FMT_IS_NUMERIC = 0x4, COMPAT_BLANK_NOT_NUMERIC = 0x10 };

bool calc_fmt_is_numeric() { return (app_compat_word(1) & COMPAT_FMT_IS_NUMERIC) != 0; }
bool calc_blank_not_numeric() { return (app_compat_word(1) & COMPAT_BLANK_NOT_NUMERIC) != 0; }

void qpl_install()
{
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
}
