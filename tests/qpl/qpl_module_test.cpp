/*
 * Checks how QPL modules come into use and which procedure a call then reaches. Modules arrive as
 * source files, as compiled records in two layouts, or through the edit lists of screens and
 * widgets. The file tests write into a directory of their own, load with sm_qplload or
 * sm_qplpublic and judge by what a call returns. Compiled input is built from FormProc and
 * FormStatement values and then read, loaded or attached as edits. The public, loaded and screen
 * modules are shared state, so the order of loading, calling and unloading decides several
 * answers.
 */
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "korv/foundation/hookcells.h"
#include "korv/model/edits.h"
#include "korv/model/screenstack.h"
#include "screen_builder.h"
#include "korv/qpl/fnbridge.h"
#include "korv/qpl/qplscreen.h"
#include "korv/winstack/stackcells.h"
#include "qpl_fixture.h"
#include "qpl_form_writer.h"
#include "qplstmtform.h"
#include "setup_values.h"

// On success the procedures belong to the caller, who gives them back with qpl_procs_free. The
// last argument may be null when the source text is not wanted.
int qpl_module_read(const uint8_t *records, size_t size, QPL_PROC **out, std::string *source);
// Moves `p` past the number it has read and returns nonzero when the bytes end too early.
int qpl_varint_read(const uint8_t *&p, const uint8_t *end, int *value);

namespace {
class QplModules : public QplTest {
  protected:
    void SetUp() override
    {
        QplTest::SetUp();
        // The object's address and the test's name together keep apart the directories of tests
        // that run at the same time.
        dir_ = std::filesystem::temp_directory_path() /
               ("qplmod-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        // The directory goes with all its files, so a test need not remove what it wrote.
        std::filesystem::remove_all(dir_);
        QplTest::TearDown();
    }
    /* Names with forward slashes: the tests write them into quoted QPL
       text, where a Windows backslash would start an escape. */
    std::string file(const std::string &name, const std::string &text)
    {
        std::filesystem::path p = dir_ / name;
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before its name is returned. Binary mode keeps line ends as written.
        std::ofstream(p, std::ios::binary) << text;
        return p.generic_string();
    }
    // The counterpart of `file` for compiled modules, whose bytes may include zeros, so the length
    // is passed along.
    std::string bytes(const std::string &name, const std::vector<uint8_t> &data)
    {
        std::filesystem::path p = dir_ / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(data.data()),
                                                 static_cast<std::streamsize>(data.size()));
        return p.generic_string();
    }
    std::filesystem::path dir_;
};

/* A name for a text that is colon-expanded when it runs: a colon there
   starts a reference (a Windows drive letter has one), "::" is the colon. */
std::string colons_kept(const std::string &name)
{
    // Doubles each colon and leaves the rest alone: "C:/tmp/x" becomes "C::/tmp/x", which expands
    // back to the name that was loaded.
    std::string out;
    for (char c : name) {
        out += c;
        if (c == ':')
            out += ':';
    }
    return out;
}
} // namespace

TEST_F(QplModules, LookupPrecedence)
{
    std::string older = file("older", "proc who()\nreturn 1\nproc only_old()\nreturn 11\n");
    std::string newer = file("newer", "proc who()\nreturn 2\nproc caller()\nreturn who()\n");
    // The order counts: `who` is in both files, and the one made public last has to answer.
    ASSERT_EQ(sm_qplpublic(older.c_str()), 0);
    ASSERT_EQ(sm_qplpublic(newer.c_str()), 0);
    /* The newest public module wins; a module's own procedure wins over it. */
    EXPECT_EQ(sm_qplcall("who"), 2);
    // The newer module has no such procedure, so the search goes on to the older one.
    EXPECT_EQ(sm_qplcall("only_old"), 11);
    module("proc who()\nreturn 3\nproc mine()\nreturn who()\n");
    EXPECT_EQ(sm_qplcall("who"), 3);
    // `caller` lives in the newer public module and finds the `who` beside it, giving 2, although
    // a call from outside now gets 3 from the screen's module.
    EXPECT_EQ(sm_qplcall("caller"), 2);
    EXPECT_EQ(sm_qplcall("mine"), 3);
    /* A loaded module runs its top-level code when called by its name. */
    std::string loaded = file("loaded", "return 40 + 2\nproc inner()\nreturn 9\n");
    ASSERT_EQ(sm_qplload(loaded.c_str()), 0);
    // The quotes keep the path together as one name. The call text is expanded, hence the doubled
    // colons; sm_qplload above took the path as it is.
    EXPECT_EQ(sm_qplcall(("'" + colons_kept(loaded) + "'").c_str()), 42);
    EXPECT_EQ(sm_qplcall("inner"), -1); /* not public */
    /* Any other name is read as a temporary module and freed after. */
    std::string temp = file("temp", "return 7\n");
    EXPECT_EQ(sm_qplcall(("'" + colons_kept(temp) + "'").c_str()), 7);
    // Only the module loaded by name is left in the list, so the temporary one is gone.
    EXPECT_EQ(qpl_state().loaded->next, nullptr);
    EXPECT_EQ(sm_qplunload(older.c_str()), 0);
    EXPECT_EQ(sm_qplcall("only_old"), -1);
    EXPECT_EQ(sm_qplload(""), SM_NOARGS);
    EXPECT_EQ(sm_qplload((dir_ / "missing").string().c_str()), SM_NOFILE);
}

TEST_F(QplModules, PublicModulesWalked)
{
    std::vector<std::string> seen;
    // Without captures, because the walk takes a plain function with a data pointer. It asks to
    // stop once two names are collected.
    auto two = [](const char *name, void *data) {
        auto *names = static_cast<std::vector<std::string> *>(data);
        names->push_back(name);
        return names->size() == 2 ? 1 : 0;
    };
    EXPECT_EQ(public_modules_walk(two, &seen), 0);
    /* Short paths: a module name past the call layer's limit is refused. */
    for (std::string name : {"walk1", "walk2", "walk3"})
        ASSERT_EQ(sm_qplpublic(file(name, "proc " + name + "()\nreturn 1\n").c_str()), 0) << name;
    // The result is the number of modules visited and not the callback's own answer, which was 1
    // when it stopped the walk.
    EXPECT_EQ(public_modules_walk(two, &seen), 2);
    ASSERT_EQ(seen.size(), 2u);
    // The newest module comes first, the same order in which a call searches them.
    EXPECT_TRUE(seen[0].ends_with("walk3")) << seen[0];
    EXPECT_TRUE(seen[1].ends_with("walk2")) << seen[1];
    seen.clear();
    auto all = [](const char *name, void *data) {
        static_cast<std::vector<std::string> *>(data)->push_back(name);
        return 0;
    };
    EXPECT_EQ(public_modules_walk(all, &seen), 3);
    EXPECT_TRUE(seen.back().ends_with("walk1")) << seen.back();
}

namespace {
// The module's name comes from the environment because the function is installed without
// parameters.
int unload_now()
{
    const char *name = std::getenv("QPL_UNLOAD_TEST");
    return sm_qplunload(name ? name : "");
}
char unload_row[] = "unload_now()";
} // namespace

TEST_F(QplModules, UnloadWhileRunningFreesWhenTheCallReturns)
{
    // The call in the middle unloads the module that is running. The variable must survive it: 4 +
    // 1 gives 5.
    std::string pub = file("pub", "proc f()\nvars a = 4\ncall unload_now()\na = a + 1\nreturn a\n");
    setenv("QPL_UNLOAD_TEST", pub.c_str(), 1);
    FNC_ENTRY rows[] = {{unload_row, reinterpret_cast<sm_func_t>(unload_now), 0, CALL_PROTO, 0, 0}};
    int count = 1;
    sm_install(LIST_PROTO, rows, &count);
    ASSERT_EQ(sm_qplpublic(pub.c_str()), 0);
    EXPECT_EQ(sm_qplcall("f"), 5);
    // Looked at only after the call has returned, since the module has to last until then.
    EXPECT_EQ(qpl_state().publics, nullptr);
    unsetenv("QPL_UNLOAD_TEST");
}

TEST_F(QplModules, IncludesSpliceInPlace)
{
    std::string inc = file("inc", "n = n * 10 + 1\n"
                                  "proc one()\n"
                                  "return 1\n"
                                  "proc two()\n"
                                  "n = n * 10 + 2\n");
    std::string main = file("main", std::string("proc run()\n"
                                                "global n = 0\n"
                                                "include '") + inc + "'\n"
                                                "n = n * 10 + 3\n"
                                                "return n\n");
    ASSERT_EQ(sm_qplpublic(main.c_str()), 0);
    /* The included top-level statement runs in run(); what followed the
       include runs at the end of two(). */
    EXPECT_EQ(sm_qplcall("run"), 0);
    // Only the first included statement belongs to `run`: n goes from 0 to 1, and the `proc one()`
    // that follows ends `run` before its return, so the call answered 0.
    EXPECT_EQ(qpl_global_find("n")->desc.data, std::string("1"));
    // Builds on the 1 that `run` left in the global: 1 * 10 + 2 is 12, then 12 * 10 + 3 is 123.
    // Calling `two` first would give something else.
    EXPECT_EQ(sm_qplcall("two"), 123);
    EXPECT_EQ(sm_qplcall("one"), 1);
}

/* An include's name is taken as written when the module is read; running
   the spliced statement later must not read a colon in it (a drive letter)
   as a reference. */
TEST_F(QplModules, AnIncludeNameWithAColonRuns)
{
    // The colon in the file's name plays the part of a drive letter's.
    std::string inc = file("drive:inc", "n = 5\n");
    std::string main = file("main", "proc run()\nglobal n = 0\ninclude '" + inc + "'\nreturn n\n");
    ASSERT_EQ(sm_qplpublic(main.c_str()), 0);
    // The 5 can come only from the included statement, since n was set to 0 just before it.
    EXPECT_EQ(sm_qplcall("run"), 5);
}

TEST_F(QplModules, IncludesNestEightDeep)
{
    /* m1 includes m2 ... each module includes the next. */
    auto chain = [&](int length) {
        std::string next;
        // Built from the innermost module outwards, because each text needs the path of the one it
        // includes. The path returned is that of the outermost.
        for (int i = length; i >= 1; --i) {
            // The chain's length is part of each procedure and file name, so the two chains do not
            // mix.
            std::string text = "proc p" + std::to_string(i) + "_" + std::to_string(length) + "()\nreturn " + std::to_string(i) + "\n";
            if (!next.empty())
                text = "include '" + next + "'\n" + text;
            next = file("c" + std::to_string(length) + "_" + std::to_string(i), text);
        }
        return next;
    };
    shown().clear();
    // Nine modules make eight includes inside one another, the deepest that loads. The tenth
    // module adds a ninth include and is refused with a message.
    EXPECT_EQ(sm_qplload(chain(9).c_str()), 0);
    EXPECT_TRUE(shown().empty());
    EXPECT_NE(sm_qplload(chain(10).c_str()), 0);
    ASSERT_FALSE(shown().empty());
    EXPECT_NE(shown().back().find("Exceeds allowable stack depth."), std::string::npos) << shown().back();
}

TEST(QplForms, CompactNumbers)
{
    // Values up to 127 take one byte. Larger ones take two, the first with its high bit set: 300
    // is 1 * 256 + 44, so 0x81 and then 0x2c.
    struct {
        int value;
        std::vector<uint8_t> bytes;
    } cases[] = {{0, {0}}, {127, {0x7f}}, {128, {0x80, 0x80}}, {300, {0x81, 0x2c}}, {32767, {0xff, 0xff}}};
    for (auto &c : cases) {
        EXPECT_EQ(qpl_compact(c.value), c.bytes) << c.value;
        const uint8_t *p = c.bytes.data();
        int v = -1;
        ASSERT_EQ(qpl_varint_read(p, c.bytes.data() + c.bytes.size(), &v), 0);
        EXPECT_EQ(v, c.value);
        // The reader must stop exactly behind the number, as the next field of a record starts
        // there.
        EXPECT_EQ(p, c.bytes.data() + c.bytes.size());
    }
    // The high bit announces a second byte that is not there.
    const uint8_t cut[] = {0x81};
    const uint8_t *p = cut;
    int v = 0;
    EXPECT_NE(qpl_varint_read(p, cut + 1, &v), 0);
}

namespace {
/* The program of the form fixtures, as source. */
const char *const form_source = "vars x = 2\n"
                                "double proc half(a)\n"
                                "return a / x + \\\n"
                                "  0\n";
} // namespace

TEST_F(QplModules, FormARunsLikeItsSource)
{
    std::vector<std::string> lines = {"vars x = 2", "double proc half(a)", "return a / x + \\", "  0"};
    FormProc top;
    // The last two numbers are the length and the offset of the statement's text within its line:
    // 5 characters from offset 5 of the first line are "x = 2".
    top.statements = {{K_VARS, 1, 0, 0, 5, 5, ""}};
    FormProc half;
    half.named = true;
    half.line = 2;
    half.length = 7;
    half.offset = 12;
    // The return's 11 characters from offset 7 run across the continued line: "a / x + " is 8 of
    // them, and the "  0" of the fourth line gives the other 3.
    half.statements = {{K_DEREF, 2, 0, 0, 1, 17, ""}, {K_RETURN, 3, 0, 0, 11, 7, ""}};
    std::vector<uint8_t> records = qpl_form_a(lines, {top, half});
    QPL_PROC *procs = nullptr;
    std::string source;
    ASSERT_EQ(qpl_module_read(records.data(), records.size(), &procs, &source), 0);
    ASSERT_NE(procs, nullptr);
    ASSERT_NE(procs->next, nullptr);
    EXPECT_STREQ(procs->next->header, "half(a)");
    EXPECT_EQ(procs->next->flags, static_cast<uint32_t>(PF_REAL));
    EXPECT_STREQ(procs->next->first->next->text, "a / x +   0");
    qpl_procs_free(procs);
    /* Run from the records and from the source: the same answer. */
    module(form_source);
    double from_source = sm_dqplcall("half 5");
    // Takes the source module away first, so that the second answer can come only from the
    // records.
    module(nullptr);
    ASSERT_EQ(qpl_screen_module_records(records.data(), records.size()), 0);
    EXPECT_DOUBLE_EQ(sm_dqplcall("half 5"), from_source);
    EXPECT_DOUBLE_EQ(from_source, 2.5);
}

TEST_F(QplModules, FormAReaderRefusesDamage)
{
    std::vector<std::string> lines = {"return 1"};
    FormProc top;
    top.statements = {{K_RETURN, 1, 0, 0, 1, 7, ""}};
    std::vector<uint8_t> good = qpl_form_a(lines, {top});
    QPL_PROC *procs = nullptr;
    // The undamaged records must load, or the refusals below would say nothing about the damage.
    ASSERT_EQ(qpl_module_read(good.data(), good.size(), &procs, nullptr), 0);
    qpl_procs_free(procs);
    /* Every cut of the records is refused or read without reading past them. */
    for (size_t n = 1; n < good.size(); ++n) {
        // Each cut is copied into a vector of its own length, so the bytes that were cut off do
        // not simply follow it in memory.
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        procs = nullptr;
        qpl_module_read(cut.data(), cut.size(), &procs, nullptr);
        qpl_procs_free(procs);
    }
    struct {
        const char *what;
        FormStatement s;
    } bad[] = {{"text past the lines", {K_RETURN, 1, 0, 0, 5, 7, ""}},
               {"line past the lines", {K_RETURN, 4, 0, 0, 1, 0, ""}},
               {"kind 0", {0, 1, 0, 0, 1, 7, ""}},
               {"kind 77", {77, 1, 0, 0, 1, 7, ""}}};
    for (auto &b : bad) {
        FormProc p;
        p.statements = {b.s};
        std::vector<uint8_t> r = qpl_form_a(lines, {p});
        procs = nullptr;
        EXPECT_EQ(qpl_module_read(r.data(), r.size(), &procs, nullptr), SM_FILEIO) << b.what;
        // After a refusal the caller holds nothing to free.
        EXPECT_EQ(procs, nullptr);
    }
}

TEST_F(QplModules, FormBRunsLikeItsSource)
{
    FormProc top;
    top.statements = {{K_VARS, 1, 0, 0, 0, 0, "x = 2"}};
    FormProc half;
    half.named = true;
    half.header = "half(a)";
    half.flags = PF_REAL;
    // In this layout each statement carries its own text, so lengths and offsets stay 0 and no
    // source lines are handed over.
    half.statements = {{K_DEREF, 2, 0, 0, 0, 0, "a"}, {K_RETURN, 3, 0, 0, 0, 0, "a / x + 0"}};
    std::string path = bytes("half.qpl", qpl_form_b({top, half}));
    ASSERT_EQ(sm_qplpublic(path.c_str()), 0);
    EXPECT_DOUBLE_EQ(sm_dqplcall("half 5"), 2.5);
    /* A type-30 record ends the reading: only what came before it loads. */
    FormProc after;
    after.named = true;
    after.header = "later()";
    after.statements = {{K_RETURN, 1, 0, 0, 0, 0, "8"}};
    FormProc early;
    early.named = true;
    early.header = "early()";
    early.statements = {{K_RETURN, 1, 0, 0, 0, 0, "6"}};
    // The 1 places the ending record after the first procedure, so `later` is in the file but must
    // not be loaded.
    std::string cut = bytes("cut.qpl", qpl_form_b({early, after}, 1));
    ASSERT_EQ(sm_qplload(cut.c_str()), 0);
    EXPECT_EQ(qpl_state().loaded->kind, MODK_COMPILED);
    ASSERT_NE(qpl_state().loaded->procs, nullptr);
    EXPECT_EQ(qpl_state().loaded->procs->next, nullptr);
    /* Damaged objects fail to load. */
    std::vector<uint8_t> whole = qpl_form_b({top, half});
    // Tries every third length from 12 on, each in a file of its own.
    for (size_t n = 12; n < whole.size(); n += 3) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(n));
        std::string p = bytes("part" + std::to_string(n) + ".qpl", part);
        EXPECT_NE(sm_qplload(p.c_str()), 0) << n;
    }
}

TEST(QplConstants, TableIsSortedUniqueAndValued)
{
    ASSERT_EQ(qpl_constant_count, 3284);
    for (int i = 0; i < qpl_constant_count; ++i) {
        ASSERT_NE(qpl_constants[i].value[0], 0) << qpl_constants[i].name;
        if (i) {
            // Strictly smaller at each step proves two things at once: the names are in strcmp
            // order and none occurs twice.
            ASSERT_LT(std::strcmp(qpl_constants[i - 1].name, qpl_constants[i].name), 0) << qpl_constants[i].name;
        }
    }
    EXPECT_STREQ(qpl_constant_find("SM_MALLOC"), "32769");
    EXPECT_STREQ(qpl_constant_find("DEF_SEL_CRSR"), "default_cursor");
    EXPECT_STREQ(qpl_constant_find("PV_QUERYENDSESSION_ASK"), "PV_QUERYENDSESSION_ASK");
    // Names are matched with their case: the same name in capitals was found above.
    EXPECT_EQ(qpl_constant_find("sm_malloc"), nullptr);
    EXPECT_EQ(qpl_constant_find(std::string(120, 'A').c_str()), nullptr);
    /* Numbered here for names without a given value: SM_ from 36352. */
    EXPECT_STREQ(qpl_constant_find("SM_0DEF_CURR"), "36352");
}

namespace {
std::string &search_path()
{
    static std::string path;
    return path;
}
} // namespace

TEST_F(QplModules, SourceModulesAreFoundAlongThePath)
{
    std::filesystem::create_directories(dir_ / "lib");
    std::ofstream(dir_ / "lib" / "pathmod", std::ios::binary) << "proc along()\nreturn 12\n";
    // The first directory does not exist, so the search has to go on past it to the second.
    search_path() = (dir_ / "nowhere").string() + ";" + (dir_ / "lib").string();
    {
        // The setting holds only within this block, which lets the last check run without a path.
        SetupValues setup;
        setup.set("SMPATH", search_path());
        EXPECT_EQ(sm_qplpublic("pathmod"), 0);
        EXPECT_EQ(sm_qplcall("along"), 12);
        EXPECT_EQ(sm_qplload("nosuchmod"), SM_NOFILE);
    }
    /* without the path the bare name is not found */
    EXPECT_EQ(sm_qplload("pathmod"), SM_NOFILE);
}

TEST_F(QplModules, AScreenHandsItsQplTextOver)
{
    /* A compiled text in the screen's edit list, another edit among its
       records: the compiled form runs, not the text handed in. */
    std::vector<std::string> lines = {"double proc half(a)", "return a / 2"};
    FormProc half;
    half.named = true;
    half.line = 1;
    half.length = 7;
    half.offset = 12;
    // The return takes 5 characters from offset 7, "a / 2", so a call with 5 gives 2.5.
    half.statements = {{K_DEREF, 1, 0, 0, 1, 17, ""}, {K_RETURN, 2, 0, 0, 5, 7, ""}};
    std::vector<uint8_t> records = qpl_form_a(lines, {half});
    SCREEN_REC *screen = model().current_screen;
    std::map<int, int> nth;
    // A record starts with its own length, counting that byte and the kind after it, which is why
    // 2 is taken off for the contents. A length of 0 ends the records.
    for (size_t at = 0; at < records.size() && records[at]; at += records[at]) {
        int kind = records[at + 1];
        ASSERT_EQ(edit_put_nth(&screen->h.extensions, kind, ++nth[kind], &records[at + 2], records[at] - 2u), 0);
    }
    sb_.edit(screen, 45, "%m/%d");
    ASSERT_NE(stack_cells().qpl_run, nullptr);
    ASSERT_EQ(stack_cells().qpl_run(screen, "proc other()\nreturn 1\n"), 0) << (shown().empty() ? "" : shown().back());
    EXPECT_DOUBLE_EQ(sm_dqplcall("half 5"), 2.5);
    // The text handed in was not compiled alongside the records, so its procedure is unknown.
    EXPECT_EQ(sm_qplcall("other"), -1);
    stack_cells().qpl_unload(screen);
    EXPECT_EQ(screen->qpl_module, nullptr);
    EXPECT_EQ(sm_qplcall("half 5"), -1);
    /* A screen without records: the text handed in is its module. */
    ScreenBuilder plain;
    // `plain` lives only in this test, so the current screen is set back at the end, before it
    // goes away.
    model().current_screen = plain.screen();
    ASSERT_EQ(stack_cells().qpl_run(plain.screen(), "proc seven()\nreturn 7\n"), 0);
    EXPECT_EQ(sm_qplcall("seven"), 7);
    stack_cells().qpl_unload(plain.screen());
    model().current_screen = screen;
}

namespace {
/* Puts QPL edit records into an object's edit list, kind by kind. */
::testing::AssertionResult records_put(EXT_BLOCK **extensions, const std::vector<uint8_t> &records)
{
    // Counts the records of each kind separately, because edits are numbered within their kind.
    std::map<int, int> nth;
    for (size_t at = 0; at < records.size() && records[at]; at += records[at])
        if (edit_put_nth(extensions, records[at + 1], ++nth[records[at + 1]], &records[at + 2], records[at] - 2u))
            return ::testing::AssertionFailure() << "record at " << at;
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_F(QplModules, AWidgetsQplTextRunsForItsField)
{
    /* A widget of source lines: the field's four arguments, its answer. */
    WIDGET_REC *w = sb_.widget(3, 0, 10, "wq");
    ASSERT_TRUE(records_put(&w->h.extensions,
                            qpl_form_a({"proc v(fld, txt, occ, ctx)",
                                        "return (txt == \"stop\") * 1000 + fld * 100 + occ * 10 + ctx"},
                                       {})));
    char go[] = "go", stop[] = "stop";
    // The text is not "stop", so the first term is 0: 2 * 100 + 3 * 10 + 4 is 234. With "stop" it
    // adds 1000, and the next call gives 1000 + 200 + 10 + 0.
    EXPECT_EQ(qpl_widget_text_run(w, 2, go, 3, 4), 234);
    EXPECT_EQ(qpl_widget_text_run(w, 2, stop, 1, 0), 1210);
    /* a grid's text gets the field number, the occurrence and the context */
    WIDGET_REC *grid = sb_.widget(4, 0, 10, "gq");
    ASSERT_TRUE(records_put(&grid->h.extensions,
                            qpl_form_a({"proc g(fld, occ, ctx)", "return fld * 100 + occ * 10 + ctx"}, {})));
    EXPECT_EQ(qpl_widget_text_run(grid, 5, nullptr, 6, 7), 567);
    /* no QPL text: nothing runs; a text that does not compile: -1, shown */
    EXPECT_EQ(qpl_widget_text_run(sb_.widget(5, 0, 10, "none"), 1, go, 1, 0), 0);
    WIDGET_REC *bad = sb_.widget(6, 0, 10, "bad");
    ASSERT_TRUE(records_put(&bad->h.extensions, qpl_form_a({"proc b(", "return 1"}, {})));
    shown().clear();
    EXPECT_EQ(qpl_widget_text_run(bad, 1, go, 1, 0), -1);
    EXPECT_FALSE(shown().empty());
}

namespace {
int field_seen = 0;
int field_record(int field, char *, int occurrence, int context)
{
    // Packs the three numbers into one, so a single comparison shows which of them was lost.
    field_seen = field * 1000 + occurrence * 10 + context;
    return 0;
}
char field_record_name[] = "frec";
} // namespace

/* A field's procedure calls down by plan: the procedure at the bottom
   still runs for the field's number, occurrence and context. */
TEST_F(QplModules, AFieldsPlannedCallsKeepItsFieldOccurrenceAndContext)
{
    FNC_ENTRY row{field_record_name, reinterpret_cast<sm_func_t>(field_record), 0, 0, 0, 0};
    int count = 1;
    sm_install(CT_FIELD, &row, &count);
    WIDGET_REC *w = sb_.widget(3, 0, 10, "wp");
    ASSERT_TRUE(records_put(&w->h.extensions,
                            qpl_form_a({"proc v(fld, txt, occ, ctx)", "return p(2)", "proc p(n)", "if n < 1",
                                        "  return 0", "return q(n * 1) + p(n - 1)", "proc q(n)", "atch frec go",
                                        "return n"},
                                       {})));
    char go[] = "go";
    for (int forms = 0; forms < 2; ++forms) {
        qpl_form_state() = FormState{};
        qpl_form_state().enabled = forms == 1;
        // Cleared in each round, so that the second cannot pass on the value left by the first.
        field_seen = 0;
        // p(2) is q(2) + p(1), and p(1) is q(1) + p(0), so 2 + 1 + 0 gives 3.
        EXPECT_EQ(qpl_widget_text_run(w, 2, go, 3, 6), 3);
        // Field 2, occurrence 3 and context 6 make 2000 + 30 + 6, whatever the depth of the last
        // call.
        EXPECT_EQ(field_seen, 2036) << "forms " << forms;
    }
    EXPECT_GT(qpl_form_state().plans, 0);
}

TEST_F(QplModules, AWidgetsCompiledTextRunsCompiled)
{
    /* The compiled return takes only "a" of "a / 2": the answer tells the
       compiled form from the source. */
    FormProc half;
    half.named = true;
    half.line = 1;
    half.length = 7;
    half.offset = 5;
    // The return's text is cut to 1 character from offset 7, so the compiled form answers 8 for
    // field 8, where the source line would give 4.
    half.statements = {{K_DEREF, 1, 0, 0, 1, 10, ""}, {K_RETURN, 2, 0, 0, 1, 7, ""}};
    WIDGET_REC *w = sb_.widget(3, 0, 10, "wc");
    ASSERT_TRUE(records_put(&w->h.extensions, qpl_form_a({"proc half(a)", "return a / 2"}, {half})));
    sb_.edit(w, 45, "%m/%d");
    char text[] = "x";
    EXPECT_EQ(qpl_widget_text_run(w, 8, text, 1, 0), 8) << (shown().empty() ? "" : shown().back());
}
