/* Colour records: derived from the colour references, compared
   with a change count, sent at the sync; recheck and refresh. */
#include <string>
#include <vector>

#include "colorrecs.h"
#include "colorwalk.h"
#include "displaytext.h"
#include "korv/model/displayattrs.h"
#include "pigroup.h"
#include "platform_screen.h"
#include "workq.h"

namespace {

// Payload of a named colour edit: a leading byte 1, the name, and a closing zero byte.
std::vector<unsigned char> named(const std::string &name)
{
    std::vector<unsigned char> payload{1};
    payload.insert(payload.end(), name.begin(), name.end());
    payload.push_back(0);
    return payload;
}

// Indexed by the colour number in an attribute: 0x0402 has foreground 2, green, and background 4,
// red.
const char *const k_basic[16] = {"black", "blue", "green", "cyan", "red", "magenta", "yellow", "white",
                                 "grey", "lblue", "lgreen", "lcyan", "lred", "lmagenta", "lyellow", "bwhite"};

// Makes a missing name comparable and printable, since a std::string must not be built from null.
std::string name_of(const char *name) { return name ? name : "(none)"; }

class ColorSpec : public PlatformScreen {
  protected:
    void SetUp() override
    {
        PlatformScreen::SetUp();
        // The names are shared state and one test below clears them, so they are set afresh for
        // each test.
        for (int i = 0; i < 16; ++i)
            pi_state().colour_names[i] = k_basic[i];
    }
    PI_SCREEN *ps() { return sm_pi_screen_of_screen(s); }
    PI_ELEMENT *pe() { return sm_pi_element_of_field(text_field()); }
};

TEST_F(ColorSpec, ReverseExchangesNamedColoursAndBlankHidesTheForeground)
{
    // Reverse swaps the two sides as soon as one of them is named, and the named flag moves along:
    // Orange on red becomes red on Orange with CS_BG_NAMED. Two basic colours stay in place and
    // only CS_REVERSE is reported. Blank gives the foreground the background's name.
    struct Case {
        const char *what;
        bool fg_named, bg_named;
        uint32_t attribute;
        const char *fg, *bg;
        int flags;
    } const cases[] = {
        {"basic", false, false, 0x0402, "green", "red", 0},
        {"named", true, true, 0x0402, "Orange", "Navy", CS_FG_NAMED | CS_BG_NAMED},
        {"named reverse", true, true, 0x0402 | ATTR_REVERSE, "Navy", "Orange", CS_FG_NAMED | CS_BG_NAMED | CS_REVERSE},
        {"basic reverse: unexchanged", false, false, 0x0402 | ATTR_REVERSE, "green", "red", CS_REVERSE},
        {"one named reverse", true, false, 0x0402 | ATTR_REVERSE, "red", "Orange", CS_BG_NAMED | CS_REVERSE},
        {"blank", true, true, 0x0402 | ATTR_BLANK, "Navy", "Navy", CS_FG_NAMED | CS_BG_NAMED},
    };
    for (const Case &c : cases) {
        // Each case needs a new widget because the colour edits of the previous one would stay on
        // it.
        WIDGET_REC *w = b.widget(20, 1, 4);
        if (c.fg_named)
            b.edit_bytes(w, 83, named("Orange"));
        if (c.bg_named)
            b.edit_bytes(w, 84, named("Navy"));
        w->elements[0].attribute = c.attribute;
        ASSERT_EQ(sm_pi_widget_create(ps(), w, 0), 0) << c.what;
        PI_ELEMENT *e = sm_pi_element_of_field(&w->elements[0]);
        const char *fg = nullptr, *bg = nullptr;
        // Start values that no case expects, so that an output left unwritten shows up as a
        // failure.
        int flags = -1;
        void *inherited = &flags;
        EXPECT_EQ(sm_pi_element_colors(e, &fg, &bg, &flags, &inherited), static_cast<int>(c.attribute)) << c.what;
        EXPECT_EQ(name_of(fg), name_of(c.fg)) << c.what;
        EXPECT_EQ(name_of(bg), name_of(c.bg)) << c.what;
        EXPECT_EQ(flags, c.flags) << c.what;
        EXPECT_EQ(inherited, nullptr) << c.what;
        sm_pi_widget_destroy(sm_pi_widget_of(w), 0);
    }
}

// The comparison returns 1 and raises the count when the fresh colours differ from the kept ones,
// and it takes the fresh ones over. The kept record owns copies of its names.
TEST_F(ColorSpec, TheDefaultComparisonCountsOnlyRealChanges)
{
    COLOR_SPEC kept{};
    char orange[] = "Orange", empty[] = "";
    COLOR_SPEC fresh{};
    fresh.foreground = orange;
    EXPECT_EQ(pi_colour_compare_default(&kept, &fresh), 1);
    EXPECT_EQ(kept.change_count, 1);
    EXPECT_STREQ(kept.foreground, "Orange");
    EXPECT_NE(kept.foreground, orange) << "a copy";
    EXPECT_EQ(pi_colour_compare_default(&kept, &fresh), 0);
    fresh.background = empty;
    EXPECT_EQ(pi_colour_compare_default(&kept, &fresh), 0) << "empty and missing names are equal";
    struct Change {
        const char *what;
        void (*apply)(COLOR_SPEC &);
    } const changes[] = {
        {"flags", [](COLOR_SPEC &f) { f.flags = CS_BG_NAMED; }},
        {"reverse bit", [](COLOR_SPEC &f) { f.attribute ^= ATTR_REVERSE; }},
        {"parent", [](COLOR_SPEC &f) { f.inherited_from = &f; }},
        {"parent count", [](COLOR_SPEC &f) { f.parent_count += 1; }},
        {"name", [](COLOR_SPEC &f) { f.foreground = nullptr; }},
    };
    for (const Change &c : changes) {
        // Each row alters a copy of the same base, so exactly one difference is tested at a time.
        COLOR_SPEC next = fresh;
        c.apply(next);
        int before = kept.change_count;
        EXPECT_EQ(pi_colour_compare_default(&kept, &next), 1) << c.what;
        EXPECT_EQ(kept.change_count, before + 1) << c.what;
        // Going back to the base is a change too; it also restores the kept record for the next
        // row.
        EXPECT_EQ(pi_colour_compare_default(&kept, &fresh), 1) << c.what << " back";
    }
    // The reverse bit counted above, but a changed colour bit does not: a basic colour counts
    // through its name, and the names are the same here.
    COLOR_SPEC other = fresh;
    other.attribute ^= 0x0100;
    EXPECT_EQ(pi_colour_compare_default(&kept, &other), 0) << "a basic colour's bits alone change no name here";
    // The kept names were allocated by the comparison. Those in fresh are arrays on the stack and
    // must not be freed.
    pi_free(kept.foreground);
    pi_free(kept.background);
}

TEST_F(ColorSpec, AScreensNewColoursAreSentAtItsSyncBeforeItsStyle)
{
    const char *bg = nullptr;
    int flags = -1;
    s->attribute = 0x0107;
    // The foreground 7 is dropped from 0x0107, and background 1 remains. This call also gives the
    // screen the colours that later requests are compared with.
    EXPECT_EQ(sm_pi_screen_colors(ps(), &bg, &flags), 0x0100) << "a screen's attribute keeps its colour bits";
    EXPECT_EQ(name_of(bg), "blue");
    EXPECT_EQ(hook(WSR_SCREEN_COLOURS, 0, s), 0);
    EXPECT_EQ(pi_work_find(ps(), WK_SYNC), nullptr) << "nothing changed";
    s->attribute = 0x0407;
    // The style is requested before the colours, yet the colours must go out first: the sync sets
    // the order, not the requests.
    hook(WSR_WINDOW_STYLE, 0, s);
    EXPECT_EQ(hook(WSR_SCREEN_COLOURS, 0, s), 0);
    sm_pi_flush();
    std::vector<int> ops;
    // Other operations of the flush are left out, since only the relative order of these three
    // matters.
    for (int op : platform->operations())
        if (op == PO_SCREEN_COLOURS || op == PO_SCREEN_REDRAW || op == PO_SCREEN_STYLE)
            ops.push_back(op);
    EXPECT_EQ(ops, (std::vector<int>{PO_SCREEN_COLOURS, PO_SCREEN_REDRAW, PO_SCREEN_STYLE}));
    sm_pi_screen_colors(ps(), &bg, nullptr);
    EXPECT_EQ(name_of(bg), "red");
}

TEST_F(ColorSpec, AScreenWithoutColoursOrRecordIsNotMarked)
{
    s->attribute = 0x0407;
    // Unlike in the test above, sm_pi_screen_colors has not been called, so there are no earlier
    // colours to differ from and nothing is queued.
    EXPECT_EQ(hook(WSR_SCREEN_COLOURS, 0, s), 0);
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_SCREEN_COLOURS), 0) << "the platform never asked for them";
    ScreenBuilder other;
    // This screen was built but not opened, so it has no record and the call returns -2.
    EXPECT_EQ(sm_pi_screen_colors_changed(other.screen()), -2);
}

TEST_F(ColorSpec, AnInheritedBackgroundNamesItsParentAndFollowsARefresh)
{
    REGION_REC *r = b.region(20, 1, "Sum");
    // Bit 0x4000 makes the background transparent; the 7 is a white foreground.
    r->attribute = 0x4007;
    // Any address will do as the platform record, since it is only compared below. It points to a
    // local variable and is therefore reset at the end of the test.
    ps()->platform = &r;
    ASSERT_EQ(sm_pi_label_create_request(r), 0);
    sm_pi_flush();
    PI_LABEL *l = sm_pi_label_of(r);
    ASSERT_NE(l, nullptr);
    s->attribute = 0x0200;
    int screen_flags = 0;
    // Reading the screen's colours gives it a change count, which the label remembers as
    // parent_count.
    sm_pi_screen_colors(ps(), nullptr, &screen_flags);
    const char *fg = nullptr, *bg = nullptr;
    int flags = 0;
    void *inherited = nullptr;
    sm_pi_label_colors(l, &fg, &bg, &flags, &inherited);
    // The label lies in no box, so the background comes from the screen and not from a group. Its
    // own background name stays null.
    EXPECT_EQ(flags & (CS_BG_SCREEN | CS_BG_GROUP), CS_BG_SCREEN);
    EXPECT_EQ(inherited, &r) << "the screen's platform record";
    EXPECT_EQ(bg, nullptr);
    EXPECT_EQ(name_of(fg), "white");
    int count = l->colours->change_count;
    EXPECT_EQ(sm_pi_label_colors_request(r), 0);
    EXPECT_EQ(l->colours->change_count, count) << "unchanged: no new count";
    platform->clear();
    sm_pi_colors_refresh(s);
    // The label's own colours are the same as before. Its count moves because the parent's count
    // is part of the comparison, which is how a change of the screen reaches what inherits from
    // it.
    EXPECT_GT(l->colours->change_count, count) << "the screen's count moved";
    EXPECT_EQ(l->colours->parent_count, ps()->colours->change_count);
    sm_pi_flush();
    EXPECT_GT(platform->count(PO_SCREEN_COLOURS), 0);
    // Null stands for the default comparison, so a refresh must not leave another one installed.
    EXPECT_EQ(pi_state().colour_compare, nullptr) << "the default comparison is back";
    ps()->platform = nullptr;
}

TEST_F(ColorSpec, ARecheckReappliesNamedColoursAndBasicNamesThePlatformLost)
{
    WIDGET_REC *w = b.widget(20, 1, 4);
    b.edit_bytes(w, 83, named("Orange"));
    ASSERT_EQ(sm_pi_widget_create(ps(), w, 0), 0);
    PI_ELEMENT *fancy = sm_pi_element_of_field(&w->elements[0]);
    text_field()->attribute = 0x0402;
    // Both elements need their colours read once, so that the recheck has records to work on and
    // the counts below exist.
    sm_pi_element_colors(pe(), nullptr, nullptr, nullptr, nullptr);
    sm_pi_element_colors(fancy, nullptr, nullptr, nullptr, nullptr);
    int plain_count = pe()->colours->change_count;
    int fancy_count = fancy->colours->change_count;
    std::vector<std::string> asked;
    bool knows = true;
    // Captured by reference, so the second recheck sees the changed answer without a new handler.
    platform->on(PO_COLOUR_KNOWN, [&](int, void *data) {
        asked.emplace_back(static_cast<const char *>(data));
        return knows ? 1 : 0;
    });
    platform->clear();
    sm_pi_colors_recheck(s);
    // A named colour is applied again without asking whether the platform knows it, so Orange is
    // missing from the names asked for.
    EXPECT_EQ(fancy->colours->change_count, fancy_count + 1);
    EXPECT_EQ(pe()->colours->change_count, plain_count) << "the platform knows its names";
    EXPECT_EQ(asked, (std::vector<std::string>{"green", "red"}));
    std::vector<void *> applied;
    // There is no flush before this loop: the recheck itself sends the apply for the named
    // element.
    for (const auto &c : platform->calls)
        if (c.operation == PO_ATTR_APPLY)
            applied.push_back(c.data);
    EXPECT_EQ(applied, std::vector<void *>{fancy});
    knows = false;
    platform->clear();
    sm_pi_colors_recheck(s);
    // The count of the plain element moves once its names are unknown, but the recheck sends no
    // apply for it.
    EXPECT_EQ(pe()->colours->change_count, plain_count + 1) << "a lost name is applied again";
    for (const auto &c : platform->calls) {
        if (c.operation == PO_ATTR_APPLY) {
            EXPECT_NE(c.data, pe()) << "without counting as changed";
        }
    }
    sm_pi_widget_destroy(sm_pi_widget_of(w), 0);
}

TEST_F(ColorSpec, AnElementsColourChangeIsAppliedAtTheFlush)
{
    text_field()->attribute = 0x0402;
    // The first reading sets the colours, green on red, that the change to 0x0302 is compared
    // with.
    sm_pi_element_colors(pe(), nullptr, nullptr, nullptr, nullptr);
    platform->clear();
    text_field()->attribute = 0x0302;
    // The notice carries the field and its attribute before the change.
    WS_ELEM_VALUE notice{text_field(), 0x0402, 0};
    hook(WSR_OCC_ATTRIBUTE, 0, &notice);
    sm_pi_flush();
    EXPECT_EQ(platform->values(PO_ATTR_APPLY), std::vector<int>{0});
    platform->clear();
    // The notice still claims the old attribute 0x0402. Nothing is sent because the comparison
    // goes by the colours already recorded, not by the notice.
    hook(WSR_OCC_ATTRIBUTE, 0, &notice);
    sm_pi_flush();
    EXPECT_EQ(platform->count(PO_ATTR_APPLY), 0) << "the same colours again";
}

TEST_F(ColorSpec, AGroupsUnchangedColoursAreNotSentAgain)
{
    BOX_REC *box = b.box(15, 1, 18, 20);
    box->attribute = 0x0107;
    ASSERT_EQ(sm_pi_group_create_request(box), 0);
    sm_pi_flush();
    PI_GROUP *g = sm_pi_group_of(box);
    ASSERT_NE(g, nullptr);
    // Records the blue background as the base for the two requests below.
    sm_pi_group_colors(g, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(hook(WSR_GROUP_COLOURS, 0, box), 0);
    EXPECT_EQ(g->changes & PGC_COLOURS, 0);
    box->attribute = 0x0207;
    hook(WSR_GROUP_COLOURS, 0, box);
    // No flush has run since the request, so the pending bit can still be seen.
    EXPECT_EQ(g->changes & PGC_COLOURS, PGC_COLOURS);
}

TEST_F(ColorSpec, BareAttributesAndReferencesGiveTheBasicNames)
{
    const char *fg = nullptr, *bg = nullptr;
    EXPECT_EQ(sm_pi_attr_colors(0x0402, &fg, &bg), 0);
    EXPECT_EQ(name_of(fg), "green");
    EXPECT_EQ(name_of(bg), "red");
    // Both colours are basic, so reverse is only reported and the names are not exchanged.
    EXPECT_EQ(sm_pi_attr_colors(0x0402 | ATTR_REVERSE, &fg, &bg), CS_REVERSE);
    // With no name for either colour the result is CS_NO_COLOURS.
    for (auto &n : pi_state().colour_names)
        n = nullptr;
    EXPECT_EQ(sm_pi_attr_colors(0x0402, &fg, &bg), CS_NO_COLOURS);
    pi_state().colour_names[3] = "cyan";
    DATA_REF ref{};
    ref.object = text_field();
    // Foreground 3 is the one name restored above. The call still returns 1 although background 0
    // has no name.
    ref.attr_override = 0x0003;
    EXPECT_EQ(sm_pi_ref_colors(&ref, &fg, &bg), 1);
    EXPECT_EQ(name_of(fg), "cyan");
    // A reference of this kind yields no colours, even with the same object and attribute.
    ref.kind = 32;
    EXPECT_EQ(sm_pi_ref_colors(&ref, &fg, &bg), 0);
}

} // namespace
