/*
 * gateway.cpp - the one way into a driver: the answer translation by
 * request, the text-answer variant, the argument parser and the capability
 * map.
 */
#include <cstring>

#include "dmstate.h"
#include "statusvars.h"

namespace {
// Carries requests to the current engine's driver and turns its answers into the manager's codes.
// Arguments and answers travel in fields of the engine record, so they are set before the call and
// collected right after it. The variants with arguments all end in dm_driver_request, which resets
// status first and maps a plain failure through k_failure_messages. The argument functions fill
// argc and argv with words stored in the shared work buffer, and the capability functions work on
// one bit per keyword code.
struct RequestMessage {
    int request;
    int message;
};

/* A driver's plain failure (-1) becomes the message of its request. */
constexpr RequestMessage k_failure_messages[] = {
    {DM_REQ_LOGON, DM_LOGON_DENIED},       {DM_REQ_DATE_LITERAL, DM_INVALID_DATE},
    {DM_REQ_DATE_BIND, DM_INVALID_DATE},   {DM_REQ_DATE_PARSE, DM_INVALID_DATE},
    {DM_REQ_COMMIT, DM_COMMIT},            {DM_REQ_ROLLBACK, DM_ROLLBACK},
    {DM_REQ_PREPARE, DM_PARSE_ERROR},      {DM_REQ_BIND_COUNT, DM_BIND_COUNT},
    {DM_REQ_BIND, DM_BIND_VAR},            {DM_REQ_COLUMN_COUNT, DM_DESC_COL},
    {DM_REQ_DESCRIBE, DM_DESC_COL},        {DM_REQ_COLUMN_BUFFERS, DM_DESC_COL},
    {DM_REQ_COLUMN_READY, DM_DESC_COL},    {DM_REQ_FETCH, DM_FETCH},
    {DM_REQ_OJ_FIRST, DM_TM_OJ_UNSUPPORTED}, {DM_REQ_OJ_PIECE3, DM_TM_OJ_UNSUPPORTED},
    {DM_REQ_OJ_PIECE4, DM_TM_OJ_UNSUPPORTED}, {DM_REQ_OJ_PIECE5, DM_TM_OJ_UNSUPPORTED},
    {DM_REQ_OJ_PIECE6, DM_TM_OJ_UNSUPPORTED}, {DM_REQ_OJ_PIECE7, DM_TM_OJ_UNSUPPORTED},
    {DM_REQ_OJ_LAST, DM_TM_OJ_UNSUPPORTED},
};

int failure_message(int request)
{
    // A request without a row in the table falls through to DM_ABORTED.
    for (const RequestMessage &row : k_failure_messages)
        if (row.request == request)
            return row.message;
    return DM_ABORTED;
}

// Argument words stay in the first half of the work buffer, because dm_get_work_buffer2 hands out
// the second half.
constexpr size_t ARG_BYTES_MAX = DM_WORK_BUFFER_HALF;
constexpr int CAPABILITY_BITS = DM_CAPABILITY_BYTES * 8;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool is_quote(char c) { return c == '\'' || c == '"' || c == '`'; }

bool only_space(const char *p)
{
    while (*p && is_space(*p))
        ++p;
    return *p == '\0';
}

/* Byte and mask of a keyword code's bit; false outside the map. */
bool capability_bit(int code, int *byte, unsigned char *mask)
{
    // Codes start at 1 and bits run from the top: code 1 is byte 0, mask 0x80, and code 10 is byte
    // 1, mask 0x40. On false the outputs stay unset, so callers must test the result first.
    if (code < 1 || code > CAPABILITY_BITS)
        return false;
    *byte = (code - 1) / 8;
    *mask = static_cast<unsigned char>(0x80u >> ((code - 1) % 8));
    return true;
}
} // namespace

int dm_driver_request(int request)
{
    DM_ENGINE *engine = dm_current();
    if (!engine || !engine->driver)
        return DM_NODATABASE;
    // The resets come before the driver runs, so whatever it records during the request is kept.
    dm_status_indexes_reset();
    if (request == DM_REQ_DATE_LITERAL || request == DM_REQ_DATE_BIND)
        dm_stmt_status_reset();
    int answer = engine->driver(request);
    // Just DM_DRIVER_FAILED is translated; any other answer passes through unchanged.
    return answer == DM_DRIVER_FAILED ? failure_message(request) : answer;
}

int dm_driver_request_answer(int request, void *arg, void **answer, void **answer2)
{
    DM_ENGINE *engine = dm_current();
    // With no engine the outputs are left untouched, so a caller must check the result before
    // reading them.
    if (!engine)
        return DM_NODATABASE;
    // The same field carries the argument in and the answer out. If the driver leaves it alone,
    // the answer equals the argument; it is copied out whatever the result code is.
    engine->arg_ptr = arg;
    engine->arg_ptr2 = nullptr;
    int rc = dm_driver_request(request);
    if (answer)
        *answer = engine->arg_ptr;
    if (answer2)
        *answer2 = engine->arg_ptr2;
    // Cleared so that a later request cannot pick up pointers that belonged to this one.
    engine->arg_ptr = engine->arg_ptr2 = nullptr;
    return rc;
}

int dm_driver_request_arg(int request, void *arg)
{
    return dm_driver_request_answer(request, arg, nullptr, nullptr);
}

int dm_driver_request_text(int request, void *arg, char **out)
{
    *out = nullptr;
    DM_ENGINE *engine = dm_current();
    if (!engine)
        return DM_NODATABASE;
    engine->arg_ptr = arg;
    engine->arg_text = nullptr;
    int answer = dm_driver_request(request);
    if (answer != 0)
        return answer;
    // The driver's text is taken off the engine, copied and released with sm_ffree, so the driver
    // must allocate it to match. The caller owns the copy. No text with answer 0 is still success
    // and leaves the output null.
    char *given = engine->arg_text;
    engine->arg_text = nullptr;
    if (!given)
        return 0;
    *out = sm_strdup(given);
    sm_ffree(given);
    return *out ? 0 : DM_SM_MALLOC;
}

int dm_driver_args_parse(const char *text)
{
    DM_ENGINE *engine = dm_current();
    if (!engine)
        return 0;
    // The raw text stays reachable here even when no words result. It is not copied, so it must
    // outlive its use by the driver.
    engine->arg_ptr = const_cast<char *>(text);
    engine->argc = 0;
    engine->argv[0] = nullptr;
    if (!text || !*text)
        return 0;
    char *buffer = dm_work_buffer();
    if (!buffer)
        return 0;
    size_t used = 0;
    const char *p = text;
    int n = 0;
    // For "a, b" the comma ends "a", the blank then ends an empty word, and "b" follows: three
    // words. A trailing separator adds none, since the rest is then only space.
    while (n < DM_ARGV_WORDS && !only_space(p)) {
        /* A word runs to a comma, white space or the end; the separator is
         * consumed, so two separators in a row give an empty word. A word
         * opened by a quote runs to the same quote and keeps what is inside. */
        const char *start = p;
        size_t length = 0;
        size_t skip;
        // A quote that is not closed is treated as an ordinary character and stays in the word.
        const char *close = is_quote(*p) ? std::strchr(p + 1, *p) : nullptr;
        if (close) {
            start = p + 1;
            length = static_cast<size_t>(close - start);
            skip = length + 2;
        } else {
            while (p[length] && p[length] != ',' && !is_space(p[length]))
                ++length;
            skip = length;
        }
        // A word that does not fit with its closing zero ends the parse; the words before it are
        // kept and counted.
        if (used + length + 1 > ARG_BYTES_MAX)
            break;
        std::memcpy(buffer + used, start, length);
        buffer[used + length] = '\0';
        engine->argv[n++] = buffer + used;
        used += length + 1;
        p += skip;
        // For 'x y',z the length is 3 and the skip 5, which passes both quotes. The comma is eaten
        // here, and the next word starts at z.
        if (*p && (*p == ',' || is_space(*p)))
            ++p;
    }
    engine->argc = n;
    // The index can reach DM_ARGV_WORDS, so argv needs one entry more than that.
    engine->argv[n] = nullptr;
    return n;
}

int dm_driver_args_set(const char *const *words, int count)
{
    DM_ENGINE *engine = dm_current();
    char *buffer = dm_work_buffer();
    if (!engine || !buffer)
        return 0;
    size_t used = 0;
    int n = 0;
    // Words are taken as they are, without splitting or quote handling. A null word becomes an
    // empty one, so later words keep their positions.
    for (int i = 0; i < count && n < DM_ARGV_WORDS; ++i) {
        const char *word = words[i] ? words[i] : "";
        size_t length = std::strlen(word);
        if (used + length + 1 > ARG_BYTES_MAX)
            break;
        std::memcpy(buffer + used, word, length + 1);
        engine->argv[n++] = buffer + used;
        used += length + 1;
    }
    engine->argc = n;
    engine->argv[n] = nullptr;
    return n;
}

extern "C" void dm_capability_set(int code, int on)
{
    DM_ENGINE *engine = dm_current();
    int byte;
    unsigned char mask;
    if (!engine || !capability_bit(code, &byte, &mask))
        return;
    if (on)
        engine->capabilities[byte] |= mask;
    else
        engine->capabilities[byte] &= static_cast<unsigned char>(~mask);
}

int dm_capability_test(int code)
{
    DM_ENGINE *engine = dm_current();
    int byte;
    unsigned char mask;
    // With no engine or a code outside the map the answer is 1, so the capability counts as
    // present. The setter ignores the same cases.
    if (!engine || !capability_bit(code, &byte, &mask))
        return 1;
    return (engine->capabilities[byte] & mask) ? 1 : 0;
}
