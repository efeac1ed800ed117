/*
 * Tests the queue of text changes, occurrence inserts and deletes, and wrapped-text edits that a
 * screen gathers and a flush sends to the platform. Requests go in through the queue functions or
 * the window system hook; the tests then either walk the screen's queue to see how requests were
 * merged, or flush and look at the calls a fake platform received. A change is normally queued
 * before the model is altered, and the flush takes the text from the model as it then stands. The
 * last tests check the text made for display, where hidden fields are masked and characters are
 * translated.
 */
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/dataref.h"
#include "korv/model/modelstate.h"
#include "korv/platformops.h"
#include "korv/winstack/reset.h"
#include "korv/wsrequests.h"
#include "pi_fixture.h"
#include "pirecords.h"
#include "piscreen.h"
#include "screen_builder.h"
#include "updates.h"

namespace {

/* What the fake platform's list box shows: one text per occurrence, kept
   from the 1030 and 1038 operations it receives. */
struct ListModel {
    std::vector<std::string> rows;
    // Replays one operation on rows. A positive value inserts a single row, so three inserted
    // occurrences arrive as three calls; a negative value deletes that many rows in one call.
    void apply(int operation, int value, void *data)
    {
        if (operation == PO_OCC_INSERT) {
            auto *r = static_cast<PI_OCC_REQ *>(data);
            size_t at = static_cast<size_t>(r->occurrence - 1);
            if (value > 0) {
                // An occurrence past the end is appended.
                rows.insert(rows.begin() + static_cast<long>(std::min(at, rows.size())), r->text);
            } else if (at < rows.size()) {
                // value is negative here, so subtracting it moves forward: at 2 with a value of -2
                // removes rows 2 and 3. The end is cut to the rows that exist.
                rows.erase(rows.begin() + static_cast<long>(at),
                           rows.begin() + static_cast<long>(std::min(rows.size(), at - value)));
            }
        } else if (operation == PO_SET_TEXT) {
            auto *r = static_cast<PI_TEXT_REQ *>(data);
            size_t at = static_cast<size_t>(r->occurrence - 1);
            // A text for a row not yet held makes the list grow, filled with rows of four blanks,
            // the length of a list element.
            if (rows.size() <= at)
                rows.resize(at + 1, std::string(4, ' '));
            // first and last are both included and index the whole row's text, so bytes outside
            // them keep what the list showed before. A range sent too small therefore shows up as
            // a wrong row.
            for (int i = r->first; i <= r->last; ++i)
                rows[at][static_cast<size_t>(i)] = r->text[i];
        }
    }
};

// Opens a screen with a five-element list, field 1 in the tests, and a text field of six
// characters. The opening is flushed and its calls cleared. The model is reset before and after,
// so no state passes from one test to another.
class Updates : public PiTest {
  protected:
    ScreenBuilder b{24, 40};
    WIDGET_REC *list = nullptr;
    WIDGET_REC *text = nullptr;
    PI_SCREEN *ps = nullptr;
    void SetUp() override
    {
        PiTest::SetUp();
        model_reset();
        // Each element needs a platform record, or queueing an update for it fails. Its own
        // address will do, as the tests only need it not to be null.
        platform->on(PO_ELEMENT_RECORD, [](int, void *data) {
            sm_pi_element_set_platform_rec(static_cast<PI_ELEMENT *>(data), data);
            return 0;
        });
        list = b.widget(1, 0, 4, "list", 5);
        list->widget_type = 9;
        text = b.widget(8, 0, 6, "text");
        text->widget_type = 2;
        SCREEN_REC *s = b.screen();
        s->screen_id = 3;
        model().current_screen = s;
        // The list must be a scrolling array, since the tests address occurrences beyond its five
        // elements.
        ASSERT_EQ(array_scroll_init(array_info_attach(list, 40, 0, 1)), 0);
        ASSERT_EQ(sm_pi_screen_open(s), 0);
        sm_pi_flush();
        ps = sm_pi_screen_of_screen(s);
        ASSERT_NE(ps, nullptr);
        platform->clear();
    }
    void TearDown() override
    {
        sm_pi_screen_close(b.screen(), 0);
        sm_pi_flush();
        model_reset();
        PiTest::TearDown();
    }
    // k counts from 1, as occurrences do.
    FIELD_REC *element(int k) { return &list->elements[k - 1]; }
    int text_field() const { return text->elements[0].field_no; }
    // Flattens the queue, node by node and in sending order within a node. The updates are copied,
    // so their values may still be read after a flush; their next pointers may not be followed
    // then.
    std::vector<PI_UPDATE> queued()
    {
        std::vector<PI_UPDATE> all;
        for (PI_UPDATE_NODE *n = ps->updates; n; n = n->next)
            for (PI_UPDATE *u = n->first; u; u = u->next)
                all.push_back(*u);
        return all;
    }
};

// An update marks bytes that may have changed; the flush decides which really did. From "abcdef"
// to "abXdYf", positions 2 and 4 differ, so one range 2 to 4 is sent, with the unchanged d at 3
// inside it and the whole text alongside.
TEST_F(Updates, TheSameTextSendsNothingAndAChangeOnlyItsBytes)
{
    sm_putfield(text_field(), "abcdef");
    platform->clear();
    ASSERT_EQ(sm_pi_update_queue_text(&text->elements[0], 0, 2, 2), 0);
    sm_putfield(text_field(), "abcdef");
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_SET_TEXT), 0) << "no byte differs";
    EXPECT_EQ(platform->count(PO_BATCH), 2) << "the screen was synced";

    int first = -1, last = -1;
    std::string sent;
    platform->on(PO_SET_TEXT, [&](int, void *data) {
        auto *r = static_cast<PI_TEXT_REQ *>(data);
        first = r->first;
        last = r->last;
        sent = r->text;
        return 0;
    });
    ASSERT_EQ(sm_pi_update_queue_text(&text->elements[0], 0, -1, -1), 0);
    sm_putfield(text_field(), "abXdYf");
    sm_pi_flush();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 4);
    EXPECT_EQ(sent, "abXdYf");
}

// An occurrence of 0 means the one the element shows, here 2. The ranges 1 to 1 and 3 to 3 widen
// to 1 to 3, and position 2 is included though nobody named it.
TEST_F(Updates, RepeatedChangesOfAnOccurrenceShareOneUpdate)
{
    ASSERT_EQ(sm_pi_update_queue_text(element(2), 0, 1, 1), 0);
    ASSERT_EQ(sm_pi_update_queue_text(element(2), 0, 3, 3), 0);
    std::vector<PI_UPDATE> q = queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].occurrence, 2);
    EXPECT_EQ(q[0].first, 1);
    EXPECT_EQ(q[0].second, 3);
}

TEST_F(Updates, ChangesInsideAnInsertAreSwallowed)
{
    for (int o = 1; o <= 8; ++o)
        sm_o_putfield(1, o, ("r" + std::to_string(o)).c_str());
    // The insert covers occurrences 4 to 6, so the text change of 5 adds nothing: the inserted
    // rows' texts are read at the flush.
    ASSERT_EQ(sm_pi_update_queue_occ_insert(element(1), 4, 3), 0);
    ASSERT_EQ(sm_pi_update_queue_text(element(5), 0, -1, -1), 0);
    ASSERT_EQ(queued().size(), 1u) << "the inserted occurrences go whole";
    std::vector<std::string> texts;
    platform->on(PO_OCC_INSERT, [&](int, void *data) {
        texts.push_back(static_cast<PI_OCC_REQ *>(data)->text);
        return 0;
    });
    sm_pi_flush();
    std::vector<int> ops;
    // The operations left out go with a flush whatever was queued. What remains must be exactly
    // the inserts, one for each row, between an opening and a closing PO_OCC_BATCH.
    for (const auto &c : platform->calls)
        if (c.operation != PO_BATCH && c.operation != PO_FOCUS_SYNCED && c.operation != PO_VISIBLE_RANGE)
            ops.push_back(c.operation);
    EXPECT_EQ(ops, (std::vector<int>{PO_OCC_BATCH, PO_OCC_INSERT, PO_OCC_INSERT, PO_OCC_INSERT, PO_OCC_BATCH}));
    EXPECT_EQ(texts, (std::vector<std::string>{"r4  ", "r5  ", "r6  "}));
}

TEST_F(Updates, DeletingWhatWasJustInsertedLeavesNothing)
{
    // The delete takes back the same two rows, 2 + -2 = 0, so the platform never hears of them.
    ASSERT_EQ(sm_pi_update_queue_occ_insert(element(1), 2, 2), 0);
    ASSERT_EQ(sm_pi_update_queue_occ_insert(element(1), 2, -2), 0);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(ps->updates, nullptr) << "the empty node goes";
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_OCC_INSERT), 0);
}

TEST_F(Updates, InsertsAndDeletesShiftWhatFollows)
{
    // Queued positions always refer to the list as it will be after the later changes. Occurrence
    // 9 becomes 11 with the insert of two at 3, then 10 with the delete at 1; the insert itself
    // goes from 3 to 2. The delete comes first in the queue because updates stand in order of
    // occurrence.
    ASSERT_EQ(sm_pi_update_queue_text(element(1), 9, -1, -1), 0);
    ASSERT_EQ(sm_pi_update_queue_occ_insert(element(1), 3, 2), 0);
    ASSERT_EQ(sm_pi_update_queue_occ_insert(element(1), 1, -1), 0);
    std::vector<PI_UPDATE> q = queued();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].kind, static_cast<uint32_t>(UK_OCC_SHIFT));
    EXPECT_EQ(q[0].occurrence, 1);
    EXPECT_EQ(q[0].value, -1);
    EXPECT_EQ(q[1].occurrence, 2) << "the insert moved down by the delete";
    EXPECT_EQ(q[1].value, 2);
    EXPECT_EQ(q[2].occurrence, 10) << "occurrence 9 moved up 2, then down 1";
}

/* A second deletion at the occurrence of a queued one joins it: one
   update with the two counts added. */
TEST_F(Updates, TwoDeletionsAtOneOccurrenceBecomeOne)
{
    // Once 3 and 4 are gone, the old 5 stands at 3, so a further delete there continues the same
    // run: old 3 to 5 go in one operation of -3.
    ASSERT_EQ(sm_pi_update_queue_occ_insert(element(1), 3, -2), 0);
    ASSERT_EQ(sm_pi_update_queue_occ_insert(element(1), 3, -1), 0);
    std::vector<PI_UPDATE> q = queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].kind, static_cast<uint32_t>(UK_OCC_SHIFT));
    EXPECT_EQ(q[0].occurrence, 3);
    EXPECT_EQ(q[0].value, -3);
}

TEST_F(Updates, NoUpdateWithoutAnElementOrItsPlatformRecord)
{
    // A field that belongs to no opened screen has no element, which is a different error from an
    // element whose platform record is missing.
    FIELD_REC loose{};
    EXPECT_EQ(sm_pi_update_queue_text(&loose, 0, -1, -1), PI_NO_RECORD);
    PI_WIDGET *pw = sm_pi_widget_of(text);
    void *record = pw->elements[0].platform;
    pw->elements[0].platform = nullptr;
    EXPECT_EQ(sm_pi_update_queue_text(&text->elements[0], 0, -1, -1), -17);
    // Put back so that the teardown closes the screen with the record it was opened with.
    pw->elements[0].platform = record;
}

TEST_F(Updates, ScrollingSuspendsTextUpdatesOfSharedElements)
{
    // Inside the bracket a text change of a list element is accepted with 0 but dropped, not kept
    // for later. After the bracket ends it has to be queued again.
    sm_pi_window_system_hook(WSR_SCROLL_BRACKET, 1, nullptr);
    ASSERT_EQ(sm_pi_update_queue_text(element(2), 0, -1, -1), 0);
    EXPECT_TRUE(queued().empty());
    sm_pi_window_system_hook(WSR_SCROLL_BRACKET, 0, nullptr);
    ASSERT_EQ(sm_pi_update_queue_text(element(2), 0, -1, -1), 0);
    EXPECT_EQ(queued().size(), 1u);
}

TEST_F(Updates, AnOccurrenceOutsideTheVisibleRowsQueuesNothing)
{
    /* the platform's window shows rows (from 0) first .. first + count - 1 */
    int asked = 0, first = 0, count = 5;
    // Reads first and count by reference, so changing count later changes the next answer. asked
    // shows whether the range was kept or requested again.
    platform->on(PO_VISIBLE_RANGE, [&](int, void *data) {
        ++asked;
        sm_pi_widget_set_visible_range(static_cast<PI_ELEMENT *>(data), first, count);
        return 0;
    });
    // Rows 0 to 4 are occurrences 1 to 5. Occurrence 6 is row 5, the first one outside, and tests
    // the edge.
    struct Case {
        int occurrence;
        size_t queued;
    } const cases[] = {{7, 0}, {12, 0}, {6, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(sm_pi_update_queue_text(element(1), c.occurrence, -1, -1), 0);
        EXPECT_EQ(queued().size(), c.queued) << c.occurrence;
    }
    EXPECT_EQ(asked, 1) << "the range is asked once";
    /* a scroll of the window forgets it: a window of eight rows shows 7 */
    sm_pi_widget_clear_visible_range(sm_pi_element_of_field(element(1)));
    // With eight rows, 0 to 7, occurrence 7 is row 6 and visible. The kept range had to be cleared
    // first, or the old five rows would still decide.
    count = 8;
    EXPECT_EQ(sm_pi_update_queue_text(element(1), 7, -1, -1), 0);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].occurrence, 7);
    EXPECT_EQ(asked, 2);
}

// The hook adds a balancing change so that eight rows stay eight. An insert of 2 at 3 pushes old 7
// and 8 to 9 and 10, which are deleted; a delete of 2 leaves six and is followed by two blank rows
// at 7. A delete of 5 at 7 finds only 8 - 7 + 1 = 2 rows and is cut to 2.
TEST_F(Updates, AnArrayOfFixedRowsKeepsItsRowsThroughInsertsAndDeletes)
{
    for (int o = 1; o <= 8; ++o)
        sm_o_putfield(1, o, ("r" + std::to_string(o)).c_str());
    struct Case {
        int occurrence, count;
        std::vector<std::pair<int, int>> queued; /* (occurrence, signed count) */
    } const cases[] = {
        {3, 2, {{3, 2}, {9, -2}}},    /* old rows 7-8, now 9-10, go */
        {3, -2, {{3, -2}, {7, 2}}},   /* two blank rows come in at the end */
        {7, -5, {{7, -2}, {7, 2}}},   /* a delete past the rows in use is cut */
    };
    for (const Case &c : cases) {
        DATA_REF ref{};
        array_blank_occurrence(&ref, widget_array(list));
        // Set after array_blank_occurrence has filled the reference, so that the case's occurrence
        // is the one the hook gets.
        ref.occurrence = c.occurrence;
        EXPECT_EQ(sm_pi_window_system_hook(WSR_OCC_INSERT, c.count, &ref), 0);
        dataref_release(&ref, 0);
        std::vector<std::pair<int, int>> got;
        for (const PI_UPDATE &u : queued())
            got.emplace_back(u.occurrence, static_cast<int>(u.value));
        EXPECT_EQ(got, c.queued) << c.occurrence << " " << c.count;
        // The model's rows were never changed, so freeing the queue is enough to give the next
        // case the same eight rows.
        sm_pi_updates_free(ps);
    }
}

// The hook gets the new count and compares it with the eight rows in use: 10 inserts 10 - 8 = 2 at
// 9, and 6 deletes two at 7. The model keeps its eight rows throughout, so both results start from
// the same count.
TEST_F(Updates, ANewOccurrenceCountInsertsOrDeletesAtTheEnd)
{
    for (int o = 1; o <= 8; ++o)
        sm_o_putfield(1, o, ("r" + std::to_string(o)).c_str());
    EXPECT_EQ(sm_pi_window_system_hook(WSR_OCC_COUNT, 10, element(1)), 0);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].occurrence, 9);
    EXPECT_EQ(queued()[0].value, 2);
    sm_pi_updates_free(ps);
    EXPECT_EQ(sm_pi_window_system_hook(WSR_OCC_COUNT, 6, element(1)), 0);
    ASSERT_EQ(queued().size(), 1u);
    EXPECT_EQ(queued()[0].occurrence, 7);
    EXPECT_EQ(queued()[0].value, -2);
}

TEST_F(Updates, TheHookQueuesTheChangeItIsTold)
{
    // The member order is the layout the hook reads through its untyped pointer: the field, then
    // the two ends. A range of -1 to -1 stands for the whole text, 0 to 5 in a field of six.
    struct {
        FIELD_REC *field;
        int32_t first, last;
    } change{&text->elements[0], -1, -1};
    EXPECT_EQ(sm_pi_window_system_hook(WSR_FIELD_TEXT, 0, &change), 0);
    std::vector<PI_UPDATE> q = queued();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].first, 0);
    EXPECT_EQ(q[0].second, 5);
}

/* Random text changes, inserts and deletes of occurrences, each told to
   the core as the screen manager tells it, before it happens; after every
   flush the platform's list shows what the screen model holds. */
TEST_F(Updates, TheListFollowsTheModelThroughRandomEdits)
{
    ListModel shown;
    int held = 8;
    for (int o = 1; o <= held; ++o)
        sm_o_putfield(1, o, std::to_string(o).c_str());
    // The platform's list starts empty, so the eight rows are sent once as an insert before the
    // random edits begin. Both handlers must be in place before the flush.
    ASSERT_EQ(sm_pi_update_queue_occ_insert(element(1), 1, held), 0);
    platform->on(PO_OCC_INSERT, [&](int v, void *d) { return shown.apply(PO_OCC_INSERT, v, d), 0; });
    platform->on(PO_SET_TEXT, [&](int v, void *d) { return shown.apply(PO_SET_TEXT, v, d), 0; });
    sm_pi_flush();
    // A fixed seed, so that a failing round fails again on the next run.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        for (int step = 0; step < 6; ++step) {
            int op = static_cast<int>(random() % 3);
            int o = 1 + static_cast<int>(random() % static_cast<unsigned>(held));
            if (op == 0) {
                std::string t(1 + random() % 4, static_cast<char>('a' + random() % 26));
                // A row inside the window is reported through its own element, any other through
                // the first element with an explicit occurrence, so both forms are used. With
                // first_shown 4, occurrence 7 is element 7 - 4 + 1 = 4.
                int shown_first = widget_array(list)->first_shown;
                if (o >= shown_first && o < shown_first + 5)
                    ASSERT_EQ(sm_pi_update_queue_text(element(o - shown_first + 1), 0, -1, -1), 0);
                else
                    ASSERT_EQ(sm_pi_update_queue_text(element(1), o, -1, -1), 0);
                sm_o_putfield(1, o, t.c_str());
            } else if (op == 1 && held < 30) {
                // Queued before the model changes, as in the other two branches. The text "n" gets
                // no update of its own, since the insert sends whatever the row holds at the
                // flush.
                ASSERT_EQ(sm_pi_update_queue_occ_insert(element(1), o, 1), 0);
                sm_o_ioccur(1, o, 1);
                sm_o_putfield(1, o, "n");
                ++held;
            } else if (held > 1) {
                int n = 1 + static_cast<int>(random() % 2);
                // The count stops at the last row and leaves at least one: with 5 rows held and o
                // at 5, a wish for 2 becomes min(2, 1, 4) = 1. Rows are also deleted when an
                // insert was drawn but 30 are already held.
                n = std::min({n, held - o + 1, held - 1});
                ASSERT_EQ(sm_pi_update_queue_occ_insert(element(1), o, -n), 0);
                sm_o_doccur(1, o, n);
                held -= n;
            }
        }
        sm_pi_flush();
        std::vector<std::string> model_rows;
        char buffer[256];
        for (int o = 1; o <= held; ++o) {
            sm_o_getfield(buffer, 1, o);
            std::string row = buffer;
            // The platform receives rows padded with blanks to four characters, so the model's
            // texts are brought to the same length before comparing.
            row.resize(4, ' ');
            model_rows.push_back(row);
        }
        ASSERT_EQ(shown.rows, model_rows) << "round " << round;
    }
}

} // namespace

namespace {

// Opens a screen with one wrapped text of three lines, ten characters each. Its elements get a
// platform record for the same reason as above: without one, no edit can be queued.
class WrapEdits : public PiTest {
  protected:
    ScreenBuilder b{24, 40};
    WIDGET_REC *text = nullptr;
    PI_SCREEN *ps = nullptr;
    void SetUp() override
    {
        PiTest::SetUp();
        platform->on(PO_ELEMENT_RECORD, [](int, void *data) {
            sm_pi_element_set_platform_rec(static_cast<PI_ELEMENT *>(data), data);
            return 0;
        });
        text = b.widget(1, 0, 10, "notes", 3);
        text->widget_type = 3;
        ASSERT_EQ(sm_pi_screen_open(b.screen()), 0);
        sm_pi_flush();
        ps = sm_pi_screen_of_screen(b.screen());
    }
    void TearDown() override
    {
        sm_pi_screen_close(b.screen(), 0);
        sm_pi_flush();
        PiTest::TearDown();
    }
};

/* Edits told one after another, and the edits left queued: position,
   count and whether each inserts. */
TEST_F(WrapEdits, EditsMergeIntoTheQueuedOnes)
{
    // Replaces the characters from start up to, but not including, end by inserted new ones. Equal
    // start and end is a pure insert, and 0 inserted a pure delete. Positions refer to the text
    // after the edits before it.
    struct Edit {
        int start, end, inserted;
    };
    struct Left {
        int position, count;
        bool insert;
        bool operator==(const Left &o) const
        {
            return position == o.position && count == o.count && insert == o.insert;
        }
    };
    // In the delete over the start of an insert, three characters stand at 5 to 7 and positions 3
    // to 6 go: two old ones and two of the new, which leaves a delete of 2 and an insert of 1 at
    // 3. A replacement inserts first, so the two old characters are deleted at 5 + 3 = 8 and not
    // at 5.
    struct Case {
        const char *name;
        std::vector<Edit> edits;
        std::vector<Left> left;
    } const cases[] = {
        {"insert two, delete the second", {{5, 5, 2}, {6, 7, 0}}, {{5, 1, true}}},
        {"two deletes at one place", {{3, 5, 0}, {3, 4, 0}}, {{3, 3, false}}},
        {"backspace twice", {{5, 6, 0}, {4, 5, 0}}, {{4, 2, false}}},
        {"typing on", {{5, 5, 2}, {7, 7, 1}}, {{5, 3, true}}},
        {"a delete over the start of an insert", {{5, 5, 3}, {3, 7, 0}}, {{3, 2, false}, {3, 1, true}}},
        {"an insert before moves the later one", {{10, 10, 2}, {2, 2, 1}}, {{2, 1, true}, {11, 2, true}}},
        {"a replacement", {{5, 7, 3}}, {{5, 3, true}, {8, 2, false}}},
        {"a delete of all that was inserted", {{4, 4, 2}, {4, 6, 0}}, {}},
    };
    for (const Case &c : cases) {
        for (const Edit &e : c.edits)
            ASSERT_EQ(sm_pi_update_queue_text_edit(&text->elements[0], e.start, e.end, e.inserted), 0) << c.name;
        std::vector<Left> left;
        // Only wrap edits with a count are gathered; one whose count has come down to 0 is no work
        // and is passed over.
        for (PI_UPDATE_NODE *n = ps->updates; n; n = n->next)
            for (PI_UPDATE *u = n->first; u; u = u->next)
                if (u->kind == UK_WRAP_EDIT && u->value != 0)
                    left.push_back({u->first, static_cast<int>(u->value), u->second == EDIT_INSERT});
        EXPECT_TRUE(left == c.left) << c.name;
        // Empties the queue without a flush, so that the next case's edits do not merge with this
        // one's.
        sm_pi_updates_drop(&sm_pi_widget_of(text)->elements[0], -1);
    }
}

TEST_F(WrapEdits, NothingToEditQueuesNothing)
{
    EXPECT_EQ(sm_pi_update_queue_text_edit(&text->elements[0], 4, 4, 0), 0);
    EXPECT_EQ(ps->updates, nullptr);
}

} // namespace

#include "displaytext.h"
#include "korv/bitop.h"
#include "korv/model/edits.h"

namespace {

using DisplayText = Updates;

TEST_F(DisplayText, HiddenTextShowsPasswordCharactersOrBlanks)
{
    sm_putfield(text_field(), "secret");
    // The blank bit hides the text. Without a password character all six positions turn into
    // blanks; with one, the mask itself must be seen, so the bit is taken out of the attribute
    // handed back.
    text->elements[0].attr_override = 7 | ATTR_BLANK;
    uint32_t attribute = 0;
    EXPECT_EQ(pi_occ_display_text(&text->elements[0], 0, &attribute), "      ");
    EXPECT_TRUE(attribute & ATTR_BLANK) << "no password character: blanks, still hidden";
    ASSERT_EQ(edit_put_text(&text->h.extensions, PWDCHAR, "*"), 0);
    sm_putfield(text_field(), "abc");
    text->elements[0].attr_override = 7 | ATTR_BLANK;
    EXPECT_EQ(pi_occ_display_text(&text->elements[0], 0, &attribute), "***   ");
    EXPECT_FALSE(attribute & ATTR_BLANK);
    text->elements[0].flags[2] |= FB2_RTJUST;
    // Fills all six positions, so no terminator is needed. A right-justified field has its blanks
    // in front, and the mask must start where the text does.
    std::memcpy(text->elements[0].text, "   abc", 6);
    EXPECT_EQ(pi_occ_display_text(&text->elements[0], 0, nullptr), "   ***") << "masked from the first non-blank";
}

TEST_F(DisplayText, TextsAndPasswordCharactersGoThroughTheOutputTable)
{
    unsigned char table[256];
    // Letters become capitals and the star becomes a number sign, so the results show that the
    // mask character is translated just as the text is.
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<unsigned char>(c == '*' ? '#' : c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    unsigned char *old = sm_xlate_table(XLATE_OUTPUT, table);
    sm_putfield(text_field(), "abc");
    EXPECT_EQ(pi_occ_display_text(&text->elements[0], 0, nullptr), "ABC   ");
    ASSERT_EQ(edit_put_text(&text->h.extensions, PWDCHAR, "*"), 0);
    text->elements[0].attr_override = 7 | ATTR_BLANK;
    EXPECT_EQ(pi_occ_display_text(&text->elements[0], 0, nullptr), "###   ");
    // The previous table is put back before the last check, which then shows that only the output
    // was translated and the field still holds "abc".
    sm_xlate_table(XLATE_OUTPUT, old);
    text->elements[0].attr_override = 0;
    EXPECT_EQ(pi_occ_display_text(&text->elements[0], 0, nullptr), "abc   ");
}

TEST_F(DisplayText, AHiddenFieldSendsBlanksOfItsFullLength)
{
    sm_putfield(text_field(), "shown");
    platform->clear();
    ASSERT_EQ(sm_pi_update_queue_text(&text->elements[0], 0, -1, -1), 0);
    // Hidden only after the update was queued, and still masked: the attribute that counts is the
    // one at the flush. "shown" has five letters, but all six positions are blanked.
    text->elements[0].attr_override = 7 | ATTR_BLANK;
    std::string sent;
    platform->on(PO_SET_TEXT, [&](int, void *data) {
        sent = static_cast<PI_TEXT_REQ *>(data)->text;
        return 0;
    });
    sm_pi_flush();
    EXPECT_EQ(sent, "      ");
}

} // namespace
