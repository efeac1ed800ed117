/*
 * tmjoin.h - adapters that fit the transaction manager's calls to the
 * shape of the cells through which the built-in SQL engine's transaction
 * model reaches it.
 */
#ifndef KORV_MAIN_TMJOIN_H
#define KORV_MAIN_TMJOIN_H

namespace join {
const char *tm_pinquire(int attribute);
int tm_msg_count_error(const char *tag, int message, int number);
const char *tm_before_image(const char *name, int field, int occurrence, int kind);
int tm_connection_notify(int event, int a, int b, int c, int d);
int tm_field_event(int request, int context, int field, int occurrence, const char *text);
int tm_field_request(int request);
void tm_menu_request(int request);
} // namespace join

#endif
