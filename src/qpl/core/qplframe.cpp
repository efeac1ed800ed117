/*
 * qplframe.cpp - call frames and the shared argument buffer: push, pop,
 * argument collection (expression and word lists), and invocation.
 */
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "korv/foundation/osstack.h"
#include "korv/foundation/textscan.h"
#include "korv/qpl/fnbridge.h"
#include "qplmsg.h"
#include "qplpush.h"
#include "qplrec.h"

namespace {
// qpl_invoke sends the module event first, when the procedure has a module, then the begin and end
// events around the run.
constexpr int DBG_PROC_BEGIN = 10;
constexpr int DBG_PROC_END = 11;
constexpr int DBG_MODULE = 23;

// offsets[count] is the start of the next free byte, so an empty buffer needs offsets[0] at 0. The
// old texts stay in place and are overwritten.
void args_reset(ArgBuffer *b)
{
    b->count = 0;
    b->offsets[0] = 0;
}

// Only the count and the first offset get a value. The other entries are written by qpl_arg_push
// before the count grows to cover them.
ArgBuffer *buffer_new()
{
    auto *b = static_cast<ArgBuffer *>(sm_fmalloc(sizeof(ArgBuffer)));
    if (b)
        args_reset(b);
    return b;
}
} // namespace

void qpl_debug_event(int event, void *object, intptr_t value)
{
    if (qpl_debugger_hook_fn hook = qpl_debugger_hook_cell())
        hook(event, 0, object, value);
}

// May be called again at no cost, as a buffer already there is kept. It has to succeed before
// qpl_arg_push, which takes the buffer as given. expression_list sets the pointer to null while it
// evaluates, so a nested call that comes through here gets a buffer of its own.
int qpl_call_buffer_init()
{
    QplState &s = qpl_state();
    if (!s.args)
        s.args = buffer_new();
    return s.args ? 0 : SM_MALLOC;
}

// A null text means that length is itself the argument, pushed in decimal. Texts are packed one
// after another, each with its NUL: pushing "ab" and then the number 7 gives offsets 0, 3, 5 and a
// count of 2.
int qpl_arg_push(const char *text, int length)
{
    ArgBuffer *b = qpl_state().args;
    char number[16];
    if (!text) {
        std::snprintf(number, sizeof number, "%d", length);
        text = number;
        length = static_cast<int>(std::strlen(number));
    }
    int used = b->offsets[b->count];
    // Tested before anything is written, so a refused argument leaves the buffer as it was. The
    // count may reach ARGS_MAX, and then offsets[ARGS_MAX] is written too.
    if (b->count >= ARGS_MAX || used + length + 1 >= ARG_BUFFER)
        return SM_EOL;
    std::memcpy(b->text + used, text, static_cast<size_t>(length));
    b->text[used + length] = 0;
    ++b->count;
    b->offsets[b->count] = used + length + 1;
    return 0;
}

// The texts and the numbers are two dense arrays, each with its own index. With is_number false,
// true, false the arguments are texts[0], numbers[0], texts[1].
int qpl_frame_args_push(int count, const bool *is_number, const char *const *texts, const int *numbers,
                        int field_number, int occurrence, int context)
{
    int ti = 0, ni = 0;
    for (int i = 0; i < count; ++i) {
        // A null text becomes "", because qpl_arg_push would take null for a number.
        const char *text = is_number[i] ? nullptr : (texts[ti] ? texts[ti] : "");
        int rc = text ? qpl_arg_push(text, static_cast<int>(std::strlen(text))) : qpl_arg_push(nullptr, numbers[ni++]);
        if (text)
            ++ti;
        if (rc)
            return rc;
    }
    // Needs the callee's frame on top already. After a failed push this is not reached, and the
    // arguments pushed before it remain in the buffer.
    QPL_FRAME *f = qpl_state().frame;
    f->field_number = static_cast<uint16_t>(field_number);
    f->occurrence = static_cast<uint16_t>(occurrence);
    f->context = static_cast<uint8_t>(context);
    return 0;
}

QplPools qpl_pools_record;

// Each pool gives its blocks back the way they were kept: frames are still constructed and need
// their destructor, nodes were destroyed when pooled and are raw memory, and variables go back to
// sm_ffree. The counts end at zero, so the pools can be filled again.
void qpl_pools_free()
{
    QplPools &p = qpl_pools();
    while (p.frame_count) {
        auto *f = static_cast<QPL_FRAME *>(p.frames[--p.frame_count]);
        f->~QPL_FRAME();
        ::operator delete(f);
    }
    while (p.node_count)
        ::operator delete(p.nodes[--p.node_count]);
    while (p.var_count)
        sm_ffree(p.vars[--p.var_count]);
}

// Building the node anew over the raw block clears it, whether the memory is fresh or pooled. Null
// when there is no memory.
BLOCK_NODE *qpl_block_node_new()
{
    QplPools &p = qpl_pools();
    void *raw = p.node_count ? p.nodes[--p.node_count] : ::operator new(sizeof(BLOCK_NODE), std::nothrow);
    return raw ? new (raw) BLOCK_NODE{} : nullptr;
}

// The node is destroyed before it is pooled, unlike a frame, which keeps its strings for the next
// call.
void qpl_block_node_delete(BLOCK_NODE *node)
{
    QplPools &p = qpl_pools();
    node->~BLOCK_NODE();
    if (p.node_count < POOL_KEPT)
        p.nodes[p.node_count++] = node;
    else
        ::operator delete(node);
}

namespace {
/* A popped frame is kept constructed, its strings with their room: its
   scopes and block stack are empty, as qpl_frame_pop leaves them. */
void frame_delete(QPL_FRAME *f)
{
    QplPools &p = qpl_pools();
    if (p.frame_count < POOL_KEPT) {
        p.frames[p.frame_count++] = f;
        return;
    }
    f->~QPL_FRAME();
    ::operator delete(f);
}

/* A frame as a new QPL_FRAME{} is, apart from the room of its strings,
   the contents of its argument room (written before it is read) and the
   fields frame_push sets. */
QPL_FRAME *frame_take()
{
    QplPools &p = qpl_pools();
    if (!p.frame_count) {
        void *raw = ::operator new(sizeof(QPL_FRAME), std::nothrow);
        return raw ? new (raw) QPL_FRAME{} : nullptr;
    }
    // A field added to QPL_FRAME needs its reset here, in frame_push or in qpl_frame_pop;
    // otherwise a reused frame starts with the value of its last call.
    auto *f = static_cast<QPL_FRAME *>(p.frames[--p.frame_count]);
    /* prev, context, call_kind, procs, proc, stmt, module and module_scope
       are set by the push. */
    f->field_number = 0;
    f->occurrence = 0;
    f->args = nullptr;
    f->argc = 0;
    f->args_pending = false;
    f->braces = 0;
    f->blocks = nullptr;
    f->retvar.clear();
    f->lazy = nullptr;
    f->lazy_given = 0;
    return f;
}

/* The parts of a frame the lookup (or a call from a form) chose. */
struct FrameOf {
    QPL_PROC *procs;
    QPL_PROC *proc;
    QPL_STMT *stmt;
    int call_kind;
    QPL_MODULE *module;
    QPL_MODULE_SCOPE *scope;
};

// The steps that can fail (depth, memory, name) come before the first change to the state, so an
// error leaves the stack, the depth and the generation untouched. The name is copied into the
// frame.
int frame_push(const char *name, size_t length, const FrameOf &l)
{
    QplState &s = qpl_state();
    if (qpl_frame_refused(s))
        return SM_QPLDEPTH;
    QPL_FRAME *f = frame_take();
    if (!f)
        return SM_MALLOC;
    try {
        /* A kept frame often ran the same procedure last. */
        if (!qpl_same_text(f->name, name, length))
            f->name.assign(name, length);
    } catch (const std::bad_alloc &) {
        frame_delete(f);
        return SM_MALLOC;
    }
    QPL_FRAME *below = s.frame;
    int depth_before = s.depth;
    f->prev = below;
    f->context = CONTEXT_DEFAULT;
    f->call_kind = static_cast<uint8_t>(l.call_kind);
    f->procs = l.procs;
    f->proc = l.proc;
    f->stmt = l.stmt;
    // Comes before s.frame changes, since the last argument has to be the frame below and not the
    // new one.
    qpl_frame_module_set(f, l.module, l.scope, s.frame);
    s.frame = f;
    ++s.depth;
    // Push and pop both advance the generation, so something remembered under an older number can
    // be told to predate a change of the stack.
    ++s.var_generation;
    qpl_frame_pushed_check(s, f, below, depth_before);
    return 0;
}
} // namespace

int qpl_frame_push()
{
    QplState &s = qpl_state();
    const LookupState &l = s.lookup;
    int rc = frame_push(l.frame_name.data(), l.frame_name.size(),
                        FrameOf{l.procs, l.proc, l.stmt, l.call_kind, l.module, l.scope});
    // Only this push empties the argument buffer, and only on success; qpl_frame_push_site and
    // qpl_frame_push_found leave that to their callers.
    if (!rc)
        args_reset(s.args);
    return rc;
}

// With from_caller the list, module and name are those of the caller's frame, while the procedure,
// call kind and scope still come from the lookup. Without a procedure the statement is null, and
// qpl_invoke starts at the head of the list.
int qpl_frame_push_site(const ProcFound &found, bool from_caller, const QPL_FRAME *caller)
{
    if (!from_caller)
        return qpl_frame_push_found(found);
    FrameOf l{caller->procs, found.proc, found.proc ? found.proc->first : nullptr,
              found.call_kind, caller->module, found.scope};
    return frame_push(caller->name.data(), caller->name.size(), l);
}

// Does not draw on the pool and does not link the frame into the stack or count it.
QPL_FRAME *qpl_frame_new()
{
    void *raw = ::operator new(sizeof(QPL_FRAME), std::nothrow);
    return raw ? new (raw) QPL_FRAME{} : nullptr;
}

// On false the frame has already been given up, so the caller must not touch or free it again.
bool qpl_frame_name_set(QPL_FRAME *f, const std::string &name)
{
    try {
        f->name.assign(name);
        return true;
    } catch (const std::bad_alloc &) {
        frame_delete(f);
        return false;
    }
}

// The name is the one the lookup found, else the procedure's header text, else empty.
int qpl_frame_push_found(const ProcFound &found)
{
    FrameOf l{found.procs, found.proc, found.proc ? found.proc->first : nullptr,
              found.call_kind, found.module, found.scope};
    if (found.frame_name)
        return frame_push(found.frame_name->data(), found.frame_name->size(), l);
    const char *header = found.proc && found.proc->header ? found.proc->header : "";
    return frame_push(header, std::strlen(header), l);
}

void qpl_frame_pop()
{
    QplState &s = qpl_state();
    QPL_FRAME *f = s.frame;
    if (!f)
        return;
    /* Every frame on the stack was counted by its push and holds its
       module; a pop without its push would free what another frame uses. */
    KORV_ASSERT(s.depth >= 1 && s.depth <= QPL_DEPTH_MAX && f->lazy_given <= FRAME_PARAMS_MAX);
    KORV_ASSERT(!f->module || (f->module->refs & MOD_COUNT_MASK) != 0);
    while (f->blocks)
        qpl_block_pop(f);
    s.frame = f->prev;
    --s.depth;
    KORV_ASSERT(s.depth > 0 || !s.frame);
    ++s.var_generation;
    // Arguments can lie in args_room, which is part of the frame. Only a block from elsewhere,
    // such as the one qpl_invoke makes, is freed.
    if (reinterpret_cast<char *>(f->args) != f->args_room)
        sm_ffree(f->args);
    /* Waiting parameters own nothing. */
    f->lazy = nullptr;
    /* An empty scope has no bits set either: only adding a variable sets one. */
    if (f->locals.list) {
        // slot_vars is cleared along with the locals, as frame_take does not do it and a reused
        // frame would start with entries for freed variables.
        qpl_scope_free(f->locals);
        std::memset(f->slot_vars, 0, sizeof f->slot_vars);
    }
    // A frame of this kind owns its procedure list; for other kinds the list is left alone.
    if (f->call_kind == CK_OWN_SCOPE)
        qpl_procs_free(f->procs);
    if (f->own.list)
        qpl_scope_free(f->own);
    if (QPL_MODULE *m = f->module) {
        // refs holds a count and the MOD_KEPT bit in one number, so the count is lowered under its
        // mask and the bit put back. A count of 1 with the bit set leaves just the bit, and the
        // module stays; without the bit it leaves 0, and the module is released.
        m->refs = static_cast<uint16_t>((m->refs & MOD_KEPT) | (((m->refs & MOD_COUNT_MASK) - 1) & MOD_COUNT_MASK));
        /* Only a module no one holds or keeps goes. */
        if (!(m->refs & (MOD_KEPT | MOD_COUNT_MASK)))
            qpl_module_release(m);
    }
    frame_delete(f);
}

// Runs the frame on top with the arguments gathered in the shared buffer. A return of -1 means
// that the result's integer is an error code.
int qpl_invoke(QPL_VALUE *result)
{
    QplState &s = qpl_state();
    QPL_FRAME *f = s.frame;
    if (!f->proc) {
        f->proc = f->procs;
        f->stmt = f->proc ? f->proc->first : nullptr;
    }
    if (f->proc && f->proc->module)
        qpl_debug_event(DBG_MODULE, f->proc->module, (f->proc->flags & PF_COMPILED) ? MODK_COMPILED : MODK_SOURCE);
    qpl_debug_event(DBG_PROC_BEGIN, f, 0);
    int rc = 0;
    // Nothing to run: the answer is an empty integer value, and the arguments are not copied.
    if (!f->stmt || ((f->call_kind & CK_OWN_SCOPE) && f->procs && f->procs->header)) {
        calc_value_free(result);
        *result = QPL_VALUE{};
        result->type = QV_INT;
    } else {
        // The arguments move to a block of the frame's own, because calls made by the procedure
        // use the shared buffer again. The pointers come first, then the texts: "ab" and "7" with
        // 8-byte pointers take 16 + 5 + 1 bytes, and args[1] is texts + 3. The pop frees it all as
        // one block.
        ArgBuffer *b = s.args;
        size_t pointers = sizeof(char *) * static_cast<size_t>(b->count);
        size_t bytes = static_cast<size_t>(b->offsets[b->count]);
        auto *block = static_cast<char *>(sm_fmalloc(pointers + bytes + 1));
        if (!block) {
            qpl_frame_pop();
            calc_value_free(result);
            result->type = QV_INT;
            result->v.integer = SM_MALLOC;
            return -1;
        }
        auto **args = reinterpret_cast<char **>(block);
        char *texts = block + pointers;
        std::memcpy(texts, b->text, bytes);
        for (int i = 0; i < b->count; ++i)
            args[i] = texts + b->offsets[i];
        f->args = args;
        f->argc = static_cast<uint16_t>(b->count);
        rc = qpl_proc_execute(result);
    }
    // Sent before the pop, while f is still a live frame for the hook.
    qpl_debug_event(DBG_PROC_END, f, 0);
    // Frames of the two top kinds stay on the stack after the run.
    if (f->call_kind != CK_SCREEN_TOP && f->call_kind != CK_PUBLIC_TOP)
        qpl_frame_pop();
    if (rc == -1)
        qpl_load_error(result->v.integer, nullptr, false, false);
    return rc;
}

/* ---- argument lists ---- */

namespace {
/* End of one expression argument: "," or ")" outside quotes and brackets. */
const char *arg_end(const char *p)
{
    // In "f(1,2),3" the first comma lies at depth 1 and is passed over; the scan stops at the one
    // after the bracket.
    return text_scan(p, [](char c, int depth) { return depth == 0 && (c == ',' || c == ')'); });
}

// The brackets are optional, but one that opens must close, and nothing may follow it. "(1, 2)"
// pushes two values and "()" none, while "(a,,b)" has an empty text in the middle. Arguments
// pushed before an error stay in the buffer.
int expression_list(const char *p, int field_number, int occurrence, QPL_FRAME *caller)
{
    QplState &s = qpl_state();
    p = skip_blanks(p);
    bool paren = *p == '(';
    if (paren)
        p = skip_blanks(p + 1);
    if (paren && *p == ')')
        return *skip_blanks(p + 1) ? SM_EXCESS : 0;
    if (!paren && !*p)
        return 0;
    for (;;) {
        p = skip_blanks(p);
        if (s.args->count >= ARGS_MAX)
            return paren ? SM_MISSPARENS : SM_EXCESS;
        const char *end = arg_end(p);
        std::string piece(p, static_cast<size_t>(end - p));
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t'))
            piece.pop_back();
        std::string value;
        if (!piece.empty()) {
            /* Evaluated in the caller's frame, with a buffer of their own
               for calls made meanwhile. */
            QPL_FRAME *own = s.frame;
            ArgBuffer *kept = s.args;
            s.frame = caller;
            s.args = nullptr;
            QPL_VALUE v{};
            v.type = QV_STRING;
            const char *c = piece.c_str();
            int rc = calc_expr_eval(&v, field_number, occurrence, &c, 0, nullptr);
            // Frees a buffer that nested calls may have made. The frame and the buffer are put
            // back before rc is looked at, so the error returns leave them right as well.
            sm_ffree(s.args);
            s.args = kept;
            s.frame = own;
            // Up to 1 is success. The evaluation moves c past what it used, so anything but blanks
            // left there is text that does not belong to the argument.
            if (rc <= 1 && *skip_blanks(c))
                rc = SM_EXCESS;
            if (rc > 1) {
                calc_value_free(&v);
                return rc;
            }
            // Copied before calc_value_free lets go of the text.
            if ((v.type & (QV_STRING | QV_TEXT)) && v.v.text)
                value = v.v.text;
            calc_value_free(&v);
        }
        if (int rc = qpl_arg_push(value.c_str(), static_cast<int>(value.size())))
            return rc;
        p = end;
        // The loop goes round even when the text ends here, so "1," gives "1" and an empty second
        // argument.
        if (*p == ',') {
            ++p;
            continue;
        }
        if (*p == ')') {
            if (!paren)
                return SM_EXCESS;
            return *skip_blanks(p + 1) ? SM_EXCESS : 0;
        }
        return paren ? SM_MISSPARENS : 0;
    }
}

// Words are taken as written, without evaluation, and end at a blank or a comma. The text a, "b
// c",,d gives four: a, b c, an empty one, and d. A comma right after a word belongs to it, so one
// at the very end adds nothing.
int word_list(const char *p)
{
    QplState &s = qpl_state();
    p = skip_blanks(p);
    bool paren = *p == '(';
    if (paren)
        ++p;
    for (;;) {
        p = skip_blanks(p);
        if (!*p || (paren && *p == ')'))
            return 0;
        // Words beyond the limit are dropped without an error.
        if (s.args->count >= ARGS_MAX)
            return 0;
        std::string word;
        if (*p == ',') {
            ++p;
        } else if (*p == '"' || *p == '\'' || *p == '`') {
            char quote = *p++;
            for (; *p && *p != quote; ++p) {
                // A backslash takes the next character literally, so a quote can stand inside its
                // own quotes. As the last character of the text it stands for itself.
                if (*p == '\\' && p[1])
                    ++p;
                word.push_back(*p);
            }
            if (*p != quote)
                return SM_QUOTE;
            ++p;
            if (*p == ',')
                ++p;
        } else {
            for (; *p && *p != ' ' && *p != '\t' && *p != ',' && !(paren && *p == ')'); ++p) {
                if (*p == '\\' && p[1])
                    ++p;
                word.push_back(*p);
            }
            if (*p == ',')
                ++p;
        }
        if (int rc = qpl_arg_push(word.c_str(), static_cast<int>(word.size())))
            return rc;
    }
}
} // namespace

// Call it after the push and before the procedure runs, while stmt is still the first statement.
// When that is a parameter list, the arguments are expressions evaluated in the caller's frame,
// f->prev; otherwise they are plain words.
int qpl_args_collect(const char *text, int field_number, int occurrence)
{
    QplState &s = qpl_state();
    QPL_FRAME *f = s.frame;
    if (f->stmt && f->stmt->kind == K_DEREF)
        return expression_list(text, field_number, occurrence, f->prev);
    return word_list(text);
}
