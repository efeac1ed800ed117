/*
 * setup_values.cpp - test values written into the setup tables by name.
 */
#include "setup_values.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "korv/foundation.h"
#include "korv/setup.h"
#include "setupint.h"
#include "setupstate.h"

namespace {

/* The stored value, kept whole: a variable's multi-string with its end. */
std::optional<std::string> stored(const std::string &name)
{
    // This name is kept as a startup setting, so it is handled before the two tables are searched.
    if (name == "SMBASE") {
        const char *row = startup_setting_get(SET_SMBASE);
        return row ? std::optional<std::string>(row) : std::nullopt;
    }
    // An option may have no name, so the null check comes before the comparison.
    for (int i = 0; i < SOPTION_COUNT; ++i)
        if (const char *n = soption_var_name(i); n && name == n) {
            const char *v = soption_get(i);
            return v ? std::optional<std::string>(v) : std::nullopt;
        }
    for (int i = 0; i < SETUP_VAR_COUNT; ++i)
        if (name == setup_var_name(i)) {
            const char *v = setup_var(i);
            // Copied by its full size and not up to the first NUL, so a packed list comes back
            // complete when it is restored.
            return v ? std::optional<std::string>(std::string(v, multi_string_size(v))) : std::nullopt;
        }
    // When a test sets an unknown name, this throws while the old value is being read, before
    // anything is saved or written.
    throw std::invalid_argument("no setup value named " + name);
}

/* Writes a value as stored() gave it back (whole) or as a test gives it. */
void store(const std::string &name, const std::optional<std::string> &value, bool whole)
{
    if (name == "SMBASE") {
        startup_setting_set(SET_SMBASE, value ? value->c_str() : nullptr);
        /* the cached base is taken again from the row */
        SetupState &s = setup_state();
        sm_ffree(s.smbase);
        // Cleared because the memory was just freed; a pointer left here would be used or freed
        // again.
        s.smbase = nullptr;
        return;
    }
    for (int i = 0; i < SOPTION_COUNT; ++i)
        if (const char *n = soption_var_name(i); n && name == n) {
            sm_soption(i, value ? value->c_str() : nullptr);
            return;
        }
    for (int i = 0; i < SETUP_VAR_COUNT; ++i)
        if (name == setup_var_name(i)) {
            if (!value) {
                setup_var_store(i, nullptr);
                return;
            }
            std::string multi = *value;
            // A value from a test lacks the end marks, so "ab" becomes "ab" and two NULs: one ends
            // the string, one the list. A saved value already has its own.
            if (!whole)
                multi.append(2, '\0');
            setup_var_store(i, multi.c_str());
            return;
        }
    throw std::invalid_argument("no setup value named " + name);
}

} // namespace

void SetupValues::set(const std::string &name, const std::optional<std::string> &value)
{
    auto seen = std::find_if(saved_.begin(), saved_.end(), [&](const auto &p) { return p.first == name; });
    // Only the first change of a name saves the old value. If "A" is set to "B" and then to "C",
    // "A" is what comes back.
    if (seen == saved_.end())
        saved_.emplace_back(name, stored(name));
    store(name, value, false);
}

SetupValues::~SetupValues()
{
    // Puts values back in reverse order of their first change, as whole values, so no end marks
    // are added twice.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
        store(it->first, it->second, true);
}
