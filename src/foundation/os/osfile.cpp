/*
 * osfile.cpp - the file calls that are the same on both platforms: $SMBASE
 * expansion, seeks through the C library, and the layer's state.
 */
#include "korv/foundation/osfile.h"

#include <cstring>
#include <string>

#include "korv/foundation/options.h"
#include "korv/foundation/smmem.h"
#include "osfilestate.h"

namespace {
// The expansion buffer grows in whole blocks of this many bytes, so most names fit without a new
// allocation.
constexpr size_t EXPAND_UNIT = 258;
}

void OsFileState::reset()
{
    // Both blocks are owned by the state and must go before the assignment below clears their
    // pointers.
    sm_ffree(expand_buffer);
    sm_ffree(temp_name);
    *this = OsFileState{};
}

OsFileState &osfile_state()
{
    static OsFileState s;
    return s;
}

const char *smbase_expand(const char *name)
{
    // The result lives in one shared buffer, so it holds until the next call that expands another
    // name.
    OsFileState &s = osfile_state();
    if (!name || !*name)
        return nullptr;
    // A name that is already the last expansion comes back as it is; copying it would have source
    // and target overlap.
    if (name == s.expand_buffer)
        return name;
    const char *mark = std::strstr(name, "$SMBASE");
    const char *value = mark ? setup_value("SMBASE") : nullptr;
    if (!value)
        value = "";
    size_t name_len = std::strlen(name), value_len = std::strlen(value);
    // 7 is the length of "$SMBASE". With the value "/opt/korv", "$SMBASE/a" needs 9 + 9 - 7 = 11
    // characters.
    size_t size = mark ? name_len + value_len - 7 : name_len;
    // The extra block leaves room for the null: 257 characters fit in one block, 258 take two.
    size_t units = size / EXPAND_UNIT + 1;
    if (s.expand_units < units) {
        char *grown = static_cast<char *>(sm_fmalloc(units * EXPAND_UNIT));
        if (!grown)
            return nullptr;
        // Freed after the new block is there, so a failed allocation keeps the old buffer and its
        // size in step.
        sm_ffree(s.expand_buffer);
        s.expand_buffer = grown;
        s.expand_units = units;
    }
    if (!mark) {
        std::memcpy(s.expand_buffer, name, name_len + 1);
        return s.expand_buffer;
    }
    size_t before = static_cast<size_t>(mark - name);
    std::memcpy(s.expand_buffer, name, before);
    std::memcpy(s.expand_buffer + before, value, value_len);
    std::strcpy(s.expand_buffer + before + value_len, mark + 7);
    return s.expand_buffer;
}

int file_close(FILE *stream) { return std::fclose(stream) == 0 ? 0 : -1; }
int file_seek(FILE *stream, long offset, int origin) { return std::fseek(stream, offset, origin); }
long file_tell(FILE *stream) { return std::ftell(stream); }

int file_flush_keep(FILE *stream)
{
    // A stream that has no position, such as a pipe, gives -1 here and is flushed without the
    // seek.
    long at = std::ftell(stream);
    int result = std::fflush(stream);
    if (at >= 0)
        std::fseek(stream, at, SEEK_SET);
    return result;
}

void osfile_reset() { osfile_state().reset(); }

std::string os_native_name(const char *name)
{
    std::string s(name);
    for (char &c : s)
        if (c == '\\')
            c = '/';
    return s;
}
