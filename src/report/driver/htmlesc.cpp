/*
 * htmlesc.cpp - HTML escaping of report texts, and the names of the
 * picture files written beside a document.
 */
#include <cstring>

#include "korv/foundation/osfile.h"

#include "rwhtml.h"

namespace {
// Null tells the caller to copy the character as it stands.
const char *entity(char c, int nbsp)
{
    switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case ' ': return nbsp ? "&nbsp;" : nullptr;
    default: return nullptr;
    }
}
} // namespace

std::string sm_html_escaped(const char *text, int n, int nbsp)
{
    std::string out;
    for (int i = 0; text && text[i] && (n < 0 || i < n); ++i) {
        const char *e = entity(text[i], nbsp);
        if (e)
            out += e;
        else
            out += text[i];
    }
    return out;
}

// The result stands in one static buffer, so the next call overwrites it. out_end, if given,
// receives the place just past the last character that is not a blank: "a " with nbsp set gives
// "a&nbsp;" and an end at buffer + 1.
char *sm_html_escape(char **out_end, const char *text, int n, int nbsp)
{
    static char buffer[1792];
    size_t at = 0, end = 0;
    for (int i = 0; text && text[i] && (n < 0 || i < n); ++i) {
        const char *e = entity(text[i], nbsp);
        size_t length = e ? std::strlen(e) : 1;
        // Text that does not fit is cut between characters, which leaves room for the terminator
        // and no half entity.
        if (at + length >= sizeof buffer)
            break;
        if (e)
            std::memcpy(buffer + at, e, length);
        else
            buffer[at] = text[i];
        at += length;
        if (text[i] != ' ')
            end = at;
    }
    buffer[at] = '\0';
    if (out_end)
        *out_end = buffer + end;
    return buffer;
}

std::string sm_temp_image_name(const char *extension)
{
    // Counts on through the life of the process, so two names made by it differ.
    static int counter = 0;
    return "pqjTMP" + std::to_string(os_process_id()) + "-" + std::to_string(++counter) + "." + extension;
}
