/*
 * appprops_test.cpp - the application's properties: compatibility
 * switches, control strings and messages, the environment answers, the
 * session texts, the provider URL and the object under the mouse.
 */
#include <string>

#include "apppropstate.h"
#include "builtin.h"
#include "korv/executive.h"
#include "korv/executive/keys.h"
#include "korv/executive/mouse.h"
#include "korv/foundation/installed.h"
#include "korv/install.h"
#include "korv/foundation/osenv.h"
#include "korv/model.h"
#include "korv/model/extobj.h"
#include "korv/model/inquiry.h"
#include "korv/model/nameindex.h"
#include "props_fixture.h"

namespace {

// Reads and sets the application's properties through the sm_prop_ calls with PR_APPLICATION as
// the object, then checks the answer and, where it can be reached, the state behind it. The ids
// are the numbers those calls take, so a changed value here would address another property. Tests
// steer the answers from below: they put functions in hook cells, install a mouse driver or change
// an environment variable. Several tests are one long sequence in which later expectations rest on
// earlier sets, so their lines cannot be reordered freely.
enum {
    P_TOOLTIP_STYLE = 67,
    P_MESSAGE = 159,
    P_IN_GUI = 160,
    P_MOUSE_FORM_NAME = 162,
    P_MOUSE_FIELD = 163,
    P_MOUSE_FIELD_NAME = 164,
    P_MOUSE_FIELD_OCC = 165,
    P_IN_WEB = 166,
    P_AGENT_TYPE = 167,
    P_QUERYENDSESSION = 168,
    P_ENDSESSION = 169,
    P_HAS_RW = 359,
    P_IN_SERVER = 365,
    P_MENU_IDLE_TIMEOUT = 366,
    P_CURRENT_COMPONENT_SYSTEM = 369,
    P_CONTROL_STRING = 52,
    P_QOR5_NO_MDT_EXPHIDE = 500,
    P_QOR70_SCROLLING_MERGE = 503,
    P_MENU_CLOSE_ON_SELECT = 530,
    P_PROVIDER_URL = 531,
    P_NO_TIME = 534,
};

/* A mouse driver that names the screen and element under the mouse: its
   next report. */
MOUSE_REPORT &next_report()
{
    // One static report is shared by the test, which fills it, and the driver, which is called
    // with nothing but an operation and a data pointer.
    static MOUSE_REPORT r;
    return r;
}

// Acts as the installed driver: it claims to know both screen and element, and hands over a copy
// of the shared report when asked with MD_REPORT. Poll and read answer -1, so in this test the
// report can come from that one operation alone.
int naming_mouse_driver(int operation, void *data)
{
    switch (operation) {
    case MD_CAPABILITIES: return MC_SCREEN | MC_ELEMENT;
    case MD_REPORT: *static_cast<MOUSE_REPORT *>(data) = next_report(); return 0;
    case MD_POLL:
    case MD_READ: return -1;
    default: return 0;
    }
}

class AppPropsTest : public PropsTest {
  protected:
    // Undoes what outlives a test case: the mouse layer's state, the key cells and the environment
    // variable. The base class is torn down last, after the mouse layer has been reset, because a
    // report may still point to the fixture's screen and elements.
    void TearDown() override
    {
        mouse_reset();
        key_cells() = KeyCells{};
        os_setenv("SMPROVIDERURL", nullptr);
        PropsTest::TearDown();
    }
};

// Runs one cycle per switch: off at first, set, looked up in the raw compatibility word, cleared.
// Because every case ends with its word at 0, the next one can compare the whole word with a
// single bit.
TEST_F(AppPropsTest, CompatibilitySwitchesKeepOneBitEach)
{
    struct Case {
        int id;
        int word;
        uint32_t bit;
    } cases[] = {
        {P_QOR5_NO_MDT_EXPHIDE, 1, 0x1},
        {P_MENU_CLOSE_ON_SELECT, 1, 0x4000},
        {P_QOR70_SCROLLING_MERGE, 2, 0x1},
        {P_NO_TIME, 2, 0x2000000},
        {522, 2, 0x4000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, c.id), 0) << c.id;
        // Sets 5 rather than 1 to show that a nonzero value is reduced to the bit: the read that
        // follows answers 1.
        EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, c.id, 5), 0) << c.id;
        EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, c.id), 1) << c.id;
        EXPECT_EQ(app_compat_word(c.word), c.bit) << c.id;
        // The words are numbered 1 and 2, so 3 minus the word picks the other one (3 - 1 = 2, 3 -
        // 2 = 1), which must stay untouched.
        EXPECT_EQ(app_compat_word(3 - c.word), 0u) << c.id;
        EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, c.id, 0), 0) << c.id;
        EXPECT_EQ(app_compat_word(c.word), 0u) << c.id;
    }
    /* both spellings of one switch are the same bit */
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, sm_prop_name_to_id("qor70_disable_new_menu_Style"), 1), 0);
    // The two names differ only in the case of one letter. The switch is set through one and read
    // through the other.
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, sm_prop_name_to_id("qor70_disable_new_menu_style")), 1);
}

TEST_F(AppPropsTest, ControlStringsAndMessagesAreAddressedByElement)
{
    // Element 0 is no key, so the get answers a null pointer and leaves the reason in
    // sm_prop_error(), which has to be read before another property call.
    EXPECT_EQ(sm_prop_get_m_str(PR_APPLICATION, P_CONTROL_STRING, 0), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
    EXPECT_EQ(sm_prop_set_m_str(PR_APPLICATION, P_CONTROL_STRING, 0, "^x"), PR_E_PROP_ITEM);
    const int key = 0x6001;
    // A valid key without a control string answers the empty text, not null; null is kept for
    // failures.
    EXPECT_STREQ(sm_prop_get_m_str(PR_APPLICATION, P_CONTROL_STRING, key), "");
    EXPECT_LT(sm_prop_num_items(PROP_SPACE_API, PR_APPLICATION, 0, P_CONTROL_STRING), key);
    ASSERT_EQ(sm_prop_set_m_str(PR_APPLICATION, P_CONTROL_STRING, key, "^jm_go"), 0);
    EXPECT_EQ(sm_prop_num_items(PROP_SPACE_API, PR_APPLICATION, 0, P_CONTROL_STRING), key)
        << "the items run up to the highest key of the application's table";
    EXPECT_STREQ(sm_prop_get_m_str(PR_APPLICATION, P_CONTROL_STRING, key), "^jm_go");
    // Reads the string back outside the property calls, which proves that the set reached the
    // table the key lookup uses.
    EXPECT_STREQ(sm_getjctrl(key, 1), "^jm_go");
    ASSERT_EQ(sm_prop_set_m_str(PR_APPLICATION, P_CONTROL_STRING, key, ""), 0);
    EXPECT_STREQ(sm_prop_get_m_str(PR_APPLICATION, P_CONTROL_STRING, key), "");

    // A number with no message answers a placeholder made of its class and its index. 0x7ABC is
    // 31420; divided by 4096 it gives 7 with remainder 2748, so the text is "<7-2748>".
    const int unknown = 0x7ABC;
    std::string placeholder = sm_prop_get_m_str(PR_APPLICATION, P_MESSAGE, unknown);
    EXPECT_EQ(placeholder, "<" + std::to_string(unknown / 4096) + "-" + std::to_string(unknown % 4096) + ">");
    ASSERT_EQ(sm_prop_set_m_str(PR_APPLICATION, P_MESSAGE, unknown, "my text"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(PR_APPLICATION, P_MESSAGE, unknown), "my text");
}

// Starts with no hooks and adds them one at a time, so each new answer can be traced to the hook
// just set. The hooks stay in place for the rest of the test.
TEST_F(AppPropsTest, PlainRunAnswersNoServerAndStandalone)
{
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_IN_SERVER), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_AGENT_TYPE), 3);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_IN_GUI), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_HAS_RW), 0);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_IN_GUI, 1), PR_E_NO_SET);
    prop_cells().frame_event_hook = [] { return 1; };
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_IN_SERVER), 7);
    // The frame hook is still set and gave 7, yet the answer becomes 4: the hook answering
    // operation 24 goes before it.
    hook_cells().xa_hook = [](int operation, void *) { return operation == 24 ? 4 : 0; };
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_IN_SERVER), 4);
    // This hook answers 0 to everything, so its mere presence is what turns P_IN_GUI to 1.
    foundation_cells().ws_hook = [](int, int, void *) { return 0; };
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_IN_GUI), 1);
    /* a hook that does not answer the tooltip style: no such property */
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_TOOLTIP_STYLE), PR_E_PROP);
    // Request 519 reads the style: the value goes out through data and the result 1 says it was
    // answered. Request 520 sets it, and the hook accepts only the value 2, so the successful set
    // below shows that the value is passed on.
    foundation_cells().ws_hook = [](int request, int value, void *data) {
        if (request == 519)
            *static_cast<int32_t *>(data) = 64;
        return request == 519 || (request == 520 && value == 2) ? 1 : 0;
    };
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_TOOLTIP_STYLE), 64);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_TOOLTIP_STYLE, 2), 0);
    /* the web layer's flag */
    EXPECT_EQ(web_mode_set(1), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_IN_WEB), 1);
    // With -1 the call answers the current flag and leaves it alone, as the next read shows.
    EXPECT_EQ(web_mode_set(-1), 1);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_IN_WEB), 1);
    /* component systems: only a registered one can be chosen */
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_CURRENT_COMPONENT_SYSTEM), 0);
    static SERVICE_OPS com{};
    ASSERT_EQ(object_system_register(2, &com), 2);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_CURRENT_COMPONENT_SYSTEM, 3), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_CURRENT_COMPONENT_SYSTEM, 1), PR_E_RANGE); /* below the highest, empty */
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_CURRENT_COMPONENT_SYSTEM, 2), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_CURRENT_COMPONENT_SYSTEM), 2);
}

// Setting an empty text stores a null pointer, while a get on an unset text still answers "". The
// state is therefore checked directly beside the property calls.
TEST_F(AppPropsTest, SessionTextsAreKeptAndRefusedWhileEnteringAScreen)
{
    EXPECT_STREQ(sm_prop_get_str(PR_APPLICATION, P_QUERYENDSESSION), "");
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, P_QUERYENDSESSION, "PV_QUERYENDSESSION_ASK"), 0);
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, P_ENDSESSION, "closing"), 0);
    EXPECT_STREQ(sm_prop_get_str(PR_APPLICATION, P_QUERYENDSESSION), "PV_QUERYENDSESSION_ASK");
    EXPECT_STREQ(app_prop_state().end_session, "closing");
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, P_QUERYENDSESSION, ""), 0);
    EXPECT_EQ(app_prop_state().query_end_session, nullptr);
    // While this flag is on, a set is refused with PR_E_NO_SET and the old text stays. It is
    // switched off again before the timeout is set below.
    sm_iset(I_INXFORM, 1);
    EXPECT_EQ(sm_prop_set_str(PR_APPLICATION, P_ENDSESSION, "other"), PR_E_NO_SET);
    EXPECT_STREQ(app_prop_state().end_session, "closing");
    sm_iset(I_INXFORM, 0);

    // The timeout reads -1 until one is set.
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_MENU_IDLE_TIMEOUT), -1);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, P_MENU_IDLE_TIMEOUT, 30), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_MENU_IDLE_TIMEOUT), 30);
}

TEST_F(AppPropsTest, ProviderUrlIsReadFromTheEnvironmentOnce)
{
    ASSERT_EQ(os_setenv("SMPROVIDERURL", "http://first"), 0);
    EXPECT_STREQ(sm_prop_get_str(PR_APPLICATION, P_PROVIDER_URL), "http://first");
    ASSERT_EQ(os_setenv("SMPROVIDERURL", "http://second"), 0);
    EXPECT_STREQ(sm_prop_get_str(PR_APPLICATION, P_PROVIDER_URL), "http://first");
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, P_PROVIDER_URL, "http://set"), 0);
    EXPECT_STREQ(sm_prop_get_str(PR_APPLICATION, P_PROVIDER_URL), "http://set");
}

// Checks three stages: no mouse at all, a driver installed but no report taken, and a report
// naming an element. The first two must answer 0 or empty texts, not an error.
TEST_F(AppPropsTest, MouseRowsAnswerTheElementUnderTheMouse)
{
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_MOUSE_FIELD), 0);
    EXPECT_STREQ(sm_prop_get_str(PR_APPLICATION, P_MOUSE_FIELD_NAME), "");
    EXPECT_STREQ(sm_prop_get_str(PR_APPLICATION, P_MOUSE_FORM_NAME), "");
    // This unnamed widget is the screen's first field, so the three occurrences of "under" become
    // fields 2 to 4. The last one, elements[2], is then field 4 and occurrence 3, two numbers that
    // cannot be confused.
    builder->widget(1, 0, 4);
    WIDGET_REC *w = builder->widget(3, 0, 4, "under", 3);
    SCREEN_REC *s = builder->screen(); /* named "main.scr" */
    mouse_reset();
    FNC_ENTRY row{};
    row.name = const_cast<char *>("PI"); /* the driver the mouse layer selects by default */
    row.func = reinterpret_cast<sm_func_t>(&naming_mouse_driver);
    int n = 1;
    sm_install(LIST_MOUSE, &row, &n);
    ASSERT_EQ(sm_mouse_init(), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_MOUSE_FIELD), 0) << "no report taken yet";
    next_report() = MOUSE_REPORT{};
    next_report().buttons[0] = 1;
    next_report().screen = s;
    next_report().element = &w->elements[2];
    // Translating the MOUS key makes the mouse layer fetch the driver's report. Filling the report
    // alone would change nothing, so it must be complete before this call.
    mouse_key_hook(MH_TRANSLATE, MOUS);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_MOUSE_FIELD), 4);
    EXPECT_STREQ(sm_prop_get_str(PR_APPLICATION, P_MOUSE_FIELD_NAME), "under");
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, P_MOUSE_FIELD_OCC), 3);
    EXPECT_STREQ(sm_prop_get_str(PR_APPLICATION, P_MOUSE_FORM_NAME), "main.scr");
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_MOUSE_FIELD, 2), PR_E_NO_SET);
}

} // namespace
