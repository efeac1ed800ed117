/*
 * Checks how a field's content is read as a yes or a no. The fixture builds a screen with a
 * three-element array, puts it in the model and indexes its names; put() then fills an element and
 * the tests query it by field number, name, occurrence or object id. Only the first character
 * counts, compared with the first letters of the yes and no messages. Yes and no are separate
 * questions, so a blank, another letter or a field that cannot be found answers 0 to both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "korv/executive.h"
#include "korv/qpl/qplinstall.h"
#include "korv/foundation/messages.h"
#include "korv/model/datacells.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/model/nameindex.h"
#include "screen_builder.h"
#include "korv/qpl/modelcells.h"
#include "korv/winstack/reset.h"

extern "C" int sm_msg_set(int number, const char *text);

namespace {

class YesNo : public ::testing::Test {
  protected:
    void SetUp() override
    {
        model_reset();
        messages_reset();
        data_cells().ref_parse = calc_reference_eval;
        w = b.widget(1, 1, 5, "answer", 3);
        b.widget(5, 1, 5, "other");
        model().current_screen = b.screen();
        window_state().display_top = b.screen();
        screen_name_index_build(b.screen());
    }
    void TearDown() override
    {
        model().current_screen = nullptr;
        messages_reset();
        model_reset();
    }
    // Elements count from 0 here, while field numbers and occurrences count from 1, so put(1, ...)
    // fills field 2. The text is padded with blanks or cut to 5 characters and stored without a
    // terminator.
    void put(int element, const char *text)
    {
        std::string t(text);
        t.resize(5, ' ');
        std::memcpy(w->elements[element].text, t.data(), 5);
    }
    ScreenBuilder b;
    WIDGET_REC *w = nullptr;
};

TEST_F(YesNo, EitherCaseOfTheYesOrNoCharacterAnswers)
{
    struct Case {
        const char *text;
        int yes, no;
    };
    // The empty text becomes five blanks, and " y" shows that leading blanks are not skipped.
    for (Case c : {Case{"Yes", 1, 0}, Case{"yes", 1, 0}, Case{"N", 0, 1}, Case{"no", 0, 1}, Case{"", 0, 0},
                   Case{" y", 0, 0}, Case{"x", 0, 0}}) {
        put(0, c.text);
        EXPECT_EQ(sm_is_yes(1), c.yes) << c.text;
        EXPECT_EQ(sm_n_is_yes("answer"), c.yes) << c.text;
        EXPECT_EQ(sm_is_no(1), c.no) << c.text;
        EXPECT_EQ(sm_n_is_no("answer"), c.no) << c.text;
    }
}

TEST_F(YesNo, EveryFormFindsItsOccurrence)
{
    put(0, "n");
    put(1, "Y");
    put(2, "n");
    EXPECT_EQ(sm_o_is_yes(1, 2), 1);
    EXPECT_EQ(sm_e_is_yes("answer", 2), 1);
    EXPECT_EQ(sm_i_is_yes("answer", 2), 1);
    EXPECT_EQ(sm_is_yes(2), 1);
    EXPECT_EQ(sm_o_is_no(1, 3), 1);
    EXPECT_EQ(sm_e_is_no("answer", 3), 1);
    EXPECT_EQ(sm_i_is_no("answer", 1), 1);
    EXPECT_EQ(sm_is_no(3), 1);
}

/* Object ids of the property system: 7 is the "answer" array. */
WIDGET_REC *object_seven = nullptr;

TEST_F(YesNo, AFieldByObjectIdAnswersAsByName)
{
    object_seven = w;
    auto saved = data_cells().prop_objid_object;
    data_cells().prop_objid_object = [](int space, int id, int *) -> void * {
        return space == 0 && id == 7 ? object_seven : nullptr;
    };
    put(0, "n");
    put(1, "Yes");
    struct Case {
        int id, item, occurrence, yes, no;
    };
    // Either the item or the occurrence picks the element, and a nonzero item wins: {7, 1, 2}
    // reads the first element, "n", and not the second, "Yes". The third element is not filled and
    // object 8 does not exist, so both answer neither.
    for (Case c : {Case{7, 2, 0, 1, 0}, Case{7, 0, 2, 1, 0}, Case{7, 1, 2, 0, 1}, Case{7, 0, 3, 0, 0},
                   Case{8, 2, 0, 0, 0}}) {
        EXPECT_EQ(obj_is_yes(c.id, c.item, c.occurrence), c.yes) << c.id << " " << c.item << " " << c.occurrence;
        EXPECT_EQ(obj_is_no(c.id, c.item, c.occurrence), c.no) << c.id << " " << c.item << " " << c.occurrence;
    }
    data_cells().prop_objid_object = saved;
}

TEST_F(YesNo, AFieldThatDoesNotExistAnswersNeither)
{
    EXPECT_EQ(sm_n_is_yes("nowhere"), 0);
    EXPECT_EQ(sm_n_is_no("nowhere"), 0);
    EXPECT_EQ(sm_is_yes(99), 0);
    EXPECT_EQ(sm_o_is_no(1, 9), 0);
    EXPECT_EQ(sm_n_is_yes(nullptr), 0);
}

TEST_F(YesNo, TheCharactersComeFromTheMessages)
{
    // The letters become 'o' and 'N'. A field character matches as it stands or once lowered, so
    // 'O' and 'o' are both yes, but 'n' never equals 'N' and only "Nein" is a no.
    ASSERT_EQ(sm_msg_set(SM_YES_MSG, "oui"), 0);
    ASSERT_EQ(sm_msg_set(SM_NO_MSG, "Non"), 0);
    put(0, "Oui");
    put(1, "yes");
    put(2, "non");
    EXPECT_EQ(sm_is_yes(1), 1) << "a lower-case yes letter answers in both cases";
    EXPECT_EQ(sm_is_yes(2), 0) << "y is no longer the yes character";
    EXPECT_EQ(sm_is_no(3), 0) << "an upper-case no letter is not lowered";
    put(2, "Nein");
    EXPECT_EQ(sm_is_no(3), 1);
}

} // namespace
