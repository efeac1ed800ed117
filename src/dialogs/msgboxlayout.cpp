/*
 * msgboxlayout.cpp - the character-mode message box on its screen: buttons
 * sized to their labels and spread over the bottom line, the message array
 * as wide as the widest line, and the window sized and centred.
 */
#include "msgboxint.h"

#include <algorithm>
#include <cstring>

#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/display/window.h"
#include "korv/foundation/smmem.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/fieldset.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/display/winops.h"

namespace {
enum { SLOTS = 5, TITLE_EDIT = 36, BUTTON_ID_EDIT = 39, ACCEL_EDIT = 56, TITLE_MAX = 255 };
// Columns and lines added around the contents when the box is measured. BUTTON_PAD is counted in
// both the total and each button's own length, so the two agree.
enum { FRAME_EXTRA = 2, SYSMENU_EXTRA = 3, BUTTON_PAD = 2, ROW_EXTRA = 5, TEXT_EXTRA = 4, HEIGHT_EXTRA = 5 };
enum : uint32_t { SF_FULL_REPAINT = 0x200000 };
enum { MEASURE_FROM = 3, LINES_MAX = 1000, COLUMN_MAX = 255 };
// Indexed by the icon bits shifted right by four; entry 0 stands for no icon.
const int icon_messages[] = {0, 33043, 33044, 33045, 33046};

// Null when the screen has no field of that name, which msgbox_layout turns into its failure.
WIDGET_REC *widget_named(SCREEN_REC *s, const char *name)
{
    int field = sm_n_fldno(name);
    return field > 0 ? screen_widget_of(s, field) : nullptr;
}

// Every "&" goes, since the marks are not shown and must not count in a button's width.
std::string without_amp(const std::string &label)
{
    std::string out;
    for (char c : label)
        if (c != '&')
            out += c;
    return out;
}

// Line and column are stored in single bytes, so they must stay within 0 to 255.
void button_place(WIDGET_REC *w, int id, const std::string &label, int line, int column)
{
    std::string shown = without_amp(label);
    widget_length_set(w, static_cast<int>(shown.size()) + BUTTON_PAD);
    w->elements[0].row = static_cast<uint8_t>(line);
    w->elements[0].column = static_cast<uint8_t>(column);
    sm_o_putfield(widget_fldno(w), 1, shown.c_str());
    /* The mnemonic's offset in the label shown: the character after the
       "&", which is dropped. */
    size_t amp = label.find('&');
    // Because the mark itself is dropped, its index is already the mnemonic's index in the shown
    // text: in "Yes to &all" it is 7, and so is the "a" of "Yes to all".
    unsigned char accel = static_cast<unsigned char>(amp == std::string::npos ? 0 : amp);
    edit_put(&w->h.extensions, ACCEL_EDIT, &accel, 1);
    // The id is stored as two bytes, high byte first.
    unsigned char id_bytes[2] = {static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(id & 0xFF)};
    edit_put(&w->h.extensions, BUTTON_ID_EDIT, id_bytes, 2);
}

/* The message array: one element per shown line, every line an occurrence. */
void message_place(WIDGET_REC *w, int width, int shown, int total)
{
    widget_length_set(w, width);
    // The array is resized only when the number of visible lines differs from what the screen has.
    if (shown != w->elem_count)
        widget_field_modify(w, FD_ASIZE, shown);
    /* It holds the lines and no more: no scroll mark offers further ones. */
    if (ARRAY_INFO *info = widget_array(w)) {
        // The maximum is raised before the count is set, so that the count never exceeds it; it is
        // not lowered.
        info->maximum = std::max(info->maximum, total);
        sync_arrays_set_count(info, total);
    }
    for (int i = 0; i < w->elem_count; ++i) {
        w->elements[i].row = static_cast<uint8_t>(2 + i);
        w->elements[i].column = 2;
    }
}

// Columns the border takes, left and right together; 0 for a box without one.
int frame_width(const SCREEN_REC *s)
{
    return (s->border_style & BORDER_ON) ? FRAME_EXTRA : 0;
}
} // namespace

// Answers at least one line, an empty one for an empty text. The entries of broken run parallel to
// the lines.
std::vector<std::string> msgbox_wrap(const std::string &body, int width, std::vector<bool> *broken)
{
    /* Measured as the message line lays texts out, one line per call from
     * column 3, read back from the compose line. */
    int from = MEASURE_FROM, to = std::min(MEASURE_FROM + std::max(width, 1), int{COLUMN_MAX});
    std::vector<std::string> lines;
    const unsigned char *chars = display_compose_chars();
    const char *text = body.c_str();
    for (int guard = 0; guard < LINES_MAX; ++guard) {
        int answer = msg_line_put_range(text, from, to, DIALOG_NORMAL_ATTR, 0);
        // The low byte of the answer is the column where the line ended. Clamping it keeps the
        // length below from going negative or past the range.
        int end = std::clamp(answer & 0xFF, from, to);
        std::string line(reinterpret_cast<const char *>(chars) + from, static_cast<size_t>(end - from));
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines.push_back(line);
        if (broken)
            broken->push_back((answer & STL_BREAK) != 0);
        // Goes on while text remains or a forced break ended the line.
        if (!(answer & (STL_MORE | STL_BREAK)))
            break;
        // A null text makes the next call continue where this one stopped.
        text = nullptr;
    }
    return lines;
}

int msgbox_text_width(const SCREEN_REC *box)
{
    // On 80 columns a bordered box leaves 80 - 4 - 2 = 74; a tiny display still gets 1.
    return std::max(display_columns() - TEXT_EXTRA - frame_width(box), 1);
}

std::string msgbox_title(int icon, const char *title)
{
    std::string t = " ";
    // An icon value of 0x20 gives index 2; values outside 1 to 4 have no caption.
    int index = icon >> 4;
    const char *caption = index > 0 && index < 5 ? sm_msgfind(icon_messages[index]) : nullptr;
    if (caption)
        t += caption;
    if (title && *title) {
        if (caption && *caption)
            t += ' ';
        t += title;
    }
    /* Nothing to say: no lone blank in the frame. The title stays set,
       empty, so that the frame does not show the screen's name instead. */
    if (t.size() == 1)
        return "";
    t += ' ';
    return t.substr(0, TITLE_MAX);
}

// All fields are looked up before anything is changed, so a failure leaves the screen as it was
// read. Sizes come first, then placing, removal of spare buttons, sorting, the window itself, and
// last the cursor and the text.
int msgbox_layout(SCREEN_REC *s, const MsgBoxSpec &b, const std::vector<std::string> &labels,
                  const std::vector<std::string> &lines, const std::string &title)
{
    static const char *const names[SLOTS] = {"button1", "button2", "button3", "button4", "button5"};
    WIDGET_REC *buttons[SLOTS];
    for (int i = 0; i < SLOTS; ++i)
        if (!(buttons[i] = widget_named(s, names[i])))
            return -1;
    WIDGET_REC *message = widget_named(s, "message");
    if (!message)
        return -1;
    edit_put_text(&s->h.extensions, TITLE_EDIT, title.c_str());
    int title_width = static_cast<int>(title.size());
    if (s->border_style & BORDER_ON)
        title_width += FRAME_EXTRA + ((s->border_style & BORDER_SYSMENU) ? SYSMENU_EXTRA : 0);
    int total = 0;
    for (int i = 0; i < b.count; ++i)
        total += static_cast<int>(without_amp(labels[static_cast<size_t>(i)]).size()) + BUTTON_PAD;
    // The least width for the button line. "Ok" and "Cancel" take 4 + 8 = 12, and with two gaps
    // and ROW_EXTRA the row needs 19.
    int row = total + b.count + ROW_EXTRA;
    int widest = 0;
    for (const std::string &l : lines)
        widest = std::max(widest, static_cast<int>(l.size()));
    int count = static_cast<int>(lines.size());
    // The widest of button row, text and title decides, cut to what the display can hold with the
    // frame.
    int width = std::min(std::max({row, widest + TEXT_EXTRA, title_width}), display_columns() - frame_width(s));
    int height = std::min(count + HEIGHT_EXTRA, display_status_line());
    // Free columns are shared among the gaps before, between and after the buttons. With width 44
    // and a total of 12 for two buttons, (44 - 12 - 4) / 3 gives 9, so the first starts at column
    // 11 and the second at 24.
    int spacing = std::max((width - total - TEXT_EXTRA) / (b.count + 1), 1);
    int column = spacing + 2;
    for (int i = 0; i < b.count; ++i) {
        button_place(buttons[i], b.ids[i], labels[static_cast<size_t>(i)], height - 2, column);
        column += buttons[i]->elem_length + spacing;
    }
    bool scrolls = count + HEIGHT_EXTRA > height;
    message_place(message, widest, std::max(scrolls ? height - HEIGHT_EXTRA - 1 : height - HEIGHT_EXTRA, 1), count);
    // Only now are the spare buttons dropped; the screen always comes with five.
    for (int i = b.count; i < SLOTS; ++i)
        screen_widget_remove(s, buttons[i]);
    screen_fields_sort(s);
    sm_window_resize(s, std::max(height, 1), std::max(width, 1));
    viewport_set(s, (display_status_line() - height) / 2, (display_columns() - width) / 2, height, width, 0, 0);
    s->flags |= SF_FULL_REPAINT;
    sm_inval_window(s);
    int def = b.default_position < b.count ? b.default_position : 0;
    // The field number is asked of the widget here, not kept from before the removal and sort,
    // which can change it.
    sm_gofield(widget_fldno(buttons[def]));
    // Occurrences count from 1 and include the lines beyond the visible ones, for which
    // message_place has already set the count.
    for (int i = 0; i < count; ++i)
        sm_o_putfield(widget_fldno(message), i + 1, lines[static_cast<size_t>(i)].c_str());
    return 0;
}
