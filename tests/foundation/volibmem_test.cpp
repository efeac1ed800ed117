/*
 * volibmem_test.cpp - member streams: direct and spooled writes, the spool
 * moving to a temporary file, storing at close, busy members, writes past a
 * declared size, discarding, the stream's name, and a failed store.
 */
#include <gtest/gtest.h>

#include <string>

#include "volib_fixtures.h"
#include "volibmem.h"
#include "volibres.h"

namespace {
// Exercises library members through the stream calls and checks what the library holds afterwards.
// Opened for writing with size -1, a member gathers its data in a spool and is stored at close;
// opened with a size, it is written directly and accepts no more than that. The second argument of
// vofile_close settles the outcome: 0 keeps what was written, 1 throws it away. Besides reading
// members back, the tests look at the library error, the member's entry and the count of open
// members.
std::string pattern(size_t n)
{
    std::string s(n, '\0');
    // Steps of 7 modulo 26 alone would repeat every 26 bytes. The i / 251 term shifts the letters
    // by one after each 251 bytes, so a block stored at the wrong place is likely to show: byte 0
    // is 'a', byte 1 'h', and byte 251 'q' where it would otherwise be 'p'.
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

// Reads from the current position, not from the start, so a caller can seek first and get only the
// rest. Zero and a negative result both end the loop.
std::string read_all(QFILE *f)
{
    std::string out;
    char buffer[1000];
    int32_t n;
    while ((n = vofile_read(f, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    return out;
}

// Looks behind the stream interface, so f must come from volib_member_open. A stream without a
// spool gives false, as does a spool that another driver than the disk one serves.
bool spool_is_file(QFILE *f)
{
    auto *m = reinterpret_cast<MEMBER_STREAM *>(f);
    return m->spool && vofile_driver_id(m->spool) == VOF_DISK;
}
} // namespace

// The two writes bracket the point where the spool moves: 30000 bytes are still held elsewhere,
// 100000 are in a file. The final comparison covers the bytes written before the move as well.
TEST_F(LibTest, SpooledWriteMovesToAFileAndIsStoredWhole)
{
    QLIB *lib = create();
    QFILE *f = volib_member_open(lib, "big", VOM_WRITE | VOM_CREATE, -1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(member_stream_library(f), lib);
    std::string data = pattern(100000);
    ASSERT_EQ(vofile_write(f, data.data(), 30000), 30000);
    EXPECT_FALSE(spool_is_file(f));
    ASSERT_EQ(vofile_write(f, data.data() + 30000, 70000), 70000);
    EXPECT_TRUE(spool_is_file(f));
    /* Nothing is stored before the close. */
    EXPECT_EQ(volib_member_find(lib, "big")->size, 0);
    EXPECT_EQ(vofile_close(f, 0), 0);
    EXPECT_EQ(read_member(lib, "big"), data);
    EXPECT_EQ(lib->open_members, 0);
}

// Nothing is written before the spool is checked: the 40000 bytes loaded by the open are enough to
// put it on disk.
TEST_F(LibTest, ExistingLargeMemberSpoolsToAFileAtOnce)
{
    QLIB *lib = create();
    std::string data = pattern(40000);
    ASSERT_EQ(write_member(lib, "m", data), 0);
    QFILE *f = volib_member_open(lib, "m", VOM_WRITE, -1);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(spool_is_file(f));
    /* The spool holds the current data; overwrite the start. */
    ASSERT_EQ(vofile_write(f, "XYZ", 3), 3);
    EXPECT_EQ(vofile_close(f, 0), 0);
    EXPECT_EQ(read_member(lib, "m"), "XYZ" + data.substr(3));
}

TEST_F(LibTest, DirectReadAndWrite)
{
    QLIB *lib = create();
    QFILE *w = volib_member_open(lib, "m", VOM_WRITE | VOM_CREATE, 5);
    ASSERT_NE(w, nullptr);
    // Ten bytes against a declared five are refused as a whole, not cut to fit. The five-byte
    // write that follows still succeeds, so the refused one used up no room.
    EXPECT_EQ(vofile_write(w, "0123456789", 10), -1);
    EXPECT_EQ(vofile_error(w), VOE_INVAL);
    vofile_clear_error(w);
    EXPECT_EQ(vofile_write(w, "hello", 5), 5);
    EXPECT_EQ(vofile_close(w, 0), 0);
    QFILE *r = volib_member_open(lib, "m", 0, -1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(vofile_size(r), 5);
    EXPECT_EQ(read_all(r), "hello");
    char c;
    EXPECT_EQ(vofile_read(r, &c, 1), 0);
    // Position 6 is one past the end of the five bytes.
    EXPECT_EQ(vofile_seek(r, 6, 0), -1);
    EXPECT_EQ(vofile_error(r), VOE_INVAL);
    vofile_clear_error(r);
    // Origin 2 counts from the end: 5 - 2 gives position 3, which leaves "lo" to read.
    EXPECT_EQ(vofile_seek(r, -2, 2), 3);
    EXPECT_EQ(read_all(r), "lo");
    char name[VOFILE_NAME_SIZE];
    ASSERT_NE(vofile_name(r, 0, name), nullptr);
    EXPECT_EQ(std::string(name), path() + "\\m");
    EXPECT_EQ(vofile_close(r, 0), 0);
}

// One open writer shuts out a second writer and a reader alike. A name that does not exist gives a
// null stream too, so only the error code tells the two cases apart.
TEST_F(LibTest, SecondOpenOfAMemberIsBusy)
{
    QLIB *lib = create();
    QFILE *a = volib_member_open(lib, "m", VOM_WRITE | VOM_CREATE, -1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(volib_member_open(lib, "m", VOM_WRITE, -1), nullptr);
    LIB_ERROR e;
    EXPECT_EQ(volib_error_get(lib, &e), LIBE_BUSY);
    EXPECT_EQ(volib_member_open(lib, "m", 0, -1), nullptr);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_BUSY);
    EXPECT_EQ(vofile_close(a, 0), 0);
    EXPECT_EQ(volib_member_open(lib, "nothing", 0, -1), nullptr);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_NOENTRY);
}

// What a discard leaves depends on the open: "new" was created by it and disappears, while "old"
// existed before and keeps its data.
TEST_F(LibTest, DiscardingACreatedMemberDeletesItAndKeepsAnOldOne)
{
    QLIB *lib = create();
    QFILE *f = volib_member_open(lib, "new", VOM_WRITE | VOM_CREATE, -1);
    ASSERT_NE(f, nullptr);
    vofile_write(f, "abc", 3);
    EXPECT_EQ(vofile_close(f, 1), 0);
    EXPECT_EQ(volib_member_find(lib, "new"), nullptr);
    ASSERT_EQ(write_member(lib, "old", "kept"), 0);
    f = volib_member_open(lib, "old", VOM_WRITE, -1);
    ASSERT_NE(f, nullptr);
    vofile_write(f, "lost", 4);
    EXPECT_EQ(vofile_close(f, 1), 0);
    EXPECT_EQ(read_member(lib, "old"), "kept");
}

TEST_F(LibTest, DiscardingADirectWriteKeepsTheOldData)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "old", "kept"), 0);
    /* A direct write left short and discarded: the old data stays whole. */
    QFILE *f = volib_member_open(lib, "old", VOM_WRITE, 4);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(vofile_write(f, "lo", 2), 2);
    EXPECT_EQ(vofile_close(f, 1), 0);
    EXPECT_EQ(read_member(lib, "old"), "kept");
    EXPECT_EQ(volib_member_find(lib, "old")->size, 4);
    /* The room the write had taken is not left behind as a member. */
    f = volib_member_open(lib, "old", VOM_WRITE, 3);
    // This open also shows that the discarded stream no longer keeps the member busy.
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(vofile_write(f, "new", 3), 3);
    EXPECT_EQ(vofile_close(f, 0), 0);
    EXPECT_EQ(read_member(lib, "old"), "new");
    EXPECT_EQ(volib_member_open(lib, "gone", 0, -1), nullptr);
}

// The reservation is made by the open for writing under the user set at that moment, and it
// outlasts the close. That is why the user must be set before each open here.
TEST_F(LibTest, WriteReservesTheMemberForTheWriter)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "m", "data"), 0);
    volib_set_user(lib, "alice");
    QFILE *f = volib_member_open(lib, "m", VOM_WRITE, -1);
    ASSERT_NE(f, nullptr);
    vofile_close(f, 0);
    volib_set_user(lib, "bob");
    EXPECT_EQ(volib_member_open(lib, "m", VOM_WRITE, -1), nullptr);
    EXPECT_EQ(volib_error_get(lib, nullptr), LIBE_RESERVED);
    /* Reading needs no reservation. */
    QFILE *r = volib_member_open(lib, "m", 0, -1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(read_all(r), "data");
    vofile_close(r, 0);
}

TEST_F(LibTest, AFailedStoreAtCloseIsReported)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "m", "before"), 0);
    QFILE *f = volib_member_open(lib, "m", VOM_WRITE, -1);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(vofile_write(f, "after!", 6), 6);
    /* The library fails while the spool waits. */
    volib_error_at(lib, LIBE_SYSTEM, VOLIB_HERE, VOE_IO);
    // The write succeeded because it reached only the spool, so the result of the close is where
    // the caller learns that the data was not stored.
    EXPECT_EQ(vofile_close(f, 0), -1);
    LIB_ERROR e;
    EXPECT_EQ(volib_error_get(lib, &e), LIBE_SYSTEM);
    // The stream is given up even when its store fails; otherwise the library would go on counting
    // it as open.
    EXPECT_EQ(lib->open_members, 0);
}

TEST_F(LibTest, StoreAndExtract)
{
    QLIB *lib = create();
    QFILE *src = cfile_memory_create();
    // The length of 10 cuts the text to "skip-this-". Storing starts at the source's current
    // position, so after the seek to 5 the member gets "this-".
    vofile_write(src, "skip-this-part", 10);
    vofile_seek(src, 5, 0);
    EXPECT_EQ(volib_member_store(lib, "m", src), 0);
    // The store leaves the source stream open; closing it remains the caller's task.
    vofile_close(src, 1);
    EXPECT_EQ(read_member(lib, "m"), "this-");
    QFILE *out = cfile_memory_create();
    EXPECT_EQ(volib_member_extract(lib, "m", out), 0);
    Bytes b = stream_bytes(out);
    EXPECT_EQ(std::string(b.begin(), b.end()), "this-");
    vofile_close(out, 1);
}

TEST_F(LibTest, CloseIsDeferredUntilTheLastMemberStream)
{
    QLIB *lib = create();
    ASSERT_EQ(write_member(lib, "m", "x"), 0);
    // Taken while the library is surely open, since the last check has to look it up after lib may
    // be gone.
    int number = volib_number(lib);
    QFILE *f = volib_member_open(lib, "m", 0, -1);
    ASSERT_NE(f, nullptr);
    // With a member stream still open the library stays registered under its number; closing that
    // stream completes the close.
    volib_close(lib);
    EXPECT_NE(volib_by_number(number), nullptr);
    EXPECT_EQ(vofile_close(f, 0), 0);
    EXPECT_EQ(volib_by_number(number), nullptr);
}
