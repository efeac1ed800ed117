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
    const char *write(const Bytes &b)
    {
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(b.data()),
                                                    static_cast<std::streamsize>(b.size()));
        return file.c_str();
    }
    static std::vector<std::string> take(char **lines)
    {
        std::vector<std::string> v;
        for (char **l = lines; l && *l; ++l)
            v.push_back(*l);
        sm_rw_xpm_free(lines);
        return v;
    }
    std::string file = "/tmp/rwpic_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

/* LZW data of minimum code size 2 that a decoder reads as literals: a
 * clear code before every second pixel keeps the codes 3 bits wide. */
Bytes lzw_literals(const std::vector<int> &pixels)
{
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
    EXPECT_EQ(xpm[17], "!\"#");
    EXPECT_EQ(xpm[18], "%&'");
    /* a table of only 8 entries before the data is refused */
    EXPECT_EQ(sm_rw_bmp_read(write(bmp(86, false))), nullptr);
    Bytes good = bmp(118);
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(sm_rw_bmp_read(write(Bytes(good.begin(), good.begin() + static_cast<long>(n)))), nullptr) << n;
    Bytes compressed = good;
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
