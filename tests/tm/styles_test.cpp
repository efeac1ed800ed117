/*
 * styles_test.cpp - styles per mode: the built-in classes, classes and
 * styles from both forms of the style file, a widget's own appearance
 * kept under the styles, and "-none-".
 */
#include <string>
#include <vector>

#include "korv/bitop.h"
#include "tm_fixture.h"

namespace {
/* A style file: magic, one byte, style records, an empty name, classes. */
struct StyleFile {
    std::vector<unsigned char> bytes;
    explicit StyleFile(const char *magic) : bytes(magic, magic + 4) { bytes.push_back(0); }
    StyleFile &number(unsigned v)
    {
        bytes.push_back(static_cast<unsigned char>(v >> 8));
        bytes.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    StyleFile &text(const std::string &t)
    {
        number(static_cast<unsigned>(t.size()));
        bytes.insert(bytes.end(), t.begin(), t.end());
        return *this;
    }
    StyleFile &style(const std::string &name, unsigned protect, unsigned flags, bool full)
    {
        text(name).number(0).number(0).number(protect).number(protect).number(0).number(flags);
        if (full)
            number(1).number(2).text("t1").text("t2");
        return text("");
    }
};

bool protected_entry(int field, int occ = 1) { return sm_o_bitop(field, occ, BIT_TST, N_EPROTECT) > 0; }
bool inactive(int field) { return sm_o_bitop(field, 1, BIT_TST, N_TPROTECT) > 0; }
} // namespace

class TmStyles : public TmTest {
  protected:
    void SetUp() override
    {
        TmTest::SetUp();
        key_ = b_.widget(1, 1, 6, "order_no", 3);
        qty_ = b_.widget(1, 10, 4, "qty", 3);
        save_ = b_.widget(5, 1, 6, "save");
        save_->widget_type = 4;
        TVIEW_REC *tv = b_.tview("orders", {key_, qty_});
        prop(key_, DM_COLUMN, "order_no");
        prop(qty_, DM_COLUMN, "qty");
        prop(tv, DM_PKEY, "order_no");
        prop(tv, DM_UPDATABLE, "Y");
        prop(save_, DM_MODALITY, "save_button");
        use(b_);
        dm_enable_styles();
        ASSERT_EQ(tm_styles_save_screen(), 0);
    }
    int f(WIDGET_REC *w) { return widget_fldno(w); }
    Scene b_;
    WIDGET_REC *key_, *qty_, *save_;
};

TEST_F(TmStyles, BuiltInClassesFollowTheMode)
{
    EXPECT_EQ(tm_widget_class(key_), "primary_key");
    EXPECT_EQ(tm_widget_class(qty_), "updatable");
    struct Case {
        int mode;
        bool save_inactive, key_protected;
    } cases[] = {{0, true, false}, {1, false, false}, {2, true, true}, {4, false, false}, {3, false, true}};
    for (const Case &c : cases) {
        EXPECT_EQ(tm_styles_apply_screen(c.mode), 0);
        EXPECT_EQ(inactive(f(save_)), c.save_inactive) << c.mode;
        EXPECT_EQ(protected_entry(f(key_)), c.key_protected) << c.mode;
        EXPECT_EQ(protected_entry(f(qty_)), c.mode == 2) << c.mode;
    }
    EXPECT_EQ(tm_widget_style_apply(6, key_, 0, 0), DM_TM_BAD_MODE);
}

TEST_F(TmStyles, AWidgetOfClassNoneKeepsItsOwnAppearance)
{
    prop(key_, DM_MODALITY, "-none-");
    sm_o_bitop(f(key_), 1, BIT_SET, N_EPROTECT);
    for (int mode = 0; mode <= 4; ++mode) {
        tm_styles_apply_screen(mode);
        EXPECT_TRUE(protected_entry(f(key_))) << mode;
    }
}

TEST_F(TmStyles, StyleFilesOfBothFormsDefineClassesAndStyles)
{
    for (bool full : {true, false}) {
        StyleFile file(full ? "VOST" : "VOMD");
        file.style("locked", 7, 0, full).style("off", 0, 0x20, full).text("");
        file.text("my_class").text("locked").text("locked").text("locked").text("locked").text("locked").text("");
        file.text("my_button").text("off").text("off").text("").text("off").text("off").text("off");
        ASSERT_EQ(tm_styles_read_bytes(file.bytes.data(), file.bytes.size()), 0);
        prop(qty_, DM_MODALITY, "my_class");
        tm_item_set(&save_->h.extensions, DM_MODALITY, 0, "MY_BUTTON");
        tm_styles_apply_screen(TM_NEW_MODE);
        EXPECT_TRUE(protected_entry(f(qty_))) << full;
        EXPECT_TRUE(inactive(f(save_))) << full;
        tm_styles_apply_screen(TM_VIEW_MODE);
        EXPECT_FALSE(inactive(f(save_))) << "a missing style falls back to all_def";
        tm_item_set(&qty_->h.extensions, DM_MODALITY, 0, "");
        tm_styles_apply_screen(TM_NEW_MODE);
        EXPECT_FALSE(protected_entry(f(qty_))) << "the saved own appearance comes back";
    }
}

TEST_F(TmStyles, AShortOrForeignFileChangesNothingAndReadsNoFurther)
{
    StyleFile foreign("XXXX");
    foreign.style("locked", 7, 0, true).text("");
    ASSERT_EQ(tm_styles_read_bytes(foreign.bytes.data(), foreign.bytes.size()), 0);
    StyleFile cut("VOST");
    cut.text("locked").number(0);
    ASSERT_EQ(tm_styles_read_bytes(cut.bytes.data(), cut.bytes.size()), 0);
    prop(qty_, DM_MODALITY, "locked");
    tm_styles_apply_screen(TM_NEW_MODE);
    EXPECT_FALSE(protected_entry(f(qty_))) << "no class of that name: the empty class's style";
}

TEST_F(TmStyles, ModeChangesApplyTheStyles)
{
    ASSERT_NE(start("t orders"), nullptr);
    EXPECT_EQ(sm_tm_set_mode(TM_VIEW_MODE), 0);
    EXPECT_TRUE(protected_entry(f(key_)));
    EXPECT_TRUE(inactive(f(save_)));
    EXPECT_EQ(sm_tm_set_mode(TM_UPDATE_MODE), 0);
    EXPECT_FALSE(protected_entry(f(key_)));
    EXPECT_FALSE(inactive(f(save_)));
}
