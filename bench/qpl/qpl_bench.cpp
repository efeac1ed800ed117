/*
 * qpl_bench.cpp - QPL against Python 3 and Tcl 8.6 in one run: recursive
 * fib(27), a loop adding 10^7 times, and a string built from 10^6 pieces by
 * cat (a variable holds 255 characters, so it is emptied whenever full; the
 * peers do the same). Each program runs five times in each language and the
 * best time is printed: a shared machine slows single runs at random. Not a
 * test; prints seconds. Build: bench_qpl_run.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/qpl.h"
#include "korv/qpl/qplinstall.h"
#include "screen_builder.h"

int qpl_screen_module_set(const char *text);

namespace {
const char *const qpl_program = "proc fib(n)\n"
                                "if n < 2\n"
                                "  return n\n"
                                "return fib(n - 1) + fib(n - 2)\n"
                                "double proc add(top)\n"
                                "vars i, s\n"
                                "s = 0\n"
                                "for i = 0 while i < top\n"
                                "  s = s + i\n"
                                "return s\n"
                                "proc build(top)\n"
                                "vars i, s(255), n\n"
                                "n = 0\n"
                                "for i = 0 while i < top\n"
                                "{\n"
                                "  cat s s \"ab\"\n"
                                "  if @length(s) >= 250\n"
                                "  {\n"
                                "    n = n + @length(s)\n"
                                "    cat s\n"
                                "  }\n"
                                "}\n"
                                "return n + @length(s)\n";

const char *const python_program = "import sys, time\n"
                                   "sys.setrecursionlimit(10000)\n"
                                   "def fib(n):\n"
                                   "    if n < 2:\n"
                                   "        return n\n"
                                   "    return fib(n - 1) + fib(n - 2)\n"
                                   "def add(top):\n"
                                   "    s = 0\n"
                                   "    i = 0\n"
                                   "    while i < top:\n"
                                   "        s = s + i\n"
                                   "        i = i + 1\n"
                                   "    return s\n"
                                   "def build(top):\n"
                                   "    s = ''\n"
                                   "    n = 0\n"
                                   "    for i in range(top):\n"
                                   "        s = s + 'ab'\n"
                                   "        if len(s) >= 250:\n"
                                   "            n += len(s)\n"
                                   "            s = ''\n"
                                   "    return n + len(s)\n"
                                   "for f, a in ((fib, 27), (add, 10000000), (build, 1000000)):\n"
                                   "    best = None\n"
                                   "    for k in range(5):\n"
                                   "        t = time.perf_counter(); r = f(a); t = time.perf_counter() - t\n"
                                   "        best = t if best is None or t < best else best\n"
                                   "    print('%.3f %s' % (best, r))\n";

const char *const tcl_program = "proc fib {n} {\n"
                                "  if {$n < 2} { return $n }\n"
                                "  return [expr {[fib [expr {$n - 1}]] + [fib [expr {$n - 2}]]}]\n"
                                "}\n"
                                "proc add {top} {\n"
                                "  set s 0\n"
                                "  for {set i 0} {$i < $top} {incr i} { set s [expr {$s + $i}] }\n"
                                "  return $s\n"
                                "}\n"
                                "proc build {top} {\n"
                                "  set s {}\n"
                                "  set n 0\n"
                                "  for {set i 0} {$i < $top} {incr i} {\n"
                                "    append s ab\n"
                                "    if {[string length $s] >= 250} { incr n [string length $s]; set s {} }\n"
                                "  }\n"
                                "  return [expr {$n + [string length $s]}]\n"
                                "}\n"
                                "foreach {f a} {fib 27 add 10000000 build 1000000} {\n"
                                "  set best {}\n"
                                "  for {set k 0} {$k < 5} {incr k} {\n"
                                "    set t [clock microseconds]; set r [$f $a]\n"
                                "    set t [expr {([clock microseconds] - $t) / 1e6}]\n"
                                "    if {$best eq {} || $t < $best} { set best $t }\n"
                                "  }\n"
                                "  puts [format {%.3f %s} $best $r]\n"
                                "}\n";

double seconds(const char *call, std::string &result)
{
    auto start = std::chrono::steady_clock::now();
    double r = sm_dqplcall(call);
    auto end = std::chrono::steady_clock::now();
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", r);
    result = text;
    return std::chrono::duration<double>(end - start).count();
}

void peer(const char *label, const char *interpreter, const char *program, const std::filesystem::path &file)
{
    std::ofstream(file) << program;
    std::string command = std::string(interpreter) + " " + file.string();
    std::printf("%-8s", label);
    std::fflush(stdout);
    FILE *p = popen(command.c_str(), "r");
    if (!p) {
        std::printf(" (not run)\n");
        return;
    }
    char line[128];
    while (std::fgets(line, sizeof line, p)) {
        line[std::strcspn(line, "\n")] = 0;
        std::printf("  %-22s", line);
    }
    pclose(p);
    std::printf("\n");
}
} // namespace

/* With an argument ("fib", "add" or "build"), only that QPL program runs,
   once, and no peer: for profiling one of them. */
int main(int argc, char **argv)
{
    const char *only = argc > 1 ? argv[1] : nullptr;
    qpl_install();

    ScreenBuilder sb;
    sb.widget(0, 0, 10, "fld");
    model().current_screen = sb.screen();
    if (qpl_screen_module_set(qpl_program) != 0) {
        std::fprintf(stderr, "the QPL program does not compile\n");
        return 1;
    }
    const int tries = only ? 1 : 5;
    std::printf("best seconds and result: fib(27), adding 10^7 times, 10^6 pieces by cat\n");
    std::printf("%-8s", "QPL");
    for (const char *call : {"fib 27", "add 10000000", "build 1000000"}) {
        if (only && std::strncmp(call, only, std::strlen(only)) != 0)
            continue;
        std::string result;
        double s = seconds(call, result);
        for (int k = 1; k < tries; ++k)
            s = std::min(s, seconds(call, result));
        std::printf("  %-22s", (std::to_string(s).substr(0, 6) + " " + result).c_str());
        std::fflush(stdout);
    }
    std::printf("\n");
    if (only)
        return 0;
    auto dir = std::filesystem::temp_directory_path();
    peer("Python", "/usr/bin/python3", python_program, dir / "qpl_bench_peer.py");
    peer("Tcl", "/usr/bin/tclsh8.6", tcl_program, dir / "qpl_bench_peer.tcl");
    return 0;
}
