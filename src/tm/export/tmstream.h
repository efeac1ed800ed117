/*
 * tmstream.h - the byte stream of exported transaction data: its parsed
 * form and the reader that checks a whole stream before anything of it is
 * applied.
 */
#ifndef KORV_TMSTREAM_H
#define KORV_TMSTREAM_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

/* One table-view block of a transaction stream. */
struct TmStreamImage {
    int status = 0;
    int occ = 0;
    std::vector<std::string> keys;    /* "k" records */
    std::vector<std::string> selects; /* "n" records */
};

struct TmStreamLine {
    char tag = 0;      /* 'd', 'i' or 'w' */
    std::string text;  /* of a "d" line */
    bool null = false; /* a "d" line whose length was below 0 */
};

/* An occurrence: a run of occurrences not written, or its member lines. */
struct TmStreamOcc {
    int skipped = 0;                 /* "u": the count; then lines is empty */
    std::vector<TmStreamLine> lines; /* one per member-map element, at most */
};

struct TmStreamLink {
    std::string value;
    std::optional<std::string> link_value; /* none: length below 0 */
};

struct TmStreamTv {
    std::string name;
    int cur_occ = 0, parenting_occ = 0;
    std::vector<TmStreamLink> keys_linked, inserts_linked; /* "K", "I" */
    std::vector<std::pair<int, int>> ranges;               /* "S" */
    std::vector<std::string> key_names, select_names;      /* "Q", "q" */
    std::vector<TmStreamImage> images;                     /* "D" */
    std::vector<std::string> members;                      /* "N" */
    std::vector<TmStreamOcc> occs;
};

struct TmStreamTransaction {
    std::vector<TmStreamTv> tvs;
};

struct TmStreamScreen {
    struct Block {
        int mode = 0;
        std::string name;
        TmStreamTransaction data;
    };
    std::vector<Block> blocks;
    std::string current; /* after "z" */
};

/* Readers of a whole stream in memory: true when the bytes from *pos hold
   a complete, well-formed transaction (screen) stream; *pos moves past it.
   Every length is checked against the bytes left. */
bool tm_stream_parse_transaction(const std::string &bytes, size_t *pos, TmStreamTransaction &out);
bool tm_stream_parse_screen(const std::string &bytes, size_t *pos, TmStreamScreen &out);

/* The primitives of the writer. */
void tm_stream_put_int(std::string &out, long value);
void tm_stream_put_text(std::string &out, const char *text);

#endif
