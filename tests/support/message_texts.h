/*
 * message_texts.h - texts put into the engine's message table for one test
 * and taken out again when it ends, for tests whose code reads messages by
 * number without a message file.
 */
#ifndef KORV_TEST_MESSAGE_TEXTS_H
#define KORV_TEST_MESSAGE_TEXTS_H

#include <initializer_list>
#include <utility>

class MessageTexts {
  public:
    MessageTexts(std::initializer_list<std::pair<int, const char *>> texts = {});
    ~MessageTexts();
    MessageTexts(const MessageTexts &) = delete;
    MessageTexts &operator=(const MessageTexts &) = delete;
    /* A text for the number; null takes it out again. */
    void set(int msgno, const char *text);
};

#endif
