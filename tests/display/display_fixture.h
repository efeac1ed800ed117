/*
 * display_fixture.h - the display tests' common start: a clean display over
 * the test video file, the capture driver, and screens pushed straight onto
 * the window stack.
 */
#ifndef KORV_TEST_DISPLAY_FIXTURE_H
#define KORV_TEST_DISPLAY_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

#include "capture_driver.h"
#include "dispstate.h"
#include "korv/display/compose.h"
#include "korv/display/dispcells.h"
#include "korv/display/display.h"
#include "korv/display/dispstart.h"
#include "korv/display/layout.h"
#include "korv/foundation.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/options.h"
#include "korv/foundation/termout.h"
#include "korv/foundation/video.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/termfiles.h"
#include "korv/winstack/reset.h"
#include "screen_builder.h"

class DisplayTest : public ::testing::Test {
  protected:
    CaptureDriver cap;

    void SetUp() override { start("video_test.vid"); }
    void TearDown() override { stop(); }

    void start(const char *video)
    {
        stop();
        options_reset();
        model_reset();
        layout_reset();
        display_cells() = DisplayCells{};
        capture_use(&cap);
        term_out_state() = TermOutState{};
        term_out_state().driver = capture_driver;
        cap.on_line = [](DriverCall &c) {
            const unsigned char *chars = display_compose_chars();
            const uint32_t *attrs = display_compose_attrs();
            for (int i = c.record[1]; i < c.record[1] + c.record[2]; ++i) {
                c.text += static_cast<char>(chars[i]);
                c.attrs.push_back(attrs[i]);
            }
        };
        ASSERT_EQ(sm_n_vinit((std::string(KORV_TESTDATA) + "/" + video).c_str()), 0);
        line_draw_init();
        display_init();
        display_run_start(); /* messages reach the message line only then */
        cap.clear();
    }

    void stop()
    {
        capture_use(nullptr);
        term_out_state() = TermOutState{};
        display_reset();
        video_reset();
        model_reset();
        options_reset();
    }

    /* Pushes a screen on top of the window stack and the display list at a
       display position. */
    void push(SCREEN_REC *s, int line = 0, int column = 0)
    {
        s->origin_line = static_cast<int16_t>(line);
        s->origin_column = static_cast<int16_t>(column);
        s->below = model().current_screen;
        model().current_screen = s;
        window_state().display_top = s;
    }

    /* The characters of one display line after a full repaint of it. */
    std::string line_text(int line, int first = 0, int last = 79)
    {
        sm_inval_rect(line, first, line, last);
        cap.clear();
        sm_line_refresh(line);
        auto lines = cap.controls(DC_LINE);
        return lines.empty() ? std::string() : lines.back().text;
    }
};

#endif
