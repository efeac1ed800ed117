/*
 * Builds colour-map images byte by byte in memory and checks what the loader makes of them. The
 * small builders nest: counted strings and rows form payloads, MapImage wraps these in records,
 * and full_map joins four records into the good image that several tests load or damage. The
 * loaded tables are global state, so a later load replaces them, a failed one leaves them empty,
 * and the fixture frees them after each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "colmap.h"
#include "korv/foundation/devfonts.h"

namespace {
using Bytes = std::vector<uint8_t>;

/* Builds a colour-map image record by record. */
struct MapImage {
    // The 12-byte file header. DamagedFilesLoadNothing relies on this layout: it changes byte 8 to
    // get a wrong kind and inserts a record at offset 12, directly behind the header.
    Bytes data{'V', 'O', 0, 12, 0, 0, 0x01, 0x00, 15, 0, 0, 0};

    // Returns the image itself so that calls can be chained. The count is written as given and not
    // compared with the payload, which lets tests build records that contradict themselves.
    MapImage &record(int type, int count, const Bytes &payload)
    {
        // The length includes the 6-byte record header and is stored high byte first: a payload of
        // 3 bytes gives 0, 9. It has 16 bits, so a payload must stay below 65530 bytes.
        size_t len = payload.size() + 6;
        data.insert(data.end(), {static_cast<uint8_t>(type), 0, static_cast<uint8_t>(len >> 8),
                                 static_cast<uint8_t>(len), static_cast<uint8_t>(count >> 8),
                                 static_cast<uint8_t>(count)});
        data.insert(data.end(), payload.begin(), payload.end());
        return *this;
    }
    Bytes done() const
    {
        Bytes out = data;
        // The closing record has type 0xFF, no payload and so length 6. It goes on a copy, and the
        // image can take more records afterwards.
        out.insert(out.end(), {0xFF, 0, 0, 6, 0, 0});
        return out;
    }
};

void put(Bytes &b, const std::string &s, bool nul = true)
{
    b.insert(b.end(), s.begin(), s.end());
    if (nul)
        b.push_back(0);
}

// Builds one row of record type 10. A null alias leaves the second string out entirely, which is
// not the same as an empty alias, whose NUL would still be there.
Bytes name_row(uint16_t attr, const std::string &name, const std::string *alias)
{
    Bytes body;
    put(body, name);
    if (alias)
        put(body, *alias);
    // The length counts itself and the two attribute bytes besides the strings: "blue" has 5 + 3 =
    // 8, "red" with "crimson" has 4 + 8 + 3 = 15.
    Bytes row{static_cast<uint8_t>(body.size() + 3), static_cast<uint8_t>(attr >> 8), static_cast<uint8_t>(attr)};
    row.insert(row.end(), body.begin(), body.end());
    return row;
}

// One length byte and no NUL, so the text can have at most 255 characters.
Bytes counted(const std::string &s)
{
    Bytes b{static_cast<uint8_t>(s.size())};
    put(b, s, false);
    return b;
}

Bytes device(const std::string &name, const std::vector<std::pair<std::string, uint16_t>> &fonts)
{
    Bytes b = counted(name);
    // A 0 ends this list and is not part of it; the loader keeps {7, 9}.
    b.insert(b.end(), {7, 9, 0});           /* byte list */
    Bytes t1 = counted("first"), t2 = counted("");
    b.insert(b.end(), t1.begin(), t1.end());
    b.insert(b.end(), t2.begin(), t2.end());
    b.insert(b.end(), {10, 3});              /* default size, second byte */
    // The number of fonts takes two bytes, high byte first.
    b.insert(b.end(), {static_cast<uint8_t>(fonts.size() >> 8), static_cast<uint8_t>(fonts.size())});
    for (const auto &[font, style] : fonts) {
        // The style comes first in two bytes, then the sizes 8 and 12. This list ends with 255,
        // unlike the one above, which ends with 0.
        b.insert(b.end(), {static_cast<uint8_t>(style >> 8), static_cast<uint8_t>(style), 8, 12, 255});
        Bytes fn = counted(font), face = counted(font + "-face");
        b.insert(b.end(), fn.begin(), fn.end());
        b.insert(b.end(), face.begin(), face.end());
    }
    return b;
}

Bytes full_map()
{
    std::string alias = "crimson";
    Bytes names, classes, styles;
    for (Bytes r : {name_row(1, "blue", nullptr), name_row(4, "red", &alias), name_row(7, "white", nullptr)})
        names.insert(names.end(), r.begin(), r.end());
    // Length 5, number 2, one more byte, then attribute 4 in two bytes. A name needs at least two
    // bytes more, one character and its NUL, hence the 7 in the rows below.
    classes.insert(classes.end(), {5, 2, 1, 0, 4});           /* no name */
    classes.insert(classes.end(), {7, 6, 0, 0, 7, 'w', 0});
    classes.insert(classes.end(), {7, 9, 0, 0, 1, 'b', 0});
    // Here the length takes two bytes: 2 for itself, 1 for the number and 7 for "single" with its
    // NUL make 10.
    styles.insert(styles.end(), {0, 10, 2, 's', 'i', 'n', 'g', 'l', 'e', 0});
    Bytes devices;
    // The fonts are out of order on purpose of the sorting test: "b" appears twice, with styles 1
    // and 4, around "a".
    for (Bytes d : {device("DISPLAY", {{"b", 1}, {"a", 2}, {"b", 4}}), device("Windows", {}),
                    device("printer", {}), device("plotter", {})})
        devices.insert(devices.end(), d.begin(), d.end());
    // Stands where the length of the next device name would be and ends the list; the record's
    // count stays 0.
    devices.push_back(255);
    return MapImage().record(10, 3, names).record(11, 3, classes).record(12, 1, styles).record(13, 0, devices).done();
}

class ColourMap : public ::testing::Test {
  protected:
    void TearDown() override { colour_map_free(); }
};

TEST_F(ColourMap, LoadsAllFourTables)
{
    Bytes m = full_map();
    ASSERT_EQ(colour_map_load_memory(m.data(), static_cast<long>(m.size())), 0);
    ASSERT_EQ(colour_names().size(), 3u);
    const COLOUR_NAME *red = colour_name_find("red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->attr, 4);
    EXPECT_EQ(red->alias, "crimson");
    /* L - 3 is the name and its NUL: no alias. */
    EXPECT_EQ(colour_name_find("blue")->alias, "");
    EXPECT_EQ(colour_name_find("green"), nullptr);

    ASSERT_EQ(colour_classes().size(), 3u);
    EXPECT_EQ(colour_class_find(2)->name, ""); /* a row of length 5 has no name */
    EXPECT_EQ(colour_class_find(2)->attr, 4);
    EXPECT_EQ(colour_class_find(6)->name, "w");
    EXPECT_EQ(colour_class_find(9)->name, "b");
    EXPECT_EQ(colour_class_find(3), nullptr);

    ASSERT_EQ(line_styles().size(), 1u);
    EXPECT_EQ(line_styles()[0].name, "single");
    EXPECT_EQ(line_styles()[0].number, 2);
}

TEST_F(ColourMap, NamelessClassRowsOccupyTheirLength)
{
    /* Rows shorter than 7 carry no name but still take L bytes. */
    Bytes classes{6, 1, 0, 0, 3, 0xAA};
    classes.insert(classes.end(), {7, 2, 0, 0, 5, 'g', 0});
    Bytes m = MapImage().record(11, 2, classes).done();
    ASSERT_EQ(colour_map_load_memory(m.data(), static_cast<long>(m.size())), 0);
    ASSERT_EQ(colour_classes().size(), 2u);
    EXPECT_EQ(colour_class_find(1)->name, "");
    EXPECT_EQ(colour_class_find(1)->attr, 3);
    ASSERT_NE(colour_class_find(2), nullptr);
    EXPECT_EQ(colour_class_find(2)->name, "g");
    EXPECT_EQ(colour_class_find(2)->attr, 5);
}

TEST_F(ColourMap, DeviceSlotsAndFontOrder)
{
    Bytes m = full_map();
    ASSERT_EQ(colour_map_load_memory(m.data(), static_cast<long>(m.size())), 0);
    EXPECT_EQ(device_slot_find("display"), 0);
    EXPECT_EQ(device_slot_find("WINDOWS"), 1);
    // The slot follows from the name, not from the place in the file: "printer" is the third
    // device but gets slot 4, and slot 2 stays unused.
    EXPECT_EQ(device_slot_find("printer"), 4);
    EXPECT_EQ(device_slot_find("plotter"), 5);
    EXPECT_EQ(device_slot(2), nullptr);
    const DEVICE_SLOT *d = device_slot(0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->bytes, (std::vector<uint8_t>{7, 9}));
    EXPECT_EQ(d->first_text, "first");
    EXPECT_EQ(d->default_size, 10);
    ASSERT_EQ(d->fonts.size(), 3u);
    // Fonts are sorted by name with equal names left in file order, so b, a, b with styles 1, 2, 4
    // becomes a, b, b with styles 2, 1, 4.
    EXPECT_EQ(d->fonts[0].font, "a");
    EXPECT_EQ(d->fonts[1].font, "b");
    EXPECT_EQ(d->fonts[1].style, 1); /* the two b fonts keep file order */
    EXPECT_EQ(d->fonts[2].style, 4);
    EXPECT_EQ(d->fonts[1].sizes, (std::vector<uint8_t>{8, 12}));
    EXPECT_EQ(d->fonts[1].face, "b-face");
}

TEST_F(ColourMap, SecondLoadReplacesEverything)
{
    Bytes m = full_map();
    ASSERT_EQ(colour_map_load_memory(m.data(), static_cast<long>(m.size())), 0);
    Bytes names = name_row(2, "green", nullptr);
    // This map has only a name record, so the other tables must be emptied by the load itself and
    // not merely overwritten.
    Bytes small = MapImage().record(10, 1, names).done();
    ASSERT_EQ(colour_map_load_memory(small.data(), static_cast<long>(small.size())), 0);
    EXPECT_EQ(colour_names().size(), 1u);
    EXPECT_EQ(colour_name_find("red"), nullptr);
    EXPECT_TRUE(colour_classes().empty());
    EXPECT_TRUE(line_styles().empty());
    EXPECT_EQ(device_slot_find("display"), -1);
}

TEST_F(ColourMap, DamagedFilesLoadNothing)
{
    Bytes good = full_map();
    // A good map is in place first, so the first bad image also shows that a failed load clears
    // the old tables.
    ASSERT_EQ(colour_map_load_memory(good.data(), static_cast<long>(good.size())), 0);

    Bytes wrong_kind = MapImage().done();
    wrong_kind[8] = 5;
    Bytes unknown = MapImage().record(14, 0, {}).done();
    // The row length of 6 is right, but the name runs to the end of the row without a NUL.
    Bytes name_no_nul = MapImage().record(10, 1, {6, 0, 1, 'a', 'b', 'c'}).done();
    // The row claims 40 bytes where 5 are present; the next image instead promises two rows and
    // holds one.
    Bytes row_too_long = MapImage().record(10, 1, {40, 0, 1, 'a', 0}).done();
    Bytes too_many_rows = MapImage().record(10, 2, name_row(1, "a", nullptr)).done();
    // A class row needs 5 bytes for its number and attribute, so a length of 3 is too short even
    // without a name.
    Bytes short_row = MapImage().record(11, 1, {3, 1, 1}).done();
    Bytes device_cut = MapImage().record(13, 0, {7, 'd', 'i', 's'}).done();
    // The device itself is complete; only the closing 255 is missing.
    Bytes device_no_end = MapImage().record(13, 0, device("text", {{"f", 1}})).done();
    Bytes truncated = good;
    truncated.resize(truncated.size() / 2);
    /* A long record length far beyond the file is refused before it is read. */
    Bytes huge = MapImage().done();
    // The two ordinary length bytes are 0, and the four bytes after the count hold the length
    // 0xFFFFFFF0.
    huge.insert(huge.begin() + 12, {10, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xF0, 0, 0});
    for (const Bytes *bad : {&wrong_kind, &unknown, &name_no_nul, &row_too_long, &too_many_rows, &short_row,
                             &device_cut, &device_no_end, &truncated, &huge}) {
        EXPECT_EQ(colour_map_load_memory(bad->data(), static_cast<long>(bad->size())), -1);
        EXPECT_TRUE(colour_names().empty());
        EXPECT_TRUE(colour_classes().empty());
        EXPECT_EQ(device_slot_find("display"), -1);
    }
}

TEST_F(ColourMap, EveryTruncationFailsCleanly)
{
    Bytes good = full_map();
    // Cuts reach into the last 6 bytes too, so an image whose tables are complete still fails
    // without a whole closing record.
    for (size_t n = 1; n < good.size(); ++n)
        EXPECT_EQ(colour_map_load_memory(good.data(), static_cast<long>(n)), -1) << n;
    EXPECT_EQ(colour_map_load("/nonexistent/colours"), -1);
}

TEST_F(ColourMap, DeviceFontsAsFontMatchingReadsThem)
{
    Bytes m = full_map();
    ASSERT_EQ(colour_map_load_memory(m.data(), static_cast<long>(m.size())), 0);
    DEVICE_FONTS list{};
    ASSERT_TRUE(device_fonts(0, &list));
    EXPECT_EQ(list.count, 3);
    EXPECT_STREQ(list.default_name, "first");
    EXPECT_EQ(list.default_size, 10);
    EXPECT_EQ(std::vector<uint8_t>(list.default_sizes, list.default_sizes + list.default_size_count),
              (std::vector<uint8_t>{7, 9}));
    DEVICE_FONT f{};
    // The index counts in sorted order, so 2 is the second "b" with style 4, which appears here as
    // restrictions. Index 3 is one past the end.
    ASSERT_TRUE(device_font(0, 2, &f));
    EXPECT_STREQ(f.name, "b");
    EXPECT_STREQ(f.face, "b-face");
    EXPECT_EQ(f.restrictions, 4);
    EXPECT_EQ(std::vector<uint8_t>(f.sizes, f.sizes + f.size_count), (std::vector<uint8_t>{8, 12}));
    EXPECT_FALSE(device_font(0, 3, &f));
    /* a device without fonts, and a slot not in use */
    EXPECT_FALSE(device_fonts(1, &list));
    EXPECT_FALSE(device_fonts(2, &list));
}

} // namespace
