/*
 * values.cpp - the application's small value functions: environment and
 * profile values, character codes, the modulus, the current key, and the
 * program of a document.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "appstate.h"
#include "korv/emsg.h"
#include "korv/foundation.h"
#include "korv/foundation/osenv.h"
#include "osappfn.h"
#include "osini.h"
#include "setupint.h"

namespace {

// Answers small queries for the application, mostly through fixed buffers in the shared
// app_state(). A returned string is therefore valid only until the next call that fills the same
// buffer. The settings functions find their file through app_profile_path and report trouble with
// sm_femsg.
const char PROFILE_FILE[] = "ZVRStatement.ini";
const char OPTIONS_SECTION[] = "Korvimund Options";
const char HELP_SECTION[] = "Korvimund Help";
const char NOT_FOUND[] = "(ERROR)";

// size counts the NUL, so at most size - 1 characters are kept, and it must be at least 1. Null
// gives an empty string.
void copy_cut(char *to, size_t size, const char *from)
{
    std::strncpy(to, from ? from : "", size - 1);
    to[size - 1] = '\0';
}

} // namespace

std::string app_profile_path()
{
    const char *dir = os_getenv("windir");
    // An unset or empty windir falls back to the base directory. With C:\WINNT the path becomes
    // C:\WINNT/ZVRStatement.ini.
    std::string base = dir && *dir ? dir : smbase_get();
    if (!base.empty() && base.back() != '/' && base.back() != '\\')
        base += '/';
    return base + PROFILE_FILE;
}

char *getEnvVar(char *name)
{
    char *out = app_state().env_result;
    /* At most 254 characters of the value. */
    copy_cut(out, ENV_RESULT_SIZE - 1, os_getenv(name));
    return out;
}

char *findExecutable(char *document)
{
    AppFuncState &s = app_state();
    if (!document || !os_document_program(document, s.exe_result, ENV_RESULT_SIZE))
        s.exe_result[0] = '\0';
    return s.exe_result;
}

// The argument is not read; the lookup is for SMBASE. A failed lookup returns "(ERROR)", and the
// message appears only if the file itself is missing.
char *getIniVar(char *)
{
    char *out = app_state().ini_result;
    std::string value;
    std::string path = app_profile_path();
    if (!ini_lookup(path.c_str(), OPTIONS_SECTION, "SMBASE", value)) {
        if (!sm_file_exists(path.c_str())) {
            std::string text = "The settings file " + path + " is missing.";
            sm_femsg(0, text.c_str());
        }
        copy_cut(out, INI_RESULT_SIZE, NOT_FOUND);
        return out;
    }
    copy_cut(out, INI_RESULT_SIZE, value.c_str());
    return out;
}

int setIniVar(char *section, char *key, char *value)
{
    std::string path = app_profile_path();
    if (os_ini_write(path.c_str(), section, key, value))
        return 1;
    std::string text = "Cannot write the settings file " + path + ".";
    sm_femsg(0, text.c_str());
    return 0;
}

char *wtk_WinHelp(char *context)
{
    std::string file;
    std::string path = app_profile_path();
    if (!ini_lookup(path.c_str(), HELP_SECTION, "HelpFile", file) || file.empty()) {
        sm_femsg(0, "Couldn't get HelpFile from ini file");
        return nullptr;
    }
    // Without a help cell nothing opens. The context is read as decimal, so null or text without
    // leading digits gives 0.
    if (int (*open)(const char *, long) = app_state().cells.help_open)
        open(file.c_str(), context ? std::strtol(context, nullptr, 10) : 0);
    return nullptr;
}

char *int_to_ascii(int code)
{
    char *out = app_state().ascii_result;
    // Only the low byte is kept: 321 (0x141) gives "A", and 256 gives an empty string.
    out[0] = static_cast<char>(static_cast<unsigned>(code) & 0xFF);
    out[1] = '\0';
    return out;
}

int modulus(int a, int b)
{
    /* No remainder exists for 0; -1 on INT_MIN % -1 would trap as well. */
    if (b == 0 || b == -1)
        return 0;
    // The sign follows a: -7 and 3 give -1.
    return a % b;
}

// The hook stores the key before it filters, so a refused key is reported here too.
int get_current_key() { return app_state().current_key; }
