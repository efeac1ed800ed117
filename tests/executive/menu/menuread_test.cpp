/*
 * menuread_test.cpp - the menu script reader: fixture-built scripts load
 * with every field, old versions and damaged files are refused, submenus
 * link, the writer's output reads back.
 */
#include "menu_fixture.h"

#include <cstring>

#include "menuread.h"
#include "menustate.h"
#include "vodisk.h"
#include "vomem.h"

namespace {

// Feeds the script reader bytes put together by MenuScriptBytes and checks its result code and the
// menus, items and submenu links it builds. The early tests read from memory through read_bytes;
// the later ones go through files in the fixture's directory and the sm_ calls that load scripts
// by name. A ReadResult carries the script even when rc is an error, and the test that receives it
// must release it with menu_script_free. The last test closes the circle: it makes a menu by
// calls, writes it and loads the written file.
struct ReadResult {
    int rc;
    MENU_SCRIPT *script;
};

// The script is allocated before the read and handed back whatever rc says, so a failed read can
// be inspected too. The file is opened on the vector's own bytes and closed before returning,
// while the caller's vector is still alive.
ReadResult read_bytes(const MenuBytesVec &bytes)
{
    MENU_SCRIPT *script = menu_new<MENU_SCRIPT>();
    QFILE *f = cfile_memory_open(bytes.data(), static_cast<long>(bytes.size()));
    int rc = menu_script_read(f, script);
    vofile_close(f, 0);
    return {rc, script};
}

// Counts from zero: n = 2 steps over two menus and returns the third. A list that is too short
// gives null.
MENU_NODE *nth_menu(MENU_SCRIPT *s, int n)
{
    MENU_NODE *m = s->menus;
    while (m && n--)
        m = m->next;
    return m;
}

using MenuRead = MenuTest;

TEST_F(MenuRead, FixtureScriptLoadsEveryField)
{
    ItemSpec order5 = MenuScriptBytes::action("open", "Open");
    order5.mnemonic = 0;
    order5.accel = 0x6101;
    // An entry starts with its length, which counts itself, then its tag. Here 4 covers length,
    // tag 15 and two order bytes, high byte first: 0x00 0x05 is order 5.
    order5.entries.push_back({4, 15, 0x00, 0x05});
    order5.entries.push_back(text_entry(7, "^jwindow open"));
    // The builder has already given this item the label "Open", so the label tag occurs twice in
    // one entry list.
    order5.entries.push_back(text_entry(6, "Open..."));
    ItemSpec order_neg = MenuScriptBytes::action("quit");
    // The order is signed: 0xFF 0xFF reads as -1.
    order_neg.entries.push_back({4, 15, 0xFF, 0xFF});
    // Nothing in the item takes tag 42, and the read must still succeed; the menu's tag 9 below is
    // the same case.
    order_neg.entries.push_back(text_entry(42, "skipped"));
    // The record of type 7 stands between two item records and must be skipped without ending the
    // menu, so the count is 2 + 1 = 3 items.
    MenuBytesVec bytes = MenuScriptBytes()
                             .menu(0x1900, {text_entry(1, "file"), text_entry(2, "File"), text_entry(9, "unknown"),
                                            text_entry(4, "enter_fn"), text_entry(17, "xhelp")})
                             .items({order5, order_neg})
                             .record(7, 0, {1, 2, 3})
                             .items({MenuScriptBytes::submenu("more", "file")})
                             .done();
    ReadResult r = read_bytes(bytes);
    ASSERT_EQ(r.rc, 0);
    ASSERT_EQ(r.script->menu_count, 1);
    MENU_NODE *m = r.script->menus;
    EXPECT_STREQ(m->name, "file");
    EXPECT_STREQ(m->title, "File");
    EXPECT_STREQ(m->entry_fnc, "enter_fn");
    EXPECT_STREQ(m->ext_help_tag, "xhelp");
    // A text whose entry is absent stays null; it does not become an empty string.
    EXPECT_EQ(m->help_tag, nullptr);
    EXPECT_EQ(m->flags, 0x1900u);
    ASSERT_EQ(m->item_count, 3);
    MENU_ITEM *open = m->items;
    EXPECT_STREQ(open->label, "Open...") << "a later entry of a tag replaces the earlier";
    EXPECT_STREQ(open->control, "^jwindow open");
    EXPECT_EQ(open->order, 5);
    EXPECT_EQ(open->mnemonic, 0);
    EXPECT_EQ(open->accel, 0x6101);
    EXPECT_EQ(open->next->order, -1);
    EXPECT_EQ(open->next->label, nullptr);
    MENU_ITEM *more = open->next->next;
    // The item names "file", the menu it belongs to, so a link may lead back to its own menu.
    EXPECT_EQ(more->submenu, m) << "items of the second record join the same menu and link";
    menu_script_free(r.script);
}

TEST_F(MenuRead, OnlyTheEndRecordGivesNoMenus)
{
    // A script without menus is valid: the result is 0 with an empty list, not an error.
    ReadResult r = read_bytes(MenuScriptBytes().done());
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.script->menus, nullptr);
    EXPECT_EQ(r.script->menu_count, 0);
    menu_script_free(r.script);
}

TEST_F(MenuRead, VersionAndKindAreChecked)
{
    enum { SM_FILVER = 32843 };
    // 0x0601 is the lowest version accepted here, and 0x0600 is refused with a code of its own.
    // The last row has a good version and a wrong kind, which gives the header error instead.
    const struct {
        int version, kind, want;
    } rows[] = {{0x0600, 12, SM_FILVER}, {0x0601, 12, 0}, {0x0700, 12, 0}, {0x0601, 0, MENU_READ_HEADER}};
    for (const auto &row : rows) {
        ReadResult r = read_bytes(MenuScriptBytes(row.version, row.kind).menu("m").done());
        EXPECT_EQ(r.rc, row.want) << std::hex << row.version << " kind " << row.kind;
        menu_script_free(r.script);
    }
}

TEST_F(MenuRead, DamagedFilesAreRefusedAsBadData)
{
    // Length 3 leaves room for only one of the two order bytes.
    ItemSpec short_order = MenuScriptBytes::action("a");
    short_order.entries.push_back({3, 15, 0});
    // Length 1 covers the length byte alone, so the entry has no tag.
    ItemSpec one_byte = MenuScriptBytes::action("a");
    one_byte.entries.push_back({1});
    // Length 5 takes in the tag and three letters, with no zero at the end of the text.
    ItemSpec no_nul = MenuScriptBytes::action("a");
    no_nul.entries.push_back({5, 6, 'a', 'b', 'c'});
    // Each row damages one thing. Where the builder's usual calls would give sound data, record()
    // and raw() supply the bytes directly; the entry {40, 1, 'x', 0} claims 40 bytes where only
    // four are given.
    const struct {
        const char *what;
        MenuBytesVec bytes;
    } rows[] = {
        {"an item record before any menu", MenuScriptBytes().items({MenuScriptBytes::action("a")}).done()},
        {"an entry of one byte", MenuScriptBytes().menu("m").items({one_byte}).done()},
        {"an entry of length 0 is the end, 1 is damage", MenuScriptBytes().menu(0, {{1, 1}}).done()},
        {"a text without its NUL", MenuScriptBytes().menu("m").items({no_nul}).done()},
        {"an entry past the payload", MenuScriptBytes().menu(0, {{40, 1, 'x', 0}}).done()},
        {"an order without its two bytes", MenuScriptBytes().menu("m").items({short_order}).done()},
        {"an entry list without its end", MenuScriptBytes().record(1, 0, {0x19, 0x00, 3, 1, 0}).done()},
        {"a menu record without its flags", MenuScriptBytes().record(1, 0, {0x19}).done()},
        {"an item shorter than its fixed part", MenuScriptBytes().menu("m").record(2, 1, {0, 3, 0, 0}).done()},
        {"more items than the record holds",
         MenuScriptBytes().menu("m").record(2, 2, {0, 3, 0xFF, 0xFF, 0, 0, 0x19, 0, 0}).done()},
        {"a record past the end of the file", MenuScriptBytes().menu("m").raw({1, 0, 0x10, 0, 0, 0, 0x19}).done()},
    };
    for (const auto &row : rows) {
        ReadResult r = read_bytes(row.bytes);
        EXPECT_EQ(r.rc, MENU_READ_BAD) << row.what;
        // Several rows hold a sound menu "m" ahead of the damage; it must be dropped too, so a
        // refused script never shows half its contents.
        EXPECT_EQ(r.script->menus, nullptr) << row.what;
        menu_script_free(r.script);
    }
}

TEST_F(MenuRead, SubmenusLinkToTheFirstMenuOfTheirNameThatIsNotExternal)
{
    MenuBytesVec bytes = MenuScriptBytes()
                             .menu("bar")
                             .items({MenuScriptBytes::submenu("s", "tools"), MenuScriptBytes::submenu("x", "none")})
                             .menu(0x1940, {text_entry(1, "tools")})
                             .menu("tools")
                             .menu("tools")
                             .done();
    ReadResult r = read_bytes(bytes);
    ASSERT_EQ(r.rc, 0);
    // Counting from zero, "bar" is 0 and the three "tools" are 1 to 3. Number 1 has 0x40 added to
    // its flags, which marks it external, so it is passed over, and 2 comes before 3.
    EXPECT_EQ(r.script->menus->items->submenu, nth_menu(r.script, 2));
    // A submenu name that matches no menu leaves the link null and does not fail the read.
    EXPECT_EQ(r.script->menus->items->next->submenu, nullptr);
    menu_script_free(r.script);
}

TEST_F(MenuRead, ErrorTextsByReaderResult)
{
    char buffer[40];
    EXPECT_EQ(menu_script_error_text(buffer, sizeof buffer, 0, "x"), 0);
    // The answers are codes of their own, not the reader's results: -1 and 32843 both come out as
    // -4. The name may be null.
    const struct {
        int result, answer;
    } rows[] = {{-6, -5}, {-5, -1}, {-3, -2}, {-1, -4}, {32843, -4}};
    for (const auto &row : rows)
        EXPECT_EQ(menu_script_error_text(buffer, sizeof buffer, row.result, nullptr), row.answer) << row.result;
    // A name of 100 letters cannot fit in 40 bytes, so the text ends at 39 characters plus its
    // zero.
    std::string name(100, 'n');
    menu_script_error_text(buffer, sizeof buffer, -6, name.c_str());
    EXPECT_EQ(std::strlen(buffer), sizeof buffer - 1) << "the text is cut to the buffer";
}

TEST_F(MenuRead, LoadByNameFindsTheMnuFileAndMissingFilesAreScriptErrors)
{
    std::string name = script_file("app", MenuScriptBytes().menu("bar").items({MenuScriptBytes::action("a")}).done());
    EXPECT_EQ(sm_mnscript_load(MNL_APPLIC, name.c_str()), 0);
    EXPECT_EQ(sm_menu_get_int(MNL_APPLIC, name.c_str(), "bar", MN_NUM_ITEMS), 1);
    // A file that cannot be found and a file that is found but refused give different errors:
    // MNERR_SCRIPT here, MNERR_DATA for the old version below.
    EXPECT_EQ(sm_mnscript_load(MNL_APPLIC, (dir_ / "absent").string().c_str()), MNERR_SCRIPT);
    std::string bad = script_file("bad", MenuScriptBytes(0x0600).menu("bar").done());
    EXPECT_EQ(sm_mnscript_load(MNL_APPLIC, bad.c_str()), MNERR_DATA);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA);
}

TEST_F(MenuRead, WrittenScriptReadsBack)
{
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "made", "bar"), 0);
    ASSERT_EQ(sm_menu_change(MNL_APPLIC, "made", "bar", MN_TITLE, 0, "Main"), 0);
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "made", "bar", -1, MI_ACTION_BTTN, "go"), 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "made", "bar", "go", MNI_LABEL, 0, "Go"), 0);
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "made", "bar", "go", MNI_ORDER, 7, nullptr), 0);
    ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "made", "bar", -1, MI_SUBMENU, "sub"), 0);
    // The submenu item names the menu it sits in, so the written name has to be linked again on
    // loading.
    ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "made", "bar", "sub", MNI_SUBMENU, 0, "bar"), 0);
    std::string path = (dir_ / "made.mnu").string();
    QFILE *out = vodisk_open(path.c_str(), VOM_WRITE | VOM_CREATE);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(menu_script_write(out, menu_state().app_scripts), 0);
    // The file is closed before the load below opens it again by name.
    vofile_close(out, 0);
    // The name leaves off ".mnu", which the loader adds. As it carries the directory, it also
    // differs from "made", so both scripts can be loaded side by side.
    std::string name = (dir_ / "made").string();
    ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, name.c_str()), 0);
    EXPECT_STREQ(sm_menu_get_str(MNL_APPLIC, name.c_str(), "bar", MN_TITLE), "Main");
    EXPECT_STREQ(sm_n_mnitem_get_str(MNL_APPLIC, name.c_str(), "bar", "go", MNI_LABEL), "Go");
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, name.c_str(), "bar", "go", MNI_ORDER), 7);
    // Nothing above sets MNI_ACTIVE, so this checks that the default of a new item survives the
    // writing and reading.
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, name.c_str(), "bar", "go", MNI_ACTIVE), 1);
    MENU_NODE *bar = menu_state().app_scripts->menus;
    EXPECT_EQ(bar->items->next->submenu, bar);
}

} // namespace
