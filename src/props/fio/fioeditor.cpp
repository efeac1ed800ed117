/*
 * fioeditor.cpp - a field or array edited in the user's editor: written to
 * a temporary file, the editor run on it, the file read back.
 *
 * The editor runs as a program with its arguments, never through a shell:
 * the file name stays one argument whatever it holds.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "fiostate.h"
#include "korv/devops.h"
#include "korv/display.h"
#include "korv/fio.h"
#include "korv/foundation.h"
#include "korv/foundation/options.h"
#include "korv/foundation/termout.h"

namespace {
enum { DRIVER_ACTIVE = 1 };

/* The words of the editor command (double quotes keep blanks in a word),
   with "%s" replaced by the file name, or the name added as the last word. */
std::vector<std::string> editor_arguments(const std::string &command, const std::string &file)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < command.size()) {
        while (i < command.size() && (command[i] == ' ' || command[i] == '\t'))
            ++i;
        if (i == command.size())
            break;
        std::string word;
        bool quoted = false;
        for (; i < command.size() && (quoted || (command[i] != ' ' && command[i] != '\t')); ++i) {
            if (command[i] == '"')
                quoted = !quoted;
            else
                word.push_back(command[i]);
        }
        words.push_back(word);
    }
    bool placed = false;
    for (std::string &w : words) {
        size_t at = w.find("%s");
        if (!placed && at != std::string::npos) {
            w.replace(at, 2, file);
            placed = true;
        }
    }
    if (!placed)
        words.push_back(file);
    return words;
}

int editor_run(const std::vector<std::string> &words)
{
    std::vector<const char *> argv;
    for (const std::string &w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);
    device_driver_fn driver = term_out_state().driver;
    sm_leave();
    int answer = driver ? driver(DEV_RUN_PROGRAM, DRIVER_ACTIVE, argv.data()) : -1;
    sm_return();
    sm_rescreen();
    return answer;
}
} // namespace

extern "C" int sm_fio_editor(const char *field_name)
{
    fio_state().last_error = 0;
    const char *command = setup_value("SMEDITOR");
    if (!command || !*command)
        return fio_fail(SMFIO_NO_EDITOR);
    const char *temp = sm_tmpnam();
    if (!temp)
        return fio_fail(SMFIO_OPEN_ERROR);
    const std::string file(temp);
    int result = sm_fio_a2f(file.c_str(), field_name);
    if (result == 0) {
        editor_run(editor_arguments(command, file));
        result = sm_fio_f2a(file.c_str(), field_name);
    }
    std::remove(file.c_str());
    return result;
}
