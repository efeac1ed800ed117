/*
 * qpl_bench.cpp - QPL against Python 3 and Tcl 8.6 in one run, on programs
 * of the kinds applications are made of: recursion (fib, fib with a local,
 * tak), loops adding, strings built by cat, a sieve in an array, words cut
 * from a line by substrings and compared, a string procedure called with
 * three string arguments, row and column sums of a 2-D table kept in one
 * array, money amounts rounded to cents, and nested loops over many
 * locals. Every program is first run once in each language with the timed
 * arguments and the results compared: a difference stops the run. Then
 * five rounds alternate the languages (QPL, Python, Tcl), each running
 * every program once, and the best time of each is printed. Not a test;
 * prints seconds. Build: bench_qpl_run.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "installint.h"
#include "korv/foundation/smmem.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/qpl.h"
#include "korv/qpl/qplinstall.h"
#include "qpl_cells.h"
#include "screen_builder.h"

int qpl_screen_module_set(const char *text);

namespace {
/* Each program's procedure and arguments, as QPL calls it and as the
   peers' drivers read it ("name:a,b"). */
struct Program {
    const char *label;
    const char *qpl;
    const char *peer;
    bool text = false; /* a string procedure */
};
const Program programs[] = {
    {"fib(27)", "fib 27", "fib:27"},
    {"adding 10^7", "add 10000000", "add:10000000"},
    {"10^6 cat pieces", "build 1000000", "build:1000000"},
    {"fib+local(28)", "fibl 28", "fibl:28"},
    {"tak(22,16,8)", "tak(22, 16, 8)", "tak:22,16,8"},
    {"sieve 4x10^5", "sieve 400000", "sieve:400000"},
    {"words x8000", "words 8000", "words:8000"},
    {"3 strings x10^6", "calls3 1000000", "calls3:1000000"},
    {"table 600x600", "table 600", "table:600"},
    {"money x80000", "money 80000", "money:80000", true},
    {"nested x8000", "nest 8000", "nest:8000"},
};
constexpr int program_count = static_cast<int>(sizeof programs / sizeof programs[0]);
constexpr int rounds = 5;
/* The single-hook slot of the message function. */
constexpr int MESSAGE_FUNCTION_SLOT = 12;

const char *const qpl_program =
    "proc fib(n)\n"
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
    "return n + @length(s)\n"
    "proc fibl(n)\n"
    "vars r\n"
    "if n < 2\n"
    "  return n\n"
    "r = fibl(n - 1) + fibl(n - 2)\n"
    "return r\n"
    "proc tak(x, y, z)\n"
    "if y >= x\n"
    "  return z\n"
    "return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))\n"
    "proc sieve(top)\n"
    "vars f(1)[400000], i, j, n\n"
    "n = 0\n"
    "for i = 2 while i <= top\n"
    "{\n"
    "  if f[i] == \"\"\n"
    "  {\n"
    "    n = n + 1\n"
    "    if i * i <= top\n"
    "    {\n"
    "      for j = i * i while j <= top step i\n"
    "        f[j] = 1\n"
    "    }\n"
    "  }\n"
    "}\n"
    "return n\n"
    "proc words(top)\n"
    "vars line(80), w(20), k, i, s, n, m, c(1)\n"
    "line = \"the quick brown fox jumps over the lazy dog and then the cat sat on the mat\"\n"
    "n = 0\n"
    "m = 0\n"
    "for k = 0 while k < top\n"
    "{\n"
    "  s = 1\n"
    "  for i = 1 while i <= 76\n"
    "  {\n"
    "    c = line(i, 1)\n"
    "    if i == 76 || c == \"\"\n"
    "    {\n"
    "      w = line(s, i - s)\n"
    "      if w == \"the\"\n"
    "        n = n + 1\n"
    "      else if w > \"m\"\n"
    "        m = m + 1\n"
    "      s = i + 1\n"
    "    }\n"
    "  }\n"
    "}\n"
    "return n * 10000 + m\n"
    "string proc join3(a, b, c)\n"
    "vars r(60)\n"
    "cat r a \"-\" b \"-\" c\n"
    "return r\n"
    "proc calls3(top)\n"
    "vars i, n, r(60)\n"
    "n = 0\n"
    "for i = 0 while i < top\n"
    "{\n"
    "  r = join3(\"alpha\", \"beta\", \"gamma\")\n"
    "  n = n + @length(r)\n"
    "}\n"
    "return n\n"
    "proc table(size)\n"
    "vars t(10)[360000], i, j, k, r, s\n"
    "s = 0\n"
    "for i = 1 while i <= size\n"
    "{\n"
    "  k = (i - 1) * size\n"
    "  for j = 1 while j <= size\n"
    "    t[k + j] = i * 3 + j\n"
    "}\n"
    "for i = 1 while i <= size\n"
    "{\n"
    "  r = 0\n"
    "  k = (i - 1) * size\n"
    "  for j = 1 while j <= size\n"
    "    r = r + t[k + j]\n"
    "  s = s + r\n"
    "}\n"
    "for j = 1 while j <= size\n"
    "{\n"
    "  r = 0\n"
    "  for i = 1 while i <= size\n"
    "    r = r + t[(i - 1) * size + j]\n"
    "  s = s + r * 2\n"
    "}\n"
    "return s\n"
    "string proc money(top)\n"
    "vars i, p, c, t\n"
    "t = 0\n"
    "for i = 0 while i < top\n"
    "{\n"
    "  math %.2 p = i * 0.37 + 1.99\n"
    "  math %.2 c = p * 1.0825\n"
    "  t = t + c\n"
    "}\n"
    "math %.2 t = t\n"
    "return t\n"
    "proc nest(top)\n"
    "vars i, j, a, b, c, d, e, s\n"
    "s = 0\n"
    "for i = 0 while i < top\n"
    "{\n"
    "  for j = 0 while j < 100\n"
    "  {\n"
    "    a = i + j\n"
    "    b = a * 2\n"
    "    c = b - i\n"
    "    d = c + a\n"
    "    e = d - b\n"
    "    s = s + e\n"
    "  }\n"
    "}\n"
    "return s\n";

const char *const python_program =
    "import sys, time\n"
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
    "def fibl(n):\n"
    "    if n < 2:\n"
    "        return n\n"
    "    r = fibl(n - 1) + fibl(n - 2)\n"
    "    return r\n"
    "def tak(x, y, z):\n"
    "    if y >= x:\n"
    "        return z\n"
    "    return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))\n"
    "def sieve(top):\n"
    "    f = [False] * (top + 1)\n"
    "    n = 0\n"
    "    for i in range(2, top + 1):\n"
    "        if not f[i]:\n"
    "            n = n + 1\n"
    "            j = i * i\n"
    "            while j <= top:\n"
    "                f[j] = True\n"
    "                j = j + i\n"
    "    return n\n"
    "def words(top):\n"
    "    line = 'the quick brown fox jumps over the lazy dog and then the cat sat on the mat'\n"
    "    size = len(line)\n"
    "    n = 0\n"
    "    m = 0\n"
    "    for k in range(top):\n"
    "        s = 0\n"
    "        for i in range(size + 1):\n"
    "            c = line[i:i + 1]\n"
    "            if i == size or c == ' ':\n"
    "                w = line[s:i]\n"
    "                if w == 'the':\n"
    "                    n = n + 1\n"
    "                elif w > 'm':\n"
    "                    m = m + 1\n"
    "                s = i + 1\n"
    "    return n * 10000 + m\n"
    "def join3(a, b, c):\n"
    "    return a + '-' + b + '-' + c\n"
    "def calls3(top):\n"
    "    n = 0\n"
    "    for i in range(top):\n"
    "        r = join3('alpha', 'beta', 'gamma')\n"
    "        n = n + len(r)\n"
    "    return n\n"
    "def table(size):\n"
    "    t = [0] * (size * size + 1)\n"
    "    s = 0\n"
    "    for i in range(1, size + 1):\n"
    "        k = (i - 1) * size\n"
    "        for j in range(1, size + 1):\n"
    "            t[k + j] = i * 3 + j\n"
    "    for i in range(1, size + 1):\n"
    "        r = 0\n"
    "        k = (i - 1) * size\n"
    "        for j in range(1, size + 1):\n"
    "            r = r + t[k + j]\n"
    "        s = s + r\n"
    "    for j in range(1, size + 1):\n"
    "        r = 0\n"
    "        for i in range(1, size + 1):\n"
    "            r = r + t[(i - 1) * size + j]\n"
    "        s = s + r * 2\n"
    "    return s\n"
    "def money(top):\n"
    "    t = 0.0\n"
    "    for i in range(top):\n"
    "        p = float('%.2f' % (i * 0.37 + 1.99))\n"
    "        c = float('%.2f' % (p * 1.0825))\n"
    "        t = t + c\n"
    "    return '%.2f' % t\n"
    "def nest(top):\n"
    "    s = 0\n"
    "    for i in range(top):\n"
    "        for j in range(100):\n"
    "            a = i + j\n"
    "            b = a * 2\n"
    "            c = b - i\n"
    "            d = c + a\n"
    "            e = d - b\n"
    "            s = s + e\n"
    "    return s\n"
    "tries = int(sys.argv[1])\n"
    "for spec in sys.argv[2:]:\n"
    "    name, _, args = spec.partition(':')\n"
    "    f = globals()[name]\n"
    "    a = [int(x) for x in args.split(',')]\n"
    "    best = None\n"
    "    for k in range(tries):\n"
    "        t = time.perf_counter(); r = f(*a); t = time.perf_counter() - t\n"
    "        best = t if best is None or t < best else best\n"
    "    print('%.4f %s' % (best, r))\n";

const char *const tcl_program =
    "proc fib {n} {\n"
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
    "proc fibl {n} {\n"
    "  if {$n < 2} { return $n }\n"
    "  set r [expr {[fibl [expr {$n - 1}]] + [fibl [expr {$n - 2}]]}]\n"
    "  return $r\n"
    "}\n"
    "proc tak {x y z} {\n"
    "  if {$y >= $x} { return $z }\n"
    "  return [tak [tak [expr {$x - 1}] $y $z] [tak [expr {$y - 1}] $z $x] [tak [expr {$z - 1}] $x $y]]\n"
    "}\n"
    "proc sieve {top} {\n"
    "  set f [lrepeat [expr {$top + 1}] 0]\n"
    "  set n 0\n"
    "  for {set i 2} {$i <= $top} {incr i} {\n"
    "    if {![lindex $f $i]} {\n"
    "      incr n\n"
    "      for {set j [expr {$i * $i}]} {$j <= $top} {incr j $i} { lset f $j 1 }\n"
    "    }\n"
    "  }\n"
    "  return $n\n"
    "}\n"
    "proc words {top} {\n"
    "  set line {the quick brown fox jumps over the lazy dog and then the cat sat on the mat}\n"
    "  set size [string length $line]\n"
    "  set n 0\n"
    "  set m 0\n"
    "  for {set k 0} {$k < $top} {incr k} {\n"
    "    set s 0\n"
    "    for {set i 0} {$i <= $size} {incr i} {\n"
    "      set c [string index $line $i]\n"
    "      if {$i == $size || $c eq \" \"} {\n"
    "        set w [string range $line $s [expr {$i - 1}]]\n"
    "        if {$w eq \"the\"} {\n"
    "          incr n\n"
    "        } elseif {$w > \"m\"} {\n"
    "          incr m\n"
    "        }\n"
    "        set s [expr {$i + 1}]\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "  return [expr {$n * 10000 + $m}]\n"
    "}\n"
    "proc join3 {a b c} {\n"
    "  return \"$a-$b-$c\"\n"
    "}\n"
    "proc calls3 {top} {\n"
    "  set n 0\n"
    "  for {set i 0} {$i < $top} {incr i} {\n"
    "    set r [join3 alpha beta gamma]\n"
    "    incr n [string length $r]\n"
    "  }\n"
    "  return $n\n"
    "}\n"
    "proc table {size} {\n"
    "  set t [lrepeat [expr {$size * $size + 1}] 0]\n"
    "  set s 0\n"
    "  for {set i 1} {$i <= $size} {incr i} {\n"
    "    set k [expr {($i - 1) * $size}]\n"
    "    for {set j 1} {$j <= $size} {incr j} { lset t [expr {$k + $j}] [expr {$i * 3 + $j}] }\n"
    "  }\n"
    "  for {set i 1} {$i <= $size} {incr i} {\n"
    "    set r 0\n"
    "    set k [expr {($i - 1) * $size}]\n"
    "    for {set j 1} {$j <= $size} {incr j} { set r [expr {$r + [lindex $t [expr {$k + $j}]]}] }\n"
    "    set s [expr {$s + $r}]\n"
    "  }\n"
    "  for {set j 1} {$j <= $size} {incr j} {\n"
    "    set r 0\n"
    "    for {set i 1} {$i <= $size} {incr i} { set r [expr {$r + [lindex $t [expr {($i - 1) * $size + $j}]]}] }\n"
    "    set s [expr {$s + $r * 2}]\n"
    "  }\n"
    "  return $s\n"
    "}\n"
    "proc money {top} {\n"
    "  set t 0.0\n"
    "  for {set i 0} {$i < $top} {incr i} {\n"
    "    set p [format %.2f [expr {$i * 0.37 + 1.99}]]\n"
    "    set c [format %.2f [expr {$p * 1.0825}]]\n"
    "    set t [expr {$t + $c}]\n"
    "  }\n"
    "  return [format %.2f $t]\n"
    "}\n"
    "proc nest {top} {\n"
    "  set s 0\n"
    "  for {set i 0} {$i < $top} {incr i} {\n"
    "    for {set j 0} {$j < 100} {incr j} {\n"
    "      set a [expr {$i + $j}]\n"
    "      set b [expr {$a * 2}]\n"
    "      set c [expr {$b - $i}]\n"
    "      set d [expr {$c + $a}]\n"
    "      set e [expr {$d - $b}]\n"
    "      set s [expr {$s + $e}]\n"
    "    }\n"
    "  }\n"
    "  return $s\n"
    "}\n"
    "set tries [lindex $argv 0]\n"
    "foreach spec [lrange $argv 1 end] {\n"
    "  lassign [split $spec :] name args\n"
    "  set best {}\n"
    "  for {set k 0} {$k < $tries} {incr k} {\n"
    "    set t [clock microseconds]; set r [$name {*}[split $args ,]]\n"
    "    set t [expr {([clock microseconds] - $t) / 1e6}]\n"
    "    if {$best eq {} || $t < $best} { set best $t }\n"
    "  }\n"
    "  puts [format {%.4f %s} $best $r]\n"
    "}\n";

double qpl_seconds(const Program &program, std::string &result)
{
    auto start = std::chrono::steady_clock::now();
    if (program.text) {
        char *r = sm_sqplcall(program.qpl);
        auto end = std::chrono::steady_clock::now();
        result = r ? r : "<null>";
        sm_ffree(r);
        return std::chrono::duration<double>(end - start).count();
    }
    double r = sm_dqplcall(program.qpl);
    auto end = std::chrono::steady_clock::now();
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", r);
    result = text;
    return std::chrono::duration<double>(end - start).count();
}

/* Runs a peer once over the chosen programs: "seconds result" a line. */
bool peer_run(const char *interpreter, const std::filesystem::path &file, const std::vector<int> &chosen,
              std::vector<double> &seconds, std::vector<std::string> &results)
{
    std::string command = std::string(interpreter) + " " + file.string() + " 1";
    for (int k : chosen)
        command += std::string(" ") + programs[k].peer;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return false;
    char line[256];
    size_t n = 0;
    while (std::fgets(line, sizeof line, p) && n < chosen.size()) {
        line[std::strcspn(line, "\n")] = 0;
        char *space = std::strchr(line, ' ');
        if (!space)
            break;
        *space = 0;
        seconds.push_back(std::atof(line));
        results.push_back(space + 1);
        ++n;
    }
    return pclose(p) == 0 && n == chosen.size();
}
} // namespace

/* With an argument, only the programs whose QPL call starts with it run,
   once each, and no peer: for profiling one of them. */
int main(int argc, char **argv)
{
    const char *only = argc > 1 ? argv[1] : nullptr;
    qpl_install();
    /* What start-up puts into the model's cells (variables by name). */
    qpl_model_cells_fill();
    /* A program's error is shown on stderr with its text. */
    if (sm_msgread("SM", 8, 3, KORV_MSGFILE) != 0)
        std::fprintf(stderr, "no message file: errors are shown by number\n");
    install_single_hook(MESSAGE_FUNCTION_SLOT, reinterpret_cast<sm_func_t>(+[](int, char *text, int) {
                            std::fprintf(stderr, "QPL: %s\n", text ? text : "");
                            return 1;
                        }));

    ScreenBuilder sb;
    sb.widget(0, 0, 10, "fld");
    model().current_screen = sb.screen();
    if (qpl_screen_module_set(qpl_program) != 0) {
        std::fprintf(stderr, "the QPL program does not compile\n");
        return 1;
    }
    std::vector<int> chosen;
    for (int k = 0; k < program_count; ++k)
        if (!only || std::strncmp(programs[k].qpl, only, std::strlen(only)) == 0)
            chosen.push_back(k);
    if (argc > 2) {
        Program p{"call", argv[2], "", argc > 3};
        std::string result;
        double s = qpl_seconds(p, result);
        std::printf("%.4f %s\n", s, result.c_str());
        return 0;
    }
    if (only) {
        for (int k : chosen) {
            std::string result;
            double s = qpl_seconds(programs[k], result);
            std::printf("%-18s %.4f %s\n", programs[k].label, s, result.c_str());
        }
        return 0;
    }
    auto dir = std::filesystem::temp_directory_path();
    auto py = dir / "qpl_bench_peer.py";
    auto tcl = dir / "qpl_bench_peer.tcl";
    std::ofstream(py) << python_program;
    std::ofstream(tcl) << tcl_program;
    const char *interpreters[] = {"/usr/bin/python3", "/usr/bin/tclsh8.6"};
    const std::filesystem::path *files[] = {&py, &tcl};

    /* best[language][program]; language 0 QPL, 1 Python, 2 Tcl. */
    std::vector<std::vector<double>> best(3, std::vector<double>(program_count, 1e9));
    std::vector<std::string> expected(program_count);
    for (int round = 0; round < rounds; ++round) {
        for (int k : chosen) {
            std::string result;
            double s = qpl_seconds(programs[k], result);
            best[0][static_cast<size_t>(k)] = std::min(best[0][static_cast<size_t>(k)], s);
            if (round == 0)
                expected[static_cast<size_t>(k)] = result;
            else if (result != expected[static_cast<size_t>(k)]) {
                std::fprintf(stderr, "%s: QPL gave %s, then %s\n", programs[k].label,
                             expected[static_cast<size_t>(k)].c_str(), result.c_str());
                return 1;
            }
        }
        for (int lang = 1; lang < 3; ++lang) {
            std::vector<double> seconds;
            std::vector<std::string> results;
            if (!peer_run(interpreters[lang - 1], *files[lang - 1], chosen, seconds, results)) {
                std::fprintf(stderr, "%s did not run\n", interpreters[lang - 1]);
                return 1;
            }
            for (size_t n = 0; n < chosen.size(); ++n) {
                size_t k = static_cast<size_t>(chosen[n]);
                /* Outputs are compared before any time counts. */
                if (results[n] != expected[k]) {
                    std::fprintf(stderr, "%s: QPL gave %s, %s %s\n", programs[k].label, expected[k].c_str(),
                                 interpreters[lang - 1], results[n].c_str());
                    return 1;
                }
                best[static_cast<size_t>(lang)][k] = std::min(best[static_cast<size_t>(lang)][k], seconds[n]);
            }
        }
    }
    std::printf("best of %d alternating rounds, seconds\n", rounds);
    std::printf("%-18s %9s %9s %9s %9s %9s  %s\n", "program", "QPL", "Python", "Tcl", "QPL/Py", "QPL/Tcl",
                "result");
    for (int k : chosen) {
        size_t i = static_cast<size_t>(k);
        std::printf("%-18s %9.4f %9.4f %9.4f %9.2f %9.2f  %s\n", programs[k].label, best[0][i], best[1][i],
                    best[2][i], best[0][i] / best[1][i], best[0][i] / best[2][i], expected[i].c_str());
    }
    return 0;
}
