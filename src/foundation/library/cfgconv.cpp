/*
 * cfgconv.cpp - conversions between a member file and the text form the
 * configuration-management system stores, done by outside utilities run
 * without a shell; the rewriting of reference-prefix lines; reply times.
 */
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cfgmgtint.h"
#include "korv/foundation/osterm.h"
#include "korv/foundation/fname.h"
#include "korv/foundation/libcells.h"
#include "korv/foundation/osfile.h"
#include "osrun.h"
#include "korv/foundation/ostime.h"
#include "korv/foundation/records.h"
#include "korv/foundation/smmem.h"
#include "volibres.h"

namespace {
// Turns a member file into text and back by running a utility chosen by kind. Some kinds name
// themselves on a reference-prefix line, and since the files travel under temporary names,
// cm_rewrite_refs swaps the temporary name and the member name on those lines: after the utility
// on the way to text, before it on the way back. Input files are used up along the way, so a
// caller goes on with the name written to the output buffer. Results are 0 or -1, and
// cm_time_parse stands apart from the conversions.
struct Conversion {
    const char *prefix; /* reference-prefix lines, or null */
    const char *program;
};

Conversion conversion_of(int kind)
{
    switch (kind) {
    case KIND_SCREEN:
    case KIND_SERVICE:
        return {"S:", "f2asc"};
    case KIND_REPORT: return {"R:", "f2asc"};
    case KIND_QPL: return {nullptr, "qpl2bin"};
    case KIND_MENU: return {"FILE:", "m2asc"};
    case 17: return {nullptr, "qif2asc"};
    default: return {nullptr, "bin2hex"};
    }
}

std::string quoted(const char *name)
{
    std::string out = name;
    os_shell_quote(out);
    return out;
}

/* Words: the program, its options, then file names (from index files). */
int run(const std::vector<const char *> &words, size_t files)
{
    // The hook takes one command line, so the file names are quoted for it. os_run_wait gets
    // separate words, which need no quoting.
    if (auto runner = library_cells().run_command) {
        std::string line;
        for (size_t i = 0; i < words.size(); ++i) {
            if (i)
                line += ' ';
            line += i >= files ? quoted(words[i]) : std::string(words[i]);
        }
        return runner(line.c_str()) == 0 ? 0 : -1;
    }
    std::vector<const char *> argv(words);
    argv.push_back(nullptr);
    return os_run_wait(argv.data()) == 0 ? 0 : -1;
}

bool starts_nocase(const char *text, const char *prefix, size_t n)
{
    // The test for a zero byte stops at the end of a text shorter than the prefix, so nothing
    // beyond it is read.
    for (size_t i = 0; i < n; ++i)
        if (!text[i] || std::tolower(static_cast<unsigned char>(text[i])) !=
                            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

/* Copies through a fresh text file, rewriting prefix lines; the input goes. */
int rewrite_to_temp(const char *in, const char *prefix, const char *old_name, const char *new_name, char *out)
{
    // Fills out before in is opened, so the two must be separate buffers.
    if (!volib_text_name(out))
        return -1;
    int r = cm_rewrite_refs(in, out, prefix, old_name, new_name);
    file_remove(in);
    if (r != 0)
        file_remove(out);
    return r;
}
} // namespace

// Copies line by line and replaces old_name only where it follows the prefix, ignoring case. With
// prefix "S:", old name "tmp1" and new name "MAIN", the line "s: TMP1 # x" becomes "s: MAIN # x".
int cm_rewrite_refs(const char *in, const char *out, const char *prefix, const char *old_name,
                    const char *new_name)
{
    FILE *src = file_open_path(in, FOPEN_R);
    if (!src)
        return -1;
    FILE *dst = file_open_path(out, FOPEN_W);
    if (!dst) {
        file_close(src);
        return -1;
    }
    size_t pl = std::strlen(prefix), ol = std::strlen(old_name);
    char line[257];
    int r = 0;
    while (std::fgets(line, sizeof line, src)) {
        const char *p = line;
        bool rewrite = false;
        const char *at = nullptr;
        if (starts_nocase(p, prefix, pl)) {
            p += pl;
            while (*p == ' ' || *p == '\t')
                ++p;
            if (starts_nocase(p, old_name, ol)) {
                at = p;
                const char *q = p + ol;
                while (*q == ' ' || *q == '\t')
                    ++q;
                // The name must end here, followed only by blanks, a line end or a comment, so
                // "tmp12" is not taken for "tmp1".
                rewrite = !*q || *q == '\n' || *q == '\r' || *q == '#' || std::strncmp(q, "//", 2) == 0 ||
                          std::strncmp(q, "/*", 2) == 0;
            }
        }
        // Writes the start of the line with its own case and spacing, then the new name, then the
        // rest, including any comment and line end.
        int w = rewrite ? std::fprintf(dst, "%.*s%s%s", static_cast<int>(at - line), line, new_name, at + ol)
                        : std::fputs(line, dst);
        if (w < 0) {
            r = -1;
            break;
        }
    }
    if (std::ferror(src))
        r = -1;
    file_close(src);
    // Buffered output may fail only when it is flushed at the close, so the result of the close
    // counts too.
    if (file_close(dst) != 0)
        r = -1;
    return r;
}

int cm_member_to_text(const char *member_file, int kind, const char *member, char *text_out)
{
    Conversion c = conversion_of(kind);
    char text[KIND_TEMP_NAME_SIZE];
    if (kind == KIND_QPL) {
        /* The utility writes the text beside the member file. */
        if (!file_name_build(text, member_file, "", "asc", FNB_REMOVE_EXT | FNB_ADD_EXT))
            return -1;
        if (run({c.program, "-afp", "-easc", member_file}, 3) != 0)
            return -1;
    } else {
        if (!volib_text_name(text))
            return -1;
        // Chosen by program, not kind, because bin2hex serves every kind that conversion_of
        // doesn't list.
        const char *option = std::strcmp(c.program, "bin2hex") == 0 ? "-cf" : "-af";
        if (run({c.program, option, text, member_file}, 2) != 0) {
            file_remove(text);
            return -1;
        }
    }
    // Reached only after the utility has succeeded; until then the member file is the only copy
    // and is kept.
    file_remove(member_file);
    if (!c.prefix) {
        std::strcpy(text_out, text);
        return 0;
    }
    // The utility saw the file under its temporary name, so the prefix line carries that base name
    // and is changed to the member's.
    return rewrite_to_temp(text, c.prefix, file_base_name(member_file), member, text_out);
}

int cm_text_to_member(const char *text_file, int kind, const char *member, char *member_out)
{
    // The output name is settled first, because the prefix line is rewritten to it before the
    // utility runs.
    Conversion c = conversion_of(kind);
    if (kind == KIND_QPL) {
        if (!file_name_build(member_out, text_file, "", "qpl", FNB_REMOVE_EXT | FNB_ADD_EXT))
            return -1;
    } else if (!kind_temp_name(member_out, kind)) {
        return -1;
    }
    char text[KIND_TEMP_NAME_SIZE];
    // text_file must fit in KIND_TEMP_NAME_SIZE. For kinds without a prefix this copy stays, so
    // the utility reads the caller's file and it is removed below.
    std::strcpy(text, text_file);
    if (c.prefix && rewrite_to_temp(text_file, c.prefix, member, member_out, text) != 0) {
        file_remove(member_out);
        return -1;
    }
    int r;
    if (kind == KIND_QPL)
        r = run({c.program, "-bfp", "-eqpl", text}, 3);
    else if (kind == 17)
        r = run({c.program, "-bf", text, member_out}, 2);
    else
        r = run({c.program, std::strcmp(c.program, "bin2hex") == 0 ? "-xf" : "-bf", text}, 2);
    // The text goes whether or not the utility succeeded; the member file is removed only on
    // failure, so no partial one is left.
    file_remove(text);
    if (r != 0)
        file_remove(member_out);
    return r;
}

int64_t cm_time_parse(const char *text)
{
    int y, mo, d, h, mi, s, used = 0;
    // The field widths split digits that run together: a time part of 142530 gives 14, 25 and 30.
    // %n isn't counted in the result, hence 6, and used tells where parsing stopped.
    if (!text || std::sscanf(text, "%4d%2d%2d %2d%2d%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6)
        return -1;
    // Only white space, such as the line end of a reply, may follow the time.
    for (const char *p = text + used; *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)))
            return -1;
    return os_local_seconds(y, mo, d, h, mi, s);
}
