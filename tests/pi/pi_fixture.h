/*
 * pi_fixture.h - a clean platform interface core for each test, with the
 * recording platform as its platform and the foundation's hook and driver
 * cells given back as they were.
 */
#ifndef KORV_TEST_PI_FIXTURE_H
#define KORV_TEST_PI_FIXTURE_H

#include <gtest/gtest.h>

#include "korv/foundation/fcells.h"
#include "korv/foundation/termout.h"
#include "korv/pi/pi.h"
#include "korv/platformops.h"
#include "pireset.h"
#include "pistate.h"
#include "workq.h"
#include "recording_platform.h"

class PiTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        hook_ = foundation_cells().ws_hook;
        driver_ = term_out_state().driver;
        pi_state_reset();
        platform = std::make_unique<RecordingPlatform>();
        /* every flush ends with it */
        platform->quiet(PO_TOOLBARS_REFRESH);
    }
    void TearDown() override
    {
        platform.reset();
        pi_state_reset();
        foundation_cells().ws_hook = hook_;
        term_out_state().driver = driver_;
    }
    std::unique_ptr<RecordingPlatform> platform;

  private:
    ws_hook_fn hook_ = nullptr;
    device_driver_fn driver_ = nullptr;
};

#endif
