/*
 * Named pictures as OLE picture objects: a bitmap file drawn at its own
 * size or at an asked one, the object read back through its properties and
 * its bitmap's pixels, and the failures' results and statuses.
 */
#include "comwin.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "com_fixture.h"
#include "korv/com.h"
#include "korv/integration/comstart.h"

namespace {
// Tests sm_com_load_picture end to end. The fixture writes a small one-colour bitmap file into the
// temp directory, and the tests turn it into a picture object and read that object back two ways:
// through its COM properties and through the GDI bitmap behind its handle. Failures are checked as
// a pair, the function's return value and then the status left in sm_com_result, so the status has
// to be read before the next COM call replaces it.
constexpr int32_t PARAM_NOT_FOUND = static_cast<int32_t>(0x80020004);
constexpr int PICTURE_TYPE_BITMAP = 1;
constexpr COLORREF FILL = RGB(200, 30, 60);

/* A 24-bit bitmap file of one colour. */
std::string bmp_file(int width, int height, COLORREF colour)
{
    // Bitmap rows are padded to a multiple of four bytes. Width 8 gives 27 & ~3 = 24 bytes, and
    // with 4 rows 96 bytes of pixels and a file of 150; width 5 would give 16 bytes for 15 of
    // colour.
    int row = (width * 3 + 3) & ~3;
    int pixels = row * height;
    std::string b(54 + pixels, '\0');
    auto put16 = [&](int at, int v) { b[at] = char(v & 0xFF), b[at + 1] = char((v >> 8) & 0xFF); };
    auto put32 = [&](int at, int v) { put16(at, v & 0xFFFF), put16(at + 2, (v >> 16) & 0xFFFF); };
    b[0] = 'B', b[1] = 'M';
    put32(2, static_cast<int>(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    put16(26, 1);
    put16(28, 24);
    put32(34, pixels);
    // Pixels are stored blue, green, red. Row order does not matter here because each pixel has
    // the same colour.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t at = 54 + y * row + x * 3;
            b[at] = char(GetBValue(colour)), b[at + 1] = char(GetGValue(colour)), b[at + 2] = char(GetRValue(colour));
        }
    return b;
}

class ComPicture : public ComTest {
  protected:
    void SetUp() override
    {
        ComTest::SetUp();
        ASSERT_EQ(sm_com_ole_start(), 0);
        sm_com_quiet_set(1);
        char dir[MAX_PATH];
        ASSERT_GT(GetTempPathA(MAX_PATH, dir), 0u);
        // The process id keeps test programs running side by side from overwriting each other's
        // file.
        path = std::string(dir) + "korv_picture_" + std::to_string(GetCurrentProcessId()) + ".bmp";
        std::string bytes = bmp_file(8, 4, FILL);
        FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    void TearDown() override
    {
        sm_com_ole_end();
        std::remove(path.c_str());
        ComTest::TearDown();
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; a null
    // property is reported and read as -1.
    static long number(int id, const char *name)
    {
        const char *t = sm_com_get_property(id, name);
        EXPECT_NE(t, nullptr) << name;
        return t ? std::strtol(t, nullptr, 10) : -1;
    }
    std::string path;
};

TEST_F(ComPicture, APictureFileBecomesAPictureObjectOfTheAskedSize)
{
    HDC screen = GetDC(nullptr);
    int dpi_x = GetDeviceCaps(screen, LOGPIXELSX), dpi_y = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    struct Case {
        int width, height;     /* asked */
        int pixels_x, pixels_y; /* made */
    } cases[] = {{0, 0, 8, 4}, {16, 2, 16, 2}, {0, 10, 8, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        int p = sm_com_load_picture(path.c_str(), c.width, c.height);
        ASSERT_GT(p, 0) << std::hex << sm_com_result();
        EXPECT_EQ(sm_com_result(), 0);
        EXPECT_EQ(number(p, "Type"), PICTURE_TYPE_BITMAP);
        /* Picture sizes are in hundredths of a millimetre. */
        EXPECT_NEAR(number(p, "Width"), MulDiv(c.pixels_x, 2540, dpi_x), 1);
        // At 96 dots per inch 4 pixels make 4 * 2540 / 96, rounded to 106. The tolerance of 1
        // allows for another rounding.
        EXPECT_NEAR(number(p, "Height"), MulDiv(c.pixels_y, 2540, dpi_y), 1);
        /* The object's bitmap holds the file's pixels. */
        auto bitmap = reinterpret_cast<HBITMAP>(static_cast<intptr_t>(number(p, "Handle")));
        BITMAP b{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof b, &b), static_cast<int>(sizeof b));
        EXPECT_EQ(b.bmWidth, c.pixels_x);
        EXPECT_EQ(b.bmHeight, c.pixels_y);
        HDC memory = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The far corner shows that a stretched picture is filled right to its edge.
        EXPECT_EQ(GetPixel(memory, c.pixels_x - 1, c.pixels_y - 1), FILL);
        // The picture's bitmap must leave the memory context before that context and the picture
        // go away.
        SelectObject(memory, old);
        DeleteDC(memory);
        EXPECT_EQ(sm_com_delete_id(p), 0);
        EXPECT_EQ(sm_com_get_property(p, "Type"), nullptr);
    }
}

TEST_F(ComPicture, FailuresGiveTheirResultAndStatus)
{
    EXPECT_EQ(sm_com_load_picture((path + ".missing").c_str(), 0, 0), COM_E_CREATE);
    EXPECT_EQ(sm_com_result(), PARAM_NOT_FOUND);
    EXPECT_EQ(sm_com_load_picture("", 0, 0), COM_E_CREATE);
    EXPECT_EQ(sm_com_result(), PARAM_NOT_FOUND);
    // TearDown ends COM once more after this call.
    sm_com_ole_end();
    EXPECT_EQ(sm_com_load_picture(path.c_str(), 0, 0), COM_E_NOT_AVAILABLE);
    EXPECT_EQ(sm_com_result(), -1);
}
} // namespace
