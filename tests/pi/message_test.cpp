/* The message the platform shows: prepared from request 1536, shown at
   the next flush with no input waiting, taken down by 1537. */
#include <cstring>
#include <string>

#include "korv/msgboxreq.h"
#include "message.h"
#include "pi_fixture.h"
#include "korv/wsrequests.h"

namespace {

// Keeps what the platform was asked to show, so a test can compare it after the flush. The strings
// are copied inside the handler, and "-" stands for a null extra or button label, which keeps null
// apart from an empty text.
class Message : public PiTest {
  protected:
    struct Shown {
        int kind;
        std::string text, title, extra;
        int first;
        std::string button;
    };
    std::vector<Shown> shown;
    void SetUp() override
    {
        PiTest::SetUp();
        platform->on(PO_MESSAGE_SHOW, [this](int kind, void *data) {
            auto *m = static_cast<PI_MESSAGE *>(data);
            shown.push_back({kind, m->text, m->title, m->extra ? m->extra : "-", m->first,
                             m->buttons[0].label ? m->buttons[0].label : "-"});
            return 0;
        });
    }
    static int hook(int code, void *data) { return sm_pi_window_system_hook(code, 0, data); }
};

TEST_F(Message, AStatusLineMessageTakesItsKindFromItsClass)
{
    // 'e', 'w' and 'q' choose kinds 2, 4 and 5, while 'x' and 0 both give 1. With ')' the kind is
    // 9 and the part between the brackets becomes the extra: "saved (3 rows)" gives "3 rows" while
    // the text stays whole. Without brackets the extra is null.
    struct Case {
        int message_class;
        const char *text;
        int kind;
        const char *extra;
    } const cases[] = {
        {'e', "bad", 2, "-"},  {'w', "careful", 4, "-"}, {'q', "sure?", 5, "-"}, {'x', "plain", 1, "-"},
        {0, nullptr, 1, "-"},  {')', "saved (3 rows)", 9, "3 rows"}, {')', "no brackets", 9, "-"},
    };
    for (const Case &c : cases) {
        shown.clear();
        MSGBOX_REQUEST r{};
        r.kind_char = c.message_class;
        r.text = c.text;
        EXPECT_EQ(hook(WSR_MESSAGE_SHOW, &r), 0);
        sm_pi_flush();
        ASSERT_EQ(shown.size(), 1u) << c.message_class;
        EXPECT_EQ(shown[0].kind, c.kind) << c.message_class;
        EXPECT_EQ(shown[0].text, c.text ? c.text : "") << "a missing text shows empty";
        EXPECT_EQ(shown[0].extra, c.extra) << c.text;
        // Takes the message down so the next case starts with none on display.
        hook(WSR_MESSAGE_END, nullptr);
    }
}

TEST_F(Message, ABoxIsShownOnceWithItsOwnCopiesAndEndedOnce)
{
    std::string text = "Delete it?", label = "&Yes";
    MSGBOX_REQUEST r{};
    r.kind = 1;
    r.title = "Orders";
    r.text = text.c_str();
    r.icon = 0x20;
    r.options = 4;
    r.buttons[0] = {1, 6, 1, label.c_str()};
    EXPECT_EQ(hook(WSR_MESSAGE_SHOW, &r), 0);
    // The strings change between the request and the flush, so the expected "Delete it?" and
    // "&Yes" can come only from copies made during the hook call.
    text = "changed";
    label = "gone";
    sm_pi_queue_push('x');
    sm_pi_flush();
    EXPECT_TRUE(shown.empty()) << "input waits: not yet";
    sm_pi_queue_pop();
    sm_pi_flush();
    sm_pi_flush();
    ASSERT_EQ(shown.size(), 1u) << "shown once";
    EXPECT_EQ(shown[0].kind, 5);
    EXPECT_EQ(shown[0].text, "Delete it?");
    EXPECT_EQ(shown[0].title, "Orders");
    EXPECT_EQ(shown[0].first, 4);
    EXPECT_EQ(shown[0].button, "&Yes");
    EXPECT_EQ(pi_state().focus.modal_count, 1) << "the message is modal while shown";
    // Empties the record, so the list below holds just what the end request causes.
    platform->clear();
    hook(WSR_MESSAGE_END, nullptr);
    EXPECT_EQ(platform->operations(), (std::vector<int>{PO_MESSAGE_END, PO_PUMP}));
    EXPECT_EQ(pi_state().focus.modal_count, 0);
    platform->clear();
    // A second end must leave the modal count at 0 and not take it to -1.
    hook(WSR_MESSAGE_END, nullptr);
    EXPECT_EQ(platform->operations(), std::vector<int>{PO_PUMP}) << "nothing shown: only the pump step";
    EXPECT_EQ(pi_state().focus.modal_count, 0);
}

TEST_F(Message, ANewMessageEndsTheShownOne)
{
    MSGBOX_REQUEST r{};
    r.text = "first";
    hook(WSR_MESSAGE_SHOW, &r);
    sm_pi_flush();
    platform->clear();
    r.text = "second";
    hook(WSR_MESSAGE_SHOW, &r);
    // The first message is ended inside the second request, before the flush. Its share of the
    // modal count goes with it, so the count below is 1 and not 2.
    EXPECT_EQ(platform->count(PO_MESSAGE_END), 1);
    sm_pi_flush();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "second");
    EXPECT_EQ(pi_state().focus.modal_count, 1);
}

} // namespace
