/*
 * tmxa.cpp - transaction-processing and XA statements: what applications,
 * transaction models and drivers send to a transaction-processing monitor
 * through the middleware hook and the XA hook. Both hooks are installed
 * from outside; without them the statements answer as no monitor would.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "korv/foundation/hookcells.h"
#include "korv/foundation/smmem.h"
#include "korv/props.h"
#include "korv/tm/tm.h"
#include "korv/tm/tmxa.h"

namespace {
/* Application properties of the monitor's outcome. */
enum {
    PR_TP_EXC_CODE = 6149, PR_TP_EXC_MSG = 6150, PR_TP_MON_EXC_MSG = 6152, PR_TP_TRAN_STATUS = 6158,
    PR_TP_COMMIT_RETURN = 6163, PR_TP_TRAN_LEVEL = 6166,
};
/* Middleware operations. */
enum { MW_TP_COMMAND = 123, MW_TP_EXEC = 124 };
constexpr size_t k_text_max = 255;

struct XaState {
    int begin_timeout = 0;           /* seconds sent with XA_BEGIN */
    int (*hook_a)(int, int, int) = nullptr;
    int (*hook_b)(int, int) = nullptr;
};
XaState g_xa;

/* Asks the XA hook; 0 when there is none or it did not handle the request. */
int ask_xa(int operation, int value, void *data)
{
    xa_hook_fn hook = hook_cells().xa_hook;
    if (!hook)
        return 0;
    XA_REQUEST request{value, data};
    return hook(operation, &request);
}

int ask_middleware(int operation, const char *text)
{
    middleware_hook_fn hook = hook_cells().middleware_hook;
    return hook ? hook(operation, const_cast<char *>(text)) : -1;
}

int app_int(int prop)
{
    int v = sm_prop_get_int(PR_APPLICATION, prop);
    return v < 0 ? 0 : v;
}

int xa_request(int operation, const char *statement)
{
    if (int answer = ask_xa(operation, 0, nullptr))
        return answer == 1 ? 0 : answer;
    if (!hook_cells().middleware_hook)
        return -1;
    int answer = ask_middleware(MW_TP_EXEC, statement);
    if (answer < 0 || answer >= 10)
        return answer;
    if (answer <= 2)
        return 0;
    int code = app_int(PR_TP_EXC_CODE);
    return code ? code : -1;
}

char *xa_text_request(int operation, int prop)
{
    if (hook_cells().xa_hook) {
        const char *text = nullptr;
        if (ask_xa(operation, 0, &text) != 0) {
            if (!text)
                return nullptr;
            char *out = scratch_buffer();
            std::snprintf(out, std::min<size_t>(SCRATCH_SIZE, k_text_max + 1), "%s", text);
            return out;
        }
    }
    return sm_prop_get_str(PR_APPLICATION, prop);
}
} // namespace

void tm_xa_reset() { g_xa = XaState{}; }

extern "C" int sm_tp_exec(const char *text)
{
    if (!hook_cells().middleware_hook)
        return -2;
    return ask_middleware(MW_TP_EXEC, text);
}

extern "C" int tp_command(const char *text)
{
    if (int answer = ask_xa(XA_OP_COMMAND, 0, const_cast<char *>(text)))
        return answer == 1 ? 0 : answer;
    return hook_cells().middleware_hook ? ask_middleware(MW_TP_COMMAND, text) : 0;
}

extern "C" int sm_xa_begin(void)
{
    char statement[64];
    std::snprintf(statement, sizeof statement, "XA_BEGIN TIMEOUT %d", g_xa.begin_timeout);
    return xa_request(XA_OP_BEGIN, statement);
}

extern "C" int sm_xa_commit(void) { return xa_request(XA_OP_COMMIT, "XA_COMMIT"); }
extern "C" int sm_xa_rollback(void) { return xa_request(XA_OP_ROLLBACK, "XA_ROLLBACK"); }

extern "C" int sm_xa_commit_return(int value)
{
    if (int answer = ask_xa(XA_OP_COMMIT_RETURN, value, nullptr))
        return answer == 1 ? 0 : answer;
    return sm_prop_set_int(PR_APPLICATION, PR_TP_COMMIT_RETURN, value);
}

extern "C" char *sm_xa_err_msg(void) { return xa_text_request(XA_OP_ERR_MSG, PR_TP_EXC_MSG); }
extern "C" char *sm_xa_mon_err_msg(void) { return xa_text_request(XA_OP_MON_ERR_MSG, PR_TP_MON_EXC_MSG); }

/* Without an XA hook no monitor keeps a transaction open: "not in a
   transaction", never a property's failure read as a level. */
extern "C" int sm_xa_in_tran(void)
{
    if (!hook_cells().xa_hook)
        return 0;
    int answer = ask_xa(XA_OP_STATUS, 0, nullptr);
    if (answer == 7)
        return 0;
    if (answer != 0 && answer != 11)
        return 1;
    return app_int(PR_TP_TRAN_LEVEL);
}

extern "C" int sm_xa_status(void)
{
    if (!hook_cells().xa_hook)
        return 0;
    if (int answer = ask_xa(XA_OP_STATUS, 0, nullptr))
        return answer;
    return app_int(PR_TP_TRAN_STATUS);
}

extern "C" int sm_xa_set_timeout(int seconds)
{
    if (int answer = ask_xa(XA_OP_SET_TIMEOUT, seconds, nullptr))
        return answer == 1 ? 0 : answer;
    if (!hook_cells().middleware_hook)
        return -1;
    g_xa.begin_timeout = seconds;
    return 0;
}

extern "C" void dm_hook_a_set(int (*fn)(int, int, int)) { g_xa.hook_a = fn; }
extern "C" void dm_hook_b_set(int (*fn)(int, int)) { g_xa.hook_b = fn; }
extern "C" int dm_hook_a_call(int a, int b, int c) { return g_xa.hook_a ? g_xa.hook_a(a, b, c) : -1; }
extern "C" int dm_hook_b_call(int a, int b) { return g_xa.hook_b ? g_xa.hook_b(a, b) : -1; }
