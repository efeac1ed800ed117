/*
 * volib6_test.cpp - the version-6 driver over hand-made fixtures: the pooled
 * layout with and without the kinds table, the record-per-member layout with
 * deleted groups, duplicates, both time forms and a text; read-only opening;
 * damaged directories.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "volib6.h"
#include "volib_fixtures.h"
#include "volibmem.h"

namespace {
using S = std::string;

// Writes the low 16 bits, high byte first, so 0x0601 becomes 06 01. Anything above 16 bits is
// dropped silently, and the casts to char keep bytes above 127 intact.
S be16(int v) { return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)}; }
S be32(uint32_t v) { return be16(static_cast<int>(v >> 16)) + be16(static_cast<int>(v & 0xFFFF)); }
// Builds a 12-byte file head: the letters VO, a length field of 12 that matches its own size, two
// zero bytes, the version at offset 6, a kind byte of 6 at offset 8 and three zero bytes.
S header(int version) { return S("VO") + be16(12) + be16(0) + be16(version) + S(1, 6) + S(1, 0) + be16(0); }
// The 16-bit length field counts the 6-byte head as well as the data, so "abc" gives 9. Data over
// 65529 bytes would wrap that field; rec_long is there for larger payloads.
S rec_short(int type, int sub, const S &data, int count = 0)
{
    return S(1, static_cast<char>(type)) + S(1, static_cast<char>(sub)) + be16(static_cast<int>(data.size() + 6)) +
           be16(count) + data;
}
// A zero in the 16-bit length field marks the long form. The real length follows as 32 bits and
// includes the 12-byte head, so four bytes of data give 16.
S rec_long(int type, int sub, const S &data)
{
    return S(1, static_cast<char>(type)) + S(1, static_cast<char>(sub)) + be16(0) + be16(0) +
           be32(static_cast<uint32_t>(data.size() + 12)) + be16(0) + data;
}
// Comes out as the six bytes FF 00 00 06 00 00, a head without data that closes a file.
S end_rec() { return rec_short(255, 0, ""); }
// Member data that carries its own header: 12 bytes with the kind at offset 8, then an end record,
// 18 bytes together. The driver can read the kind from here when no kinds table decides it.
S object(int kind) { return S("VO") + be16(12) + be16(0) + be16(0x0700) + S(1, static_cast<char>(kind)) + S(3, '\0') + end_rec(); }

struct PoolMember {
    S name, data;
    int kind = -1; /* 0xFFFF in the kinds table */
    // Upper 16 bits of the member's size. The size is high * 65536 plus the low half from the
    // directory, and the value is written only to the kinds table.
    int high = 0;
    // Replaces the low size half in the directory, so that a test can store a size that disagrees
    // with the data. Negative means the real size is used.
    int low_override = -1;
};

// Lays out the version-6 form that keeps names, directory and data in separate records. A
// directory entry takes 8 bytes (name offset, data offset, low size half) and a kinds entry 4
// (kind, high size half), both in member order. For {"a","data"}, {"b","more"} the directory
// entries are (0, 0, 4) and (2, 4, 4).
S pooled(int version, const std::vector<PoolMember> &members, bool kinds)
{
    S pool, dir, area, table;
    for (const PoolMember &m : members) {
        // Both offsets must be taken before this member's name and data are appended, because they
        // point at where those bytes will start.
        dir += be16(static_cast<int>(pool.size())) + be32(static_cast<uint32_t>(area.size())) +
               be16(m.low_override >= 0 ? m.low_override : static_cast<int>(m.data.size() & 0xFFFF));
        pool += m.name + S(1, '\0');
        area += m.data;
        table += be16(m.kind < 0 ? 0xFFFF : m.kind) + be16(m.high);
    }
    // The data area goes into a long record since it can exceed 64 KB, as the test with a
    // 65536-byte member does. The directory record's count field carries the number of members.
    S file = header(version) + rec_short(10, 0, pool) + rec_short(11, 0, dir, static_cast<int>(members.size())) +
             rec_long(20, 0, area);
    if (kinds)
        file += rec_short(30, 0, table);
    return file + end_rec();
}

// Pads user to 9 bytes and time to 16, 25 bytes in all. Longer arguments make the unsigned
// subtraction wrap, and the string constructor then throws.
S user_block(const S &user, const S &time) { return user + S(9 - user.size(), '\0') + time + S(16 - time.size(), '\0'); }

// One member as two records: type 40 with the reserver block, the modifier block and the name,
// then type 41 with the data and the kind as its subtype. The name starts at byte 50 and has no
// terminator, so the record length ends it. A sub of 1 marks the group as deleted.
S member_group(const S &name, int kind, const S &data, int sub = 0, const S &reserver = "", const S &rtime = "",
               const S &modifier = "", const S &mtime = "")
{
    return rec_short(40, sub, user_block(reserver, rtime) + user_block(modifier, mtime) + name) +
           rec_long(41, kind, data);
}

int64_t local(int y, int mo, int d, int h, int mi, int s)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // Lets mktime decide whether daylight saving applies, so the expected value follows the time
    // zone of the machine running the test.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

class Lib6Test : public LibTest {
protected:
    QLIB *open_bytes(const S &bytes, int mode = 0, LIB_ERROR *error = nullptr)
    {
        write_file(path("old.lib"), Bytes(bytes.begin(), bytes.end()));
        LIB_ERROR e;
        QLIB *lib = volib_open(path("old.lib").c_str(), mode, error ? error : &e);
        return lib;
    }
    // Gives 0 if the library opens and the open error's code otherwise, so a test can compare
    // damaged and good files the same way.
    int open_error(const S &bytes)
    {
        LIB_ERROR e{};
        QLIB *lib = open_bytes(bytes, 0, &e);
        if (lib)
            return 0;
        return e.code;
    }
};

const LIB_ENTRY *entry(QLIB *lib, const char *name) { return volib_member_find(lib, name); }
} // namespace

TEST_F(Lib6Test, PooledWithoutKinds)
{
    // Stored in reverse order on purpose: the listing below must come out sorted by name, not in
    // directory order.
    QLIB *lib = open_bytes(pooled(0x0500, {{"zeta", "plain bytes"}, {"alpha", object(KIND_MENU)}}, false));
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->driver, VOLIB_DRIVER6);
    EXPECT_EQ(list_members(lib), (std::vector<S>{"alpha", "zeta"}));
    EXPECT_EQ(read_member(lib, "zeta"), "plain bytes");
    EXPECT_EQ(read_member(lib, "alpha"), object(KIND_MENU));
    EXPECT_EQ(entry(lib, "alpha")->kind, KIND_MENU);
    // Without a kinds table the kind comes from the data. "plain bytes" has no VO header, so it
    // counts as an ordinary file member.
    EXPECT_EQ(entry(lib, "zeta")->kind, KIND_FILE_MEMBER);
    EXPECT_EQ(list_members(lib, KIND_MENU), std::vector<S>{"alpha"});
    LIB_STATS st;
    ASSERT_EQ(volib_stats(lib, &st), 0);
    // 11 bytes of text plus the 18-byte object, 29 in total; names and directory records are not
    // payload.
    EXPECT_EQ(st.payload, S("plain bytes").size() + object(KIND_MENU).size());
    EXPECT_EQ(st.free_bytes, 0u);
    EXPECT_EQ(volib_mode(lib, 0, 0) & (LIBS_WRITABLE | LIBS_CHANGES), 0);
}

TEST_F(Lib6Test, PooledWithKindsAndHighSizeHalves)
{
    // 65536 has a low half of 0 and needs the high half of 1. 40000 fits in 16 bits but is above
    // 32767, so reading the low half as signed would give a negative size.
    S big(65536, 'b'), mid(40000, 'm');
    QLIB *lib = open_bytes(pooled(0x0601,
                                  {{"big", big, KIND_QPL, 1, 0}, {"mid", mid, -1}, {"scr", object(KIND_SCREEN), 13}},
                                  true));
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(entry(lib, "big")->size, 65536);
    EXPECT_EQ(entry(lib, "big")->kind, KIND_QPL);
    EXPECT_EQ(entry(lib, "mid")->size, 40000);
    // Its table entry is 0xFFFF, which means no kind is recorded, so the driver falls back to
    // looking at the data.
    EXPECT_EQ(entry(lib, "mid")->kind, KIND_FILE_MEMBER);
    EXPECT_EQ(entry(lib, "scr")->kind, 13); /* the table wins over the data */
    EXPECT_EQ(read_member(lib, "big"), big);
    QFILE *f = volib_member_open(lib, "mid", 0, -1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(vofile_size(f), 40000);
    vofile_close(f, 0);
}

TEST_F(Lib6Test, RecordPerMember)
{
    // The first "one" has to win over the later duplicate, and "gone" is skipped because its
    // subtype is 1. The type 42 record holds the configuration-management text.
    S file = header(0x0600) + member_group("one", KIND_SCREEN, "first") +
             member_group("gone", KIND_SCREEN, "deleted data", 1) + member_group("one", KIND_MENU, "duplicate") +
             member_group("two", KIND_MENU, "second", 0, "alice", "19990102 030405", "bob", "98/07/06@ 05:04") +
             member_group("three", 12, "third", 0, "carol", "garbage") + rec_short(42, 0, "vcs -b args") + end_rec();
    // Taken before opening, so that a current time filled in while loading cannot be smaller.
    int64_t before = static_cast<int64_t>(std::time(nullptr));
    QLIB *lib = open_bytes(file);
    ASSERT_NE(lib, nullptr);
    volib_set_user(lib, "");
    EXPECT_EQ(list_members(lib), (std::vector<S>{"one", "three", "two"}));
    EXPECT_EQ(read_member(lib, "one"), "first");
    EXPECT_EQ(entry(lib, "one")->kind, KIND_SCREEN);
    EXPECT_EQ(read_member(lib, "gone"), "<none>");
    const LIB_ENTRY *two = entry(lib, "two");
    EXPECT_STREQ(two->reserved.user, "alice");
    EXPECT_EQ(two->reserved.time, static_cast<uint32_t>(local(1999, 1, 2, 3, 4, 5)));
    EXPECT_STREQ(two->modified.user, "bob");
    // This form has a two-digit year and no seconds: 98 becomes 1998 and the seconds count as 0.
    EXPECT_EQ(two->modified.time, static_cast<uint32_t>(local(1998, 7, 6, 5, 4, 0)));
    /* An unreadable time is the current time. */
    EXPECT_GE(static_cast<int64_t>(entry(lib, "three")->reserved.time), before);
    // A blank time with no user stays 0; the fallback to the current time applies to text that is
    // present but unreadable.
    EXPECT_EQ(entry(lib, "one")->reserved.time, 0u);
    // "two" and "three" name a reserver; "one" has a blank block and does not count.
    EXPECT_EQ(lib->reserved_count, 2);
    LIB_STATS st;
    ASSERT_EQ(volib_stats(lib, &st), 0);
    // Free space covers both whole records of the deleted group, heads included: 60 bytes for the
    // member head and 24 for the data, 84 together. The skipped duplicate adds nothing.
    S deleted = member_group("gone", KIND_SCREEN, "deleted data", 1);
    EXPECT_EQ(st.free_bytes, deleted.size());
    EXPECT_EQ(volib_mode(lib, 0, 0) & LIBS_CM_TEXT, LIBS_CM_TEXT);
    char text[VOLIB_INFO_SIZE];
    EXPECT_STREQ(volib_info(lib, 2, text), "vcs -b args");
}

TEST_F(Lib6Test, OpenedForWritingIsReadOnlyWithAWarning)
{
    // Asking for write access still yields a library. The refusal shows up as a warning on the
    // handle, not as a failed open.
    QLIB *lib = open_bytes(header(0x0600) + member_group("m", KIND_SCREEN, "x") + end_rec(), VOM_WRITE);
    ASSERT_NE(lib, nullptr);
    LIB_ERROR e;
    EXPECT_EQ(volib_error_get(lib, &e), LIBE_ROVERS);
    EXPECT_EQ(e.value, 1);
    // The underlying stream must hold neither write access nor a lock.
    EXPECT_EQ(vofile_mode(lib->stream) & (VOM_WRITE | VOM_LOCK), 0);
    EXPECT_EQ(volib_member_open(lib, "m", VOM_WRITE, -1), nullptr);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_READONLY);
    EXPECT_EQ(read_member(lib, "m"), "x");
}

TEST_F(Lib6Test, DamagedFilesAreRefused)
{
    S good = pooled(0x0500, {{"a", "data"}}, false);
    // Shows that the undamaged fixture opens, so the failures below come from the damage and not
    // from the builder.
    EXPECT_EQ(open_error(good), 0);
    /* Name offset outside the pool. */
    S bad_name = header(0x0500) + rec_short(10, 0, S("a\0", 2)) + rec_short(11, 0, be16(9) + be32(0) + be16(4), 1) +
                 rec_long(20, 0, "data") + end_rec();
    EXPECT_EQ(open_error(bad_name), LIBE_FORMAT);
    /* A pool name without its terminator. */
    S unterminated = header(0x0500) + rec_short(10, 0, "abc") + rec_short(11, 0, be16(0) + be32(0) + be16(4), 1) +
                     rec_long(20, 0, "data") + end_rec();
    EXPECT_EQ(open_error(unterminated), LIBE_FORMAT);
    /* More members than the directory record holds. */
    S count = header(0x0500) + rec_short(10, 0, S("a\0", 2)) + rec_short(11, 0, be16(0) + be32(0) + be16(4), 3) +
              rec_long(20, 0, "data") + end_rec();
    // The count says 3, which needs 24 bytes of directory, but the record holds a single 8-byte
    // entry.
    EXPECT_EQ(open_error(count), LIBE_FORMAT);
    /* Data beyond the data area. */
    EXPECT_EQ(open_error(pooled(0x0500, {{"a", "data", -1, 0, 400}}, false)), LIBE_FORMAT);
    /* A high size half past any area: 64000 * 65536 overflowed. */
    EXPECT_EQ(open_error(pooled(0x0601, {{"a", "data", -1, 64000}}, true)), LIBE_FORMAT);
    /* A kinds table too short for the directory. */
    S kinds = pooled(0x0601, {{"a", "data"}, {"b", "more"}}, true);
    // Cuts off the 12-byte header, the 6-byte end record and the old kinds record (6 + 2 * 4 = 14
    // bytes). What stays is names, directory and data, followed by a table of 4 bytes where two
    // members need 8.
    S short_table = header(0x0601) + kinds.substr(12, kinds.size() - 12 - 6 - 14) + rec_short(30, 0, be16(0) + be16(0)) +
                    end_rec();
    EXPECT_EQ(open_error(short_table), LIBE_FORMAT);
    /* Cut short, a record running past the end, unknown records, a long
     * member head, a missing data record. */
    EXPECT_EQ(open_error(good.substr(0, good.size() - 8)), LIBE_FORMAT);
    EXPECT_EQ(open_error(header(0x0600) + rec_long(41, 0, "x").substr(0, 14)), LIBE_FORMAT);
    EXPECT_EQ(open_error(header(0x0600) + rec_short(77, 0, "x") + end_rec()), LIBE_FORMAT);
    EXPECT_EQ(open_error(header(0x0600) + member_group(S(256, 'n'), 0, "x") + end_rec()), LIBE_FORMAT);
    // A member head must be followed by its data record; here the end record comes instead.
    EXPECT_EQ(open_error(header(0x0600) + rec_short(40, 0, user_block("", "") + user_block("", "") + "m") + end_rec()),
              LIBE_FORMAT);
    // Five bytes cannot hold the two 25-byte user blocks that precede the name.
    EXPECT_EQ(open_error(header(0x0600) + rec_short(40, 0, "short") + end_rec()), LIBE_FORMAT);
    /* The refused version. */
    LIB_ERROR e{};
    EXPECT_EQ(open_bytes(header(0x0602) + end_rec(), 0, &e), nullptr);
    EXPECT_EQ(e.code, LIBE_VERSION);
    // The error also carries the version that was found, so a caller can report it.
    EXPECT_EQ(e.value, 0x0602);
}

TEST_F(Lib6Test, TimeForms)
{
    EXPECT_EQ(volib6_time_parse("20240229 235959"), local(2024, 2, 29, 23, 59, 59));
    EXPECT_EQ(volib6_time_parse("05/12/31@ 10:20"), local(2005, 12, 31, 10, 20, 0));
    // Month 13 must be rejected. mktime alone would quietly normalise it to January of the next
    // year.
    EXPECT_EQ(volib6_time_parse("20241301 000000"), -1);
    EXPECT_EQ(volib6_time_parse(""), -1);
    // A four-digit year with slashes belongs to neither accepted form.
    EXPECT_EQ(volib6_time_parse("1999/01/01 1200"), -1);
}
