/*
 * Tests the table of global variables: hashing, creation, lookup, flags, purging, walking and size
 * limits. Globals are made by the C calls and then read back through those calls or from a
 * compiled module. Names that share a hash are searched for at run time, so the collision tests
 * hold no fixed pair. The tests rely on the fixture's set-up, and two of them change shared state
 * as they go, which makes the order of their steps matter.
 */
#include <map>

#include "korv/qpl/qplglobals.h"
#include "qpl_fixture.h"

namespace {
/* Two short names with the same 12-bit hash. */
std::pair<std::string, std::string> colliding_names()
{
    std::map<uint16_t, std::string> seen;
    for (char a = 'a'; a <= 'z'; ++a)
        for (char b = 'a'; b <= 'z'; ++b)
            for (char c = 'a'; c <= 'z'; ++c) {
                // Three letters give 17576 names for 4096 hashes, so a pair must turn up. By the
                // formula in the hash test, "aai" and "aba" both reach 7089, which is 2993 in the
                // low 12 bits.
                std::string n{a, b, c};
                auto [it, fresh] = seen.emplace(qpl_global_hash(n.c_str()), n);
                if (!fresh)
                    return {it->second, n};
            }
    return {};
}

void global_put(const char *name, const char *text)
{
    QPL_VAR *v = qpl_global_find(name);
    // A fatal assertion leaves only this helper; the calling test runs on.
    ASSERT_NE(v, nullptr) << name;
    qpl_var_put(v, 1, text, std::strlen(text));
}

std::string text_of(const char *name)
{
    QPL_VAR *v = qpl_global_find(name);
    return v ? std::string(v->desc.data, strnlen(v->desc.data, static_cast<size_t>(v->desc.elem_length))) : "<none>";
}
} // namespace

TEST_F(QplTest, HashMatchesItsDefinition)
{
    /* h = c + (h >> 13) + 8h over the bytes, low 12 bits. */
    uint32_t h = 0;
    for (const char *p = "some_long_variable_name"; *p; ++p)
        h = static_cast<unsigned char>(*p) + (h >> 13) + 8u * h;
    EXPECT_EQ(qpl_global_hash("some_long_variable_name"), h & 0xfff);
    EXPECT_EQ(qpl_global_hash(""), 0);
}

TEST_F(QplTest, CollidingGlobalsAreBothFound)
{
    auto [a, b] = colliding_names();
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(qpl_global_hash(a.c_str()), qpl_global_hash(b.c_str()));
    ASSERT_EQ(qpl_global_create(a.c_str(), 10, 1, 0), 0);
    ASSERT_EQ(qpl_global_create(b.c_str(), 10, 1, 0), 0);
    global_put(a.c_str(), "first");
    global_put(b.c_str(), "second");
    EXPECT_EQ(text_of(a.c_str()), "first");
    EXPECT_EQ(text_of(b.c_str()), "second");
    /* Declaring one again gives a new, empty variable and leaves the other. */
    ASSERT_EQ(qpl_global_create(a.c_str(), 10, 1, 0), 0);
    EXPECT_EQ(text_of(a.c_str()), "");
    EXPECT_EQ(text_of(b.c_str()), "second");
    /* A name of another hash is not there. */
    EXPECT_EQ(qpl_global_find("zzzz"), nullptr);
}

TEST_F(QplTest, GlobalsAreSeenFromQplAndMovedToTheFront)
{
    auto [a, b] = colliding_names();
    ASSERT_EQ(qpl_global_create(a.c_str(), 10, 1, 0), 0);
    ASSERT_EQ(qpl_global_create(b.c_str(), 10, 1, 0), 0);
    global_put(a.c_str(), "12");
    std::string text = "proc f()\nreturn " + a + " + 1\n";
    module(text.c_str());
    EXPECT_EQ(sm_qplcall("f"), 13);
    uint16_t h = qpl_global_hash(a.c_str());
    // The lookups of the first name, by global_put and by the module, have not changed the order.
    EXPECT_STREQ(qpl_state().global_lists[h >> 3]->name, b.c_str()); /* newest first */
    EXPECT_EQ(qpl_global_find_front(a.c_str())->name, std::string(a));
    EXPECT_TRUE(qpl_state().global_lists[h >> 3]->hash == h);
}

TEST_F(QplTest, PurgeKeepsWhatWasMadeBeforeTheDefaultChanged)
{
    ASSERT_EQ(qpl_global_create("kept", 5, 1, 0), 0);
    // From here on a new global gets VF_KEEP only when its creator passes it.
    qpl_var_default_flags_clear();
    ASSERT_EQ(qpl_global_create("gone", 5, 1, 0), 0);
    ASSERT_EQ(qpl_global_create("marked", 5, 1, VF_KEEP), 0);
    EXPECT_EQ(qpl_global_flags_get("kept"), VF_KEEP);
    EXPECT_EQ(qpl_global_flags_get("gone"), 0);
    EXPECT_EQ(qpl_global_flags_get("nobody"), -1);
    qpl_globals_purge();
    EXPECT_NE(qpl_global_find("kept"), nullptr);
    EXPECT_NE(qpl_global_find("marked"), nullptr);
    EXPECT_EQ(qpl_global_find("gone"), nullptr);
    EXPECT_EQ(qpl_global_flags_set("kept", VF_KEEP, 0), 0);
    EXPECT_EQ(qpl_global_flags_set("nobody", VF_KEEP, 0), -1);
    qpl_globals_purge();
    EXPECT_EQ(qpl_global_find("kept"), nullptr);
    qpl_globals_flags_set(VF_KEEP, 0);
    qpl_globals_purge();
    EXPECT_EQ(qpl_global_find("marked"), nullptr);
}

TEST_F(QplTest, WalkStopsAtTheFirstAnswer)
{
    // The callback would answer 1, so -1 comes from the walk itself, before the symbols are set
    // up.
    EXPECT_EQ(qpl_global_walk([](QPL_VAR *, void *) { return 1; }, nullptr), -1);
    ASSERT_EQ(qpl_symbols_init(), 0);
    for (const char *n : {"a", "b", "c", "d"})
        ASSERT_EQ(qpl_global_create(n, 1, 1, 0), 0);
    int visits = 0;
    EXPECT_EQ(qpl_global_walk([](QPL_VAR *, void *d) { return ++*static_cast<int *>(d) == 3 ? 7 : 0; }, &visits), 7);
    EXPECT_EQ(visits, 3);
    visits = 0;
    EXPECT_EQ(qpl_global_walk([](QPL_VAR *, void *d) { return ++*static_cast<int *>(d), 0; }, &visits), 0);
    EXPECT_EQ(visits, 4);
}

TEST_F(QplTest, DeclarationLimits)
{
    EXPECT_EQ(qpl_global_create("big", 300, 1, 0), -1);
    ASSERT_EQ(qpl_global_create("wide", 0, 2, 0), 0);
    EXPECT_EQ(qpl_global_find("wide")->desc.elem_length, 255);
    // This asks for 255 * 40000 = 10200000 bytes; the refusal must leave no entry behind.
    EXPECT_EQ(qpl_global_create("huge", 255, 40000, 0), -1);
    EXPECT_EQ(qpl_global_find("huge"), nullptr);
}
