/*
 * qplpush.h - the frame of a call a plan makes, pushed inline in the
 * call: the guard, the pooled frame and its fields in one step.
 */
#ifndef KORV_QPLPUSH_H
#define KORV_QPLPUSH_H

#include <cstdint>
#include <cstring>
#include <string>

#include "korv/foundation/invariant.h"
#include "korv/foundation/osstack.h"
#include "qplrec.h"

/* Stack a call leaves for the statement that failed to call and for its
   error message: procedures may call each other without end, and a frame
   refused is an error the script sees, where a stack run out ends the
   process. */
constexpr uintptr_t QPL_STACK_KEPT = 256 * 1024;
/* Frames at most: a recursion ends at the same depth whichever way its
   statements run, far below where the stack would run short. */
constexpr int QPL_DEPTH_MAX = 1000;

/* Whether one more frame is refused (SM_QPLDEPTH): too deep, or too
   little stack left where it is short anyway. */
[[gnu::always_inline]] inline bool qpl_frame_refused(const QplState &s)
{
    return s.depth >= QPL_DEPTH_MAX || os_stack_short(QPL_STACK_KEPT);
}

/* What every push leaves: the new frame, not one already on the stack, on
   top of the one that was, counted once within the limit, holding a
   module reference, and nothing of an earlier call left in it (a pooled
   frame comes back emptied by the pop). */
[[gnu::always_inline]] inline void qpl_frame_pushed_check(const QplState &s, const QPL_FRAME *f,
                                                          const QPL_FRAME *below, int depth_before)
{
    KORV_ASSERT(s.frame == f && f != below && f->prev == below && s.depth == depth_before + 1 &&
                s.depth <= QPL_DEPTH_MAX);
    KORV_ASSERT(!f->blocks && !f->locals.list && !f->own.list && !f->lazy && f->braces == 0);
    KORV_ASSERT(!f->module || (f->module->refs & MOD_COUNT_MASK) != 0);
    (void)s, (void)f, (void)below, (void)depth_before;
}

/* A frame out of the pool's reach (rare, kept out of the push); null when
   out of memory. */
QPL_FRAME *qpl_frame_new();
/* Gives the frame the name; false with the frame gone when out of memory. */
bool qpl_frame_name_set(QPL_FRAME *f, const std::string &name);

/* Holds the frame's module and picks where its names look first: its own
   scope, the module's of a screen or public call, else the caller's. */
[[gnu::always_inline]] inline void qpl_frame_module_set(QPL_FRAME *f, QPL_MODULE *module, QPL_MODULE_SCOPE *scope,
                                                        const QPL_FRAME *top)
{
    f->module = module;
    if (module)
        module->refs = static_cast<uint16_t>((module->refs & MOD_KEPT) |
                                             (((module->refs & MOD_COUNT_MASK) + 1) & MOD_COUNT_MASK));
    if (f->call_kind & CK_OWN_SCOPE)
        f->module_scope = &f->own;
    else if ((f->call_kind & (CK_SCREEN | CK_PUBLIC)) && scope)
        f->module_scope = &scope->vars;
    else
        f->module_scope = top ? top->module_scope : nullptr;
}

/* Whether a kept frame's name is already the text. */
[[gnu::always_inline]] inline bool qpl_same_text(const std::string &have, const char *text, size_t length)
{
    if (have.size() != length)
        return false;
    /* Whole words, the last one overlapping: no library call. */
    const char *data = have.data();
    if (length < 8) {
        if (length < 4) {
            for (size_t k = 0; k < length; ++k)
                if (data[k] != text[k])
                    return false;
            return true;
        }
        uint32_t a = 0, b = 0, c = 0, d = 0;
        std::memcpy(&a, data, 4);
        std::memcpy(&b, text, 4);
        std::memcpy(&c, data + length - 4, 4);
        std::memcpy(&d, text + length - 4, 4);
        return a == b && c == d;
    }
    uint64_t a = 0, b = 0;
    for (size_t k = 0; k + 8 < length; k += 8) {
        std::memcpy(&a, data + k, 8);
        std::memcpy(&b, text + k, 8);
        if (a != b)
            return false;
    }
    std::memcpy(&a, data + length - 8, 8);
    std::memcpy(&b, text + length - 8, 8);
    return a == b;
}

/* The frame of a plan's call found in the caller's own code, in one step:
   the caller's field, occurrence and context, argc arguments in the
   frame's own room (written by the caller); null when refused. */
[[gnu::always_inline]] inline QPL_FRAME *qpl_frame_push_call(const ProcFound &found, QPL_FRAME *caller, int argc)
{
    QplState &s = qpl_state();
    if (qpl_frame_refused(s))
        return nullptr;
    QplPools &p = qpl_pools();
    QPL_FRAME *f = nullptr;
    if (p.frame_count) {
        f = static_cast<QPL_FRAME *>(p.frames[--p.frame_count]);
        /* The pop leaves no blocks and no waiting parameters; every other
           field a new frame has is set here. */
        f->braces = 0;
        f->retvar.clear();
    } else if (!(f = qpl_frame_new())) {
        return nullptr;
    }
    if (!qpl_same_text(f->name, caller->name.data(), caller->name.size()) && !qpl_frame_name_set(f, caller->name))
        return nullptr;
    QPL_FRAME *below = s.frame;
    int depth_before = s.depth;
    f->prev = below;
    f->field_number = caller->field_number;
    f->occurrence = caller->occurrence;
    f->context = caller->context;
    f->call_kind = static_cast<uint8_t>(found.call_kind);
    f->procs = caller->procs;
    f->proc = found.proc;
    f->stmt = found.proc ? found.proc->first : nullptr;
    f->args = reinterpret_cast<char **>(f->args_room);
    f->argc = static_cast<uint16_t>(argc);
    f->args_pending = false;
    f->lazy_given = 0;
    qpl_frame_module_set(f, caller->module, found.scope, s.frame);
    s.frame = f;
    ++s.depth;
    ++s.var_generation;
    qpl_frame_pushed_check(s, f, below, depth_before);
    return f;
}

#endif
