/*
 * ldbjoin.h - local data blocks joined to the property system's object ids
 * and the executive's dates.
 */
#ifndef KORV_MAIN_LDBJOIN_H
#define KORV_MAIN_LDBJOIN_H

void ldb_layer_install();

#endif
