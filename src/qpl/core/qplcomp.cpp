/*
 * qplcomp.cpp - the QPL source compiler: logical lines (comments and
 * continuations), statement keywords, the checks and splits of each
 * statement kind, and procedure headers. Expressions stay text.
 */
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "qplstmtform.h"
#include "qplrunner.h"
#include "qplrec.h"

namespace {
// Characters past the 20th are dropped from the word but still read over. A shortened word cannot
// match a keyword, because the longest one in the tables has 15 characters.
constexpr int WORD_MAX = 20;
constexpr int LINE_START = 2048;
constexpr int LINE_STEP = 1024;
constexpr int READ_END = -1;

// Pairs a spelling with a statement code. The negative codes belong to the words that open a
// procedure header, and 0 must stay unused because keyword_code returns it for an unknown word.
struct Keyword {
    const char *word;
    int code;
};
/* Sorted by word in byte order, for the binary search. */
const Keyword keywords[] = {
    {"advertise", 62}, {"atch", 10}, {"break", 4}, {"broadcast", 50}, {"call", 11}, {"cat", 15},
    {"client_exit", 52}, {"client_init", 53}, {"dbms", 30}, {"dequeue", 61}, {"double", -3}, {"else", 7},
    {"else if", 8}, {"enqueue", 60}, {"flush", 34}, {"for", 1}, {"global", 39}, {"if", 6},
    {"include", 40}, {"length", 33}, {"load", 13}, {"log", 66}, {"math", 16}, {"msg", 21},
    {"next", 5}, {"notify", 55}, {"parms", 18}, {"post", 57}, {"proc", -1}, {"public", 35},
    {"qif_check", 64}, {"qif_read", 65}, {"qpl", 12}, {"raise_exception", 76}, {"receive", 47}, {"receive_args", 74},
    {"return", 17}, {"return_args", 75}, {"retvar", 19}, {"rptbat", 37}, {"runreport", 44}, {"send", 46},
    {"service_call", 51}, {"service_cancel", 67}, {"service_forward", 54}, {"service_return", 56}, {"shell", 38}, {"sql", 29},
    {"step", 3}, {"string", -2}, {"subscribe", 58}, {"system", 9}, {"tpi", 43}, {"unadvertise", 63},
    {"unload", 14}, {"unload_data", 68}, {"unsubscribe", 59}, {"vars", 20}, {"wait", 69}, {"while", 2},
    {"xa_begin", 70}, {"xa_commit", 71}, {"xa_end", 72}, {"xa_rollback", 73}, {"{", 31}, {"{}", 36},
    {"}", 32},
};
// These words count only right after msg. A plain loop compares them, so their order does not
// matter.
const Keyword msg_words[] = {{"d_msg", 22}, {"emsg", 23}, {"err_reset", 24}, {"query", 25},
                             {"qui_msg", 26}, {"quiet", 27}, {"setbkstat", 28}};
// This word is not in the main table, so a line that starts with it is read as an assignment; it
// counts only right after parms.
const Keyword deref_word = {"deref", K_DEREF};

int keyword_code(const std::string &word)
{
    // lower_bound stops at the first entry not less than the word, which may be another word:
    // "brk" lands on "broadcast". The equality test turns such a near miss into 0.
    auto end = std::end(keywords);
    auto it = std::lower_bound(std::begin(keywords), end, word,
                               [](const Keyword &k, const std::string &w) { return std::strcmp(k.word, w.c_str()) < 0; });
    return it != end && word == it->word ? it->code : 0;
}

/* Kinds whose text may not be empty. */
bool needs_text(int kind)
{
    // Some kinds, such as math, parms and msg, have their own test for empty text in the switch of
    // compile_line.
    switch (kind) {
    case K_WHILE: case K_ATCH: case K_CALL: case K_QPL: case K_LOAD: case K_UNLOAD: case K_CAT:
    case K_VARS: case K_SQL: case K_DBMS: case K_LENGTH: case K_RPTBAT: case K_GLOBAL: case K_TPI:
    case K_SEND: case K_RECEIVE: case 50: case 51: case 54: case 55: case 57: case 58: case 59: case 60:
    case 61: case 62: case 63: case 66:
        return true;
    default: return false;
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

void rtrim(std::string &s)
{
    while (!s.empty() && is_blank(s.back()))
        s.pop_back();
}

/* The next keyword candidate: letters, digits, "_", "{" and "}". */
std::string qpl_word_next(const char *&p)
{
    while (is_blank(*p))
        ++p;
    std::string w;
    // A word cannot start with a digit. The empty result leaves p at the digit, and compile_line
    // then takes the line for an assignment.
    if (std::isdigit(static_cast<unsigned char>(*p)))
        return w;
    const char *q = p;
    // Braces count as word characters, so "{}" comes out as one word and finds its own keyword. A
    // blank ends the word, which is why "else if" has to be put together from two words in
    // compile_line.
    while (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_' || *q == '{' || *q == '}') {
        if (static_cast<int>(w.size()) < WORD_MAX)
            w.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*q))));
        ++q;
    }
    p = q;
    return w;
}

/* Start of a block or line comment outside quotes; npos when none. */
size_t comment_start(const std::string &s)
{
    // Remembers which character opened the quote, so the other two kinds are plain text inside it.
    // A backslash hides the next character both inside and outside quotes, and an unclosed quote
    // hides the rest of the line.
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'' || c == '`')
            quote = c;
        else if (c == '\\')
            ++i;
        else if (c == '/' && i + 1 < s.size() && (s[i + 1] == '*' || s[i + 1] == '/'))
            return i;
    }
    return std::string::npos;
}

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

/* Offset of a whole word (any case) outside quotes at or after from. */
size_t find_word(const std::string &s, const char *word, size_t from)
{
    size_t n = std::strlen(word);
    char quote = 0;
    for (size_t i = from; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'' || c == '`') {
            quote = c;
            continue;
        }
        // The characters on both sides must not belong to a name, so neither "meanwhile" nor
        // "while_2" matches "while". The length test comes before the comparison and keeps it
        // inside the string.
        if ((i == 0 || !ident_char(s[i - 1])) && i + n <= s.size() && nocase_compare(s.c_str() + i, word, static_cast<int>(n)) == 0 &&
            (i + n == s.size() || !ident_char(s[i + n])))
            return i;
    }
    return std::string::npos;
}

std::string trimmed(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && is_blank(s[a]))
        ++a;
    while (b > a && is_blank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// Passes on the offset of the last colon and the number of colons: 5 and 2 for ":a = :b". The
// offset is 0 both without a colon and when the only colon comes first; the count tells these
// apart.
QPL_STMT *stmt_new(int kind, const std::string &text, int line)
{
    size_t last = text.rfind(':');
    int colons = static_cast<int>(std::count(text.begin(), text.end(), ':'));
    return qpl_stmt_new(kind, line, last == std::string::npos ? 0 : static_cast<int>(last), colons, text.data(),
                        text.size());
}

void stmts_free(QPL_STMT *st)
{
    while (st) {
        // The link is read before the statement that holds it is freed.
        QPL_STMT *next = st->next;
        qpl_form_free(st->fast);
        qpl_loop_free(st->loop);
        sm_ffree(st);
        st = next;
    }
}

// Holds the state of one compile. Statements collect in first until close_proc moves them into a
// procedure on procs; the destructor frees what is still on either list. Both tail pointers start
// out pointing at members of the object itself, so it must not be copied or moved.
struct Compiler {
    line_reader_fn reader;
    void *data;
    int line = 1;         /* first physical line of the logical line */
    int next_line = 1;    /* number of the next physical line */
    bool in_comment = false;
    int braces = 0;
    std::vector<int> brace_lines; /* the line of each open "{", innermost last */
    // True after a statement that needs a body (for, while, if, else) until the next statement
    // supplies it. An opening brace counts as that statement.
    bool needs_body = false;
    QPL_PROC *procs = nullptr;
    QPL_PROC **procs_tail = &procs;
    QPL_STMT *first = nullptr;
    QPL_STMT **tail = &first;
    std::string header;
    bool have_header = false;
    uint32_t flags = 0;
    // Also the source of the error text that qpl_compile copies out on failure.
    std::string logical;
    std::string buffer;   /* the physical line buffer */

    ~Compiler()
    {
        // After a successful compile both lists are empty here, since close_proc has cleared first
        // and qpl_compile has taken procs. After an error they hold the partial result.
        stmts_free(first);
        qpl_procs_free(procs);
    }

    int read_physical(std::string &out);
    int read_logical(bool &end);
    int compile_line();
    int emit(int kind, std::string text);
    int close_proc();
    int header_line(int code, const char *rest);
};

int Compiler::read_physical(std::string &out)
{
    if (buffer.size() < static_cast<size_t>(LINE_START))
        buffer.resize(LINE_START);
    for (;;) {
        // The reader must return the full length even when the line does not fit, and offer the
        // same line again on the next call. A length equal to the buffer size counts as not
        // fitting.
        int n = reader(data, &buffer[0], static_cast<int>(buffer.size()));
        if (n == READ_END)
            return READ_END;
        // A negative result other than READ_END is an error code with its sign turned.
        if (n < 0)
            return -n;
        if (n < static_cast<int>(buffer.size())) {
            out.assign(buffer.data(), static_cast<size_t>(n));
            return 0;
        }
        size_t grown = buffer.size() + LINE_STEP;
        // The buffer must end up larger than n, not equal to it. From 2048 bytes, a line of 5000
        // takes the size through 3072 and 4096 to 5120.
        while (grown <= static_cast<size_t>(n))
            grown += LINE_STEP;
        buffer.resize(grown);
    }
}

int Compiler::read_logical(bool &end)
{
    logical.clear();
    end = false;
    // Set once a piece has ended in a backslash, which promises more text. in_comment, by
    // contrast, is a member, because a block comment opened behind a statement goes on into the
    // next call.
    bool pending = false;
    std::string phys;
    for (;;) {
        int rc = read_physical(phys);
        if (rc == READ_END) {
            if (pending)
                return SM_EOT;
            if (in_comment)
                return SM_UNCLOSED_COMM;
            end = logical.empty();
            return 0;
        }
        if (rc)
            return rc;
        int this_line = next_line++;
        // The number stays at the first piece of a continued line, so statements and errors refer
        // to the place where the statement begins.
        if (!pending)
            line = this_line;
        // Trimming comes before the backslash test below, so blanks after a final backslash do not
        // cancel the continuation.
        rtrim(phys);
        if (phys.empty()) {
            // A blank line ends a continuation, and what has been joined so far is compiled.
            if (pending)
                return 0;
            continue;
        }
        size_t lead = 0;
        while (lead < phys.size() && is_blank(phys[lead]))
            ++lead;
        bool comment_line = false;
        size_t search_from = lead;
        if (!in_comment) {
            if (phys.compare(lead, 2, "*/") == 0)
                return SM_ILLCLOSE_COMM;
            if (phys.compare(lead, 2, "/*") == 0) {
                in_comment = true;
                // The search for the end starts behind the opening sign, so that its star cannot
                // also serve as the first half of the closing sign.
                search_from = lead + 2;
            }
        }
        if (in_comment) {
            comment_line = true;
            size_t close = phys.find("*/", search_from);
            if (close != std::string::npos) {
                in_comment = false;
                // Code may not follow a block comment on the line that closes it.
                for (size_t i = close + 2; i < phys.size(); ++i)
                    if (!is_blank(phys[i]))
                        return SM_EXCESS;
            }
        } else if ((!pending && phys[lead] == '#') || phys.compare(lead, 2, "//") == 0) {
            // The "#" form counts only on a fresh line, since a continuation line may start with
            // that character as text. The double slash counts on both.
            comment_line = true;
        }
        if (comment_line) {
            // A comment line ends a continuation, but a block comment still open keeps the loop
            // reading until its closing sign.
            if (pending && !in_comment)
                return 0;
            continue;
        }
        size_t cut = comment_start(phys);
        if (cut != std::string::npos) {
            if (phys[cut + 1] == '*') {
                size_t close = phys.find("*/", cut + 2);
                if (close == std::string::npos) {
                    // The text before the comment is still compiled; later lines are dropped until
                    // the closing sign turns up.
                    in_comment = true;
                } else {
                    for (size_t i = close + 2; i < phys.size(); ++i)
                        if (!is_blank(phys[i]))
                            return SM_EXCESS;
                }
            }
            phys.resize(cut);
            rtrim(phys);
        }
        size_t n = phys.size();
        // One backslash at the end continues the line, while two stay as text. Pieces are joined
        // without an added blank, so a first piece "a = 1 +" and a second piece "2" give "a = 1
        // +2".
        if (n && phys[n - 1] == '\\' && !(n >= 2 && phys[n - 2] == '\\')) {
            phys.pop_back();
            logical += phys;
            pending = true;
            // The promised next piece would fall inside the block comment that this same line left
            // open.
            if (in_comment)
                return SM_EOT;
            continue;
        }
        logical += phys;
        if (logical.empty() && !pending)
            continue;
        return 0;
    }
}

int Compiler::close_proc()
{
    // Nothing has been collected yet, as when the text opens with its first procedure line. Text
    // without any statement also ends here, and the compile then succeeds with a null list.
    if (!have_header && !first)
        return 0;
    // The header text lies in the same allocation, right behind the QPL_PROC, so one free releases
    // both. n includes the closing zero: "main(a, b)" takes 11 bytes.
    size_t n = have_header ? header.size() + 1 : 0;
    auto *block = static_cast<char *>(sm_fmalloc(sizeof(QPL_PROC) + n));
    if (!block)
        return SM_MALLOC;
    auto *p = reinterpret_cast<QPL_PROC *>(block);
    p->next = nullptr;
    p->first = first;
    p->module = nullptr;
    p->flags = flags;
    p->header = nullptr;
    p->plan_state = 0;
    p->plan = nullptr;
    p->slots = nullptr;
    if (have_header) {
        p->header = block + sizeof(QPL_PROC);
        std::memcpy(p->header, header.c_str(), n);
    }
    *procs_tail = p;
    procs_tail = &p->next;
    // The statements now belong to the new procedure. Clearing first keeps the destructor from
    // freeing them a second time, and tail must go back to the empty list.
    first = nullptr;
    tail = &first;
    have_header = false;
    header.clear();
    flags = 0;
    return 0;
}

int Compiler::emit(int kind, std::string text)
{
    bool sql = kind == K_SQL || kind == K_DBMS;
    // Trailing blanks and semicolons go together, so "x = 1 ; ;" is stored as "x = 1". SQL and
    // DBMS text loses its blanks but keeps its semicolons.
    while (!text.empty() && (is_blank(text.back()) || (!sql && text.back() == ';')))
        text.pop_back();
    QPL_STMT *st = stmt_new(kind, text, line);
    if (!st)
        return SM_MALLOC;
    *tail = st;
    tail = &st->next;
    return 0;
}

int Compiler::header_line(int code, const char *rest)
{
    // The previous procedure must be closed before the new header and flags are set, because
    // close_proc stores the current ones and then clears them.
    int rc = close_proc();
    if (rc)
        return rc;
    rest = skip_blanks(rest);
    if (!*rest)
        return SM_NOARGS;
    flags = 0;
    if (code != K_PROC) {
        if (nocase_compare(rest, "proc", 4) != 0)
            return SM_VERB_UNKNOWN;
        rest = skip_blanks(rest + 4);
        if (!*rest)
            return SM_NOARGS;
        flags = code == K_DOUBLE_PROC ? PF_REAL : PF_STRING;
    }
    header = trimmed(rest);
    have_header = true;
    size_t open = header.find('(');
    if (open != std::string::npos) {
        // Counting the depth finds the parenthesis that matches the first one: "f(a(1), b)" yields
        // "a(1), b", not "a(1".
        int depth = 0;
        size_t close = std::string::npos;
        for (size_t i = open; i < header.size(); ++i) {
            if (header[i] == '(')
                ++depth;
            else if (header[i] == ')' && --depth == 0) {
                close = i;
                break;
            }
        }
        if (close == std::string::npos)
            return SM_MISSPARENS;
        flags |= PF_PARAMS;
        // The parameter list becomes the new procedure's first statement, the same kind that
        // "parms deref" gives. An empty pair of parentheses adds one with empty text.
        return emit(K_DEREF, trimmed(header.substr(open + 1, close - open - 1)));
    }
    return 0;
}

int Compiler::compile_line()
{
    // p, and later rest, point into logical, so it must not change while this function runs.
    const char *start = logical.c_str();
    const char *p = start;
    std::string word = qpl_word_next(p);
    int code = word.empty() ? 0 : keyword_code(word);
    bool body = false;
    int rc = 0;
    if (code == 0) {
        // A line without a known keyword must be an assignment. It is stored under the same kind
        // as the keyword form, so "total = 5" and "math total = 5" compile alike.
        if (logical.find('=') == std::string::npos)
            return SM_EQUALS;
        rc = emit(K_MATH, trimmed(logical));
        needs_body = false;
        return rc;
    }
    const char *rest = skip_blanks(p);
    std::string text = rest;
    rtrim(text);
    if (needs_text(code) && text.empty())
        return SM_NOARGS;
    switch (code) {
    case K_FOR: {
        // For "i = 1 while i <= 10 step 2" the parts are "i = 1", "i <= 10" and "2". The word step
        // is looked for behind while, and a missing step becomes "1".
        size_t w = find_word(text, "while", 0);
        if (w == std::string::npos)
            return SM_FOR;
        size_t s = find_word(text, "step", w + 5);
        std::string init = trimmed(text.substr(0, w));
        std::string cond = trimmed(text.substr(w + 5, s == std::string::npos ? std::string::npos : s - w - 5));
        std::string step = s == std::string::npos ? "" : trimmed(text.substr(s + 4));
        if (step.empty())
            step = "1";
        // The order matters at run time: st_step takes the statement right after it as the head of
        // the loop, and that has to be the while.
        if ((rc = emit(K_FOR, init)) || (rc = emit(K_STEP, step)) || (rc = emit(K_WHILE, cond)))
            return rc;
        needs_body = true;
        return 0;
    }
    case K_STEP:
        /* Only a for line makes a step, right after the for. */
        return SM_VERB_UNKNOWN;
    case K_MATH:
        if (text.empty() || text.find('=') == std::string::npos)
            return SM_EQUALS;
        break;
    case K_BREAK:
        for (char c : text)
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return SM_NUMBER;
        break;
    case K_NEXT:
    case K_FLUSH:
        if (!text.empty())
            return SM_EXCESS;
        break;
    case K_ELSE: {
        // An else right after an if, before any statement has served as its body, is refused.
        if (needs_body)
            return SM_ILLELSE;
        const char *q = rest;
        std::string next = qpl_word_next(q);
        if (next == "if") {
            text = skip_blanks(q);
            rtrim(text);
            if (text.empty())
                return SM_NOARGS;
            code = K_ELSEIF;
        } else if (!text.empty()) {
            return SM_EXCESS;
        }
        body = true;
        break;
    }
    case K_PARMS: {
        if (text.empty())
            return SM_NOARGS;
        const char *q = rest;
        // "parms deref" changes the kind and keeps just the text behind deref. Either form marks
        // the procedure as having parameters.
        if (qpl_word_next(q) == deref_word.word) {
            code = K_DEREF;
            text = skip_blanks(q);
            rtrim(text);
        }
        flags |= PF_PARAMS;
        break;
    }
    case K_MSG: {
        const char *q = rest;
        std::string sub = qpl_word_next(q);
        int kind = 0;
        for (const Keyword &k : msg_words)
            if (sub == k.word)
                kind = k.code;
        // A missing or unknown word after msg gives the same error as missing text.
        if (!kind)
            return SM_NOARGS;
        text = skip_blanks(q);
        rtrim(text);
        if (text.empty())
            return SM_NOARGS;
        code = kind;
        break;
    }
    case K_LBRACE:
        // "{ }" with a blank between becomes the same kind as the single word "{}". Neither
        // touches the brace count, since no block stays open.
        if (text == "}")
            code = K_EMPTY_BLOCK;
        else if (!text.empty())
            return SM_EXCESS;
        else {
            ++braces;
            brace_lines.push_back(line);
        }
        text.clear();
        break;
    case K_RBRACE:
        /* A block's end where a statement's body was due leaves that
           statement without one. */
        if (needs_body)
            return SM_EOT;
        // This test must come before pop_back, which is undefined on an empty vector. The count
        // and brace_lines rise and fall together.
        if (--braces < 0)
            return SM_RCURLY;
        brace_lines.pop_back();
        if (!text.empty())
            return SM_EXCESS;
        break;
    case K_PROC:
    case K_STRING_PROC:
    case K_DOUBLE_PROC:
        needs_body = false;
        return header_line(code, rest);
    case K_WHILE:
    case K_IF:
        body = true;
        break;
    default: break;
    }
    rc = emit(code, text);
    // Replaced after each statement that gets here, so a single statement, or an opening brace, is
    // enough to satisfy a pending body.
    needs_body = body;
    return rc;
}
} // namespace

void qpl_procs_free(QPL_PROC *procs)
{
    /* A call found in this code must be looked up again. */
    if (procs)
        ++qpl_state().slow_generation;
    while (procs) {
        QPL_PROC *next = procs->next;
        // The module and the procedure block go last, after what the procedure points to. The
        // header needs no free of its own, as it is part of that block.
        qpl_plan_free(procs->plan);
        delete procs->slots;
        stmts_free(procs->first);
        sm_ffree(procs->module);
        sm_ffree(procs);
        procs = next;
    }
}

// On failure *out stays null and error_text, if given, receives the start of the offending line;
// it must have room for COMPILE_ERROR_TEXT bytes. *line is written on success too.
int qpl_compile(QPL_PROC **out, int *line, line_reader_fn reader, void *data, char *error_text)
{
    *out = nullptr;
    Compiler c;
    c.reader = reader;
    c.data = data;
    int rc = 0;
    // The strings and vectors used while compiling can throw when memory runs out; that becomes an
    // ordinary error code here.
    try {
        for (;;) {
            bool end = false;
            rc = c.read_logical(end);
            if (rc || end)
                break;
            rc = c.compile_line();
            if (rc)
                break;
        }
        if (!rc && c.needs_body) {
            rc = SM_EOT;
        } else if (!rc && c.braces != 0) {
            /* Reported at the brace left open, not at the text's end. */
            rc = SM_EOT;
            c.line = c.brace_lines.back();
            c.logical = "{";
        }
        if (!rc)
            rc = c.close_proc();
    } catch (const std::bad_alloc &) {
        rc = SM_MALLOC;
    }
    if (line)
        *line = c.line;
    if (rc) {
        if (error_text) {
            size_t n = std::min<size_t>(c.logical.size(), COMPILE_ERROR_TEXT - 1);
            std::memcpy(error_text, c.logical.data(), n);
            error_text[n] = 0;
        }
        return rc;
    }
    qpl_stmt_forms_make(c.procs);
    *out = c.procs;
    // The caller now owns the list. Without this the destructor of c would free what has just been
    // handed out.
    c.procs = nullptr;
    return 0;
}

namespace {
struct TextReader {
    const char *p;
};

int text_line(void *data, char *buffer, int size)
{
    auto *r = static_cast<TextReader *>(data);
    // p becomes null after a last line that has no newline, which makes the next call report the
    // end.
    if (!r->p)
        return READ_END;
    const char *end = std::strchr(r->p, '\n');
    size_t n = end ? static_cast<size_t>(end - r->p) : std::strlen(r->p);
    // Text that ends in a newline does not produce one more empty line: "a\n" gives "a" and then
    // the end.
    if (!end && n == 0)
        return READ_END;
    // The position is left alone when the line does not fit, so read_physical can enlarge its
    // buffer and ask for the same line again.
    if (n >= static_cast<size_t>(size))
        return static_cast<int>(n);
    std::memcpy(buffer, r->p, n);
    buffer[n] = 0;
    r->p = end ? end + 1 : nullptr;
    return static_cast<int>(n);
}
} // namespace

int qpl_compile_text(QPL_PROC **out, const char *text, int *line, char *error_text)
{
    // A null text compiles like an empty one.
    TextReader r{text ? text : ""};
    return qpl_compile(out, line, text_line, &r, error_text);
}

const char *qpl_keyword_name(int kind)
{
    // The table is sorted by word, not by code, so this is a plain scan. The result is null for an
    // unknown code; otherwise it points to static text that must not be freed.
    const char *found = nullptr;
    for (const Keyword &k : keywords)
        if (k.code == kind)
            found = k.word;
    for (const Keyword &k : msg_words)
        if (k.code == kind)
            found = k.word;
    if (kind == deref_word.code)
        found = deref_word.word;
    return found;
}
