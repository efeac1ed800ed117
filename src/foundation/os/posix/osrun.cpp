/*
 * osrun.cpp - running a program and waiting for it, without a shell.
 */
#include "osrun.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

int os_run_wait(const char *const *argv)
{
    if (!argv || !argv[0])
        return -1;
    pid_t pid;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char *const *>(argv), environ) != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    if (!WIFEXITED(status))
        return -1;
    /* posix_spawnp may report a missing program through the child. */
    return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
}
