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

enum { SEQ_WAIT_DEFAULT = 5 };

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
    int wait = SEQ_WAIT_DEFAULT;    /* tenths of a second for the next raw key; 0 no limit */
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

#endif
