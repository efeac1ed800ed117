/*
 * calcref.cpp - the reference reader of the calculator. A reference is an
 * operand (a name, "@name", "*", or "#n" with an optional sign relative to
 * the context field) followed, with no blank between, by its postfix parts:
 * "[n]" or "[[n]]" (an integer expression, a range "a..b", or empty "[]"),
 * a substring "(start[, length])", "@window", "@@block" and "->property".
 * Subscript names are read as values through the screen model.
 */
#include "calcref.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "calcstate.h"
#include "korv/model/datacells.h"
#include "korv/foundation/smmem.h"

namespace {

// Reads one reference from text into a PARSED_REF, with a Reader as the state that the parsing
// functions share: the cursor, the context field and occurrence, and the first error. Both entry
// points go through reference_parse to read_reference, which takes an operand and then loops over
// its postfix parts. Subscripts and substring arguments are integer expressions whose terms may be
// references again, so the parser calls itself and, unless check_only is set, reads those values
// through the screen model. A failing function returns non-zero and its callers pass that up at
// once. The caller's record and cursor are written only on success.
struct Reader {
    const char *p;
    int field_number;
    int occurrence;
    int flags;
    bool check_only;
    const char *error_at = nullptr;
    int error = 0;

    // Keeps the first error and its position, so a later failure can't replace them. It returns a
    // non-zero message, which lets a caller fail with a single return statement.
    int fail(int message, const char *at)
    {
        if (!error) {
            error = message;
            error_at = at;
        }
        return message;
    }
};

bool name_char(unsigned char c)
{
    // Bytes 192 to 255 count as name characters. The parameter must be unsigned char, because
    // isalnum is undefined for the negative values a plain char can hold.
    return std::isalnum(c) || c == '$' || c == '.' || c == '_' || c >= 192;
}

/* Letters, digits, "$", "." and "_", not beginning with a digit. */
int identifier_length(const char *s)
{
    if (!s[0] || std::isdigit(static_cast<unsigned char>(s[0])) || !name_char(static_cast<unsigned char>(s[0])))
        return 0;
    // name_char is false for the terminating zero, so the scan stops at the end of the text.
    int n = 0;
    while (name_char(static_cast<unsigned char>(s[n])))
        ++n;
    return n;
}

/* A name inside a subscript ends before a range's "..". */
int subscript_name_length(const char *s)
{
    // A dot is a name character, so identifier_length takes the whole of "a..b" as one name of 4.
    // The loop finds the pair of dots at index 1 and returns 1, which leaves ".." for
    // read_subscript. In "a.b" there is no pair and the length stays 3.
    int n = identifier_length(s);
    for (int i = 0; i + 1 < n; ++i)
        if (s[i] == '.' && s[i + 1] == '.')
            return i;
    return n;
}

void set_name(PARSED_REF &r, const char *from, int n)
{
    r.kind = PR_NAME;
    // A longer name is cut to PR_NAME_MAX characters without an error. The caller still moves the
    // cursor past all n characters, so the rest of the name isn't read as a postfix part.
    int keep = n > PR_NAME_MAX ? PR_NAME_MAX : n;
    std::memcpy(r.name, from, static_cast<size_t>(keep));
    r.name[keep] = 0;
}

// Declared ahead because subscripts and references call each other. With nested set, the reference
// stands inside a subscript or substring: its names end before ".." and a blank ends its postfix
// parts.
int read_reference(Reader &rd, PARSED_REF &r, bool nested);

/* Integer value of a reference used inside a subscript. */
int reference_integer(Reader &rd, const char *start, int32_t &value)
{
    PARSED_REF inner{};
    if (read_reference(rd, inner, true))
        return rd.error;
    // In a check no value is fetched from the model. The 1 only stands in for it, so that parsing
    // can go on.
    if (rd.check_only) {
        value = 1;
        return 0;
    }
    DATA_REF ref{};
    if (!dataref_from_parsed(&inner, &ref, rd.occurrence, DR_READ)) {
        dataref_release(&ref, 0);
        return rd.fail(SM_FNUM, start);
    }
    char text[256];
    dataref_copy_text(text, &ref);
    dataref_release(&ref, 0);
    const char *t = skip_blanks(text);
    bool negative = *t == '-';
    if (*t == '-' || *t == '+')
        ++t;
    // The whole text must be one integer, with blanks and one sign allowed: " -12 " gives -12,
    // while an empty text, "12a" and "1.5" are a mismatch.
    if (!std::isdigit(static_cast<unsigned char>(*t)))
        return rd.fail(SM_MISMATCH, start);
    int32_t v = parse_integer(&t, 10);
    if (*skip_blanks(t))
        return rd.fail(SM_MISMATCH, start);
    // The negation is done in uint32_t, where it wraps, because signed overflow is undefined.
    value = negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v;
    return 0;
}

int subscript_expr(Reader &rd, int32_t &value, bool &is_signed);

// A term is a number, an expression in parentheses or a reference. The cursor ends just behind it,
// and blanks after it are left to the caller.
int subscript_term(Reader &rd, int32_t &value)
{
    rd.p = skip_blanks(rd.p);
    const char *start = rd.p;
    unsigned char c = static_cast<unsigned char>(*rd.p);
    if (std::isdigit(c)) {
        int base = 10;
        value = parse_integer_auto(&rd.p, &base);
        // A single dot makes this a decimal number, which can't be a subscript: "3.5" fails. In
        // "3..5" the second dot shows a range, so the cursor stays on "..".
        if (*rd.p == '.' && rd.p[1] != '.')
            return rd.fail(SM_MISMATCH, start);
        return 0;
    }
    if (c == '(') {
        ++rd.p;
        // The sign flag of the inner expression is dropped, so parentheses make a signed number
        // absolute. At occurrence 3, "[+2]" means 5 but "[(+2)]" means 2.
        bool is_signed = false;
        if (subscript_expr(rd, value, is_signed))
            return rd.error;
        rd.p = skip_blanks(rd.p);
        if (*rd.p != ')')
            return rd.fail(SM_SYNTAX, rd.p);
        ++rd.p;
        return 0;
    }
    if (c == '#' || c == '@' || identifier_length(rd.p) > 0)
        return reference_integer(rd, start, value);
    return rd.fail(*rd.p ? SM_ORAND : SM_ORAND, start);
}

// Adds and subtracts terms from left to right. A leading sign is also reported in is_signed, since
// read_subscript takes such an index as relative to the current occurrence.
int subscript_expr(Reader &rd, int32_t &value, bool &is_signed)
{
    rd.p = skip_blanks(rd.p);
    int sign = 1;
    is_signed = false;
    if (*rd.p == '+' || *rd.p == '-') {
        is_signed = true;
        sign = *rd.p == '-' ? -1 : 1;
        ++rd.p;
    }
    int32_t term = 0;
    if (subscript_term(rd, term))
        return rd.error;
    // The sum is kept in uint32_t so that it wraps instead of overflowing. For "-2+5" the total
    // starts at 4294967294, and adding 5 wraps it to 3.
    uint32_t total = static_cast<uint32_t>(sign) * static_cast<uint32_t>(term);
    for (;;) {
        rd.p = skip_blanks(rd.p);
        if (*rd.p != '+' && *rd.p != '-')
            break;
        bool minus = *rd.p == '-';
        ++rd.p;
        if (subscript_term(rd, term))
            return rd.error;
        total = minus ? total - static_cast<uint32_t>(term) : total + static_cast<uint32_t>(term);
    }
    value = static_cast<int32_t>(total);
    return 0;
}

/* The contents of "[" ... "]" or "[[" ... "]]" with the cursor after the opener. */
int read_subscript(Reader &rd, PARSED_REF &r, bool element, const char *opener)
{
    // Refuses a subscript when the name already has one or the property already has a non-zero
    // index.
    if (r.sub_kind || r.prop_index)
        return rd.fail(SM_SYNTAX, opener);
    const char *closer = element ? "]]" : "]";
    size_t closer_length = element ? 2 : 1;
    rd.p = skip_blanks(rd.p);
    // Only single brackets may be empty. "[[]]" goes on to subscript_expr and fails there with
    // SM_ORAND, as no term begins with "]".
    if (!element && *rd.p == ']') {
        ++rd.p;
        if (r.prop_id) {
            r.prop_index = 0;
        } else {
            r.sub_kind = PS_EMPTY;
            r.index = 0;
        }
        return 0;
    }
    // An open range such as "[3..]" keeps INT32_MAX as its end.
    int32_t start = 0, end = INT32_MAX;
    bool start_signed = false, end_signed = false;
    if (subscript_expr(rd, start, start_signed))
        return rd.error;
    rd.p = skip_blanks(rd.p);
    bool range = false;
    if (rd.p[0] == '.' && rd.p[1] == '.') {
        range = true;
        rd.p = skip_blanks(rd.p + 2);
        // The closer is looked for before an end expression is read, since an open range has none
        // and subscript_expr would fail on "]".
        if (std::strncmp(rd.p, closer, closer_length) != 0) {
            if (subscript_expr(rd, end, end_signed))
                return rd.error;
            rd.p = skip_blanks(rd.p);
        }
    }
    if (std::strncmp(rd.p, closer, closer_length) != 0)
        return rd.fail(SM_SYNTAX, rd.p);
    rd.p += closer_length;
    // The values in a check are placeholders, and "1-name" would come out as 0 or less. A fixed 1
    // passes the range test below.
    if (rd.check_only)
        start = 1;
    // A signed index counts from the current occurrence: at occurrence 4, "[-1]" becomes -1 + 4 =
    // 3. At occurrence 0 nothing is added, so "[+2]" stays 2 and "[-1]" is refused below.
    if (start_signed && rd.occurrence)
        start = static_cast<int32_t>(static_cast<uint32_t>(start) + static_cast<uint32_t>(rd.occurrence));
    if (range && end_signed && rd.occurrence)
        end = static_cast<int32_t>(static_cast<uint32_t>(end) + static_cast<uint32_t>(rd.occurrence));
    // A plain "[0]" is allowed, but a relative index that arrives at 0, such as "[-4]" at
    // occurrence 4, is refused.
    if (start < 0 || (start == 0 && start_signed))
        return rd.fail(SM_SYNTAX, opener);
    // After "->property" the subscript belongs to the property and goes to prop_index, so sub_kind
    // stays as it was. In both cases a range_end of 0 means that no range was given.
    if (r.prop_id) {
        r.prop_index = start;
        r.range_end = range ? end : 0;
        return 0;
    }
    r.sub_kind = PS_INDEX | (element ? PS_ELEMENT : 0);
    r.index = start;
    r.range_end = range ? end : 0;
    if (element && r.object_id && !rd.check_only) {
        auto convert = data_cells().prop_objid_convert;
        int id = convert ? convert(r.object_id, 65) : 0;
        if (id <= 0)
            return rd.fail(SM_PR_OBJECT, opener);
        r.object_id = id;
    }
    return 0;
}

int read_integer_arg(Reader &rd, int32_t &value)
{
    // The sign flag is ignored here: "(+2)" is simply 2 and never relative to the occurrence. An
    // empty argument, as in "()" or "(1,)", is refused before the expression is read.
    bool is_signed = false;
    const char *at = skip_blanks(rd.p);
    if (*at == ')' || *at == ',')
        return rd.fail(SM_SYNTAX, at);
    return subscript_expr(rd, value, is_signed);
}

/* "(start[, length])" with the cursor after "(". */
int read_substring(Reader &rd, PARSED_REF &r, const char *opener)
{
    // An accepted start is at least 1, so a non-zero sub_start shows that a substring has been
    // read already.
    if (r.sub_start)
        return rd.fail(SM_SYNTAX, opener);
    // A length of -1 stands for one that wasn't given.
    int32_t start = 0, length = -1;
    if (read_integer_arg(rd, start))
        return rd.error;
    rd.p = skip_blanks(rd.p);
    if (*rd.p == ',') {
        ++rd.p;
        if (read_integer_arg(rd, length))
            return rd.error;
        rd.p = skip_blanks(rd.p);
    }
    if (*rd.p != ')')
        return rd.fail(SM_SYNTAX, rd.p);
    ++rd.p;
    // Placeholder values could fail the range test, so a check replaces them with ones that pass
    // and keeps only whether a length was given.
    if (rd.check_only) {
        start = 1;
        length = length < 0 ? -1 : 1;
    }
    if (start < 1 || length < -1)
        return rd.fail(SM_SYNTAX, opener);
    r.sub_start = start;
    r.sub_length = length;
    return 0;
}

bool window_name_char(unsigned char c)
{
    return name_char(c) || c == '-' || c == '/' || c == '\\';
}

/* "@" or "@@" qualifiers with the cursor on the first "@". */
int read_qualifier(Reader &rd, PARSED_REF &r)
{
    const char *at = rd.p;
    bool block = at[1] == '@';
    rd.p += block ? 2 : 1;
    // One qualifier is allowed, and it must come before a resolved property, because read_property
    // has by then looked up the object without it.
    if (r.scope || r.object_id)
        return rd.fail(SM_MISMATCH, at);
    if (*rd.p == '*') {
        ++rd.p;
        r.scope = block ? SCOPE_ALL_LDBS : SCOPE_ALL_WINDOWS;
        return 0;
    }
    if (*rd.p == '#') {
        if (block)
            return rd.fail(SM_MISMATCH, rd.p);
        const char *digits = rd.p + 1;
        // The number may be negative: "@#-1" stores -1 in scope_number. Blocks have no numbered
        // form, so "@@#1" is refused above.
        bool down = *digits == '-';
        if (down)
            ++digits;
        if (!std::isdigit(static_cast<unsigned char>(*digits)))
            return rd.fail(SM_SYNTAX, rd.p);
        int32_t n = parse_integer(&digits, 10);
        rd.p = digits;
        r.scope = SCOPE_WINDOW_NUMBER;
        r.scope_number = down ? static_cast<int32_t>(0u - static_cast<uint32_t>(n)) : n;
        return 0;
    }
    int n = 0;
    while (window_name_char(static_cast<unsigned char>(rd.p[n])))
        ++n;
    // A name that is too long is refused here, not cut as set_name does with operand names.
    if (n == 0 || n > PR_SCOPE_NAME_MAX)
        return rd.fail(SM_SYNTAX, rd.p);
    std::memcpy(r.scope_name, rd.p, static_cast<size_t>(n));
    r.scope_name[n] = 0;
    rd.p += n;
    r.scope = block ? SCOPE_LDB_NAME : SCOPE_WINDOW_NAME;
    return 0;
}

/* "->property" with the cursor on "-". */
int read_property(Reader &rd, PARSED_REF &r)
{
    const char *at = rd.p;
    rd.p += 2;
    int n = identifier_length(rd.p);
    if (n == 0)
        return rd.fail(SM_BADPROP, rd.p);
    char name[256];
    int keep = n > 255 ? 255 : n;
    std::memcpy(name, rd.p, static_cast<size_t>(keep));
    name[keep] = 0;
    rd.p += n;
    if (r.prop_id)
        return rd.fail(SM_SYNTAX, at);
    // The property name is looked up in a check too. Without an installed hook the result is 0,
    // and the name is reported as SM_BADPROP.
    auto lookup = data_cells().prop_name_lookup;
    int prop = lookup ? lookup(name) : 0;
    if (prop <= 0)
        return rd.fail(SM_BADPROP, at);
    // The object is found from the record as filled so far, so what stands before "->" takes part
    // and what follows doesn't. A check skips this step and leaves object_id at 0.
    if (!r.object_id && !rd.check_only) {
        auto object_id = data_cells().prop_object_id;
        int id = object_id ? object_id(&r) : 0;
        if (id <= 0)
            return rd.fail(SM_PR_OBJECT, at);
        r.object_id = id;
    }
    r.prop_id = prop;
    return 0;
}

/* The operand of a reference; 0, or an error (SM_FNUM when the operand is
   a value rather than a reference). */
int read_operand(Reader &rd, PARSED_REF &r, bool nested)
{
    const char *start = rd.p;
    unsigned char c = static_cast<unsigned char>(*rd.p);
    if (!c)
        return rd.fail(SM_ORAND, start);
    if (c == '#') {
        const char *q = rd.p + 1;
        int sign = 0;
        if (*q == '+' || *q == '-') {
            sign = *q == '-' ? -1 : 1;
            ++q;
        }
        // A signed number is relative to the context field, so it is refused when there is none
        // (field_number 0).
        if (!std::isdigit(static_cast<unsigned char>(*q)) || (sign && !rd.field_number))
            return rd.fail(SM_FNUM, start);
        int base = 10;
        int32_t n = parse_integer_auto(&q, &base);
        rd.p = q;
        r.kind = PR_FLDNO;
        // With context field 10, "#-3" gives 10 - 3 = 7 and "#+3" gives 13, while "#3" is field 3
        // whatever the context. The sum wraps in uint32_t.
        uint32_t delta = sign < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
        r.field_no = sign ? static_cast<int32_t>(static_cast<uint32_t>(rd.field_number) + delta) : n;
        return 0;
    }
    if (c == '@') {
        if (std::strncmp(rd.p, "@date(", 6) == 0 && std::isdigit(static_cast<unsigned char>(rd.p[6])))
            return rd.fail(SM_FNUM, start); /* a date literal is a value */
        // The length is measured behind the "@", but the stored name keeps it, hence n + 1.
        int n = nested ? subscript_name_length(rd.p + 1) : identifier_length(rd.p + 1);
        if (n == 0)
            return rd.fail(SM_FNUM, start);
        set_name(r, rd.p, n + 1);
        rd.p += n + 1;
        return 0;
    }
    if (c == '*') {
        ++rd.p;
        set_name(r, "*", 1);
        return 0;
    }
    if (c == '"' || c == '\'' || c == '`') {
        const char *q = rd.p + 1;
        // A quoted text is a value, not a reference, and is scanned only to tell SM_FNUM from
        // SM_QUOTE for a missing end quote. A backslash skips the next character too, and the test
        // of q[1] keeps the scan from passing the end of the text.
        while (*q && *q != static_cast<char>(c))
            q += (*q == '\\' && q[1]) ? 2 : 1;
        if (!*q)
            return rd.fail(SM_QUOTE, start);
        return rd.fail(SM_FNUM, start);
    }
    if (std::isdigit(c) || ((c == '.') && std::isdigit(static_cast<unsigned char>(rd.p[1]))))
        return rd.fail(SM_FNUM, start);
    if (c != '.' && c != '_' && c != '$' && std::ispunct(c))
        return rd.fail(c == ']' || c == ')' ? SM_ORAND : SM_ORAND, start);
    int n = nested ? subscript_name_length(rd.p) : identifier_length(rd.p);
    if (n == 0)
        return rd.fail(SM_FNUM, start);
    set_name(r, rd.p, n);
    rd.p += n;
    return 0;
}

int read_reference(Reader &rd, PARSED_REF &r, bool nested)
{
    if (read_operand(rd, r, nested))
        return rd.error;
    // Takes postfix parts until none matches and leaves the cursor there. The order is free here;
    // each reader refuses the combinations it doesn't accept.
    for (;;) {
        const char *at = rd.p;
        if (at[0] == '[') {
            bool element = at[1] == '[';
            rd.p += element ? 2 : 1;
            if (read_subscript(rd, r, element, at))
                return rd.error;
            continue;
        }
        if (at[0] == '(') {
            ++rd.p;
            if (read_substring(rd, r, at))
                return rd.error;
            continue;
        }
        if (at[0] == '@') {
            if (read_qualifier(rd, r))
                return rd.error;
            continue;
        }
        if (at[0] == '-' && at[1] == '>') {
            if (read_property(rd, r))
                return rd.error;
            continue;
        }
        // At the top level, blanks may stand before "[" or "(", as in "name [2]", unless
        // REF_BLANK_ENDS is set. Before anything else the blanks are skipped and the reference
        // ends. Within a subscript they are left alone, because subscript_expr skips them itself.
        if (at[0] == ' ' && !nested && !(rd.flags & REF_BLANK_ENDS)) {
            const char *next = skip_blanks(at);
            if (*next == '[' || *next == '(' || !*next) {
                rd.p = next;
                if (!*next)
                    return 0;
                continue;
            }
            rd.p = next;
        }
        return 0;
    }
}

int reference_parse(PARSED_REF *out, const char **cursor, int field_number, int occurrence, int flags,
                    const char **error_position, bool check_only)
{
    // An occurrence of -1 is refused before anything is read, and error_position isn't set in this
    // case.
    if (occurrence == -1)
        return SM_FNUM;
    Reader rd{*cursor, field_number, occurrence, flags, check_only};
    rd.p = skip_blanks(rd.p);
    if (!*rd.p) {
        if (error_position)
            *error_position = rd.p;
        return SM_NOARGS;
    }
    PARSED_REF r{};
    if (read_reference(rd, r, false)) {
        if (error_position)
            *error_position = rd.error_at;
        return rd.error;
    }
    // In the finished record 0 means "to the end of the text"; calc_operand_read applies a length
    // only when it is above 0.
    if (r.sub_length < 0)
        r.sub_length = 0;
    *out = r;
    *cursor = rd.p;
    return 0;
}
} // namespace

int calc_reference_eval(PARSED_REF *out, const char **cursor, int field_number, int occurrence, int flags,
                        const char **error_position)
{
    // Only this entry point is counted; calc_reference_check leaves the counter alone.
    ++calc_state().parses;
    return reference_parse(out, cursor, field_number, occurrence, flags, error_position, false);
}

int calc_reference_check(const char *text, int field_number, int flags)
{
    PARSED_REF r{};
    // A null text is taken as empty and so gives SM_NOARGS.
    const char *cursor = text ? text : "";
    // The occurrence is 0, so signed subscripts get nothing added, and no error position is asked
    // for.
    int rc = reference_parse(&r, &cursor, field_number, 0, flags, nullptr, true);
    if (rc)
        return rc;
    return *skip_blanks(cursor) ? SM_EXCESS : 0;
}

