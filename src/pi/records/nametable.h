/*
 * nametable.h - name tables the platform supplies (colours, fonts, links
 * of its settings), read row by row, sorted by name, looked up by name.
 */
#ifndef KORV_PI_NAMETABLE_H
#define KORV_PI_NAMETABLE_H

#include <cstdint>

#include "korv/pi/platform.h"


PI_NAME_TABLE *sm_pi_key_tables_read(int table);
/* The value of a name, else the name itself. */
intptr_t sm_pi_key_table_find(const char *name, const PI_NAME_TABLE *table);
void sm_pi_key_table_free(PI_NAME_TABLE *table);

#endif
