/*
 * widget_windows.h - a screen of the screen model opened through the
 * platform interface core with the Windows layer as its platform: every
 * window the tests look at is made by the real dispatcher under Wine.
 */
#ifndef KORV_TEST_MSWIN_WIDGET_WINDOWS_H
#define KORV_TEST_MSWIN_WIDGET_WINDOWS_H

#include <memory>
#include <string>
#include <vector>

#include "korv/foundation/coreflags.h"
#include "korv/model.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/pi/access.h"
#include "korv/winstack/reset.h"
#include "mswin_fixture.h"
#include "piscreen.h"
#include "pireset.h"
#include "screen_builder.h"
#include "start.h"
#include "widgetrec.h"
#include "widgettypes.h"

/* Widget types of the screen model. */
enum { WT_LABEL = 1, WT_TEXT = 2, WT_BUTTON = 4, WT_RADIO = 6, WT_CHECK = 7, WT_OPTION = 8, WT_LIST = 9 };
enum { WT_HSCALE = 10, WT_COMBO = 12 };

class WidgetWindows : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        pi_state_reset();
        model_reset();
        core_flags_reset();
        MW_STATE &s = mw_state();
        s.instance = GetModuleHandleA(nullptr);
        /* a second test finds the classes registered by the first */
        sm_mw_classes_register();
        sm_pi_set_platform_state(&s);
        sm_pi_set_platform_callback(sm_mw_dispatch);
        hook_ = sm_pi_set_window_system_hook(sm_pi_window_system_hook);
    }
    void TearDown() override
    {
        for (SCREEN_REC *s : opened_)
            sm_pi_screen_close(s, 0);
        sm_pi_flush();
        builders_.clear();
        sm_pi_set_window_system_hook(hook_);
        model_reset();
        pi_state_reset();
        core_flags_reset();
        MswinTest::TearDown();
    }
    /* A builder of the test's own: its screen outlives the closing. */
    ScreenBuilder &builder(int lines = 20, int columns = 60)
    {
        builders_.push_back(std::make_unique<ScreenBuilder>(lines, columns));
        return *builders_.back();
    }
    /* The builder's screen opened, made current and built. */
    SCREEN_REC *open(ScreenBuilder &builder, int id = 5)
    {
        SCREEN_REC *s = builder.screen();
        s->screen_id = id;
        s->below = model().current_screen;
        if (s->below)
            s->below->above = s;
        model().current_screen = s;
        EXPECT_EQ(sm_pi_screen_open(s), 0);
        sm_pi_flush();
        opened_.insert(opened_.begin(), s);
        return s;
    }
    static void items(ScreenBuilder &builder, WIDGET_REC *w, const std::vector<std::string> &texts)
    {
        builder.option_items(w, texts);
    }
    static MW_WIDGET *rec(WIDGET_REC *w, int element = 1)
    {
        return mw_widget_rec(sm_pi_element_of_field(&w->elements[element - 1]));
    }
    static HWND window(WIDGET_REC *w, int element = 1)
    {
        MW_WIDGET *mw = rec(w, element);
        return mw ? mw->window : nullptr;
    }
    static std::string class_of(HWND w)
    {
        char name[64] = "";
        GetClassNameA(w, name, sizeof name);
        return name;
    }
    static std::string text_of(HWND w)
    {
        char text[256] = "";
        GetWindowTextA(w, text, sizeof text);
        return text;
    }
    static std::string row_text(HWND combo, int row)
    {
        char text[256] = "";
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
        return text;
    }
    std::vector<SCREEN_REC *> opened_;
    std::vector<std::unique_ptr<ScreenBuilder>> builders_;
    pi_call_fn hook_ = nullptr;
};

#endif
