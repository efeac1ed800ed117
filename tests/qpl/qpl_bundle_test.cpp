/*
 * qpl_bundle_test.cpp - data bundles: send then receive, the keywords and
 * their errors, arrays, the item functions and the bundle count.
 */
#include "korv/bundle.h"
#include "korv/model/arrays.h"
#include "korv/model/wrap.h"
#include "qpl_fixture.h"

namespace {
// The numbers bundle_last_error() gives once a send or receive has answered -1. The tests use them
// to tell a wrong word or a missing comma from a bad item number, a missing bundle and a shortage
// of items.
enum {
    SEND_SYNTAX = 33058,
    SEND_INVALID_BUNDLE = 33060,
    RECEIVE_SYNTAX = 33061,
    RECEIVE_ITEM_NUMBER = 33062,
    RECEIVE_OVERFLOW = 33063,
};

// Each test starts with a screen of five single fields and two arrays of five, x holding "one" and
// y "two". run() installs a new screen module at each call while the bundles outlast it, so one
// run() can send and a later one receive. The sm_ functions called straight from C++ work on the
// same bundles.
class QplBundle : public QplTest {
  protected:
    void SetUp() override
    {
        QplTest::SetUp();
        int row = 1;
        for (const char *name : {"x", "y", "p", "q", "r"})
            sb_.widget(row++, 0, 10, name);
        // The loop leaves row at 6, so arr starts there and dst five rows further, at 11, past
        // arr's five elements. Row 16 is the first one below both.
        sb_.widget(row, 0, 10, "arr", 5);
        sb_.widget(row + 5, 0, 10, "dst", 5);
        model().current_screen = sb_.screen();
        put("x", "one");
        put("y", "two");
    }
    /* Runs one statement; its procedure's result (-1 when it failed). */
    int run(const std::string &statement)
    {
        // The closing return 0 is reached only when the statement succeeds, so 0 means success and
        // -1 means the statement ended the procedure. The text must compile in either case, or the
        // test fails here with the text shown.
        std::string text = "proc f()\n" + statement + "\nreturn 0\n";
        EXPECT_EQ(qpl_screen_module_set(text.c_str()), 0) << text;
        return sm_qplcall("f");
    }
    std::string at(const char *name, int occurrence)
    {
        char buffer[256];
        // If the call writes nothing, the answer is an empty string and not whatever the buffer
        // held.
        buffer[0] = 0;
        sm_i_getfield(buffer, name, occurrence);
        return buffer;
    }
};

TEST_F(QplBundle, SendThenReceiveMovesItemsInOrder)
{
    ASSERT_EQ(run("send bundle \"b\" data x, y"), 0);
    // Each expression after DATA makes one item: x is item 1 and y is item 2.
    EXPECT_EQ(sm_get_bundle_item_count("b"), 2);
    ASSERT_EQ(run("receive bundle \"b\" data p, q"), 0);
    EXPECT_EQ(get("p"), "one");
    EXPECT_EQ(get("q"), "two");
    // A receive without KEEP consumes the bundle.
    EXPECT_EQ(sm_is_bundle("b"), 0);
    /* KEEP leaves the bundle to be received again. */
    ASSERT_EQ(run("SEND BUNDLE \"k\" DATA x"), 0);
    ASSERT_EQ(run("receive keep bundle \"k\" data r"), 0);
    EXPECT_EQ(get("r"), "one");
    // Emptied so that the check below passes only if the second receive fills r again.
    put("r", "");
    ASSERT_EQ(run("receive bundle \"k\" data r"), 0);
    EXPECT_EQ(get("r"), "one");
    EXPECT_EQ(sm_is_bundle("k"), 0);
    /* The unnamed bundle, and names that differ in case. */
    ASSERT_EQ(run("send data y"), 0);
    put("p", "");
    // No bundle of this name exists, as "b" was consumed above. The receive still answers 0,
    // leaves p empty and does not touch the unnamed bundle, which the next receive finds.
    ASSERT_EQ(run("receive bundle \"B\" data p"), 0);
    EXPECT_EQ(get("p"), "");
    ASSERT_EQ(run("receive data p"), 0);
    EXPECT_EQ(get("p"), "two");
}

TEST_F(QplBundle, ItemNumbersAndOverflow)
{
    ASSERT_EQ(run("send bundle \"b\" data x, y"), 0);
    // Items count from 1, so q gets the value of y. KEEP leaves both items in place for the
    // receives below.
    ASSERT_EQ(run("receive keep bundle \"b\" item 2 data q"), 0);
    EXPECT_EQ(get("q"), "two");
    EXPECT_EQ(run("receive keep bundle \"b\" item 3 data q"), -1);
    // The bundle has two items, so number 3 is out of range. The refused receive leaves the bundle
    // there for the next one.
    EXPECT_EQ(bundle_last_error(), RECEIVE_ITEM_NUMBER);
    /* more targets than items: what could move moved */
    EXPECT_EQ(run("receive bundle \"b\" data p, q, r"), -1);
    // Items 1 and 2 went to p and q and none was left for r. The error does not undo those moves,
    // and the bundle is consumed all the same.
    EXPECT_EQ(bundle_last_error(), RECEIVE_OVERFLOW);
    EXPECT_EQ(get("p"), "one");
    EXPECT_EQ(get("q"), "two");
    EXPECT_EQ(sm_is_bundle("b"), 0);
}

TEST_F(QplBundle, StatementErrors)
{
    // Receiving from a bundle that does not exist is no error, so "b" has to exist for the receive
    // cases to fail on their item number or their misspelled word.
    ASSERT_EQ(sm_create_bundle("b"), 0);
    // Each statement breaks one rule: an append to a missing bundle, an unknown word, a keyword
    // given twice, a missing comma, an item number below 1 or a misspelled DATA.
    const struct {
        const char *statement;
        int error;
    } cases[] = {
        {"send append bundle \"z\" data x", SEND_INVALID_BUNDLE},
        {"send junk data x", SEND_SYNTAX},
        {"send bundle \"a\" bundle \"c\" data x", SEND_SYNTAX},
        {"send data x y", SEND_SYNTAX},
        {"receive keep keep data p", RECEIVE_SYNTAX},
        {"receive bundle \"b\" item 0 data p", RECEIVE_ITEM_NUMBER},
        {"receive bundle \"b\" datum p", RECEIVE_SYNTAX},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(run(c.statement), -1) << c.statement;
        // Read right after its own run, since the next statement sets the number anew.
        EXPECT_EQ(bundle_last_error(), c.error) << c.statement;
    }
    /* A failed send without APPEND leaves no bundle of its name. */
    ASSERT_EQ(run("send bundle \"s\" data x"), 0);
    EXPECT_EQ(run("send bundle \"s\" data x y"), -1);
    // The first "s" does not come back when the send meant to replace it fails. A failed append
    // differs: it keeps the bundle it found.
    EXPECT_EQ(sm_is_bundle("s"), 0);
    /* Success clears the last error. */
    ASSERT_EQ(run("send data x"), 0);
    // The failed send above had left SEND_SYNTAX here.
    EXPECT_EQ(bundle_last_error(), 0);
}

TEST_F(QplBundle, ArraysAndExpressions)
{
    // Fills only occurrences 1 to 3 with "a", "b" and "c"; the last two of arr stay empty.
    for (int occ = 1; occ <= 3; ++occ)
        ASSERT_EQ(sm_i_putfield("arr", occ, std::string(1, static_cast<char>('a' + occ - 1)).c_str()), 0);
    // Every occurrence gets a value first, so one that a receive clears can be told from one it
    // never touched.
    for (int occ = 1; occ <= 5; ++occ)
        ASSERT_EQ(sm_i_putfield("dst", occ, "old"), 0);
    ASSERT_EQ(run("send bundle \"a\" data arr, arr[2], \"lit\" ## x, 5 + 2"), 0) << bundle_last_error() << shown().back();
    // A whole array sends its occurrences up to the last one with data, 3 of the 5 here, while
    // arr[2] sends one.
    EXPECT_EQ(sm_get_bundle_occur_count("a", 1), 3);
    EXPECT_EQ(sm_get_bundle_occur_count("a", 2), 1);
    EXPECT_STREQ(sm_get_bundle_data("a", 2, 1), "b");
    // The ## operator joins its two sides: "lit" and the "one" held by x.
    EXPECT_STREQ(sm_get_bundle_data("a", 3, 1), "litone");
    EXPECT_STREQ(sm_get_bundle_data("a", 4, 1), "7");
    /* an array of 3 into one that held 5: the other 2 are cleared */
    ASSERT_EQ(run("receive keep bundle \"a\" data dst"), 0);
    const char *want[] = {"a", "b", "c", "", ""};
    for (int occ = 1; occ <= 5; ++occ)
        EXPECT_EQ(at("dst", occ), want[occ - 1]) << occ;
    /* a subscripted target takes one occurrence */
    ASSERT_EQ(run("receive bundle \"a\" data dst[4]"), 0);
    // Item 1 has three occurrences, but dst[4] takes just the first. The other two are dropped
    // without an error, and dst[5] keeps the empty value from the receive before.
    EXPECT_EQ(at("dst", 4), "a");
    EXPECT_EQ(at("dst", 5), "");
}

TEST_F(QplBundle, AFailedAppendLeavesTheBundleAsItWas)
{
    ASSERT_EQ(run("send bundle \"ap\" data x"), 0);
    /* y is appended before "x z" fails */
    EXPECT_EQ(run("send append bundle \"ap\" data y, x z"), -1);
    EXPECT_EQ(bundle_last_error(), SEND_SYNTAX);
    // The item already added for y is taken off again, which brings the count back from 2 to 1.
    EXPECT_EQ(sm_get_bundle_item_count("ap"), 1);
    EXPECT_STREQ(sm_get_bundle_data("ap", 1, 1), "one");
    /* the bundle still takes appends after the failure */
    ASSERT_EQ(run("send append bundle \"ap\" data y"), 0);
    EXPECT_EQ(sm_get_bundle_item_count("ap"), 2);
    EXPECT_STREQ(sm_get_bundle_data("ap", 2, 1), "two");
}

TEST_F(QplBundle, MoreOccurrencesThanTheTargetHoldsFail)
{
    // Seven occurrences against the five of dst, so two have nowhere to go.
    sb_.widget(16, 0, 10, "big", 7);
    for (int occ = 1; occ <= 7; ++occ)
        ASSERT_EQ(sm_i_putfield("big", occ, ("b" + std::to_string(occ)).c_str()), 0);
    ASSERT_EQ(run("send bundle \"m\" data big"), 0);
    ASSERT_EQ(sm_get_bundle_occur_count("m", 1), 7);
    /* what fits is moved, then the missing occurrence is reported */
    EXPECT_EQ(run("receive bundle \"m\" data dst"), -1);
    // Running out of occurrences inside an item gives SM_FNUM, whereas running out of items gives
    // RECEIVE_OVERFLOW.
    EXPECT_EQ(bundle_last_error(), SM_FNUM);
    // dst keeps "b1" to "b5", although the statement failed.
    for (int occ = 1; occ <= 5; ++occ)
        EXPECT_EQ(at("dst", occ), "b" + std::to_string(occ)) << occ;
    EXPECT_EQ(sm_is_bundle("m"), 0);
    /* a variable of two occurrences too */
    ASSERT_EQ(run("send bundle \"m\" data big"), 0);
    std::string text = "proc g()\nvars v[2]\nreceive bundle \"m\" data v\nreturn 0\n";
    ASSERT_EQ(qpl_screen_module_set(text.c_str()), 0);
    // Of the seven occurrences two fit in v, so the receive fails and g never gets to its return
    // 0.
    EXPECT_EQ(sm_qplcall("g"), -1);
    EXPECT_EQ(bundle_last_error(), SM_FNUM);
    /* a subscripted target stops at its own end, which is no error */
    ASSERT_EQ(run("send bundle \"m\" data big"), 0);
    EXPECT_EQ(run("receive bundle \"m\" data dst[5]"), 0);
    // Element 5 is the last of dst and takes the first occurrence sent, not the fifth.
    EXPECT_EQ(at("dst", 5), "b1");
}

TEST_F(QplBundle, AReceivedArrayGivesUpOccurrencesPastItsRingsData)
{
    WIDGET_REC *sc = sb_.widget(16, 0, 10, "sc", 3);
    WIDGET_REC *sd = sb_.widget(19, 0, 10, "sd", 3);
    ARRAY_INFO *a = array_info_attach(sc, 20, 0, 1);
    ARRAY_INFO *b = array_info_attach(sd, 20, 0, 1);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(array_scroll_init(a), 0);
    ASSERT_EQ(array_scroll_init(b), 0);
    /* synchronised: one ring */
    a->ring_next = b;
    b->ring_next = a;
    for (int occ = 1; occ <= 8; ++occ)
        ASSERT_GE(sm_i_putfield("sc", occ, ("s" + std::to_string(occ)).c_str()), 0) << occ;
    // sc holds data up to occurrence 8 and sd up to 4. This difference decides below how far the
    // ring can shrink.
    for (int occ = 1; occ <= 4; ++occ)
        ASSERT_GE(sm_i_putfield("sd", occ, ("d" + std::to_string(occ)).c_str()), 0) << occ;
    ASSERT_GE(static_cast<int>(a->held_count), 8);
    ASSERT_EQ(sm_create_bundle("t"), 0);
    // Data can be appended only to an item that exists, so the item is made first. It then gets
    // two occurrences, fewer than sc holds.
    ASSERT_EQ(sm_append_bundle_item("t"), 0);
    ASSERT_EQ(sm_append_bundle_data("t", 1, "n1"), 0);
    ASSERT_EQ(sm_append_bundle_data("t", 1, "n2"), 0);
    ASSERT_EQ(run("receive bundle \"t\" data sc"), 0);
    const char *want[] = {"n1", "n2", "", "", "", "", "", ""};
    for (int occ = 1; occ <= 8; ++occ)
        EXPECT_EQ(at("sc", occ), want[occ - 1]) << occ;
    /* the ring's other array still has data in 4: occurrences 5 on go */
    EXPECT_EQ(a->held_count, 4u);
    // The receive named sc alone, so the values of sd stay. Because they reach occurrence 4, the
    // ring stops shrinking there and not at the 2 that sc now needs.
    for (int occ = 1; occ <= 4; ++occ)
        EXPECT_EQ(at("sd", occ), "d" + std::to_string(occ)) << occ;
}

TEST_F(QplBundle, WordWrappedTextsTravelAsOneText)
{
    enum { WRAP_FLAG = 0x40 };
    model_wrap_install();
    for (const char *name : {"memo", "notes"}) {
        WIDGET_REC *w = sb_.widget(name[0] == 'm' ? 13 : 16, 0, 12, name, 3);
        // All three elements get the flag before ww_fields_attach() goes over the screen.
        for (int k = 0; k < 3; ++k)
            w->elements[k].flags[1] |= WRAP_FLAG;
    }
    ww_fields_attach(sb_.screen());
    // These 23 characters do not fit in one line of 12, so the field has to spread them over
    // several elements.
    const std::string memo = "one two three four five";
    ASSERT_GT(sm_n_pwrap("memo", memo.c_str()), 0);
    ASSERT_EQ(sm_n_ww_length("memo"), static_cast<int>(memo.size()));
    /* The whole text is one occurrence, whatever its lines. */
    ASSERT_EQ(run("send bundle \"w\" data memo"), 0);
    EXPECT_EQ(sm_get_bundle_occur_count("w", 1), 1);
    EXPECT_STREQ(sm_get_bundle_data("w", 1, 1), memo.c_str());
    // The old text is 26 characters, longer than the 23 to come, so any part left behind would
    // show in the comparison.
    ASSERT_GT(sm_n_pwrap("notes", "an old text that is longer"), 0);
    ASSERT_EQ(run("receive bundle \"w\" data notes"), 0);
    char buffer[128];
    int n = sm_n_gwrap(buffer, "notes", sizeof buffer);
    // A length of zero or less gives an empty string, since a negative one turned into size_t
    // would be huge.
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), memo);
    /* Several occurrences arrive joined by line feeds, the old text gone. */
    for (int occ = 1; occ <= 3; ++occ)
        ASSERT_EQ(sm_i_putfield("arr", occ, std::string(1, static_cast<char>('a' + occ - 1)).c_str()), 0);
    ASSERT_EQ(run("send bundle \"a\" data arr"), 0);
    ASSERT_EQ(run("receive bundle \"a\" data notes"), 0);
    n = sm_n_gwrap(buffer, "notes", sizeof buffer);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), "a\nb\nc");
}

TEST_F(QplBundle, ItemFunctions)
{
    // An item can be added only to a bundle that has been created.
    EXPECT_EQ(sm_append_bundle_item("n"), -1);
    ASSERT_EQ(sm_create_bundle("n"), 0);
    ASSERT_EQ(sm_append_bundle_item("n"), 0);
    EXPECT_EQ(sm_append_bundle_data("n", 1, "first"), 0);
    // A null pointer is stored as an empty occurrence and counts as one, as the count of 2 below
    // shows.
    EXPECT_EQ(sm_append_bundle_data("n", 1, nullptr), 0);
    EXPECT_EQ(sm_append_bundle_data("n", 2, "x"), -1);
    EXPECT_EQ(sm_append_bundle_done("n"), 0);
    EXPECT_EQ(sm_append_bundle_done("none"), -1);
    EXPECT_EQ(sm_get_bundle_item_count("n"), 1);
    EXPECT_EQ(sm_get_bundle_item_count("none"), -1);
    EXPECT_EQ(sm_get_bundle_occur_count("n", 1), 2);
    EXPECT_EQ(sm_get_bundle_occur_count("n", 2), -1);
    EXPECT_STREQ(sm_get_bundle_data("n", 1, 1), "first");
    EXPECT_STREQ(sm_get_bundle_data("n", 1, 2), "");
    // An occurrence out of range answers null, on either side of 1 to 2, while an empty one
    // answers "".
    EXPECT_EQ(sm_get_bundle_data("n", 1, 3), nullptr);
    EXPECT_EQ(sm_get_bundle_data("n", 1, 0), nullptr);
    /* a large occurrence grows the buffer and keeps what was there */
    std::string big(100000, 'z');
    EXPECT_EQ(sm_append_bundle_data("n", 1, big.c_str()), 0);
    EXPECT_STREQ(sm_get_bundle_data("n", 1, 1), "first");
    EXPECT_EQ(sm_get_bundle_data("n", 1, 3), big);
    /* received into an array by the exported receive */
    EXPECT_EQ(sm_receive("bundle \"n\" data dst"), 0);
    EXPECT_EQ(at("dst", 1), "first");
    // The stored occurrence keeps all 100000 characters; the cut to ten comes from the width of
    // the dst field.
    EXPECT_EQ(at("dst", 3), "zzzzzzzzzz");
    // The receive had no KEEP and has already consumed the bundle, so there is nothing left to
    // free.
    EXPECT_EQ(sm_free_bundle("n"), -1);
    EXPECT_EQ(sm_send("bundle \"m\" data nosuch"), -1);
    EXPECT_EQ(sm_send("bundle \"m\" junk"), -1);
}

TEST_F(QplBundle, TheCountIsBounded)
{
    for (int i = 0; i < 11; ++i)
        ASSERT_EQ(sm_create_bundle(("b" + std::to_string(i)).c_str()), 0);
    // The limit is ten, so creating the eleventh bundle, b10, pushed out the oldest.
    EXPECT_EQ(sm_is_bundle("b0"), 0);
    EXPECT_EQ(sm_is_bundle("b1"), 1);
    // The walk goes from the newest bundle to the oldest. Null asks for the first name, and the
    // name after the oldest is null.
    EXPECT_STREQ(sm_get_next_bundle_name(nullptr), "b10");
    EXPECT_STREQ(sm_get_next_bundle_name("b10"), "b9");
    EXPECT_EQ(sm_get_next_bundle_name("b1"), nullptr);
    // The answer is the former limit. Lowering it to 3 drops the oldest bundles at once, leaving
    // b10, b9 and b8.
    EXPECT_EQ(bundle_max_count(3), 10);
    EXPECT_EQ(sm_is_bundle("b7"), 0);
    EXPECT_EQ(sm_is_bundle("b8"), 1);
    // Asking with 0 gives the limit of 3, and the three bundles are still there afterwards.
    EXPECT_EQ(bundle_max_count(0), 3);
    /* replacing a bundle keeps one of its name */
    ASSERT_EQ(sm_create_bundle("b9"), 0);
    // The new b9 becomes the newest and the old one goes, so the total stays at three and b8 is
    // not pushed out.
    EXPECT_STREQ(sm_get_next_bundle_name(nullptr), "b9");
    EXPECT_STREQ(sm_get_next_bundle_name("b9"), "b10");
    EXPECT_STREQ(sm_get_next_bundle_name("b10"), "b8");
}
} // namespace

namespace {
/* Bound receiving: the targets stay bound and each batch refills them from
 * their first occurrence, as many occurrences as the smallest target holds. */
TEST_F(QplBundle, BoundBatchesRefillTheTargets)
{
    ASSERT_EQ(sm_create_bundle("b"), 0);
    ASSERT_EQ(sm_append_bundle_item("b"), 0);
    ASSERT_EQ(sm_append_bundle_item("b"), 0);
    // Both items get the same seven values, so each target must show the same letter in every
    // batch.
    for (const char *t : {"a", "b", "c", "d", "e", "f", "g"}) {
        ASSERT_EQ(sm_append_bundle_data("b", 1, t), 0);
        ASSERT_EQ(sm_append_bundle_data("b", 2, t), 0);
    }
    /* "p" holds one occurrence, "dst[2..4]" three: batches of one */
    EXPECT_EQ(bundle_receive_bind("bundle \"b\" data dst, p", 1), 0);
    // The answer is the number of occurrences moved. dst could take five, but p holds one, so each
    // batch is one.
    EXPECT_EQ(bundle_receive_next("b"), 1);
    EXPECT_EQ(at("dst", 1), "a");
    EXPECT_EQ(get("p"), "a");
    EXPECT_EQ(bundle_receive_next("b"), 1);
    EXPECT_EQ(at("dst", 1), "b");
    EXPECT_EQ(get("p"), "b");
    // Two batches are done and five more use up the seven letters, after which the answer is 0.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bundle_receive_next("b"), 1) << i;
    EXPECT_EQ(get("p"), "g");
    EXPECT_EQ(bundle_receive_next("b"), 0);
    // Bound receiving does not consume the bundle at its end as a plain receive does, so the
    // caller frees it.
    EXPECT_EQ(sm_free_bundle("b"), 0);

    /* the array alone: three occurrences a batch, the last batch short */
    ASSERT_EQ(sm_create_bundle("c"), 0);
    ASSERT_EQ(sm_append_bundle_item("c"), 0);
    for (const char *t : {"1", "2", "3", "4"})
        ASSERT_EQ(sm_append_bundle_data("c", 1, t), 0);
    EXPECT_EQ(bundle_receive_bind("bundle \"c\" data dst[2..4]", 1), 0);
    // Four occurrences into three places make a batch of 3 and then one of 1.
    EXPECT_EQ(bundle_receive_next("c"), 3);
    EXPECT_EQ(at("dst", 2), "1");
    EXPECT_EQ(at("dst", 4), "3");
    EXPECT_EQ(bundle_receive_next("c"), 1);
    EXPECT_EQ(at("dst", 2), "4");
    // The short batch also clears the places it has no data for, or the "2" of the batch before
    // would remain.
    EXPECT_EQ(at("dst", 3), "");
    EXPECT_EQ(bundle_receive_next("c"), 0);
    EXPECT_EQ(sm_free_bundle("c"), 0);

    /* nothing to bind, and nothing bound */
    EXPECT_EQ(bundle_receive_bind("bundle \"none\" data p", 1), -1);
    EXPECT_EQ(bundle_receive_bind("bundle \"none\" data p", 0), -1);
    // With nothing bound the answer is the error number itself, not -1, so a caller must not take
    // every positive answer for a count.
    EXPECT_EQ(bundle_receive_next("none"), 33060);
    EXPECT_EQ(bundle_last_error(), 33060);
}
} // namespace
