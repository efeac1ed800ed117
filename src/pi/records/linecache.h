/*
 * linecache.h - the status-line cache: the text and attributes last sent
 * to the platform's status line, so that only the changed span and the
 * runs of equal attributes are handed over.
 */
#ifndef KORV_PI_LINECACHE_H
#define KORV_PI_LINECACHE_H

#include <cstdint>

enum { STATUS_LINE_MAX = 256, NORMAL_ATTRIBUTE = 7 };

struct LINE_RUN {
    int32_t start;
    int32_t length;
    int32_t attribute;
};

struct LINE_CACHE {
    int32_t text_capacity;
    int32_t length;
    char *text;
    int32_t *attributes;
    int32_t run_capacity;
    int32_t run_count;
    LINE_RUN *runs;
};

LINE_CACHE *sm_pi_line_cache_new();
void sm_pi_line_cache_free(LINE_CACHE *cache);
/* Takes the status line (STATUS_LINE_MAX characters and attributes); the
   first changed index with the changed count in *count, or -1 when the
   cache cannot grow (the cache is unchanged). */
int sm_pi_line_cache_update(LINE_CACHE *cache, const char *text, const int32_t *attributes, int *count);
int sm_pi_line_cache_length(const LINE_CACHE *cache);
int sm_pi_line_cache_text(const LINE_CACHE *cache, char *buffer, int n);
int sm_pi_line_cache_attr_runs(const LINE_CACHE *cache);
int sm_pi_line_cache_run(const LINE_CACHE *cache, LINE_RUN *buffer, int i);

#endif
