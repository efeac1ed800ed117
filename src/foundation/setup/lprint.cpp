/*
 * lprint.cpp - handing a file to the print command of SMLPRINT.
 *
 * The setting is a command with one "%s" for the file name. Only that first
 * "%s" is replaced ("%%" still gives "%"), and the name goes in single-quoted,
 * so neither a file name nor a stray "%" in the setting can break the command
 * or run another.
 */
#include "korv/foundation/settings.h"

#include <cstdio>
#include <string>

#include "korv/emsg.h"
#include "osrun.h"
#include "korv/foundation/osterm.h"
#include "korv/foundation/termout.h"
#include "korv/messages.h"
#include "setupcodes.h"
#include "setupint.h"

namespace {
enum { SM_LPRINT = 32848, COMMAND_MAX = 255 };

void no_print_command(const char *file)
{
    const char *format = sm_msg_get(SM_LPRINT);
    std::string text = format ? format : "%s";
    size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, file);
    else
        text += std::string(" ") + file; /* the user must learn where the output is */
    sm_err_reset(text.c_str());
}
} // namespace

std::string print_command_text(const char *setting, const char *file)
{
    std::string command;
    bool named = false;
    for (const char *p = setting; *p; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            command += '%'; /* as the format would have written it */
            ++p;
        } else if (p[0] == '%' && p[1] == 's' && !named) {
            std::string name = file;
            os_shell_quote(name);
            command += name;
            named = true;
            ++p;
        } else {
            command += *p;
        }
    }
    return command;
}

int print_command_run(const char *file)
{
    const char *setting = soption_get(SO_LPRINT);
    if (!file || !setting || !*setting) {
        no_print_command(file ? file : "");
        return -1;
    }
    std::string command = print_command_text(setting, file);
    /* A longer command would be cut mid-name: refuse it and say where the
       output is instead. */
    if (command.size() > COMMAND_MAX) {
        no_print_command(file);
        return -1;
    }
    device_driver_fn driver = term_out_state().driver;
    if (!driver)
        return -1;
    return driver(DEV_RUN_COMMAND, 1, const_cast<char *>(command.c_str()));
}

std::vector<std::string> print_command_argv(const char *setting, const char *file)
{
    std::vector<std::string> argv;
    bool named = false;
    const char *p = setting;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string word;
        for (; *p && *p != ' ' && *p != '\t'; ++p) {
            if (p[0] == '%' && p[1] == '%') {
                word += '%';
                ++p;
            } else if (p[0] == '%' && p[1] == 's' && !named) {
                word += file;
                named = true;
                ++p;
            } else {
                word += *p;
            }
        }
        argv.push_back(word);
    }
    if (!named && !argv.empty())
        argv.push_back(file);
    return argv;
}

int print_command_program(const char *file)
{
    const char *setting = soption_get(SO_LPRINT);
    if (!file || !setting || !*setting)
        return -2;
    std::vector<std::string> words = print_command_argv(setting, file);
    if (words.empty())
        return -2;
    std::vector<const char *> argv;
    for (const std::string &w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);
    return os_run_wait(argv.data());
}
