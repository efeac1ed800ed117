/*
 * family_test.cpp - registration of families, name lookup across them, the
 * handler table's order and the fall-through of PR_E_PROP.
 */
#include <algorithm>
#include <cstring>

#include "builtin.h"
#include "family.h"
#include "props_fixture.h"
#include "propstate.h"

namespace {

// Checks how property names and ids find their handlers when several families are registered.
// Registering a family takes a slot for its names and adds its handler rows to one shared table,
// which is sorted again at the next lookup. A read finds the rows for a property id and object
// kind and tries them in turn until one does not answer PR_E_PROP. The small tables below give two
// rival families whose handlers return 111 and 222, so a result shows which one served.
enum { TEST_PROP = 4001, SHARED_PROP = 47 /* name */ };

// Handlers are plain functions with no test object to write to, so the counters live at file scope
// and SetUp zeroes them.
int calls_a, calls_b;

// A handler puts its answer in the request, type first and then value; the return code 0 says that
// it served the property.
int32_t answer_a(PROP_REQUEST *r)
{
    ++calls_a;
    r->type = PROP_T_INT;
    r->int_value = 111;
    return 0;
}

int32_t answer_b(PROP_REQUEST *r)
{
    ++calls_b;
    r->type = PROP_T_INT;
    r->int_value = 222;
    return 0;
}

// Answering PR_E_PROP says the property is not handled here, which lets the search go on to the
// next row.
int32_t pass_on(PROP_REQUEST *) { return PR_E_PROP; }

// A null name ends the table. "name" also exists among the built-in names and "shared" in names_b,
// so both can show which family wins.
const NAME_ID_ROW names_a[] = {{"alpha", 4001}, {"name", 4002}, {"shared", 4003}, {nullptr, 0}};
const NAME_ID_ROW names_b[] = {{"beta", 5001}, {"shared", 5003}, {nullptr, 0}};

const PROP_ROW_ID rows_a[] = {{TEST_PROP}, {0}};
const PROP_ROW_ID rows_b[] = {{TEST_PROP}, {0}};
// Holds nothing but the end marker, for families that should bring names and no handlers.
const PROP_ROW_ID rows_empty[] = {{0}};

// Ties an object kind to its list of property ids, the size of one list entry and the handler. A
// row of kind 0 ends the table.
const PROP_KIND_ROW kinds_a[] = {{OBJ_SCREEN, rows_a, sizeof(PROP_ROW_ID), answer_a, nullptr},
                                 {0, nullptr, 0, nullptr, nullptr}};
const PROP_KIND_ROW kinds_b[] = {{OBJ_SCREEN, rows_b, sizeof(PROP_ROW_ID), answer_b, nullptr},
                                 {0, nullptr, 0, nullptr, nullptr}};
const PROP_KIND_ROW kinds_pass[] = {{OBJ_SCREEN, rows_a, sizeof(PROP_ROW_ID), pass_on, nullptr},
                                    {0, nullptr, 0, nullptr, nullptr}};
const PROP_KIND_ROW kinds_empty[] = {{OBJ_SCREEN, rows_empty, sizeof(PROP_ROW_ID), answer_a, nullptr},
                                     {0, nullptr, 0, nullptr, nullptr}};

class FamilyTest : public PropsTest {
  protected:
    void SetUp() override
    {
        PropsTest::SetUp();
        calls_a = calls_b = 0;
    }
};

TEST_F(FamilyTest, NameInTwoFamiliesResolvesToTheLowerSlot)
{
    ASSERT_EQ(sm_prop_family_register(3000, names_a, kinds_a), 0);
    ASSERT_EQ(sm_prop_family_register(2000, names_b, kinds_b), 0);
    // The family given 3000 was registered before the one given 2000 and wins with 4003, so the
    // order of the calls decides and not the size of the number.
    EXPECT_EQ(sm_prop_name_to_id("shared"), 4003); /* registered first */
    EXPECT_EQ(sm_prop_name_to_id("beta"), 5001);
    /* Every family beats the built-in one. */
    EXPECT_EQ(sm_prop_name_to_id("name"), 4002);
    EXPECT_EQ(sm_prop_name_to_id("widget_type"), 357);
}

TEST_F(FamilyTest, NameLookupIsExactByteWise)
{
    EXPECT_EQ(sm_prop_name_to_id("name"), 47);
    EXPECT_EQ(sm_prop_name_to_id("Name"), -1);
    // Lookup does not fold case, as "Name" above shows, so the two spellings are separate entries
    // that share id 522.
    EXPECT_EQ(sm_prop_name_to_id("qor70_disable_new_menu_Style"), 522);
    EXPECT_EQ(sm_prop_name_to_id("qor70_disable_new_menu_style"), 522);
    EXPECT_EQ(sm_prop_name_to_id(""), -1);
    EXPECT_EQ(sm_prop_name_to_id(nullptr), -1);
}

TEST_F(FamilyTest, ActiveXNamesThenTheNameHook)
{
    static const char *asked_ax = nullptr;
    static const char *asked_hook = nullptr;
    // Receives the name with the "ax_" prefix removed. Returning 0 means unknown, and the search
    // then moves on to the name hook.
    prop_cells().activex_name = [](const char *name) {
        asked_ax = name;
        return std::strcmp(name, "caption") == 0 ? 10240 : 0;
    };
    EXPECT_EQ(sm_prop_name_to_id("ax_caption"), 10240);
    EXPECT_STREQ(asked_ax, "caption");

    // Setting a hook returns the previous one: null here, and the lambda when it is removed
    // further down.
    EXPECT_EQ(sm_prop_set_name_hook([](const char *name) {
                  asked_hook = name;
                  return 7000;
              }),
              nullptr);
    // The ActiveX function answers 0 for "unknown", so the hook is asked next, and it gets the
    // full name with its prefix.
    EXPECT_EQ(sm_prop_name_to_id("ax_unknown"), 7000);
    EXPECT_STREQ(asked_hook, "ax_unknown");
    /* A family name wins over both. */
    const NAME_ID_ROW ax_names[] = {{"ax_caption", 4100}, {nullptr, 0}};
    ASSERT_EQ(sm_prop_family_register(3000, ax_names, kinds_empty), 0);
    EXPECT_EQ(sm_prop_name_to_id("ax_caption"), 4100);
    EXPECT_NE(sm_prop_set_name_hook(nullptr), nullptr);
    EXPECT_EQ(sm_prop_name_to_id("nothing_at_all"), -1);
}

TEST_F(FamilyTest, OtherFamiliesRowsAreTriedBeforeBuiltInRows)
{
    /* Rows of a family registered after the built-in one come first for the
       same pair once the table is sorted again. */
    ASSERT_EQ(sm_prop_family_register(3000, names_a, kinds_pass), 0);
    const PROP_ROW_ID own[] = {{TEST_PROP}, {0}};
    // Copies the shape of a built-in registration for a pair the first family already has, with
    // answer_b behind it so that a fall-through gives 222.
    const PROP_KIND_ROW builtin_like[] = {{OBJ_SCREEN, own, sizeof(PROP_ROW_ID), answer_b, nullptr},
                                          {0, nullptr, 0, nullptr, nullptr}};
    /* Slot 19 is taken by the built-in family: no slot, but rows kept. */
    EXPECT_EQ(sm_prop_family_register(0, names_b, builtin_like), -1);
    int count = 0;
    // Rows for one property id and kind lie side by side in the table, so the search can return
    // the first one and a count.
    const PROP_HANDLER_ROW *rows = prop_rows_find(TEST_PROP, OBJ_SCREEN, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(rows[0].builtin, 0);
    EXPECT_EQ(rows[1].builtin, 1);
    /* The first answers PR_E_PROP: the next row of the pair serves. */
    EXPECT_EQ(sm_prop_get_int(screen_id(), TEST_PROP), 222);
    EXPECT_EQ(calls_b, 1);
}

TEST_F(FamilyTest, LateRegistrationResortsTheTable)
{
    // Reads once before the family exists, so the table has already been used when the late rows
    // arrive.
    EXPECT_EQ(sm_prop_get_int(screen_id(), TEST_PROP), PR_E_PROP);
    ASSERT_EQ(sm_prop_family_register(3000, names_a, kinds_a), 0);
    // Registering only marks the table as unsorted; the read on the next line sorts it before
    // searching.
    EXPECT_FALSE(family_state().sorted);
    EXPECT_EQ(sm_prop_get_int(screen_id(), TEST_PROP), 111);
    EXPECT_TRUE(family_state().sorted);
    // Compares each row with the one before it, hence the start at 1. Equal neighbours are
    // allowed.
    for (int i = 1; i < family_state().count; ++i)
        ASSERT_LE(sm_prop_row_compare(&family_state().table[i - 1], &family_state().table[i]), 0);
}

TEST_F(FamilyTest, EmptySubTableAddsNoRows)
{
    int before = family_state().count;
    ASSERT_EQ(sm_prop_family_register(3000, names_a, kinds_empty), 0);
    EXPECT_EQ(family_state().count, before);
}

TEST_F(FamilyTest, FullRegistryRefusesButKeepsTheHandlers)
{
    /* start-up registered the web and GUI families beside the built-in one */
    for (int i = 0; i < 17; ++i)
        ASSERT_EQ(sm_prop_family_register(3000 + i, names_b, kinds_empty), 0) << i;
    // Three families from start-up and the 17 from the loop fill 20 slots, so this one gets none.
    EXPECT_EQ(sm_prop_family_register(6000, names_a, kinds_a), -1);
    EXPECT_EQ(sm_prop_name_to_id("alpha"), -1);
    // The families in the loop brought no rows, so 111 can only come from the refused call: its
    // names are lost but its handlers work.
    EXPECT_EQ(sm_prop_get_int(screen_id(), TEST_PROP), 111);
}

TEST_F(FamilyTest, KindHookServesPairsWithoutRows)
{
    // Static because the hook hands out a pointer to the kind row, which in turn points at this
    // list.
    static const PROP_ROW_ID hook_rows[] = {{TEST_PROP}, {0}};
    static const PROP_KIND_ROW hook_kind = {OBJ_SCREEN, hook_rows, sizeof(PROP_ROW_ID), answer_a, nullptr};
    sm_prop_set_kind_hook([](int prop_id, int kind) -> const PROP_KIND_ROW * {
        return prop_id == TEST_PROP && kind == OBJ_SCREEN ? &hook_kind : nullptr;
    });
    EXPECT_EQ(sm_prop_get_int(screen_id(), TEST_PROP), 111);
    // The hook returns null for this id, which ends the search with the usual unknown-property
    // error.
    EXPECT_EQ(sm_prop_get_int(screen_id(), TEST_PROP + 1), PR_E_PROP);
}

TEST_F(FamilyTest, IdToNameFindsTheFirstName)
{
    // Several names may share an id, so the way back from id to name gives the first one found.
    EXPECT_STREQ(sm_prop_id_to_name(357), "widget_type");
    EXPECT_STREQ(sm_prop_id_to_name(62), "help_screen");
    EXPECT_EQ(sm_prop_id_to_name(9999), nullptr);
    ASSERT_EQ(sm_prop_family_register(3000, names_a, kinds_a), 0);
    EXPECT_STREQ(sm_prop_id_to_name(4002), "name");
}

TEST_F(FamilyTest, BuiltInNameTableIsSortedAndResolvesEveryName)
{
    int n = sm_prop_name_count(builtin_names);
    EXPECT_EQ(n, 368);
    std::vector<int> ids;
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            // Strictly less, so a duplicate name fails as well as one out of order.
            ASSERT_LT(std::strcmp(builtin_names[i - 1].name, builtin_names[i].name), 0) << builtin_names[i].name;
        }
        EXPECT_EQ(sm_prop_name_to_id(builtin_names[i].name), builtin_names[i].id) << builtin_names[i].name;
        ids.push_back(builtin_names[i].id);
    }
    // std::unique removes only neighbouring duplicates, so the ids must be sorted first. The 368
    // names leave 348 ids, which means 20 names are second spellings or aliases.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(ids.size(), 348u);
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 534);
}

TEST_F(FamilyTest, KindRowFunctionsForOwnHandlerRows)
{
    PROP_ROW_FUNCS row{TEST_PROP, 0, nullptr, nullptr};
    PROP_REQUEST r{};
    // The two functions take the handler from this row. The request keeps a pointer to it, so the
    // getter filled in later is seen without setting up the request again.
    r.sub_row = &row;
    EXPECT_EQ(prop_kind_get(&r), PR_E_PROP);
    // A missing setter has its own code, so a property that cannot be set differs from one that is
    // unknown.
    EXPECT_EQ(prop_kind_set(&r), PR_E_NO_SET);
    row.get = answer_a;
    EXPECT_EQ(prop_kind_get(&r), 0);
    EXPECT_EQ(r.int_value, 111);
}

} // namespace
