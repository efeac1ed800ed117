#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "korv/display/display.h"
#include "korv/display/paint.h"
#include "korv/display/ttydrv.h"
#include "korv/foundation/options.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/termout.h"
#include "korv/foundation/video.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/termfiles.h"
#include "pty_child.h"
#include "screen_builder.h"

namespace {
/* In the child: the xterm description and the driver, terminal open. */
void open_terminal(const char *locale = "C", const char *terminal = "xterm")
{
    setenv("TERM", terminal, 1);
    setenv("LC_ALL", locale, 1);
    if (sm_n_vinit((std::string(KORV_TERMDIR) + "/" + terminal + ".vid").c_str()) != 0)
        _exit(3);
    line_draw_init();
    tty_driver_install();
    display_device(DEV_PREPARE, 0, nullptr);
    display_init();
    if (display_device(DEV_OPEN, 0, nullptr) != 0)
        _exit(4);
}

TEST(Tty, RawModeIsSetAndGivenBack)
{
    PtyChild child;
    ASSERT_TRUE(child.start([] {
        open_terminal();
        pty_say("READY");
        int key = display_device(DEV_READ_KEY, 0, nullptr);
        pty_say(std::string("GOT") + static_cast<char>(key));
        display_device(DEV_CLOSE, 0, nullptr);
        pty_say("DONE");
    }));
    ASSERT_TRUE(child.read_until("READY"));
    EXPECT_FALSE(child.cooked());
    child.send("x");
    ASSERT_TRUE(child.read_until("GOTx"));
    ASSERT_TRUE(child.read_until("DONE"));
    EXPECT_TRUE(child.cooked());
    int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

/* Where the terminal marks pastes, the driver has it mark them while the
   engine runs and says which bytes came in one. A paste stays text: a tab
   is a blank, a line break ends what is taken; what is dropped of it (after
   a line break, or when the engine says so) rings the bell once. A
   character the engine cannot hold is refused with the bell. */
TEST(Tty, PastedBytesAreMarkedAndKeptText)
{
    PtyChild child;
    ASSERT_TRUE(child.start([] {
        open_terminal("C.UTF-8");
        display_device(DEV_CONTROL, DC_INIT, nullptr);
        display_device(DEV_OUTPUT_FLUSH, 0, nullptr);
        pty_say("READY");
        std::string got;
        for (int key; (key = display_device(DEV_READ_KEY, 0, nullptr)) != 'q';) {
            got += static_cast<char>(key);
            got += display_device(DEV_PASTE, DEV_PASTE_ASK, nullptr) ? '+' : '-';
            if (key == '1')
                display_device(DEV_PASTE, DEV_PASTE_DROP, nullptr);
        }
        pty_say("GOT[" + got + "]");
        display_device(DEV_CONTROL, DC_RESET, nullptr);
        display_device(DEV_CLOSE, 0, nullptr);
        pty_say("DONE");
    }));
    ASSERT_TRUE(child.read_until("READY"));
    size_t ready = child.output().find("READY");
    EXPECT_NE(child.output().rfind("\x1b[?2004h", ready), std::string::npos) << "paste marking is not on";
    child.send("x\x1b[200~a\tb\r\nyz\x1b[201~");
    child.send("\xE6\xBC\xA2");
    child.send("\x1b[200~12345\x1b[20");
    child.send("1~w\x1b[200~ \x1b[201~q");
    ASSERT_TRUE(child.read_until("DONE"));
    const std::string &out = child.output();
    EXPECT_NE(out.find("GOT[x-a+ +b+1+w- +]"), std::string::npos) << out.substr(ready);
    size_t got = out.find("GOT[");
    ASSERT_NE(got, std::string::npos);
    std::string between = out.substr(ready, got - ready);
    EXPECT_EQ(std::count(between.begin(), between.end(), '\a'), 3) << "the bell for yz, the wide character, 2345";
    EXPECT_NE(out.find("\x1b[?2004l", got), std::string::npos) << "paste marking stayed on";
    EXPECT_EQ(child.wait() & 0x7f, 0);
}

/* A byte keeps the time it came from the terminal: two clicks sent together
   stay together however long the engine takes to get to the second. */
TEST(Tty, BytesReadTogetherKeepTheirArrivalTime)
{
    PtyChild child;
    ASSERT_TRUE(child.start([] {
        open_terminal();
        pty_say("READY");
        display_device(DEV_READ_KEY, 0, nullptr);
        uint32_t first = tty_key_arrival();
        usleep(300 * 1000);
        display_device(DEV_READ_KEY, 0, nullptr);
        uint32_t second = tty_key_arrival();
        uint32_t late = tick_count() - second;
        pty_say(std::string(first != 0 && first == second ? "SAME" : "DIFFERENT") + (late >= 300 ? " LATE" : " EARLY"));
        display_device(DEV_CLOSE, 0, nullptr);
        pty_say("DONE");
    }));
    ASSERT_TRUE(child.read_until("READY"));
    child.send("ab");
    ASSERT_TRUE(child.read_until("DONE"));
    EXPECT_NE(child.output().find("SAME LATE"), std::string::npos) << child.output();
    EXPECT_EQ(child.wait() & 0x7f, 0);
}

TEST(Tty, TerminalIsGivenBackOnTerminationAndCrashSignals)
{
    for (int sig : {SIGTERM, SIGSEGV}) {
        PtyChild child;
        ASSERT_TRUE(child.start([sig] {
            open_terminal();
            pty_say("READY");
            if (sig == SIGSEGV)
                raise(SIGSEGV);
            display_device(DEV_READ_KEY, 0, nullptr);
        }));
        ASSERT_TRUE(child.read_until("READY"));
        if (sig == SIGTERM) {
            EXPECT_FALSE(child.cooked());
            child.signal(SIGTERM);
        }
        int status = child.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " " << status;
        EXPECT_TRUE(child.cooked()) << sig;
        /* The reset string of the video file went out on the way. */
        EXPECT_NE(child.output().find("\x1b[?1049l"), std::string::npos) << sig;
    }
}

TEST(Tty, SmallScreenReachesTheTerminal)
{
    PtyChild child;
    ASSERT_TRUE(child.start([] {
        open_terminal();
        display_lines_reset();
        ScreenBuilder b(3, 12);
        SCREEN_REC *s = b.screen();
        b.region(1, 2, "Hello");
        s->origin_line = 4;
        s->origin_column = 10;
        s->cursor_line = 255;
        model().current_screen = s;
        window_state().display_top = s;
        s->flags |= SF_FULL_REFRESH;
        pty_say("START");
        sm_flush();
        display_device(DEV_OUTPUT_FLUSH, 0, nullptr);
        model().current_screen = nullptr;
        window_state().display_top = nullptr;
        display_device(DEV_CLOSE, 0, nullptr);
        pty_say("DONE");
    }));
    ASSERT_TRUE(child.read_until("DONE"));
    const std::string &out = child.output();
    size_t start = out.find("START");
    ASSERT_NE(start, std::string::npos);
    std::string painted = out.substr(start);
    /* Row 1 of the window: display line 5, column 10 (1-based 6 and 11);
       the blanks before the text are already blank after the clear. */
    EXPECT_NE(painted.find("\x1b[6;13HHello"), std::string::npos) << painted;
    EXPECT_EQ(child.wait() & 0x7f, 0);
}

/* After a key only what changed reaches the terminal: one character of a
   long field, not the field; a span that changed nothing sends nothing, and
   no cursor is hidden and shown around a small change. A control character
   in a field is never written as it stands. */
TEST(Tty, OnlyChangedCellsAreSent)
{
    PtyChild child;
    ASSERT_TRUE(child.start([] {
        open_terminal();
        display_lines_reset();
        ScreenBuilder b(4, 40);
        WIDGET_REC *w = b.widget(1, 2, 30, "name");
        SCREEN_REC *s = b.screen();
        s->origin_line = s->origin_column = 0;
        s->cursor_line = 255;
        model().current_screen = s;
        window_state().display_top = s;
        FIELD_REC *e = &w->elements[0];
        std::memcpy(e->text, "abcdefghijklmnopqrstuvwxyz0123", 30);
        s->flags |= SF_FULL_REFRESH;
        sm_flush();
        display_device(DEV_WAIT_KEY, 0, nullptr);
        pty_say("<ONE>");
        e->text[0] = 'Z';
        field_mark_changed(e);
        sm_flush();
        display_device(DEV_WAIT_KEY, 0, nullptr);
        pty_say("<SAME>");
        field_mark_changed(e);
        sm_flush();
        display_device(DEV_WAIT_KEY, 0, nullptr);
        pty_say("<CONTROL>");
        e->text[5] = '\x1b';
        e->text[6] = '\x07';
        field_mark_changed(e);
        sm_flush();
        display_device(DEV_WAIT_KEY, 0, nullptr);
        pty_say("<END>");
        model().current_screen = nullptr;
        window_state().display_top = nullptr;
        display_device(DEV_CLOSE, 0, nullptr);
    }));
    ASSERT_TRUE(child.read_until("<END>"));
    const std::string &out = child.output();
    auto between = [&](const std::string &a, const std::string &b) {
        size_t from = out.find(a), to = out.find(b);
        return from == std::string::npos || to == std::string::npos ? std::string("?") : out.substr(from + a.size(), to - from - a.size());
    };
    std::string one = between("<ONE>", "<SAME>");
    EXPECT_NE(one.find('Z'), std::string::npos) << one;
    EXPECT_EQ(one.find("bcdef"), std::string::npos) << one;
    EXPECT_EQ(one.find("\x1b[?25l"), std::string::npos) << "no cursor hidden for one cell: " << one;
    EXPECT_LE(one.size(), 20u) << one;
    std::string same = between("<SAME>", "<CONTROL>");
    EXPECT_EQ(same.find_first_not_of("\r\n"), std::string::npos) << "an unchanged span sends nothing: " << same;
    std::string control = between("<CONTROL>", "<END>");
    EXPECT_EQ(control.find('\x07'), std::string::npos) << control;
    EXPECT_NE(control.find("??"), std::string::npos) << control;
    child.wait();
}

/* A bordered window drawn on a terminal of the given kind and locale: what
   the terminal was sent for its top line. */
std::string bordered_window_top(const char *terminal, const char *locale)
{
    PtyChild child;
    bool started = child.start([terminal, locale] {
        open_terminal(locale, terminal);
        display_lines_reset();
        ScreenBuilder b(3, 10);
        SCREEN_REC *s = b.screen();
        s->border_style = BORDER_ON;
        s->origin_line = s->origin_column = 0;
        s->cursor_line = 255;
        model().current_screen = s;
        window_state().display_top = s;
        pty_say("<TOP>");
        s->flags |= SF_FULL_REFRESH;
        sm_flush();
        display_device(DEV_OUTPUT_FLUSH, 0, nullptr);
        pty_say("<END>");
        model().current_screen = nullptr;
        window_state().display_top = nullptr;
        display_device(DEV_CLOSE, 0, nullptr);
    });
    if (!started || !child.read_until("<END>"))
        return "?";
    const std::string &out = child.output();
    size_t from = out.find("<TOP>"), to = out.find("<END>");
    child.wait();
    return from == std::string::npos || to == std::string::npos ? "?" : out.substr(from + 5, to - from - 5);
}

/* Where the terminal draws lines, a window's border is drawn in them: in
   its alternate character set, each piece the terminal's own character
   for it (the CP437 box characters of "ansi"), or as line characters on a
   UTF-8 terminal. */
TEST(Tty, BordersAreDrawnInTheTerminalsLineCharacters)
{
    struct Case {
        const char *terminal, *locale, *switch_to_lines, *corner_and_line;
    } cases[] = {
        {"xterm", "C", "\x1b(0", "lq"},
        {"ansi", "C", "11m", "\xda\xc4\xc4\xc4"},
        {"xterm", "C.UTF-8", "", "\u250c\u2500\u2500\u2500"},
    };
    for (const Case &c : cases) {
        std::string top = bordered_window_top(c.terminal, c.locale);
        size_t line = top.find(c.corner_and_line);
        EXPECT_NE(line, std::string::npos) << c.terminal << " " << c.locale << ": " << top;
        EXPECT_LT(top.find(c.switch_to_lines), line) << c.terminal << " " << c.locale << ": " << top;
        EXPECT_EQ(top.find("+--"), std::string::npos) << c.terminal << " " << c.locale << ": " << top;
    }
}

/* What the terminal of the given kind is sent for each change of the
   attribute vector, from the first to the next. */
std::vector<std::string> attribute_changes(const char *terminal, const std::vector<std::vector<int>> &modes)
{
    enum { FOREGROUND = 9, BACKGROUND = 10 };
    PtyChild child;
    bool started = child.start([terminal, modes] {
        open_terminal("C", terminal);
        for (size_t k = 0; k < modes.size(); ++k) {
            int32_t v[ATTR_VECTOR_SLOTS] = {};
            v[FOREGROUND] = 7;
            v[BACKGROUND] = 0;
            for (int slot : modes[k])
                v[slot] = 1;
            display_device(DEV_CONTROL, DC_ATTR, v);
            display_device(DEV_OUTPUT_FLUSH, 0, nullptr);
            pty_say("<" + std::to_string(k) + ">");
        }
        display_device(DEV_CLOSE, 0, nullptr);
    });
    std::vector<std::string> sent;
    if (!started || !child.read_until("<" + std::to_string(modes.size() - 1) + ">"))
        return sent;
    const std::string &out = child.output();
    for (size_t k = 1; k < modes.size(); ++k) {
        std::string a = "<" + std::to_string(k - 1) + ">", b = "<" + std::to_string(k) + ">";
        size_t from = out.find(a) + a.size(), to = out.find(b);
        std::string t = out.substr(from, to - from);
        t.erase(0, t.find_first_not_of("\r\n"));
        sent.push_back(t);
    }
    child.wait();
    return sent;
}

std::string printable(std::string t)
{
    for (char &c : t)
        if (c == '\x1b')
            c = 'E';
    return t;
}

/* A mode turned on or off by a string of its own sends only that string:
   not the whole mode string, and not the colours again, which it would
   reset. Where a mode has no "off" string of its own, or its "off" string
   resets everything (vt100), or also ends a mode that stays (standout that
   is reverse), turning it off takes the mode string and the colours. */
TEST(Tty, AModeChangedByItsOwnStringKeepsTheColours)
{
    enum { STANDOUT = 0, UNDERLINE = 1, REVERSE = 2, BOLD = 5, ALTCHAR = 8 };
    const char *const mode_string_and_colours = "\x1b[0m\x1b[37m\x1b[40m";
    struct Case {
        const char *terminal;
        std::vector<int> from, to;
        const char *sent;
        bool whole; /* what is sent is exactly that, else it contains it */
    } cases[] = {
        {"xterm", {}, {UNDERLINE}, "\x1b[4m", true},
        {"xterm", {UNDERLINE}, {}, "\x1b[24m", true},
        {"xterm", {ALTCHAR}, {UNDERLINE}, "\x1b(B\x1b[4m", true},
        {"xterm", {UNDERLINE}, {ALTCHAR}, "\x1b[24m\x1b(0", true},
        {"xterm", {STANDOUT}, {}, "\x1b[27m", true},
        {"xterm", {STANDOUT, REVERSE}, {REVERSE}, "\x1b[0;7m\x1b[37m\x1b[40m", false},
        {"xterm", {BOLD}, {}, mode_string_and_colours, false},
        {"vt100", {UNDERLINE, BOLD}, {BOLD}, "\x1b[0;1m", false},
    };
    for (const Case &c : cases) {
        std::vector<std::string> sent = attribute_changes(c.terminal, {{}, c.from, c.to});
        ASSERT_EQ(sent.size(), 2u) << c.terminal;
        if (c.whole)
            EXPECT_EQ(sent[1], c.sent) << c.terminal << ": " << printable(sent[1]);
        else
            EXPECT_NE(sent[1].find(c.sent), std::string::npos) << c.terminal << ": " << printable(sent[1]);
    }
}

/* A run of one printable character goes as the terminal's repeat where it
   has one and that is shorter; a run too short for it, a terminal without
   it, and a character of several bytes are written out. */
TEST(Tty, ARunOfOneCharacterIsSentAsARepeat)
{
    struct Case {
        const char *terminal, *locale;
        int length;
        const char *sent;
    } cases[] = {
        {"xterm", "C", 30, "x\x1b[29b"},
        {"xterm", "C", 3, "xxx"},
        {"screen", "C", 30, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"xterm", "C.UTF-8", 8, "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"},
    };
    for (const Case &c : cases) {
        PtyChild child;
        ASSERT_TRUE(child.start([c] {
            open_terminal(c.locale, c.terminal);
            display_lines_reset();
            ScreenBuilder b(2, 40);
            WIDGET_REC *w = b.widget(0, 0, c.length, "run");
            SCREEN_REC *s = b.screen();
            s->origin_line = s->origin_column = 0;
            s->cursor_line = 255;
            model().current_screen = s;
            window_state().display_top = s;
            std::memset(w->elements[0].text, std::string(c.locale) == "C" ? 'x' : '\xe9', static_cast<size_t>(c.length));
            s->flags |= SF_FULL_REFRESH;
            sm_flush();
            display_device(DEV_OUTPUT_FLUSH, 0, nullptr);
            pty_say("<END>");
            model().current_screen = nullptr;
            window_state().display_top = nullptr;
            display_device(DEV_CLOSE, 0, nullptr);
        }));
        ASSERT_TRUE(child.read_until("<END>"));
        std::string out = child.output().substr(0, child.output().find("<END>"));
        EXPECT_NE(out.find(c.sent), std::string::npos) << c.terminal << " " << c.length << ": " << printable(out);
        EXPECT_EQ(out.find(std::string(c.sent) + "x"), std::string::npos) << "the run goes once: " << printable(out);
        child.wait();
    }
}

/* Input that has ended (a closed terminal, input from an empty file) ends
   the engine as a hang-up does, instead of reading nothing for ever. */
TEST(Tty, EndOfInputEndsTheProcessAsAHangUp)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        tty_driver_install();
        display_device(DEV_READ_KEY, 0, nullptr);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
}

TEST(Tty, WindowSizeChangeResizesTheDisplay)
{
    PtyChild child;
    ASSERT_TRUE(child.start([] {
        open_terminal();
        pty_say("READY");
        int lines = 0;
        for (int tries = 0; tries < 20 && lines != 30; ++tries) {
            display_device(DEV_WAIT_KEY, 5, nullptr);
            lines = display_lines();
        }
        pty_say("L" + std::to_string(display_lines()) + "C" + std::to_string(display_columns()) + ".");
        display_device(DEV_CLOSE, 0, nullptr);
    }));
    ASSERT_TRUE(child.read_until("READY"));
    child.resize(30, 100);
    ASSERT_TRUE(child.read_until("L30C100."));
    child.wait();
}
/* The video file's size is only a default: the display starts at the
   terminal's own size, and a terminal of the video file's size stays. */
TEST(Tty, DisplayStartsAtTheTerminalsSize)
{
    struct Size {
        int lines, columns;
    };
    for (Size size : {Size{43, 132}, Size{15, 60}, Size{24, 80}}) {
        PtyChild child;
        ASSERT_TRUE(child.start(
            [] {
                open_terminal();
                pty_say("L" + std::to_string(display_lines()) + "C" + std::to_string(display_columns()) + ".");
                display_device(DEV_CLOSE, 0, nullptr);
            },
            size.lines, size.columns));
        std::string want = "L" + std::to_string(size.lines) + "C" + std::to_string(size.columns) + ".";
        EXPECT_TRUE(child.read_until(want)) << want << " in " << child.output();
        child.wait();
    }
}
} // namespace
