/*
 * utf8.h - single-byte text to and from UTF-8, and the terminal's
 * line-drawing characters as UTF-8 box characters.
 */
#ifndef KORV_UTF8_H
#define KORV_UTF8_H

#include <string>

/* Turns UTF-8 input back into single bytes, one input byte at a time. */
struct Utf8Decoder {
    int need = 0;   /* continuation bytes still expected */
    int value = 0;  /* code point so far */
    /* The byte to deliver, or -1 when none yet. Characters beyond one byte
       become "?"; a stray byte passes unchanged. */
    int feed(unsigned char byte);
};

void latin1_to_utf8(unsigned char c, std::string &out);
/* The box character of a line-drawing-set character, or null. */
const char *acs_box(unsigned char c);
/* Appends the box character (the character itself when it has none). */
void acs_to_utf8(unsigned char c, std::string &out);

#endif
