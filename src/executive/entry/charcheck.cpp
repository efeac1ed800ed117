/*
 * charcheck.cpp - the per-keystroke check: whether a typed character may go
 * into the cursor's field at the cursor, by the field's character edit, the
 * class of an edit-mask position or a regular-expression filter.
 */
#include "charcheck.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "edchars.h"
#include "editmask.h"
#include "korv/wsrequests.h"
#include "korv/emsg.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/messages.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/numbers.h"
#include "korv/model/objects.h"
#include "maskref.h"
#include "rxedit.h"

namespace {

// Decides whether a key may go in at the cursor by building the text the field would then hold,
// without changing the field itself. The key is case-folded and placed in a copy of the text,
// which a regular-expression filter or the class of the cursor position then judges. The answer is
// the key, possibly folded or replaced, or 0 when refused. Numeric fields are judged on the whole
// copy, while letter and mask classes look at the key alone.
enum { KIND_BITS = 0x0f, FB1_UPPER = 2, FB1_LOWER = 4, FB2_RIGHT = 0x40 };
enum { CHAR_VAL_OPT = 69, OPTION_READ = 0xffff, CHAR_MSG = 1 };
enum {
    SM_YES = 32838,
    SM_NO = 32839,
    SM_DECIMAL = 32981,
    SM_DIG_ERR = 32999,
    SM_YN_ERR = 33000,
    SM_LET_ERR = 33001,
    SM_NUM_ERR = 33002,
    SM_ANUM_ERR = 33003,
    SM_REXP_ERR = 33004,
    SM_POSN_ERR = 33005,
};
enum { CLASS_NONE = -1 };

int reject(int msgno)
{
    // The option decides only whether a message is shown; the key is refused by the 0 either way.
    if (sm_option(CHAR_VAL_OPT, OPTION_READ) == CHAR_MSG)
        sm_fquiet_err(msgno, nullptr);
    return 0;
}

int message_char(int number, int fallback)
{
    // The first byte of the message text is the character, so the message file can change it; a
    // missing or empty message gives the fallback.
    const char *text = sm_msgfind(number);
    return text && *text ? static_cast<unsigned char>(*text) : fallback;
}

int shift_offset(WIDGET_REC *w)
{
    EXT_BLOCK *b = ext_block_find(w->h.extensions, EXT_SHIFT);
    return b ? ext_data<SHIFT_INFO>(b)->offset : 0;
}

/* The amount edit, read from its binary record (bytes, not a text: most
   may be 0) with the currency message its numeric type names; false
   without one. */
bool amount_edit(WIDGET_REC *w, AMOUNT *out)
{
    int length = 0;
    const edit_item *record = edit_find_len(obj_ext_chain(w), CURRED, &length);
    if (!record || length <= 0)
        return false;
    *out = AMOUNT{};
    // A record shorter than the structure leaves the rest zero and a longer one is cut. The
    // currency is terminated afterwards because it is used as a string.
    std::memcpy(out, record, std::min(static_cast<size_t>(length), sizeof *out));
    out->amt_currency[sizeof out->amt_currency - 1] = '\0';
    amount_format_load(out);
    return true;
}

int decimal_char(const AMOUNT *amount)
{
    // The edit's own decimal character goes before the one from the message file.
    if (amount && amount->amt_decimal)
        return static_cast<unsigned char>(amount->amt_decimal);
    return message_char(SM_DECIMAL, '.');
}

/* Whether a numeric field's whole candidate text reads as a number; amount
   null without an amount edit. */
bool reads_as_number(const std::string &text, const AMOUNT *amount, bool right)
{
    bool has_edit = amount != nullptr;
    char fill = has_edit && amount->amt_fill ? static_cast<char>(amount->amt_fill) : ' ';
    char thousands = has_edit ? amount->amt_thousands : 0;
    char placement = has_edit ? amount->amt_currency_pos : 0;
    std::string symbol = has_edit ? amount->amt_currency : "";
    char decimal = static_cast<char>(decimal_char(amount));
    size_t i = 0, n = text.size();
    auto symbol_at = [&](size_t at) {
        if (symbol.empty() || at + symbol.size() > n)
            return false;
        // A point in the currency symbol also matches a blank in the text.
        for (size_t k = 0; k < symbol.size(); ++k)
            if (text[at + k] != symbol[k] && !(symbol[k] == '.' && text[at + k] == ' '))
                return false;
        return true;
    };
    auto blank = [&](char c) { return c == ' ' || c == fill; };
    // Leading blanks are skipped only in right-justified fields. Elsewhere the last loop takes
    // them, so an all-blank text passes but " 12" stops at the 1 and fails.
    if (right)
        while (i < n && blank(text[i]))
            ++i;
    if (placement == 'l' && symbol_at(i))
        i += symbol.size();
    if (i < n && (text[i] == '-' || text[i] == '+'))
        ++i;
    // Thousands separators count like digits here; their spacing is not checked.
    while (i < n && (ed_isdigit(text[i]) || (has_edit && thousands && text[i] == thousands)))
        ++i;
    // With placement 'm' the currency symbol may stand where the decimal character would.
    if (i < n && (text[i] == decimal || (placement == 'm' && symbol_at(i)))) {
        i += text[i] == decimal ? 1 : symbol.size();
        while (i < n && ed_isdigit(text[i]))
            ++i;
    }
    if (placement == 'r' && symbol_at(i))
        i += symbol.size();
    while (i < n && blank(text[i]))
        ++i;
    // The text is a number when the scan used all of it: "-12.5 " passes the sign to 1, the digits
    // to 3, the fraction to 5 and the blank to 6, while "1-2" stops at 1.
    return i == n;
}

/* The regular-expression filter on the candidate text up to the cursor. */
int filter_check(FIELD_REC *e, std::string text, int position, int key, bool right)
{
    edit_item *item = edit_find(obj_ext_chain(e->widget), CCMASK);
    if (!item)
        return key;
    const auto *program = item + 2;
    if (right) {
        // Blanks before the cursor are padding in a right-justified field. The position moves with
        // them: "   12" at position 4 becomes "12" at position 1.
        int lead = 0;
        while (lead < position && text[static_cast<size_t>(lead)] == ' ')
            ++lead;
        text.erase(0, static_cast<size_t>(lead));
        position -= lead;
    }
    if (key == RARR && position >= static_cast<int>(text.size()))
        text += ' ';
    // Characters after the cursor take no part: at position 2, "abcdef" is tested as "abc".
    text.resize(static_cast<size_t>(std::min<int>(position + 1, static_cast<int>(text.size()))));
    MASK_VIEW view = editmask_view(e);
    int offset = 0, msgno = 0;
    if (regex_check_core(view, text.c_str(), program, 0, &offset, &msgno) != 0)
        return reject(SM_REXP_ERR);
    return key;
}

/* Class of a position: the character edit, a mask class, or CLASS_NONE. */
int position_class(FIELD_REC *e, int kind, const std::string &text, int position)
{
    if (kind == DIGIT || kind == ALPHA || kind == ALPHNUM) {
        // Punctuation already standing at the position is fixed and cannot be typed over.
        int c = position < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[static_cast<size_t>(position)]) : ' ';
        return (c != ' ' && ed_ispunct(c)) ? CLASS_NONE : kind;
    }
    if (const char *mask = field_mask(e->widget, e->flags)) {
        MASK_VIEW view = editmask_view(e);
        // The mask has two characters for each position, a '1' where typing is allowed and then
        // the class. "190-1A" gives class '9', a fixed position and class 'A'.
        int positions = static_cast<int>(std::strlen(mask) / 2);
        int n = std::min(positions, view.length);
        // In a right-justified field the mask lies at the end: 4 mask positions in a length of 10
        // make position 7 the mask's 1, and positions 0 to 5 are refused.
        int i = view.right ? position - (view.length - n) : position;
        if (position < 0 || position >= view.length || i < 0 || i >= n || mask[2 * i] != '1')
            return CLASS_NONE;
        return static_cast<unsigned char>(mask[2 * i + 1]);
    }
    return kind;
}

} // namespace

int field_char_check(int key, int whole)
{
    SCREEN_REC *s = model().current_screen;
    FIELD_REC *e = s ? s->cur_field : nullptr;
    if (!e || !e->widget || !e->text)
        return 0;
    WIDGET_REC *w = e->widget;
    int kind = e->flags[0] & KIND_BITS;
    bool right = (e->flags[2] & FB2_RIGHT) != 0;
    int length = whole ? widget_data_length(w) : w->elem_length;
    // A yes/no field has one place, its first or last, wherever the cursor is. Otherwise, with
    // whole set, the shift counts: cursor column 3 at offset 8 is position 11.
    int position = kind == YES_NO ? (right ? length - 1 : 0) : w->cursor_offset + (whole ? shift_offset(w) : 0);
    // The copy is padded to exactly length, so each position that passes the range test below can
    // be indexed.
    std::string text(e->text, strnlen(e->text, static_cast<size_t>(length)));
    text.resize(static_cast<size_t>(length), ' ');
    if (position < 0 || position >= length)
        return reject(SM_POSN_ERR);

    // Folding comes before the key is placed, so the tests and the caller see the same character.
    // Keys from 256 up are left alone.
    if (e->flags[1] & FB1_UPPER)
        key = key < 256 ? sm_toupper(key) : key;
    else if (e->flags[1] & FB1_LOWER)
        key = key < 256 ? sm_tolower(key) : key;

    // The class is looked up in the text before the key went in, or typed punctuation would be
    // taken for a fixed character.
    const std::string original = text;
    // A right arrow places nothing, so the text is tested as it stands.
    if (key != RARR) {
        int selected = 0;
        ws_hook_fn ws = foundation_cells().ws_hook;
        if (!whole && ws) {
            int start = position;
            selected = ws(WSR_SELECTION_SPAN, e->field_no, &start);
        }
        size_t at = static_cast<size_t>(position);
        if (selected > 1) {
            // All but one of the selected characters go and the key overwrites the last: with
            // "bcd" selected in "abcdef", an x gives "axef" and two blanks.
            size_t remove = std::min(static_cast<size_t>(selected - 1), text.size() - at);
            text.erase(at, remove);
            text.append(remove, ' ');
        } else if (insert_mode()) {
            if (right) {
                // Inserting in a right-justified field pushes the text left and drops its first
                // character: a 5 at position 3 of "  12" gives " 125".
                for (size_t i = 0; i < at; ++i)
                    text[i] = text[i + 1];
            } else {
                // Otherwise the text moves right, and resizing drops its last character.
                text.insert(at, 1, ' ');
                text.resize(static_cast<size_t>(length));
            }
        }
        text[at] = static_cast<char>(key);
    }

    if (kind == FCMASK && edit_find(obj_ext_chain(w), CCMASK))
        return filter_check(e, text, position, key, right);

    int cls = position_class(e, kind, original, position);
    // Small edit codes and mask letters share this switch, since the class may come from either. A
    // class without a case accepts the key.
    switch (cls) {
    case CLASS_NONE: return reject(SM_POSN_ERR);
    case DIGIT: {
        if (!ed_isdigit(key))
            return reject(SM_DIG_ERR);
        // Digits must leave no gap, towards the end in a right-justified field and towards the
        // start otherwise. In a field holding "12", a digit at position 3 is refused because
        // position 2 is blank.
        bool blank_before = false;
        if (right) {
            for (int i = position; i < length; ++i)
                blank_before = blank_before || text[static_cast<size_t>(i)] == ' ';
        } else {
            for (int i = 0; i < position; ++i)
                blank_before = blank_before || text[static_cast<size_t>(i)] == ' ';
        }
        return blank_before ? reject(SM_POSN_ERR) : key;
    }
    case YES_NO: {
        int yes = message_char(SM_YES, 'y'), no = message_char(SM_NO, 'n');
        if (key == ' ') {
            // A blank stands for no. The character comes from the message file after the folding
            // above, so it must be folded here.
            key = no;
            if (e->flags[1] & FB1_UPPER)
                key = sm_toupper(key);
            else if (e->flags[1] & FB1_LOWER)
                key = sm_tolower(key);
            return key;
        }
        bool ok = key == yes || key == no || key == sm_toupper(yes) || key == sm_toupper(no);
        return ok ? key : reject(SM_YN_ERR);
    }
    case ALPHA:
    case 'X': return (key == ' ' || ed_isalpha(key)) ? key : reject(SM_LET_ERR);
    case NUMERIC: {
        AMOUNT edit{};
        const AMOUNT *amount = amount_edit(w, &edit) ? &edit : nullptr;
        // The key is tested before the text, so a wrong character and a right one in a wrong place
        // get different messages.
        if (!(key == '+' || key == '-' || ed_isdigit(key) || key == decimal_char(amount)))
            return reject(SM_NUM_ERR);
        return reads_as_number(text, amount, right) ? key : reject(SM_POSN_ERR);
    }
    case ALPHNUM:
    case 'A': return (key == ' ' || ed_isalpha(key) || ed_isdigit(key)) ? key : reject(SM_ANUM_ERR);
    case '9': return ed_isdigit(key) ? key : reject(SM_DIG_ERR);
    default: return key;
    }
}
