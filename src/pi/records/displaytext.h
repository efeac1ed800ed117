/*
 * displaytext.h - what the platform shows of an occurrence: its text at
 * the field's display length, hidden text masked with the field's
 * password character; and the enabled and default states of a field.
 */
#ifndef KORV_PI_DISPLAYTEXT_H
#define KORV_PI_DISPLAYTEXT_H

#include <cstdint>
#include <string>

struct FIELD_REC;

enum { ATTR_BLANK = 8, ATTR_REVERSE = 16 };

/* The display text of an occurrence of the element's field (0: the
   element's own), with its display attribute through *attribute. */
std::string pi_occ_display_text(FIELD_REC *element, int occurrence, uint32_t *attribute);
int sm_pi_field_is_enabled(FIELD_REC *field);
int sm_pi_field_is_default(FIELD_REC *field);

#endif
