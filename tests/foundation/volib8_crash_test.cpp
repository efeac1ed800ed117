/*
 * volib8_crash_test.cpp - a process killed at every step of a commit: the
 * library must open afterwards and hold either the contents before the
 * change or the contents after it, nothing else. The child dies with
 * _exit, so whatever it had not flushed is lost as in a real crash. The
 * library check runs on every file left behind, and again once a writer has
 * loaded and committed: by then nothing may be left to repair.
 */
/* Not on Windows: it has no fork, and the crash is a forked copy of the
 * test ending mid-write. */
#ifndef _WIN32
#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "volib_fixtures.h"

namespace {
int crash_at = 0;
int steps_seen = 0;

void count_step(int)
{
    if (++steps_seen == crash_at)
        _exit(3);
}

struct State {
    Members members;
    std::string cm;
};

State state_of(QLIB *lib)
{
    State s{all_members(lib), ""};
    char buf[VOLIB_INFO_SIZE];
    s.cm = volib_info(lib, 2, buf);
    return s;
}

bool operator==(const State &a, const State &b) { return a.members == b.members && a.cm == b.cm; }

std::string show(const State &s)
{
    std::string out = "{";
    for (const auto &[k, v] : s.members)
        out += k + "=" + std::to_string(v.size()) + "b ";
    return out + "cm=" + s.cm + "}";
}

int set_cm(QLIB *lib, const char *text)
{
    if (volib_lock(lib, VOLIB_HERE, LOCK_WRITE) != 0)
        return -1;
    int r = lib->ops->sync(lib) == 0 ? lib->ops->cm_text(lib, 1, const_cast<char *>(text), 0) : -1;
    volib_lock(lib, VOLIB_HERE, LOCK_POP);
    return r;
}
} // namespace

class CrashTest : public LibTest {
protected:
    /* Runs change on a copy of the prepared library once for every commit
     * step, killing the process there, and checks what is left. */
    void crash_everywhere(const std::function<void(QLIB *)> &prepare, const std::function<int(QLIB *)> &change)
    {
        QLIB *lib = create("base.lib");
        prepare(lib);
        State before = state_of(lib);
        volib_close(lib);
        ASSERT_EQ(library_faults(path("base.lib"), LIB8_CHECK_SETTLED), "");
        Bytes base = file_bytes(path("base.lib"));
        write_file(path(), base);
        lib = open();
        ASSERT_EQ(change(lib), 0);
        State after = state_of(lib);
        volib_close(lib);
        ASSERT_EQ(library_faults(path(), LIB8_CHECK_SETTLED), "");
        ASSERT_FALSE(before == after);
        int completed = 0, k = 1;
        for (; k < 200 && !completed; ++k) {
            write_file(path(), base);
            pid_t pid = fork();
            if (pid == 0) {
                crash_at = k;
                steps_seen = 0;
                volib_state().commit_step = count_step;
                LIB_ERROR e;
                QLIB *child = volib_open(path().c_str(), VOM_WRITE, &e);
                _exit(child && change(child) == 0 ? 0 : 4);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            int code = WEXITSTATUS(status);
            ASSERT_TRUE(code == 0 || code == 3) << "step " << k << " exit " << code;
            completed = code == 0;
            EXPECT_EQ(library_faults(path(), LIB8_CHECK_LOADABLE), "") << "step " << k;
            /* First as a reader (no repairs on disk), then as a writer. */
            for (int mode : {0, static_cast<int>(VOM_WRITE)}) {
                QLIB *check = open("test.lib", mode);
                ASSERT_NE(check, nullptr) << "step " << k;
                State got = state_of(check);
                EXPECT_TRUE(got == before || got == after)
                    << "step " << k << " mode " << mode << ": " << show(got) << " before " << show(before)
                    << " after " << show(after);
                EXPECT_EQ(volib_error_get(check, nullptr), 0) << "step " << k;
                if (completed) {
                    EXPECT_TRUE(got == after);
                }
                /* The survivor takes further changes. */
                if (mode == VOM_WRITE) {
                    EXPECT_EQ(write_member(check, "zz_later", "ok"), 0) << "step " << k;
                    EXPECT_EQ(read_member(check, "zz_later"), "ok");
                }
                volib_close(check);
                Lib8CheckLevel level = mode == VOM_WRITE ? LIB8_CHECK_SETTLED : LIB8_CHECK_LOADABLE;
                EXPECT_EQ(library_faults(path(), level), "") << "step " << k << " mode " << mode;
            }
        }
        EXPECT_TRUE(completed);
        EXPECT_GE(k, 7); /* at least one whole commit was cut at each step */
    }
};

TEST_F(CrashTest, OverwriteMember)
{
    crash_everywhere(
        [](QLIB *lib) {
            write_member(lib, "a", std::string(300, 'a'));
            write_member(lib, "b", std::string(500, 'b'));
        },
        [](QLIB *lib) { return write_member(lib, "a", std::string(900, 'A')); });
}

TEST_F(CrashTest, AddMemberWithData)
{
    crash_everywhere([](QLIB *lib) { write_member(lib, "a", "first"); },
                     [](QLIB *lib) { return write_member(lib, "new", std::string(2000, 'n')); });
}

TEST_F(CrashTest, OverwriteScreenWithPlainData)
{
    std::string screen = {'V', 'O', 0, 12, 0, 0, 0x07, 0x4F, 0, 0, 0, 0, 'x', 'y'};
    crash_everywhere([&](QLIB *lib) { write_member(lib, "s", screen); },
                     [](QLIB *lib) { return write_member(lib, "s", "plain text now"); });
}

TEST_F(CrashTest, DeleteLastMember)
{
    crash_everywhere(
        [](QLIB *lib) {
            write_member(lib, "a", std::string(100, 'a'));
            write_member(lib, "b", std::string(4000, 'b'));
        },
        [](QLIB *lib) { return volib_member_delete(lib, "b"); });
}

TEST_F(CrashTest, DeleteMiddleMember)
{
    crash_everywhere(
        [](QLIB *lib) {
            for (const char *n : {"a", "b", "c"})
                write_member(lib, n, std::string(700, n[0]));
        },
        [](QLIB *lib) { return volib_member_delete(lib, "b"); });
}

TEST_F(CrashTest, DirectoryMoves)
{
    crash_everywhere(
        [](QLIB *lib) {
            for (int i = 0; i < 30; ++i)
                write_member(lib, "m" + std::to_string(i), std::to_string(i));
        },
        [](QLIB *lib) { return write_member(lib, "m30", "thirty"); });
}

TEST_F(CrashTest, ConfigurationText)
{
    crash_everywhere([](QLIB *lib) { write_member(lib, "a", "x"); },
                     [](QLIB *lib) { return set_cm(lib, "cmtool -b"); });
}

TEST_F(CrashTest, UpdateMarkRepairedOnlyUnderAWriteLock)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "m", "old data"), 0);
    volib_close(lib);
    pid_t pid = fork();
    if (pid == 0) {
        volib_state().commit_step = [](int step) {
            if (step == LIB8_STEP_DATA_PENDING)
                _exit(3);
        };
        LIB_ERROR e;
        QLIB *child = volib_open(path().c_str(), VOM_WRITE, &e);
        _exit(child && write_member(child, "m", "the new data") == 0 ? 0 : 4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 3);
    /* The directory record of m, found by its name. */
    auto mark = [&] {
        Bytes b = file_bytes(path());
        std::string s(b.begin(), b.end());
        size_t at = s.find(std::string("\0\x01m", 3));
        return at == std::string::npos ? -1 : b[at + 35] & LIBE_F_UPDATING;
    };
    ASSERT_EQ(mark(), LIBE_F_UPDATING);
    lib = open("test.lib", 0);
    EXPECT_EQ(read_member(lib, "m"), "the new data");
    volib_close(lib);
    EXPECT_EQ(mark(), LIBE_F_UPDATING); /* read around, not repaired */
    lib = open();
    ASSERT_EQ(volib_lock(lib, VOLIB_HERE, LOCK_WRITE), 0);
    ASSERT_EQ(lib->ops->sync(lib), 0);
    volib_lock(lib, VOLIB_HERE, LOCK_POP);
    EXPECT_EQ(mark(), 0);
    EXPECT_EQ(read_member(lib, "m"), "the new data");
}

#endif
