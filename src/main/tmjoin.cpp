/*
 * tmjoin.cpp - the transaction manager as the engine's transaction model
 * calls it.
 */
#include "tmjoin.h"

#include "korv/tm/tm.h"

namespace join {
const char *tm_pinquire(int attribute) { return sm_tm_pinquire(attribute); }

int tm_msg_count_error(const char *tag, int message, int number)
{
    sm_tm_msg_count_error(tag, message, number);
    return 0;
}
} // namespace join
