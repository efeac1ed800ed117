/*
 * cfgmgt.cpp - the CM record of a library and the requests sent to its
 * configuration-management hook (list 26): status and the free-form requests,
 * with the hook's message shown. The requests that end in a member step
 * (check-out, check-in, release, get) are the library's, in volibsteps.cpp.
 */
#include "cfgmgtint.h"

#include <cstdio>
#include <cstring>

#include "korv/emsg.h"
#include "korv/foundation/fncall.h"
#include "korv/foundation/hookcells.h"
#include "installint.h"
#include "korv/foundation/libcells.h"
#include "os.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/records.h"
#include "korv/foundation/invariant.h"
#include "korv/foundation/smmem.h"

namespace {
using Call = CM_CALL;

void check(CM *cm) { KORV_ASSERT(cm && cm->magic == CM_MAGIC); }

// The first row with this exact name decides: if its function is null the answer is null, even
// when a later row repeats the name. The result points into the installed list, so a caller that
// keeps the row must copy it, as cm_create does.
const FNC_ENTRY *hook_row(const char *name)
{
    int count = 0;
    FNC_ENTRY *rows = install_list(CM_LIST, &count);
    for (int i = 0; rows && name && i < count; ++i)
        if (rows[i].name && std::strcmp(rows[i].name, name) == 0)
            return rows[i].func ? &rows[i] : nullptr;
    return nullptr;
}

// Every request of this file goes through here. The order is fixed: build the request, let the
// middleware see the function, answer "nop" rows, then hand over to the installed caller or,
// without one, call the hook directly.
intptr_t call_hook(const FNC_ENTRY &hook, intptr_t context, int index, const char *arguments, const char *file,
                   int number, Call &c)
{
    CfgmgtState &s = cfgmgt_state();
    CM_REQUEST req{};
    req.context = context;
    req.batch_index = index;
    req.arguments = arguments;
    req.library = file ? file : "";
    req.member = c.member;
    for (int i = 0; i < 4; ++i)
        req.arg[i] = c.arg[i];
    // Without a buffer of its own a request writes to the shared one, where it replaces the text
    // of the request before it.
    req.message = c.message ? c.message : s.message;
    req.title = s.title;
    req.box_options = c.options;
    req.precheck = c.precheck ? 1 : 0;
    req.library_number = number;
    // The middleware gets a pointer into this copy, so a function it puts there serves this one
    // request and the row in the list or the CM record stays as it was.
    FNC_ENTRY row = hook;
    if (!c.precheck)
        if (middleware_hook_fn mw = hook_cells().middleware_hook) {
            MW_CM_CALL_REC rec{number, &row.func};
            mw(MW_CM_CALL, &rec);
        }
    // A "nop" row answers 0 without any call. The test comes after the middleware, which therefore
    // still sees the request, but a function it supplied is not run.
    if (row.name && std::strcmp(row.name, "nop") == 0)
        return 0;
    if (installed_call_fn caller = installed_call_cell())
        return caller(CM_LIST, &row, c.op, &req);
    // The middleware can leave the function null; the -1 given then is what cm_status reports as
    // status 3.
    if (!row.func)
        return -1;
    return reinterpret_cast<cm_hook_t>(row.func)(c.op, &req);
}

void show_text(const char *text, const char *title, int options)
{
    if (auto box = library_cells().message_box) {
        box(text, title, options);
        return;
    }
    sm_err_print(text, 1);
}

/* The hook's message, when it left one worth showing. */
int after(int result, const char *message, int options)
{
    // A failure shows its text whatever the options are, while a result of 0 shows it only with
    // bit 0x40 set. Showing also folds the result: -2 with a text comes back as 1, but -2 with an
    // empty text stays -2.
    if (!message[0] || (result == 0 && !(options & 0x40)))
        return result;
    show_text(message, cfgmgt_state().title, options);
    return result != 0 ? 1 : 0;
}

} // namespace

CfgmgtState &cfgmgt_state()
{
    static CfgmgtState state;
    return state;
}

void cfgmgt_reset()
{
    cfgmgt_state() = CfgmgtState{};
}

// The record owns copies of all three strings. The answer is null for a null file name, a hook
// that hook_row does not find, or lack of memory; null arguments are allowed and stay null.
CM *cm_create(const char *file_name, const char *hook_name, const char *arguments)
{
    const FNC_ENTRY *row = hook_row(hook_name);
    if (!row || !file_name)
        return nullptr;
    auto *cm = static_cast<CM *>(sm_fmalloc(sizeof(CM)));
    if (!cm)
        return nullptr;
    *cm = CM{CM_MAGIC, sm_strdup(file_name), *row, arguments ? sm_strdup(arguments) : nullptr, 0, 0};
    // Until this line the copied row still carries the list's own name pointer. It has to be
    // replaced before any cm_free, which would otherwise free a string of the installed list.
    cm->hook.name = sm_strdup(row->name);
    if (!cm->file || !cm->hook.name || (arguments && !cm->arguments)) {
        cm_free(cm);
        return nullptr;
    }
    return cm;
}

void cm_free(CM *cm)
{
    if (!cm)
        return;
    check(cm);
    sm_ffree(cm->hook.name);
    sm_ffree(cm->arguments);
    sm_ffree(cm->file);
    cm->magic = 0;
    sm_ffree(cm);
}

// Works without a CM record, so the hook sees context 0, no arguments and an empty library name.
// Only a missing hook or the answer 1 refuses (0); other answers, -1 included, count as accepted
// (1).
int cm_hook_validate(const char *hook_name, int number)
{
    const FNC_ENTRY *row = hook_row(hook_name);
    if (!row)
        return 0;
    Call c;
    c.op = CM_OP_VALIDATE;
    int options = 0;
    c.options = &options;
    int r = static_cast<int>(call_hook(*row, 0, 0, nullptr, "", number, c));
    if (r == 1) {
        after(r, cfgmgt_state().message, options);
        return 0;
    }
    return 1;
}

void cm_set_context(CM *cm, intptr_t context, int index)
{
    check(cm);
    cm->context = context;
    cm->batch_index = index;
}

int cm_call(CM *cm, int number, CM_CALL &c)
{
    int options = 0;
    if (!c.options)
        c.options = &options;
    int r = static_cast<int>(call_hook(cm->hook, cm->context, cm->batch_index, cm->arguments, cm->file, number, c));
    // The text is read from the same buffer that call_hook handed out: the caller's if there is
    // one, else the shared one.
    return after(r, c.message ? c.message : cfgmgt_state().message, *c.options);
}


// Maps the hook's answers 0, 1, -1 and -2 to 1, 2, 3 and 0; any other answer gives -1, with the
// hook's text shown. A non-null user needs room for CM_REPLY_SIZE - 1 bytes, the longest field the
// reply can hold.
int cm_status(CM *cm, int number, const char *member, char *user, uint32_t *time)
{
    check(cm);
    char reply[CM_REPLY_SIZE] = {};
    char message[CM_MESSAGE_SIZE] = "";
    int options = 0;
    Call c;
    c.op = CM_OP_STATUS;
    c.member = member;
    c.arg[2] = reply;
    c.options = &options;
    c.message = message;
    int r = static_cast<int>(call_hook(cm->hook, cm->context, cm->batch_index, cm->arguments, cm->file, number, c));
    int status;
    switch (r) {
    case 0: status = 1; break;
    case 1: status = 2; break;
    case -1: status = 3; break;
    case -2: return 0;
    default:
        if (message[0])
            show_text(message, cfgmgt_state().title, options);
        return -1;
    }
    if (status == 1)
        return status;
    // The hook fills the buffer, so the end is forced before strchr and strcpy rely on it.
    reply[CM_REPLY_SIZE - 1] = '\0';
    // The text before the first tab is ignored: "x", tab, "user1", tab, time yields "user1" and
    // the time. Without a first tab both outputs stay untouched, and without a second only the
    // user is set.
    char *tab = std::strchr(reply, '\t');
    if (!tab)
        return status;
    char *user_field = tab + 1;
    char *tab2 = std::strchr(user_field, '\t');
    if (tab2)
        *tab2 = '\0';
    if (user)
        std::strcpy(user, user_field);
    if (tab2) {
        int64_t t = cm_time_parse(tab2 + 1);
        // An unreadable time turns the whole answer into -1, even if the caller passed no place
        // for the time; the user has been copied by then.
        if (t < 0)
            return -1;
        if (time)
            *time = static_cast<uint32_t>(t);
    }
    return status;
}

// Gives back the hook's raw answer and shows nothing; a text the hook leaves stays in the shared
// buffer.
intptr_t cm_request(CM *cm, int number, const char *member, void *pointer)
{
    check(cm);
    Call c;
    c.op = CM_OP_POINTER;
    c.member = member;
    c.arg[0] = static_cast<char *>(pointer);
    return call_hook(cm->hook, cm->context, cm->batch_index, cm->arguments, cm->file, number, c);
}

intptr_t cm_request_text(CM *cm, int number, const char *member)
{
    check(cm);
    int options = 0;
    Call c;
    c.op = CM_OP_TEXT;
    c.member = member;
    c.options = &options;
    intptr_t r = call_hook(cm->hook, cm->context, cm->batch_index, cm->arguments, cm->file, number, c);
    // The text is shown whatever the answer was, and the answer is not folded to 0 or 1 as cm_call
    // does.
    if (cfgmgt_state().message[0])
        show_text(cfgmgt_state().message, cfgmgt_state().title, options);
    return r;
}
