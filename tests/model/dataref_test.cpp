/*
 * Checks how a textual reference (a name, a field number or an @ form) is resolved into a
 * DATA_REF, and how reads and stores act through it. The tests build screens, make one current,
 * resolve a reference and compare its kind, occurrence, flags and text before releasing it.
 * Resolution depends on shared state that has to be set first: the current screen, the top of the
 * display stack, the head of the local data blocks and the hooks in data_cells(). The later tests
 * go through the getfield and putfield calls or reposition a reference that is already resolved.
 */
#include <cstring>
#include <string>

#include "data_fixture.h"
#include "korv/model/dataref.h"
#include "korv/model/fieldacc.h"
#include "korv/model/globals.h"
#include "korv/model.h"
#include "korv/model/ldb.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "screen_builder.h"
#include "korv/foundation/smmem.h"

namespace {
using DataRef = DataTest;

// Blanks the whole field before copying, so no older characters remain behind a shorter text. The
// width is taken from the text already there, and the new text is copied without its terminator,
// so it must not be longer than the field.
void set_text(FIELD_REC *e, const char *text)
{
    size_t n = std::strlen(e->text);
    std::memset(e->text, ' ', n);
    std::memcpy(e->text, text, std::strlen(text));
}

/* A fake group code: a group's value is its selection index. */
DATA_REF *fake_group_value(DATA_REF *ref, int occurrence)
{
    // The digit goes into the last position, so the length must be at least 1; with length 1 and
    // occurrence 2 the text is "2". RF_OWNS_TEXT marks the buffer as belonging to the reference.
    ref->text = static_cast<char *>(sm_fmalloc(static_cast<size_t>(ref->length) + 1));
    std::memset(ref->text, ' ', ref->length);
    ref->text[ref->length] = 0;
    ref->text[ref->length - 1] = static_cast<char>('0' + occurrence % 10);
    ref->ref_flags |= RF_OWNS_TEXT;
    return ref;
}

// Field numbers follow the order of creation. On screen one, a is 1, arr is 2 to 4, both is 5 and
// member is 6 and 7; on screen two, a is 1. The expected numbers in the tests depend on this
// order.
struct Screens {
    ScreenBuilder one, two;
    SCREEN_REC *top = nullptr;
    Screens()
    {
        one.widget(1, 0, 4, "a");
        one.widget(2, 0, 4, "arr", 3);
        WIDGET_REC *b = one.widget(6, 0, 4, "both");
        WIDGET_REC *m = one.widget(7, 0, 4, "member", 2);
        one.group("grp", {m}, 0);
        one.group("both", {b}, 0);
        two.widget(1, 0, 6, "a");
        // One name has an extension and the other has none; the references "a@one" and "a@two"
        // find both screens.
        one.screen()->name = sm_strdup("one.scr");
        two.screen()->name = sm_strdup("two");
        /* two lies above one */
        two.screen()->below = one.screen();
        top = two.screen();
    }
};
// A test that builds a Screens must point this at it before taking the top screen from it.
Screens *g_screens;

TEST_F(DataRef, ReferenceFormsResolve)
{
    Screens sc;
    g_screens = &sc;
    window_state().display_top = g_screens->top;
    data_cells().group_ref_value = fake_group_value;
    SCREEN_REC *one = sc.one.screen();
    model().current_screen = one;
    // Index 2 is field number 3, the second occurrence of arr, which is what "@current" has to
    // report.
    one->cur_field = one->fields[2];
    set_text(one->fields[0], "A1");
    set_text(one->fields[3], "R3");
    set_text(sc.two.screen()->fields[0], "A2");

    // A field_no of 0 skips the number check. Values are compared without the trailing blanks of
    // the field, so "A1" stands for a four-character field and "" for a blank one. The name "both"
    // belongs to a field and a group, and the field wins. With "@*" the reference is placed on the
    // upper screen's match, hence "A2" although screen one is current.
    const struct {
        const char *text;
        int kind;       /* -1: unresolved */
        int field_no;   /* element's field number (fields) */
        int occurrence;
        int flags;
        const char *value;
    } rows[] = {
        {"a", DR_ELEMENT, 1, 1, 0, "A1"},
        {"arr", DR_ELEMENT, 2, 1, 0, ""},
        {"arr[3]", DR_ELEMENT, 4, 3, RF_OCC_GIVEN, "R3"},
        {"arr[[3]]", DR_ELEMENT, 4, 3, RF_OCC_GIVEN | RF_ELEMENT_FORM, "R3"},
        {"arr[4]", -1, 0, 0, 0, ""},
        {"arr[[4]]", -1, 0, 0, 0, ""},
        {"#4", DR_ELEMENT, 4, 3, 0, "R3"},
        {"#0", -1, 0, 0, 0, ""},
        {"#9", -1, 0, 0, 0, ""},
        {"grp", DR_GROUP, 0, 1, 0, "1"},
        {"grp[2]", DR_GROUP, 0, 2, 0, "2"},
        {"grp[[1]]", -1, 0, 0, 0, ""},
        {"both", DR_ELEMENT, 5, 1, 0, ""},
        {"@current", DR_ELEMENT, 3, 2, 0, ""},
        {"@current[3]", DR_ELEMENT, 4, 3, RF_OCC_GIVEN, "R3"},
        {"@initialized", DR_VARIABLE, 0, 1, 0, "0"},
        {"@SM_SHORT_MAX", DR_VARIABLE, 0, 1, 0, "32767"},
        {"@initialized[2]", -1, 0, 0, 0, ""},
        {"@nothing", -1, 0, 0, 0, ""},
        {"a@two", DR_ELEMENT, 1, 1, 0, "A2"},
        {"a@one", DR_ELEMENT, 1, 1, 0, "A1"},
        {"a@#1", DR_ELEMENT, 1, 1, 0, "A2"},
        {"a@#0", DR_ELEMENT, 1, 1, 0, "A1"},
        {"a@#-1", DR_ELEMENT, 1, 1, 0, "A1"},
        {"a@#2", -1, 0, 0, 0, ""},
        {"a@three", -1, 0, 0, 0, ""},
        {"a@*", DR_ELEMENT, 1, 1, RF_MULTI, "A2"},
        {"#1@*", DR_ELEMENT, 1, 1, RF_MULTI | RF_MULTI_FLDNO, "A2"},
        {"arr@*", DR_ELEMENT, 2, 1, RF_MULTI, ""},
        {"@initialized@*", -1, 0, 0, 0, ""},
        {"@initialized@two", -1, 0, 0, 0, ""},
        {"nothing", -1, 0, 0, 0, ""},
        {"a b", -1, 0, 0, 0, ""},
        {"a@two@one", -1, 0, 0, 0, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        DATA_REF ref{};
        // The zero arguments leave the field and occurrence entirely to the text.
        DATA_REF *r = dataref_resolve(&ref, row.text, 0, 0, 0, DR_READ);
        if (row.kind < 0) {
            EXPECT_EQ(r, nullptr);
            // The reference is released after a failed resolution too.
            dataref_release(&ref, 0);
            continue;
        }
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(dataref_base_kind(r), row.kind);
        if (row.field_no) {
            EXPECT_EQ(dataref_element(r)->field_no, row.field_no);
        }
        EXPECT_EQ(r->occurrence, row.occurrence);
        // Ownership of the text is masked out because the fake group code sets it, while the rows
        // list only the flags that come from the form of the reference.
        EXPECT_EQ(r->ref_flags & ~RF_OWNS_TEXT, row.flags);
        char text[256];
        dataref_copy_text(text, r);
        EXPECT_STREQ(text, row.value);
        dataref_release(r, 0);
    }
    // Without a current field "@current" has nothing to name and must fail.
    one->cur_field = nullptr;
    DATA_REF ref{};
    EXPECT_EQ(dataref_resolve(&ref, "@current", 0, 0, 0, DR_READ), nullptr);
}

TEST_F(DataRef, ArgumentsMergeWithTheText)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 4, "arr", 3);
    model().current_screen = sb.screen();
    set_text(sb.screen()->fields[1], "x");
    char buffer[256];
    // The answer is the length without trailing blanks, so "x" in a field of four gives 1.
    EXPECT_EQ(sm_i_getfield(buffer, "arr", 2), 1);
    EXPECT_STREQ(buffer, "x");
    EXPECT_EQ(sm_e_getfield(buffer, "arr", 2), 1);
    EXPECT_EQ(sm_n_getfield(buffer, "arr[2]"), 1);
    // An occurrence may come from the text or from the argument, but not from both, even when the
    // two agree.
    EXPECT_EQ(sm_i_getfield(buffer, "arr[2]", 2), -1);
    EXPECT_EQ(sm_e_getfield(buffer, "arr[[2]]", 1), -1);
    // With an occurrence, the field number may be that of any element and selects the whole array:
    // both 2 and 1 with occurrence 2 reach the "x". Occurrence 0 keeps the numbered field itself,
    // and 4 is beyond the three elements.
    EXPECT_EQ(sm_o_getfield(buffer, 2, 2), 1);
    EXPECT_EQ(sm_o_getfield(buffer, 2, 0), 1);
    EXPECT_EQ(sm_o_getfield(buffer, 1, 2), 1);
    EXPECT_EQ(sm_o_getfield(buffer, 2, 4), -1);
    // Field 3 exists but is blank, so its length is 0; field 4 does not exist and gives -1.
    EXPECT_EQ(sm_getfield(buffer, 3), 0);
    EXPECT_EQ(sm_getfield(buffer, 4), -1);
}

TEST_F(DataRef, NameFoundNowhereFallsBackToBlocksThenGlobalsThenConstants)
{
    ScreenBuilder sb, block;
    sb.widget(1, 0, 4, "a");
    block.widget(1, 0, 5, "shared");
    model().current_screen = sb.screen();
    set_text(block.screen()->fields[0], "ldb");
    /* the builder's screen as the one active local data block */
    block.screen()->flags |= SF_LDB_ACTIVE;
    ldb_state().head = block.screen();
    // Declared after the builders, so it is destroyed before them and the list head is cleared
    // while the block still exists, even when a failed assertion leaves the test early.
    struct Detach {
        ~Detach() { ldb_state().head = nullptr; }
    } detach;
    // Static storage lets the lambda below use the buffer without a capture.
    static char constant_text[] = "42";
    data_cells().var_find = [](DATA_REF *ref, const char *name, int occurrence, int mode) -> DATA_REF * {
        // Refusing every occurrence but 1 is what makes the read of occurrence 2 of K_LIMIT fail
        // below.
        if (mode != 2 || std::strcmp(name, "K_LIMIT") != 0 || occurrence != 1)
            return nullptr;
        ref->kind = DR_CONSTANT;
        ref->text = constant_text;
        ref->length = 2;
        ref->occurrence = 1;
        return ref;
    };
    char buffer[256];
    EXPECT_EQ(sm_n_getfield(buffer, "shared"), 3);
    EXPECT_STREQ(buffer, "ldb");
    EXPECT_EQ(sm_n_getfield(buffer, "K_LIMIT"), 2);
    EXPECT_STREQ(buffer, "42");
    // A store to a constant is refused and must leave the text it points to unchanged.
    EXPECT_EQ(sm_n_putfield("K_LIMIT", "7"), -1);
    EXPECT_STREQ(constant_text, "42");
    EXPECT_EQ(sm_i_getfield(buffer, "K_LIMIT", 2), -1);

    DATA_REF ref{};
    ASSERT_NE(dataref_resolve(&ref, "K_LIMIT", 0, 0, 0, DR_READ), nullptr);
    // A constant has one occurrence: moving to 1 answers the same reference, moving to 2 fails.
    EXPECT_EQ(dataref_set_occurrence(&ref, 1, DR_READ), &ref);
    EXPECT_EQ(dataref_set_occurrence(&ref, 2, DR_READ), nullptr);
}

TEST_F(DataRef, MultiScreenStoreWritesEveryMatch)
{
    Screens sc;
    g_screens = &sc;
    window_state().display_top = g_screens->top;
    model().current_screen = sc.one.screen();
    // One store is padded to the width of each match, four characters on one screen and six on the
    // other.
    EXPECT_EQ(sm_n_putfield("a@*", "zz"), 0);
    EXPECT_STREQ(sc.one.screen()->fields[0]->text, "zz  ");
    EXPECT_STREQ(sc.two.screen()->fields[0]->text, "zz    ");
    /* a read-only block among the matches makes the store answer -1 */
    sc.one.screen()->flags |= 0x2000 | 0x80000;
    // The failure on one screen does not keep the other match from being written.
    EXPECT_EQ(sm_n_putfield("a@*", "yy"), -1);
    EXPECT_STREQ(sc.two.screen()->fields[0]->text, "yy    ");
}

TEST_F(DataRef, PrivateCopySurvivesRepositioning)
{
    ScreenBuilder sb;
    sb.widget(1, 0, 4, "arr", 3);
    model().current_screen = sb.screen();
    set_text(sb.screen()->fields[0], "one");
    set_text(sb.screen()->fields[2], "tri");
    DATA_REF ref{};
    ASSERT_NE(dataref_resolve(&ref, "arr", 0, 0, 1, DR_READ), nullptr);
    // Four characters and the terminator. The buffer comes from sm_fmalloc because RF_OWNS_TEXT
    // hands it to the reference.
    char *own = static_cast<char *>(sm_fmalloc(5));
    std::memcpy(own, ref.text, 5);
    ref.text = own;
    ref.kind |= DR_PRIVATE;
    ref.ref_flags |= RF_OWNS_TEXT;
    // Moving a private reference refills the same buffer with the new occurrence instead of
    // pointing it at the field.
    ASSERT_NE(dataref_set_occurrence(&ref, 3, DR_READ), nullptr);
    EXPECT_EQ(ref.text, own);
    EXPECT_STREQ(own, "tri ");
    /* writes stay in the private buffer */
    EXPECT_EQ(dataref_store(&ref, "new"), 0);
    EXPECT_STREQ(sb.screen()->fields[2]->text, "tri ");
    dataref_release(&ref, 0);
}

TEST_F(DataRef, OffscreenOccurrenceWithoutStorageHoldsNoData)
{
    ScreenBuilder sb;
    WIDGET_REC *w = sb.widget(1, 0, 4, "arr", 2);
    // The payload is cleared because only three of its members are set below. With a maximum of 10
    // and two elements showing from occurrence 1, occurrences 1 and 2 are on the screen and 5 is
    // not.
    EXT_BLOCK *b = ext_block_new(EXT_ARRAY, EXT_HEAD + sizeof(ARRAY_INFO) + 4);
    ASSERT_NE(b, nullptr);
    std::memset(ext_payload(b), 0, sizeof(ARRAY_INFO) + 4);
    ext_data<ARRAY_INFO>(b)->maximum = 10;
    ext_data<ARRAY_INFO>(b)->first_shown = 1;
    ext_data<ARRAY_INFO>(b)->widget = w;
    ext_block_attach(w, b);
    w->array_info = b;
    model().current_screen = sb.screen();
    DATA_REF ref{};
    ASSERT_NE(dataref_resolve(&ref, "arr[5]", 0, 0, 0, DR_READ), nullptr);
    EXPECT_EQ(ref.kind, DR_OFFSCREEN);
    EXPECT_TRUE(ref.ref_flags & RF_NO_DATA);
    // Even without stored data the reference offers a blank text of the field's full width.
    EXPECT_STREQ(ref.text, "    ");
    /* an empty store creates nothing and succeeds */
    EXPECT_EQ(dataref_store(&ref, ""), 0);
    dataref_release(&ref, 0);
    ASSERT_NE(dataref_resolve(&ref, "arr[2]", 0, 0, 0, DR_READ), nullptr);
    EXPECT_EQ(ref.kind, DR_SHOWN);
    dataref_release(&ref, 0);
    // Occurrence 11 is past the maximum of 10, so nothing can be stored there.
    EXPECT_EQ(sm_i_putfield("arr", 11, "x"), -1);
}
} // namespace
