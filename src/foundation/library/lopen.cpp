/*
 * lopen.cpp - the exported library calls: opening normal, system and
 * in-memory libraries with their messages, the role check by registered
 * name, closing, screens opened from members, members copied out to
 * temporary files or stored from objects, and the configuration-management
 * check of writable libraries.
 */
#include "lopen.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "cfgmgtint.h"
#include "korv/emsg.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/fname.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/libcells.h"
#include "objsearch.h"
#include "os.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "volib.h"
#include "volibmem.h"
#include "volibres.h"
#include "vodisk.h"
#include "vomem.h"

using namespace lopenmsg;

namespace {
enum { SM_NOFILE = 32850 };

std::string msg(int number) { return msg_text_or(number, ""); }

/* A message text with its "%s" replaced by arg; other escapes stay. */
std::string with_arg(int number, const std::string &arg)
{
    std::string text = msg(number);
    size_t at = text.find("%s");
    return at == std::string::npos ? text : text.substr(0, at) + arg + text.substr(at + 2);
}

std::string error_text(const LIB_ERROR &e)
{
    char buffer[VOLIB_ERROR_TEXT_SIZE];
    return volib_error_text(&e, buffer);
}

void err_output(const std::string &text)
{
    sm_err_print(text.c_str(), 1);
}

// True only with a message box installed, so code that tested this may call box() directly.
bool display_up()
{
    const LibraryCells &c = library_cells();
    return c.display_up && c.message_box && c.display_up();
}

// The message box cell must be set; it is not tested here.
void box(const std::string &text, int title)
{
    library_cells().message_box(text.c_str(), msg(title).c_str(), 0);
}

// The full text reaches only the message box. Without a display a fixed line with the library's
// name is printed instead, and the error flag picks between the two wordings.
void report(const std::string &text, bool error, const char *name)
{
    if (display_up())
        box(text, error ? SM_LOPEN_ERR : SM_LOPEN_WARN);
    else if (error)
        err_output(std::string("Error: library ") + name + " could not be opened.");
    else
        err_output(std::string("Warning: library ") + name + " opened read-only.");
}

std::string heading(int number, const char *name) { return msg(number) + " " + name + "%N"; }

// Compares with the name that open_library registers, which is the base name, so a name with a
// directory in front does not match it. Null also when no iterator can be had.
QLIB *by_registered_name(const char *name)
{
    QLITER *it = volib_iter_new();
    if (!it)
        return nullptr;
    QLIB *found = nullptr;
    while (QLIB *lib = volib_iter_next(it))
        if (lib->name && std::strcmp(lib->name, name) == 0) {
            found = lib;
            break;
        }
    volib_iter_free(it);
    return found;
}

// Looks for an open library first, then asks the middleware, searches the path, checks version and
// lock, and registers the name last. The result is the library's number or one of the LOPEN_
// codes, and each failure except a middleware refusal is reported.
int open_library(const char *name, int system)
{
    if (!name || !*name)
        return LOPEN_FAILED;
    // Open libraries are matched by base name alone: after "a/x.lib" is open, a call for "b/x.lib"
    // finds that one and does not look at the second file.
    const char *base = file_base_name(name);
    if (QLIB *open = by_registered_name(base)) {
        bool open_system = volib_mode(open, LIBM_GET, 0) & LIBO_SYSTEM;
        if (open_system == (system != 0))
            return volib_number(open);
        // The same library asked for with the other system setting is an error that also closes
        // the open one. This call fails, and a later call starts with the name no longer taken.
        report(with_arg(system ? SM_REOPEN_AS_SLIB : SM_REOPEN_THE_SLIB, name), true, name);
        volib_close(open);
        return LOPEN_FAILED;
    }
    int mode = VOM_LOCK;
    QFILE *stream = nullptr;
    // The middleware may put a stream of its own in the record, and the path search is then
    // skipped. Answer 1 declines without a message, a negative answer fails with one, and other
    // answers go on.
    if (middleware_hook_fn hook = hook_cells().middleware_hook) {
        MW_LIB_OPEN_REC rec{name, mode, &stream, system};
        int answer = hook(MW_LIB_OPEN, &rec);
        if (answer == 1)
            return LOPEN_DECLINED;
        if (answer < 0) {
            report(heading(SM_ERRLIB, name) + msg(SM_NOFILE), true, name);
            return LOPEN_FAILED;
        }
    }
    bool fallback = false;
    if (!stream) {
        // Each try walks the whole path. A copy that opens with VOM_LOCK in a later directory
        // therefore wins over one in an earlier directory that opens only with mode 0.
        stream = object_path_open(name, KIND_LIBRARY, mode);
        if (!stream) {
            stream = object_path_open(name, KIND_LIBRARY, 0);
            fallback = stream != nullptr;
        }
        if (!stream) {
            report(heading(SM_ERRLIB, name) + msg(SM_NOFILE), true, name);
            return LOPEN_FAILED;
        }
    }
    LIB_ERROR error;
    QLIB *lib = volib_open_stream(stream, &error);
    if (!lib) {
        // The stream passes to the library only when volib_open_stream succeeds, so after a
        // failure it is closed here; later failures close the library instead.
        vofile_close(stream, 0);
        report(heading(SM_ERRLIB, name) + error_text(error), true, name);
        return LOPEN_NOT_LIBRARY;
    }
    std::string text;
    bool is_error = false;
    LIB_ERROR warning;
    // Codes from 100 up are warnings: the text is shown, but they alone do not make the open fail.
    if (lib->error.code >= 100 && volib_error_get(lib, &warning) >= 100) {
        text = heading(SM_WARNLIB, name);
        if (warning.code == LIBE_ROVERS) {
            bool older = warning.value == 1;
            // These flags outlive the warning: the fallback test below reads them, and
            // library_member_store uses them to tell an older library from other read-only ones.
            volib_mode(lib, LIBM_OR, LIBO_VERSION_WARNED | (older ? LIBO_OLDER : 0));
            text += with_arg(SM_LIB_DOWNGRADE, msg(older ? SM_OLDER : SM_NEWER));
            if (older)
                text += "  " + msg(SM_UPGRADE);
        } else {
            text += error_text(warning);
        }
    } else if (vofile_mode(lib->stream) & VOM_LOCK) {
        // A trial lock, popped at once, shows whether read locks work on this file. If they do
        // not, the library is closed again below rather than left open.
        if (volib_lock(lib, VOLIB_HERE, LOCK_READ) == 0) {
            volib_lock(lib, VOLIB_HERE, LOCK_POP);
        } else {
            volib_error_get(lib, &warning);
            text = std::string("Could not get read lock on library%N") + name + "%N" + error_text(warning);
            is_error = true;
        }
    }
    // The read-only text replaces any version warning composed above.
    if (fallback && !is_error) {
        text = heading(SM_WARNLIB, name) + msg(SM_LIB_READONLY);
        // Opening only with mode 0 is acceptable for a library marked read-only or already warned
        // about its version. For any other library it is an error, and the call ends in
        // LOPEN_FAILED although the file could be read.
        is_error = !(volib_mode(lib, LIBM_GET, 0) & (LIBO_MARKED_RO | LIBO_VERSION_WARNED));
    }
    if (!text.empty())
        report(text, is_error, name);
    if (is_error) {
        volib_close(lib);
        return LOPEN_FAILED;
    }
    // The name is set only after the checks have passed, and from here on by_registered_name can
    // find the library.
    if (!volib_info(lib, LIBI_SET_NAME, const_cast<char *>(base))) {
        volib_close(lib);
        report(heading(SM_ERRLIB, name) + msg(SM_MALLOC), true, name);
        return LOPEN_FAILED;
    }
    // LIBM_OR adds the system flag to the version flags that may have been set above.
    if (system)
        volib_mode(lib, LIBM_OR, LIBO_SYSTEM);
    volib_sync_flags(lib);
    int number = volib_number(lib);
    // Runs after the name is set, because the check prints it. The check may turn the library
    // read-only, but the number is returned all the same.
    if (lopen_state().cm_check_all)
        library_cm_check(number);
    return number;
}
} // namespace

LibraryCells &library_cells()
{
    static LibraryCells cells;
    return cells;
}

LopenState &lopen_state()
{
    static LopenState state;
    return state;
}

void lopen_reset() { lopen_state() = LopenState{}; }

extern "C" int sm_l_open(const char *name) { return open_library(name, 0); }
extern "C" int sm_l_open_syslib(const char *name) { return open_library(name, 1); }

// Takes neither the middleware, the path search nor the configuration-management check, and
// registers no name here. Both failures give -1, with the text sent to the message box if one is
// installed, else to the error output.
extern "C" int sm_l_open_memlib(const void *data, long size, int system)
{
    QFILE *stream = cfile_memory_open(data, size);
    auto fail = [](const std::string &text) {
        if (library_cells().message_box)
            box(text, SM_LOPEN_ERR);
        else
            err_output(text);
        return -1;
    };
    if (!stream)
        return fail(msg(SM_MLOPEN_CREAT));
    LIB_ERROR error;
    QLIB *lib = volib_open_stream(stream, &error);
    if (!lib) {
        vofile_close(stream, 0);
        return fail(msg(SM_MLOPEN_INIT) + error_text(error));
    }
    if (system)
        volib_mode(lib, LIBM_SET, LIBO_SYSTEM);
    volib_sync_flags(lib);
    return volib_number(lib);
}

extern "C" int sm_l_close(int number)
{
    QLIB *lib = volib_by_number(number);
    if (!lib)
        return -2;
    volib_close(lib);
    return 0;
}

// Closes each library while the iterator is still walking the table, so the iterator has to bear
// the removal of the library it has just returned. The answer is 0 even when no iterator can be
// had.
extern "C" int sm_l_close_all(void)
{
    QLITER *it = volib_iter_new();
    if (!it)
        return 0;
    while (QLIB *lib = volib_iter_next(it))
        volib_close(lib);
    volib_iter_free(it);
    return 0;
}

// Gives -2 for an unknown library, one without a stream, or a missing screen, and -6 when no
// screen reader is installed or the member cannot be opened. Otherwise the reader's own result is
// passed on.
extern "C" int sm_l_window(int number, const char *screen, int line, int column)
{
    QLIB *lib = volib_by_number(number);
    if (!lib || !lib->stream || !screen || !volib_member_find(lib, screen))
        return -2;
    auto read = library_cells().screen_read_named;
    QFILE *f = read ? volib_member_open(lib, screen, 0, -1) : nullptr;
    if (!f)
        return -6;
    /* The reader closes the stream, whatever its result. */
    return read(f, line, column, screen);
}

extern "C" int sm_l_at_cur(int number, const char *screen)
{
    int line = 0, column = 0;
    if (auto where = library_cells().cursor_window_position)
        where(&line, &column);
    return sm_l_window(number, screen, line, column);
}

extern "C" int sm_l_form(int number, const char *screen) { return sm_l_window(number, screen, -1, -1); }

// The name must equal the registered base name exactly, case included; -1 when it is null or not
// found.
int library_number_by_name(const char *name)
{
    QLIB *lib = name ? by_registered_name(name) : nullptr;
    return lib ? volib_number(lib) : -1;
}

char *library_member_to_temp(const char *name) { return library_member_to_temp_kind(name, KIND_FILE_MEMBER); }

// Copies the member from the first usable library that holds it with a fitting kind. The caller
// owns the returned name and the file behind it; null means there is no such member or the copy
// failed.
char *library_member_to_temp_kind(const char *name, int kind)
{
    QLITER *it = name ? volib_iter_new() : nullptr;
    if (!it)
        return nullptr;
    QLIB *holder = nullptr;
    while (QLIB *lib = volib_iter_next(it)) {
        // Any nonzero code rules a library out here, including the warnings from 100 up that
        // open_library tolerates.
        if (!lib->stream || lib->error.code)
            continue;
        LIB_ENTRY *e = volib_member_find(lib, name);
        // A member of the right name but the wrong kind does not end the search, as a later
        // library may hold a fitting one.
        if (e && kind_accepts(e->kind, kind)) {
            holder = lib;
            break;
        }
    }
    volib_iter_free(it);
    if (!holder)
        return nullptr;
    const char *made = sm_tmpnam();
    char *file = made ? sm_strdup(made) : nullptr;
    QFILE *target = file ? vodisk_open(file, VOM_WRITE | VOM_CREATE) : nullptr;
    if (!target) {
        if (file)
            file_remove(file);
        sm_ffree(file);
        return nullptr;
    }
    int r = volib_member_extract(holder, name, target);
    // A failed close counts as a failed copy, since the last data may not have reached the file.
    if (vofile_close(target, 0) != 0)
        r = -1;
    if (r != 0) {
        // The message names the temporary file, so it is built before the file is removed and its
        // name freed.
        std::string text = with_arg(SM_LIB_ISOLATE, file);
        LIB_ERROR e;
        if (volib_error_get(holder, &e) != 0)
            text += "%N" + error_text(e);
        if (library_cells().message_box)
            box(text, SM_LIB_ERR);
        else
            err_output(text);
        file_remove(file);
        sm_ffree(file);
        return nullptr;
    }
    return file;
}

// Gives 0 when stored, -1 when the object cannot be opened, -2 for a read-only library of an older
// version, -3 for another read-only library, and -4 for the rest, bad arguments included.
int library_member_store(int number, const char *member, const char *object, int kind)
{
    QLIB *lib = volib_by_number(number);
    if (!lib || !lib->stream || !member)
        return -4;
    QFILE *f = object_file_open(object, kind, 0);
    if (!f)
        return -1;
    int r = volib_member_store(lib, member, f);
    vofile_close(f, 0);
    // The release is tried only after a successful store, and both must succeed. If it fails, the
    // call reports an error although the store itself went through.
    if (r == 0 && volib_member_release(lib, member) >= 0)
        return 0;
    LIB_ERROR e;
    volib_error_get(lib, &e);
    if (e.code != LIBE_READONLY)
        return -4;
    int options = volib_mode(lib, LIBM_GET, 0);
    return (options & LIBO_VERSION_WARNED) && (options & LIBO_OLDER) ? -2 : -3;
}

// Turns a writable library read-only when the hook named in its configuration text is missing or
// refuses it. A library with an error code is only reported.
void library_cm_check(int number)
{
    QLIB *lib = volib_by_number(number);
    if (!lib)
        return;
    const char *name = lib->name ? lib->name : "???";
    if (lib->error.code) {
        LIB_ERROR e;
        volib_error_get(lib, &e);
        if (display_up())
            box(heading(SM_ERRLIB, name) + error_text(e), SM_LOPEN_ERR);
        else
            err_output(std::string("Error: library ") + name + " could not be opened");
        return;
    }
    if (!lib->stream)
        return;
    // Libraries that are not writable or carry no configuration text have nothing to check and are
    // left alone.
    int state = volib_mode(lib, LIBM_STATE, 0);
    if (!(state & LIBS_WRITABLE) || !(state & LIBS_CM_TEXT))
        return;
    char text[VOLIB_INFO_SIZE];
    volib_info(lib, LIBI_CM_TEXT, text);
    // Only the first word names the hook: "hook1 a b" is cut to "hook1", which is then validated
    // and quoted in the warning.
    text[std::strcspn(text, " ")] = '\0';
    if (cm_hook_validate(text, number))
        return;
    // The flags are synchronised after the reopening so that they follow the new read-only state.
    volib_reopen_readonly(lib);
    volib_sync_flags(lib);
    if (display_up())
        box(heading(SM_WARNLIB, name) + msg(SM_LIB_READONLY) + "%N" + with_arg(SM_LIB_BADCM, text), SM_LOPEN_WARN);
    else
        err_output(std::string("Warning: library ") + name + " opened read-only due to CM failure.");
}

void library_cm_check_all()
{
    // Set before the walk, so libraries opened later are checked by open_library too, even if no
    // iterator can be had now.
    lopen_state().cm_check_all = true;
    QLITER *it = volib_iter_new();
    if (!it)
        return;
    while (QLIB *lib = volib_iter_next(it))
        library_cm_check(volib_number(lib));
    volib_iter_free(it);
}

int library_sync_flags(int number)
{
    QLIB *lib = volib_by_number(number);
    if (!lib)
        return -2;
    volib_sync_flags(lib);
    return 0;
}
