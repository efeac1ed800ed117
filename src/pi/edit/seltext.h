/*
 * seltext.h - the texts of a field's occurrences as the selection commands
 * read them, and the cursor moves they queue.
 */
#ifndef KORV_PI_SELTEXT_H
#define KORV_PI_SELTEXT_H

#include <string>

struct FIELD_REC;

/* The text of an occurrence (from 0) of a shared widget, or of the element
   itself. */
std::string pi_occ_text(FIELD_REC *f, bool shared, int occurrence);
/* The data of an occurrence: its text without the padding blanks. */
int pi_data_length(const std::string &text, bool right);
int pi_occurrences_in_use(FIELD_REC *f);
/* The cursor to an occurrence (from 0) and offset, queued as an event. */
int pi_push_goto(FIELD_REC *f, bool shared, int occurrence, int offset);
/* Position a (occurrence, offset) comes before position b. */
bool pi_place_before(int occ_a, int off_a, int occ_b, int off_b);

#endif
