#include <fstream>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "exit_trap.h"
#include "file_fixtures.h"
#include "installint.h"
#include "korv/foundation/appfuncs.h"
#include "korv/foundation/fcells.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/installed.h"
#include "korv/foundation/keyfile.h"
#include "korv/foundation/options.h"
#include "korv/foundation/settings.h"
#include "korv/foundation/startup.h"
#include "korv/foundation/termout.h"
#include "korv/library.h"
#include "korv/messages.h"
#include "korv/scroll.h"
#include "korv/foundation/messages.h"
#include "msgstate.h"
#include "objpath.h"
#include "setupcodes.h"
#include "setupint.h"
#include "startstate.h"
#include "korv/foundation/video.h"
#include "volib.h"

namespace {

// The callbacks are plain function pointers and cannot capture, so they reach the record through
// this function. SetUp empties it, and some tests empty it again to look at a second start or
// reset alone.
std::vector<std::string> &trail()
{
    static std::vector<std::string> t;
    return t;
}
void rec(const std::string &s) { trail().push_back(s); }

// Notes a device request as "dev op/value", so "dev 7/10" is request 7 with value 10, and answers
// 0 so that the caller carries on.
int device_rec(int op, int value, void *)
{
    rec("dev " + std::to_string(op) + "/" + std::to_string(value));
    return 0;
}

// What current_screen_present reports. A close request through appmgr_hook lowers it, so a test
// that sets 1 expects a single "appmgr 16" in the trail.
int screens_open;
std::string quiet_seen;

// The row with a null name ends the list, so "dm_init qdb" is expected once.
const ENGINE_LIST_ROW engines[] = {{"qdb", nullptr, 0, nullptr}, {nullptr, nullptr, 0, nullptr}};

// Fills the cells with recorders that report success. A test that needs another answer replaces a
// single cell after this call, as the failing dm_init and the scroll test do.
void fill_cells()
{
    StartupCells &c = startup_cells();
    c.platform_setup = [](int *, char ***) { rec("platform"); };
    c.dm_dbi_init = [] { rec("dm_dbi_init"); return 0; };
    c.engine_list = [] { rec("engine list"); return engines; };
    c.dm_init = [](const char *name, dm_driver_fn, int, const char *) { rec(std::string("dm_init ") + name); return 0; };
    c.menu_dispatcher_init = [] { rec("menus"); };
    c.menu_script_load = [](int, const char *name) { rec(std::string("menu load ") + name); return 0; };
    c.menu_script_unload = [](int, const char *) { rec("menu unload"); return 0; };
    c.mouse_init = [] { rec("mouse init"); };
    c.report_writer_start = [] { rec("report writer"); };
    // Records more than the call: a non-zero LIST_PROTO count shows that the application's
    // functions were installed before this step. The expected line "ldb after app functions" thus
    // fails if the two stages change places.
    c.ldb_init = [] {
        int functions = 0;
        install_list(LIST_PROTO, &functions);
        rec(functions ? "ldb after app functions" : "ldb");
        return 0;
    };
    c.dm_dbi_init_2 = [] { rec("dm_dbi_init_2"); return 0; };
    c.dm_dbi6_init = [] { rec("tm"); return 0; };
    c.load_init_qpl = [] { rec("init qpl"); return 0; };
    c.jtop = [](const char *screen) { rec(std::string("jtop ") + screen); return 0; };
    c.control_strings_load = [] { rec("control strings"); };
    c.chart_end_register = [] { rec("chart end"); };
    c.display_buffers_alloc = [] { rec("line buffers"); };
    c.display_start = [] { rec("display start"); };
    c.display_clear = [] { rec("clear"); };
    c.modes_toggle = [] { rec("modes"); };
    c.mouse_control = [](int a, int) { rec("mouse " + std::to_string(a)); return 0; };
    c.current_screen_present = [] { return screens_open; };
    c.appmgr_hook = [](int r) {
        rec("appmgr " + std::to_string(r));
        if (r == APPMGR_CLOSE_SCREEN)
            --screens_open;
        return 0;
    };
    c.service_callback = [](int r) { rec("service " + std::to_string(r)); return 0; };
    c.display_stop = [] { rec("display stop"); };
    c.output_attribute_reset = [] { rec("attribute"); };
    c.chart_hook = [](int r) { rec("chart " + std::to_string(r)); return 0; };
    c.memory_scroll = [](void *, int op) { rec("mbscroll " + std::to_string(op)); return 0; };
    hook_cells().report_writer_hook = [](int op, int, void *) { rec("rw " + std::to_string(op)); return 0; };
}

class Startup : public ::testing::Test {
  protected:
    ScratchDir dir;
    void SetUp() override
    {
        // Values from the developer's shell would change which files the start finds. The optional
        // keeps "not set" apart from "set but empty", so TearDown can restore either exactly.
        for (const char *v : {"SMMSGS", "SMSMMSGS", "SMDMMSGS", "SMVIDEO", "SMKEY", "SMVARS", "SMSETUP", "SMBASE",
                              "SMPATH", "SMTERM", "TERM", "SMFLIBS", "SMUNITS"}) {
            const char *old = std::getenv(v);
            saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
            unsetenv(v);
        }
        // Both directories point at the fresh scratch directory, so a library or setup file is
        // found there only if the test has made it.
        setenv("SMBASE", dir.path.string().c_str(), 1);
        setenv("SMPATH", dir.path.string().c_str(), 1);
        trail().clear();
        screens_open = 0;
        quiet_seen.clear();
        err_print_hook_set([](const char *text, int) {
            quiet_seen += text;
            return 0;
        });
        // A start without a driver is fatal, so each test gets one here; NoDeviceDriverIsFatal
        // takes it away again.
        term_out_state().driver = device_rec;
        /* A fatal error that a test does not expect is shown. */
        fatal_message_hook_set([](const char *text, const char *name) {
            std::fprintf(stderr, "fatal: %s [%s]\n", text ? text : "-", name ? name : "-");
        });
    }
    void TearDown() override
    {
        // Libraries are closed before volib_reset and the other resets drop the state around them.
        // The cells are emptied last, so the calls above still see the callbacks the test
        // installed.
        sm_l_close_all();
        for (auto &[name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        startup_reset();
        err_print_hook_set(nullptr);
        setup_reset();
        settings_reset();
        messages_reset();
        message_state_reset();
        video_reset();
        key_lists_free();
        volib_reset();
        object_search_reset();
        install_reset();
        app_functions_reset();
        options_reset();
        term_out_state() = TermOutState{};
        foundation_cells() = FoundationCells{};
        hook_cells() = HookCells{};
    }
    // Names the message, video and key files directly, which is enough for a start without any
    // setup file.
    void terminal_files()
    {
        setenv("SMMSGS", KORV_MSGFILE, 1);
        setenv("SMVIDEO", KORV_TESTDATA "/video_plain.vid", 1);
        setenv("SMKEY", KORV_TESTDATA "/keys_two.key", 1);
    }
    // Creates an empty library under the name the start looks for; opening with VOM_CREATE and
    // closing leaves the file behind. ASSERT_NE returns from this helper only, so a failure here
    // is recorded but the calling test continues.
    void system_library()
    {
        LIB_ERROR e;
        QLIB *lib = volib_open((dir / "korrun4.lib").c_str(), VOM_WRITE | VOM_CREATE, &e);
        ASSERT_NE(lib, nullptr);
        volib_close(lib);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The part of the trail between "menus" and "control strings". A full run and a run that fails on
// the system library share it.
std::vector<std::string> runtime_start_steps()
{
    return {"dev 6/0", "chart end", "appmgr 13", "line buffers", "dev 0/0", "dev 7/0", "display start", "clear", "modes",
            "mouse 0"};
}

std::vector<std::string> reset_steps()
{
    std::vector<std::string> v = {"rw 20", "appmgr 16", "menu unload", "service 8", "mouse 1", "display stop",
                                  "clear"};
    // These two steps appear only if the loaded video has a VIDEO_CAP_FINAL entry. The list must
    // therefore be built after the run, while that video is still in memory; built before it, the
    // entry would not be seen.
    if (video_entry_size(VIDEO_CAP_FINAL)) {
        v.push_back("dev 7/29");
        v.push_back("dev 7/30");
    }
    for (const char *s : {"dev 7/10", "attribute", "dev 7/1", "dev 9/0", "dev 1/0", "dev 3/0", "chart 0",
                          "mbscroll -1"})
        v.push_back(s);
    return v;
}

void append(std::vector<std::string> &to, const std::vector<std::string> &from)
{
    to.insert(to.end(), from.begin(), from.end());
}

TEST_F(Startup, StagesRunInOrder)
{
    terminal_files();
    system_library();
    fill_cells();
    screens_open = 1;
    char prog[] = "korv";
    char *argv[] = {prog, nullptr};
    EXPECT_EQ(app_main(1, argv), START_OK);
    std::vector<std::string> want = {"platform", "dm_dbi_init", "engine list", "menus"};
    append(want, runtime_start_steps());
    // The engine list is asked for twice: once before the menus, and again just before the engines
    // are initialised from it.
    append(want, {"control strings", "menu load smsysmen", "mouse init", "engine list",
                  "dm_init qdb", "report writer", "ldb after app functions", "dm_dbi_init_2", "tm",
                  "init qpl", "jtop start_screen"});
    append(want, reset_steps());
    EXPECT_EQ(trail(), want);
    EXPECT_TRUE(start_flags() & START_DM_PRESENT);
    EXPECT_TRUE(sm_msg_hastype(8));
    // app_main closes the runtime down itself before it returns, so no reset is needed here.
    EXPECT_FALSE(runtime_is_started());
}

/* The names of the open libraries. */
std::vector<std::string> open_library_names()
{
    std::vector<std::string> names;
    QLITER *it = volib_iter_new();
    // A null iterator ends the loop at once. Libraries without a name are skipped, because a
    // std::string cannot be made from a null pointer.
    while (QLIB *lib = it ? volib_iter_next(it) : nullptr)
        if (lib->name)
            names.push_back(lib->name);
    if (it)
        volib_iter_free(it);
    return names;
}

TEST_F(Startup, SetupLibrariesOpenAndAMissingOneIsReported)
{
    terminal_files();
    system_library();
    LIB_ERROR e;
    QLIB *app = volib_open((dir / "app.lib").c_str(), VOM_WRITE | VOM_CREATE, &e);
    ASSERT_NE(app, nullptr);
    volib_close(app);
    // The list is split at semicolons and the blanks around a name are dropped: the first entry
    // must open as exactly "app.lib". The second has no file, and the start has to go on past it.
    setenv("SMFLIBS", " app.lib ; missing.lib ", 1);
    sm_jinitcrt("");
    std::vector<std::string> open = open_library_names();
    EXPECT_NE(std::find(open.begin(), open.end(), "app.lib"), open.end());
    EXPECT_EQ(std::find(open.begin(), open.end(), "missing.lib"), open.end());
    EXPECT_NE(quiet_seen.find("missing.lib"), std::string::npos) << quiet_seen;
    /* The failed open is kept as the setup status, which is not fatal. */
    EXPECT_LT(startup_state().setup_status, -2);
    sm_jresetcrt();
}

TEST_F(Startup, UnitsGoToThePlatformAndAnUnresolvedPathIsUnset)
{
    terminal_files();
    system_library();
    setenv("SMUNITS", "cm", 1);
    setenv("SMPATH", "(noterm)/nowhere", 1);
    // For WSR_LIBRARY_OPEN the data pointer carries the units as a string, here the "cm" from
    // SMUNITS. Other requests may pass something else, so the cast is made for this one only.
    foundation_cells().ws_hook = [](int request, int, void *data) {
        if (request == WSR_LIBRARY_OPEN)
            rec(std::string("units ") + static_cast<const char *>(data));
        return 0;
    };
    sm_jinitcrt("");
    EXPECT_NE(std::find(trail().begin(), trail().end(), "units cm"), trail().end());
    EXPECT_EQ(soption_get(SO_PATH), nullptr);
    sm_jresetcrt();
    foundation_cells().ws_hook = nullptr;
}

TEST_F(Startup, MissingSystemLibraryClosesDownWithStatus2)
{
    terminal_files();
    fill_cells();
    char prog[] = "korv";
    char *argv[] = {prog, nullptr};
    // No ExitTrap is needed: app_main reports this failure by its return value. The runtime was
    // already up, so the whole close-down follows directly after "control strings", and the menu
    // script is never loaded.
    EXPECT_EQ(app_main(1, argv), START_FAILED);
    EXPECT_NE(quiet_seen.find("korrun4.lib"), std::string::npos) << quiet_seen;
    std::vector<std::string> want = {"platform", "dm_dbi_init", "engine list", "menus"};
    append(want, runtime_start_steps());
    append(want, {"control strings"});
    append(want, reset_steps());
    /* No screen was open: the application manager is not asked. */
    want.erase(std::find(want.begin(), want.end(), "appmgr 16"));
    EXPECT_EQ(trail(), want);
}

TEST_F(Startup, FailedEngineStopsTheRun)
{
    terminal_files();
    system_library();
    fill_cells();
    // Replaces the successful recorder. The non-zero answer must stop the stages that follow, such
    // as the report writer and the first screen, while the device is still closed with "dev 1/0".
    startup_cells().dm_init = [](const char *, dm_driver_fn, int, const char *) {
        rec("dm_init");
        return static_cast<int>(SM_NOFILE);
    };
    char prog[] = "korv";
    char *argv[] = {prog, nullptr};
    EXPECT_EQ(app_main(1, argv), START_FAILED);
    auto &t = trail();
    EXPECT_EQ(std::count(t.begin(), t.end(), "dm_init"), 1);
    EXPECT_EQ(std::find(t.begin(), t.end(), "report writer"), t.end());
    EXPECT_EQ(std::find(t.begin(), t.end(), "jtop start_screen"), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "dev 1/0"), t.end());
}

// At namespace scope so that hooks without captures can write to them. They keep their values from
// test to test, so they mean something only after the hook has run.
std::string fatal_text, fatal_name;

TEST_F(Startup, NoMessageFileIsFatalNamingTheVariable)
{
    fatal_message_hook_set([](const char *text, const char *name) {
        fatal_text = text ? text : "";
        fatal_name = name ? name : "";
    });
    // The trap has to exist before the start is called; otherwise the exit would end the whole
    // test program instead of reaching the catch below.
    ExitTrap trap;
    try {
        sm_jinitcrt("");
        FAIL() << "no exit";
    } catch (const ExitCalled &e) {
        EXPECT_EQ(e.status, START_FAILED);
    }
    /* No setup file anywhere: the setup file's failure is what is named. */
    EXPECT_EQ(fatal_text, "SMVARS: Environment variable missing");
    EXPECT_EQ(fatal_name, "SMVARS");
}

TEST_F(Startup, UnreadableMessageFileIsFatalNamingTheFile)
{
    setenv("SMMSGS", (dir / "absent.bin").c_str(), 1);
    fatal_message_hook_set([](const char *text, const char *name) {
        fatal_text = text ? text : "";
        fatal_name = name ? name : "";
    });
    ExitTrap trap;
    EXPECT_THROW(sm_jinitcrt(""), ExitCalled);
    // With SMMSGS set but its file absent, the path is reported and not the variable, unlike the
    // case where nothing is set.
    EXPECT_EQ(fatal_name, dir / "absent.bin");
}

/* A video or key file that is not there is named, not taken for a missing
   variable; one that is there but damaged is a bad format. */
void expect_terminal_file_fatal(const char *variable, const std::string &file, const char *text)
{
    setenv("SMMSGS", KORV_MSGFILE, 1);
    setenv("SMVIDEO", KORV_TESTDATA "/video_plain.vid", 1);
    setenv("SMKEY", KORV_TESTDATA "/keys_two.key", 1);
    // Overwrites one of the good settings made above, so the file under test is the only one that
    // can fail.
    setenv(variable, file.c_str(), 1);
    fatal_message_hook_set([](const char *t, const char *name) {
        fatal_text = t ? t : "";
        fatal_name = name ? name : "";
    });
    ExitTrap trap;
    EXPECT_THROW(sm_jinitcrt(""), ExitCalled);
    EXPECT_EQ(fatal_name, file);
    // Looks for the wording and the path separately, so the check does not depend on how the
    // message joins them.
    EXPECT_NE(fatal_text.find(text), std::string::npos) << fatal_text;
    EXPECT_NE(fatal_text.find(file), std::string::npos) << fatal_text;
}

TEST_F(Startup, MissingVideoFileIsNamed)
{
    expect_terminal_file_fatal("SMVIDEO", dir / "absent.vid", "Cannot find file");
}

TEST_F(Startup, MissingKeyFileIsNamed)
{
    expect_terminal_file_fatal("SMKEY", dir / "absent.key", "Cannot find file");
}

TEST_F(Startup, DamagedVideoFileIsABadFormat)
{
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the start reads it.
    std::ofstream(dir / "bad.vid") << "not a video file";
    expect_terminal_file_fatal("SMVIDEO", dir / "bad.vid", "Bad file format");
}

TEST_F(Startup, NoDeviceDriverIsFatal)
{
    // SMMSGS is not set here either. That the text is about the driver shows that the driver is
    // checked before the message file.
    term_out_state().driver = nullptr;
    fatal_message_hook_set([](const char *text, const char *) { fatal_text = text ? text : ""; });
    ExitTrap trap;
    EXPECT_THROW(sm_jinitcrt(""), ExitCalled);
    EXPECT_EQ(fatal_text, "Neither PI nor character initialization was performed in qmain/qxmain");
}

TEST_F(Startup, SecondResetOnlyClosesTheDriver)
{
    terminal_files();
    fill_cells();
    sm_jinitcrt("");
    sm_jresetcrt();
    trail().clear();
    // The runtime is already down, so the display, menu and application manager steps are skipped,
    // but the report writer is told and the device closed once more.
    sm_jresetcrt();
    EXPECT_EQ(trail(), (std::vector<std::string>{"rw 20", "dev 1/0"}));
}

TEST_F(Startup, SecondStartDoesNotReadTheSetupAgain)
{
    terminal_files();
    fill_cells();
    sm_jinitcrt("");
    sm_jresetcrt();
    trail().clear();
    /* The files are gone: a second read would be fatal. */
    setenv("SMMSGS", (dir / "absent.bin").c_str(), 1);
    sm_jinitcrt("");
    auto &t = trail();
    // The line buffers belong to the first start and are not allocated again, whereas the device
    // is opened anew on each start.
    EXPECT_EQ(std::count(t.begin(), t.end(), "line buffers"), 0);
    EXPECT_EQ(std::count(t.begin(), t.end(), "dev 0/0"), 1);
    EXPECT_TRUE(runtime_is_started());
}


TEST_F(Startup, EveryScrollFunctionToldOnceAfterTheSlotsAndMemoryMethod)
{
    terminal_files();
    fill_cells();
    static std::vector<std::string> order;
    order.clear();
    // Builds an installable entry from a scroll method. The function pointer is stored under the
    // general type sm_func_t and has to be cast back to scroll_method_t before it is called.
    auto mk = [](const char *name, scroll_method_t fn) {
        return FNC_ENTRY{const_cast<char *>(name), reinterpret_cast<sm_func_t>(fn), 0, 0, 0, 0};
    };
    /* Each answers 1 to its start (0 would disable it) and notes close-down. */
    FNC_ENTRY slot = mk("dflt", [](SCROLL_REQ *r, int op) {
        if (op == SCROLL_CLOSE_DOWN)
            order.push_back(std::string("slot102") + (r ? "" : " none"));
        return 1;
    });
    FNC_ENTRY list[2] = {mk("one", [](SCROLL_REQ *, int op) {
                             if (op == SCROLL_CLOSE_DOWN)
                                 order.push_back("list one");
                             return 1;
                         }),
                         mk("two", [](SCROLL_REQ *, int op) {
                             if (op == SCROLL_CLOSE_DOWN)
                                 order.push_back("list two");
                             return 1;
                         })};
    int count = 1;
    sm_install(SLOT_DEFAULT_SCROLL, &slot, &count);
    count = 2;
    sm_install(LIST_SCROLL, list, &count);
    startup_cells().memory_scroll = [](void *, int op) {
        if (op == SCROLL_CLOSE_DOWN)
            order.push_back("memory");
        return 0;
    };
    sm_jinitcrt("");
    // The second reset must not tell the methods again: the expected list holds each name once,
    // with the default slot first, then the memory method, then the installed list in its own
    // order.
    sm_jresetcrt();
    sm_jresetcrt();
    EXPECT_EQ(order, (std::vector<std::string>{"slot102 none", "memory", "list one", "list two"}));
}

TEST_F(Startup, StartErrorTexts)
{
    struct Case {
        int code;
        const char *name;
        const char *want; /* null: no text */
    } cases[] = {
        {START_ERR_ENV, "SMKEY", "SMKEY: Environment variable missing"},
        {START_ERR_SECTION, "vt100", "section 'vt' not found"},
        {START_ERR_NOFILE, "a.bin", nullptr},
        {START_ERR_READ, "a.bin", nullptr},
        {START_ERR_FORMAT, "a.vid", "a.vid: Bad file format"},
        {START_ERR_MEMORY, "SMPATH", "Insufficient memory"},
        {START_ERR_NO_LIBRARY, "x.lib", "x.lib: Cannot find library"},
        {0, "x", nullptr},
        {-11, "x", nullptr},
    };
    // A null result means there is no built-in wording for the code. For START_ERR_NOFILE this
    // holds only until a message is loaded, after which that message is used with the name in
    // brackets.
    for (const Case &c : cases) {
        const char *got = start_error_text(c.code, c.name);
        if (c.want)
            EXPECT_STREQ(got, c.want) << c.code;
        else
            EXPECT_EQ(got, nullptr) << c.code;
    }
    /* A loaded message takes the place of the built-in text. */
    sm_msg_set(SM_NOFILE, "Cannot open file");
    EXPECT_STREQ(start_error_text(START_ERR_NOFILE, "a.bin"), "Cannot open file (a.bin)");
}

TEST_F(Startup, ReportWithoutTextGivesTheSystemError)
{
    // With no fatal hook the text goes to the print hook, which collects it in quiet_seen.
    fatal_message_hook_set(nullptr);
    // Set directly before the call, because START_ERR_NOFILE has no text of its own and the report
    // then falls back on errno. fatal_report returns to its caller, so no trap is needed.
    errno = ENOENT;
    fatal_report(START_ERR_NOFILE, "a.bin");
    EXPECT_EQ(quiet_seen, "a.bin: No such file or directory");
}

} // namespace
