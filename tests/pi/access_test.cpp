/*
 * Checks the lookups that lead between model fields, widgets and screens and the core's own
 * records for them, and the calls that send text and selection marks to the platform. Most tests
 * work on the fixture's open screen s, which has a list of five elements over 40 occurrences and a
 * ten-character text field. Tests that watch the platform first flush what their preparation
 * queued and clear the recorder, then trigger the call and compare what the handlers collected.
 * The group and field kind tests build screens of their own instead, since those answers come from
 * the model.
 */
#include <string>
#include <vector>

#include "korv/bitop.h"
#include "korv/model.h"
#include "korv/model/dataref.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/objects.h"
#include "korv/pi/access.h"
#include "pistate.h"
#include "updates.h"
#include "platform_screen.h"

namespace {

using Access = PlatformScreen;

PI_ELEMENT *pe(FIELD_REC *f) { return sm_pi_element_of_field(f); }

TEST_F(Access, ElementsWidgetsAndScreensLeadToEachOther)
{
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    PI_ELEMENT *e3 = pe(element(3));
    PI_WIDGET *pw = e3->widget;
    EXPECT_EQ(sm_pi_element_field(e3), element(3));
    EXPECT_EQ(sm_pi_element_kind(pe(element(1))), PK_LIST_BOX);
    // Each list element has a record of its own, but only the first reports the list box kind; the
    // others share its widget through e3->widget.
    EXPECT_EQ(sm_pi_element_kind(e3), PK_NO_WINDOW) << "the list's window is its first element's";
    EXPECT_EQ(sm_pi_element_fieldno(e3), element(3)->field_no);
    EXPECT_EQ(sm_pi_widget_first(pw), pe(element(1)));
    EXPECT_EQ(sm_pi_widget_first_field(pw), element(1));
    EXPECT_EQ(sm_pi_widget_object(pw), list);
    EXPECT_EQ(sm_pi_widget_is_flag4(pw), 1) << "made with its screen";
    // The first argument tells what the pointer is, so the same screen is reached from an element,
    // a widget or the model's screen. An unknown selector such as 99 gives null.
    EXPECT_EQ(sm_pi_screen_of(PSO_ELEMENT, e3), ps);
    EXPECT_EQ(sm_pi_screen_of(PSO_WIDGET, pw), ps);
    EXPECT_EQ(sm_pi_screen_of(PSO_SCREEN_OBJECT, s), ps);
    EXPECT_EQ(sm_pi_screen_of(99, pw), nullptr);
    EXPECT_EQ(sm_pi_screen_object(ps), s);

    PI_ELEMENT *te = pe(text_field());
    // The element itself and the pair of screen and field number lead to the same platform record.
    // A field number the screen does not have gives null.
    EXPECT_EQ(sm_pi_widget_platform_rec(PI_OBJ_ELEMENT, te, 0), te->platform);
    EXPECT_EQ(sm_pi_widget_platform_rec(PI_OBJ_SCREEN_FIELD, ps, text_field()->field_no), te->platform);
    EXPECT_EQ(sm_pi_widget_platform_rec(PI_OBJ_SCREEN_FIELD, ps, 999), nullptr);

    // A reference made from the field number alone leads back to the same field, element and
    // platform record. The test owns it and has to free it.
    DATA_REF *ref = sm_pi_ref_new(s, nullptr, text_field()->field_no, 0, 0, DR_READ);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(sm_pi_ref_field(ref), text_field());
    EXPECT_EQ(sm_pi_element_of_ref(ref), te);
    EXPECT_EQ(sm_pi_ref_platform_rec(ref), te->platform);
    EXPECT_EQ(sm_pi_ref_length(ref), 10);
    sm_pi_ref_free(ref);
}

TEST_F(Access, ScreenCellAndPlatformFlags)
{
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    int width = 0, height = 0;
    ASSERT_EQ(sm_pi_screen_cell_size(ps, &width, &height), 0);
    EXPECT_EQ(width, ps->cell_width);
    EXPECT_EQ(height, ps->cell_height);
    // A null screen is answered with an error code, not with sizes.
    EXPECT_EQ(sm_pi_screen_cell_size(nullptr, &width, &height), PI_NO_RECORD);

    EXPECT_EQ(sm_pi_screen_flag10(ps), 0);
    sm_pi_screen_set_flag10(ps, 1);
    EXPECT_EQ(sm_pi_screen_flag10(ps), 1);
    sm_pi_screen_set_flag10(ps, 0);
    EXPECT_EQ(sm_pi_screen_flag10(ps), 0);

    EXPECT_EQ(sm_pi_screen_stays_hidden(ps), 0);
    // The setter takes the model's screen, the query the core's record of it; both must mean the
    // same state.
    ASSERT_EQ(sm_pi_screen_keep_hidden(s, 1), 0);
    EXPECT_EQ(sm_pi_screen_stays_hidden(ps), 1);
}

TEST_F(Access, ForgettingTheFocusKeepsItForTheScreenLastFocused)
{
    PI_SCREEN *ps = sm_pi_screen_of_screen(s);
    PI_FOCUS &focus = pi_state().focus;
    focus.screen_id = s->screen_id;
    // Cleared first, so that bit 64 seen below can only come from the call.
    focus.flags = 0;
    sm_pi_focus_forget(ps);
    EXPECT_EQ(focus.screen_id, s->screen_id) << "its own window went: the focus stays with it";
    EXPECT_TRUE(focus.flags & 64);
    // An id other than the screen's own stands for focus in another window; here the id is reset
    // to 0 instead of being kept with a mark.
    focus.screen_id = s->screen_id + 1;
    sm_pi_focus_forget(ps);
    EXPECT_EQ(focus.screen_id, 0) << "another screen's focus is forgotten";
    focus.screen_id = s->screen_id;
    // Without a screen there is nothing to match, so even the id of an open screen is dropped.
    sm_pi_focus_forget(nullptr);
    EXPECT_EQ(focus.screen_id, 0);
}

TEST_F(Access, ElementTextIsTheDisplayLengthInEveryMode)
{
    ASSERT_EQ(sm_putfield(text_field()->field_no, "abc"), 0);
    // Occurrence 20 lies beyond the five elements of the list, so its text has to come from the
    // occurrence and not from an element on the screen. The list shows 8 characters, the text
    // field 10, and shorter values are filled up with blanks.
    ASSERT_EQ(sm_o_putfield(element(1)->field_no, 20, "row20"), 0);
    PI_ELEMENT *te = pe(text_field());
    EXPECT_EQ(std::string(sm_pi_element_text(PIT_ELEMENT, te)), "abc       ");
    EXPECT_EQ(std::string(sm_pi_element_text(PIT_FIELD, text_field())), "abc       ");
    EXPECT_EQ(std::string(sm_pi_element_text(PIT_FIELD_OCC, element(1), 20)), "row20   ");
    // The reference carries occurrence 20 itself. PIT_REF uses it, and PIT_REF_OCC falls back to
    // it when given occurrence 0; the call further down names 20 outright.
    DATA_REF *ref = sm_pi_ref_new(s, nullptr, element(1)->field_no, 0, 20, DR_READ);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(std::string(sm_pi_element_text(PIT_REF, ref)), "row20   ");
    EXPECT_EQ(std::string(sm_pi_element_text(PIT_REF_OCC, ref, 0)), "row20   ");
    uint32_t attribute = 0;
    int length = 0;
    const char *t = sm_pi_occ_display_text(&attribute, &length, PIT_REF_OCC, ref, 20);
    ASSERT_NE(t, nullptr);
    // The text is taken by the returned length and not up to a terminator.
    EXPECT_EQ(std::string(t, static_cast<size_t>(length)), "row20   ");
    sm_pi_ref_free(ref);
    EXPECT_EQ(sm_pi_element_text(3, te), nullptr) << "no such mode";
    // The occurrence variant refuses the plain element mode, although sm_pi_element_text accepts
    // it.
    EXPECT_EQ(sm_pi_occ_display_text(&attribute, &length, PIT_ELEMENT, te), nullptr);
}

TEST_F(Access, HiddenTextIsMaskedFromItsFirstSignificantCharacter)
{
    ASSERT_EQ(edit_put_text(&text->h.extensions, PWDCHAR, "*"), 0);
    // Right justification puts blanks in front of the value, which is what tells masking from the
    // first significant character apart from masking the whole field.
    text_field()->flags[2] |= FB2_RTJUST;
    ASSERT_EQ(sm_putfield(text_field()->field_no, "  42"), 0);
    ASSERT_EQ(sm_chg_attr(text_field()->field_no, 8 | 7), 0);
    std::string shown = sm_pi_element_text(PIT_FIELD, text_field());
    ASSERT_EQ(shown.size(), 10u);
    size_t first = shown.find('*');
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(shown.find_first_not_of(' '), first) << "leading blanks stay blank";
    // The last character that is no star stands just before the first star, so the stars run
    // unbroken to the end. With eight blanks and two stars, first is 8 and that character is at 7.
    EXPECT_EQ(shown.find_last_not_of('*'), first - 1);
}

TEST_F(Access, FieldAnswersForwardTheModel)
{
    EXPECT_EQ(sm_pi_field_length(text_field()), 10);
    EXPECT_EQ(sm_pi_field_raw_length(text_field()), 10);
    EXPECT_EQ(sm_pi_field_number(text_field()), text_field()->field_no);
    EXPECT_EQ(sm_pi_field_number(nullptr), 0);
    EXPECT_EQ(sm_pi_field_widget(text_field()), text);
    EXPECT_EQ(sm_pi_field_row(text_field()), text_field()->row);
    EXPECT_EQ(sm_pi_field_column(text_field()), text_field()->column);
    // Elements count from 1: 5 is the last of this list, while 0 and 6 give null and not a
    // neighbour.
    EXPECT_EQ(sm_pi_widget_element(list, 5), element(5));
    EXPECT_EQ(sm_pi_widget_element(list, 6), nullptr);
    EXPECT_EQ(sm_pi_widget_element(list, 0), nullptr);
    EXPECT_EQ(sm_pi_widget_element_count(list), 5);
    EXPECT_EQ(sm_pi_screen_field_elem(s, element(1)->field_no, 4), element(4));
    // The limit counts occurrences, 40, and not the five elements that show them. A plain field
    // has a limit of 1.
    EXPECT_EQ(sm_pi_widget_max_occurrences(list), 40);
    EXPECT_EQ(sm_pi_field_max_occurrences(s, element(1)->field_no), 40);
    EXPECT_EQ(sm_pi_widget_max_occurrences(text), 1);
    EXPECT_EQ(sm_pi_widget_type(list), 9);
    EXPECT_EQ(sm_pi_widget_is_horizontal(list), 0) << "its elements stand one under the other";
    EXPECT_EQ(sm_pi_widget_visibility(text), 0);
    // The visibility query returns the state as it was set, 2, while the hidden query reduces it
    // to 1 or 0.
    obj_hidden_state_set(text, 2);
    EXPECT_EQ(sm_pi_widget_visibility(text), 2);
    EXPECT_EQ(sm_pi_widget_is_hidden(text), 1);
    obj_hidden_state_set(text, 0);
    EXPECT_EQ(sm_pi_widget_is_hidden(text), 0);

    ASSERT_EQ(sm_o_putfield(element(1)->field_no, 12, "x"), 0);
    // Only a lower bound is checked: putting occurrence 12 brings at least twelve into use.
    EXPECT_GE(sm_pi_field_occurrence_count(element(1)), 12);
    EXPECT_EQ(sm_pi_field_is_wrapped(text_field()), 0);
    EXPECT_EQ(sm_pi_field_is_right_justified(text_field()), 0);
    text_field()->flags[2] |= FB2_RTJUST;
    EXPECT_EQ(sm_pi_field_is_right_justified(text_field()), 1);
}

TEST_F(Access, SliderRangeComesFromItsLowAndHighEdits)
{
    // The type is set straight in the open model, and the answer follows it at once: 10 gives 1,
    // and 11 further down gives 0.
    text->widget_type = 10;
    b.edit(text, RANGEL, "-2.5");
    b.edit(text, RANGEH, "100");
    PI_ELEMENT *te = pe(text_field());
    EXPECT_DOUBLE_EQ(sm_pi_element_value_min(te), -2.5);
    EXPECT_DOUBLE_EQ(sm_pi_element_value_max(te), 100.0);
    EXPECT_EQ(sm_pi_element_type_is_10(te), 1);
    text->widget_type = 11;
    EXPECT_EQ(sm_pi_element_type_is_10(te), 0);
    // The list has no range edits. A missing edit and a missing element both answer 0, so a caller
    // cannot tell them from a real lower end of 0.
    EXPECT_DOUBLE_EQ(sm_pi_element_value_min(pe(element(1))), 0.0) << "no edit: 0";
    EXPECT_DOUBLE_EQ(sm_pi_element_value_min(nullptr), 0.0);
}

TEST_F(Access, ARefreshSendsTheWholeTextEvenWhenNothingChanged)
{
    ASSERT_EQ(sm_putfield(text_field()->field_no, "same"), 0);
    // Sends the change just made, so that whatever arrives after the clearing is due to the
    // refresh alone.
    sm_pi_flush();
    platform->clear();
    std::vector<std::pair<int, int>> ranges;
    platform->on(PO_SET_TEXT, [&](int, void *data) {
        auto *r = static_cast<PI_TEXT_REQ *>(data);
        ranges.emplace_back(r->first, r->last);
        return 0;
    });
    PI_ELEMENT *te = pe(text_field());
    // The refresh is only queued here: the update can be found until the flush sends it and takes
    // it off the queue. The range 0 to 9 is inclusive, ten characters for a ten-character field.
    ASSERT_NE(sm_pi_element_queue_refresh(te, 0), nullptr);
    EXPECT_NE(sm_pi_update_find(sm_pi_screen_of_screen(s), te, 0, 0), nullptr);
    sm_pi_flush();
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{0, 9}})) << "the whole text, though it did not change";
    EXPECT_EQ(sm_pi_update_find(sm_pi_screen_of_screen(s), te, 0, 0), nullptr) << "sent and gone";
}

TEST_F(Access, RepaintingARangeMarksOnlyItsSelectedOccurrences)
{
    int field = element(1)->field_no;
    // Brings twelve occurrences into use, so that 2, 4 and 9 exist before they are selected.
    ASSERT_EQ(sm_o_putfield(field, 12, "x"), 0);
    for (int o : {2, 4, 9}) {
        sm_o_bitop(field, o, BIT_SET, N_SELECTED);
        ASSERT_EQ(sm_o_bitop(field, o, BIT_TST, N_SELECTED), 1);
    }
    // Setting the bits may have queued marks of its own; they must not be counted below.
    sm_pi_flush();
    platform->clear();
    std::vector<int> marked;
    platform->on(PO_SET_CHECK, [&](int value, void *data) {
        EXPECT_EQ(value, 1) << "only on marks";
        marked.push_back(static_cast<PI_CHECK_REQ *>(data)->occurrence);
        return 0;
    });
    // The arguments are the first occurrence and a count: 1 and 5 cover 1 to 5, so 9 is left out.
    // The marks reach the handler without a flush.
    sm_pi_element_repaint_range(pe(element(1)), 1, 5);
    EXPECT_EQ(marked, (std::vector<int>{2, 4}));
    // The value 1 opens the batch and 0 closes it.
    EXPECT_EQ(platform->values(PO_TEXT_BATCH), (std::vector<int>{1, 0})) << "one redraw batch";
    marked.clear();
    platform->clear();
    // Covers 5 to 7, which lies between the selected 4 and 9.
    sm_pi_element_repaint_range(pe(element(1)), 5, 3);
    EXPECT_TRUE(marked.empty());
    EXPECT_EQ(platform->count(PO_TEXT_BATCH), 0) << "nothing selected: no batch";
    sm_pi_element_repaint_range(pe(element(1)), 0, 0);
    EXPECT_EQ(marked, (std::vector<int>{2, 4, 9})) << "count 0: every occurrence in use";
}

TEST_F(Access, SelectionGroupsTellCheckAndRadioLists)
{
    ScreenBuilder g;
    WIDGET_REC *many = g.widget(1, 0, 4, "many", 3);
    WIDGET_REC *one = g.widget(5, 0, 4, "one", 3);
    WIDGET_REC *none = g.widget(9, 0, 4, "none", 3);
    // The two groups differ in GP_SINGLE alone: without it the members count as a check list, with
    // it as a radio list. A widget in no group is neither.
    g.group("gm", {many}, 0);
    g.group("go", {one}, GP_SINGLE);
    EXPECT_EQ(sm_pi_widget_in_check_group(many), 1);
    EXPECT_EQ(sm_pi_widget_in_radio_group(many), 0);
    EXPECT_EQ(sm_pi_widget_in_check_group(one), 0);
    EXPECT_EQ(sm_pi_widget_in_radio_group(one), 1);
    EXPECT_EQ(sm_pi_widget_in_check_group(none), 0);
    EXPECT_EQ(sm_pi_widget_in_radio_group(none), 0);
}

TEST_F(Access, KindOfAFieldWithoutAWidgetKind)
{
    ScreenBuilder k;
    WIDGET_REC *w = k.widget(1, 0, 6, "plain");
    WIDGET_REC *m = k.widget(2, 0, 6, "member");
    GROUP_REC *grp = k.group("g", {m}, 0);
    SCREEN_REC *ks = k.screen();
    SCREEN_REC *saved = model().current_screen;
    // The bit and put calls below name a field by number only, so the test's screen has to be the
    // current one. The old one is put back at the end, before the builder goes out of scope.
    model().current_screen = ks;
    int f = w->elements[0].field_no;
    auto kind = [&](WIDGET_REC *of) {
        DATA_REF *ref = sm_pi_ref_new(ks, nullptr, of->elements[0].field_no, 0, 0, DR_READ);
        // -99 marks a reference that could not be made, so the case fails with a telling number.
        int answer = ref ? sm_pi_ref_widget_kind(ref) : -99;
        sm_pi_ref_free(ref);
        return answer;
    };
    struct Case {
        std::vector<int> bits;
        int kind;
        const char *what;
    } const cases[] = {
        {{}, PK_SINGLE_LINE, "enterable"},
        {{N_WRAP}, PK_MULTI_LINE, "word-wrapped"},
        {{N_MENU}, PK_PUSH_BUTTON, "a menu field that can be entered"},
        {{N_MENU, N_TPROTECT}, PK_NO_WINDOW, "a protected menu field"},
        {{N_TPROTECT}, PK_SINGLE_LINE, "protected, but not from clearing"},
        {{N_TPROTECT, N_CPROTECT}, PK_STATIC_TEXT, "fully protected"},
    };
    enum { WRAP_FLAG = 0x40 }; /* the word-wrap bit is read only: set in the flag byte */
    for (const Case &c : cases) {
        // Each case starts from a field with none of the bits, or the bits of the case before
        // would decide its kind.
        for (int bit : {N_MENU, N_TPROTECT, N_CPROTECT})
            sm_bitop(f, BIT_CLR, bit);
        w->elements[0].flags[1] &= static_cast<uint8_t>(~WRAP_FLAG);
        for (int bit : c.bits) {
            if (bit == N_WRAP)
                w->elements[0].flags[1] |= WRAP_FLAG;
            else
                sm_bitop(f, BIT_SET, bit);
        }
        EXPECT_EQ(kind(w), c.kind) << c.what;
    }
    // From here each step adds to the one before: text gives the member a window, the CKBOX edit
    // turns the toggle button into a check box, and GP_SINGLE makes it a radio button although the
    // edit is still there.
    int mf = m->elements[0].field_no;
    EXPECT_EQ(kind(m), PK_NO_WINDOW) << "a group member without text";
    ASSERT_EQ(sm_putfield(mf, "x"), 0);
    EXPECT_EQ(kind(m), PK_TOGGLE_BUTTON) << "a member of a group without check boxes";
    k.edit(grp, CKBOX, "");
    EXPECT_EQ(kind(m), PK_CHECK_BOX);
    grp->group_flags |= GP_SINGLE;
    EXPECT_EQ(kind(m), PK_RADIO_BUTTON);
    model().current_screen = saved;
}

} // namespace

namespace {

TEST_F(Access, RowsInsertedIntoAListGetTheirSelectionMarksAgain)
{
    int field = element(1)->field_no;
    ASSERT_EQ(sm_o_putfield(field, 12, "x"), 0);
    // The model holds these marks before the insertion is queued, and the test does not touch them
    // again. Marks that arrive later are therefore read from the model.
    for (int o : {3, 4})
        sm_o_bitop(field, o, BIT_SET, N_SELECTED);
    sm_pi_flush();
    platform->clear();
    std::vector<int> marked;
    platform->on(PO_SET_CHECK, [&](int value, void *data) {
        if (value == 1)
            marked.push_back(static_cast<PI_CHECK_REQ *>(data)->occurrence);
        return 0;
    });
    // Two rows from occurrence 3 on: the flush sends one insertion for each, and then the marks of
    // 3 and 4.
    ASSERT_EQ(sm_pi_update_queue_occ_insert(element(1), 3, 2), 0);
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_OCC_INSERT), 2);
    EXPECT_EQ(marked, (std::vector<int>{3, 4}));
}

} // namespace
