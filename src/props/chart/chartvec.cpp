/*
 * chartvec.cpp - the record's vectors: null-ended text arrays and short
 * arrays ended by -1, all owned.
 */
#include <cstdlib>
#include <cstring>

#include "korv/props/chartdesc.h"

namespace {

// Keeps growable arrays of texts and 16-bit numbers whose length is found by counting up to an end
// mark, null or -1. Setting an entry past the end extends the array and fills the gap; setting the
// end mark itself removes an entry. Arrays and texts come from malloc, so the set functions may
// move an array and update the caller's pointer.
char *text_copy(const char *text)
{
    size_t n = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

} // namespace

// A null vector counts as empty.
int text_vector_count(char *const *vector)
{
    int n = 0;
    while (vector && vector[n])
        ++n;
    return n;
}

int short_vector_count(const int16_t *vector)
{
    int n = 0;
    while (vector && vector[n] != CHART_SHORTS_END)
        ++n;
    return n;
}

/* With a text: entry index replaced, the vector extended with empty texts;
   without: entry index removed. 0, or -1 when memory runs out. */
int text_vector_set(char ***vector, int index, const char *text)
{
    int count = text_vector_count(*vector);
    if (!text) {
        if (index < 0 || index >= count)
            return 0;
        std::free((*vector)[index]);
        // Count - index takes the end mark along: removing entry 1 of 3 moves entry 2 and the
        // null.
        std::memmove(*vector + index, *vector + index + 1, static_cast<size_t>(count - index) * sizeof(char *));
        return 0;
    }
    if (index < 0)
        return -1;
    // Copied before anything changes, so a failure leaves the entry intact and text may be the
    // very entry being replaced.
    char *copy = text_copy(text);
    if (!copy)
        return -1;
    if (index >= count) {
        // Room for entries 0 to index plus the end mark.
        auto *grown = static_cast<char **>(std::realloc(*vector, static_cast<size_t>(index + 2) * sizeof(char *)));
        if (!grown) {
            std::free(copy);
            return -1;
        }
        *vector = grown;
        for (int i = count; i < index; ++i) {
            grown[i] = text_copy("");
            if (!grown[i]) {
                grown[i] = nullptr;
                std::free(copy);
                return -1;
            }
            // Ending the vector after each filler keeps it valid if the next copy fails.
            grown[i + 1] = nullptr;
        }
        grown[index] = copy;
        grown[index + 1] = nullptr;
        return 0;
    }
    std::free((*vector)[index]);
    (*vector)[index] = copy;
    return 0;
}

/* A value other than -1 replaces entry index (extending with "not set");
   -1 removes it. */
int short_vector_set(int16_t **vector, int index, int value)
{
    int count = short_vector_count(*vector);
    if (value == CHART_SHORTS_END) {
        if (index >= 0 && index < count)
            std::memmove(*vector + index, *vector + index + 1, static_cast<size_t>(count - index) * sizeof(int16_t));
        return 0;
    }
    if (index < 0)
        return -1;
    if (index >= count) {
        auto *grown =
            static_cast<int16_t *>(std::realloc(*vector, static_cast<size_t>(index + 2) * sizeof(int16_t)));
        if (!grown)
            return -1;
        *vector = grown;
        // The first write here or below covers the old end mark, so a new one follows.
        for (int i = count; i < index; ++i)
            grown[i] = CHART_UNSET;
        grown[index + 1] = CHART_SHORTS_END;
    }
    (*vector)[index] = static_cast<int16_t>(value);
    return 0;
}

// Null means either a null vector or no memory; the caller must tell them apart.
char **text_vector_copy(char *const *vector)
{
    if (!vector)
        return nullptr;
    int count = text_vector_count(vector);
    // Zeroed memory keeps a partial copy null-ended, so text_vector_free can release it.
    auto *copy = static_cast<char **>(std::calloc(static_cast<size_t>(count) + 1, sizeof(char *)));
    if (!copy)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        copy[i] = text_copy(vector[i]);
        if (!copy[i]) {
            text_vector_free(copy);
            return nullptr;
        }
    }
    return copy;
}

void text_vector_free(char **vector)
{
    for (int i = 0; vector && vector[i]; ++i)
        std::free(vector[i]);
    std::free(vector);
}
