/*
 * smflock.h - the file-lock object: opens a file and moves it between the
 * states none, read (shared) and write (exclusive), waiting a bounded time for
 * other processes. Either whole-file byte-range locks, or separate lock files
 * beside the file: "qlk" held by whoever changes state or writes, "rlk"
 * holding the number of readers.
 */
#ifndef KORV_SMFLOCK_H
#define KORV_SMFLOCK_H

#include <cstdint>
#include <cstdio>

constexpr uint32_t FL_MAGIC = 0xFBE9C1BD;

enum { FLO_NONE = 0, FLO_READ = 1, FLO_WRITE = 2 };

struct FLOCK {
    uint32_t magic;
    int state;
    FILE *stream;    /* owned */
    char *lock_name; /* the "qlk" file, lock-file way only */
    int lock_fd;     /* open "qlk" file while held, else -1 */
    FILE *reader;    /* "rlk" file while a change reads or writes it */
};

/* Opens name (after $SMBASE expansion) with the open code of file_open_path;
 * null and *stream null on failure. */
FLOCK *flock_open(FILE **stream, const char *name, int open_code, int lock_files);
/* 0 done, 1 timed out, -1 failed (errno tells why); the state is kept on
 * failure. */
int flock_set(FLOCK *lock, int state);
int flock_state(FLOCK *lock);
/* Answers the stream close's 0 or -1. */
int flock_close(FLOCK *lock);

/* Waits: the limit of every wait, the retry of a byte-range lock and of a
 * lock file. Tests shorten them. */
struct FlockConfig {
    int wait_limit_ms = 20000;
    int range_retry_ms = 250;
    int lockfile_retry_ms = 1000;
};
FlockConfig &flock_config();
void flock_reset();

#endif
