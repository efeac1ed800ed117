/* The report writer's GUI services over a recording window system:
   resolution and text extent in twips, bitmap pictures read at every
   depth as grey PostScript data, written to streams and BMP files, read
   back and unpacked. */
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "korv/foundation/osfile.h"
#include "rw_fixture.h"
#include "rwalloc.h"
#include "rwdib.h"
#include "rwgui.h"

namespace {

/* Bitmaps the recording window system holds, by handle. */
struct FakeWindowSystem {
    std::map<std::string, std::vector<unsigned char>> files; /* pictures by name */
    std::vector<std::vector<unsigned char>> bitmaps;
    std::vector<int> released;
    std::vector<std::string> measured;
};
FakeWindowSystem &ws()
{
    static FakeWindowSystem w;
    return w;
}

void *handle_of(size_t i) { return reinterpret_cast<void *>(i + 1); }
size_t index_of(void *h) { return reinterpret_cast<size_t>(h) - 1; }

void install_fake()
{
    RwGuiPlatform &g = sm_rw_gui_platform();
    g.log_pixels = [](bool vertical) { return vertical ? 120 : 96; };
    g.text_extent = [](int font, const char *text, int length, int *cx, int *cy, int *unsized) {
        ws().measured.push_back(std::string(text, static_cast<size_t>(length)));
        if (font == 0)
            return 1;
        *cx = 8 * length;
        *cy = 20;
        *unsized = font == 2;
        return 0;
    };
    g.pixmap_load = [](const char *name) -> void * {
        auto it = ws().files.find(name);
        if (it == ws().files.end())
            return nullptr;
        ws().bitmaps.push_back(it->second);
        return handle_of(ws().bitmaps.size() - 1);
    };
    g.pixmap_bits = [](void *h) {
        const std::vector<unsigned char> &b = ws().bitmaps[index_of(h)];
        return RW_DIB{b.data(), b.size()};
    };
    g.pixmap_from_bits = [](const unsigned char *bytes, size_t size) -> void * {
        ws().bitmaps.emplace_back(bytes, bytes + size);
        return handle_of(ws().bitmaps.size() - 1);
    };
    g.pixmap_release = [](void *h) { ws().released.push_back(static_cast<int>(index_of(h))); };
}

void le(std::vector<unsigned char> &b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

/* A packed bitmap: header, table (blue, green, red, 0), masks, rows as
   given (already padded, in stored order). */
std::vector<unsigned char> dib(int32_t width, int32_t height, int bits, std::vector<uint32_t> table,
                               std::vector<unsigned char> rows, int compression = 0, std::vector<uint32_t> masks = {})
{
    std::vector<unsigned char> b;
    le(b, 40, 4);
    le(b, static_cast<uint32_t>(width), 4);
    le(b, static_cast<uint32_t>(height), 4);
    le(b, 1, 2);
    le(b, static_cast<uint32_t>(bits), 2);
    le(b, static_cast<uint32_t>(compression), 4);
    le(b, static_cast<uint32_t>(rows.size()), 4);
    le(b, 0, 4);
    le(b, 0, 4);
    le(b, static_cast<uint32_t>(table.size()), 4);
    le(b, 0, 4);
    for (uint32_t bgr : table)
        le(b, bgr, 4);
    for (uint32_t m : masks)
        le(b, m, 4);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

class RwGuiServices : public RwTest {
  protected:
    void SetUp() override
    {
        RwTest::SetUp();
        ws() = FakeWindowSystem{};
        install_fake();
    }
    void TearDown() override
    {
        sm_rw_gui_platform() = RwGuiPlatform{};
        for (RW_ITEM_PICTURE &i : items) {
            if (i.picture && !(i.picture->kind & 1)) {
                sm_rw_free(i.picture->palette);
                sm_rw_free(i.picture->pixels);
            }
            sm_rw_free(i.picture);
        }
        RwTest::TearDown();
    }
    /* A picture the window system loads by name. */
    RW_ITEM_PICTURE &load(const std::string &name, std::vector<unsigned char> bitmap)
    {
        ws().files[name] = std::move(bitmap);
        items.push_back(RW_ITEM_PICTURE{const_cast<char *>(names.emplace_back(name).c_str()), nullptr, nullptr});
        EXPECT_EQ(sm_rw_gui_services(RW_GUI_PICTURE_LOAD, 0, &items.back()), 0);
        return items.back();
    }
    std::string grey(RW_PICTURE *p)
    {
        /* A file of its own per process: shards of this program run side by side. */
        const std::string path = ::testing::TempDir() + "rw_grey_" + std::to_string(os_process_id()) + ".txt";
        FILE *out = std::fopen(path.c_str(), "wb");
        EXPECT_NE(out, nullptr);
        if (!out)
            return "";
        RW_GUI_GREY g{out, p};
        EXPECT_EQ(sm_rw_gui_services(RW_GUI_PICTURE_GREY, 0, &g), 1);
        std::fclose(out);
        std::ifstream in(path, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        std::remove(path.c_str());
        return s;
    }
    std::deque<RW_ITEM_PICTURE> items;
    std::deque<std::string> names;
};

TEST_F(RwGuiServices, ResolutionAndTextExtentInTwips)
{
    double x = 0, y = 0;
    EXPECT_EQ(sm_rw_gui_services(RW_GUI_RES_X, 0, &x), 0);
    EXPECT_EQ(sm_rw_gui_services(RW_GUI_RES_Y, 0, &y), 0);
    EXPECT_DOUBLE_EQ(x, 96 / 1440.0);
    EXPECT_DOUBLE_EQ(y, 120 / 1440.0);
    /* 12 characters of 8 pixels at 96 pixels an inch: an inch */
    RW_TEXT_EXTENT e{"Hello, world", 12, 0, 0};
    EXPECT_EQ(sm_rw_gui_services(RW_GUI_TEXT_EXTENT, 1, &e), 0);
    EXPECT_EQ(e.width, 1440);
    EXPECT_EQ(e.height, 240);
    /* a font without a size: the height to 8/10 */
    EXPECT_EQ(sm_rw_gui_services(RW_GUI_TEXT_EXTENT, 2, &e), 0);
    EXPECT_EQ(e.height, 192);
    /* no font: the caller's default stays */
    RW_TEXT_EXTENT none{"abc", 3, 432, 0};
    EXPECT_EQ(sm_rw_gui_services(RW_GUI_TEXT_EXTENT, 0, &none), 0);
    EXPECT_EQ(none.width, 432);
    EXPECT_EQ(ws().measured, (std::vector<std::string>{"Hello, world", "Hello, world", "abc"}));
    for (int op : {0, 11, 12, 14, 18})
        EXPECT_EQ(sm_rw_gui_services(op, 0, nullptr), 0) << op;
}

TEST_F(RwGuiServices, GreyOfEveryDepth)
{
    struct Case {
        const char *what;
        std::vector<unsigned char> bitmap;
        const char *grey;
    } cases[] = {
        {"1-bit palette, white and red", dib(2, 1, 1, {0xFFFFFF, 0xFF0000}, {0x40, 0, 0, 0}), "\nff4c"},
        {"4-bit palette", dib(2, 1, 4, {0, 0x00FF00}, {0x10, 0, 0, 0}), "\n9600"},
        {"8-bit palette", dib(1, 1, 8, {0, 0, 0x0000FF}, {2, 0, 0, 0}), "\n1c"},
        {"24-bit red", dib(1, 1, 24, {}, {0, 0, 255, 0}), "\n4c"},
        {"24-bit white", dib(1, 1, 24, {}, {255, 255, 255, 0}), "\nff"},
        {"16-bit 5-5-5 white", dib(1, 1, 16, {}, {0xFF, 0x7F, 0, 0}), "\nf8"},
        {"32-bit blue, green, red", dib(1, 1, 32, {}, {0, 0, 255, 0}), "\n4c"},
        {"32-bit masks", dib(1, 1, 32, {}, {0, 0, 0, 0xFF}, 3, {0xFF000000, 0xFF0000, 0xFF00}), "\n4c"},
        {"16-bit 5-6-5 masks, green", dib(1, 1, 16, {}, {0xE0, 0x07, 0, 0}, 3, {0xF800, 0x7E0, 0x1F}), "\n94"},
        /* rows bottom up: the top row is the second one stored */
        {"bottom-up rows", dib(1, 2, 24, {}, {0, 0, 0, 0, 255, 255, 255, 0}), "\nff00"},
        {"top-down rows", dib(1, -2, 24, {}, {0, 0, 0, 0, 255, 255, 255, 0}), "\n00ff"},
        {"run-length rows read as zeros", dib(2, 1, 8, {0xFFFFFF}, {0, 0, 0, 0}, 1), "\n0000"},
    };
    for (const Case &c : cases) {
        RW_ITEM_PICTURE &item = load(c.what, c.bitmap);
        ASSERT_NE(item.picture, nullptr) << c.what;
        EXPECT_EQ(grey(item.picture), c.grey) << c.what;
    }
    /* a new line before every 32nd value, counted over the picture */
    std::vector<unsigned char> rows(40 * 4, 255);
    std::string g = grey(load("wide", dib(40, 1, 32, {}, rows)).picture);
    EXPECT_EQ(g, "\n" + std::string(64, 'f') + "\n" + std::string(16, 'f'));
    /* without a bitmap the answer is still 1, and nothing is written */
    RW_PICTURE empty{};
    EXPECT_EQ(grey(&empty), "");
}

TEST_F(RwGuiServices, DescriptionOfALoadedBitmap)
{
    /* a 1-bit picture 10 wide: 2 bytes a row unpadded, 4 in the bitmap */
    RW_ITEM_PICTURE &item = load("ten", dib(10, 3, 1, {0, 0xFFFFFF}, std::vector<unsigned char>(12, 0)));
    RW_PICTURE &p = *item.picture;
    EXPECT_EQ(p.row_bytes, 2);
    EXPECT_EQ(p.width, 10);
    EXPECT_EQ(p.height, 3);
    EXPECT_EQ(p.colours, 2);
    EXPECT_EQ(p.bits, 1);
    EXPECT_EQ(p.kind, 1);
    /* a palette bitmap that counts no colours has all of its depth */
    RW_ITEM_PICTURE &all = load("all", dib(1, 1, 4, {}, {0, 0, 0, 0}));
    EXPECT_EQ(all.picture->colours, 16);
    /* a name the window system does not know leaves no bitmap */
    items.push_back(RW_ITEM_PICTURE{const_cast<char *>("missing"), nullptr, nullptr});
    EXPECT_EQ(sm_rw_gui_services(RW_GUI_PICTURE_LOAD, 0, &items.back()), 0);
    ASSERT_NE(items.back().picture, nullptr);
    EXPECT_EQ(items.back().picture->pixels, nullptr);
    RW_GUI_FILE_PICTURE f{"x.bmp", &items.back()};
    EXPECT_EQ(sm_rw_gui_services(RW_GUI_PICTURE_BMP, 0, &f), 1);
}

TEST_F(RwGuiServices, StreamWriteReadAndUnpackKeepThePixels)
{
    /* 2x2, 8 bits, three colours: rows stored bottom up, padded to 4 */
    std::vector<unsigned char> bitmap =
        dib(2, 2, 8, {0x0000FF, 0x00FF00, 0xFF0000}, {2, 2, 0, 0, /* bottom */ 0, 1, 0, 0 /* top */});
    RW_ITEM_PICTURE &item = load("three", bitmap);
    FILE *stream = std::tmpfile();
    RW_GUI_STREAM_PICTURE s{stream, &item};
    EXPECT_EQ(sm_rw_gui_services(RW_GUI_PICTURE_WRITE, 0, &s), 0);
    long written = std::ftell(stream);
    /* colours as red, green, blue, 0, then the rows top first, unpadded */
    EXPECT_EQ(written, 3 * 4 + 2 * 2);
    std::rewind(stream);
    std::vector<unsigned char> bytes(static_cast<size_t>(written));
    ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), stream), bytes.size());
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 1, 2, 2}));
    /* read back into a new bitmap of the window system */
    std::rewind(stream);
    items.push_back(RW_ITEM_PICTURE{const_cast<char *>("copy"), nullptr, nullptr});
    RW_ITEM_PICTURE &copy = items.back();
    copy.picture = static_cast<RW_PICTURE *>(sm_rw_alloc(sizeof(RW_PICTURE)));
    *copy.picture = RW_PICTURE{0, 2, 2, 2, 3, 8, nullptr, nullptr};
    RW_GUI_STREAM_PICTURE r{stream, &copy};
    EXPECT_EQ(sm_rw_gui_services(RW_GUI_PICTURE_READ, 0, &r), 0);
    std::fclose(stream);
    EXPECT_EQ(copy.picture->kind, 3);
    EXPECT_EQ(grey(copy.picture), grey(item.picture));
    /* unpacked: plain table and rows, the bitmap given back */
    size_t handle = index_of(copy.picture->pixels);
    EXPECT_EQ(sm_rw_gui_services(RW_GUI_PICTURE_UNPACK, 0, copy.picture), 0);
    EXPECT_EQ(copy.picture->kind, 0);
    EXPECT_EQ(ws().released, std::vector<int>{static_cast<int>(handle)});
    EXPECT_EQ(std::vector<unsigned char>(copy.picture->pixels, copy.picture->pixels + 4),
              (std::vector<unsigned char>{0, 1, 2, 2}));
    EXPECT_EQ(std::vector<unsigned char>(copy.picture->palette, copy.picture->palette + 12),
              (std::vector<unsigned char>{0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0}));
    /* a stream that ends early reads nothing */
    FILE *short_stream = std::tmpfile();
    std::fputs("abc", short_stream);
    std::rewind(short_stream);
    items.push_back(RW_ITEM_PICTURE{const_cast<char *>("short"), nullptr, nullptr});
    items.back().picture = static_cast<RW_PICTURE *>(sm_rw_alloc(sizeof(RW_PICTURE)));
    *items.back().picture = RW_PICTURE{0, 2, 2, 2, 3, 8, nullptr, nullptr};
    RW_GUI_STREAM_PICTURE bad{short_stream, &items.back()};
    EXPECT_EQ(sm_rw_gui_services(RW_GUI_PICTURE_READ, 0, &bad), 1);
    std::fclose(short_stream);
}

TEST_F(RwGuiServices, BmpFileOfABitmap)
{
    std::vector<unsigned char> bitmap = dib(2, 1, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0});
    RW_ITEM_PICTURE &item = load("pic", bitmap);
    char templ[] = "/tmp/rwbmpXXXXXX";
    int fd = mkstemp(templ);
    ASSERT_GE(fd, 0);
    close(fd);
    RW_GUI_FILE_PICTURE f{templ, &item};
    EXPECT_EQ(sm_rw_gui_services(RW_GUI_PICTURE_BMP, 0, &f), 0);
    std::ifstream in(templ, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(templ);
    ASSERT_EQ(bytes.size(), 14 + bitmap.size());
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    EXPECT_EQ(u32(2), bytes.size());
    EXPECT_EQ(u32(6), 0u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(bytes.substr(14), std::string(bitmap.begin(), bitmap.end()));
    /* a file that cannot be made is a failure */
    RW_GUI_FILE_PICTURE nowhere{"/nonexistent-dir/x.bmp", &item};
    EXPECT_EQ(sm_rw_gui_services(RW_GUI_PICTURE_BMP, 0, &nowhere), 1);
}

} // namespace
