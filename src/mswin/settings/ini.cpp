/*
 * ini.cpp - reading and writing the settings file by its path in
 * MW_STATE, and recording which file that is.
 */
#include "ini.h"

#include "korv/mswin/win.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korv/foundation/settings.h"
#include "korv/foundation/smmem.h"
#include "mwstate.h"

namespace {

// Sizes tried for a long value: 510 bytes first, then 766, 1022 and so on in steps of 256.
enum { FIRST_LONG = 510, LONG_STEP = 256 };
const char DEFAULT_SETTINGS[] = "korv4w32.ini";

char *dup_text(const char *text)
{
    size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// The old text is freed before the new one is copied, so text must not point into the field
// itself. A null text, or a failed allocation, leaves the field null.
void replace(char *&field, const char *text)
{
    std::free(field);
    field = text ? dup_text(text) : nullptr;
}

// A drive letter counts only with a slash after the colon: "C:\a" is absolute, "C:a" is not.
bool absolute_path(const char *name)
{
    if (name[0] == '\\' || name[0] == '/')
        return true;
    return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' && (name[2] == '\\' || name[2] == '/');
}

// Three letters after the sign are compared, in lower case; what follows them is not looked at.
bool is_option(const char *arg)
{
    return (arg[0] == '-' || arg[0] == '/') && std::strncmp(arg + 1, "ini", 3) == 0;
}

} // namespace

// Null and empty values give false, whatever the letters. With "ty1", "True" matches on its t and
// "No" matches nothing.
bool mw_value_begins(const char *value, const char *letters)
{
    if (!value || !*value)
        return false;
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(value[0])));
    for (const char *l = letters; *l; ++l)
        if (std::tolower(static_cast<unsigned char>(*l)) == c)
            return true;
    return false;
}

extern "C" {

// The result lies in a buffer of the layer: the caller copies what must outlast later reads and
// does not free it.
const char *sm_mw_ini_get(const char *section, const char *key, const char *dflt)
{
    MW_STATE &s = mw_state();
    const char *path = s.settings_path ? s.settings_path : DEFAULT_SETTINGS;
    char *scratch = scratch_buffer();
    DWORD got = GetPrivateProfileStringA(section, key, dflt ? dflt : "", scratch, SCRATCH_SIZE - 1, path);
    // The call returns its size less one when it had to cut the value, so a smaller count proves
    // that the value is whole.
    if (got < SCRATCH_SIZE - 2)
        return scratch;
    /* The scratch buffer was filled: read again into a longer buffer. */
    for (DWORD size = FIRST_LONG;; size += LONG_STEP) {
        std::free(s.long_value);
        s.long_value = static_cast<char *>(std::malloc(size));
        // Without memory for the longer buffer the caller still gets the cut value.
        if (!s.long_value)
            return scratch;
        got = GetPrivateProfileStringA(section, key, dflt ? dflt : "", s.long_value, size, path);
        if (got < size - 1)
            return s.long_value;
    }
}

void sm_mw_ini_put(const char *section, const char *key, const char *value)
{
    MW_STATE &s = mw_state();
    WritePrivateProfileStringA(section, key, value, s.settings_path ? s.settings_path : DEFAULT_SETTINGS);
}

void sm_mw_settings_name_set(const char *name)
{
    MW_STATE &s = mw_state();
    std::string base(name);
    size_t slash = base.find_last_of("\\/");
    // The search starts after the last slash, so a dot in a directory is no extension:
    // "C:\my.dir\app" gives the path "C:\my.dir\app.ini".
    size_t dot = base.find('.', slash == std::string::npos ? 0 : slash + 1);
    std::string app = dot == std::string::npos ? base : base.substr(0, dot);
    std::string path = dot == std::string::npos ? base + ".ini" : base;
    replace(s.app_name, app.c_str());
    replace(s.settings_path, path.c_str());
    settings_file_name_set(s.settings_path);
}

void sm_mw_ini_setup(int *argc, char ***argv)
{
    std::string chosen;
    if (argc && argv && *argv && *argc > 0) {
        char **v = *argv;
        const char *program = v[0] ? v[0] : "";
        const char *slash = std::strrchr(program, '\\');
        std::string base = slash ? slash + 1 : program;
        chosen = base.substr(0, base.find('.'));
        int out = 1;
        for (int i = 1; i < *argc; ++i) {
            if (v[i] && is_option(v[i])) {
                // A following word that starts with a dash or slash is taken as another option,
                // not as the name. When the option is repeated, the last name wins.
                if (i + 1 < *argc && v[i + 1] && v[i + 1][0] != '-' && v[i + 1][0] != '/')
                    chosen = v[++i];
                continue;
            }
            v[out++] = v[i];
        }
        // The kept arguments were moved down in place: {app, -ini, foo, x} becomes {app, x}, the
        // count 2.
        v[out] = nullptr;
        *argc = out;
    }
    std::string found;
    if (!chosen.empty()) {
        if (absolute_path(chosen.c_str())) {
            found = chosen;
        } else {
            char dir[MAX_PATH];
            UINT n = GetWindowsDirectoryA(dir, sizeof dir);
            std::string candidate = std::string(dir, n) + "\\" + chosen + ".ini";
            // The bare name is enough here, since Windows looks for a settings file without a path
            // in its own directory.
            if (n && GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES)
                found = chosen;
        }
    }
    sm_mw_settings_name_set(found.empty() ? DEFAULT_SETTINGS : found.c_str());
}

int sm_mw_qap_wanted(void) { return mw_value_begins(sm_mw_ini_get(MW_SEC_OPTIONS, "QAP", "No"), "ty1") ? 1 : 0; }

int sm_mw_intro_pixmap(char **name)
{
    if (name)
        *name = const_cast<char *>(sm_mw_ini_get(MW_SEC_OPTIONS, "IntroPixmap", ""));
    return 0;
}

} // extern "C"
