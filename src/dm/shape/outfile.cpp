/*
 * outfile.cpp - CATQUERY and REDIRECT: whole rows of the current cursor as
 * text lines into a file or the occurrences of a variable.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "dmtext.h"
#include "fetch.h"
#include "shapestmt.h"
#include "shapetext.h"
#include "stmtstate.h"
#include "korv/foundation/osfile.h"
#include "korv/model/dataref.h"

namespace {
// Bits of the cursor's redirect_flags.
enum { OUT_HEADING = 0x1, OUT_TEE = 0x2 };
enum { SM_NOFILE = 32850, SM_FNUM = 32776, SM_NONAME = 32878, SM_QUOTE = 32896 };
constexpr size_t FILE_NAME_MAX = 99, SEPARATOR_MAX = 1024, VALUE_MAX = 255;

const DM_WORD k_to[] = {{"TO", 0}};
// FILE takes the next word as the file's name itself. FILENAME takes a value that holds the name.
const DM_WORD k_targets[] = {{"FILE", 0}, {"FILENAME", 1}};
const DM_WORD k_options[] = {{"HEADING", 0}, {"SEPARATOR", 1}};
const DM_WORD k_on_off[] = {{"OFF", 0}, {"ON", 1}};
const DM_WORD k_tee[] = {{"TEE", 0}};

/* A word up to white space. */
std::string word(const char **p, size_t keep) { return dm_name_read(p, keep); }

// Overwrites the cursor's file pointer, so an earlier output must be closed first; both statements
// do that through dm_output_close_prefix. The heading starts switched on, and a failure leaves the
// cursor unchanged.
int open_output(DM_CURSOR *cursor, const std::string &name)
{
    if (name.empty())
        return SM_NOFILE;
    FILE *f = file_open_path(name.c_str(), FOPEN_W);
    if (!f)
        return SM_NOFILE;
    cursor->redirect_file = f;
    cursor->redirect_flags |= OUT_HEADING;
    return 0;
}

/* FILENAME's value: a quoted literal, a number, or a field's or
 * variable's text. */
int scanned_value(const char **p, std::string *out)
{
    // Works on a copy of the position, so the caller's pointer does not move when no value can be
    // read.
    const char *q = dm_skip_space(*p);
    if (*q == '\'' || *q == '"' || *q == '`') {
        if (dm_shape_item(&q, FILE_NAME_MAX, out) != SHAPE_ITEM_QUOTED)
            return DM_KEYWORD;
        *p = q;
        return 0;
    }
    std::string name = word(&q, VALUE_MAX);
    if (name.empty())
        return DM_KEYWORD;
    *p = q;
    // A word that starts with a digit or a sign is taken as it stands, without a variable lookup:
    // 12 names a file called 12.
    if ((name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '+') {
        *out = name;
        return 0;
    }
    DATA_REF ref{};
    if (!dm_var_resolve(&ref, name, 1, DR_READ))
        return DM_KEYWORD;
    // The text is copied before the reference is released, and the length limit covers text
    // without a terminator.
    out->assign(ref.text ? ref.text : "", ref.text ? strnlen(ref.text, ref.length) : 0);
    dataref_release(&ref, 0);
    // Drops trailing blanks before the cut to 99 characters. A value of nothing but blanks becomes
    // empty, which open_output refuses with SM_NOFILE.
    size_t end = out->find_last_not_of(' ');
    out->resize(end == std::string::npos ? 0 : end + 1);
    if (out->size() > FILE_NAME_MAX)
        out->resize(FILE_NAME_MAX);
    return 0;
}

int dm_catquery_target(const char **p, DM_CURSOR *cursor)
{
    int target = dm_keyword_lookup(p, k_targets, 2);
    if (target == 0)
        return open_output(cursor, word(p, FILE_NAME_MAX));
    if (target == 1) {
        std::string name;
        int rc = scanned_value(p, &name);
        return rc ? rc : open_output(cursor, name);
    }
    // Neither keyword, so the word names a variable. It is resolved here just to prove that it
    // exists; the cursor keeps a copy of the name, not the reference.
    std::string name = word(p, VALUE_MAX);
    DATA_REF ref{};
    if (!dm_var_resolve(&ref, name, 1, DR_READ))
        return name.find('[') != std::string::npos || name[0] == '#' ? SM_FNUM : SM_NONAME;
    dataref_release(&ref, 0);
    cursor->catquery_buf = sm_strdup(name.c_str());
    return cursor->catquery_buf ? 0 : DM_SM_MALLOC;
}

int dm_catquery_options(const char **p, DM_CURSOR *cursor)
{
    while (!dm_at_end(*p)) {
        int option = dm_keyword_lookup(p, k_options, 2);
        if (option == 0) {
            // HEADING without OFF after it switches the heading on, whether or not ON is written.
            int on = dm_keyword_lookup(p, k_on_off, 2);
            if (on == 0)
                cursor->redirect_flags &= ~static_cast<unsigned>(OUT_HEADING);
            else
                cursor->redirect_flags |= OUT_HEADING;
        } else if (option == 1) {
            std::string text;
            const char *q = dm_skip_space(*p);
            // Tested before the item is read, so that an unquoted separator is answered with
            // SM_QUOTE.
            if (*q != '\'' && *q != '"' && *q != '`')
                return SM_QUOTE;
            if (dm_shape_item(&q, SEPARATOR_MAX, &text) != SHAPE_ITEM_QUOTED)
                return SM_QUOTE;
            *p = q;
            // Frees the earlier separator, so the last one wins when the option is given twice.
            sm_ffree(cursor->catquery_text);
            cursor->catquery_text = sm_strdup(text.c_str());
            if (!cursor->catquery_text)
                return DM_SM_MALLOC;
        } else {
            return DM_KEYWORD;
        }
    }
    return 0;
}
} // namespace

int dm_output_close_prefix(const char **p, DM_CURSOR **out, bool *done)
{
    *done = false;
    // Takes three forms: an empty text closes the current cursor's output, c1 alone closes that of
    // c1, and c1 TO FILE x closes it and leaves the position at FILE for the caller.
    const char *q = dm_skip_space(*p);
    if (*q && dm_keyword_lookup(&q, k_to, 1) < 0) {
        // The statement's prefix has already chosen the cursor, so a second name is refused.
        if (dm_stmt().sel_flags & SEL_PREFIX)
            return DM_KEYWORD;
        std::string name = dm_name_read(&q, DM_STMT_NAME_MAX);
        if (!dm_cursor_select(name.c_str()))
            return DM_NO_CURSOR;
        if (!*q)
            *done = true;
        else if (dm_keyword_lookup(&q, k_to, 1) < 0)
            return DM_KEYWORD;
    } else if (!*q) {
        *done = true;
    }
    if (!*done && dm_at_end(q))
        return DM_ARGS_NEEDED;
    // Read after the selection above, so that a cursor named in the text is the one used.
    DM_ENGINE *e = dm_current();
    DM_CURSOR *cursor = e ? e->cur_cursor : nullptr;
    if (!cursor)
        return DM_NO_CURSOR;
    // The old output is closed before the new target is read, so it is gone even if that target
    // proves wrong.
    dm_output_close(cursor);
    *p = q;
    *out = cursor;
    return 0;
}

int dm_stmt_catquery(int, const char *rest)
{
    const char *p = rest;
    DM_CURSOR *cursor = nullptr;
    bool done = false;
    int rc = dm_output_close_prefix(&p, &cursor, &done);
    if (rc || done)
        return rc;
    rc = dm_catquery_target(&p, cursor);
    if (rc == 0)
        rc = dm_catquery_options(&p, cursor);
    // The file may already be open when an option fails, so closing again undoes the half-made
    // setup.
    if (rc)
        dm_output_close(cursor);
    return rc;
}

int dm_stmt_redirect(int, const char *rest)
{
    const char *p = rest;
    DM_CURSOR *cursor = nullptr;
    bool done = false;
    int rc = dm_output_close_prefix(&p, &cursor, &done);
    if (rc || done)
        return rc;
    // Nothing has to be undone on failure: the old output is closed, and open_output changes the
    // cursor only once the file is open.
    rc = open_output(cursor, word(&p, FILE_NAME_MAX));
    if (rc)
        return rc;
    if (dm_keyword_lookup(&p, k_tee, 1) == 0)
        cursor->redirect_flags |= OUT_TEE;
    return 0;
}
