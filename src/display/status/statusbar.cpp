/*
 * statusbar.cpp - the sections of the status line: sections left of the
 * message section are laid out from the left, those after it from the
 * right, and the message section takes what is between. Layouts can be
 * pushed and popped.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dispstate.h"
#include "korv/wsrequests.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/smmem.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "msgstate.h"
#include "winstack.h"

namespace {
enum { SECTIONS_MAX = 255, FIXED_WIDTH = 3, WS_WIDTH = 255 };
const char *const TIME_FORMAT = "y%h:%0M%p";
const char *const ELAPSED_FORMAT = "n%0h:%0M:%0s";

struct SB_SECTION {
    int width;          /* columns; -1 takes what is left */
    int type;           /* SBS_ */
    std::string text;   /* last text written from its first column */
    std::string format; /* time sections */
    int last_column;    /* recomputed with the layout */
    long start_time;    /* elapsed-time section: seconds at insertion */
};

// recompute must run after the sections or the width change, as type_index and the last columns
// are derived from them.
struct SB_LAYOUT {
    std::vector<SB_SECTION> sections;
    int type_index[SBS_TYPES]; /* section of each once-only type, -1 absent */
    int width;                 /* columns of the bar */
};

// Owns the layouts: current and pushed hold plain pointers, which sm_sb_pop and status_bar_reset
// delete.
struct StatusBarState {
    SB_LAYOUT *current = nullptr;    /* the layout shown */
    std::vector<SB_LAYOUT *> pushed; /* layouts saved by sm_sb_push */
    StatusClockCells clock;          /* where the time sections read the time */
};

StatusBarState &sb()
{
    static StatusBarState s;
    return s;
}

bool once_only(int type) { return type == SBS_MSGLINE || type >= SBS_OVERLAY; }

int layout_width() { return ws_hook_on() ? WS_WIDTH : std::max(display_columns() - 1, 0); }

// Left sections take their widths from column 0, right ones theirs from the end, and the message
// section stops where the right ones begin. With width 79 and sections of 10, message and 8, the
// last columns are 9, 70 and 78, so the message gets 10 to 70. Without a message section the whole
// bar is laid out from the left.
void recompute(SB_LAYOUT &l)
{
    std::fill(std::begin(l.type_index), std::end(l.type_index), -1);
    int count = static_cast<int>(l.sections.size());
    int msg = 0;
    while (msg < count && l.sections[msg].type != SBS_MSGLINE)
        ++msg;
    int next = 0;
    for (int i = 0; i < msg; ++i) {
        SB_SECTION &s = l.sections[i];
        l.type_index[s.type] = i;
        s.last_column = std::min(next + s.width - 1, l.width - 1);
        next = s.last_column + 1;
    }
    int a = l.width - 1;
    for (int i = count - 1; i >= msg; --i) {
        SB_SECTION &s = l.sections[i];
        l.type_index[s.type] = i;
        // Once the right sections run into the left ones, a section ends at the column before
        // next, which leaves it empty.
        s.last_column = a < next ? std::max(next - 1, 0) : a;
        a -= s.width;
    }
    if (ws_hook_on())
        ws_request(WSR_STATUS_PANES, 0, &l);
}

// Stores the text only; the caller must follow with redisplay or sb_section_put to show it.
void overlay_text(SB_LAYOUT &l)
{
    int i = l.type_index[SBS_OVERLAY];
    if (i < 0)
        return;
    l.sections[i].text = sm_inquire(I_INSMODE) ? "" : "OVR";
}

void redisplay()
{
    SB_LAYOUT *l = sb().current;
    if (!l)
        return;
    // The blanks go out first so that columns which no section covers, or which hold text of the
    // former layout, are cleared.
    status_text_layout("", 0, l->width, 0, 0);
    status_range_flush(0, l->width);
    for (size_t i = 0; i < l->sections.size(); ++i) {
        // sb_section_put assigns the section's text from its argument, so it gets a copy and not a
        // pointer into that same string.
        std::string t = l->sections[i].text;
        sb_section_put(static_cast<int>(i), 0, DISPLAY_CELLS, t.c_str());
    }
}

/* Timer entry "s": one second, flag bytes 0, 0, 1, 0. */
enum { TIMER_ONE_SECOND = 1, SECONDS_PER_DAY = 86400, TM_UNSET = -2, TM_YEAR_UNSET = -2000 };
char timer_name[] = "s";

int timer_tick(int)
{
    sb_time_sections_refresh();
    return 0;
}

// The timer list is searched for the function first, so further time sections share one entry.
void timer_start()
{
    int count = 0;
    FNC_ENTRY *rows = install_list(LIST_TIMER, &count);
    for (int i = 0; rows && i < count; ++i)
        if (rows[i].func == reinterpret_cast<sm_func_t>(timer_tick))
            return;
    FNC_ENTRY row{timer_name, reinterpret_cast<sm_func_t>(timer_tick), 0, 0, TIMER_ONE_SECOND, 0};
    int one = 1;
    sm_install(LIST_TIMER, &row, &one);
}

std::string formatted(const TM_FIELDS &tm, const char *format)
{
    auto format_fn = display_cells().time_format;
    const char *text = format_fn ? format_fn(&tm, format) : nullptr;
    return text ? text : "";
}

std::string clock_text(const std::string &format)
{
    OS_LOCAL_TIME now{};
    auto local = sb().clock.local_time;
    if (!local || local(&now) != 0)
        return "";
    TM_FIELDS tm{now.second, now.minute, now.hour, now.day, now.month, now.year, now.weekday, now.yearday, now.dst};
    return formatted(tm, format.c_str());
}

int64_t now_seconds()
{
    auto now = sb().clock.now_seconds;
    return now ? now() : 0;
}

/* Days go in the day-of-month field; the date fields are not given. */
std::string elapsed_text(const SB_SECTION &s)
{
    // A clock set back to before the start counts as 0 and not as negative time. 93784 seconds
    // give day 1, 02:03:04.
    int64_t d = std::max<int64_t>(now_seconds() - s.start_time, 0);
    TM_FIELDS tm{};
    tm.tm_sec = static_cast<int>(d % 60);
    tm.tm_min = static_cast<int>(d / 60 % 60);
    tm.tm_hour = static_cast<int>(d / 3600 % 24);
    tm.tm_mday = static_cast<int>(d / SECONDS_PER_DAY);
    tm.tm_mon = tm.tm_wday = tm.tm_yday = TM_UNSET;
    tm.tm_year = TM_YEAR_UNSET;
    return formatted(tm, s.format.c_str());
}

// A fresh layout has the message section alone, at full width. The caller takes ownership.
SB_LAYOUT *layout_new()
{
    auto *l = new SB_LAYOUT{};
    l->width = layout_width();
    SB_SECTION msg{-1, SBS_MSGLINE, "", "", 0, 0};
    l->sections.push_back(msg);
    recompute(*l);
    return l;
}
} // namespace

// An answer of -1 can be passed straight on: sb_section_put ignores it, and sb_section_columns
// answers 0 and 0 for it.
int sb_type_index(int type)
{
    SB_LAYOUT *l = sb().current;
    return l && type >= 0 && type < SBS_TYPES ? l->type_index[type] : -1;
}

// The answer is the full section count, which may exceed max; at most max entries of out are
// filled. -1 means there is no layout.
int sb_current(SB_SECTION_INFO *out, int max)
{
    SB_LAYOUT *l = sb().current;
    if (!l)
        return -1;
    int count = static_cast<int>(l->sections.size());
    for (int i = 0; i < count && i < max; ++i) {
        int first, last;
        sb_section_columns(i, &first, &last);
        out[i] = SB_SECTION_INFO{l->sections[i].width, l->sections[i].type, last};
    }
    return count;
}

int sb_layout_create()
{
    if (sb().current)
        return -1;
    sb().current = layout_new();
    return 0;
}

void sb_section_columns(int index, int *first, int *last)
{
    SB_LAYOUT *l = sb().current;
    *first = *last = 0;
    if (!l || index < 0 || index >= static_cast<int>(l->sections.size()))
        return;
    *first = index == 0 ? 0 : l->sections[index - 1].last_column + 1;
    *last = l->sections[index].last_column < 0 ? l->width - 1 : l->sections[index].last_column;
}

// Writes text at offset columns into a section, cut at the section's end: offset 5 and width 7 in
// a section at 10 to 70 cover 15 to 21. The attribute comes from msg_state().current_attr,
// whichever section is written.
void sb_section_put(int index, int offset, int width, const char *text)
{
    SB_LAYOUT *l = sb().current;
    if (!l || index < 0 || index >= static_cast<int>(l->sections.size()))
        return;
    int first, last;
    sb_section_columns(index, &first, &last);
    int from = first + offset;
    int to = std::min(from + width, last + 1);
    if (from < to) {
        status_text_layout(text ? text : "", from, to, msg_state().current_attr, 1);
        status_range_flush(from, to);
    }
    // Text from the first column is remembered for redisplay even if the section has no room now;
    // a write further in, such as the cursor position, is not.
    if (offset == 0)
        l->sections[index].text = text ? text : "";
}

// The answer is an index from 0 although position counts from 1: position 1 puts the section first
// and answers 0. -1 means refused: no layout, a bad type, 255 sections already, or a second
// section of a once-only type.
extern "C" int sm_sb_insert(int position, int type, int width)
{
    SB_LAYOUT *l = sb().current;
    if (!l || type < 0 || type >= SBS_TYPES || static_cast<int>(l->sections.size()) >= SECTIONS_MAX)
        return -1;
    if (once_only(type) && l->type_index[type] >= 0)
        return -1;
    if (type == SBS_MSGLINE)
        width = -1;
    else if (type >= SBS_OVERLAY)
        width = FIXED_WIDTH;
    int count = static_cast<int>(l->sections.size());
    /* Positions count from 1; anything else appends. */
    int at = position <= 0 || position > count ? count : position - 1;
    SB_SECTION s{width, type, "", "", 0, 0};
    if (type == SBS_SYSTEM_TIME)
        s.format = TIME_FORMAT;
    else if (type == SBS_ELAPSED_TIME) {
        s.format = ELAPSED_FORMAT;
        s.start_time = static_cast<long>(now_seconds());
    }
    if (type == SBS_SYSTEM_TIME || type == SBS_ELAPSED_TIME)
        timer_start();
    l->sections.insert(l->sections.begin() + at, s);
    recompute(*l);
    // overlay_text looks its section up in type_index, so it comes after recompute, and before
    // redisplay writes the texts.
    overlay_text(*l);
    redisplay();
    return at;
}

// An index out of range deletes the last section. The message section is refused, also when it is
// that last one.
extern "C" int sm_sb_delete(int index)
{
    SB_LAYOUT *l = sb().current;
    if (!l || l->sections.empty())
        return -1;
    int count = static_cast<int>(l->sections.size());
    if (index < 0 || index >= count)
        index = count - 1;
    if (l->sections[index].type == SBS_MSGLINE)
        return -1;
    l->sections.erase(l->sections.begin() + index);
    recompute(*l);
    redisplay();
    return index;
}

extern "C" int sm_sb_format(int index, const char *format)
{
    SB_LAYOUT *l = sb().current;
    if (!l || !format || index < 0 || index >= static_cast<int>(l->sections.size()))
        return -1;
    SB_SECTION &s = l->sections[index];
    if (s.type != SBS_SYSTEM_TIME && s.type != SBS_ELAPSED_TIME)
        return 0;
    s.format = format;
    return 0;
}

extern "C" int sm_sb_settext(int index, const char *text)
{
    SB_LAYOUT *l = sb().current;
    if (!l || !text || index < 0 || index >= static_cast<int>(l->sections.size()))
        return -1;
    sb_section_put(index, 0, DISPLAY_CELLS, text);
    return 0;
}

// The answer is the text as laid out in the section's columns, at most 255 bytes, not the string
// given to sm_sb_settext. The compose line serves as work space and is not flushed, so the display
// stays as it is.
extern "C" char *sm_sb_gettext(int index)
{
    SB_LAYOUT *l = sb().current;
    if (!l || index < 0 || index >= static_cast<int>(l->sections.size()))
        return nullptr;
    char *out = scratch_buffer();
    out[0] = '\0';
    const std::string &t = l->sections[index].text;
    if (t.empty())
        return out;
    int first, last;
    sb_section_columns(index, &first, &last);
    status_text_layout(t.c_str(), first, last + 1, msg_state().current_attr, 0);
    const unsigned char *chars = display_compose_chars();
    int n = std::min(last - first + 1, 255);
    std::memcpy(out, chars + first, static_cast<size_t>(std::max(n, 0)));
    out[std::max(n, 0)] = '\0';
    return out;
}

extern "C" int sm_sb_push(void)
{
    if (!sb().current)
        return -1;
    // The new layout starts with nothing but an empty message section; the sections of the old one
    // come back with sm_sb_pop.
    SB_LAYOUT *fresh = layout_new();
    sb().pushed.push_back(sb().current);
    sb().current = fresh;
    redisplay();
    return 0;
}

extern "C" int sm_sb_pop(void)
{
    StatusBarState &s = sb();
    if (s.pushed.empty())
        return 0;
    delete s.current;
    s.current = s.pushed.back();
    s.pushed.pop_back();
    // The display width and the insert mode may have changed while the layout was pushed, so its
    // columns and overlay text are worked out again.
    s.current->width = layout_width();
    recompute(*s.current);
    overlay_text(*s.current);
    redisplay();
    return 0;
}

void sb_section_refresh(int type)
{
    SB_LAYOUT *l = sb().current;
    if (!l || type != SBS_OVERLAY || l->type_index[SBS_OVERLAY] < 0)
        return;
    overlay_text(*l);
    int i = l->type_index[SBS_OVERLAY];
    sb_section_put(i, 0, DISPLAY_CELLS, l->sections[static_cast<size_t>(i)].text.c_str());
}

void sb_time_sections_refresh()
{
    SB_LAYOUT *l = sb().current;
    if (!l)
        return;
    for (size_t i = 0; i < l->sections.size(); ++i) {
        const SB_SECTION &s = l->sections[i];
        if (s.type == SBS_SYSTEM_TIME)
            sb_section_put(static_cast<int>(i), 0, DISPLAY_CELLS, clock_text(s.format).c_str());
        else if (s.type == SBS_ELAPSED_TIME)
            sb_section_put(static_cast<int>(i), 0, DISPLAY_CELLS, elapsed_text(s).c_str());
    }
}

StatusClockCells &status_clock_cells() { return sb().clock; }

// The clock cells are cleared along with the layouts, so they must be filled again through
// status_clock_cells, and sb_layout_create must run before sections can be inserted.
void status_bar_reset()
{
    StatusBarState &s = sb();
    delete s.current;
    for (SB_LAYOUT *l : s.pushed)
        delete l;
    s = StatusBarState{};
}
