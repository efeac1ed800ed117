/*
 * runtext.cpp - the run dialog's state and the run text made of it.
 */
#include <cstring>

#include "rundialog.h"

namespace {

// Holds the single run dialog state of the program and builds the quoted run text from it.
// Arguments are stored with their double quotes already escaped, so the text builder joins them as
// they are, and the typed form comes back by dropping those escapes.
const char MAIN_REPORT[] = "(main)";

std::string escaped(const std::string &text, const char *quotes)
{
    std::string out;
    for (char c : text) {
        if (std::strchr(quotes, c))
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

RW_RUN_DIALOG &sm_rw_run_dialog()
{
    static RW_RUN_DIALOG d;
    return d;
}

void sm_rw_run_dialog_args_set(const std::vector<std::string> &args)
{
    RW_RUN_DIALOG &d = sm_rw_run_dialog();
    // The vector is emptied before args is read, so args must not be the dialog's own list.
    d.args.clear();
    for (const std::string &a : args)
        d.args.push_back(escaped(a, "\""));
}

std::vector<std::string> sm_rw_run_dialog_args_typed()
{
    std::vector<std::string> typed;
    for (const std::string &a : sm_rw_run_dialog().args) {
        std::string t;
        // A backslash goes only when a double quote follows it: a\"b becomes a"b, while c:\dir
        // keeps its backslash.
        for (size_t i = 0; i < a.size(); ++i)
            if (!(a[i] == '\\' && i + 1 < a.size() && a[i + 1] == '"'))
                t += a[i];
        typed.push_back(t);
    }
    return typed;
}

std::string sm_rw_run_text_build(RW_RUN_DIALOG &s)
{
    // File a b.x, report r and arguments 1 and 2 give "'a b.x'!r(1,2)" view.
    std::string text = "\"";
    /* a quote in the name must not end the quoted name */
    std::string file = escaped(s.file, "'\"");
    if (s.file.find_first_of(" \t") != std::string::npos)
        text += "'" + file + "'";
    else
        text += file;
    if (!s.report.empty() && s.report != MAIN_REPORT)
        text += "!" + s.report;
    if (!s.args.empty()) {
        text += "(";
        for (size_t i = 0; i < s.args.size(); ++i)
            text += (i ? "," : "") + s.args[i];
        text += ")";
    }
    text += "\"";
    if (s.no_warnings)
        text += " nowarnings";
    if (s.group == RW_SEND_PRINT) {
        text += " print";
    } else if (s.group == RW_SEND_PRINT_TO_FILE) {
        text += " printtofile";
    } else {
        text += " view";
        s.group = RW_SEND_VIEW;
    }
    return text;
}

void sm_rw_run_dialog_reset() { sm_rw_run_dialog() = RW_RUN_DIALOG{}; }
