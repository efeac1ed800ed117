#include <gtest/gtest.h>

#ifdef _WIN32
#include <future>
#include <memory>
#include <thread>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "file_fixtures.h"
#include "korv/foundation/osfile.h"
#include "smflock.h"
#include "vodisk.h"

namespace {
constexpr int LOCKFILE_MODE = VOM_WRITE | VOM_LOCK | VOM_LOCKFILES;
constexpr int RANGE_MODE = VOM_WRITE | VOM_LOCK;

struct ShortWaits {
    ShortWaits()
    {
        flock_config().wait_limit_ms = 600;
        flock_config().range_retry_ms = 50;
        flock_config().lockfile_retry_ms = 100;
    }
    ~ShortWaits() { flock_reset(); }
};

#ifdef _WIN32
/* Windows has no fork. Its locks belong to the open file, not the process,
 * so a thread with opens of its own stands for the other process; the
 * handshakes below keep the two from running engine code at once. */
using Child = std::shared_ptr<std::thread>;
struct ChildResult {
    int code = 255;
};

template <typename Fn> std::pair<Child, std::shared_ptr<ChildResult>> spawn(Fn fn)
{
    auto result = std::make_shared<ChildResult>();
    auto t = std::make_shared<std::thread>([fn, result] { result->code = fn(); });
    return {t, result};
}

int wait_child(std::pair<Child, std::shared_ptr<ChildResult>> child)
{
    child.first->join();
    return child.second->code;
}

struct Pipe {
    std::promise<void> sent;
    std::future<void> got = sent.get_future();
    void signal() { sent.set_value(); }
    bool wait()
    {
        got.wait();
        return true;
    }
};
#else
/* A child process: runs fn and ends with its answer, never returning. */
template <typename Fn> pid_t spawn(Fn fn)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    return pid;
}

int wait_child(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

struct Pipe {
    int fd[2];
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe()
    {
        close(fd[0]);
        close(fd[1]);
    }
    void signal() { EXPECT_EQ(write(fd[1], "x", 1), 1); }
    bool wait()
    {
        char c;
        return read(fd[0], &c, 1) == 1;
    }
};
#endif

TEST(FileLock, TwoReadersCountedAndWriterTimesOut)
{
    ShortWaits waits;
    ScratchDir dir;
    std::string name = dir / "lib.dat";
    write_file(name, Bytes{1});
    std::string rlk = dir / "lib.rlk", qlk = dir / "lib.qlk";
    Pipe locked, leave;
    auto child = spawn([&] {
        QFILE *f = vodisk_open(name.c_str(), LOCKFILE_MODE);
        if (!f || vofile_lock(f, LOCK_READ) != 0)
            return 1;
        locked.signal();
        leave.wait();
        int rc = vofile_lock(f, LOCK_POP) == 0 ? 0 : 2;
        vofile_close(f, 0);
        return rc;
    });
    QFILE *f = vodisk_open(name.c_str(), LOCKFILE_MODE);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(vofile_lock(f, LOCK_READ), 0);
    ASSERT_TRUE(locked.wait());
    EXPECT_EQ(file_bytes(rlk), (Bytes{0, 0, 0, 2}));
    EXPECT_FALSE(std::filesystem::exists(qlk));

    /* A writer waits for the readers, giving the "qlk" file back each time,
     * and reports the timeout. */
    QFILE *w = vodisk_open(name.c_str(), LOCKFILE_MODE);
    ASSERT_NE(w, nullptr);
    uint32_t start = tick_count();
    EXPECT_EQ(vofile_lock(w, LOCK_WRITE), 1);
    uint32_t waited = tick_count() - start;
    EXPECT_GE(waited, 400u);
    EXPECT_LT(waited, 3000u);
    EXPECT_FALSE(std::filesystem::exists(qlk));
    EXPECT_EQ(vofile_lock(w, LOCK_QUERY), 0);

    leave.signal();
    EXPECT_EQ(wait_child(child), 0);
    EXPECT_EQ(file_bytes(rlk), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(vofile_lock(f, LOCK_POP), 0);
    EXPECT_FALSE(std::filesystem::exists(rlk));

    /* With the readers gone the writer gets in and holds "qlk". */
    EXPECT_EQ(vofile_lock(w, LOCK_WRITE), 0);
    EXPECT_TRUE(std::filesystem::exists(qlk));
    EXPECT_EQ(vofile_close(w, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(qlk));
    vofile_close(f, 0);
}

TEST(FileLock, LockFileTransitions)
{
    ShortWaits waits;
    ScratchDir dir;
    std::string name = dir / "t.lib";
    write_file(name, Bytes{1});
    FILE *stream;
    FLOCK *l = flock_open(&stream, name.c_str(), FOPEN_RPB, 1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(flock_set(l, FLO_WRITE), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "t.qlk"));
    EXPECT_EQ(flock_set(l, FLO_WRITE), 0); /* same state: nothing */
    /* Write to read: no wait, one reader, "qlk" given back. */
    EXPECT_EQ(flock_set(l, FLO_READ), 0);
    EXPECT_EQ(file_bytes(dir / "t.rlk"), (Bytes{0, 0, 0, 1}));
    EXPECT_FALSE(std::filesystem::exists(dir / "t.qlk"));
    EXPECT_EQ(flock_set(l, FLO_WRITE), 0); /* read to write, the only reader */
    EXPECT_FALSE(std::filesystem::exists(dir / "t.rlk"));
    EXPECT_EQ(flock_state(l), FLO_WRITE);
    /* A "qlk" file held by someone else blocks every change. */
    EXPECT_EQ(flock_set(l, FLO_NONE), 0);
    write_file(dir / "t.qlk", Bytes{});
    EXPECT_EQ(flock_set(l, FLO_READ), 1);
    EXPECT_EQ(flock_state(l), FLO_NONE);
    std::filesystem::remove(dir / "t.qlk");
    /* A damaged reader count is a failure, not a guess. */
    write_file(dir / "t.rlk", Bytes{0, 1});
    EXPECT_EQ(flock_set(l, FLO_READ), -1);
    EXPECT_FALSE(std::filesystem::exists(dir / "t.qlk"));
    std::filesystem::remove(dir / "t.rlk");
    EXPECT_EQ(flock_set(l, FLO_WRITE), 0);
    EXPECT_EQ(flock_close(l), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "t.qlk"));
}

/* Answers the child's lock attempt: 0 got it, 1 refused, 2 other trouble. */
int try_lock_in_child(const std::string &name, int request)
{
    auto child = spawn([&] {
        QFILE *f = vodisk_open(name.c_str(), RANGE_MODE);
        if (!f)
            return 2;
        int rc = vofile_lock(f, request);
        vofile_close(f, 0);
        return rc == 0 ? 0 : rc == -1 ? 1 : 2;
    });
    return wait_child(child);
}

TEST(FileLock, ByteRangeSurvivesSecondDescriptor)
{
    ShortWaits waits;
    ScratchDir dir;
    std::string name = dir / "r.lib";
    write_file(name, Bytes{1, 2, 3});
    QFILE *f = vodisk_open(name.c_str(), RANGE_MODE);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(vofile_lock(f, LOCK_WRITE), 0);
    /* The engine opening the same file again and closing it must not drop
     * the lock held through the first handle. */
    QFILE *second = vodisk_open(name.c_str(), 0);
    ASSERT_NE(second, nullptr);
    vofile_close(second, 0);
    EXPECT_EQ(try_lock_in_child(name, LOCK_READ), 1);
    /* Down to read: other readers may come, writers not. */
    ASSERT_EQ(vofile_lock(f, LOCK_POP), 0);
    ASSERT_EQ(vofile_lock(f, LOCK_READ), 0);
    EXPECT_EQ(try_lock_in_child(name, LOCK_READ), 0);
    EXPECT_EQ(try_lock_in_child(name, LOCK_WRITE), 1);
    ASSERT_EQ(vofile_lock(f, LOCK_NONE), 0);
    EXPECT_EQ(try_lock_in_child(name, LOCK_WRITE), 0);
    vofile_close(f, 0);
}

TEST(FileLock, FailedUpgradeKeepsReadLock)
{
    ShortWaits waits;
    ScratchDir dir;
    std::string name = dir / "u.lib";
    write_file(name, Bytes{1});
    Pipe locked, leave;
    auto child = spawn([&] {
        QFILE *f = vodisk_open(name.c_str(), RANGE_MODE);
        if (!f || vofile_lock(f, LOCK_READ) != 0)
            return 1;
        locked.signal();
        leave.wait();
        vofile_close(f, 0);
        return 0;
    });
    QFILE *f = vodisk_open(name.c_str(), RANGE_MODE);
    ASSERT_EQ(vofile_lock(f, LOCK_READ), 0);
    ASSERT_TRUE(locked.wait());
    EXPECT_EQ(vofile_lock(f, LOCK_WRITE), -1);
    vofile_clear_error(f);
    EXPECT_EQ(vofile_lock(f, LOCK_QUERY), 1);
    leave.signal();
    EXPECT_EQ(wait_child(child), 0);
    /* The read lock is still held: a writer elsewhere is refused. */
    EXPECT_EQ(try_lock_in_child(name, LOCK_WRITE), 1);
    vofile_close(f, 0);
}
} // namespace
