/*
 * qpl_fixture.h - the calculator fixture with the QPL core: a screen whose
 * module is compiled from a text, the messages of the system message file,
 * and every quiet message recorded.
 */
#ifndef KORV_TEST_QPL_FIXTURE_H
#define KORV_TEST_QPL_FIXTURE_H

#include <string>
#include <vector>

#include "calc_fixture.h"
#include "korv/emsg.h"
#include "korv/qpl.h"
#include "qplconst.h"
#include "qplrec.h"

int qpl_screen_module_set(const char *text);
int qpl_screen_module_records(const uint8_t *records, size_t size);

/* The single-hook slot of the message function. */
constexpr int MESSAGE_FUNCTION_SLOT = 12;

class QplTest : public CalcTest {
  protected:
    void SetUp() override
    {
        CalcTest::SetUp();
        ASSERT_EQ(sm_msgread("SM", 8, 3, KORV_MSGFILE), 0);
        shown().clear();
        /* Through the bridge a message function gets (number, text, quiet). */
        install_single_hook(MESSAGE_FUNCTION_SLOT, reinterpret_cast<sm_func_t>(+[](int, char *text, int) {
                                shown().push_back(text ? text : "");
                                return 1;
                            }));
        fields({{"fld", 10}});
    }
    void TearDown() override
    {
        EXPECT_EQ(qpl_state().frame, nullptr) << "a frame was left on the stack";
        CalcTest::TearDown();
    }
    static std::vector<std::string> &shown()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    /* The screen's module from a text; fails the test when it does not compile. */
    void module(const char *text) { ASSERT_EQ(qpl_screen_module_set(text), 0) << text; }
    static std::string squery(const char *text)
    {
        char *s = sm_sqplcall(text);
        std::string out = s ? s : "<null>";
        sm_ffree(s);
        return out;
    }
};

#endif
