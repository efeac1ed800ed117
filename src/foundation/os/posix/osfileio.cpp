/*
 * osfileio.cpp - files through POSIX: shared opens, exclusive creation,
 * whole-file locks, temporary names, ticks.
 */
#include "korv/foundation/osfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "korv/foundation/smmem.h"
#include "osfilestate.h"

namespace {
// Indexed by the open code, so the order must follow the FOPEN_ constants. The "e" closes the file
// in programs this process starts.
const char *const open_modes[] = {"re", "rbe", "we", "wbe", "ae", "abe", "r+be", "w+be", "a+be"};
} // namespace

FILE *file_open_path(const char *name, int code)
{
    if (code < FOPEN_R || code > FOPEN_APB) {
        errno = EINVAL;
        return nullptr;
    }
    const char *expanded = smbase_expand(name);
    if (!expanded) {
        // smbase_expand answers null for a missing name and for lack of memory; errno tells the
        // two apart.
        errno = name && *name ? ENOMEM : ENOENT;
        return nullptr;
    }
    FILE *stream = std::fopen(os_native_name(expanded).c_str(), open_modes[code]);
    if (!stream)
        return nullptr;
    struct stat st;
    // POSIX lets fopen open a directory for reading, and the error would otherwise come up at the
    // first read.
    if (::fstat(::fileno(stream), &st) == 0 && S_ISDIR(st.st_mode)) {
        // Closed before errno is set, as fclose may change it.
        std::fclose(stream);
        errno = EISDIR;
        return nullptr;
    }
    return stream;
}

FILE *file_reopen_shared(FILE *stream)
{
    if (!stream || std::fflush(stream) != 0)
        return nullptr;
    // The duplicate shares the open file with the original, so both have one file position and the
    // same os_file_lock lock. The flush above makes buffered writes visible to the copy.
    int fd = ::fcntl(::fileno(stream), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    FILE *copy = ::fdopen(fd, "rb");
    if (!copy) {
        ::close(fd);
        return nullptr;
    }
    return copy;
}
int file_commit(FILE *stream)
{
    // fsync sees just what the system already has, so the stream's own buffer must be written out
    // first.
    if (std::fflush(stream) != 0)
        return -1;
    return ::fsync(::fileno(stream)) == 0 ? 0 : -1;
}

int file_truncate(FILE *stream, long size)
{
    // Bytes still in the buffer would otherwise be written after the cut and could lengthen the
    // file again.
    if (std::fflush(stream) != 0)
        return -1;
    return ::ftruncate(::fileno(stream), size) == 0 ? 0 : -1;
}

int file_read_at(FILE *stream, long offset, void *buffer, size_t count)
{
    if (!stream || offset < 0)
        return -1;
    auto *to = static_cast<char *>(buffer);
    while (count > 0) {
        // pread leaves the file position alone and goes around the stream's buffer, so data not
        // yet flushed is not seen here.
        ssize_t n = ::pread(::fileno(stream), to, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Reaching the end of the file before count bytes is a failure, though the buffer may be
        // partly filled by then.
        if (n <= 0)
            return -1;
        to += n;
        offset += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}

int file_write_at(FILE *stream, long offset, const void *buffer, size_t count)
{
    if (!stream || offset < 0)
        return -1;
    const auto *from = static_cast<const char *>(buffer);
    while (count > 0) {
        // As in file_read_at, the position stays put and a partial write continues with the
        // remainder.
        ssize_t n = ::pwrite(::fileno(stream), from, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        from += n;
        offset += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}

long file_length(FILE *stream)
{
    struct stat st;
    // Flushed first so that bytes still in the stream's buffer count.
    if (!stream || std::fflush(stream) != 0 || ::fstat(::fileno(stream), &st) != 0)
        return -1;
    return static_cast<long>(st.st_size);
}

int file_create_new(const char *name)
{
    // O_EXCL makes an existing name fail instead of opening it. The answer is a descriptor, to be
    // closed with file_close_fd, or -1.
    return ::open(os_native_name(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int file_create_temp(const char *name)
{
    // Unlike file_create_new, the file is open to its owner alone.
    return ::open(os_native_name(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

void file_close_fd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

int file_rename(const char *old_name, const char *new_name)
{
    return std::rename(os_native_name(old_name).c_str(), os_native_name(new_name).c_str()) == 0 ? 0 : -1;
}

int file_remove(const char *name)
{
    const char *expanded = smbase_expand(name);
    if (!expanded)
        return -1;
    return ::unlink(os_native_name(expanded).c_str()) == 0 ? 0 : -1;
}

int dir_commit(const char *name_in_dir)
{
    // Syncing a file does not secure its directory entry, so after a create or rename the
    // directory that holds the name is synced as well.
    const char *expanded = smbase_expand(name_in_dir);
    if (!expanded)
        return -1;
    std::string dir = os_native_name(expanded);
    size_t cut = dir.find_last_of('/');
    // "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives the current directory.
    dir = cut == std::string::npos ? "." : cut == 0 ? "/" : dir.substr(0, cut);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int result = ::fsync(fd);
    // close may overwrite the errno of a failed fsync.
    int saved = errno;
    ::close(fd);
    errno = saved;
    return result == 0 ? 0 : -1;
}

int os_file_lock(FILE *stream, int state)
{
    struct flock fl;
    // Clears l_pid too, which the F_OFD_ commands require to be 0.
    std::memset(&fl, 0, sizeof fl);
    // 0 unlocks, 1 takes a shared lock and other values take an exclusive one.
    fl.l_type = static_cast<short>(state == 0 ? F_UNLCK : state == 1 ? F_RDLCK : F_WRLCK);
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0; /* to the end, however far it grows */
    // This lock belongs to the open file, not the process, so two separate opens in one process
    // can conflict. F_OFD_SETLK does not wait: a conflict gives -1 at once.
    return ::fcntl(::fileno(stream), F_OFD_SETLK, &fl) == 0 ? 0 : -1;
}

int os_file_identity(FILE *stream, uint64_t *device, uint64_t *inode)
{
    struct stat st;
    if (::fstat(::fileno(stream), &st) != 0)
        return -1;
    *device = static_cast<uint64_t>(st.st_dev);
    *inode = static_cast<uint64_t>(st.st_ino);
    return 0;
}

char *current_dir_dup()
{
    char *block = static_cast<char *>(sm_fmalloc(257));
    if (!block)
        return nullptr;
    // Room for 256 characters and the null; a longer path fails and gives null. The caller owns
    // the block.
    if (!::getcwd(block, 257)) {
        sm_ffree(block);
        return nullptr;
    }
    return block;
}

int current_dir_set(const char *directory)
{
    if (!directory || !*directory)
        return -1;
    return ::chdir(os_native_name(directory).c_str()) == 0 ? 0 : -1;
}

int drive_letters(char *letters)
{
    // There are no drive letters here, so the list is empty and the count 0.
    if (letters)
        letters[0] = '\0';
    return 0;
}

uint32_t tick_count()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    // Wraps to 0 after 2^32 ms, about 49.7 days; unsigned subtraction of two ticks still gives the
    // right span across one wrap.
    return static_cast<uint32_t>(ms);
}

void sleep_ms(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    // 1500 ms becomes 1 second and 500000000 ns.
    struct timespec ts = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep stores the time left in ts, so the loop sleeps just the remainder.
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

extern "C" char *sm_tmpnam(void)
{
    OsFileState &s = osfile_state();
    // The name belongs to the state: a caller's pointer from the previous call ends here.
    sm_ffree(s.temp_name);
    s.temp_name = nullptr;
    if (!s.temp_env_done) {
        s.temp_env_done = true;
        const char *temp = std::getenv("TEMP");
        // TEMP stands in when TMP is not set, tried on the first call after a reset.
        if (temp && !std::getenv("TMP"))
            ::setenv("TMP", temp, 0);
    }
    std::string dir;
    const char *tmp = std::getenv("TMP");
    struct stat st;
    // A TMP that names no existing directory is passed over for the system's default.
    if (tmp && *tmp && ::stat(os_native_name(tmp).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        dir = os_native_name(tmp);
    else
        dir = P_tmpdir;
    if (dir.back() != '/')
        dir += '/';
    char prefix[32];
    // The process id in hex keeps processes apart: id 255 gives "KrvFF_", and its first file ends
    // in "KrvFF_1".
    std::snprintf(prefix, sizeof prefix, "Krv%X_", static_cast<unsigned>(::getpid()));
    /* Made exclusively, so a name taken by anyone (or a planted link) is
     * never handed out: the next number is tried instead. */
    for (int tries = 0; tries < 10000; ++tries) {
        // The counter carries on between calls, so numbers already tried are not tried again.
        std::string name = dir + prefix + std::to_string(++s.temp_counter);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            // The empty file stays behind to hold the name.
            s.temp_name = sm_strdup(name.c_str());
            return s.temp_name;
        }
        // Another number would not cure other errors, such as a directory without write
        // permission.
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

