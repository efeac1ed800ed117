/*
 * termtype.cpp - values that depend on the terminal type, "(names)text", and
 * the console prompt that asks for the terminal type.
 */
#include <cstring>

#include "korv/foundation/fcells.h"
#include "os.h"
#include "korv/foundation/osenv.h"
#include "setupint.h"
#include "setupstate.h"

namespace {
// Picks from a multi-string of entries the text that fits the current terminal name, and asks on
// the console for a name when none is known and asking is allowed. terminal_type_choose drives it:
// plain values return at once, while others go through match. A miss with prompting allowed clears
// the shared name and leads to ask_terminal, which stores the answer in the setup state for the
// next pass. Results point into the caller's value and live no longer than it does.
constexpr const char *PROMPT_TEXT = "Please enter terminal type, <RETURN> for more or 'q' to exit.";
constexpr const char *BADTERM_TEXT = "Unknown terminal type.\n";
constexpr int ANSWER_MAX = 1800, BLANK_LINES = 23, REM_PAGE = 20;

const char *skip_ws(const char *p)
{
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    return p;
}

/* The text of the first string that applies to the terminal, or null. */
const char *match(const char *value, const char *terminal)
{
    // The first entry that applies wins, so an entry without a list, which fits every terminal,
    // hides all entries after it.
    for (const char *str = value; *str; str += std::strlen(str) + 1) {
        const char *p = skip_ws(str);
        if (*p != '(')
            return p;
        const char *close = std::strchr(p, ')');
        if (!close)
            continue;
        bool any = false, hit = false;
        size_t want = std::strlen(terminal);
        for (const char *q = p + 1; q < close;) {
            while (q < close && (*q == '|' || *q == ';' || *q == ' ' || *q == '\t'))
                ++q;
            const char *e = q;
            while (e < close && *e != '|' && *e != ';')
                ++e;
            const char *t = e;
            while (t > q && (t[-1] == ' ' || t[-1] == '\t'))
                --t;
            // For "(vt100 | xterm)blue" and terminal xterm, both trimmed names are 5 long, but
            // only the second compares equal, so blue is returned. Case counts.
            if (t > q) {
                any = true;
                if (static_cast<size_t>(t - q) == want && std::strncmp(q, terminal, want) == 0)
                    hit = true;
            }
            q = e;
        }
        // An empty list such as () names no terminal and so fits every one.
        if (!any || hit)
            return skip_ws(close + 1);
    }
    return nullptr;
}

ConsoleCells &cells()
{
    static ConsoleCells c;
    return c;
}

int is_terminal() { return cells().is_terminal ? cells().is_terminal() : os_stdin_is_terminal(); }
int read_line(char *b, size_t n) { return cells().read_line ? cells().read_line(b, n) : os_read_line(b, n); }
void say(const char *t) { cells().write ? cells().write(t) : os_write_stdout(t); }


/* Asks for the terminal type; false when there is no console to ask on. */
bool ask_terminal()
{
    if (!is_terminal())
        return false;
    SetupState &s = setup_state();
    const char *rem = s.vars[SI_REM];
    char answer[ANSWER_MAX + 1];
    for (;;) {
        bool rem_left = rem && *rem;
        say("\n");
        say(msg_text_or(rem_left ? SM_ENTERTERM : SM_ENTERTERM1, PROMPT_TEXT));
        if (read_line(answer, sizeof answer) < 0)
            os_exit(2);
        const char *a = skip_ws(answer);
        if (!*a) {
            if (!rem_left)
                os_exit(0);
            for (int i = 0; i < BLANK_LINES; ++i)
                say("\n");
            // rem moves on from round to round: 45 lines show as 20, 20 and 5. After that an empty
            // answer exits, and q is taken as a terminal name.
            for (int i = 0; i < REM_PAGE && *rem; ++i) {
                say(rem);
                say("\n");
                rem += std::strlen(rem) + 1;
            }
            continue;
        }
        if (rem_left && (std::strcmp(a, "q") == 0 || std::strcmp(a, "Q") == 0))
            os_exit(0);
        std::strncpy(s.terminal, a, TERMINAL_NAME_SIZE - 1);
        s.terminal[TERMINAL_NAME_SIZE - 1] = '\0';
        return true;
    }
}
} // namespace

ConsoleCells &console_cells() { return cells(); }

const char *terminal_type_choose(const char *value, int no_prompt)
{
    if (!value)
        return nullptr;
    const char *first = skip_ws(value);
    if (!*first)
        return nullptr;
    if (*first != '(')
        return first;
    SetupState &s = setup_state();
    bool asked = false;
    for (;;) {
        if (!s.terminal[0]) {
            // prompted is set when an asked-for name has matched. It prevents a second question if
            // that name later fits no entry and is cleared.
            if (no_prompt || s.prompted || !ask_terminal())
                return nullptr;
            asked = true;
        }
        if (const char *text = match(value, s.terminal)) {
            s.prompted = asked ? 1 : 0;
            return text;
        }
        // Without prompting, a miss leaves the terminal name as it is.
        if (no_prompt)
            return nullptr;
        s.terminal[0] = '\0';
        say(msg_text_or(SM_BADTERM, BADTERM_TEXT));
    }
}
