/*
 * Checks the stream layer above its drivers. A fake driver, reached through a table of functions,
 * records the lock states asked of it, which shows when the layer's lock stack really calls down.
 * Memory streams serve for the rest: stored errors, the end flag, integer helpers, names, copying,
 * and the buffers behind such streams. An error stays in a stream and makes later calls fail, so
 * the tests clear it before they go on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "exit_trap.h"
#include "file_fixtures.h"
#include "korv/foundation/smmem.h"
#include "korv/foundation/vofile.h"
#include "vomem.h"

namespace {
/* A driver that records the lock states asked of it. */
struct FakeFile {
    // Must stay the first member: fake() casts a QFILE pointer straight to FakeFile, which works
    // only while both share one address.
    QFILE head;
    int mode;
    // Points to a vector in the test, so the record can still be read after the stream is closed.
    std::vector<int> *locks;
    int lock_answer;
};

FakeFile *fake(QFILE *f) { return reinterpret_cast<FakeFile *>(f); }
int f_reopen(QFILE *, int) { return 0; }
int f_mode(QFILE *f) { return fake(f)->mode; }
int32_t f_read(QFILE *, void *, int32_t) { return 0; }
int32_t f_write(QFILE *, const void *, int32_t n) { return n; }
int32_t f_seek(QFILE *, int32_t o, int) { return o; }
int32_t f_size(QFILE *) { return 0; }
int f_lock(QFILE *f, int state)
{
    fake(f)->locks->push_back(state);
    return fake(f)->lock_answer;
}
int f_flush(QFILE *) { return 0; }
int f_close(QFILE *, int) { return -1; } /* a close that fails to store */
char *f_name(QFILE *, char *b) { return std::strcpy(b, "*FAKE*"); }
int f_truncate(QFILE *, int32_t) { return 0; }
int f_same(QFILE *, QFILE *) { return 0; }
// The initializers go by position, so their order must match the members of QFILE_OPS.
const QFILE_OPS fake_ops = {f_reopen, f_mode,  f_read,  f_write, f_seek,     f_size,
                            f_lock,   f_flush, f_close, f_name,  f_truncate, f_same};

QFILE *fake_open(std::vector<int> *locks, int mode = VOM_WRITE | VOM_LOCK)
{
    // This is raw memory and no constructor runs, so FakeFile may hold only plain members, and
    // each of them has to be set here.
    auto *f = static_cast<FakeFile *>(sm_fmalloc(sizeof(FakeFile)));
    vofile_init(&f->head, &fake_ops, 9);
    f->mode = mode;
    f->locks = locks;
    f->lock_answer = 0;
    return &f->head;
}

TEST(LockStack, DriverCallsOnlyWhenStateChanges)
{
    std::vector<int> calls;
    QFILE *f = fake_open(&calls);
    EXPECT_EQ(vofile_lock(f, LOCK_READ), 0);
    EXPECT_EQ(vofile_lock(f, LOCK_READ), 0);
    EXPECT_EQ(vofile_lock(f, LOCK_WRITE), 0);
    EXPECT_EQ(vofile_lock(f, LOCK_QUERY), 2);
    // Three pushes make two driver calls: the second read lock changes nothing. The states passed
    // are 1 for read and 2 for write.
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(vofile_lock(f, LOCK_POP), 0);
    // The pop uncovers a read lock beneath the write lock, so the driver is asked to go back from
    // 2 to 1.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(vofile_lock(f, LOCK_QUERY), 1);
    EXPECT_EQ(vofile_lock(f, LOCK_POP), 0);
    // One read lock is still beneath the one popped, so the state stays 1 and the driver is not
    // called.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(vofile_lock(f, LOCK_POP), 0);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1, 0}));
    EXPECT_EQ(vofile_lock(f, LOCK_QUERY), 0);
    EXPECT_EQ(vofile_close(f, 0), -1);
}

TEST(LockStack, Refusals)
{
    std::vector<int> calls;
    QFILE *f = fake_open(&calls);
    // Accepted, yet nothing is pushed, as the failing pop on the next line shows.
    EXPECT_EQ(vofile_lock(f, LOCK_NONE), 0);
    EXPECT_EQ(vofile_lock(f, LOCK_POP), -1);
    EXPECT_EQ(vofile_error(f), VOE_INVAL);
    vofile_clear_error(f);
    EXPECT_EQ(vofile_lock(f, LOCK_WRITE), 0);
    // A second write lock on top of a write lock is refused. The first stays in force, and a
    // single pop empties the stack.
    EXPECT_EQ(vofile_lock(f, LOCK_WRITE), -1);
    EXPECT_EQ(vofile_error(f), VOE_INVAL);
    vofile_clear_error(f);
    EXPECT_EQ(vofile_lock(f, LOCK_QUERY), 2);
    EXPECT_EQ(vofile_lock(f, LOCK_POP), 0);
    EXPECT_EQ(vofile_lock(f, LOCK_POP), -1);
    vofile_clear_error(f);
    /* Close releases what is still pushed. */
    vofile_lock(f, LOCK_READ);
    // Forgets the calls made so far, so that the single 0 expected below can only come from the
    // close.
    calls.clear();
    vofile_close(f, 0);
    EXPECT_EQ(calls, (std::vector<int>{0}));
}

TEST(LockStack, DriverRefusalPushesNothing)
{
    std::vector<int> calls;
    QFILE *f = fake_open(&calls);
    fake(f)->lock_answer = 1;
    // The driver's own answer comes back unchanged, and the query then finds no lock held.
    EXPECT_EQ(vofile_lock(f, LOCK_READ), 1);
    EXPECT_EQ(vofile_lock(f, LOCK_QUERY), 0);
    fake(f)->lock_answer = 0;
    /* Without the lock bit nothing reaches the driver. */
    fake(f)->mode = VOM_WRITE;
    calls.clear();
    // The call still answers 0, so a caller need not know whether the stream supports locks.
    EXPECT_EQ(vofile_lock(f, LOCK_WRITE), 0);
    EXPECT_TRUE(calls.empty());
    /* A write push needs write access. */
    fake(f)->mode = VOM_LOCK;
    EXPECT_EQ(vofile_lock(f, LOCK_WRITE), -1);
    EXPECT_EQ(vofile_error(f), VOE_INVAL);
    vofile_close(f, 0);
}

TEST(Stream, CloseAnswersDriverClose)
{
    std::vector<int> calls;
    // The -1 comes from f_close, which always fails; the memory stream below closes with 0.
    EXPECT_EQ(vofile_close(fake_open(&calls), 0), -1);
    EXPECT_EQ(vofile_close(cfile_memory_create(), 0), 0);
}

TEST(Stream, StoredErrorRefusesUntilCleared)
{
    QFILE *f = cfile_memory_create();
    vofile_set_error(f, VOE_IO);
    EXPECT_EQ(vofile_write(f, "x", 1), -1);
    EXPECT_EQ(vofile_putc(f, 'x'), -1);
    EXPECT_EQ(vofile_seek(f, 0, 0), -1);
    EXPECT_EQ(vofile_size(f), -1);
    EXPECT_EQ(vofile_flush(f), -1);
    EXPECT_EQ(vofile_truncate(f, 0), -1);
    // The refused calls above have not replaced the first error.
    EXPECT_EQ(vofile_error(f), VOE_IO);
    vofile_clear_error(f);
    EXPECT_EQ(vofile_write(f, "x", 1), 1);
    EXPECT_EQ(vofile_size(f), 1);
    /* A reopen clears it too. */
    vofile_set_error(f, VOE_IO);
    EXPECT_EQ(vofile_reopen(f, 0), 0);
    EXPECT_EQ(vofile_error(f), 0);
    // The write left the position at 1, so reading 'x' shows that the reopen also went back to the
    // start.
    EXPECT_EQ(vofile_getc(f), 'x');
    vofile_close(f, 0);
}

TEST(Stream, ReadEndFlagAndZeroLength)
{
    const char data[] = "abc";
    QFILE *f = cfile_memory_open(data, 3);
    char b[10];
    // A length of zero is an error, not an end of file, so the end flag stays clear.
    EXPECT_EQ(vofile_read(f, b, 0), -1);
    EXPECT_EQ(vofile_error(f), VOE_INVAL);
    EXPECT_EQ(vofile_eof(f), 0);
    vofile_clear_error(f);
    // The high byte comes first: 'a' is 0x61 and 'b' is 0x62.
    EXPECT_EQ(vofile_get16(f), 0x6162);
    EXPECT_EQ(vofile_get16(f), 0); /* one byte left: a short read answers 0 */
    // The short read before this used up the 'c', so nothing is left, and this read sets the end
    // flag.
    EXPECT_EQ(vofile_read(f, b, 1), 0);
    EXPECT_TRUE(vofile_eof(f));
    vofile_seek(f, 0, 0);
    EXPECT_FALSE(vofile_eof(f));
    /* A view has no write access. */
    EXPECT_EQ(vofile_write(f, "x", 1), -1);
    EXPECT_EQ(vofile_error(f), VOE_INVAL);
    vofile_close(f, 0);
}

TEST(Stream, IntegerHelpers)
{
    QFILE *f = cfile_memory_create();
    EXPECT_EQ(vofile_put16(f, 0x1234), 0);
    EXPECT_EQ(vofile_put32(f, -2), 0);
    EXPECT_EQ(vofile_put16s(f, -32768), 0);
    EXPECT_EQ(vofile_put32s(f, INT32_MIN), 0);
    EXPECT_EQ(vofile_put16s(f, -5), 0);
    // Values are stored high byte first, so -2 becomes FF FF FF FE. The signed helpers store the
    // lowest value of their range as zero, which is why -32768 and INT32_MIN leave six zero bytes
    // and read back as 0, while -5 is kept as FF FB.
    EXPECT_EQ(stream_bytes(f), (Bytes{0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB}));
    vofile_seek(f, 0, 0);
    EXPECT_EQ(vofile_get16(f), 0x1234);
    EXPECT_EQ(vofile_get32(f), -2);
    EXPECT_EQ(vofile_get16s(f), 0);
    EXPECT_EQ(vofile_get32s(f), 0);
    EXPECT_EQ(vofile_get16s(f), -5);
    vofile_seek(f, 2, 0);
    // Offset 2 holds the upper half of -2. The 16-bit read does not extend the sign, so it gives
    // 0xFFFF and not -1.
    EXPECT_EQ(vofile_get16(f), 0xFFFF);
    vofile_close(f, 0);
}

TEST(Stream, NamesAndChangedMark)
{
    QFILE *f = cfile_memory_create();
    char b[VOFILE_NAME_SIZE];
    EXPECT_STREQ(vofile_name(f, 0, b), "*MEMORY*");
    std::string longname(300, 'n');
    vofile_name(f, 1, longname.data());
    // Operation 1 set the name and 2 asks for it. With no buffer given the answer is an allocated
    // copy, which the caller frees; of the 300 characters 255 were kept.
    char *copy = vofile_name(f, 2, nullptr);
    EXPECT_EQ(std::strlen(copy), 255u);
    sm_ffree(copy);
    // Setting a null name removes the one stored, so the next query gives an empty string.
    EXPECT_EQ(vofile_name(f, 1, nullptr), nullptr);
    EXPECT_STREQ(vofile_name(f, 2, b), "");
    EXPECT_EQ(vofile_test_changed(f), 0);
    vofile_mark_changed(f);
    // Asking also clears the mark, so a second query answers 0.
    EXPECT_NE(vofile_test_changed(f), 0);
    EXPECT_EQ(vofile_test_changed(f), 0);
    EXPECT_EQ(vofile_line_mode(f), 1);
    vofile_close(f, 0);
}

TEST(Stream, DeadHandleIsAProgrammingError)
{
    ExitTrap trap;
    FakeFile dead{};
    // The zeroed head never went through vofile_init. Using it ends in the exit path, which the
    // trap turns into an exception.
    EXPECT_THROW(vofile_error(&dead.head), ExitCalled);
    QFILE *m = cfile_memory_create();
    std::vector<int> calls;
    QFILE *other = fake_open(&calls);
    // Only a memory stream has a buffer to detach, so a stream of another driver is treated in the
    // same way as a dead one.
    EXPECT_THROW(cfile_memory_detach(other), ExitCalled);
    vofile_close(other, 0);
    vofile_close(m, 0);
}

/* Line-end conversion needs two streams of different line modes. */
TEST(Copy, CrLfToLfAcrossPieceBoundary)
{
    Bytes src;
    src.resize(2047, 'a');
    src.push_back('\r'); /* the last byte of the first 2048-byte piece */
    src.push_back('\n');
    src.push_back('b');
    src.push_back('\r');
    src.push_back('c');
    src.push_back('\r'); /* a CR at the very end stays */
    QFILE *in = cfile_memory_open(src.data(), static_cast<long>(src.size()));
    QFILE *out = cfile_memory_create();
    // New memory streams have line mode 1, so changing one side is enough to make the copy
    // convert.
    out->line_mode = 0;
    ASSERT_EQ(vofile_copy_text(in, out), 0);
    Bytes want(2047, 'a');
    for (unsigned char c : {'\n', 'b', '\r', 'c', '\r'})
        want.push_back(c);
    // The pair split between the pieces becomes one LF, so 2053 bytes go in and 2052 come out. A
    // CR without an LF after it is copied as it is.
    EXPECT_EQ(stream_bytes(out), want);
    vofile_close(in, 0);
    vofile_close(out, 0);
}

TEST(Copy, LfToCrLfAndPlain)
{
    Bytes src{'a', '\n', 'b', '\n'};
    QFILE *in = cfile_memory_open(src.data(), 4);
    // Here the input is the LF side, and each LF gains a CR in the output.
    in->line_mode = 0;
    QFILE *out = cfile_memory_create();
    ASSERT_EQ(vofile_copy_text(in, out), 0);
    EXPECT_EQ(stream_bytes(out), (Bytes{'a', '\r', '\n', 'b', '\r', '\n'}));
    vofile_close(in, 0);
    vofile_close(out, 0);

    Bytes big(10000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<unsigned char>(i * 7);
    in = cfile_memory_open(big.data(), static_cast<long>(big.size()));
    out = cfile_memory_create();
    EXPECT_EQ(vofile_copy(in, out, 5000), 5000);
    // Goes on from offset 5000, where the counted copy stopped, so the two parts together make up
    // the whole input.
    EXPECT_EQ(vofile_copy_all(in, out), 0);
    EXPECT_EQ(stream_bytes(out), big);
    vofile_seek(in, 9990, 0);
    char *block = static_cast<char *>(vofile_read_alloc(in, 10));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<unsigned char>(block[0]), big[9990]);
    sm_ffree(block);
    // The block ended exactly at 10000, so not even one byte can be read and no memory is handed
    // out.
    EXPECT_EQ(vofile_read_alloc(in, 1), nullptr);
    vofile_seek(in, 0, 0);
    // Skipping 9999 of the 10000 bytes leaves one, too few for the skip of 2 that follows.
    EXPECT_EQ(vofile_skip_fill(in, 9999, 0, 0), 0);
    EXPECT_EQ(vofile_skip_fill(in, 2, 0, 0), -1);
    vofile_close(in, 0);
    vofile_close(out, 0);
}

TEST(MemoryStream, ViewReads)
{
    const char data[] = "hello";
    QFILE *f = cfile_memory_open(data, 5);
    char b[10];
    EXPECT_EQ(vofile_read(f, b, 10), 5);
    EXPECT_EQ(vofile_read(f, b, 10), 0);
    EXPECT_TRUE(vofile_eof(f));
    EXPECT_EQ(vofile_mode(f), 0);
    EXPECT_EQ(vofile_reopen(f, VOM_WRITE), -1);
    EXPECT_EQ(vofile_error(f), VOE_INVAL);
    EXPECT_EQ(vofile_reopen(f, 0), 0);
    EXPECT_EQ(vofile_getc(f), 'h');
    QFILE *g = cfile_memory_open(data, 5);
    QFILE *h = cfile_memory_open(data + 1, 4);
    // Two views of the same bytes count as one file, although they are separate streams; a view
    // starting one byte later does not.
    EXPECT_EQ(vofile_same_file(f, g), 1);
    EXPECT_EQ(vofile_same_file(f, h), 0);
    vofile_close(f, 0);
    vofile_close(g, 0);
    vofile_close(h, 0);
    EXPECT_EQ(cfile_memory_open(nullptr, 5), nullptr);
    EXPECT_EQ(cfile_memory_open(data, 0), nullptr);
}

TEST(MemoryStream, TwoSegments)
{
    QFILE *f = cfile_memory_create();
    Bytes data(70000);
    // The pattern repeats every 251 bytes, which does not line up with power-of-two sizes, so a
    // piece misplaced by such a distance would show.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i % 251);
    ASSERT_EQ(vofile_write(f, data.data(), 70000), 70000);
    EXPECT_EQ(vofile_size(f), 70000);
    vofile_seek(f, 0, 0);
    Bytes back(70000);
    ASSERT_EQ(vofile_read(f, back.data(), 70000), 70000);
    EXPECT_EQ(back, data);
    /* Across the segment boundary on its own. */
    vofile_seek(f, 65518, 0);
    unsigned char four[4];
    ASSERT_EQ(vofile_read(f, four, 4), 4);
    EXPECT_EQ(Bytes(four, four + 4), Bytes(data.begin() + 65518, data.begin() + 65522));
    SMBUFFER *b = cfile_memory_detach(f);
    EXPECT_GE(b->in_use, 2);
    // Once detached, the stream has no buffer and its calls fail, but it still has to be closed.
    // The buffer now belongs to the caller, who frees it.
    EXPECT_EQ(vofile_size(f), -1);
    EXPECT_EQ(vofile_error(f), VOE_NOENT);
    vofile_close(f, 0);
    smbuffer_free(b);
}

TEST(MemoryStream, SeekBeyondEnd)
{
    QFILE *f = cfile_memory_create();
    EXPECT_EQ(vofile_seek(f, 10, 0), 10);
    char c;
    // Unlike the disk stream, which answers 0 here, a memory stream treats a read beyond its end
    // as an error.
    EXPECT_EQ(vofile_read(f, &c, 1), -1);
    EXPECT_EQ(vofile_error(f), VOE_INVAL);
    vofile_clear_error(f);
    EXPECT_EQ(vofile_write(f, "z", 1), 1);
    // The write fills the gap with zeros: ten of them, then the 'z'.
    EXPECT_EQ(vofile_size(f), 11);
    EXPECT_EQ(stream_bytes(f), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'z'}));
    EXPECT_EQ(vofile_seek(f, -1, 0), -1);
    EXPECT_EQ(vofile_error(f), VOE_INVAL);
    vofile_clear_error(f);
    // 7 is not a known origin for a seek.
    EXPECT_EQ(vofile_seek(f, 0, 7), -1);
    vofile_clear_error(f);
    EXPECT_EQ(vofile_truncate(f, 50), 0);
    EXPECT_EQ(vofile_size(f), 11);
    EXPECT_EQ(vofile_truncate(f, 3), 0);
    EXPECT_EQ(vofile_size(f), 3);
    // Moving by 0 from the current position reports where the stream stands, which is the new end.
    EXPECT_EQ(vofile_seek(f, 0, 1), 3);
    vofile_close(f, 0);
}

TEST(MemoryStream, WrapAndDiscard)
{
    SMBUFFER *b = smbuffer_new();
    QFILE *f = cfile_memory_wrap(b);
    vofile_write(f, "abc", 3);
    // Taking the buffer back before the close keeps the written bytes for the next wrap.
    SMBUFFER *now = cfile_memory_detach(f);
    vofile_close(f, 0);
    f = cfile_memory_wrap(now);
    vofile_close(f, 0); /* not owned: left alone */
    EXPECT_EQ(now->total_len, 3);
    /* Reopen for writing lets the caller's buffer go without freeing it. */
    f = cfile_memory_wrap(now);
    EXPECT_EQ(vofile_reopen(f, VOM_WRITE | VOM_CREATE), 0);
    EXPECT_EQ(vofile_size(f), 0);
    vofile_close(f, 0);
    // The reopened stream started on an empty buffer of its own, so the three bytes here are
    // untouched.
    EXPECT_EQ(now->total_len, 3);
    f = cfile_memory_wrap(now);
    vofile_close(f, 1); /* discard frees it; the sanitizer sees a leak otherwise */
}
} // namespace
