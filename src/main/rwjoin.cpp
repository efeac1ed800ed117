/*
 * rwjoin.cpp - the report writer as start-up calls it.
 */
#include "rwjoin.h"

#include "korv/foundation/hookcells.h"
#include "korv/report/report.h"

namespace join {
void report_writer_start()
{
    if (sm_rw_init() == 0)
        return;
    hook_cells().report_writer_hook = nullptr;
    hook_cells().report_run_flag = nullptr;
}
} // namespace join
