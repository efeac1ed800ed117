/*
 * model_fixture.h - common fixture of the screen-model tests: every test
 * starts with a clean model state and cells.
 */
#ifndef KORV_TEST_MODEL_FIXTURE_H
#define KORV_TEST_MODEL_FIXTURE_H

#include <gtest/gtest.h>

#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/model/modelstate.h"
#include "korv/foundation/smmem.h"
#include "korv/winstack/reset.h"
#include "installint.h"

class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override { model_reset(); }
    void TearDown() override
    {
        model_reset();
        smmem_reset();
        install_reset(); /* a message function some tests catch messages with */
        foundation_cells() = FoundationCells{};
        hook_cells() = HookCells{};
    }
};

#endif
