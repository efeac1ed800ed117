/*
 * fio.h - start-up and reset of script file I/O.
 */
#ifndef KORV_PROPS_FIO_H
#define KORV_PROPS_FIO_H

/* Makes the sm_fio_ functions callable from QPL. */
void fio_builtins_install();
/* Closes every handle and forgets the last error. */
void fio_reset();

#endif
