/*
 * osfileio.cpp - files through Win32 and the C runtime: shared opens,
 * exclusive creation, whole-file locks (LockFileEx), temporary names, ticks.
 */
#include "korv/foundation/osfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>

#include "korv/foundation/smmem.h"
#include "osfilestate.h"
#include "win32.h"

namespace {
/* Programs we start inherit no handles (CreateProcessA is told so), so the
 * modes need no mark against inheritance. */
const char *const open_modes[] = {"r", "rb", "w", "wb", "a", "ab", "r+b", "w+b", "a+b"};

HANDLE handle_of(FILE *stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

bool is_directory(const std::string &name)
{
    DWORD a = GetFileAttributesA(name.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

/* CREATE_NEW: fails when the name exists in any form, a link included. */
int create_exclusive(const char *name)
{
    HANDLE h = CreateFileA(os_native_name(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        win32_set_errno(GetLastError());
        return -1;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0)
        CloseHandle(h);
    return fd;
}

/* Whole file, however far it grows. */
constexpr DWORD LOCK_ALL = 0xFFFFFFFFu;

bool unlock_once(HANDLE h)
{
    OVERLAPPED at{};
    return UnlockFileEx(h, 0, LOCK_ALL, LOCK_ALL, &at) != 0;
}

bool lock(HANDLE h, bool exclusive)
{
    OVERLAPPED at{};
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(h, flags, 0, LOCK_ALL, LOCK_ALL, &at) != 0;
}

/* ReadFile/WriteFile at an offset move the handle's position, which the C
 * runtime's stream relies on, so it is put back: pread/pwrite leave it. */
class KeepPosition {
  public:
    explicit KeepPosition(HANDLE h) : handle_(h) { ok_ = SetFilePointerEx(h, LARGE_INTEGER{}, &at_, FILE_CURRENT) != 0; }
    ~KeepPosition()
    {
        if (ok_)
            SetFilePointerEx(handle_, at_, nullptr, FILE_BEGIN);
    }
    KeepPosition(const KeepPosition &) = delete;
    KeepPosition &operator=(const KeepPosition &) = delete;
    bool ok() const { return ok_; }

  private:
    HANDLE handle_;
    LARGE_INTEGER at_{};
    bool ok_ = false;
};

OVERLAPPED at_offset(uint64_t offset)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

/* Largest piece one call moves; DWORD counts. */
constexpr size_t IO_PIECE = 1u << 30;
} // namespace

FILE *file_open_path(const char *name, int code)
{
    if (code < FOPEN_R || code > FOPEN_APB) {
        errno = EINVAL;
        return nullptr;
    }
    const char *expanded = smbase_expand(name);
    if (!expanded) {
        errno = name && *name ? ENOMEM : ENOENT;
        return nullptr;
    }
    std::string native = os_native_name(expanded);
    if (is_directory(native)) {
        errno = EISDIR;
        return nullptr;
    }
    return std::fopen(native.c_str(), open_modes[code]);
}

FILE *file_reopen_shared(FILE *stream)
{
    if (!stream || std::fflush(stream) != 0)
        return nullptr;
    /* A duplicated handle is the same open file, so the position is shared. */
    HANDLE copy;
    HANDLE self = GetCurrentProcess();
    if (!DuplicateHandle(self, handle_of(stream), self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(copy);
        return nullptr;
    }
    FILE *shared = _fdopen(fd, "rb");
    if (!shared)
        _close(fd);
    return shared;
}

int file_commit(FILE *stream)
{
    if (std::fflush(stream) != 0)
        return -1;
    return FlushFileBuffers(handle_of(stream)) ? 0 : -1;
}

int file_truncate(FILE *stream, long size)
{
    if (std::fflush(stream) != 0)
        return -1;
    return _chsize_s(_fileno(stream), size) == 0 ? 0 : -1;
}

int file_read_at(FILE *stream, long offset, void *buffer, size_t count)
{
    if (!stream || offset < 0)
        return -1;
    HANDLE h = handle_of(stream);
    KeepPosition keep(h);
    if (!keep.ok())
        return -1;
    auto *to = static_cast<char *>(buffer);
    uint64_t from = static_cast<uint64_t>(offset);
    while (count > 0) {
        OVERLAPPED at = at_offset(from);
        DWORD n = 0;
        DWORD ask = static_cast<DWORD>(count < IO_PIECE ? count : IO_PIECE);
        if (!ReadFile(h, to, ask, &n, &at) || n == 0)
            return -1;
        to += n;
        from += n;
        count -= n;
    }
    return 0;
}

int file_write_at(FILE *stream, long offset, const void *buffer, size_t count)
{
    if (!stream || offset < 0)
        return -1;
    HANDLE h = handle_of(stream);
    KeepPosition keep(h);
    if (!keep.ok())
        return -1;
    const auto *from = static_cast<const char *>(buffer);
    uint64_t to = static_cast<uint64_t>(offset);
    while (count > 0) {
        OVERLAPPED at = at_offset(to);
        DWORD n = 0;
        DWORD ask = static_cast<DWORD>(count < IO_PIECE ? count : IO_PIECE);
        if (!WriteFile(h, from, ask, &n, &at) || n == 0)
            return -1;
        from += n;
        to += n;
        count -= n;
    }
    return 0;
}

long file_length(FILE *stream)
{
    LARGE_INTEGER size;
    if (!stream || std::fflush(stream) != 0 || !GetFileSizeEx(handle_of(stream), &size))
        return -1;
    return static_cast<long>(size.QuadPart);
}

int file_create_new(const char *name) { return create_exclusive(name); }

/* The temporary directory is the user's own; there are no mode bits to set. */
int file_create_temp(const char *name) { return create_exclusive(name); }

void file_close_fd(int fd)
{
    if (fd >= 0)
        _close(fd);
}

int file_rename(const char *old_name, const char *new_name)
{
    /* Replaces an existing file, as rename does on Linux, and returns only
     * once the new name is on disk. */
    if (MoveFileExA(os_native_name(old_name).c_str(), os_native_name(new_name).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    win32_set_errno(GetLastError());
    return -1;
}

/* NTFS writes name changes through its own log, and a rename here waits
 * for it (MOVEFILE_WRITE_THROUGH): only the directory must still exist. */
int dir_commit(const char *name_in_dir)
{
    const char *expanded = smbase_expand(name_in_dir);
    if (!expanded)
        return -1;
    std::string dir = os_native_name(expanded);
    size_t cut = dir.find_last_of("/\\");
    dir = cut == std::string::npos ? "." : dir.substr(0, cut + 1);
    DWORD attributes = GetFileAttributesA(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        win32_set_errno(GetLastError());
        return -1;
    }
    return 0;
}

int file_remove(const char *name)
{
    const char *expanded = smbase_expand(name);
    if (!expanded)
        return -1;
    if (DeleteFileA(os_native_name(expanded).c_str()))
        return 0;
    win32_set_errno(GetLastError());
    return -1;
}

/* Windows locks stack and a handle's own shared lock blocks its exclusive
 * one, so a change of state drops what the handle holds first; a failed
 * upgrade takes the shared lock back. */
int os_file_lock(FILE *stream, int state)
{
    HANDLE h = handle_of(stream);
    if (h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    int held = 0;
    while (held < 64 && unlock_once(h))
        ++held;
    if (state == 0)
        return 0;
    if (lock(h, state == 2))
        return 0;
    if (held && state == 2)
        lock(h, false);
    errno = EAGAIN;
    return -1;
}

int os_file_identity(FILE *stream, uint64_t *device, uint64_t *inode)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle_of(stream), &info))
        return -1;
    *device = info.dwVolumeSerialNumber;
    *inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return 0;
}

char *current_dir_dup()
{
    char *block = static_cast<char *>(sm_fmalloc(257));
    if (!block)
        return nullptr;
    DWORD n = GetCurrentDirectoryA(257, block);
    if (n == 0 || n >= 257) {
        sm_ffree(block);
        return nullptr;
    }
    return block;
}

int current_dir_set(const char *directory)
{
    if (!directory || !*directory)
        return -1;
    return SetCurrentDirectoryA(os_native_name(directory).c_str()) ? 0 : -1;
}

/* Asked of the drive table, not by making each drive current: that would
   wait on an empty removable drive. */
int drive_letters(char *letters)
{
    int n = 0;
    DWORD mask = GetLogicalDrives();
    for (int d = 0; d < 26 && letters; ++d) {
        if (!(mask & (DWORD{1} << d)))
            continue;
        char root[] = {static_cast<char>('A' + d), ':', '\\', '\0'};
        if (GetDriveTypeA(root) != DRIVE_NO_ROOT_DIR)
            letters[n++] = root[0];
    }
    if (letters)
        letters[n] = '\0';
    return n;
}

/* Milliseconds from the performance counter: GetTickCount moves in steps of
 * a scheduler tick, too coarse for short timers. */
uint32_t tick_count()
{
    LARGE_INTEGER now, rate;
    if (!QueryPerformanceCounter(&now) || !QueryPerformanceFrequency(&rate) || rate.QuadPart <= 0)
        return static_cast<uint32_t>(GetTickCount());
    uint64_t count = static_cast<uint64_t>(now.QuadPart), per_second = static_cast<uint64_t>(rate.QuadPart);
    return static_cast<uint32_t>(count / per_second * 1000u + count % per_second * 1000u / per_second);
}

void sleep_ms(int milliseconds)
{
    if (milliseconds > 0)
        Sleep(static_cast<DWORD>(milliseconds));
}

extern "C" char *sm_tmpnam(void)
{
    OsFileState &s = osfile_state();
    sm_ffree(s.temp_name);
    s.temp_name = nullptr;
    if (!s.temp_env_done) {
        s.temp_env_done = true;
        const char *temp = std::getenv("TEMP");
        if (temp && !std::getenv("TMP"))
            _putenv_s("TMP", temp);
    }
    /* The system's own order, skipping what is not a directory:
     * GetTempPathA would answer TMP even when that is gone. */
    std::string dir;
    for (const char *var : {"TMP", "TEMP", "USERPROFILE"}) {
        const char *value = std::getenv(var);
        if (value && *value && is_directory(os_native_name(value))) {
            dir = os_native_name(value);
            break;
        }
    }
    if (dir.empty()) {
        char path[MAX_PATH + 1];
        UINT n = GetWindowsDirectoryA(path, sizeof path);
        dir = n > 0 && n < sizeof path ? os_native_name(path) : std::string(".");
    }
    if (dir.back() != '/')
        dir += '/';
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "Krv%X_", static_cast<unsigned>(GetCurrentProcessId()));
    /* Made exclusively, so a name taken by anyone is never handed out: the
     * next number is tried instead. */
    for (int tries = 0; tries < 10000; ++tries) {
        std::string name = dir + prefix + std::to_string(++s.temp_counter);
        int fd = create_exclusive(name.c_str());
        if (fd >= 0) {
            _close(fd);
            s.temp_name = sm_strdup(name.c_str());
            return s.temp_name;
        }
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}
