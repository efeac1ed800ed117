/*
 * textsel.cpp - selections of the layer's text control and of combo
 * edits as the core counts them (occurrence and offset, or offsets in a
 * word-wrapped text), and the clipboard's text with CR-LF line ends.
 */
#include "textsel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "korv/pi/access.h"
#include "korv/platformops.h"
#include "oleclip.h"
#include "mtextint.h"
#include "widgetrec.h"

namespace {

// Carries out the core's selection and clipboard operations, which mw_selection_operation hands
// out by code. A window with an MTEXT_STATE is the layer's text control, worked through that state
// and MTM messages; other windows are addressed as combo boxes with CB messages. Wrapped text uses
// start_char and end_char, other text a line and column per end. Text fetched from the clipboard
// or a drop passes line_ends and text_keep into ts->text, where it stays until the matching free
// operation.
enum { FAILED = -1, NO_TEXT = -10 };

struct Ends {
    int line1, column1, line2, column2;
};

// Puts the ends in text order, since a selection dragged backwards has its caret before its
// anchor: anchor (3,5) with caret (1,2) gives (1,2) to (3,5).
Ends sorted(const MTEXT_STATE *s)
{
    Ends e{s->anchor_line, s->anchor_column, s->caret_line, s->caret_column};
    if (e.line2 < e.line1 || (e.line1 == e.line2 && e.column2 < e.column1)) {
        std::swap(e.line1, e.line2);
        std::swap(e.column1, e.column2);
    }
    return e;
}

// Null for a null selection or an element without a record; the callers then do nothing or report
// failure.
HWND window_of(TEXT_SELECTION *ts)
{
    MW_WIDGET *mw = ts ? mw_widget_rec(ts->element) : nullptr;
    return mw ? mw->window : nullptr;
}

// Answers 1 for a selection and 0 for an empty one or no window. The fields are filled in even
// when both ends coincide, which gives the caret's place.
int read(TEXT_SELECTION *ts)
{
    HWND w = window_of(ts);
    if (!w)
        return 0;
    if (MTEXT_STATE *s = mt_state(w)) {
        Ends e = sorted(s);
        if (mt_wrapped(s)) {
            // A line starting at offset 40 with column 5 gives 45. The occurrence fields are left
            // as they were.
            ts->start_char = mt_line_start(s, e.line1) + e.column1;
            ts->end_char = mt_line_start(s, e.line2) + e.column2;
            return ts->start_char != ts->end_char ? 1 : 0;
        }
        ts->start_occ = e.line1;
        ts->start_off = e.column1;
        ts->end_occ = e.line2;
        ts->end_off = e.column2;
        return e.line1 != e.line2 || e.column1 != e.column2 ? 1 : 0;
    }
    DWORD start = 0, end = 0;
    if (SendMessageA(w, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)) == CB_ERR)
        return 0;
    // A combo's edit has a single line, so both ends lie in occurrence 0.
    ts->start_occ = ts->end_occ = 0;
    ts->start_off = static_cast<int>(start);
    ts->end_off = static_cast<int>(end);
    return start != end ? 1 : 0;
}

// The anchor goes first and the caret second, and the caret display is updated once both are in
// place. The direction is kept: an end before the start leaves the caret in front of the anchor.
void set(TEXT_SELECTION *ts)
{
    HWND w = window_of(ts);
    if (!w)
        return;
    if (MTEXT_STATE *s = mt_state(w)) {
        if (mt_wrapped(s)) {
            SendMessageA(w, MTM_SETANCHOR, static_cast<WPARAM>(ts->start_char), 0);
            SendMessageA(w, MTM_SETCARET, static_cast<WPARAM>(ts->end_char), 0);
        } else {
            SendMessageA(w, MTM_SETANCHOR, static_cast<WPARAM>(ts->start_off), ts->start_occ);
            SendMessageA(w, MTM_SETCARET, static_cast<WPARAM>(ts->end_off), ts->end_occ);
        }
        SendMessageA(w, MTM_UPDATECARET, 0, 0);
        return;
    }
    SendMessageA(w, CB_SETEDITSEL, 0, MAKELPARAM(ts->start_off, ts->end_off));
}

void clear(TEXT_SELECTION *ts)
{
    HWND w = window_of(ts);
    if (!w)
        return;
    if (MTEXT_STATE *s = mt_state(w)) {
        // Must come before the ends are made equal, while the state still describes the range to
        // be repainted.
        mt_invalidate_selection(s);
        s->anchor_line = s->caret_line;
        s->anchor_column = s->caret_column;
        return;
    }
    // A start of -1 removes the selection in a combo's edit.
    SendMessageA(w, CB_SETEDITSEL, 0, MAKELPARAM(-1, 0));
}

void select_all(TEXT_SELECTION *ts)
{
    HWND w = window_of(ts);
    if (!w)
        return;
    if (MTEXT_STATE *s = mt_state(w)) {
        SendMessageA(w, MTM_SETANCHOR, 0, 0);
        if (mt_wrapped(s))
            SendMessageA(w, MTM_SETCARET, static_cast<WPARAM>(mt_text_length(s)), 0);
        else
            SendMessageA(w, MTM_SETCARET, static_cast<WPARAM>(mt_line_chars(s, s->last_line)), s->last_line);
        SendMessageA(w, MTM_UPDATECARET, 0, 0);
        SendMessageA(w, EM_SCROLLCARET, 0, 0);
        return;
    }
    // Start 0 with end -1 selects the whole text; the redraw then shows it at once.
    SendMessageA(w, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

/* The selected characters, lines joined by CR-LF; a fixed line loses
   the blanks that pad it. */
std::string selected_text(TEXT_SELECTION *ts)
{
    HWND w = window_of(ts);
    MTEXT_STATE *s = w ? mt_state(w) : nullptr;
    // Without an MTEXT_STATE the offsets come from ts, so PO_SELECTION_READ has to run first. They
    // are clamped to the text: offsets 2 and 9 in "hello" give "llo", and an end before the start
    // gives an empty string.
    if (!s) {
        int length = w ? GetWindowTextLengthA(w) : 0;
        std::string text(static_cast<size_t>(length) + 1, '\0');
        text.resize(w ? static_cast<size_t>(GetWindowTextA(w, text.data(), length + 1)) : 0);
        int from = std::clamp(ts->start_off, 0, static_cast<int>(text.size()));
        int to = std::clamp(ts->end_off, from, static_cast<int>(text.size()));
        return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    }
    Ends e = sorted(s);
    std::string out;
    if (mt_wrapped(s)) {
        int a = mt_line_start(s, e.line1) + e.column1, b = mt_line_start(s, e.line2) + e.column2;
        std::string text(static_cast<size_t>(std::max(0, b - a)), '\0');
        // read answers how many characters it delivered; the buffer is cut to that, and to nothing
        // for a negative answer.
        int n = s->read && b > a ? s->read(s->data, a, text.data(), b - a) : 0;
        text.resize(static_cast<size_t>(std::max(0, n)));
        for (char c : text)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    }
    std::string line(static_cast<size_t>(std::max(0, s->width)), ' ');
    for (int l = e.line1; l <= e.line2; ++l) {
        // The buffer is reused for each line, so it is blanked first; otherwise characters of the
        // previous line could show through where get_line writes less.
        std::fill(line.begin(), line.end(), ' ');
        if (s->get_line)
            s->get_line(s->data, l, line.data(), s->width);
        int from = l == e.line1 ? e.column1 : 0, to = l == e.line2 ? e.column2 : s->width;
        std::string piece = line.substr(static_cast<size_t>(std::min(from, s->width)),
                                        static_cast<size_t>(std::max(0, std::min(to, s->width) - from)));
        // On a line of blanks find_last_not_of answers npos, and npos + 1 is 0, so the whole piece
        // goes. The last line keeps its blanks up to the end column.
        if (l != e.line2)
            piece.erase(piece.find_last_not_of(' ') + 1);
        out += piece;
        if (l != e.line2)
            out += "\r\n";
    }
    return out;
}

int clipboard_put(HWND w, const std::string &text, TEXT_SELECTION *ts)
{
    // SetClipboardData requires a movable block. The extra byte holds the terminator CF_TEXT
    // needs.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!block)
        return FAILED;
    std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    /* On the OLE clipboard a named field's text carries a "Link" to it. */
    if (mw_state().flags & MWF_OLE) {
        MW_WIDGET *mw = mw_widget_rec(ts->element);
        const char *screen = mw && mw->screen ? mw->screen->name : nullptr;
        const char *field = mw && mw->element && mw->element->widget
                                ? sm_pi_widget_ext1_text(sm_pi_widget_object(mw->element->widget))
                                : nullptr;
        // The block is handed over here and not touched again by this function.
        return sm_mw_clip_put_text(block, screen, field) == 0 ? 0 : FAILED;
    }
    if (!OpenClipboard(w)) {
        GlobalFree(block);
        return FAILED;
    }
    // Emptying also makes w the clipboard's owner, which has to happen before data is set.
    EmptyClipboard();
    bool put = SetClipboardData(CF_TEXT, block) != nullptr;
    CloseClipboard();
    // After a successful SetClipboardData the system owns the block, so it is freed here only on
    // failure.
    if (!put)
        GlobalFree(block);
    return put ? 0 : FAILED;
}

/* Clipboard text with CR LF made LF; a CR before another character stays,
   a CR at the very end goes. */
std::string line_ends(const char *text)
{
    std::string copy;
    // "a\r\nb\rc\r" becomes "a\nb\rc". Looking at p[1] stays within the string, as the terminator
    // follows the last character.
    for (const char *p = text; *p; ++p)
        if (!(p[0] == '\r' && (p[1] == '\n' || p[1] == '\0')))
            copy += *p;
    return copy;
}

// The copy comes from malloc because the free operations release it with std::free. An earlier
// ts->text is overwritten, not released, so it must be freed beforehand.
int text_keep(TEXT_SELECTION *ts, const std::string &text)
{
    ts->text = static_cast<char *>(std::malloc(text.size() + 1));
    if (!ts->text)
        return FAILED;
    std::memcpy(ts->text, text.c_str(), text.size() + 1);
    std::strcpy(ts->separators, "\n");
    return 0;
}

/* The text of the last drop; the memory stays the drop's. */
int drop_get(TEXT_SELECTION *ts)
{
    ts->text = nullptr;
    if (!ts->element)
        return FAILED;
    HGLOBAL data = mw_state().drop_data;
    const char *p = data ? static_cast<const char *>(GlobalLock(data)) : nullptr;
    if (!p)
        return FAILED;
    // The block need not end in a zero byte, so its size limits the search.
    std::string text(p, strnlen(p, GlobalSize(data)));
    GlobalUnlock(data);
    return text_keep(ts, line_ends(text.c_str()));
}

// NO_TEXT means the clipboard could not be opened or has no text; FAILED means memory for the copy
// ran out.
int clipboard_get(TEXT_SELECTION *ts)
{
    ts->text = nullptr;
    if (mw_state().flags & MWF_OLE) {
        std::string text;
        if (mw_ole_clip_text(&text) != 0)
            return NO_TEXT;
        return text_keep(ts, line_ends(text.c_str()));
    }
    if (!OpenClipboard(nullptr))
        return NO_TEXT;
    HANDLE data = GetClipboardData(CF_TEXT);
    const char *text = data ? static_cast<const char *>(GlobalLock(data)) : nullptr;
    int answer = NO_TEXT;
    if (text) {
        // Copied while the block is locked and the clipboard open; the handle stays the
        // clipboard's and is not freed.
        std::string copy = line_ends(text);
        GlobalUnlock(data);
        answer = text_keep(ts, copy);
    }
    CloseClipboard();
    return answer;
}

} // namespace

std::string mw_selection_text(TEXT_SELECTION *ts) { return selected_text(ts); }

// The result depends on the code: 0 or a negative value for copying and fetching, 1 or 0 for
// PO_SELECTION_READ. A null selection and unknown codes answer 0.
int mw_selection_operation(int code, TEXT_SELECTION *ts)
{
    if (!ts)
        return 0;
    switch (code) {
    case PO_CLIPBOARD_GET: return clipboard_get(ts);
    case PO_DROP_GET: return drop_get(ts);
    case PO_CLIPBOARD_FREE:
    case PO_DROP_FREE:
        std::free(ts->text);
        // Cleared so that a repeated free does no harm.
        ts->text = nullptr;
        return 0;
    case PO_CLIPBOARD_COPY: {
        HWND w = window_of(ts);
        return w ? clipboard_put(w, selected_text(ts), ts) : FAILED;
    }
    case PO_SELECTION_READ: return read(ts);
    case PO_SELECTION_SET: set(ts); return 0;
    case PO_SELECTION_CLEAR: clear(ts); return 0;
    case PO_SELECT_ALL: select_all(ts); return 0;
    default: return 0;
    }
}
