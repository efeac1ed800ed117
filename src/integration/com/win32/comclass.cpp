/*
 * comclass.cpp - class identifiers from texts and from names: the ProgID
 * key of the class registry, else a walk over every registered class that
 * compares its ProgIDs and display name.
 */
#include <cstring>

#include "comobj.h"

namespace {
enum { CLSID_TEXT = 38, KEY_NAME_MAX = 261, VALUE_MAX = 261 };

/* The default value of a subkey when it is longer than one byte. */
bool sub_default(HKEY key, const char *sub, char *out)
{
    // size goes in as the length of the buffer and comes back counting the NUL, so 1 means an
    // empty value. out must have room for VALUE_MAX bytes, and its content counts only after true.
    LONG size = VALUE_MAX;
    out[0] = 0;
    if (RegQueryValueA(key, sub, out, &size) != ERROR_SUCCESS || size <= 1)
        return false;
    out[VALUE_MAX - 1] = 0;
    return true;
}

struct NameMatch {
    const char *name;
};
int same_name(const char *text, const char *, void *data)
{
    return lstrcmpiA(text, static_cast<NameMatch *>(data)->name) == 0 ? 1 : 0;
}

} // namespace

int sm_com_clsid_from_text(const char *text, CLSID *out)
{
    if (!text)
        return 0;
    char braced[CLSID_TEXT + 1];
    size_t n = std::strlen(text);
    // A text of 36 characters is the form without braces and gets them here; one of 38 is copied
    // with its NUL, and any other length is refused.
    if (n == CLSID_TEXT - 2) {
        braced[0] = '{';
        std::memcpy(braced + 1, text, n);
        braced[CLSID_TEXT - 1] = '}';
        braced[CLSID_TEXT] = 0;
    } else if (n == CLSID_TEXT) {
        std::memcpy(braced, text, n + 1);
    } else {
        return 0;
    }
    CLSID clsid;
    if (FAILED(CLSIDFromString(sm_com_to_wide(braced, 0), &clsid)))
        return 0;
    CLSID replacement;
    // OleGetAutoConvert answers S_OK when another class is registered to stand in for this one;
    // otherwise the class read from the text is kept.
    if (OleGetAutoConvert(clsid, &replacement) == S_OK)
        clsid = replacement;
    *out = clsid;
    return 1;
}

int sm_com_class_enum(int (*function)(const char *name, const char *key, void *data), void *data)
{
    HKEY classes;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &classes) != ERROR_SUCCESS)
        return -1;
    // Kept apart from answer so that the result can tell two cases: -1 when no name was offered at
    // all, 0 when function turned down each one it saw.
    bool called = false;
    int answer = 0;
    char key[KEY_NAME_MAX];
    for (DWORD i = 0; RegEnumKeyA(classes, i, key, sizeof key) == ERROR_SUCCESS; ++i) {
        if (std::strlen(key) != CLSID_TEXT)
            continue;
        HKEY cls;
        if (RegOpenKeyExA(classes, key, 0, KEY_READ, &cls) != ERROR_SUCCESS)
            continue;
        char value[VALUE_MAX];
        bool qualifies = sub_default(cls, "InprocServer32", value) || sub_default(cls, "LocalServer32", value);
        // A class counts when it has a server of either kind or a non-empty AppID. value is only
        // scratch space for these tests and is filled again below.
        if (!qualifies) {
            DWORD size = VALUE_MAX;
            qualifies = RegQueryValueExA(cls, "AppID", nullptr, nullptr, reinterpret_cast<BYTE *>(value), &size) ==
                            ERROR_SUCCESS &&
                        size > 1;
        }
        if (qualifies) {
            // The null entry stands for the default value of the class key itself, its display
            // name, so one class can be offered up to three times.
            const char *subs[] = {"VersionIndependentProgID", "ProgID", nullptr};
            for (const char *sub : subs) {
                if (sub ? !sub_default(cls, sub, value) : !sub_default(cls, nullptr, value))
                    continue;
                called = true;
                answer = function(value, key, data);
                if (answer)
                    break;
            }
        }
        // The break above leaves only the loop over names, so the class key is closed before the
        // outer loop ends.
        RegCloseKey(cls);
        if (answer)
            break;
    }
    RegCloseKey(classes);
    return called ? answer : -1;
}

int sm_com_progid_lookup(const char *name, char *clsid_text)
{
    if (!name || !*name)
        return 0;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, name, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        // The buffer just holds a braced identifier; a longer value makes the query fail, and the
        // walk over the classes takes over.
        char value[CLSID_TEXT + 1];
        LONG size = sizeof value;
        bool found = RegQueryValueA(key, "CLSID", value, &size) == ERROR_SUCCESS;
        RegCloseKey(key);
        if (found && std::strlen(value) == CLSID_TEXT) {
            // clsid_text needs 39 bytes: this way gives 38 characters with braces, the walk below
            // gives 36 without, and sm_com_clsid_from_text takes both.
            std::memcpy(clsid_text, value, CLSID_TEXT + 1);
            return 1;
        }
    }
    struct Walk {
        NameMatch match;
        char key[KEY_NAME_MAX];
    } walk{{name}, {0}};
    auto compare = [](const char *text, const char *key, void *data) -> int {
        auto *w = static_cast<Walk *>(data);
        if (same_name(text, key, &w->match) != 1)
            return 0;
        std::strncpy(w->key, key, sizeof w->key - 1);
        return 1;
    };
    if (sm_com_class_enum(compare, &walk) != 1)
        return 0;
    /* The key's name without its braces. */
    std::memcpy(clsid_text, walk.key + 1, CLSID_TEXT - 2);
    clsid_text[CLSID_TEXT - 2] = 0;
    return 1;
}
