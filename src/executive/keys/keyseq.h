/*
 * keyseq.h - key-sequence translation: raw keys matched against the sorted
 * rows of the enabled key lists; a broken sequence is replayed.
 */
#ifndef KORV_KEYSEQ_H
#define KORV_KEYSEQ_H

#include <vector>

#include "korv/foundation/keyfile.h"

/* Answers of key_sequence_translate. */
enum { SEQ_NOTHING = 0, SEQ_PUSHED = 1, SEQ_PROVISIONAL = 2 };

/* A started sequence waits this long for its next raw key: long enough for
   the rest of a sequence a terminal sends at once, short enough that a lone
   Esc is not felt to lag. */
enum { SEQ_WAIT_DEFAULT_MS = 25, MS_PER_TENTH = 100 };

/* The escape character: sequences it starts are the terminal's own. */
enum { RAW_ESC = 0x1b };

/* One key list as the matcher sees it. */
struct SEQ_TABLE {
    KEY_LIST *list;              /* the list */
    const KEY_TRANS *trans;      /* its rows when the order was made */
    int count;                   /* its row count then */
    std::vector<int> order;      /* row indexes sorted by sequence */
    int first, last;             /* window of rows still possible (into order) */
    int matched;                 /* raw keys matched so far */
};

struct SeqState {
    int position = 0;               /* raw keys of the current sequence matched */
    int buffer[KEY_SEQ_MAX] = {};   /* raw keys read after the provisional key */
    int buffered = 0;               /* how many */
    int replay = -1;                /* next buffered key to hand out; -1 not replaying */
    int provisional = 0;            /* key pushed while a longer sequence may follow */
    bool has_provisional = false;   /* whether that key is remembered */
    int wait_ms = SEQ_WAIT_DEFAULT_MS; /* milliseconds for the next raw key; 0 no limit */
    int first_raw = 0;              /* raw key that started the current sequence */
    int escape_intro = 0;           /* raw key after Esc in the current sequence; 0 none yet */
    int escape_length = 0;          /* raw keys of the current escape sequence read */
    bool discarding = false;        /* an unknown escape sequence is read to its end */
    std::vector<SEQ_TABLE> tables;  /* the lists, in chain order */
};

SeqState &seq_state();
void seq_reset();

int key_sequence_translate(int raw);
int key_char_class(int code);

/* The next buffered raw key when replaying, else -1. */
int seq_replay_next();
bool seq_replaying();
bool seq_matching();
/* The sequence waited in vain: give back its provisional key and replay the
   rest. Answers whether a key was pushed. */
bool seq_break();
/* The provisional key was delivered after the wait ran out. */
void seq_abandon();
/* The wait for the next raw key of a sequence, in milliseconds; 0 no limit. */
int seq_wait_ms();
/* A control character that no enabled key list makes a key: never data. */
bool seq_stray_control(int key);
bool seq_tables_enabled();
/* Rings the terminal's bell for a dropped key. */
void seq_bell();

#endif
