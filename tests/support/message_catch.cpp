/*
 * Records messages through a hook into two lists that live as long as the process. The hook
 * appends to both at once, so an index into the texts fits the numbers too. Starting again empties
 * the lists in place, so references handed out earlier stay valid but show the new run.
 */
#include "message_catch.h"

#include "installint.h"
#include "msgstate.h"

namespace {
std::vector<std::string> &caught()
{
    static std::vector<std::string> list;
    return list;
}

std::vector<int> &numbers()
{
    static std::vector<int> list;
    return list;
}

int catch_message(int number, MSG_PAIR *pair)
{
    // A missing text is kept as an empty string; skipping it would put the two lists out of step.
    caught().emplace_back(pair && pair->text ? pair->text : "");
    numbers().push_back(number);
    return 1;
}
} // namespace

void message_catch_start()
{
    caught().clear();
    numbers().clear();
    install_single_hook(SLOT_MESSAGE, reinterpret_cast<sm_func_t>(catch_message));
}

const std::vector<std::string> &messages_caught() { return caught(); }
const std::vector<int> &message_numbers_caught() { return numbers(); }
