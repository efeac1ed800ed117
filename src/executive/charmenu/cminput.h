/*
 * cminput.h - the data-entry loop's state kept across a menu run, which
 * calls the loop again from inside one of its key waits.
 */
#ifndef KORV_CMINPUT_H
#define KORV_CMINPUT_H

#include <memory>

struct CmInputSnapshot;
struct CmInputSaved {
    std::shared_ptr<CmInputSnapshot> state;
};
/* Saves the loop's state and makes it start afresh on the next screen. */
CmInputSaved cm_input_save();
/* Puts the saved state back; the loop synchronises again. */
void cm_input_restore(const CmInputSaved &saved);

#endif
