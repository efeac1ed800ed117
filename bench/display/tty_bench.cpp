/*
 * tty_bench.cpp - bytes the terminal driver writes for common screen
 * changes, beside the same changes made through ncurses, both on a
 * pseudo-terminal; and the time a lone Esc takes from write to delivery.
 * A benchmark, not a test: it prints figures.
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <curses.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "korv/display/display.h"
#include "korv/display/paint.h"
#include "korv/display/ttydrv.h"
#include "korv/foundation/video.h"
#include "korv/model/modelstate.h"
#include "korv/termfiles.h"
#include "screen_builder.h"

namespace {
enum { STEPS = 6, FIELDS = 12, ARRAY_ROWS = 12 };
// The counts are matched to these names by position alone, so both children must take their steps
// in this order.
const char *const step_names[STEPS] = {"first paint", "one field", "cursor move", "no change", "scroll 1", "page"};

/* The child writes a marker after each step; the parent counts the bytes between. */
const char MARK = '\x01';

void mark()
{
    // Goes straight to descriptor 1, past any output buffer, so a step must flush its output first
    // or its bytes land in the next count.
    ssize_t n = write(1, &MARK, 1);
    (void)n;
}

std::string value(int i, int shift) { return "value" + std::to_string(i + shift); }

void engine_child()
{
    setenv("TERM", "xterm", 1);
    sm_n_vinit((std::string(KORV_TERMDIR) + "/xterm.vid").c_str());
    line_draw_init();
    tty_driver_install();
    display_device(DEV_PREPARE, 0, nullptr);
    display_init();
    display_device(DEV_OPEN, 0, nullptr);
    display_lines_reset();
    display_device(DEV_OUTPUT_FLUSH, 0, nullptr);
    // Ends the setup: measure drops the bytes that come before the first marker.
    mark();
    ScreenBuilder b(23, 80);
    std::vector<WIDGET_REC *> fields;
    for (int i = 0; i < FIELDS; ++i) {
        b.region(i % 6 * 2 + 1, i / 6 * 40 + 2, ("Label " + std::to_string(i)).c_str());
        fields.push_back(b.widget(i % 6 * 2 + 1, i / 6 * 40 + 12, 10));
    }
    WIDGET_REC *array = b.widget(10, 2, 20, nullptr, ARRAY_ROWS);
    SCREEN_REC *s = b.screen();
    s->origin_line = s->origin_column = 0;
    model().current_screen = s;
    // Blanks the text over its present length and copies at most that much, so the length stays
    // the same and longer text is cut; the text must be nul-terminated.
    auto put = [](FIELD_REC *e, const std::string &t) {
        std::memset(e->text, ' ', std::strlen(e->text));
        std::memcpy(e->text, t.data(), std::min(t.size(), std::strlen(e->text)));
        field_mark_changed(e);
    };
    for (int i = 0; i < FIELDS; ++i)
        put(&fields[i]->elements[0], value(i, 0));
    for (int i = 0; i < ARRAY_ROWS; ++i)
        put(&array->elements[i], "row " + std::to_string(i));
    s->cur_field = &fields[0]->elements[0];
    s->flags |= SF_FULL_REFRESH;
    auto flush = [] {
        sm_flush();
        display_device(DEV_OUTPUT_FLUSH, 0, nullptr);
        mark();
    };
    flush();
    put(&fields[3]->elements[0], "changed!!!");
    flush();
    s->cur_field = &fields[7]->elements[0];
    s->flags |= SF_CURSOR_MOVED;
    flush();
    // Nothing has been touched since the last flush: this is the "no change" step.
    flush();
    // Row i takes the text of row i + 1: "row 0" leaves at the top and "row 12" enters at the
    // bottom.
    for (int i = 0; i < ARRAY_ROWS; ++i)
        put(&array->elements[i], "row " + std::to_string(i + 1));
    flush();
    // The rows held 1 to 12 and now get 13 to 24, so every one of them changes.
    for (int i = 0; i < ARRAY_ROWS; ++i)
        put(&array->elements[i], "row " + std::to_string(i + 1 + ARRAY_ROWS));
    flush();
    model().current_screen = nullptr;
    // No marker follows, so the bytes of closing enter no count.
    display_device(DEV_CLOSE, 0, nullptr);
}

void curses_child()
{
    setenv("TERM", "xterm", 1);
    initscr();
    raw();
    noecho();
    // Sends the initial clearing of the screen ahead of the first marker, so that it is not
    // charged to the first paint.
    refresh();
    mark();
    for (int i = 0; i < FIELDS; ++i) {
        mvaddstr(i % 6 * 2 + 1, i / 6 * 40 + 2, ("Label " + std::to_string(i)).c_str());
        mvprintw(i % 6 * 2 + 1, i / 6 * 40 + 12, "%-10s", value(i, 0).c_str());
    }
    for (int i = 0; i < ARRAY_ROWS; ++i)
        mvprintw(10 + i, 2, "%-20s", ("row " + std::to_string(i)).c_str());
    // Printing leaves the cursor behind the last text; this puts it back on field 0, the cur_field
    // of engine_child.
    move(1, 12);
    refresh();
    mark();
    mvprintw(7, 12, "%-10s", "changed!!!");
    move(1, 12);
    refresh();
    mark();
    move(3, 52);
    refresh();
    mark();
    refresh();
    mark();
    // idlok is left off, so ncurses does not use the terminal's line insert and delete here but
    // rewrites changed cells.
    for (int i = 0; i < ARRAY_ROWS; ++i)
        mvprintw(10 + i, 2, "%-20s", ("row " + std::to_string(i + 1)).c_str());
    move(3, 52);
    refresh();
    mark();
    for (int i = 0; i < ARRAY_ROWS; ++i)
        mvprintw(10 + i, 2, "%-20s", ("row " + std::to_string(i + 1 + ARRAY_ROWS)).c_str());
    move(3, 52);
    refresh();
    mark();
    endwin();
}

/* Forks a child on a new 24x80 pseudo-terminal. */
pid_t pty_fork(int *master)
{
    struct winsize w {};
    w.ws_row = 24;
    w.ws_col = 80;
    return forkpty(master, nullptr, nullptr, &w);
}

/* Runs a child on a pty and answers the bytes written between markers. */
std::vector<size_t> measure(void (*body)())
{
    int master = -1;
    pid_t pid = pty_fork(&master);
    if (pid == 0) {
        body();
        _exit(0);
    }
    std::vector<size_t> counts;
    size_t since = 0;
    bool started = false;
    char buf[4096];
    for (;;) {
        struct pollfd p {master, POLLIN, 0};
        // Two seconds of silence end the measurement, as does a failing read, which is how Linux
        // reports that the child's side is closed.
        if (poll(&p, 1, 2000) <= 0)
            break;
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == MARK) {
                // The first marker only opens the count, so seven markers give six counts.
                if (started)
                    counts.push_back(since);
                started = true;
                since = 0;
            } else {
                ++since;
            }
        }
    }
    waitpid(pid, nullptr, 0);
    // Closed only after the child has ended, since closing the master hangs up the child's
    // terminal.
    close(master);
    return counts;
}

/* Time from writing a lone Esc to its delivery by the driver. */
double esc_latency_ms()
{
    int master = -1;
    pid_t pid = pty_fork(&master);
    if (pid == 0) {
        setenv("TERM", "xterm", 1);
        tty_driver_install();
        display_device(DEV_PREPARE, 0, nullptr);
        display_device(DEV_OPEN, 0, nullptr);
        mark();
        int key = display_device(DEV_READ_KEY, 0, nullptr);
        char k = static_cast<char>(key == 27 ? 'E' : '?');
        ssize_t n = write(1, &k, 1);
        (void)n;
        display_device(DEV_CLOSE, 0, nullptr);
        // Leaves without flushing stdio: the child holds a copy of any table text main has printed
        // but not yet flushed, which would otherwise come out here too.
        _exit(0);
    }
    char c = 0;
    // Waits until the driver is open, so that its start-up is not timed.
    while (read(master, &c, 1) == 1 && c != MARK) {
    }
    auto start = std::chrono::steady_clock::now();
    ssize_t n = write(master, "\x1b", 1);
    (void)n;
    while (read(master, &c, 1) == 1 && c != 'E' && c != '?') {
    }
    auto end = std::chrono::steady_clock::now();
    waitpid(pid, nullptr, 0);
    close(master);
    return std::chrono::duration<double, std::milli>(end - start).count();
}
} // namespace

int main()
{
    std::vector<size_t> ours = measure(engine_child), theirs = measure(curses_child);
    std::printf("%-12s %8s %8s\n", "change", "korv", "ncurses");
    // A side with fewer counts than STEPS prints 0 for the steps it lacks.
    for (int i = 0; i < STEPS; ++i)
        std::printf("%-12s %8zu %8zu\n", step_names[i], i < static_cast<int>(ours.size()) ? ours[i] : 0,
                    i < static_cast<int>(theirs.size()) ? theirs[i] : 0);
    std::printf("lone Esc delivered after %.2f ms\n", esc_latency_ms());
    return 0;
}
