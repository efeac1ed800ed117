/*
 * dateprops_test.cpp - the date/time format rows of widgets: the format and
 * clock flag of the date/time edit, the self-updating type and its period,
 * and the field timers it keeps.
 */
#include <string>
#include <vector>

#include "korv/executive/datetext.h"
#include "korv/executive/keys.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "props_fixture.h"

namespace {

// Exercises the date/time properties of a widget by comparing them with the edits in its chain.
// The edit's text is a clock flag, y or n, followed by the format, and its type tells whether the
// field updates itself. Turning updating on changes the edit's type, fills the occurrences and
// makes the period available; the period in turn starts one timer per element. Turning it off
// undoes the period and the timers. Interactive sets and design mode change the edits but not the
// data or the timers.
enum { P_DATE_FORMAT = 343, P_SYSTEM_UPDATE = 344, P_CLOCK_TYPE = 345, P_FREQUENCY = 346, P_CUSTOM_FORMAT = 347 };
// The edit is ED_DATE for an ordinary field and ED_SYSTEM_DATE for a self-updating one. The period
// is an edit of its own beside it.
enum { ED_SYSTEM_DATE = 45, ED_DATE = 46, ED_PERIOD = 57 };
constexpr int OPEN_NUMBER = 7;
constexpr int WT_HSCALE = 10, WT_COMBO_BOX = 12;

class DatePropsTest : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        builder->screen()->screen_id = OPEN_NUMBER;
    }
    void TearDown() override
    {
        keys_reset();
        PropsTest::TearDown();
    }
    /* A widget of `elements` elements with a date/time edit of that type. */
    WIDGET_REC *date_widget(int type, const std::string &clock_and_format, int elements = 1)
    {
        WIDGET_REC *w = builder->widget(2, 1, 12, nullptr, elements);
        builder->edit(w, type, clock_and_format);
        return w;
    }
    /* The date/time edit as "<type>:<clock flag and format>", or "<none>". */
    static std::string date_edit(WIDGET_REC *w)
    {
        // ED_DATE is looked for first, so a result starting with "45:" also proves that no
        // ordinary date edit is left. The text begins two units into the edit, after its head.
        for (int type : {ED_DATE, ED_SYSTEM_DATE}) {
            const edit_item *p = edit_find(obj_ext_chain(w), type);
            if (p)
                return std::to_string(type) + ":" + reinterpret_cast<const char *>(p + 2);
        }
        return "<none>";
    }
    static std::string period_edit(WIDGET_REC *w)
    {
        const edit_item *p = edit_find(obj_ext_chain(w), ED_PERIOD);
        return p ? reinterpret_cast<const char *>(p + 2) : "<none>";
    }
    static std::string local(const char *format)
    {
        char out[256];
        // Stored formats and the ones a caller sees differ in notation. Expected texts go through
        // the same conversion, so the tests hold whatever the local notation is.
        EXPECT_EQ(format_to_local(format, out), 0);
        return out;
    }
    static std::string text_of(const char *s) { return s ? s : "<null>"; }
};

TEST_F(DatePropsTest, GetsReadTheStoredFormat)
{
    // Formats 0 to 9 are recognised as "%7f" or as "Default 7"; other text counts as custom and
    // reads as 10. The flag n reads as clock type 1 and y as 0.
    struct Case {
        std::string stored; /* clock flag and format */
        int date_format;
        int clock_type;
        const char *custom; /* null: PR_E_PROP_VAL */
    } cases[] = {
        {"n%0f", 0, 1, nullptr},
        {"y%7f", 7, 0, nullptr},
        {"nDefault 7", 7, 1, nullptr},
        {"nCustom", 10, 1, "Custom"},
        {"y%4y-%0m", 10, 0, "%4y-%0m"},
    };
    for (const Case &c : cases) {
        WIDGET_REC *w = date_widget(ED_DATE, c.stored);
        int wid = id_of(w);
        EXPECT_EQ(sm_prop_get_int(wid, P_DATE_FORMAT), c.date_format) << c.stored;
        EXPECT_EQ(sm_prop_get_int(wid, P_CLOCK_TYPE), c.clock_type) << c.stored;
        EXPECT_EQ(sm_prop_get_int(wid, P_SYSTEM_UPDATE), 0) << c.stored;
        EXPECT_EQ(sm_prop_get_int(wid, P_FREQUENCY), PR_E_PROP) << c.stored;
        if (!c.custom) {
            // Fetched as an integer so that the error comes back as the result; a numbered format
            // has no custom text to give.
            EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API, wid, 0, P_CUSTOM_FORMAT, 0), PR_E_PROP_VAL) << c.stored;
        } else {
            // The bare word "Custom" is compared as it stands and not passed through the
            // conversion.
            std::string expected = std::string(c.custom) == "Custom" ? "Custom" : local(c.custom);
            EXPECT_EQ(text_of(sm_prop_get_str(wid, P_CUSTOM_FORMAT)), expected) << c.stored;
        }
    }
}

TEST_F(DatePropsTest, WidgetsWithoutTheEditOrOfOtherTypesHaveNoRows)
{
    WIDGET_REC *plain = builder->widget(2, 1, 12);
    // The edit is there, but the widget type alone takes the properties away. The combo box below,
    // with the same edit, keeps them.
    WIDGET_REC *scale = date_widget(ED_DATE, "n%0f");
    scale->widget_type = WT_HSCALE;
    WIDGET_REC *combo = date_widget(ED_DATE, "n%0f");
    combo->widget_type = WT_COMBO_BOX;
    for (int prop : {P_DATE_FORMAT, P_SYSTEM_UPDATE, P_CLOCK_TYPE, P_FREQUENCY, P_CUSTOM_FORMAT}) {
        EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API, id_of(plain), 0, prop, 0), PR_E_PROP) << prop;
        EXPECT_EQ(sm_prop_set_int(id_of(plain), prop, 1), PR_E_PROP) << prop;
        EXPECT_EQ(sm_prop_fetch_int(PROP_SPACE_API, id_of(scale), 0, prop, 0), PR_E_PROP) << prop;
    }
    // The refused sets must not have created an edit.
    EXPECT_EQ(date_edit(plain), "<none>");
    EXPECT_EQ(sm_prop_get_int(id_of(combo), P_DATE_FORMAT), 0);
}

TEST_F(DatePropsTest, SetsRewriteTheEdit)
{
    WIDGET_REC *w = date_widget(ED_DATE, "y%3f");
    int wid = id_of(w);
    EXPECT_EQ(sm_prop_set_int(wid, P_DATE_FORMAT, 5), 0);
    // Only the format is replaced; the flag y in front of it stays, and the next set changes the
    // flag and leaves the format.
    EXPECT_EQ(date_edit(w), "46:y%5f");
    EXPECT_EQ(sm_prop_set_int(wid, P_CLOCK_TYPE, 1), 0);
    EXPECT_EQ(date_edit(w), "46:n%5f");
    // Valid numbers run from 0 to 10, and a refused one leaves the edit as it was.
    EXPECT_EQ(sm_prop_set_int(wid, P_DATE_FORMAT, 11), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(wid, P_DATE_FORMAT, -1), PR_E_RANGE);
    EXPECT_EQ(date_edit(w), "46:n%5f");
    /* a custom format is set once the format is custom */
    EXPECT_EQ(sm_prop_set_str(wid, P_CUSTOM_FORMAT, "x"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(wid, P_DATE_FORMAT, 10), 0);
    // Choosing 10 stores the word "Custom" as a placeholder until a real format is set, which is
    // why the format number has to be set first.
    EXPECT_EQ(date_edit(w), "46:nCustom");
    std::string text = local("%0d.%0m.%4y 100%%");
    EXPECT_EQ(sm_prop_set_str(wid, P_CUSTOM_FORMAT, text.c_str()), 0);
    EXPECT_EQ(date_edit(w), "46:n%0d.%0m.%4y 100%%");
    EXPECT_EQ(text_of(sm_prop_get_str(wid, P_CUSTOM_FORMAT)), text);
    EXPECT_EQ(sm_prop_get_int(wid, P_DATE_FORMAT), 10);
    EXPECT_EQ(sm_prop_set_int(wid, P_CLOCK_TYPE, 0), 0);
    EXPECT_EQ(date_edit(w), "46:y%0d.%0m.%4y 100%%");
    /* too long as given, and too long once its percent signs are doubled */
    EXPECT_EQ(sm_prop_set_str(wid, P_CUSTOM_FORMAT, std::string(252, 'q').c_str()), PR_E_RANGE);
    // 200 characters would fit as given, but each percent sign takes two when stored, which makes
    // 400.
    EXPECT_EQ(sm_prop_set_str(wid, P_CUSTOM_FORMAT, std::string(200, '%').c_str()), PR_E_RANGE);
    EXPECT_EQ(date_edit(w), "46:y%0d.%0m.%4y 100%%");
}

TEST_F(DatePropsTest, SelfUpdatingFieldsKeepAPeriodAndTimers)
{
    // A fixed clock text makes the filled occurrences predictable, whatever format is asked for.
    data_cells().sdtime = [](const char *) -> const char * { return "12:00"; };
    WIDGET_REC *w = date_widget(ED_DATE, "n%1f", 3);
    int wid = id_of(w);
    // The edit changes from type 46 to 45 and keeps its flag and format.
    EXPECT_EQ(sm_prop_set_int(wid, P_SYSTEM_UPDATE, 1), 0);
    EXPECT_EQ(date_edit(w), "45:n%1f");
    EXPECT_EQ(edit_find(obj_ext_chain(w), ED_DATE), nullptr);
    /* the first occurrences are filled from the clock at once */
    for (int occurrence = 1; occurrence <= 3; ++occurrence)
        EXPECT_EQ(text_of(sm_o_fptr(widget_fldno(w), occurrence)), "12:00") << occurrence;
    EXPECT_EQ(sm_prop_get_int(wid, P_FREQUENCY), 0);

    EXPECT_EQ(sm_prop_set_int(wid, P_FREQUENCY, 30), 0);
    // The period is stored as decimal text, while each of the three elements gets a running timer
    // of 30 seconds.
    EXPECT_EQ(period_edit(w), "30");
    EXPECT_EQ(sm_prop_get_int(wid, P_FREQUENCY), 30);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(field_timer_seconds(w, i), 30) << i;
    EXPECT_EQ(sm_prop_set_int(wid, P_FREQUENCY, -1), PR_E_PROP_VAL);
    EXPECT_EQ(period_edit(w), "30");

    // Zero is not stored: the period edit is removed, and the timer query answers -1 for no timer.
    EXPECT_EQ(sm_prop_set_int(wid, P_FREQUENCY, 0), 0);
    EXPECT_EQ(period_edit(w), "<none>");
    EXPECT_EQ(field_timer_seconds(w, 0), -1);

    // A period is set again so that turning updating off has something to clear.
    EXPECT_EQ(sm_prop_set_int(wid, P_FREQUENCY, 5), 0);
    EXPECT_EQ(sm_prop_set_int(wid, P_SYSTEM_UPDATE, 0), 0);
    EXPECT_EQ(date_edit(w), "46:n%1f");
    EXPECT_EQ(period_edit(w), "<none>");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(field_timer_seconds(w, i), -1) << i;
    // Without updating, the period is not merely 0 but a property the widget does not have.
    EXPECT_EQ(sm_prop_get_int(wid, P_FREQUENCY), PR_E_PROP);
}

TEST_F(DatePropsTest, InteractiveAndDesignTimeSetsLeaveDataAndTimers)
{
    data_cells().sdtime = [](const char *) -> const char * { return "12:00"; };
    WIDGET_REC *w = date_widget(ED_DATE, "n%1f");
    int wid = id_of(w);
    // The same change as a plain set, but marked interactive: the edit is converted while the
    // occurrence stays empty, even though the clock would answer "12:00".
    EXPECT_EQ(sm_prop_store_int(PROP_SPACE_API | PROP_F_INTERACTIVE, wid, 0, P_SYSTEM_UPDATE, 0, 1), 0);
    EXPECT_EQ(date_edit(w), "45:n%1f");
    EXPECT_EQ(text_of(sm_o_fptr(widget_fldno(w), 1)), "");
    // In design mode the period is still stored in the widget, but no timer is started for it.
    builder->screen()->flags |= SF_DESIGN_MODE;
    EXPECT_EQ(sm_prop_set_int(wid, P_FREQUENCY, 10), 0);
    EXPECT_EQ(period_edit(w), "10");
    EXPECT_EQ(field_timer_seconds(w, 0), -1);
}

} // namespace
