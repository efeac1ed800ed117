/* State updates of elements: queued through the hook, one per kind and
   element, sent at the flush only where the platform must change. */
#include <algorithm>
#include <functional>

#include "korv/model/addin.h"
#include "korv/model/arrays.h"
#include "korv/model/displayattrs.h"
#include "korv/model/objects.h"
#include "displaytext.h"
#include "platform_screen.h"
#include "propchange.h"
#include "updates.h"

namespace {

// A test makes its requests through hook, then compares the pairs that flush returns with the
// operations it expects, in the order the platform received them. Work that a hook call does at
// once is not among them and is counted on platform instead.
class States : public PlatformScreen {
  protected:
    /* (operation, integer) of every state operation the flush sends. */
    std::vector<std::pair<int, int>> flush()
    {
        // Only the operations in this list are reported; the other traffic of a flush would upset
        // the exact comparisons. A test of a further state operation needs its code added here, or
        // the flush will seem to send nothing.
        static const int ops[] = {PO_JUSTIFY,    PO_HEADING,    PO_RELOAD,       PO_DATA_LENGTH,   PO_VSCROLL,
                                  PO_HSCROLL,    PO_ELEMENT_HIDE, PO_ENABLED_STATE, PO_DEFAULT_STATE, PO_MNEMONIC,
                                  PO_SCROLL_TO,  PO_SET_TEXT,   PO_WIDGET_RECORD_FREE, PO_ELEMENT_RESIZE};
        // Calls recorded up to here are forgotten, so the result holds the flush's own calls only.
        // Calls made by the hook itself must be counted before flush is entered.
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

// The cases share one screen and run in order, each ended by a flush, so no request is left over
// for the next. The hook's value is not always the one sent: for a data length or a hidden state
// it is the earlier value, with which the current one is compared.
TEST_F(States, EachRequestSendsItsOperationOnceWithTheLastValue)
{
    struct Case {
        const char *what;
        std::function<void()> request;
        Sent sent;
    };
    // Occurrence 8 lies outside the five rows reported as visible below, so the window must
    // scroll. Occurrences count from 1 and the platform's rows from 0, which is why 7 is sent. The
    // case refers to this object, so it must outlive the loop.
    WS_ELEM_VALUE far{element(1), 8, 0};
    // The text field is 10 characters long: told 10, nothing differs and nothing goes; told 4, the
    // platform gets the current 10. Two justifications before one flush leave just the later, 2. A
    // field without a mnemonic sends -2, which is distinct from the -1 for one beyond the text.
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
    // The text update is queued first, and the new data length must take it out of the queue. If
    // it stayed, PO_SET_TEXT would appear in the result next to PO_DATA_LENGTH.
    sm_putfield(text_field()->field_no, "abc");
    ASSERT_EQ(sm_pi_update_queue_text(text_field(), 0, -1, -1), 0);
    hook(WSR_WIDGET_DATA_LENGTH, 4, text);
    sm_putfield(text_field()->field_no, "xyz");
    EXPECT_EQ(flush(), (Sent{{PO_DATA_LENGTH, 10}})) << "the reloaded control has the text";
}

TEST_F(States, HidingSendsTheHiddenAndEnabledStatesOfEachWindow)
{
    // The hook is told the state before the change, 0 for shown, and the flush looks at the state
    // in force by then. Hiding after the hook call therefore still counts: 0 against 1 sends both
    // operations. In the second request 1 meets 1 and nothing goes.
    hook(WSR_WIDGET_HIDDEN, 0, text);
    obj_hidden_state_set(text, 1);
    EXPECT_EQ(flush(), (Sent{{PO_ELEMENT_HIDE, 1}, {PO_ENABLED_STATE, 1}}));
    hook(WSR_WIDGET_HIDDEN, 1, text);
    EXPECT_EQ(flush(), Sent{}) << "still hidden";
}

TEST_F(States, AScrollBarGoesInPlaceOnlyWhereThePlatformCan)
{
    // When the platform says yes, the change is queued and leaves at the flush.
    platform->answer(PO_IN_PLACE, 1);
    hook(WSR_VSCROLL, 0, list);
    EXPECT_EQ(flush(), (Sent{{PO_VSCROLL, 0}}));
    platform->answer(PO_IN_PLACE, 0);
    // A no makes the hook free the widget record at once. The count starts from zero here and is
    // read before flush, which would clear it.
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
    // The two leading blanks separate the two ways of counting. The edit's byte is a position in
    // the text, so 3 stays 3 for the text field and becomes 3 + 2 = 5 for the push button.
    sm_putfield(text_field()->field_no, "  Save");
    b.edit(text, 56, "\3");
    hook(WSR_MNEMONIC, 0, text_field());
    EXPECT_EQ(flush(), (Sent{{PO_MNEMONIC, 3}})) << "a text field counts its blanks";
    text->widget_type = 4; /* a push button skips them */
    hook(WSR_MNEMONIC, 0, text_field());
    EXPECT_EQ(flush(), (Sent{{PO_MNEMONIC, 5}}));
    // Octal 40 is 32, past the ten characters of the field.
    b.edit(text, 56, "\40");
    hook(WSR_MNEMONIC, 0, text_field());
    EXPECT_EQ(flush(), (Sent{{PO_MNEMONIC, -1}})) << "beyond the text";
}

/* The platform's fonts: a character 7 pixels wide, a line 16 high. */
int extent(int, void *data)
{
    // The request is changed in place: counts come in and pixels go out, so 10 characters by 1
    // line becomes 70 by 16.
    auto *r = static_cast<PI_EXTENT_REQ *>(data);
    r->characters *= 7;
    r->lines *= 16;
    return 0;
}

TEST_F(States, ANaturalSizeTakesWhatIsSetAndMeasuresTheRest)
{
    PI_ELEMENT *e = sm_pi_element_of_field(text_field());
    PI_WIDGET *pw = e->widget;
    platform->on(PO_TEXT_EXTENT, extent);
    // A width or height of 0 means not set, and each is settled by itself: with 0 and 20, the ten
    // characters give 10 * 7 = 70 and the 20 is kept. For a button that sizes to its contents the
    // platform's own answer is used, and its -1 falls back to the measured 70 by 16.
    struct Case {
        int16_t width, height;
        int type;
        bool to_contents;
        int contents_answer;
        int w, h;
    } const cases[] = {
        {50, 20, 2, false, 0, 50, 20},  /* both set: nothing is measured */
        {0, 20, 2, false, 0, 70, 20},   /* ten characters */
        {0, 0, 2, false, 0, 70, 16},
        {0, 0, 4, true, 0, 33, 44},     /* a button that sizes to its contents */
        {0, 0, 4, true, -1, 70, 16},    /* ... whose platform cannot say */
        {0, 0, 2, true, 0, 70, 16},     /* a text field never sizes to contents */
    };
    for (const Case &c : cases) {
        pw->width = c.width;
        pw->height = c.height;
        text->widget_type = c.type;
        b.edit(text, 102, c.to_contents ? "1" : "0");
        // Set again on each pass so that it answers with this case's result. No other case expects
        // 33 by 44, so these numbers show which way was taken.
        platform->on(PO_NATURAL_SIZE, [&](int value, void *data) {
            EXPECT_EQ(value, NATURAL_OF_ELEMENT);
            auto *r = static_cast<PI_SIZE_REQ *>(data);
            r->width = 33;
            r->height = 44;
            return c.contents_answer;
        });
        // No case expects -1, so an output left unwritten is noticed.
        int w = -1, h = -1;
        EXPECT_EQ(sm_pi_element_natural_size(e, &w, &h), 0);
        EXPECT_EQ(w, c.w) << c.width << " " << c.type;
        EXPECT_EQ(h, c.h) << c.height << " " << c.type;
    }
    // The outputs are null too, so the missing element has to be reported before a size is stored.
    EXPECT_EQ(sm_pi_element_natural_size(nullptr, nullptr, nullptr), PI_NO_RECORD);
}

TEST_F(States, AWidgetOfANewLengthIsResizedWhenItsSizeIsWrong)
{
    PI_WIDGET *pw = sm_pi_element_of_field(text_field())->widget;
    // With neither size set, the wanted size is the measured one, 10 * 7 = 70 by 16. A widget now
    // 70 wide is right and gets no resize; one 56 wide has room for eight characters and gets one.
    pw->width = 0;
    pw->height = 0;
    platform->on(PO_TEXT_EXTENT, extent);
    struct Case {
        int16_t now_width;
        Sent sent;
    } const cases[] = {{70, {}}, {56, {{PO_ELEMENT_RESIZE, 0}}}};
    for (const Case &c : cases) {
        platform->on(PO_ELEMENT_SIZE, [&](int, void *data) {
            auto *r = static_cast<PI_SIZE_REQ *>(data);
            r->width = c.now_width;
            r->height = 16;
            return 0;
        });
        PI_RESIZE_REQ sent{};
        platform->on(PO_ELEMENT_RESIZE, [&](int, void *data) {
            sent = *static_cast<PI_RESIZE_REQ *>(data);
            return 0;
        });
        // Two requests before one flush must end as a single resize.
        hook(WSR_WIDGET_LENGTH, 0, text);
        hook(WSR_WIDGET_LENGTH, 0, text);
        // Only resizes are compared; whether the flush sends other listed operations for the same
        // request is left open here.
        std::vector<std::pair<int, int>> resized;
        for (const auto &x : flush())
            if (x.first == PO_ELEMENT_RESIZE)
                resized.push_back(x);
        EXPECT_EQ(resized, c.sent) << c.now_width;
        if (!c.sent.empty()) {
            EXPECT_EQ(sent.length, 10) << "the length recorded when it was queued";
        }
    }
}

} // namespace

namespace {

TEST_F(States, APropertyChangeMeasuresAgainOrMakesTheWidgetAgain)
{
    // The 2 says that the changed object is a widget; the screen's notice at the end has 0 in its
    // place.
    PI_PROPERTY_NOTICE notice{2, text};
    char x[] = "24p";
    // The property must hold its new value before the hook is called, because the notice carries
    // only the object. From "24p" comes 24, stored both in property 41 and as the platform
    // widget's x.
    ASSERT_EQ(addin_prop_set(&text->h.extensions, 15, 0, x), 0);
    platform->clear();
    EXPECT_EQ(hook(WSR_PROPERTY_CHANGED, 15, &notice), 0);
    const char *written = addin_prop_get(&text->h.extensions, 41, nullptr);
    ASSERT_NE(written, nullptr);
    EXPECT_STREQ(written, "24") << "the new x in pixels";
    EXPECT_EQ(sm_pi_widget_of(text)->x, 24);
    // made_again is the number of widget records freed by the hook call itself, so it is read
    // before the flush. The flush then finishes the case's work and keeps it out of the next
    // count.
    struct Case {
        int property;
        int made_again;
    } const cases[] = {{18, 0}, {64, 0}, {13, 0}, {257, 1}, {99, 1}};
    for (const Case &c : cases) {
        platform->clear();
        EXPECT_EQ(hook(WSR_PROPERTY_CHANGED, c.property, &notice), 0);
        EXPECT_EQ(platform->count(PO_WIDGET_RECORD_FREE), c.made_again) << c.property;
        sm_pi_flush();
    }
    PI_PROPERTY_NOTICE screen_notice{0, s};
    EXPECT_EQ(hook(WSR_PROPERTY_CHANGED, 15, &screen_notice), 0) << "a screen's change is not routed here";
}

} // namespace

namespace {

TEST_F(States, TheAttributeQueriesAnswerTextsAnchorsAndWidths)
{
    PI_WIDGET *pw = sm_pi_widget_of(text);
    ASSERT_NE(pw, nullptr);
    const char *t = nullptr;
    // The attribute number decides what the output points to: a text pointer for 6, a float for
    // 12, an int for 15. The caller has to pass a variable of the matching type.
    EXPECT_EQ(sm_pi_widget_attr_query(6, &t, PI_QUERY_WIDGET, pw, 0), PI_NO_RECORD) << "no picture set";
    pw->texts[1] = pi_strdup("open.bmp");
    // The widget's picture is reached through one of its elements here, and below through a screen
    // with a field number. The last argument carries that number; the other forms pass 0.
    EXPECT_EQ(sm_pi_widget_attr_query(6, &t, PI_OBJ_ELEMENT, sm_pi_element_of_field(text_field()), 0), 0);
    EXPECT_STREQ(t, "open.bmp");
    // Cleared so that the first answer cannot pass for the second.
    t = nullptr;
    EXPECT_EQ(sm_pi_widget_attr_query(6, &t, PI_OBJ_SCREEN_FIELD, sm_pi_screen_of_screen(s), text_field()->field_no), 0);
    EXPECT_STREQ(t, "open.bmp");
    float anchor = -1;
    pw->vertical_anchor = 0.25f;
    EXPECT_EQ(sm_pi_widget_attr_query(12, &anchor, PI_QUERY_WIDGET, pw, 0), 0);
    EXPECT_FLOAT_EQ(anchor, 0.25f);
    int pages = -1;
    EXPECT_EQ(sm_pi_widget_attr_query(15, &pages, PI_QUERY_WIDGET, pw, 0), 0);
    EXPECT_EQ(pages, 0) << "a field that does not shift";
    EXPECT_EQ(sm_pi_widget_attr_query(99, &pages, PI_QUERY_WIDGET, pw, 0), PI_NO_RECORD);
    EXPECT_EQ(sm_pi_widget_attr_query(6, &t, PI_OBJ_SCREEN_FIELD, sm_pi_screen_of_screen(s), 99), PI_NO_RECORD);
}

} // namespace

namespace {

TEST_F(States, TheFontQueryAnswersOnlyWhileTheWidgetIsBuilt)
{
    char font[] = "Courier-12-bold";
    ASSERT_EQ(addin_prop_set(&text->h.extensions, 4, 0, font), 0);
    // answer starts at 0, which also means success, so the text has to show what happened: "(not
    // asked)" if the handler never ran, "(none)" if it ran and got no font.
    std::string seen = "(not asked)";
    int answer = 0;
    // data is the widget being built, and the query takes it as its object. The font is copied
    // into seen here because the query stops answering once the build is over.
    platform->on(PO_WIDGET_RECORD, [&](int, void *data) {
        const char *spec = nullptr;
        answer = sm_pi_widget_attr_query(0, &spec, PI_QUERY_WIDGET, data, 0);
        seen = spec ? spec : "(none)";
        return 0;
    });
    PI_PROPERTY_NOTICE notice{2, text};
    EXPECT_EQ(hook(WSR_PROPERTY_CHANGED, 257, &notice), 0) << "a kind change makes the widget again";
    sm_pi_flush();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(seen, "Courier-12-bold") << "the platform reads the widget's font while making its record";
    const char *after = nullptr;
    EXPECT_EQ(sm_pi_widget_attr_query(0, &after, PI_QUERY_WIDGET, sm_pi_widget_of(text), 0), PI_NO_RECORD)
        << "the attribute record is gone once the widget is built";
    EXPECT_EQ(sm_pi_widget_attr_query(0, &after, PI_QUERY_WIDGET, sm_pi_widget_of(list), 0), PI_NO_RECORD);
}

} // namespace

namespace {

TEST_F(States, HidingTextByItsAttributeSendsItAgainMasked)
{
    sm_putfield(text_field()->field_no, "secret");
    // Taken before the blank bit is set, since the hook is given the old attribute to compare with
    // the field's present one. Taken after it, the two would be equal and no text would be sent.
    uint32_t shown = field_attr_resolve(text_field());
    text_field()->attribute |= ATTR_BLANK;
    WS_ELEM_VALUE change{text_field(), static_cast<int32_t>(shown), 0};
    std::vector<std::string> texts;
    platform->on(PO_SET_TEXT, [&](int, void *data) {
        texts.push_back(static_cast<PI_TEXT_REQ *>(data)->text);
        return 0;
    });
    EXPECT_EQ(hook(WSR_OCC_ATTRIBUTE, 0, &change), 0);
    EXPECT_EQ(hook(WSR_OCC_ATTRIBUTE, 0, &change), 0) << "the same change again is one update";
    sm_pi_flush();
    // All ten positions of the field are blanked, not just the six that "secret" fills.
    EXPECT_EQ(texts, std::vector<std::string>{std::string(10, ' ')});
    texts.clear();
    // Old and present attribute are now the same, though the field is still hidden.
    change.value = static_cast<int32_t>(field_attr_resolve(text_field()));
    EXPECT_EQ(hook(WSR_OCC_ATTRIBUTE, 0, &change), 0);
    sm_pi_flush();
    EXPECT_TRUE(texts.empty()) << "the blank bit did not change";
}

TEST_F(States, AnAttributeOfARowTheWindowDoesNotShowQueuesNothing)
{
    // Rows 0 to 4 are shown, which are occurrences 1 to 5, so 9 is outside.
    platform->on(PO_VISIBLE_RANGE, [](int, void *data) {
        sm_pi_widget_set_visible_range(static_cast<PI_ELEMENT *>(data), 0, 5);
        return 0;
    });
    // The hook's value is the occurrence, 9 here, and 0 for a change of the whole field. A change
    // that is passed over still returns 0, so the test has to look at the screen's queue.
    WS_ELEM_VALUE change{element(1), 7, 1};
    EXPECT_EQ(hook(WSR_OCC_ATTRIBUTE, 9, &change), 0);
    EXPECT_EQ(sm_pi_screen_of_screen(s)->updates, nullptr);
    WS_ELEM_VALUE other{element(2), 7, 0};
    EXPECT_EQ(hook(WSR_OCC_ATTRIBUTE, 0, &other), 0);
    EXPECT_EQ(sm_pi_screen_of_screen(s)->updates, nullptr) << "a field-wide change comes from the first element";
    // The same call from the first element does queue, which shows that the empty queues above
    // come from the rules tested and not from a request that never queues.
    WS_ELEM_VALUE mine{element(1), 7, 0};
    EXPECT_EQ(hook(WSR_OCC_ATTRIBUTE, 0, &mine), 0);
    EXPECT_NE(sm_pi_screen_of_screen(s)->updates, nullptr);
}

} // namespace
