/*
 * qplattach.cpp - QPL text that belongs to a screen or is attached to a
 * widget: compiled when it runs, a screen's text kept as the screen's
 * module with its top-level code run once.
 */
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "korv/emsg.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/qpl/modelcells.h"
#include "qplrec.h"

// Compiles QPL text or reads its stored records, and runs the result in one of two ways. The text
// of a widget or field becomes a temporary module whose first procedure is run for an integer
// answer. The text of a screen becomes a module that stays linked in s.screens and from the screen
// record until it is replaced or unloaded. Both ways fill s.lookup, push a frame, push arguments
// and call qpl_invoke, in that order, because each step works on the state left by the one before.
int qpl_call_buffer_init();
int qpl_includes_resolve(QPL_PROC *procs, const std::string &module);
int qpl_module_read(const uint8_t *records, size_t size, QPL_PROC **out, std::string *source);

namespace {
constexpr int DBG_ATTACHED_ARGS = 21;
constexpr int DBG_ATTACHED_TEXT = 1;
constexpr int DBG_GRID_ARGS = 24;
constexpr int DBG_GRID = 4;
constexpr int DBG_SCREEN_ARGS = 20;
constexpr int DBG_SCREEN = 0;
constexpr int SCREEN_ARG = 128;

// Returns a copy of the message text, empty when there is no such message.
std::string module_name(int message)
{
    const char *m = sm_msg_get(message);
    return m ? m : "";
}
} // namespace

// Returns 0 with the procedures in *out, or SM_NOCOMPILE. A compile error is shown with its line,
// module and error text; a failed include frees the procedures and clears *out, with no message
// from here.
int qpl_compile_shown(QPL_PROC **out, const char *text, const std::string &module)
{
    char error_text[COMPILE_ERROR_TEXT];
    int line = 0;
    QplState &s = qpl_state();
    // Raised just around the compiler call, so the includes are resolved at the caller's depth
    // again.
    ++s.load_depth;
    int rc = qpl_compile_text(out, text, &line, error_text);
    --s.load_depth;
    if (!rc) {
        rc = qpl_includes_resolve(*out, module);
        if (rc) {
            qpl_procs_free(*out);
            *out = nullptr;
            return SM_NOCOMPILE;
        }
        return 0;
    }
    const char *message = sm_msg_get(rc);
    // Both lists need their end marks, null for the texts and NUMBERS_END for the numbers, since
    // no count is passed along.
    const char *texts[] = {message ? message : "", module.c_str(), error_text, nullptr};
    const int numbers[] = {line, NUMBERS_END};
    sm_qui_msg(qpl_message_format(SM_1QPL_ERR, texts, numbers).c_str());
    return SM_NOCOMPILE;
}

namespace {
/* Runs the first procedure of a temporary module with the pushed
   arguments; the procedures are freed after. */
int temporary_run(QPL_PROC *procs, const std::string &name, const char *const *texts, const int *numbers,
                  const bool *is_number, int count, int field_number, int occurrence, int context)
{
    QplState &s = qpl_state();
    // Nothing has taken the procedures over yet, so this early exit frees them.
    if (qpl_call_buffer_init()) {
        qpl_procs_free(procs);
        return -1;
    }
    LookupState &l = s.lookup;
    // Cleared as a whole so that nothing from an earlier lookup reaches the new frame.
    l = LookupState{};
    l.procs = procs;
    l.proc = procs;
    l.stmt = procs ? procs->first : nullptr;
    l.call_kind = CK_OWN_SCOPE;
    l.frame_name = name;
    if (qpl_frame_push()) {
        qpl_procs_free(procs);
        return -1;
    }
    if (qpl_frame_args_push(count, is_number, texts, numbers, field_number, occurrence, context)) {
        qpl_frame_pop();
        return -1;
    }
    QPL_FRAME *f = s.frame;
    /* The first procedure runs, named or not. */
    f->call_kind = 0x0;
    // The frame's own variables serve as the module scope here, whereas screen_module_install uses
    // variables kept with the module.
    f->module_scope = &f->own;
    QPL_VALUE v{};
    v.type = QV_INT;
    int rc = qpl_invoke(&v);
    // A failed run gives -1 and a result that is no integer gives 0. A procedure that itself
    // returns -1 therefore looks like a failure to the caller.
    int answer = rc ? -1 : (v.type == QV_INT ? v.v.integer : 0);
    calc_value_free(&v);
    qpl_procs_free(procs);
    return answer;
}

/* A field's text runs with the attached-field context pushed. */
int attached_run(QPL_PROC *procs, const std::string &name, int field_number, const char *field_text, int occurrence,
                 int context)
{
    QplState &s = qpl_state();
    // Saved here and put back after the run, so when one attached text sets off another, the outer
    // one finds its own context again.
    int kept_field = s.attached_field, kept_occ = s.attached_occurrence, kept_context = s.attached_context;
    s.attached_field = field_number;
    s.attached_occurrence = occurrence;
    s.attached_context = context;
    const char *texts[] = {field_text ? field_text : ""};
    const int numbers[] = {field_number, occurrence, context};
    // The kinds tell which list feeds each argument: number, text, number, number. The procedure
    // thus gets field number, field text, occurrence and context.
    const bool kinds[] = {true, false, true, true};
    int answer = temporary_run(procs, name, texts, numbers, kinds, 4, field_number, occurrence, context);
    s.attached_field = kept_field;
    s.attached_occurrence = kept_occ;
    s.attached_context = kept_context;
    return answer;
}

int grid_run(QPL_PROC *procs, const std::string &name, int field_number, int occurrence, int context)
{
    // All three arguments are numbers, so no text list is needed. Unlike attached_run, this leaves
    // the attached-field context as it was.
    const int numbers[] = {field_number, occurrence, context};
    const bool kinds[] = {true, true, true};
    return temporary_run(procs, name, nullptr, numbers, kinds, 3, field_number, occurrence, context);
}
} // namespace

// Compiles on each call and keeps nothing between runs. The debug events go out before compiling,
// so they are sent even for text that does not compile. A result of -1 can come from the compile
// or from the run.
int qpl_object_text_run(const char *text, int field_number, const char *field_text, int occurrence, int context)
{
    qpl_debug_event(DBG_ATTACHED_ARGS, const_cast<char *>(field_text), field_number);
    qpl_debug_event(DBG_ATTACHED_TEXT, const_cast<char *>(text), 0);
    std::string name = module_name(SM_QPLATCH);
    QPL_PROC *procs = nullptr;
    if (qpl_compile_shown(&procs, text, name))
        return -1;
    return attached_run(procs, name, field_number, field_text, occurrence, context);
}

// Takes the same path as qpl_object_text_run, but with the grid events and without a field text
// among the arguments.
int qpl_field_text_run(const char *text, int field_number, int occurrence, int context)
{
    qpl_debug_event(DBG_GRID_ARGS, nullptr, field_number);
    qpl_debug_event(DBG_GRID, nullptr, field_number);
    std::string name = module_name(SM_QPLATCH);
    QPL_PROC *procs = nullptr;
    if (qpl_compile_shown(&procs, text, name))
        return -1;
    return grid_run(procs, name, field_number, occurrence, context);
}

namespace {
/* Releases the current screen's module; it is freed when no frame uses it. */
void screen_module_release(SCREEN_REC *screen)
{
    QplState &s = qpl_state();
    if (!screen->qpl_module)
        return;
    auto *scope = static_cast<QPL_MODULE_SCOPE *>(screen->qpl_module);
    // Cleared before the release, so the screen does not point at a scope that may be freed below.
    screen->qpl_module = nullptr;
    for (QPL_MODULE *m = s.screens; m; m = m->next)
        if (m->scope == scope) {
            // Takes away the screen's hold and leaves the other bits of refs, which must happen
            // before the release for the module to count as unused.
            m->refs = static_cast<uint16_t>(m->refs & ~MOD_KEPT);
            qpl_module_release(m);
            // The module may be gone by now, so the loop must not go on to m->next.
            break;
        }
}

/* Makes the procedures the screen's module and runs its top-level code. */
int screen_module_install(SCREEN_REC *screen, QPL_PROC *procs, const std::string &name)
{
    QplState &s = qpl_state();
    qpl_debug_event(DBG_SCREEN_ARGS, screen, 0);
    qpl_debug_event(DBG_SCREEN, screen, 0);
    // A failed nothrow allocation gives null, and deleting null does nothing, so one branch can
    // clean up after each of the three failures.
    auto *scope = new (std::nothrow) QPL_MODULE_SCOPE{};
    auto *m = new (std::nothrow) QPL_MODULE{};
    if (!scope || !m || qpl_call_buffer_init()) {
        delete scope;
        delete m;
        qpl_procs_free(procs);
        return -1;
    }
    // From here the module owns the procedures through its scope. Later failures therefore return
    // -1 without freeing them, and the module stays installed.
    scope->procs = procs;
    m->scope = scope;
    m->refs = MOD_KEPT;
    m->kind = MODK_SOURCE;
    m->next = s.screens;
    s.screens = m;
    screen->qpl_module = scope;
    // With no procedures, or a first one that has a header, there is no top-level code to run and
    // installing is enough.
    if (!procs || procs->header)
        return 0;
    LookupState &l = s.lookup;
    l = LookupState{};
    l.procs = procs;
    l.proc = procs;
    l.stmt = procs->first;
    l.call_kind = CK_SCREEN_TOP;
    l.module = m;
    l.scope = scope;
    l.frame_name = name;
    if (qpl_frame_push())
        return -1;
    const char *screen_name = screen->name ? screen->name : "";
    int rc = qpl_arg_push(screen_name, static_cast<int>(std::strlen(screen_name)));
    if (!rc)
        rc = qpl_arg_push(nullptr, SCREEN_ARG);
    QPL_FRAME *f = s.frame;
    // The frame works on the module's variables, so what the top-level code sets there outlives
    // the frame.
    f->module_scope = &scope->vars;
    QPL_VALUE v{};
    v.type = QV_INT;
    if (!rc)
        rc = qpl_invoke(&v);
    calc_value_free(&v);
    // When an argument could not be pushed, qpl_invoke was not called and the frame is still on
    // top. The comparison prevents popping the caller's frame when this one is already gone.
    if (s.frame == f)
        qpl_frame_pop();
    return rc ? -1 : 0;
}
} // namespace

namespace {
int module_from_text(SCREEN_REC *screen, const char *text)
{
    // The old module goes first, so after a failed compile the screen has none. A null text thus
    // simply unloads and returns 0.
    screen_module_release(screen);
    if (!text)
        return 0;
    std::string name = module_name(SM_QPLFORM);
    QPL_PROC *procs = nullptr;
    if (qpl_compile_shown(&procs, text, name))
        return -1;
    return screen_module_install(screen, procs, name);
}

int module_from_records(SCREEN_REC *screen, const uint8_t *records, size_t size)
{
    screen_module_release(screen);
    std::string name = module_name(SM_QPLFORM);
    std::string source;
    QPL_PROC *procs = nullptr;
    if (int rc = qpl_module_read(records, size, &procs, &source)) {
        qpl_load_error(rc, name.c_str(), false, true);
        return -1;
    }
    // The records held source lines but gave no procedures, so the source is compiled now, which
    // also resolves its includes. Procedures read ready-made still need that step, done in the
    // other branch.
    if (!procs) {
        if (qpl_compile_shown(&procs, source.c_str(), name))
            return -1;
    } else if (qpl_includes_resolve(procs, name)) {
        qpl_procs_free(procs);
        return -1;
    }
    return screen_module_install(screen, procs, name);
}

enum { REC_LINE = 40, REC_PROC_HEADER = 53, REC_STATEMENTS = 54 };

/* An object's QPL records from its edit list: the line records, then the
   header and statement records, each kind in list order (other edits may
   sit between them in the list). */
std::vector<uint8_t> object_records(EXT_BLOCK **extensions)
{
    std::vector<uint8_t> lines, compiled;
    const edit_item *items = edits_list_find(extensions);
    // Byte 0 of an item is its full length and byte 1 its kind: an item of 5, 40 and three more
    // bytes moves the index from 0 to 5. A length below 2 ends the list, which also keeps a zero
    // length from looping forever.
    for (size_t at = 0; items && items[at] >= 2; at += items[at]) {
        uint8_t kind = items[at + 1];
        std::vector<uint8_t> *to = kind == REC_LINE ? &lines
                                   : kind == REC_PROC_HEADER || kind == REC_STATEMENTS ? &compiled
                                                                                       : nullptr;
        if (to)
            to->insert(to->end(), items + at, items + at + items[at]);
    }
    // Compiled records without any line records count as no text at all.
    if (lines.empty())
        return lines;
    lines.insert(lines.end(), compiled.begin(), compiled.end());
    // A zero length closes the joined records, the same mark that ends the walk above.
    lines.push_back(0);
    return lines;
}
} // namespace

// Works on the current screen and returns -1 when there is none. A null text unloads that screen's
// module.
int qpl_screen_module_set(const char *text)
{
    SCREEN_REC *screen = model().current_screen;
    return screen ? module_from_text(screen, text) : -1;
}

/* The same from the edit records of a screen's QPL text: its compiled
   records when it has them, else its source lines. */
int qpl_screen_module_records(const uint8_t *records, size_t size)
{
    SCREEN_REC *screen = model().current_screen;
    return screen ? module_from_records(screen, records, size) : -1;
}

/* A screen being entered hands over its QPL text: its own records when it
   has them (so a compiled text runs compiled), else the text given. */
int qpl_screen_text_run(SCREEN_REC *screen, const char *text)
{
    if (!screen)
        return -1;
    // The screen's own records win; the text argument is used just when they yield nothing.
    std::vector<uint8_t> records = object_records(&screen->h.extensions);
    if (!records.empty())
        return module_from_records(screen, records.data(), records.size());
    return module_from_text(screen, text);
}

// Null is accepted, and a screen without a module is left as it is.
void qpl_screen_unload(SCREEN_REC *screen)
{
    if (screen)
        screen_module_release(screen);
}

namespace {
/* The procedures of a widget's QPL text: its compiled records when it has
   them, else its source lines compiled; *source is the text. */
int widget_procs(WIDGET_REC *widget, const std::string &name, QPL_PROC **out, std::string *source)
{
    // The result has three values: 1 when the widget has no QPL text, 0 with the procedures in
    // *out, and -1 after a failure that was met while reading, compiling or resolving includes.
    std::vector<uint8_t> records = object_records(&widget->h.extensions);
    if (records.empty())
        return 1;
    if (int rc = qpl_module_read(records.data(), records.size(), out, source)) {
        qpl_load_error(rc, name.c_str(), false, true);
        return -1;
    }
    if (!*out)
        return qpl_compile_shown(out, source->c_str(), name) ? -1 : 0;
    if (qpl_includes_resolve(*out, name)) {
        qpl_procs_free(*out);
        *out = nullptr;
        return -1;
    }
    return 0;
}
} // namespace

// A null widget or one without text answers 0, while a failed load, compile or run answers -1. A
// null field_text selects the grid form with three numbers; otherwise the field's text is passed
// as well and the attached-field context is set for the run.
int qpl_widget_text_run(void *object, int field_number, char *field_text, int occurrence, int context)
{
    auto *widget = static_cast<WIDGET_REC *>(object);
    if (!widget)
        return 0;
    std::string name = module_name(SM_QPLATCH);
    std::string source;
    QPL_PROC *procs = nullptr;
    int rc = widget_procs(widget, name, &procs, &source);
    if (rc)
        return rc > 0 ? 0 : -1;
    if (!field_text) {
        qpl_debug_event(DBG_GRID_ARGS, nullptr, field_number);
        qpl_debug_event(DBG_GRID, widget, field_number);
        return grid_run(procs, name, field_number, occurrence, context);
    }
    qpl_debug_event(DBG_ATTACHED_ARGS, field_text, field_number);
    // The pointer leads into the local string and is valid until this function returns.
    qpl_debug_event(DBG_ATTACHED_TEXT, source.data(), 0);
    return attached_run(procs, name, field_number, field_text, occurrence, context);
}
