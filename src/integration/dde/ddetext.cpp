/*
 * ddetext.cpp - topic names, reply formats and received-data cutting of
 * the DDE server and client.
 */
#include "ddetext.h"

#include <algorithm>
#include <cstring>

namespace {

// Converts between field texts and the byte layouts that DDE conversations and links use, without
// calling DDEML itself. Replies are built from a list of occurrence texts by dde_xltable_build or
// dde_text_build; received data goes the other way through dde_occurrences_split, which hands its
// pieces to a callback. The link functions take apart or join the service, topic and item names.
// No state is shared, and the two builders write to their output only once the whole reply is
// known to fit.
bool separator(char c) { return c == '\t' || c == '\r' || c == '\n'; }

// Stores the low 16 bits, low byte first, so 0x0105 becomes 05 01. Higher bits are dropped, which
// is why dde_xltable_build checks its totals beforehand.
void put16(std::string &out, size_t at, size_t value)
{
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

} // namespace

int dde_topic_marks(const char *topic)
{
    if (!topic || topic[0] != '&')
        return 0;
    return topic[1] == '&' ? 2 : 1;
}

const char *dde_topic_name(const char *topic) { return topic ? topic + dde_topic_marks(topic) : nullptr; }

const char *dde_base_name(const char *name)
{
    if (!name)
        return nullptr;
    const char *back = std::strrchr(name, '\\'), *slash = std::strrchr(name, '/');
    const char *last = back > slash ? back : slash;
    return last ? last + 1 : name;
}

bool dde_xltable_build(const std::vector<std::string> &texts, std::string *out)
{
    if (texts.size() > DDE_REPLY_MAX)
        return false;
    // The texts "ab" and "c" give (1 + 2) + (1 + 1) = 5 bytes of string data and a reply of 12 + 5
    // = 17 bytes. A text of 300 characters counts as 256.
    size_t sum = 0;
    for (const std::string &t : texts)
        sum += 1 + std::min<size_t>(t.size(), DDE_XL_TEXT_MAX);
    if (sum > DDE_REPLY_MAX)
        return false;
    std::string r(DDE_XL_HEADER, '\0');
    const size_t header[] = {16, 4, texts.size(), 1, 2, sum};
    for (size_t i = 0; i < 6; ++i)
        put16(r, 2 * i, header[i]);
    for (const std::string &t : texts) {
        size_t n = std::min<size_t>(t.size(), DDE_XL_TEXT_MAX);
        r += static_cast<char>(n);
        r.append(t, 0, n);
    }
    *out = std::move(r);
    return true;
}

bool dde_text_build(const std::vector<std::string> &texts, std::string *out)
{
    std::string r;
    for (const std::string &t : texts) {
        /* a field text ends at its first NUL */
        r.append(t.c_str());
        r += "\r\n";
        // The 1 is the closing NUL, so a finished reply has at most 65535 bytes.
        if (r.size() + 1 > DDE_REPLY_MAX)
            return false;
    }
    r += '\0';
    *out = std::move(r);
    return true;
}

void dde_occurrences_split(const char *data, size_t length, int max,
                           const std::function<void(int occurrence, const char *text)> &store)
{
    if (!data || max < 1)
        return;
    /* The text up to its first NUL, then a terminator of our own: the last
       byte always ends a text, and data sent without a NUL loses nothing. */
    size_t n = 0;
    while (n < length && data[n])
        ++n;
    std::string buf(data, n);
    buf += '\0';
    const size_t end = buf.size();
    int occurrence = 1;
    size_t start = 0, i = 0;
    while (i < end) {
        if (!separator(buf[i]) && i != end - 1) {
            ++i;
            continue;
        }
        // Overwriting the separator in place makes c_str() + start end exactly at this text.
        buf[i] = '\0';
        store(occurrence, buf.c_str() + start);
        if (++occurrence > max)
            return;
        start = i + 1;
        if (start >= end)
            return;
        // For "a", CR, LF, CR, LF, "b" this skips LF and CR and stops on the second LF, which then
        // ends an empty second text; "b" becomes the third. After a closing CR LF the added NUL
        // ends one more, empty text.
        while (start < end && separator(buf[start])) {
            bool lf_follows = start + 1 < end && buf[start + 1] == '\n';
            ++start;
            if (lf_follows)
                break;
        }
        i = start;
    }
}

bool dde_link_value_split(const char *value, std::string *service, std::string *topic, std::string *item)
{
    if (!value)
        return false;
    std::string v(value);
    size_t bar = v.find('|');
    if (bar == std::string::npos)
        return false;
    // A later "!" stays in the item: "srv|top!a!b" gives the item "a!b".
    size_t bang = v.find('!', bar + 1);
    if (bang == std::string::npos)
        return false;
    *service = v.substr(0, bar);
    *topic = v.substr(bar + 1, bang - bar - 1);
    *item = v.substr(bang + 1);
    return true;
}

bool dde_link_format_read(const char *data, size_t size, std::string *service, std::string *topic, std::string *item)
{
    if (!data)
        return false;
    std::string *out[] = {service, topic, item};
    const size_t limit[] = {DDE_LINK_NAME_MAX, DDE_LINK_TOPIC_MAX, DDE_LINK_NAME_MAX};
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        size_t n = 0;
        while (at + n < size && data[at + n])
            ++n;
        // Each name needs its NUL within size, so at never passes size. A service of 31 characters
        // is taken, one of 32 refused. Names read before a failure have already been assigned.
        if (at + n >= size || n >= limit[i])
            return false;
        out[i]->assign(data + at, n);
        at += n + 1;
    }
    return true;
}

std::string dde_link_format_make(const char *service, const char *topic, const char *item)
{
    std::string out;
    for (const char *t : {service, topic, item}) {
        out += t ? t : "";
        out += '\0';
    }
    out += '\0';
    return out;
}
