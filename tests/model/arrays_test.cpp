/* Scrolling arrays: storage behind the elements, counts, insertion and
   deletion across a ring, generic occurrence operations, shifting,
   per-occurrence property texts and the screen-file records. */
#include <cstring>
#include <string>
#include <vector>

#include "arraystate.h"
#include "data_fixture.h"
#include "korv/foundation/records.h"
#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/reftypes.h"
#include "korv/wsrequests.h"
#include "screen_builder.h"

namespace {
using Bytes = std::vector<unsigned char>;

// Fixture for the array tests. A test builds a screen with ScreenBuilder and makes it
// model().current_screen, because the sm_ calls take only a field number or a name. Field numbers
// count elements across widgets in the order they were added: after a widget of 3 elements, the
// next widget starts at field 4.
class Arrays : public DataTest {
  protected:
    void SetUp() override
    {
        DataTest::SetUp();
    }
    void TearDown() override
    {
        // Screens made by read() belong to the fixture and are freed here, while the base fixture
        // is still set up.
        for (SCREEN_REC *s : read_)
            screen_free(s);
        DataTest::TearDown();
    }
    /* Makes a widget a scrolling array and starts its storage. */
    static ARRAY_INFO *make_array(WIDGET_REC *w, int maximum, int flags = 0)
    {
        // The checks are EXPECT, since the ASSERT macros return without a value and this helper
        // must return the array.
        ARRAY_INFO *info = array_info_attach(w, maximum, static_cast<uint8_t>(flags), 1);
        EXPECT_NE(info, nullptr);
        EXPECT_EQ(array_scroll_init(info), 0);
        return info;
    }
    // Links the arrays into a closed ring in the order given. With {ia, ib}, ia points to ib and
    // the modulo brings ib back to ia; a single array would point to itself.
    static void ring(std::initializer_list<ARRAY_INFO *> arrays)
    {
        std::vector<ARRAY_INFO *> v(arrays);
        for (size_t i = 0; i < v.size(); ++i)
            v[i]->ring_next = v[(i + 1) % v.size()];
    }
    // Turns a negative answer into "<fail>", so a refused read can be told from an empty
    // occurrence, which gives "".
    static std::string get(int field, int occurrence)
    {
        char buffer[300];
        if (sm_o_getfield(buffer, field, occurrence) < 0)
            return "<fail>";
        return buffer;
    }
    // Writes prefix plus number into occurrences from..to, both ends included, so a value names
    // the place it started from and shows later how far it moved. The ASSERT leaves only this
    // helper; the calling test goes on with the failure recorded.
    static void fill(int field, int from, int to, const char *prefix = "v")
    {
        for (int k = from; k <= to; ++k)
            ASSERT_GE(sm_o_putfield(field, k, (prefix + std::to_string(k)).c_str()), 0) << k;
    }
    // A failed read gives a null pointer and leaves nothing to free. The caller must not free a
    // screen it gets, as TearDown does that.
    SCREEN_REC *read(const Bytes &bytes, int *result = nullptr)
    {
        SCREEN_REC *s = screen_from_bytes(bytes, result);
        if (s)
            read_.push_back(s);
        return s;
    }
    // Screens to free in TearDown.
    std::vector<SCREEN_REC *> read_;
};

// A maximum of 0 becomes OCCUR_NO_LIMIT. Storage starts with one entry for each of the 3 elements,
// yet the number of occurrences is 0 because none of them has data.
TEST_F(Arrays, CreationHoldsTheElementsAndShowsTheFirst)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 6, "a", 3);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = make_array(w, 0);
    EXPECT_EQ(info->maximum, OCCUR_NO_LIMIT);
    EXPECT_EQ(info->held_count, 3u);
    EXPECT_EQ(info->first_shown, 1);
    EXPECT_EQ(sm_max_occur(1), OCCUR_NO_LIMIT);
    EXPECT_EQ(sm_size_of_array(1), 3);
    EXPECT_EQ(sm_num_occurs(1), 0);
}

// Without an array the element count is also the maximum, so writing occurrence 4 of 3 fails.
// Field 9 does not exist: its maximum is answered as 0, but its count as -1.
TEST_F(Arrays, WidgetWithoutArrayHasItsElementsOnly)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 6, "plain", 3);
    model().current_screen = sb.screen();
    EXPECT_EQ(sm_max_occur(1), 3);
    EXPECT_EQ(sm_n_max_occur("plain"), 3);
    EXPECT_EQ(sm_o_putfield(1, 4, "x"), -1);
    EXPECT_EQ(sm_max_occur(9), 0);
    EXPECT_EQ(sm_num_occurs(9), -1);
}

TEST_F(Arrays, OffscreenOccurrencesLiveInStorageAndCount)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 8, "a", 5);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = make_array(w, 100);
    fill(1, 1, 100);
    EXPECT_EQ(info->held_count, 100u);
    EXPECT_EQ(sm_num_occurs(1), 100);
    // Picks both ends of the window (1 and 5), the first occurrence that is only in storage (6),
    // one in the middle and the last allowed.
    for (int k : {1, 5, 6, 57, 100})
        EXPECT_EQ(get(1, k), "v" + std::to_string(k));
    // Element texts are padded with blanks to the width of 8, while get() returns the value
    // without them.
    EXPECT_STREQ(w->elements[4].text, "v5      ");
    EXPECT_EQ(get(1, 101), "<fail>");
}

// Separates the storage size, the upper bound for data and the real count. Committing a blank at
// 50 grows storage to 50 and raises data_bound to 50 without looking for data, so AF_COUNT_KNOWN
// is off until somebody counts.
TEST_F(Arrays, ABlankWrittenFarOutRaisesTheBoundUntilCounted)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "a", 2);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = make_array(w, 100);
    DATA_REF ref{};
    ASSERT_EQ(array_blank_occurrence(&ref, info), 0);
    // The reference is aimed at occurrence 50 only after array_blank_occurrence has filled it, and
    // it is released once the commit is done.
    ref.occurrence = 50;
    EXPECT_EQ(array_occ_commit(&ref), 0);
    dataref_release(&ref, 0);
    EXPECT_EQ(info->held_count, 50u);
    EXPECT_EQ(info->data_bound, 50u);
    EXPECT_FALSE(info->flags & AF_COUNT_KNOWN);
    // Counting has a side effect: it finds no data, lowers data_bound to 0 and sets
    // AF_COUNT_KNOWN. The checks on the raised bound therefore have to come before this call.
    EXPECT_EQ(sm_num_occurs(1), 0);
    EXPECT_EQ(info->data_bound, 0u);
    EXPECT_TRUE(info->flags & AF_COUNT_KNOWN);
}

// One insertion: storage holds `held` entries, the first `data` of them are filled, and `count`
// blanks are asked for at `at`. `answer` is how many were really inserted.
struct InsertCase {
    const char *name;
    int held, data, at, count;
    int answer;
    uint32_t held_after;
};

TEST_F(Arrays, InsertionIsLimitedByTheMaximumAndTheBase)
{
    // The maximum is 10 in both cases. With 8 entries held there is room for 2 of the 5 asked for,
    // and storage ends at 10. With 10 held nothing is inserted, although only 8 entries have data.
    const InsertCase cases[] = {
        {"storage no larger than data", 8, 8, 1, 5, 2, 10},
        {"storage larger than the window", 10, 8, 1, 5, 0, 10},
    };
    for (const InsertCase &c : cases) {
        ScreenBuilder sb;
        WIDGET_REC *w = sb.widget(1, 0, 4, "a", 3);
        model().current_screen = sb.screen();
        ARRAY_INFO *info = make_array(w, 10);
        // Storage is sized before the fill, so that it can be larger than the data.
        ASSERT_EQ(sync_arrays_set_count(info, c.held), 0);
        fill(1, 1, c.data);
        EXPECT_EQ(sm_o_ioccur(1, c.at, c.count), c.answer) << c.name;
        EXPECT_EQ(info->held_count, c.held_after) << c.name;
        // Only the first case moves data: two blanks go in front, v1 lands at 3 and v8 at 10,
        // which is the maximum.
        if (c.answer == 2) {
            EXPECT_EQ(get(1, 1), "") << c.name;
            EXPECT_EQ(get(1, 3), "v1") << c.name;
            EXPECT_EQ(get(1, 10), "v8") << c.name;
            EXPECT_EQ(sm_num_occurs(1), 10);
        }
    }
}

// Storage of 20 has data in 1 to 5 only. Deleting 3 entries at 10 takes them from the empty part,
// so storage falls to 17 while the count and v5 stay.
TEST_F(Arrays, DeletionBeyondTheDataShrinksTheStorageOnly)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "a", 3);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = make_array(w, 100);
    ASSERT_EQ(sync_arrays_set_count(info, 20), 0);
    fill(1, 1, 5);
    EXPECT_EQ(sm_o_doccur(1, 10, 3), 3);
    EXPECT_EQ(info->held_count, 17u);
    EXPECT_EQ(sm_num_occurs(1), 5);
    EXPECT_EQ(get(1, 5), "v5");
}

TEST_F(Arrays, DeletionMovesLaterOccurrencesDownAndTellsTheHook)
{
    record_hooks();
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "a", 3);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = make_array(w, 100);
    fill(1, 1, 12);
    // The fill causes notices too; dropping them leaves only those of the deletion.
    notices().clear();
    // Occurrences 2 to 5 go, so v6 moves to 2 and v12 to 8, leaving 8 entries in data and in
    // storage.
    EXPECT_EQ(sm_o_doccur(1, 2, 4), 4);
    EXPECT_EQ(get(1, 1), "v1");
    EXPECT_EQ(get(1, 2), "v6");
    EXPECT_EQ(get(1, 8), "v12");
    // Occurrence 9 now lies past the 8 held entries but below the maximum of 100, so it reads as
    // empty and does not fail.
    EXPECT_EQ(get(1, 9), "");
    EXPECT_EQ(sm_num_occurs(1), 8);
    EXPECT_EQ(info->held_count, 8u);
    EXPECT_STREQ(w->elements[1].text, "v6  ");
    // Looks for a whole notice text anywhere in the list, so the order of notices and any extra
    // ones do not matter.
    auto has = [](const std::string &n) {
        return std::find(notices().begin(), notices().end(), n) != notices().end();
    };
    EXPECT_TRUE(has("dc 4 -4 1 2"));
    EXPECT_TRUE(has("dc 4 0 0 0"));
}

/* Requests 1794 and 1796 carry the records the platform layer reads: the
   array's first element, and a reference to the field and the first
   occurrence inserted or deleted. */
TEST_F(Arrays, OccurrenceShiftsTellTheWindowSystemTheFieldAndOccurrence)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "a", 3);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = make_array(w, 100);
    fill(1, 1, 12);
    // The hook below is a lambda without captures and can reach these two only because they are
    // static. Static storage outlives a run of the test, so both are set afresh before use.
    static std::vector<std::string> seen;
    static FIELD_REC *first;
    seen.clear();
    first = &w->elements[0];
    // Notes only the two requests under test and ignores the others. For an insertion or deletion
    // the data is a DATA_REF, for a count it is the element itself, so each branch compares a
    // different pointer with `first`.
    foundation_cells().ws_hook = [](int request, int value, void *data) {
        if (request == WSR_OCC_INSERT) {
            auto *ref = static_cast<DATA_REF *>(data);
            seen.push_back("shift " + std::to_string(value) + " at " + std::to_string(ref->occurrence) +
                           (ref->object == first ? " of a" : " elsewhere"));
        } else if (request == WSR_OCC_COUNT) {
            seen.push_back("count " + std::to_string(value) + (data == first ? " of a" : " elsewhere"));
        }
        return 0;
    };
    // Storage holds 12 entries: 3 inserted make 15, 2 deleted make 13, and the last call sets 30.
    // A deletion arrives at the hook as a negative value.
    EXPECT_EQ(sm_o_ioccur(1, 2, 3), 3);
    EXPECT_EQ(sm_o_doccur(1, 4, 2), 2);
    ASSERT_EQ(sync_arrays_set_count(info, 30), 0);
    /* the storage grows before the insertion and shrinks after the deletion */
    EXPECT_EQ(seen, (std::vector<std::string>{"count 15 of a", "shift 3 at 2 of a", "shift -2 at 4 of a",
                                              "count 13 of a", "count 30 of a"}));
    // The hook is taken out again because `first` points into the screen of this test.
    foundation_cells().ws_hook = nullptr;
}

// Arrays in a ring are shifted together, whichever member the call names, and hold equally many
// entries. Widget a has fields 1 to 3 and b has 4 to 6.
TEST_F(Arrays, RingMembersInsertTogetherAndKeepEqualCounts)
{
    ScreenBuilder sb;
    WIDGET_REC *a = sb.widget(1, 0, 4, "a", 3);
    WIDGET_REC *b = sb.widget(1, 10, 4, "b", 3);
    model().current_screen = sb.screen();
    ARRAY_INFO *ia = make_array(a, 50);
    ARRAY_INFO *ib = make_array(b, 50);
    ring({ia, ib});
    fill(1, 1, 6, "a");
    fill(4, 1, 6, "b");
    EXPECT_EQ(ia->held_count, ib->held_count);
    // Three blanks go in at 2 in both arrays, so b2 moves to 5 and a6 to 9.
    EXPECT_EQ(sm_o_ioccur(1, 2, 3), 3);
    EXPECT_EQ(ia->held_count, ib->held_count);
    EXPECT_EQ(get(4, 2), "");
    EXPECT_EQ(get(4, 5), "b2");
    EXPECT_EQ(get(1, 9), "a6");
    // This time the call names b. Both arrays lose their first two entries, the old first value
    // and one blank, so a2 moves from 5 to 3.
    EXPECT_EQ(sm_o_doccur(4, 1, 2), 2);
    EXPECT_EQ(ia->held_count, ib->held_count);
    EXPECT_EQ(get(1, 1), "");
    EXPECT_EQ(get(1, 3), "a2");
    /* a clear-protected array stays out of the insertion */
    ib->element_flags[2] |= 0x04;
    // Only a takes the blank, so a2 moves on to 4 while b2 stays at 3. From here on the two arrays
    // no longer line up.
    EXPECT_EQ(sm_o_ioccur(1, 1, 1), 1);
    EXPECT_EQ(get(4, 3), "b2");
    EXPECT_EQ(get(1, 4), "a2");
}

// Both arrays hold 12 entries after the fills, although b has data in 7 only. The test shows how
// far storage may shrink when one of them is cleared.
TEST_F(Arrays, ClearingOneRingMemberKeepsTheOthersData)
{
    ScreenBuilder sb;
    WIDGET_REC *a = sb.widget(1, 0, 4, "a", 3);
    WIDGET_REC *b = sb.widget(1, 10, 4, "b", 3);
    model().current_screen = sb.screen();
    ARRAY_INFO *ia = make_array(a, 50);
    ARRAY_INFO *ib = make_array(b, 50);
    ring({ia, ib});
    fill(1, 1, 12, "a");
    fill(4, 1, 7, "b");
    EXPECT_EQ(sm_1clear_array(1), 0);
    // Array a is empty now, but storage stops shrinking at 7 because b still has data up to there.
    EXPECT_EQ(ia->held_count, 7u);
    EXPECT_EQ(sm_num_occurs(1), 0);
    EXPECT_EQ(get(4, 7), "b7");
    EXPECT_EQ(sm_clear_array(4), 0);
    EXPECT_EQ(sm_num_occurs(4), 0);
    // With no data left, storage falls back to the 3 elements on the screen and not to 0.
    EXPECT_EQ(ib->held_count, 3u);
}

// One shift in a widget without storage. A positive `count` inserts and a negative one deletes;
// `answer` is the number the call reports, and `data` and `after` have one text per element.
struct ElementCase {
    const char *name;
    int elements;
    std::vector<const char *> data;
    int at, count, answer;
    std::vector<const char *> after;
};

TEST_F(Arrays, WidgetsWithoutStorageMoveTheirElementTexts)
{
    // Without storage the elements are all the room there is. In the first case only the last
    // element is free, so 1 of 5 blanks goes in and b and c move down one. In the second, a and b
    // are dropped and c moves to the front. In the third the call reports 1, but there was no data
    // behind the place to move.
    const ElementCase cases[] = {
        {"insert limited to the free room", 4, {"a", "b", "c", ""}, 2, 5, 1, {"a", "", "b", "c"}},
        {"delete moves the rest down", 4, {"a", "b", "c", ""}, 1, -2, 2, {"c", "", "", ""}},
        {"insert past the data changes nothing", 5, {"a", "b", "", "", ""}, 4, 1, 1, {"a", "b", "", "", ""}},
    };
    for (const ElementCase &c : cases) {
        ScreenBuilder sb;
        sb.widget(1, 0, 4, "w", c.elements);
        model().current_screen = sb.screen();
        for (int k = 0; k < c.elements; ++k)
            sm_o_putfield(1, k + 1, c.data[static_cast<size_t>(k)]);
        // The sign picks the call, and the deletion gets the count as a positive number.
        int got = c.count > 0 ? sm_o_ioccur(1, c.at, c.count) : sm_o_doccur(1, c.at, -c.count);
        EXPECT_EQ(got, c.answer) << c.name;
        for (int k = 0; k < c.elements; ++k)
            EXPECT_EQ(get(1, k + 1), c.after[static_cast<size_t>(k)]) << c.name << " " << k + 1;
    }
}

// The count is the place of the last occurrence with data, so "x" in the second element gives 2
// although the first is empty.
TEST_F(Arrays, CountsOfWidgetsWithoutStorage)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 4, "w", 3);
    WIDGET_REC *d = sb.widget(5, 0, 4, "d", 2);
    // The low four bits of the first flag byte hold the character class. Only they are replaced,
    // so the flags in the upper half stay as they were.
    d->elements[0].flags[0] = (d->elements[0].flags[0] & 0xF0) | 1;
    d->elements[1].flags[0] = (d->elements[1].flags[0] & 0xF0) | 1;
    model().current_screen = sb.screen();
    sm_o_putfield(1, 2, "x");
    EXPECT_EQ(sm_num_occurs(1), 2);
    sm_o_putfield(4, 1, "-");
    // A lone sign in a field of this class does not count as data.
    EXPECT_EQ(sm_n_num_occurs("d"), 0);
}

TEST_F(Arrays, CircularElementsWrapPastTheMaximum)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "a", 3);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = make_array(w, 10, AF_CIRCULAR);
    // The window is set directly, without scrolling, since only the conversion from element to
    // occurrence is tested. The second element would be 10 + 1 = 11, which passes the maximum of
    // 10 and becomes 1.
    info->first_shown = 10;
    EXPECT_EQ(elem_occurrence(&w->elements[0]), 10);
    EXPECT_EQ(elem_occurrence(&w->elements[1]), 1);
}

TEST_F(Arrays, ScrollingMovesTheWindowAndTheCursorFollows)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "a", 5);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = make_array(w, 20);
    fill(1, 1, 20);
    // Occurrence 6 becomes the first shown, so the second of the 5 elements shows 7.
    ASSERT_EQ(fldno_scroll_position(1, 6, -1), 0);
    EXPECT_STREQ(w->elements[1].text, "v7  ");
    sb.screen()->cur_field = &w->elements[1];
    sb.screen()->cursor_line = 2;
    // The window is now 9 to 13 and occurrence 7 is above it, so the cursor ends on the first
    // element and its line.
    ASSERT_EQ(fldno_scroll_position(1, 9, -1), 0);
    EXPECT_EQ(sb.screen()->cur_field, &w->elements[0]);
    EXPECT_EQ(sb.screen()->cursor_line, 1);
    EXPECT_STREQ(w->elements[0].text, "v9  ");
    /* what the elements held went back to storage before the move */
    w->elements[0].text[0] = 'X';
    ASSERT_EQ(fldno_scroll_position(1, 1, -1), 0);
    EXPECT_EQ(get(1, 9), "X9");
    // The window is 1 to 5 again. A shown occurrence gives its element number counted from 1, a
    // hidden one gives 0, and one past the maximum of 20 gives -1.
    EXPECT_EQ(occurrence_to_elem(3, &w->elements[0]), 3);
    EXPECT_EQ(occurrence_to_elem(7, &w->elements[0]), 0);
    EXPECT_EQ(occurrence_to_elem(21, &w->elements[0]), -1);
    EXPECT_EQ(info->first_shown, 1);
}

// A field 10 wide with a full length of 25 can shift by 15 at most. The answer of a shift is the
// distance really moved, negative towards the start.
TEST_F(Arrays, ShiftingStopsAtBothEnds)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 10, "s", 1);
    model().current_screen = sb.screen();
    EXT_BLOCK *b = ext_block_new(EXT_SHIFT, EXT_HEAD + sizeof(SHIFT_INFO));
    // Zeroing the payload leaves the increment at 0, and with that the widget does not count as
    // shifting.
    std::memset(ext_payload(b), 0, sizeof(SHIFT_INFO));
    ext_data<SHIFT_INFO>(b)->full_length = 25;
    ext_block_attach(w, b);
    w->ext_bits |= 1;
    EXPECT_EQ(sm_t_shift(1), 0);
    EXPECT_EQ(sm_oshift(1, 5), 0);
    ext_data<SHIFT_INFO>(b)->increment = 1;
    EXPECT_EQ(sm_t_shift(1), 1);
    // Cut from 100 to the 15 that are possible, so the next shift finds the end reached and
    // answers 0.
    EXPECT_EQ(sm_oshift(1, 100), 15);
    EXPECT_EQ(sm_oshift(1, 5), 0);
    EXPECT_EQ(sm_n_oshift("s", -20), -15);
    // Field 2 does not exist, and here that gives 0 and not -1.
    EXPECT_EQ(sm_oshift(2, 1), 0);
    EXPECT_EQ(sm_t_shift(2), 0);
}

TEST_F(Arrays, PropertyTextsAreCutAndMoveWithOccurrences)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "a", 3);
    model().current_screen = sb.screen();
    make_array(w, 100);
    OCC_PROP_STORE *store = occ_prop_store_new(w, PR_CONTROL_STRING);
    ASSERT_NE(store, nullptr);
    char text[OCC_PROP_TEXT_MAX + 1];
    // Reading an occurrence that never got a text succeeds and gives an empty string.
    EXPECT_EQ(scroll_get_trimmed(store, 1, text), 0);
    EXPECT_STREQ(text, "");
    std::string long_text(300, 'q');
    // A text of 300 is stored cut to 250, and the call still answers 0. The next text, exactly 250
    // long, has to come back whole.
    EXPECT_EQ(occ_prop_put(store, 2, long_text.c_str()), 0);
    EXPECT_EQ(scroll_get_trimmed(store, 2, text), 0);
    EXPECT_EQ(std::string(text), long_text.substr(0, 250));
    std::string full(250, 'z');
    EXPECT_EQ(occ_prop_put(store, 4, full.c_str()), 0);
    EXPECT_EQ(scroll_get_trimmed(store, 4, text), 0);
    EXPECT_EQ(std::string(text), full);
    // The count is the highest occurrence with a text, so occurrence 3, which has none, is
    // included.
    EXPECT_EQ(occ_prop_count(store), 4);
    /* texts move with an insertion into the array */
    fill(1, 1, 4);
    // Two blanks at 1 move the texts from 2 to 4 and from 4 to 6, so the store now reaches 6.
    EXPECT_EQ(sm_o_ioccur(1, 1, 2), 2);
    EXPECT_EQ(occ_prop_count(store), 6);
    EXPECT_EQ(scroll_get_trimmed(store, 4, text), 0);
    EXPECT_EQ(std::string(text), long_text.substr(0, 250));
    /* a deletion past the last text only truncates */
    EXPECT_EQ(occ_props_delete(w, 7, 5), 0);
    EXPECT_EQ(store->held_count, 6);
    // Five entries from 3 on would reach 7, but only 6 are held; everything from 3 goes and 2
    // remain.
    EXPECT_EQ(occ_props_delete(w, 3, 5), 0);
    EXPECT_EQ(store->held_count, 2);
}

/* Record bytes of a type in a written screen file. */
struct RecordAt {
    // Offset from the start of the file.
    size_t at = 0;
    // Counts the whole record with its 6-byte head, so at + length is the start of the next one.
    size_t length = 0;
};
// Walks the records from byte 12 and returns those of the given type in file order. The loop goes
// on only while a full 6-byte head is left, so the bytes read below lie within the file.
std::vector<RecordAt> records_of(const Bytes &file, int type)
{
    std::vector<RecordAt> out;
    size_t at = 12;
    while (at + 6 <= file.size()) {
        // The high byte comes first: bytes 1 and 44 mean 256 + 44 = 300.
        size_t length = (file[at + 2] << 8) | file[at + 3];
        if (file[at] == type)
            out.push_back({at, length});
        // Type 255 closes the file. A length of 0 would keep the walk on the same record for ever.
        if (file[at] == 255 || length == 0)
            break;
        at += length;
    }
    return out;
}

// Writes an array with 95 occurrences outside the window, reads the bytes into a second screen and
// compares settings, data and property texts.
TEST_F(Arrays, HundredOccurrencesRoundTripThroughTheScreenFile)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 6, "list", 5);
    sb.widget(8, 0, 3, "other", 1);
    model().current_screen = sb.screen();
    ARRAY_INFO *info = make_array(w, 100, AF_CIRCULAR);
    info->scroll_increment = 4;
    fill(1, 1, 100);
    OCC_PROP_STORE *store = occ_prop_store_new(w, PR_CONTROL_STRING);
    occ_prop_put(store, 3, "^jm_three");
    occ_prop_put(store, 77, "^jm_seventy");
    Bytes file = screen_file_bytes(sb.screen());
    ASSERT_FALSE(file.empty());
    // The whole array takes a single record 13, and both property texts share a single record 28.
    EXPECT_EQ(records_of(file, 13).size(), 1u);
    EXPECT_EQ(records_of(file, 28).size(), 1u);

    SCREEN_REC *s = read(file);
    ASSERT_NE(s, nullptr);
    // From here on field numbers and names refer to the screen that was read, not to the one that
    // was written.
    model().current_screen = s;
    WIDGET_REC *rw = s->fields[0]->widget;
    ARRAY_INFO *ri = widget_array(rw);
    ASSERT_NE(ri, nullptr);
    EXPECT_EQ(ri->maximum, 100);
    EXPECT_EQ(ri->scroll_increment, 4);
    EXPECT_TRUE(ri->flags & AF_CIRCULAR);
    EXPECT_EQ(sm_num_occurs(1), 100);
    for (int k = 1; k <= 100; ++k)
        EXPECT_EQ(get(1, k), "v" + std::to_string(k)) << k;
    char i_buffer[32];
    // The answer is the length of the text, 3 for "v64".
    EXPECT_EQ(sm_i_getfield(i_buffer, "list", 64), 3);
    EXPECT_STREQ(i_buffer, "v64");
    OCC_PROP_STORE *rs = ext_block_find_keyed(rw, PR_CONTROL_STRING);
    ASSERT_NE(rs, nullptr);
    char text[OCC_PROP_TEXT_MAX + 1];
    EXPECT_EQ(scroll_get_trimmed(rs, 77, text), 0);
    EXPECT_STREQ(text, "^jm_seventy");
    // Only 3 and 77 have texts; the count is again the highest of them.
    EXPECT_EQ(occ_prop_count(rs), 77);
}

TEST_F(Arrays, DamagedArrayRecordsFailTheRead)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 6, "list", 2);
    model().current_screen = sb.screen();
    make_array(w, 10);
    fill(1, 1, 4);
    OCC_PROP_STORE *store = occ_prop_store_new(w, PR_CONTROL_STRING);
    occ_prop_put(store, 3, "text");
    Bytes file = screen_file_bytes(sb.screen());
    // The undamaged file must read well first, or the failures below would prove nothing.
    ASSERT_NE(read(file), nullptr);
    struct Damage {
        const char *name;
        int type;
        size_t offset; /* from the record start */
        unsigned char value;
    };
    // Each row overwrites one byte in the first record of its type. Offset 5 is the low byte of
    // the entry count in the head. In the rows about long items, 0x7F goes into the high byte of a
    // length, which makes it at least 32512.
    const Damage damages[] = {
        {"record 13 counts more entries than it holds", 13, 5, 2},
        {"record 13 names no field", 13, 7, 9},
        {"record 22 item longer than the record", 22, 6, 0x7F},
        {"record 22 item shorter than its head", 22, 7, 3},
        {"record 28 item longer than the record", 28, 8, 0x7F},
    };
    for (const Damage &d : damages) {
        // Every case starts from a fresh copy, so damage does not add up.
        Bytes bad = file;
        std::vector<RecordAt> at = records_of(bad, d.type);
        ASSERT_FALSE(at.empty()) << d.name;
        bad[at[0].at + d.offset] = d.value;
        int result = 0;
        EXPECT_EQ(read(bad, &result), nullptr) << d.name;
        EXPECT_NE(result, 0) << d.name;
    }
}

TEST_F(Arrays, OccurrenceTextsOfRecord26AreCheckedAndShareAStore)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 6, "list", 2);
    Bytes file = screen_file_bytes(sb.screen());
    ASSERT_FALSE(file.empty());
    /* a record 26 with two items for field 1 goes in before the closing record */
    auto item = [](int occurrence, const std::string &text) {
        Bytes b;
        // Two bytes each for length, field number and occurrence, plus the closing zero, make 7.
        // "one" gives 10; the text of 251 used at the end gives 258, which needs the high byte.
        size_t length = text.size() + 7;
        b = {static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length), 0, 1, 0,
             static_cast<unsigned char>(occurrence)};
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
        return b;
    };
    auto with26 = [&](const std::vector<Bytes> &items) {
        Bytes payload;
        for (const Bytes &i : items)
            payload.insert(payload.end(), i.begin(), i.end());
        // The length includes the 6 bytes of the head, and the last two bytes are the item count.
        // Items of 10 bytes for "one" and "two" make a record of 26 bytes.
        Bytes rec = {26, 0, static_cast<unsigned char>((payload.size() + 6) >> 8),
                     static_cast<unsigned char>(payload.size() + 6), 0, static_cast<unsigned char>(items.size())};
        rec.insert(rec.end(), payload.begin(), payload.end());
        Bytes out = file;
        // The closing record is 6 bytes long, so this place is right in front of it.
        out.insert(out.end() - 6, rec.begin(), rec.end());
        return out;
    };
    SCREEN_REC *s = read(with26({item(1, "one"), item(2, "two")}));
    ASSERT_NE(s, nullptr);
    WIDGET_REC *rw = s->fields[0]->widget;
    // Both items belong to the same property of the same widget, so the second has to join the
    // store the first one created.
    int stores = 0;
    for (EXT_BLOCK *b = rw->h.extensions; b; b = b->next)
        stores += b->tag == EXT_OCC_PROPS;
    EXPECT_EQ(stores, 1);
    char text[OCC_PROP_TEXT_MAX + 1];
    EXPECT_EQ(scroll_get_trimmed(ext_block_find_keyed(rw, PR_CONTROL_STRING), 2, text), 0);
    EXPECT_STREQ(text, "two");
    /* a text longer than a store takes fails the read */
    EXPECT_EQ(read(with26({item(1, std::string(251, 'x'))})), nullptr);
}
} // namespace

namespace {
// Combines shifting with scrolling: each element shows 5 columns but holds 12, and the file is
// written while the array is scrolled. The texts must come back at full length and under their own
// occurrence numbers.
TEST_F(Arrays, ShiftedArrayTextsRoundTripWhileScrolled)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 5, "wide", 3);
    model().current_screen = sb.screen();
    EXT_BLOCK *b = ext_block_new(EXT_SHIFT, EXT_HEAD + sizeof(SHIFT_INFO));
    ext_data<SHIFT_INFO>(b)->full_length = 12;
    ext_data<SHIFT_INFO>(b)->increment = 2;
    ext_block_attach(w, b);
    w->ext_bits |= 1;
    for (int k = 0; k < 3; ++k) {
        // The element buffers are replaced by ones that take the full length of 12 and a closing
        // zero. This has to happen before storage starts and the texts are written.
        sm_ffree(w->elements[k].text);
        w->elements[k].text = static_cast<char *>(sm_fmalloc(13));
        std::memset(w->elements[k].text, ' ', 12);
        w->elements[k].text[12] = 0;
    }
    ARRAY_INFO *info = make_array(w, 40);
    // The prefix has 11 characters, so with its digit each value fills the 12 columns exactly and
    // a cut to the shown width would be noticed.
    fill(1, 1, 9, "twelve-wide");
    // Leaves occurrence 5 in the first element, which would end up as occurrence 1 if the elements
    // were written as they stand.
    ASSERT_EQ(fldno_scroll_position(1, 5, -1), 0);
    Bytes file = screen_file_bytes(sb.screen());
    /* the writer scrolled the array back first */
    EXPECT_EQ(info->first_shown, 1);
    SCREEN_REC *s = read(file);
    ASSERT_NE(s, nullptr);
    model().current_screen = s;
    WIDGET_REC *rw = s->fields[0]->widget;
    ASSERT_NE(widget_shift(rw), nullptr);
    EXPECT_EQ(widget_shift(rw)->full_length, 12);
    EXPECT_EQ(widget_array(rw)->maximum, 40);
    for (int k = 1; k <= 9; ++k)
        EXPECT_EQ(get(1, k), ("twelve-wide" + std::to_string(k)).substr(0, 12)) << k;
    EXPECT_EQ(sm_num_occurs(1), 9);
}
} // namespace
