/*
 * settings.cpp - settings-file name, database hook and recorded addresses.
 */
#include "korv/foundation/settings.h"

#include <cstring>
#include <string>

#include "korv/foundation/osenv.h"
#include "osini.h"
#include "setupint.h"
#include "korv/foundation/smmem.h"

namespace {
// Works out which settings file applies and reads values from it. settings_file_path builds the
// path from the name and the base directory, and both settings_startup_read and settings_value go
// through it, so a new name takes effect at their next call. The start-up values land in the rows
// kept by the setup code, to be moved on later by startup_settings_apply. The same state also
// holds a database hook and two addresses, which are merely stored and handed back.
constexpr const char *DEFAULT_SETTINGS_NAME = "korv4w32.ini";
constexpr const char *OPTIONS_SECTION = "Korvimund Options";

struct SettingsState {
    const char *name = nullptr; /* the caller keeps a set name alive */
    char *default_name = nullptr;
    std::string path;
    dbi_hook_fn dbi = nullptr;
    void *main_args = nullptr;
    void *mdi_client = nullptr;
};

SettingsState &state()
{
    static SettingsState s;
    return s;
}
} // namespace

// A null fn leaves the present hook in place, so a hook can be replaced here but not removed.
int dbi_hook_set(dbi_hook_fn fn)
{
    if (fn)
        state().dbi = fn;
    return 0;
}

dbi_hook_fn dbi_hook() { return state().dbi; }

const char *settings_file_name()
{
    SettingsState &s = state();
    if (s.name)
        return s.name;
    if (!s.default_name)
        s.default_name = sm_strdup(DEFAULT_SETTINGS_NAME);
    return s.default_name ? s.default_name : DEFAULT_SETTINGS_NAME;
}

void settings_file_name_set(const char *name) { state().name = name; }

// A name containing a slash or backslash is used as it is; a bare one goes under the base
// directory, giving "/korvimun/korv4w32.ini" by default. The result points into the shared state
// and holds until the next call.
const char *settings_file_path()
{
    SettingsState &s = state();
    std::string name = settings_file_name();
    if (name.find_first_of("/\\") != std::string::npos) {
        s.path = name;
    } else {
        const char *base = os_getenv("SMBASE");
        s.path = std::string(base && *base ? base : SMBASE_DEFAULT) + "/" + name;
    }
    for (char &c : s.path)
        if (c == '\\')
            c = '/';
    return s.path.c_str();
}

void settings_startup_read()
{
    const char *file = settings_file_path();
    for (int row = 0; row < STARTUP_ROWS; ++row) {
        const char *key = startup_setting_key(row);
        if (!key || !startup_setting_filled_by_settings(row))
            continue;
        std::string value;
        if (!ini_lookup(file, OPTIONS_SECTION, key, value) || value.empty())
            continue;
        // The row number is valid here, so failure means no memory; the value then goes to the
        // environment.
        if (startup_setting_set(row, value.c_str()) != 0)
            os_setenv(key, value.c_str());
    }
}

std::string settings_value(const char *section, const char *key, const char *dflt, int size)
{
    // Keeps at least one byte, even for a zero or negative size.
    std::string buffer(static_cast<size_t>(size > 1 ? size : 1), '\0');
    int n = os_profile_string(section, key, dflt ? dflt : "", buffer.data(), size, settings_file_path());
    buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buffer;
}

void main_args_store(void *address) { state().main_args = address; }
void *main_args_get() { return state().main_args; }
void mdi_client_store(void *address) { state().mdi_client = address; }
void *mdi_client_get() { return state().mdi_client; }

void settings_reset()
{
    SettingsState &s = state();
    sm_ffree(s.default_name);
    // The name set by the caller is forgotten, not freed, because it was never owned here.
    s = SettingsState{};
}
