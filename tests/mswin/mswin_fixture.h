/*
 * mswin_fixture.h - a clean Windows layer for each test: its state record
 * back to the start, the core's platform cells empty, the input queue
 * empty, a settings file of the test's own.
 */
#ifndef KORV_TEST_MSWIN_FIXTURE_H
#define KORV_TEST_MSWIN_FIXTURE_H

#include <gtest/gtest.h>
#include "korv/mswin/win.h"

#include <cstdio>
#include <string>

#include "korv/foundation/settings.h"
#include "korv/pi/pi.h"
#include "mouse.h"
#include "mwstate.h"
#include "pump.h"
#include "subclass.h"

class MswinTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        reset();
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        ini_ = std::string(dir) + "korv-mswin-" + std::to_string(GetCurrentProcessId()) + ".ini";
        DeleteFileA(ini_.c_str());
    }
    void TearDown() override
    {
        reset();
        DeleteFileA(ini_.c_str());
    }
    /* The test's settings file, with this text, as the layer's settings. */
    const char *settings(const char *text)
    {
        FILE *f = std::fopen(ini_.c_str(), "w");
        std::fputs(text, f);
        std::fclose(f);
        /* Profile reads may come from a cache of the file's old text. */
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_.c_str());
        mw_state().settings_path = _strdup(ini_.c_str());
        return ini_.c_str();
    }
    std::string ini_;

  private:
    static void reset()
    {
        mw_pump_reset();
        mw_mouse_reset();
        mw_subclass_reset();
        settings_reset();
        mw_state_reset();
        sm_pi_set_platform_callback(nullptr);
        sm_pi_set_platform_state(nullptr);
        sm_pi_queue_clear();
    }
};

#endif
