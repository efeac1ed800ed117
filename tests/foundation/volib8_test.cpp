/*
 * volib8_test.cpp - the version-8 driver: the new library's bytes, members
 * written, read, listed and deleted, space reuse and shrinking, long names,
 * the serial, compaction, repairs on load, the configuration-management
 * text and damaged files.
 */
#include <gtest/gtest.h>

#include <functional>

#include "korv/foundation/records.h"
#include "volib8int.h"
#include "volib_fixtures.h"
#include "volibres.h"

namespace {
int32_t be32(const Bytes &b, size_t at) { return be_get32(b.data(), static_cast<int>(at)); }
// The mask keeps the result between 0 and 65535, so a stored 0xFFF0 reads as 65520 and not as a
// negative number.
int be16(const Bytes &b, size_t at) { return be_get16(b.data(), static_cast<int>(at)) & 0xFFFF; }

// Catches damage at two stages. If the open fails, its code is returned; otherwise the members are
// listed and the error left on the handle is returned, which is 0 for a good file.
int open_error(const std::string &file)
{
    LIB_ERROR e;
    QLIB *lib = volib_open(file.c_str(), 0, &e);
    if (!lib)
        return e.code;
    // The list itself is ignored. The call makes the driver load the map and the directory, so
    // that faults in them are reported.
    list_members(lib);
    int code = volib_error_get(lib, &e);
    volib_close(lib);
    return code;
}
} // namespace

TEST_F(LibTest, NewLibraryBytes)
{
    volib_close(create());
    Bytes b = file_bytes(path());
    // The parts lie back to back: a 12-byte header, a 36-byte library record, the directory at 48
    // with 2480 bytes, the map at 2528 with 272 bytes and the 6-byte end record at 2800.
    ASSERT_EQ(b.size(), 2806u);
    EXPECT_EQ(be16(b, 6), 0x074F);
    EXPECT_EQ(b[8], KIND_LIBRARY);
    EXPECT_EQ(b[9], 0);
    EXPECT_EQ(be16(b, 10), 0x0201);
    EXPECT_EQ(b[12], 100);
    EXPECT_EQ(be32(b, 18), 36);
    EXPECT_EQ(be32(b, 24), 1);    /* serial */
    EXPECT_EQ(be32(b, 28), 2528); /* map */
    // Size of a map slot; the next field is the size of a directory record. Files with other
    // values here are refused, as the damage test shows.
    EXPECT_EQ(be16(b, 32), 4);
    EXPECT_EQ(be16(b, 34), 82);
    EXPECT_EQ(be32(b, 36), 1);
    EXPECT_EQ(b[48], UNIT_DIR);
    // Room for 30 records of 82 bytes after a 14-byte head makes 2474, rounded up to the 16-byte
    // grid.
    EXPECT_EQ(be32(b, 54), 2480);
    EXPECT_EQ(be16(b, 60), 0);
    EXPECT_EQ(b[2528], UNIT_MAP);
    // A 16-byte head plus 64 slots of 4 bytes.
    EXPECT_EQ(be32(b, 2534), 272);
    EXPECT_EQ(be32(b, 2540), 2800);
    // A slot packs a unit's start and type into one word. Starts are multiples of 16, so the low
    // four bits are free for the type: 48 + 2 is the directory at 48, and the next slot is the map
    // itself.
    EXPECT_EQ(be32(b, 2544), 48 + 2);
    EXPECT_EQ(be32(b, 2548), 2528 + 1);
    // The remaining 62 slots, (2800 - 2552) / 4, must be zero, which marks them as empty.
    for (size_t at = 2552; at < 2800; ++at)
        ASSERT_EQ(b[at], 0) << at;
    EXPECT_EQ(Bytes(b.begin() + 2800, b.end()), (Bytes{0xFF, 0, 0, 6, 0, 0}));
    QLIB *lib = open();
    EXPECT_EQ(volib_serial(lib, nullptr), 1u);
    LIB_STATS st;
    ASSERT_EQ(volib_stats(lib, &st), 0);
    EXPECT_EQ(st.payload, 0u);
    EXPECT_EQ(st.free_bytes, 0u);
    EXPECT_EQ(st.table_unused, 62u * 4 + 30u * 82);
}

TEST_F(LibTest, ExternalLockLibraryHasSubkind4)
{
    LIB_ERROR e;
    QLIB *lib = volib_open(path().c_str(), VOM_WRITE | VOM_CREATE | VOM_LOCK | VOM_LOCKFILES, &e);
    ASSERT_NE(lib, nullptr);
    char buf[VOLIB_INFO_SIZE];
    EXPECT_NE(std::string(volib_info(lib, 1, buf)).find("Using Ext. Locks"), std::string::npos);
    volib_close(lib);
    // Byte 9 of the header is 4 here and 0 in a library made without lock files. It is read after
    // closing, from the file itself.
    EXPECT_EQ(file_bytes(path())[9], 4);
}

TEST_F(LibTest, MembersRoundTrip)
{
    QLIB *lib = create();
    // Longer than a 16-bit size can express. The repeating alphabet below makes shifted or swapped
    // blocks visible, which a single letter would hide.
    std::string big(70000, 'x');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 26);
    ASSERT_EQ(write_member(lib, "one", "first"), 0);
    ASSERT_EQ(write_member(lib, "two", big), 0);
    ASSERT_EQ(write_member(lib, "empty", ""), 0);
    ASSERT_EQ(write_member(lib, "one", "first, again"), 0);
    // Reopening forces the contents to come from the file and not from the cache that the writes
    // left behind.
    volib_close(lib);
    lib = open();
    EXPECT_EQ(all_members(lib), (Members{{"empty", ""}, {"one", "first, again"}, {"two", big}}));
    LIB_ENTRY *e = volib_member_find(lib, "empty");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, KIND_FILE_MEMBER);
    ASSERT_EQ(volib_member_delete(lib, "two"), 0);
    EXPECT_EQ(list_members(lib), (std::vector<std::string>{"empty", "one"}));
    volib_close(lib);
    lib = open();
    EXPECT_EQ(all_members(lib), (Members{{"empty", ""}, {"one", "first, again"}}));
}

TEST_F(LibTest, KindFromTheMembersHeader)
{
    QLIB *lib = create();
    // The smallest useful object header: VO, length 12, version 0x074F and the kind in byte 8,
    // followed by some data. The kind byte is 0, which is KIND_SCREEN.
    std::string screen = {'V', 'O', 0, 12, 0, 0, 0x07, 0x4F, 0, 0, 0, 0, 'r', 'e', 's', 't'};
    ASSERT_EQ(write_member(lib, "scr", screen), 0);
    std::string menu = screen;
    menu[8] = KIND_MENU;
    ASSERT_EQ(write_member(lib, "mnu", menu), 0);
    // Seven bytes that begin like a header but end before the kind byte, so the member must count
    // as a plain file. The explicit length is needed because the literal contains zero bytes.
    ASSERT_EQ(write_member(lib, "short", std::string("VO\0\x0c\0\0\x07", 7)), 0);
    EXPECT_EQ(volib_member_find(lib, "scr")->kind, KIND_SCREEN);
    EXPECT_EQ(volib_member_find(lib, "mnu")->kind, KIND_MENU);
    EXPECT_EQ(volib_member_find(lib, "short")->kind, KIND_FILE_MEMBER);
    EXPECT_EQ(list_members(lib, KIND_MENU), std::vector<std::string>{"mnu"});
    EXPECT_EQ(list_members(lib, KIND_SCREEN), std::vector<std::string>{"scr"});
}

TEST_F(LibTest, DeletingTheLastMemberShortensTheFile)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "a", std::string(500, 'a')), 0);
    ASSERT_EQ(write_member(lib, "b", std::string(3000, 'b')), 0);
    int32_t before = static_cast<int32_t>(file_bytes(path()).size());
    LIB8 *l = lib8(lib);
    LIB_ENTRY *b = volib_member_find(lib, "b");
    ASSERT_NE(b, nullptr);
    /* b's data lies behind every other member. */
    for (size_t i = 0; i < l->units->size; ++i) {
        // Only member units matter here; the directory and the map may lie anywhere. The
        // comparison allows equality because the loop also meets the unit of b.
        if (unit_at(l, i)->type == UNIT_MEMBER) {
            ASSERT_LE(unit_at(l, i)->start, live_at(l, b->map_slot)->start);
        }
    }
    ASSERT_EQ(volib_member_delete(lib, "b"), 0);
    // Measured while the library is still open: the delete itself has to shorten the file, not the
    // close.
    int32_t after = static_cast<int32_t>(file_bytes(path()).size());
    EXPECT_LE(after, before - 3000);
    // Nothing may follow the 6-byte end record, which starts at the trailer position.
    EXPECT_EQ(after, l->trailer + 6);
    volib_close(lib);
    lib = open();
    EXPECT_EQ(all_members(lib), (Members{{"a", std::string(500, 'a')}}));
}

TEST_F(LibTest, FreedSpaceIsReusedOnlyAfterCommit)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "a", std::string(1000, 'a')), 0);
    // With another member after it, the old unit of a becomes a hole inside the file instead of
    // being cut off at the end.
    ASSERT_EQ(write_member(lib, "z", "keeps a behind it"), 0);
    LIB8 *l = lib8(lib);
    // Looking at units directly needs the lock and then a sync, so that the cache matches the file
    // and stays valid until the pop. The same pair surrounds the later lookups.
    ASSERT_EQ(volib_lock(lib, VOLIB_HERE, LOCK_WRITE), 0);
    ASSERT_EQ(lib->ops->sync(lib), 0);
    int32_t old_start = live_at(l, volib_find_locked(lib, "a")->map_slot)->start;
    volib_lock(lib, VOLIB_HERE, LOCK_POP);
    /* Rewriting a with the same size cannot land in its own old unit... */
    ASSERT_EQ(write_member(lib, "a", std::string(1000, 'b')), 0);
    ASSERT_EQ(volib_lock(lib, VOLIB_HERE, LOCK_WRITE), 0);
    ASSERT_EQ(lib->ops->sync(lib), 0);
    EXPECT_NE(live_at(l, volib_find_locked(lib, "a")->map_slot)->start, old_start);
    volib_lock(lib, VOLIB_HERE, LOCK_POP);
    /* ...but once the commit is through, that room is free for reuse. */
    bool reusable = false;
    // Searches by position, not by an exact start, since a freed unit may have been merged with a
    // free neighbour. It must be free, no longer dirty, and reach at least 1024 bytes past the old
    // start.
    for (size_t i = 0; i < l->units->size; ++i) {
        ALLOC_UNIT *u = unit_at(l, i);
        if (u->start <= old_start && old_start < u->start + u->length)
            reusable = u->type == UNIT_FREE && !u->dirty && u->start + u->length >= old_start + 1024;
    }
    EXPECT_TRUE(reusable);
    ASSERT_EQ(write_member(lib, "c", std::string(1000, 'c')), 0);
    ASSERT_EQ(volib_lock(lib, VOLIB_HERE, LOCK_WRITE), 0);
    ASSERT_EQ(lib->ops->sync(lib), 0);
    ALLOC_UNIT *c = live_at(l, volib_find_locked(lib, "c")->map_slot);
    EXPECT_LT(c->start + c->length, l->trailer); /* not appended at the end */
    volib_lock(lib, VOLIB_HERE, LOCK_POP);
    // Writing c into the freed room must not touch the data that a has now.
    EXPECT_EQ(read_member(lib, "a"), std::string(1000, 'b'));
}

TEST_F(LibTest, LongNamesSharingTheirFirst32Characters)
{
    QLIB *lib = create();
    std::string stem(32, 'n');
    // The three names differ only after byte 32, so a comparison of the directory's shortened
    // names could not tell them apart.
    std::string a = stem + "_alpha_1", b = stem + "_beta_22", c = stem + "_alpha_0";
    ASSERT_EQ(a.size(), 40u);
    ASSERT_EQ(write_member(lib, a, "A"), 0);
    ASSERT_EQ(write_member(lib, b, "B"), 0);
    ASSERT_EQ(write_member(lib, c, "C"), 0);
    volib_close(lib);
    Bytes raw = file_bytes(path());
    /* The directory keeps 32 bytes of a name; the full one is in the unit. */
    std::string s(raw.begin(), raw.end());
    // Equal first and last positions mean the full name does not occur twice in the file.
    EXPECT_EQ(s.find(a), s.rfind(a));
    lib = open();
    // The order is settled by the tails: _alpha_0, _alpha_1, _beta_22.
    EXPECT_EQ(list_members(lib), (std::vector<std::string>{c, a, b}));
    EXPECT_EQ(read_member(lib, a), "A");
    EXPECT_EQ(read_member(lib, b), "B");
    EXPECT_EQ(read_member(lib, c), "C");
    // The shared 32 characters alone are not a member name, so a match on the shortened name must
    // not be enough.
    EXPECT_EQ(read_member(lib, stem), "<none>");
}

TEST_F(LibTest, SerialWraps)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "m", "x"), 0);
    volib_close(lib);
    Bytes b = file_bytes(path());
    // Patches the serial at offset 24 while the library is closed, which avoids making billions of
    // commits to reach the limit.
    be_put32(b.data(), 24, 0x7FFFFF00);
    write_file(path(), b);
    lib = open();
    EXPECT_EQ(volib_serial(lib, nullptr), 0x7FFFFF00u);
    LIB_ENTRY *m = volib_member_find(lib, "m");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(volib_entry_update_locked(lib, m), 0);
    // The next commit goes back to 1 instead of 0x7FFFFF01. The line after checks that the file
    // holds the same value as the cache.
    EXPECT_EQ(volib_serial(lib, nullptr), 1u);
    EXPECT_EQ(be32(file_bytes(path()), 24), 1);
}

TEST_F(LibTest, CompactionIntoALibraryAtTheLastSerialWrapsTo1)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "m", "x"), 0);
    volib_close(create("target.lib"));
    Bytes b = file_bytes(path("target.lib"));
    // The limit is set in the target, not in the source, because compaction has to advance the
    // serial of the library it writes into.
    be_put32(b.data(), 24, 0x7FFFFF00);
    write_file(path("target.lib"), b);
    QLIB *target = open("target.lib");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(volib_serial(target, nullptr), 0x7FFFFF00u);
    ASSERT_EQ(volib_compact(lib, target), 0);
    volib_close(target);
    EXPECT_EQ(be32(file_bytes(path("target.lib")), 24), 1);
    target = open("target.lib");
    EXPECT_EQ(volib_serial(target, nullptr), 1u);
    EXPECT_EQ(read_member(target, "m"), "x");
}

TEST_F(LibTest, StatisticsMoveEmptySlotsFromUsedToUnused)
{
    /* a new library: a map of 64 slots (2 in use) after its 16-byte head, a
     * directory of 30 records (none in use) after its 14-byte head */
    const uint32_t map_table = 272 - 16, dir_table = 2480 - 14;
    QLIB *lib = create();
    LIB_STATS st;
    ASSERT_EQ(volib_stats(lib, &st), 0);
    EXPECT_EQ(st.table_unused, 62u * 4 + 30u * 82);
    // The two tables hold 2722 bytes. Taking off 2708 unused leaves 14: two map slots of 4 bytes
    // and the 6 bytes of rounding after the directory records.
    EXPECT_EQ(st.table_used, map_table + dir_table - st.table_unused);
    ASSERT_EQ(write_member(lib, "m1", "one"), 0);
    ASSERT_EQ(write_member(lib, "m2", "two"), 0);
    ASSERT_EQ(volib_stats(lib, &st), 0);
    // A new member takes one map slot and one directory record, 86 bytes. Two members move 172
    // bytes, so unused falls from 2708 to 2536 and used rises from 14 to 186.
    EXPECT_EQ(st.table_unused, 60u * 4 + 28u * 82);
    EXPECT_EQ(st.table_used, map_table + dir_table - st.table_unused);
}

TEST_F(LibTest, CompactEmptyAndFull)
{
    QLIB *lib = create();
    QLIB *target = volib_open_copy(nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(volib_compact(lib, target), 0);
    /* One empty directory record, a map of two units, the end record. */
    EXPECT_EQ(vofile_size(target->stream), 48 + 96 + 32 + 6);
    EXPECT_EQ(list_members(target), std::vector<std::string>{});
    Members want;
    for (int i = 0; i < 40; ++i) {
        std::string name = "member" + std::to_string(i);
        // Sizes grow in steps of 37 and the letters vary, so a mix-up between members shows in the
        // comparison.
        want[name] = std::string(static_cast<size_t>(i * 37), static_cast<char>('a' + i % 26));
        ASSERT_EQ(write_member(lib, name, want[name]), 0);
    }
    // Deletes 14 of the 40 members, spread over the library, to leave holes that compaction must
    // squeeze out.
    for (int i = 0; i < 40; i += 3) {
        ASSERT_EQ(volib_member_delete(lib, ("member" + std::to_string(i)).c_str()), 0);
        want.erase("member" + std::to_string(i));
    }
    // The text goes through the driver table directly, so the test itself must take the write lock
    // and sync first.
    ASSERT_EQ(volib_lock(lib, VOLIB_HERE, LOCK_WRITE), 0);
    ASSERT_EQ(lib->ops->sync(lib), 0);
    ASSERT_EQ(lib->ops->cm_text(lib, 1, const_cast<char *>("cmtool -b"), 0), 0);
    volib_lock(lib, VOLIB_HERE, LOCK_POP);
    QLIB *full = volib_open_copy(nullptr);
    ASSERT_EQ(volib_compact(lib, full), 0);
    EXPECT_EQ(all_members(full), want);
    char buf[VOLIB_INFO_SIZE];
    EXPECT_STREQ(volib_info(full, 2, buf), "cmtool -b");
    LIB_STATS st;
    ASSERT_EQ(volib_stats(full, &st), 0);
    EXPECT_EQ(st.free_bytes, 0u);
    EXPECT_LT(vofile_size(full->stream), vofile_size(lib->stream));
    // The compacted result must still work as a normal library that accepts new members.
    ASSERT_EQ(write_member(full, "after", "compaction"), 0);
    EXPECT_EQ(read_member(full, "after"), "compaction");
}

/* A small library to damage: two members; the positions of its parts. */
struct Layout {
    Bytes bytes;
    // File offsets of the map, the directory and the end record; map_len is the map's length in
    // bytes, head included.
    int32_t map, map_len, dir, trailer;
};

static Layout sample(LibTest *t, const std::string &file)
{
    LIB_ERROR e;
    QLIB *lib = volib_open(file.c_str(), VOM_WRITE | VOM_CREATE, &e);
    EXPECT_EQ(write_member(lib, "first", "one"), 0);
    EXPECT_EQ(write_member(lib, "second", std::string(100, 's')), 0);
    volib_close(lib);
    (void)t;
    Layout l;
    l.bytes = file_bytes(file);
    // Follows the file's own pointers: the library record gives the map's position at offset 28,
    // and the map's head gives its length at 6 and the trailer at 12.
    l.map = be32(l.bytes, 28);
    l.map_len = be32(l.bytes, static_cast<size_t>(l.map) + 6);
    l.trailer = be32(l.bytes, static_cast<size_t>(l.map) + 12);
    l.dir = 0;
    for (int s = 0; s < (l.map_len - 16) / 4; ++s) {
        int32_t w = be32(l.bytes, static_cast<size_t>(l.map + 16 + s * 4));
        // Splits the slot word: the low four bits are the type, the rest is the start. 50, for
        // example, means type 2 at 48.
        if ((w & 15) == UNIT_DIR)
            l.dir = w & ~15;
    }
    return l;
}

TEST_F(LibTest, DamagedFilesAreError4)
{
    std::string file = path("damaged.lib");
    Layout good = sample(this, file);
    // The untouched sample must load without an error, or the cases below would prove nothing.
    ASSERT_EQ(open_error(file), 0);
    ASSERT_GT(good.dir, 0);
    // Address of a slot's word, past the map's 16-byte head. The cases use it to plant or erase
    // units.
    auto slot_word = [&](Bytes &b, int slot) -> unsigned char * { return b.data() + good.map + 16 + slot * 4; };
    /* The directory's first record: the member "first" or "second". */
    size_t rec = static_cast<size_t>(good.dir) + 14;
    // Within a directory record, the map slot is at offset 36 and the size at 38; the directory's
    // used count is at 12 from its start. With a capacity of 30 records, 31 is the smallest count
    // that is too large.
    struct Case {
        const char *what;
        std::function<void(Bytes &)> damage;
    } cases[] = {
        {"truncated map", [&](Bytes &b) { b.resize(static_cast<size_t>(good.map) + 20); }},
        {"truncated before the map", [&](Bytes &b) { b.resize(static_cast<size_t>(good.map) - 16); }},
        {"map of the wrong type", [&](Bytes &b) { b[static_cast<size_t>(good.map)] = UNIT_FREE; }},
        {"map length not on the grid", [&](Bytes &b) { be_put32(b.data(), good.map + 6, good.map_len + 4); }},
        {"map longer than the file", [&](Bytes &b) { be_put32(b.data(), good.map + 6, 0x7FFFFFF0); }},
        {"map position off the grid", [&](Bytes &b) { be_put32(b.data(), 28, good.map + 8); }},
        {"map position before the data", [&](Bytes &b) { be_put32(b.data(), 28, 16); }},
        {"library record of another type", [&](Bytes &b) { b[12] = 99; }},
        {"stored sizes other than 4 and 82", [&](Bytes &b) { be_put16(b.data(), 34, 80); }},
        {"trailer before the map's end", [&](Bytes &b) { be_put32(b.data(), good.map + 12, good.map); }},
        {"two units at one start", [&](Bytes &b) { be_put32(slot_word(b, 5), 0, good.dir | UNIT_FREE); }},
        {"a unit inside the map", [&](Bytes &b) { be_put32(slot_word(b, 5), 0, (good.map + 16) | UNIT_FREE); }},
        {"a unit beyond the trailer", [&](Bytes &b) { be_put32(slot_word(b, 5), 0, (good.trailer + 32) | UNIT_FREE); }},
        {"unit of type 0", [&](Bytes &b) { be_put32(slot_word(b, 5), 0, (good.trailer - 16) | 0); }},
        {"second directory", [&](Bytes &b) { be_put32(slot_word(b, 5), 0, (good.trailer - 16) | UNIT_DIR); }},
        {"no directory", [&](Bytes &b) {
             // The directory's slot number is not assumed, so the map is searched for the type and
             // the matching slot is emptied.
             for (int s = 0; s < (good.map_len - 16) / 4; ++s)
                 if ((be32(b, static_cast<size_t>(good.map + 16 + s * 4)) & 15) == UNIT_DIR)
                     be_put32(slot_word(b, s), 0, 0);
         }},
        {"used count beyond capacity", [&](Bytes &b) { be_put16(b.data(), good.dir + 12, 31); }},
        {"directory length differs", [&](Bytes &b) { be_put32(b.data(), good.dir + 6, 96); }},
        {"record's map slot beyond the map", [&](Bytes &b) { be_put16(b.data(), static_cast<int>(rec) + 36, 0xFFF0); }},
        {"record's map slot at the directory", [&](Bytes &b) {
             for (int s = 0; s < (good.map_len - 16) / 4; ++s)
                 if ((be32(b, static_cast<size_t>(good.map + 16 + s * 4)) & 15) == UNIT_DIR)
                     be_put16(b.data(), static_cast<int>(rec) + 36, s);
         }},
        {"two records, one unit", [&](Bytes &b) {
             // Copies the two-byte map slot of the first record into the second, 82 bytes further
             // on, so that both members claim the same unit.
             std::copy(b.begin() + static_cast<long>(rec) + 36, b.begin() + static_cast<long>(rec) + 38,
                       b.begin() + static_cast<long>(rec) + 82 + 36);
         }},
        {"size that does not fit the unit", [&](Bytes &b) { be_put32(b.data(), static_cast<int>(rec) + 38, 5000); }},
        {"negative size", [&](Bytes &b) { be_put32(b.data(), static_cast<int>(rec) + 38, -16); }},
        {"zero byte inside a name", [&](Bytes &b) { b[rec + 3] = 0; }},
    };
    for (const Case &c : cases) {
        // Starts from the good bytes each time, so a case has exactly one kind of damage.
        Bytes b = good.bytes;
        c.damage(b);
        write_file(file, b);
        EXPECT_EQ(open_error(file), LIBE_FORMAT) << c.what;
    }
}

TEST_F(LibTest, CmTextLongerThanTheBufferIsError4)
{
    QLIB *lib = create();
    std::string text(400, 't');
    ASSERT_EQ(volib_lock(lib, VOLIB_HERE, LOCK_WRITE), 0);
    ASSERT_EQ(lib->ops->sync(lib), 0);
    ASSERT_EQ(lib->ops->cm_text(lib, 1, text.data(), 0), 0);
    char small[LIB_CM_TEXT_MAX + 1];
    std::memset(small, 'x', sizeof small);
    // A text that does not fit is an error, not a shortened result.
    EXPECT_EQ(lib->ops->cm_text(lib, 0, small, sizeof small), -1);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_FORMAT);
    volib_lock(lib, VOLIB_HERE, LOCK_POP);
    volib_close(lib);
    lib = open();
    char buf[VOLIB_INFO_SIZE];
    EXPECT_STREQ(volib_info(lib, 2, buf), ""); /* too long for the listing's copy */
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_FORMAT);
    volib_close(lib);
    // A fresh handle starts without the earlier error and shows that the stored text itself is
    // intact: with room for 512 bytes, all 400 characters come back.
    lib = open();
    char big[512];
    // Reading the text needs no more than a read lock.
    ASSERT_EQ(volib_lock(lib, VOLIB_HERE, LOCK_READ), 0);
    ASSERT_EQ(lib->ops->sync(lib), 0);
    EXPECT_EQ(lib->ops->cm_text(lib, 0, big, sizeof big), 1);
    EXPECT_EQ(std::string(big), text);
    volib_lock(lib, VOLIB_HERE, LOCK_POP);
}

TEST_F(LibTest, CmTextRefusedWhileReserved)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "m", "x"), 0);
    ASSERT_EQ(volib_lock(lib, VOLIB_HERE, LOCK_WRITE), 0);
    ASSERT_EQ(lib->ops->sync(lib), 0);
    LIB_ENTRY *e = volib_find_locked(lib, "m");
    ASSERT_EQ(lib->ops->entry_reserve(lib, e, "tester", 1), 0);
    EXPECT_EQ(volib_reserved_count(lib, 0), 1);
    // Taken under the same lock as the attempt, so a changed serial could come only from the
    // refused call having committed something.
    uint32_t serial = lib->ops->serial(lib, nullptr);
    EXPECT_EQ(lib->ops->cm_text(lib, 1, const_cast<char *>("cm"), 0), -1);
    EXPECT_EQ(lib->ops->serial(lib, nullptr), serial);
    volib_lock(lib, VOLIB_HERE, LOCK_POP);
    // The error outlives the release of the lock and can be read afterwards.
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_RESERVED);
    char buf[VOLIB_INFO_SIZE];
    EXPECT_STREQ(volib_info(lib, 2, buf), "");
    EXPECT_EQ(volib_mode(lib, 0, 0) & LIBS_CM_TEXT, 0);
}

TEST_F(LibTest, CreatedButNeverWrittenMembersVanishOnLoad)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "kept", "x"), 0);
    // Creates the directory entry without giving it data, the state left behind when a writer
    // stops between the two steps.
    ASSERT_NE(volib_entry_new_locked(lib, "ghost"), nullptr);
    volib_close(lib);
    lib = open("test.lib", 0); /* read only: the cache drops it, the file keeps it */
    EXPECT_EQ(list_members(lib), std::vector<std::string>{"kept"});
    volib_close(lib);
    lib = open();
    // The first write through a writable handle must work with the ghost entry still in the file,
    // and must not bring it back into the listing.
    ASSERT_EQ(write_member(lib, "new", "y"), 0);
    EXPECT_EQ(all_members(lib), (Members{{"kept", "x"}, {"new", "y"}}));
}
