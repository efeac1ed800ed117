/*
 * rwhtml.h - HTML escaping for the HTML driver.
 */
#ifndef KORV_REPORT_RWHTML_H
#define KORV_REPORT_RWHTML_H

#include <string>

/* The text with the double quote, ampersand, less-than and greater-than
   signs as entities, and blanks as no-break spaces when nbsp is set;
   at most n characters of the text (all for n < 0). */
std::string sm_html_escaped(const char *text, int n, int nbsp);

/* The same into a static buffer of 1792 bytes; the output stops before
   an entity that would not fit. out_end, when given, receives the place
   just after the output of the last non-blank character. */
char *sm_html_escape(char **out_end, const char *text, int n, int nbsp);

/* "pqjTMP<process>-<n>.<extension>", n counting from 1 in the process. */
std::string sm_temp_image_name(const char *extension);

#endif
