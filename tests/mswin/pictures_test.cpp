/*
 * pictures_test.cpp - the picture readers (GIF, BMP, JPEG), the picture
 * cache with its search order and reference counts, picture drawing and
 * the window-property atoms.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "mwcolours.h"
#include "gif_writer.h"
#include "jpeg_fixture.h"
#include "mswin_fixture.h"
#include "picdecode.h"
#include "mwpictures.h"

namespace {

class PicturesTest : public MswinTest {
  protected:
    void SetUp() override
    {
        MswinTest::SetUp();
        mw_pictures_reset();
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        dir_ = std::string(dir) + "korv-pic-" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(dir_.c_str(), nullptr);
    }
    void TearDown() override
    {
        mw_pictures_reset();
        for (const std::string &f : files_)
            DeleteFileA(f.c_str());
        RemoveDirectoryA(dir_.c_str());
        MswinTest::TearDown();
    }
    std::string write(const std::string &name, const std::string &bytes)
    {
        std::string path = dir_ + name;
        FILE *f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        files_.push_back(path);
        return path;
    }
    std::string dir_;
    std::vector<std::string> files_;
};

const BITMAPINFOHEADER &header(const std::vector<uint8_t> &packed)
{
    return *reinterpret_cast<const BITMAPINFOHEADER *>(packed.data());
}

/* The pixel value at (x, y) from the top of a 1, 4 or 8-bit packed bitmap. */
int pixel(const std::vector<uint8_t> &packed, int x, int y)
{
    const BITMAPINFOHEADER &h = header(packed);
    const int depth = h.biBitCount, stride = (h.biWidth * depth + 31) / 32 * 4;
    const uint8_t *rows = packed.data() + h.biSize + 4 * pic_dib_colors(packed.data());
    const uint8_t *row = rows + (h.biHeight - 1 - y) * stride;
    const int bit = x * depth;
    return (row[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
}

std::vector<uint8_t> decode(const std::string &file, bool *ok = nullptr)
{
    std::vector<uint8_t> packed;
    bool r = pic_gif_decode(reinterpret_cast<const uint8_t *>(file.data()), file.size(), packed);
    if (ok)
        *ok = r;
    return packed;
}

GifSpec pattern(int width, int height, int colours)
{
    GifSpec s;
    s.width = width;
    s.height = height;
    for (int i = 0; i < colours; ++i)
        s.colours.push_back(static_cast<uint32_t>(0x010203 * (i + 1)));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.pixels.push_back(static_cast<uint8_t>((x * 7 + y * 3 + (x * y) % 5) % colours));
    return s;
}

TEST_F(PicturesTest, AGifOfFourColoursBecomesAFourBitBitmapOfSixteenEntries)
{
    GifSpec s = pattern(7, 3, 4);
    s.colours = {0xFF0000, 0x00FF00, 0x0000FF, 0x102030};
    bool ok = false;
    std::vector<uint8_t> packed = decode(gif_file(s), &ok);
    ASSERT_TRUE(ok);
    const BITMAPINFOHEADER &h = header(packed);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 7);
    EXPECT_EQ(h.biHeight, 3) << "bottom-up";
    EXPECT_EQ(h.biBitCount, 4);
    EXPECT_EQ(h.biClrUsed, 16u);
    EXPECT_EQ(h.biClrImportant, 4u);
    const auto *table = reinterpret_cast<const RGBQUAD *>(packed.data() + 40);
    EXPECT_EQ(table[0].rgbRed, 0xFF);
    EXPECT_EQ(table[2].rgbBlue, 0xFF);
    EXPECT_EQ(table[3].rgbGreen, 0x20);
    EXPECT_EQ(table[3].rgbBlue, 0x30);
    EXPECT_EQ(table[5].rgbRed, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(pixel(packed, x, y), s.pixels[static_cast<size_t>(y * 7 + x)]) << x << "," << y;
    EXPECT_TRUE(pic_dib_check(packed.data(), packed.size()));
}

TEST_F(PicturesTest, TheColourCountChoosesOneFourOrEightBits)
{
    struct {
        int colours, bits, entries;
    } const rows[] = {{2, 1, 2}, {3, 4, 16}, {16, 4, 16}, {17, 8, 256}, {256, 8, 256}};
    for (const auto &r : rows) {
        GifSpec s = pattern(33, 5, r.colours);
        bool ok = false;
        std::vector<uint8_t> packed = decode(gif_file(s), &ok);
        ASSERT_TRUE(ok) << r.colours;
        EXPECT_EQ(header(packed).biBitCount, r.bits) << r.colours;
        EXPECT_EQ(header(packed).biClrUsed, static_cast<DWORD>(r.entries)) << r.colours;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 33; ++x)
                ASSERT_EQ(pixel(packed, x, y), s.pixels[static_cast<size_t>(y * 33 + x)]) << r.colours;
    }
}

TEST_F(PicturesTest, AnInterlacedGifComesOutInRowOrder)
{
    GifSpec s = pattern(5, 10, 16);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            s.pixels[static_cast<size_t>(y * 5 + x)] = static_cast<uint8_t>(y);
    s.interlaced = true;
    bool ok = false;
    std::vector<uint8_t> packed = decode(gif_file(s), &ok);
    ASSERT_TRUE(ok);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(pixel(packed, 2, y), y) << "row " << y;
}

TEST_F(PicturesTest, LongDataFillsTheCodeTableAndStartsAgain)
{
    /* Enough different pairs that the encoder's table fills (4096
       codes) and is cleared: codes widen to 12 bits on the way. */
    GifSpec s = pattern(300, 120, 256);
    uint32_t seed = 12345;
    for (uint8_t &p : s.pixels) {
        seed = seed * 1103515245u + 12345u;
        p = static_cast<uint8_t>((seed >> 16) % 200);
    }
    for (int x = 0; x < 300; ++x)
        s.pixels[static_cast<size_t>(x)] = 7; /* a run: codes of repeated strings */
    bool ok = false;
    std::vector<uint8_t> packed = decode(gif_file(s), &ok);
    ASSERT_TRUE(ok);
    int wrong = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 300; ++x)
            wrong += pixel(packed, x, y) != s.pixels[static_cast<size_t>(y * 300 + x)];
    EXPECT_EQ(wrong, 0);
}

TEST_F(PicturesTest, BadGifsAreRefused)
{
    GifSpec s = pattern(4, 4, 4);
    bool ok = true;
    for (int minimum : {1, 10}) {
        s.minimum = minimum;
        decode(gif_file(s), &ok);
        EXPECT_FALSE(ok) << "minimum code size " << minimum;
    }
    s.minimum = 9;
    decode(gif_file(s), &ok);
    EXPECT_TRUE(ok) << "9 is the largest taken";
    s.minimum = 0;

    std::string good = gif_file(s);
    std::string no_table = good;
    no_table[10] = 0;
    no_table.erase(13, 12);
    decode(no_table, &ok);
    EXPECT_FALSE(ok) << "no colour table";
    decode(good.substr(0, 12), &ok);
    EXPECT_FALSE(ok) << "a short header";
    std::string not_gif = good;
    not_gif[0] = 'J';
    decode(not_gif, &ok);
    EXPECT_FALSE(ok);
    std::string huge = good;
    const size_t image = good.find('\x2C', 13 + 12 + 8);
    ASSERT_NE(image, std::string::npos);
    huge[image + 5] = huge[image + 6] = huge[image + 7] = huge[image + 8] = '\xFF';
    decode(huge, &ok);
    EXPECT_FALSE(ok) << "65535 x 65535 from a few bytes";
    std::string bad_block = good;
    bad_block[13 + 12] = '\x55';
    decode(bad_block, &ok);
    EXPECT_FALSE(ok) << "a block that is neither extension nor image";

    GifSpec local = pattern(4, 4, 4);
    local.local_table = true;
    decode(gif_file(local), &ok);
    EXPECT_TRUE(ok) << "a local table serves as well";
}

TEST_F(PicturesTest, ABmpIsTakenWholeOrNotAtAll)
{
    std::string bmp = bmp_file(5, 3, {0x000000, 0xFFFFFF}, 1);
    std::vector<uint8_t> packed;
    auto bytes = [](const std::string &s) { return reinterpret_cast<const uint8_t *>(s.data()); };
    ASSERT_TRUE(pic_bmp_decode(bytes(bmp), bmp.size(), packed));
    EXPECT_EQ(packed.size(), bmp.size() - 14);
    EXPECT_EQ(header(packed).biWidth, 5);

    std::string longer = bmp;
    longer[2] = static_cast<char>(longer[2] + 40);
    EXPECT_FALSE(pic_bmp_decode(bytes(longer), longer.size(), packed)) << "a size the file does not hold";
    EXPECT_FALSE(pic_bmp_decode(bytes(bmp), 13, packed));
    std::string magic = bmp;
    magic[0] = 'X';
    EXPECT_FALSE(pic_bmp_decode(bytes(magic), magic.size(), packed));
    std::string wide = bmp;
    wide[14 + 4] = 100;
    EXPECT_FALSE(pic_bmp_decode(bytes(wide), wide.size(), packed)) << "rows beyond the block";
    std::string table = bmp;
    table[14 + 33] = 2;
    EXPECT_FALSE(pic_bmp_decode(bytes(table), table.size(), packed)) << "a colour table of 513 entries";
    std::string depth = bmp;
    depth[14 + 14] = 7;
    EXPECT_FALSE(pic_bmp_decode(bytes(depth), depth.size(), packed)) << "7 bits per pixel";
}

TEST_F(PicturesTest, TheColourCountOfAHeaderFollowsItsBits)
{
    BITMAPINFOHEADER h{};
    struct {
        int bits, used, want;
    } const rows[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {24, 0, 0}, {8, 5, 5}, {24, 3, 3}};
    for (const auto &r : rows) {
        h.biBitCount = static_cast<WORD>(r.bits);
        h.biClrUsed = static_cast<DWORD>(r.used);
        EXPECT_EQ(sm_mw_dib_colors(&h), r.want) << r.bits << "/" << r.used;
    }
}

TEST_F(PicturesTest, ANameIsLoadedOnceAndFreedByItsLastRelease)
{
    std::string path = write("logo.gif", gif_file(pattern(6, 4, 4)));
    MW_PIXMAP *a = sm_mw_pixmap_load(path.c_str(), 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->resource, 0);
    MW_PIXMAP *b = sm_mw_pixmap_load(path.c_str(), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(mw_pixmap_count(a), 2);
    MW_PIXMAP *mapped = sm_mw_pixmap_load(path.c_str(), 1);
    EXPECT_NE(mapped, a) << "mapped and plain are two pixmaps";
    int w = 0, h = 0;
    sm_mw_pixmap_size(a, &w, &h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    sm_mw_pixmap_release(a);
    EXPECT_EQ(mw_pixmap_count(a), 1);
    sm_mw_pixmap_release(a);
    EXPECT_EQ(mw_pixmap_count(a), -1) << "the entry went";
    EXPECT_EQ(mw_pixmap_count(mapped), 1);
    sm_mw_pixmap_release(mapped);
    EXPECT_EQ(sm_mw_pixmap_load((dir_ + "none.gif").c_str(), 0), nullptr);
    EXPECT_EQ(sm_mw_pixmap_load("", 0), nullptr);
}

TEST_F(PicturesTest, AMappedPictureTakesTheButtonColours)
{
    std::string path = write("face.bmp", bmp_file(2, 2, {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x123456}, 0));
    MW_PIXMAP *p = sm_mw_pixmap_load(path.c_str(), 1);
    ASSERT_NE(p, nullptr);
    auto *h = static_cast<BITMAPINFOHEADER *>(sm_mw_pixmap_lock(p));
    ASSERT_NE(h, nullptr);
    const auto *t = reinterpret_cast<const RGBQUAD *>(reinterpret_cast<BYTE *>(h) + h->biSize);
    const int indexes[] = {COLOR_BTNTEXT, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNHIGHLIGHT};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(RGB(t[i].rgbRed, t[i].rgbGreen, t[i].rgbBlue), GetSysColor(indexes[i])) << i;
    EXPECT_EQ(RGB(t[4].rgbRed, t[4].rgbGreen, t[4].rgbBlue), RGB(0x12, 0x34, 0x56)) << "other colours stay";
    sm_mw_pixmap_unlock(p);
    sm_mw_pixmap_release(p);
}

TEST_F(PicturesTest, ANameWithoutExtensionFindsTheGifWhenNothingElseHasIt)
{
    write("pic.gif", gif_file(pattern(3, 3, 2)));
    const std::string name = dir_ + "pic";
    MW_PIXMAP *p = sm_mw_pixmap_load(name.c_str(), 0);
    ASSERT_NE(p, nullptr);
    int w = 0;
    sm_mw_pixmap_size(p, &w, nullptr);
    EXPECT_EQ(w, 3);
    sm_mw_pixmap_release(p);

    write("pic.bmp", bmp_file(9, 1, {0}, 0));
    mw_pictures_reset();
    p = sm_mw_pixmap_load(name.c_str(), 0);
    ASSERT_NE(p, nullptr);
    sm_mw_pixmap_size(p, &w, nullptr);
    EXPECT_EQ(w, 9) << "the BMP reader's names are tried first";
    sm_mw_pixmap_release(p);
    EXPECT_STREQ(sm_mw_image_file_find(name.c_str(), "gif"), (name + ".gif").c_str());
    EXPECT_EQ(sm_mw_image_file_find(name.c_str(), "tif"), nullptr);
}

TEST_F(PicturesTest, AJpegIsReadThroughThePlatform)
{
    std::string path = write("two.jpg", std::string(reinterpret_cast<const char *>(TWO_JPG), TWO_JPG_LEN));
    const std::string name = dir_ + "two";
    EXPECT_EQ(sm_mw_pixmap_load(name.c_str(), 0), nullptr) << "no JPEG reader before start-up adds it";
    ASSERT_EQ(sm_mw_jpeg_lib_load(), 1);
    MW_PIXMAP *p = sm_mw_pixmap_load(name.c_str(), 0);
    ASSERT_NE(p, nullptr);
    auto *h = static_cast<BITMAPINFOHEADER *>(sm_mw_pixmap_lock(p));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->biWidth, 16);
    EXPECT_EQ(h->biHeight, 8);
    EXPECT_EQ(h->biBitCount, 24);
    EXPECT_TRUE(pic_dib_check(reinterpret_cast<const uint8_t *>(h), GlobalSize(p->handle)));
    const BYTE *row = reinterpret_cast<const BYTE *>(h + 1);
    EXPECT_GT(row[2], 200) << "red on the left";
    EXPECT_LT(row[0], 60);
    EXPECT_GT(row[15 * 3], 200) << "blue on the right";
    sm_mw_pixmap_unlock(p);
    sm_mw_pixmap_release(p);
    std::string not_jpeg = write("fake.jpg", "not a picture");
    EXPECT_EQ(mw_wic_jpeg_read(not_jpeg.c_str()), nullptr);
    EXPECT_EQ(mw_wic_jpeg_read(path.c_str()) != nullptr, true);
}

TEST_F(PicturesTest, ReadersAreAddedToTheFirstFreeSlotAndNoMore)
{
    for (int i = 0; i < 30; ++i)
        sm_mw_reader_add(mw_gif_read, "x");
    int used = 0;
    for (const auto &slot : mw_pictures().readers)
        used += slot.reader != nullptr;
    EXPECT_EQ(used, MW_READER_SLOTS);
    EXPECT_STREQ(mw_pictures().readers[0].extension, "bmp");
    EXPECT_STREQ(mw_pictures().readers[2].extension, "x");
}

TEST_F(PicturesTest, ATiledPictureIsCopiedAcrossTheArea)
{
    HDC screen = GetDC(nullptr);
    HDC target = CreateCompatibleDC(screen);
    HBITMAP area = CreateCompatibleBitmap(screen, 25, 25);
    HGDIOBJ old = SelectObject(target, area);
    RECT all{0, 0, 25, 25};
    FillRect(target, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HBITMAP tile = CreateCompatibleBitmap(screen, 10, 10);
    HDC t = CreateCompatibleDC(screen);
    HGDIOBJ old_tile = SelectObject(t, tile);
    RECT ten{0, 0, 10, 10};
    FillRect(t, &ten, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetPixel(t, 0, 0, RGB(255, 0, 0));
    SelectObject(t, old_tile);
    DeleteDC(t);

    sm_mw_picture_draw(tile, 0, 0, &all, target, 0);
    int marks = 0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x)
            marks += GetPixel(target, x, y) == RGB(255, 0, 0);
    EXPECT_EQ(marks, 9) << "one mark per copy";
    EXPECT_EQ(GetPixel(target, 24, 24), RGB(255, 255, 255)) << "the area is covered";

    FillRect(target, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    sm_mw_picture_draw(tile, 0, 0, &all, target, 1);
    EXPECT_EQ(GetPixel(target, 7, 7), RGB(255, 0, 0)) << "centred: one copy at (25 - 10) / 2";
    EXPECT_EQ(GetPixel(target, 0, 0), RGB(0, 0, 0));

    SelectObject(target, old);
    DeleteObject(area);
    DeleteObject(tile);
    DeleteDC(target);
    ReleaseDC(nullptr, screen);
}

TEST_F(PicturesTest, APictureBecomesABitmapOfTheSizeAsked)
{
    std::string path = write("b.bmp", bmp_file(4, 2, {0xFF0000}, 0));
    HBITMAP natural = sm_mw_name_bitmap(path.c_str());
    ASSERT_NE(natural, nullptr);
    BITMAP b{};
    GetObjectA(natural, sizeof b, &b);
    EXPECT_EQ(b.bmWidth, 4);
    EXPECT_EQ(b.bmHeight, 2);
    HBITMAP sized = sm_mw_pixmap_bitmap(12, 0, path.c_str());
    GetObjectA(sized, sizeof b, &b);
    EXPECT_EQ(b.bmWidth, 12);
    EXPECT_EQ(b.bmHeight, 2);
    EXPECT_EQ(mw_pictures().cache, nullptr) << "the picture's reference went with the bitmap made";
    EXPECT_EQ(sm_mw_name_bitmap((dir_ + "missing").c_str()), nullptr);
    DeleteObject(natural);
    DeleteObject(sized);
}

TEST_F(PicturesTest, WindowPropertiesAreKeptUnderTheLayersAtoms)
{
    HWND w = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    int value = 5;
    EXPECT_FALSE(sm_mw_prop_set(w, 0, &value)) << "no atoms yet";
    ASSERT_EQ(sm_mw_prop_atoms_add(), 0);
    EXPECT_TRUE(sm_mw_prop_set(w, 0, &value));
    EXPECT_EQ(sm_mw_prop_get(w, 0), &value);
    EXPECT_EQ(GetPropA(w, "extoff"), &value) << "the atom is the name's";
    EXPECT_EQ(sm_mw_prop_get(w, 1), nullptr);
    EXPECT_EQ(sm_mw_prop_remove(w, 0), &value);
    EXPECT_EQ(sm_mw_prop_get(w, 0), nullptr);
    EXPECT_FALSE(sm_mw_prop_set(w, 3, &value));
    sm_mw_prop_atoms_delete();
    EXPECT_EQ(mw_state().atoms[0], 0);
    DestroyWindow(w);
}

} // namespace
