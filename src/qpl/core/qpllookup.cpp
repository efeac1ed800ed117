/*
 * qpllookup.cpp - finding the procedure a call names: the calling module,
 * the current screen's module, the public modules, a loaded module run by
 * its name; and freeing modules when their last user goes.
 */
#include <cstring>
#include <string>

#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "qplrec.h"

namespace {
constexpr int DBG_LOOKUP = 13;
constexpr int DBG_SCREEN_MODULE = 20;
constexpr int DBG_MODULE = 23;

// Compares only the name part of the header, and the lengths first, so memcmp never reads past
// either text. For the header "total (a, b)" the name length is 5: "total" matches, "tot" and
// "totals" do not. Case counts.
bool name_matches(const QPL_PROC *p, const char *name, size_t length)
{
    // A procedure without a header has no name and can't be found by one.
    if (!p->header)
        return false;
    int n = qpl_header_name_length(p->header);
    return static_cast<size_t>(n) == length && std::memcmp(p->header, name, length) == 0;
}

QPL_PROC *find_in(QPL_PROC *list, const char *name, size_t length)
{
    for (QPL_PROC *p = list; p; p = p->next)
        if (name_matches(p, name, length))
            return p;
    return nullptr;
}

QPL_PROC *find_in(QPL_PROC *list, const std::string &name) { return find_in(list, name.data(), name.size()); }

// Maps a scope back to the module record that owns it, by pointer identity; null when no module in
// the screens list has that scope.
QPL_MODULE *screen_module_of(QPL_MODULE_SCOPE *scope)
{
    for (QPL_MODULE *m = qpl_state().screens; m; m = m->next)
        if (m->scope == scope)
            return m;
    return nullptr;
}

/* The name of a call text: quoted or up to a blank or "("; the rest after
   it. Only the first 80 characters of the name count. */
const char *name_parse(const char *text, std::string &name)
{
    const char *p = skip_blanks(text ? text : "");
    name.clear();
    if (*p == '"' || *p == '\'' || *p == '`') {
        char quote = *p++;
        // The loop runs on after the name is full, so that p still ends behind the whole name and
        // the arguments are found in the right place. Without a closing quote the name takes all
        // the remaining text.
        for (; *p && *p != quote; ++p)
            if (name.size() < CALL_NAME_MAX)
                name.push_back(*p);
        if (*p == quote)
            ++p;
    } else {
        for (; *p && *p != ' ' && *p != '\t' && *p != '('; ++p)
            if (name.size() < CALL_NAME_MAX)
                name.push_back(*p);
    }
    if (*p != '(')
        p = skip_blanks(p);
    return p;
}
} // namespace

int qpl_header_name_length(const char *header)
{
    // The name ends at the first "(" or at the end of the text, less trailing blanks and tabs: in
    // "sum  (a, b)" the "(" is at 5, two blanks go, and 3 is returned. A header of blanks alone
    // gives 0.
    const char *open = std::strchr(header, '(');
    int n = static_cast<int>(open ? open - header : std::strlen(header));
    while (n > 0 && (header[n - 1] == ' ' || header[n - 1] == '\t'))
        --n;
    return n;
}

// Leaves its result in the shared lookup state and returns 0 on a hit. The first hit wins, so a
// procedure of the running frame hides one of the same name in the screen's module or a public
// one.
int qpl_proc_lookup(const char *text, bool quiet)
{
    QplState &s = qpl_state();
    LookupState &l = s.lookup;
    std::string name;
    const char *rest = name_parse(text, name);
    if (name.empty()) {
        qpl_load_error(SM_NOARGS, text, quiet, false);
        return SM_NONAME;
    }
    qpl_debug_event(DBG_LOOKUP, const_cast<char *>(text), 0);
    // Clears what the previous lookup left, since the branches below don't set every field: a hit
    // in the frame or a loaded module sets no scope.
    l = LookupState{};
    l.args = rest;
    QPL_FRAME *f = s.frame;
    if (f && !(f->call_kind & CK_OUTSIDE)) {
        if (QPL_PROC *p = find_in(f->procs, name)) {
            l.procs = f->procs;
            l.proc = p;
            l.call_kind = 0;
            // A call within the same module keeps the frame's own name; hits in the screen's or a
            // public module take the procedure's header instead.
            l.frame_name = f->name;
            l.module = f->module;
            l.stmt = p->first;
            return 0;
        }
    }
    SCREEN_REC *screen = model().current_screen;
    if (screen && screen->qpl_module) {
        // The screen holds the scope and not the module record, so the record has to be searched
        // for below and may be null.
        auto *scope = static_cast<QPL_MODULE_SCOPE *>(screen->qpl_module);
        if (QPL_PROC *p = find_in(scope->procs, name)) {
            qpl_debug_event(DBG_SCREEN_MODULE, screen, 0);
            l.procs = scope->procs;
            l.proc = p;
            l.call_kind = CK_SCREEN;
            l.frame_name = p->header;
            l.module = screen_module_of(scope);
            l.scope = scope;
            l.stmt = p->first;
            return 0;
        }
    }
    for (QPL_MODULE *m = s.publics; m; m = m->next) {
        if (!m->scope)
            continue;
        if (QPL_PROC *p = find_in(m->scope->procs, name)) {
            qpl_debug_event(DBG_MODULE, const_cast<char *>(m->name.c_str()), m->kind);
            l.procs = m->scope->procs;
            l.proc = p;
            l.call_kind = CK_PUBLIC;
            l.frame_name = p->header;
            l.module = m;
            l.scope = m->scope;
            l.stmt = p->first;
            return 0;
        }
    }
    for (QPL_MODULE *m = s.loaded; m; m = m->next) {
        // Compares the whole module name with the cut call name, so a module whose name is longer
        // than CALL_NAME_MAX is not found here.
        if (m->name == name) {
            qpl_debug_event(DBG_MODULE, const_cast<char *>(m->name.c_str()), m->kind);
            l.procs = m->procs;
            l.proc = m->procs;
            l.call_kind = CK_LOADED;
            l.frame_name = m->name;
            l.module = m;
            // A loaded module is entered at its first procedure. One without procedures still
            // counts as found, with a null procedure and statement.
            l.stmt = m->procs ? m->procs->first : nullptr;
            return 0;
        }
    }
    if (auto load = s.module_loader) {
        // The count stays raised while the loader runs; the loader's return code becomes the
        // result of the lookup.
        s.hook_calls++;
        int rc = load(name.c_str(), quiet);
        s.hook_calls--;
        return rc;
    }
    return qpl_load_error(SM_NOFILE, name.c_str(), quiet, true);
}

// Searches in the same order as qpl_proc_lookup but stops after the public modules: it runs no
// loader, raises no error and leaves the shared lookup state alone. The name comes with its length
// and needs no terminating zero.
bool qpl_proc_find(const char *name, size_t length, ProcFound &found)
{
    QplState &s = qpl_state();
    found = ProcFound{};
    QPL_FRAME *f = s.frame;
    if (f && !(f->call_kind & CK_OUTSIDE)) {
        if (QPL_PROC *p = find_in(f->procs, name, length)) {
            found.procs = f->procs;
            found.proc = p;
            found.module = f->module;
            // Points into the frame, so it's valid only as long as the frame is; the other hits
            // leave the field as it was reset.
            found.frame_name = &f->name;
            return true;
        }
    }
    SCREEN_REC *screen = model().current_screen;
    if (screen && screen->qpl_module) {
        auto *scope = static_cast<QPL_MODULE_SCOPE *>(screen->qpl_module);
        if (QPL_PROC *p = find_in(scope->procs, name, length)) {
            found.procs = scope->procs;
            found.proc = p;
            found.call_kind = CK_SCREEN;
            found.module = screen_module_of(scope);
            found.scope = scope;
            return true;
        }
    }
    for (QPL_MODULE *m = s.publics; m; m = m->next) {
        if (!m->scope)
            continue;
        if (QPL_PROC *p = find_in(m->scope->procs, name, length)) {
            found.procs = m->scope->procs;
            found.proc = p;
            found.call_kind = CK_PUBLIC;
            found.module = m;
            found.scope = m->scope;
            return true;
        }
    }
    return false;
}

/* Frees a module that is neither kept nor used by a frame. */
void qpl_module_release(QPL_MODULE *m)
{
    // refs packs the kept flag and the use count together; either one keeps the module alive.
    if (!m || (m->refs & MOD_KEPT) || (m->refs & MOD_COUNT_MASK))
        return;
    QplState &s = qpl_state();
    ++s.slow_generation;
    // Each list is searched, and the module unlinked before anything is freed, so no list is left
    // pointing at it. Walking the links rather than the modules treats the head like any other
    // entry.
    for (QPL_MODULE **list : {&s.publics, &s.loaded, &s.screens})
        for (QPL_MODULE **link = list; *link; link = &(*link)->next)
            if (*link == m) {
                *link = m->next;
                break;
            }
    // The scope's procedures and variables must go before the scope that holds their lists. The
    // module's own procedure list is freed separately, so the two lists must not share records.
    if (m->scope) {
        qpl_procs_free(m->scope->procs);
        qpl_scope_free(m->scope->vars);
        delete m->scope;
    }
    qpl_procs_free(m->procs);
    delete m;
}
