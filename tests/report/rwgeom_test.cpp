/*
 * Checks the path from paper and margin texts to twips, and the rectangle and edges computed for a
 * box item. Parsing leaves lengths in thousandths of their unit, with the units packed beside
 * them; a second step turns them into twips, given the size of a character cell. The tests start
 * from a geometry that has been marked unset, so that a value the parser did not touch still shows
 * as -1.
 */
#include "rw_fixture.h"
#include "rwgeom.h"

namespace {

class RwGeometry : public RwTest {};

RW_GEOMETRY unset()
{
    RW_GEOMETRY g{};
    sm_rw_geometry_unset(&g);
    return g;
}

TEST_F(RwGeometry, PaperTextsToTwips)
{
    struct Case {
        const char *paper;
        int orientation;
        int32_t width, height; /* thousandths before, twips after */
        int unit;
        int32_t tw, th;
    } cases[] = {
        {"8.5x11 in", 0, 8500, 11000, 2, 12240, 15840},
        {"210x297MM", 0, 210000, 297000, 3, 11906, 16838},
        {"80x66 c", 0, 80000, 66000, 1, 11520, 15840},
        {"80x66 c", 1, 80000, 66000, 1, 19200, 9504},
        {"8.5 x 11in (Letter)", 0, 8500, 11000, 2, 12240, 15840},
        {"80X66", 0, 80000, 66000, 1, 11520, 15840},
    };
    for (const Case &c : cases) {
        RW_GEOMETRY g = unset();
        ASSERT_EQ(sm_rw_geometry_parse(&g, c.orientation, c.paper, nullptr, nullptr, nullptr, nullptr), 0) << c.paper;
        EXPECT_EQ(g.width, c.width) << c.paper;
        EXPECT_EQ(g.height, c.height) << c.paper;
        EXPECT_EQ(g.units & 0xF, c.unit | c.unit << 2) << c.paper;
        sm_rw_geometry_to_twips(&g, 144, 240);
        EXPECT_EQ(g.width, c.tw) << c.paper;
        EXPECT_EQ(g.height, c.th) << c.paper;
        // Once the lengths are twips the units are cleared, as they no longer describe them.
        EXPECT_EQ(g.units, 0);
        EXPECT_EQ(g.orientation, c.orientation);
    }
}

TEST_F(RwGeometry, BadPaperTextsChangeNothing)
{
    for (const char *paper : {"10 x", "x11in", "10x11 cm", "abc"}) {
        RW_GEOMETRY g = unset();
        EXPECT_EQ(sm_rw_geometry_parse(&g, 0, paper, nullptr, nullptr, nullptr, nullptr), 1) << paper;
        EXPECT_EQ(g.width, -1);
        EXPECT_EQ(g.height, -1);
        EXPECT_EQ(g.units, 0);
    }
}

TEST_F(RwGeometry, MarginsAndLengths)
{
    RW_GEOMETRY g = unset();
    // A bad margin is treated more mildly than a bad paper text: the call still answers 0 and just
    // that margin stays unset. The plain "2" counts cells, 2 * 144 = 288, and 12 mm is 680.3
    // twips, kept as 680.
    EXPECT_EQ(sm_rw_geometry_parse(&g, -1, nullptr, "2", "12mm", "0.5in", "2 cm"), 0);
    sm_rw_geometry_to_twips(&g, 144, 240);
    EXPECT_EQ(g.left, 288);
    EXPECT_EQ(g.right, 680);
    EXPECT_EQ(g.top, 720);
    EXPECT_EQ(g.bottom, -1); /* "cm" is no unit */
    EXPECT_EQ(sm_rw_length_to_twips("1.5in", 144), 2160);
    EXPECT_EQ(sm_rw_length_to_twips("2", 240), 480);
    EXPECT_EQ(sm_rw_length_to_twips("in", 240), 0);
    // The mark for an unset length passes through the conversion unchanged and is not scaled.
    EXPECT_EQ(sm_rw_to_twips(-1, 2, 144), -1);
    EXPECT_EQ(sm_rw_to_twips(0, 3, 144), 0);
    /* large lengths do not overflow on the way */
    EXPECT_EQ(sm_rw_to_twips(2000000, 2, 144), 2880000);
    // A million millimetres: 1000000 / 25.4 * 1440 is 56692913.4. The product before the division
    // is far beyond 32 bits.
    EXPECT_EQ(sm_rw_to_twips(1000000000, 3, 144), 56692913);
    struct Unit {
        const char *text;
        int unit;
    } units[] = {{nullptr, 1}, {"  ", 1}, {"in", 2}, {" MMx", 3}, {"c", 1}, {"C", 1}, {"cc", -1}, {"pt", -1}};
    for (const Unit &u : units)
        EXPECT_EQ(sm_rw_unit_parse(u.text), u.unit) << (u.text ? u.text : "null");
}

TEST_F(RwGeometry, ItemRectangleAndBoxEdges)
{
    RW_ITEM_BOX box{RW_BOX_TOP_RIGHT, 0};
    RW_ITEM item{};
    item.cell_width = 144;
    item.cell_height = 240;
    item.x = 250;
    item.y = 350;
    item.w = 300;
    item.h = 100;
    item.payload = &box;
    // Positions and sizes are in hundredths of a cell: x is 250 * 144 / 100 = 360 and the width
    // 300 * 144 / 100 = 432. The y of 350 comes to 840 twips, three rows of 240 and 120 over, and
    // offset holds that remainder.
    RW_RECT r = sm_rw_item_rect(&item);
    EXPECT_EQ(r.x, 360);
    EXPECT_EQ(r.offset, 120);
    EXPECT_EQ(r.width, 432);
    EXPECT_EQ(r.height, 240);
    struct Edge {
        int32_t x, y, length;
        int horizontal;
        // Needed to compare the vectors of edges as a whole, so the order in which edges are
        // reported counts too.
        bool operator==(const Edge &) const = default;
    };
    struct Case {
        int kind;
        std::vector<Edge> edges;
    } cases[] = {
        {3, {{360, 1120 + 240, 432, 1}}},
        {4, {{360, 1120, 240, 0}}},
        {10, {{360, 1120, 240, 0}}},
        {5, {}},
        {6, {{360, 1120, 432, 1}, {792, 1120, 240, 0}}},
        {7, {{360, 1120, 432, 1}, {360, 1120, 240, 0}}},
        {8, {{360, 1360, 432, 1}, {792, 1120, 240, 0}}},
        {9, {{360, 1120, 240, 0}, {360, 1360, 432, 1}}},
    };
    // The row starts at 1000, so the top edge lies at 1000 + 120 = 1120, the bottom at 1120 + 240
    // = 1360 and the right side at 360 + 432 = 792. The item points at box, so changing the kind
    // there is enough for each case.
    for (const Case &c : cases) {
        box.box_kind = c.kind;
        std::vector<Edge> seen;
        sm_rw_box_edges(&item, 1000, [](void *data, int32_t x, int32_t y, int32_t length, int horizontal) {
            static_cast<std::vector<Edge> *>(data)->push_back({x, y, length, horizontal});
            return 0;
        }, &seen);
        EXPECT_EQ(seen, c.edges) << "kind " << c.kind;
    }
}

} // namespace
