/*
 * Runs the stream calls on real files in a scratch directory: open, read, write, seek, truncate,
 * reopen and close. Results are checked twice where it matters, through the stream and by looking
 * at the file itself after closing. A mode of 0 opens for reading only, and the second argument of
 * vofile_close asks for the file to be discarded. Failing opens answer null, while a refused call
 * on an open stream answers -1 and leaves an error code in it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "file_fixtures.h"
#include "korv/foundation/osfile.h"
#include "vodisk.h"

namespace {
TEST(DiskStream, MixedReadAndWrite)
{
    ScratchDir dir;
    std::string name = dir / "a.bin";
    QFILE *f = vodisk_open(name.c_str(), VOM_WRITE | VOM_CREATE);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(vofile_write(f, "0123456789", 10), 10);
    // The write left the position at 10, so without this seek the read would find nothing.
    EXPECT_EQ(vofile_seek(f, 0, 0), 0);
    char b[16] = {};
    EXPECT_EQ(vofile_read(f, b, 10), 10);
    EXPECT_STREQ(b, "0123456789");
    /* Past the end: nothing to read; a write there grows the file. */
    EXPECT_EQ(vofile_seek(f, 100, 0), 100);
    EXPECT_EQ(vofile_read(f, b, 4), 0);
    EXPECT_TRUE(vofile_eof(f));
    EXPECT_EQ(vofile_seek(f, 100, 0), 100);
    EXPECT_EQ(vofile_write(f, "xyz", 3), 3);
    // The write began at 100, well past the 10 bytes stored, so the size is 100 + 3.
    EXPECT_EQ(vofile_size(f), 103);
    EXPECT_EQ(vofile_close(f, 0), 0);
    EXPECT_EQ(std::filesystem::file_size(name), 103u);

    f = vodisk_open(name.c_str(), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(vofile_size(f), 103);
    EXPECT_EQ(vofile_write(f, "q", 1), -1);
    EXPECT_EQ(vofile_error(f), VOE_INVAL);
    char nm[VOFILE_NAME_SIZE];
    EXPECT_EQ(std::string(vofile_name(f, 0, nm)), name);
    EXPECT_EQ(vofile_close(f, 0), 0);
}

TEST(DiskStream, ReadAtTheEndSeesDataAddedSince)
{
    ScratchDir dir;
    std::string name = dir / "grow.bin";
    QFILE *w = vodisk_open(name.c_str(), VOM_WRITE | VOM_CREATE);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(vofile_write(w, "abcd", 4), 4);
    // The flush brings the bytes out to the file, where the second stream can see them.
    ASSERT_EQ(vofile_flush(w), 0);
    QFILE *r = vodisk_open(name.c_str(), 0);
    ASSERT_NE(r, nullptr);
    char b[8] = {};
    EXPECT_EQ(vofile_read(r, b, 8), 4);
    EXPECT_EQ(vofile_read(r, b, 8), 0);
    /* Another opener adds bytes; a read at the old end finds them. */
    ASSERT_EQ(vofile_write(w, "efgh", 4), 4);
    ASSERT_EQ(vofile_flush(w), 0);
    // r has already met the end once. The seek to the same offset comes before the next read.
    EXPECT_EQ(vofile_seek(r, 4, 0), 4);
    EXPECT_EQ(vofile_read(r, b, 8), 4);
    EXPECT_EQ(std::string(b, 4), "efgh");
    EXPECT_EQ(vofile_close(r, 0), 0);
    EXPECT_EQ(vofile_close(w, 0), 0);
}

TEST(DiskStream, DiscardAndTruncate)
{
    ScratchDir dir;
    std::string name = dir / "b.bin";
    write_file(name, Bytes(20, 'r'));
    QFILE *f = vodisk_open(name.c_str(), 0);
    // Discard on a stream opened only for reading leaves the file in place; the same flag on the
    // writable stream below deletes it.
    vofile_close(f, 1);
    EXPECT_TRUE(std::filesystem::exists(name));
    f = vodisk_open(name.c_str(), VOM_WRITE);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(vofile_truncate(f, 50), 0);
    // Truncation only shortens: 50 is beyond the 20 bytes present, so the call succeeds and
    // changes nothing.
    EXPECT_EQ(vofile_size(f), 20);
    EXPECT_EQ(vofile_truncate(f, 0), 0);
    EXPECT_EQ(vofile_size(f), 0);
    EXPECT_EQ(vofile_write(f, "ab", 2), 2);
    vofile_seek(f, 1, 0);
    // A length of -1 cuts at the current position, so "ab" with the position at 1 keeps one byte.
    EXPECT_EQ(vofile_truncate(f, -1), 0);
    EXPECT_EQ(vofile_size(f), 1);
    vofile_close(f, 1);
    EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(DiskStream, WrapAndReopen)
{
    ScratchDir dir;
    std::string name = dir / "c.bin";
    write_file(name, Bytes{1, 2, 3});
    FILE *raw = file_open_path(name.c_str(), FOPEN_RB);
    QFILE *f = vodisk_wrap(raw, VOM_WRITE | VOM_LOCK);
    // The lock bit is not kept for a wrapped stream.
    EXPECT_EQ(vofile_mode(f), VOM_WRITE);
    EXPECT_EQ(vofile_size(f), 3);
    char nm[VOFILE_NAME_SIZE];
    EXPECT_STREQ(vofile_name(f, 0, nm), "*STDIO-FILE*");
    // A wrapped stream has no path to open again, only the fixed name above.
    EXPECT_EQ(vofile_reopen(f, 0), -1);
    EXPECT_EQ(vofile_error(f), VOE_INVAL);
    vofile_close(f, 0);
    file_close(raw); /* the caller's stream stays the caller's */

    f = vodisk_open(name.c_str(), 0);
    QFILE *g = vodisk_open(name.c_str(), 0);
    EXPECT_EQ(vofile_same_file(f, f), 1);
    // Two separate opens of one path do not count as the same file.
    EXPECT_EQ(vofile_same_file(f, g), 0);
    EXPECT_EQ(vofile_reopen(f, VOM_WRITE), 0);
    EXPECT_EQ(vofile_mode(f), VOM_WRITE);
    EXPECT_EQ(vofile_write(f, "Z", 1), 1);
    vofile_close(f, 0);
    vofile_close(g, 0);
    // The reopen starts at offset 0 and, without VOM_CREATE, keeps the contents, so Z replaces
    // just the first byte.
    EXPECT_EQ(file_bytes(name), (Bytes{'Z', 2, 3}));
}

TEST(DiskStream, OpenFailures)
{
    ScratchDir dir;
    EXPECT_EQ(vodisk_open((dir / "missing").c_str(), 0), nullptr);
    // A directory cannot be opened as a stream.
    EXPECT_EQ(vodisk_open(dir.path.string().c_str(), 0), nullptr);
    EXPECT_EQ(vodisk_open("", 0), nullptr);
    EXPECT_EQ(vodisk_open(nullptr, 0), nullptr);
}

TEST(DiskStream, SmbaseAndBackslashNames)
{
    ScratchDir dir;
    SetupValues setup;
    setup.set("SMBASE", dir.path.string());
    std::filesystem::create_directories(dir.path / "sub");
    write_file(dir.path / "sub" / "d.bin", Bytes{9});
    // $SMBASE is replaced by the value set above, and the backslashes work as path separators.
    QFILE *f = vodisk_open("$SMBASE\\sub\\d.bin", 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(vofile_getc(f), 9);
    vofile_close(f, 0);
}
} // namespace
