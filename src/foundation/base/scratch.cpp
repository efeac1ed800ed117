/*
 * scratch.cpp - the ten rotating 256-byte buffers in which texts are returned
 * by value. A text stays valid until ten more buffers have been handed out.
 */
#include "korv/foundation/smmem.h"

namespace {
struct ScratchState {
    char *block = nullptr; /* SCRATCH_COUNT * SCRATCH_SIZE bytes */
    int next = 0;
};

ScratchState &state()
{
    static ScratchState s;
    return s;
}
} // namespace

char *scratch_buffer()
{
    ScratchState &s = state();
    if (!s.block)
        s.block = static_cast<char *>(malloc_or_exit(SCRATCH_COUNT * SCRATCH_SIZE));
    char *buffer = s.block + s.next * SCRATCH_SIZE;
    s.next = (s.next + 1) % SCRATCH_COUNT;
    return buffer;
}

void smmem_reset()
{
    ScratchState &s = state();
    sm_ffree(s.block);
    s = ScratchState{};
}
