/*
 * osterm.cpp - raw terminal modes with their restoration, input waits and
 * reads, the window size, and terminfo. The restoration on a signal runs
 * inside the handler, so it uses only tcsetattr and write on data prepared
 * when raw mode was set.
 */
#include "korv/foundation/osterm.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <curses.h>
#include <term.h>

#include "osrun.h"

namespace {
constexpr int IN_FD = 0, OUT_FD = 1;
constexpr size_t RESET_MAX = 256;
constexpr size_t KEPT_PARAMS = 32;
const int fatal_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int FATAL_COUNT = sizeof fatal_signals / sizeof fatal_signals[0];

/* Everything here is read by the signal handlers. */
struct TermOsState {
    volatile sig_atomic_t raw = 0;     /* raw mode is on */
    volatile sig_atomic_t resized = 0; /* the window-size signal came */
    struct termios saved {};           /* modes before raw mode */
    char reset[RESET_MAX] = {};        /* written when the terminal is given back */
    size_t reset_len = 0;
    bool handlers = false;             /* our handlers are installed */
    struct sigaction old[FATAL_COUNT] = {};
    struct sigaction old_winch {};
    // Stays set when the handlers are removed, since an atexit registration cannot be withdrawn; a
    // later raw mode then does not register the routine twice.
    bool atexit_done = false;
    bool setup = false;                /* a terminfo description is loaded */
    int utf8 = 0;
};

// The one state record that the handlers and the calls share. install_handlers reaches it before a
// handler is in place, so a handler finds it already built and does not run the first-use
// initialisation.
TermOsState &st()
{
    static TermOsState s;
    return s;
}

void give_back(bool with_text)
{
    TermOsState &s = st();
    if (!s.raw)
        return;
    // Cleared before the write, so a second signal or the exit routine coming after this point
    // finds nothing left to do and the reset text is not sent twice.
    s.raw = 0;
    if (with_text && s.reset_len) {
        ssize_t r = write(OUT_FD, s.reset, s.reset_len);
        (void)r;
    }
    // TCSAFLUSH waits until the output just written has gone out and discards unread input, so
    // keys typed in raw mode do not reach the next reader.
    tcsetattr(IN_FD, TCSAFLUSH, &s.saved);
}

void on_fatal(int sig)
{
    give_back(true);
    /* The default action then ends the process as the signal asked. */
    signal(sig, SIG_DFL);
    // The signal is blocked while its own handler runs, so this one stays pending and takes the
    // default action once on_fatal returns.
    raise(sig);
}

void on_winch(int) { st().resized = 1; }

void at_exit_restore() { give_back(true); }

void install_handlers()
{
    TermOsState &s = st();
    if (s.handlers)
        return;
    struct sigaction sa {};
    sa.sa_handler = on_fatal;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < FATAL_COUNT; ++i)
        sigaction(fatal_signals[i], &sa, &s.old[i]);
    struct sigaction wa {};
    wa.sa_handler = on_winch;
    sigemptyset(&wa.sa_mask);
    sigaction(SIGWINCH, &wa, &s.old_winch);
    if (!s.atexit_done) {
        std::atexit(at_exit_restore);
        s.atexit_done = true;
    }
    s.handlers = true;
}

void remove_handlers()
{
    TermOsState &s = st();
    if (!s.handlers)
        return;
    // Puts back the dispositions install_handlers found, not the defaults, so handlers set before
    // raw mode work again.
    for (int i = 0; i < FATAL_COUNT; ++i)
        sigaction(fatal_signals[i], &s.old[i], nullptr);
    sigaction(SIGWINCH, &s.old_winch, nullptr);
    s.handlers = false;
}
} // namespace

int os_term_setup(const char *terminal)
{
    TermOsState &s = st();
    std::setlocale(LC_CTYPE, "");
    const char *codeset = nl_langinfo(CODESET);
    s.utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    int err = 0;
    if (s.setup && cur_term) {
        del_curterm(cur_term);
        cur_term = nullptr;
    }
    // With an error pointer given, setupterm reports failure through its return value; with a null
    // one it would print a message and exit the process.
    s.setup = setupterm(terminal, OUT_FD, &err) == OK;
    return s.setup ? 0 : -1;
}

const char *os_term_cap(const char *name)
{
    if (!st().setup)
        return nullptr;
    char *v = tigetstr(name);
    // tigetstr answers -1 for a name that is not a string capability and null for one the terminal
    // lacks; callers see null for both.
    if (!v || v == reinterpret_cast<char *>(-1))
        return nullptr;
    return v;
}

namespace {
/* The strings cursor motions use ("\x1b[%i%p1%d;%p2%dH": text, %i, a
   parameter pushed and printed, %%) written here as tiparm writes them:
   a repaint asks for hundreds. False for anything else, which tiparm
   does. */
bool plain_param(const char *cap, const long *given, char *out, size_t size)
{
    // Works on a copy because %i changes the parameters and tiparm needs the originals if this
    // returns false. With 4 and 9, the cursor string above raises them to 5 and 10, %p1 pushes 5,
    // %d prints it, and the result is ESC [5;10H.
    long p[9];
    std::memcpy(p, given, sizeof p);
    long stack[4];
    int depth = 0;
    size_t n = 0;
    for (const char *c = cap; *c; ++c) {
        char piece[24];
        size_t length = 1;
        piece[0] = *c;
        if (*c == '%') {
            ++c;
            if (*c == '%') {
                piece[0] = '%';
            } else if (*c == 'i') {
                ++p[0];
                ++p[1];
                continue;
            } else if (*c == 'p' && c[1] >= '1' && c[1] <= '9') {
                if (depth == 4)
                    return false;
                stack[depth++] = p[*++c - '1'];
                continue;
            } else if (*c == 'd' && depth > 0) {
                auto [end, failed] = std::to_chars(piece, piece + sizeof piece, stack[--depth]);
                if (failed != std::errc())
                    return false;
                length = static_cast<size_t>(end - piece);
            } else {
                return false;
            }
        }
        // Keeps a byte for the closing null: a 64-byte buffer holds at most 63 characters, and a
        // longer result is left to tiparm.
        if (n + length >= size)
            return false;
        std::memcpy(out + n, piece, length);
        n += length;
    }
    out[n] = 0;
    return true;
}
} // namespace

// Tries plain_param first, then the kept results, then tiparm. The text returned can lie in
// storage that later calls reuse, so it must be written or copied before the next call. Values
// beyond nine are ignored and absent ones count as 0.
const char *os_term_param(const char *cap, const int *values, int count)
{
    if (!cap)
        return nullptr;
    long p[9] = {};
    for (int i = 0; i < count && i < 9; ++i)
        p[i] = values[i];
    static char plain[64];
    if (plain_param(cap, p, plain, sizeof plain))
        return plain;
    /* The attribute strings come back with the same few values over and
       over; those that keep no variables between calls are kept. */
    struct Kept {
        std::string cap;
        long p[9];
        std::string text;
    };
    static std::vector<Kept> kept;
    // %P stores a terminfo variable and %g reads one, and it can outlive the call, so equal
    // parameters need not give equal text.
    bool pure = !std::strstr(cap, "%P") && !std::strstr(cap, "%g");
    if (pure)
        for (const Kept &k : kept)
            if (k.cap == cap && std::memcmp(k.p, p, sizeof p) == 0)
                return k.text.c_str();
    const char *text = tiparm(cap, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
    if (!text || !pure)
        return text;
    // The entry added first goes first, however often it was used.
    if (kept.size() == KEPT_PARAMS)
        kept.erase(kept.begin());
    Kept k{cap, {}, text};
    std::memcpy(k.p, p, sizeof p);
    kept.push_back(std::move(k));
    return kept.back().text.c_str();
}

int os_term_utf8() { return st().utf8; }

// A call while raw mode is on only replaces the reset text, which is cut at 255 bytes. Returns -1,
// with the modes as they were, when input is not a terminal.
int os_term_raw(const char *reset_text)
{
    TermOsState &s = st();
    size_t n = reset_text ? std::strlen(reset_text) : 0;
    if (n >= RESET_MAX)
        n = RESET_MAX - 1;
    std::memcpy(s.reset, reset_text ? reset_text : "", n);
    s.reset_len = n;
    if (s.raw)
        return 0;
    struct termios t {};
    if (!isatty(IN_FD) || tcgetattr(IN_FD, &t) != 0)
        return -1;
    s.saved = t;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // Without ICANON input arrives without waiting for a line end, and without ISIG Ctrl-C is read
    // as byte 3 instead of raising SIGINT.
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // In place before the modes change, and taken out again if the change fails.
    install_handlers();
    if (tcsetattr(IN_FD, TCSAFLUSH, &t) != 0) {
        remove_handlers();
        return -1;
    }
    s.raw = 1;
    return 0;
}

// Unlike a fatal signal or process exit, this does not write the reset text; a caller that wants
// it sent must do so itself.
void os_term_restore()
{
    give_back(false);
    remove_handlers();
}

int os_term_is_raw() { return st().raw; }

int os_term_write(const char *bytes, size_t n)
{
    while (n > 0) {
        ssize_t w = write(OUT_FD, bytes, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        bytes += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

// A negative time waits without limit. A signal also ends the wait with 0, so a caller can then
// ask os_term_resized whether the window changed.
int os_term_wait(int ms)
{
    struct pollfd p {};
    p.fd = IN_FD;
    p.events = POLLIN;
    int r = poll(&p, 1, ms < 0 ? -1 : ms);
    return r > 0 ? 1 : 0;
}

int os_term_read(unsigned char *buffer, size_t n)
{
    if (!os_term_wait(0))
        return 0;
    ssize_t r = read(IN_FD, buffer, n);
    if (r < 0)
        return errno == EINTR || errno == EAGAIN ? 0 : -1;
    // Zero bytes after poll reported input means the input has ended, which callers must tell
    // apart from 0, nothing to read yet.
    return r == 0 ? -1 : static_cast<int>(r);
}

void os_term_drop_input() { tcflush(IN_FD, TCIFLUSH); }

void os_term_input_ended()
{
    raise(SIGHUP);
    /* A hang-up that was ignored or blocked still ends the process. */
    give_back(true);
    // _exit skips the atexit routines, so the terminal has to be given back before it. The status
    // is 129, the shell's form for death by SIGHUP.
    _exit(128 + SIGHUP);
}

int os_term_size(int *rows, int *cols)
{
    struct winsize w {};
    if (ioctl(OUT_FD, TIOCGWINSZ, &w) != 0 || w.ws_row == 0 || w.ws_col == 0)
        return -1;
    *rows = w.ws_row;
    *cols = w.ws_col;
    return 0;
}

int os_term_resized()
{
    if (!st().resized)
        return 0;
    // Reading the flag clears it, so several size changes between two calls are reported once.
    st().resized = 0;
    return 1;
}

void os_term_sleep(int ms)
{
    struct timespec t {};
    t.tv_sec = ms / 1000;
    t.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    // An interrupted nanosleep leaves the remaining time in t, so the next round sleeps only the
    // rest.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// Returns the command's exit status, or -1 when os_run_wait fails, a signal ended the shell, or
// the status was 127.
int os_term_shell(const char *command)
{
    const char *argv[] = {"/bin/sh", "-c", command ? command : "", nullptr};
    return os_run_wait(argv);
}

int os_term_program(const char *const *argv) { return argv && argv[0] ? os_run_wait(argv) : -1; }

// A single quote cannot stand inside single quotes, so each one closes the string, adds an escaped
// quote and reopens it: it's becomes 'it'\''s'. An empty value becomes ''.
void os_shell_quote(std::string &value)
{
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    value = quoted + "'";
}
