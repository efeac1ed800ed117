/*
 * fnlookup.cpp - finding an installed function by list type and name: the
 * list is sorted again after every change and binary-searched, with names
 * compared on 31 characters up to a blank or "(".
 */
#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "bridgeint.h"

namespace {
bool name_end(char c) { return c == 0 || c == ' ' || c == '(' ; }

int name_compare(const char *a, const char *b)
{
    a = a ? a : "";
    b = b ? b : "";
    for (int i = 0; i < FUNC_NAME_MAX; ++i) {
        unsigned char ca = name_end(a[i]) ? 0 : static_cast<unsigned char>(a[i]);
        unsigned char cb = name_end(b[i]) ? 0 : static_cast<unsigned char>(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
    return 0;
}

/* A row's name as the lookup compares it: up to a blank or "(", at most
   FUNC_NAME_MAX characters. */
std::string_view key_of(const char *name)
{
    size_t n = 0;
    if (name)
        while (n < FUNC_NAME_MAX && !name_end(name[n]))
            ++n;
    return {name ? name : "", n};
}

/* Sorted on keys taken once: the lists are installed in no order, and
   comparing names character by character was most of a first lookup. */
void rows_sort(FNC_ENTRY *rows, int count)
{
    std::vector<std::pair<std::string_view, FNC_ENTRY>> keyed;
    keyed.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        keyed.emplace_back(key_of(rows[i].name), rows[i]);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (int i = 0; i < count; ++i)
        rows[i] = keyed[static_cast<size_t>(i)].second;
}

const FNC_ENTRY *search(int list_type, const char *name)
{
    int count = 0;
    FNC_ENTRY *rows = install_list(list_type, &count);
    if (!rows || count == 0)
        return nullptr;
    if (rows[count].call_flags) {
        rows[count].call_flags = 0;
        rows_sort(rows, count);
    }
    int low = 0, high = count - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        int c = name_compare(name, rows[mid].name);
        if (c == 0)
            return &rows[mid];
        if (c < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return nullptr;
}
} // namespace

FNC_ENTRY *installed_func_lookup(int list_type, const char *name)
{
    if (list_type < LIST_FIRST || list_type > LIST_LAST || !name || !*name)
        return nullptr;
    BridgeState &s = bridge_state();
    FNC_ENTRY &row = s.result_row;
    row = FNC_ENTRY{const_cast<char *>(name), nullptr, FNC_NOT_FOUND, CALL_FLAGS_DEFAULT, 0, 0};
    const FNC_ENTRY *found = search(list_type, name);
    int found_in = list_type;
    bool falls_back = list_type <= CT_GROUP || list_type == CT_GRID || list_type == CT_TABCARD;
    if (!found && falls_back) {
        found = search(LIST_PROTO, name);
        found_in = LIST_PROTO;
    }
    if (found) {
        row = *found;
        row.name = const_cast<char *>(name);
        if (found_in == LIST_PROTO && row.arg_kinds == 0)
            row.arg_kinds = ARG_KINDS_RAW;
    }
    return &row;
}
