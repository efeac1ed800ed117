/*
 * ddetext_fuzz.cpp - fuzz target: any bytes as data another program sent
 * (a poke, an answer, advise data) cut into occurrence texts, and as a
 * topic; the pieces must come from the data in order, never hold a
 * separator, and a reply built from them must read back the same; the
 * same bytes as a link table value and a "Link" clipboard format.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ddetext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    int max = size ? 1 + data[0] % 8 : 1;
    std::vector<std::string> pieces;
    int expected = 1;
    dde_occurrences_split(bytes, size, max, [&](int occurrence, const char *text) {
        if (occurrence != expected++ || occurrence > max || std::strpbrk(text, "\t\r\n"))
            std::abort();
        pieces.emplace_back(text);
    });
    std::string joined;
    for (const std::string &p : pieces)
        joined += p;
    /* every piece's characters come from the data, in order */
    std::string source(bytes, strnlen(bytes, size));
    size_t at = 0;
    for (char c : joined) {
        at = source.find(c, at);
        if (at == std::string::npos)
            std::abort();
        ++at;
    }
    std::string reply;
    if (dde_text_build(pieces, &reply)) {
        std::vector<std::string> again;
        dde_occurrences_split(reply.data(), reply.size(), static_cast<int>(pieces.size()),
                              [&](int, const char *text) { again.emplace_back(text); });
        for (size_t i = 0; i < pieces.size() && i < again.size(); ++i)
            if (!pieces[i].empty() && again[i] != pieces[i])
                std::abort();
    }
    if (dde_xltable_build(pieces, &reply) && reply.size() < DDE_XL_HEADER)
        std::abort();
    std::string topic_text(source);
    const char *name = dde_topic_name(topic_text.c_str());
    const char *base = dde_base_name(name);
    if (name < topic_text.c_str() || base < name || base > topic_text.c_str() + topic_text.size())
        std::abort();
    /* the same bytes as a link table value and as a "Link" clipboard format */
    std::string service, topic, item;
    if (dde_link_value_split(source.c_str(), &service, &topic, &item) &&
        service + "|" + topic + "!" + item != source)
        std::abort();
    if (dde_link_format_read(bytes, size, &service, &topic, &item)) {
        if (service.size() >= DDE_LINK_NAME_MAX || topic.size() >= DDE_LINK_TOPIC_MAX || item.size() >= DDE_LINK_NAME_MAX)
            std::abort();
        std::string again = dde_link_format_make(service.c_str(), topic.c_str(), item.c_str());
        std::string s2, t2, i2;
        if (!dde_link_format_read(again.data(), again.size(), &s2, &t2, &i2) || s2 != service || t2 != topic || i2 != item)
            std::abort();
    }
    return 0;
}
