/*
 * fatal.cpp - the fatal start-up errors: their table of message numbers and
 * built-in texts, the default reporter and the process end with status 2.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "korv/emsg.h"
#include "korv/messages.h"
#include "os.h"
#include "startstate.h"

namespace {

// Turns a negative start-up code into a message, reports it and ends the process. fatal_error
// calls the installed reporter, or fatal_report when none is set, and then os_exit. fatal_report
// gets its line from start_error_text, which prefers the message layer's text and falls back on
// the built-in table. Both kinds of text are built in one static buffer, so a returned pointer
// holds its words only until the next text is formatted.
struct START_ERROR {
    int msgno;        /* 0: none */
    const char *text; /* null: none */
};

const START_ERROR start_errors[START_ERR_COUNT] = {
    {0, "%s: Environment variable missing"},
    {SM_NOSECTN, "section '%2.2s' not found"},
    {SM_NOFILE, nullptr},
    {SM_FREAD, nullptr},
    {SM_FFORMAT, "%s: Bad file format"},
    {32769, "Insufficient memory"},
    {SM_FILVER, "%s: File version number not current"},
    {0, "Neither PI nor character initialization was performed in qmain/qxmain"},
    {SM_FMODE, "Bad argument"},
    {SM_NOFILE, "%s: Cannot find library"},
};

enum { ERROR_TEXT_SIZE = 512 };
char error_text[ERROR_TEXT_SIZE];

/* The table's format with the name put in; the format comes from our own
 * table, so the name is only ever an argument. */
void format_builtin(const char *format, const char *name)
{
    std::snprintf(error_text, sizeof error_text, format, name ? name : "");
}

} // namespace

const char *start_error_text(int code, const char *name)
{
    if (code > -1 || code < -START_ERR_COUNT)
        return nullptr;
    // Code -1 reads row 0 and code -4 row 3, so the rows must stay in the order of the codes.
    const START_ERROR &e = start_errors[-code - 1];
    if (e.msgno) {
        const char *text = sm_msgfind(e.msgno);
        if (text && *text) {
            std::snprintf(error_text, sizeof error_text, "%s (%s)", text, name ? name : "");
            return error_text;
        }
    }
    if (!e.text)
        return nullptr;
    format_builtin(e.text, name);
    return error_text;
}

void fatal_report(int code, const char *name)
{
    // Saved first, because the message lookup and formatting below may change errno before
    // strerror needs it.
    int last_error = errno;
    const char *text = start_error_text(code, name);
    StartupState &s = startup_state();
    if (s.message_hook) {
        // The hook replaces the printing and gets a null text when neither source has one.
        s.message_hook(text, name);
        return;
    }
    if (text) {
        sm_err_print(text, 1);
        return;
    }
    // Reached for code -3, for example, when no message is loaded: the line is then the name and
    // the system's reason.
    std::string line = name ? name : "";
    if (last_error)
        line += std::string(": ") + std::strerror(last_error);
    sm_err_print(line.c_str(), 1);
}

void fatal_error(int code, const char *name)
{
    StartupState &s = startup_state();
    (s.reporter ? s.reporter : fatal_report)(code, name);
    os_exit(START_FAILED);
}

fatal_reporter_fn fatal_reporter_set(fatal_reporter_fn fn)
{
    StartupState &s = startup_state();
    // The default is answered by its address, not as null, so the caller can call the old reporter
    // or set it again.
    fatal_reporter_fn old = s.reporter ? s.reporter : fatal_report;
    s.reporter = fn == fatal_report ? nullptr : fn;
    return old;
}

fatal_message_hook_fn fatal_message_hook_set(fatal_message_hook_fn fn)
{
    StartupState &s = startup_state();
    fatal_message_hook_fn old = s.message_hook;
    s.message_hook = fn;
    return old;
}
