/*
 * libraries.cpp - engines from driver libraries named in the settings
 * file, and their transaction-model libraries:
 *
 *   [databases]      default = engine made current, installed = names
 *   [dbms <name>]    case, driver, args, model
 *
 * A library is opened, handed a service table through "dm_dll_set_globals"
 * (nonzero: refused), and its "dm_dllsup" registered as the engine's driver;
 * a model library's "dm_dll1" becomes the builtin "dm_<family>1(i)".
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "dmlibs.h"
#include "stmtstate.h"
#include "korv/dm/dmcells.h"
#include "korv/emsg.h"
#include "korv/foundation/dll.h"
#include "korv/foundation/options.h"
#include "korv/foundation/settings.h"
#include "korv/install.h"
#include "korv/messages.h"

namespace {
// Builds engines from shared libraries chosen in the settings file. dm_libraries_load prepares the
// model service table, then runs dm_driver_dll_load for each installed name and, where that
// succeeds, dm_model_dll_load, and last makes the default engine current. Both loaders keep one
// order: open, hand over the services, find the entry function, register it, then move the handle
// into the engine's record. A failure once the library is open closes it again. The table, the
// expanded path and the installed rows are shared through one LibState.
enum { SM_MALLOC = 32769, SM_DLL_LOAD_ERR = 33068, SM_DLL_UNRESOLVED = 33069, SM_DLL_VERSION_ERR = 33070,
       SM_DLL_OPTION_ERR = 33071 };
enum { LIST_PROTOTYPED = 20 };
constexpr unsigned char CALL_INT = 0x08;
constexpr size_t PATH_MAX_EXPANDED = 257;
constexpr int DEFAULT_SIZE = 32, INSTALLED_SIZE = 511, KEY_SIZE = 79;

/* The model service table: header and 63 slots. */
struct ModelServices {
    intptr_t size, version, slots, zero;
    void (*slot[DM_MODEL_SERVICE_SLOTS])(void);
};
// Libraries read this table by its layout, so the build stops if padding ever creeps in between
// header and slots.
static_assert(sizeof(ModelServices) == 4 * sizeof(intptr_t) + DM_MODEL_SERVICE_SLOTS * sizeof(void *), "table");

struct LibState {
    // Null until dm_libraries_load allocates it. After that dm_set_model_services changes the
    // contents in place, so the address holds until the reset.
    ModelServices *model_services = nullptr;
    std::string expanded;
    /* the installed model rows live as long as the process */
    FNC_ENTRY rows[8];
    // Each used row's name points into the string of the same index, so a string must not change
    // once its row is installed. The fixed array keeps the strings from moving.
    std::string names[8];
    int row_count = 0;
};
LibState &state()
{
    static LibState s;
    return s;
}

std::string msg(int number)
{
    const char *text = sm_msg_get(number);
    return text ? text : "";
}

/* A message text with its "%s" filled in order. */
std::string formatted(int number, std::initializer_list<std::string> args)
{
    std::string text = msg(number), out;
    auto arg = args.begin();
    // Both %s and %d take the next argument, a missing one gives nothing, and other percent
    // sequences are copied as they are. "%s: %s" with the one argument "a" gives "a: ".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd')) {
            out += arg != args.end() ? *arg++ : "";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void quiet(const std::string &text) { sm_qui_msg(text.c_str()); }

std::string setting(const std::string &section, const char *key, const char *dflt, int size)
{
    return settings_value(section.c_str(), key, dflt, size);
}

int case_mode(const std::string &word)
{
    std::string w;
    // Upper-casing the word first makes the comparison ignore case, so "lower" and "Lower" both
    // give 2.
    for (char c : word)
        w += static_cast<char>(sm_toupper(static_cast<unsigned char>(c)));
    struct Row {
        const char *word;
        int mode;
    };
    /* the symbolic words pair with what they say, not with their old
       numbers: lower-case lower-cases */
    static const Row rows[] = {
        {"DEFAULT", 0},          {"PRESERVE", 1},         {"LOWER", 2}, {"UPPER", 3},
        {"DM_DEFAULT_CASE", 0},  {"DM_PRESERVE_CASE", 1}, {"DM_FORCE_TO_LOWER_CASE", 2},
        {"DM_FORCE_TO_UPPER_CASE", 3},
    };
    for (const Row &r : rows)
        if (w == r.word)
            return r.mode;
    // An empty word ends here too. The driver loader refuses the engine on -1 instead of falling
    // back to a default.
    return -1;
}

/* The handle goes into the engine's own handle record. */
void keep(DM_LIBRARY *lib, void *record)
{
    // Just the wrapper is freed. The library itself must stay open, because the registered
    // function points into it.
    if (record)
        static_cast<DM_LIBRARY *>(record)->handle = lib->handle;
    sm_ffree(lib);
}

using set_globals_fn = int (*)(const void *table);
using model_fn = int (*)(int);
} // namespace

const char *dm_dll_path_expand(const char *path)
{
    LibState &s = state();
    std::string p = path ? path : "";
    size_t at = p.find("$SMBASE");
    if (at != std::string::npos) {
        // In "$SMBASE/x" position 7 is the slash, so the name is replaced; in "$SMBASE2/x" it is a
        // digit and the text stays. Just the first occurrence is looked at.
        size_t after = at + 7;
        bool word_ends = after >= p.size() || !sm_isalnum(static_cast<unsigned char>(p[after]));
        if (word_ends) {
            const char *base = setup_value("SMBASE");
            p.replace(at, 7, base ? base : "");
        }
    }
    // The result lives in shared state and lasts until the next expansion, so callers that need it
    // longer must copy it.
    s.expanded = p.size() > PATH_MAX_EXPANDED ? "" : p;
    return s.expanded.c_str();
}

int dm_dll_open(const char *path, DM_LIBRARY **out)
{
    *out = nullptr;
    std::string expanded = dm_dll_path_expand(path);
    int error = 0;
    std::string reason;
    // An empty expansion, from a null, empty or over-long path, is never passed to dll_open. It is
    // reported as a load error with number 0.
    void *handle = expanded.empty() ? nullptr : dll_open(expanded.c_str(), &error, &reason);
    if (!handle) {
        char head[64];
        std::snprintf(head, sizeof head, "LoadLibrary = %d.  ", error);
        std::string detail = (head + reason).substr(0, 511);
        quiet(formatted(SM_DLL_LOAD_ERR, {expanded}) + "%N" + detail);
        return -1;
    }
    // The wrapper comes from sm_fmalloc because keep and dm_dll_close release it with sm_ffree. If
    // that fails, the handle must be closed here, as nothing else holds it.
    auto *lib = static_cast<DM_LIBRARY *>(sm_fmalloc(sizeof(DM_LIBRARY)));
    if (!lib) {
        dll_close(handle);
        quiet(msg(SM_MALLOC));
        return -1;
    }
    lib->handle = handle;
    *out = lib;
    return 0;
}

void *dm_dll_proc(DM_LIBRARY *lib, const char *name, const char *path)
{
    /* the names are given with their leading underscore */
    void *fn = lib && name && *name ? dll_symbol(lib->handle, name + 1) : nullptr;
    // A null library or an empty name is reported like a missing symbol. The message shows the
    // name as given, while "_dm_dllsup" is looked up as "dm_dllsup".
    if (!fn) {
        std::string detail = "GetProcAddress = 0.  ";
        quiet(formatted(SM_DLL_UNRESOLVED, {name ? name : "", path ? path : ""}) + "%N" + detail.substr(0, 256));
    }
    return fn;
}

void dm_dll_close(DM_LIBRARY *lib)
{
    if (!lib)
        return;
    // The handle is read from the wrapper, so the library is closed before the wrapper is freed.
    dll_close(lib->handle);
    sm_ffree(lib);
}

void dm_set_model_services(const void *table)
{
    LibState &s = state();
    // Copying in place lets libraries that were handed the address see the new contents. The
    // source must be a full ModelServices, and a call before the table exists does nothing.
    if (s.model_services && table)
        std::memcpy(s.model_services, table, sizeof(ModelServices));
}

const void *dm_model_services() { return state().model_services; }

const char *dm_model_function_name(const char *engine_name)
{
    // One string serves all calls, so the pointer is good until the next one; dm_model_dll_load
    // copies it at once.
    static std::string name;
    DM_ENGINE *e = dm_engine_find(engine_name);
    name = e && e->family && *e->family ? std::string("dm_") + e->family + "1" : "";
    return name.c_str();
}

int dm_driver_dll_load(const char *name)
{
    // A name listed twice is refused here without a message, and the caller then skips its model
    // as well.
    if (dm_engine_find(name))
        return -1;
    std::string section = std::string("dbms ") + name;
    std::string word = setting(section, "case", "default", KEY_SIZE);
    int mode = case_mode(word);
    // The settings are checked before the library is opened, so these exits have nothing to close.
    if (mode < 0) {
        quiet(formatted(SM_DLL_OPTION_ERR, {section, "case", word}));
        return -1;
    }
    std::string path = setting(section, "driver", "", KEY_SIZE);
    if (path.empty())
        return -1;
    std::string args = setting(section, "args", "", KEY_SIZE);
    DM_LIBRARY *lib = nullptr;
    if (dm_dll_open(path.c_str(), &lib) != 0)
        return -1;
    auto set_globals = reinterpret_cast<set_globals_fn>(dm_dll_proc(lib, "_dm_dll_set_globals", path.c_str()));
    if (!set_globals) {
        dm_dll_close(lib);
        return -1;
    }
    // The services are handed over before the driver entry is looked up and registered, so the
    // driver can have them from its first request.
    if (set_globals(dm_services()) != 0) {
        dm_dll_close(lib);
        quiet(formatted(SM_DLL_VERSION_ERR, {dm_dll_path_expand(path.c_str())}));
        return -1;
    }
    auto driver = reinterpret_cast<dm_driver_fn>(dm_dll_proc(lib, "_dm_dllsup", path.c_str()));
    if (!driver) {
        dm_dll_close(lib);
        return -1;
    }
    // Loading must not change which engine is current, so the old one is put back even when
    // dm_init fails. If none was current, whatever dm_init left stands.
    DM_ENGINE *current = dm_current();
    int rc = dm_init(name, driver, mode, args.c_str());
    if (current)
        dm_core().current = current;
    if (rc != 0) {
        dm_dll_close(lib);
        quiet(msg(DM_INIT_ERROR) + " " + msg(rc));
        return -1;
    }
    // The engine's record now holds the handle, so from here the library must not be closed
    // through the wrapper, which keep frees.
    keep(lib, dm_engine_find(name)->driver_lib);
    return 0;
}

int dm_model_dll_load(const char *name)
{
    LibState &s = state();
    std::string function = dm_model_function_name(name);
    // The builtin is named after the family, so a second engine of the same family finds it
    // installed and succeeds without opening its model library.
    if (!function.empty() && dm_cells().func_lookup) {
        const FNC_ENTRY *row = dm_cells().func_lookup(LIST_PROTOTYPED, function.c_str());
        if (row && row->func)
            return 0;
    }
    std::string section = std::string("dbms ") + name;
    std::string path = setting(section, "model", "", KEY_SIZE);
    if (path.empty())
        return -1;
    DM_LIBRARY *lib = nullptr;
    if (dm_dll_open(path.c_str(), &lib) != 0)
        return -1;
    auto set_globals = reinterpret_cast<set_globals_fn>(dm_dll_proc(lib, "_dm_dll_set_globals", path.c_str()));
    // The message here covers just a refusal, because dm_dll_proc has already reported a missing
    // symbol.
    if (!set_globals || set_globals(s.model_services) != 0) {
        if (set_globals)
            quiet(formatted(SM_DLL_VERSION_ERR, {dm_dll_path_expand(path.c_str())}));
        dm_dll_close(lib);
        return -1;
    }
    auto fn = reinterpret_cast<model_fn>(dm_dll_proc(lib, "_dm_dll1", path.c_str()));
    if (!fn) {
        dm_dll_close(lib);
        return -1;
    }
    DM_ENGINE *e = dm_engine_find(name);
    // These tests come before a row is taken, so a failed load uses up none of the 8. A missing
    // engine gives the no-database message, the other cases the memory one.
    if (!e || function.empty() || s.row_count >= static_cast<int>(sizeof s.rows / sizeof s.rows[0])) {
        dm_dll_close(lib);
        quiet(msg(e ? static_cast<int>(SM_MALLOC) : static_cast<int>(DM_NODATABASE)));
        return -1;
    }
    int i = s.row_count++;
    // The string must be set before the row is built, because the row stores a pointer to its
    // characters.
    s.names[i] = function + "(i)";
    s.rows[i] = FNC_ENTRY{const_cast<char *>(s.names[i].c_str()), reinterpret_cast<void (*)()>(fn), 0, CALL_INT, 0, 0};
    int count = 1;
    sm_install(LIST_PROTOTYPED, &s.rows[i], &count);
    keep(lib, e->model_lib);
    return 0;
}

DM_ENGINE *dm_libraries_load()
{
    LibState &s = state();
    std::string chosen = setting("databases", "default", "", DEFAULT_SIZE);
    // Allocated on the first load and reused by later ones, so contents set in between survive.
    if (!s.model_services) {
        s.model_services = static_cast<ModelServices *>(sm_fmalloc(sizeof(ModelServices)));
        if (!s.model_services) {
            quiet(msg(SM_MALLOC));
            return nullptr;
        }
        // Clearing leaves the slots null until dm_set_model_services fills them, and also sets the
        // header's zero field.
        std::memset(s.model_services, 0, sizeof(ModelServices));
        s.model_services->size = sizeof(ModelServices);
        s.model_services->version = DM_SERVICES_VERSION;
        s.model_services->slots = DM_SERVICES_MARK;
    }
    std::string installed = setting("databases", "installed", "", INSTALLED_SIZE);
    size_t at = 0;
    while (at < installed.size()) {
        // For "db1  db2" the first pass takes 0 to 3 and continues at 3; the second starts at 5,
        // finds no separator and ends at the full length of 8. Trailing blanks find no start and
        // leave the loop.
        size_t start = installed.find_first_not_of(" \t", at);
        if (start == std::string::npos)
            break;
        size_t end = installed.find_first_of(" \t", start);
        std::string name = installed.substr(start, end == std::string::npos ? std::string::npos : end - start);
        at = end == std::string::npos ? installed.size() : end;
        // The model's result is ignored on purpose of control flow: an engine whose model fails to
        // load stays usable through its driver.
        if (dm_driver_dll_load(name.c_str()) == 0)
            dm_model_dll_load(name.c_str());
    }
    // Without a default the engines stay loaded, but the caller gets null and the current engine
    // is not set here.
    if (chosen.empty())
        return nullptr;
    DM_ENGINE *e = dm_engine_find(chosen.c_str());
    if (!e) {
        quiet(msg(DM_NODATABASE) + ": " + chosen);
        return nullptr;
    }
    dm_core().current = e;
    return e;
}

void dm_libraries_reset()
{
    LibState &s = state();
    // Just the table goes. The installed rows and their names stay, since the function list may
    // still refer to them.
    sm_ffree(s.model_services);
    s.model_services = nullptr;
}
