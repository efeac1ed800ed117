/*
 * outcome_test.cpp - statement outcome: result variables, handlers, the
 * error message, engine errors and warnings, trace and password masking.
 */
#include "korv/emsg.h"
#include "stmt_fixture.h"

namespace {
// Runs statements against a mock driver and checks what their outcome leaves behind: the returned
// value, the result variables, the handler calls and the messages shown. A test prepares the
// driver's answer, runs the statement, then reads the variables through var() and the recorded
// events through seen(). Settings such as RETVAR, ONERROR and ONENTRY are statements themselves
// and stay in force for those that follow, so the order inside a test matters. Engine errors and
// warnings travel from the engine's fields through dm_engine_status_record into numbered
// occurrences of the variables. COMMITS, which is no keyword, serves as a failure that needs no
// driver answer.
class Outcome : public StmtTest {
  protected:
    static std::string var(const char *name, int occ = 1) { return global_text(name, occ); }
};

TEST_F(Outcome, FailureShowsTheMessageAndAnswersMinusOne)
{
    EXPECT_EQ(dm_dbms("COMMITS"), -1);
    EXPECT_EQ(var("@dmretcode"), "53255");
    EXPECT_EQ(var("@dmretmsg"), "Unknown or refused database statement.");
    ASSERT_EQ(seen().errors.size(), 1u);
    EXPECT_NE(seen().errors[0].find("Error executing statement%N%NCOMMITS"), std::string::npos);
    // The last part of the message tells who found the error: the interface here, the engine
    // itself once a driver has recorded an error of its own.
    EXPECT_NE(seen().errors[0].find("Reported by database interface, engine e1"), std::string::npos);
    /* The database label was for that one message. */
    EXPECT_STRNE(message_label(), sm_msg_get(DM_ERROR));
    sm_quiet_err("later");
    EXPECT_EQ(seen().errors.size(), 1u) << "a later quiet message has its usual label";
}

TEST_F(Outcome, RetvarSuppressesTheMessage)
{
    ASSERT_EQ(global_var_create("@rc", 11, 1), 0);
    ASSERT_EQ(global_var_create("@rm", 80, 1), 0);
    // The first variable takes the code and the second the text. Naming them moves the report out
    // of the message window but leaves the answer at -1.
    EXPECT_EQ(dm_dbms("RETVAR @rc @rm"), 0);
    EXPECT_EQ(dm_dbms("COMMITS"), -1);
    EXPECT_EQ(var("@rc"), "53255");
    EXPECT_EQ(var("@rm"), "Unknown or refused database statement.");
    EXPECT_TRUE(seen().errors.empty());
    // RETVAR without names drops both variables, and the next failure is shown again.
    EXPECT_EQ(dm_dbms("RETVAR"), 0);
    EXPECT_EQ(dm_dbms("COMMITS"), -1);
    EXPECT_EQ(seen().errors.size(), 1u);
}

TEST_F(Outcome, ErrorContinueShowsButAnswersZero)
{
    // This setting changes the answer and not the report: the message still appears while the
    // caller gets 0. ONERROR STOP brings back -1.
    EXPECT_EQ(dm_dbms("ERROR_CONTINUE"), 0);
    EXPECT_EQ(dm_dbms("COMMITS"), 0);
    EXPECT_EQ(seen().errors.size(), 1u);
    EXPECT_EQ(dm_dbms("ONERROR STOP"), 0);
    EXPECT_EQ(dm_dbms("COMMITS"), -1);
}

TEST_F(Outcome, OnerrorCallPassesItsAnswer)
{
    seen().call_answer = 77;
    EXPECT_EQ(dm_dbms("ONERROR CALL myhandler"), 0);
    EXPECT_EQ(dm_dbms("COMMITS"), 77);
    EXPECT_TRUE(seen().errors.empty());
    ASSERT_EQ(seen().calls.size(), 1u);
    // A handler receives the statement in backquotes, the engine's name in double quotes and a
    // number for the occasion: 2 for an error here, 0 in the entry handler's calls below.
    EXPECT_EQ(seen().calls[0], "myhandler `COMMITS` \"e1\" 2");
    int value = 0;
    EXPECT_EQ(dm_last_handler_result(&value), CTX_ONERROR);
    EXPECT_EQ(value, 77);
    /* While the handler is in force it answers for failing settings too. */
    EXPECT_EQ(dm_dbms("ONERROR CALL missing"), 77);
    EXPECT_EQ(dm_dbms("ONERROR STOP"), 0);
    // With the handler gone, the failure to find the function comes through as -1 and 53254.
    EXPECT_EQ(dm_dbms("ONERROR CALL missing"), -1);
    EXPECT_EQ(var("@dmretcode"), "53254");
    EXPECT_EQ(dm_dbms("ONERROR BOGUS x"), -1);
}

TEST_F(Outcome, NoMoreRowsIsNoError)
{
    // The end of the rows is recorded in @dmretcode, so a program can see it there, but it neither
    // fails the statement nor shows a message.
    driver(0).standing[DM_REQ_COMMIT] = DM_NO_MORE_ROWS;
    EXPECT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(var("@dmretcode"), "53256");
    EXPECT_TRUE(seen().errors.empty());
}

TEST_F(Outcome, OnentryRunsBeforeAnUnknownKeyword)
{
    EXPECT_EQ(dm_dbms("ONENTRY QPL trace_it"), 0);
    // The keyword is unknown, yet the handler below has the text: it must be called before the
    // lookup can fail.
    EXPECT_EQ(dm_dbms("COMMITS"), -1);
    EXPECT_EQ(var("@dmretcode"), "53255");
    ASSERT_FALSE(seen().qpl.empty());
    EXPECT_EQ(seen().qpl.back(), "trace_it `COMMITS` \"e1\" 0");
}

TEST_F(Outcome, OnexitAnswersAndSuppressesTheMessage)
{
    EXPECT_EQ(dm_dbms("ONEXIT CALL after"), 0);
    // The answer is set after the ONEXIT statement has been checked for 0, so a call made for that
    // statement could not have returned the 5.
    seen().call_answer = 5;
    EXPECT_EQ(dm_dbms("COMMITS"), 5);
    EXPECT_TRUE(seen().errors.empty());
    // The exit handler answers for a statement that succeeds as well as for one that fails.
    EXPECT_EQ(dm_dbms("COMMIT"), 5);
}

TEST_F(Outcome, HandlerTextEscapesAndCutsBeforeEscaping)
{
    EXPECT_EQ(dm_dbms("ONENTRY QPL h"), 0);
    // The ONENTRY statement may have left a call of its own, and at(0) has to be the call for the
    // next statement.
    seen().qpl.clear();
    dm_dbms_noexp("COMMIT a:b");
    // A colon arrives doubled in the handler's text.
    EXPECT_EQ(seen().qpl.at(0), "h `COMMIT a::b` \"e1\" 0");
    seen().qpl.clear();
    dm_dbms_noexp("COMMIT x\\`y");
    // The backslash is doubled and the backquote gets a backslash of its own, which makes three in
    // a row before it.
    EXPECT_EQ(seen().qpl.at(0), "h `COMMIT x\\\\\\`y` \"e1\" 0");
    /* 254 characters and a backslash: the cut falls before the backslash
     * is escaped, so the escape stays whole. */
    seen().qpl.clear();
    // COMMIT with its blank is 7 characters and the letters are 247, so the backslash is number
    // 255, the last one kept, and the backquote is dropped. Escaping first and cutting afterwards
    // could leave a single backslash, which would then escape the closing backquote.
    std::string text = "COMMIT " + std::string(247, 'a') + "\\`";
    dm_dbms_noexp(text.c_str());
    const std::string &call = seen().qpl.at(0);
    // The call starts with the name h, a blank and a backquote, so the text begins at position 3
    // and runs to the last backquote.
    std::string inside = call.substr(3, call.rfind('`') - 3);
    EXPECT_EQ(inside.substr(inside.size() - 2), "\\\\");
}

TEST_F(Outcome, EngineErrorsWrapAtErrMax)
{
    DM_ENGINE *e = dm_current();
    e->err_max = 2;
    // The variables get their number of occurrences from err_max, so they have to be resized after
    // it changes.
    dm_status_vars_grow(e);
    driver(0).actions[DM_REQ_COMMIT] = [](DM_ENGINE *eng) {
        // With two occurrences the third error wraps round: 101 goes to the first, 102 to the
        // second, and 103 replaces 101 in the first.
        for (int code : {101, 102, 103}) {
            eng->err_code = code;
            eng->err_text = const_cast<char *>("bad");
            dm_engine_status_record(4);
        }
        return -1;
    };
    EXPECT_EQ(dm_dbms("COMMIT"), -1);
    EXPECT_EQ(var("@dmengerrcode", 1), "103");
    EXPECT_EQ(var("@dmengerrcode", 2), "102");
    EXPECT_EQ(var("@dmretcode"), "53262");
    ASSERT_EQ(seen().errors.size(), 1u);
    EXPECT_NE(seen().errors[0].find("Reported by engine e1"), std::string::npos);
    // No SQLSTATE was recorded, so the message has no column for it.
    EXPECT_EQ(seen().errors[0].find("Sqlstate"), std::string::npos);
}

TEST_F(Outcome, ErrorVariableGetsCodeAndDetail)
{
    ASSERT_EQ(global_var_create("@err", 20, 3), 0);
    EXPECT_EQ(dm_dbms("ERROR @err"), 0);
    // The variable was created with three occurrences, and naming it for errors raises the
    // engine's limit to the same number.
    EXPECT_EQ(dm_current()->err_max, 3);
    driver(0).actions[DM_REQ_COMMIT] = [](DM_ENGINE *eng) {
        eng->err_code = 42;
        eng->err_detail = 7;
        dm_engine_status_record(4);
        return -1;
    };
    dm_dbms("COMMIT");
    // Code 42 and detail 7 are each filled with zeros to six digits and joined by a colon.
    EXPECT_EQ(var("@err", 1), "000042:000007");
}

TEST_F(Outcome, SqlstateColumnOnlyWhenNotClean)
{
    DM_ENGINE *e = dm_current();
    e->err_state_max = 1;
    dm_status_vars_grow(e);
    driver(0).actions[DM_REQ_COMMIT] = [](DM_ENGINE *eng) {
        eng->err_code = 1;
        // Six bytes are the five characters of the state and its terminator.
        std::memcpy(eng->err_sqlstate, "42000", 6);
        dm_engine_status_record(4);
        return -1;
    };
    dm_dbms("COMMIT");
    ASSERT_EQ(seen().errors.size(), 1u);
    EXPECT_NE(seen().errors[0].find("Sqlstate:"), std::string::npos);
    EXPECT_NE(seen().errors[0].find("42000"), std::string::npos);
}

TEST_F(Outcome, WarningFlagsMarkTheirOccurrences)
{
    DM_ENGINE *e = dm_current();
    // The feature has to be set before the resize that follows, which prepares the variables for
    // warning flags.
    e->features |= DM_FEAT_WARN_FLAGS;
    dm_status_vars_grow(e);
    ASSERT_EQ(global_var_create("@w", 1, 8), 0);
    EXPECT_EQ(dm_dbms("WARN @w"), 0);
    driver(0).actions[DM_REQ_COMMIT] = [](DM_ENGINE *eng) {
        // Bit n of the code marks occurrence n + 1. The value 0x05 has bits 0 and 2 set, so
        // occurrences 1 and 3 hold W and occurrence 2 is empty. The variable named by WARN gets
        // the same pattern.
        eng->warn_code = 0x05;
        dm_engine_status_record(5);
        return 0;
    };
    EXPECT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(var("@dmengwarncode", 1), "W");
    EXPECT_EQ(var("@dmengwarncode", 2), "");
    EXPECT_EQ(var("@dmengwarncode", 3), "W");
    EXPECT_EQ(var("@w", 1), "W");
    EXPECT_EQ(var("@w", 2), "");
    EXPECT_EQ(var("@w", 3), "W");
}

TEST_F(Outcome, CountSerialAndEngineReturn)
{
    ASSERT_EQ(global_var_create("@n", 11, 1), 0);
    ASSERT_EQ(global_var_create("@r", 11, 1), 0);
    EXPECT_EQ(dm_dbms("COUNT @n"), 0);
    EXPECT_EQ(dm_dbms("RETURN @r"), 0);
    driver(0).actions[DM_REQ_COMMIT] = [](DM_ENGINE *eng) {
        eng->row_count = 42;
        return 0;
    };
    // The return value is fetched by a request of its own, apart from the commit, and reaches both
    // @dmengreturn and the variable named by RETURN.
    driver(0).actions[DM_REQ_ENGINE_RETURN] = [](DM_ENGINE *eng) {
        eng->engine_return = 9;
        eng->arg_int = 1;
        return 0;
    };
    EXPECT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(var("@dmrowcount"), "42");
    EXPECT_EQ(var("@n"), "42");
    EXPECT_EQ(var("@dmengreturn"), "9");
    EXPECT_EQ(var("@r"), "9");
}

TEST_F(Outcome, TraceOkToAllTurnsTracingOff)
{
    dm_trace_set(1);
    // This answer from the trace box turns tracing off through the sm_tm_trace call, so the second
    // COMMIT opens no further box.
    seen().box_answer = 10;
    EXPECT_EQ(dm_dbms("COMMIT"), 0);
    ASSERT_EQ(seen().boxes.size(), 1u);
    EXPECT_EQ(seen().boxes[0], "COMMIT");
    ASSERT_EQ(seen().calls.size(), 1u);
    EXPECT_EQ(seen().calls[0], "sm_tm_trace 0");
    EXPECT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(seen().boxes.size(), 1u);
}

TEST_F(Outcome, TracedDeclarationShowsNoPassword)
{
    dm_trace_set(1);
    EXPECT_EQ(dm_dbms("ONENTRY QPL h"), 0);
    EXPECT_EQ(dm_dbms("ONERROR QPL e"), 0);
    // The password contains a comma. Masking that stopped there would leave ",x" in the text, so
    // the first check looks for that remainder.
    dm_dbms("DECLARE c9 CONNECTION FOR USER ann PASSWORD s3cret,x DATABASE x");
    EXPECT_EQ(std::string(dm_getdbitext()).find(",x"), std::string::npos);
    EXPECT_EQ(std::string(dm_getdbitext()).find("s3cret"), std::string::npos);
    dm_dbms("DECLARE c9 CONNECTION WITH USER = 'ann', password = 's3cret'");
    EXPECT_EQ(std::string(dm_getdbitext()).find("s3cret"), std::string::npos);
    EXPECT_NE(std::string(dm_getdbitext()).find("********"), std::string::npos);
    // While the error handler is in force no message is shown. It is removed here so that the last
    // declaration, with its password in double quotes, also passes through the error message.
    dm_dbms("ONERROR STOP");
    dm_dbms("DECLARE c9 CONNECTION FOR PASSWORD \"s3cret\"");
    // Each channel must have received something, or the search for the password below would
    // succeed on empty records.
    EXPECT_FALSE(seen().boxes.empty());
    EXPECT_FALSE(seen().qpl.empty());
    EXPECT_FALSE(seen().errors.empty());
    EXPECT_FALSE(seen().debugger.empty());
    EXPECT_EQ(seen().all().find("s3cret"), std::string::npos) << seen().all();
}

/* The event hook is the installed function itself, called with the
   statement's name, text, cursor text and elapsed time. */
std::vector<std::string> &hook_events()
{
    static std::vector<std::string> events;
    return events;
}

// The time varies from run to run, so only its sign is recorded. The 5 returned here does not
// become the statement's answer, which stays 0.
int record_event(const char *name, const char *text, const char *cursor_text, long elapsed)
{
    hook_events().push_back(std::string(name) + "|" + text + "|" + (cursor_text ? cursor_text : "-") + "|" +
                            (elapsed >= 0 ? "t" : "-"));
    return 5;
}

TEST_F(Outcome, EventHookTimesTheStatement)
{
    hook_events().clear();
    dm_cells().func_lookup = [](int, const char *name) -> const FNC_ENTRY * {
        // The caller uses the row after the lambda has returned, so the row must be static.
        static FNC_ENTRY row{};
        if (std::string(name) != "onevent")
            return nullptr;
        row.name = const_cast<char *>(name);
        row.func = reinterpret_cast<sm_func_t>(record_event);
        return &row;
    };
    EXPECT_EQ(dm_set_onevent("missing"), -1);
    EXPECT_EQ(dm_set_onevent("onevent"), 0);
    EXPECT_EQ(dm_dbms("COMMIT"), 0);
    ASSERT_EQ(hook_events().size(), 1u);
    EXPECT_EQ(hook_events()[0], "COMMIT|COMMIT|-|t");
    // An empty name removes the hook, and the following COMMIT adds no event.
    EXPECT_EQ(dm_set_onevent(""), 0);
    EXPECT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(hook_events().size(), 1u);
}
} // namespace
