/*
 * query.cpp - yes/no questions on the message line: the text is shown and
 * keys are read until one answers yes or no.
 */
#include <cctype>
#include <string>

#include "dispstate.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/msgbox.h"
#include "korv/display/status.h"
#include "korv/executive.h"
#include "korv/executive/keycodes.h"
#include "korv/executive/keys.h"
#include "korv/foundation/fcells.h"
#include "korv/messages.h"
#include "winstack.h"

namespace {
// Puts a yes/no question on the message line and reads keys until one of them is an answer.
// query_key_answer gives 0 for a key that decides nothing, which keeps the loop in sm_query_msg
// going. The key mode, the message line state and the cursor flag of the top screen are changed
// for the question and put back after it.
enum { SM_YES_MSG = 32838, SM_NO_MSG = 32839, MODAL_QUESTION = 2, QUIT_KEY = 32766, BORROW_QUESTION = 1 };

// The fallback letter serves when the message is missing or empty.
int first_char(int message, int fallback)
{
    const char *m = sm_msgfind(message);
    return m && *m ? static_cast<unsigned char>(*m) : fallback;
}

// A lower-case c matches both cases, while an upper-case c matches only itself.
bool is_char(int key, int c)
{
    return key == c || key == std::toupper(c);
}
} // namespace

int query_key_answer(int key)
{
    // Yes is tested first, so it wins if both messages start with the same letter.
    if (is_char(key, first_char(SM_YES_MSG, 'y')) || key == ABORT || key == XMIT)
        return QUERY_YES;
    if (is_char(key, first_char(SM_NO_MSG, 'n')) || key == EXIT || key == QUIT_KEY || key == CLWIN)
        return QUERY_NO;
    return 0;
}

extern "C" int sm_query_msg(const char *text)
{
    auto no_display = display_cells().no_display;
    // Without a display no key is read: the question is printed together with its answer, if a
    // print function is set, and counts as yes.
    if (no_display && no_display()) {
        if (err_print_fn print = foundation_cells().err_print) {
            std::string out = std::string(text ? text : "") + "\n\n        -> YES\n\n";
            print(out.c_str());
        }
        return QUERY_YES;
    }
    int old_modal = key_modal_set(MODAL_QUESTION);
    int old_enabled = msg_line_enable(1);
    SCREEN_REC *s = stack_top();
    uint32_t old_flags = s ? s->flags : 0;
    if (s)
        s->flags |= SF_NO_CURSOR;
    msg_line_put(text ? text : "", NORMAL_ATTR);
    sm_m_flush();
    int answer = 0;
    while (!answer)
        answer = query_key_answer(sm_getkey());
    key_modal_set(old_modal);
    // Only the cursor bit returns to its earlier state; other flags that changed while keys were
    // read keep their new values.
    if (s)
        s->flags = (s->flags & ~SF_NO_CURSOR) | (old_flags & SF_NO_CURSOR);
    msg_line_enable(old_enabled);
    msg_line_refresh();
    return answer;
}
