/*
 * keycells.cpp - the key-input cells, start-up and the reset of every
 * key-input record.
 */
#include "keyinput.h"
#include "keyroute.h"
#include "keyseq.h"
#include "keystack.h"
#include "keytimers.h"
#include "korv/executive/keys.h"

KeyCells &key_cells()
{
    static KeyCells cells;
    return cells;
}

void keys_install()
{
    timer_functions_set();
    key_filter_reread();
}

void keys_reset()
{
    key_cells() = KeyCells{};
    key_stack_reset();
    key_input_state_reset();
    route_reset();
    seq_state() = SeqState{};
    wait_state_reset();
}
