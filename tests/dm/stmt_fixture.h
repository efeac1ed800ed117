/*
 * stmt_fixture.h - fixture of the statement tests: two engines with
 * logged-on default connections and recording cells for the layers the
 * manager calls out to (debugger, message box, QPL, installed functions,
 * print command) and a recording message display.
 */
#ifndef KORV_TEST_STMT_FIXTURE_H
#define KORV_TEST_STMT_FIXTURE_H

#include <string>
#include <vector>

#include "dm_fixture.h"
#include "korv/dmdriver.h"
#include "korv/foundation/messages.h"
#include "korv/foundation/msgcells.h"
#include "stmthandlers.h"
#include "korv/dm/dmtm.h"
#include "stmtstate.h"

/* What the recording cells saw. */
struct Seen {
    std::vector<std::string> debugger; /* "sub text" */
    std::vector<std::string> boxes;    /* message-box texts */
    std::vector<std::string> qpl;      /* QPL call texts */
    std::vector<std::string> calls;    /* installed-function call texts */
    std::vector<std::string> errors;   /* shown error texts */
    std::vector<std::string> printed;  /* print-command files */
    int box_answer = 1;                /* what the message box answers */
    int call_answer = 0;               /* what installed functions answer */
    std::string all() const
    {
        std::string s;
        for (const auto *v : {&debugger, &boxes, &qpl, &calls, &errors})
            for (const std::string &t : *v)
                s += t + "\n";
        return s;
    }
};

inline Seen &seen()
{
    static Seen s;
    return s;
}

inline void record_function() {}

class StmtTest : public DmTest {
  protected:
    void SetUp() override
    {
        DmTest::SetUp();
        ASSERT_EQ(sm_n_msg_read("DM", 13, 0, KORV_MSGFILE), 0);
        seen() = Seen{};
        DmCells &c = dm_cells();
        c.debugger = [](int, int sub, const char *text) {
            seen().debugger.push_back(std::to_string(sub) + " " + (text ? text : ""));
        };
        c.message_box = [](const char *text, const char *, int) {
            seen().boxes.push_back(text);
            return seen().box_answer;
        };
        c.qpl_call = [](const char *text) {
            seen().qpl.push_back(text);
            return 0;
        };
        c.func_lookup = [](int, const char *name) -> const FNC_ENTRY * {
            static FNC_ENTRY row{};
            if (std::string(name) == "missing")
                return nullptr;
            row.name = const_cast<char *>(name);
            row.func = record_function;
            return &row;
        };
        c.func_call = [](const FNC_ENTRY *, const char *text) {
            seen().calls.push_back(text);
            return seen().call_answer;
        };
        /* The message display: a quiet message under the database error
           label is a shown statement error; others go on as without a
           display (the message function, else the error output). */
        message_cells().message_show = [](const char *text, int msgno, int how) {
            const char *label = sm_msg_get(DM_ERROR);
            int quiet = how & MESSAGE_QUIET ? 1 : 0;
            if (quiet && text && label && std::string(message_label()) == label) {
                seen().errors.push_back(text);
                return;
            }
            const char *shown = text ? text : sm_msg_get(msgno);
            if (shown && !message_function_call(shown, quiet, text ? -1 : msgno))
                message_print(quiet ? message_label() : nullptr, shown);
        };
        ASSERT_EQ(engine("e1", 0), 0);
        ASSERT_NE(logged_on("c1"), nullptr);
        ASSERT_EQ(engine("e2", 1), 0);
        {
            EngineSwitch use(dm_engine_find("e2"));
            ASSERT_NE(logged_on("c2"), nullptr);
        }
        driver(0).calls.clear();
        driver(1).calls.clear();
    }
    void TearDown() override
    {
        message_cells().message_show = nullptr;
        DmTest::TearDown();
        messages_reset();
    }
    static std::string retcode() { return global_text("@dmretcode"); }
};

#endif
