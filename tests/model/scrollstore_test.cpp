/* The built-in storage methods: memory blocks, the pointer vector and the
   segmented text store. */
#include <cstring>
#include <string>
#include <vector>

#include "korv/scroll.h"
#include "model_fixture.h"
#include "scrollops.h"

namespace {
class Storage : public ModelTest {};

/* A method with its request, for one occurrence length. */
struct Method {
    // Kept beside the request so that the destructor frees the storage through the method that set
    // it up.
    scroll_method_fn fn;
    SCROLL_REQ r{};
    std::string buffer;
    // The length goes into an eight-bit field, so it must not exceed 255. The buffer is one
    // occurrence long.
    Method(scroll_method_fn method, int length, uint32_t maximum) : fn(method), buffer(static_cast<size_t>(length), ' ')
    {
        r.length = static_cast<uint8_t>(length);
        r.maximum = maximum;
        EXPECT_EQ(fn(&r, SCROLL_INIT), 0);
    }
    ~Method() { fn(&r, SCROLL_FREE); }
    // Pads the text with blanks to the occurrence length and points the request at the buffer
    // again, since assigning may move its storage. After a get the buffer holds what the method
    // answered.
    int call(int op, int occurrence, const std::string &text, int count = 0, uint32_t bound = 0)
    {
        buffer.assign(r.length, ' ');
        buffer.replace(0, text.size(), text);
        r.text = buffer.data();
        r.occurrence = occurrence;
        r.count = count;
        r.data_bound = bound;
        r.attribute = 0;
        r.flags = 0;
        return fn(&r, op);
    }
    // The held count is stored only after the call, so the method still sees the old count in the
    // request while it grows or shrinks.
    int set_count(int n, const std::string &blank = "")
    {
        int got = call(SCROLL_SET_COUNT, 0, blank, n);
        r.held_count = static_cast<uint32_t>(got);
        return got;
    }
    std::string get(int occurrence)
    {
        if (call(SCROLL_GET, occurrence, "") < 0)
            return "<none>";
        std::string s = buffer;
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        return s;
    }
    void put(int occurrence, const std::string &text) { ASSERT_EQ(call(SCROLL_PUT, occurrence, text), 0); }
};

// The answer counts ranges, each a first and a last occurrence, so n ranges fill 2 * n numbers.
// The array has room for 16 of them.
std::vector<int> blocks(const SCROLL_REQ &r)
{
    int ranges[32];
    int n = mbscroll_block_ranges(&r, ranges, 16);
    return std::vector<int>(ranges, ranges + 2 * n);
}

TEST_F(Storage, MemoryBlocksGrowAndShrinkAsLaidOut)
{
    Method m(sm_mbscroll, 40, 30);
    EXPECT_EQ(mbscroll_per_block(&m.r), 23);
    EXPECT_EQ(m.set_count(1), 1);
    m.put(1, "one");
    EXPECT_EQ(m.set_count(30, "b"), 30);
    // At 23 per block, 30 occurrences need two blocks: 1 to 23 and 24 to 30.
    EXPECT_EQ(blocks(m.r), (std::vector<int>{1, 23, 24, 30}));
    EXPECT_EQ(m.get(1), "one");
    EXPECT_EQ(m.get(2), "b");
    EXPECT_EQ(m.get(30), "b");
    m.put(15, "fifteen");
    m.put(22, "twentytwo");
    EXPECT_EQ(m.set_count(10), 10);
    // Ten occurrences need only the first block. Its range still ends at 23, so it describes the
    // block and not the held count.
    EXPECT_EQ(blocks(m.r), (std::vector<int>{1, 23}));
    // Growing from 10 to 20 writes the blank occurrence into 11 to 20, which wipes the "fifteen"
    // left in the kept block.
    EXPECT_EQ(m.set_count(20, "x"), 20);
    EXPECT_EQ(m.get(15), "x");
    EXPECT_EQ(m.get(20), "x");
    /* occurrences past the held count keep what the block had */
    EXPECT_EQ(m.get(22), "twentytwo");
    EXPECT_EQ(m.set_count(0), 0);
    EXPECT_TRUE(blocks(m.r).empty());
    EXPECT_EQ(m.get(1), "<none>");
}

TEST_F(Storage, MemoryFarJumpsFindTheirBlockFromEitherEnd)
{
    Method m(sm_mbscroll, 100, 1000); /* 9 per block */
    ASSERT_EQ(m.set_count(1000), 1000);
    // The numbers sit on block edges and far apart: 9 ends the first block, 10 starts the second,
    // 999 ends block 111 and 1000 is alone in block 112. Reading in another order makes the search
    // start from other places.
    for (int n : {1, 500, 999, 10, 730, 2, 1000, 9, 11})
        m.put(n, "v" + std::to_string(n));
    for (int n : {1000, 1, 730, 500, 2, 999, 11, 10, 9})
        EXPECT_EQ(m.get(n), "v" + std::to_string(n)) << n;
}

struct MoveCase {
    const char *name;
    int op, occurrence, count, bound;
    int answer;
    const char *after; /* occurrences 1..8 joined */
};

// Blank occurrences add nothing between the commas, so eight occurrences always give seven commas.
std::string contents(Method &m, int n)
{
    std::string s;
    for (int k = 1; k <= n; ++k)
        s += (k > 1 ? "," : "") + m.get(k);
    return s;
}

TEST_F(Storage, InsertAndDeleteMoveTheDataRange)
{
    // The bound is the last occurrence with data. An insert has the held count less the bound as
    // room: 8 - 6 = 2, so a request for 9 inserts 2. A delete moves only the data up to the bound
    // and writes the given text into the places freed there.
    const MoveCase cases[] = {
        {"insert inside data", SCROLL_INSERT, 2, 2, 4, 2, "a,_,_,b,c,d,,"},
        {"insert cut to the room left", SCROLL_INSERT, 1, 9, 6, 2, "_,_,a,b,c,d,,"},
        {"insert with no room", SCROLL_INSERT, 2, 3, 8, 0, "a,b,c,d,,,,"},
        {"delete inside data", SCROLL_DELETE, 2, 2, 4, 2, "a,d,_,_,,,,"},
        {"delete cut at the held count", SCROLL_DELETE, 7, 5, 8, 2, "a,b,c,d,,,_,_"},
    };
    for (scroll_method_fn fn : {sm_mbscroll, static_cast<scroll_method_fn>(vector_scroll_method)}) {
        for (const MoveCase &c : cases) {
            /* the vector method deletes by slots: its own test below */
            if (fn != sm_mbscroll && c.op == SCROLL_DELETE)
                continue;
            // Each case starts from new storage, so one move cannot affect the next.
            Method m(fn, 8, 100);
            m.set_count(8);
            m.put(1, "a");
            m.put(2, "b");
            m.put(3, "c");
            m.put(4, "d");
            EXPECT_EQ(m.call(c.op, c.occurrence, "_", c.count, static_cast<uint32_t>(c.bound)), c.answer) << c.name;
            EXPECT_EQ(contents(m, 8), c.after) << c.name;
        }
    }
}

TEST_F(Storage, VectorDeletionMovesEverySlotDown)
{
    Method m(vector_scroll_method, 8, 100);
    m.set_count(6);
    for (int k = 1; k <= 6; ++k)
        m.put(k, std::string(1, static_cast<char>('a' + k - 1)));
    // The bound of 3 does not stop the move: e and f, which lie beyond it, come down too, and the
    // two last slots read blank instead of "_".
    EXPECT_EQ(m.call(SCROLL_DELETE, 2, "_", 2, 3), 2);
    EXPECT_EQ(contents(m, 6), "a,d,e,f,,");
}

TEST_F(Storage, VectorAnswersBlanksForSparseAndTrimsStoredText)
{
    Method m(vector_scroll_method, 20, 1000);
    EXPECT_EQ(m.set_count(500), 500);
    m.put(400, "far out");
    m.r.flags = 0x55;
    EXPECT_EQ(m.call(SCROLL_GET, 399, ""), 0);
    EXPECT_EQ(m.buffer, std::string(20, ' '));
    EXPECT_EQ(m.r.flags, 0);
    EXPECT_EQ(m.get(400), "far out");
    /* a longer text replaces a short stored block; a blank one empties it */
    m.put(400, "a much longer value");
    EXPECT_EQ(m.get(400), "a much longer value");
    m.put(400, "");
    EXPECT_EQ(m.get(400), "");
    /* growth with a non-blank blank occurrence writes it */
    EXPECT_EQ(m.set_count(502, "new"), 502);
    EXPECT_EQ(m.get(501), "new");
    EXPECT_EQ(m.get(500), "");
}

/* Text store helpers. */
struct Store {
    TEXT_STORE_REQ r{};
    // On creation the count field carries the occurrence length and the position field the number
    // of occurrences. Their product is the capacity.
    Store(int length, int occurrences)
    {
        r.count = length;
        r.position = occurrences;
        EXPECT_EQ(ww_text_store_method(TS_CREATE, &r), 0);
    }
    ~Store() { ww_text_store_method(TS_FREE, &r); }
    // The count is both request and answer: it goes in as the length asked for and comes back as
    // the length done. A delete passes its count explicitly because it has no text to measure.
    int op(int operation, int position, std::string text, int count = -1)
    {
        r.buffer = text.data();
        r.position = position;
        r.count = count < 0 ? static_cast<int>(text.size()) : count;
        ww_text_store_method(operation, &r);
        return r.count;
    }
    std::string read(int position, int count)
    {
        // Filled with question marks so that a byte counted as read but never written shows up in
        // the comparison.
        std::string out(static_cast<size_t>(count), '?');
        r.buffer = out.data();
        r.position = position;
        r.count = count;
        ww_text_store_method(TS_READ, &r);
        out.resize(static_cast<size_t>(r.count));
        return out;
    }
    int length()
    {
        ww_text_store_method(TS_LENGTH, &r);
        return r.count;
    }
};

// A step of 7 runs through all 26 letters before repeating, and the seed shifts the start, so text
// that lands in the wrong place rarely compares equal.
std::string pattern(int n, int seed)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('a' + (i * 7 + seed) % 26);
    return s;
}

TEST_F(Storage, TextStoreDeletingAWholeSegmentFreesIt)
{
    Store t(80, 1000);
    std::string text = pattern(2048, 0) + pattern(2048, 1) + pattern(100, 2);
    EXPECT_EQ(t.op(TS_WRITE, 0, text), static_cast<int>(text.size()));
    EXPECT_EQ(text_store_segments(&t.r), 3);
    EXPECT_EQ(t.op(TS_DELETE, 2048, "", 2048), 2048);
    EXPECT_EQ(text_store_segments(&t.r), 2);
    EXPECT_EQ(t.length(), 2148);
    // The read crosses the join left by the delete: the last 8 bytes of the first piece, then the
    // 100 bytes of the third.
    EXPECT_EQ(t.read(2040, 108), text.substr(2040, 8) + text.substr(4096, 100));
    EXPECT_EQ(t.read(0, 10), text.substr(0, 10));
}

TEST_F(Storage, TextStoreInsertsAcrossSegmentsAndKeepsTheCapacity)
{
    Store t(10, 500); /* capacity 5000 */
    std::string text = pattern(3000, 3);
    ASSERT_EQ(t.op(TS_WRITE, 0, text), 3000);
    std::string more = pattern(1500, 5);
    EXPECT_EQ(t.op(TS_INSERT, 1000, more), 1500);
    std::string want = text.substr(0, 1000) + more + text.substr(1000);
    EXPECT_EQ(t.length(), 4500);
    EXPECT_EQ(t.read(0, 4500), want);
    /* only what the capacity allows goes in */
    EXPECT_EQ(t.op(TS_INSERT, 0, pattern(900, 7)), 500);
    EXPECT_EQ(t.length(), 5000);
    EXPECT_EQ(t.read(500, 10), want.substr(0, 10));
    /* writing past the end extends the text with blanks up to the position */
    Store u(10, 500);
    EXPECT_EQ(u.op(TS_WRITE, 2100, "xy"), 2);
    EXPECT_EQ(u.length(), 2102);
    EXPECT_EQ(u.read(2095, 7), "     xy");
    // Positions count from 0, so 5000 is already past the last place and nothing is written.
    EXPECT_EQ(u.op(TS_WRITE, 5000, "z"), 0);
}
} // namespace
