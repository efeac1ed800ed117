/*
 * print.cpp - printing the character screen: every window drawn into a
 * text file line by line, the status line last, and the file handed to the
 * print command.
 */
#include "dispstate.h"

#include <cstdio>
#include <string>

#include "korv/display/display.h"
#include "korv/emsg.h"
#include "korv/foundation.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/settings.h"
#include "korv/foundation/video.h"
#include "winstack.h"

namespace {
enum { SM_NOTEMP = 32840 };

/* A printer has no line-drawing set: a piece of a line prints as the
   character that draws it in plain text. */
char printed_char(unsigned char c)
{
    const unsigned char *table = video_entry(VC_LINEDRAW);
    if (!table || video_entry_size(VC_LINEDRAW) < 512 || !(table[2 * c] & 0x0F))
        return static_cast<char>(c ? c : ' ');
    switch (table[2 * c + 1]) {
    case 'q': return '-';
    case 'x': return '|';
    default: return '+';
    }
}

bool write_line(FILE *out, const unsigned char *chars, const uint32_t *attrs, int columns)
{
    std::string text(static_cast<size_t>(columns), ' ');
    for (int c = 0; c < columns; ++c)
        if (!attrs || !(attrs[c] & A_BLANK))
            text[static_cast<size_t>(c)] = printed_char(chars[c]);
    text += '\n';
    return std::fwrite(text.data(), 1, text.size(), out) == text.size();
}

bool write_rule(FILE *out, int columns)
{
    std::string rule(static_cast<size_t>(columns), '-');
    rule += '\n';
    return std::fwrite(rule.data(), 1, rule.size(), out) == rule.size();
}
} // namespace

int screen_print()
{
    /* The name comes as a new file of the user's only: the screen may show
       private data. */
    const char *name = sm_tmpnam();
    if (!name) {
        sm_femsg(SM_NOTEMP, "");
        return -1;
    }
    std::string path = name;
    FILE *out = file_open_path(path.c_str(), FOPEN_W);
    if (!out) {
        sm_femsg(SM_NOTEMP, path.c_str());
        return -1;
    }
    const DisplayGeometry &g = dgeo();
    DISPLAY_LINES &l = dlines();
    bool ok = write_rule(out, g.columns);
    for (int line = 0; ok && line < g.status_line; ++line) {
        display_line_compose(line);
        ok = write_line(out, l.compose_chars, l.compose_attrs, g.columns);
    }
    ok = ok && write_rule(out, g.columns) && write_line(out, l.status_chars, nullptr, g.columns);
    ok = file_close(out) == 0 && ok;
    if (!ok) {
        sm_femsg(SM_NOTEMP, path.c_str());
        return -1;
    }
    return print_command_run(path.c_str());
}
