/*
 * linecache.cpp - the status-line cache. Trailing blanks of the normal
 * attribute are no text; a change is reported as the one span from the
 * first to the last differing position.
 */
#include "linecache.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pistate.h"
#include "xlate.h"

namespace {

// Keeps a copy of the status line and works out which span a new line changes. An update trims the
// line, makes room, translates the text, compares it with the stored copy, then stores it and
// rebuilds the runs. Room is made before anything is overwritten, so a failed allocation leaves
// the old line readable. The readers afterwards copy out the text and the runs one by one.
bool grow(LINE_CACHE *c, int length, int runs)
{
    if (length > c->text_capacity) {
        auto *text = static_cast<char *>(pi_alloc(static_cast<size_t>(length)));
        auto *attributes = static_cast<int32_t *>(pi_alloc(sizeof(int32_t) * static_cast<size_t>(length)));
        if (!text || !attributes) {
            pi_free(text);
            pi_free(attributes);
            return false;
        }
        if (c->length > 0) {
            std::memcpy(text, c->text, static_cast<size_t>(c->length));
            std::memcpy(attributes, c->attributes, sizeof(int32_t) * static_cast<size_t>(c->length));
        }
        pi_free(c->text);
        pi_free(c->attributes);
        c->text = text;
        c->attributes = attributes;
        c->text_capacity = length;
    }
    // The old runs are not copied, as the update rebuilds them all. If this allocation fails, the
    // text buffers may already be larger but still hold the same line.
    if (runs > c->run_capacity) {
        auto *r = static_cast<LINE_RUN *>(pi_alloc(sizeof(LINE_RUN) * static_cast<size_t>(runs)));
        if (!r)
            return false;
        pi_free(c->runs);
        c->runs = r;
        c->run_capacity = runs;
    }
    return true;
}

} // namespace

LINE_CACHE *sm_pi_line_cache_new()
{
    auto *c = static_cast<LINE_CACHE *>(pi_alloc(sizeof(LINE_CACHE)));
    if (c)
        *c = LINE_CACHE{0, 0, nullptr, nullptr, 0, 0, nullptr};
    return c;
}

void sm_pi_line_cache_free(LINE_CACHE *c)
{
    if (!c)
        return;
    pi_free(c->text);
    pi_free(c->attributes);
    pi_free(c->runs);
    pi_free(c);
}

int sm_pi_line_cache_update(LINE_CACHE *c, const char *text, const int32_t *attributes, int *count)
{
    if (!c || !text || !attributes)
        return -1;
    int n = 0;
    // Scans from the end for the last position that counts. A NUL is dropped whatever its
    // attribute, a blank only with the normal one, since a coloured blank is visible.
    for (int i = STATUS_LINE_MAX - 1; i >= 0; --i)
        if (text[i] != '\0' && (text[i] != ' ' || attributes[i] != NORMAL_ATTRIBUTE)) {
            n = i + 1;
            break;
        }
    int runs = 0;
    for (int i = 0; i < n; ++i)
        if (i == 0 || attributes[i] != attributes[i - 1])
            ++runs;
    if (!grow(c, n, runs))
        return -1;
    // The cache holds translated text, so the new line must be translated before it is compared.
    // The code below still reads n characters of the result.
    std::string shown(text, static_cast<size_t>(n));
    pi_xlate_output(shown);
    text = shown.c_str();
    int first = 0;
    int shared = std::min(n, c->length);
    while (first < shared && c->text[first] == text[first] && c->attributes[first] == attributes[first])
        ++first;
    int changed;
    // With equal lengths the equal tail is cut off too: "abcd" to "abXd" gives first 2 and changed
    // 1. An unchanged line gives first n and changed 0.
    if (n == c->length) {
        int last = n - 1;
        while (last >= first && c->text[last] == text[last] && c->attributes[last] == attributes[last])
            --last;
        changed = last + 1 - first;
    } else {
        // A length change reaches to the longer end, so that vanished text is covered: 5
        // characters cut to their first 3 give first 3 and changed 2.
        changed = std::max(n, c->length) - first;
    }
    if (n > first) {
        std::memcpy(c->text + first, text + first, static_cast<size_t>(n - first));
        std::memcpy(c->attributes + first, attributes + first, sizeof(int32_t) * static_cast<size_t>(n - first));
    }
    c->length = n;
    c->run_count = runs;
    int r = -1;
    // Uses the same test as the count above, so the runs fit the room made. Attributes 7 7 3
    // become the runs (0, 2, 7) and (2, 1, 3).
    for (int i = 0; i < n; ++i) {
        if (i == 0 || attributes[i] != attributes[i - 1])
            c->runs[++r] = LINE_RUN{i, 0, attributes[i]};
        ++c->runs[r].length;
    }
    if (count)
        *count = changed;
    return first;
}

int sm_pi_line_cache_length(const LINE_CACHE *c) { return c ? c->length : -1; }

int sm_pi_line_cache_text(const LINE_CACHE *c, char *buffer, int n)
{
    if (!c || !buffer)
        return -1;
    // No NUL is added; the caller goes by the count returned.
    int k = std::min(n, c->length);
    if (k > 0)
        std::memcpy(buffer, c->text, static_cast<size_t>(k));
    return k;
}

int sm_pi_line_cache_attr_runs(const LINE_CACHE *c) { return c ? c->run_count : -1; }

int sm_pi_line_cache_run(const LINE_CACHE *c, LINE_RUN *buffer, int i)
{
    if (!c)
        return -1;
    // 0 marks an index past the runs, -1 a missing cache.
    if (!buffer || i < 0 || i >= c->run_count)
        return 0;
    *buffer = c->runs[i];
    return 1;
}
