/*
 * COM automation against the automation servers Wine ships: the scripting
 * runtime's Dictionary and FileSystemObject, created by name and by class
 * identifier, driven through member paths, with values converted both ways
 * and failures recorded as the COM status.
 */
#include "comwin.h"

#include <string>

#include "com_fixture.h"
#include "korv/com.h"
#include "korv/integration/comstart.h"
#include "korv/extobj.h"
#include "korv/model/extobj.h"
#include "korv/props.h"
#include "korv/qpl.h"
#include "korv/props/objid.h"

namespace {
constexpr int32_t REGDB_CLASSNOTREG = static_cast<int32_t>(0x80040154);
constexpr int32_t NO_INTERFACE = static_cast<int32_t>(0x80004002);
constexpr int32_t MEMBER_NOT_FOUND = static_cast<int32_t>(0x80020003);
constexpr int32_t BAD_PARAM_COUNT = static_cast<int32_t>(0x8002000E);
constexpr int32_t ELEMENT_NOT_FOUND = static_cast<int32_t>(0x800A802B);
constexpr int32_t KEY_EXISTS = static_cast<int32_t>(0x800A01C9);
constexpr const char *DICTIONARY_CLSID = "EE09B103-97E0-11CF-978F-00A02463E06F";

/* Ids of the exported space. */
int count_ids()
{
    int n = 0;
    sm_prop_objid_foreach(PROP_SPACE_API, [](int, OBJID_NODE *, void *data) {
        ++*static_cast<int *>(data);
        return 0;
    }, &n);
    return n;
}

class ComAutomation : public ComTest {
  protected:
    void SetUp() override
    {
        ComTest::SetUp();
        ASSERT_EQ(sm_com_ole_start(), 0);
        /* Failures are recorded; no message box in a test. */
        sm_com_quiet_set(1);
    }
    void TearDown() override
    {
        sm_com_ole_end();
        ComTest::TearDown();
    }
    static std::string text(const char *t) { return t ? t : "(null)"; }
    static std::string get(int id, const char *name) { return text(sm_com_get_property(id, name)); }
    static std::string call(int id, const char *method, const char *args = nullptr)
    {
        std::string t = "sm_com_call(" + std::to_string(id) + ", '" + method + "'";
        if (args)
            t += std::string(", ") + args;
        t += ")";
        return text(sm_com_call(t.c_str()));
    }
};

TEST_F(ComAutomation, DictionaryByNameAddsCountsAndReadsItems)
{
    int d = sm_com_obj_create("sm_com_obj_create(\"Scripting.Dictionary\")");
    ASSERT_GT(d, 0);
    EXPECT_EQ(sm_com_result(), 0);
    EXPECT_EQ(get(d, "Count"), "0");
    call(d, "Add", "'k1', 'v1'");
    EXPECT_EQ(sm_com_result(), 0);
    call(d, "Add", "'k2', 20");
    EXPECT_EQ(get(d, "Count"), "2");
    EXPECT_EQ(get(d, "Item('k1')"), "v1");
    EXPECT_EQ(get(d, "Item(\"k2\")"), "20");
    EXPECT_EQ(call(d, "Exists", "'k2'"), "-1");
    EXPECT_EQ(call(d, "Exists", "'zz'"), "0");
    /* A put with an index. */
    EXPECT_EQ(sm_com_set_property(d, "Item('k1')", "changed"), 0);
    EXPECT_EQ(get(d, "Item('k1')"), "changed");
    EXPECT_EQ(sm_com_set_prop(d, "Item('k3')", "new"), 0);
    EXPECT_EQ(get(d, "Count"), "3");
    EXPECT_EQ(sm_com_delete_id(d), 0);
    EXPECT_EQ(sm_com_get_property(d, "Count"), nullptr);
    EXPECT_EQ(sm_com_result(), COM_E_INVALIDARG);
}

TEST_F(ComAutomation, FailuresAreTheObjectsStatus)
{
    int d = sm_com_obj_create("Scripting.Dictionary");
    ASSERT_GT(d, 0);
    call(d, "Add", "'k', 1");
    /* A missing key. */
    EXPECT_EQ(call(d, "Remove", "'nokey'"), "(null)");
    EXPECT_EQ(sm_com_result(), ELEMENT_NOT_FOUND);
    EXPECT_NE(sm_com_result_msg(), nullptr);
    /* A key twice. */
    EXPECT_EQ(call(d, "Add", "'k', 2"), "(null)");
    EXPECT_EQ(sm_com_result(), KEY_EXISTS);
    /* An unknown member, and again from the cache. */
    EXPECT_EQ(sm_com_get_property(d, "NoSuchThing"), nullptr);
    EXPECT_EQ(sm_com_result(), MEMBER_NOT_FOUND);
    EXPECT_EQ(sm_com_get_property(d, "NoSuchThing"), nullptr);
    EXPECT_EQ(sm_com_result(), MEMBER_NOT_FOUND);
    /* A wrong argument count. */
    EXPECT_EQ(call(d, "Add", "'only'"), "(null)");
    EXPECT_EQ(sm_com_result(), BAD_PARAM_COUNT);
    /* A member name of 33 characters. */
    EXPECT_EQ(sm_com_get_property(d, std::string(33, 'x').c_str()), nullptr);
    EXPECT_EQ(sm_com_result(), static_cast<int32_t>(STG_E_INVALIDPARAMETER));
    /* The object still works. */
    EXPECT_EQ(get(d, "Count"), "1");
    EXPECT_EQ(sm_com_result(), 0);
}

TEST_F(ComAutomation, CreationByNameAndByClassIdentifier)
{
    EXPECT_EQ(sm_com_obj_create("No.Such.Class.Anywhere"), COM_E_CREATE);
    EXPECT_EQ(sm_com_result(), REGDB_CLASSNOTREG);
    EXPECT_NE(sm_com_result_msg(), nullptr);
    /* 37 characters: refused without the registry. */
    EXPECT_EQ(sm_c_com_obj_create("EE09B103-97E0-11CF-978F-00A02463E06F}"), COM_E_CREATE);
    EXPECT_EQ(sm_com_result(), NO_INTERFACE);
    /* A class identifier in braces is no name. */
    EXPECT_EQ(sm_com_obj_create("{EE09B103-97E0-11CF-978F-00A02463E06F}"), COM_E_CREATE);
    EXPECT_EQ(sm_com_result(), REGDB_CLASSNOTREG);
    int a = sm_c_com_obj_create(DICTIONARY_CLSID);
    ASSERT_GT(a, 0);
    std::string braced = std::string("{") + DICTIONARY_CLSID + "}";
    int b = sm_c_com_obj_create(braced.c_str());
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    call(a, "Add", "1, 2");
    EXPECT_EQ(get(a, "Count"), "1");
    EXPECT_EQ(get(b, "Count"), "0");
}

TEST_F(ComAutomation, ValuesRoundTripThroughVariants)
{
    int d = sm_com_obj_create("Scripting.Dictionary");
    ASSERT_GT(d, 0);
    struct Case {
        const char *key, *value, *back;
    };
    const Case cases[] = {
        {"'max'", "2147483647", "2147483647"},
        {"'min'", "-2147483648", "-2147483648"},
        {"'wide'", "40000", "40000"},
        {"'short'", "-32768", "-32768"},
        {"'real'", "1.5", "1.5"},
        {"'neg'", "-0.25", "-0.25"},
        {"'quote'", "'say \"hi\"'", "say \"hi\""},
        {"'latin'", "'M\xfcller \xe9t\xe9'", "M\xfcller \xe9t\xe9"},
        {"'date'", "'12/17/2026'", "12/17/2026"},
        {"'empty'", "''", ""},
        {"'sum'", "1 + 2", "3"},
    };
    for (const Case &c : cases) {
        std::string args = std::string(c.key) + ", " + c.value;
        call(d, "Add", args.c_str());
        EXPECT_EQ(sm_com_result(), 0) << c.value;
        std::string item = std::string("Item(") + c.key + ")";
        EXPECT_EQ(get(d, item.c_str()), c.back) << c.value;
    }
    /* An omitted argument reaches the object as "not given": Item without
       a key is refused by the object, not by us. */
    EXPECT_EQ(call(d, "Exists", "'max',"), "-1");
    /* A missing key reads as empty and an empty value as empty text. */
    EXPECT_EQ(get(d, "Item('none')"), "");
    EXPECT_EQ(sm_com_result(), 0);
}

TEST_F(ComAutomation, FileSystemObjectBuildsPathsAndWalksMembers)
{
    int fso = sm_com_obj_create("Scripting.FileSystemObject");
    ASSERT_GT(fso, 0);
    EXPECT_EQ(call(fso, "BuildPath", "'C:\\\\data', 'orders.txt'"), "C:\\data\\orders.txt");
    EXPECT_EQ(call(fso, "GetFileName", "'C:\\\\data\\\\orders.txt'"), "orders.txt");
    EXPECT_EQ(call(fso, "GetExtensionName", "'orders.txt'"), "txt");
    /* A method that answers an object gives a sub-object id. */
    std::string folder = call(fso, "GetFolder", "'C:\\\\windows'");
    int f = std::atoi(folder.c_str());
    ASSERT_GT(f, 0) << folder;
    EXPECT_NE(f, fso);
    EXPECT_EQ(get(f, "Name"), "windows");
    /* A member path through a sub-object, which goes after the call. */
    int nodes = count_ids();
    std::string sub = get(f, "SubFolders.Count");
    EXPECT_GT(std::atoi(sub.c_str()), 0) << sub << " " << std::hex << sm_com_result() << " " << text(sm_com_result_msg());
    /* The temporary object of the path went with the call. */
    EXPECT_EQ(count_ids(), nodes);
    std::string again = call(fso, "GetFolder", "'C:\\\\windows\\\\system32'");
    EXPECT_EQ(count_ids(), nodes + 1);
    EXPECT_EQ(get(std::atoi(again.c_str()), "Name"), "system32");
    /* Deleting the object's id keeps the sub-object while its id lives. */
    EXPECT_EQ(sm_com_delete_id(fso), 0);
    EXPECT_EQ(get(f, "Name"), "windows");
    EXPECT_EQ(sm_com_delete_id(f), 0);
    EXPECT_EQ(sm_com_get_property(f, "Name"), nullptr);
}

TEST_F(ComAutomation, TheGenericObjectInterfaceReachesComAsSystemTwo)
{
    ASSERT_EQ(component_system_choose(COMPONENT_COM), 0);
    int d = sm_obj_create("sm_obj_create(\"Scripting.Dictionary\")");
    ASSERT_GT(d, 0);
    std::string add = "sm_obj_call(" + std::to_string(d) + ", 'Add', 'a', 1)";
    sm_obj_call(add.c_str());
    EXPECT_EQ(sm_com_result(), 0);
    EXPECT_EQ(text(sm_obj_get_property(d, "Count")), "1");
    EXPECT_EQ(sm_obj_set_property(d, "Item('a')", "2"), 0);
    EXPECT_EQ(text(sm_obj_get_property(d, "Item('a')")), "2");
    EXPECT_EQ(sm_obj_delete_id(d), 0);
    EXPECT_EQ(sm_com_get_property(d, "Count"), nullptr);
}

TEST_F(ComAutomation, ComEndReleasesEverythingAndAnswersNotAvailable)
{
    int d = sm_com_obj_create("Scripting.Dictionary");
    ASSERT_GT(d, 0);
    sm_com_ole_end();
    EXPECT_EQ(sm_prop_objid_lookup(PROP_SPACE_API, d), nullptr);
    EXPECT_EQ(sm_com_obj_create("Scripting.Dictionary"), COM_E_NOT_AVAILABLE);
    EXPECT_EQ(sm_com_result(), -1);
    ASSERT_EQ(sm_com_ole_start(), 0);
    sm_com_quiet_set(1);
    EXPECT_GT(sm_com_obj_create("Scripting.Dictionary"), 0);
}
} // namespace
