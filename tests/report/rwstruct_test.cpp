/*
 * Checks the report tree and its stored form. sm_rw_records_write turns a tree and its inclusions
 * into records, sm_rw_records_encode makes one byte stream of them, and sm_rw_stream_to_items cuts
 * a stream into edit items; sm_rw_items_to_stream and sm_rw_stream_read go the other way. Test
 * data comes from sample(), from records written by hand or from single nodes, and the tree read
 * back is compared by its fields, its derived links and its re-encoded bytes. The walk, the
 * attribute setters and the descriptions are checked on trees in memory. The fixture owns tree,
 * back and included; other trees are freed by the test that makes them.
 */
#include <cstring>
#include <string>
#include <vector>

#include "korv/model/edits.h"
#include "rw_fixture.h"
#include "rwnode.h"

namespace {

class RwStructure : public RwTest {
  protected:
    // Frees the trees before the base class shuts down. sm_rw_tree_free accepts a null tree and
    // sets the pointer to null, so a test may free one of them early.
    void TearDown() override
    {
        sm_rw_tree_free(&tree);
        sm_rw_tree_free(&back);
        sm_rw_tree_free(&included);
        RwTest::TearDown();
    }
    RW_NODE *node(int type, const char *name = nullptr)
    {
        RW_NODE *n = sm_rw_node_new(type);
        if (name)
            n->name = sm_rw_strdup(name);
        return n;
    }
    // Runs both writing steps, tree to records and records to bytes. Either argument may be null,
    // and the trees stay with the caller.
    std::vector<unsigned char> encode(RW_NODE *inclusions, RW_NODE *t)
    {
        std::vector<RW_STRUCT_RECORD> records;
        EXPECT_TRUE(sm_rw_records_write(inclusions, t, &records));
        std::vector<unsigned char> bytes;
        sm_rw_records_encode(records, &bytes);
        return bytes;
    }
    /* Report "r" with a Format, a fetching Detail with two statements and
     * a Group with header and trailer. */
    RW_NODE *sample()
    {
        RW_NODE *r = node(RW_NODE_REPORT, "r");
        RW_NODE *f = node(RW_NODE_FORMAT);
        sm_rw_attr_set_str(f, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 0), "66");
        sm_rw_attr_set_int(f, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_BOOL, 0), 1);
        r->formats = f;
        RW_NODE *ph = node(RW_NODE_STATEMENT);
        ph->ints[0] = RW_ACT_PRINT;
        sm_rw_attr_set_str(ph, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), "title");
        f->page_header = ph;
        RW_NODE *d = node(RW_NODE_DETAIL);
        d->ints[0] = RW_DETAIL_FETCHES;
        d->ints[1] = RW_DATA_SQL;
        sm_rw_attr_set_str(d, RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 0), "select * from orders");
        f->details = d;
        RW_NODE *s1 = node(RW_NODE_STATEMENT);
        s1->ints[0] = RW_ACT_PRINT;
        sm_rw_attr_set_str(s1, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), "line");
        RW_NODE *s2 = node(RW_NODE_STATEMENT);
        s2->ints[0] = RW_ACT_QPL_CALL;
        sm_rw_attr_set_str(s2, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), "count(:n)");
        s1->next = s2;
        d->statements = s1;
        RW_NODE *g = node(RW_NODE_GROUP);
        sm_rw_attr_set_str(g, RW_ATTR(RW_NODE_GROUP, RW_ATTR_TEXT, 0), "customer");
        // Wider than the 16 bits an integer gets in the stream: 70000 is 65536 + 4464, so 4464
        // comes back.
        sm_rw_attr_set_int(g, RW_ATTR(RW_NODE_GROUP, RW_ATTR_INT, 0), 70000);
        d->groups = g;
        RW_NODE *gh = node(RW_NODE_STATEMENT);
        gh->ints[0] = RW_ACT_PRINT;
        sm_rw_attr_set_str(gh, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0), "head");
        g->group_header = gh;
        RW_NODE *gt = node(RW_NODE_STATEMENT);
        gt->ints[0] = RW_ACT_PRINT;
        gt->ints[1] = 2;
        g->group_trailer = gt;
        return r;
    }
    RW_NODE *tree = nullptr;
    RW_NODE *back = nullptr;
    RW_NODE *included = nullptr;
};

// The text from sm_rw_node_describe belongs to the caller, so it is copied into a string and freed
// here. Null becomes a readable word, since a std::string cannot be built from it.
std::string describe(const RW_NODE *n, int long_form)
{
    char *t = sm_rw_node_describe(n, long_form);
    std::string s = t ? t : "(null)";
    sm_rw_free(t);
    return s;
}

TEST_F(RwStructure, RoundTripKeepsTreeAttributesAndDerivedLinks)
{
    tree = sample();
    std::vector<unsigned char> bytes = encode(nullptr, tree);
    ASSERT_EQ(sm_rw_stream_read(bytes.data(), bytes.size(), &included, &back), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(included, nullptr);
    EXPECT_STREQ(back->name, "r");
    RW_NODE *f = back->formats;
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(sm_rw_attr_str(f, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 0)), "66");
    EXPECT_EQ(sm_rw_attr_str(f, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 1)), nullptr); /* empty reads back null */
    EXPECT_EQ(sm_rw_attr_int(f, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_BOOL, 0)), 1);
    ASSERT_NE(f->page_header, nullptr);
    // Not set by sample(): the reader records which list a statement is in, 0 for a Detail's own,
    // 1 for the page header, 3 for a Group header and 4 for a Group trailer.
    EXPECT_EQ(f->page_header->ints[2], 1);
    RW_NODE *d = f->details;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(f->first_fetching, d);
    EXPECT_EQ(describe(d, 1), "Detail: SQL select * from orders");
    ASSERT_NE(d->statements, nullptr);
    ASSERT_NE(d->statements->next, nullptr);
    EXPECT_EQ(d->statements->ints[2], 0);
    // Worked out from the text: count(:n) has a colon and line has none, and sample() sets the
    // flag on neither.
    EXPECT_EQ(sm_rw_attr_int(d->statements->next, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_BOOL, RW_STMT_HAS_COLON)), 1);
    EXPECT_EQ(sm_rw_attr_int(d->statements, RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_BOOL, RW_STMT_HAS_COLON)), 0);
    RW_NODE *g = d->groups;
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->owner, d);
    /* integers travel as 16 bits, sign-extended */
    EXPECT_EQ(sm_rw_attr_int(g, RW_ATTR(RW_NODE_GROUP, RW_ATTR_INT, 0)), static_cast<int16_t>(70000 & 0xFFFF));
    EXPECT_EQ(g->group_header->ints[2], 3);
    EXPECT_EQ(g->group_trailer->ints[2], 4);
    EXPECT_EQ(g->group_trailer->ints[1], 2);
    /* a copy writes the same stream */
    RW_NODE *copy = sm_rw_tree_copy(back);
    // Comparing the bytes compares the stored content of both trees in one step, with no
    // field-by-field check.
    EXPECT_EQ(encode(nullptr, copy), encode(nullptr, back));
    sm_rw_tree_free(&copy);
}

TEST_F(RwStructure, StreamIsCutInto252BytePieces)
{
    // Each piece spends 3 bytes on top of its data, and a 2-byte item closes the run. 253 bytes
    // make 252 + 3 = 255, then 1 + 3 = 4, then 2; an exact 252 or 504 adds no empty piece.
    struct Case {
        size_t stream;
        std::vector<int> lengths;
    } cases[] = {{252, {255, 2}}, {253, {255, 4, 2}}, {10, {13, 2}}, {504, {255, 255, 2}}};
    for (const Case &c : cases) {
        std::vector<unsigned char> stream(c.stream, 7), items;
        sm_rw_stream_to_items(stream, &items);
        std::vector<int> lengths;
        for (size_t at = 0; at < items.size(); at += items[at])
            lengths.push_back(items[at]);
        EXPECT_EQ(lengths, c.lengths) << c.stream;
        // The zero length marks the end of the list, which sm_rw_items_to_stream needs because it
        // gets no size.
        items.push_back(0);
        EXPECT_EQ(sm_rw_items_to_stream(items.data()), stream) << c.stream;
    }
}

TEST_F(RwStructure, CorruptTailsAreRefusedWhole)
{
    tree = sample();
    std::vector<unsigned char> bytes = encode(nullptr, tree);
    // All three cuts are shorter than the 10-byte record head, so the stream ends inside its last
    // record.
    for (size_t cut : {size_t{1}, size_t{5}, size_t{9}}) {
        std::vector<unsigned char> part(bytes.begin(), bytes.end() - static_cast<long>(cut));
        part.insert(part.end(), bytes.begin(), bytes.begin() + 0);
        EXPECT_EQ(sm_rw_stream_read(part.data(), part.size(), &included, &back), -1) << cut;
        EXPECT_EQ(back, nullptr);
    }
    /* a record head claiming more data than is left */
    std::vector<unsigned char> claim = bytes;
    claim.insert(claim.end(), {0, 1, 0, 0, 0, 0, 0, 0, 0, 40, 'x'});
    EXPECT_EQ(sm_rw_stream_read(claim.data(), claim.size(), &included, &back), -1);
    // Each record has a 2-byte code, a 2-byte value, a 4-byte id and a 2-byte data length, high
    // bytes first. It follows a good stream, so the refusal is due to this record alone.
    struct Bad {
        const char *why;
        std::vector<unsigned char> record;
    } bad[] = {
        {"unknown code", {0, 11, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"selector 4", {0, 6, 0, 4, 0, 0, 0, 0, 0, 0}},
        {"attribute of type 7", {0, 8, 0, 0, 0, 0, 0, 7, 0, 0}},
        {"attribute kind 3", {0, 8, 0, 0, 0, 0, 3, 1, 0, 0}},
    };
    for (const Bad &b : bad) {
        std::vector<unsigned char> s = bytes;
        s.insert(s.end(), b.record.begin(), b.record.end());
        EXPECT_EQ(sm_rw_stream_read(s.data(), s.size(), &included, &back), -1) << b.why;
    }
    /* a Group with no Detail before it */
    std::vector<unsigned char> orphan = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(sm_rw_stream_read(orphan.data(), orphan.size(), &included, &back), -1);
}

TEST_F(RwStructure, InclusionsComeFirstAndStayApart)
{
    RW_NODE *inc = node(RW_NODE_NAME, "header.scr");
    inc->next = node(RW_NODE_NAME, "footer.scr");
    tree = sample();
    std::vector<unsigned char> bytes = encode(inc, tree);
    // The stream holds its own copy of the names, so the nodes can go before it is read.
    sm_rw_tree_free(&inc);
    ASSERT_EQ(sm_rw_stream_read(bytes.data(), bytes.size(), &included, &back), 0);
    ASSERT_NE(included, nullptr);
    EXPECT_STREQ(included->name, "header.scr");
    ASSERT_NE(included->next, nullptr);
    EXPECT_STREQ(included->next->name, "footer.scr");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->type, RW_NODE_REPORT);
    /* the name is also the node's edit item of type 1 */
    EXPECT_STREQ(obj_name(included), "header.scr");
    /* inclusions alone make no structure */
    sm_rw_tree_free(&back);
    sm_rw_tree_free(&included);
    inc = node(RW_NODE_NAME, "x");
    bytes = encode(inc, nullptr);
    sm_rw_tree_free(&inc);
    // A stream with names but no Report is accepted with 0, and both results stay null.
    ASSERT_EQ(sm_rw_stream_read(bytes.data(), bytes.size(), &included, &back), 0);
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(included, nullptr);
}

/* Records written by hand: forms the writer never makes. */
std::vector<unsigned char> records(std::initializer_list<std::vector<int>> rows)
{
    std::vector<unsigned char> out;
    for (const std::vector<int> &r : rows) {
        /* code, value, id, then the name or text (may be absent) */
        int code = r[0], value = r[1];
        uint32_t id = static_cast<uint32_t>(r[2]);
        std::string text;
        for (size_t i = 3; i < r.size(); ++i)
            text += static_cast<char>(r[i]);
        // A text counts its terminating zero, so r is stored with length 2, while an absent text
        // has length 0 and no zero byte.
        size_t n = text.empty() ? 0 : text.size() + 1;
        unsigned char head[10] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code),
                                  static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value),
                                  static_cast<unsigned char>(id >> 24), static_cast<unsigned char>(id >> 16),
                                  static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(id),
                                  static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
        out.insert(out.end(), head, head + 10);
        if (n) {
            out.insert(out.end(), text.begin(), text.end());
            out.push_back(0);
        }
    }
    return out;
}

TEST_F(RwStructure, SharedGroupsAndFormatVariants)
{
    // An RW_ATTR number is built from node type, kind and index, and travels in the id field of a
    // code 8 record.
    const int group_field = static_cast<int>(RW_ATTR(RW_NODE_GROUP, RW_ATTR_TEXT, 0));
    const int lines = static_cast<int>(RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 0));
    std::vector<unsigned char> s = records({
        {1, 0, 0, 'r'},
        {3, 0, 5},                  /* Format with booleans 5 */
        {8, 0, lines, '6', '6'},
        {6, 0, 0},                  /* page header */
        {7, 20, 0},
        {10, 0, 0},                 /* a Group shared by every Detail */
        {8, 0, group_field, 'c'},
        {5, 4, 0},
        {5, 5, 0},                  /* an Instance gets no Groups */
        {5, 4, 0},
        {3, 1, 0},                  /* the next Detail joins the Format */
        {5, 4, 0},
        {3, 3, 9},                  /* a new Format copying the page lists */
        {5, 4, 0},
    });
    ASSERT_EQ(sm_rw_stream_read(s.data(), s.size(), &included, &back), 0);
    ASSERT_NE(back, nullptr);
    RW_NODE *f1 = back->formats;
    ASSERT_NE(f1, nullptr);
    RW_NODE *f2 = f1->next;
    ASSERT_NE(f2, nullptr);
    EXPECT_EQ(f2->next, nullptr);
    EXPECT_EQ(f1->bools, 5u);
    EXPECT_EQ(f2->bools, 9u);
    EXPECT_STREQ(sm_rw_attr_str(f2, RW_ATTR(RW_NODE_FORMAT, RW_ATTR_TEXT, 0)), "66");
    ASSERT_NE(f2->page_header, nullptr);
    // The page lists are copied and not shared, so each Format can free its own.
    EXPECT_NE(f2->page_header, f1->page_header);
    int details = 0;
    std::vector<bool> grouped;
    for (RW_NODE *d = f1->details; d; d = d->next, ++details)
        grouped.push_back(d->groups != nullptr);
    // The Instance gets no Group, and neither does the Detail behind the {3, 1, 0} record: a
    // Format record ends the reach of the shared Group, even when the next Detail joins the same
    // Format.
    EXPECT_EQ(grouped, (std::vector<bool>{true, false, true, false}));
    EXPECT_STREQ(sm_rw_attr_str(f1->details->groups, RW_ATTR(RW_NODE_GROUP, RW_ATTR_TEXT, 0)), "c");
    // Each of these Details has its own copy of the shared Group, with owner pointing back to the
    // Detail that holds it.
    EXPECT_NE(f1->details->groups, f1->details->next->next->groups);
    EXPECT_EQ(f1->details->groups->owner, f1->details);
}

TEST_F(RwStructure, ReferencesIntoDroppedListsAreForgotten)
{
    const int group_field = static_cast<int>(RW_ATTR(RW_NODE_GROUP, RW_ATTR_TEXT, 0));
    const int statement_text = static_cast<int>(RW_ATTR(RW_NODE_STATEMENT, RW_ATTR_TEXT, 0));
    /* a shared Group, then a Detail whose unnamed Format drops the shared
     * list: the Group attribute that follows has no Group left */
    std::vector<unsigned char> s = records({{1, 0, 0, 'r'}, {10, 0, 0}, {5, 4, 0}, {8, 0, group_field, 'x'}});
    // The attribute is skipped and the read still succeeds. Had the reader kept its link to the
    // dropped Group, it would write into freed memory.
    ASSERT_EQ(sm_rw_stream_read(s.data(), s.size(), &included, &back), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->formats->details->groups, nullptr);
    sm_rw_tree_free(&back);
    /* a list selected again is emptied; its statements are gone */
    s = records({{1, 0, 0, 'r'}, {3, 2, 0}, {6, 0, 0}, {7, 20, 0}, {6, 0, 0}, {8, 0, statement_text, 'y'}});
    ASSERT_EQ(sm_rw_stream_read(s.data(), s.size(), &included, &back), 0);
    // The list was selected again but no new statement came, so it stays empty and the text has
    // nowhere to go.
    EXPECT_EQ(back->formats->page_header, nullptr);
}

TEST_F(RwStructure, WalkOrderAndIterativeLongLists)
{
    tree = sample();
    std::vector<std::string> events;
    // Event 1 comes on entering a node and 0 on leaving it; 4, 2 and 3 announce the page header,
    // Group header and Group trailer. The visitor describes a node for the first two alone.
    sm_rw_structure_walk(&tree, [](RW_NODE **link, int event, void *ctx) {
        auto *ev = static_cast<std::vector<std::string> *>(ctx);
        ev->push_back(std::to_string(event) + (event <= 1 ? ":" + describe(*link, 0) : ""));
        return 0;
    }, &events);
    // A node is left after its later siblings: line is entered before count(:n) but left after it.
    // A Detail's statements come before its Groups.
    std::vector<std::string> want = {
        "1:r", "1:Format", "4", "1:title", "0:title", "1:SQL ", "1:line", "1:count(:n)", "0:count(:n)", "0:line",
        "1:customer", "2", "1:head", "0:head", "3", "1:Print", "0:Print", "0:customer", "0:SQL ", "0:Format", "0:r"};
    EXPECT_EQ(events, want);
    /* a visitor's stop ends the walk */
    int calls = 0;
    EXPECT_EQ(sm_rw_structure_walk(&tree, [](RW_NODE **, int, void *c) { return ++*static_cast<int *>(c) == 3 ? 1 : 0; },
                                   &calls),
              1);
    EXPECT_EQ(calls, 3);
    /* a long sibling list walks and frees without deep recursion */
    RW_NODE *head = nullptr;
    // Each node goes in front of the list, so building it needs no search for the end. One stack
    // frame per sibling would nest 200000 deep here.
    for (int i = 0; i < 200000; ++i) {
        RW_NODE *s = node(RW_NODE_STATEMENT);
        s->next = head;
        head = s;
    }
    sm_rw_tree_free(&head);
    EXPECT_EQ(head, nullptr);
}

TEST_F(RwStructure, AttributeSettersCheckTypeKindAndRange)
{
    tree = node(RW_NODE_GROUP);
    EXPECT_EQ(sm_rw_attr_set_str(tree, RW_ATTR(RW_NODE_GROUP, RW_ATTR_TEXT, 1), "x"), 0);
    // A Group has two texts, so index 2 is out of range. The refusals below come from the wrong
    // node type, the wrong kind, an integer index past the end and a text given to the integer
    // setter.
    EXPECT_EQ(sm_rw_attr_set_str(tree, RW_ATTR(RW_NODE_GROUP, RW_ATTR_TEXT, 2), "x"), 1);
    EXPECT_EQ(sm_rw_attr_set_str(tree, RW_ATTR(RW_NODE_DETAIL, RW_ATTR_TEXT, 0), "x"), 1);
    EXPECT_EQ(sm_rw_attr_set_str(tree, RW_ATTR(RW_NODE_GROUP, RW_ATTR_INT, 0), "x"), 1);
    EXPECT_EQ(sm_rw_attr_set_int(tree, RW_ATTR(RW_NODE_GROUP, RW_ATTR_INT, 1), 3), 1);
    EXPECT_EQ(sm_rw_attr_set_int(tree, RW_ATTR(RW_NODE_GROUP, RW_ATTR_TEXT, 0), 3), 1);
    EXPECT_EQ(sm_rw_attr_set_int(tree, RW_ATTR(RW_NODE_GROUP, RW_ATTR_BOOL, 8), 1), 0);
    // Booleans share one word with one bit for each index, so index 8 becomes 256.
    EXPECT_EQ(tree->bools, 1u << 8);
    EXPECT_EQ(sm_rw_attr_set_int(nullptr, RW_ATTR(RW_NODE_GROUP, RW_ATTR_BOOL, 8), 1), 1);
    RW_NODE *other = node(RW_NODE_GROUP);
    EXPECT_EQ(sm_rw_attr_copy(tree, other, 0), 0);
    EXPECT_STREQ(sm_rw_attr_str(other, RW_ATTR(RW_NODE_GROUP, RW_ATTR_TEXT, 1)), "x");
    // With 0 as the last argument the copy takes the text along but leaves the booleans behind.
    EXPECT_EQ(other->bools, 0u);
    RW_NODE *detail = node(RW_NODE_DETAIL);
    EXPECT_EQ(sm_rw_attr_copy(tree, detail, 0), 1);
    sm_rw_tree_free(&other);
    sm_rw_tree_free(&detail);
}

TEST_F(RwStructure, Descriptions)
{
    struct Case {
        int type, action;
        const char *name, *text0;
        const char *shortform, *longform;
    } cases[] = {
        {RW_NODE_REPORT, 0, "monthly", nullptr, "monthly", "Report: monthly"},
        {RW_NODE_REPORT, 0, nullptr, nullptr, "Report", "Report: <Unnamed>"},
        {RW_NODE_GROUP, 0, nullptr, "cust", "cust", "Group: cust"},
        {RW_NODE_STATEMENT, RW_ACT_SUBREPORT, nullptr, "sub.lib", "sub.lib", "Subreport: sub.lib"},
        {RW_NODE_STATEMENT, RW_ACT_END_PAGE, nullptr, nullptr, "End Page", "End Page: <Unnamed>"},
        {RW_NODE_STATEMENT, 99, nullptr, nullptr, "Unknown", "Unknown: <Unnamed>"},
    };
    for (const Case &c : cases) {
        RW_NODE *n = node(c.type, c.name);
        // A node without integers has a null ints, so the action is stored only where there is
        // room for it.
        if (n->ints)
            n->ints[0] = c.action;
        if (c.text0)
            sm_rw_attr_set_str(n, RW_ATTR(c.type, RW_ATTR_TEXT, 0), c.text0);
        // The short form shows the name or the first text and falls back on the type or action.
        // The long form puts the type or action in front and has a placeholder when there is
        // nothing to show.
        EXPECT_EQ(describe(n, 0), c.shortform);
        EXPECT_EQ(describe(n, 1), c.longform);
        sm_rw_tree_free(&n);
    }
}

} // namespace
