/*
 * qplmsg.h - message numbers of the QPL core.
 */
#ifndef KORV_QPLMSG_H
#define KORV_QPLMSG_H

#include "calcmsg.h"

/* Gives the QPL core's messages explicit numbers, several of which double as return codes, as
   SM_NOFILE and SM_NOCOMPILE do in module loading; none may become 0, which means success there. */
enum {
    SM_NOFILE = 32850,
    SM_ILLELSE = 32866,
    SM_NUMBER = 32867,
    SM_EOT = 32868,
    SM_BREAK = 32869,
    SM_BIGVAR = 32871,
    SM_EOL = 32873,
    SM_FILEIO = 32874,
    SM_FOR = 32875,
    SM_RCURLY = 32877,
    SM_NONAME = 32878,
    SM_1QPL_ERR = 32880,
    SM_2QPL_ERR = 32881,
    SM_3QPL_ERR = 32882,
    SM_QPLATCH = 32883,
    SM_ILLCLOSE_COMM = 32891,
    SM_NEXT = 32898,
    SM_VERB_UNKNOWN = 32899,
    SM_QPLFORM = 32900,
    SM_NOCOMPILE = 32909,
    SM_DBI_NOT_INST = 32912,
    SM_TPI_NOT_INST = 32916,
    SM_RW_NOT_INST = 32928,
    SM_UNCLOSED_COMM = 33034,
};

#endif
