/*
 * mswin_fixture.h - a clean Windows layer for each test: its state record
 * back to the start, the core's platform cells empty, the input queue
 * empty, a settings file of the test's own; and a guard that ends a modal
 * box still waiting after a minute, failing the test instead of hanging
 * the run.
 */
#ifndef KORV_TEST_MSWIN_FIXTURE_H
#define KORV_TEST_MSWIN_FIXTURE_H

#include <gtest/gtest.h>
#include "korv/mswin/win.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "korv/foundation/settings.h"
#include "korv/pi/pi.h"
#include "mwmouse.h"
#include "mwstate.h"
#include "pump.h"
#include "subclass.h"

/* Watches the test's thread from a second one: a modal box of that thread
   still shown after the limit is cancelled, and if the test still does not
   come back its thread is told to quit, which ends any modal loop. */
class ModalGuard {
  public:
    explicit ModalGuard(DWORD limit_ms = 60000)
        : thread_(GetCurrentThreadId()), done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
          watcher_([this, limit_ms] { watch(limit_ms); })
    {
    }
    ModalGuard(const ModalGuard &) = delete;
    ModalGuard &operator=(const ModalGuard &) = delete;
    ~ModalGuard() { stop(); }
    /* True when a box had to be ended. */
    bool stop()
    {
        if (watcher_.joinable()) {
            SetEvent(done_);
            watcher_.join();
            CloseHandle(done_);
        }
        return fired_;
    }

  private:
    static BOOL CALLBACK cancel(HWND w, LPARAM found)
    {
        char cls[16] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (std::string(cls) == "#32770" && IsWindowVisible(w)) {
            PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
            *reinterpret_cast<bool *>(found) = true;
        }
        return TRUE;
    }
    void watch(DWORD limit_ms)
    {
        if (WaitForSingleObject(done_, limit_ms) != WAIT_TIMEOUT)
            return;
        bool found = false;
        EnumThreadWindows(thread_, cancel, reinterpret_cast<LPARAM>(&found));
        fired_ = found;
        if (WaitForSingleObject(done_, 5000) == WAIT_TIMEOUT) {
            fired_ = true;
            PostThreadMessageA(thread_, WM_QUIT, 0, 0);
        }
    }
    DWORD thread_;
    HANDLE done_;
    std::atomic<bool> fired_{false};
    std::thread watcher_;
};

class MswinTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        reset();
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        ini_ = std::string(dir) + "korv-mswin-" + std::to_string(GetCurrentProcessId()) + ".ini";
        DeleteFileA(ini_.c_str());
        guard_ = std::make_unique<ModalGuard>();
    }
    void TearDown() override
    {
        if (guard_ && guard_->stop())
            ADD_FAILURE() << "a modal box or loop was still waiting after a minute and was ended";
        guard_.reset();
        /* A quit message the guard posted must not end the next test's loop. */
        MSG quit;
        PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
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
    std::unique_ptr<ModalGuard> guard_;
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
