/*
 * oslaunch.cpp - starting a program without waiting for it. The command line
 * is split into words here (blanks separate, double quotes group) and the
 * program is run directly, never through a shell.
 */
#include <cerrno>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "korv/foundation.h"
#include "osappfn.h"

extern char **environ;

namespace {
std::vector<std::string> split_words(const char *line)
{
    std::vector<std::string> words;
    const char *p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            return words;
        std::string word;
        bool quoted = false;
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
            if (*p == '"')
                quoted = !quoted;
            else if (*p == '\\' && p[1] == '"')
                word += *++p;
            else
                word += *p;
        }
        words.push_back(word);
    }
}
} // namespace

extern "C" int sm_launch(const char *command_line)
{
    if (!command_line)
        return -1;
    std::vector<std::string> words = split_words(command_line);
    if (words.empty())
        return -1;
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    /* An intermediate child starts the program and ends at once, so that the
     * program is not left as our zombie; its status tells whether it ran. */
    pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        pid_t pid;
        int rc = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
        ::_exit(rc == 0 ? 0 : 127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : -1;
}

/* The system keeps no association of documents with programs here. */
bool os_document_program(const char *, char *out, size_t size)
{
    if (size)
        out[0] = '\0';
    return false;
}
