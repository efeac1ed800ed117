/*
 * qpl_bench.cpp - QPL against Python 3 and Lua 5.4 in one run, on programs
 * of the kinds applications are made of: recursion (fib, fib with a local,
 * tak, towers of Hanoi), loops adding, strings built by cat and by "##" of
 * substrings, a sieve in an array, words cut from a line by substrings and
 * compared or counted, a string procedure called with three string
 * arguments or with computed ones, row and column sums of a 2-D table kept
 * in one array, money amounts rounded to cents, nested loops over many
 * locals, random numbers from a generator masked with "&", a list parsed
 * character by character, and accounts with random transfers sorted by a
 * hand-written insertion sort. Each peer is written as its own
 * programmers write it. Every program is first run once in each language
 * with the timed arguments and the results compared: a difference stops
 * the run. Then five rounds alternate the languages (QPL, Python, Lua),
 * each running every program once, and the best and the median time of
 * each are printed.
 * Not a test; prints seconds. Build: bench_qpl_run.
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
#include "qpl_ordinary_programs.h"
#include "screen_builder.h"

// Times a fixed table of small programs in QPL and two other interpreters, and in a full run
// prints times only when the answers agree as text. main installs the library, sets a screen and
// the module of QPL procedures, then either makes single calls or goes through the rounds. In a
// round qpl_seconds times the QPL calls inside this process, while peer_run starts an interpreter
// for the same table and reads back one line per program. The first QPL answer for a program is
// the reference for the later ones.
int qpl_screen_module_set(const char *text);

namespace {
/* Each program's procedure and arguments, as QPL calls it and as the
   peers' drivers read it ("name:a,b"). */
struct Program {
    // Printed in the result tables and in the messages about differing answers; it plays no part
    // in choosing or calling a program.
    const char *label;
    // Passed unchanged to the QPL call functions, and also the text that the command-line prefix
    // is compared with.
    const char *qpl;
    // Goes unquoted into a shell command, so it must hold no spaces or shell characters. The part
    // before the colon must be a function name both peers know, and the arguments must be
    // integers.
    const char *peer;
    // Chooses sm_sqplcall over sm_dqplcall. A string answer is compared exactly as returned, while
    // a number is first formatted without decimals.
    bool text = false; /* a string procedure */
};
// A new entry needs its procedure in all three languages, with answers that print identically.
// Only the string procedures name the last member; the others keep its default of false.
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
    {"lcg & x10^6", "lcg 1000000", "lcg:1000000"},
    {"parse list x20000", "parse 20000", "parse:20000"},
    {"accounts+sort", "accounts 100000", "accounts:100000"},
    {"substr build x10^5", "strbuild 100000", "strbuild:100000", true},
    {"word count x10^5", "wcount 100000", "wcount:100000"},
    {"hanoi(20)", "hanoi(20, 1, 2, 3)", "hanoi:20,1,2,3"},
    {"label calls x10^6", "fmtcalls 1000000", "fmtcalls:1000000"},
};
// Sizes the time and answer tables, which are indexed by a program's position here, so it has to
// follow the array by itself.
constexpr int program_count = static_cast<int>(sizeof programs / sizeof programs[0]);
// An odd count gives the sorted samples a true middle one: with 5 rounds that is index 2.
constexpr int rounds = 5;
/* The single-hook slot of the message function. */
constexpr int MESSAGE_FUNCTION_SLOT = 12;

// The procedures named in the table's QPL calls have to be in this text, which main sets as the
// module before any call.
const char *const qpl_program = qpl_ordinary_programs;

// The driver at the end reads the number of tries, then specs such as "tak:22,16,8", which it
// looks up in globals() and calls as tak(22, 16, 8). It prints the best time, a space and the
// answer. Counts and sums stay integers, so they print without a decimal point. Answers can be
// checked by hand: one pass of parse adds values totalling 9733 and counts 12 of them, so 20000
// passes give 9745 * 20000 = 194900000.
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
    R"PY(def lcg(top):
    x = 1
    s = 0
    for i in range(top):
        x = (x * 1103 + 12345) & 32767
        s += x & 255
    return s
def parse(top):
    t = '[12,345,6,7890,11,2,33,444,5,67,8,910]'
    n = len(t)
    s = 0
    m = 0
    for k in range(top):
        v = 0
        for i in range(1, n):
            c = t[i]
            if c == ',' or c == ']':
                s += v
                m += 1
                v = 0
            else:
                v = v * 10 + int(c)
    return s + m
def accounts(top):
    bal = [10000] * 1024
    x = 7
    for k in range(top):
        x = (x * 1103 + 12345) & 32767
        a = x & 1023
        x = (x * 1103 + 12345) & 32767
        b = x & 1023
        amount = x & 4095
        if bal[a] >= amount:
            bal[a] -= amount
            bal[b] += amount
    for i in range(1, len(bal)):
        v = bal[i]
        j = i - 1
        while j >= 0 and bal[j] > v:
            bal[j + 1] = bal[j]
            j -= 1
        bal[j + 1] = v
    n = 0
    for i, v in enumerate(bal):
        n += v * (i + 1)
    return n
def strbuild(top):
    t = 'abcdefghijklmnopqrstuvwxyz0123456789'
    n = 0
    for k in range(top):
        s = ''
        for i in range(0, 30, 3):
            s = s + t[i:i + 3] + '-'
        n += len(s)
    return str(n) + s
def wcount(top):
    line = 'the cat and the dog and the bird saw the cat'
    counts = {}
    for k in range(top):
        for w in line.split():
            counts[w] = counts.get(w, 0) + 1
    c = list(counts.values())
    return len(c) * 1000000 + c[0] * 10 + c[1]
def hanoi(n, a, b, c):
    if n == 0:
        return 0
    return hanoi(n - 1, a, c, b) + 1 + hanoi(n - 1, c, b, a)
def label(name, n):
    return name + '#' + str(n)
def fmtcalls(top):
    t = 0
    for i in range(1, top + 1):
        r = label('item' + str(i & 7), i * 2)
        t += len(r)
    return t
)PY"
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

// Local functions cannot be looked up by name, so F maps each spec name to its function. The table
// program is called table_sums because a local named table would hide the library that
// table.unpack needs. Indexes start at 1 here, so accounts adds 1 to each masked number and
// weights by i where Python weights by i + 1. wcount keeps its own order list, since a Lua table
// has no insertion order: 6 distinct words, 400000 of the first and 200000 of the second give
// 6000000 + 4000000 + 200000 = 10200000.
const char *const lua_program = R"LUA(local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local function add(top)
  local s = 0
  for i = 0, top - 1 do s = s + i end
  return s
end
local function build(top)
  local s, n = "", 0
  for i = 1, top do
    s = s .. "ab"
    if #s >= 250 then
      n = n + #s
      s = ""
    end
  end
  return n + #s
end
local function fibl(n)
  if n < 2 then return n end
  local r = fibl(n - 1) + fibl(n - 2)
  return r
end
local function tak(x, y, z)
  if y >= x then return z end
  return tak(tak(x - 1, y, z), tak(y - 1, z, x), tak(z - 1, x, y))
end
local function sieve(top)
  local f = {}
  local n = 0
  for i = 2, top do
    if not f[i] then
      n = n + 1
      for j = i * i, top, i do f[j] = true end
    end
  end
  return n
end
local function words(top)
  local line = "the quick brown fox jumps over the lazy dog and then the cat sat on the mat"
  local size = #line
  local n, m = 0, 0
  for k = 1, top do
    local s = 1
    for i = 1, size + 1 do
      local c = line:sub(i, i)
      if i == size + 1 or c == " " then
        local w = line:sub(s, i - 1)
        if w == "the" then
          n = n + 1
        elseif w > "m" then
          m = m + 1
        end
        s = i + 1
      end
    end
  end
  return n * 10000 + m
end
local function join3(a, b, c)
  return a .. "-" .. b .. "-" .. c
end
local function calls3(top)
  local n = 0
  for i = 1, top do
    local r = join3("alpha", "beta", "gamma")
    n = n + #r
  end
  return n
end
local function table_sums(size)
  local t = {}
  local s = 0
  for i = 1, size do
    local k = (i - 1) * size
    for j = 1, size do t[k + j] = i * 3 + j end
  end
  for i = 1, size do
    local r = 0
    local k = (i - 1) * size
    for j = 1, size do r = r + t[k + j] end
    s = s + r
  end
  for j = 1, size do
    local r = 0
    for i = 1, size do r = r + t[(i - 1) * size + j] end
    s = s + r * 2
  end
  return s
end
local function money(top)
  local t = 0.0
  for i = 0, top - 1 do
    local p = tonumber(string.format("%.2f", i * 0.37 + 1.99))
    local c = tonumber(string.format("%.2f", p * 1.0825))
    t = t + c
  end
  return string.format("%.2f", t)
end
local function nest(top)
  local s = 0
  for i = 0, top - 1 do
    for j = 0, 99 do
      local a = i + j
      local b = a * 2
      local c = b - i
      local d = c + a
      local e = d - b
      s = s + e
    end
  end
  return s
end
local function lcg(top)
  local x, s = 1, 0
  for i = 1, top do
    x = (x * 1103 + 12345) & 32767
    s = s + (x & 255)
  end
  return s
end
local function parse(top)
  local t = "[12,345,6,7890,11,2,33,444,5,67,8,910]"
  local n = #t
  local s, m = 0, 0
  for k = 1, top do
    local v = 0
    for i = 2, n do
      local c = t:sub(i, i)
      if c == "," or c == "]" then
        s = s + v
        m = m + 1
        v = 0
      else
        v = v * 10 + tonumber(c)
      end
    end
  end
  return s + m
end
local function accounts(top)
  local bal = {}
  for i = 1, 1024 do bal[i] = 10000 end
  local x = 7
  for k = 1, top do
    x = (x * 1103 + 12345) & 32767
    local a = (x & 1023) + 1
    x = (x * 1103 + 12345) & 32767
    local b = (x & 1023) + 1
    local amount = x & 4095
    if bal[a] >= amount then
      bal[a] = bal[a] - amount
      bal[b] = bal[b] + amount
    end
  end
  for i = 2, #bal do
    local v = bal[i]
    local j = i - 1
    while j >= 1 and bal[j] > v do
      bal[j + 1] = bal[j]
      j = j - 1
    end
    bal[j + 1] = v
  end
  local n = 0
  for i = 1, #bal do n = n + bal[i] * i end
  return n
end
local function strbuild(top)
  local t = "abcdefghijklmnopqrstuvwxyz0123456789"
  local n, s = 0, ""
  for k = 1, top do
    s = ""
    for i = 1, 30, 3 do
      s = s .. t:sub(i, i + 2) .. "-"
    end
    n = n + #s
  end
  return n .. s
end
local function wcount(top)
  local line = "the cat and the dog and the bird saw the cat"
  local counts, order = {}, {}
  for k = 1, top do
    for w in line:gmatch("%S+") do
      if not counts[w] then
        counts[w] = 0
        order[#order + 1] = w
      end
      counts[w] = counts[w] + 1
    end
  end
  return #order * 1000000 + counts[order[1]] * 10 + counts[order[2]]
end
local function hanoi(n, a, b, c)
  if n == 0 then return 0 end
  return hanoi(n - 1, a, c, b) + 1 + hanoi(n - 1, c, b, a)
end
local function label(name, n)
  return name .. "#" .. n
end
local function fmtcalls(top)
  local t = 0
  for i = 1, top do
    local r = label("item" .. (i & 7), i * 2)
    t = t + #r
  end
  return t
end
local F = {fib = fib, add = add, build = build, fibl = fibl, tak = tak, sieve = sieve, words = words,
  calls3 = calls3, table = table_sums, money = money, nest = nest, lcg = lcg, parse = parse,
  accounts = accounts, strbuild = strbuild, wcount = wcount, hanoi = hanoi, fmtcalls = fmtcalls}
local tries = tonumber(arg[1])
for k = 2, #arg do
  local name, args = arg[k]:match("([^:]*):(.*)")
  local a = {}
  for x in args:gmatch("[^,]+") do a[#a + 1] = math.tointeger(tonumber(x)) end
  local best, r
  for t = 1, tries do
    local start = os.clock()
    r = F[name](table.unpack(a))
    local e = os.clock() - start
    if not best or e < best then best = e end
  end
  print(string.format("%.4f %s", best, tostring(r)))
end
)LUA";

// Makes one call and returns its elapsed seconds, replacing result with the answer as text. That
// text must match what the peers print, character for character.
double qpl_seconds(const Program &program, std::string &result)
{
    auto start = std::chrono::steady_clock::now();
    // In both branches the clock stops right after the call, so turning the answer into text and
    // freeing it are not counted.
    if (program.text) {
        char *r = sm_sqplcall(program.qpl);
        auto end = std::chrono::steady_clock::now();
        // A null answer becomes visible text, since a std::string cannot be built from a null
        // pointer. The copy is made before the buffer is released below.
        result = r ? r : "<null>";
        sm_ffree(r);
        return std::chrono::duration<double>(end - start).count();
    }
    double r = sm_dqplcall(program.qpl);
    auto end = std::chrono::steady_clock::now();
    char text[64];
    // No decimals, to match the peers' integers: hanoi(20) needs 2^20 - 1 moves and gives
    // "1048575". The largest sum, 49999995000000 for the adding loop, is still below 2^53 and so
    // exact in a double.
    std::snprintf(text, sizeof text, "%.0f", r);
    result = text;
    return std::chrono::duration<double>(end - start).count();
}

/* Runs a peer once over the chosen programs: "seconds result" a line. */
bool peer_run(const char *interpreter, const std::filesystem::path &file, const std::vector<int> &chosen,
              std::vector<double> &seconds, std::vector<std::string> &results)
{
    // The 1 is the peer's number of tries, as the repetition comes from the rounds in main. The
    // result looks like "/usr/bin/python3 /tmp/qpl_bench_peer.py 1 fib:27 add:10000000", which the
    // shell splits at spaces.
    std::string command = std::string(interpreter) + " " + file.string() + " 1";
    // The peer answers in the order of its arguments, so the nth line read belongs to chosen[n].
    for (int k : chosen)
        command += std::string(" ") + programs[k].peer;
    // Only standard output comes through the pipe; a peer's error messages go straight to this
    // program's stderr.
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return false;
    // A line has to fit with its newline, or fgets would hand over the rest as another line. The
    // longest answer, from strbuild, is 7 digits and 40 characters.
    char line[256];
    size_t n = 0;
    while (std::fgets(line, sizeof line, p) && n < chosen.size()) {
        // Without a newline strcspn gives the string's length, so this just rewrites the
        // terminator.
        line[std::strcspn(line, "\n")] = 0;
        // Splits at the first space only, so an answer could itself hold spaces: "0.0210 196418"
        // becomes the time 0.0210 and the answer "196418". A line with no space ends the reading,
        // and the short count then makes the call fail.
        char *space = std::strchr(line, ' ');
        if (!space)
            break;
        *space = 0;
        seconds.push_back(std::atof(line));
        results.push_back(space + 1);
        ++n;
    }
    // pclose waits for the peer and gives its exit status. Both a zero status and one line per
    // program are needed, so a peer that stops halfway is not taken for a good run, though the
    // vectors may already hold some entries.
    return pclose(p) == 0 && n == chosen.size();
}
} // namespace

/* With an argument, only the programs whose QPL call starts with it run,
   once each, and no peer: for profiling one of them. */
int main(int argc, char **argv)
{
    // Null means the full comparison; every path that takes an argument returns before the peers
    // are started.
    const char *only = argc > 1 ? argv[1] : nullptr;
    qpl_install();
    /* What start-up puts into the model's cells (variables by name). */
    qpl_model_cells_fill();
    /* A program's error is shown on stderr with its text. */
    if (sm_msgread("SM", 8, 3, KORV_MSGFILE) != 0)
        std::fprintf(stderr, "no message file: errors are shown by number\n");
    // The unary plus turns the captureless lambda into a plain function pointer, which
    // reinterpret_cast can then convert to the hook type. The hook has to be called with the
    // lambda's own argument types.
    install_single_hook(MESSAGE_FUNCTION_SLOT, reinterpret_cast<sm_func_t>(+[](int, char *text, int) {
                            std::fprintf(stderr, "QPL: %s\n", text ? text : "");
                            return 1;
                        }));

    // Declared in main's own scope so that the builder outlives every call made while the model
    // points at its screen.
    ScreenBuilder sb;
    sb.widget(0, 0, 10, "fld");
    model().current_screen = sb.screen();
    // Has to succeed before any call, since the table's procedures are defined in this text.
    if (qpl_screen_module_set(qpl_program) != 0) {
        std::fprintf(stderr, "the QPL program does not compile\n");
        return 1;
    }
    std::vector<int> chosen;
    // Matches by prefix of the QPL call, not of the label: "fib" picks both "fib 27" and "fibl
    // 28", while "fib " with a space picks only the first.
    for (int k = 0; k < program_count; ++k)
        if (!only || std::strncmp(programs[k].qpl, only, std::strlen(only)) == 0)
            chosen.push_back(k);
    // A second argument is a call of its own, made instead of the table's programs, and the first
    // is then ignored. A third argument of any value marks it as a string procedure. With x and
    // "fib 10" as arguments it prints the time and 55.
    if (argc > 2) {
        Program p{"call", argv[2], "", argc > 3};
        std::string result;
        double s = qpl_seconds(p, result);
        std::printf("%.4f %s\n", s, result.c_str());
        return 0;
    }
    // A prefix that matches nothing leaves chosen empty: nothing is printed and the status is
    // still 0.
    if (only) {
        for (int k : chosen) {
            std::string result;
            double s = qpl_seconds(programs[k], result);
            std::printf("%-18s %.4f %s\n", programs[k].label, s, result.c_str());
        }
        return 0;
    }
    // From here on there is no filter, so chosen holds the whole table in order.
    auto dir = std::filesystem::temp_directory_path();
    auto py = dir / "qpl_bench_peer.py";
    auto lua = dir / "qpl_bench_peer.lua";
    // The unnamed stream is closed at the end of the statement, so the script is completely
    // written before an interpreter opens it.
    std::ofstream(py) << python_program;
    std::ofstream(lua) << lua_program;
    const char *interpreters[] = {"/usr/bin/python3", "/usr/bin/lua5.4"};
    // Must stay in step with interpreters: both are indexed by language number minus 1, as QPL is
    // language 0 and has no file.
    const std::filesystem::path *files[] = {&py, &lua};

    /* times[language][program], one per round; language 0 QPL, 1 Python,
       2 Lua. */
    std::vector<std::vector<std::vector<double>>> times(3, std::vector<std::vector<double>>(program_count));
    // Filled by QPL in round 0, before any peer runs in that round, so it is ready for the first
    // comparison with Python.
    std::vector<std::string> expected(program_count);
    // Each language goes through the whole table before the next starts, which spreads a slow
    // spell of the machine over the languages instead of charging it to one.
    for (int round = 0; round < rounds; ++round) {
        for (int k : chosen) {
            std::string result;
            double s = qpl_seconds(programs[k], result);
            times[0][static_cast<size_t>(k)].push_back(s);
            if (round == 0)
                expected[static_cast<size_t>(k)] = result;
            else if (result != expected[static_cast<size_t>(k)]) {
                // Later rounds must repeat the first answer, or the samples of one program would
                // be times for different work.
                std::fprintf(stderr, "%s: QPL gave %s, then %s\n", programs[k].label,
                             expected[static_cast<size_t>(k)].c_str(), result.c_str());
                return 1;
            }
        }
        for (int lang = 1; lang < 3; ++lang) {
            // Made anew for each peer run, because peer_run appends to them and its results are
            // read from index 0.
            std::vector<double> seconds;
            std::vector<std::string> results;
            // Covers a missing interpreter, a script error and too few lines alike, as all of them
            // make peer_run return false.
            if (!peer_run(interpreters[lang - 1], *files[lang - 1], chosen, seconds, results)) {
                std::fprintf(stderr, "%s did not run\n", interpreters[lang - 1]);
                return 1;
            }
            for (size_t n = 0; n < chosen.size(); ++n) {
                // n is the place in the peer's output, k the place in the program table.
                size_t k = static_cast<size_t>(chosen[n]);
                /* Outputs are compared before any time counts. */
                if (results[n] != expected[k]) {
                    std::fprintf(stderr, "%s: QPL gave %s, %s %s\n", programs[k].label, expected[k].c_str(),
                                 interpreters[lang - 1], results[n].c_str());
                    return 1;
                }
                // Reached only for a matching answer, so after the last round each program has
                // exactly one sample per round in each language, which the indexing below relies
                // on.
                times[static_cast<size_t>(lang)][k].push_back(seconds[n]);
            }
        }
    }
    // Sorting upwards puts the fastest round at index 0 and the median at rounds / 2. It also
    // loses the round order, so it has to wait until all rounds are done.
    for (auto &language : times)
        for (auto &samples : language)
            std::sort(samples.begin(), samples.end());
    /* The best round, then the middle one. */
    for (int middle = 0; middle < 2; ++middle) {
        std::printf("%s of %d alternating rounds, seconds\n", middle ? "median" : "best", rounds);
        std::printf("%-18s %9s %9s %9s %9s %9s  %s\n", "program", "QPL", "Python", "Lua", "QPL/Py", "QPL/Lua",
                    "result");
        // Index 0 for the first table, 2 for the second when there are 5 rounds.
        size_t at = middle ? rounds / 2 : 0;
        for (int k : chosen) {
            size_t i = static_cast<size_t>(k);
            // Each language's samples were sorted separately, so the three times in a row may come
            // from different rounds.
            double q = times[0][i][at], py = times[1][i][at], lua = times[2][i][at];
            // A ratio below 1 means QPL was faster: 0.10 s against 0.20 s prints 0.50. The answer
            // shown is the one that all three languages agreed on.
            std::printf("%-18s %9.4f %9.4f %9.4f %9.2f %9.2f  %s\n", programs[k].label, q, py, lua, q / py, q / lua,
                        expected[i].c_str());
        }
    }
    return 0;
}
