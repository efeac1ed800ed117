/*
 * msgbox.cpp - the message box: a text with a title and up to five push
 * buttons. Under a window system the platform shows it from a request
 * record; in character mode the built-in screen "qmmsgbox" is opened and
 * the engine waits for a button.
 */
#include "korv/emsg.h"
#include "korv/wsrequests.h"
#include "korv/dialogs/msgbox.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "korv/display/display.h"
#include "korv/display/status.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/foundation/fcells.h"
#include "korv/messages.h"
#include "korv/model.h"
#include "korv/model/inquiry.h"
#include "korv/executive/exec.h"
#include "msgboxint.h"
#include "returnedkeys.h"
#include "korv/display/winops.h"

namespace {
// A button's key is its id plus KEY_BASE, so ids 1 to 9 arrive as the characters "1" to "9" and
// ids 10 and 11 as ":" and ";".
enum { SETS = 15, SLOTS = 5, MODAL_MSGBOX = 20, QUIT_KEY = 32766, KEY_BASE = 48, WS_WIDTH = 78 };
// The values are the answers of sm_message_box and also index labels[], so both must keep the same
// order. Zero is left free: it ends a short row of button_sets.
enum { OK = 1, CANCEL, ABORT_ID, RETRY, IGNORE, YES, NO, HELP_ID, YESALL, OKALL, NOALL };

// Indexed by the button bits of the options. Unused slots are zero and stop the copy in
// msgbox_spec; a full row of five is stopped by SLOTS instead.
const int button_sets[SETS][SLOTS] = {
    {OK},
    {OK, CANCEL},
    {ABORT_ID, RETRY, IGNORE},
    {YES, NO, CANCEL},
    {YES, NO},
    {RETRY, CANCEL},
    {YES, YESALL, NO, CANCEL},
    {OK, OKALL},
    {OK, HELP_ID},
    {OK, CANCEL, HELP_ID},
    {ABORT_ID, RETRY, IGNORE, HELP_ID},
    {YES, NO, CANCEL, HELP_ID},
    {YES, NO, HELP_ID},
    {RETRY, CANCEL, HELP_ID},
    {YES, YESALL, NO, NOALL, CANCEL},
};

struct Label {
    int message;
    const char *fallback;
};
// Indexed by button id; row 0 only fills the place of the unused id 0.
const Label labels[] = {
    {0, ""},
    {33035, "Ok"},
    {33036, "Cancel"},
    {33041, "Abort"},
    {33039, "Retry"},
    {33040, "Ignore"},
    {33037, "Yes"},
    {33038, "No"},
    {33042, "Help"},
    {33047, "Yes to all"},
    {33073, "OK to all"},
    {33074, "No to all"},
};

// The order must not change between a set and its restore, since KeyOptSave pairs its saved values
// with these keys by position.
const int keyopt_keys[MSGBOX_KEYOPT_KEYS] = {NL, XMIT, EXIT, MOUS, LARR, RARR, UARR, DARR, TAB, BACK, CLWIN};

struct KeyOptSave {
    bool saved = false;                   /* a set is in force */
    int routing[MSGBOX_KEYOPT_KEYS] = {}; /* previous routings */
    int xlate[MSGBOX_KEYOPT_KEYS] = {};   /* previous translations */
};

KeyOptSave &keyopt()
{
    static KeyOptSave s;
    return s;
}

// Tells whether the box really has a button of this id; ids outside the chosen set must not count
// as answers.
bool in_set(const MsgBoxSpec &b, int id)
{
    for (int i = 0; i < b.count; ++i)
        if (b.ids[i] == id)
            return true;
    return false;
}

// Reads keys until one resolves to a button. A label's mnemonic is tried first, then a button's
// digit, and what remains goes to msgbox_key_answer. Keys that mean nothing are dropped silently;
// a closing key that has no button to stand for rings the bell.
int wait_keys(const MsgBoxSpec &b, const std::vector<std::string> &shown, int (*input)(int))
{
    for (;;) {
        int key = input ? input(0) : sm_getkey();
        int id = 0;
        for (int i = 0; i < b.count && !id; ++i) {
            const std::string &label = shown[static_cast<size_t>(i)];
            size_t amp = label.find('&');
            // An "&" at the very end marks no character. The range test keeps logical key codes
            // away from tolower, which takes only character values.
            if (amp != std::string::npos && amp + 1 < label.size() && key > 0 && key < 256 &&
                std::tolower(key) == std::tolower(static_cast<unsigned char>(label[amp + 1])))
                id = b.ids[i];
        }
        // In a Yes/No box "6" is 54, giving id 6, Yes; "1" is ignored there because OK is not in
        // the set.
        if (!id && key >= int{KEY_BASE} + OK && key <= int{KEY_BASE} + NOALL && in_set(b, key - KEY_BASE))
            id = key - KEY_BASE;
        int r = msgbox_key_answer(b, id ? id : key);
        if (r > 0)
            return r;
        if (r < 0)
            sm_bel();
    }
}
} // namespace

// Turns the option bits into a box description that has at least one button and a default position
// that is valid for it.
MsgBoxSpec msgbox_spec(int options)
{
    MsgBoxSpec b{};
    int set = options & SM_MB_BUTTONMASK_BITS;
    // A set number beyond the table falls back to the single OK button.
    if (set >= SETS)
        set = 0;
    b.set = set;
    for (int i = 0; i < SLOTS && button_sets[set][i]; ++i)
        b.ids[b.count++] = button_sets[set][i];
    int def = (options & SM_MB_DEFMASK_BITS) >> 8;
    // The position counts from 0. One past the last button, or one that lands on Help, becomes the
    // first button: position 2 with OK and Cancel gives OK.
    if (def > 4 || def >= b.count || b.ids[def] == HELP_ID)
        def = 0;
    b.default_position = def;
    b.icon = options & SM_MB_ICONMASK_BITS;
    b.modal = (options & SM_MB_MODALMASK_BITS) ? 1 : 0;
    return b;
}

const char *msgbox_label(int id)
{
    if (id < OK || id > NOALL)
        return "";
    // A text from the message file wins; a missing or empty one is replaced by the built-in
    // English label.
    const char *m = sm_msgfind(labels[id].message);
    return m && *m ? m : labels[id].fallback;
}

// Answers a button id above 0, -1 for a closing key that this box cannot accept, and 0 for a key
// without meaning here.
int msgbox_key_answer(const MsgBoxSpec &b, int key)
{
    if (key >= OK && key <= NOALL)
        return key;
    if (key == EXIT || key == CLWIN || key == QUIT_KEY) {
        // Closing means the mildest button present, in this order: Yes/No answers No, a lone OK
        // answers OK, while Abort/Retry/Ignore has none of the three and gives -1.
        for (int id : {CANCEL, OK, NO})
            if (in_set(b, id))
                return id;
        return -1;
    }
    return 0;
}

// Gives the box's keys their own meaning whatever the application mapped them to, keeping the
// previous settings. There is one save area, so each set needs its restore before the next set.
void msgbox_keyopt_set()
{
    KeyOptSave &k = keyopt();
    for (int i = 0; i < MSGBOX_KEYOPT_KEYS; ++i) {
        k.routing[i] = sm_keyoption(keyopt_keys[i], KEY_ROUTING, EXECUTE);
        k.xlate[i] = sm_keyoption(keyopt_keys[i], KEY_XLATE, keyopt_keys[i]);
    }
    // Comes after the loop so that the value saved for CLWIN is the application's; the key is then
    // returned to wait_keys, which treats it as closing.
    sm_keyoption(CLWIN, KEY_ROUTING, RETURN);
    k.saved = true;
}

// Does nothing unless a set is in force, so a surplus call cannot write stale settings.
void msgbox_keyopt_restore()
{
    KeyOptSave &k = keyopt();
    if (!k.saved)
        return;
    for (int i = 0; i < MSGBOX_KEYOPT_KEYS; ++i) {
        sm_keyoption(keyopt_keys[i], KEY_ROUTING, k.routing[i]);
        sm_keyoption(keyopt_keys[i], KEY_XLATE, k.xlate[i]);
    }
    k.saved = false;
}

extern "C" int sm_message_box(const char *text, const char *title, int options, const char *extra)
{
    MsgBoxSpec b = msgbox_spec(options);
    int default_id = b.ids[b.default_position];
    // With messages switched off the caller gets the default button at once, before any bell or
    // display work.
    if (sm_inquire(I_NOMSG))
        return default_id;
    std::string body = text ? text : "";
    // A leading "%B" asks for the bell and is not part of the text shown.
    if (body.compare(0, 2, "%B") == 0) {
        display_bell_request();
        body.erase(0, 2);
    }
    std::vector<std::string> shown;
    for (int i = 0; i < b.count; ++i)
        shown.push_back(msgbox_label(b.ids[i]));
    // From here on every way out must put old_modal back.
    int old_modal = key_modal_set(MODAL_MSGBOX);
    int result;
    if (ws_hook_on()) {
        std::vector<bool> broken;
        std::vector<std::string> lines = msgbox_wrap(body, std::min(display_columns() - 2, int{WS_WIDTH}), &broken);
        // A non-zero answer keeps every wrapped line on its own line. Otherwise only forced breaks
        // stay line feeds and soft wraps become blanks.
        bool line_feeds = ws_request(WSR_MESSAGE_OTHER, 0, nullptr) != 0;
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i) {
            joined += lines[i];
            if (i + 1 < lines.size())
                joined += broken[i] || line_feeds ? '\n' : ' ';
        }
        // The record only points at title, joined and shown, so these must stay alive and
        // unchanged while the request runs.
        MSGBOX_REQUEST r{};
        r.kind = MSGBOX_KIND_BOX;
        r.title = title ? title : "";
        r.text = joined.c_str();
        r.extra = extra;
        r.options = options;
        r.default_position = b.default_position;
        r.modal = b.modal;
        r.icon = b.icon;
        for (int i = 0; i < b.count; ++i) {
            // The mnemonic is passed as a position counted from 1, with 0 for none: "&Yes" gives
            // 1.
            size_t amp = shown[static_cast<size_t>(i)].find('&');
            r.buttons[i] = {1, b.ids[i] + KEY_BASE, amp == std::string::npos ? 0 : static_cast<int32_t>(amp + 1),
                            shown[static_cast<size_t>(i)].c_str()};
        }
        result = ws_request(WSR_MESSAGE_SHOW, 0, &r);
        // Zero means the platform has not delivered an answer itself; the engine then reads the
        // keys and afterwards ends the box.
        if (!result) {
            result = wait_keys(b, shown, nullptr);
            if (msg_state_busy())
                sm_delay_cursor(2);
            ws_request(WSR_MESSAGE_END, 0, nullptr);
        }
    } else {
        // Without a display the text goes out through sm_err_print and the default is taken as the
        // answer; a default other than OK is named below the text.
        if (!display_is_active()) {
            std::string out = std::string(title ? title : "") + (title && *title ? ": " : "") + body + "\n";
            if (default_id != OK)
                out += std::string("\n        ->") + labels[default_id].fallback + "\n\n";
            sm_err_print(out.c_str(), 0);
            key_modal_set(old_modal);
            return default_id;
        }
        int r = sm_r_at_cur(MSGBOX_SCREEN);
        if (r != 0) {
            key_modal_set(old_modal);
            // An opening error is always returned negative, so it cannot be taken for a button id.
            return r < 0 ? r : -r;
        }
        msgbox_keyopt_set();
        SCREEN_REC *box = stack_top();
        std::vector<std::string> lines = box ? msgbox_wrap(body, msgbox_text_width(box)) : std::vector<std::string>{};
        // If the box cannot be laid out, everything done so far is undone in turn: window, key
        // options, modal state.
        if (!box || msgbox_layout(box, b, shown, lines, msgbox_title(b.icon, title)) != 0) {
            sm_close_window();
            msgbox_keyopt_restore();
            key_modal_set(old_modal);
            return -1;
        }
        {
            /* A button's digit answers here too: data entry would keep it. */
            int keys[SLOTS];
            for (int i = 0; i < b.count; ++i)
                keys[i] = b.ids[i] + KEY_BASE;
            // Lives only for this block, so it is gone before the window closes.
            ReturnedKeys button_keys(keys, b.count);
            result = wait_keys(b, shown, sm_input);
        }
        sm_close_window();
        msgbox_keyopt_restore();
    }
    key_modal_set(old_modal);
    return result;
}
