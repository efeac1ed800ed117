/*
 * replay_test.cpp - damaged report output files replayed onto the drivers:
 * picture blocks whose rows do not hold the picture, and positions further
 * than a page reaches.
 */
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../rw_fixture.h"
#include "korv/report/report.h"
#include "metafile.h"
#include "rwdriver.h"
#include "rwplace.h"

namespace {

std::string fixture(const char *name) { return std::string(KORV_REPORT_DATA) + "/" + name; }

std::string slurp(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/* Report output files put together record by record. */
struct Rwm {
    // The explicit length keeps the NUL of "T\0", which a plain C string would lose. The file so
    // starts with ten bytes: four fixed ones, then a record of a 4-byte head and 2 payload bytes.
    std::string bytes = std::string("RW\x06\x03", 4) + record(100, std::string("T\0", 2));
    // Appends the low n bytes of v, least significant first: 2880 (0x0B40) in 4 bytes becomes 40
    // 0B 00 00.
    static void le(std::string &out, uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            out += static_cast<char>(v >> (8 * i) & 0xff);
    }
    // A record is a 2-byte type, a 2-byte payload size and the payload, so a payload must stay
    // below 65536 bytes for its size to fit.
    static std::string record(int type, const std::string &payload)
    {
        std::string r;
        le(r, static_cast<uint32_t>(type), 2);
        le(r, static_cast<uint32_t>(payload.size()), 2);
        return r + payload;
    }
    Rwm &page()
    {
        std::string p;
        le(p, 0, 4);
        le(p, 0, 4);
        for (int32_t v : {2880, 1440, 0, 0, 0, 0})
            le(p, static_cast<uint32_t>(v), 4);
        le(p, 144, 2);
        le(p, 240, 2);
        bytes += record(1, p);
        return *this;
    }
    static std::string item_head()
    {
        std::string h;
        le(h, 0, 4);
        for (int v : {144, 240, 0, 0})
            le(h, static_cast<uint32_t>(v), 2);
        for (int v : {0, 0, 200, 100})
            le(h, static_cast<uint32_t>(v), 4);
        return h;
    }
    /* A picture item with its block: row bytes, width, height, colour
       table entries, bits; the table and rows as given. */
    Rwm &picture(int row_bytes, int width, int height, int colours, int bits, size_t table, size_t rows)
    {
        std::string p = item_head();
        le(p, 1, 2);
        p += 'p';
        // The offset of the picture block, which follows straight after this item's record: the
        // bytes so far, the 4-byte record head, the payload up to here and the 4 bytes of the
        // offset itself. After one page() that is 50 + 4 + 31 + 4 = 89. Anything added to the
        // payload after this must be counted here too.
        uint32_t block = static_cast<uint32_t>(bytes.size() + 4 + p.size() + 4);
        le(p, block, 4);
        bytes += record(7, p);
        // The block has no record head of its own; it is reached through the offset in the item.
        for (int v : {row_bytes, width, height, colours, bits})
            le(bytes, static_cast<uint32_t>(v), 2);
        // Table and rows go in as one run of equal bytes, so just their sum reaches the file. The
        // cases allow 4 bytes for a table entry.
        bytes += std::string(table + rows, '\x01');
        return *this;
    }
    Rwm &end()
    {
        bytes += record(4, "") + record(2, "");
        return *this;
    }
};

// Gives each test a directory of its own, which takes both the files built with Rwm and what the
// drivers write, and is removed afterwards.
class RwReplay : public RwTest {
  protected:
    void SetUp() override
    {
        RwTest::SetUp();
        sm_rw_drivers_register();
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char templ[] = "/tmp/rwreplayXXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!std::system(cmd.c_str());
        RwTest::TearDown();
    }
    std::string path(const std::string &name) { return dir + "/" + name; }
    int play(const std::string &file, const char *driver, const std::string &out)
    {
        return sm_rw_play_metafile((file + " driver=" + driver + " output=" + path(out)).c_str());
    }
    std::string dir;
};

/* Whether the first picture item of a file came with its picture. */
bool picture_taken(const std::string &name)
{
    RW_METAFILE *m = sm_rw_metafile_open(name.c_str());
    if (!m)
        return false;
    // -1 means that no picture item has been met. The callback writes just while the value is
    // negative, so later pictures cannot change the answer, and a page without a picture counts as
    // not taken.
    int taken = -1;
    // The lambda captures nothing, so that it converts to a plain function pointer; the result
    // travels through the data argument instead.
    sm_rw_metafile_play_page(m, [](int type, void *record, void *data) {
        if (type == RW_META_PICTURE && *static_cast<int *>(data) < 0) {
            auto *p = static_cast<RW_ITEM_PICTURE *>(static_cast<RW_META_ITEM *>(record)->item.payload);
            *static_cast<int *>(data) = p && p->picture ? 1 : 0;
        }
        return 0;
    }, &taken);
    sm_rw_metafile_close(m);
    return taken == 1;
}

TEST_F(RwReplay, PictureBlockRowsHoldTheWidthAtItsBitsAndIndexesHaveATable)
{
    // A row must hold width times bits, rounded up to whole bytes: 3 pixels of 4 bits need 2
    // bytes, 9 pixels of 1 bit need 2, and 3 pixels of 24 bits need 9. Longer rows are padding and
    // are accepted.
    struct Case {
        const char *what;
        int row_bytes, width, height, colours, bits;
        size_t table, rows;
        bool taken;
    } cases[] = {
        {"8 bits with a table", 3, 3, 2, 4, 8, 16, 6, true},
        {"4 bits, two pixels a byte", 2, 3, 2, 16, 4, 64, 4, true},
        {"1 bit, rows padded", 4, 9, 1, 2, 1, 8, 4, true},
        {"24 bits", 9, 3, 2, 0, 24, 0, 18, true},
        {"rows shorter than 24-bit pixels", 3, 3, 2, 0, 24, 0, 6, false},
        {"rows shorter than 8-bit pixels", 1, 2, 1, 4, 8, 16, 1, false},
        {"8 bits without a table", 2, 2, 1, 0, 8, 0, 2, false},
        {"24 bits with a table", 9, 3, 1, 2, 24, 8, 9, false},
        {"bits of no picture", 6, 3, 1, 0, 16, 0, 6, false},
        {"no width", 1, 0, 1, 2, 8, 8, 1, false},
    };
    for (const Case &c : cases) {
        std::string name = path("p.rwm");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before picture_taken opens it. Each case overwrites the same file.
        std::ofstream(name, std::ios::binary)
            << Rwm().page().picture(c.row_bytes, c.width, c.height, c.colours, c.bits, c.table, c.rows).end().bytes;
        EXPECT_EQ(picture_taken(name), c.taken) << c.what;
    }
}

TEST_F(RwReplay, PixelsAreReadWithinTheirRows)
{
    unsigned char rows[] = {1, 2, 3, 4, 5, 6, 0xee, 7, 8, 9, 10, 11, 12, 0xee};
    unsigned char rgb[3] = {};
    /* 24 bits: rows of 7 bytes, one of them padding */
    RW_PICTURE p{0, 7, 2, 2, 0, 24, nullptr, rows};
    // Row 1 starts at byte 7 and pixel 1 lies 3 bytes further, at byte 10. Ignoring the padding
    // would start at byte 9 and give 9, 10, 11.
    ASSERT_EQ(sm_rw_picture_pixel(&p, 1, 1, rgb), 0);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{10, 11, 12}));
    /* rows too short for their width, and no palette for 8 bits */
    RW_PICTURE narrow{0, 4, 2, 2, 0, 24, nullptr, rows};
    // Pixel 1 would take bytes 3 to 5 of a 4-byte row. The array does hold those bytes, so the
    // refusal must come from the row length.
    EXPECT_EQ(sm_rw_picture_pixel(&narrow, 1, 0, rgb), -1);
    RW_PICTURE indexed{0, 2, 2, 1, 0, 8, nullptr, rows};
    EXPECT_EQ(sm_rw_picture_pixel(&indexed, 1, 0, rgb), -1);
    unsigned char palette[8] = {9, 9, 9, 0, 5, 5, 5, 0};
    // One byte a row holds pixels 0 to 7 of the nine claimed, so pixel 7 is the last that can be
    // read.
    RW_PICTURE short_rows{0, 1, 9, 1, 2, 1, palette, rows};
    EXPECT_EQ(sm_rw_picture_pixel(&short_rows, 7, 0, rgb), 0);
    EXPECT_EQ(sm_rw_picture_pixel(&short_rows, 8, 0, rgb), -1);
}

/* The file of a fuzz run: an 8-bit picture without a colour table whose row
   is shorter than its width; every driver plays it without its picture. */
TEST_F(RwReplay, ShortPictureRowsReplayToEveryDriver)
{
    for (const char *driver : {"text", "postscript", "html"}) {
        std::string out = std::string("out.") + driver;
        EXPECT_EQ(play(fixture("picture_short_rows.rwm"), driver, out), 0) << driver;
        EXPECT_FALSE(slurp(path(out)).empty()) << driver;
    }
}

TEST_F(RwReplay, PositionsPastAPageAreADamagedFile)
{
    struct Case {
        const char *file, *driver;
    } cases[] = {
        {"line_past_page.rwm", "text"},
        {"line_past_page.rwm", "html"},
        {"far_position.rwm", "text"},
        {"far_position.rwm", "postscript"},
        {"far_position.rwm", "html"},
    };
    for (const Case &c : cases) {
        std::string out = std::string(c.file) + "." + c.driver;
        EXPECT_EQ(play(fixture(c.file), c.driver, out), -1) << c.file << " " << c.driver;
        EXPECT_NE(std::string(sm_rw_error_message()).find("The binary report file is corrupt."), std::string::npos)
            << c.file << " " << c.driver << ": " << sm_rw_error_message();
        // A small output shows that the refusal came before the far position was filled up with
        // blank lines or columns.
        EXPECT_LT(slurp(path(out)).size(), 4096u) << c.file << " " << c.driver;
    }
}

/* Wide cells and a long text: the column, in twips, passes 2^31. */
TEST_F(RwReplay, WideColumnsCountWithoutOverflow)
{
    // An earlier failure must stop the test here, as the checks below read the output.
    ASSERT_EQ(play(fixture("column_overflow.rwm"), "text", "wide.txt"), 0);
    std::string text = slurp(path("wide.txt"));
    EXPECT_EQ(text.substr(0, 1001), std::string(1000, ' ') + "x");
    EXPECT_NE(text.find(std::string(65000, 'x')), std::string::npos);
}

/* A printer that cannot be opened and says nothing, as when its dialog
   is closed: the replay printed nothing and fails. */
int silent_refuser(RW_HANDLE, int32_t operation, void *) { return operation == RW_OP_OPEN ? 1 : 0; }

TEST_F(RwReplay, AnOutputThatCannotBeOpenedFailsTheReplay)
{
    sm_rw_driver_add("refuser", silent_refuser);
    EXPECT_EQ(play(fixture("picture_short_rows.rwm"), "refuser", "out.none"), -1);
    // The refusing driver stays registered, and a replay that names another driver must not be
    // affected by it.
    EXPECT_EQ(play(fixture("picture_short_rows.rwm"), "text", "out.text"), 0) << "a driver that opens still plays";
}

} // namespace
