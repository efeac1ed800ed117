/*
 * bi_test.cpp - before-images: statuses against the screen and the copied
 * ranges, range merging, the lookups of before-image values.
 */
#include <string>

#include "tm_fixture.h"
#include "korv/foundation/installed.h"
#include "korv/tm/tmstart.h"
#include "tminfo.h"

// Exercises the before-image functions on a table view "orders" of two five-row columns. SetUp
// starts a transaction, fills rows 1 to 3 and records them as the copied range [1,3]; rows 4 and 5
// stay empty. The tests then make images with tm_bi_make, change fields and read the outcome
// through compare() and ranges(). The functions under test take their occurrence from the
// transaction variables TM_OCC and TM_OCC_COUNT, which copy() and compare() set before the call.
class TmImages : public TmTest {
  protected:
    /* orders (order_no key, qty) with five rows of two elements each */
    void SetUp() override
    {
        TmTest::SetUp();
        no_ = b_.widget(1, 1, 6, "order_no", 5);
        no_->elements[0].flags[0] |= 1; /* digits only */
        qty_ = b_.widget(1, 10, 4, "qty", 5);
        TVIEW_REC *tv = b_.tview("orders", {no_, qty_});
        for (WIDGET_REC *w : {no_, qty_})
            for (int n : {DM_INSELECT, DM_ININSERT, DM_INUPDATE})
                prop(w, n, "Y");
        prop(no_, DM_COLUMN, "order_no");
        prop(qty_, DM_COLUMN, "qty");
        prop(tv, DM_TBLNAME, "orders");
        // The key column tells the statuses apart: in a copied row a change of qty gives
        // BI_UPDATED, one of order_no BI_KEY_CHANGED or BI_KEY_NULLED.
        prop(tv, DM_PKEY, "order_no");
        prop(tv, DM_UPDATABLE, "Y");
        use(b_);
        ASSERT_NE(start("t orders"), nullptr);
        ASSERT_EQ(tm_attr_store_text(TM_TV_NAME_CREATE, "orders"), 0);
        info_ = tm_state().current->cur_tv;
        ASSERT_EQ(sm_bi_initialize(), 0);
        for (int occ = 1; occ <= 3; ++occ) {
            ASSERT_EQ(sm_i_putfield("order_no", occ, std::to_string(occ * 10).c_str()), 0);
            ASSERT_EQ(sm_i_putfield("qty", occ, "1"), 0);
        }
        copy(1, 3);
    }
    // The range recorded ends at first + count - 1, so copy(7, 2) gives [7,8]. A failed ASSERT
    // leaves this helper, not the calling test.
    void copy(int first, int count)
    {
        sm_tm_iset(TM_OCC, first);
        sm_tm_iset(TM_OCC_COUNT, count);
        ASSERT_EQ(sm_bi_copy(), 0);
    }
    int compare(int occ)
    {
        sm_tm_iset(TM_OCC, occ);
        return sm_bi_compare();
    }
    // Shows the list in its stored order, so one string checks both the sorting and the merging;
    // with no range it is empty.
    std::string ranges()
    {
        std::string out;
        for (TM_BI_RANGE *r = info_->copied_ranges; r; r = r->next)
            out += "[" + std::to_string(r->first) + "," + std::to_string(r->last) + "]";
        return out;
    }
    Scene b_;
    WIDGET_REC *no_, *qty_;
    TM_TV_INFO *info_ = nullptr;
};

TEST_F(TmImages, StatusesFollowTheScreenAndTheRanges)
{
    // The image is made before the change, as it keeps the text of that moment: it holds qty 1
    // when 5 is put into the field.
    ASSERT_NE(tm_bi_make(info_, 2, false), nullptr);
    sm_i_putfield("qty", 2, "5");
    EXPECT_EQ(compare(2), BI_UPDATED);
    // Put back by hand so that the next compare decides anew; with qty at 1 again it finds the row
    // unchanged.
    tm_bi_find(false, 2, info_)->status = BI_UNDETERMINED;
    sm_i_putfield("qty", 2, "1");
    EXPECT_EQ(compare(2), BI_UNCHANGED) << "changed back";

    ASSERT_NE(tm_bi_make(info_, 4, false), nullptr);
    sm_i_putfield("order_no", 4, "40");
    EXPECT_EQ(compare(4), BI_INSERTED) << "outside every copied range";

    ASSERT_NE(tm_bi_make(info_, 1, false), nullptr);
    sm_i_putfield("order_no", 1, "11");
    EXPECT_EQ(compare(1), BI_KEY_CHANGED);

    ASSERT_NE(tm_bi_make(info_, 3, false), nullptr);
    sm_i_putfield("order_no", 3, " - ");
    EXPECT_EQ(compare(3), BI_KEY_NULLED) << "a digits-only key with no digit is cleared";
    EXPECT_EQ(compare(5), 0) << "no image";
}

TEST_F(TmImages, RangesMergeWhicheverComesFirst)
{
    EXPECT_EQ(ranges(), "[1,3]");
    copy(7, 2);
    copy(5, 1);
    EXPECT_EQ(ranges(), "[1,3][5,5][7,8]");
    // Occurrences 3 to 5 overlap both [1,3] and [5,5], so one range [1,5] is left; 6 is still
    // missing, which keeps [7,8] apart.
    copy(3, 3);
    EXPECT_EQ(ranges(), "[1,5][7,8]");
    copy(1, 10);
    EXPECT_EQ(ranges(), "[1,10]");
    copy(3, 3);
    EXPECT_EQ(ranges(), "[1,10]");
    // The first call leaves a gap at 11 between [1,10] and 12, and the second closes it.
    EXPECT_EQ(set_status(info_, 12), 0);
    EXPECT_EQ(set_status(info_, 11), 0);
    EXPECT_EQ(ranges(), "[1,12]") << "an occurrence between two ranges joins them";
}

TEST_F(TmImages, ACopyDropsTheImagesItCoversAndReinitialisingKeepsInsertedRows)
{
    ASSERT_NE(tm_bi_make(info_, 2, false), nullptr);
    ASSERT_NE(tm_bi_make(info_, 4, false), nullptr);
    sm_i_putfield("order_no", 4, "40");
    EXPECT_EQ(compare(4), BI_INSERTED);
    copy(1, 2);
    EXPECT_EQ(tm_bi_find(false, 2, info_), nullptr);
    EXPECT_NE(tm_bi_find(false, 4, info_), nullptr);
    // Row 4, found inserted, joins [1,3] to make [1,4], and the images go; sm_bi_initialize below
    // drops the ranges too.
    ASSERT_EQ(sm_bi_reinitialize(), 0);
    EXPECT_EQ(ranges(), "[1,4]");
    EXPECT_EQ(info_->images_first, nullptr);
    ASSERT_EQ(sm_bi_initialize(), 0);
    EXPECT_EQ(ranges(), "");
}

TEST_F(TmImages, BeforeImageValuesReachScripts)
{
    ASSERT_NE(tm_bi_make(info_, 2, false), nullptr);
    sm_i_putfield("qty", 2, "9");
    EXPECT_STREQ(sm_i_get_bi_data("qty", 2), "1");
    EXPECT_STREQ(sm_i_get_bi_data("qty", 3), "1") << "no image: the current text";
    for (const char *text : {"@bi(qty)[2]", "@BI( qty )[ +2 ]  ", " @bi(qty)[2]"})
        EXPECT_STREQ(sm_bi_getval(text), "1") << text;
    // Refused with null, in turn: a blank before the bracket, text after it, no occurrence number,
    // no @ sign.
    for (const char *text : {"@bi(qty) [2]", "@bi(qty)[2] x", "@bi(qty)[]", "bi(qty)[2]"})
        EXPECT_EQ(sm_bi_getval(text), nullptr) << text;
}

/* Without the hooks a changed field makes no image and the database
   manager's before-image lookups find nothing; with them both work, and
   installing twice adds the builtins once. */
TEST_F(TmImages, TheHooksServeChangesAndLookupsOnlyWhileInstalled)
{
    data_cells().data_change = tm_notify;
    tm_state().current->mode = TM_UPDATE_MODE;
    struct Case {
        int on;
        int occ;
        bool served;
    } cases[] = {{0, 2, false}, {1, 3, true}, {1, 3, true}};
    // The second and third pass use the same row 3; the third is there to repeat the installation
    // for the count of builtins below.
    for (const Case &c : cases) {
        EXPECT_EQ(tm_hooks_install(c.on), 0);
        ASSERT_EQ(sm_i_putfield("qty", c.occ, "7"), 0);
        EXPECT_EQ(tm_bi_find(false, c.occ, info_) != nullptr, c.served) << c.on;
        const char *before = tm_bi_value_or_text("qty", c.occ);
        std::string kept = sm_i_get_bi_data("qty", c.occ);
        EXPECT_EQ(before ? std::string(before) : "(none)", c.served ? kept : "(none)") << c.on;
    }
    int count = 0, found = 0;
    FNC_ENTRY *rows = install_list(LIST_PROTO, &count);
    for (int i = 0; i < count; ++i)
        found += rows[i].name && std::string(rows[i].name) == "sm_bi_compare()";
    EXPECT_EQ(found, 1);
    data_cells().data_change = nullptr;
}

TEST_F(TmImages, TheSaveIteratorSkipsDeletedImages)
{
    tm_bi_make(info_, 3, false);
    TM_BI_IMAGE *gone = tm_bi_make(info_, 1, false);
    tm_bi_make(info_, 2, false);
    gone->status = BI_DELETED;
    std::string name = tm_bi_delta_open();
    // Image 3 was made before image 2 and comes back first; 0 marks the end of the list and -1 a
    // closed iterator.
    EXPECT_EQ(name, "Delta0000");
    EXPECT_EQ(tm_bi_delta_next(name), 3);
    EXPECT_EQ(tm_bi_delta_next(name), 2);
    EXPECT_EQ(tm_bi_delta_next(name), 0);
    tm_bi_delta_close(name);
    EXPECT_EQ(tm_bi_delta_next(name), -1);
}
