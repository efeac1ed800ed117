/*
 * utf8.h - single-byte text to and from UTF-8, and the terminal's
 * line-drawing characters as UTF-8 box characters.
 */
#ifndef KORV_UTF8_H
#define KORV_UTF8_H

#include <string>

/* A character the engine's single-byte text cannot hold. */
enum { UTF8_TOO_WIDE = -2 };

/* Turns UTF-8 input back into single bytes, one input byte at a time. */
struct Utf8Decoder {
    int need = 0;   /* continuation bytes still expected */
    int value = 0;  /* code point so far */
    /* The byte to deliver, -1 when none yet, or UTF8_TOO_WIDE for a
       character beyond one byte; a stray byte passes unchanged. */
    int feed(unsigned char byte);
};

void latin1_to_utf8(unsigned char c, std::string &out);
/* The box character of a line-drawing-set character, or null. */
const char *acs_box(unsigned char c);
/* Appends the box character (the character itself when it has none). */
void acs_to_utf8(unsigned char c, std::string &out);

#endif
