/* Files of the stream and library layers written on one target and read on
 * the other: the same bytes on Linux and Windows, 32-bit or 64-bit. */
#include <gtest/gtest.h>

#include <string>

#include "file_fixtures.h"
#include "korv/foundation/records.h"
#include "volib_fixtures.h"
#include "vodisk.h"
#include "xtarget.h"

namespace {

/* A file header, a short record, a record long enough for the long form and
 * the closing record. */
void write_record_file(const std::string &name)
{
    QFILE *f = vodisk_open(name.c_str(), VOM_WRITE | VOM_CREATE);
    ASSERT_NE(f, nullptr);
    FILE_HEADER fh{0x0803, 0x0102, KIND_SCREEN, 1};
    ASSERT_EQ(file_header_write(f, &fh), 0);
    REC_HEADER h{};
    h.type = 7;
    h.subtype = 3;
    h.short_form = 1;
    ASSERT_EQ(record_begin(f, &h), 0);
    unsigned char numbers[8];
    be_put32(numbers, 0, -2);
    be_put32(numbers, 4, 0x01020304);
    ASSERT_EQ(vofile_write(f, numbers, 8), 8);
    record_count_item(f, &h);
    ASSERT_EQ(record_end(f, &h), 0);
    h = REC_HEADER{};
    h.type = 9;
    h.short_form = 0;
    ASSERT_EQ(record_begin(f, &h), 0);
    ASSERT_EQ(vofile_skip_fill(f, 70000, 1, 'k'), 0);
    record_count_item(f, &h);
    ASSERT_EQ(record_end(f, &h), 0);
    ASSERT_EQ(record_write_end(f, -1), 0);
    ASSERT_EQ(vofile_close(f, 0), 0);
}

void check_record_file(const std::string &name)
{
    QFILE *f = vodisk_open(name.c_str(), 0);
    ASSERT_NE(f, nullptr);
    FILE_HEADER fh{};
    ASSERT_EQ(file_header_read(f, &fh), 0);
    EXPECT_EQ(fh.version, 0x0803);
    EXPECT_EQ(fh.extra, 0x0102);
    EXPECT_EQ(fh.kind, KIND_SCREEN);
    REC_HEADER h{};
    ASSERT_EQ(record_header_read(f, &h), 0);
    EXPECT_EQ(h.type, 7);
    EXPECT_EQ(h.subtype, 3);
    EXPECT_EQ(h.length, 14u);
    unsigned char numbers[8];
    ASSERT_EQ(vofile_read(f, numbers, 8), 8);
    EXPECT_EQ(be_get32(numbers, 0), -2);
    EXPECT_EQ(be_get32(numbers, 4), 0x01020304);
    ASSERT_EQ(record_header_read(f, &h), 0);
    EXPECT_EQ(h.type, 9);
    EXPECT_EQ(h.short_form, 0);
    EXPECT_EQ(h.length, 70012u);
    EXPECT_EQ(vofile_getc(f), 'k');
    vofile_close(f, 0);
}

TEST(CrossTarget, RecordFileIsTheSameOnEveryTarget)
{
    std::string mine = xtarget_write_dir("records") + "/r.bin";
    write_record_file(mine);
    Bytes own = file_bytes(mine);
    for (auto &[target, dir] : xtarget_read_dirs("records")) {
        SCOPED_TRACE("written on " + target);
        check_record_file(dir + "/r.bin");
        EXPECT_EQ(file_bytes(dir + "/r.bin"), own);
    }
}

/* Libraries carry the time their members were made, so two targets' files
 * differ there; what the members hold must read back the same. */
class CrossTargetLibrary : public LibTest {};

TEST_F(CrossTargetLibrary, MembersReadBackOnEveryTarget)
{
    const Members want = {{"small", "one member"}, {"large", std::string(50000, 'q') + "end"}, {"empty", ""}};
    std::string mine = xtarget_write_dir("library") + "/x.lib";
    LIB_ERROR e;
    QLIB *lib = volib_open(mine.c_str(), VOM_WRITE | VOM_CREATE, &e);
    ASSERT_NE(lib, nullptr) << e.code;
    for (auto &[name, data] : want)
        ASSERT_EQ(write_member(lib, name, data), 0) << name;
    volib_close(lib);
    for (auto &[target, dir] : xtarget_read_dirs("library")) {
        SCOPED_TRACE("written on " + target);
        /* Read from a copy: opening may repair or lock, never in the shared folder. */
        std::string copy = path("read.lib");
        std::filesystem::copy_file(dir + "/x.lib", copy, std::filesystem::copy_options::overwrite_existing);
        QLIB *other = open("read.lib", 0);
        ASSERT_NE(other, nullptr);
        for (auto &[name, data] : want)
            EXPECT_EQ(read_member(other, name), data) << name;
        volib_close(other);
    }
}

} // namespace
