/*
 * Resets the message table before the given texts go in and again on destruction, so instances
 * whose lifetimes overlap disturb each other's texts.
 */
#include "message_texts.h"

#include <gtest/gtest.h>

#include "korv/foundation/messages.h"

MessageTexts::MessageTexts(std::initializer_list<std::pair<int, const char *>> texts)
{
    messages_reset();
    for (const auto &[msgno, text] : texts)
        set(msgno, text);
}

MessageTexts::~MessageTexts() { messages_reset(); }

// A refused text fails the test, naming its number, but does not stop it.
void MessageTexts::set(int msgno, const char *text) { EXPECT_EQ(sm_msg_set(msgno, text), 0) << msgno; }
