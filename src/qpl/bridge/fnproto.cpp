/*
 * fnproto.cpp - prototyped calls: the arguments of a call text read as
 * calculator expressions or as words and converted to the prototype's
 * texts and integers, or values the calculator has already evaluated; the
 * result brought back by the flag byte.
 */
#include <charconv>
#include <cstring>
#include <string>

#include "bridgeint.h"
#include "calcmsg.h"
#include "korv/emsg.h"
#include "korv/foundation/scan.h"
#include "korv/foundation/smmem.h"
#include "korv/messages.h"

namespace {
// Calls prototyped functions, either from a call text or from values already evaluated. For a
// text, convert_arguments builds one word per argument, reading expressions or plain words, and
// call_with_words makes the call. For evaluated values, installed_func_value_call fills the words
// directly, and result_to_value then moves the answer, or the text or real cell, into the result.
// The argument readers advance one shared cursor past an argument and its comma, so they must run
// in argument order.
constexpr int WORD_MAX = 255;
constexpr int INT_TEXT = 14;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }
bool name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '.' || static_cast<unsigned char>(c) >= 192;
}

// Owns the texts that the words point to, so it must live until the call has returned and its
// strings must not change once the words are set.
struct Converted {
    std::string texts[PROTO_ARGS_MAX];
    bool null_text[PROTO_ARGS_MAX] = {};
    ArgWord words[PROTO_ARGS_MAX] = {};
};

/* One argument read as an expression. */
void expression_argument(const char *&p, bool text, std::string &out, bool &null, int32_t &integer)
{
    p = skip_blanks(p);
    // Only a text argument can be null, and the next character is checked so that a longer name
    // such as @NULLS is still read as an expression.
    if (text && std::strncmp(p, "@NULL", 5) == 0 && !name_char(p[5])) {
        null = true;
        p += 5;
    } else if (*p && *p != ',' && *p != ')') {
        QPL_VALUE v{};
        v.type = QV_STRING | QV_INT;
        const char *cursor = p;
        int rc = calc_expr_eval(&v, 0, 0, &cursor, 0, nullptr);
        // Both 0 and 1 count as success here. A value that is neither integer, boolean nor text
        // leaves the argument empty or 0.
        if (rc == 0 || rc == 1) {
            p = cursor;
            uint32_t type = v.type & QV_BASIC;
            if (text) {
                if (type == QV_INT || type == QV_BOOL) {
                    char digits[INT_TEXT];
                    // to_chars writes no terminating zero, so the string is taken up to the
                    // returned end pointer.
                    auto r = std::to_chars(digits, digits + sizeof digits, v.v.integer);
                    out.assign(digits, r.ptr);
                } else if (type & (QV_TEXT | QV_STRING)) {
                    out = v.v.text ? v.v.text : "";
                }
            } else if (type == QV_INT || type == QV_BOOL) {
                integer = v.v.integer;
            } else if (type & (QV_TEXT | QV_STRING)) {
                const char *digits = v.v.text ? v.v.text : "";
                integer = parse_integer(&digits, 10);
            }
        } else {
            /* A failed argument passes empty; skip to its end. */
            while (*p && *p != ',' && *p != ')')
                ++p;
        }
        calc_value_free(&v);
    }
    p = skip_blanks(p);
    if (*p == ',')
        ++p;
}

/* One argument read as a word; false when its text cannot be had. */
bool word_argument(const char *&p, bool text, std::string &out, int32_t &integer)
{
    p = skip_blanks(p);
    const char *start = p;
    // A backslash takes the next character with it, so an escaped quote does not end the word. The
    // quotes stay in the word, since the text conversion below looks for them.
    if (is_quote(*p)) {
        char quote = *p++;
        while (*p && *p != quote)
            p += (*p == '\\' && p[1]) ? 2 : 1;
        if (*p)
            ++p;
    } else {
        while (*p && !is_blank(*p) && *p != ',' && *p != ')')
            ++p;
    }
    std::string word(start, p);
    while (*p == ')')
        ++p;
    p = skip_blanks(p);
    if (*p == ',')
        p = skip_blanks(p + 1);
    if (text) {
        if (is_quote(word.empty() ? 0 : word[0])) {
            char buffer[WORD_MAX + 1];
            const char *cursor = word.c_str();
            // A quoted word is unpacked into a buffer of at most 255 characters; an unquoted one
            // is taken as it stands, at its full length.
            int n = scan_value_text(&cursor, buffer, WORD_MAX, 0, 0);
            out.assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
        } else {
            out = word;
        }
        return true;
    }
    const char *q = word.c_str();
    // Leading quotes are passed over so that a quoted number can be read too.
    while (is_quote(*q))
        ++q;
    integer = parse_integer(&q, 0);
    return true;
}

int convert_arguments(const FNC_ENTRY &row, const char *text, Converted &c)
{
    unsigned kinds = row.arg_kinds;
    // With at most six arguments the marker bit is no higher than bit 6, so 0x80 and above is no
    // argument list; the caller then answers 0 without calling.
    if (kinds >= 0x80)
        return -1;
    const char *p = text ? text : "";
    p = skip_blanks(p);
    bool expressions = false;
    // Expressions are read only when the arguments open with a bracket and the row has CALL_PROTO;
    // otherwise they are plain words separated by blanks or commas.
    if (*p == '(') {
        ++p;
        expressions = row.call_flags & CALL_PROTO;
    }
    int count = arg_count_of(kinds);
    // The prototype fixes the count, so arguments missing from the text still get a word: "(3)"
    // for two integers passes 3 and 0.
    for (int i = 0; i < count; ++i) {
        bool is_text = kinds & (1u << i);
        int32_t integer = 0;
        if (expressions)
            expression_argument(p, is_text, c.texts[i], c.null_text[i], integer);
        else if (*p)
            word_argument(p, is_text, c.texts[i], integer);
        c.words[i].integer = integer;
        c.words[i].text = c.null_text[i] ? nullptr : c.texts[i].c_str();
    }
    return count;
}

void result_to_value(const FNC_ENTRY &row, QPL_VALUE *result, intptr_t answer, int &rc)
{
    BridgeState &s = bridge_state();
    unsigned flags = row.call_flags;
    if (flags & CALL_TEXT) {
        if (flags & CALL_NONE)
            s.string_result = "";
        const char *text = s.string_result ? s.string_result : "";
        size_t n = std::strlen(text);
        // One byte more than the length is reserved for the terminating zero. If that fails, the
        // result becomes the integer SM_MALLOC and rc is -1.
        char *buffer = qpl_value_reserve(result, static_cast<int>(n + 1));
        if (!buffer) {
            calc_value_free(result);
            result->v.integer = SM_MALLOC;
            result->type = QV_INT;
            rc = -1;
            return;
        }
        std::memmove(buffer, text, n + 1);
        result->type = QV_TEXT;
        return;
    }
    if (flags & CALL_DOUBLE) {
        result->v.real = (flags & CALL_NONE) ? 0.0 : s.real_result;
        result->type = QV_REAL;
        return;
    }
    // For a row flagged CALL_NONE the result is a plain 0 of type integer, so an expression still
    // has a value to work with.
    result->v.integer = (flags & CALL_NONE) ? 0 : static_cast<int32_t>(answer);
    result->type = QV_INT;
}
} // namespace

intptr_t installed_func_proto_call(FNC_ENTRY *entry, const char *text, int offset)
{
    if (!entry || !entry->func)
        return 0;
    // A raw row gets the whole text as its single argument, name included; the offset is not used.
    // The mask 1 makes that argument a text.
    if (entry->arg_kinds == ARG_KINDS_RAW) {
        ArgWord word{text, 0};
        return call_with_words(entry->func, 1u, 1, &word, entry->call_flags);
    }
    // Building the argument strings can run out of memory; the exception is turned into a message
    // here and the answer is 0.
    try {
        Converted c;
        int count = convert_arguments(*entry, text ? text + offset : nullptr, c);
        if (count < 0)
            return 0;
        return call_with_words(entry->func, entry->arg_kinds, count, c.words, entry->call_flags);
    } catch (const std::bad_alloc &) {
        char line[256];
        const char *message = sm_msg_get(SM_MALLOC);
        std::snprintf(line, sizeof line, "%s (%s)", message ? message : "", installed_func_name());
        sm_qui_msg(line);
        return 0;
    }
}

int installed_func_value_call(FNC_ENTRY *entry, QPL_VALUE *result, QPL_VALUE *args, int count)
{
    if (!entry || !result)
        return -1;
    // The call and the debugger work on a copy, since a nested lookup may overwrite the shared row
    // that entry can point to.
    FNC_ENTRY row = *entry;
    struct {
        int call_type;
        FNC_ENTRY *entry;
        QPL_VALUE *args;
        int count;
    } record{CT_PROTO, &row, args, count};
    if (bridge_state().debugger) {
        debugger_event(DBG_CALL_BEGIN, &record, 0);
        debugger_event(DBG_CALL_TEXT, row.name, 0);
    }
    // Only results other than text are cleared before the call; a text result gets its buffer
    // afterwards, in result_to_value.
    if (!(row.call_flags & CALL_TEXT)) {
        calc_value_free(result);
        result->type = QV_INT;
    }
    intptr_t answer = 0;
    if (row.func) {
        if (row.arg_kinds == ARG_KINDS_RAW) {
            ArgWord word{row.name, 0};
            answer = call_with_words(row.func, 1u, 1, &word, row.call_flags);
        } else {
            ArgWord words[PROTO_ARGS_MAX] = {};
            // Values beyond PROTO_ARGS_MAX are ignored. Nothing is converted here: the row's kinds
            // choose which member of a word is passed, so an integer given for a text argument
            // arrives as a null pointer, and a text given for an integer as 0.
            int n = count < PROTO_ARGS_MAX ? count : PROTO_ARGS_MAX;
            for (int i = 0; i < n; ++i) {
                if (args[i].type & (QV_TEXT | QV_STRING))
                    words[i].text = args[i].v.text;
                else
                    words[i].integer = args[i].v.integer;
            }
            answer = call_with_words(row.func, row.arg_kinds, n, words, row.call_flags);
        }
    }
    int rc = 0;
    result_to_value(row, result, answer, rc);
    if (bridge_state().debugger)
        debugger_event(DBG_CALL_END, &record, 0);
    return rc;
}
