/* Pictures of reports written as JPEG files on one target and read on the
 * other: every target's encoder gives a baseline file of the picture's
 * size, and (where djpeg is at hand) its colours decode back. Reports
 * printed on Windows to a PostScript printer are read by Ghostscript. */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "rwpicture.h"
#include "xtarget.h"

namespace {

enum { WIDTH = 16, HEIGHT = 8 };

/* The left half red, the right half blue: whole 8 x 8 blocks, so that the
   lossy coding keeps each half's colour close. */
std::vector<unsigned char> halves()
{
    std::vector<unsigned char> rgb(WIDTH * HEIGHT * 3);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            unsigned char *p = rgb.data() + (y * WIDTH + x) * 3;
            p[0] = x < WIDTH / 2 ? 255 : 0;
            p[2] = x < WIDTH / 2 ? 0 : 255;
        }
    return rgb;
}

/* The width and height of a JPEG's frame header; -1 and -1 when the file
   is no JPEG or has none. */
std::pair<int, int> frame_size(const std::vector<unsigned char> &b)
{
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8 || b[b.size() - 2] != 0xFF || b[b.size() - 1] != 0xD9)
        return {-1, -1};
    size_t at = 2;
    while (at + 4 <= b.size() && b[at] == 0xFF) {
        unsigned marker = b[at + 1];
        size_t length = static_cast<size_t>(b[at + 2] << 8 | b[at + 3]);
        if (marker >= 0xC0 && marker <= 0xC2 && at + 9 <= b.size())
            return {b[at + 7] << 8 | b[at + 8], b[at + 5] << 8 | b[at + 6]};
        at += 2 + length;
    }
    return {-1, -1};
}

TEST(CrossTarget, JpegPicturesHaveThePicturesSizeOnEveryTarget)
{
    std::vector<unsigned char> rgb = halves();
    RW_PICTURE p{0, WIDTH * 3, WIDTH, HEIGHT, 0, 24, nullptr, rgb.data()};
    std::string mine = xtarget_write_dir("jpeg") + "/halves.jpg";
    FILE *f = std::fopen(mine.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(sm_rw_jpeg_write(&p, f), 0);
    ASSERT_EQ(std::fclose(f), 0);
    for (auto &[target, dir] : xtarget_read_dirs("jpeg")) {
        SCOPED_TRACE("written on " + target);
        EXPECT_EQ(frame_size(xtarget_bytes(dir + "/halves.jpg")), std::make_pair(int{WIDTH}, int{HEIGHT}));
#ifndef _WIN32
        if (std::system("command -v djpeg >/dev/null 2>&1") != 0)
            continue;
        std::string ppm = mine + "." + target + ".ppm";
        ASSERT_EQ(std::system(("djpeg -pnm -outfile '" + ppm + "' '" + dir + "/halves.jpg'").c_str()), 0);
        std::ifstream in(ppm, std::ios::binary);
        std::string magic;
        int w = 0, h = 0, most = 0;
        in >> magic >> w >> h >> most;
        in.get();
        ASSERT_EQ(magic, "P6");
        ASSERT_EQ(w, WIDTH);
        ASSERT_EQ(h, HEIGHT);
        std::vector<unsigned char> back(static_cast<size_t>(w * h * 3));
        in.read(reinterpret_cast<char *>(back.data()), static_cast<std::streamsize>(back.size()));
        std::remove(ppm.c_str());
        /* Colour is coded at half resolution and smoothed: the two
           columns either side of the edge between the halves blend. */
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) {
                if (x >= WIDTH / 2 - 2 && x < WIDTH / 2 + 2)
                    continue;
                for (int c = 0; c < 3; ++c) {
                    size_t i = static_cast<size_t>((y * WIDTH + x) * 3 + c);
                    EXPECT_NEAR(back[i], rgb[i], 48) << "pixel " << x << "," << y;
                }
            }
#endif
    }
}

#ifndef _WIN32
/* The standard output of a command. */
std::string command_output(const std::string &command)
{
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char piece[512];
        size_t n;
        while ((n = std::fread(piece, 1, sizeof piece, p)) > 0)
            out.append(piece, n);
        pclose(p);
    }
    return out;
}

/* What the Windows printer wrote (tests/mswin/rwprint_test.cpp): two pages
   whose texts Ghostscript finds. Linux writes none of these files. */
TEST(CrossTarget, ReportsPrintedOnWindowsAreReadByGhostscript)
{
    if (std::system("command -v gs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no Ghostscript";
    for (auto &[target, dir] : xtarget_read_dirs("winprint")) {
        SCOPED_TRACE("written on " + target);
        std::string file = dir + "/orders.ps";
        ASSERT_FALSE(xtarget_bytes(file).empty());
        std::string boxes = command_output("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox '" + file + "' 2>&1");
        size_t pages = 0;
        for (size_t at = boxes.find("%%BoundingBox"); at != std::string::npos; at = boxes.find("%%BoundingBox", at + 1))
            ++pages;
        EXPECT_EQ(pages, 2u) << boxes;
        std::string text =
            command_output("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile=- '" + file + "' 2>/dev/null");
        for (const char *want : {"Orders by customer", "Anders Berglund", "Chen Wei", "Grand total 200.50"})
            EXPECT_NE(text.find(want), std::string::npos) << want << " not in:\n" << text;
    }
}
#endif

} // namespace
