/*
 * fiofiles.cpp - script file I/O on handles: open, close, lines and bytes.
 */
#include <cstring>

#include "fiostate.h"
#include "korv/fio.h"
#include "korv/foundation/osfile.h"

namespace {
// Keeps a script's open files in a shared table whose index is the handle. sm_fio_open fills the
// lowest empty slot and sm_fio_close empties it; the calls that read, write or rewind in between
// turn the handle into its file through checked. As checked clears the last error for a good
// handle, the code found after such a call is that call's own outcome.
struct Mode {
    const char *text;
    int code; /* open code of file_open_path */
};
const Mode modes[] = {{"r", 0}, {"rb", 1}, {"w", 2}, {"wb", 3}, {"a", 4}, {"ab", 5}, {"r+b", 6}, {"w+b", 7}, {"a+b", 8}};

/* The handle's file, or null with the last error set; a good handle
   clears the last error. */
FILE *checked(int handle)
{
    FioState &s = fio_state();
    if (handle < 0 || handle >= FIO_HANDLES) {
        fio_fail(SMFIO_INVALID_HANDLE);
        return nullptr;
    }
    if (!s.files[handle]) {
        fio_fail(SMFIO_HANDLE_CLOSED);
        return nullptr;
    }
    s.last_error = 0;
    return s.files[handle];
}
} // namespace

FioState &fio_state()
{
    static FioState state;
    return state;
}

int fio_fail(int code)
{
    fio_state().last_error = code;
    return code;
}

void fio_reset()
{
    FioState &s = fio_state();
    // The files are closed before the assignment below, which drops the pointers to them.
    for (FILE *&f : s.files)
        if (f)
            std::fclose(f);
    s = FioState{};
}

extern "C" {

int sm_fio_open(const char *name, const char *mode)
{
    FioState &s = fio_state();
    s.last_error = 0;
    const Mode *found = nullptr;
    // The mode must match as a whole: "r+b" is accepted, "r+" is not.
    for (const Mode &m : modes)
        if (mode && std::strcmp(mode, m.text) == 0)
            found = &m;
    if (!found)
        return fio_fail(SMFIO_INVALID_MODE);
    // The slot is found before the file is opened, so a full table never leaves an open file
    // without a handle.
    int slot = 0;
    while (slot < FIO_HANDLES && s.files[slot])
        ++slot;
    if (slot == FIO_HANDLES)
        return fio_fail(SMFIO_NO_HANDLES);
    FILE *f = name ? file_open_path(name, found->code) : nullptr;
    if (!f)
        return fio_fail(SMFIO_OPEN_ERROR);
    s.files[slot] = f;
    return slot;
}

int sm_fio_close(int handle)
{
    FILE *f = checked(handle);
    if (!f)
        return fio_state().last_error;
    // Emptied whatever fclose answers, since a FILE may not be used again even after a failed
    // close.
    fio_state().files[handle] = nullptr;
    return std::fclose(f) == 0 ? 0 : fio_fail(SMFIO_IO_ERROR);
}

int sm_fio_puts(const char *text, int handle)
{
    FILE *f = checked(handle);
    if (!f)
        return fio_state().last_error;
    // A null text writes just the newline.
    if ((text && std::fputs(text, f) == EOF) || std::fputc('\n', f) == EOF)
        return fio_fail(SMFIO_IO_ERROR);
    return 0;
}

int sm_fio_putc(int character, int handle)
{
    FILE *f = checked(handle);
    if (!f)
        return fio_state().last_error;
    // Only the low byte goes out: 321 is written as 65.
    return std::fputc(character & 0xff, f) == EOF ? fio_fail(SMFIO_IO_ERROR) : 0;
}

char *sm_fio_gets(int handle, int n)
{
    FioState &s = fio_state();
    // The answer lives in the shared state and lasts until the next sm_fio_gets; a bad handle
    // answers this empty text.
    s.line[0] = 0;
    FILE *f = checked(handle);
    if (!f)
        return s.line;
    // A length out of range becomes 255, which leaves room for the terminator.
    if (n < 1 || n >= FIO_LINE_SIZE)
        n = FIO_LINE_SIZE - 1;
    int count = 0;
    int c = 0;
    while (count < n && (c = std::getc(f)) != EOF && c != '\n')
        s.line[count++] = static_cast<char>(c);
    s.line[count] = 0;
    if (count == n) {
        /* A line exactly n long still ends here; a longer one goes on with
           the next call. */
        int next = std::getc(f);
        if (next != '\n' && next != EOF) {
            std::ungetc(next, f);
            fio_fail(SMFIO_LINE_BREAK);
        }
        return s.line;
    }
    // Text cut short by the end of the file is answered without an error, and SMFIO_EOF comes with
    // the next call. An empty line leaves c at the newline and is no error either.
    if (c == EOF && count == 0)
        fio_fail(std::ferror(f) ? SMFIO_IO_ERROR : SMFIO_EOF);
    return s.line;
}

int sm_fio_getc(int handle)
{
    FILE *f = checked(handle);
    if (!f)
        return fio_state().last_error;
    int c = std::getc(f);
    if (c == EOF)
        return fio_fail(std::ferror(f) ? SMFIO_IO_ERROR : SMFIO_EOF);
    return c;
}

int sm_fio_rewind(int handle)
{
    FILE *f = checked(handle);
    if (!f)
        return fio_state().last_error;
    // fseek alone may leave an error mark standing, and a later end of file would then be reported
    // as SMFIO_IO_ERROR.
    std::clearerr(f);
    return std::fseek(f, 0, SEEK_SET) == 0 ? 0 : fio_fail(SMFIO_IO_ERROR);
}

int sm_fio_error(void) { return fio_state().last_error; }

int sm_fio_error_set(int code)
{
    int previous = fio_state().last_error;
    fio_state().last_error = code;
    return previous;
}

FILE *sm_fio_handle(int handle)
{
    // Unlike checked, this leaves the last error alone.
    if (handle < 0 || handle >= FIO_HANDLES)
        return nullptr;
    return fio_state().files[handle];
}
}
