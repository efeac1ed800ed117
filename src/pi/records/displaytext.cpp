/*
 * displaytext.cpp - display texts and states of fields as the platform
 * shows them.
 */
#include "displaytext.h"

#include <algorithm>
#include <cstring>

#include "korv/bitop.h"
#include "korv/model/dataref.h"
#include "korv/model/displayattrs.h"
#include "korv/model/edits.h"
#include "korv/model/reftypes.h"
#include "korv/model/screen.h"
#include "xlate.h"

namespace {

enum { WT_LABEL = 1, WT_PUSH = 4, WT_TOGGLE = 5, WT_RADIO = 6, WT_CHECK = 7, WT_OPTION = 8, WT_COMBO = 12 };

// An edit item is a length byte, a type byte, then its data, so item[2] exists only when the
// length is over 2. A space stands for "no password character", and pi_occ_display_text then
// leaves the blank bit on.
char password_char(WIDGET_REC *w)
{
    edit_item *item = edit_find(&w->h.extensions, PWDCHAR);
    return item && item[0] > 2 && item[2] ? static_cast<char>(item[2]) : ' ';
}

/* Hidden text: its significant part becomes password characters. */
void mask(std::string &text, bool right_justified, char pw)
{
    // Left-justified text is masked from column 0, leading spaces included; right-justified text
    // keeps its leading padding. In six columns "   123" right-justified becomes "   ***", and "12
    // 4  " left-justified becomes "****  ". Text of only spaces has no last character and stays
    // blank.
    size_t first = right_justified ? text.find_first_not_of(' ') : 0;
    size_t last = text.find_last_not_of(' ');
    std::string masked(text.size(), ' ');
    if (first != std::string::npos && last != std::string::npos)
        for (size_t i = first; i <= last; ++i)
            masked[i] = pw;
    text = masked;
}

} // namespace

std::string pi_occ_display_text(FIELD_REC *e, int occurrence, uint32_t *attribute)
{
    WIDGET_REC *w = e ? e->widget : nullptr;
    size_t length = w ? w->elem_length : 0;
    // Starts as spaces over the whole display length, so a shorter source leaves a blank tail; the
    // copies below cut a longer one.
    std::string text(length, ' ');
    uint32_t attr = 0;
    if (!w) {
        if (attribute)
            *attribute = 0;
        return text;
    }
    if (occurrence <= 0) {
        if (e->text)
            std::memcpy(text.data(), e->text, std::min(length, std::strlen(e->text)));
        attr = e->attr_override;
    } else {
        DATA_REF ref;
        dataref_init(&ref);
        if (dataref_of_element(&ref, e, occurrence, DR_READ) && ref.text) {
            std::memcpy(text.data(), ref.text, std::min<size_t>(length, ref.length));
            attr = ref.attr_override;
        }
        // Released whether or not the lookup succeeded, and only after text and attribute were
        // copied out of the reference.
        dataref_release(&ref, 0);
    }
    // An override of 0 means none was set, so the field's own attribute is resolved instead.
    if (attr == 0)
        attr = field_attr_resolve(e);
    if (attr & ATTR_BLANK) {
        char pw = password_char(w);
        // With a real password character the blank bit is cleared, as the mask characters have to
        // be visible. With a space the text is already blank and the bit stays.
        mask(text, (e->flags[2] & FB2_RTJUST) != 0, pw);
        if (pw != ' ')
            attr &= ~static_cast<uint32_t>(ATTR_BLANK);
    }
    // Translated after masking, so that the mask measures the model's own characters.
    pi_xlate_output(text);
    if (attribute)
        *attribute = attr;
    return text;
}

int sm_pi_field_is_enabled(FIELD_REC *field)
{
    if (!field || !field->widget || !field->widget->h.owner)
        return 0;
    switch (field->widget->widget_type) {
    case WT_LABEL:
    case WT_PUSH:
    case WT_TOGGLE:
    case WT_RADIO:
    case WT_CHECK: return sm_bitop(field->field_no, BIT_TST, N_TPROTECT) == 1 ? 0 : 1;
    // These two types are tested through their first occurrence, the others through the field
    // itself.
    case WT_OPTION:
    case WT_COMBO: return sm_o_bitop(field->field_no, 1, BIT_TST, N_TPROTECT) == 1 ? 0 : 1;
    default: return 1;
    }
}

int sm_pi_field_is_default(FIELD_REC *field)
{
    SCREEN_REC *s = field && field->widget ? field->widget->h.owner : nullptr;
    if (!s || s->default_button <= 0)
        return 0;
    FIELD_REC *current = s->cur_field;
    // While the cursor is on a push button, that button takes over as the default. With
    // default_button 5 and the cursor on push button 7, field 7 answers 1 and field 5 answers 0.
    if (current && current->widget && current->widget->widget_type == WT_PUSH)
        return current == field ? 1 : 0;
    return field->field_no == s->default_button ? 1 : 0;
}
