/*
 * engine_bench.cpp - the order-entry example as a user meets it: the real
 * engine on a pseudo-terminal beside a small ncurses program that draws the
 * same screen (read from the same screen description, below the same menu
 * bar, with the same attributes: underlined fields, a light bar with bold
 * mnemonics) and answers the same keys the same way, the Customer
 * pull-down included. For each step it counts the bytes each side writes and
 * times the first paint and a lone Esc; it also reports peak memory. Runs
 * alternate between the two sides and the medians are printed. A benchmark,
 * not a test: it asserts nothing.
 *
 *   term_engine_bench [engine build dir] [rounds]
 *
 * The engine build dir holds src/main/korv, generated/ and
 * examples/orders/orders.lib (the Release build that run.sh makes is what a
 * user runs). Started with --peer <screen description>, the program is the
 * ncurses side.
 */
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <curses.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;
enum { LINES_ = 24, COLUMNS_ = 80, QUIET_MS = 300, START_LIMIT_MS = 20000 };

/* The steps, each a key (or keys) written at once; what is counted is what
   the last key of a step brings. */
struct Step {
    const char *name;
    std::vector<std::string> before; /* keys sent first, output not counted */
    std::string key;
};
const std::vector<Step> steps = {
    {"one typed character", {}, "4"},
    {"Tab to another field", {}, "\t"},
    {"a key that changes nothing", {}, "\x1b[24~"},
    {"one-row scroll", {"\t", "\t", "\t", "1", "\r", "2", "\r", "3", "\r", "4", "\r", "5"}, "\r"},
    {"one-page scroll", {"6", "\r", "7", "\r", "8", "\r", "9", "\r", "10"}, "\x1b[5~"},
    /* F10 stands on the bar's system item; Right goes on to Customer. */
    {"open a pull-down", {"\x1b[21~", "\x1bOC"}, "\x1bOB"},
    {"close the pull-down", {}, "\x1b[21~"},
};

/* The menu bar and the Customer pull-down the engine shows for the example. */
const std::vector<std::string> bar_items = {"==", "Customer", "Reports", "Database"};
const char *const bar_help = "Help";
const std::vector<std::string> pull_down = {"New", "Find", "Save", "Export...", "Tags...", "Order book", "----------",
                                            "Exit"};
/* The colours the engine gives the bar: dark letters on a light bar, each
   item's mnemonic bold. */
enum { BAR_PAIR = 1, MNEMONIC_PAIR = 2 };

/* ---------------- the ncurses side ---------------- */

struct PeerField {
    int row, column, length, elements;
    bool digits, button, underlined;
    std::string text;
};

struct Peer {
    WINDOW *menu = nullptr; /* the open pull-down */
    bool on_bar = false;    /* the cursor is on the bar */
    int bar_item = 0;       /* 0 the system item, 1 Customer */
    std::vector<PeerField> fields;
    std::vector<std::vector<std::string>> values; /* per field, per occurrence (50 for arrays) */
    int current = 0, occurrence = 0, offset = 0, position = 0;
    std::vector<int> array_fields;

    void draw_value(int f, int occ)
    {
        const PeerField &pf = fields[f];
        int shown = occ - (pf.elements > 1 ? offset : 0);
        if (shown < 0 || shown >= pf.elements)
            return;
        std::string v = values[f][occ];
        v.resize(static_cast<size_t>(pf.length), ' ');
        attrset(pf.underlined ? A_UNDERLINE : A_NORMAL);
        mvaddstr(pf.row + shown, pf.column, v.c_str());
        attrset(A_NORMAL);
    }
    void menu_key()
    {
        if (menu) {
            delwin(menu);
            menu = nullptr;
            touchwin(stdscr);
            on_bar = false;
        } else {
            on_bar = !on_bar;
            bar_item = 0;
        }
    }
    void menu_open()
    {
        menu = newwin(static_cast<int>(pull_down.size()) + 2, 14, 1, 4);
        wbkgd(menu, COLOR_PAIR(BAR_PAIR));
        box(menu, 0, 0);
        for (size_t i = 0; i < pull_down.size(); ++i)
            mvwaddstr(menu, static_cast<int>(i) + 1, 2, pull_down[i].c_str());
        wmove(menu, 1, 2);
        wnoutrefresh(stdscr);
        wrefresh(menu);
    }
    void place()
    {
        if (on_bar) {
            move(0, menu ? 5 : bar_item ? 4 : 0);
            return;
        }
        const PeerField &pf = fields[current];
        int shown = pf.elements > 1 ? occurrence - offset : 0;
        move(pf.row + shown, pf.column + position);
    }
    void status(const std::string &text)
    {
        move(LINES_ - 1, 0);
        clrtoeol();
        mvaddstr(LINES_ - 1, 0, text.c_str());
    }
    void scroll_to(int new_offset)
    {
        new_offset = std::clamp(new_offset, 0, 50 - 5);
        if (new_offset == offset)
            return;
        offset = new_offset;
        for (int f : array_fields)
            for (int k = 0; k < fields[f].elements; ++k)
                draw_value(f, offset + k);
    }
    /* Tab: down the column of an array, then the next field. */
    void next()
    {
        const PeerField &pf = fields[current];
        if (current == 0 && !values[0][0].empty())
            status("New customer " + values[0][0]);
        position = 0;
        if (pf.elements > 1 && occurrence - offset < pf.elements - 1) {
            ++occurrence;
            return;
        }
        occurrence = 0;
        scroll_to(0);
        current = (current + 1) % static_cast<int>(fields.size());
    }
    void down()
    {
        const PeerField &pf = fields[current];
        if (pf.elements <= 1)
            return;
        position = 0;
        if (occurrence + 1 >= 50)
            return;
        ++occurrence;
        if (occurrence - offset >= pf.elements)
            scroll_to(occurrence - pf.elements + 1);
    }
    void page(int direction)
    {
        const PeerField &pf = fields[current];
        if (pf.elements <= 1)
            return;
        int row = occurrence - offset;
        scroll_to(offset + direction * pf.elements);
        occurrence = offset + row;
    }
    void type(int c)
    {
        PeerField &pf = fields[current];
        if (pf.button || position >= pf.length || (pf.digits && (c < '0' || c > '9'))) {
            beep();
            return;
        }
        std::string &v = values[current][occurrence];
        if (static_cast<int>(v.size()) <= position)
            v.resize(static_cast<size_t>(position), ' ');
        if (static_cast<int>(v.size()) == position)
            v += static_cast<char>(c);
        else
            v[static_cast<size_t>(position)] = static_cast<char>(c);
        ++position;
        draw_value(current, occurrence);
    }
};

int peer_main(const char *description)
{
    std::ifstream in(description);
    nlohmann::json screen = nlohmann::json::parse(in);
    set_escdelay(25);
    initscr();
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    start_color();
    use_default_colors();
    init_pair(BAR_PAIR, COLOR_BLACK, COLOR_WHITE);
    init_pair(MNEMONIC_PAIR, COLOR_WHITE, COLOR_WHITE);
    Peer p;
    attrset(COLOR_PAIR(BAR_PAIR));
    mvhline(0, 0, ' ', COLUMNS_);
    auto bar_item = [](int column, const std::string &label) {
        attrset(COLOR_PAIR(MNEMONIC_PAIR) | A_BOLD);
        mvaddch(0, column, static_cast<unsigned char>(label[0]));
        attrset(COLOR_PAIR(BAR_PAIR));
        addstr(label.c_str() + 1);
    };
    int column = 0;
    for (const std::string &item : bar_items) {
        bar_item(column, item);
        column += static_cast<int>(item.size()) + 2;
    }
    bar_item(COLUMNS_ - static_cast<int>(std::strlen(bar_help)), bar_help);
    attrset(A_NORMAL);
    for (const auto &b : screen.value("boxes", nlohmann::json::array())) {
        int top = 1 + b["top"].get<int>(), left = b["left"], bottom = 1 + b["bottom"].get<int>(), right = b["right"];
        mvaddch(top, left, ACS_ULCORNER);
        mvhline(top, left + 1, ACS_HLINE, right - left - 1);
        mvaddch(top, right, ACS_URCORNER);
        mvvline(top + 1, left, ACS_VLINE, bottom - top - 1);
        mvvline(top + 1, right, ACS_VLINE, bottom - top - 1);
        mvaddch(bottom, left, ACS_LLCORNER);
        mvhline(bottom, left + 1, ACS_HLINE, right - left - 1);
        mvaddch(bottom, right, ACS_LRCORNER);
    }
    for (const auto &r : screen.value("regions", nlohmann::json::array()))
        mvaddstr(1 + r["row"].get<int>(), r["column"], r["text"].get<std::string>().c_str());
    for (const auto &w : screen["widgets"]) {
        bool underlined = false;
        for (const auto &a : w.value("attribute", nlohmann::json::array()))
            underlined = underlined || a.get<std::string>() == "UNDERLN";
        PeerField f{1 + w["row"].get<int>(), w["column"], w["length"], w.value("elements", 1), w.value("digits", false),
                    w.value("type", std::string()) == "button", underlined, w.value("text", std::string())};
        if (f.button)
            mvaddstr(f.row, f.column, f.text.c_str());
        p.values.emplace_back(f.elements > 1 ? 50 : 1);
        if (f.elements > 1)
            p.array_fields.push_back(static_cast<int>(p.fields.size()));
        p.fields.push_back(f);
        for (int k = 0; k < f.elements; ++k)
            p.draw_value(static_cast<int>(p.fields.size()) - 1, k);
    }
    p.place();
    refresh();
    for (;;) {
        int c = getch();
        if (c == 27 || c == ERR)
            break;
        if (c == KEY_F(10))
            p.menu_key();
        else if (p.on_bar && c == KEY_RIGHT && !p.menu)
            p.bar_item = 1;
        else if (p.on_bar && c == KEY_DOWN && !p.menu)
            p.menu_open();
        else if (p.on_bar)
            ;
        else if (c == '\t')
            p.next();
        else if (c == KEY_DOWN || c == '\r')
            p.down();
        else if (c == KEY_NPAGE)
            p.page(1);
        else if (c == KEY_PPAGE)
            p.page(-1);
        else if (c >= ' ' && c < 127)
            p.type(c);
        p.place();
        if (p.menu)
            wrefresh(p.menu);
        else
            refresh();
    }
    endwin();
    return 0;
}

/* ---------------- the driver ---------------- */

struct Run {
    std::vector<size_t> bytes;  /* first paint, then one per step */
    double start_ms = 0;        /* start to the last byte of the first screen */
    double esc_ms = 0;          /* lone Esc to the first byte of the answer */
    long peak_kb = 0;           /* peak resident memory */
};

double since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

/* With KORV_BENCH_SHOW set, what each step writes is shown on stderr. */
void show(const char *buf, ssize_t n)
{
    static const bool on = std::getenv("KORV_BENCH_SHOW") != nullptr;
    if (!on)
        return;
    for (ssize_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(buf[i]);
        if (c == 27)
            std::fputs("\\e", stderr);
        else if (c < 32 || c >= 127)
            std::fprintf(stderr, "\\x%02x", c);
        else
            std::fputc(c, stderr);
    }
}

/* Reads until the child is quiet; answers the bytes and the time of the last. */
size_t drain(int fd, Clock::time_point from, double *last_ms, int quiet_ms = QUIET_MS)
{
    size_t n = 0;
    char buf[8192];
    for (;;) {
        struct pollfd p {fd, POLLIN, 0};
        if (poll(&p, 1, quiet_ms) <= 0) {
            if (std::getenv("KORV_BENCH_SHOW"))
                std::fputs("\n--\n", stderr);
            return n;
        }
        ssize_t r = read(fd, buf, sizeof buf);
        if (r <= 0)
            return n;
        show(buf, r);
        n += static_cast<size_t>(r);
        if (last_ms)
            *last_ms = since(from);
    }
}

void send(int fd, const std::string &keys)
{
    ssize_t n = write(fd, keys.data(), keys.size());
    (void)n;
}

Run measure(const std::vector<std::string> &argv, const std::vector<std::string> &env)
{
    Run run;
    struct winsize w {};
    w.ws_row = LINES_;
    w.ws_col = COLUMNS_;
    int master = -1;
    Clock::time_point start = Clock::now();
    pid_t pid = forkpty(&master, nullptr, nullptr, &w);
    if (pid == 0) {
        std::vector<char *> args, vars;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string &e : env)
            vars.push_back(const_cast<char *>(e.c_str()));
        vars.push_back(nullptr);
        execve(args[0], args.data(), vars.data());
        _exit(127);
    }
    /* The first screen: everything until the child is quiet. */
    double last = 0;
    {
        struct pollfd p {master, POLLIN, 0};
        poll(&p, 1, START_LIMIT_MS);
    }
    run.bytes.push_back(drain(master, start, &last));
    run.start_ms = last;
    for (const Step &s : steps) {
        for (const std::string &k : s.before) {
            send(master, k);
            drain(master, Clock::now(), nullptr);
        }
        send(master, s.key);
        run.bytes.push_back(drain(master, Clock::now(), nullptr));
    }
    /* A lone Esc: the time to the first byte of the answer. */
    Clock::time_point esc = Clock::now();
    send(master, "\x1b");
    struct pollfd p {master, POLLIN, 0};
    if (poll(&p, 1, 5000) > 0)
        run.esc_ms = since(esc);
    drain(master, esc, nullptr);
    /* Whatever it asks, it ends on a hang-up. */
    close(master);
    struct rusage usage {};
    int status = 0;
    if (wait4(pid, &status, WNOHANG, &usage) == 0) {
        kill(pid, SIGHUP);
        wait4(pid, &status, 0, &usage);
    }
    run.peak_kb = usage.ru_maxrss;
    return run;
}

template <typename T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? T{} : v[v.size() / 2];
}

std::string ratio(double ours, double theirs)
{
    if (theirs <= 0)
        return ours <= 0 ? "1.00" : "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", ours / theirs);
    return b;
}
} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--peer") == 0)
        return peer_main(argv[2]);
    std::string build = argc > 1 ? argv[1] : KORV_BUILD_DIR;
    /* The engine runs in a work directory of its own. */
    if (char *full = realpath(build.c_str(), nullptr)) {
        build = full;
        std::free(full);
    }
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::string korv = build + "/src/main/korv", generated = build + "/generated",
                library = build + "/examples/orders/orders.lib";
    struct stat st {};
    if (stat(korv.c_str(), &st) != 0 || stat(library.c_str(), &st) != 0) {
        std::fprintf(stderr, "no engine or example library under %s\n", build.c_str());
        return 1;
    }
    char work_template[] = "/tmp/korv-term-bench.XXXXXX";
    std::string work = mkdtemp(work_template);
    std::vector<std::string> engine_env = {
        "TERM=xterm", "PATH=/usr/bin:/bin", "SMBASE=" + work, "SMPATH=" + generated,
        "SMMSGS=" + generated + "/msgfile.bin", "SMTERM=xterm", "SMVIDEO=" + generated + "/terminals/xterm.vid",
        "SMKEY=" + generated + "/terminals/xterm.key", "SMFLIBS=" + library};
    std::vector<std::string> peer_env = {"TERM=xterm", "PATH=/usr/bin:/bin"};
    std::string self = "/proc/self/exe";
    char path[4096];
    ssize_t len = readlink(self.c_str(), path, sizeof path - 1);
    self = len > 0 ? std::string(path, static_cast<size_t>(len)) : argv[0];

    /* The engine makes its database on the first run: one run to warm up,
       in its work directory. */
    if (chdir(work.c_str()) != 0) {
        std::filesystem::remove_all(work);
        return 1;
    }
    measure({korv}, engine_env);
    std::vector<Run> ours, theirs;
    for (int i = 0; i < rounds; ++i) {
        unlink((work + "/orders.db-journal").c_str());
        ours.push_back(measure({korv}, engine_env));
        theirs.push_back(measure({self, "--peer", KORV_ORDERS_SCREEN}, peer_env));
    }

    std::printf("The order-entry example on a %dx%d pseudo-terminal (TERM=xterm), %d alternating runs, medians\n",
                COLUMNS_, LINES_, rounds);
    std::printf("engine: %s\n\n", korv.c_str());
    std::printf("%-28s %10s %10s %8s\n", "bytes written", "korv", "ncurses", "ratio");
    std::vector<const char *> names = {"first paint"};
    for (const Step &s : steps)
        names.push_back(s.name);
    for (size_t i = 0; i < names.size(); ++i) {
        std::vector<size_t> a, b;
        for (const Run &r : ours)
            a.push_back(i < r.bytes.size() ? r.bytes[i] : 0);
        for (const Run &r : theirs)
            b.push_back(i < r.bytes.size() ? r.bytes[i] : 0);
        size_t ma = median(a), mb = median(b);
        std::printf("%-28s %10zu %10zu %8s\n", names[i], ma, mb,
                    ratio(static_cast<double>(ma), static_cast<double>(mb)).c_str());
    }
    auto col = [](const std::vector<Run> &runs, auto get) {
        std::vector<double> v;
        for (const Run &r : runs)
            v.push_back(get(r));
        return median(v);
    };
    double s1 = col(ours, [](const Run &r) { return r.start_ms; }),
           s2 = col(theirs, [](const Run &r) { return r.start_ms; });
    double e1 = col(ours, [](const Run &r) { return r.esc_ms; }), e2 = col(theirs, [](const Run &r) { return r.esc_ms; });
    double m1 = col(ours, [](const Run &r) { return static_cast<double>(r.peak_kb); }),
           m2 = col(theirs, [](const Run &r) { return static_cast<double>(r.peak_kb); });
    std::printf("\n%-28s %10s %10s %8s\n", "time and memory", "korv", "ncurses", "ratio");
    std::printf("%-28s %10.1f %10.1f %8s\n", "start-up to first screen ms", s1, s2, ratio(s1, s2).c_str());
    std::printf("%-28s %10.1f %10.1f %8s\n", "lone Esc answered after ms", e1, e2, ratio(e1, e2).c_str());
    std::printf("%-28s %10.0f %10.0f %8s\n", "peak memory KiB", m1, m2, ratio(m1, m2).c_str());
    /* The database, its journals and whatever else the runs left. */
    if (chdir("/") != 0)
        return 1;
    std::error_code gone;
    std::filesystem::remove_all(work, gone);
    if (gone)
        std::fprintf(stderr, "could not remove %s: %s\n", work.c_str(), gone.message().c_str());
    return gone ? 1 : 0;
}
