/*
 * Exercises the operating-system layer against real files, directories and processes: base
 * directory expansion, temporary names, file operations local and remote, directory listing, shell
 * quoting and program launch. Character classes and bracket matching are checked as plain
 * functions. Tests that touch the disk work in a scratch directory. TempDirEnv and RemoteLog
 * change process-wide state, the TMP variable and the middleware hook, in their constructors and
 * undo it in their destructors, so each must be a local that outlives the calls it serves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "file_fixtures.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/osterm.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "vodisk.h"

namespace {
TEST(SmbaseExpand, FirstMarkerOnly)
{
    osfile_reset();
    SetupValues setup;
    // Null and empty input both give null, so callers must check the result before using it as a
    // path.
    EXPECT_EQ(smbase_expand(nullptr), nullptr);
    EXPECT_EQ(smbase_expand(""), nullptr);
    setup.set("SMBASE", "/opt/app");
    EXPECT_STREQ(smbase_expand("$SMBASE/lib/x.lib"), "/opt/app/lib/x.lib");
    EXPECT_STREQ(smbase_expand("$SMBASE/$SMBASE"), "/opt/app/$SMBASE");
    EXPECT_STREQ(smbase_expand("plain"), "plain");
    // The earlier result, "a/opt/app", is passed back in. It holds no marker, so the same pointer
    // must come back with its text intact.
    const char *buffer = smbase_expand("a$SMBASE");
    EXPECT_EQ(smbase_expand(buffer), buffer);
    // A base of 1000 characters plus "!" gives 1001, so the result may not be cut to a short fixed
    // length.
    std::string longer(1000, 'x');
    setup.set("SMBASE", longer);
    EXPECT_EQ(std::string(smbase_expand("$SMBASE!")), longer + "!");
    osfile_reset();
}

// Points TMP at a scratch directory for the life of the object. The directory is a member, so it
// exists before the constructor body sets TMP and goes only after the destructor body has restored
// it.
struct TempDirEnv {
    ScratchDir dir;
    std::string saved;
    bool had;
    TempDirEnv()
    {
        const char *t = std::getenv("TMP");
        // Kept apart from the text, because an unset TMP and an empty one both save as "" but must
        // be restored differently.
        had = t != nullptr;
        // Copied at once, since the pointer from getenv may no longer be valid after setenv.
        saved = t ? t : "";
        setenv("TMP", dir.path.string().c_str(), 1);
        // Comes after the change, so that names made from here on start from the new TMP.
        osfile_reset();
    }
    ~TempDirEnv()
    {
        osfile_reset();
        if (had)
            setenv("TMP", saved.c_str(), 1);
        else
            unsetenv("TMP");
    }
};

TEST(TempNames, CreatedExclusivelyWithPrefix)
{
    TempDirEnv env;
    char *name = sm_tmpnam();
    ASSERT_NE(name, nullptr);
    std::filesystem::path p(name);
    EXPECT_EQ(p.parent_path(), env.dir.path);
    char prefix[32];
    // The process number is written in upper-case hexadecimal: process 255 gives the prefix
    // "KrvFF". The rfind from position 0 below is a test for "starts with".
    std::snprintf(prefix, sizeof prefix, "Krv%X", static_cast<unsigned>(getpid()));
    EXPECT_EQ(p.filename().string().rfind(prefix, 0), 0u) << name;
    // symlink_status does not follow links, so a link to a regular file would fail here.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name)));
    EXPECT_EQ(std::filesystem::file_size(name), 0u);
#ifndef _WIN32
    /* Mode bits are POSIX's: on Windows the temporary directory is the user's own. */
    struct stat st;
    ASSERT_EQ(lstat(name, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
    std::string first = name;
    /* The next names are planted in advance: a file and a link. Neither is
     * handed out nor touched. */
    std::string base = first.substr(0, first.find_last_of('_') + 1);
    // The name ends in an underscore and a counter. From "KrvFF_3" the base is "KrvFF_" and n is
    // 3, so the names planted are "KrvFF_4" and "KrvFF_5", the next two the generator would try.
    int n = std::atoi(first.substr(first.find_last_of('_') + 1).c_str());
    std::string planted = base + std::to_string(n + 1), link = base + std::to_string(n + 2);
    write_file(planted, Bytes{'k'});
    // The target is never created, so the link dangles. Creating a file through the link would
    // bring the target into being, which the check at the end of the test would notice.
    std::string target = env.dir / "target";
#ifdef _WIN32
    /* Making a symbolic link needs a privilege on Windows: a file stands in. */
    write_file(link, Bytes{'l'});
#else
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
#endif
    char *next = sm_tmpnam();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(std::string(next), planted);
    EXPECT_NE(std::string(next), link);
    EXPECT_EQ(file_bytes(planted), Bytes{'k'});
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::exists(next));
}

/* Not on Windows: the competing processes are forked copies of the test. */
#ifndef _WIN32
TEST(TempNames, UniqueUnderConcurrentCreation)
{
    TempDirEnv env;
    int fds[2];
    // The children report their names through one pipe, which the parent drains before it waits
    // for them; waiting first could hang if the pipe filled up.
    ASSERT_EQ(pipe(fds), 0);
    const int children = 4, each = 25;
    std::vector<pid_t> pids;
    for (int c = 0; c < children; ++c) {
        pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < each; ++i) {
                char *name = sm_tmpnam();
                if (!name)
                    _exit(1);
                char line[300];
                int len = std::snprintf(line, sizeof line, "%s\n", name);
                // Lines this short are written to a pipe in one piece, so names from different
                // children cannot mix.
                if (write(fds[1], line, static_cast<size_t>(len)) != len)
                    _exit(2);
            }
            // Leaves without running destructors. A normal return would let the child's copy of
            // env delete the directory the others are still using.
            _exit(0);
        }
        pids.push_back(pid);
    }
    // The parent must drop its own write end, or read would never see the end of the data and the
    // loop below would not finish.
    close(fds[1]);
    std::string all;
    char buf[4096];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0)
        all.append(buf, static_cast<size_t>(got));
    close(fds[0]);
    for (pid_t pid : pids) {
        int status;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> names;
    size_t lines = 0;
    // Cuts the text at each newline and counts the pieces. The set drops duplicates, so equal
    // sizes at the end, 4 * 25 = 100 each, mean that no name was given out twice.
    for (size_t at = 0, nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1, ++lines) {
        std::string name = all.substr(at, nl - at);
        names.insert(name);
        EXPECT_TRUE(std::filesystem::is_regular_file(name)) << name;
    }
    EXPECT_EQ(lines, size_t{children * each});
    EXPECT_EQ(names.size(), lines);
}
#endif

/* TMP naming a folder that is gone (a test or a user removed it) still
   gives a name, in a folder that exists. */
TEST(TempNames, AMissingTmpFolderFallsBack)
{
    TempDirEnv env;
    std::string gone = env.dir / "gone";
    // Set after env was built, so its destructor still restores the TMP from before the test.
    setenv("TMP", gone.c_str(), 1);
    char *name = sm_tmpnam();
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(name)) << name;
    EXPECT_EQ(std::string(name).find(gone), std::string::npos) << name;
    // The fallback folder need not be the scratch directory, whose clean-up would then miss this
    // file.
    std::filesystem::remove(name);
}

TEST(TempNames, KindTempNameAddsExtension)
{
    TempDirEnv env;
    char buffer[KIND_TEMP_NAME_SIZE];
    ASSERT_EQ(kind_temp_name(buffer, KIND_LIBRARY), buffer);
    // The extension is later stripped from this path to get the bare name, which must no longer
    // exist.
    std::filesystem::path p(buffer);
    EXPECT_EQ(p.extension(), ".lib");
    EXPECT_TRUE(std::filesystem::is_regular_file(p));
#ifndef _WIN32
    /* Mode bits are POSIX's: on Windows the temporary directory is the user's own. */
    struct stat st;
    ASSERT_EQ(stat(buffer, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
    /* The bare reservation is gone again. */
    EXPECT_FALSE(std::filesystem::exists(p.replace_extension()));
}

/* A middleware hook that records requests and serves remote names. */
struct RemoteLog {
    static std::vector<std::pair<int, std::string>> &log()
    {
        static std::vector<std::pair<int, std::string>> l;
        return l;
    }
    static int hook(int request, void *data)
    {
        if (request == MW_FILE_OPEN) {
            // For an open request the data is a record, logged as name and flags, for example
            // "host!src/0". A name containing "bad" returns 77 without setting a stream. Flags of
            // 0 get a stream holding the six bytes "remote", other flags an empty one to write to.
            auto *rec = static_cast<MW_FILE_OPEN_REC *>(data);
            log().emplace_back(request, std::string(rec->name) + "/" + std::to_string(rec->flags));
            if (std::strstr(rec->name, "bad"))
                return 77;
            *rec->stream = rec->flags ? cfile_memory_create() : cfile_memory_open("remote", 6);
            return 0;
        }
        // Requests other than open carry the bare name as their data.
        log().emplace_back(request, static_cast<const char *>(data));
        return request == MW_FILE_EXISTS ? 1 : 0;
    }
    RemoteLog()
    {
        // The log is static and would otherwise still hold the entries of an earlier test.
        log().clear();
        hook_cells().middleware_hook = hook;
    }
    ~RemoteLog() { hook_cells().middleware_hook = nullptr; }
};

TEST(FileOps, CopyMoveRemoveExistsOnDisk)
{
    ScratchDir dir;
    std::string a = dir / "a.txt", b = dir / "b.txt", c = dir / "c.txt";
    // The bytes include CR LF, so a copy that translated line ends in mode "t" or "b" would show
    // up as a difference.
    write_file(a, Bytes{'x', '\r', '\n', 'y'});
    // An unknown mode and a null one are refused before the destination is created, as the check
    // below confirms.
    EXPECT_EQ(sm_file_copy(a.c_str(), b.c_str(), "x"), -1);
    EXPECT_EQ(sm_file_copy(a.c_str(), b.c_str(), nullptr), -1);
    EXPECT_FALSE(std::filesystem::exists(b));
    EXPECT_EQ(sm_file_copy(a.c_str(), b.c_str(), "b"), 0);
    EXPECT_EQ(file_bytes(b), file_bytes(a));
    EXPECT_EQ(sm_file_copy(a.c_str(), c.c_str(), "t"), 0);
    EXPECT_EQ(file_bytes(c), file_bytes(a));
    EXPECT_EQ(sm_file_copy((dir / "none").c_str(), c.c_str(), "b"), -1);
    EXPECT_EQ(sm_file_exists(a.c_str()), 1);
    // A directory does not count as an existing file.
    EXPECT_EQ(sm_file_exists(dir.path.string().c_str()), 0);
    EXPECT_EQ(sm_file_exists((dir / "none").c_str()), 0);
    std::string d = dir / "d.txt";
    EXPECT_EQ(sm_file_move(b.c_str(), d.c_str(), "b"), 0);
    EXPECT_FALSE(std::filesystem::exists(b));
    EXPECT_EQ(file_bytes(d), file_bytes(a));
    EXPECT_EQ(sm_file_remove(d.c_str()), 0);
    EXPECT_NE(sm_file_remove(d.c_str()), 0);
    /* Without a middleware hook a "!" is part of an ordinary name. */
    std::string bang = dir / "x!y";
    EXPECT_EQ(sm_file_copy(a.c_str(), bang.c_str(), "b"), 0);
    EXPECT_EQ(sm_file_exists(bang.c_str()), 1);
}

TEST(FileOps, RemoteNamesGoToTheHook)
{
    ScratchDir dir;
    RemoteLog remote;
    std::string local = dir / "l.txt";
    EXPECT_EQ(sm_file_copy("host!src", local.c_str(), "b"), 0);
    EXPECT_EQ(file_bytes(local), (Bytes{'r', 'e', 'm', 'o', 't', 'e'}));
    EXPECT_EQ(sm_file_copy(local.c_str(), "host!dst", "b"), 0);
    // The hook's own error number, 77, comes back as the result of the copy instead of a general
    // -1.
    EXPECT_EQ(sm_file_copy("host!bad", local.c_str(), "b"), 77);
    EXPECT_EQ(sm_file_exists("host!f"), 1);
    EXPECT_EQ(sm_file_remove("host!f"), 0);
    // Moving to a remote name opens it for writing and then removes the local source directly, so
    // the log gains an open but no remove request.
    EXPECT_EQ(sm_file_move(local.c_str(), "host!m", "b"), 0);
    EXPECT_FALSE(std::filesystem::exists(local));
    std::vector<std::pair<int, std::string>> want = {
        {MW_FILE_OPEN, "host!src/0"}, {MW_FILE_OPEN, "host!dst/7"}, {MW_FILE_OPEN, "host!bad/0"},
        {MW_FILE_EXISTS, "host!f"},   {MW_FILE_REMOVE, "host!f"},   {MW_FILE_OPEN, "host!m/7"},
    };
    EXPECT_EQ(RemoteLog::log(), want);
}

TEST(CharClasses, Latin1)
{
    // Rows to note: 0xD7 and 0xF7 sit among the letters but are punctuation, 0xDF and 0xFF are
    // lower case without an upper-case partner in Latin-1, and 0x1C4 is reduced to its low byte,
    // 0xC4, and so gives the same answers as that row.
    struct {
        int c, alpha, upper, lower, alnum, punct, cntrl, tolower, toupper;
    } cases[] = {
        {'A', 1, 1, 0, 1, 0, 0, 'a', 'A'},   {'z', 1, 0, 1, 1, 0, 0, 'z', 'Z'},   {'5', 0, 0, 0, 1, 0, 0, '5', '5'},
        {'!', 0, 0, 0, 0, 1, 0, '!', '!'},   {' ', 0, 0, 0, 0, 0, 0, ' ', ' '},   {'\n', 0, 0, 0, 0, 0, 1, '\n', '\n'},
        {0x7F, 0, 0, 0, 0, 0, 1, 0x7F, 0x7F}, {0x85, 0, 0, 0, 0, 0, 1, 0x85, 0x85}, {0xC4, 1, 1, 0, 1, 0, 0, 0xE4, 0xC4},
        {0xE4, 1, 0, 1, 1, 0, 0, 0xE4, 0xC4}, {0xD7, 0, 0, 0, 0, 1, 0, 0xD7, 0xD7}, {0xF7, 0, 0, 0, 0, 1, 0, 0xF7, 0xF7},
        {0xDF, 1, 0, 1, 1, 0, 0, 0xDF, 0xDF}, {0xFF, 1, 0, 1, 1, 0, 0, 0xFF, 0xFF}, {0xA7, 0, 0, 0, 0, 1, 0, 0xA7, 0xA7},
        {0xA0, 0, 0, 0, 0, 0, 0, 0xA0, 0xA0}, {0x1C4, 1, 1, 0, 1, 0, 0, 0xE4, 0xC4},
    };
    for (auto &k : cases) {
        // The double negation turns a nonzero answer of whatever size into 1 to match the table.
        EXPECT_EQ(!!sm_isalpha(k.c), k.alpha) << k.c;
        EXPECT_EQ(!!sm_isupper(k.c), k.upper) << k.c;
        EXPECT_EQ(!!sm_islower(k.c), k.lower) << k.c;
        EXPECT_EQ(!!sm_isalnum(k.c), k.alnum) << k.c;
        EXPECT_EQ(!!sm_ispunct(k.c), k.punct) << k.c;
        EXPECT_EQ(!!sm_iscntrl(k.c), k.cntrl) << k.c;
        EXPECT_EQ(sm_tolower(k.c), k.tolower) << k.c;
        EXPECT_EQ(sm_toupper(k.c), k.toupper) << k.c;
    }
}

TEST(Brackets, MatchSkipsQuotesAndNests)
{
    // The bracket in double quotes is skipped, f(b) goes one level down and back, the escaped
    // quote keeps 'x\')' open past its bracket, and the back-quoted one is skipped too. The
    // bracket before " tail" closes the first, and the result points just after it.
    const char *t = "(a, \"(\", f(b), 'x\\')', `)`) tail";
    const char *end = text_match_bracket(t, '(', ')');
    ASSERT_NE(end, nullptr);
    EXPECT_STREQ(end, " tail");
    EXPECT_EQ(text_match_bracket("(a (b)", '(', ')'), nullptr);
    // The quote is never closed, so it swallows the bracket and there is no match.
    EXPECT_EQ(text_match_bracket("(\")", '(', ')'), nullptr);
    EXPECT_STREQ(text_match_bracket("[x[y]]z", '[', ']'), "z");
}

TEST(Directories, ChdirAndListing)
{
    ScratchDir dir;
    // The working directory belongs to the whole process, so it is saved here, restored below and
    // the copy then freed.
    char *before = current_dir_dup();
    ASSERT_NE(before, nullptr);
    std::filesystem::create_directories(dir.path / "sub");
    write_file(dir.path / "f.bin", Bytes(5, 'x'));
    EXPECT_EQ(sm_chdir(""), 0);
    EXPECT_EQ(sm_chdir("C:"), 0);
    // Two trailing backslashes must be dropped before the change of directory.
    EXPECT_EQ(sm_chdir((dir.path.string() + "\\\\").c_str()), 0);
    char cwd[512];
    ASSERT_NE(sm_getcwd(cwd, sizeof cwd), nullptr);
    // The system reports the directory with links resolved, so the expected path is made canonical
    // too.
    EXPECT_EQ(std::filesystem::path(cwd), std::filesystem::canonical(dir.path));
    EXPECT_EQ(sm_chdir("sub/"), 0);
    EXPECT_EQ(sm_chdir("no-such-dir"), -1);
    EXPECT_EQ(sm_chdir(before), 0);
    sm_ffree(before);

    DIR_SEARCH *s = dir_search_open(dir.path.string().c_str());
    ASSERT_NE(s, nullptr);
    std::map<std::string, std::pair<long long, int>> seen;
    while (dir_search_next(s))
        seen[s->name] = {s->size, s->is_directory};
    EXPECT_EQ(dir_search_close(s), 0);
    // Exactly two entries: "." and ".." are not reported.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen["f.bin"], (std::pair<long long, int>{5, 0}));
    // The size is left unchecked, since for a directory it depends on the file system.
    EXPECT_EQ(seen["sub"].second, 1);
    EXPECT_EQ(dir_search_close(nullptr), -1);
}

/* Each value goes through the command interpreter as one quoted word and
   must arrive whole: nothing in it may end the command, start another or
   expand. Linux: sh prints the word back. Windows: cmd's echo prints the
   word as the program would receive it, quotes included, so what must come
   back is the value quoted for the C runtime. */
TEST(ShellQuote, AValueArrivesAsOneWord)
{
    struct Case {
        const char *value, *echoed_on_windows;
    } cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"it's; rm -rf x", "\"it's; rm -rf x\""},
        {"$HOME `id` $(id)", "\"$HOME `id` $(id)\""},
        {"say \"hi\" C:\\dir\\", "\"say \\\"hi\\\" C:\\dir\\\\\""},
        {"100% & x | y < z > w ^v (u) !t %PATH%", "\"100% & x | y < z > w ^v (u) !t %PATH%\""},
        {"line\nbreak", "\"line break\""},
    };
    ScratchDir dir;
    int n = 0;
    for (const Case &c : cases) {
        std::string out = dir / ("out" + std::to_string(++n));
        std::string word = c.value;
        os_shell_quote(word);
#ifdef _WIN32
        /* The interpreter starts on its own; wait for the whole line. */
        ASSERT_EQ(sm_launch(("cmd /c echo " + word + ">\"" + out + "\"").c_str()), 0) << word;
        std::string got;
        // Polls until the output ends in CR LF, for at most 1000 * 20 ms, or 20 seconds of
        // sleeping.
        for (int i = 0; i < 1000 && (got.size() < 2 || got.substr(got.size() - 2) != "\r\n"); ++i) {
            sleep_ms(20);
            Bytes b = file_bytes(out);
            got.assign(b.begin(), b.end());
        }
        EXPECT_EQ(got, std::string(c.echoed_on_windows) + "\r\n") << word;
#else
        std::string target = out;
        os_shell_quote(target);
        // The word is an argument to printf and not its format, so "100%" prints as it is. No
        // newline is added, which lets the file be compared byte for byte, even for the empty
        // value.
        ASSERT_EQ(os_term_shell(("printf %s " + word + " > " + target).c_str()), 0) << word;
        Bytes b = file_bytes(out);
        EXPECT_EQ(std::string(b.begin(), b.end()), c.value) << word;
        (void)c.echoed_on_windows;
#endif
    }
}

TEST(Processes, LaunchAndTicks)
{
    ScratchDir dir;
    // The blanks in the name make the launch depend on the quotes being honoured when the line is
    // split into arguments.
    std::string made = dir / "made by launch";
#ifdef _WIN32
    std::string line = "cmd /c type nul > \"" + made + "\"";
#else
    std::string line = "touch \"" + made + "\"";
#endif
    // A result of 0 means the program was started, not that it has finished, hence the wait below.
    EXPECT_EQ(sm_launch(line.c_str()), 0);
    /* Under Wine the command interpreter takes seconds to start on a busy machine. */
    for (int i = 0; i < 1000 && !std::filesystem::exists(made); ++i)
        sleep_ms(20);
    EXPECT_TRUE(std::filesystem::exists(made));
    /* No shell: metacharacters are plain arguments, and a missing program fails. */
    EXPECT_EQ(sm_launch("no-such-program-korv-test"), -1);
    EXPECT_EQ(sm_launch(""), -1);
    uint32_t t0 = tick_count();
    sleep_ms(30);
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x0000000E is
    // still 30. The limit is 25 and not 30 to allow for a coarse clock.
    EXPECT_GE(tick_count() - t0, 25u);
}
} // namespace
