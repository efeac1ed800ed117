/*
 * tmjoin.cpp - the transaction manager as the engine's transaction model
 * calls it.
 */
#include "tmjoin.h"

#include <string>

#include "korv/tm/tm.h"
#include "korv/tm/tmstart.h"

namespace join {
const char *tm_pinquire(int attribute) { return sm_tm_pinquire(attribute); }

int tm_msg_count_error(const char *tag, int message, int number)
{
    sm_tm_msg_count_error(tag, message, number);
    return 0;
}
const char *tm_before_image(const char *name, int field, int occurrence, int kind)
{
    if (field)
        return kind == 2 ? tm_bi_deleted_value_n(field, occurrence) : tm_bi_value_or_text_n(field, occurrence);
    const char *n = name ? name : "";
    return kind == 2 ? tm_bi_deleted_value(n, occurrence) : tm_bi_value_or_text(n, occurrence);
}
/* The database manager's connection notices carry no field. */
int tm_connection_notify(int event, int a, int b, int c, int) { return tm_notify(event, a, b, c, nullptr); }
/* Validation and field entry name the field first, then the occurrence
   and the context. */
int tm_field_event(int request, int context, int field, int occurrence, const char *)
{
    return tm_notify(request, field, occurrence, context, nullptr);
}
/* The keys' and the menus' notices carry the request alone. */
int tm_field_request(int request) { return tm_notify(request, 0, 0, 0, nullptr); }
void tm_menu_request(int request) { tm_notify(request, 0, 0, 0, nullptr); }
} // namespace join
