/*
 * qplshell.cpp - sm_shell, the system and shell statements, and atch: a
 * field function called from QPL.
 */
#include <cstring>
#include <string>

#include "korv/emsg.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/msgcells.h"
#include "korv/model/modelstate.h"
#include "korv/foundation/termout.h"
#include "korv/qpl.h"
#include "korv/qpl/fnbridge.h"
#include "korv/qpl/qplhooks.h"
#include "qplrec.h"

namespace {
constexpr int QM_HITSPACE = 33219;
constexpr int DRIVER_ACTIVE = 1;
constexpr int DEV_RUN_COMMAND = 10;
constexpr int OPT_MESSAGE_WINDOW = 77;
} // namespace

extern "C" int sm_shell(const char *command, int wait)
{
    if (!command)
        return -1;
    QplHooks &h = qpl_hooks();
    if (h.leave)
        h.leave();
    device_driver_fn driver = term_out_state().driver;
    int answer = driver ? driver(DEV_RUN_COMMAND, DRIVER_ACTIVE, const_cast<char *>(command)) : -1;
    if (h.back)
        h.back();
    auto in_web = message_cells().in_web;
    if (foundation_cells().ws_hook || (in_web && in_web() == 1))
        wait = 0;
    if (wait) {
        /* the message stands alone: no screen under it, no message window */
        SCREEN_REC *screen = model().current_screen;
        model().current_screen = nullptr;
        int window = sm_option(OPT_MESSAGE_WINDOW, 0);
        sm_femsg(QM_HITSPACE, "");
        sm_option(OPT_MESSAGE_WINDOW, window);
        model().current_screen = screen;
    }
    if (h.rescreen)
        h.rescreen();
    return answer;
}

int st_system(QPL_EXEC_CTX &ctx)
{
    int answer = sm_shell(ctx.cursor, ctx.frame->stmt->kind == K_SHELL);
    return qpl_retvar_store(ctx, answer);
}

int st_atch(QPL_EXEC_CTX &ctx)
{
    QPL_FRAME *f = ctx.frame;
    const char *p = ctx.cursor;
    if (!*p)
        return SM_NOARGS;
    const char *q = p;
    while (*q && *q != ' ' && *q != '\t')
        ++q;
    std::string name(p, static_cast<size_t>(q - p));
    const char *text = skip_blanks(q);
    int kept = f->context;
    if (kept == 0)
        f->context = CONTEXT_DEFAULT;
    if (kept != CONTEXT_DEFAULT && !*text && f->argc >= 2)
        text = f->args[1];
    FNC_ENTRY *entry = installed_func_lookup(CT_FIELD, name.c_str());
    std::string call_text(text);
    FUNC_EVENT event{f->field_number, &call_text[0], f->occurrence, f->context, 0};
    intptr_t answer = entry ? installed_func_call(CT_FIELD, entry, 0, &event) : 0;
    f->context = static_cast<uint8_t>(kept);
    return qpl_retvar_store(ctx, static_cast<int32_t>(answer));
}
