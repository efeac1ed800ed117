/*
 * literals.cpp - application values as the literals an engine expects in
 * SQL text: quoted texts, plain numbers (checked, so that no field text can
 * change a statement), amounts, null values and comparisons; colon
 * expansion's "+" and "=" forms; and the exported dm_expand.
 */
#include <cctype>
#include <cstring>
#include <string>

#include "stmtstate.h"
#include "korv/model/colon.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model/numbers.h"

namespace {
// TYPE_NULL is a separate bit above the type mask: 0x22 is a null value of type 2, and masking it
// with 0x1f gives back 2.
enum { TYPE_CHAR = 2, TYPE_CLASS = 19, TYPE_AMOUNT = 17, TYPE_DATE = 18, TYPE_NULL = 0x20, TYPE_MASK = 0x1f };
enum { FORM_PLUS = 0, FORM_COMPARE = 1 };

/* A plain number: optional sign, digits with at most one decimal point,
 * an optional exponent. Nothing else may stand in SQL text unquoted. */
bool number_syntax(const std::string &t)
{
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." and "-" fail.
    size_t digits = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(t[i])))
            ++digits;
        else if (t[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        size_t exp = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
            ++i, ++exp;
        if (!exp)
            return false;
    }
    // Whatever the scan did not consume refuses the text: "1.2.3" stops at the second point and "1
    // OR 1" at the first blank.
    return i == t.size();
}

// Text of blanks and tabs alone becomes empty, which dm_literal then writes as null for numeric
// types.
std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}
} // namespace

int dm_literal_quoted(const std::string &text, std::string *out)
{
    DM_ENGINE *e = dm_current();
    DM_CONNECTION *c = e->cur_conn;
    // The connection's flag comes before the engine's own text for empty values. If neither
    // applies, the code below yields a pair of quotes with nothing between them.
    if (text.empty()) {
        if (c && (c->flags & DM_CONN_EMPTY_BLANK)) {
            *out = "' '";
            return 0;
        }
        if (e->empty_text) {
            *out = e->empty_text;
            return 0;
        }
    }
    const char *quotes = e->quote_chars ? e->quote_chars : "";
    char quote = 0;
    // With a quote_char the first of quote_chars always delimits, and each one inside the text
    // gets quote_char in front: if both are ', O'Neil becomes 'O''Neil'. Without it nothing can be
    // escaped, so the first quote absent from the text is taken: with ' and " on offer, it's
    // becomes "it's".
    if (e->quote_char) {
        quote = quotes[0];
    } else {
        for (const char *q = quotes; *q && !quote; ++q)
            if (text.find(*q) == std::string::npos)
                quote = *q;
    }
    // No usable delimiter, for example when the text contains each quote the engine offers; the
    // value is refused, not written with a broken quote.
    if (!quote)
        return DM_BAD_ARGS;
    std::string s(1, quote);
    for (char ch : text) {
        if (ch == quote && e->quote_char)
            s += e->quote_char;
        s += ch;
    }
    s += quote;
    *out = s;
    return 0;
}

/* A value in the engine's literal form; type -1 takes it from the field. */
int dm_literal(const std::string &value, int type, DATA_REF *source, bool compare, std::string *out,
               const char *format)
{
    DM_ENGINE *e = dm_current();
    if (!e)
        return DM_NODATABASE;
    bool null = false;
    // An explicit type decides alone, with its null bit. Otherwise the field supplies the null
    // state, the type and the date format, and the format passed in is replaced.
    if (type >= 0 || !source) {
        null = type >= 0 && (type & TYPE_NULL);
    } else {
        null = dataref_is_null(source) != 0;
        type = dataref_ftype(source, nullptr, nullptr);
        format = dm_field_date_format(source);
    }
    // Settled before any conversion, so a null value is never checked as a number or a date.
    if (null) {
        *out = compare ? e->is_null_text : e->null_text;
        return 0;
    }
    int kind = type & TYPE_MASK;
    int rc = 0;
    std::string literal;
    if (kind == TYPE_CHAR || kind == TYPE_CLASS) {
        rc = dm_literal_quoted(value, &literal);
    } else if (kind == TYPE_DATE) {
        rc = dm_value_date_literal(format, value, DM_REQ_DATE_LITERAL, &literal);
    } else {
        std::string number = trim(value);
        AMOUNT amount;
        // The conversion works in place on a C string, so a terminator is added first and the
        // string is cut back to the new end afterwards.
        if (source && dataref_amount(source, &amount)) {
            /* the field's currency form back to the number it shows */
            number.push_back('\0');
            amount_text_to_number(number.data(), &amount, static_cast<int>(number.size()));
            number = number.c_str();
        }
        // An empty numeric value is written as null, because a bare nothing would leave a hole in
        // the statement.
        if (number.empty())
            literal = e->null_text;
        else if (!number_syntax(number))
            rc = DM_BAD_ARGS;
        else
            literal = kind == TYPE_AMOUNT && e->amount_prefix ? std::string(1, e->amount_prefix) + number : number;
    }
    if (rc)
        return rc;
    // A comparison needs its operator in front: with eq_text " = " the value 5 gives " = 5". A
    // literal equal to the null text takes the is-null form instead.
    if (compare)
        literal = literal == e->null_text ? e->is_null_text : std::string(e->eq_text) + literal;
    *out = literal;
    return 0;
}

int dm_colon_format(COLON_FORMAT_REQ *req)
{
    // Built from the given length, so the value needs no terminator; a length of zero or less
    // gives an empty text.
    std::string value(req->value ? req->value : "", req->value_length > 0 ? static_cast<size_t>(req->value_length) : 0);
    DATA_REF ref{};
    DATA_REF *source = nullptr;
    if (req->parsed && dataref_from_parsed(const_cast<PARSED_REF *>(req->parsed), &ref, 0, DR_READ))
        source = &ref;
    std::string out;
    // Without a field to ask, the value is treated as character data and quoted.
    int rc = dm_literal(value, source ? -1 : TYPE_CHAR, source, req->form == FORM_COMPARE, &out);
    // Released before the result is tested, so the reference is let go on failure too.
    if (source)
        dataref_release(&ref, 0);
    if (rc)
        return rc;
    auto *copy = static_cast<char *>(sm_fmalloc(out.size() + 1));
    if (!copy)
        return DM_SM_MALLOC;
    std::memcpy(copy, out.c_str(), out.size() + 1);
    // The request is changed only after everything has succeeded. must_free tells the caller that
    // value is now an allocated copy it has to free.
    req->value = copy;
    req->value_length = static_cast<int>(out.size());
    req->must_free = 1;
    return 0;
}

// Returns -1 for an unknown engine, -2 for unusable arguments and -3 when the value cannot be made
// a literal; buf and len are written only on success.
extern "C" int dm_expand(const char *engine, const char *text, int type, char *buf, int *len, const char *format)
{
    DM_ENGINE *e = dm_engine_find(engine ? engine : "");
    if (!e)
        return -1;
    int kind = type & TYPE_MASK;
    bool known = (kind >= 2 && kind <= 8) || kind == TYPE_AMOUNT || kind == TYPE_DATE || kind == TYPE_CLASS;
    if (!known || !len || *len <= 0 || !buf || (kind == TYPE_DATE && (!format || !*format)))
        return -2;
    std::string out;
    int rc;
    {
        // dm_literal works with the current engine, so the named one is switched in for this block
        // alone.
        EngineSwitch use(e);
        rc = dm_literal(text ? text : "", type, nullptr, false, &out, format);
    }
    if (rc)
        return -3;
    // On entry *len is the buffer size with room for the terminator; on return it is the full
    // length of the literal. With a size of 5 and an 8-character literal, 4 characters and the
    // terminator are stored and *len becomes 8, so a result not below the buffer size shows the
    // text was cut.
    size_t n = out.size() < static_cast<size_t>(*len - 1) ? out.size() : static_cast<size_t>(*len - 1);
    std::memcpy(buf, out.c_str(), n);
    buf[n] = '\0';
    *len = static_cast<int>(out.size());
    return 0;
}
