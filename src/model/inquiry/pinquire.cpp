/*
 * pinquire.cpp - the engine-wide texts of sm_pinquire and sm_pset: video
 * control texts, the yes and no characters, the decimal character, texts of
 * the current screen, the status line, the terminal and the version.
 */
#include <cctype>
#include <cstring>

#include "korv/foundation/smmem.h"
#include "korv/foundation/video.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/inquiry.h"
#include "korv/model/modelstate.h"
#include "korv/model/numbers.h"

namespace {
// Code ranges of sm_pinquire and sm_pset: 0 to 81 are video entries, and 768 to 827 stand for the
// screen's edits 0 to 59.
enum {
    P_VIDEO_LAST = 81,
    P_YES = 256,
    P_NO = 257,
    P_DECIMAL = 258,
    SP_TEXT = 512,
    SP_NAME = 513,
    SP_STATLINE = 514,
    SP_STATATTR = 515,
    SP_EDIT_FIRST = 768,
    SP_EDIT_LAST = 827,
    P_TERM = 16384,
    P_DISPLAY = 16386,
    P_DICNAME = 16387,
    P_VERNO = 16391,
};
// Bytes copied for the status attributes, the longest terminal name without its terminator, and
// the size of a yes or no text with its terminator.
enum { STATUS_ATTRS = 1024, TERM_MAX = 29, YES_NO_BYTES = 3 };
constexpr size_t TEXT_MAX = 255;

/* A copy of at most 255 characters in a scratch buffer. */
char *scratch_copy(const char *text, size_t length)
{
    // length must not exceed what is readable at text, as the copy looks for no terminator. Null
    // gives an empty string.
    char *out = scratch_buffer();
    size_t n = length < TEXT_MAX ? length : TEXT_MAX;
    if (text)
        std::memcpy(out, text, n);
    else
        n = 0;
    out[n] = 0;
    return out;
}

// Null stays null here, unlike in scratch_copy, so a missing text can be told from an empty one.
// The length is counted no further than 255.
char *scratch_text(const char *text) { return text ? scratch_copy(text, strnlen(text, TEXT_MAX)) : nullptr; }

char *edit_text(SCREEN_REC *s, int type)
{
    int length = 0;
    auto *p = reinterpret_cast<const char *>(edit_find_len(&s->h.extensions, type, &length));
    if (!p)
        return nullptr;
    // The payload need not end in a zero byte, so the count stops at its length; a length of 0
    // yields an empty text.
    return scratch_copy(p, strnlen(p, length > 0 ? static_cast<size_t>(length) : 0));
}

// One buffer is allocated on first use, kept in the inquiry state and released by
// inquiry_state_reset. Each call overwrites it, so an earlier result changes with the next one.
char *status_attrs_copy()
{
    InquiryState &st = inquiry_state();
    auto attrs = st.cells.status_attrs;
    const unsigned char *from = attrs ? attrs() : nullptr;
    if (!from)
        return nullptr;
    if (!st.status_attr_copy) {
        st.status_attr_copy = static_cast<unsigned char *>(sm_fmalloc(STATUS_ATTRS));
        if (!st.status_attr_copy)
            return nullptr;
    }
    // Copies a fixed 1024 bytes, so the hook must supply at least that many.
    std::memcpy(st.status_attr_copy, from, STATUS_ATTRS);
    return reinterpret_cast<char *>(st.status_attr_copy);
}
} // namespace

// Keeps just the first character of each text, followed by its upper case: "oui" becomes "oO".
// Null or empty falls back to y or n.
void inquiry_yes_no_set(const char *yes, const char *no)
{
    InquiryState &st = inquiry_state();
    // The cast to unsigned char matters, because toupper is undefined for negative values other
    // than EOF, which a signed char above 127 would become.
    int y = yes && *yes ? static_cast<unsigned char>(*yes) : 'y';
    int n = no && *no ? static_cast<unsigned char>(*no) : 'n';
    st.yes[0] = static_cast<char>(y);
    st.yes[1] = static_cast<char>(std::toupper(y));
    st.yes[2] = 0;
    st.no[0] = static_cast<char>(n);
    st.no[1] = static_cast<char>(std::toupper(n));
    st.no[2] = 0;
}

// Some answers point at live storage (the yes and no texts, text_setting, video entries), while
// others are copies in scratch buffers cut at 255 characters. A code that can't be answered gives
// null.
extern "C" char *sm_pinquire(int code)
{
    InquiryState &st = inquiry_state();
    SCREEN_REC *s = model().current_screen;
    if (code >= 0 && code <= P_VIDEO_LAST)
        return const_cast<char *>(reinterpret_cast<const char *>(video_entry(code)));
    switch (code) {
    case P_YES: return st.yes;
    case P_NO: return st.no;
    case P_DECIMAL: {
        // Goes through scratch_copy with length 1, because a single character has no terminator of
        // its own.
        char c = static_cast<char>(engine_decimal_char());
        return scratch_copy(&c, 1);
    }
    case SP_TEXT: return s ? static_cast<char *>(s->text_setting) : nullptr;
    // A screen without a name gives an empty text; null means there is no current screen.
    case SP_NAME: return s ? scratch_text(s->name ? s->name : "") : nullptr;
    case SP_STATLINE: {
        auto text = st.cells.status_text;
        return text ? scratch_text(text()) : nullptr;
    }
    case SP_STATATTR: return status_attrs_copy();
    case P_TERM: return scratch_text(st.terminal);
    case P_DISPLAY: {
        auto params = st.cells.display_params;
        return params ? reinterpret_cast<char *>(params()) : nullptr;
    }
    case P_DICNAME: return scratch_text(st.dictionary);
    case P_VERNO: return scratch_text(st.version);
    default: break;
    }
    // The edit type is the distance from 768, so code 782 asks for edit 14.
    if (code >= SP_EDIT_FIRST && code <= SP_EDIT_LAST)
        return s ? edit_text(s, code - SP_EDIT_FIRST) : nullptr;
    return nullptr;
}

// Changes one text and returns the old value for most codes. Codes it doesn't set, such as
// P_VERNO, fall to the default case and simply return the inquiry.
extern "C" char *sm_pset(int code, char *text)
{
    InquiryState &st = inquiry_state();
    SCREEN_REC *s = model().current_screen;
    // Asked before anything changes, so a scratch copy still holds the old text after the switch.
    char *answer = sm_pinquire(code);
    switch (code) {
    case P_YES:
    case P_NO:
        if (text)
            std::memcpy(code == P_YES ? st.yes : st.no, text, strnlen(text, YES_NO_BYTES - 1) + 1);
        break;
    case P_DECIMAL:
        if (text && *text)
            number_state().decimal_override = static_cast<unsigned char>(*text);
        break;
    case SP_TEXT:
        // Stores the pointer itself, not a copy, so the caller's text must stay valid as long as
        // the screen uses it.
        if (s)
            s->text_setting = text;
        break;
    case SP_NAME:
        if (s) {
            // The copy is made before the old name is freed: if memory runs out the old name
            // stays. Null or empty text removes the name, which sm_pinquire then reports as an
            // empty text.
            char *copy = text && *text ? sm_strdup(text) : nullptr;
            if (!text || !*text || copy) {
                sm_ffree(s->name);
                s->name = copy;
            }
        }
        break;
    case SP_STATLINE:
        if (st.cells.status_text_set && text)
            st.cells.status_text_set(text);
        break;
    case SP_STATATTR:
        if (st.cells.status_attrs_set && text)
            st.cells.status_attrs_set(reinterpret_cast<const unsigned char *>(text));
        break;
    case P_TERM:
        if (text) {
            // At most 29 characters are kept, and the byte after them is set to zero because
            // strncpy leaves a longer text unterminated.
            std::strncpy(st.terminal, text, TERM_MAX);
            st.terminal[TERM_MAX] = 0;
        }
        break;
    default:
        // A null text leaves the edit as it is; it does not remove it.
        if (code >= SP_EDIT_FIRST && code <= SP_EDIT_LAST && s && text)
            edit_put_text(&s->h.extensions, code - SP_EDIT_FIRST, text);
        break;
    }
    /* Texts kept by the engine show the new value. */
    if (code == P_YES || code == P_NO || code == SP_TEXT || code == SP_STATATTR)
        return sm_pinquire(code);
    return answer;
}
