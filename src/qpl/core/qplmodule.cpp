/*
 * qplmodule.cpp - modules loaded by name: from a compiled module object or
 * a source file, kept in the loaded or public list, unloaded, and includes
 * spliced into the module that names them.
 */
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "korv/emsg.h"
#include "korv/foundation/objopen.h"
#include "korv/model/screenstack.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/records.h"
#include "korv/messages.h"
#include "korv/qpl.h"
#include "qplrec.h"
#include "qplstructure.h"

// Turns a module name into a procedure list and keeps it in one of two lists in the shared QPL
// state. A load tries a compiled object first, then source text, and then splices in the includes,
// which load their own modules the same way while load_depth bounds the recursion. Loaded modules
// keep their procedures; public ones hand them to a scope and run their top-level code at once. A
// caller owns the procedures until module_add succeeds. The temporary loader fills the lookup
// record instead of a list, and is reached through the hook that qpl_module_loader_install sets.
int qpl_call_buffer_init();
int qpl_compile_shown(QPL_PROC **out, const char *text, const std::string &module);
int qpl_library_module_read(QFILE *f, QPL_PROC **out, int *kind);

namespace {
// Compared with load_depth, which is already 1 while the includes of a module loaded from depth 0
// are resolved. Eight includes can therefore nest; the ninth meets depth 9 and is refused, which
// also ends a module that includes itself.
constexpr int INCLUDE_DEPTH_MAX = 9;
constexpr int SOURCE_LINE_MAX = 2047;
constexpr int DBG_MODULE = 23;
constexpr int DBG_COMPILED = 3;
constexpr int DBG_SOURCE = 2;
constexpr int RUN_INIT_FAILED = 0;

struct SourceReader {
    FILE *file;
    bool failed;
};

/* Physical lines of a source file; a longer line is read as several. */
int source_line(void *data, char *buffer, int size)
{
    auto *r = static_cast<SourceReader *>(data);
    // Room for 2047 characters, the newline and the terminator. A line of 5000 characters comes
    // back as pieces of 2048, 2048 and 904.
    char line[SOURCE_LINE_MAX + 2];
    // Taken before the read, so that a line too long for the caller's buffer can be put back.
    long at = file_tell(r->file);
    if (!std::fgets(line, sizeof line, r->file)) {
        if (std::ferror(r->file)) {
            r->failed = true;
            return -SM_FILEIO;
        }
        return -1;
    }
    size_t n = std::strlen(line);
    if (n && line[n - 1] == '\n')
        line[--n] = 0;
    // The terminator needs a place too, so a length equal to size does not fit. The buffer is left
    // untouched and the line unread; the returned length, not below size, tells the caller so.
    if (static_cast<int>(n) >= size) {
        file_seek(r->file, at, SEEK_SET);
        return static_cast<int>(n);
    }
    std::memcpy(buffer, line, n + 1);
    return static_cast<int>(n);
}

/* The names of a list: blank separated, quoted or not, 80 characters each. */
std::vector<std::string> name_list(const char *text)
{
    // Text such as "a b" c, with the quotes, gives the two names a b and c. Null or blank text
    // gives an empty list, a missing closing quote takes the rest of the text, and characters past
    // the limit are dropped while the scan goes on to the end of the name.
    std::vector<std::string> names;
    const char *p = skip_blanks(text ? text : "");
    while (*p) {
        std::string name;
        if (*p == '"' || *p == '\'' || *p == '`') {
            char quote = *p++;
            for (; *p && *p != quote; ++p)
                if (name.size() < CALL_NAME_MAX)
                    name.push_back(*p);
            if (*p)
                ++p;
        } else {
            for (; *p && *p != ' ' && *p != '\t'; ++p)
                if (name.size() < CALL_NAME_MAX)
                    name.push_back(*p);
        }
        names.push_back(name);
        p = skip_blanks(p);
    }
    return names;
}

QPL_MODULE *module_in(QPL_MODULE *list, const std::string &name)
{
    for (QPL_MODULE *m = list; m; m = m->next)
        if (m->name == name)
            return m;
    return nullptr;
}

int includes_resolve(QPL_PROC *procs, const std::string &module);

/* Reads a module by name into a procedure list: 0 or an error code. */
int qpl_module_load(const std::string &name, bool quiet, QPL_PROC **out, int *kind)
{
    QplState &s = qpl_state();
    *out = nullptr;
    // The object is tried first, so a compiled module hides a source file of the same name.
    if (QFILE *f = object_file_open(name.c_str(), KIND_QPL, 0)) {
        ++s.load_depth;
        int rc = qpl_library_module_read(f, out, kind);
        --s.load_depth;
        vofile_close(f, 0);
        if (rc)
            return qpl_load_error(rc, name.c_str(), quiet, true);
        qpl_debug_event(DBG_MODULE, const_cast<char *>(name.c_str()), *kind);
        qpl_debug_event(DBG_COMPILED, const_cast<char *>(name.c_str()), 0);
    } else {
        /* along the search path; a name found nowhere is opened as given */
        const char *found = sm_fi_path(name.c_str());
        std::string path = found ? found : name;
        FILE *file = file_open_path(path.c_str(), FOPEN_R);
        if (!file)
            return qpl_load_error(SM_NOFILE, name.c_str(), quiet, true);
        SourceReader reader{file, false};
        char error_text[COMPILE_ERROR_TEXT];
        int line = 0;
        ++s.load_depth;
        int rc = qpl_compile(out, &line, source_line, &reader, error_text);
        --s.load_depth;
        file_close(file);
        // The compiler's own code is only shown, with the line it stopped at; callers get
        // SM_NOCOMPILE for every compile error.
        if (rc) {
            const char *message = sm_msg_get(rc);
            const char *texts[] = {message ? message : "", name.c_str(), error_text, nullptr};
            const int numbers[] = {line, NUMBERS_END};
            sm_qui_msg(qpl_message_format(SM_1QPL_ERR, texts, numbers).c_str());
            return SM_NOCOMPILE;
        }
        *kind = MODK_SOURCE;
        qpl_debug_event(DBG_MODULE, const_cast<char *>(name.c_str()), MODK_SOURCE);
        qpl_debug_event(DBG_SOURCE, const_cast<char *>(name.c_str()), 0);
    }
    // Raised again for the includes, because each of them comes back into this function and the
    // depth must count the modules still open above it.
    ++s.load_depth;
    int rc = includes_resolve(*out, name);
    --s.load_depth;
    // After a failure the caller gets null and has nothing to free. Includes spliced in before the
    // failure are part of this list by now and go with it.
    if (rc) {
        qpl_procs_free(*out);
        *out = nullptr;
        return rc;
    }
    return 0;
}

/* Splices the modules that a module's include statements name, each in the
   place of its include statement. */
int includes_resolve(QPL_PROC *procs, const std::string &module)
{
    QplState &s = qpl_state();
    for (QPL_PROC *p = procs; p; p = p->next) {
        for (QPL_STMT *st = p->first; st; st = st->next) {
            if (st->kind != K_INCLUDE || (st->marks & MARK_INCLUDED))
                continue;
            // The include statement stays in the chain, so the mark keeps it from being spliced
            // twice. The walk goes on into the spliced statements, whose own includes were marked
            // when their module was loaded.
            st->marks |= MARK_INCLUDED;
            std::vector<std::string> names = name_list(st->text);
            std::string name = names.empty() ? "" : names[0];
            if (s.load_depth >= INCLUDE_DEPTH_MAX) {
                char text[512];
                std::snprintf(text, sizeof text, "%s File: %s line: %d include %s", "Exceeds allowable stack depth.",
                              module.c_str(), st->line, name.c_str());
                sm_qui_msg(text);
                return SM_NOFILE;
            }
            QPL_PROC *inc = nullptr;
            int kind = MODK_SOURCE;
            if (int rc = qpl_module_load(name, false, &inc, &kind))
                return rc;
            for (QPL_PROC *q = inc; q; q = q->next) {
                // A procedure that already names a module, as one from a nested include does,
                // keeps that name.
                if (!q->module) {
                    q->module = static_cast<char *>(sm_fmalloc(name.size() + 1));
                    if (!q->module) {
                        qpl_procs_free(inc);
                        return SM_MALLOC;
                    }
                    std::memcpy(q->module, name.c_str(), name.size() + 1);
                }
                if (kind == MODK_COMPILED)
                    q->flags |= PF_COMPILED;
            }
            // The splice acts as if the text were pasted in. If X holds top-level code and a
            // procedure P, then A, include X, B becomes A, the include and X's code in this
            // procedure, while B moves to the end of P.
            QPL_STMT *after = st->next;
            QPL_STMT *tail = st;
            QPL_PROC *named = inc;
            // A first procedure without a header holds the module's top-level code. Its statements
            // take the include's line number, since they now belong to a procedure of the
            // including module.
            if (inc && !inc->header) {
                for (QPL_STMT *t = inc->first; t; t = t->next) {
                    t->line = st->line;
                    tail->next = t;
                    tail = t;
                }
                // Both links are cut before the free, so that it takes just the empty shell and
                // not the statements moved or the procedures still to be linked.
                inc->first = nullptr;
                named = inc->next;
                inc->next = nullptr;
                qpl_procs_free(inc);
            }
            tail->next = nullptr;
            if (named) {
                QPL_PROC *last = named;
                while (last->next)
                    last = last->next;
                // Walks the link fields rather than the statements, so a last procedure with no
                // statements gets the remainder as its first.
                QPL_STMT **end = &last->first;
                while (*end)
                    end = &(*end)->next;
                *end = after;
                // The new procedures go directly after the current one, ahead of those that
                // followed it, which keeps source order.
                last->next = p->next;
                p->next = named;
            } else {
                tail->next = after;
            }
            /* Each module alone has a structure the compiler makes; spliced,
               a stored module's closing record may no longer follow its chain. */
            if (!qpl_structure_valid(procs)) {
                char text[512];
                std::snprintf(text, sizeof text, "%s File: %s line: %d include %s",
                              "Included code does not fit the statements around it.", module.c_str(), st->line,
                              name.c_str());
                sm_qui_msg(text);
                return SM_FILEIO;
            }
        }
    }
    return 0;
}

// Puts the module at the head of the list. On failure the list is unchanged and procs still
// belongs to the caller.
int module_add(QPL_MODULE *&list, const std::string &name, QPL_PROC *procs, int kind, QPL_MODULE **out)
{
    auto *m = new (std::nothrow) QPL_MODULE{};
    if (!m)
        return SM_MALLOC;
    try {
        m->name = name;
    } catch (const std::bad_alloc &) {
        delete m;
        return SM_MALLOC;
    }
    m->procs = procs;
    m->refs = MOD_KEPT;
    m->kind = kind;
    m->next = list;
    list = m;
    *out = m;
    return 0;
}

/* A public module's code becomes its scope; its top-level code runs once. */
int qpl_module_run_init(QPL_MODULE *m)
{
    QplState &s = qpl_state();
    auto *scope = new (std::nothrow) QPL_MODULE_SCOPE{};
    if (!scope)
        return RUN_INIT_FAILED;
    // The procedures change owner here, so they are never held by both the module and its scope.
    scope->procs = m->procs;
    m->procs = nullptr;
    m->scope = scope;
    // A first procedure with a header means there is no top-level code to run. This counts as
    // success, as do the later early returns: only a missing scope is reported as failure.
    if (!scope->procs || scope->procs->header)
        return 1;
    if (qpl_call_buffer_init())
        return 1;
    LookupState &l = s.lookup;
    // Cleared first so that nothing from an earlier lookup reaches the new frame.
    l = LookupState{};
    l.procs = scope->procs;
    l.proc = scope->procs;
    l.stmt = scope->procs->first;
    l.call_kind = CK_PUBLIC_TOP;
    l.module = m;
    l.scope = scope;
    l.frame_name = m->name;
    if (qpl_frame_push())
        return 1;
    QPL_FRAME *f = s.frame;
    f->module_scope = &scope->vars;
    QPL_VALUE v{};
    v.type = QV_INT;
    qpl_invoke(&v);
    calc_value_free(&v);
    // The call may already have taken the frame off, so it is popped only while it is still the
    // current one.
    if (s.frame == f)
        qpl_frame_pop();
    return 1;
}

/* The lookup's last step: the name read as a temporary module. */
int temporary_load(const char *name, bool quiet)
{
    QplState &s = qpl_state();
    QPL_PROC *procs = nullptr;
    int kind = MODK_SOURCE;
    int rc = qpl_module_load(name, quiet, &procs, &kind);
    if (rc)
        return rc;
    LookupState &l = s.lookup;
    // The arguments are the one part of the lookup that must outlive the reset, so they are copied
    // out first.
    std::string args = l.args;
    l = LookupState{};
    l.args = args;
    l.procs = procs;
    l.proc = procs;
    l.stmt = procs ? procs->first : nullptr;
    l.call_kind = CK_OWN_SCOPE;
    l.frame_name = name;
    return 0;
}
} // namespace

// Entry for a list that was not read by qpl_module_load. It raises the depth as that function
// does, but leaves procs to the caller on failure.
int qpl_includes_resolve(QPL_PROC *procs, const std::string &module)
{
    QplState &s = qpl_state();
    ++s.load_depth;
    int rc = includes_resolve(procs, module);
    --s.load_depth;
    return rc;
}

void qpl_module_loader_install() { qpl_state().module_loader = temporary_load; }

extern "C" int sm_qplload(const char *names)
{
    std::vector<std::string> list = name_list(names);
    if (list.empty())
        return SM_NOARGS;
    QplState &s = qpl_state();
    // Names are handled in order and the first failure ends the call; modules loaded before it
    // stay loaded.
    for (const std::string &name : list) {
        if (QPL_MODULE *m = module_in(s.loaded, name)) {
            // A module already in the list is not read again, just marked as kept.
            m->refs |= MOD_KEPT;
            continue;
        }
        QPL_PROC *procs = nullptr;
        int kind = MODK_SOURCE;
        if (int rc = qpl_module_load(name, false, &procs, &kind))
            return rc;
        QPL_MODULE *m = nullptr;
        if (module_add(s.loaded, name, procs, kind, &m)) {
            qpl_procs_free(procs);
            return SM_MALLOC;
        }
    }
    return 0;
}

extern "C" int sm_qplpublic(const char *names)
{
    std::vector<std::string> list = name_list(names);
    if (list.empty())
        return -1;
    QplState &s = qpl_state();
    for (const std::string &name : list) {
        if (QPL_MODULE *m = module_in(s.publics, name)) {
            m->refs |= MOD_KEPT;
            continue;
        }
        QPL_PROC *procs = nullptr;
        int kind = MODK_SOURCE;
        if (qpl_module_load(name, false, &procs, &kind))
            return -1;
        QPL_MODULE *m = nullptr;
        if (module_add(s.publics, name, procs, kind, &m)) {
            qpl_procs_free(procs);
            return -1;
        }
        // The module is listed before its top-level code runs, so a request there to make the same
        // module public finds it and does not load it again.
        if (qpl_module_run_init(m) == RUN_INIT_FAILED) {
            m->refs = 0;
            qpl_module_release(m);
            return -1;
        }
    }
    return 0;
}

extern "C" int sm_qplunload(const char *names)
{
    std::vector<std::string> list = name_list(names);
    if (list.empty())
        return SM_NOARGS;
    QplState &s = qpl_state();
    for (const std::string &name : list) {
        QPL_MODULE *m = module_in(s.loaded, name);
        if (!m)
            m = module_in(s.publics, name);
        if (!m)
            return 0;
        // Clears just the kept bit and leaves the rest of refs for the release to judge. The
        // loaded list is searched first, so a name in both lists refers to the loaded module.
        m->refs = static_cast<uint16_t>(m->refs & ~MOD_KEPT);
        qpl_module_release(m);
    }
    return 0;
}

// The statement's text from the cursor on is the name list, and the result is passed on unchanged,
// including the -1 of sm_qplpublic.
int st_load(QPL_EXEC_CTX &ctx) { return sm_qplload(ctx.cursor); }
int st_public(QPL_EXEC_CTX &ctx) { return sm_qplpublic(ctx.cursor); }
int st_unload(QPL_EXEC_CTX &ctx) { return sm_qplunload(ctx.cursor); }

// Returns the calls made, counting the one whose nonzero result stopped the walk: stopping at the
// second of three modules gives 2. The function must not release the module after its own, since
// that pointer is already held.
int public_modules_walk(int (*fn)(const char *name, void *data), void *data)
{
    int calls = 0;
    for (QPL_MODULE *m = qpl_state().publics; m;) {
        /* The function may release the module it is given. */
        QPL_MODULE *next = m->next;
        ++calls;
        if (fn(m->name.c_str(), data))
            break;
        m = next;
    }
    return calls;
}
