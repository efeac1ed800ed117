/*
 * runtext.cpp - splitting and parsing report run texts.
 */
#include "runtext.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "korv/dialogs/msgbox.h"
#include "korv/foundation/osenv.h"
#include "korv/model.h"
#include "rwalloc.h"
#include "rwdriver.h"
#include "rwgeom.h"
#include "rwmsg.h"

namespace {

constexpr const char *RW_VERSION_TEXT = "4.6";

// A FLAG must match the whole word and stores 1. A VALUE need only match the start of the word, so
// that "lines=60" finds "lines".
enum Kind { FLAG, VALUE };
enum Stored { NONE, TEXT, INT };

// One row drives both the option scan and the usage text, so an option added to the table is
// recognised and, when usage is set, listed with its syntax.
struct OptionRow {
    const char *name;
    const char *syntax;
    bool usage;
    int forward; /* 0 not forwarded, else forwarded text 1 or 2 */
    Kind kind;
    Stored stored;
    int slot; /* index into the integer or text slots */
};

/* Integer slots. */
enum { I_LINES, I_COLUMNS, I_FEEDLINES, I_CLOSEPAGE, I_FIXED, I_VAR, I_PORTRAIT, I_LANDSCAPE, I_OVERWRITE, I_APPEND,
       I_SHOWWARN, I_NOWARN, I_VIEW, I_PRINTTOFILE, I_PRINT, I_FROMPAGE, I_TOPAGE, I_NOCANCEL, I_REMOTE, I_ASYNC,
       I_URL, I_SVC };
/* Text slots. */
enum { T_DRIVER, T_DEVICE, T_SPOOL, T_PRINTER, T_OUTPUT, T_PAPER, T_LEFT, T_RIGHT, T_TOP, T_BOTTOM, T_SERVICE };

// Names must be in lower case, because only the typed word is folded before comparing. The scan
// takes the first row that matches, and VALUE rows match by prefix, so a VALUE name that begins a
// later name would capture it. The row order is also the order of the usage listing.
const OptionRow option_table[] = {
    {"driver", "= <driver>", true, 1, VALUE, TEXT, T_DRIVER},
    {"device", "= <device>", true, 1, VALUE, TEXT, T_DEVICE},
    {"spool", "= <spool>", true, 1, VALUE, TEXT, T_SPOOL},
    {"printer", "= [ \"\" | <printer name> ]", true, 1, VALUE, TEXT, T_PRINTER},
    {"output", "= <output>", true, 1, VALUE, TEXT, T_OUTPUT},
    {"lines", "= <lines>", false, 2, VALUE, INT, I_LINES},
    {"columns", "= <columns>", false, 2, VALUE, INT, I_COLUMNS},
    {"paper_size", "= <paper_size>", true, 2, VALUE, TEXT, T_PAPER},
    {"leftmargin", "= <left margin>", true, 2, VALUE, TEXT, T_LEFT},
    {"rightmargin", "= <right margin>", true, 2, VALUE, TEXT, T_RIGHT},
    {"topmargin", "= <top margin>", true, 2, VALUE, TEXT, T_TOP},
    {"bottommargin", "= <bottom margin>", true, 2, VALUE, TEXT, T_BOTTOM},
    {"service", "= <service>", true, 0, VALUE, TEXT, T_SERVICE},
    {"feedlines", "= <feedlines>", false, 1, VALUE, INT, I_FEEDLINES},
    {"closepage", "", false, 2, FLAG, INT, I_CLOSEPAGE},
    {"fixedlength", "", false, 1, FLAG, INT, I_FIXED},
    {"varlength", "", false, 1, FLAG, INT, I_VAR},
    {"portrait", "", true, 1, FLAG, INT, I_PORTRAIT},
    {"landscape", "", true, 1, FLAG, INT, I_LANDSCAPE},
    {"overwrite", "", true, 2, FLAG, INT, I_OVERWRITE},
    {"append", "", true, 1, FLAG, INT, I_APPEND},
    {"showwarnings", "", true, 0, FLAG, INT, I_SHOWWARN},
    {"nowarnings", "", true, 0, FLAG, INT, I_NOWARN},
    {"view", "", false, 1, FLAG, INT, I_VIEW},
    {"printtofile", "", false, 1, FLAG, INT, I_PRINTTOFILE},
    {"print", "", false, 1, FLAG, INT, I_PRINT},
    {"frompage", "", false, 1, VALUE, INT, I_FROMPAGE},
    {"topage", "", false, 1, VALUE, INT, I_TOPAGE},
    {"nocancel", "", false, 1, FLAG, INT, I_NOCANCEL},
    {"remote", "", true, 0, FLAG, INT, I_REMOTE},
    {"async", "", true, 0, FLAG, INT, I_ASYNC},
    {"_url", "", true, 0, FLAG, INT, I_URL},
    {"_svc", "", true, 0, FLAG, INT, I_SVC},
};

// State shared by the whole process. options_value exists so that the pointer handed out by
// sm_rw_options_var has storage that outlives the call.
struct RwRunText {
    int batch = 1;             /* no display: usage and messages to standard output */
    std::string in_force;      /* RWOPTIONS text of the run going on */
    std::string options_value; /* sm_rw_options_var's answer */
};

RwRunText &run_state()
{
    static RwRunText s;
    return s;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds only the word, so name must already be lower case. A word shorter than name fails at its
// terminating zero, which keeps the loop from reading past its end; word[n] is therefore valid
// once the loop finishes.
bool iequal_prefix(const char *word, const char *name, bool whole)
{
    size_t n = std::strlen(name);
    for (size_t i = 0; i < n; ++i)
        if (lower(word[i]) != name[i])
            return false;
    return !whole || word[n] == '\0';
}

/* Where the first word ends: through the first parenthesised group when
 * the text holds a "(" outside quotes, else at the first blank. */
size_t first_word_end(const std::string &t, size_t start)
{
    char quote = 0;
    // Only a fallback: a blank does not end the scan, because a "(" may still follow. In
    // "sales!main (1, 2) lines=60" the first word is "sales!main (1, 2)", with both of its blanks.
    size_t first_blank = std::string::npos;
    for (size_t i = start; i < t.size(); ++i) {
        char c = t[i];
        if (quote) {
            if (c == '\\' && i + 1 < t.size())
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }
        // An escaped character is skipped, so "\(" does not open the argument list. A backslash
        // before a blank is ordinary, so a path ending in a backslash still ends at that blank.
        if (c == '\\' && i + 1 < t.size() && !blank(t[i + 1])) {
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (blank(c)) {
            if (first_blank == std::string::npos)
                first_blank = i;
        } else if (c == '(') {
            // Depth counting lets arguments hold parentheses of their own: "(f(1),2)" ends at the
            // last ")", not the first. Parentheses inside quotes are not counted.
            int depth = 0;
            char q = 0;
            for (size_t j = i; j < t.size(); ++j) {
                char d = t[j];
                if (q) {
                    if (d == '\\' && j + 1 < t.size())
                        ++j;
                    else if (d == q)
                        q = 0;
                } else if (d == '"' || d == '\'') {
                    q = d;
                } else if (d == '(') {
                    ++depth;
                } else if (d == ')' && --depth == 0) {
                    return j + 1;
                }
            }
            // An argument list that is not closed takes the rest of the text.
            return t.size();
        }
    }
    return first_blank == std::string::npos ? t.size() : first_blank;
}

/* The end of a word from start: a separator outside quotes. */
size_t word_end(const std::string &t, size_t start, bool commas)
{
    // Quotes may open in the middle of a word, so output="my file.txt" stays one word. Returns the
    // index of the separator itself, or the text length, and leaves it to the caller to step over
    // it.
    char quote = 0;
    for (size_t i = start; i < t.size(); ++i) {
        char c = t[i];
        if (quote) {
            if (c == '\\' && i + 1 < t.size())
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\\' && i + 1 < t.size() && !blank(t[i + 1])) {
            ++i;
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        else if (commas ? c == ',' : blank(c))
            return i;
    }
    return t.size();
}

// Drops the quotes that delimit and keeps the other kind inside them, so "it's" in double quotes
// gives it's.
std::string unquote(const std::string &w)
{
    std::string out;
    char quote = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        char c = w[i];
        // A backslash disappears only before a quote, a colon or another backslash, inside or
        // outside quotes. Elsewhere it is kept, so "C:\temp" comes through whole.
        if (c == '\\' && i + 1 < w.size() &&
            (w[i + 1] == '"' || w[i + 1] == '\'' || w[i + 1] == ':' || w[i + 1] == '\\')) {
            out += w[++i];
            continue;
        }
        if (!quote && (c == '"' || c == '\'')) {
            quote = c;
            continue;
        }
        if (quote && c == quote) {
            quote = 0;
            continue;
        }
        out += c;
    }
    return out;
}

// The inverse of unquote: a"b becomes "a\"b", and splitting and unquoting that gives a"b again.
// Forwarded options depend on this to survive being parsed a second time.
std::string quoted(const std::string &value)
{
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A which of 0 drops the piece, which is how options marked as not forwarded are left out. Each
// piece brings its own leading blank, so a text that is not empty starts with one.
void append_forward(std::string *texts, int which, const std::string &piece)
{
    if (which >= 1 && which <= 2)
        texts[which - 1] += " " + piece;
}

// Accepts leading blanks and a sign and ignores whatever follows the digits, so "60x" reads as 60.
// Without a digit it returns false and leaves *out alone.
bool read_int(const char *text, int32_t *out)
{
    const char *p = text;
    while (blank(*p))
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p < '0' || *p > '9')
        return false;
    int64_t v = 0;
    // Stopping once v reaches INT32_MAX keeps the 64-bit value from overflowing however many
    // digits follow. 9999999999 leaves the loop above the limit and is stored as INT32_MAX.
    while (*p >= '0' && *p <= '9' && v < INT32_MAX)
        v = v * 10 + (*p++ - '0');
    *out = static_cast<int32_t>(negative ? -v : v > INT32_MAX ? INT32_MAX : v);
    return true;
}

char *dup_or_null(const std::string &s) { return sm_rw_strdup(s.c_str()); }

void cut_at_first_blank(std::string *s)
{
    size_t i = 0;
    while (i < s->size() && !blank((*s)[i]))
        ++i;
    s->resize(i);
}

} // namespace

void sm_rw_batch_set(int batch) { run_state().batch = batch; }
int sm_rw_batch() { return run_state().batch; }
// The splitter compares this text with RWOPTIONS and does not add the options again when they are
// equal. Null clears it.
void sm_rw_options_in_force_set(const char *text) { run_state().in_force = text ? text : ""; }

// The value from sm_n_fptr wins, and the environment is asked only when that is null or empty.
// Returns null when neither has a value. The pointer refers to shared storage and holds only until
// the next call that finds a value.
const char *sm_rw_options_var()
{
    const char *value = sm_n_fptr("RWOPTIONS");
    if (!value || !*value)
        value = os_getenv("RWOPTIONS");
    if (!value)
        return nullptr;
    run_state().options_value = value;
    return run_state().options_value.c_str();
}

// Clearing the pointer and the count makes a second call harmless and leaves the list ready for
// reuse.
void sm_rw_words_free(RW_WORDS *words)
{
    for (int i = 0; i < words->count; ++i)
        sm_rw_free(words->words[i]);
    sm_rw_free(words->words);
    words->words = nullptr;
    words->count = 0;
}

// Cuts the text into raw words first, then applies the statement and RWOPTIONS rules to them, and
// removes quotes last, so the earlier steps still see the text as typed. Returns 0, or -1 when
// memory runs out; null text gives an empty list and 0. out is freed on entry, so it must be empty
// or hold an earlier result.
int sm_rw_run_text_split(const char *text, RW_WORDS *out, int flags)
{
    sm_rw_words_free(out);
    if (!text)
        return 0;
    std::string t = text;
    bool commas = flags & RW_SPLIT_COMMAS;
    // Only the default blank-separated form has a leading report word, which may carry an argument
    // list; plain and comma lists treat the first word like the others.
    bool has_first = !(flags & (RW_SPLIT_PLAIN | RW_SPLIT_COMMAS));
    std::vector<std::string> raw;
    size_t at = 0;
    bool first = true;
    while (at < t.size()) {
        while (at < t.size() && (commas ? t[at] == ',' && !first : blank(t[at])))
            ++at;
        if (commas && !first && at < t.size() && t[at] == ',')
            ++at;
        while (!commas && at < t.size() && blank(t[at]))
            ++at;
        if (at >= t.size())
            break;
        size_t end = first && has_first ? first_word_end(t, at) : word_end(t, at, commas);
        raw.push_back(t.substr(at, end - at));
        // A comma is stepped over here, while a blank is left for the skipping loops of the next
        // pass.
        at = commas && end < t.size() ? end + 1 : end;
        first = false;
    }
    if (flags & RW_SPLIT_STATEMENT) {
        // The statement form allows two words. With "rep out.txt extra more", "extra more" is
        // reported as one unrecognized text and dropped, and the split carries on with "rep" and
        // "output=out.txt".
        if (raw.size() > 2) {
            std::string rest;
            for (size_t i = 2; i < raw.size(); ++i)
                rest += (i > 2 ? " " : "") + raw[i];
            sm_rw_unrecognized(rest.c_str());
            raw.resize(2);
        }
        /* the second word of the statement form names the output file */
        if (raw.size() == 2)
            raw[1] = "output=" + raw[1];
    }
    if ((flags & RW_SPLIT_OPTIONS_VAR) && !raw.empty()) {
        const char *var = sm_rw_options_var();
        // Options from the variable go in directly behind the report word, ahead of the typed
        // ones. The scan lets a later value replace an earlier one, so a typed "lines=50" beats
        // "lines=60" from RWOPTIONS.
        if (var && *var && run_state().in_force != var) {
            RW_WORDS extra;
            // The plain flag alone leaves out RW_SPLIT_OPTIONS_VAR, so the recursion goes one
            // level deep.
            sm_rw_run_text_split(var, &extra, RW_SPLIT_PLAIN);
            // Each insertion lands at the same position, so going backwards keeps the words in
            // their original order.
            for (int i = extra.count - 1; i >= 0; --i)
                raw.insert(raw.begin() + 1, extra.words[i]);
            sm_rw_words_free(&extra);
        }
    }
    // The extra slot keeps the size above zero for an empty list, so a null result here means
    // failure and not "no words".
    char **words = static_cast<char **>(sm_rw_alloc(sizeof(char *) * (raw.size() + 1)));
    if (!words)
        return -1;
    for (size_t i = 0; i < raw.size(); ++i) {
        std::string w = raw[i];
        // A report word ending in ")" keeps its quotes, because they belong to the arguments: in
        // rep("a b",2) they hold the first argument together. Comma lists keep theirs as well.
        bool keep = commas || (i == 0 && has_first && !w.empty() && w.back() == ')');
        words[i] = dup_or_null(keep ? w : unquote(w));
        if (!words[i]) {
            // Setting count to the number of words copied so far lets the free routine release
            // exactly those and the array.
            out->words = words;
            out->count = static_cast<int>(i);
            sm_rw_words_free(out);
            return -1;
        }
    }
    out->words = words;
    out->count = static_cast<int>(raw.size());
    return 0;
}

// Returns 1 whatever happens, so the option scan can use the result directly as its failure code.
int sm_rw_unrecognized(const char *word)
{
    sm_rw_set_context(RW_CTX_EXTRA, word);
    sm_rw_report(RW_CODE(RW_SEV_ERROR, RW_CTX_NODE, RW_MSG_UNRECOGNIZED));
    return 1;
}

// Matches each word after the first against the option table, storing values by slot and
// collecting the text to forward. Returns 0, or 1 for a bad option. Entries of texts must start as
// null or as owned strings, since a repeated option frees the earlier one; the caller owns what is
// left there, also after a failure.
int sm_rw_options_scan(int count, char **words, int32_t *ints, char **texts, RW_RUN_OPTIONS *options)
{
    std::string forward[2];
    int result = 0;
    for (int i = 1; i < count && result == 0; ++i) {
        const char *word = words[i];
        const OptionRow *row = nullptr;
        for (const OptionRow &r : option_table)
            if (iequal_prefix(word, r.name, r.kind == FLAG)) {
                row = &r;
                break;
            }
        if (!row) {
            result = sm_rw_unrecognized(word);
            break;
        }
        if (row->kind == FLAG) {
            ints[row->slot] = 1;
            append_forward(forward, row->forward, word);
            continue;
        }
        std::string value;
        // The splitter cuts at blanks, so one option can arrive as one, two or three words:
        // "lines=60", "lines= 60", "lines =60" or "lines = 60". The branches below advance i past
        // each extra word they use.
        const char *eq = std::strchr(word, '=');
        if (eq && eq[1]) {
            value = eq + 1;
            // Name and value are quoted together here, giving "lines=60" in quotes, which splits
            // back into this same single word.
            append_forward(forward, row->forward, quoted(word));
        } else if (eq) {
            if (i + 1 >= count)
                return 1;
            value = words[++i];
            append_forward(forward, row->forward, word);
            append_forward(forward, row->forward, quoted(value));
        } else {
            // With no "=" in the word itself, the next word has to begin with one; otherwise the
            // option has no value and the scan fails.
            if (i + 1 >= count || words[i + 1][0] != '=')
                return 1;
            const char *next = words[++i];
            if (next[1]) {
                value = next + 1;
            } else {
                if (i + 1 >= count)
                    return 1;
                value = words[++i];
            }
            append_forward(forward, row->forward, word);
            append_forward(forward, row->forward, "=");
            append_forward(forward, row->forward, quoted(value));
        }
        if (value.empty())
            return 1;
        if (row->stored == TEXT) {
            // The last occurrence wins, and the earlier copy is released first.
            sm_rw_free(texts[row->slot]);
            texts[row->slot] = dup_or_null(value);
        } else if (!read_int(value.c_str(), &ints[row->slot])) {
            return 1;
        }
    }
    // An unrecognized word still gets here, so what was collected before it is stored; the direct
    // returns above leave the old forward texts in place. With nothing to forward, an empty string
    // is stored.
    if (options) {
        for (int k = 0; k < 2; ++k) {
            sm_rw_free(options->forward[k]);
            options->forward[k] = dup_or_null(forward[k]);
        }
    }
    return result;
}

// Releases what the options own and resets them to their defaults, so it can be called repeatedly.
// A new owned text member has to be added to this list, or the reset below would lose its pointer.
void sm_rw_run_options_free(RW_RUN_OPTIONS *o)
{
    for (char **t : {&o->file, &o->report, &o->args, &o->device, &o->output, &o->service, &o->driver, &o->spool,
                     &o->printer, &o->first_word, &o->forward[0], &o->forward[1]})
        sm_rw_free(*t);
    sm_rw_driver_options_free(o->driver_options);
    *o = RW_RUN_OPTIONS{};
}

// Takes the names and arguments from the first word, then the options from the others. Returns 0,
// 1 for a bad option, or 2 when there is no first word or the options contradict each other. The
// old contents of o are freed first, so it must be initialised. After a failure o may still own
// texts, and the caller must free it.
int sm_rw_run_text_parse(int count, char **words, RW_RUN_OPTIONS *o, int subreport)
{
    sm_rw_run_options_free(o);
    sm_rw_geometry_unset(&o->geometry);
    // -1 stands for "not given", which keeps an absent option apart from a value of 0.
    o->overwrite = o->append = o->close_page = o->warnings = -1;
    o->first_page = o->last_page = -1;
    if (count <= 0 || !words || !words[0])
        return 2;
    o->first_word = sm_rw_strdup(words[0]);
    std::string w = words[0];
    size_t s = 0;
    while (s < w.size() && blank(w[s]))
        ++s;
    w = w.substr(s);
    std::string head = w, rest;
    /* the argument text starts at a "(" that follows the names */
    size_t paren = head.find('(');
    std::string names = paren == std::string::npos ? head : head.substr(0, paren);
    rest = paren == std::string::npos ? "" : head.substr(paren);
    size_t at = names.find('@'), bang = names.find('!');
    std::string file, report;
    // Copies from a position up to the first character listed in stops, or to the end of the text.
    auto until = [](const std::string &t, size_t from, const char *stops) {
        size_t e = from;
        while (e < t.size() && !std::strchr(stops, t[e]))
            ++e;
        return t.substr(from, e - from);
    };
    // With "@" the report comes first: "main@sales" is report main in file sales. This test comes
    // before the "!" forms, so "@" wins when both appear.
    if (at != std::string::npos) {
        report = until(names, 0, " \t@");
        file = until(names, at + 1, " \"\t(");
    } else if (size_t quoted = names.empty() ? std::string::npos : names.find(std::string(1, names[0]) + "!");
               (names[0] == '\'' || names[0] == '"') && quoted != std::string::npos && quoted > 0) {
        /* a quoted file name may hold blanks, quotes and "!" */
        file = names.substr(1, quoted - 1);
        // In "my file"!main, with its quotes, the closing quote is at index 8: the file is the
        // seven characters from index 1, and the report starts at index 10, past the quote and the
        // "!".
        report = until(names, quoted + 2, " \"\t(");
    } else if (bang != std::string::npos) {
        file = until(names, 0, " \t!");
        report = until(names, bang + 1, " \"\t(");
    } else {
        std::string whole = names;
        // A lone name is the report for a subreport and the file otherwise. Only trailing blanks
        // are removed here, so a file name keeps its inner blanks, while a report name is cut at
        // its first blank below.
        while (!whole.empty() && blank(whole.back()))
            whole.pop_back();
        (subreport ? report : file) = whole;
    }
    size_t a = 0;
    while (a < rest.size() && blank(rest[a]))
        ++a;
    rest = rest.substr(a);
    cut_at_first_blank(&report);
    while (!file.empty() && blank(file.front()))
        file.erase(file.begin());
    // Needed for a lone quoted name with arguments, such as "my file"(1), whose quotes the
    // splitter keeps.
    if (file.size() >= 2 && (file.front() == '"' || file.front() == '\'') && file.back() == file.front())
        file = file.substr(1, file.size() - 2);
    // A part that is absent becomes null, not an empty string.
    o->file = file.empty() ? nullptr : dup_or_null(file);
    o->report = report.empty() ? nullptr : dup_or_null(report);
    o->args = rest.empty() ? nullptr : dup_or_null(rest);

    int32_t ints[RW_INT_SLOTS];
    char *texts[RW_TEXT_SLOTS] = {};
    // Every slot starts as "not given", and several are copied into the options unchanged.
    for (int32_t &v : ints)
        v = -1;
    int rc = sm_rw_options_scan(count, words, ints, texts, o);
    auto given = [&](int slot) { return ints[slot] == 1; };
    if (rc == 0) {
        // Contradictions give 2: a run marked _url or _svc that also names an output, device,
        // service, printer or spool, or both halves of a pair such as portrait with landscape.
        bool service_run = given(I_URL) || given(I_SVC);
        if ((service_run && (texts[T_OUTPUT] || texts[T_DEVICE] || texts[T_SERVICE] || texts[T_PRINTER] ||
                             texts[T_SPOOL])) ||
            (given(I_SHOWWARN) && given(I_NOWARN)) || (given(I_OVERWRITE) && given(I_APPEND)) ||
            (given(I_FIXED) && given(I_VAR)) || (given(I_PORTRAIT) && given(I_LANDSCAPE)))
            rc = 2;
    }
    if (rc == 0) {
        o->driver = texts[T_DRIVER];
        o->device = texts[T_DEVICE];
        o->spool = texts[T_SPOOL];
        o->printer = texts[T_PRINTER];
        o->output = texts[T_OUTPUT];
        o->service = texts[T_SERVICE];
        // Ownership of these six has passed to o, so they are cleared to keep the loop at the end
        // from freeing them. The paper size and margins stay here and are freed there.
        texts[T_DRIVER] = texts[T_DEVICE] = texts[T_SPOOL] = texts[T_PRINTER] = texts[T_OUTPUT] = texts[T_SERVICE] =
            nullptr;
        o->view = given(I_VIEW);
        // Naming a service makes the run remote even without the remote flag.
        o->remote = given(I_REMOTE) || o->service;
        // The async flag has no effect in batch mode or together with _url.
        o->async = given(I_ASYNC) && !given(I_URL) && !sm_rw_batch();
        o->overwrite = ints[I_OVERWRITE];
        o->append = ints[I_APPEND];
        o->close_page = ints[I_CLOSEPAGE];
        o->warnings = given(I_SHOWWARN) ? 0 : given(I_NOWARN) ? 1 : -1;
        o->print = given(I_PRINT);
        o->print_to_file = given(I_PRINTTOFILE);
        o->first_page = ints[I_FROMPAGE];
        o->last_page = ints[I_TOPAGE];
        o->no_cancel = given(I_NOCANCEL);
        RW_GEOMETRY &g = o->geometry;
        if (ints[I_LINES] != -1) {
            // Sizes are kept in thousandths of a cell, so lines=66 gives 66000. The product is
            // formed in 64 bits before it is narrowed.
            g.height = static_cast<int32_t>(int64_t{ints[I_LINES]} * 1000);
            // The units of the different measures share one integer, two bits each; this clears
            // the height's pair and sets it to cells without touching the others.
            g.units = (g.units & ~(3 << RW_UNIT_SHIFT_HEIGHT)) | RW_UNIT_CELLS << RW_UNIT_SHIFT_HEIGHT;
        }
        if (ints[I_COLUMNS] != -1) {
            g.width = static_cast<int32_t>(int64_t{ints[I_COLUMNS]} * 1000);
            g.units = (g.units & ~(3 << RW_UNIT_SHIFT_WIDTH)) | RW_UNIT_CELLS << RW_UNIT_SHIFT_WIDTH;
        }
        // Options that were not given arrive as null texts. Portrait and no orientation at all
        // both pass 0.
        sm_rw_geometry_parse(&g, given(I_LANDSCAPE) ? 1 : 0, texts[T_PAPER], texts[T_LEFT], texts[T_RIGHT],
                             texts[T_TOP], texts[T_BOTTOM]);
        // Must follow the move above, since it reads o->driver. When it yields null, feedlines and
        // fixedlength are dropped. Slot 1 gets -1 for varlength just as for neither flag, because
        // varlength counts only in the conflict check.
        o->driver_options = sm_rw_driver_options_new(o->driver);
        if (o->driver_options) {
            sm_rw_driver_options_set(o->driver_options, 0, ints[I_FEEDLINES]);
            sm_rw_driver_options_set(o->driver_options, 1, ints[I_FIXED]);
        }
    }
    // Runs on failure too, when the scan may have filled some texts before it stopped.
    for (char *t : texts)
        sm_rw_free(t);
    return rc;
}

// The word list is temporary, since the parser copies what it keeps. When the split fails, 2 is
// returned and options is left untouched.
int sm_rw_run_text_read(const char *text, int flags, RW_RUN_OPTIONS *options, int subreport)
{
    RW_WORDS words;
    if (sm_rw_run_text_split(text, &words, flags) != 0)
        return 2;
    int rc = sm_rw_run_text_parse(words.count, words.words, options, subreport);
    sm_rw_words_free(&words);
    return rc;
}

std::string sm_rw_usage_text(int batch)
{
    std::vector<std::string> lines;
    lines.push_back(std::string("RPTBAT ") + RW_VERSION_TEXT + " - Run a Korvimund report");
    lines.push_back("");
    lines.push_back("Usage:");
    // The program name shown is the message title without directory and extension:
    // "/opt/bin/rptbat.exe" gives "rptbat". A null title counts as empty.
    std::string title = sm_rw_message_title() ? sm_rw_message_title() : "";
    size_t slash = title.find_last_of("/\\");
    if (slash != std::string::npos)
        title.erase(0, slash + 1);
    size_t dot = title.rfind('.');
    if (dot != std::string::npos)
        title.resize(dot);
    lines.push_back("    " + title + " <filename>[!<reportname>] [(<arg1>,<arg2>, ...)] [Options]");
    lines.push_back("");
    lines.push_back("Options:");
    std::string pending;
    for (const OptionRow &r : option_table) {
        if (!r.usage)
            continue;
        std::string item = std::string("   ") + r.name + " " + r.syntax;
        if (!batch) {
            lines.push_back(item);
        } else if (pending.empty()) {
            // In batch mode two options share a line, so the first waits here for its partner; a
            // dialog gets one per line.
            pending = item;
        } else {
            // Pads the left item to 33 characters, so the 20 of "   driver = <driver>" gain 13
            // blanks. Taking the larger size keeps a longer item from being cut.
            pending.resize(33 > pending.size() ? 33 : pending.size(), ' ');
            lines.push_back(pending + item);
            pending.clear();
        }
    }
    // An odd number of listed options leaves one without a partner: with the 21 now in the table,
    // that is _svc.
    if (!pending.empty())
        lines.push_back(pending);
    std::string out;
    // Standard output takes a newline between lines, while the text for the message box uses "%N"
    // as its line break.
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? (batch ? "\n" : "%N") : "") + lines[i];
    return out;
}

// The same mode chooses both the layout and the destination, because the separators in the text
// suit only one of the two.
void sm_rw_usage()
{
    std::string text = sm_rw_usage_text(sm_rw_batch());
    if (sm_rw_batch())
        std::printf("%s\n", text.c_str());
    else
        sm_message_box(text.c_str(), "RPTBAT Usage", 0, nullptr);
}
