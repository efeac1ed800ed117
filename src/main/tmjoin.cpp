/*
 * tmjoin.cpp - the transaction manager as the engine's transaction model
 * calls it.
 */
#include "tmjoin.h"

#include <string>

#include "korv/tm/tm.h"

namespace join {
const char *tm_pinquire(int attribute) { return sm_tm_pinquire(attribute); }

int tm_msg_count_error(const char *tag, int message, int number)
{
    sm_tm_msg_count_error(tag, message, number);
    return 0;
}
const char *tm_before_image(const char *name, int field, int occurrence, int kind)
{
    std::string label = field ? "#" + std::to_string(field) : std::string(name ? name : "");
    return kind == 2 ? tm_bi_deleted_value(label.c_str(), occurrence) : tm_bi_value_or_text(label.c_str(), occurrence);
}
} // namespace join
