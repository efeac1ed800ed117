/*
 * Checks how functions are installed into lists and single slots, and from loaded libraries. The
 * count passed to sm_install works both ways: going in, a positive count adds rows, 0 removes and
 * -1 only asks; coming back, it tells how many rows are returned, or -1 on failure. Lists grow by
 * appending, while a slot holds one row and hands back the one it replaces. The fixture empties
 * this shared state after its tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv/foundation/fcells.h"
#include "installint.h"
#include "message_catch.h"
#include "message_texts.h"
#include "slib.h"

namespace {
class Install : public ::testing::Test {
  protected:
    void TearDown() override
    {
        // Rows can point at functions inside loaded libraries, so they go before the libraries are
        // unloaded.
        install_reset();
        slib_unload_all();
        foundation_cells() = FoundationCells{};
    }
};

void fa() {}
void fb() {}
sm_func_t f(void (*fn)()) { return fn; }
// Flags default to 0, which makes a row one that a later call with count 0 removes.
FNC_ENTRY row(const char *name, void (*fn)() = fa, unsigned char flags = 0)
{
    return FNC_ENTRY{const_cast<char *>(name), fn, 0, flags, 0, 0};
}

TEST(ArgKinds, FromPrototype)
{
    // Arguments fill bits from the lowest up, 1 for s or c and 0 for i, and one more 1 bit marks
    // the end. So "f(s,i)" is binary 101, or 5, and "f()" is the end mark alone, 1. Six arguments
    // put the mark in bit 6; seven are refused with 255, as are unknown letters and broken lists.
    // A name without parentheses gives 0.
    struct Case {
        const char *name;
        unsigned char kinds;
    } cases[] = {
        {"f(s,i)", 5},    {"f()", 1},       {"f(x)", 255},     {"f", 0},          {nullptr, 0},
        {"f(i)", 2},      {"f(c)", 3},      {"f( s , s )", 7}, {"f(i,i,i,i,i,s)", 0x60},
        {"f(i,i,i,i,i,i,i)", 255}, {"f(s,", 255}, {"f(s", 255}, {"f(,)", 255},
    };
    for (const Case &c : cases)
        EXPECT_EQ(arg_kinds_of(c.name), c.kinds) << (c.name ? c.name : "(null)");
}

TEST_F(Install, ListAppendQueryAndRemove)
{
    FNC_ENTRY first[] = {row("one(s,i)"), row("two()", fb, CALL_CONTROL)};
    int count = 2;
    FNC_ENTRY *rows = sm_install(20, first, &count);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(rows[0].arg_kinds, 5);
    EXPECT_EQ(rows[1].arg_kinds, 1);
    EXPECT_NE(rows[2].call_flags, 0); /* spare row marks the change */
    /* The same list again appends; no duplicate search. */
    FNC_ENTRY second[] = {row("one(s,i)", fb)};
    count = 1;
    rows = sm_install(20, second, &count);
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(rows[2].name, "one(s,i)");
    EXPECT_EQ(rows[2].func, f(fb));
    /* A count of -1 queries without change. */
    count = -1;
    FNC_ENTRY *same = sm_install(20, second, &count);
    EXPECT_EQ(same, rows);
    EXPECT_EQ(count, 3);
    /* No new rows: rows with call flags 0 go, the others stay. */
    count = 0;
    // Both "one(s,i)" rows were built with flags 0, so of the three rows only the control one is
    // left, moved to the front.
    rows = sm_install(20, nullptr, &count);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(rows[0].name, "two()");
}

TEST_F(Install, NumbersOutsideStorage)
{
    FNC_ENTRY r = row("x");
    int count = 1;
    EXPECT_EQ(sm_install(0, &r, &count), nullptr);
    EXPECT_EQ(sm_install(107, &r, &count), nullptr);
    // Numbers 10, 11 and 31 lie within the range but have nowhere to keep a row, so they are
    // refused like 0 and 107.
    EXPECT_EQ(sm_install(10, &r, &count), nullptr);
    EXPECT_EQ(sm_install(11, &r, &count), nullptr);
    EXPECT_EQ(sm_install(31, &r, &count), nullptr);
    EXPECT_EQ(install_slot(10), nullptr);
    /* 100 is the slot of the default field function. */
    count = 1;
    // Null here only says that the slot was empty before. The return value alone can't tell this
    // from a refusal, so the slot itself is checked.
    EXPECT_EQ(sm_install(100, &r, &count), nullptr);
    ASSERT_NE(install_slot(100), nullptr);
    EXPECT_EQ(install_slot(100)->func, f(fa));
}

TEST_F(Install, TimerListKeepsItsBytes)
{
    FNC_ENTRY t = row("stick(s)");
    t.interval = 30;
    // "stick(s)" would work out to 3; the 9 shows that list 21 keeps the byte as given instead of
    // deriving it from the prototype.
    t.arg_kinds = 9;
    int count = 1;
    static int rebuilt;
    rebuilt = 0;
    install_cells().timer_table_rebuild = [] { ++rebuilt; };
    FNC_ENTRY *rows = sm_install(21, &t, &count);
    EXPECT_EQ(rows[0].arg_kinds, 9);
    EXPECT_EQ(rows[0].interval, 30);
    count = -1;
    sm_install(21, nullptr, &count);
    // The total of 2 spans the install and the query after it, so asking with -1 does not skip the
    // rebuild.
    EXPECT_EQ(rebuilt, 2);
}

TEST_F(Install, SlotRules)
{
    /* Empty slot: null, count 0. */
    FNC_ENTRY a = row("keychg", fa);
    int count = 1;
    EXPECT_EQ(sm_install(5, &a, &count), nullptr);
    EXPECT_EQ(count, 0);
    /* A private copy is kept. */
    a.func = fb;
    EXPECT_EQ(install_slot(5)->func, f(fa));
    /* Name but no function: kept; the previous row comes back with count 1. */
    FNC_ENTRY named{const_cast<char *>("only_name"), nullptr, 0, 0, 0, 0};
    count = 1;
    FNC_ENTRY *prev = sm_install(5, &named, &count);
    ASSERT_NE(prev, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(prev->name, "keychg");
    ASSERT_NE(install_slot(5), nullptr);
    EXPECT_STREQ(install_slot(5)->name, "only_name");
    /* Query leaves it. */
    count = -1;
    prev = sm_install(5, nullptr, &count);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(prev->name, "only_name");
    EXPECT_NE(install_slot(5), nullptr);
    /* Neither name nor function: emptied, previous row returned. */
    FNC_ENTRY none{};
    count = 1;
    prev = sm_install(5, &none, &count);
    ASSERT_NE(prev, nullptr);
    EXPECT_STREQ(prev->name, "only_name");
    EXPECT_EQ(install_slot(5), nullptr);
    /* A count pointing to 0 empties too. */
    count = 1;
    sm_install(4, &a, &count);
    // The row passed along is ignored when the count is 0; the count of 1 that comes back stands
    // for the row removed.
    count = 0;
    sm_install(4, &a, &count);
    EXPECT_EQ(install_slot(4), nullptr);
    EXPECT_EQ(count, 1);
}

TEST_F(Install, SingleHookReportsReplacement)
{
    EXPECT_EQ(install_single_hook(105, fa), 0);
    // -1 reports that a function was already there, yet the new one is in place. It is not a
    // failure.
    EXPECT_EQ(install_single_hook(105, fb), -1);
    EXPECT_EQ(install_slot(105)->func, f(fb));
    EXPECT_EQ(install_slot(105)->name, nullptr);
}

int refuse(void *, int) { return 0; }
int accept(void *, int) { return 1; }

TEST_F(Install, ScrollFunctionThatRefusesIsDisabled)
{
    MessageTexts texts{{SM_INSTSCROLL, "cannot start %s"}, {SM_INSTDEFSCRL, "no default %s"}};
    message_catch_start();
    FNC_ENTRY rows[] = {
        {const_cast<char *>("bad"), reinterpret_cast<sm_func_t>(refuse), 0, 0, 0, 0},
        {const_cast<char *>("good"), reinterpret_cast<sm_func_t>(accept), 0, 0, 0, 0},
    };
    int count = 2;
    FNC_ENTRY *list = sm_install(18, rows, &count);
    // The refused row stays in the list with a null function, so the rows after it keep their
    // places and callers must test the pointer.
    EXPECT_EQ(list[0].func, nullptr);
    EXPECT_NE(list[1].func, nullptr);
    FNC_ENTRY dflt = rows[0];
    dflt.name = const_cast<char *>("dflt");
    // Slot 102 holds the default scroll function. A refusal there keeps the row too, but is
    // reported with its own message.
    count = 1;
    sm_install(102, &dflt, &count);
    ASSERT_NE(install_slot(102), nullptr);
    EXPECT_EQ(install_slot(102)->func, nullptr);
    EXPECT_EQ(messages_caught(), (std::vector<std::string>{"cannot start bad", "no default dflt"}));
}

TEST_F(Install, RefusalMessageTakesOnlyTheNameFromItsText)
{
    /* The message text comes from a file: only its first %s is filled. The
       bell option stays as written, so the message shows without it. */
    MessageTexts texts{{SM_INSTSCROLL, "%Bcannot start %s: %s %d%% %n"}};
    message_catch_start();
    FNC_ENTRY bad = {const_cast<char *>("bad"), reinterpret_cast<sm_func_t>(refuse), 0, 0, 0, 0};
    int count = 1;
    sm_install(18, &bad, &count);
    // The first %s becomes "bad", the second %s, the %d and the %n stay as written, and %% becomes
    // a single percent sign.
    EXPECT_EQ(messages_caught(), (std::vector<std::string>{"cannot start bad: %s %d% %n"}));
}

TEST_F(Install, FailedGrowthKeepsTheOldList)
{
    FNC_ENTRY first[] = {row("a"), row("b")};
    int count = 2;
    sm_install(15, first, &count);
    // An allocator that returns null stands in for exhausted memory until the cell is set back.
    install_cells().alloc = [](size_t) -> void * { return nullptr; };
    FNC_ENTRY more = row("c");
    count = 1;
    // A count of -1 marks the failure, since a null return with count 0 is also how an empty slot
    // answers.
    EXPECT_EQ(sm_install(15, &more, &count), nullptr);
    EXPECT_EQ(count, -1);
    count = 0;
    // Removal needs memory as well. Rows a and b have flags 0 and would have gone, but both are
    // still there afterwards.
    EXPECT_EQ(sm_install(15, nullptr, &count), nullptr);
    install_cells().alloc = nullptr;
    int n = 0;
    FNC_ENTRY *rows = install_list(15, &n);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(rows[1].name, "b");
    /* A slot keeps its previous row when the copy cannot be made. */
    count = 1;
    sm_install(6, &more, &count);
    install_cells().alloc = [](size_t) -> void * { return nullptr; };
    FNC_ENTRY other = row("d");
    count = 1;
    EXPECT_EQ(sm_install(6, &other, &count), nullptr);
    EXPECT_EQ(count, -1);
    install_cells().alloc = nullptr;
    EXPECT_STREQ(install_slot(6)->name, "c");
}

TEST_F(Install, SlibInstall)
{
    // -2 answers arguments that can't be used: a third argument of 4, a name without parentheses,
    // a null name, or a second argument of 2. They are refused before a library is searched, as
    // none is loaded yet.
    EXPECT_EQ(sm_slib_install("slibtest_only_a()", 1, 4), -2);
    EXPECT_EQ(sm_slib_install("slibtest_only_a", 1, 0), -2);
    EXPECT_EQ(sm_slib_install(nullptr, 1, 0), -2);
    EXPECT_EQ(sm_slib_install("slibtest_only_a()", 2, 0), -2);
    EXPECT_EQ(sm_slib_install("slibtest_only_a()", 1, 0), -1); /* nothing loaded */
    int n = -1;
    // The query proves that the refused calls added no row.
    sm_install(20, nullptr, &n);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(sm_slib_load(SLIBTEST_A), 0);
    ASSERT_EQ(sm_slib_install("slibtest_only_a(i)", 0, 1), 0);
    FNC_ENTRY *rows = install_list(20, &n);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(rows[0].name, "slibtest_only_a(i)");
    EXPECT_EQ(rows[0].call_flags, 0x0c | 0x80);
    EXPECT_EQ(rows[0].arg_kinds, 2);
    EXPECT_EQ(cfunc_address_lookup("slibtest_only_a"), nullptr); /* text result */
    ASSERT_EQ(sm_slib_install("slibtest_which(i)", 1, 0), 0);
    EXPECT_NE(cfunc_address_lookup("slibtest_which"), nullptr);
    // The lookup takes the name without its prototype but wants all of it; a shared beginning is
    // not enough.
    EXPECT_EQ(cfunc_address_lookup("slibtest"), nullptr);
}
} // namespace
