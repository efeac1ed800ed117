/*
 * qpldata.cpp - the data statements cat and length, the message
 * statements, query and flush.
 */
#include <cstring>
#include <string>

#include "calcref.h"
#include "korv/display.h"
#include "korv/dialogs/msgbox.h"
#include "korv/display/status.h"
#include "korv/emsg.h"
#include "korv/foundation/scan.h"
#include "korv/messages.h"
#include "korv/model/fieldacc.h"
#include "qplstmtform.h"
#include "qplrec.h"

namespace {
constexpr int WORK = 256;
constexpr int WORK_LAST = WORK - 1;
constexpr int JOIN_MAX = 2047;
constexpr int MSG_FLAGS = 0x14;
constexpr int NORMAL_ATTR = 7;
constexpr int SM_YES = 32838;
constexpr int SM_NO = 32839;

/* Values up to the end of the text (each a literal or a reference, ended by
   a blank), joined without separators and cut to max bytes. */
int values_join(QPL_EXEC_CTX &ctx, std::string &out, int max)
{
    QPL_FRAME *f = ctx.frame;
    for (;;) {
        const char *p = skip_blanks(ctx.cursor);
        if (!*p) {
            ctx.cursor = p;
            return 0;
        }
        QPL_VALUE v{};
        v.type = QV_STRING;
        const char *c = p;
        int rc = calc_expr_eval(&v, f->field_number, f->occurrence, &c, CE_BLANK_ENDS, nullptr);
        // Codes 0 and 1 count as success. An evaluation that consumes nothing is refused too,
        // since the cursor would stay put and the loop would never end.
        if (rc > 1 || c == p) {
            calc_value_free(&v);
            ctx.error_at = p;
            return SM_FNUM;
        }
        if ((v.type & (QV_STRING | QV_TEXT)) && v.v.text)
            out += v.v.text;
        calc_value_free(&v);
        if (static_cast<int>(out.size()) > max)
            out.resize(static_cast<size_t>(max));
        ctx.cursor = c;
    }
}
} // namespace

// Copies the whole target into work, edits it there and stores it back. With target "abcdefghij",
// position 3, length 4 and value "XY", at is 2 and n is 2, which gives "abXYefghij": a short value
// does not blank the rest of the part. Without a length the result is "abXY".
int st_cat(QPL_EXEC_CTX &ctx)
{
    QPL_FRAME *f = ctx.frame;
    // The prepared form stands for the statement's own text only. After colon expansion ctx.text
    // points elsewhere, and the text has to be parsed below.
    if (f->stmt && ctx.text == f->stmt->text && qpl_form_cat(qpl_stmt_form(f->stmt, FAST_CAT), f)) {
        ctx.cursor += std::strlen(ctx.cursor);
        return 0;
    }
    const char *start = skip_blanks(ctx.cursor);
    const char *c = start;
    PARSED_REF parsed{};
    if (calc_reference_eval(&parsed, &c, f->field_number, f->occurrence, REF_BLANK_ENDS, nullptr) != 0 || c == start) {
        ctx.error_at = start;
        return SM_FNUM;
    }
    int position = parsed.sub_start;
    int length = parsed.sub_length;
    /* A position past the work text would write outside it. */
    if (position > WORK_LAST) {
        ctx.error_at = start;
        return SM_FNUM;
    }
    // The substring is taken off the reference so that the copy and the store below handle the
    // whole value; the part is applied by index in work.
    parsed.sub_start = 0;
    parsed.sub_length = 0;
    DATA_REF ref{};
    if (!dataref_from_parsed(&parsed, &ref, f->occurrence, DR_WRITE)) {
        ctx.error_at = start;
        return SM_FNUM;
    }
    ref.sub_start = 0;
    ref.sub_length = 0;
    char work[WORK] = {};
    int current = dataref_copy_text(work, &ref);
    if (current < 0)
        current = 0;
    int at = position ? position - 1 : 0;
    bool ends = false;
    // Position is at most 255 here, so at is at most 254 and the fallback length is at least 1.
    // Keeping at + length within 255 reserves the last byte for the terminator.
    if (length <= 0 || at + length > WORK_LAST) {
        length = WORK_LAST - at;
        ends = true;
    }
    // A short target is padded with blanks up to the end of the part. Setting ends makes the text
    // stop right after the value, so padding behind it is dropped.
    if (current < at + length) {
        for (int i = current; i < at + length; ++i)
            work[i] = ' ';
        ends = true;
    }
    ctx.cursor = c;
    std::string values;
    int rc = values_join(ctx, values, WORK_LAST);
    if (rc) {
        dataref_release(&ref, 0);
        return rc;
    }
    int n = static_cast<int>(values.size()) < length ? static_cast<int>(values.size()) : length;
    std::memcpy(work + at, values.data(), static_cast<size_t>(n));
    if (ends)
        work[at + n] = 0;
    else
        work[current > at + length ? current : at + length] = 0;
    int stored = dataref_store(&ref, work);
    dataref_release(&ref, 0);
    return stored < 0 ? SM_FNUM : 0;
}

// Stores the joined size: "ab" "cde" gives 5, and anything longer than the cap counts as 2047. The
// target is resolved last, so no earlier return has a reference to release.
int st_length(QPL_EXEC_CTX &ctx)
{
    std::string target;
    if (int rc = qpl_target_parse(ctx, target))
        return rc;
    if (!*skip_blanks(ctx.cursor))
        return SM_NOARGS;
    std::string values;
    if (int rc = values_join(ctx, values, JOIN_MAX))
        return rc;
    DATA_REF ref{};
    PARSED_REF parsed{};
    if (int rc = qpl_target_resolve(target.c_str(), ctx.frame, &parsed, &ref))
        return rc;
    int stored = dataref_store_int(&ref, static_cast<int32_t>(values.size()));
    dataref_release(&ref, 0);
    return stored < 0 ? SM_FNUM : 0;
}

// Takes exactly one expression. A result that is no string, or has no text, shows nothing and
// still succeeds. The text belongs to v, so v is freed only after the switch.
int st_message(QPL_EXEC_CTX &ctx)
{
    QPL_FRAME *f = ctx.frame;
    QPL_VALUE v{};
    v.type = QV_STRING;
    const char *err = nullptr;
    const char *start = ctx.cursor;
    int rc = calc_expr_eval(&v, f->field_number, f->occurrence, &ctx.cursor, MSG_FLAGS, &err);
    if (rc > 1) {
        calc_value_free(&v);
        ctx.error_at = err ? err : start;
        return rc;
    }
    if (*skip_blanks(ctx.cursor)) {
        calc_value_free(&v);
        ctx.error_at = skip_blanks(ctx.cursor);
        return SM_EXCESS;
    }
    if ((v.type & QV_STRING) && v.v.text) {
        const char *text = v.v.text;
        switch (f->stmt->kind) {
        case K_MSG:
        case K_D_MSG:
            sm_d_msg_line(text, NORMAL_ATTR);
            sm_m_flush();
            break;
        case K_EMSG: sm_emsg(text); break;
        case K_ERR_RESET: sm_err_reset(text); break;
        case K_QUI_MSG: sm_qui_msg(text); break;
        case K_QUIET: sm_quiet_err(text); break;
        case K_SETBKSTAT:
            sm_setbkstat(text, bk_status_attr());
            break;
        default: break;
        }
    }
    calc_value_free(&v);
    return 0;
}

// Without a target the answer decides whether the run goes on: a no drops the open blocks and the
// current statement but returns 0, so no error is shown. A '!' after the question swaps yes and no
// for both uses.
int st_query(QPL_EXEC_CTX &ctx)
{
    QPL_FRAME *f = ctx.frame;
    const char *p = skip_blanks(ctx.cursor);
    std::string question(JOIN_MAX + 1, '\0');
    const char *c = p;
    int n = scan_value_text(&c, &question[0], JOIN_MAX, f->field_number, f->occurrence);
    if (n < 0) {
        ctx.error_at = p;
        return SM_FNUM;
    }
    question.resize(static_cast<size_t>(n));
    ctx.cursor = skip_blanks(c);
    bool invert = false;
    if (*ctx.cursor == '!') {
        invert = true;
        ctx.cursor = skip_blanks(ctx.cursor + 1);
    }
    bool yes = sm_query_msg(question.c_str()) == QUERY_YES;
    if (invert)
        yes = !yes;
    if (!*ctx.cursor) {
        if (!yes)
            qpl_blocks_free();
        return 0;
    }
    std::string target;
    if (int rc = qpl_target_parse(ctx, target))
        return rc;
    if (*skip_blanks(ctx.cursor)) {
        ctx.error_at = skip_blanks(ctx.cursor);
        return SM_EXCESS;
    }
    // The answer stored is the first character of the yes or no message, so it follows the message
    // texts; an absent or empty message falls back to y or n.
    const char *m = sm_msg_get(yes ? SM_YES : SM_NO);
    char answer[2] = {m && *m ? m[0] : (yes ? 'y' : 'n'), 0};
    DATA_REF ref{};
    PARSED_REF parsed{};
    if (int rc = qpl_target_resolve(target.c_str(), f, &parsed, &ref))
        return rc;
    int stored = dataref_store(&ref, answer);
    dataref_release(&ref, 0);
    return stored < 0 ? SM_FNUM : 0;
}

int st_flush(QPL_EXEC_CTX &)
{
    sm_flush();
    return 0;
}
