/*
 * Exercises the startup configuration code: string options, startup rows, setup variables,
 * terminal-type choice, INI lookup and process-wide hooks. The code under test keeps its state in
 * globals, so the Setup fixture clears a set of environment names before a test and resets those
 * globals after it; a test then builds its own sources with setenv, startup_setting_set or
 * setup_var_store. Where one test needs several starting points it calls setup_reset between them.
 * Terminal prompting runs through replaceable console cells, which script_console fills with
 * canned answers and a recording writer, while the INI tests write real files into a TempDir.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "exit_trap.h"
#include "message_texts.h"
#include "korv/wsrequests.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/options.h"
#include "osini.h"
#include "korv/foundation/settings.h"
#include "setupint.h"

namespace {
// Isolates a test from the caller's environment and from earlier tests. The restoring sits in
// TearDown because gtest runs that even when an ASSERT leaves the test body early.
class Setup : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // A developer's own TERM or USER would otherwise decide the results. The old value is
        // copied into a std::string before unsetenv, since the pointer from getenv need not stay
        // valid after the environment changes.
        for (const char *v : {"SMTERM", "TERM", "SMUSER", "LOGNAME", "USER", "USERNAME", "SMBASE"}) {
            const char *old = std::getenv(v);
            saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
            unsetenv(v);
        }
    }
    void TearDown() override
    {
        // A variable that was unset must be unset again, not set to an empty string, and this also
        // removes what the test itself put there.
        for (auto &[name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        setup_reset();
        settings_reset();
        // Dropping the test's lambdas here keeps a later test from reading the old console script
        // or answering through an old hook.
        console_cells() = ConsoleCells{};
        foundation_cells() = FoundationCells{};
        options_reset();
    }
    // Name and former value; nullopt means the variable did not exist, which is different from
    // existing but empty.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Setup, StringOptions)
{
    // sm_soption answers with the previous value. A refused index gives nullptr, while a valid
    // option that had no value gives "", so the two can be told apart. 23 is one past index 22,
    // which is accepted below.
    EXPECT_EQ(sm_soption(23, "x"), nullptr);
    EXPECT_EQ(sm_soption(-1, "x"), nullptr);
    EXPECT_STREQ(sm_soption(SO_EDITOR, "vi"), "");
    EXPECT_STREQ(soption_get(SO_EDITOR), "vi");
    // Storing "" clears the option: the call still hands back "vi", but soption_get answers
    // nullptr afterwards. A null value, tried next with "ed", clears it in the same way.
    EXPECT_STREQ(sm_soption(SO_EDITOR, ""), "vi");
    EXPECT_EQ(soption_get(SO_EDITOR), nullptr);
    sm_soption(SO_EDITOR, "ed");
    EXPECT_STREQ(sm_soption(SO_EDITOR, nullptr), "ed");
    EXPECT_EQ(soption_get(SO_EDITOR), nullptr);
    /* The old value comes back cut to 255 characters. */
    std::string longv(300, 'a');
    sm_soption(22, longv.c_str());
    EXPECT_EQ(std::string(sm_soption(22, nullptr)), std::string(255, 'a'));
    // An option need not have a variable name, so callers must expect nullptr here.
    EXPECT_STREQ(soption_var_name(SO_STARTSCREEN), nullptr);
    EXPECT_STREQ(soption_var_name(SO_TPINIT), "SMTPINIT");
}

TEST_F(Setup, LayersAboveReadTheSettingsByName)
{
    /* What sm_fio_editor, the search path and the Java bridge read. */
    EXPECT_EQ(setup_value("SMEDITOR"), nullptr);
    sm_soption(SO_EDITOR, "vi -n");
    EXPECT_STREQ(setup_value("SMEDITOR"), "vi -n");
    // SetUp removed SMBASE, so this value can come from nowhere but the environment; SMEDITOR
    // above came from a string option. One lookup by name covers both kinds, and an unknown name
    // gives nullptr.
    setenv("SMBASE", "/opt/app", 1);
    EXPECT_STREQ(setup_value("SMBASE"), "/opt/app");
    EXPECT_EQ(setup_value("NOSUCHSETTING"), nullptr);
}

TEST_F(Setup, StartupRowsAndTargets)
{
    EXPECT_EQ(startup_setting_set(22, "x"), -1);
    EXPECT_EQ(startup_setting_set(-1, "x"), -1);
    ASSERT_EQ(startup_setting_set(1, "vt100"), 0);
    const char *v = startup_setting_get(1);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v, "vt100");
    // "vt100" fills v[0] to v[4], its own NUL is v[5], and v[6] must be a second NUL: the value is
    // stored as a list of strings closed by an empty one.
    EXPECT_EQ(v[6], '\0'); /* two NULs */
    startup_setting_set(2, "/a:/b");
    startup_setting_set(0, "/opt/k");
    // Applying hands row 1 to the SI_TERM variable and row 2 to the SO_PATH option, and row 1 is
    // empty afterwards. Row 0 is kept, and smbase_get finds its value there.
    startup_settings_apply();
    EXPECT_STREQ(setup_var(SI_TERM), "vt100");
    EXPECT_STREQ(soption_get(SO_PATH), "/a:/b");
    EXPECT_EQ(startup_setting_get(1), nullptr);
    EXPECT_STREQ(startup_setting_get(0), "/opt/k"); /* no target: stays */
    EXPECT_STREQ(smbase_get(), "/opt/k");
    // A null value clears the row and counts as success, unlike a row number out of range, which
    // gives -1.
    EXPECT_EQ(startup_setting_set(0, nullptr), 0);
    EXPECT_EQ(startup_setting_get(0), nullptr);
}

TEST_F(Setup, SmbaseFromEnvironmentElseDefault)
{
    setenv("SMBASE", "/srv/k", 1);
    EXPECT_STREQ(smbase_get(), "/srv/k");
    // Without the reset the second answer could come from state left by the first call instead of
    // the default.
    setup_reset();
    unsetenv("SMBASE");
    EXPECT_STREQ(smbase_get(), SMBASE_DEFAULT);
}

TEST_F(Setup, ReleaseKeepsTwoVariables)
{
    // The written \0 plus the literal's own terminator make the two NULs that close a list of
    // strings.
    setup_var_store(SI_TPQIF, "q\0");
    setup_var_store(SI_QPLMODS, "m\0");
    setup_var_store(SI_MSGS, "msgs.bin\0");
    setup_values_release();
    EXPECT_EQ(setup_var(SI_MSGS), nullptr);
    EXPECT_STREQ(setup_var(SI_TPQIF), "q");
    EXPECT_STREQ(setup_var(SI_QPLMODS), "m");
}

TEST_F(Setup, UserName)
{
    setenv("USER", "abcdefghijkl", 1);
    // The name is cut to 8 characters, so the 12 of "abcdefghijkl" become "abcdefgh".
    EXPECT_STREQ(user_name_get(), "abcdefgh");
    setup_reset();
    setenv("LOGNAME", "logn", 1);
    EXPECT_STREQ(user_name_get(), "logn"); /* LOGNAME before USER */
    setup_reset();
    // LOGNAME and USER are both still set here, which shows that startup row 4 beats the
    // environment.
    startup_setting_set(4, "fromini");
    EXPECT_STREQ(user_name_get(), "fromini");
    setup_reset();
    unsetenv("LOGNAME");
    unsetenv("USER");
    const char *os_name = user_name_get(); /* the system's own */
    // The system may have no name for the user running the test, so nullptr is accepted and the
    // length limit is checked just when there is one.
    if (os_name) {
        EXPECT_LE(std::string(os_name).size(), 8u);
    }
}

TEST_F(Setup, NameLists)
{
    // This must be a writable array, not a pointer to a literal: name_list_each changes the text
    // while it walks and puts it back before returning.
    char list[] = " a | b;c ;; ";
    std::vector<std::string> names;
    // Both | and ; separate names, blanks around a name are dropped and empty entries are skipped.
    // The callback's 7 for "b" does not stop the walk, since "c" is still collected, and the 0 for
    // "c" does not replace it as the result.
    int r = name_list_each(list, [](const char *n, void *u) {
        static_cast<std::vector<std::string> *>(u)->emplace_back(n);
        return n[0] == 'b' ? 7 : 0;
    }, &names);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(r, 7);
    EXPECT_STREQ(list, " a | b;c ;; "); /* restored */
}

// Two entries of the form (types)value, each ended by a NUL; the literal's own terminator adds the
// empty string that closes the list.
const char kTerminalValue[] = "(xterm|vt100)keys.vt\0(ansi)keys.an\0";

TEST_F(Setup, TerminalDependentValues)
{
    EXPECT_EQ(terminal_type_choose(nullptr, 1), nullptr);
    EXPECT_EQ(terminal_type_choose("  ", 1), nullptr);
    EXPECT_STREQ(terminal_type_choose("  plain", 1), "plain");
    // terminal_name() gives out the writable buffer that the choice reads, so copying into it
    // selects the terminal without the environment.
    std::strcpy(terminal_name(), "vt100");
    EXPECT_STREQ(terminal_type_choose(kTerminalValue, 1), "keys.vt");
    std::strcpy(terminal_name(), "ansi");
    EXPECT_STREQ(terminal_type_choose(kTerminalValue, 1), "keys.an");
    // "vt10" is a prefix of "vt100" but must not match it; names are compared whole. With 1 as
    // second argument an unmatched name gives nullptr, whereas the prompt tests below pass 0 and
    // get asked.
    std::strcpy(terminal_name(), "vt10");
    EXPECT_EQ(terminal_type_choose(kTerminalValue, 1), nullptr);
    // An entry with empty parentheses, or with none as in the next check, fits every terminal and
    // so serves as the fallback after the specific ones.
    EXPECT_STREQ(terminal_type_choose("(ansi)a\0()  every\0", 1), "every");
    EXPECT_STREQ(terminal_type_choose("(ansi)a\0plain\0", 1), "plain");
    EXPECT_STREQ(terminal_type_choose("(ansi; vt10 )x\0", 1), "x");
}

// The console lambdas capture nothing, so the script, its position and the recorded output have to
// live outside them.
std::vector<std::string> console_out;
std::vector<std::string> console_in;
size_t console_pos;

// Replaces the console with a script: is_terminal answers 1 so that prompting goes ahead, writes
// are recorded one string per call, and reads take the given lines in turn. Once the lines run
// out, read_line returns -1 as at end of input.
void script_console(std::vector<std::string> lines)
{
    console_out.clear();
    console_in = std::move(lines);
    console_pos = 0;
    console_cells().is_terminal = [] { return 1; };
    console_cells().write = [](const char *t) { console_out.emplace_back(t); };
    console_cells().read_line = [](char *b, size_t n) -> int {
        if (console_pos >= console_in.size())
            return -1;
        std::string line = console_in[console_pos++];
        std::snprintf(b, n, "%s", line.c_str());
        // The length is taken from the buffer, not from line, because snprintf may have cut the
        // text to n - 1 characters.
        return static_cast<int>(std::strlen(b));
    };
}

TEST_F(Setup, PromptAsksUntilAMatch)
{
    // "foo" fits no entry, so the user is told and asked again; "vt100" then picks keys.vt and is
    // kept as the terminal name.
    script_console({"  foo", "vt100"});
    EXPECT_STREQ(terminal_type_choose(kTerminalValue, 0), "keys.vt");
    EXPECT_STREQ(terminal_name(), "vt100");
    EXPECT_EQ(terminal_prompted(), 1);
    std::string all;
    for (auto &s : console_out)
        all += s;
    EXPECT_NE(all.find("Please enter terminal type"), std::string::npos);
    EXPECT_NE(all.find("Unknown terminal type.\n"), std::string::npos);
}

TEST_F(Setup, PromptUsesMessagesAndListsRemarks)
{
    MessageTexts texts{{SM_ENTERTERM, "TYPE+"}, {SM_ENTERTERM1, "TYPE"}};
    setup_var_store(SI_REM, "line one\0line two\0");
    // With remarks in SI_REM an empty answer lists them and asks again with the second text,
    // instead of leaving the program as it does without remarks.
    script_console({"", "ansi"});
    EXPECT_STREQ(terminal_type_choose(kTerminalValue, 0), "keys.an");
    std::vector<std::string> prompts;
    int blank = 0;
    // Output arrives in many small writes; the order is checked just for the prompts and remarks,
    // and bare newlines are counted separately.
    for (auto &s : console_out) {
        if (s == "TYPE+" || s == "TYPE" || s.rfind("line", 0) == 0)
            prompts.push_back(s);
        blank += s == "\n";
    }
    EXPECT_EQ(prompts, (std::vector<std::string>{"TYPE+", "line one", "line two", "TYPE"}));
    EXPECT_GE(blank, 23);
}

TEST_F(Setup, PromptExits)
{
    // "q" in either case exits with 0, as does an empty answer when there are no remarks to show.
    // End of input exits with 2 whether remarks exist or not.
    struct Case {
        std::vector<std::string> input;
        bool remarks;
        int status;
    } cases[] = {
        {{"q"}, true, 0},  {{"Q"}, true, 0}, {{""}, false, 0},
        {{}, true, 2},     {{}, false, 2},
    };
    for (const Case &c : cases) {
        setup_reset();
        if (c.remarks)
            setup_var_store(SI_REM, "r\0");
        script_console(c.input);
        ExitTrap trap;
        // No case expects -1, so a call that returns without exiting fails the comparison.
        int status = -1;
        try {
            terminal_type_choose(kTerminalValue, 0);
        } catch (const ExitCalled &e) {
            status = e.status;
        }
        EXPECT_EQ(status, c.status);
    }
}

TEST_F(Setup, NoPromptWithoutATerminal)
{
    /* The process's own standard input, made a non-terminal. */
    int saved = dup(0);
    int null_fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(null_fd, 0);
    dup2(null_fd, 0);
    close(null_fd);
    // Default cells are needed so that the real terminal test looks at descriptor 0 rather than at
    // a scripted answer.
    console_cells() = ConsoleCells{};
    static int writes;
    writes = 0;
    console_cells().write = [](const char *) { ++writes; };
    const char *r = terminal_type_choose(kTerminalValue, 0);
    dup2(saved, 0);
    close(saved);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(writes, 0);
}

TEST_F(Setup, CloseCheck)
{
    sm_option(CLOSELAST_OPT, 0);
    EXPECT_EQ(pi_close_check(), 0);
    sm_option(CLOSELAST_OPT, 1);
    EXPECT_EQ(pi_close_check(), 1);
    // A hook that answers 1 to WSR_CLOSE_CHECK turns the result to 0 although the option still
    // says 1.
    foundation_cells().ws_hook = [](int req, int, void *) { return req == WSR_CLOSE_CHECK ? 1 : 0; };
    EXPECT_EQ(pi_close_check(), 0);
}

// A directory that lives as long as the object. The destructor expects to remove at least one
// entry, so a test that loses the directory early is reported.
class TempDir {
  public:
    TempDir()
    {
        // mkdtemp writes the final name over the X characters, hence a local array.
        char tmpl[] = "/tmp/korvsetupXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { EXPECT_GT(std::filesystem::remove_all(path), 0u); }
    std::string file(const std::string &name, const std::string &text) const
    {
        std::string p = path + "/" + name;
        FILE *f = std::fopen(p.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return p;
    }
    std::string path;
};

TEST(Ini, ProfileStringRules)
{
    TempDir dir;
    std::string f = dir.file("t.ini",
                             "top=ignored\r\n"
                             "; comment\n"
                             "[Other]\nKey=other\n"
                             "[ korvimund options ]\r\n"
                             "  SMPATH  =  /a/b  \r\n"
                             "smpath=second\n"
                             "Quoted=\"  spaced  \"\n"
                             "Single='x'\n"
                             "Half=\"x\n"
                             "Empty=\n"
                             "[Korvimund Options]\nLater=no\n");
    std::string v;
    // Section and key match without regard to case, and blanks inside the brackets, around the key
    // and around the value are dropped, as is the \r. Of the two SMPATH lines the first wins.
    ASSERT_TRUE(ini_lookup(f.c_str(), "Korvimund Options", "SMPath", v));
    EXPECT_EQ(v, "/a/b");
    ASSERT_TRUE(ini_lookup(f.c_str(), "Korvimund Options", "quoted", v));
    EXPECT_EQ(v, "  spaced  ");
    ASSERT_TRUE(ini_lookup(f.c_str(), "Korvimund Options", "single", v));
    EXPECT_EQ(v, "x");
    // Quotes are removed just as a pair, so a lone opening quote stays part of the value.
    ASSERT_TRUE(ini_lookup(f.c_str(), "Korvimund Options", "half", v));
    EXPECT_EQ(v, "\"x");
    // A key with nothing after the = is found and gives an empty string, unlike a missing key,
    // which gives false.
    ASSERT_TRUE(ini_lookup(f.c_str(), "Korvimund Options", "Empty", v));
    EXPECT_EQ(v, "");
    EXPECT_FALSE(ini_lookup(f.c_str(), "Korvimund Options", "Later", v)); /* first section only */
    EXPECT_FALSE(ini_lookup(f.c_str(), "Korvimund Options", "top", v));
    EXPECT_FALSE(ini_lookup((dir.path + "/none.ini").c_str(), "Other", "Key", v));
    char buf[4];
    // Four bytes leave room for three characters and the NUL: "other" becomes "oth", and the
    // result is the length stored, not the full one. A default is cut the same way, after losing
    // its trailing blanks.
    EXPECT_EQ(os_profile_string("Other", "Key", "d", buf, sizeof buf, f.c_str()), 3);
    EXPECT_STREQ(buf, "oth");
    EXPECT_EQ(os_profile_string("Other", "None", "dflt  ", buf, sizeof buf, f.c_str()), 3);
    EXPECT_STREQ(buf, "dfl");
    EXPECT_EQ(os_profile_string("Other", "None", "d  ", buf, sizeof buf, f.c_str()), 1);
    EXPECT_STREQ(buf, "d");
}

TEST_F(Setup, SettingsFileNameAndStartupRead)
{
    EXPECT_STREQ(settings_file_name(), "korv4w32.ini");
    TempDir dir;
    dir.file("korv4w32.ini", "[Korvimund Options]\nSMTERM=ansi\nSMUSER=inifolk\nSMINITQPL=nope\nSMPATH=\n");
    // The default file name is looked up below SMBASE, so this makes the startup read find the
    // file just written.
    setenv("SMBASE", dir.path.c_str(), 1);
    EXPECT_EQ(std::string(settings_file_path()), dir.path + "/korv4w32.ini");
    settings_startup_read();
    EXPECT_STREQ(startup_setting_get(1), "ansi");
    EXPECT_STREQ(startup_setting_get(4), "inifolk");
    EXPECT_EQ(startup_setting_get(2), nullptr); /* empty value */
    EXPECT_EQ(startup_setting_get(9), nullptr); /* not a settings key here */
    std::string other = dir.file("other.ini", "[Korvimund Options]\nSMTERM=vt100\n");
    settings_file_name_set(other.c_str());
    EXPECT_STREQ(settings_file_name(), other.c_str());
    // A second read replaces row 1, so "ansi" from the first file gives way to "vt100".
    settings_startup_read();
    EXPECT_STREQ(startup_setting_get(1), "vt100");
}

int dbi_a(int, int, void *) { return 1; }

TEST(Settings, DatabaseHookAndAddresses)
{
    EXPECT_EQ(dbi_hook(), nullptr);
    EXPECT_EQ(dbi_hook_set(dbi_a), 0);
    // Setting nullptr reports success but leaves the hook in place; settings_reset is what clears
    // it.
    EXPECT_EQ(dbi_hook_set(nullptr), 0);
    EXPECT_EQ(dbi_hook(), dbi_a);
    int x = 0, y = 0;
    main_args_store(&x);
    mdi_client_store(&y);
    EXPECT_EQ(main_args_get(), &x);
    EXPECT_EQ(mdi_client_get(), &y);
    settings_reset();
    EXPECT_EQ(dbi_hook(), nullptr);
}
} // namespace
