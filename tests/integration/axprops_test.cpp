/*
 * Stored properties of ActiveX widgets: the property texts with their type
 * prefixes and colour forms, the "ax_" name table, and the get and set
 * handlers as the property system and the COM functions reach them, with a
 * fake COM service standing for the live control.
 */
#include <cstring>
#include <string>
#include <vector>

#include "com_fixture.h"
#include "korv/com.h"
#include "korv/integration/axprops.h"
#include "korv/model/addin.h"
#include "korv/model/edits.h"
#include "korv/model/extobj.h"
#include "korv/model/objects.h"
#include "korv/props/objid.h"
#include "korv/props/request.h"
#include "screen_builder.h"

namespace {
struct Asked {
    int operation;
    std::string name, value;
};
std::vector<Asked> asked;
char live[64];
int refuse = 0; /* operations answer this; non-zero: the control refuses */

int fake_control(int operation, COM_CALL *call)
{
    if (operation == COM_OP_ERROR_TEXT) {
        call->value[0] = '\0';
        return 0;
    }
    asked.push_back({operation, call->name ? call->name : "", call->value ? call->value : ""});
    if (operation == COM_OP_GET && !refuse)
        call->value = live;
    return refuse;
}

void stored(WIDGET_REC *w, const char *text)
{
    EXT_BLOCK **chain = obj_ext_chain(w);
    int n = edit_count(chain, ED_ADDIN, AX_PROPS_NAMED) + 1;
    ASSERT_EQ(edit_put_item(chain, ED_ADDIN, AX_PROPS_NAMED, n, text, std::strlen(text) + 1), 0);
}

std::string stored_text(WIDGET_REC *w, int n)
{
    int length = 0;
    const edit_item *p = edit_find_nth_index(obj_ext_chain(w), ED_ADDIN, AX_PROPS_NAMED, n, &length);
    return p ? std::string(reinterpret_cast<const char *>(p)) : "(none)";
}

class AxProps : public ComTest {
  protected:
    void SetUp() override
    {
        ComTest::SetUp();
        props_install();
        /* what start-up fills */
        prop_cells().activex_name = sm_ax_prop_name_id;
        prop_cells().activex_kind_row = sm_ax_prop_handler;
        asked.clear();
        refuse = 0;
        std::strcpy(live, "live");
        w = builder.widget(2, 1, 10, "ctl");
        w->widget_type = WT_ACTIVEX;
        stored(w, "Caption=Hello");
        stored(w, "(int)Count = 7");
        stored(w, "(bool)Shown=-1");
        stored(w, "(color)BackColor=#ff0000");
        stored(w, "(date)When=2026-12-17");
        sm_ax_props_register(w);
        id = sm_prop_objid_make(PROP_SPACE_API, OBJ_WIDGET, w);
        ASSERT_GT(id, 0);
    }
    void TearDown() override
    {
        com_service_set(nullptr);
        sm_ax_prop_names_reset();
        ComTest::TearDown();
    }
    ScreenBuilder builder;
    WIDGET_REC *w = nullptr;
    int id = 0;
};

TEST(AxText, PropertyTextsGiveKindNameAndValue)
{
    struct Case {
        const char *text;
        int kind;
        const char *name, *value; /* value null: none */
    };
    const Case cases[] = {
        {"(color)BackColor=#ff0000", AX_COLOR, "BackColor", "255"},
        {"(int)Count = 5", AX_INT, "Count", "5"},
        {"  (bool) Shown=  -1", AX_BOOL, "Shown", "-1"},
        {"(date)When=2026-12-17", AX_DATE, "When", "2026-12-17"},
        {"Caption   =  Hello world ", AX_TEXT, "Caption", "Hello world "},
        {"Tabbed\t=x", AX_TEXT, "Tabbed\t", "x"},      /* only blanks are cut before "=" */
        {"(Int)X=1", AX_TEXT, "(Int)X", "1"},          /* prefixes are case-sensitive */
        {"(int) (int)X=1", AX_INT, "(int)X", "1"},    /* one prefix only */
        {"Flag", AX_TEXT, "Flag", nullptr},
        {"(int)=3", AX_INT, "", "3"},
        {"a=b=c", AX_TEXT, "a", "b=c"},
        {"", AX_TEXT, "", nullptr},
    };
    for (const Case &c : cases) {
        char *name = nullptr, *value = nullptr;
        EXPECT_EQ(sm_ax_prop_text_parse(c.text, &name, &value), c.kind) << c.text;
        EXPECT_STREQ(name, c.name) << c.text;
        if (c.value)
            EXPECT_STREQ(value, c.value) << c.text;
        else
            EXPECT_EQ(value, nullptr) << c.text;
    }
    /* A text longer than an edit item is cut to it, never overrun. */
    std::string big = "N=" + std::string(1000, 'v');
    char *name = nullptr, *value = nullptr;
    sm_ax_prop_text_parse(big.c_str(), &name, &value);
    EXPECT_EQ(std::strlen(value), 253u);
}

TEST(AxText, FormattingWritesThePrefixAndTheColourForm)
{
    EXPECT_STREQ(sm_ax_prop_text_format(AX_COLOR, "BackColor", "255"), "(color)BackColor=255/0/0");
    EXPECT_STREQ(sm_ax_prop_text_format(AX_INT, "Count", "5"), "(int)Count=5");
    EXPECT_STREQ(sm_ax_prop_text_format(AX_BOOL, "Shown", "-1"), "(bool)Shown=-1");
    EXPECT_STREQ(sm_ax_prop_text_format(AX_DATE, "When", "x"), "(date)When=x");
    EXPECT_STREQ(sm_ax_prop_text_format(AX_TEXT, "Caption", "Hi"), "Caption=Hi");
    EXPECT_STREQ(sm_ax_prop_text_format(AX_TEXT, "Flag", nullptr), "Flag");
    EXPECT_EQ(sm_ax_prop_text_format(AX_TEXT, nullptr, "x"), nullptr);
    /* parse and format again give the same text */
    char *name = nullptr, *value = nullptr;
    int kind = sm_ax_prop_text_parse("(color)BackColor=#ff0000", &name, &value);
    EXPECT_STREQ(sm_ax_prop_text_format(kind, name, value), "(color)BackColor=255/0/0");
}

TEST(AxText, EveryColourFormGivesTheSameColour)
{
    /* red 0x11, green 0x22, blue 0x33 */
    const char *forms[] = {"#112233", " #112233", "&H00332211", "&h332211", "17/34/51", "17/ 34/ 51", "3351057",
                           "273/34/51" /* each part cut to 8 bits */};
    for (const char *f : forms)
        EXPECT_STREQ(sm_ax_color_parse(f), "3351057") << f;
    EXPECT_STREQ(sm_ax_color_format("3351057"), "17/34/51");
    /* system colour Window: high byte 0x80, index 5 */
    EXPECT_STREQ(sm_ax_color_format("2147483653"), "&H80000005 Window");
    EXPECT_STREQ(sm_ax_color_parse("&H80000005 Window"), "2147483653");
    EXPECT_STREQ(sm_ax_color_format("2147483672"), "&H80000018 infoBk");
    EXPECT_STREQ(sm_ax_color_format("2147483673"), "&H80000019"); /* past the named ones */
    EXPECT_STREQ(sm_ax_color_format("16777216"), "&H01000000");
    EXPECT_EQ(sm_ax_color_format(""), nullptr);
    EXPECT_EQ(sm_ax_color_format(nullptr), nullptr);
    /* 32-bit wrap-around of the integer reader */
    EXPECT_STREQ(sm_ax_color_parse("-1"), "4294967295");
    EXPECT_STREQ(sm_ax_color_parse("4294967296"), "0");
}

TEST(AxText, MalformedColoursReadAsFarAsTheNumbersGo)
{
    struct Case {
        const char *text, *value;
    };
    const Case cases[] = {
        {"#", "0"}, {"#zz", "0"}, {"&H", "0"}, {"&Hxyz", "0"}, {"red", "0"}, {"", "0"},
        {"12/x/3", "12"}, /* the second part stops at once, the third is never reached */
        {"1/2", "513"},   {"/", "0"}, {"#12345678", "7886388"} /* rrggbb of the low bytes */,
    };
    for (const Case &c : cases)
        EXPECT_STREQ(sm_ax_color_parse(c.text), c.value) << c.text;
}

TEST_F(AxProps, NamesGetIdsInRegistrationOrderSharedAcrossWidgets)
{
    /* the widget's five names, in the order of its texts */
    EXPECT_EQ(sm_ax_prop_id("ax_Caption"), 10240);
    EXPECT_EQ(sm_ax_prop_id("AX_count"), 10241);
    EXPECT_EQ(sm_ax_prop_id("ax_When"), 10244);
    EXPECT_EQ(sm_ax_prop_id("Caption"), -1);
    EXPECT_EQ(sm_ax_prop_id("ax_Unknown"), -1);
    EXPECT_EQ(sm_prop_name_to_id("ax_BackColor"), 10243);
    /* a second widget with one name already known and one new */
    WIDGET_REC *other = builder.widget(4, 1, 10, "other");
    other->widget_type = WT_ACTIVEX;
    stored(other, "caption=x");
    stored(other, "Extra=1");
    sm_ax_props_register(other);
    EXPECT_EQ(sm_ax_prop_id("ax_Caption"), 10240);
    EXPECT_EQ(sm_ax_prop_id("ax_Extra"), 10245);
    EXPECT_EQ(sm_ax_prop_id_valid(10245), 1);
    EXPECT_EQ(sm_ax_prop_id_valid(10246), -1);
    EXPECT_EQ(sm_ax_prop_id_valid(10239), -1);
    EXPECT_EQ(sm_ax_prop_handler(10245, OBJ_WIDGET)->get, sm_ax_prop_get);
    EXPECT_EQ(sm_ax_prop_handler(10245, OBJ_SCREEN), nullptr);
    EXPECT_EQ(sm_ax_prop_handler(10246, OBJ_WIDGET), nullptr);
}

TEST_F(AxProps, TheTableStopsAt1024Names)
{
    for (int i = 0; i < AX_NAMES_MAX; ++i)
        sm_ax_prop_name_add(("n" + std::to_string(i)).c_str());
    EXPECT_EQ(sm_ax_prop_id("ax_n1018"), 10240 + 5 + 1018);
    EXPECT_EQ(sm_ax_prop_id("ax_n1019"), -1); /* the 1025th distinct name */
    EXPECT_EQ(sm_ax_prop_id_valid(10240 + 1023), 1);
    EXPECT_EQ(sm_ax_prop_id_valid(10240 + 1024), -1);
}

TEST_F(AxProps, WithoutComTheStoredTextsAnswer)
{
    EXPECT_STREQ(sm_prop_get_str(id, sm_ax_prop_id("ax_Caption")), "Hello");
    EXPECT_EQ(sm_prop_get_int(id, sm_ax_prop_id("ax_Count")), 7);
    EXPECT_EQ(sm_prop_get_int(id, sm_ax_prop_id("ax_Shown")), 1);
    EXPECT_STREQ(sm_prop_get_str(id, sm_ax_prop_id("ax_BackColor")), "255/0/0");
    EXPECT_STREQ(sm_prop_get_str(id, sm_ax_prop_id("ax_When")), "2026-12-17");

    EXPECT_EQ(sm_prop_set_str(id, sm_ax_prop_id("ax_Caption"), "Bye"), 0);
    EXPECT_EQ(stored_text(w, 1), "Caption=Bye");
    EXPECT_EQ(sm_prop_set_int(id, sm_ax_prop_id("ax_Shown"), 5), 0);
    EXPECT_EQ(stored_text(w, 3), "(bool)Shown=-1");
    EXPECT_EQ(sm_prop_set_int(id, sm_ax_prop_id("ax_Shown"), 0), 0);
    EXPECT_EQ(stored_text(w, 3), "(bool)Shown=0");
    EXPECT_EQ(sm_prop_set_str(id, sm_ax_prop_id("ax_BackColor"), "#00ff00"), 0);
    EXPECT_EQ(stored_text(w, 4), "(color)BackColor=0/255/0");
    EXPECT_STREQ(sm_prop_get_str(id, sm_ax_prop_id("ax_BackColor")), "0/255/0");
    EXPECT_EQ(sm_prop_set_str(id, sm_ax_prop_id("ax_Count"), "12"), 0);
    EXPECT_EQ(stored_text(w, 2), "(int)Count=12");
    /* the others stay where they were */
    EXPECT_EQ(stored_text(w, 5), "(date)When=2026-12-17");
}

TEST_F(AxProps, ASystemColourKeepsItsName)
{
    ASSERT_EQ(sm_prop_set_str(id, sm_ax_prop_id("ax_BackColor"), "&H80000005"), 0);
    EXPECT_EQ(stored_text(w, 4), "(color)BackColor=&H80000005 Window");
    EXPECT_STREQ(sm_prop_get_str(id, sm_ax_prop_id("ax_BackColor")), "&H80000005 Window");
}

TEST_F(AxProps, TheLiveControlAnswersFirstAndRefusesSets)
{
    com_service_set(fake_control);
    EXPECT_STREQ(sm_prop_get_str(id, sm_ax_prop_id("ax_Caption")), "live");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].operation, COM_OP_GET);
    EXPECT_EQ(asked[0].name, "Caption");
    std::strcpy(live, "255");
    EXPECT_STREQ(sm_prop_get_str(id, sm_ax_prop_id("ax_backcolor")), "255/0/0");

    asked.clear();
    EXPECT_EQ(sm_prop_set_str(id, sm_ax_prop_id("ax_caption"), "New"), 0);
    ASSERT_EQ(asked.size(), 1u); /* the get step of a set does not ask the control */
    EXPECT_EQ(asked[0].operation, COM_OP_SET);
    EXPECT_EQ(asked[0].name, "Caption"); /* as registered */
    EXPECT_EQ(asked[0].value, "New");
    EXPECT_EQ(stored_text(w, 1), "Caption=New");
    /* colours reach the control as their decimal value */
    asked.clear();
    EXPECT_EQ(sm_prop_set_str(id, sm_ax_prop_id("ax_BackColor"), "#0000ff"), 0);
    EXPECT_EQ(asked.back().value, "16711680");

    refuse = -1;
    asked.clear();
    EXPECT_EQ(sm_prop_set_str(id, sm_ax_prop_id("ax_Caption"), "Refused"), PR_E_PROP_VAL);
    EXPECT_EQ(stored_text(w, 1), "Caption=New");
    /* a refused get is an error, unless the request is interactive */
    EXPECT_EQ(sm_prop_get_str(id, sm_ax_prop_id("ax_Caption")), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP_VAL);
    EXPECT_STREQ(sm_prop_fetch_str(PROP_F_INTERACTIVE, id, 0, sm_ax_prop_id("ax_Caption"), 0), "New");
}

TEST_F(AxProps, RefusalsAndTheirStatus)
{
    /* a name registered by another widget that this one has no text of */
    WIDGET_REC *other = builder.widget(4, 1, 10, "other");
    other->widget_type = WT_ACTIVEX;
    stored(other, "Extra=1");
    sm_ax_props_register(other);
    EXPECT_EQ(sm_prop_get_str(id, sm_ax_prop_id("ax_Extra")), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    EXPECT_EQ(sm_com_result(), static_cast<int>(0x80020006)); /* DISP_E_UNKNOWNNAME */
    /* too long for an edit item: refused before the control is asked */
    com_service_set(fake_control);
    asked.clear();
    std::string big(260, 'x');
    EXPECT_EQ(sm_prop_set_str(id, sm_ax_prop_id("ax_Caption"), big.c_str()), PR_E_PROP_VAL);
    EXPECT_EQ(sm_com_result(), static_cast<int>(0x80070057)); /* E_INVALIDARG */
    for (const Asked &a : asked)
        EXPECT_NE(a.operation, COM_OP_SET);
    EXPECT_EQ(stored_text(w, 1), "Caption=Hello");
    /* a widget that is not an ActiveX one */
    com_service_set(nullptr);
    WIDGET_REC *plain = builder.widget(6, 1, 10, "plain");
    stored(plain, "Caption=x");
    int plain_id = sm_prop_objid_make(PROP_SPACE_API, OBJ_WIDGET, plain);
    PROP_REQUEST r{};
    r.kind = OBJ_WIDGET;
    r.object = plain;
    r.prop_id = sm_ax_prop_id("ax_Caption");
    r.objid = plain_id;
    EXPECT_EQ(sm_ax_prop_get(&r), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_com_result(), static_cast<int>(0x80028CA0)); /* TYPE_E_WRONGTYPEKIND */
}

TEST_F(AxProps, ComFunctionsReachStoredPropertiesByName)
{
    EXPECT_STREQ(sm_com_get_property(id, "Caption"), "Hello");
    EXPECT_STREQ(sm_ax_get_prop(id, "backcolor"), "255/0/0");
    EXPECT_EQ(sm_ax_set_prop(id, "Count", "3"), 0);
    EXPECT_EQ(stored_text(w, 2), "(int)Count=3");
    /* a name without a stored text goes to COM, which is not there */
    EXPECT_EQ(sm_com_get_property(id, "Other"), nullptr);
    EXPECT_EQ(sm_com_result(), -1);
}
} // namespace
