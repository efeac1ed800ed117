/* Arrays scrolled with a shared window the platform scrolled by itself. */
#include "focus.h"
#include "korv/bitop.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "korv/winstack/reset.h"
#include "pi_fixture.h"
#include "pirecords.h"
#include "piscreen.h"
#include "screen_builder.h"
#include "updates.h"

namespace {

enum { WT_TEXT = 2, WT_CHECK_BOX = 7, WT_LIST = 9 };

// Four arrays of 10 occurrences, each shown through 3 elements, are joined in one ring. When the
// platform has scrolled one of them by itself, the others must be brought to the same occurrences,
// each in the way its windows need.
class Refill : public PiTest {
  protected:
    ScreenBuilder b{24, 40};
    WIDGET_REC *list = nullptr;   /* one window for all occurrences */
    WIDGET_REC *texts = nullptr;  /* one window per element */
    WIDGET_REC *checks = nullptr; /* one check box per element */
    WIDGET_REC *other = nullptr;  /* a second shared window */
    SCREEN_REC *s = nullptr;
    void SetUp() override
    {
        PiTest::SetUp();
        model_reset();
        platform->on(PO_ELEMENT_RECORD, [](int, void *data) {
            sm_pi_element_set_platform_rec(static_cast<PI_ELEMENT *>(data), data);
            return 0;
        });
        list = b.widget(1, 0, 8, "list", 3);
        list->widget_type = WT_LIST;
        texts = b.widget(1, 10, 4, "texts", 3);
        texts->widget_type = WT_TEXT;
        checks = b.widget(1, 30, 4, "checks", 3);
        checks->widget_type = WT_CHECK_BOX;
        other = b.widget(1, 20, 6, "other", 3);
        other->widget_type = WT_LIST;
        s = b.screen();
        s->screen_id = 9;
        model().current_screen = s;
        ARRAY_INFO *a = array_info_attach(list, 10, 0, 1);
        ARRAY_INFO *c = array_info_attach(checks, 10, 0, 1);
        ARRAY_INFO *o = array_info_attach(other, 10, 0, 1);
        ARRAY_INFO *t = array_info_attach(texts, 10, 0, 1);
        ASSERT_TRUE(a && c && o && t);
        for (ARRAY_INFO *x : {a, c, o, t})
            ASSERT_EQ(array_scroll_init(x), 0);
        /* one synchronised ring */
        a->ring_next = t;
        t->ring_next = c;
        c->ring_next = o;
        o->ring_next = a;
        // Only the text array gets contents, c1 to c10. Its fields are 4 wide, which is why c5 is
        // later sent as "c5" and two blanks.
        for (int k = 1; k <= 10; ++k)
            sm_o_putfield(texts->elements[0].field_no, k, ("c" + std::to_string(k)).c_str());
        ASSERT_EQ(sm_pi_screen_open(s), 0);
        sm_pi_flush();
        platform->clear();
    }
    void TearDown() override
    {
        // The close is flushed before the model is reset, so that work still queued for the screen
        // finds the model it refers to.
        sm_pi_screen_close(s, 0);
        sm_pi_flush();
        model_reset();
        PiTest::TearDown();
    }
};

TEST_F(Refill, TheRingFollowsAPlatformScroll)
{
    // Occurrence 6 is the middle one of the three shown after the scroll, which gives the marks 0,
    // 1, 0. The calls this makes are cleared before the recording begins.
    sm_o_bitop(checks->elements[0].field_no, 6, BIT_SET, N_SELECTED);
    platform->clear();
    struct Sent {
        int operation, value;
        std::string text;
    };
    std::vector<Sent> sent;
    platform->on(PO_SET_TEXT, [&](int value, void *data) {
        auto *req = static_cast<PI_TEXT_REQ *>(data);
        // Texts sent to other widgets are left out, so the list holds just what the
        // one-window-per-element array received.
        if (req->element->field->widget == texts)
            sent.push_back({PO_SET_TEXT, value, req->text});
        return 0;
    });
    platform->on(PO_SET_CHECK, [&](int value, void *) {
        sent.push_back({PO_SET_CHECK, value, ""});
        return 0;
    });
    platform->on(PO_SCROLL_TO, [&](int value, void *data) {
        EXPECT_EQ(data, sm_pi_element_of_field(&other->elements[0]));
        sent.push_back({PO_SCROLL_TO, value, ""});
        return 0;
    });
    // The 4 counts the occurrences above the window, so the three elements show 5, 6 and 7.
    sm_pi_element_refill(sm_pi_element_of_field(&list->elements[0]), 4);
    // From here on this name means the vector and hides the widget member; the handlers above were
    // written before it and still compare with the widget.
    std::vector<std::string> texts;
    std::vector<int> marks;
    int scrolls = 0;
    // A scroll to 4 adds 1 and a scroll to anything else adds 100, so a total of 1 means exactly
    // one scroll, to the right place.
    for (const Sent &x : sent) {
        if (x.operation == PO_SET_TEXT)
            texts.push_back(x.text);
        else if (x.operation == PO_SET_CHECK)
            marks.push_back(x.value);
        else
            scrolls += x.value == 4 ? 1 : 100;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"c5  ", "c6  ", "c7  "})) << "occurrences 5-7";
    EXPECT_EQ(marks, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(scrolls, 1) << "the other shared window scrolls to the same occurrence";

    sent.clear();
    // Starting after 9 occurrences would leave two of the three elements without data. With 10
    // occurrences and 3 elements the start is held at 7, so the first text is c8.
    sm_pi_element_refill(sm_pi_element_of_field(&list->elements[0]), 9);
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, "c8  ") << "never past the last occurrence: 8-10";
}

} // namespace
