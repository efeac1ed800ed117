/*
 * pty_child.cpp - the pseudo-terminal child of the terminal tests.
 */
#include "pty_child.h"

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Together these allow about ten seconds of silence: 500 polls of 20 ms each.
enum { POLL_MS = 20, MAX_EMPTY_POLLS = 500 };
}

// The child is killed and then reaped, so no zombie is left. The test for a positive pid matters:
// kill with -1 would signal every process the test may reach.
PtyChild::~PtyChild()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        close(master_);
}

bool PtyChild::start(const std::function<void()> &body, int rows, int cols)
{
    struct winsize w {};
    w.ws_row = static_cast<unsigned short>(rows);
    w.ws_col = static_cast<unsigned short>(cols);
    pid_ = forkpty(&master_, nullptr, nullptr, &w);
    if (pid_ < 0)
        return false;
    if (pid_ == 0) {
        body();
        // Ends without running exit handlers or static destructors copied from the test process.
        // It does not flush stdio either, so a body that uses buffered output must flush it
        // itself.
        _exit(0);
    }
    return true;
}

// Searches all output since the start, so a marker that was already read matches at once. Empty
// polls add up over the whole call and are not reset when output arrives.
bool PtyChild::read_until(const std::string &marker)
{
    for (int empty = 0; out_.find(marker) == std::string::npos;) {
        struct pollfd p {};
        p.fd = master_;
        p.events = POLLIN;
        if (poll(&p, 1, POLL_MS) <= 0) {
            if (++empty > MAX_EMPTY_POLLS)
                return false;
            continue;
        }
        char buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        // Once the child's side is closed, Linux reports an error here and not end of file, so
        // both end the search.
        if (n <= 0)
            return false;
        out_.append(buf, static_cast<size_t>(n));
    }
    return true;
}

void PtyChild::send(const std::string &bytes)
{
    ssize_t n = write(master_, bytes.data(), bytes.size());
    (void)n;
}

bool PtyChild::cooked()
{
    struct termios t {};
    if (tcgetattr(master_, &t) != 0)
        return false;
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

void PtyChild::resize(int rows, int cols)
{
    struct winsize w {};
    w.ws_row = static_cast<unsigned short>(rows);
    w.ws_col = static_cast<unsigned short>(cols);
    // When the size changes, the kernel sends SIGWINCH to the terminal's foreground process group.
    ioctl(master_, TIOCSWINSZ, &w);
}

void PtyChild::signal(int sig) { kill(pid_, sig); }

// Takes only what is ready now: the zero timeout makes poll return at once when nothing is
// waiting.
void PtyChild::drain()
{
    struct pollfd p {};
    p.fd = master_;
    p.events = POLLIN;
    char buf[4096];
    ssize_t n;
    while (poll(&p, 1, 0) > 0 && (n = read(master_, buf, sizeof buf)) > 0)
        out_.append(buf, static_cast<size_t>(n));
}

// Polls for the child's end and reads its output in turn, because a child blocked on a full
// terminal would never exit. The limit counts rounds, including those that read output. On -1
// without a hang-up the pid is kept, so the destructor still kills and reaps the child.
int PtyChild::wait()
{
    int status = 0;
    bool hung_up = false;
    /* Output left in the terminal is read away so the child can end; once
       the terminal hangs up, the child has gone. */
    for (int i = 0; i < MAX_EMPTY_POLLS; ++i) {
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // Forgotten once reaped, since the system may give the number to another process that
            // the destructor would then kill.
            pid_ = -1;
            // The child may have written its last bytes between the previous read and its end.
            drain();
            return status;
        }
        struct pollfd p {};
        p.fd = master_;
        p.events = POLLIN;
        if (poll(&p, 1, POLL_MS) > 0) {
            char buf[4096];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) {
                hung_up = true;
                break;
            }
            out_.append(buf, static_cast<size_t>(n));
        }
    }
    // Only after a hang-up is a blocking wait used; running out of rounds returns -1 instead.
    if (!hung_up || waitpid(pid_, &status, 0) != pid_)
        return -1;
    pid_ = -1;
    return status;
}

void pty_say(const std::string &text)
{
    ssize_t n = write(1, text.data(), text.size());
    (void)n;
}
