/*
 * keyseq.cpp - key-sequence translation. Each enabled key list keeps a
 * window of rows (in sequence order) that the raw keys read so far still
 * allow; a sequence that cannot be completed gives back its provisional key
 * and replays the raw keys read after it, in order.
 */
#include "keyseq.h"

#include <algorithm>
#include <cstring>

#include "keystack.h"
#include "korv/devops.h"
#include "korv/foundation/termout.h"
#include "korv/foundation/video.h"

namespace {

/* No terminal sends a longer escape sequence; a longer run is not one. */
enum { ESCAPE_MAX = 32 };

void bell()
{
    if (device_driver_fn driver = term_out_state().driver)
        driver(DEV_CONTROL, VC_BELL, nullptr);
}

/* An escape sequence ends with its final byte: Esc and one character, Esc O
   and one character, or Esc [ with parameter and intermediate bytes (0x20 to
   0x3f) up to any other byte. */
bool escape_complete(const SeqState &s, int raw)
{
    if (s.escape_length >= ESCAPE_MAX)
        return true;
    if (s.escape_length < 2)
        return false;
    if (s.escape_intro == '[')
        return s.escape_length >= 3 && (raw < 0x20 || raw > 0x3f);
    if (s.escape_intro == 'O')
        return s.escape_length >= 3;
    return true;
}

/* Counts a raw key of the current escape sequence. */
void escape_count(SeqState &s, int raw)
{
    if (++s.escape_length == 2)
        s.escape_intro = raw;
}

void sequence_end(SeqState &s)
{
    s.position = 0;
    s.first_raw = 0;
    s.escape_intro = 0;
    s.escape_length = 0;
    s.discarding = false;
}

bool seq_less(const KEY_TRANS &a, const KEY_TRANS &b)
{
    return std::memcmp(a.sequence, b.sequence, KEY_SEQ_MAX) < 0;
}

/* The lists as they are now; orders are made again only for lists whose
   rows changed. */
void tables_refresh(SeqState &s)
{
    size_t n = 0;
    for (KEY_LIST *l = key_lists(); l; l = l->next, ++n) {
        if (n == s.tables.size())
            s.tables.push_back(SEQ_TABLE{nullptr, nullptr, 0, {}, 0, -1, 0});
        SEQ_TABLE &t = s.tables[n];
        if (t.list == l && t.trans == l->trans && t.count == l->count)
            continue;
        t.list = l;
        t.trans = l->trans;
        t.count = l->trans ? l->count : 0;
        t.order.resize(static_cast<size_t>(t.count));
        for (int i = 0; i < t.count; ++i)
            t.order[static_cast<size_t>(i)] = i;
        std::stable_sort(t.order.begin(), t.order.end(),
                         [&t](int a, int b) { return seq_less(t.trans[a], t.trans[b]); });
    }
    s.tables.resize(n);
}

int byte_at(const SEQ_TABLE &t, int index, int position)
{
    return t.trans[t.order[static_cast<size_t>(index)]].sequence[position];
}

/* Narrows the window to rows with raw at position; false when none. */
bool narrow(SEQ_TABLE &t, int position, int raw)
{
    auto begin = t.order.begin() + t.first, end = t.order.begin() + t.last + 1;
    auto lo = std::partition_point(begin, end, [&](int i) { return t.trans[i].sequence[position] < raw; });
    auto hi = std::partition_point(lo, end, [&](int i) { return t.trans[i].sequence[position] <= raw; });
    if (lo == hi) {
        t.last = t.first - 1;
        return false;
    }
    t.first = static_cast<int>(lo - t.order.begin());
    t.last = static_cast<int>(hi - t.order.begin()) - 1;
    return true;
}

void push(int key) { key_stack_push(key); }

/* Drops the raw keys this sequence used: all of them, or while replaying
   the part handed out so far. */
void drop_consumed(SeqState &s)
{
    if (s.replay < 0) {
        s.buffered = 0;
        return;
    }
    int rest = s.buffered - s.replay;
    std::memmove(s.buffer, s.buffer + s.replay, static_cast<size_t>(rest) * sizeof(int));
    s.buffered = rest;
    s.replay = rest ? 0 : -1;
}

void start_replay(SeqState &s) { s.replay = s.buffered ? 0 : -1; }

/* The raw key just read is handed out again, first. */
void replay_current(SeqState &s, int raw)
{
    if (s.replay > 0) {
        --s.replay;
        drop_consumed(s);
        return;
    }
    s.buffer[0] = raw;
    s.buffered = 1;
    s.replay = 0;
}

/* An escape sequence no key list knows is never data: it is read to its end
   and dropped with the bell. An Esc that breaks it starts the next one; a
   lone Esc before it still gives its key. */
int escape_break(SeqState &s, int raw)
{
    if (raw == RAW_ESC) {
        bool lone = s.escape_length == 2 && s.has_provisional;
        replay_current(s, raw);
        sequence_end(s);
        if (lone) {
            push(s.provisional);
            s.has_provisional = false;
            return SEQ_PUSHED;
        }
        s.has_provisional = false;
        bell();
        return SEQ_NOTHING;
    }
    s.has_provisional = false;
    drop_consumed(s);
    if (s.replay < 0)
        s.buffered = 0;
    if (escape_complete(s, raw)) {
        sequence_end(s);
        bell();
        return SEQ_NOTHING;
    }
    /* The rest of the sequence is still to come. */
    s.discarding = true;
    s.position = 1;
    return SEQ_NOTHING;
}

/* A raw key of an unknown escape sequence being read to its end. */
int escape_discard(SeqState &s, int raw)
{
    escape_count(s, raw);
    if (escape_complete(s, raw)) {
        sequence_end(s);
        bell();
    }
    return SEQ_NOTHING;
}

} // namespace

SeqState &seq_state()
{
    static SeqState s;
    return s;
}

void seq_reset()
{
    SeqState &s = seq_state();
    int wait = s.wait_ms;
    s = SeqState{};
    s.wait_ms = wait;
}

int seq_wait_ms() { return seq_state().wait_ms; }

bool seq_tables_enabled()
{
    for (KEY_LIST *l = key_lists(); l; l = l->next)
        if ((l->flags & KL_ENABLED) && l->count > 0)
            return true;
    return false;
}

bool seq_stray_control(int key)
{
    return key > 0 && key < 255 && key_char_class(key) == 0 && seq_tables_enabled();
}

void seq_bell() { bell(); }

int key_char_class(int code)
{
    if (!(code & 0x60) || code == 127 || code == 255)
        return 0;
    if (code >= '0' && code <= '9')
        return 1;
    if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z'))
        return 2;
    return 3;
}

int key_sequence_translate(int raw)
{
    SeqState &s = seq_state();
    if (!key_lists() || raw > 255 || raw < 0) {
        push(raw);
        return SEQ_PUSHED;
    }
    if (s.discarding) {
        if (raw != RAW_ESC)
            return escape_discard(s, raw);
        sequence_end(s);
        bell();
    }
    if (s.position == 0) {
        if (key_char_class(raw) != 0) {
            push(raw);
            return SEQ_PUSHED;
        }
        s.first_raw = raw;
        s.escape_intro = 0;
        s.escape_length = 0;
        tables_refresh(s);
        for (SEQ_TABLE &t : s.tables) {
            t.first = 0;
            t.last = t.count - 1;
            t.matched = 0;
        }
    }
    if (s.first_raw == RAW_ESC)
        escape_count(s, raw);
    int candidate = 0;
    bool found = false, longer = false;
    for (SEQ_TABLE &t : s.tables) {
        if (!(t.list->flags & KL_ENABLED) || t.matched != s.position || t.first > t.last)
            continue;
        if (!narrow(t, s.position, raw))
            continue;
        ++t.matched;
        int last_position = KEY_SEQ_MAX - 1;
        bool continues = s.position < last_position && byte_at(t, t.first, s.position + 1) != 0;
        if (continues) {
            longer = true;
            continue;
        }
        if (!found) {
            candidate = t.trans[t.order[static_cast<size_t>(t.first)]].key;
            found = true;
        }
        if (s.position < last_position && t.last > t.first)
            longer = true;
    }
    if (s.position == 0 || found) {
        int key = found ? candidate : raw;
        drop_consumed(s);
        push(key);
        if (longer) {
            ++s.position;
            s.provisional = key;
            s.has_provisional = true;
            return SEQ_PROVISIONAL;
        }
        sequence_end(s);
        s.has_provisional = false;
        return SEQ_PUSHED;
    }
    if (s.replay < 0 && s.buffered < KEY_SEQ_MAX)
        s.buffer[s.buffered++] = raw;
    if (longer) {
        ++s.position;
        return SEQ_NOTHING;
    }
    if (s.first_raw == RAW_ESC)
        return escape_break(s, raw);
    return seq_break() ? SEQ_PUSHED : SEQ_NOTHING;
}

bool seq_break()
{
    SeqState &s = seq_state();
    if (s.first_raw == RAW_ESC || s.discarding) {
        /* A part of an escape sequence that stopped coming. */
        sequence_end(s);
        s.has_provisional = false;
        drop_consumed(s);
        if (s.replay < 0)
            s.buffered = 0;
        bell();
        return false;
    }
    sequence_end(s);
    if (!s.has_provisional) {
        s.buffered = 0;
        s.replay = -1;
        return false;
    }
    push(s.provisional);
    s.has_provisional = false;
    start_replay(s);
    return true;
}

void seq_abandon()
{
    SeqState &s = seq_state();
    sequence_end(s);
    s.has_provisional = false;
}

int seq_replay_next()
{
    SeqState &s = seq_state();
    if (s.replay < 0 || s.replay >= s.buffered) {
        /* Handed out in full: later raw keys come from the device and are
           buffered again. */
        if (s.replay >= 0 && s.position == 0) {
            s.buffered = 0;
        }
        s.replay = -1;
        return -1;
    }
    return s.buffer[s.replay++];
}

bool seq_replaying()
{
    const SeqState &s = seq_state();
    return s.replay >= 0 && s.replay < s.buffered;
}

bool seq_matching() { return seq_state().position > 0; }

int key_sequence_wait_set(int tenths)
{
    SeqState &s = seq_state();
    int old = (s.wait_ms + MS_PER_TENTH - 1) / MS_PER_TENTH;
    if (tenths >= 0)
        s.wait_ms = tenths * MS_PER_TENTH;
    return old;
}
