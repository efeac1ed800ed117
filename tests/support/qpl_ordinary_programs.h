/*
 * qpl_ordinary_programs.h - QPL programs of the kinds applications are made
 * of, written as a QPL programmer writes them: the benchmark times them
 * beside Python and Lua, and the tests run them to see that nothing in
 * them is parsed again once the module is read.
 */
#ifndef KORV_TEST_QPL_ORDINARY_PROGRAMS_H
#define KORV_TEST_QPL_ORDINARY_PROGRAMS_H

/* Adjacent literals join into one module text, so each quoted line needs its own \n, while the raw
   part keeps quotes and line breaks as typed. Arguments must fit the arrays: sieve takes top up to
   400000, and table takes size up to 600, as 600 * 600 = 360000. Other numbers hang on the data:
   words runs i to 76 because its line has 75 characters and the step past the end closes the last
   word; build tests for 250 because s holds 255; accounts masks with 1023 and adds 1 to get
   indexes 1 to 1024. */
inline const char *const qpl_ordinary_programs =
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
    "return s\n"
    R"QPL(proc lcg(top)
vars i, x, s
x = 1
s = 0
for i = 1 while i <= top
{
  x = (x * 1103 + 12345) & 32767
  s = s + (x & 255)
}
return s
proc parse(top)
vars t(80), c(1), n, k, i, v, s, m
t = "[12,345,6,7890,11,2,33,444,5,67,8,910]"
n = @length(t)
s = 0
m = 0
for k = 1 while k <= top
{
  v = 0
  for i = 2 while i <= n
  {
    c = t(i, 1)
    if c == "," || c == "]"
    {
      s = s + v
      m = m + 1
      v = 0
    }
    else
      v = v * 10 + c
  }
}
return s + m
double proc accounts(top)
vars bal[1024], i, j, k, a, b, x, amount, v, n
for i = 1 while i <= 1024
  bal[i] = 10000
x = 7
for k = 1 while k <= top
{
  x = (x * 1103 + 12345) & 32767
  a = (x & 1023) + 1
  x = (x * 1103 + 12345) & 32767
  b = (x & 1023) + 1
  amount = x & 4095
  if bal[a] >= amount
  {
    bal[a] = bal[a] - amount
    bal[b] = bal[b] + amount
  }
}
for i = 2 while i <= 1024
{
  v = bal[i]
  for j = i - 1 while j >= 1 step -1
  {
    if bal[j] <= v
      break
    bal[j + 1] = bal[j]
  }
  bal[j + 1] = v
}
n = 0
for i = 1 while i <= 1024
  n = n + bal[i] * i
return n
string proc strbuild(top)
vars t(40), s(255), k, i, n
t = "abcdefghijklmnopqrstuvwxyz0123456789"
n = 0
for k = 1 while k <= top
{
  s = ""
  for i = 1 while i <= 30 step 3
    s = s ## t(i, 3) ## "-"
  n = n + @length(s)
}
return n ## s
proc wcount(top)
vars line(80), w(12)[20], cnt[20], nw, n, k, i, j, s, c(1), x(12)
line = "the cat and the dog and the bird saw the cat"
n = @length(line)
nw = 0
for k = 1 while k <= top
{
  s = 1
  for i = 1 while i <= n + 1
  {
    c = line(i, 1)
    if c == ""
    {
      if i > s
      {
        x = line(s, i - s)
        for j = 1 while j <= nw
        {
          if w[j] == x
            break
        }
        if j > nw
        {
          nw = nw + 1
          w[nw] = x
          cnt[nw] = 0
        }
        cnt[j] = cnt[j] + 1
      }
      s = i + 1
    }
  }
}
return nw * 1000000 + cnt[1] * 10 + cnt[2]
proc hanoi(n, a, b, c)
if n == 0
  return 0
return hanoi(n - 1, a, c, b) + 1 + hanoi(n - 1, c, b, a)
string proc label(name, n)
vars r(40)
r = name ## "#" ## n
return r
proc fmtcalls(top)
vars i, t, r(40)
t = 0
for i = 1 while i <= top
{
  r = label("item" ## (i & 7), i * 2)
  t = t + @length(r)
}
return t
)QPL";

#endif
