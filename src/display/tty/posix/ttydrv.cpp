/*
 * ttydrv.cpp - the device driver of a Linux terminal. Display controls go
 * out as the video file's strings (which are terminfo's for the common
 * terminals); the cursor takes the shortest of the motions terminfo offers;
 * single-byte text is written as UTF-8 and line-drawing characters as box
 * characters when the locale is UTF-8. Input is read by the byte, with
 * UTF-8 turned back into single bytes; a character beyond them is refused
 * with the bell. Where the terminal marks pasted text, each byte read is
 * known to be pasted or typed (the engine keeps a paste in its field).
 *
 * The driver remembers what each cell of the terminal shows, so that of a
 * line span only the cells that differ go out, and a cursor hidden for a
 * long span is hidden only when such a span is really written.
 */
#include "korv/display/ttydrv.h"

#include <cstring>
#include <string>
#include <vector>

#include "dispstate.h"
#include "korv/display/display.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/osterm.h"
#include "korv/foundation/termout.h"
#include "korv/foundation/video.h"
#include "utf8.h"

namespace {
enum { MAX_SIZE = 254, TENTH_MS = 100, READ_CHUNK = 64, QUEUE = 256 };
/* Unchanged cells between two changed ones are rewritten rather than moved
   over when there are at most this many (a cursor move costs about as
   much); a run longer than LONG_RUN hides the cursor while it is written. */
enum { GAP_REWRITE = 5, LONG_RUN = 40, NORMAL_ATTR = 7 };

/* What one terminal cell shows. */
struct Cell {
    uint32_t attr;
    unsigned char ch;
    bool known; /* false: the terminal's content is not known */
};
enum { SLOT_ALTCHAR = 8, SLOT_FOREGROUND = 9, SLOT_BACKGROUND = 10 };

/* Mouse reporting: presses, releases and drags, in the SGR form where the
   terminal has it (the older form otherwise), for terminals whose
   description says they report the mouse. */
const char MOUSE_ON[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
const char MOUSE_OFF[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
/* The marks around pasted text where the terminal's description has none. */
const char PASTE_START[] = "\x1b[200~";
const char PASTE_END[] = "\x1b[201~";
/* A mark cut by the end of a read: its rest is already on its way. */
enum { MARK_REST_MS = 1000 };


struct TtyState {
    bool prepared = false;   /* terminfo read */
    bool open = false;       /* raw mode set by operation 0 */
    std::string out;         /* bytes not yet written */
    int line = -1, col = -1; /* terminal cursor; -1 unknown */
    int vector[ATTR_VECTOR_SLOTS] = {}; /* attribute vector last sent */
    bool vector_sent = false;
    Utf8Decoder decoder;     /* input: UTF-8 back to single bytes */
    unsigned char queue[QUEUE]; /* decoded input bytes */
    int q_head = 0, q_tail = 0;
    std::vector<Cell> cells;  /* what the terminal shows, DISPLAY_CELLS per line */
    Cell fill{0, 0, false};   /* what a line not yet in cells shows */
    bool cursor_hidden = false; /* the terminal's cursor is hidden */
    bool hide_pending = false;  /* a cursor-off asked for and not sent yet */
    bool mouse = false;         /* the terminal reports the mouse: reporting is on while open */
    bool pasted[QUEUE] = {};    /* the queued byte came in a paste */
    uint32_t arrived[QUEUE] = {}; /* tick count when the queued byte was read */
    uint32_t last_arrival = 0;  /* arrival of the byte read last */
    uint32_t read_at = 0;       /* tick count of the read being taken apart */
    bool last_pasted = false;   /* the byte last read came in a paste */
    bool brackets = false;      /* the terminal marks pastes: the marking is on while open */
    bool paste_open = false;    /* between a paste's start and end marks */
    bool paste_drop = false;    /* the rest of the paste is dropped */
    bool paste_rang = false;    /* the bell rang for this paste's dropped text */
};

TtyState &ts()
{
    static TtyState s;
    return s;
}

/* A capability string without its padding ("$<...>"). */
void emit_cap(const char *cap)
{
    if (!cap)
        return;
    std::string &o = ts().out;
    for (const char *p = cap; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char *close = p + 2;
            while (*close && *close != '>')
                ++close;
            if (*close) {
                p = close;
                continue;
            }
        }
        o += *p;
    }
}

const char *video_text(int entry)
{
    const unsigned char *p = video_entry(entry);
    return p && *p ? reinterpret_cast<const char *>(p) : nullptr;
}

const char *param(const char *cap, std::initializer_list<int> values)
{
    int v[9] = {};
    int n = 0;
    for (int x : values)
        v[n++] = x;
    return os_term_param(cap, v, n);
}

void flush_out()
{
    TtyState &s = ts();
    if (!s.out.empty()) {
        os_term_write(s.out.data(), s.out.size());
        s.out.clear();
    }
}

/* The terminal's own reports the engine turns on while it has the
   terminal (mouse, paste marks), and the strings that turn them off. */
std::string modes_on()
{
    TtyState &s = ts();
    std::string on = s.mouse ? MOUSE_ON : "";
    if (const char *be = s.brackets ? os_term_cap("BE") : nullptr)
        on += be;
    return on;
}

std::string modes_off()
{
    TtyState &s = ts();
    std::string off;
    if (const char *bd = s.brackets ? os_term_cap("BD") : nullptr)
        off += bd;
    return off + (s.mouse ? MOUSE_OFF : "");
}

/* The ways a cursor may take along one axis: absolute, relative by n, or by
   one; empty when it need not move. */
void axis_moves(std::vector<std::string> &out, int from, int to, const char *absolute, const char *plus,
                const char *plus1, const char *minus, const char *minus1)
{
    auto add = [&out](const char *text) {
        if (text)
            out.emplace_back(text);
    };
    if (from == to) {
        out.emplace_back();
        return;
    }
    add(param(os_term_cap(absolute), {to}));
    if (from < 0)
        return;
    if (to > from) {
        add(param(os_term_cap(plus), {to - from}));
        if (to == from + 1)
            add(os_term_cap(plus1));
    } else {
        add(param(os_term_cap(minus), {from - to}));
        if (to == from - 1)
            add(os_term_cap(minus1));
    }
}

/* The cheapest way to the cell among the motions the terminal has: the
   cursor address, or a vertical and a horizontal motion together. Output is
   raw, so a line feed moves down without going back. */
void move_to(int line, int col)
{
    TtyState &s = ts();
    if (s.line == line && s.col == col)
        return;
    const char *cup = video_text(DC_MOVE);
    if (!cup)
        cup = os_term_cap("cup");
    std::string best;
    if (const char *p = param(cup, {line, col}))
        best = p;
    auto consider = [&](const std::string &c) {
        if (!c.empty() && (best.empty() || c.size() < best.size()))
            best = c;
    };
    std::vector<std::string> vertical, horizontal;
    axis_moves(vertical, s.line, line, "vpa", "cud", "cud1", "cuu", "cuu1");
    axis_moves(horizontal, s.col, col, "hpa", "cuf", "cuf1", "cub", "cub1");
    if (col == 0)
        horizontal.emplace_back("\r");
    for (const std::string &v : vertical)
        for (const std::string &h : horizontal)
            consider(v + h);
    if (line == 0 && col == 0)
        if (const char *home = os_term_cap("home"))
            consider(home);
    /* An ANSI cursor address may leave out a first column. */
    if (col == 0 && cup && std::strcmp(cup, "\x1b[%i%p1%d;%p2%dH") == 0)
        consider("\x1b[" + std::to_string(line + 1) + "H");
    emit_cap(best.c_str());
    s.line = line;
    s.col = col;
}

bool has_colours(unsigned bits) { return (video_geometry().lmask & bits) != 0; }

/* Nothing of what the terminal shows is known any more. */
void cells_forget()
{
    TtyState &s = ts();
    s.fill = Cell{0, 0, false};
    s.cells.assign(s.cells.size(), s.fill);
}

/* After a clear every cell is a blank in the normal attribute. */
void cells_cleared()
{
    TtyState &s = ts();
    s.fill = Cell{NORMAL_ATTR, ' ', true};
    s.cells.assign(s.cells.size(), s.fill);
}

Cell *cells_of_line(int line)
{
    TtyState &s = ts();
    size_t need = static_cast<size_t>(line + 1) * DISPLAY_CELLS;
    if (s.cells.size() < need)
        s.cells.resize(need, s.fill);
    return s.cells.data() + static_cast<size_t>(line) * DISPLAY_CELLS;
}

void cursor_hide_now()
{
    TtyState &s = ts();
    if (s.hide_pending) {
        emit_cap(video_text(DC_CURSOR_OFF));
        s.cursor_hidden = true;
        s.hide_pending = false;
    }
}

/* The terminfo strings that turn on each mode of the attribute vector's
   first slots, in the order of the mode string's parameters (protection
   is never sent, as in the mode string), and those that turn one off
   alone where terminfo has them. */
enum { MODE_SLOTS = 9, SLOT_PROTECT = 7 };
const char *const k_mode_caps[MODE_SLOTS] = {"smso", "smul", "rev", "blink", "dim", "bold", "invis", "prot", "smacs"};
const char *const k_mode_off_caps[MODE_SLOTS] = {"rmso", "rmul", nullptr, nullptr, nullptr,
                                                 nullptr, nullptr, nullptr, "rmacs"};

std::string without_padding(const char *cap)
{
    std::string text;
    for (const char *p = cap; p && *p; ++p) {
        if (p[0] == '$' && p[1] == '<' && std::strchr(p, '>')) {
            p = std::strchr(p, '>');
            continue;
        }
        text += *p;
    }
    return text;
}

/* The string that turns off mode slot i alone, keeping the other modes
   and the colours; null where there is none. Some terminals' "off" strings
   reset every attribute, and one that also ends a mode the vector keeps
   (standout that is reverse) would end that one too. */
const char *mode_off_cap(int i, const int32_t *keep)
{
    const char *off = k_mode_off_caps[i] ? os_term_cap(k_mode_off_caps[i]) : nullptr;
    if (!off)
        return nullptr;
    std::string text = without_padding(off);
    const char *sgr0 = os_term_cap("sgr0");
    if (text.empty() || (sgr0 && text == without_padding(sgr0)) || text.find("\x1b[m") != std::string::npos ||
        text.find("\x1b[0m") != std::string::npos || text.find("\x1b[0;") != std::string::npos)
        return nullptr;
    const char *on = os_term_cap(k_mode_caps[i]);
    for (int k = 0; k < MODE_SLOTS; ++k)
        if (k != i && keep[k] != 0 && on && os_term_cap(k_mode_caps[k]) &&
            std::strcmp(os_term_cap(k_mode_caps[k]), on) == 0)
            return nullptr;
    return off;
}

/* True when the vector differs from the one last sent only in modes that
   have a string of their own for the change (cheaper than the mode string
   and the colours it resets); then those strings are sent. */
bool modes_by_own_strings(const int32_t *v, bool utf8)
{
    TtyState &s = ts();
    if (!s.vector_sent)
        return false;
    for (int i = MODE_SLOTS; i < ATTR_VECTOR_SLOTS; ++i)
        if (i != SLOT_FOREGROUND && i != SLOT_BACKGROUND && (v[i] != 0) != (s.vector[i] != 0))
            return false;
    std::string change;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < MODE_SLOTS; ++i) {
            if ((i == SLOT_ALTCHAR && utf8) || i == SLOT_PROTECT || (v[i] != 0) == (s.vector[i] != 0))
                continue;
            bool on = v[i] != 0;
            /* Modes go off first: an "off" string never ends one just turned on. */
            if (on != (pass == 1))
                continue;
            const char *cap = on ? os_term_cap(k_mode_caps[i]) : mode_off_cap(i, v);
            if (!cap)
                return false;
            change += cap;
        }
    emit_cap(change.c_str());
    return true;
}

void set_attributes(const int32_t *v)
{
    TtyState &s = ts();
    bool same_modes = s.vector_sent;
    for (int i = 0; same_modes && i < ATTR_VECTOR_SLOTS; ++i)
        if (i != SLOT_FOREGROUND && i != SLOT_BACKGROUND && (v[i] != 0) != (s.vector[i] != 0))
            same_modes = false;
    bool utf8 = os_term_utf8();
    /* Modes changed by their own strings keep the colours. */
    if (!same_modes && modes_by_own_strings(v, utf8))
        same_modes = true;
    if (!same_modes) {
        const char *sgr = video_text(DC_ATTR);
        if (!sgr)
            sgr = os_term_cap("sgr");
        int acs = utf8 ? 0 : v[SLOT_ALTCHAR] != 0;
        if (const char *p = param(sgr, {v[0] != 0, v[1] != 0, v[2] != 0, v[3] != 0, v[4] != 0, v[5] != 0,
                                        v[6] != 0, 0, acs}))
            emit_cap(p);
    }
    /* The mode string resets the colours; otherwise only what changed goes. */
    if (has_colours(0x7) && (!same_modes || v[SLOT_FOREGROUND] != s.vector[SLOT_FOREGROUND]))
        emit_cap(param(os_term_cap("setaf"), {v[SLOT_FOREGROUND]}));
    if (has_colours(0x700) && (!same_modes || v[SLOT_BACKGROUND] != s.vector[SLOT_BACKGROUND]))
        emit_cap(param(os_term_cap("setab"), {v[SLOT_BACKGROUND]}));
    for (int i = 0; i < ATTR_VECTOR_SLOTS; ++i)
        s.vector[i] = v[i];
    s.vector_sent = true;
}

/* The terminal's own character for a vt100 alternate-set character: its
   acsc pairs say where it differs. */
unsigned char acs_terminal_char(unsigned char c)
{
    const char *acsc = os_term_cap("acsc");
    for (size_t i = 0; acsc && acsc[i] && acsc[i + 1]; i += 2)
        if (static_cast<unsigned char>(acsc[i]) == c)
            return static_cast<unsigned char>(acsc[i + 1]);
    return c;
}

/* One cell's character as the terminal takes it. A control character is
   never written as it stands: it would move the cursor or change modes. */
void put_char(unsigned char c, uint32_t attr)
{
    const unsigned char *table = video_entry(VC_LINEDRAW);
    if (table && video_entry_size(VC_LINEDRAW) >= 512 && (table[2 * c] & 0x0F))
        c = table[2 * c + 1] ? table[2 * c + 1] : ' ';
    if (!(attr & A_ALTCHAR) && (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)))
        c = '?';
    std::string &o = ts().out;
    if (!os_term_utf8()) {
        o += static_cast<char>((attr & A_ALTCHAR) ? acs_terminal_char(c) : c);
    } else if (attr & A_ALTCHAR) {
        acs_to_utf8(c, o);
    } else {
        latin1_to_utf8(c, o);
    }
}

/* Writes the cells first..end-1 of the compose line. */
void write_run(int line, int first, int end, const unsigned char *chars, const uint32_t *attrs, Cell *shown)
{
    TtyState &s = ts();
    if (end - first > LONG_RUN)
        cursor_hide_now();
    move_to(line, first);
    for (int c = first; c < end;) {
        sm_cur_attr_set(attrs[c]);
        int same = 1;
        while (c + same < end && chars[c + same] == chars[c] && attrs[c + same] == attrs[c])
            ++same;
        std::string &o = s.out;
        size_t at = o.size();
        put_char(chars[c], attrs[c]);
        int written = 1;
        /* A run of one printable byte goes as the terminal's repeat where
           that is shorter. */
        if (same > 1 && o.size() == at + 1 && o[at] >= ' ' && o[at] < 0x7f) {
            const char *rep = param(os_term_cap("rep"), {static_cast<unsigned char>(o[at]), same});
            if (rep && std::strlen(rep) < static_cast<size_t>(same) && rep[0] == o[at]) {
                o.resize(at);
                emit_cap(rep);
                written = same;
            }
        }
        for (int k = 0; k < written; ++k)
            shown[c + k] = Cell{attrs[c], chars[c], true};
        c += written;
    }
    s.col += end - first;
    if (s.col >= display_columns())
        s.line = s.col = -1; /* the margin may have wrapped */
}

/* Of the span, only the runs of cells that differ from what the terminal
   shows are written; short stretches of equal cells between them are
   written too, which costs less than moving over them. */
void write_line(const DC_LINE_REC *r)
{
    if (!r || r->line < 0 || r->line >= DISPLAY_CELLS || r->first < 0 || r->count <= 0 ||
        r->first + r->count > DISPLAY_CELLS)
        return;
    const unsigned char *chars = display_compose_chars();
    const uint32_t *attrs = display_compose_attrs();
    Cell *shown = cells_of_line(r->line);
    auto differs = [&](int c) { return !shown[c].known || shown[c].ch != chars[c] || shown[c].attr != attrs[c]; };
    int end = r->first + r->count;
    for (int c = r->first; c < end;) {
        if (!differs(c)) {
            ++c;
            continue;
        }
        int last = c;
        for (int k = c + 1; k < end && k - last <= GAP_REWRITE; ++k)
            if (differs(k))
                last = k;
        write_run(r->line, c, last + 1, chars, attrs, shown);
        c = last + 1;
    }
}

int control(int number, void *data)
{
    TtyState &s = ts();
    switch (number) {
    case DC_MOVE:
        if (auto *m = static_cast<DC_MOVE_REC *>(data))
            move_to(m->line, m->column);
        return 0;
    case DC_ATTR:
        if (data)
            set_attributes(static_cast<int32_t *>(data));
        return 0;
    case DC_LINE:
        write_line(static_cast<DC_LINE_REC *>(data));
        return 0;
    case DC_CLEAR_RECT:
        return 0; /* not offered: the video files leave capability 25 empty */
    case DC_CLEAR:
        emit_cap(video_text(number));
        s.line = s.col = 0;
        cells_cleared();
        return 0;
    case DC_CLEAR_EOL:
        emit_cap(video_text(number));
        if (s.line >= 0 && s.col >= 0 && s.line < DISPLAY_CELLS) {
            Cell *shown = cells_of_line(s.line);
            for (int c = s.col; c < DISPLAY_CELLS; ++c)
                shown[c].known = false;
        }
        return 0;
    case DC_INIT:
    case DC_RESET:
        if (number == DC_RESET)
            emit_cap(modes_off().c_str());
        emit_cap(video_text(number));
        if (number == DC_INIT)
            emit_cap(modes_on().c_str());
        s.line = s.col = -1;
        s.vector_sent = false;
        cells_forget();
        return 0;
    case DC_CURSOR_OFF:
        /* Sent when a long span is written or before the next wait. */
        if (!s.cursor_hidden)
            s.hide_pending = true;
        return 0;
    case DC_CURSOR_ON:
    case DC_INSERT_CURSOR:
        s.hide_pending = false;
        if (number == DC_CURSOR_ON && !s.cursor_hidden)
            return 0;
        emit_cap(video_text(number));
        s.cursor_hidden = false;
        return 0;
    default:
        emit_cap(video_text(number));
        return 0;
    }
}

/* The display takes the terminal's size (unless it has it already and
   no repaint is wanted); true when it was taken. */
bool take_terminal_size(bool repaint)
{
    int lines = 0, cols = 0;
    if (os_term_size(&lines, &cols) != 0)
        return false;
    lines = lines > MAX_SIZE ? MAX_SIZE : lines;
    cols = cols > MAX_SIZE ? MAX_SIZE : cols;
    if (!repaint && lines == display_lines() && cols == display_columns())
        return false;
    return sm_resize(lines, cols) == 0;
}

void after_resize()
{
    ts().line = ts().col = -1;
    cells_forget();
    if (take_terminal_size(true))
        sm_flush();
    flush_out();
}

bool queue_empty() { return ts().q_head == ts().q_tail; }

const char *paste_mark(bool end)
{
    const char *cap = os_term_cap(end ? "PE" : "PS");
    return cap && *cap ? cap : end ? PASTE_END : PASTE_START;
}

void bell_once()
{
    TtyState &s = ts();
    if (!s.paste_rang) {
        emit_cap(video_text(DC_BELL));
        s.paste_rang = true;
    }
}

void queue_byte(int c, bool pasted)
{
    TtyState &s = ts();
    if ((s.q_tail + 1) % QUEUE != s.q_head) {
        s.queue[s.q_tail] = static_cast<unsigned char>(c);
        s.pasted[s.q_tail] = pasted;
        s.arrived[s.q_tail] = s.read_at;
        s.q_tail = (s.q_tail + 1) % QUEUE;
    }
}

/* One byte as read. A paste stays text: a tab in it is a blank, a line
   break ends what is taken of it, other control characters are left out;
   what is dropped of a paste rings the bell once when it was text. */
void take_byte(unsigned char b)
{
    TtyState &s = ts();
    bool pasted = s.paste_open;
    if (pasted) {
        if (s.paste_drop) {
            if (b > ' ' && b != 0x7f)
                bell_once();
            return;
        }
        if (b == '\t') {
            b = ' ';
        } else if (b == '\r' || b == '\n') {
            s.paste_drop = true;
            return;
        } else if (b < ' ' || b == 0x7f) {
            return;
        }
    }
    int c = os_term_utf8() ? s.decoder.feed(b) : b;
    if (c == UTF8_TOO_WIDE) {
        emit_cap(video_text(DC_BELL));
        flush_out();
        return;
    }
    if (c >= 0)
        queue_byte(c, pasted);
}

/* The bytes from `at` on are the beginning of a paste mark, its rest still
   to come. A lone Esc outside a paste is a key, not a beginning. */
bool mark_cut(const std::string &bytes, size_t at)
{
    size_t rest = bytes.size() - at;
    if (rest < 2 && !ts().paste_open)
        return false;
    for (bool end : {false, true}) {
        const char *mark = paste_mark(end);
        if (rest < std::strlen(mark) && bytes.compare(at, rest, mark, rest) == 0)
            return true;
    }
    return false;
}

/* Reads what the terminal has into the queue; false at end of input. */
bool fill_queue()
{
    TtyState &s = ts();
    unsigned char raw[READ_CHUNK];
    int n = os_term_read(raw, sizeof raw);
    if (n < 0)
        return false;
    s.read_at = tick_count();
    std::string bytes(reinterpret_cast<char *>(raw), static_cast<size_t>(n));
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (s.brackets && bytes[i] == '\x1b') {
            /* A mark cut by the end of a read: its rest is on its way. */
            while (mark_cut(bytes, i) && os_term_wait(MARK_REST_MS)) {
                int more = os_term_read(raw, sizeof raw);
                if (more <= 0)
                    break;
                bytes.append(reinterpret_cast<char *>(raw), static_cast<size_t>(more));
            }
            const char *start = paste_mark(false), *end = paste_mark(true);
            if (bytes.compare(i, std::strlen(start), start) == 0) {
                s.paste_open = true;
                s.paste_drop = s.paste_rang = false;
                i += std::strlen(start) - 1;
                continue;
            }
            if (bytes.compare(i, std::strlen(end), end) == 0) {
                s.paste_open = s.paste_drop = false;
                i += std::strlen(end) - 1;
                continue;
            }
        }
        take_byte(static_cast<unsigned char>(bytes[i]));
    }
    return true;
}

/* The rest of the paste whose byte was read last is dropped: what waits
   in the queue and what is still to come; true when there was any. */
bool paste_rest_drop()
{
    TtyState &s = ts();
    bool any = false;
    while (!queue_empty() && s.pasted[s.q_head]) {
        if (s.queue[s.q_head] != ' ')
            bell_once();
        any = true;
        s.q_head = (s.q_head + 1) % QUEUE;
    }
    if (s.paste_open) {
        s.paste_drop = true;
        any = true;
    }
    flush_out();
    return any;
}

/* Waits at most ms (-1 without limit); non-zero when a byte is ready. */
int wait_input(int ms)
{
    /* A cursor-off still pending is a wish to wait without a cursor; a poll
       for type-ahead during a refresh is not a wait. */
    if (ms != 0)
        cursor_hide_now();
    flush_out();
    for (;;) {
        if (!queue_empty())
            return 1;
        int ready = os_term_wait(ms);
        if (os_term_resized())
            after_resize();
        if (ready) {
            if (!fill_queue())
                return 0;
            if (!queue_empty())
                return 1;
            continue; /* a byte that began a longer character */
        }
        if (ms >= 0)
            return 0;
    }
}

int read_key()
{
    TtyState &s = ts();
    /* Without a time limit only the end of input comes back empty: asking
       again would never end. */
    if (!wait_input(-1))
        os_term_input_ended();
    int c = s.queue[s.q_head];
    s.last_pasted = s.pasted[s.q_head];
    s.last_arrival = s.arrived[s.q_head];
    s.q_head = (s.q_head + 1) % QUEUE;
    return c;
}

/* The text that gives the terminal back, on every way out. */
std::string reset_text()
{
    const char *reset = video_text(DC_RESET);
    return modes_off() + (reset ? reset : "");
}

/* A command through the shell (text) or a program by its arguments. */
int run_command(int active, const char *text, const char *const *argv = nullptr)
{
    TtyState &s = ts();
    bool was_open = s.open && active;
    if (was_open) {
        emit_cap(reset_text().c_str());
        flush_out();
        os_term_restore();
    }
    int r = argv ? os_term_program(argv) : os_term_shell(text);
    if (was_open) {
        os_term_raw(reset_text().c_str());
        emit_cap(video_text(DC_INIT));
        emit_cap(modes_on().c_str());
        flush_out();
        s.line = s.col = -1;
        s.vector_sent = false;
        s.cursor_hidden = s.hide_pending = false;
        cells_forget();
    }
    return r;
}
} // namespace

int tty_device_driver(int operation, int value, void *data)
{
    TtyState &s = ts();
    switch (operation) {
    case DEV_OPEN:
        if (!s.prepared)
            s.prepared = os_term_setup(nullptr) == 0;
        s.mouse = os_term_cap("kmous") != nullptr;
        s.brackets = os_term_cap("BE") != nullptr;
        s.open = os_term_raw(reset_text().c_str()) == 0;
        s.line = s.col = -1;
        s.vector_sent = false;
        s.cursor_hidden = s.hide_pending = false;
        cells_forget();
        /* The video file's size is a default: the terminal's own holds,
           at start and after a command that had the terminal. */
        if (s.open && display_lines() > 0)
            take_terminal_size(false);
        return s.open ? 0 : -1;
    case DEV_CLOSE:
        flush_out();
        os_term_restore();
        s.open = false;
        return 0;
    case DEV_PUTC:
        /* Output the display did not compose: where it went is not known. */
        s.out += static_cast<char>(value);
        s.line = s.col = -1;
        cells_forget();
        return 0;
    case DEV_OUTPUT_FLUSH:
        flush_out();
        return 0;
    case DEV_READ_KEY:
    case DEV_READ_INPUT_KEY:
        return read_key();
    case DEV_WAIT_KEY: {
        int tenths = data ? *static_cast<int *>(data) : value;
        return wait_input(tenths < 0 ? -1 : tenths * TENTH_MS);
    }
    case DEV_WAIT_KEY_MS:
        return wait_input(value < 0 ? -1 : value);
    case DEV_PREPARE:
        s.prepared = os_term_setup(nullptr) == 0;
        return s.prepared ? 0 : -1;
    case DEV_CONTROL:
        return control(value, data);
    case DEV_DROP_INPUT:
        s.q_head = s.q_tail = 0;
        s.decoder = Utf8Decoder{};
        /* The rest of a paste still on its way goes too. */
        s.paste_drop = s.paste_open;
        os_term_drop_input();
        return 0;
    case DEV_PASTE:
        if (value == DEV_PASTE_DROP)
            return paste_rest_drop() ? 1 : 0;
        return s.last_pasted ? 1 : 0;
    case DEV_RUN_COMMAND:
        return run_command(value, static_cast<const char *>(data));
    case DEV_RUN_PROGRAM:
        return run_command(value, nullptr, static_cast<const char *const *>(data));
    case DEV_MOUSE:
        if (!s.prepared)
            s.prepared = os_term_setup(nullptr) == 0;
        return os_term_cap("kmous") ? 1 : 0;
    case DEV_SLEEP:
        flush_out();
        if (value > 0)
            os_term_sleep(value * 1000);
        return 0;
    default:
        return 0;
    }
}

void tty_driver_install() { term_out_state().driver = tty_device_driver; }

uint32_t tty_key_arrival() { return ts().last_arrival; }

void tty_driver_reset()
{
    TtyState &s = ts();
    s = TtyState{};
}
