/* The report writer's GIF and BMP readers: XPM lines from small files
   written here, interlaced rows, two-character keys, refusals. */
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "rw_fixture.h"
#include "rwpicture.h"

namespace {

using Bytes = std::vector<unsigned char>;

class RwPictures : public RwTest {
  protected:
    void TearDown() override
    {
        std::remove(file.c_str());
        RwTest::TearDown();
    }
    // The stream is a temporary that closes at the end of the statement, so the bytes are flushed
    // before a reader opens the file. The returned pointer belongs to the member file, and each
    // call replaces what the last one wrote.
    const char *write(const Bytes &b)
    {
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(b.data()),
                                                    static_cast<std::streamsize>(b.size()));
        return file.c_str();
    }
    // Copies the lines and frees them. A null result, which is how the readers refuse a file,
    // gives an empty vector.
    static std::vector<std::string> take(char **lines)
    {
        std::vector<std::string> v;
        for (char **l = lines; l && *l; ++l)
            v.push_back(*l);
        sm_rw_xpm_free(lines);
        return v;
    }
    // The test's name is part of the path, so the tests of this fixture do not share a file.
    std::string file = "/tmp/rwpic_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

/* LZW data of minimum code size 2 that a decoder reads as literals: a
 * clear code before every second pixel keeps the codes 3 bits wide. */
Bytes lzw_literals(const std::vector<int> &pixels)
{
    // Code 4 clears and code 5 ends. The first pixel after a clear adds no table entry and the
    // second adds entry 6; a third would add entry 7, and a decoder would then read the next code
    // with 4 bits. Pixels must be 0 to 3.
    std::vector<int> codes;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % 2 == 0)
            codes.push_back(4);
        codes.push_back(pixels[i]);
    }
    codes.push_back(5);
    Bytes data;
    uint32_t bits = 0;
    int count = 0;
    for (int c : codes) {
        // Codes are packed from the low bit up: 4, 0, 1 give 4 + (0 << 3) + (1 << 6) = 0x44 as the
        // first byte, with one bit left over for the next.
        bits |= static_cast<uint32_t>(c) << count;
        count += 3;
        while (count >= 8) {
            data.push_back(static_cast<unsigned char>(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0)
        data.push_back(static_cast<unsigned char>(bits));
    // The minimum code size goes first, then blocks of at most 255 bytes, each behind its length
    // byte; a zero length closes them.
    Bytes blocks{2};
    for (size_t at = 0; at < data.size(); at += 255) {
        size_t n = std::min<size_t>(255, data.size() - at);
        blocks.push_back(static_cast<unsigned char>(n));
        blocks.insert(blocks.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
    }
    blocks.push_back(0);
    return blocks;
}

/* A GIF with a global table of `colours` entries (colour i = i, 2i, 3i). */
Bytes gif(int width, int height, int colours, const std::vector<int> &pixels, bool interlaced = false)
{
    // A GIF table has 2 << bits entries, so the count is rounded up to a power of two: 4 colours
    // give bits 1, 128 give 6. Width and height are written as one low byte, which limits them to
    // 255, and colour values wrap at 256.
    int bits = 0;
    while ((2 << bits) < colours)
        ++bits;
    Bytes b{'G', 'I', 'F', '8', '9', 'a', static_cast<unsigned char>(width), 0, static_cast<unsigned char>(height), 0,
            static_cast<unsigned char>(0x80 | bits), 0, 0};
    for (int i = 0; i < (2 << bits); ++i)
        b.insert(b.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(2 * i),
                           static_cast<unsigned char>(3 * i)});
    b.insert(b.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0}); /* an extension first */
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, static_cast<unsigned char>(width), 0, static_cast<unsigned char>(height), 0,
                       static_cast<unsigned char>(interlaced ? 0x40 : 0)});
    Bytes data = lzw_literals(pixels);
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(0x3B);
    return b;
}

TEST_F(RwPictures, GifRowsAndColours)
{
    // The first line is width, height, colours and characters per key. Keys count up from the
    // blank, so colours 0 to 3 are blank, !, " and #.
    std::vector<std::string> xpm = take(sm_rw_gif_read(write(gif(4, 2, 4, {0, 1, 2, 3, 3, 2, 1, 0}))));
    EXPECT_EQ(xpm, (std::vector<std::string>{"4 2 4 1", "  c #000000", "! c #010203", "\" c #020406",
                                             "# c #030609", " !\"#", "#\"! "}));
}

/* Ten rows sent interlaced: 0 and 8, then 4, then 2 and 6, then the odd
 * rows; each stored row's pixel is its place in that order. */
TEST_F(RwPictures, InterlacedGifRows)
{
    std::vector<int> sent = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1};
    std::vector<std::string> xpm = take(sm_rw_gif_read(write(gif(1, 10, 4, sent, true))));
    ASSERT_EQ(xpm.size(), 15u);
    // The header and 4 colours take 5 lines, so picture row r is xpm[5 + r]. The pixel sent as
    // number j must appear in row order[j].
    const int order[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    const char keys[] = " !\"#";
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(xpm[5 + static_cast<size_t>(order[j])], std::string(1, keys[sent[static_cast<size_t>(j)]])) << j;
}

TEST_F(RwPictures, ManyColoursTakeTwoKeyCharacters)
{
    std::vector<std::string> xpm = take(sm_rw_gif_read(write(gif(2, 1, 128, {1, 3}))));
    ASSERT_GE(xpm.size(), 130u);
    EXPECT_EQ(xpm[0], "2 1 128 2");
    // The first key character is the index modulo 64 and the second the index divided by 64, both
    // counted from the blank: 65 is 1 and 1, and pixel 3 is "# ".
    EXPECT_EQ(xpm[1 + 65], "!! c #4182c3"); /* colour 65: keys "!" and "!" */
    EXPECT_EQ(xpm.back(), "! # ");
}

TEST_F(RwPictures, GifRefusals)
{
    Bytes good = gif(4, 2, 4, {0, 1, 2, 3, 3, 2, 1, 0});
    Bytes no_image{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x21, 0xFE, 1, 'x', 0, 0x3B};
    Bytes bad_size = good;
    /* the code size byte after header 13, table 12, extension 8, descriptor 10 */
    ASSERT_EQ(bad_size[43], 2);
    bad_size[43] = 12;
    EXPECT_EQ(sm_rw_gif_read(write(no_image)), nullptr);
    EXPECT_EQ(sm_rw_gif_read(write(Bytes{'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0})), nullptr);
    EXPECT_EQ(sm_rw_gif_read(write(bad_size)), nullptr);
    /* cut anywhere before the trailer: nothing */
    for (size_t n = 0; n + 1 < good.size(); ++n)
        EXPECT_EQ(sm_rw_gif_read(write(Bytes(good.begin(), good.begin() + static_cast<long>(n)))), nullptr) << n;
    EXPECT_EQ(sm_rw_gif_read("/nonexistent/x.gif"), nullptr);
}

/* A 4-bit BMP of 3 x 2 with a 40-byte header and a table of 16 entries. */
Bytes bmp(uint32_t offset, bool full_table = true, int32_t height = 2)
{
    auto le = [](Bytes &b, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    Bytes b{'B', 'M'};
    le(b, 0, 4);
    le(b, 0, 4);
    le(b, offset, 4);
    le(b, 40, 4);
    le(b, 3, 4);
    le(b, static_cast<uint32_t>(height), 4);
    le(b, 1, 2);
    le(b, 4, 2);
    le(b, 0, 4);
    // A colour count of 0 among these fields stands for the full table, 16 entries at 4 bits. The
    // data offset that fits is 14 + 40 + 16 * 4 = 118, while 86 leaves room for 8 entries.
    for (int i = 0; i < 5; ++i)
        le(b, 0, 4);
    for (int i = 0; i < (full_table ? 16 : 8); ++i)
        b.insert(b.end(), {static_cast<unsigned char>(i), 0, static_cast<unsigned char>(16 * i), 0});
    /* bottom row first: pixels 5 6 7, then 1 2 3; rows of 4 bytes */
    b.insert(b.end(), {0x56, 0x70, 0, 0, 0x12, 0x30, 0, 0});
    return b;
}

TEST_F(RwPictures, BmpFourBitsBottomUp)
{
    std::vector<std::string> xpm = take(sm_rw_bmp_read(write(bmp(118))));
    ASSERT_EQ(xpm.size(), 1u + 16u + 2u);
    EXPECT_EQ(xpm[0], "3 2 16 1");
    EXPECT_EQ(xpm[1 + 2], "\" c #200002"); /* blue, green, red in the file */
    // The row stored second is the top one. Each byte holds two pixels with the left one in the
    // high half, so 0x12 0x30 is 1, 2, 3 and padding.
    EXPECT_EQ(xpm[17], "!\"#");
    EXPECT_EQ(xpm[18], "%&'");
    /* a table of only 8 entries before the data is refused */
    EXPECT_EQ(sm_rw_bmp_read(write(bmp(86, false))), nullptr);
    Bytes good = bmp(118);
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(sm_rw_bmp_read(write(Bytes(good.begin(), good.begin() + static_cast<long>(n)))), nullptr) << n;
    Bytes compressed = good;
    // Offset 30 holds the compression kind, and 28, changed below, the bits per pixel.
    compressed[30] = 1;
    EXPECT_EQ(sm_rw_bmp_read(write(compressed)), nullptr);
    Bytes deep = good;
    deep[28] = 24;
    EXPECT_EQ(sm_rw_bmp_read(write(deep)), nullptr);
}

/* A negative height stores the rows top-down; sizes past the limits are
 * refused before anything is allocated. */
TEST_F(RwPictures, TopDownAndOversizedPictures)
{
    // The stored rows are the same as before and only the sign of the height changes, so the two
    // rows trade places.
    std::vector<std::string> xpm = take(sm_rw_bmp_read(write(bmp(118, true, -2))));
    ASSERT_EQ(xpm.size(), 19u);
    EXPECT_EQ(xpm[17], "%&'");
    EXPECT_EQ(xpm[18], "!\"#");
    Bytes huge = bmp(118);
    huge[18] = 0xFF; /* width 65535 */
    huge[19] = 0xFF;
    huge[22] = 0xFF; /* height 65535 */
    huge[23] = 0xFF;
    EXPECT_EQ(sm_rw_bmp_read(write(huge)), nullptr);
    Bytes big_gif = gif(4, 2, 4, {0, 1, 2, 3, 3, 2, 1, 0});
    /* the image descriptor's width and height: 65535 x 65535 */
    ASSERT_EQ(big_gif[33], 0x2C);
    for (size_t at : {38u, 39u, 40u, 41u})
        big_gif[at] = 0xFF;
    EXPECT_EQ(sm_rw_gif_read(write(big_gif)), nullptr);
}

} // namespace

namespace {

/* XPM lines from texts, the way the readers hand them over. */
struct Lines {
    std::vector<std::string> texts;
    std::vector<char *> pointers;
    // The pointers lead into the strings of texts, so they hold until texts changes or the object
    // goes; each call builds them anew. A null pointer ends the list.
    char **get()
    {
        pointers.clear();
        for (std::string &t : texts)
            pointers.push_back(t.data());
        pointers.push_back(nullptr);
        return pointers.data();
    }
};

std::vector<int> rgb(const RW_PICTURE &p, int x, int y)
{
    const unsigned char *c = p.pixels + y * p.row_bytes + x * 3;
    return {c[0], c[1], c[2]};
}

// For pictures that sm_rw_xpm_decode filled in. Those built over local arrays further down must
// not come here, as their pixels and palette were not allocated.
void clear(RW_PICTURE *p)
{
    sm_rw_free(p->pixels);
    sm_rw_free(p->palette);
    *p = RW_PICTURE{};
}

TEST_F(RwPictures, XpmColoursAndKeys)
{
    unsigned char c[3];
    // Accepted texts split evenly into three channels of 1, 2 or 4 digits. Four digits in all do
    // not and give -2; a colour name gives -14.
    struct Case {
        const char *text;
        int rc;
        std::vector<int> rgb;
    } cases[] = {
        {"#fff", 0, {255, 255, 255}},
        {"#ffffffffffff", 0, {255, 255, 255}},
        {"#102030", 0, {16, 32, 48}},
        {"#8000", -2, {}},
        {"red", -14, {}},
        {"#0f0", 0, {0, 255, 0}},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(sm_rw_xpm_colour(k.text, c), k.rc) << k.text;
        if (k.rc == 0) {
            EXPECT_EQ(std::vector<int>(c, c + 3), k.rgb) << k.text;
        }
    }
    /* two characters per pixel and 300 colours decode */
    Lines l;
    l.texts.push_back("2 1 300 2");
    for (int i = 0; i < 300; ++i) {
        // The pair is unique for every i below 300: the first character runs through 50 values and
        // the second goes up after each round. So colour 1 is "Ba" and colour 50 is "Ab".
        char key[3] = {static_cast<char>('A' + i % 50), static_cast<char>('a' + i / 50), 0};
        char line[32];
        std::snprintf(line, sizeof line, "%s c #%02x%02x00", key, i % 256, i / 256);
        l.texts.push_back(line);
    }
    l.texts.push_back("BaAb"); /* colours 1 and 50 */
    RW_PICTURE p{};
    ASSERT_EQ(sm_rw_xpm_decode(l.get(), &p), 0);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.bits, 24);
    EXPECT_EQ(p.row_bytes, 6);
    EXPECT_EQ(rgb(p, 0, 0), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(rgb(p, 1, 0), (std::vector<int>{50, 0, 0}));
    clear(&p);
    // Keys of 3 characters are refused, and so is a row of 2 pixels where the header says 3. p was
    // cleared before, so the last check shows that a failed decode leaves no pixels to free.
    Lines three;
    three.texts = {"1 1 1 3", "abc c #ffffff", "abc"};
    EXPECT_EQ(sm_rw_xpm_decode(three.get(), &p), -14);
    Lines short_row;
    short_row.texts = {"3 1 1 1", "a c #ffffff", "aa"};
    EXPECT_EQ(sm_rw_xpm_decode(short_row.get(), &p), -14);
    EXPECT_EQ(p.pixels, nullptr);
}

/* A 24-bit picture written as BMP reads back the same; as PostScript it is
   grey hex data; as JPEG djpeg decodes it at its size. */
TEST_F(RwPictures, WrittenAsBmpPostScriptAndJpeg)
{
    unsigned char pixels[3 * 2 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 30, 60, 90, 255, 255, 255, 0, 0, 0};
    // The 9 is the bytes per row, 3 pixels of 3 bytes; width, height, number of palette colours
    // and bits follow.
    RW_PICTURE p{0, 9, 3, 2, 0, 24, nullptr, pixels};
    /* 24 bits: rows bottom up, padded to 4 bytes, blue green red */
    RW_BMP_WRITE request{file.c_str(), &p};
    ASSERT_EQ(sm_rw_bmp_write(&request), 0);
    std::ifstream bmp(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(bmp)), std::istreambuf_iterator<char>());
    // There is no colour table at 24 bits, so the rows start at 54, and the 9 bytes of each are
    // padded to 12. The top row is thus at 54 + 12 = 66.
    ASSERT_EQ(bytes.size(), 54u + 2 * 12);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24);
    EXPECT_EQ(bytes.substr(54, 3), std::string("\x5a\x3c\x1e", 3)) << "the last row first, blue first";
    EXPECT_EQ(bytes.substr(66, 3), std::string("\x00\x00\xff", 3));
    /* 8 bits with a colour table: the reader takes it back */
    unsigned char palette[4 * 4] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 9, 8, 7, 0};
    unsigned char indexes[3 * 2] = {0, 1, 2, 3, 3, 0};
    RW_PICTURE indexed{0, 3, 3, 2, 4, 8, palette, indexes};
    RW_BMP_WRITE again{file.c_str(), &indexed};
    ASSERT_EQ(sm_rw_bmp_write(&again), 0);
    RW_PICTURE back{};
    char **lines = sm_rw_bmp_read(file.c_str());
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(sm_rw_xpm_decode(lines, &back), 0);
    sm_rw_xpm_free(lines);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // In memory a palette entry is red, green, blue and one more byte, while the file has
            // blue first.
            const unsigned char *c = palette + indexes[y * 3 + x] * 4;
            EXPECT_EQ(rgb(back, x, y), (std::vector<int>{c[0], c[1], c[2]})) << x << "," << y;
        }
    clear(&back);

    std::string ps = file + ".ps";
    FILE *f = std::fopen(ps.c_str(), "w");
    ASSERT_EQ(sm_rw_ps_image(&p, f), 0);
    ASSERT_EQ(sm_rw_ps_image(nullptr, f), 0);
    std::fclose(f);
    std::ifstream in(ps);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(ps.c_str());
    // Each pixel becomes one grey byte, the mean of its channels: 255 / 3 = 85 = 0x55 for the pure
    // colours and (30 + 60 + 90) / 3 = 60 = 0x3c. The text holds the output of both calls, the
    // second with a null picture.
    EXPECT_EQ(text, "/rwpixmapbuf 3 string def\n3 2 8 [3 0 0 -2 0 0]\n{rwpixmapbuf  readstring} image\n"
                    "\n5555553cff00\ndummypic\n");

    // This part runs when djpeg is found on the path and is skipped without a failure otherwise.
    // The compare stops at format and size, since JPEG does not keep exact pixel values.
    if (std::system("command -v djpeg >/dev/null 2>&1") == 0) {
        std::string jpg = file + ".jpg";
        f = std::fopen(jpg.c_str(), "wb");
        ASSERT_EQ(sm_rw_jpeg_write(&p, f), 0);
        std::fclose(f);
        std::string pnm = file + ".pnm";
        ASSERT_EQ(std::system(("djpeg -pnm -outfile '" + pnm + "' '" + jpg + "'").c_str()), 0);
        std::ifstream img(pnm, std::ios::binary);
        std::string head;
        std::getline(img, head);
        std::string size;
        std::getline(img, size);
        EXPECT_EQ(head + " " + size, "P6 3 2");
        std::remove(jpg.c_str());
        std::remove(pnm.c_str());
    }
    RW_PICTURE empty{};
    EXPECT_EQ(sm_rw_jpeg_write(&empty, stdout), -1);
}

} // namespace
