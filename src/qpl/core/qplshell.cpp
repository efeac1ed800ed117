/*
 * qplshell.cpp - sm_shell, the system and shell statements, and atch: a
 * field function called from QPL.
 */
#include <cstring>
#include <string>

#include "korv/display.h"
#include "korv/emsg.h"
#include "korv/executive/menus.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/foundation/termout.h"
#include "korv/props/cells.h"
#include "korv/qpl.h"
#include "korv/qpl/fnbridge.h"
#include "korv/qpl/qplhooks.h"
#include "qplrec.h"

namespace {
constexpr int QM_HITSPACE = 33219;
constexpr int DRIVER_ACTIVE = 1;
constexpr int OPT_MESSAGE_WINDOW = 77;

/* What the wait after a command sets aside, so that its message stands
   alone on the display and its key cannot reach a menu or a window. */
struct ShellAside {
    SCREEN_REC *screen = model().current_screen;          /* the current screen */
    SCREEN_REC *display_top = window_state().display_top; /* the display list */
    SCREEN_REC *stack_base = window_state().stack_base;   /* the window list */
    bool menus_suspended = menus_suspend(true);            /* keys and windows reached no menu */
    int message_window = sm_option(OPT_MESSAGE_WINDOW, 0); /* the MESSAGE_WINDOW option */

    ShellAside()
    {
        model().current_screen = nullptr;
        window_state().display_top = nullptr;
        window_state().stack_base = nullptr;
    }
    ~ShellAside()
    {
        sm_option(OPT_MESSAGE_WINDOW, message_window);
        menus_suspend(menus_suspended);
        window_state().stack_base = stack_base;
        window_state().display_top = display_top;
        model().current_screen = screen;
    }
    ShellAside(const ShellAside &) = delete;
    ShellAside &operator=(const ShellAside &) = delete;
};
} // namespace

extern "C" int sm_shell(const char *command, int wait)
{
    if (!command)
        return -1;
    sm_leave();
    device_driver_fn driver = term_out_state().driver;
    int answer = driver ? driver(DEV_RUN_COMMAND, DRIVER_ACTIVE, const_cast<char *>(command)) : -1;
    sm_return();
    /* for the web the program launcher does not wait */
    if (foundation_cells().ws_hook || web_mode_set(-1) == 1)
        wait = 0;
    if (wait) {
        ShellAside aside;
        sm_femsg(QM_HITSPACE, "");
    }
    sm_rescreen();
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
        text = qpl_frame_args(f)[1];
    FNC_ENTRY *entry = installed_func_lookup(CT_FIELD, name.c_str());
    std::string call_text(text);
    FUNC_EVENT event{f->field_number, &call_text[0], f->occurrence, f->context, 0};
    intptr_t answer = entry ? installed_func_call(CT_FIELD, entry, 0, &event) : 0;
    f->context = static_cast<uint8_t>(kept);
    return qpl_retvar_store(ctx, static_cast<int32_t>(answer));
}
