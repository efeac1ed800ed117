/*
 * bundle.h - data bundles: named, ordered sets of items (lists of texts)
 * that carry data between screens and procedures, and the send and receive
 * statements that pack and unpack them.
 */
#ifndef KORV_BUNDLE_H
#define KORV_BUNDLE_H

#ifdef __cplusplus
extern "C" {
#endif

int sm_create_bundle(const char *name);
int sm_free_bundle(const char *name);
int sm_is_bundle(const char *name);
int sm_append_bundle_item(const char *name);
int sm_append_bundle_data(const char *name, int item, const char *text);
int sm_append_bundle_done(const char *name);
int sm_get_bundle_item_count(const char *name);
int sm_get_bundle_occur_count(const char *name, int item);
char *sm_get_bundle_data(const char *name, int item, int occurrence);
char *sm_get_next_bundle_name(const char *name);
int sm_send(const char *text);
int sm_receive(const char *text);

#ifdef __cplusplus
}
#endif

/* Sets the maximum number of bundles when count is not 0 (trimming the list
   at once); the previous maximum. */
int bundle_max_count(int count);
/* The message number of the last failed bundle operation, 0 after a success. */
int bundle_last_error();
/* Run the text after the send / receive keyword: 0 or a message number,
   with the error position (null for SM_MALLOC). */
int bundle_send_parse(const char *text, const char **error_at);
int bundle_receive_parse(const char *text, const char **error_at);
/* Binds the targets of a receive text to its bundle (flag set): 0, -2 out
   of memory, -1 any other failure, also a missing bundle. */
int bundle_receive_bind(const char *text, int flag);
/* Moves the next batch of a bound bundle into its targets: the most
   occurrences moved for an item, 0 at the end, or a message number. */
int bundle_receive_next(const char *name);

#endif
