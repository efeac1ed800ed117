/*
 * queue.cpp - INPUT_QUEUE: a ring of 16-bit words that grows by 256 words
 * when full and is never shrunk. Words are read back sign-extended, so a
 * value that must survive stays below 32768; a 32-bit value travels as two
 * words, high half first.
 */
#include <cstdarg>
#include <cstring>

#include "korv/foundation/invariant.h"
#include "pievents.h"
#include "pistate.h"

namespace {

// Carries words and multi-word events, first in first out, through the one ring kept in
// pi_state(). The read index stands on the word last taken and the write index on the word last
// added, so equal indexes mean empty and one slot stays unused: 256 slots hold 255 waiting words.
// Longer pushes go word by word through sm_pi_queue_push and, when one fails, take back what they
// added, so a reader does not meet half an event. A screen's event is its code, the screen id in
// two halves, then its arguments, and has to be popped in that order.
enum { QUEUE_STEP = 256 };

INPUT_QUEUE &q() { return pi_state().queue; }

/* Storage in whole steps, and both indexes inside it. */
bool queue_holds()
{
    // Before the first push there is no storage, and then the word pointer has to be null too.
    const INPUT_QUEUE &r = q();
    if (r.capacity == 0)
        return !r.words;
    return r.words && r.capacity % QUEUE_STEP == 0 && r.read >= 0 && r.read < r.capacity && r.write >= 0 &&
           r.write < r.capacity;
}

int next_index(int index) { return index + 1 >= q().capacity ? 0 : index + 1; }

/* Makes room for one more word: the words from the read index to the old
   end move up by the step, so the waiting words keep their order. */
bool grow()
{
    INPUT_QUEUE &r = q();
    size_t capacity = static_cast<size_t>(r.capacity) + QUEUE_STEP;
    auto *words = static_cast<int16_t *>(pi_alloc(capacity * sizeof(int16_t)));
    if (!words)
        return false;
    std::memset(words, 0, capacity * sizeof(int16_t));
    if (r.capacity == 0) {
        // First storage: with read on the last slot and write set to 0 by the push, the first word
        // lands in slot 0 and the count is (0 - 255 + 256) % 256 = 1.
        r.read = QUEUE_STEP - 1;
    } else {
        size_t before = static_cast<size_t>(r.read);
        std::memcpy(words, r.words, before * sizeof(int16_t));
        // The push has already moved write onto read, say both 10 with capacity 256. Slots 0 to 9
        // stay, 10 to 255 move to 266 to 511 and read becomes 266, so slot 10 is free for the new
        // word and the waiting words run 267 to 511, then 0 to 9.
        std::memcpy(words + before + QUEUE_STEP, r.words + before, (static_cast<size_t>(r.capacity) - before) * sizeof(int16_t));
        r.read += QUEUE_STEP;
    }
    pi_free(r.words);
    r.words = words;
    r.capacity = static_cast<int32_t>(capacity);
    return true;
}

// Turns the outcome of a multi-word push into its result. On failure exactly the pushed words come
// off the tail again, so the count must hold successful pushes only.
int pushed_or_undone(int pushed, bool ok)
{
    if (ok)
        return 0;
    sm_pi_queue_unpush(pushed);
    return -1;
}

} // namespace

int pi_split_high(int32_t value) { return static_cast<int>((static_cast<uint32_t>(value) >> 16) & 0xFFFF); }
int pi_split_low(int32_t value) { return static_cast<int>(static_cast<uint32_t>(value) & 0xFFFF); }
// The masks drop the sign extension a word picks up in the ring: 0x00018000 splits into 1 and
// 32768, the latter reads back as -32768, and the mask makes it 0x8000 again.
int32_t pi_join(int high, int low)
{
    return static_cast<int32_t>((static_cast<uint32_t>(high & 0xFFFF) << 16) | static_cast<uint32_t>(low & 0xFFFF));
}

int pi_queue_peek_at(int position)
{
    INPUT_QUEUE &r = q();
    // The count is 0 while there is no storage, so this test also keeps the modulo below from
    // dividing by zero.
    if (position < 0 || position >= sm_pi_queue_count())
        return 0;
    int index = (r.read + 1 + position) % r.capacity;
    return r.words[index];
}

extern "C" {

int sm_pi_queue_push(int word)
{
    INPUT_QUEUE &r = q();
    KORV_ASSERT(queue_holds());
    int previous = r.write;
    if (r.capacity == 0) {
        if (!grow())
            return -1;
        r.write = 0;
    } else {
        r.write = next_index(r.write);
        // Write meeting read would look like an empty ring, so the ring grows first. If it can't,
        // write goes back and the waiting words are as they were.
        if (r.write == r.read && !grow()) {
            r.write = previous;
            return -1;
        }
    }
    r.words[r.write] = static_cast<int16_t>(static_cast<uint16_t>(word));
    KORV_ASSERT(queue_holds() && r.write != r.read);
    return 0;
}

// The count must match the arguments, and each must be passed as an int, since va_arg reads them
// as such.
int sm_pi_queue_push_words(int count, ...)
{
    va_list ap;
    va_start(ap, count);
    int pushed = 0;
    bool ok = true;
    for (; pushed < count; ++pushed)
        if (sm_pi_queue_push(va_arg(ap, int)) != 0) {
            ok = false;
            break;
        }
    va_end(ap);
    return pushed_or_undone(pushed, ok);
}

int sm_pi_queue_push_array(const int *words, int count)
{
    int pushed = 0;
    for (; pushed < count; ++pushed)
        if (sm_pi_queue_push(words[pushed]) != 0)
            return pushed_or_undone(pushed, false);
    return 0;
}

int sm_pi_queue_push_text(const char *text, int length)
{
    int pushed = 0;
    // Bytes go in unsigned, so 0xE9 travels as 233 and not as a negative word.
    for (; pushed < length; ++pushed)
        if (sm_pi_queue_push(static_cast<unsigned char>(text[pushed])) != 0)
            return pushed_or_undone(pushed, false);
    return 0;
}

// Takes words off the tail, newest first. With fewer waiting than asked for it empties the queue
// and returns -1.
int sm_pi_queue_unpush(int count)
{
    INPUT_QUEUE &r = q();
    KORV_ASSERT(queue_holds());
    for (; count > 0; --count) {
        if (r.write == r.read)
            return -1;
        r.write = r.write == 0 ? r.capacity - 1 : r.write - 1;
    }
    return 0;
}

int sm_pi_queue_pop(void)
{
    INPUT_QUEUE &r = q();
    KORV_ASSERT(queue_holds());
    // An empty queue gives 0, just as a stored 0 does; a caller that must tell them apart checks
    // the count first.
    if (r.write == r.read)
        return 0;
    r.read = next_index(r.read);
    return r.words[r.read];
}

int sm_pi_queue_peek(void) { return pi_queue_peek_at(0); }

// Reads the slot under the write index without asking whether the word is still waiting, so a word
// already popped can still be seen here.
int sm_pi_queue_peek_last(void)
{
    INPUT_QUEUE &r = q();
    return r.words ? r.words[r.write] : 0;
}

int sm_pi_queue_count(void)
{
    INPUT_QUEUE &r = q();
    if (r.capacity == 0)
        return 0;
    return (r.write - r.read + r.capacity) % r.capacity;
}

int sm_pi_queue_pop_words(int count, ...)
{
    // Checked before the first pop, so a short queue loses nothing. A null output pointer still
    // consumes its word.
    if (sm_pi_queue_count() < count)
        return -1;
    va_list ap;
    va_start(ap, count);
    for (int i = 0; i < count; ++i) {
        int *out = va_arg(ap, int *);
        int word = sm_pi_queue_pop();
        if (out)
            *out = word;
    }
    va_end(ap);
    return 0;
}

void sm_pi_queue_clear(void)
{
    INPUT_QUEUE &r = q();
    r.write = r.read = 0;
    // The dropped words may include the one that closes a paste, so the paste state is ended here.
    pi_paste_end();
}

int sm_pi_queue_event_4130(SCREEN_REC *screen, int field_number, int32_t first_occurrence, int shift)
{
    if (!screen)
        return -2;
    int32_t id = pi_screen_id(screen);
    return sm_pi_queue_push_words(7, PI_EV_SCROLL, pi_split_high(id), pi_split_low(id), field_number,
                                  pi_split_high(first_occurrence), pi_split_low(first_occurrence), shift);
}

int sm_pi_queue_event_4131_at(SCREEN_REC *screen, int field_number, int occurrence, int offset)
{
    if (!screen)
        return -2;
    int32_t id = pi_screen_id(screen);
    return sm_pi_queue_push_words(6, PI_EV_GOTO, pi_split_high(id), pi_split_low(id), field_number, occurrence,
                                  offset);
}

int sm_pi_queue_event_4132(SCREEN_REC *screen)
{
    if (!screen)
        return -2;
    // While a paste holds activations back, the event is dropped and the caller still sees
    // success.
    if (pi_state().paste.flags & PASTE_NO_ACTIVATION)
        return 0;
    int32_t id = pi_screen_id(screen);
    return sm_pi_queue_push_words(3, PI_EV_ACTIVATE, pi_split_high(id), pi_split_low(id));
}

int sm_pi_queue_event_4135(SCREEN_REC *screen, int field_number, int occurrence)
{
    if (!screen)
        return -2;
    int32_t id = pi_screen_id(screen);
    return sm_pi_queue_push_words(5, PI_EV_GOTO_NL, pi_split_high(id), pi_split_low(id), field_number, occurrence);
}

int sm_pi_queue_text_event(SCREEN_REC *screen, int field_number, int occurrence, const char *text)
{
    if (!screen)
        return -2;
    size_t n = text ? std::strlen(text) : 0;
    // The cap keeps the length word positive when read back; a longer text is cut to its first
    // 32767 bytes, and the length word always matches the bytes that follow.
    int length = n > PI_WORD_MAX ? PI_WORD_MAX : static_cast<int>(n);
    int32_t id = pi_screen_id(screen);
    if (sm_pi_queue_push_words(6, PI_EV_TEXT, pi_split_high(id), pi_split_low(id), field_number, occurrence,
                               length) != 0)
        return -1;
    // A failed text push has already removed its own bytes, which leaves the six header words to
    // take back.
    if (sm_pi_queue_push_text(text ? text : "", length) != 0)
        return pushed_or_undone(6, false);
    return 0;
}

int sm_pi_queue_string_event(const char *text)
{
    size_t n = text ? std::strlen(text) : 0;
    int length = n > PI_WORD_MAX ? PI_WORD_MAX : static_cast<int>(n);
    if (sm_pi_queue_push_words(2, PI_EV_CONTROL, length) != 0)
        return -1;
    if (sm_pi_queue_push_text(text ? text : "", length) != 0)
        return pushed_or_undone(2, false);
    return 0;
}

int sm_pi_queue_paste_open(void) { return sm_pi_queue_push(PI_EV_PASTE_OPEN); }
int sm_pi_queue_paste_close(void) { return sm_pi_queue_push(PI_EV_PASTE_CLOSE); }
int sm_pi_queue_line_break(void) { return sm_pi_queue_push(PI_EV_LINE_BREAK); }
int sm_pi_queue_insert_bracket(void) { return sm_pi_queue_push(PI_EV_PASTE_INSERT); }
int sm_pi_queue_overstrike_bracket(void) { return sm_pi_queue_push(PI_EV_PASTE_OVERSTRIKE); }

} // extern "C"
