/*
 * message.cpp - the message the platform shows. The texts are copied when
 * the message is prepared, since the routines that ask for it reuse their
 * buffers; a status-line message takes its kind from its class character,
 * a box from its icon option.
 */
#include "message.h"

#include <cstring>
#include <string>

#include "korv/msgboxreq.h"
#include "korv/platformops.h"
#include "pistate.h"

namespace {

PI_MESSAGE &message() { return pi_state().message; }

int kind_of_class(int c)
{
    switch (c) {
    case 'e': return 2;
    case 'i': return 3;
    case 'w': return 4;
    case 'q': return 5;
    case 't': return 6;
    case ')': return 9;
    default: return PM_PLAIN;
    }
}

// Box icons map to the same kind numbers as class characters: 0x10 gives 2 as 'e' does, 0x30 gives
// 4 as 'w' does.
int kind_of_icon(int icon)
{
    switch (icon) {
    case 0x10: return 2;
    case 0x20: return 5;
    case 0x30: return 4;
    case 0x40: return 3;
    default: return PM_PLAIN;
    }
}

/* The last parenthesised part that ends the text, without its brackets. */
bool closing_part(const char *text, std::string &part)
{
    size_t n = std::strlen(text);
    if (n == 0 || text[n - 1] != ')')
        return false;
    // The search runs from the end, so "Save (F2)" gives "F2" but "a (b(c))" gives "c)". The text
    // ends in ')', so a bracket found lies before it and the length cannot go negative; "()" gives
    // an empty part.
    const char *open = std::strrchr(text, '(');
    if (!open)
        return false;
    part.assign(open + 1, static_cast<size_t>(text + n - 1 - (open + 1)));
    return true;
}

bool copy(char *&to, const char *from)
{
    // A null source becomes an empty string. The old pointer is overwritten without being freed,
    // so the target must hold nothing yet.
    to = pi_strdup(from ? from : "");
    return to != nullptr;
}

} // namespace

void pi_message_free()
{
    PI_MESSAGE &m = message();
    pi_free(m.text);
    pi_free(m.title);
    pi_free(m.extra);
    for (PI_MESSAGE_BUTTON &b : m.buttons)
        pi_free(b.label);
    // Clearing the whole record leaves no freed pointer behind for a later call to free again.
    m = PI_MESSAGE{};
}

void sm_pi_message_end()
{
    PI_MESSAGE &m = message();
    // Only a shown message has raised modal_count, so one that was merely prepared is dropped
    // without lowering it. The platform is told while the texts still exist.
    if (m.kind == PM_SHOWN) {
        pi_platform(PO_MESSAGE_END, 0, &m);
        --pi_state().focus.modal_count;
    }
    pi_platform(PO_PUMP, 0, nullptr);
    pi_message_free();
}

int sm_pi_message_prepare(const MSGBOX_REQUEST *r)
{
    // The earlier message is taken down first, since the copies below overwrite its pointers. A
    // null request does nothing more.
    sm_pi_message_end();
    if (!r)
        return 0;
    PI_MESSAGE &m = message();
    m.box = r->kind;
    bool ok = copy(m.text, r->text) && copy(m.title, r->title);
    if (ok && r->kind == 0) {
        m.kind = kind_of_class(r->kind_char);
        std::string part;
        // Running out of memory here only turns the message plain; a failed copy elsewhere cancels
        // the whole request.
        if (m.kind == 9 && closing_part(m.text, part) && !copy(m.extra, part.c_str()))
            m.kind = PM_PLAIN;
    } else if (ok) {
        m.kind = kind_of_icon(r->icon);
        m.first = r->options;
        m.second = r->default_position;
        m.third = r->modal;
        if (r->extra)
            ok = copy(m.extra, r->extra);
        for (int i = 0; ok && i < 5; ++i) {
            const MSGBOX_BUTTON &b = r->buttons[i];
            m.buttons[i] = PI_MESSAGE_BUTTON{b.present, b.key, b.mnemonic, nullptr};
            if (b.label)
                ok = copy(m.buttons[i].label, b.label);
        }
    }
    if (!ok) {
        pi_message_free();
        return PI_NOMEM;
    }
    return 0;
}

void sm_pi_message_show()
{
    PI_MESSAGE &m = message();
    // While input waits the message stays prepared, and a later flush tries again.
    if (m.kind == PM_NONE || m.kind == PM_SHOWN || sm_pi_queue_count() > 0)
        return;
    ++pi_state().focus.modal_count;
    pi_platform(PO_MESSAGE_SHOW, m.kind, &m);
    // The platform has had the real kind by now; PM_SHOWN replaces it so that the next flush does
    // not show and count the message twice.
    m.kind = PM_SHOWN;
}
