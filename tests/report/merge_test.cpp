/* Included report-format screens merged into the report screen: lines
   below its own (and below a copied separator), renamed widgets, the
   line limit. */
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "korv/model.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/model/runtime.h"
#include "korv/foundation/fcells.h"
#include "korv/props.h"
#include "korv/props/objid.h"
#include "rw_fixture.h"
#include "rwdef.h"
#include "rwgroup.h"
#include "rwprops.h"
#include "screen_builder.h"

namespace {

class RwMerge : public RwTest {
  protected:
    // The screens come from builders local to each test. The pointer is dropped here too, before
    // the base class tears down, for tests that a fatal assertion ends early.
    void TearDown() override
    {
        model().current_screen = nullptr;
        RwTest::TearDown();
    }
    // Draws a box that starts and ends on one line and marks it BX_LAYOUT. The edit of type NAMED
    // gives it the name that the copy made by a merge lacks.
    static BOX_REC *separator(ScreenBuilder &sb, int line, const char *name)
    {
        BOX_REC *m = sb.box(line, 0, line, 1);
        m->box_flags |= BX_LAYOUT;
        sb.edit(m, NAMED, name);
        return m;
    }
    // A slot or its widget can be null and a widget can have no name, so each is tested before the
    // compare.
    static WIDGET_REC *widget_named(SCREEN_REC *s, const char *name)
    {
        for (int i = 0; i < s->field_count; ++i)
            if (s->fields[i] && s->fields[i]->widget && obj_name(s->fields[i]->widget) &&
                obj_name(s->fields[i]->widget) == std::string(name))
                return s->fields[i]->widget;
        return nullptr;
    }
};

TEST_F(RwMerge, IncludedLinesFollowACopiedSeparator)
{
    ScreenBuilder r(4, 20), in(3, 24);
    r.widget(1, 2, 5, "total");
    separator(r, 3, "body");
    in.widget(0, 4, 5, "total");
    in.region(1, 0, "Included");
    screen_name_index_build(r.screen());
    screen_name_index_build(in.screen());
    model().current_screen = r.screen();
    ASSERT_EQ(sm_rw_inclusion_merge(r.screen(), in.screen(), 0), 0) << (shown().empty() ? "" : shown().back());
    // 4 own lines, 1 for the separator's copy and 3 included ones make 8; the width is the larger
    // of 20 and 24.
    EXPECT_EQ(r.screen()->lines, 8);
    EXPECT_EQ(r.screen()->columns, 24);
    /* the separator's copy on line 4 has no name: it is no area of its own */
    int separators = 0;
    for (BOX_REC *b = r.screen()->boxes; b; b = b->next)
        if (b->top == 4 && (b->box_flags & BX_LAYOUT)) {
            ++separators;
            EXPECT_EQ(obj_name(b) ? std::string(obj_name(b)) : "", "");
        }
    EXPECT_EQ(separators, 1);
    WIDGET_REC *copy = widget_named(r.screen(), "total.1");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->elements[0].row, 5);
    EXPECT_EQ(copy->elements[0].column, 4);
    bool region = false;
    for (REGION_REC *x = r.screen()->regions; x; x = x->next)
        region = region || x->row == 6;
    EXPECT_TRUE(region);
}

TEST_F(RwMerge, MoreThan255LinesAreRefused)
{
    // 200 + 56 is 256, one past the limit even before a separator copy is counted. The last check
    // shows that the refused merge left the line count as it was.
    ScreenBuilder r(200, 20), in(56, 20);
    separator(r, 199, "all");
    model().current_screen = r.screen();
    EXPECT_EQ(sm_rw_inclusion_merge(r.screen(), in.screen(), 0), -2);
    ASSERT_FALSE(shown().empty());
    EXPECT_NE(shown().back().find("Report with inclusions is more than 255 lines long."), std::string::npos);
    EXPECT_EQ(r.screen()->lines, 200);
}

} // namespace

namespace {
/* Merged into a screen that shows the page of an including caller, a page
 * number becomes a copy of the included screen's own page number. */
TEST_F(RwMerge, PageNumbersBecomeCopiesWhenAsked)
{
    // With flag 0 the merged widget stays a page number and has no source; with 1 it becomes
    // PV_RW_COPY, and its source is the screen and widget name joined by "!".
    for (int flag : {0, 1}) {
        ScreenBuilder r(4, 20), in(3, 24);
        // The name is a string literal and not the builder's own memory, so it is taken back below
        // before the builder is destroyed.
        in.screen()->name = const_cast<char *>("inc");
        WIDGET_REC *page = in.widget(0, 4, 3, "PAGE");
        RW_WIDGET_SETTINGS s{};
        s.context = 9999;
        s.value_kind = PV_RW_PAGE_NUMBER;
        ASSERT_EQ(sm_rw_widget_settings_write(&page->h.extensions, &s), 0);
        screen_name_index_build(r.screen());
        screen_name_index_build(in.screen());
        model().current_screen = r.screen();
        ASSERT_EQ(sm_rw_inclusion_merge(r.screen(), in.screen(), flag), 0);
        WIDGET_REC *copy = widget_named(r.screen(), "PAGE");
        ASSERT_NE(copy, nullptr);
        RW_WIDGET_SETTINGS got;
        sm_rw_widget_settings_read(&copy->h.extensions, &got);
        EXPECT_EQ(got.value_kind, flag ? PV_RW_COPY : PV_RW_PAGE_NUMBER);
        EXPECT_STREQ(got.source, flag ? "inc!PAGE" : "");
        in.screen()->name = nullptr;
        model().current_screen = nullptr;
    }
}
} // namespace

namespace {
// Joins the type 40 items in order. Items are counted from 1, and strnlen stops at a NUL or at the
// item's length, so nothing beyond the item is read.
std::string module_of(SCREEN_REC *s)
{
    std::string text;
    for (int n = 1; n <= edit_count(&s->h.extensions, 40, -1); ++n) {
        int length = 0;
        auto *p = reinterpret_cast<const char *>(edit_find_nth(&s->h.extensions, 40, n, &length));
        text.append(p, strnlen(p, static_cast<size_t>(length)));
    }
    return text;
}

/* An included screen's QPL comes after the report screen's own; a report
 * screen without any takes the included module's items as they are. */
TEST_F(RwMerge, IncludedQplFollowsTheReportsOwn)
{
    for (bool own : {true, false}) {
        ScreenBuilder r(4, 20), in(3, 24);
        if (own)
            r.edit(r.screen(), 40, "proc a()\nreturn 1\n");
        in.edit(in.screen(), 40, "proc b()\nreturn 2\n");
        // The type 53 item tells the two ways apart: it comes along when the report screen has no
        // module text of its own, and stays behind when the texts are joined.
        in.edit(in.screen(), 53, "x");
        screen_name_index_build(r.screen());
        screen_name_index_build(in.screen());
        model().current_screen = r.screen();
        ASSERT_EQ(sm_rw_inclusion_merge(r.screen(), in.screen(), 0), 0);
        EXPECT_EQ(module_of(r.screen()), std::string(own ? "proc a()\nreturn 1\n" : "") + "proc b()\nreturn 2\n");
        EXPECT_EQ(edit_count(&r.screen()->h.extensions, 53, -1), own ? 0 : 1);
        EXPECT_EQ(model().current_screen, r.screen());
        model().current_screen = nullptr;
    }
}

/* Items of one type with these texts, in place of the chain's own. */
void items_put(EXT_BLOCK **chain, int type, std::initializer_list<std::string> texts)
{
    // Each item is a length byte, the type and the text, and a zero length ends the list. The
    // length counts its own byte and the type: "R1" with type 61 becomes 4, 61, 'R', '1'. A text
    // can therefore have at most 253 characters.
    std::vector<unsigned char> list;
    for (const std::string &t : texts) {
        list.push_back(static_cast<unsigned char>(t.size() + 2));
        list.push_back(static_cast<unsigned char>(type));
        list.insert(list.end(), t.begin(), t.end());
    }
    list.push_back(0);
    ASSERT_EQ(edit_replace(chain, type, list.data()), 0);
}

std::vector<std::string> items_of(SCREEN_REC *s, int type)
{
    std::vector<std::string> texts;
    for (int n = 1; n <= edit_count(&s->h.extensions, type, -1); ++n) {
        int length = 0;
        auto *p = reinterpret_cast<const char *>(edit_find_nth(&s->h.extensions, type, n, &length));
        texts.emplace_back(p, strnlen(p, static_cast<size_t>(length)));
    }
    return texts;
}

/* The stored structure items of an included screen follow the report
 * screen's own; a screen without any gives its "#" module lines. */
TEST_F(RwMerge, StructureItemsFollowTheReportsOwn)
{
    // Each screen gets either stored items (type 61) or module lines (type 40). A module line
    // counts if its first character after blanks and tabs is #, which is dropped: "proc b()" gives
    // nothing and " \t#I3 x" gives "I3 x".
    struct Case {
        bool report_stored, included_stored;
        std::vector<std::string> expect;
    } cases[] = {
        {true, true, {"R1", "I1"}},
        {true, false, {"R1", "I2", "I3 x"}},
        {false, true, {"R2", "I1"}},
        {false, false, {"R2", "I2", "I3 x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.report_stored) + std::to_string(c.included_stored));
        ScreenBuilder r(4, 20), in(3, 24);
        if (c.report_stored)
            items_put(&r.screen()->h.extensions, 61, {"R1"});
        else
            items_put(&r.screen()->h.extensions, 40, {"#R2"});
        if (c.included_stored)
            items_put(&in.screen()->h.extensions, 61, {"I1"});
        else
            items_put(&in.screen()->h.extensions, 40, {"proc b()", "#I2", " \t#I3 x"});
        model().current_screen = r.screen();
        ASSERT_EQ(sm_rw_inclusion_merge(r.screen(), in.screen(), 0), 0);
        EXPECT_EQ(items_of(r.screen(), 61), c.expect);
        model().current_screen = nullptr;
    }
}

/* The platform hears nothing of the copies a merge makes, and its hook is
 * back afterwards: a copy made outside a merge is heard. */
TEST_F(RwMerge, PlatformHookIsOffDuringTheMerge)
{
    // A lambda without captures converts to the plain function pointer the hook needs, so the
    // counter is static. It is set to 0 again for repeated runs in one process.
    static int heard = 0;
    heard = 0;
    ScreenBuilder r(4, 20), in(3, 24);
    in.widget(0, 4, 5, "total");
    REGION_REC *region = in.region(1, 0, "Included");
    model().current_screen = r.screen();
    foundation_cells().ws_hook = [](int, int, void *) { return ++heard, 0; };
    int rc = sm_rw_inclusion_merge(r.screen(), in.screen(), 0);
    int during = heard;
    sm_obj_copy_id(sm_prop_objid_of(PROP_SPACE_API, r.screen()), sm_prop_objid_of(PROP_SPACE_API, region));
    int after = heard - during;
    // The hook is removed before the results are asserted, since a failing ASSERT would leave the
    // test with it still set.
    foundation_cells().ws_hook = nullptr;
    model().current_screen = nullptr;
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(during, 0);
    // Without this check, a hook that is not called at all would pass the one above.
    EXPECT_GT(after, 0);
}
} // namespace
