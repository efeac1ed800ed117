/*
 * extobj_test.cpp - external objects through a component system registered
 * by the test: create, properties, deletion and the service container.
 */
#include <string>
#include <vector>

#include "installint.h"
#include "korv/extobj.h"
#include "korv/foundation/fncall.h"
#include "korv/foundation/installed.h"
#include "korv/qpl/fnbridge.h"
#include "korv/foundation/hookcells.h"
#include "korv/messages.h"
#include "korv/model/extobj.h"
#include "recording_component.h"
#include "korv/model/runtime.h"
#include "props_fixture.h"

namespace {

// Exercises the calls for external objects against a component system that writes down what it is
// asked. SetUp fills the operation table and routes messages into shown(), but it registers
// nothing: a test does that itself, so the state before registration can be checked too. Requests
// that reach the system show up in component_asked() as plain text in the order they came, and a
// refused call must leave no entry there. Creating needs a current system, property calls go by
// the object's type, and service calls ask a hook for the system in charge.
enum { SYSTEM = COMPONENT_COM, P_CURRENT_COMPONENT_SYSTEM = 369, XA_IN_SERVER = 24 };
enum { SM_PR_CURRENT_COMPONENT = 33153, MESSAGE_FUNCTION_SLOT = 12 };

/* The quiet messages shown. */
std::vector<std::string> &shown()
{
    static std::vector<std::string> texts;
    return texts;
}

class ExtObjTest : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        // Both lists outlive a single test, so they are emptied here or entries from an earlier
        // test would be counted.
        component_asked().clear();
        shown().clear();
        ops = recording_component_system();
        sm_msg_set(SM_PR_CURRENT_COMPONENT, "no component system");
        /* Messages reach the message function through the bridge. */
        fnbridge_install();
        installed_call_cell() = installed_row_call;
        // The unary plus turns the lambda into a plain function pointer, which the cast needs. A
        // null text is stored as an empty string, because a std::string must not be built from
        // null.
        install_single_hook(MESSAGE_FUNCTION_SLOT, reinterpret_cast<sm_func_t>(+[](int, char *text, int) {
                                shown().push_back(text ? text : "");
                                return 1;
                            }));
    }
    void TearDown() override
    {
        // Takes the pieces down in the reverse of SetUp's order, with the base fixture last.
        install_reset();
        fnbridge_reset();
        PropsTest::TearDown();
    }
    /* An ActiveX control: an object the test system owns. */
    int control_id()
    {
        WIDGET_REC *w = builder->widget(5, 1, 10, "control");
        // The widget type is what makes property calls go to the component system; a widget
        // without it is refused.
        w->widget_type = WT_ACTIVEX;
        return id_of(w);
    }
    SERVICE_OPS ops{};
};

TEST_F(ExtObjTest, CreateNeedsACurrentRegisteredSystem)
{
    EXPECT_EQ(sm_obj_create("sm_obj_create Excel.Application"), -1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0], "no component system");
    EXPECT_TRUE(component_asked().empty());

    ASSERT_EQ(object_system_register(SYSTEM, &ops), SYSTEM);
    // Only SYSTEM was registered by this test, so number 3 is out of range and cannot become
    // current.
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, P_CURRENT_COMPONENT_SYSTEM, 3), PR_E_RANGE);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, P_CURRENT_COMPONENT_SYSTEM, SYSTEM), 0);
    // The command word is optional. Blanks and the word are stripped, so this line reaches the
    // system as "create Excel.Application", and the bare name on the next line is passed on just
    // as it is.
    EXPECT_EQ(sm_obj_create("  sm_obj_create   Excel.Application"), 42);
    EXPECT_EQ(sm_obj_create("Word.Document"), 42);
    EXPECT_EQ(component_asked(), (std::vector<std::string>{"create Excel.Application", "create Word.Document"}));
}

TEST_F(ExtObjTest, GetAndSetReachTheOwnerWithTheirTexts)
{
    ASSERT_EQ(object_system_register(SYSTEM, &ops), SYSTEM);
    int id = control_id();
    ASSERT_GT(id, 0);
    EXPECT_STREQ(sm_obj_get_property(id, "Caption"), "value of Caption");
    EXPECT_EQ(sm_obj_set_property(id, "Caption", "Sales"), 3);
    EXPECT_EQ(component_asked(), (std::vector<std::string>{"get " + std::to_string(id) + " Caption",
                                                 "set " + std::to_string(id) + " Caption Sales"}));

    int plain = id_of(builder->widget(6, 1, 10, "plain"));
    // The getter reports failure as null, while the setter returns a code. An unknown id such as
    // 987654 gives the same code as a widget of the wrong type.
    EXPECT_EQ(sm_obj_get_property(plain, "Caption"), nullptr);
    EXPECT_EQ(sm_obj_set_property(plain, "Caption", "x"), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_obj_set_property(987654, "Caption", "x"), PR_E_OBJ_TYPE);
    // Still the two requests from before: the refused calls never reached the system.
    EXPECT_EQ(component_asked().size(), 2u);
}

TEST_F(ExtObjTest, DeletingAnExternalObjectAsksItsSystem)
{
    ASSERT_EQ(object_system_register(SYSTEM, &ops), SYSTEM);
    int com_object = 0;
    EXPECT_EQ(obj_delete_by_kind(OBJ_COM, &com_object), 0);
    // The kind of the object selects the system to ask. None is registered for this kind, so the
    // call reports that and the recorder sees a single destroy.
    EXPECT_EQ(obj_component_destroy(OBJ_JAVA, &com_object), EXTOBJ_NO_OWNER); /* no system 8 */
    EXPECT_EQ(component_asked(), (std::vector<std::string>{"destroy"}));
}

TEST_F(ExtObjTest, ServiceContainerOperationsGoToTheInServerSystem)
{
    EXPECT_EQ(sm_log("hello"), -1); /* no container */
    EXPECT_EQ(sm_raise_exception(9, "boom"), -1);
    ASSERT_EQ(object_system_register(SYSTEM, &ops), SYSTEM);
    // Names SYSTEM when asked for the system in the server and answers 0 to other operations; the
    // service calls below are then sent to that system.
    hook_cells().xa_hook = [](int operation, void *) { return operation == XA_IN_SERVER ? static_cast<int>(SYSTEM) : 0; };
    EXPECT_EQ(sm_log("order 17 booked"), 0);
    EXPECT_EQ(sm_raise_exception(9, "boom"), 5);
    EXPECT_EQ(sm_receive_args("a b"), -1); /* the system leaves this slot empty */
    // The call for the empty slot returned -1 and left no entry, and neither did the two calls
    // made before registration.
    EXPECT_EQ(component_asked(), (std::vector<std::string>{"log order 17 booked", "raise 9 boom"}));
    hook_cells().xa_hook = [](int, void *) { return 12; }; /* above every registered number */
    EXPECT_EQ(sm_log("x"), -1);
}

} // namespace
