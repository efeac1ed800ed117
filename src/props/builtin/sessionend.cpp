/*
 * sessionend.cpp - the end of the session: the query-end-session text
 * decides whether the session may end (yes, no, ask the user, or a
 * function answers), and the end-session function hears that it ends.
 */
#include "korv/props/session.h"

#include <cstdio>
#include <cstring>

#include "apppropstate.h"
#include "korv/executive/exec.h"
#include "korv/foundation/appfuncs.h"
#include "korv/foundation/libcells.h"
#include "korv/foundation/startup.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"

namespace {

enum { SM_QUERYENDSESSION = 33139, SM_NOENDSESSION = 33140 };
enum { SM_MB_YESNO = 4, SM_MB_ICONSTOP = 16, SM_MB_ICONQUESTION = 32, SM_IDYES = 6 };
/* A function name and two numbers. */
constexpr size_t CALL_TEXT = 160;
/* What a control call answers when there is no such function. */
constexpr int NO_FUNCTION = -1;

bool in_xform() { return sm_inquire(I_INXFORM) != 0; }

bool is(const char *text, const char *word) { return text && std::strcmp(text, word) == 0; }

int message_box(int msgno, int options)
{
    auto box = library_cells().message_box;
    const char *text = sm_msg_get(msgno);
    return box ? box(text ? text : "", "", options) : 0;
}

} // namespace

int app_ask_end_session() { return message_box(SM_QUERYENDSESSION, SM_MB_ICONQUESTION | SM_MB_YESNO) == SM_IDYES; }

int app_call_named(const char *name, int w, int l)
{
    if (!name || !*name)
        return 0;
    char text[CALL_TEXT];
    std::snprintf(text, sizeof text, "%.100s %d %d", name, w, l);
    int answer = ctrl_func_call(text);
    if (answer != NO_FUNCTION)
        return answer;
    auto qpl = app_func_cells().qpl_call;
    if (!qpl)
        return 0;
    answer = qpl(text);
    return answer < 0 ? 0 : answer;
}

int app_query_end_session(int w, int l)
{
    if (in_xform())
        return app_ask_end_session();
    const char *text = app_prop_state().query_end_session;
    if (!text || is(text, "PV_QUERYENDSESSION_YES"))
        return 1;
    if (is(text, "PV_QUERYENDSESSION_NO")) {
        message_box(SM_NOENDSESSION, SM_MB_ICONSTOP);
        return 0;
    }
    if (is(text, "PV_QUERYENDSESSION_ASK"))
        return app_ask_end_session();
    return app_call_named(text, w, l);
}

int app_end_session(int w, int l)
{
    const char *text = app_prop_state().end_session;
    if (!in_xform() && text && *text)
        return app_call_named(text, w, l);
    if (w)
        runtime_reset();
    return 0;
}
