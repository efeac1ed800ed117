/*
 * rwjoin.cpp - the report writer as start-up calls it.
 */
#include "rwjoin.h"

#include "korv/report/report.h"

namespace join {
void report_writer_start() { sm_rw_init(); }
} // namespace join
