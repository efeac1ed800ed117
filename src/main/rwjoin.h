/*
 * rwjoin.h - the report writer as start-up calls it.
 */
#ifndef KORV_MAIN_RWJOIN_H
#define KORV_MAIN_RWJOIN_H

namespace join {
/* The report writer's own start; when its library is missing it has said
   so and stays out: its hook and run flag are taken out again. */
void report_writer_start();
} // namespace join

#endif
