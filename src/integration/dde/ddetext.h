/*
 * ddetext.h - the texts of DDE conversations, which come from other
 * programs: topic marks and names, the replies built from a field's
 * occurrences (text and "XLTABLE"), and received data cut into
 * occurrence texts. Portable; the DDEML side lives in win32/.
 */
#ifndef KORV_INTEGRATION_DDETEXT_H
#define KORV_INTEGRATION_DDETEXT_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

/* 2 for a leading "&&", 1 for one "&", else 0. */
int dde_topic_marks(const char *topic);
/* The topic name proper, past its marks. */
const char *dde_topic_name(const char *topic);
/* A screen name without its directory part (up to the last "\" or "/"). */
const char *dde_base_name(const char *name);

/* Limits of the reply formats: one length byte per text, 16-bit totals. */
enum { DDE_XL_TEXT_MAX = 255, DDE_REPLY_MAX = 0xFFFF };
enum { DDE_XL_HEADER = 12 };

/* The "XLTABLE" reply of one column of texts; false when it would not fit
   its 16-bit counts (rows or string data). A text longer than a length
   byte can say is cut at 255 characters. */
bool dde_xltable_build(const std::vector<std::string> &texts, std::string *out);
/* The text reply: each text followed by CR LF, then one NUL; false when it
   would pass 16 bits. */
bool dde_text_build(const std::vector<std::string> &texts, std::string *out);

/* Received data cut into occurrence texts: the text ends at its first NUL
   or at its length; TAB, CR and LF end a text, runs of them count once
   except that a separator directly followed by LF leaves an empty text;
   at most max texts. Each text goes to store with its occurrence number
   (from 1). */
void dde_occurrences_split(const char *data, size_t length, int max,
                           const std::function<void(int occurrence, const char *text)> &store);

/* A link table value "service|topic!item": the service up to the first
   "|", the topic up to the first "!" after it, the item the rest. False
   without either mark. */
bool dde_link_value_split(const char *value, std::string *service, std::string *topic, std::string *item);
/* The "Link" clipboard format: service, NUL, topic, NUL, item, NUL, read
   within size bytes; false when a name is missing or too long (service
   and item under 32 characters, the topic under 64). */
enum { DDE_LINK_NAME_MAX = 32, DDE_LINK_TOPIC_MAX = 64 };
bool dde_link_format_read(const char *data, size_t size, std::string *service, std::string *topic, std::string *item);
/* The "Link" clipboard format made from the three names. */
std::string dde_link_format_make(const char *service, const char *topic, const char *item);

#endif
