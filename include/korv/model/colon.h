/*
 * colon.h - colon expansion: ":name" references in texts replaced by their
 * current values, with the escapes, exempt forms, rescanning and the
 * database hook's formatting; and the small allocation helpers beside it.
 */
#ifndef KORV_COLON_H
#define KORV_COLON_H

#include <cstddef>
#include <string>

void *fmalloc_zeroed(size_t size);
char *string_dup_max(const char *text, size_t size);

/* 0 with *out a new text (or null when nothing changed), else a message
   number with the position of the failing reference. */
int colon_expand(char **out, const char *text, int field_number, int occurrence, int count, int start);
int colon_expand_text(char **out, const char *text, int field_number, int occurrence, int count, int start,
                      int *error_position);

/* As colon_expand (all colons), with every inserted value passed through
   quote first and not rescanned: for command lines, where a value must not
   become part of the command. */
int colon_expand_quoted(char **out, const char *text, int field_number, int occurrence,
                        void (*quote)(std::string &value));

/* The form of a reference: ":name", ":+name" or ":=name". */
enum { COLON_FORM_PLAIN = -1, COLON_FORM_PLUS = 0, COLON_FORM_EQUAL = 1 };

/* Told every value before it is inserted: the text as it stands, the
   place of the reference's colon in it, the form, whether ":*" asked for a
   rescan. It may change the value; true means the value is final and is
   not rescanned. */
struct COLON_TAKE {
    bool (*take)(void *data, const char *text, size_t at, int form, bool rescan, std::string &value);
    void *data;
};

/* As colon_expand_text, with every value handed to take first. */
int colon_expand_each(char **out, const char *text, int field_number, int occurrence, int count, int start,
                      int *error_position, const COLON_TAKE *take);

/* Request of the database hook for "+" and "=" formatting. */
enum { DBI_COLON_FORMAT = 2 };
struct COLON_FORMAT_REQ {
    const char *value;
    int value_length;
    int must_free;
    const char *original;
    int original_length;
    const struct PARSED_REF *parsed;
    int form;
};

#endif
