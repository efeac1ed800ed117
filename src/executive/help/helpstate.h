/*
 * helpstate.h - the help state: the calling field, the level of help
 * screens open, the transfer list of an item selection, the default field
 * function an item selection replaced, and the chain of saved states.
 */
#ifndef KORV_HELPSTATE_H
#define KORV_HELPSTATE_H

#include <string>
#include <vector>

#include "korv/install.h"
#include "korv/model/screen.h"

/* One pair of the transfer list: where a value comes from on the help
   screen, where it goes on the calling screen, and the value read. */
struct TransferPair {
    std::string source;
    std::string target;
    std::string value;
};

struct HelpState {
    FIELD_REC *field = nullptr;        /* the field the help is for */
    int field_number = 0;              /* its field number */
    int occurrence = 0;                /* its occurrence */
    int level = 0;                     /* help screens open (0 outside help) */
    std::vector<TransferPair> transfers; /* newest pair first */
    FNC_ENTRY previous_hook{};         /* default field function before an item selection */
    bool hook_replaced = false;        /* previous_hook holds a replaced row */
    int caller_id = 0;                 /* open number of the calling screen */
    bool options_enabled = false;      /* "sm_options" was enabled when saved */
};

/* Settings of the engine's online-help hook. */
struct BookSettings {
    std::string books_dir;      /* where the books are, as set */
    bool books_dir_set = false; /* books_dir holds a value */
    std::string collection;     /* the default collection */
    bool collection_set = false;
};

struct HelpRecord {
    HelpState now;                  /* the state in force */
    std::vector<HelpState> saved;   /* saved states, oldest first */
    BookSettings books;             /* the book browser's settings */
};

HelpRecord &help_record();
inline HelpState &help_now() { return help_record().now; }

/* Transfer list: values read on the help screen at the current field, and
   written back on the calling screen (1 a value stored, -1 a reference
   did not resolve, 0 nothing stored). */
void transfer_read();
int transfer_write(SCREEN_REC *caller);

#endif
