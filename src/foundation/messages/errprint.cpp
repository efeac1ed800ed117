/*
 * errprint.cpp - the engine's one way to the error output, and the text
 * layout that messages use when there is no display to show them on.
 */
#include "msgstate.h"

#include <cctype>
#include <cstring>

#include "korv/emsg.h"
#include "os.h"

namespace {
bool hex_digit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

/* Length of an escape at p (which holds '%'), 0 when it is none; sets
 * *line_break for "%N" and copies a "%K" key name into *shown. */
size_t escape_length(const char *p, bool *line_break, std::string *shown)
{
    *line_break = false;
    if (p[1] == 'N') {
        *line_break = true;
        return 2;
    }
    if (p[1] == 'A' && hex_digit(p[2])) {
        size_t n = 2;
        while (n < 6 && hex_digit(p[n]))
            ++n;
        return p[n] == ';' ? n + 1 : n;
    }
    if (p[1] == 'K' && p[2] && p[2] != ' ') {
        size_t n = 2;
        while (n < 8 && p[n] && p[n] != ' ' && p[n] != ';')
            ++n;
        shown->assign(p + 2, n - 2);
        return p[n] == ';' ? n + 1 : n;
    }
    return 0;
}
} // namespace

std::vector<MSG_LINE> message_layout(const char *text, int width, int first_width)
{
    std::vector<MSG_LINE> lines;
    MSG_LINE line;
    int limit = first_width > 0 ? first_width : width;
    if (width < 1)
        width = 1;
    if (limit < 1)
        limit = 1;
    auto finish = [&](bool broken) {
        line.broken = broken;
        lines.push_back(line);
        line = MSG_LINE{};
        limit = width;
    };
    auto add = [&](char c) {
        if (static_cast<int>(line.text.size()) >= limit) {
            /* Break after the last blank that fits, else at the width. */
            size_t blank = line.text.rfind(' ');
            std::string rest;
            if (blank != std::string::npos && blank > 0) {
                rest = line.text.substr(blank + 1);
                line.text.erase(blank);
            }
            finish(false);
            line.text = rest;
            if (c == ' ' && line.text.empty())
                return;
        }
        line.text += c;
    };
    for (const char *p = text ? text : ""; *p;) {
        if (*p == '%') {
            bool line_break;
            std::string shown;
            size_t n = escape_length(p, &line_break, &shown);
            if (n) {
                if (line_break)
                    finish(true);
                for (char c : shown)
                    add(c);
                p += n;
                continue;
            }
        }
        if (*p == '\n') {
            finish(true);
            ++p;
            continue;
        }
        add(*p++);
    }
    if (!line.text.empty() || lines.empty())
        finish(false);
    return lines;
}

err_print_hook_fn err_print_hook_set(err_print_hook_fn fn)
{
    err_print_hook_fn old = message_state().err_hook;
    message_state().err_hook = fn;
    return old;
}

extern "C" int sm_err_print(const char *text, int line_end)
{
    if (err_print_hook_fn hook = message_state().err_hook)
        return hook(text, line_end);
    if (text && *text)
        os_write_stderr(text);
    if (line_end)
        os_write_stderr("\n");
    return 0;
}
