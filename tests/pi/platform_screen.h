/*
 * platform_screen.h - a screen opened and built on the recording platform:
 * a list of 5 elements over an array of 40 occurrences and a text field,
 * the screen current, every platform record made.
 */
#ifndef KORV_TEST_PI_PLATFORM_SCREEN_H
#define KORV_TEST_PI_PLATFORM_SCREEN_H

#include <string>
#include <vector>

#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "korv/winstack/reset.h"
#include "korv/wsrequests.h"
#include "pi_fixture.h"
#include "pirecords.h"
#include "piscreen.h"
#include "screen_builder.h"

class PlatformScreen : public PiTest {
  protected:
    ScreenBuilder b{24, 40};
    WIDGET_REC *list = nullptr;
    WIDGET_REC *text = nullptr;
    SCREEN_REC *s = nullptr;
    void SetUp() override
    {
        PiTest::SetUp();
        model_reset();
        platform->on(PO_ELEMENT_RECORD, [](int, void *data) {
            sm_pi_element_set_platform_rec(static_cast<PI_ELEMENT *>(data), data);
            return 0;
        });
        list = b.widget(1, 0, 8, "list", 5);
        list->widget_type = 9;
        text = b.widget(8, 2, 10, "text");
        text->widget_type = 2;
        s = b.screen();
        s->screen_id = 3;
        model().current_screen = s;
        ASSERT_EQ(array_scroll_init(array_info_attach(list, 40, 0, 1)), 0);
        ASSERT_EQ(sm_pi_screen_open(s), 0);
        sm_pi_flush();
        ASSERT_NE(sm_pi_screen_of_screen(s), nullptr);
        platform->clear();
    }
    void TearDown() override
    {
        sm_pi_screen_close(b.screen(), 0);
        sm_pi_flush();
        model_reset();
        PiTest::TearDown();
    }
    static int hook(int code, int value, void *data) { return sm_pi_window_system_hook(code, value, data); }
    FIELD_REC *element(int k) { return &list->elements[k - 1]; }
    FIELD_REC *text_field() { return &text->elements[0]; }
    /* The cursor on an element at an offset, as the executive leaves it. */
    void cursor_on(FIELD_REC *f, int offset = 0)
    {
        s->cur_field = f;
        s->cur_field_no = f->field_no;
        s->cursor_line = f->row;
        s->cursor_column = static_cast<uint8_t>(f->column + offset);
        f->widget->cursor_offset = static_cast<uint16_t>(offset);
    }
    /* Every word waiting in the input queue, taken out. */
    static std::vector<int> queued_words()
    {
        std::vector<int> words;
        while (sm_pi_queue_count() > 0)
            words.push_back(sm_pi_queue_pop());
        return words;
    }
};

#endif
