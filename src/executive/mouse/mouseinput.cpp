/*
 * mouseinput.cpp - the mouse driver started from the driver list, its
 * reports turned into the mouse state, and MOUS and MDBL keys told apart
 * by the interval between presses as the reports stamp them.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "korv/display.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/executive/dragsel.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/executive/menus.h"
#include "korv/executive/mouse.h"
#include "korv/foundation/fcells.h"
#include "korv/wsrequests.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/keyfile.h"
#include "korv/foundation/osfile.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation/video.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "mousestate.h"

namespace {
enum { DOUBLE_CLICK_MS = 250, WORD_MAX = 99, LEAD_IN_MAX = 16 };
const char HELP_MODE_TEXT[] = "HELP mode";
enum { HELP_MODE_ATTR = 7 };
/* The pointer cell in character mode: its own character kept, no bits
   cleared, reverse video flipped. */
enum : uint32_t { POINTER_CHAR = 0, POINTER_CLEAR = 0, POINTER_TOGGLE = 16 };
enum { SOFT_KEY_FIRST = 24837, SOFT_KEY_STEP = 256, SOFT_LABELS = 8, SOFT_WIDTH = 8 };
enum { ACT_NOT_MOUSE = 3 };
/* Keys that pass the translation untouched. */
enum { PASS_FIRST = 4128, PASS_LAST = 4159 };
const char DEFAULT_SELECTION[] = "PI";

MouseLayer &st() { return mouse_layer(); }

/* The driver chosen by the first word of the selection text. */
const FNC_ENTRY *driver_find(const std::string &word)
{
    int count = 0;
    FNC_ENTRY *rows = install_list(LIST_MOUSE, &count);
    for (int i = 0; rows && i < count; ++i) {
        const char *name = rows[i].name;
        if (!rows[i].func)
            continue;
        // A row without a name matches whatever word is asked for, so its place in the list
        // matters: named rows after it are not reached. An empty word can match only such a row.
        if (!name || !*name || (!word.empty() && word == name))
            return &rows[i];
    }
    return nullptr;
}

/* The reports' lead-ins translate to MOUS. */
void lead_in_table(const char *lead_ins)
{
    KEY_LIST *l = key_list_new();
    if (!l)
        return;
    l->name = sm_strdup("mouse");
    int n = 0;
    // The lead-ins are NUL-terminated strings laid end to end and closed by an empty one; at most
    // four are counted, and the fill loop below stops at the same count.
    for (const char *p = lead_ins; *p && n < 4; p += std::strlen(p) + 1)
        ++n;
    l->trans = static_cast<KEY_TRANS *>(sm_fmalloc(sizeof(KEY_TRANS) * static_cast<size_t>(std::max(n, 1))));
    if (!l->trans)
        return;
    for (const char *p = lead_ins; *p && l->count < n; p += std::strlen(p) + 1) {
        KEY_TRANS &t = l->trans[l->count++];
        std::memset(&t, 0, sizeof t);
        std::memcpy(t.sequence, p, std::min<size_t>(std::strlen(p), KEY_SEQ_MAX));
        t.key = MOUS;
    }
}

// A size of zero or less counts as one, so later divisions and halvings have a usable value.
int usable_lines() { return std::max(video_geometry().usable_lines, 1); }
int usable_columns() { return std::max(video_geometry().columns, 1); }


/* The engine paints the pointer in character mode when the driver does not. */
bool pointer_painted() { return !(st().caps & MC_POINTER) && !foundation_cells().ws_hook; }

// Redraws one cell and then puts the cursor back. When the pointer moves, the new position must be
// published first, because MH_PAINT_CELL draws the mark from it; otherwise the old cell would be
// marked again.
void pointer_cell_repaint(int line, int column)
{
    sm_inval_span(line, column, 1);
    sm_line_refresh(line);
    cursor_place_current();
}

/* Help mode says so on the message line and gives back what stood there. */
void help_message(bool on)
{
    MouseLayer &m = st();
    m.help = on;
    if (on) {
        int attr = HELP_MODE_ATTR;
        const char *text = msg_line_get(&attr);
        // With no message standing, an empty text is saved, so leaving help mode clears the line.
        m.saved_message = text ? text : "";
        m.saved_attr = attr;
        sm_d_msg_line(HELP_MODE_TEXT, HELP_MODE_ATTR);
    } else {
        sm_d_msg_line(m.saved_message.c_str(), m.saved_attr);
        m.saved_message.clear();
        m.saved_message.shrink_to_fit();
    }
    sm_flush();
}

// Answers whether this press completes a double click; if not, it records the press as a new first
// one. The second press must hit the same cell less than DOUBLE_CLICK_MS after the first: presses
// at 1000 and 1249 pair, 1000 and 1250 do not. The subtraction is unsigned, so a clock that wraps
// still works: 4294967200 followed by 100 gives 196.
bool double_click(int line, int column, uint32_t time)
{
    MouseLayer &m = st();
    const MOUSE_STATE &p = m.published;
    if (m.down[1] || m.down[2] || p.modifiers[0] || p.modifiers[1] || p.modifiers[2])
        return false;
    // Quick presses on arrows and bars stay single, so each can scroll or shift. The test is a
    // range, so it depends on the order in which the hit kinds are declared.
    if (m.hit >= HIT_ARROW_UP && m.hit <= HIT_SHIFT_BAR)
        return false;
    if (!(m.pressed[0] || m.pressed[1]))
        return false;
    if (m.click_state == CLICK_FIRST && line == m.click_line && column == m.click_column &&
        time - m.click_time < DOUBLE_CLICK_MS)
        return true;
    m.click_time = time;
    m.click_line = line;
    m.click_column = column;
    m.click_state = CLICK_FIRST;
    return false;
}

SCREEN_REC *screen_at(int line, int column)
{
    for (SCREEN_REC *s = model().current_screen; s; s = s->below) {
        int top = s->origin_line + (s->vp_top == 255 ? 0 : s->vp_top);
        int bottom = s->origin_line + (s->vp_bottom == 255 ? s->lines - 1 : s->vp_bottom);
        int left = s->origin_column + (s->vp_left == 255 ? 0 : s->vp_left);
        int right = s->origin_column + (s->vp_right == 255 ? s->columns - 1 : s->vp_right);
        if (line >= top && line <= bottom && column >= left && column <= right)
            return s;
    }
    return nullptr;
}

/* Lines a wheel notch scrolls an array showing this many rows: three when
   it shows four or more, fewer on the smallest. */
int wheel_lines(int rows) { return rows >= 4 ? 3 : (rows == 3 ? 2 : 1); }

/* Wheel notches scroll the array under the mouse on the current screen. */
void wheel_scroll(int notches)
{
    MouseLayer &m = st();
    SCREEN_REC *s = model().current_screen;
    const MOUSE_STATE &p = m.published;
    // The current screen must be the uppermost one at the mouse; a wheel turned over another
    // window does nothing.
    if (!s || screen_at(p.line, p.column) != s)
        return;
    int kind = HIT_NONE;
    FIELD_REC *e = mouse_hit_test(s, p.line - s->origin_line, p.column - s->origin_column, &kind);
    if (!e || !widget_array(e->widget))
        return;
    // The sign of the notches gives the direction. Two notches over an array showing five rows
    // scroll by 6, over three rows by 4.
    sm_rscroll(e->widget->elements[0].field_no, notches * wheel_lines(e->widget->elem_count));
}

// Turns a key just read into the key to be handled; 0 means it was used up here. A mouse key first
// takes the driver's report, then becomes MOUS, MDBL, a status area's key or a soft key according
// to what lies under the pointer.
int translate(int key)
{
    MouseLayer &m = st();
    // This test comes before the help check, so these keys neither end help mode nor break a
    // double click in progress.
    if (key >= PASS_FIRST && key <= PASS_LAST)
        return key;
    if (key != MOUS && key != MDBL) {
        // Another key in help mode ends the mode and is swallowed. Outside help mode, a key typed
        // between two presses makes the next press a first one again, while CLICK_DOUBLE is kept
        // until the button is let go.
        if (m.help) {
            help_mode_set(0);
            return 0;
        }
        if (m.click_state != CLICK_DOUBLE)
            m.click_state = CLICK_IDLE;
        return key;
    }
    // MDBL was sent with button 0 marked as up although it was still held. It is marked down again
    // before the report is taken, so that letting go reads as a release and holding on does not
    // read as a new press.
    bool was_double = m.click_state == CLICK_DOUBLE;
    if (was_double)
        m.down[0] = true;
    bool changed = report_take();
    // The wheel is taken after the report, so wheel_scroll works from the new position. Clearing
    // changed keeps a wheel turn from also giving a MOUS key.
    if (int notches = tty_mouse_wheel_take()) {
        wheel_scroll(notches);
        changed = false;
    }
    if (!changed) {
        if (was_double)
            m.down[0] = false;
        buttons_publish();
        return 0;
    }
    // The rest of a double click gives no keys: reports are swallowed until the release, which
    // returns the click state to idle.
    if (was_double) {
        if (!m.down[0])
            m.click_state = CLICK_IDLE;
        buttons_publish();
        return 0;
    }
    MOUSE_STATE &p = m.published;
    int line = p.line, column = p.column;
    // A driver that names the screen itself has its answer kept; otherwise the screen is found
    // from the position.
    if (!(m.caps & MC_SCREEN))
        p.screen = screen_at(line, column);
    if (p.screen) {
        int kind = HIT_NONE;
        if (!(m.caps & MC_ELEMENT))
            p.element = mouse_hit_test(p.screen, line - p.screen->origin_line, column - p.screen->origin_column, &kind);
        else
            kind = HIT_DATA; /* a driver's arrows and bars are its own controls: it names only the data */
        m.hit = p.element ? kind : HIT_NONE;
        if (double_click(line, column, static_cast<uint32_t>(p.time))) {
            m.click_state = CLICK_DOUBLE;
            // The handler of MDBL must not see a held button, so the button is cleared and
            // published before the key is returned.
            m.down[0] = m.pressed[0] = false;
            buttons_publish();
            return MDBL;
        }
        return MOUS;
    }
    m.hit = HIT_NONE;
    const VIDEO_GEOMETRY &g = video_geometry();
    bool press = m.pressed[0] || m.pressed[1];
    // Lines count from 0, so usable_lines is the first line below the screen area.
    if (line == g.usable_lines && !m.areas.empty()) {
        if (!press)
            return MOUS;
        // The first area starting at or left of the mouse wins, so the order of the list decides:
        // with starts 40, 20 and 0, column 25 gives the key of the area at 20.
        for (const auto &[start, area_key] : m.areas)
            if (start <= column)
                return area_key;
        return MOUS;
    }
    if (line > g.usable_lines && g.lines > g.usable_lines + 1)
        return press ? mouse_soft_key(column, usable_columns(), SOFT_LABELS, SOFT_WIDTH) : MOUS;
    return MOUS;
}
} // namespace

// The one mouse state, built on first use and shared by the input and action code.
MouseLayer &mouse_layer()
{
    static MouseLayer m;
    return m;
}

// Answers -1 without calling when no driver is running, so running must be set before MD_START is
// sent and cleared only after MD_END.
int driver_call(int operation, void *data)
{
    MouseLayer &m = st();
    if (!m.running || !m.driver.func)
        return -1;
    return reinterpret_cast<mouse_driver_fn>(m.driver.func)(operation, data);
}

// Copies the button flags into the published state, which mouse_state hands out. Call it after
// changing down, pressed or released, or readers keep seeing the old buttons. The flags lie three
// to a button, so released[1] is bytes[5] and goes to buttons[4].
void buttons_publish()
{
    MouseLayer &m = st();
    uint8_t bytes[9];
    for (int b = 0; b < BUTTONS; ++b) {
        bytes[b * 3] = m.down[b];
        bytes[b * 3 + 1] = m.pressed[b];
        bytes[b * 3 + 2] = m.released[b];
    }
    m.published.first_button = bytes[0];
    for (int k = 1; k < 9; ++k)
        m.published.buttons[k - 1] = bytes[k];
}

// Takes one report from the driver, publishes it and tells whether the buttons changed. Moving
// with no button held updates the position but answers false, so it gives no key.
bool report_take()
{
    MouseLayer &m = st();
    MOUSE_REPORT &r = m.raw;
    // These are cleared because a driver need not fill them. Position and buttons keep their last
    // values if the driver leaves them alone.
    r.screen = nullptr;
    r.element = nullptr;
    std::memset(r.modifiers, 0, sizeof r.modifiers);
    r.time = 0;
    driver_call(MD_REPORT, &r);
    /* In character mode the position stays on the display. */
    const VIDEO_GEOMETRY &g = video_geometry();
    if (g.lines > 0 && g.columns > 0) {
        r.vertical = std::clamp(r.vertical, 0, g.lines * m.units_line - 1);
        r.horizontal = std::clamp(r.horizontal, 0, g.columns * m.units_column - 1);
    }
    MOUSE_STATE &p = m.published;
    int line = r.vertical / m.units_line, column = r.horizontal / m.units_column;
    int occurrence = r.element ? r.element->field_no : 0;
    // A change of element counts as movement even within one cell, so a drag is followed when the
    // driver names elements.
    bool moved = line != p.line || column != p.column || occurrence != m.last_occurrence;
    if (moved)
        m.last_occurrence = occurrence;
    if (moved && pointer_painted() && m.pointer == POINTER_SHOWN) {
        // The new position is published between saving the old one and repainting, so the first
        // repaint removes the mark and the second draws it.
        int old_line = p.line, old_column = p.column;
        p.line = line;
        p.column = column;
        pointer_cell_repaint(old_line, old_column);
        pointer_cell_repaint(line, column);
    }
    bool changed = false;
    for (int b = 0; b < BUTTONS; ++b) {
        // While a bar is dragged with button 0, the other buttons are left as they were.
        if (m.drag && b > 0 && m.down[0])
            break;
        bool now = r.buttons[b] != 0;
        // Pressed and released each last for one report. A press sets down and pressed; the next
        // report with the button held clears pressed and counts as a change. After that a held
        // button counts only when the mouse moves. A release sets released, and the following
        // report clears it, again as a change.
        if (m.down[b] && !now) {
            m.down[b] = m.pressed[b] = false;
            m.released[b] = true;
            changed = true;
        } else if (m.down[b] && now) {
            if (m.pressed[b] || moved) {
                m.pressed[b] = false;
                changed = true;
            }
        } else if (!m.down[b] && now) {
            m.down[b] = m.pressed[b] = true;
            m.released[b] = false;
            changed = true;
            if (ws_hook_fn ws = foundation_cells().ws_hook)
                ws(WSR_PRESS_FIELD, r.element ? r.element->field_no : 0, nullptr);
        } else if (m.released[b]) {
            m.released[b] = false;
            changed = true;
        }
    }
    p.line = line;
    p.column = column;
    // These are null unless the driver named them; translate then fills them in from the position.
    p.screen = r.screen;
    p.element = r.element;
    std::memcpy(p.modifiers, r.modifiers, sizeof p.modifiers);
    /* Reports without a stamp are stamped on arrival. */
    p.time = r.time ? r.time : tick_count();
    buttons_publish();
    return changed;
}

// Finds the driver, starts it, asks what it can do and centres the pointer. A second call while
// running returns 0 and changes nothing. Without a matching driver it answers -1, and a failed
// start returns the driver's own code.
extern "C" int sm_mouse_init(void)
{
    MouseLayer &m = st();
    if (m.running)
        return 0;
    // The text up to the first blank picks the driver and the rest is its start argument. This
    // text has no blank, so the driver is started with null.
    std::string selection = DEFAULT_SELECTION;
    size_t end = selection.find(' ');
    std::string word = selection.substr(0, std::min<size_t>(end, WORD_MAX));
    std::string rest = end == std::string::npos ? "" : selection.substr(selection.find_first_not_of(' ', end));
    const FNC_ENTRY *row = driver_find(word);
    if (!row)
        return -1;
    m.driver = *row;
    // Set before the start call because driver_call refuses otherwise, and taken back if the start
    // fails.
    m.running = true;
    int r = driver_call(MD_START, rest.empty() ? nullptr : rest.data());
    if (r != 0) {
        m.running = false;
        m.driver = FNC_ENTRY{};
        return r;
    }
    m.caps = driver_call(MD_CAPABILITIES, nullptr);
    if (m.caps < 0)
        m.caps = 0;
    if (m.caps & MC_IN_KEYS) {
        char lead_ins[LEAD_IN_MAX] = {};
        driver_call(MD_LEAD_IN, lead_ins);
        // Two closing NULs make sure that walking the strings ends inside the buffer, even when
        // the driver fills it.
        lead_ins[LEAD_IN_MAX - 1] = lead_ins[LEAD_IN_MAX - 2] = '\0';
        if (*lead_ins)
            lead_in_table(lead_ins);
    }
    m.published.line = usable_lines() / 2;
    m.published.column = usable_columns() / 2;
    m.raw.vertical = m.published.line * m.units_line;
    m.raw.horizontal = m.published.column * m.units_column;
    m.pointer = POINTER_SHOWN;
    if (pointer_painted())
        sm_inval_span(m.published.line, m.published.column, 1);
    m.suspended = false;
    return 0;
}

extern "C" int sm_mouse_divisors(int units_per_line, int units_per_column)
{
    if (units_per_line < 1 || units_per_column < 1)
        return -1;
    MouseLayer &m = st();
    m.units_line = units_per_line;
    m.units_column = units_per_column;
    m.raw.vertical = m.published.line * units_per_line;
    m.raw.horizontal = m.published.column * units_per_column;
    return 0;
}

int help_mode_set(int on)
{
    MouseLayer &m = st();
    // Returning early here matters when the mode is already on: saving the message again would
    // store the help text in place of the user's message.
    if (m.help == (on != 0))
        return m.help;
    help_message(on != 0);
    // With a platform hook, the result is the hook's answer and not the mode.
    if (ws_hook_fn ws = foundation_cells().ws_hook)
        return ws(WSR_HELP_CURSOR, m.help ? 1 : 0, nullptr);
    return m.help;
}

int help_mode_get() { return st().help; }

extern "C" int sm_set_help(void) { return help_mode_set(1); }

// Gives the key of the soft label under a column, or MOUS for a gap between labels or unusable
// sizes.
int mouse_soft_key(int column, int columns, int labels, int width)
{
    if (labels <= 0 || width <= 0 || column < 0)
        return MOUS;
    if (columns == 80 && labels == 8 && width == 8) {
        // Each label is taken as eight columns and a blank, and n counts from 1 so that multiples
        // of 9 are the blanks. Column 10 gives n = 11 and the second key, 25093; column 44 gives n
        // = 37 and the fifth, 25861.
        int n = column < 36 ? column + 1 : column - 7;
        if (n % 9 == 0)
            return MOUS;
        return SOFT_KEY_FIRST + SOFT_KEY_STEP * (n / 9);
    }
    // Other layouts use equal cells, at least one column wider than a label. With 132 columns, 8
    // labels and width 8 a cell is 16 wide: column 35 is the third label's key, 25349, and column
    // 40 is a gap.
    int cell = std::max(columns / labels, width + 1);
    if (column % cell >= width)
        return MOUS;
    return SOFT_KEY_FIRST + SOFT_KEY_STEP * (column / cell);
}

// The entry point for the other layers. Start, end, suspend and resume are handled first, because
// they must work while the mouse is off; the remaining operations do little or nothing when it is
// stopped or suspended.
int mouse_hook(int operation, void *data)
{
    MouseLayer &m = st();
    switch (operation) {
    case MH_START: return sm_mouse_init();
    case MH_END:
        // The driver is told before running is cleared, since driver_call would not reach it
        // afterwards.
        driver_call(MD_END, nullptr);
        m.running = false;
        m.driver = FNC_ENTRY{};
        return 0;
    case MH_SUSPEND:
        // The flag keeps suspend and resume paired: repeating either one does not reach the driver
        // again.
        if (m.running && !m.suspended) {
            driver_call(MD_SUSPEND, nullptr);
            m.suspended = true;
        }
        return 0;
    case MH_RESUME:
        if (m.running && m.suspended) {
            driver_call(MD_RESUME, nullptr);
            m.suspended = false;
        }
        return 0;
    default: break;
    }
    bool off = !m.running || m.suspended;
    switch (operation) {
    case MH_POLL: {
        if (off)
            return -1;
        int r = driver_call(MD_POLL, data);
        // A mouse event found by polling is remembered, and the next MH_READ hands it out as MOUS
        // without asking the driver.
        if (r == MOUS) {
            m.pending = true;
            return 1;
        }
        return r;
    }
    case MH_READ:
        if (off)
            return -1;
        if (m.pending) {
            m.pending = false;
            return MOUS;
        }
        return driver_call(MD_READ, nullptr);
    case MH_TRANSLATE: {
        int *key = static_cast<int *>(data);
        if (!key)
            return 0;
        // While the mouse is off, keys go through unchanged.
        return off ? *key : translate(*key);
    }
    case MH_ACT: return off ? ACT_NOT_MOUSE : mouse_key_action(static_cast<KEY_EVENT *>(data));
    case MH_AREAS: {
        // The new list replaces the old one, and null data just empties it. The order given is
        // kept, as translate takes the first area that fits.
        m.areas.clear();
        if (auto *list = static_cast<const STATUS_KEY_AREAS *>(data))
            for (int i = 0; i < list->count; ++i)
                m.areas.emplace_back(list->areas[i].column, list->areas[i].key);
        return 0;
    }
    case MH_SHOW:
    case MH_RESHOW:
        if (off || m.pointer == POINTER_SHOWN)
            return 0;
        // After a rectangle was written the pointer is undecided, and the driver gets MD_RESHOW in
        // place of MD_SHOW.
        if (m.pointer == POINTER_UNDECIDED)
            driver_call(MD_RESHOW, nullptr);
        else if (m.caps & MC_POINTER)
            driver_call(MD_SHOW, nullptr);
        m.pointer = POINTER_SHOWN;
        if (pointer_painted())
            pointer_cell_repaint(m.published.line, m.published.column);
        return 0;
    case MH_HIDE:
        if (off)
            return 0;
        if (pointer_painted()) {
            // The state changes before the cell is marked for redrawing, so the redraw leaves the
            // pointer out.
            m.pointer = POINTER_HIDDEN;
            sm_inval_span(m.published.line, m.published.column, 1);
            return 0;
        }
        if (m.pointer == POINTER_SHOWN)
            driver_call(MD_HIDE, nullptr);
        m.pointer = POINTER_HIDDEN;
        return 0;
    case MH_RECT_WRITE:
        if (!off && (m.caps & MC_POINTER) && m.pointer == POINTER_SHOWN && data) {
            const int *r = static_cast<const int *>(data);
            int units[4] = {r[0] * m.units_line, r[1] * m.units_column, (r[2] + 1) * m.units_line - 1,
                            (r[3] + 1) * m.units_column - 1};
            driver_call(MD_RECT_WRITE, units);
            m.pointer = POINTER_UNDECIDED;
        }
        return 0;
    case MH_PAINT_CELL:
        // The data points to the number of the line being composed; the mark is added only on the
        // pointer's line.
        if (!off && pointer_painted() && m.pointer == POINTER_SHOWN && data &&
            *static_cast<const int *>(data) == m.published.line)
            display_compose_cell_mark(m.published.column, POINTER_CHAR, POINTER_CLEAR, POINTER_TOGGLE);
        return 0;
    case MH_RESET:
        if (off)
            return 0;
        driver_call(MD_RESET, nullptr);
        m.click_state = CLICK_IDLE;
        for (int b = 0; b < BUTTONS; ++b) {
            m.down[b] = m.pressed[b] = m.released[b] = false;
            // The raw buttons are cleared too, because they persist from one report to the next
            // and would otherwise read as a new press if the driver left them unset.
            m.raw.buttons[b] = 0;
        }
        buttons_publish();
        help_mode_set(0);
        return 0;
    default: return 0;
    }
}

// For callers holding a plain key value: the value is passed by address to translate and poll, and
// other operations get null data.
int mouse_key_hook(int operation, int value)
{
    switch (operation) {
    case MH_TRANSLATE: return mouse_hook(operation, &value);
    case MH_POLL: return mouse_hook(operation, &value);
    default: return mouse_hook(operation, nullptr);
    }
}

// Null when no driver runs, so callers must test for it. The pointer leads to the live state,
// which changes with the next report.
const MOUSE_STATE *mouse_state() { return st().running ? &st().published : nullptr; }

// Elements are compared, not widgets, so a click on another occurrence of the same array does not
// count.
int mouse_click_current()
{
    const MouseLayer &m = st();
    SCREEN_REC *s = model().current_screen;
    return m.running && s && s->cur_field && m.published.screen == s && m.published.element == s->cur_field;
}

// True only for the report in which button 2 went down, as pressed is cleared by the next one.
int mouse_popup_pending()
{
    const MouseLayer &m = st();
    SCREEN_REC *s = model().current_screen;
    return m.running && m.pressed[1] && s && m.published.screen == s;
}

// Needs a published screen, which mouse_popup_pending has checked when it answers true: with no
// element under the mouse, the screen's current field is used.
void mouse_popup_record()
{
    const MOUSE_STATE &p = st().published;
    SCREEN_REC *s = p.screen;
    /* The click of button 2 makes the element under it current first. */
    menu_popup_record(s, p.line, p.column, p.element ? p.element : s->cur_field);
}

int mouse_hit_kind() { return st().hit; }

// Puts the whole layer back to its initial values, driver entry, units and areas included, and
// forgets a drag selection. Nothing is sent to the driver; MH_END does that.
void mouse_reset()
{
    MouseLayer &m = st();
    m = MouseLayer{};
    drag_selection_reset();
}
