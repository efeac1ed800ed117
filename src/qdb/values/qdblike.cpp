/*
 * qdblike.cpp - LIKE: case-sensitive matching of a text against a pattern
 * with % (any run), _ (any one character) and an optional escape character.
 *
 * The matcher remembers only the last % and retries from there, so a pattern
 * with many % costs at most text length times pattern length steps.
 */
#include "qdbeval.h"

namespace {

using uchar = unsigned char;

bool like_match(const uchar *t, const uchar *p, int escape)
{
    const uchar *star_p = nullptr; /* pattern after the last % */
    const uchar *star_t = nullptr; /* where the text stood when it was met */
    for (;;) {
        bool ok = false;
        const uchar *next = p + 1;
        if (*p == '%') {
            while (*p == '%')
                ++p;
            if (!*p)
                return true;
            star_p = p;
            star_t = t;
            continue;
        }
        if (!*p) {
            if (!*t)
                return true;
        } else if (*p == '_') {
            ok = *t != 0;
        } else if (escape >= 0 && *p == escape) {
            /* an escape with nothing after it can match nothing */
            if (!p[1])
                return false;
            ok = *t != 0 && *t == p[1];
            next = p + 2;
        } else {
            ok = *t != 0 && *t == *p;
        }
        if (ok) {
            p = next;
            ++t;
            continue;
        }
        if (!star_p || !*star_t)
            return false;
        t = ++star_t;
        p = star_p;
    }
}

const uchar *text_of(const QDB_VALUE *v) { return reinterpret_cast<const uchar *>(v->data.s ? v->data.s : ""); }

} // namespace

int qdb_like_eval(const QDB_VALUE *value, const QDB_VALUE *pattern, const QDB_VALUE *escape)
{
    if (qdb_value_is_null(value) || qdb_value_is_null(pattern))
        return QDB_UNKNOWN;
    if (value->type != QDB_T_CHAR || pattern->type != QDB_T_CHAR) {
        qdb_set_error(QDB_ERR_TYPE_MISMATCH);
        return QDB_UNKNOWN;
    }
    int esc = -1;
    if (escape && escape->type == QDB_T_CHAR && escape->data.s && escape->data.s[0])
        esc = static_cast<uchar>(escape->data.s[0]);
    return like_match(text_of(value), text_of(pattern), esc) ? QDB_TRUE : QDB_FALSE;
}
