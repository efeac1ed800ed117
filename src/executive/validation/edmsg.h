/*
 * edmsg.h - message numbers of the field edit engines and the one way they
 * read a message's text.
 */
#ifndef KORV_EDMSG_H
#define KORV_EDMSG_H

enum {
    SM_SYSDATE = 32807,
    SM_DATFRM = 32808,
    SM_DATCLR = 32809,
    SM_DATINV = 32810,
    SM_DAYA1 = 32815, /* abbreviated weekday names, Sunday first */
    SM_DAYL1 = 32822, /* full weekday names */
    SM_RX1 = 32854,
    SM_RX2 = 32855,
    SM_RX3 = 32856,
    SM_MONA1 = 32939, /* abbreviated month names, January first */
    SM_MONL1 = 32951, /* full month names */
    SM_AM = 32963,
    SM_PM = 32964,
    SM_0DEF_DTIME = 32965, /* predefined formats 0-9 */
    FM_YR4 = 33182,        /* first of the 29 localised token names */
};

/* Text of a message; when it is not loaded (or empty), "<class-index>" as the
 * message layer answers, in a buffer that the next such call overwrites. */
const char *edit_msg(int msgno);

#endif
