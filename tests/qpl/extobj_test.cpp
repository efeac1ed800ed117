/*
 * extobj_test.cpp - method calls on external objects and the error handler
 * of component systems.
 */
#include <string>
#include <vector>

#include "korv/fio.h"
#include "korv/install.h"
#include "korv/model/extobj.h"
#include "recording_component.h"
#include "korv/props/fio.h"
#include "korv/qpl/extobj.h"
#include "qpl_fixture.h"

/* The property system's id of an object (its header clashes with the
   calculator's names). */
int sm_prop_objid_of(int flags, void *object);
void obj_builtins_install();

namespace {

enum { SYSTEM = COMPONENT_COM, SM_MISSOBJECT = 33144, SM_PR_OBJ_TYPE = 33090 };

class ExtObjTest : public QplTest {
  protected:
    void SetUp() override
    {
        QplTest::SetUp();
        component_asked().clear();
        ops = recording_component_system();
    }
    /* The fixture's field made an ActiveX control: an object the test
       system owns. */
    int control_id()
    {
        WIDGET_REC *w = model().current_screen->fields[0]->widget;
        w->widget_type = WT_ACTIVEX;
        return sm_prop_objid_of(0, w);
    }
    bool shown_message(int number)
    {
        for (const std::string &s : shown())
            if (s.find(sm_msg_get(number)) != std::string::npos)
                return true;
        return false;
    }
    SERVICE_OPS ops{};
};

TEST_F(ExtObjTest, CallReachesTheOwnerWithItsText)
{
    ASSERT_EQ(object_system_register(SYSTEM, &ops), SYSTEM);
    int id = control_id();
    ASSERT_GT(id, 0);
    std::string by_name = "sm_obj_call (" + std::to_string(id) + ", \"Open\", \"a.xls\")";
    std::string bare = "(" + std::to_string(id) + " , \"Close\")";
    EXPECT_STREQ(sm_obj_call(by_name.c_str()), "7");
    EXPECT_STREQ(sm_obj_call(bare.c_str()), "7");
    EXPECT_EQ(component_asked(), (std::vector<std::string>{"call (" + std::to_string(id) + ", \"Open\", \"a.xls\")", "call " + bare}));
}

TEST_F(ExtObjTest, CallsOnObjectsWithoutAnOwnerAreReported)
{
    ASSERT_EQ(object_system_register(SYSTEM, &ops), SYSTEM);
    int id = sm_prop_objid_of(0, model().current_screen->fields[0]->widget);
    std::string call = "(" + std::to_string(id) + ", \"Open\")";
    EXPECT_EQ(sm_obj_call(call.c_str()), nullptr);
    EXPECT_TRUE(shown_message(SM_PR_OBJ_TYPE));
    shown().clear();
    EXPECT_EQ(sm_obj_call("(1 +, 1)"), nullptr);
    EXPECT_TRUE(shown_message(SM_MISSOBJECT));
    EXPECT_TRUE(component_asked().empty());
}

/* What the handler got. */
std::string &handler_got()
{
    static std::string text;
    return text;
}

int handler(char *line)
{
    handler_got() = line;
    return 0;
}

TEST_F(ExtObjTest, ErrorHandlerGetsTheEscapedTextWithinItsLine)
{
    EXPECT_EQ(obj_onerror_call(1, 2, "x"), 0); /* no handler */
    char name[] = "on_com_error";
    FNC_ENTRY row{name, reinterpret_cast<sm_func_t>(handler), 0, 0, 0, 0};
    int count = 1;
    sm_install(17, &row, &count);
    EXPECT_EQ(sm_obj_onerror("on_com_error"), nullptr);
    EXPECT_EQ(obj_onerror_call(-5, 12, "it's \"bad\": a\\b `c`"), 1);
    /* The call's colon expansion takes the backslash off the colon. */
    EXPECT_EQ(handler_got(), "on_com_error -5 12 `it\\'s \\\"bad\\\": a\\\\b \\`c\\``");

    /* A long text is cut to fit 512 bytes, never between a backslash and
       the character it escapes: the head "on_com_error 1 2 `" leaves 492
       bytes for the text. */
    for (size_t filler = 470; filler < 492; ++filler) {
        std::string text(filler, 'a');
        text += std::string(40, '`');
        ASSERT_EQ(obj_onerror_call(1, 2, text.c_str()), 1);
        const std::string &line = handler_got();
        EXPECT_LE(line.size() + 1, 512u) << filler;
        ASSERT_EQ(line.back(), '`');
        size_t body = line.find('`') + 1;
        size_t backslashes = 0;
        for (size_t i = body; i + 1 < line.size(); ++i)
            backslashes += line[i] == '\\';
        EXPECT_EQ(backslashes * 2, line.size() - 1 - body - filler) << filler; /* whole pairs only */
    }
    EXPECT_STREQ(sm_obj_onerror(nullptr), "on_com_error");
    EXPECT_EQ(sm_obj_onerror(nullptr), nullptr);
}
TEST_F(ExtObjTest, AFailingQplHandlerIsDropped)
{
    EXPECT_EQ(sm_obj_onerror("no_such_proc"), nullptr);
    EXPECT_EQ(obj_onerror_call(1, 2, "x"), 1);
    EXPECT_EQ(sm_obj_onerror(nullptr), nullptr); /* cleared by the failure */
}
} // namespace

namespace {
TEST_F(ExtObjTest, ScriptsReachFilesAndObjects)
{
    fio_builtins_install();
    obj_builtins_install();
    ASSERT_EQ(object_system_register(SYSTEM, &ops), SYSTEM);
    /* A relative name: a drive's colon or a "\\" would be read by QPL. */
    std::string file = "korv_qpl_fio.txt";
    module("proc w(name)\n"
           "vars h = sm_fio_open(name, \"w\")\n"
           "call sm_fio_puts(\"one line\", h)\n"
           "call sm_fio_close(h)\n"
           "return h\n"
           "string proc r(name)\n"
           "vars h = sm_fio_open(name, \"r\")\n"
           "vars t = sm_fio_gets(h, 3)\n"
           "call sm_fio_close(h)\n"
           "return t\n"
           "proc e(name)\n"
           "vars h = sm_fio_open(name, \"r\")\n"
           "vars t = sm_fio_gets(h, 3)\n"
           "return sm_fio_error() - SMFIO_LINE_BREAK\n"
           "string proc p(id)\n"
           "return sm_obj_get_property(id, \"Caption\")\n");
    EXPECT_EQ(sm_qplcall(("w(\"" + file + "\")").c_str()), 0);
    EXPECT_EQ(squery(("r(\"" + file + "\")").c_str()), "one");
    EXPECT_EQ(sm_qplcall(("e(\"" + file + "\")").c_str()), 0); /* the constant is the code */
    EXPECT_EQ(sm_fio_error(), SMFIO_LINE_BREAK);
    int id = control_id();
    EXPECT_EQ(squery(("p " + std::to_string(id)).c_str()), "value of Caption");
    fio_reset();
    std::remove(file.c_str());
}
} // namespace
