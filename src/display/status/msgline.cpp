/*
 * msgline.cpp - the message section of the status line: one text chosen by
 * priority (message, wait, field status, screen status, ready, background),
 * laid out into the compose line and copied to the status-line copy, whose
 * changed columns go out at the next status-line flush.
 */
#include "msgstate.h"

#include <algorithm>
#include <cstring>

#include "dispstate.h"
#include "korv/wsrequests.h"
#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation/options.h"
#include "korv/foundation/video.h"
#include "korv/model/edits.h"
#include "winstack.h"

namespace {
enum {
    KIND_BACKGROUND = 1,
    KIND_READY = 2,
    KIND_SCREEN_STATUS = 3,
    KIND_FIELD_STATUS = 4,
    KIND_WAIT = 5,
    KIND_MESSAGE = 6,
    KIND_FLUSHED = 7,
};
enum { WAIT_ATTR = 0x8047, VC_STATUS_MASK_ENTRY = 40, BK_MAX = 255, BORROW_COMPOSE = 0x04 };
/* The wait and ready indicators; their message numbers are not known. */
const char *const WAIT_TEXT = "Working...";
const char *const READY_TEXT = "Ready";

// Feeds text_layout one byte at a time; 0 marks the end of the text. The cast to unsigned char
// keeps bytes above 0x7F from turning negative.
int next_byte(LAYOUT_CTX *ctx)
{
    auto *src = reinterpret_cast<StatusSource *>(ctx);
    if (src->at >= src->text.size())
        return 0;
    return static_cast<unsigned char>(src->text[src->at++]);
}

// Leading %B pairs are stripped and leave one pending bell, however many there are: "%B%BHi" gives
// "Hi". The answer points into the caller's text, and a %B further on is left for the layout.
const char *skip_bells(const char *text)
{
    while (text[0] == '%' && text[1] == 'B') {
        dterm().bell_pending = 1;
        text += 2;
    }
    return text;
}

/* The status text (edit 6) of an object. The edit lookup has already
   stepped over the edit's length and type bytes. */
const char *status_text(EXT_BLOCK **chain)
{
    int len = 0;
    edit_item *p = edit_find_len(chain, STATUSTEXT, &len);
    if (!p || len < 1)
        return nullptr;
    return reinterpret_cast<const char *>(p);
}

int message_section_width() { return DISPLAY_CELLS; }

/* A key label laid out at a column replaces what was recorded there. */
void key_area_add(int column, int key)
{
    auto &areas = msg_state().key_areas;
    std::erase_if(areas, [column](const STATUS_KEY_AREA &a) { return a.column == column; });
    // The insertion goes before the first smaller column, which keeps the descending order: 20
    // added to 40, 10 gives 40, 20, 10.
    auto at = std::find_if(areas.begin(), areas.end(), [column](const STATUS_KEY_AREA &a) { return a.column < column; });
    areas.insert(at, STATUS_KEY_AREA{column, key});
}

/* The areas of a span give way to one mouse area at its start. */
void key_areas_clear(int from, int to)
{
    std::erase_if(msg_state().key_areas,
                  [from, to](const STATUS_KEY_AREA &a) { return a.column >= from && a.column < to; });
    key_area_add(from, MOUS);
}
} // namespace

MsgState &msg_state()
{
    static MsgState s;
    return s;
}

const unsigned char *status_line_chars() { return dlines().status_chars; }

namespace {
void status_line_repaint()
{
    if (ws_hook_on())
        ws_request(WSR_STATUS_CHANGED, msg_state().force, nullptr);
    else
        sm_inval_span(dgeo().status_line, 0, dgeo().columns);
}
} // namespace

const char *status_line_text()
{
    static char text[DISPLAY_CELLS + 1];
    int columns = std::clamp(dgeo().columns, 0, int{DISPLAY_CELLS});
    std::memcpy(text, dlines().status_chars, static_cast<size_t>(columns));
    text[columns] = '\0';
    return text;
}

void status_line_text_set(const char *text)
{
    DISPLAY_LINES &l = dlines();
    size_t columns = static_cast<size_t>(std::clamp(dgeo().columns, 0, int{DISPLAY_CELLS}));
    size_t n = text ? strnlen(text, columns) : 0;
    std::memset(l.status_chars, ' ', columns);
    if (n)
        std::memcpy(l.status_chars, text, n);
    status_line_repaint();
}

const unsigned char *status_line_attrs() { return reinterpret_cast<const unsigned char *>(dlines().status_attrs); }

void status_line_attrs_set(const unsigned char *attrs)
{
    if (!attrs)
        return;
    std::memcpy(dlines().status_attrs, attrs, sizeof dlines().status_attrs);
    status_line_repaint();
}

int msg_state_busy() { return msg_state().busy; }

// Lays text into the compose lines from column from up to, but not including, to; the display sees
// nothing of it until status_range_flush. Null text continues the text of the previous call, empty
// text blanks the range, and other text starts afresh. The answer is the column reached with
// STL_MORE and STL_BREAK as flag bits on top, so a caller must mask them off before using it as a
// column.
int status_text_layout(const char *text, int from, int to, int attr, int key_mode)
{
    MsgState &m = msg_state();
    StatusSource &src = m.source;
    LAYOUT_CTX &c = src.ctx;
    int base = (option_value(SMSGBKATT_OPT) & 0xC700) | NORMAL_ATTR;
    DISPLAY_LINES &l = dlines();
    to = std::min(to, int{DISPLAY_CELLS});
    if (text && !*text) {
        for (int col = from; col < to; ++col) {
            l.compose_chars[col] = ' ';
            l.compose_attrs[col] = static_cast<uint32_t>(base);
        }
        return from;
    }
    int flags = LF_LINE_FEED | LF_RETURN | LF_TABS;
    if (text) {
        text = skip_bells(text);
        // The text is copied because a later call with null text reads on from src.at, when the
        // caller's buffer may be gone.
        src.text = text;
        src.at = 0;
        c = LAYOUT_CTX{};
        if (key_mode) {
            const unsigned char *p = video_entry(VC_STATUS_MASK_ENTRY);
            // The mask is stored high byte first, and a missing or zero mask lets all 16 bits
            // through. A_BLANK in it acts as a switch and not as an attribute: it turns on
            // LF_ATTR_CELLS and is taken out before the mask is used.
            int mask = p && video_entry_size(VC_STATUS_MASK_ENTRY) >= 2 ? (p[0] << 8) | p[1] : 0;
            if (mask & A_BLANK) {
                flags |= LF_ATTR_CELLS;
                mask &= ~static_cast<int>(A_BLANK);
            }
            c.attr_mask = mask ? mask : 0xFFFF;
            c.default_attr = base;
            c.attr = attr ? attr : base;
            flags |= LE_STATUS;
            if (mouse_hook_on())
                key_areas_clear(from, to);
        } else {
            int mask = static_cast<int>(dterm().supported_mask | A_ALWAYS_COMPARED | A_UNDERLN | A_BLANK);
            c.attr_mask = mask;
            c.default_attr = c.attr = attr & mask;
            flags |= LE_PLAIN;
        }
    } else {
        flags = (c.flags & ~LF_CONTINUE) | LF_CONTINUE;
    }
    c.next_char = next_byte;
    c.chars = l.compose_chars;
    c.attrs = l.compose_attrs;
    c.column = from;
    c.end = to;
    c.flags = flags;
    // The callback cell lives outside this function, so its old value is put back once text_layout
    // is done. Labels are recorded only for status-mode text with the mouse hook on.
    key_area_fn &areas = layout_key_area_cell();
    key_area_fn outer = areas;
    areas = (flags & LF_ESCAPE_MASK) == LE_STATUS && mouse_hook_on() ? key_area_add : nullptr;
    int r = text_layout(&c);
    areas = outer;
    int answer = c.column;
    if (c.pending > 0 || r != LAYOUT_DONE)
        answer |= STL_MORE;
    if (r == LAYOUT_BREAK)
        answer |= STL_BREAK;
    return answer;
}

void status_range_flush(int from, int to)
{
    MsgState &m = msg_state();
    to = std::min(to, dgeo().columns);
    if (from >= to)
        return;
    // The record of what the section shows is dropped even when the cells turn out unchanged. No
    // composed kind equals KIND_FLUSHED, so the next msg_line_compose that gets as far as its
    // comparison writes its text again.
    m.last_kind = KIND_FLUSHED;
    m.last_serial = m.last_id = 0;
    DISPLAY_LINES &l = dlines();
    size_t n = static_cast<size_t>(to - from);
    if (!ws_hook_on() && std::memcmp(l.compose_chars + from, l.status_chars + from, n) == 0 &&
        std::memcmp(l.compose_attrs + from, l.status_attrs + from, n * sizeof(uint32_t)) == 0)
        return;
    std::memcpy(l.status_chars + from, l.compose_chars + from, n);
    std::memcpy(l.status_attrs + from, l.compose_attrs + from, n * sizeof(uint32_t));
    if (ws_hook_on()) {
        ws_request(WSR_STATUS_CHANGED, m.force, nullptr);
    } else if (dgeo().separate_status) {
        sm_inval_span(dgeo().status_line, 0, dgeo().columns);
    } else {
        sm_inval_span(dgeo().status_line, from, to - from);
    }
    STATUS_KEY_AREAS list{static_cast<int32_t>(m.key_areas.size()), m.key_areas.data()};
    mouse_tell(MOUSE_OP_STATUS_AREAS, &list);
}

// Relative columns count from the start of the message section and are cut at its end: with the
// section at 10 to 29, a range of 5 to 50 becomes 15 to 30.
int msg_line_put_range(const char *text, int from, int to, int attr, int relative)
{
    if (relative) {
        int first, last;
        sb_section_columns(sb_type_index(SBS_MSGLINE), &first, &last);
        from = std::min(first + from, last + 1);
        to = std::min(first + to, last + 1);
    }
    return status_text_layout(text, from, to, attr, 0);
}

void msg_line_flush_range(int from, int to)
{
    int first, last;
    sb_section_columns(sb_type_index(SBS_MSGLINE), &first, &last);
    status_range_flush(std::min(first + from, last + 1), std::min(first + to, last + 1));
}

extern "C" void sm_msg(int column, int width, const char *text)
{
    sb_section_put(sb_type_index(SBS_MSGLINE), column, width, text);
}

// sm_msg takes no attribute, so it travels in current_attr, which sb_section_put reads.
void msg_line_put(const char *text, int attr)
{
    msg_state().current_attr = attr;
    sm_msg(0, message_section_width(), text);
}

// Chooses the one text the section should show and writes it only when kind, serial or id differs
// from the last choice. The functions that change the message, wait or background state call it
// afterwards. It does nothing while composition is off, or while the line is borrowed without
// BORROW_COMPOSE.
void msg_line_compose()
{
    MsgState &m = msg_state();
    if (!m.enabled || (m.borrow && !(m.borrow & BORROW_COMPOSE)))
        return;
    SCREEN_REC *s = stack_top();
    bool design = s && (s->flags & SF_DESIGN);
    const char *text = "";
    int attr = 0, kind = KIND_BACKGROUND, serial = 0, id = 0;
    const char *field_text = nullptr;
    if (s && s->cur_field && !design)
        field_text = status_text(&s->cur_field->widget->h.extensions);
    const char *screen_text = s && !design ? status_text(&s->h.extensions) : nullptr;
    // The counter serves as the serial, so setting the same text again still counts as new.
    if (m.has_message) {
        text = m.message.c_str(), attr = m.message_attr, kind = KIND_MESSAGE, serial = m.message_counter;
        if (!s || s->screen_id != m.message_screen)
            m.force = 1;
    } else if ((m.wait_state < 0 || m.busy) && !m.platform_wait && !ws_hook_on()) {
        text = WAIT_TEXT, attr = WAIT_ATTR, kind = KIND_WAIT;
    } else if (field_text) {
        text = field_text, attr = option_value(STEXTATT_OPT), kind = KIND_FIELD_STATUS;
        serial = s->screen_id, id = s->cur_field->field_no;
    } else if (screen_text) {
        text = screen_text, attr = option_value(STEXTATT_OPT), kind = KIND_SCREEN_STATUS, serial = s->screen_id;
    } else if (m.wait_state > 0 && !m.wait_kept && !ws_hook_on()) {
        text = READY_TEXT, attr = NORMAL_ATTR, kind = KIND_READY;
    } else {
        text = dlines().bk_status, attr = m.bk_attr, kind = KIND_BACKGROUND, serial = m.bk_counter;
        m.force = 1;
    }
    if (kind == m.last_kind && serial == m.last_serial && id == m.last_id) {
        m.force = 0;
        return;
    }
    m.current_attr = attr;
    sm_msg(0, message_section_width(), text);
    // sm_msg ends in status_range_flush, which resets these three fields; they must be set after
    // it, or the next call would write the same text again. force is cleared last because the
    // flush reads it.
    m.last_kind = kind, m.last_serial = serial, m.last_id = id;
    m.force = 0;
}

// No kind is -1, so the comparison in msg_line_compose fails and the text is written even if
// unchanged.
void msg_line_refresh()
{
    MsgState &m = msg_state();
    m.last_kind = m.last_serial = m.last_id = -1;
    msg_line_compose();
}

int msg_line_enable(int on)
{
    int old = msg_state().enabled;
    msg_state().enabled = on;
    return old;
}

const char *msg_line_get(int *attr)
{
    MsgState &m = msg_state();
    if (attr)
        *attr = m.message_attr;
    return m.has_message ? m.message.c_str() : nullptr;
}

extern "C" void sm_d_msg_line(const char *text, int attr)
{
    if (!display_is_active())
        return;
    MsgState &m = msg_state();
    ++m.message_counter;
    SCREEN_REC *s = stack_top();
    m.message_screen = s ? s->screen_id : 0;
    m.has_message = false;
    m.message.clear();
    const char *rest = skip_bells(text ? text : "");
    m.message = rest;
    m.message_attr = attr;
    m.has_message = true;
    msg_line_compose();
    // An empty message, also one made of bells alone, was composed first and so blanks the
    // section; dropping it lets the second composition show the next text in priority.
    if (m.message.empty()) {
        m.has_message = false;
        msg_line_compose();
    }
}

extern "C" void sm_setbkstat(const char *text, int attr)
{
    MsgState &m = msg_state();
    ++m.bk_counter;
    // At most 255 bytes are kept; strncpy adds no terminator to text that long, so the last byte
    // is set by hand.
    std::strncpy(dlines().bk_status, text ? text : "", BK_MAX);
    dlines().bk_status[BK_MAX] = '\0';
    m.bk_attr = attr;
    msg_line_compose();
}

int bk_status_attr() { return msg_state().bk_attr; }

const char *bk_status_text() { return dlines().bk_status; }

extern "C" void sm_setstatus(int on)
{
    msg_state().wait_state = on ? -1 : 0;
    msg_line_compose();
    if (on)
        sm_m_flush();
}

// Answers the state before this call; an unknown state changes nothing. State 2 is not remembered,
// so the call after it still answers the state set before it.
extern "C" int sm_delay_cursor(int state)
{
    MsgState &m = msg_state();
    int previous = m.last_delay_state;
    int passed = state;
    switch (state) {
    case 0:
    case 1:
        m.busy = state == 1;
        // States 0 and 1 end a kept wait. The flags are cleared first so that the composition in
        // sm_setstatus sees them off, and the wait indicator stays on only if it was on before
        // state 4.
        if (m.wait_kept) {
            m.platform_wait = m.wait_kept = 0;
            sm_setstatus(m.wait_kept_saved < 0);
        }
        break;
    case 2:
        if (!ws_hook_on()) {
            m.busy = 1;
            msg_line_compose();
            sm_m_flush();
        }
        break;
    case 4:
        // A second state 4 in a row must not save the wait state that the first one set.
        if (!m.wait_kept)
            m.wait_kept_saved = m.wait_state;
        m.wait_kept = 1;
        if (ws_hook_on()) {
            m.platform_wait = 1;
            m.wait_state = -1;
        } else {
            sm_setstatus(1);
        }
        passed = 2;
        break;
    default:
        return previous;
    }
    if (state != 2)
        m.last_delay_state = state;
    if (ws_hook_on())
        ws_request(WSR_DELAY_CURSOR, passed, nullptr);
    return previous;
}

void status_reset()
{
    msg_state() = MsgState{};
    status_bar_reset();
    cursor_vis_reset();
}
