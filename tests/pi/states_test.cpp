/* State updates of elements: queued through the hook, one per kind and
   element, sent at the flush only where the platform must change. */
#include <algorithm>
#include <functional>

#include "korv/model/arrays.h"
#include "korv/model/objects.h"
#include "platform_screen.h"
#include "updates.h"

namespace {

class States : public PlatformScreen {
  protected:
    /* (operation, integer) of every state operation the flush sends. */
    std::vector<std::pair<int, int>> flush()
    {
        static const int ops[] = {PO_JUSTIFY,    PO_HEADING,    PO_RELOAD,       PO_DATA_LENGTH,   PO_VSCROLL,
                                  PO_HSCROLL,    PO_ELEMENT_HIDE, PO_ENABLED_STATE, PO_DEFAULT_STATE, PO_MNEMONIC,
                                  PO_SCROLL_TO,  PO_SET_TEXT,   PO_WIDGET_RECORD_FREE};
        platform->clear();
        sm_pi_flush();
        std::vector<std::pair<int, int>> out;
        for (const auto &c : platform->calls)
            if (std::find(std::begin(ops), std::end(ops), c.operation) != std::end(ops))
                out.emplace_back(c.operation, c.value);
        return out;
    }
    using Sent = std::vector<std::pair<int, int>>;
};

TEST_F(States, EachRequestSendsItsOperationOnceWithTheLastValue)
{
    struct Case {
        const char *what;
        std::function<void()> request;
        Sent sent;
    };
    WS_ELEM_VALUE far{element(1), 8, 0};
    const Case cases[] = {
        {"justified twice", [&] { hook(WSR_JUSTIFY, 0, text); hook(WSR_JUSTIFY, 2, text); }, {{PO_JUSTIFY, 2}}},
        {"heading", [&] { hook(WSR_COLUMN_HEADING, 0, list); }, {{PO_HEADING, 0}}},
        {"range", [&] { hook(WSR_RANGE, 1, text_field()); }, {{PO_RELOAD, 1}}},
        {"same data length", [&] { hook(WSR_WIDGET_DATA_LENGTH, 10, text); }, {}},
        {"new data length", [&] { hook(WSR_WIDGET_DATA_LENGTH, 4, text); }, {{PO_DATA_LENGTH, 10}}},
        {"states", [&] { hook(WSR_DEFAULT_STATE, 0, text_field()); }, {{PO_DEFAULT_STATE, 0}}},
        {"first shown", [&] { hook(WSR_FIRST_SHOWN, 0, &far); }, {{PO_SCROLL_TO, 7}}},
        {"no mnemonic", [&] { hook(WSR_MNEMONIC, 0, text_field()); }, {{PO_MNEMONIC, -2}}},
        {"shown before and after", [&] { hook(WSR_WIDGET_HIDDEN, 0, text); }, {}},
    };
    platform->on(PO_VISIBLE_QUERY, [](int, void *data) {
        auto *r = static_cast<PI_VISIBLE_REQ *>(data);
        r->first = 0;
        r->count = 5;
        return 0;
    });
    for (const Case &c : cases) {
        c.request();
        EXPECT_EQ(flush(), c.sent) << c.what;
    }
}

TEST_F(States, TextsQueuedBeforeANewDataLengthAreDropped)
{
    sm_putfield(text_field()->field_no, "abc");
    ASSERT_EQ(sm_pi_update_queue_text(text_field(), 0, -1, -1), 0);
    hook(WSR_WIDGET_DATA_LENGTH, 4, text);
    sm_putfield(text_field()->field_no, "xyz");
    EXPECT_EQ(flush(), (Sent{{PO_DATA_LENGTH, 10}})) << "the reloaded control has the text";
}

TEST_F(States, HidingSendsTheHiddenAndEnabledStatesOfEachWindow)
{
    hook(WSR_WIDGET_HIDDEN, 0, text);
    obj_hidden_state_set(text, 1);
    EXPECT_EQ(flush(), (Sent{{PO_ELEMENT_HIDE, 1}, {PO_ENABLED_STATE, 1}}));
    hook(WSR_WIDGET_HIDDEN, 1, text);
    EXPECT_EQ(flush(), Sent{}) << "still hidden";
}

TEST_F(States, AScrollBarGoesInPlaceOnlyWhereThePlatformCan)
{
    platform->answer(PO_IN_PLACE, 1);
    hook(WSR_VSCROLL, 0, list);
    EXPECT_EQ(flush(), (Sent{{PO_VSCROLL, 0}}));
    platform->answer(PO_IN_PLACE, 0);
    platform->clear();
    hook(WSR_VSCROLL, 0, list);
    EXPECT_EQ(platform->count(PO_WIDGET_RECORD_FREE), 1) << "the widget is made again";
    EXPECT_EQ(flush(), Sent{});
    platform->clear();
    hook(WSR_HSCROLL, 1, list);
    EXPECT_EQ(platform->count(PO_IN_PLACE), 0) << "switching a bar on always makes the widget again";
    EXPECT_EQ(platform->count(PO_WIDGET_RECORD_FREE), 1);
    EXPECT_EQ(flush(), Sent{});
}

TEST_F(States, TheMnemonicIsFoundInTheShownText)
{
    sm_putfield(text_field()->field_no, "  Save");
    b.edit(text, 56, "\3");
    hook(WSR_MNEMONIC, 0, text_field());
    EXPECT_EQ(flush(), (Sent{{PO_MNEMONIC, 3}})) << "a text field counts its blanks";
    text->widget_type = 4; /* a push button skips them */
    hook(WSR_MNEMONIC, 0, text_field());
    EXPECT_EQ(flush(), (Sent{{PO_MNEMONIC, 5}}));
    b.edit(text, 56, "\40");
    hook(WSR_MNEMONIC, 0, text_field());
    EXPECT_EQ(flush(), (Sent{{PO_MNEMONIC, -1}})) << "beyond the text";
}

} // namespace
