/*
 * termout.cpp - character output of the display: slot 3's output function
 * may take each character; what it leaves goes to the device driver.
 */
#include "korv/foundation/termout.h"

#include "korv/foundation/fncall.h"

// Sends display characters to the device driver, letting the function in slot 3 take those from
// term_putc first, while one shared flag can silence both paths.
enum { SLOT_OUTPUT = 3 };

TermOutState &term_out_state()
{
    static TermOutState s;
    return s;
}

int term_output_suppress(int on)
{
    int old = term_out_state().suppressed;
    term_out_state().suppressed = on;
    // The old value lets callers nest suppression by restoring it.
    return old;
}

int term_rawputc(int ch)
{
    TermOutState &s = term_out_state();
    if (!s.suppressed && s.driver)
        s.driver(DEV_PUTC, ch, nullptr);
    return ch;
}

int term_putc(int ch)
{
    if (term_out_state().suppressed)
        return ch;
    if (const FNC_ENTRY *row = callable_slot(SLOT_OUTPUT)) {
        char c = static_cast<char>(ch);
        intptr_t taken;
        if (installed_call_fn call = installed_call_cell())
            taken = call(SLOT_OUTPUT, row, 0, &c);
        else
            taken = reinterpret_cast<int (*)(char *)>(row->func)(&c);
        // Nonzero means the function has taken the character; otherwise it goes on to the driver.
        if (taken)
            return ch;
    }
    return term_rawputc(ch);
}

const char *term_puts(const char *text)
{
    const char *p = text;
    // Bypasses slot 3 and returns the address of the closing NUL.
    for (; *p; ++p)
        term_rawputc(static_cast<unsigned char>(*p));
    return p;
}

int display_output_flush()
{
    TermOutState &s = term_out_state();
    return s.driver ? s.driver(DEV_OUTPUT_FLUSH, 0, nullptr) : 0;
}
