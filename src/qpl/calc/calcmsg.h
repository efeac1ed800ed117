/*
 * calcmsg.h - message numbers of the calculator and the installed-function
 * bridge.
 */
#ifndef KORV_CALCMSG_H
#define KORV_CALCMSG_H

#include "korv/foundation/fcells.h"

/* Gives names to the message numbers that the reference reader returns and that calls and
   conversions hand to calc_fail. None of them is 0, because those functions return 0 for success. */
enum {
    SM_FNUM = 32776,
    SM_DZERO = 32777,
    SM_EXPONENT = 32778,
    SM_INVDATE = 32779,
    SM_OUTRANGE = 32799,
    SM_ILL_RIGHT = 32865,
    SM_NOARGS = 32870,
    SM_EXCESS = 32872,
    SM_FORMAT = 32884,
    SM_DESTINATION = 32885,
    SM_ORAND = 32887,
    SM_ORATOR = 32888,
    SM_MISSPARENS = 32890,
    SM_EQUALS = 32893,
    SM_MISMATCH = 32894,
    SM_QUOTE = 32896,
    SM_SYNTAX = 32897,
    SM_NOFUNC = 32906,
    SM_CALC_DATE = 32975,
    SM_BADPROP = 33078,
    SM_PR_OBJECT = 33084,
};

#endif
