/*
 * Checks the built libraries by reading their members back with the engine's own readers. A member
 * is extracted into a memory file and its bytes become either a screen, released with screen_free,
 * or a menu script, released with menu_script_free. Some tests look at named members in detail;
 * the sweeping ones walk the JSON descriptions in the source tree and read the member each one
 * names, so a new description there is covered without a change here. Damaged screens come from
 * data files instead and must be refused.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "korv/executive/menus.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/vofile.h"
#include "korv/model/arrays.h"
#include "korv/model/edits.h"
#include "korv/model/modelstate.h"
#include "korv/model/nameindex.h"
#include "korv/model/objects.h"
#include "korv/pi/splitter.h"
#include "korv/winstack/reset.h"
#include "groupacc.h"
#include "menustate.h"
#include "screen_builder.h"
#include "volib.h"
#include "volib8.h"
#include "volibmem.h"
#include "vomem.h"

namespace {

// Extracts the member into a memory file and copies that out. An empty result stands for a library
// that did not open, a failed extraction or an empty member alike, so callers assert that it is
// not empty before they parse it.
std::vector<unsigned char> member_bytes(const char *library, const char *member)
{
    LIB_ERROR error{};
    QLIB *lib = volib_open(library, 0, &error);
    EXPECT_NE(lib, nullptr) << error.code;
    std::vector<unsigned char> bytes;
    if (!lib)
        return bytes;
    QFILE *memory = cfile_memory_create();
    if (volib_member_extract(lib, member, memory) == 0) {
        bytes.resize(static_cast<size_t>(vofile_size(memory)));
        // Extraction has just written to this file, so the position goes back to the start before
        // the read.
        vofile_seek(memory, 0, 0);
        vofile_read(memory, bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    vofile_close(memory, 0);
    volib_close(lib);
    volib_reset();
    return bytes;
}

TEST(SystemLibrary, MessageScreenHasItsArrayAndButtons)
{
    std::vector<unsigned char> bytes = member_bytes(KORV_SYSLIB, "qmmessage");
    ASSERT_FALSE(bytes.empty());
    int result = -1;
    SCREEN_REC *screen = screen_from_bytes(bytes, &result);
    ASSERT_NE(screen, nullptr) << result;
    WIDGET_REC *message = screen_widget_by_name("message", screen);
    ASSERT_NE(message, nullptr);
    // More than one element means the text has several lines to go into, not a single field.
    EXPECT_GT(message->elem_count, 1);
    for (const char *name : {"ok", "cancel"}) {
        WIDGET_REC *button = screen_widget_by_name(name, screen);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->widget_type, WT_PUSH_BUTTON) << name;
    }
    screen_free(screen);
}

TEST(SystemLibrary, MessageBoxScreenHasTheFieldsTheBoxFills)
{
    std::vector<unsigned char> bytes = member_bytes(KORV_SYSLIB, "qmmsgbox");
    ASSERT_FALSE(bytes.empty());
    int result = -1;
    SCREEN_REC *screen = screen_from_bytes(bytes, &result);
    ASSERT_NE(screen, nullptr) << result;
    WIDGET_REC *message = screen_widget_by_name("message", screen);
    ASSERT_NE(message, nullptr);
    EXPECT_GT(message->elem_count, 1);
    for (const char *name : {"button1", "button2", "button3", "button4", "button5"}) {
        WIDGET_REC *button = screen_widget_by_name(name, screen);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->widget_type, WT_PUSH_BUTTON) << name;
    }
    screen_free(screen);
}

// Joins the texts of the chain's edits of one type, in order, numbered from 1. Each piece ends at
// its NUL or at its stored length, and an edit without data adds nothing, so an empty result means
// no text of that type.
std::string edit_texts(EXT_BLOCK **chain, int type)
{
    std::string text;
    for (int n = 1; n <= edit_count(chain, type, -1); ++n) {
        int length = 0;
        auto *p = reinterpret_cast<const char *>(edit_find_nth(chain, type, n, &length));
        if (p && length > 0)
            text.append(p, strnlen(p, static_cast<size_t>(length)));
    }
    return text;
}

/* The example's customer screen keeps what its description gave it: the
 * QPL file whole (it is stored in pieces), the scrolling orders, the digit
 * filter, the validation function and the buttons' control strings. */
TEST(ExampleLibrary, CustomerScreenKeepsItsQplArraysAndButtons)
{
    std::vector<unsigned char> bytes = member_bytes(KORV_ORDERS_LIB, "start_screen");
    ASSERT_FALSE(bytes.empty());
    int result = -1;
    SCREEN_REC *screen = screen_from_bytes(bytes, &result);
    ASSERT_NE(screen, nullptr) << result;

    std::ifstream in(KORV_ORDERS_QPL);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A source file that could not be read gives an empty string, which would equal a screen with
    // no QPL at all; the size check rules that out.
    ASSERT_GT(source.size(), 400u);
    /* One line record a line, each holding its NUL. */
    std::string lines;
    int count = edit_count(&screen->h.extensions, QPLTEXT, -1);
    for (int n = 1; n <= count; ++n) {
        int length = 0;
        auto *p = reinterpret_cast<const char *>(edit_find_nth(&screen->h.extensions, QPLTEXT, n, &length));
        // The NUL has to lie inside the record, because std::string(p) below reads up to it.
        // "return 0" stored in 9 bytes gives 8 < 9 and passes; the same 8 characters in 8 bytes
        // give 8 < 8 and fail.
        ASSERT_TRUE(p && length > 0 && strnlen(p, static_cast<size_t>(length)) < static_cast<size_t>(length)) << n;
        // The records hold no line ends, so one is put back after each; the comparison therefore
        // needs a source whose last line ends in a newline too.
        lines += std::string(p) + "\n";
    }
    EXPECT_EQ(lines, source);

    WIDGET_REC *orders = screen_widget_by_name("ORDER_NO", screen);
    ASSERT_NE(orders, nullptr);
    ASSERT_NE(widget_array(orders), nullptr);
    // Fifty occurrences behind five elements on the screen: the array has to scroll.
    EXPECT_EQ(widget_array(orders)->maximum, 50);
    EXPECT_EQ(orders->elem_count, 5);

    enum { FIELD_FUNCTION = 7, FILTER_BITS = 0x0f, FILTER_DIGITS = 1 };
    WIDGET_REC *number = screen_widget_by_name("CUST_ID", screen);
    ASSERT_NE(number, nullptr);
    // The filter is in the low four bits of the first flag byte, so the other bits are masked off:
    // 0x21 would still count as digits only. The name field below must have 0 there, no filter.
    EXPECT_EQ(number->elements[0].flags[0] & FILTER_BITS, FILTER_DIGITS);
    EXPECT_EQ(edit_texts(obj_ext_chain(number), FIELD_FUNCTION), "find_customer");
    WIDGET_REC *name = screen_widget_by_name("CUST_NAME", screen);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->elements[0].flags[0] & FILTER_BITS, 0);

    struct Button {
        const char *name, *control;
    } buttons[] = {{"save", "^save_customer"}, {"find", "^find_again"}, {"exit", "^(1=^qm_appclose)leave(1)"}};
    for (const Button &b : buttons) {
        WIDGET_REC *w = screen_widget_by_name(b.name, screen);
        ASSERT_NE(w, nullptr) << b.name;
        EXPECT_EQ(w->widget_type, WT_PUSH_BUTTON) << b.name;
        // The control string is not an edit of the chain but sits in a store of texts by
        // occurrence, found by its property key; a button's own is occurrence 1.
        OCC_PROP_STORE *store = ext_block_find_keyed(w, PR_CONTROL_STRING);
        ASSERT_NE(store, nullptr) << b.name;
        // One byte more than the longest text, for the NUL. It starts zeroed, so a read that fails
        // leaves an empty string to compare and not stray bytes.
        char text[OCC_PROP_TEXT_MAX + 1] = {};
        EXPECT_GE(scroll_get_trimmed(store, 1, text), 0) << b.name;
        EXPECT_STREQ(text, b.control);
    }
    screen_free(screen);
    model_reset();
}

/* The customer screen with 600 random bytes written over its QPL text, as
 * a damaged library held it: one whose edit list then ends early, one whose
 * QPL lines are no longer text. Each loaded without a word, without the
 * procedures the damage took. */
TEST(ExampleLibrary, DamagedCustomerScreensAreRefusedWhenRead)
{
    for (const char *name : {"customer_list_cut_short.scr", "customer_line_not_text.scr"}) {
        std::ifstream in(std::string(KORV_SOURCE_DIR) + "/tests/main/data/" + name, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A missing file would read as no bytes and be refused for the wrong reason; the size
        // shows that the damaged screen itself was loaded.
        ASSERT_GT(bytes.size(), 10000u) << name;
        // Starts at 0, unlike in the other tests, so that the -1 expected below has to come from
        // the reader.
        int result = 0;
        SCREEN_REC *screen = screen_from_bytes(bytes, &result);
        EXPECT_EQ(screen, nullptr) << name;
        EXPECT_EQ(result, -1) << name;
        if (screen)
            screen_free(screen);
        model_reset();
    }
}

} // namespace

namespace {

// A null menu gives null, so the result of menu_named can be passed in unchecked. Items without a
// name are passed over, since strcmp needs a string, and the first match wins.
MENU_ITEM *menu_item_named(MENU_NODE *menu, const char *name)
{
    for (MENU_ITEM *i = menu ? menu->items : nullptr; i; i = i->next)
        if (i->name && std::strcmp(i->name, name) == 0)
            return i;
    return nullptr;
}

// The script itself must not be null here; only the menus' names are tested.
MENU_NODE *menu_named(MENU_SCRIPT *script, const char *name)
{
    for (MENU_NODE *m = script->menus; m; m = m->next)
        if (m->name && std::strcmp(m->name, name) == 0)
            return m;
    return nullptr;
}

TEST(SystemLibrary, SystemMenuScriptHoldsTheMainMenuWithItsAccelerators)
{
    std::vector<unsigned char> bytes = member_bytes(KORV_SYSLIB, "smsysmen");
    ASSERT_FALSE(bytes.empty());
    QFILE *f = cfile_memory_open(bytes.data(), static_cast<long>(bytes.size()));
    MENU_SCRIPT *script = menu_new<MENU_SCRIPT>();
    ASSERT_EQ(menu_script_read(f, script), 0);
    // The script is examined after its file is closed, so what was read must not depend on the
    // open file.
    vofile_close(f, 0);
    MENU_NODE *main_menu = menu_named(script, "sm_main_menu");
    ASSERT_NE(main_menu, nullptr);
    const struct {
        const char *item;
        int accel;
        const char *control;
    } rows[] = {{"sm_top_form", 0x4101, "^qm_gotop"},
                {"sm_command", 0x4201, "^qm_system"},
                {"sm_goto_form", 0x4301, "^qm_goform"}};
    for (const auto &row : rows) {
        MENU_ITEM *item = menu_item_named(main_menu, row.item);
        ASSERT_NE(item, nullptr) << row.item;
        EXPECT_EQ(item->accel, row.accel) << row.item;
        EXPECT_STREQ(item->control, row.control) << row.item;
        // The key value alone is not enough: the flag must mark the accelerator as active too.
        EXPECT_TRUE(item->flags & MNF_ACCEL_ACTIVE) << row.item;
    }
    EXPECT_FALSE(menu_item_named(main_menu, "sm_database")->flags & MNF_ACTIVE);
    // Compares addresses: the item must be linked to the very menu node in this script's list, not
    // just carry its name.
    EXPECT_EQ(menu_item_named(main_menu, "sm_window")->submenu, menu_named(script, "sm_viewport_menu"));
    MENU_ITEM *resize = menu_item_named(menu_named(script, "sm_viewport_menu"), "sm_vp_resize");
    ASSERT_NE(resize, nullptr);
    EXPECT_STREQ(resize->control, "^qm_winsize");
    for (const char *name : {"sm_win_size_menu", "sm_dbi_menu"})
        EXPECT_NE(menu_named(script, name), nullptr) << name;
    menu_script_free(script);
}

} // namespace

namespace {

/* The screens and menu scripts a user meets: each description under its
   folder, by the name it is stored under in its library. */
struct Described {
    // The library is a path to open, the member the name inside it, and the file the description's
    // own path, which the tests use to say where a failure comes from.
    std::string library, member, file;
    // Tells which reader the member needs: true for a menu script, false for a screen.
    bool menus;
};

// Collects the descriptions of the three folders, each paired with the library built from it.
// Subfolders are not entered, and the order is whatever the directory gives, so no test may rely
// on it.
std::vector<Described> described()
{
    const struct {
        const char *folder, *library;
    } sets[] = {{"data/syslib", KORV_SYSLIB}, {"data/rwlib", KORV_RWLIB}, {"examples/orders", KORV_ORDERS_LIB}};
    std::vector<Described> all;
    // The search stops at the first "name" key in the text, so a description's own name has to
    // come before the names of its widgets or menus. Spaces around the colon are allowed.
    const std::regex name_re("\"name\"\\s*:\\s*\"([^\"]+)\"");
    for (const auto &set : sets)
        for (const auto &entry : std::filesystem::directory_iterator(std::string(KORV_SOURCE_DIR) + "/" + set.folder)) {
            if (entry.path().extension() != ".json")
                continue;
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::smatch m;
            // A description without a name is left out silently. The kind is decided by the quoted
            // word "menus" anywhere in the text, so a screen description must not contain it.
            if (std::regex_search(text, m, name_re))
                all.push_back({set.library, m[1], entry.path().string(), text.find("\"menus\"") != std::string::npos});
        }
    return all;
}

/* A framed window's frame is seen on a dark and on a light terminal: its
   colours differ; and it carries a title meant for the user, not the
   screen's name (which is what a window without a title shows). */
TEST(Libraries, FramedScreensHaveAVisibleFrameAndATitle)
{
    // The foreground is in bits 0 to 2 and the background in bits 8 to 10. An attribute of 0x0107
    // gives 7 on 1 and passes; 0x0707 gives 7 on 7, an invisible frame.
    enum { BORDER_ON = 0x80, FOREGROUND = 0x7, BACKGROUND_SHIFT = 8, TITLE_EDIT = 36 };
    /* Screens with splitters are read only where the splitter model is
       installed, as start-up always does. */
    struct SplitterModel {
        // Holds the hook found on entry: this initializer runs before the constructor's body
        // replaces it. The destructor puts it back even when an ASSERT leaves the test early, so
        // later tests see the hook they started with.
        splitter_hook_fn before = hook_cells().splitter_hook;
        SplitterModel() { hook_cells().splitter_hook = sm_split_model_hook; }
        ~SplitterModel() { hook_cells().splitter_hook = before; }
    } splitters;
    int framed = 0;
    for (const Described &d : described()) {
        if (d.menus)
            continue;
        std::vector<unsigned char> bytes = member_bytes(d.library.c_str(), d.member.c_str());
        ASSERT_FALSE(bytes.empty()) << d.file;
        int result = -1;
        SCREEN_REC *screen = screen_from_bytes(bytes, &result);
        ASSERT_NE(screen, nullptr) << d.file << " " << result;
        if (screen->border_style & BORDER_ON) {
            ++framed;
            uint32_t a = screen->border_attribute;
            EXPECT_NE(a & FOREGROUND, (a >> BACKGROUND_SHIFT) & FOREGROUND)
                << d.file << ": the frame is drawn in its own background colour (" << a << ")";
            int length = 0;
            auto *title = reinterpret_cast<const char *>(edit_find_len(&screen->h.extensions, TITLE_EDIT, &length));
            EXPECT_TRUE(title && length > 0 && *title) << d.file << ": the window would show its name \"" << d.member << "\"";
        }
        screen_free(screen);
    }
    // Without a lower bound the test would pass when no description was found or no screen had a
    // frame.
    EXPECT_GT(framed, 10);
    model_reset();
}

/* In every menu the user reaches, each item's mnemonic is a letter of its
   label that no other item of the menu has. */
TEST(Libraries, EveryMenuHasUniqueMnemonicsOnLetters)
{
    int menus = 0;
    for (const Described &d : described()) {
        if (!d.menus)
            continue;
        std::vector<unsigned char> bytes = member_bytes(d.library.c_str(), d.member.c_str());
        ASSERT_FALSE(bytes.empty()) << d.file;
        QFILE *f = cfile_memory_open(bytes.data(), static_cast<long>(bytes.size()));
        MENU_SCRIPT *script = menu_new<MENU_SCRIPT>();
        ASSERT_EQ(menu_script_read(f, script), 0) << d.file;
        vofile_close(f, 0);
        for (MENU_NODE *m = script->menus; m; m = m->next) {
            ++menus;
            // A fresh set for each menu: the same letter may serve in two different menus.
            std::set<int> taken;
            for (MENU_ITEM *i = m->items; i; i = i->next) {
                if (i->type == MI_SEPARATOR || !i->label)
                    continue;
                std::string label = i->label;
                std::string where = d.file + ": " + (m->name ? m->name : "") + " / " + label;
                // The mnemonic is an index into the label, counted from 0: 1 in "Exit" is the x.
                // This has to be an ASSERT, since the next line indexes with it; a negative value,
                // or one at or past the label's end, stops the test.
                ASSERT_TRUE(i->mnemonic >= 0 && static_cast<size_t>(i->mnemonic) < label.size()) << where;
                // Unsigned, because isalnum and tolower are undefined for negative values, which a
                // plain char can hold.
                unsigned char c = static_cast<unsigned char>(label[static_cast<size_t>(i->mnemonic)]);
                // A digit passes as well as a letter; spaces and punctuation do not.
                EXPECT_TRUE(std::isalnum(c)) << where << ": the mnemonic is on \"" << c << "\"";
                // Letters are compared without case, so the S of "Save" and the s of "Reset"
                // clash. The insertion reports false when the letter is already in the set.
                EXPECT_TRUE(taken.insert(std::tolower(c)).second) << where << ": \"" << c << "\" is taken";
            }
        }
        menu_script_free(script);
    }
    EXPECT_GT(menus, 5);
}

} // namespace

/* The order book's grid is a grid: a frame the builder also marked as a
 * drawn box was taken for a plain box, the first flag that matches giving
 * the kind, and had no grid window and no grid properties. */
TEST(ExampleLibrary, OrderBookGridIsAGridGroup)
{
    std::vector<unsigned char> bytes = member_bytes(KORV_ORDERS_LIB, "orderlist");
    ASSERT_FALSE(bytes.empty());
    int result = -1;
    SCREEN_REC *screen = screen_from_bytes(bytes, &result);
    ASSERT_NE(screen, nullptr) << result;
    int grids = 0;
    std::string flags;
    for (BOX_REC *b = screen->boxes; b; b = b->next) {
        // Every box's flags are gathered, so that a wrong count below shows what the boxes carried
        // instead.
        flags += " " + std::to_string(b->box_flags);
        if (!(b->box_flags & BX_GRID))
            continue;
        ++grids;
        // The grid flag may stand beside others, so the kind is asked of the engine's own
        // function, whose choice among several flags is what is being tested.
        EXPECT_EQ(sm_pi_group_kind_of(b), GK_GRID);
    }
    EXPECT_EQ(grids, 1) << "box flags:" << flags;
    screen_free(screen);
    model_reset();
}

/* A chart of the example is a chart group: the builder's drawn-box mark
 * made it a plain box, and it never got its chart window. */
TEST(ExampleLibrary, ChartsAreChartGroups)
{
    for (const char *member : {"custrpt", "cust_chart"}) {
        std::vector<unsigned char> bytes = member_bytes(KORV_ORDERS_LIB, member);
        ASSERT_FALSE(bytes.empty()) << member;
        int result = -1;
        SCREEN_REC *screen = screen_from_bytes(bytes, &result);
        ASSERT_NE(screen, nullptr) << member << " " << result;
        int charts = 0;
        for (BOX_REC *b = screen->boxes; b; b = b->next)
            if (b->box_flags & BX_CHART) {
                ++charts;
                // As with the grid, the flag alone proves little: the group's kind must come out
                // as a chart whatever other flags the box has.
                EXPECT_EQ(sm_pi_group_kind_of(b), GK_CHART) << member << " box flags " << b->box_flags;
            }
        // Exactly one, so a screen that lost its chart fails here although the loop had nothing to
        // check.
        EXPECT_EQ(charts, 1) << member;
        screen_free(screen);
        model_reset();
    }
}
