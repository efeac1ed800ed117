/* Opening and closing screens: the window stack, entry and exit, titles,
   saved screens and the form list. */
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "exit_trap.h"
#include "installint.h"
#include "korv/foundation/invariant.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/libcells.h"
#include "korv/foundation/msgcells.h"
#include "korv/foundation/options.h"
#include "korv/library.h"
#include "korv/model.h"
#include "korv/model/datacells.h"
#include "korv/model/edits.h"
#include "korv/model/objects.h"
#include "korv/model/screenstack.h"
#include "message_catch.h"
#include "model_cells.h"
#include "model_fixture.h"
#include "saved.h"
#include "screen_builder.h"
#include "volib.h"
#include "volibmem.h"
#include "vomem.h"
#include "korv/model/winint.h"
#include "korv/winstack/stackcells.h"
#include "stackwork.h"
#include "display_geometry.h"

namespace {
// Drives the window stack through the sm_ calls and checks the links, counts, return codes,
// callbacks and saved data they leave. A usual test builds a screen in memory, registers its bytes
// under a name in the form list, and opens it by that name with sm_r_form for a base or
// sm_r_window for a window over it. The model, the window state, the hook cells and the recorded
// calls are shared by the whole process, so the fixture fills or empties them before a test, and
// afterwards closes the open screens before it resets what they use. Two derived fixtures at the
// end cover saved field data and the window count.
enum { IMAGE_SIZE = 65520, CPROG = 7, FE_CPROG = 37, TITLE = 36 };

// An empty string stands for no message, because back() on an empty vector is undefined.
std::string last_message() { return messages_caught().empty() ? "" : messages_caught().back(); }

// The list is a function static because plain screen functions and lambdas without captures write
// to it and cannot reach the fixture. It outlives a test, so SetUp empties it.
std::vector<std::string> &calls()
{
    static std::vector<std::string> list;
    return list;
}

class WindowStack : public ModelTest {
  protected:
    void SetUp() override
    {
        // ModelTest is set up first and torn down last, so everything added here lives inside its
        // lifetime.
        ModelTest::SetUp();
        model_foundation_cells_fill();
        calls().clear();
        message_catch_start();
        geometry_ = std::make_unique<DisplayGeometryScope>();
    }
    void TearDown() override
    {
        // Option 1 lets the base close too, so the loop ends with no screen. A refused close
        // leaves current_screen set, and without the break the loop would never end.
        while (model().current_screen)
            if (window_close_opt(1) != 0)
                break;
        // The resets wait until the screens are closed, because closing can still run installed
        // functions and hooks.
        saved_state_reset();
        install_reset();
        // Assigning a fresh value drops hooks a test left behind, such as the counting
        // formlist_open.
        library_cells() = LibraryCells{};
        message_cells() = MessageCells{};
        options_reset();
        geometry_.reset();
        ModelTest::TearDown();
    }

    /* Registers a screen image under a name in the form list. */
    void add(const char *name, ScreenBuilder &sb)
    {
        std::vector<unsigned char> bytes = screen_file_bytes(sb.screen());
        // A failed ASSERT returns from this helper only; the calling test carries on and then
        // fails at its open.
        ASSERT_FALSE(bytes.empty());
        auto &image = images_[name];
        // The whole buffer is registered with length IMAGE_SIZE whatever the screen's real size,
        // so the rest is zeroed. The screen file must not be longer than IMAGE_SIZE, or the copy
        // below would run past the buffer.
        image.assign(IMAGE_SIZE, 0);
        std::memcpy(image.data(), bytes.data(), bytes.size());
        ASSERT_EQ(formlist_add(name, image.data(), IMAGE_SIZE), 0);
    }
    void add_plain(const char *name, int lines = 5, int columns = 20)
    {
        ScreenBuilder sb(lines, columns);
        sb.widget(1, 1, 4, "f");
        add(name, sb);
    }
    /* Names of the display list from the top down. */
    static std::string stack()
    {
        std::string out;
        // Follows the below links from the top, so "w1 base" means that w1 lies over base. No open
        // screen gives an empty string, and a screen without a name shows as "?".
        for (SCREEN_REC *s = window_state().display_top; s; s = s->below)
            out += std::string(out.empty() ? "" : " ") + (s->name ? s->name : "?");
        return out;
    }

    // Owns the bytes the form list is pointed at. A map keeps its nodes in place as names are
    // added, so earlier image addresses stay valid until the fixture ends.
    std::map<std::string, std::vector<char>> images_;
    std::unique_ptr<DisplayGeometryScope> geometry_; /* windows are placed on it */
};

/* Screen functions of list 16 that record their calls. */
int record_fn(char *name, int flags)
{
    // One entry is the screen name and the decimal flags, such as "base 128".
    calls().push_back(std::string(name) + " " + std::to_string(flags));
    return 0;
}

// Read by opening_exit_fn, which has no access to the fixture. No set-up restores it, so a test
// that clears it has to set it again.
bool open_on_exit = true;

int opening_exit_fn(char *name, int flags)
{
    record_fn(name, flags);
    // Only an exit call opens the popup; an entry call is just recorded. The switch lets a test
    // close the same window afterwards.
    if ((flags & K_EXIT) && open_on_exit)
        sm_r_window("popup", 1, 1);
    return 0;
}

void install_screen_functions()
{
    // Static, so the rows stay valid after this function returns. Screens refer to the functions
    // by the names "rec" and "opener" in their edits.
    static FNC_ENTRY rows[] = {
        {const_cast<char *>("rec"), reinterpret_cast<sm_func_t>(record_fn), 0, 0, 0, 0},
        {const_cast<char *>("opener"), reinterpret_cast<sm_func_t>(opening_exit_fn), 0, 0, 0, 0},
    };
    int count = 2;
    sm_install(16, rows, &count);
}

TEST_F(WindowStack, AnUnknownFormGivesNoFormAndLeavesTheWindowsAlone)
{
    add_plain("base");
    add_plain("w1");
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("w1", 2, 3), 0);
    // Opening a form normally closes everything that is open, but the name is looked up before
    // that happens. The failure therefore costs nothing: both screens stay, and the count is 1
    // because the base is not counted.
    EXPECT_EQ(sm_r_form("nowhere"), -2);
    EXPECT_NE(last_message().find("(nowhere)"), std::string::npos) << last_message();
    EXPECT_EQ(stack(), "w1 base");
    EXPECT_EQ(sm_wcount(), 1);
}

/* A damaged member is an error at the moment it is read, naming its
 * library as well as itself. */
TEST_F(WindowStack, ADamagedLibraryMemberNamesTheLibraryAndTheMember)
{
    ScreenBuilder sb(5, 20);
    sb.widget(1, 1, 4, "f");
    sb.edit(sb.screen(), QPLTEXT, "proc shown");
    std::vector<unsigned char> bytes = screen_file_bytes(sb.screen());
    const char *line = "proc shown";
    auto found = std::search(bytes.begin(), bytes.end(), line, line + std::strlen(line));
    ASSERT_NE(found, bytes.end());
    // Index 4 is the blank between "proc" and "shown". Overwriting it in place keeps every length
    // in the file right, so only the text itself is damaged.
    found[4] = 0x01;
    // mkdtemp writes the final name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char dir[] = "/tmp/korvlibXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/app.lib";
    LIB_ERROR error{};
    QLIB *lib = volib_open(path.c_str(), VOM_WRITE | VOM_CREATE, &error);
    ASSERT_NE(lib, nullptr) << error.code;
    QFILE *member = cfile_memory_open(bytes.data(), static_cast<long>(bytes.size()));
    EXPECT_EQ(volib_member_store(lib, "broken", member), 0);
    // The member and then the library are closed before sm_l_open opens the finished library by
    // its path.
    vofile_close(member, 0);
    volib_close(lib);
    int number = sm_l_open(path.c_str());
    ASSERT_GT(number, 0);
    // This test registers no screen called "broken" in the form list, so the name has to be found
    // in the open library.
    EXPECT_NE(sm_r_window("broken", 1, 1), 0);
    EXPECT_EQ(stack(), "") << (model().current_screen && model().current_screen->name ? model().current_screen->name : "?");
    EXPECT_NE(last_message().find("(broken in " + path + ")"), std::string::npos) << last_message();
    // The library is closed and the library state reset before the directory under it is removed.
    sm_l_close(number);
    volib_reset();
    std::filesystem::remove_all(dir);
}

TEST_F(WindowStack, WindowsAreLinkedNumberedAndPlaced)
{
    add_plain("base");
    add_plain("w1");
    add_plain("w2");
    // The count is -1 with nothing open, 0 with the base alone, and one more for each window over
    // it.
    EXPECT_EQ(sm_wcount(), -1);
    ASSERT_EQ(sm_r_form("base"), 0);
    SCREEN_REC *base = model().current_screen;
    ASSERT_EQ(sm_r_window("w1", 2, 3), 0);
    SCREEN_REC *w1 = model().current_screen;
    ASSERT_EQ(sm_r_window("w2", 4, 5), 0);
    SCREEN_REC *w2 = model().current_screen;
    EXPECT_EQ(window_state().stack_base, base);
    EXPECT_EQ(window_state().display_top, w2);
    // Neighbours are linked both ways, and the checks cover above as well as below. Screen ids
    // grow in the order of opening.
    EXPECT_EQ(base->above, w1);
    EXPECT_EQ(w1->above, w2);
    EXPECT_EQ(w2->below, w1);
    EXPECT_TRUE(base->flags & SF_FORM);
    EXPECT_FALSE(w1->flags & SF_FORM);
    EXPECT_LT(base->screen_id, w1->screen_id);
    EXPECT_LT(w1->screen_id, w2->screen_id);
    EXPECT_EQ(w1->origin_line, 2);
    EXPECT_EQ(w1->origin_column, 3);
    EXPECT_EQ(sm_wcount(), 2);
    EXPECT_TRUE(screen_id_is_open(w1->screen_id));
    /* The open is finished: the opening marks are gone. */
    EXPECT_FALSE(w2->flags & (SF_LDB_FETCH | SF_OPENING));
    EXPECT_TRUE(w2->flags & SF_ENTERED);
}

/* A stack whose links went wrong (the screen under a window no longer
   holds it above) ends the process when the window is closed, before a
   screen is freed that another still links; put right, it closes. */
TEST_F(WindowStack, BrokenLinksEndTheProcessAtTheClose)
{
    add_plain("base");
    add_plain("w1");
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("w1", 2, 3), 0);
    SCREEN_REC *w1 = model().current_screen;
    SCREEN_REC *base = w1->below;
    ASSERT_NE(base, nullptr);
    // Only the upward link is cut; w1->below still leads to base, so the two links now disagree.
    base->above = nullptr;
    int status = 0;
    {
        // The trap turns the end of the process into an ExitCalled exception carrying the status.
        // The inner block limits it to this one close.
        ExitTrap trap;
        try {
            sm_close_window();
        } catch (const ExitCalled &e) {
            status = e.status;
        }
    }
    EXPECT_EQ(status, ASSERT_EXIT_STATUS);
    EXPECT_EQ(model().current_screen, w1) << "nothing was closed";
    // The link has to be restored for TearDown as well, which closes the remaining screens by the
    // same links.
    base->above = w1;
    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(model().current_screen, base);
}

TEST_F(WindowStack, AnOpenedScreenHasItsOptionListsBuiltBeforeItsEntry)
{
    // Static because the lambda below has no captures. It keeps its contents between runs, hence
    // the clear.
    static std::vector<std::string> seen;
    seen.clear();
    add_plain("base");
    stack_cells().option_menus_build = [](SCREEN_REC *s) {
        // The suffix would appear if SF_ENTERED were already set at the call, so the plain "build
        // base" expected below proves the order.
        seen.push_back(std::string("build ") + s->name + ((s->flags & SF_ENTERED) ? " entered" : ""));
    };
    ASSERT_EQ(sm_r_form("base"), 0);
    stack_cells().option_menus_build = nullptr;
    EXPECT_EQ(seen, std::vector<std::string>{"build base"});
}

TEST_F(WindowStack, AFormClosesEveryWindowFirstTheBaseIncluded)
{
    add_plain("base");
    add_plain("w1");
    add_plain("other");
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("w1", 1, 1), 0);
    // The window and the old base are both closed and "other" becomes the new base, so the count
    // returns to 0.
    ASSERT_EQ(sm_r_form("other"), 0);
    EXPECT_EQ(stack(), "other");
    EXPECT_EQ(window_state().stack_base, model().current_screen);
    EXPECT_EQ(sm_wcount(), 0);
}

TEST_F(WindowStack, AFailedWindowLeavesTheStackAsItWas)
{
    add_plain("base");
    ASSERT_EQ(sm_r_form("base"), 0);
    ScreenBuilder sb(5, 20);
    sb.widget(1, 1, 4, "f");
    std::vector<unsigned char> bytes = screen_file_bytes(sb.screen());
    /* A damaged record after the header. */
    bytes.resize(bytes.size() - 3);
    // The file loses its last three bytes and gets a single 99 in their place. The registered
    // length ends right after that byte, so the zeros behind it are not part of the image.
    auto &image = images_["broken"];
    image.assign(IMAGE_SIZE, 0);
    std::memcpy(image.data(), bytes.data(), bytes.size());
    image[bytes.size()] = 99;
    ASSERT_EQ(formlist_add("broken", image.data(), static_cast<long>(bytes.size() + 1)), 0);
    // A screen that is found but cannot be read gives -3, where an unknown name gives -2.
    EXPECT_EQ(sm_r_window("broken", 1, 1), -3);
    EXPECT_EQ(stack(), "base");
    // The base must not keep a link to the window that failed.
    EXPECT_EQ(model().current_screen->above, nullptr);
}

TEST_F(WindowStack, AWindowAtTheCursorGoesBelowTheFieldOrAboveItUnderASubmenu)
{
    ScreenBuilder sb(20, 60);
    sb.widget(5, 10, 6, "f");
    add("base", sb);
    ASSERT_EQ(sm_r_form("base"), 0);
    SCREEN_REC *s = model().current_screen;
    // A nonzero origin shows that the position is counted on the display and not within the
    // screen.
    s->origin_line = 2;
    s->origin_column = 3;
    FIELD_REC *e = s->fields[0];
    e->flags[0] |= 2;
    s->cur_field = e;
    int row = -1, column = -1;
    cursor_window_position(&row, &column);
    EXPECT_EQ(row, 6 + 2);
    EXPECT_EQ(column, 10 + 3);
    window_state().submenu_count = 1;
    cursor_window_position(&row, &column);
    // With a submenu open the line is the one above the field, 4 + 2 = 6, and the column is just
    // past its six columns, 10 + 6 + 3 = 19.
    EXPECT_EQ(row, 4 + 2);
    EXPECT_EQ(column, 10 + 6 + 3);
    // No submenu window was really opened, so the count is put back before the screens are closed.
    window_state().submenu_count = 0;
    /* Without a shown field: the line below the cursor, clamped at 0. */
    s->cur_field = nullptr;
    s->cursor_line = 0;
    s->cursor_column = 0;
    s->origin_line = -5;
    s->origin_column = -5;
    // The line below the cursor would be 0 + 1 - 5 = -4 and the column 0 - 5 = -5; both are raised
    // to 0.
    cursor_window_position(&row, &column);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0);
}

TEST_F(WindowStack, OnlyAPushButtonBecomesTheDefaultButton)
{
    ScreenBuilder sb(10, 40);
    WIDGET_REC *button = sb.widget(1, 1, 4, "ok");
    sb.widget(3, 1, 4, "text");
    button->widget_type = WT_PUSH_BUTTON;
    // The bytes are a field number and an occurrence, two bytes each with the high byte first:
    // field 1, occurrence 1. The cancel edit names field 2, which is no push button, so both its
    // numbers stay 0.
    sb.edit_bytes(sb.screen(), DEFAULT_BTTN, {0, 1, 0, 1});
    sb.edit_bytes(sb.screen(), CANCEL_BTTN, {0, 2, 0, 1});
    add("dlg", sb);
    ASSERT_EQ(sm_r_form("dlg"), 0);
    SCREEN_REC *s = model().current_screen;
    // Checks that the widget type survived being written and read back; the default button depends
    // on it.
    ASSERT_EQ(s->fields[0]->widget->widget_type, WT_PUSH_BUTTON);
    EXPECT_EQ(s->default_button, 1);
    EXPECT_EQ(s->default_button_occ, 1);
    EXPECT_EQ(s->cancel_button, 0);
    EXPECT_EQ(s->cancel_button_occ, 0);
}

TEST_F(WindowStack, TitlesAreCutAt255)
{
    ScreenBuilder sb(5, 20);
    sb.edit(sb.screen(), TITLE, std::string(250, 't'));
    // Room for the 255 characters of the longest title and the closing zero.
    char buffer[256];
    EXPECT_EQ(std::string(screen_title_build(sb.screen(), buffer)), std::string(250, 't'));
    // In design mode the title is made from the screen name and the TITLE edit is no longer used.
    sb.screen()->flags |= SF_DESIGN_MODE;
    sb.screen()->name = sm_strdup(std::string(300, 'n').c_str());
    stack_cells().appmgr = [](int, void *, int *library, int *read_only) {
        *library = 1;
        *read_only = 1;
        return 0;
    };
    stack_cells().library_name = [](int) { return "lib"; };
    // The 300-letter name is cut to 255, which leaves no room for the library and read-only parts.
    EXPECT_EQ(std::string(screen_title_build(sb.screen(), buffer)), std::string(255, 'n'));
    // The name came from sm_strdup, so it goes back through sm_ffree before it is replaced.
    sm_ffree(sb.screen()->name);
    sb.screen()->name = sm_strdup("scr");
    EXPECT_EQ(std::string(screen_title_build(sb.screen(), buffer)), "scr@lib (Read-Only)");
    // With a return of 1 instead of 0 the title names the repository, and neither the library name
    // nor the read-only mark appears.
    stack_cells().appmgr = [](int, void *, int *, int *) { return 1; };
    EXPECT_EQ(std::string(screen_title_build(sb.screen(), buffer)), "scr@[Repository]");
}

TEST_F(WindowStack, EntryAndExitReachTheScreenFunctions)
{
    install_screen_functions();
    ScreenBuilder base(10, 40);
    base.widget(1, 1, 4, "f");
    base.edit(base.screen(), FE_CPROG, "rec");
    base.edit(base.screen(), CPROG, "rec");
    add("base", base);
    ScreenBuilder w(5, 20);
    w.widget(1, 1, 4, "g");
    w.edit(w.screen(), FE_CPROG, "rec");
    w.edit(w.screen(), CPROG, "rec");
    add("win", w);
    // With this option on, covering and uncovering a screen also call its screen functions.
    sm_option(EXPHIDE_OPTION, 1);
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("win", 1, 1), 0);
    ASSERT_EQ(sm_close_window(), 0);
    // Entry is 128 and exit is 16; 256 is added when a screen is covered or uncovered, giving 272
    // and 384. The base is told that it is covered before the window is entered, and that it is
    // uncovered after the window's exit.
    std::vector<std::string> want = {"base 128", "base 272", "win 128", "win 16", "base 384"};
    EXPECT_EQ(calls(), want);
}

/* The transaction manager's hook hears each screen's entry, exit, cover
 * and uncover once, with or without exit processing on cover (before, a
 * second hook for the same events was left empty and entry and exit went
 * through the data hook from entry processing). */
TEST_F(WindowStack, TheTransactionHookHearsEachScreenEventOnce)
{
    data_cells().data_change = [](int operation, int flags, int, int, FIELD_REC *) {
        // The event is recorded under whichever screen is current at the call, so the names also
        // check when the hook runs relative to the change of current screen.
        SCREEN_REC *s = model().current_screen;
        // The same hook reports field changes, which are left out here.
        if (operation == DCH_SCREEN)
            calls().push_back(std::string(s && s->name ? s->name : "-") + " " + std::to_string(flags));
        return 0;
    };
    add_plain("base");
    add_plain("win");
    const std::vector<std::string> want = {"base 128", "base 272", "win 128", "win 16", "base 384", "base 16"};
    for (int exit_on_cover : {0, 1}) {
        calls().clear();
        sm_option(EXPHIDE_OPTION, exit_on_cover);
        ASSERT_EQ(sm_r_form("base"), 0);
        ASSERT_EQ(sm_r_window("win", 1, 1), 0);
        ASSERT_EQ(sm_close_window(), 0);
        // Closes the base itself, which adds "base 16" and leaves nothing open for the second
        // round.
        ASSERT_EQ(window_close_opt(1), 0);
        EXPECT_EQ(calls(), want) << "exit on cover " << exit_on_cover;
    }
    // Unhooked here so that nothing TearDown does is recorded.
    data_cells().data_change = nullptr;
}

TEST_F(WindowStack, AnExitFunctionThatOpensAWindowRefusesTheClose)
{
    install_screen_functions();
    add_plain("base");
    add_plain("popup");
    ScreenBuilder w(5, 20);
    w.widget(1, 1, 4, "g");
    w.edit(w.screen(), CPROG, "opener");
    add("win", w);
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("win", 1, 1), 0);
    // The exit function of win puts popup on top of it, so win is no longer the top window. The
    // close gives up with -1 and all three screens stay.
    EXPECT_EQ(sm_close_window(), -1);
    EXPECT_EQ(stack(), "popup win base");
    // With the switch off, the first close takes popup and the second takes win, whose exit now
    // opens nothing.
    open_on_exit = false;
    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(stack(), "base");
    open_on_exit = true;
}

TEST_F(WindowStack, TheBaseClosesOnlyWhenTheCloseBaseOptionAllows)
{
    add_plain("base");
    ASSERT_EQ(sm_r_form("base"), 0);
    sm_option(CLOSELAST_OPT, 0);
    // The base is the only open screen, so the option decides. Allowed, the close must also clear
    // the current screen and both ends of the stack.
    EXPECT_EQ(sm_close_window(), -1);
    EXPECT_EQ(stack(), "base");
    sm_option(CLOSELAST_OPT, 1);
    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(model().current_screen, nullptr);
    EXPECT_EQ(window_state().stack_base, nullptr);
    EXPECT_EQ(window_state().display_top, nullptr);
}

TEST_F(WindowStack, SubmenuCloseClosesEverySubmenuWindow)
{
    add_plain("base");
    add_plain("m1");
    add_plain("m2");
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("m1", 1, 1), 0);
    // The windows are opened as ordinary ones and turned into submenus by hand, so the count set
    // below must match the two flagged screens.
    model().current_screen->flags |= SF_SUBMENU_WINDOW;
    ASSERT_EQ(sm_r_window("m2", 2, 2), 0);
    model().current_screen->flags |= SF_SUBMENU_WINDOW;
    window_state().submenu_count = 2;
    EXPECT_EQ(sm_submenu_close(), 0);
    EXPECT_EQ(stack(), "base");
}

/* A window whose fonts the report writer took is no zoom window: closing
   it closes it. */
TEST_F(WindowStack, AWindowWithTakenFontsCloses)
{
    add_plain("base");
    add_plain("w1");
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("w1", 1, 1), 0);
    model().current_screen->flags |= SF_FONTS_TAKEN;
    // The two flags must not share a bit, or taking the fonts would make the window look like a
    // zoom window.
    EXPECT_EQ(model().current_screen->flags & SF_ZOOM, 0u);
    EXPECT_EQ(sm_close_window(), 0);
    EXPECT_EQ(stack(), "base");
}

TEST_F(WindowStack, AMemoryImageOpensAsAForm)
{
    add_plain("img");
    EXPECT_EQ(sm_d_form(nullptr), -1);
    // The image is passed directly, with no name lookup. A null image gives -1.
    ASSERT_EQ(sm_d_form(images_["img"].data()), 0);
    ASSERT_NE(model().current_screen, nullptr);
    EXPECT_TRUE(model().current_screen->flags & SF_FORM);
}

TEST_F(WindowStack, KeptCopiesAreReusedNotReadAgain)
{
    add_plain("base");
    add_plain("kept");
    static int reads;
    reads = 0;
    // Counts the reads and then hands on to the real formlist_open, so opens work as usual. The
    // counter is static because the lambda has no captures.
    library_cells().formlist_open = [](const char *name) {
        ++reads;
        return formlist_open(name);
    };
    char *names[] = {const_cast<char *>("kept")};
    ASSERT_EQ(sm_svscreen(names, 1), 0);
    EXPECT_EQ(sm_issv("kept"), 1);
    ASSERT_EQ(sm_r_form("base"), 0);
    ASSERT_EQ(sm_r_window("kept", 1, 1), 0);
    SCREEN_REC *first = model().current_screen;
    ASSERT_EQ(sm_putfield(1, "abc"), 0);
    // The count so far does not matter, only that the second open adds nothing to it.
    int after_first = reads;
    ASSERT_EQ(sm_close_window(), 0);
    // Closing puts the record itself back in the saved list. While the screen is open the list
    // holds no copy, which the null check further down shows.
    EXPECT_EQ(saved_copy_of("kept"), first);
    ASSERT_EQ(sm_r_window("kept", 2, 2), 0);
    EXPECT_EQ(model().current_screen, first);
    EXPECT_EQ(reads, after_first);
    EXPECT_EQ(saved_copy_of("kept"), nullptr);
    char buffer[16] = "";
    sm_getfield(buffer, 1);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(first->origin_line, 2);
    ASSERT_EQ(sm_close_window(), 0);
    ASSERT_EQ(sm_unsvscreen(names, 1), 0);
    EXPECT_EQ(sm_issv("kept"), 0);
}

TEST_F(WindowStack, AFormOpenOfAnOpenSavedScreenReusesIt)
{
    add_plain("base");
    char *names[] = {const_cast<char *>("base")};
    ASSERT_EQ(sm_svscreen(names, 1), 0);
    ASSERT_EQ(sm_r_form("base"), 0);
    SCREEN_REC *first = model().current_screen;
    // The form open closes the stack first, yet the same record comes back, so the saved screen
    // was not freed on the way.
    ASSERT_EQ(sm_r_form("base"), 0);
    EXPECT_EQ(model().current_screen, first);
    EXPECT_EQ(stack(), "base");
}

TEST_F(WindowStack, NamesAreSavedOnceWithOrWithoutTheExtension)
{
    char *names[] = {const_cast<char *>("main"), const_cast<char *>("main.scr")};
    // "main.scr" counts as the same name as "main". No screen of that name is registered here, so
    // the call goes by the name alone.
    ASSERT_EQ(sm_svscreen(names, 2), 0);
    int n = 0;
    for (SAVED_SCREEN *node = saved_state().list; node; node = node->next)
        ++n;
    EXPECT_EQ(n, 1);
}

TEST_F(WindowStack, LoadingTheCurrentScreensNameOpensNothing)
{
    add_plain("base");
    ASSERT_EQ(sm_r_form("base"), 0);
    SCREEN_REC *s = model().current_screen;
    // The open screen is marked as saved where it stands; no second copy is read and the stack
    // does not change.
    EXPECT_EQ(sm_load_screen("base"), 0);
    EXPECT_EQ(sm_issv("base"), 1);
    EXPECT_EQ(model().current_screen, s);
    EXPECT_EQ(stack(), "base");
}

TEST_F(WindowStack, TheFormListIsSearchedByName)
{
    add_plain("b");
    add_plain("a");
    add_plain("c");
    std::string order;
    formlist_visit(
        [](const char *name, void *user) {
            *static_cast<std::string *>(user) += name;
            return 0;
        },
        &order);
    // The names were added as b, a, c, so the visit follows sorted order and not the order of
    // adding.
    EXPECT_EQ(order, "abc");
    EXPECT_NE(formlist_find("b"), nullptr);
    EXPECT_EQ(formlist_find("d"), nullptr);
    sm_rmformlist();
    EXPECT_EQ(formlist_find("b"), nullptr);
}
} // namespace

namespace {
// Adds a screen of three single fields, numbered 1 to 3, for the tests of saved field data.
class SavedData : public WindowStack {
  protected:
    /* A base screen of three plain fields. */
    void open_plain()
    {
        ScreenBuilder sb(10, 40);
        sb.widget(1, 1, 5, "a");
        sb.widget(2, 1, 5, "b");
        sb.widget(3, 1, 5, "c");
        add("plain", sb);
        ASSERT_EQ(sm_r_form("plain"), 0);
    }
};

TEST_F(SavedData, PlainFieldsRoundTrip)
{
    open_plain();
    sm_putfield(1, "one");
    sm_putfield(2, "two");
    sm_putfield(3, "three");
    char *saved = sm_save_data();
    ASSERT_NE(saved, nullptr);
    uint32_t length = 0;
    // The length is a 32-bit word directly before the address returned. It is copied out with
    // memcpy, so alignment does not matter.
    std::memcpy(&length, saved - 4, 4);
    // Each value is stored with its closing zero, 4 + 4 + 6 = 14 bytes. The length is given
    // because a plain literal would stop at the first zero.
    EXPECT_EQ(std::string(saved, length), std::string("one\0two\0three\0", 14));
    sm_putfield(1, "x");
    sm_putfield(3, "y");
    EXPECT_EQ(sm_rs_data(1, 3, saved), 0);
    char buffer[16];
    sm_getfield(buffer, 3);
    EXPECT_STREQ(buffer, "three");
    // Field numbers run from 1 to 3, so 0 and 4 are refused. Restoring from null is accepted and
    // does nothing, and a save range that ends before it starts gives null.
    EXPECT_EQ(sm_rs_data(0, 3, saved), -1);
    EXPECT_EQ(sm_rs_data(1, 4, saved), -1);
    EXPECT_EQ(sm_rs_data(1, 3, nullptr), 0);
    EXPECT_EQ(sm_sv_data(2, 1), nullptr);
}

TEST_F(SavedData, RestoreStopsAtTheLengthWord)
{
    open_plain();
    sm_putfield(1, "one");
    sm_putfield(2, "two");
    sm_putfield(3, "three");
    char *saved = sm_save_data();
    ASSERT_NE(saved, nullptr);
    /* The length word says the data ends inside the second value. */
    uint32_t shorter = 6;
    std::memcpy(saved - 4, &shorter, 4);
    sm_putfield(1, "x");
    sm_putfield(2, "y");
    sm_putfield(3, "z");
    EXPECT_EQ(sm_rs_data(1, 3, saved), 0);
    char buffer[16];
    sm_getfield(buffer, 1);
    EXPECT_STREQ(buffer, "one");
    sm_getfield(buffer, 2);
    EXPECT_STREQ(buffer, "y");
    sm_getfield(buffer, 3);
    EXPECT_STREQ(buffer, "z");
}

TEST_F(SavedData, TheEleventhSaveFreesTheFirstBuffer)
{
    open_plain();
    char *buffers[11];
    for (char *&b : buffers) {
        b = sm_save_data();
        ASSERT_NE(b, nullptr);
    }
    /* The first slot holds the eleventh buffer now; the first is gone. */
    EXPECT_EQ(sm_sv_free(buffers[9]), 9);
    EXPECT_EQ(sm_sv_free(buffers[9]), -1);
    EXPECT_EQ(sm_sv_free(buffers[10]), 0);
    EXPECT_EQ(sm_sv_free(buffers[1]), 1);
}

TEST_F(SavedData, ArraysKeepTheirOccurrencesAndARangeInsideAnArraySavesNothing)
{
    ScreenBuilder sb(10, 40);
    sb.widget(1, 1, 5, "arr", 3);
    sb.widget(5, 1, 5, "p");
    add("arrays", sb);
    ASSERT_EQ(sm_r_form("arrays"), 0);
    sm_putfield(1, "r1");
    sm_putfield(2, "r2");
    // The three occurrences of "arr" are fields 1 to 3, so "p" is field 4.
    sm_putfield(4, "p");
    char *saved = sm_sv_data(1, 4);
    ASSERT_NE(saved, nullptr);
    uint32_t length = 0;
    std::memcpy(&length, saved - 4, 4);
    ASSERT_GE(length, 2u);
    // An array begins with its number of filled occurrences, high byte first: 0 and 2, as the
    // third is empty. On restore the occurrences past that number are cleared, so "z3" becomes
    // empty.
    EXPECT_EQ(static_cast<unsigned char>(saved[0]), 0);
    EXPECT_EQ(static_cast<unsigned char>(saved[1]), 2);
    sm_putfield(1, "z1");
    sm_putfield(2, "z2");
    sm_putfield(3, "z3");
    ASSERT_EQ(sm_rs_data(1, 4, saved), 0);
    char buffer[16];
    sm_getfield(buffer, 1);
    EXPECT_STREQ(buffer, "r1");
    sm_getfield(buffer, 2);
    EXPECT_STREQ(buffer, "r2");
    sm_getfield(buffer, 3);
    EXPECT_STREQ(buffer, "");
    // The range 2 to 3 starts after the array's first field. The result is a valid buffer of
    // length 0, not null.
    char *inside = sm_sv_data(2, 3);
    ASSERT_NE(inside, nullptr);
    std::memcpy(&length, inside - 4, 4);
    EXPECT_EQ(length, 0u);
}
} // namespace

namespace {
class WindowCount : public WindowStack {
  protected:
    /* A base and windows w1..wn over it. */
    void open_windows(int n)
    {
        add_plain("base");
        ASSERT_EQ(sm_r_form("base"), 0);
        for (int i = 1; i <= n; ++i) {
            std::string name = "w" + std::to_string(i);
            // A deque does not move its strings when it grows. In a vector a short string would
            // move with its text, and an earlier c_str() would dangle.
            names_.push_back(name);
            add_plain(names_.back().c_str());
            ASSERT_EQ(sm_r_window(names_.back().c_str(), i, i), 0);
        }
    }
    std::deque<std::string> names_; /* stable: the form list keeps the texts */
};

TEST_F(WindowCount, IsTheWindowsOverTheBase)
{
    // Checked before the base is opened, since afterwards the count starts at 0.
    EXPECT_EQ(sm_wcount(), -1);
    open_windows(2);
    EXPECT_EQ(sm_wcount(), 2);
}
} // namespace

