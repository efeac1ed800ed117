/*
 * shorttext.h - lengths, moves and zeroing of the few characters most texts
 * of a script hold, done inline by whole words: for these the library's
 * calls cost more than the work itself (most of a string call's time on the
 * QPL benchmark went into them).
 */
#ifndef KORV_SHORTTEXT_H
#define KORV_SHORTTEXT_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

/* Whether a word holds a zero byte. */
template <class Word> [[gnu::always_inline]] inline bool short_word_has_nul(Word w)
{
    constexpr Word ones = static_cast<Word>(~Word{0}) / 0xff;
    return ((w - ones) & ~w & (ones << 7)) != 0;
}

/* Moves n characters (4 to 16) as two words of the type, the second ending
   where the text ends, both read before either is written (so the two may
   overlap). Whether a NUL was among them. */
template <class Word> [[gnu::always_inline]] inline bool short_words_move(char *to, const char *from, size_t n)
{
    Word a, b;
    std::memcpy(&a, from, sizeof a);
    std::memcpy(&b, from + n - sizeof b, sizeof b);
    std::memcpy(to, &a, sizeof a);
    std::memcpy(to + n - sizeof b, &b, sizeof b);
    return short_word_has_nul(a) || short_word_has_nul(b);
}

/* memmove of n characters. */
[[gnu::always_inline]] inline void short_move(char *to, const char *from, size_t n)
{
    if (n >= 8 && n <= 16) {
        short_words_move<uint64_t>(to, from, n);
    } else if (n >= 4 && n < 8) {
        short_words_move<uint32_t>(to, from, n);
    } else if (n < 4) {
        /* All read first: the two may overlap. */
        char c0 = n > 0 ? from[0] : 0, c1 = n > 1 ? from[1] : 0, c2 = n > 2 ? from[2] : 0;
        if (n > 0)
            to[0] = c0;
        if (n > 1)
            to[1] = c1;
        if (n > 2)
            to[2] = c2;
    } else {
        std::memmove(to, from, n);
    }
}

/* strnlen of a text whose first max characters may all be read. */
[[gnu::always_inline]] inline size_t short_length(const char *s, size_t max)
{
    size_t k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t ones = 0x0101010101010101ull;
        for (; k + sizeof(uint64_t) <= max; k += sizeof(uint64_t)) {
            uint64_t w;
            std::memcpy(&w, s + k, sizeof w);
            /* The lowest mark is the first zero byte's. */
            if (uint64_t zero = (w - ones) & ~w & (ones << 7))
                return k + static_cast<size_t>(std::countr_zero(zero)) / 8;
        }
    }
    while (k < max && s[k])
        ++k;
    return k;
}

/* memcmp's order of two texts of n characters, as -1, 0 or 1. */
[[gnu::always_inline]] inline int short_order(const char *a, const char *b, size_t n)
{
    if (n > 16) {
        int c = std::memcmp(a, b, n);
        return (c > 0) - (c < 0);
    }
    for (size_t k = 0; k < n; ++k)
        if (a[k] != b[k])
            return static_cast<unsigned char>(a[k]) < static_cast<unsigned char>(b[k]) ? -1 : 1;
    return 0;
}

#endif
