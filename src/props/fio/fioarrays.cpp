/*
 * fioarrays.cpp - a text file into the occurrences of a field or array, and
 * the occurrences out into a text file; word-wrapped text goes as it is.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fiostate.h"
#include "korv/fio.h"
#include "korv/foundation/osfile.h"
#include "korv/model.h"
#include "korv/model/fieldset.h"
#include "korv/model/wrap.h"
#include "korv/props.h"

namespace {
// Moves text between a file and the occurrences of a field. Both entry points clear the last
// error, check the field, open the file and then take one of two paths: a word-wrapped field is
// copied in blocks of 1799 bytes, any other line by line with one occurrence to a line. The
// helpers record failures through fio_fail, so the entry points ignore what they return and answer
// the shared last error once the file is closed.
enum { WRAP_BLOCK = 1799, LINE_MAX = 1999 };
/* The word-wrap property (its id clashes with the model's names here). */
enum { PROP_WORD_WRAP = 354 };

bool word_wrapped(const char *field_name)
{
    int id = sm_prop_id(field_name);
    return id > 0 && sm_prop_get_int(id, PROP_WORD_WRAP) == 1;
}

int field_width(const char *field_name)
{
    int w = sm_n_finquire(field_name, FD_SHLENG);
    // FD_LENG is asked only when FD_SHLENG gives nothing positive; the result is held within 0 to
    // 1999.
    if (w <= 0)
        w = sm_n_finquire(field_name, FD_LENG);
    return std::min(std::max(w, 0), static_cast<int>(LINE_MAX));
}

/* One line of the file with its tabs laid out as blanks, cut at width;
   false when the file had ended before it. *longer: the line ran past. */
bool line_read(FILE *f, int width, std::string &line, bool *longer)
{
    line.clear();
    *longer = false;
    // At least 1, because the tab stop below divides by it.
    const int tabs = std::max(fio_tab_width(0), 1);
    int column = 0;
    int c = std::getc(f);
    // Only an end before the first character means there is no line; an empty line answers true
    // with empty text.
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = std::getc(f)) {
        // A tab runs to the next multiple of tabs: with tabs 8 and column 3, next is (3 / 8 + 1) *
        // 8 = 8, so five blanks are laid out.
        int next = c == '\t' ? (column / tabs + 1) * tabs : column + 1;
        // The column goes on counting past width though nothing more is stored. That shows the
        // caller a cut line, and the rest of it is consumed so that the next call starts on a new
        // line.
        for (; column < next; ++column)
            if (column < width)
                line.push_back(c == '\t' ? ' ' : static_cast<char>(c));
    }
    *longer = column > width;
    return true;
}

/* The file and the widget's wrapped text, block by block: true when they
   are the same. */
bool wrapped_same(FILE *f, const char *field_name)
{
    std::vector<char> file_block(WRAP_BLOCK), text_block(WRAP_BLOCK + 1);
    for (int offset = 0;; offset += WRAP_BLOCK) {
        size_t got = std::fread(file_block.data(), 1, WRAP_BLOCK, f);
        int text = sm_n_ww_read(field_name, text_block.data(), WRAP_BLOCK + 1, offset);
        if (text < 0 || static_cast<size_t>(text) != got || std::memcmp(file_block.data(), text_block.data(), got) != 0)
            return false;
        // A text of exactly 1799 bytes needs a second round, which matches only when both sides
        // give 0.
        if (got < WRAP_BLOCK)
            return true;
    }
}

int wrapped_in(FILE *f, const char *field_name)
{
    // Text that is already the same is not written again. The comparison has moved the file
    // position, hence the seek before the second reading.
    if (wrapped_same(f, field_name))
        return 0;
    if (std::fseek(f, 0, SEEK_SET) != 0)
        return fio_fail(SMFIO_IO_ERROR);
    // Cleared only once the seek has worked, so a failed seek leaves the field's text as it was.
    sm_n_clear_array(field_name);
    std::vector<char> block(WRAP_BLOCK + 1);
    for (int offset = 0;; offset += WRAP_BLOCK) {
        size_t got = std::fread(block.data(), 1, WRAP_BLOCK, f);
        block[got] = 0;
        if (got > 0 && sm_n_ww_write(field_name, block.data(), offset) != static_cast<int>(got))
            return fio_fail(SMFIO_PUTFIELD);
        if (got < WRAP_BLOCK)
            return 0;
    }
}

int lines_in(FILE *f, const char *field_name, int maximum)
{
    const int width = field_width(field_name);
    std::string line;
    bool longer = false;
    int written = 0;
    while (line_read(f, width, line, &longer)) {
        // A cut line is recorded but the loop goes on; a later failure replaces the code, as there
        // is room for one only.
        if (longer)
            fio_fail(SMFIO_LINE_BREAK);
        // Tested after a line was read, so a file of exactly maximum lines ends the loop without
        // SMFIO_FILE_TRUNCATE.
        if (written == maximum) {
            fio_fail(SMFIO_FILE_TRUNCATE);
            break;
        }
        if (sm_i_putfield(field_name, written + 1, line.c_str()) < 0) {
            fio_fail(SMFIO_PUTFIELD);
            break;
        }
        ++written;
    }
    // Occurrences left over from the earlier content go: with 10 held and 4 written, 6 are deleted
    // from occurrence 5 on. This also runs after a break.
    int held = sm_n_num_occurs(field_name);
    if (held > written)
        sm_i_doccur(field_name, written + 1, held - written);
    return fio_state().last_error;
}

int wrapped_out(FILE *f, const char *field_name)
{
    std::vector<char> block(WRAP_BLOCK + 1);
    for (int offset = 0;; offset += WRAP_BLOCK) {
        int got = sm_n_ww_read(field_name, block.data(), WRAP_BLOCK + 1, offset);
        if (got <= 0)
            return 0;
        if (std::fwrite(block.data(), 1, static_cast<size_t>(got), f) != static_cast<size_t>(got))
            return fio_fail(SMFIO_IO_ERROR);
        if (got < WRAP_BLOCK)
            return 0;
    }
}

int lines_out(FILE *f, const char *field_name, int count)
{
    int length = std::max(sm_n_finquire(field_name, FD_SHLENG), sm_n_finquire(field_name, FD_LENG));
    // The 256 spare bytes keep the buffer usable even when both inquiries give 0 or less.
    std::vector<char> buffer(static_cast<size_t>(std::max(length, 0)) + 256);
    for (int occurrence = 1; occurrence <= count; ++occurrence) {
        buffer[0] = 0;
        if (sm_i_getfield(buffer.data(), field_name, occurrence) < 0)
            return fio_fail(SMFIO_GETFIELD);
        if (std::fputs(buffer.data(), f) == EOF || std::fputc('\n', f) == EOF)
            return fio_fail(SMFIO_IO_ERROR);
    }
    return 0;
}
} // namespace

extern "C" {

int sm_fio_f2a(const char *file_name, const char *field_name)
{
    fio_state().last_error = 0;
    int maximum = field_name ? sm_n_max_occur(field_name) : 0;
    if (maximum <= 0)
        return fio_fail(SMFIO_FIELD_ERROR);
    FILE *f = file_name ? file_open_path(file_name, FOPEN_R) : nullptr;
    if (!f)
        return fio_fail(SMFIO_OPEN_ERROR);
    if (word_wrapped(field_name))
        wrapped_in(f, field_name);
    else
        lines_in(f, field_name, maximum);
    if (file_close(f) != 0)
        fio_fail(SMFIO_IO_ERROR);
    return fio_state().last_error;
}

int sm_fio_a2f(const char *file_name, const char *field_name)
{
    fio_state().last_error = 0;
    // A null name gives -1 and is refused before the file is opened; a count of 0 passes, and
    // lines_out then writes nothing.
    int count = field_name ? sm_n_num_occurs(field_name) : -1;
    if (count < 0)
        return fio_fail(SMFIO_FIELD_ERROR);
    FILE *f = file_name ? file_open_path(file_name, FOPEN_W) : nullptr;
    if (!f)
        return fio_fail(SMFIO_OPEN_ERROR);
    if (word_wrapped(field_name))
        wrapped_out(f, field_name);
    else
        lines_out(f, field_name, count);
    // An error recorded during the copying is kept; a failed close counts only when nothing went
    // wrong before.
    if (file_close(f) != 0 && fio_state().last_error == 0)
        fio_fail(SMFIO_IO_ERROR);
    return fio_state().last_error;
}
}
