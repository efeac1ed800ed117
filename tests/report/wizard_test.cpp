/* The report wizard's functions: naming rules, label sorting and label
   blocks, on a screen built in memory. */
#include <string>
#include <vector>

#include "korv/model.h"
#include "korv/model/arrays.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/winstack/reset.h"
#include "rw_fixture.h"
#include "rwwizard.h"
#include "screen_builder.h"

namespace {

// Runs the wizard's functions against a small screen made by ScreenBuilder. Each test that needs a
// screen builds its name index and makes it the model's current screen, since the wizard calls get
// only names. The label tests go through labels(), which fills an array, and read it back with
// occurrences() as one line of text. SetUp resets the model and the wizard, so no test sees
// another's state.
class RwWizard : public RwTest {
  protected:
    void SetUp() override
    {
        RwTest::SetUp();
        model_reset();
        sm_rw_wizard_reset();
    }
    void TearDown() override
    {
        // The screen came from a ScreenBuilder local to the test body, already destroyed here, so
        // the pointer is dropped before the model is reset.
        model().current_screen = nullptr;
        model_reset();
        RwTest::TearDown();
    }
    /* A group "labels" of one array of `shown` elements and `max`
     * occurrences, the first `used` holding their numbers from 0. */
    int labels(ScreenBuilder &sb, int shown, int max, int used)
    {
        WIDGET_REC *w = sb.widget(0, 0, 4, "label", shown);
        ARRAY_INFO *info = array_info_attach(w, max, 0, 1);
        // The -1 makes the caller's ASSERT_GT(field, 0) stop the test.
        if (!info || array_scroll_init(info) != 0)
            return -1;
        sb.group("labels", {w});
        screen_name_index_build(sb.screen());
        model().current_screen = sb.screen();
        int field = sm_n_fldno("label");
        // Occurrences count from 1 but values from 0: occurrence 1 holds "0".
        for (int i = 1; i <= used; ++i)
            sm_o_putfield(field, i, std::to_string(i - 1).c_str());
        return field;
    }
    static std::string occurrences(int field, int count)
    {
        std::string out;
        for (int i = 1; i <= count; ++i) {
            char text[16] = {};
            sm_o_getfield(text, field, i);
            // An empty occurrence shows as "-", so blanks keep their place in the compared text.
            out += std::string(out.empty() ? "" : " ") + (*text ? text : "-");
        }
        return out;
    }
};

TEST_F(RwWizard, NamesAnswerOnlyWhenTheObjectExists)
{
    ScreenBuilder sb(5, 40);
    sb.widget(0, 0, 4, "LName");
    sb.widget(1, 0, 4, "Hqty");
    sb.widget(2, 0, 4, "Tabcdefghijkrst_second");
    screen_name_index_build(sb.screen());
    model().current_screen = sb.screen();
    char name[] = "name", qty[] = "qty", empty[] = "", nosuch[] = "nosuch";
    ASSERT_NE(wz_widget_label(name), nullptr);
    EXPECT_STREQ(wz_widget_label(name), "LName");
    EXPECT_EQ(wz_widget_field(nosuch), nullptr);
    // "name" exists only as "LName", so another kind of object with that name is not found.
    EXPECT_EQ(wz_widget_index(name), nullptr);
    ASSERT_NE(wz_widget_history(qty, empty), nullptr);
    EXPECT_STREQ(wz_widget_history(qty, empty), "Hqty");
    /* a 20-character first part keeps 11 and its last 3 before the "_" */
    char first[] = "abcdefghijklmnopqrst", second[] = "second";
    ASSERT_NE(wz_widget_total(first, second), nullptr);
    EXPECT_STREQ(wz_widget_total(first, second), "Tabcdefghijkrst_second");
}

TEST_F(RwWizard, LongPartsKeepTheirHeadAndTail)
{
    // 32 characters go in and the first 31 come back; the final F is cut.
    EXPECT_STREQ(sm_rw_wizard_copy_name("abcdefghijklmnopqrstuvwxyzABCDEF"), "abcdefghijklmnopqrstuvwxyzABCDE");
    EXPECT_STREQ(sm_rw_wizard_box_name("qty"), "b_qty");
}

TEST_F(RwWizard, SortLabelsRunsDownTheColumns)
{
    ScreenBuilder sb(10, 40);
    int field = labels(sb, 2, 6, 6);
    ASSERT_GT(field, 0);
    char group[] = "labels", nosuch[] = "nosuch";
    EXPECT_EQ(wz_sort_labels(group), 0);
    // Two labels across make three rows, 0 3, 1 4 and 2 5, so the numbers run down each column.
    EXPECT_EQ(occurrences(field, 6), "0 3 1 4 2 5");
    EXPECT_EQ(wz_sort_labels(nosuch), 0);
}

TEST_F(RwWizard, FetchLabelsMovesBlocksUntilTheLast)
{
    ScreenBuilder sb(10, 40);
    int field = labels(sb, 4, 12, 10);
    ASSERT_GT(field, 0);
    char group[] = "labels", nosuch[] = "nosuch";
    EXPECT_EQ(wz_fetch_labels(group), 0);
    EXPECT_EQ(occurrences(field, 4), "0 1 2 3");
    EXPECT_EQ(wz_fetch_labels(group), 0);
    EXPECT_EQ(occurrences(field, 4), "4 5 6 7");
    // Ten values in blocks of four leave 8 and 9 for the third call, which returns 3 and blanks
    // the other two elements.
    EXPECT_EQ(wz_fetch_labels(group), 3);
    EXPECT_EQ(occurrences(field, 4), "8 9 - -");
    EXPECT_EQ(wz_fetch_labels(nosuch), -1);
}

} // namespace
