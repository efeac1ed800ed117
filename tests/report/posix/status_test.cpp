/* The status window of a run and the keys a user types while output is
   written: a device of the text driver writing into a file, the status
   screen from the form list, keys pushed back as if typed. */
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../rw_fixture.h"
#include "installint.h"
#include "korv/executive/keycodes.h"
#include "korv/foundation/hookcells.h"
#include "korv/foundation/installed.h"
#include "korv/model.h"
#include "korv/model/datacells.h"
#include "korv/qpl/qplcallsvc.h"
#include "korv/qpl/qplinstall.h"
#include "korv/model/modelstate.h"
#include "korv/model/screenstack.h"
#include "korv/report/report.h"
#include "model_cells.h"
#include "rwdef.h"
#include "rwdevice.h"
#include "rwdriver.h"
#include "rwexec.h"
#include "rwmsg.h"
#include "runtext.h"
#include "saved.h"
#include "screen_builder.h"
#include "scripted_driver.h"
#include "korv/foundation/timer.h"
#include "korv/qpl/modelcells.h"
#include "korv/winstack/reset.h"

/* Of the key input; its header's names clash with the message layer's. */
extern "C" int sm_ungetkey(int key);
extern "C" int sm_getkey(void);
extern "C" int sm_keyoption(int key, int kind, int value);
extern "C" int sm_input(int mode);
extern "C" int sm_putjctrl(int key, const char *string, int which);
void exec_ctrl_reset(const char *list);
int qpl_screen_module_set(const char *text);
void keys_install();
void timer_functions_set();
void keys_reset();

namespace {

enum { IMAGE_SIZE = 65520, KEY_XLATE = 2, IN_AUTO = 0 };

class RwStatus : public RwTest {
  protected:
    void SetUp() override
    {
        RwTest::SetUp();
        model_reset();
        model_foundation_cells_fill();
        keys_install();
        /* What start-up fills: an install of timers reaches key input. */
        install_cells().timer_table_rebuild = timer_functions_set;
        model_scan_cells_fill();
        data_cells().ref_parse = calc_reference_eval;
        sm_rw_drivers_register();
        sm_rw_batch_set(0);
        char templ[] = "/tmp/rwstatXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        add("under", ScreenBuilder(10, 40).screen());
        ScreenBuilder status(7, 50);
        status.widget(2, 10, 36, "driver");
        status.widget(3, 10, 36, "output");
        status.widget(4, 10, 6, "page");
        add("rptvuest", status.screen());
        ASSERT_EQ(sm_r_window("under", 0, 0), 0);
        under = model().current_screen;
    }
    void TearDown() override
    {
        sm_rw_run_options_free(&o);
        while (model().current_screen)
            if (window_close_opt(1) != 0)
                break;
        data_cells().ref_parse = nullptr;
        model_reset();
        keys_reset();
        install_reset();
        timer_reset();
        sm_rw_batch_set(1);
        (void)!std::system(("rm -rf '" + dir + "'").c_str());
        RwTest::TearDown();
    }
    void add(const char *name, SCREEN_REC *screen)
    {
        std::vector<unsigned char> bytes = screen_file_bytes(screen);
        ASSERT_FALSE(bytes.empty());
        auto &image = images[name];
        image.assign(IMAGE_SIZE, 0);
        std::memcpy(image.data(), bytes.data(), bytes.size());
        ASSERT_EQ(formlist_add(name, image.data(), IMAGE_SIZE), 0);
    }
    RW_HANDLE open(const std::string &options = "")
    {
        std::string text = "rep driver=text output=" + dir + "/out.txt " + options;
        EXPECT_EQ(sm_rw_run_text_read(text.c_str(), 0, &o, 0), 0) << text;
        return sm_rw_device_open(0, &o);
    }
    /* The status window's field, read while it is put back for a moment. */
    static std::string field(RW_DEVICE *d, const char *name)
    {
        sm_rw_screen_push(static_cast<SCREEN_REC *>(d->status_screen));
        std::string value = sm_n_fptr(name) ? sm_n_fptr(name) : "(none)";
        sm_rw_screen_pop();
        return value;
    }
    std::map<std::string, std::vector<char>> images;
    std::string dir;
    RW_RUN_OPTIONS o{};
    SCREEN_REC *under = nullptr;
    ScriptedDriver driver; /* keys typed and the clock the key wait runs on */
};

TEST_F(RwStatus, WindowShowsTheDeviceAndItsPageAside)
{
    RW_HANDLE h = open();
    ASSERT_NE(h, 0);
    RW_DEVICE *d = sm_rw_device(h);
    int windows = sm_wcount();
    EXPECT_EQ(sm_rw_status_poll(h, "Text"), 0);
    ASSERT_NE(d->status_screen, nullptr);
    /* aside: the run's screen stays current and the stack as it was */
    EXPECT_EQ(model().current_screen, under);
    EXPECT_EQ(sm_wcount(), windows);
    EXPECT_EQ(field(d, "driver"), "Text");
    EXPECT_EQ(field(d, "output"), dir + "/out.txt");
    EXPECT_EQ(field(d, "page"), "1");
    /* later polls of the page only count down; a page end shows the next */
    d->pages = 1;
    EXPECT_EQ(sm_rw_status_poll(h, "Text"), 0);
    EXPECT_EQ(field(d, "page"), "1");
    d->status_countdown = 0;
    EXPECT_EQ(sm_rw_status_poll(h, "Text"), 0);
    EXPECT_EQ(field(d, "page"), "2");
    EXPECT_EQ(sm_rw_status(), 0);
    /* closing the device closes its window */
    sm_rw_device_close(h);
    EXPECT_EQ(model().current_screen, under);
    EXPECT_EQ(sm_wcount(), windows);
    EXPECT_EQ(under->above, nullptr);
}

TEST_F(RwStatus, KeysTypedDuringTheRun)
{
    struct Case {
        int key;
        int cancelled;
    } cases[] = {{EXIT, 1}, {CLWIN, 1}, {'x', 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        sm_rw_messages_reset();
        RW_HANDLE h = open("overwrite");
        ASSERT_NE(h, 0);
        RW_DEVICE *d = sm_rw_device(h);
        ASSERT_EQ(sm_rw_status_poll(h, "Text"), 0);
        ASSERT_NE(d->status_screen, nullptr);
        d->status_countdown = 0;
        sm_ungetkey(c.key);
        EXPECT_EQ(sm_rw_status_poll(h, "Text"), c.cancelled);
        EXPECT_EQ(model().current_screen, under);
        EXPECT_EQ(d->status_screen == nullptr, c.cancelled == 1);
        /* a cancel ends the current Report without a message */
        EXPECT_EQ(sm_rw_status(), c.cancelled ? RW_ST_END_REPORT : 0);
        EXPECT_TRUE(shown().empty()) << shown().front();
        /* a closed window stays closed for the rest of the run */
        d->status_countdown = 0;
        EXPECT_EQ(sm_rw_status_poll(h, "Text"), 0);
        EXPECT_EQ(d->status_screen == nullptr, c.cancelled == 1);
        EXPECT_EQ(model().current_screen, under);
        sm_rw_device_close(h);
        EXPECT_EQ(model().current_screen, under);
        EXPECT_EQ(under->above, nullptr);
        sm_rw_run_options_free(&o);
        o = RW_RUN_OPTIONS{};
    }
}

TEST_F(RwStatus, NoWindowInBatchOrWithNocancel)
{
    sm_rw_batch_set(1);
    RW_HANDLE h = open();
    EXPECT_EQ(sm_rw_status_poll(h, "Text"), 0);
    EXPECT_EQ(sm_rw_device(h)->status_screen, nullptr);
    sm_rw_device_close(h);
    sm_rw_batch_set(0);
    sm_rw_run_options_free(&o);
    o = RW_RUN_OPTIONS{};

    h = open("nocancel overwrite");
    sm_ungetkey(EXIT);
    EXPECT_EQ(sm_rw_status_poll(h, "Text"), 0);
    EXPECT_EQ(sm_rw_device(h)->status_screen, nullptr);
    EXPECT_EQ(model().current_screen, under);
    sm_rw_device_close(h);
    EXPECT_EQ(sm_getkey(), EXIT); /* the key was left for the application */
}

TEST_F(RwStatus, CheckWithoutAKeyReadsNothing)
{
    EXPECT_EQ(sm_rw_check_cancel(5), 0);
    EXPECT_EQ(model().current_screen, under);
}

TEST_F(RwStatus, CheckRestoresTheTimerList)
{
    FNC_ENTRY row{};
    char name[] = "app_timer";
    row.name = name;
    row.func = reinterpret_cast<sm_func_t>(+[](int) { return 0; });
    row.interval = 7;
    int count = 1;
    sm_install(LIST_TIMER, &row, &count);
    sm_keyoption(EXIT, KEY_XLATE, XMIT);
    sm_ungetkey(XMIT);
    EXPECT_EQ(sm_rw_check_cancel(5), XMIT);
    EXPECT_EQ(sm_keyoption(EXIT, KEY_XLATE, EXIT), XMIT);
    FNC_ENTRY *rows = install_list(LIST_TIMER, &count);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(rows[0].name, "app_timer");
    EXPECT_EQ(rows[0].interval, 7);
}

/* A key bound to a procedure that waits for a key of its own: the run's
   cancel timer must not answer that wait; once the procedure has its key
   and returns, the timer ends the check. */
TEST_F(RwStatus, CheckWaitsForAProcedureAKeyStarted)
{
    static int read_by_procedure = 0;
    read_by_procedure = 0;
    static char read_name[] = "read_key()";
    static char start_name[] = "start_ask";
    /* the key's control function starts the procedure, which calls a
       function that waits for a key */
    FNC_ENTRY rows[] = {
        {read_name, reinterpret_cast<sm_func_t>(+[]() { return read_by_procedure = sm_input(IN_AUTO); }), 0, 0x08, 0,
         0},
        {start_name, reinterpret_cast<sm_func_t>(+[](char *) {
             QPL_VALUE v{};
             int rc = qpl_call_for_result("ask", &v);
             calc_value_free(&v);
             return rc;
         }),
         0, 0, 0, 0},
    };
    int count = 2;
    sm_install(LIST_PROTO, rows, &count);
    ASSERT_EQ(qpl_screen_module_set("proc ask()\nvars k\nk = read_key()\nreturn 0\n"), 0);
    ASSERT_EQ(sm_putjctrl(PF(1), "^start_ask", 1), 0);
    sm_ungetkey(PF(1));
    driver.raw_at(50, XMIT);
    EXPECT_EQ(sm_rw_check_cancel(5), APP(20));
    EXPECT_EQ(read_by_procedure, XMIT);
    EXPECT_EQ(qpl_call_depth(), 0);
    EXPECT_EQ(model().current_screen, under);
    qpl_screen_module_set(nullptr);
    exec_ctrl_reset(nullptr);
}

TEST_F(RwStatus, PushAndPopKeepTheStackLinked)
{
    ASSERT_EQ(sm_r_window("rptvuest", 0, 0), 0);
    SCREEN_REC *top = model().current_screen;
    EXPECT_EQ(sm_rw_screen_pop(), top);
    EXPECT_EQ(model().current_screen, under);
    EXPECT_EQ(under->above, nullptr);
    EXPECT_EQ(window_state().display_top, under);
    EXPECT_EQ(sm_rw_screen_pop(), under);
    EXPECT_EQ(model().current_screen, nullptr);
    EXPECT_EQ(window_state().stack_base, nullptr);
    EXPECT_EQ(sm_wcount(), -1);
    sm_rw_screen_push(under);
    EXPECT_EQ(window_state().stack_base, under);
    sm_rw_screen_push(top);
    EXPECT_EQ(under->above, top);
    EXPECT_EQ(top->below, under);
    EXPECT_EQ(sm_wcount(), 1);
    EXPECT_EQ(model().current_screen, top);
}

} // namespace
